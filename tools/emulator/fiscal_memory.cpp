/*
 * Keeps the printer's fiscal memory as a list of typed records, mirrored in a binary encoding in
 * the state's "mf" attachment, and renders the memory reading. The constructor parses the
 * attachment; when no record comes out, it writes the fiscalisation records from state keys.
 * AppendReduction and AppendDayOpening add each record to the list and to the attachment together.
 * Reductions decodes the reduction Z records back into figures for Header, LastCrz and the
 * reading, and Record serves records by number, with 0 as a generated header.
 */
#include "fiscal_memory.h"

#include <algorithm>
#include <cstdio>

#include "bytes.h"

namespace emulator {

namespace {

// Data longer than this is cut when a record is encoded, and a parsed length above it ends
// parsing.
constexpr size_t kMaxRecordData = 512;
constexpr size_t kLineWidth = 56;
const std::string kRule(kLineWidth, '-');

// Zero-padded to width, so Number(7, 4) is "0007"; a wider value is not cut, which is why callers
// reduce it with % first.
std::string Number(uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
    return text;
}

// For a four-character text, 26 spaces go on the left before PadRight fills to 56; text of 56 or
// more gets no left padding.
std::string Centred(std::string_view text) {
    const size_t left = text.size() >= kLineWidth ? 0 : (kLineWidth - text.size()) / 2;
    return PadRight(std::string(left, ' ') + std::string(text), kLineWidth);
}

// Code page 850 texts of the reading.
const std::string kTitle = "LEITURA MEM\xE0RIA FISCAL";   // MEMÓRIA
const std::string kSoftwareTitle = "SOFTWARE B\xB5SICO";  // BÁSICO
const std::string kUsersTitle = "USU\xB5RIOS";            // USUÁRIOS
const std::string kUserWord = "USU\xB5RIO";               // USUÁRIO
const std::string kReductionsTitle =
    "REDU\x80\xE4"
    "ES DI\xB5RIAS";                          // REDUÇõES DIÁRIAS
const std::string kEmission = "EMISS\xC7O:";  // EMISSÃO:
const std::string kNoReductions =
    "SEM REDU\x80\xE5"
    "ES NO PER\xD6ODO";
const std::string kTotalReductions =
    "TOTAL DE REDU\x80\xE5"
    "ES: ";

}  // namespace

// Whole units get a '.' every three digits and ',' before two cent digits: 123456789 gives
// "1.234.567,89", and -5 gives "-0,05".
std::string GroupedAmount(int64_t cents) {
    const bool negative = cents < 0;
    uint64_t value = negative ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);
    std::string whole = std::to_string(value / 100);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back('.');
        grouped.push_back(whole[i]);
    }
    return (negative ? "-" : "") + grouped + "," + Number(value % 100, 2);
}

// Type, day and seconds as U32, then the data length as U16, then the data: 14 bytes before the
// data, read back in the same order by ParseMfRecords.
std::string EncodeMfRecord(const MfRecord& record) {
    std::string out;
    const std::string_view data =
        std::string_view(record.data).substr(0, std::min(record.data.size(), kMaxRecordData));
    ByteWriter(out)
        .U32(record.type)
        .U32(record.day)
        .U32(record.seconds)
        .U16(static_cast<uint32_t>(data.size()))
        .Raw(data);
    return out;
}

// Stops at the first record whose length is over the limit or runs past the end, dropping it and
// everything after it; fewer than 14 bytes left also ends parsing.
std::vector<MfRecord> ParseMfRecords(std::string_view stream) {
    std::vector<MfRecord> records;
    ByteReader in(stream);
    while (in.left() >= 14) {
        MfRecord r;
        r.type = in.U32();
        r.day = in.U32();
        r.seconds = in.U32();
        const uint32_t length = in.U16();
        if (length > kMaxRecordData || in.left() < length) break;
        r.data = std::string(in.Raw(length));
        records.push_back(std::move(r));
    }
    return records;
}

// An attachment that yields no record counts as an unfiscalised printer: Fiscalise builds the
// records and Store replaces the attachment with them.
FiscalMemory::FiscalMemory(PrinterState& state) : state_(state) {
    records_ = ParseMfRecords(state.Attachment("mf"));
    if (records_.empty()) Fiscalise();
}

void FiscalMemory::Store() {
    std::string& bytes = state_.MutableAttachment("mf");
    bytes.clear();
    for (const MfRecord& r : records_) bytes += EncodeMfRecord(r);
}

// Appends only this record's encoding, which keeps the attachment equal to what Store would write
// without rewriting it.
void FiscalMemory::Append(const MfRecord& record) {
    records_.push_back(record);
    state_.MutableAttachment("mf") += EncodeMfRecord(record);
}

// Writes the fiscalisation records in a fixed order. All are dated sb_date/sb_time except the user
// record, which is dated user_since with the same time.
void FiscalMemory::Fiscalise() {
    const PrinterState& s = state_;
    const Moment at = MomentOf(s.Get("sb_date"), s.Get("sb_time"));
    const Moment userAt = MomentOf(s.Get("user_since"), s.Get("sb_time"));
    auto record = [&](uint32_t type, Moment m, std::string data) {
        records_.push_back(MfRecord{type, m.day, m.seconds, std::move(data)});
    };
    std::string data;
    ByteWriter(data)
        .Text(Trim(s.Get("serial")), 20)
        .Text(s.Get("model"), 20)
        .Text(s.Get("brand"), 20)
        .Text("ECF-IF", 7)
        .Text(" ", 1);
    record(kMfIdentification, at, data);
    data.clear();
    // The counter written after the three texts is at least 1; the reading reads it back as the
    // CRO after skipping those 60 bytes.
    ByteWriter(data)
        .U16(static_cast<uint32_t>(s.GetInt("user_number", 1)))
        .Text(s.Get("cnpj"), 20)
        .Text(s.Get("ie"), 20)
        .Text(s.Get("im"), 20)
        .U16(static_cast<uint32_t>(std::max<int64_t>(1, s.Counter(3))))
        .I64(s.GetInt("grand_total"));
    record(kMfUser, userAt, data);
    data.clear();
    ByteWriter(data).Text(s.Get("sb_version"), 8);
    record(kMfBasicSoftware, at, data);
    data.clear();
    ByteWriter(data).Text(s.Get("gt_code"), 10);
    record(kMfGrandTotalCoding, at, data);
    data.clear();
    ByteWriter(data).Text(s.Get("currency"), 4);
    record(kMfCurrency, at, data);
    data.clear();
    ByteWriter(data).Text(DeviceSerialOf(s), 20).U32(1);
    record(kMfDetailDevice, at, data);
    // Tax rate positions count only the entries kept. "T1800" gives letter "T" and 1800, an entry
    // shorter than two characters is skipped, and a number that does not parse within 9999 stores
    // 0.
    uint32_t position = 0;
    for (const std::string& entry : Split(s.Get("tax_table"), ',')) {
        const std::string rate = Trim(entry);
        if (rate.size() < 2) continue;
        auto hundredths = ParseDecimal(rate.substr(1), 9999);
        data.clear();
        ByteWriter(data)
            .U8(++position)
            .Text(rate.substr(0, 1), 1)
            .U16(static_cast<uint32_t>(hundredths.value_or(0)));
        record(kMfTaxRate, at, data);
    }
    Store();
}

// The range runs from the first reduction's CRZ, COO and day to the last one's, in record order;
// with no reduction, ImageRange keeps its defaults.
std::string FiscalMemory::Header(Moment now) const {
    ImageRange range;
    for (const ReductionFigures& z : Reductions()) {
        if (range.firstCrz == 0) {
            range.firstCrz = z.crz;
            range.firstCoo = z.coo;
            range.firstDay = z.emitted.day;
        }
        range.lastCrz = z.crz;
        range.lastCoo = z.coo;
        range.lastDay = z.emitted.day;
    }
    return StreamHeader(state_, GenerationOf(state_), '1', range, now);
}

// Numbers from 1 index records_; 0 is a header dated like the first record, whose data is filled
// only from generation 3; a number past the end gives an empty record.
MfRecord FiscalMemory::Record(uint32_t number, Moment now) const {
    if (number == 0) {
        // The header of generations 3 and 4, kept where the records start.
        MfRecord header;
        if (!records_.empty()) {
            header.day = records_.front().day;
            header.seconds = records_.front().seconds;
        }
        if (GenerationOf(state_) >= 3) header.data = Header(now);
        return header;
    }
    if (number > records_.size()) return MfRecord{};
    return records_[number - 1];
}

// The CRZ is printed with four digits, so a last CRZ of 12 shows as "0012", and 0 when there is no
// reduction.
std::string FiscalMemory::ClosingData() const {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mf serial=\"" +
           Trim(state_.Get("serial")) + "\" records=\"" + std::to_string(records_.size()) +
           "\" crz=\"" + Number(LastCrz(), 4) + "\"/>";
}

// Writes one reduction Z record, then the partial totalisers, non-fiscal totalisers, payment
// totals and the tax rate list, each tagged with the CRZ and the same moment. Reductions decodes
// the first record in this field order, so the two must change together.
void FiscalMemory::AppendReduction(const ReductionFigures& z) {
    const Moment at = z.emitted;
    std::string data;
    ByteWriter(data)
        .U16(z.crz)
        .U32(z.coo)
        .U16(z.cro)
        .U16(z.user)
        .U16(z.movementDay)
        .I64(z.gross)
        .I64(z.grandTotal)
        .Text(std::string(1, z.issDiscount), 1)
        .U32(z.gnf)
        .U32(z.ccf)
        .U32(z.cfc)
        .U32(z.grg)
        .U32(z.cdc)
        .U16(0);
    Append(MfRecord{kMfReductionZ, at.day, at.seconds, data});
    for (const auto& [code, amount] : z.partials) {
        data.clear();
        ByteWriter(data).U16(z.crz).Text(code, 7).I64(amount);
        Append(MfRecord{kMfPartialTotaliser, at.day, at.seconds, data});
    }
    for (const auto& n : z.nonFiscal) {
        data.clear();
        ByteWriter(data).U16(z.crz).Text(n.name, 15).I64(n.amount).U16(n.count);
        Append(MfRecord{kMfNonFiscalTotaliser, at.day, at.seconds, data});
    }
    for (const auto& [name, amount] : z.payments) {
        data.clear();
        ByteWriter(data).U16(z.crz).Text(name, 15).I64(amount);
        Append(MfRecord{kMfPaymentTotal, at.day, at.seconds, data});
    }
    data.clear();
    ByteWriter list(data);
    // A one-byte rate count, then a one-character kind and a U16 rate for each entry.
    list.U16(z.crz).U8(static_cast<uint32_t>(z.taxRates.size()));
    for (const auto& [kind, rate] : z.taxRates) list.Text(std::string(1, kind), 1).U16(rate);
    Append(MfRecord{kMfTaxRateList, at.day, at.seconds, data});
}

void FiscalMemory::AppendDayOpening(uint32_t crz, uint32_t coo, Moment when) {
    std::string data;
    ByteWriter(data).U16(crz).U32(coo);
    Append(MfRecord{kMfDayOpening, when.day, when.seconds, data});
}

// Decodes every reduction Z record in file order; a record too short for these fields makes the
// reader fail and is left out.
std::vector<ReductionFigures> FiscalMemory::Reductions() const {
    std::vector<ReductionFigures> found;
    for (const MfRecord& r : records_) {
        if (r.type != kMfReductionZ) continue;
        ByteReader in(r.data);
        ReductionFigures z;
        z.crz = in.U16();
        z.coo = in.U32();
        z.cro = in.U16();
        z.user = in.U16();
        z.movementDay = static_cast<uint16_t>(in.U16());
        z.gross = in.I64();
        z.grandTotal = in.I64();
        const std::string iss = in.Text(1);
        z.issDiscount = iss.empty() ? 'N' : iss[0];
        z.gnf = in.U32();
        z.ccf = in.U32();
        z.cfc = in.U32();
        z.grg = in.U32();
        z.cdc = in.U32();
        z.emitted = Moment{static_cast<uint16_t>(r.day), r.seconds};
        if (!in.failed()) found.push_back(z);
    }
    return found;
}

// Decodes every record on each call; 0 when there is no reduction.
uint32_t FiscalMemory::LastCrz() const {
    const auto all = Reductions();
    return all.empty() ? 0 : all.back().crz;
}

// Returns the reading as printable parts: the header, the basic software, the users (left out when
// simplified), the reductions title, one part per reduction in range, and the closing count. from
// and to select by movement day when byDate, otherwise by CRZ, and both bounds are inclusive.
std::vector<std::string> FiscalMemoryReadingParts(const PrinterState& state,
                                                  const FiscalMemory& memory, bool byDate,
                                                  uint32_t from, uint32_t to, bool simplified) {
    std::vector<std::string> parts;
    auto line = [](std::string_view text) { return std::string(text) + "\n"; };

    // 1. Header and identification.
    std::string header = line(PadRight(std::string(17, ' ') + kTitle, kLineWidth));
    if (byDate) {
        header += line("DATA INICIAL: " + DateText(static_cast<uint16_t>(from), true) +
                       "  DATA FINAL: " + DateText(static_cast<uint16_t>(to), true));
    } else {
        header += line("CRZ INICIAL: " + Number(from, 4) + "  CRZ FINAL: " + Number(to, 4));
    }
    header += line(kRule);
    std::string serial, model, brand, letter = " ";
    // Only the first identification record is read; without one, serial, model and brand stay
    // empty and the letter stays a space.
    for (const MfRecord& r : memory.records()) {
        if (r.type != kMfIdentification) continue;
        ByteReader in(r.data);
        serial = in.Text(20);
        model = in.Text(20);
        brand = in.Text(20);
        // Skips the seven-byte type text that Fiscalise writes, to reach the one-byte letter.
        in.Skip(7);
        letter = in.Text(1);
        break;
    }
    header += line("FAB:" + serial);
    header += line("MODELO: " + model);
    header += line("MARCA: " + brand);
    header += line("TIPO: ECF-IF");
    header += line("MF ADICIONAL: " + (letter.empty() ? std::string(" ") : letter));
    header += line(kRule);
    parts.push_back(header);

    // 2. Basic software, oldest first.
    std::string software = line(Centred(kSoftwareTitle));
    for (const MfRecord& r : memory.records()) {
        if (r.type != kMfBasicSoftware) continue;
        software +=
            line(std::string(28, ' ') + PadRight(ByteReader(r.data).Text(8), 8) + " " +
                 DateText(static_cast<uint16_t>(r.day), true) + " " + TimeText(r.seconds, true));
    }
    parts.push_back(software);

    // 3. Users.
    if (!simplified) {
        bool first = true;
        for (const MfRecord& r : memory.records()) {
            if (r.type != kMfUser) continue;
            ByteReader in(r.data);
            const uint32_t user = in.U16();
            in.Skip(60);
            const uint32_t cro = in.U16();
            // The modulo keeps each number in its width: user 1234 prints as "234".
            const std::string row = kUserWord + std::string(9, ' ') + Number(user % 1000, 3) +
                                    " CRO:" + Number(cro % 10000, 4) + std::string(9, ' ') +
                                    DateText(static_cast<uint16_t>(r.day), true) + " " +
                                    TimeText(r.seconds, true);
            // The title goes only before the first user, so with no user record there is no users
            // part at all.
            parts.push_back(first ? line(Centred(kUsersTitle)) + row : "\n" + row);
            first = false;
        }
    }

    // 4. Reductions of the range.
    parts.push_back("\n" + line(Centred(kReductionsTitle)));
    uint32_t count = 0;
    for (const ReductionFigures& z : memory.Reductions()) {
        // By CRZ, from 3 to 5 takes CRZ 3, 4 and 5.
        const uint32_t key = byDate ? z.movementDay : z.crz;
        if (key < from || key > to) continue;
        ++count;
        std::string part = line(
            "CRZ:" + Number(z.crz % 10000, 4) + " COO:" + Number(z.coo % 1000000, 6) +
            " CRO:" + Number(z.cro % 10000, 4) + " " + kUserWord + ":" + Number(z.user % 100, 2));
        part += line("MOVIMENTO: " + DateText(z.movementDay, true) + " " + kEmission + " " +
                     DateText(z.emitted.day, true) + " " + TimeText(z.emitted.seconds, true));
        // "VENDA BRUTA:" is 12 characters and the amount is padded to 44, and "GT:" 3 and 53, so
        // both lines fill the 56-column width with the amount flush right.
        part += line("VENDA BRUTA:" + PadLeft(GroupedAmount(z.gross), 44));
        part += line("GT:" + PadLeft(GroupedAmount(z.grandTotal), 53));
        parts.push_back(part);
    }
    // With no reduction in range, this one line takes the place of the reduction parts.
    if (count == 0) parts.push_back(line(kNoReductions));

    // 5. Closing.
    parts.push_back(line(kRule) + kTotalReductions + Number(count, 4));
    (void)state;
    return parts;
}

}  // namespace emulator
