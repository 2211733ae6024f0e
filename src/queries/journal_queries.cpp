#include "queries/journal_queries.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "queries/dkr_ecf_data.h"
#include "queries/identity_queries.h"
#include "queries/last_reduction_file.h"
#include "queries/query_support.h"
#include "queries/reduction_mirror_reader.h"
#include "queries/status_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// A CRZ has at most six digits; a longer text names no reduction.
constexpr size_t kCrzMax = 6;
constexpr size_t kMaxRatePairs = 18;
constexpr size_t kFirstPairSlot = 25;
constexpr size_t kSerialWidth = 20;
constexpr size_t kCounterWidth = 6;
constexpr size_t kCrzCounter = 2;
// Positions in the journal-totals text.
constexpr size_t kJtCoo = 4, kJtCro = 10, kJtTotals = 30, kJtCancellations = 108, kJtDate = 264,
                 kJtTime = 272, kJtGrandTotal = 278, kJtPairs = 295;
constexpr size_t kPairWidth = 17;
// Positions in the last-reduction text.
constexpr size_t kFileCrz = 26;
constexpr size_t kTaxRows = 24;
constexpr size_t kNonFiscalRows = 20;
// The reduction's mirror: its base name in the per-printer folder, and the most it may hold (one
// reduction's text is a few kilobytes).
constexpr const char* kMirrorBase = "RZ";
constexpr size_t kMirrorMaxBytes = 1 << 20;

struct JournalField {
    size_t field;  // counted from 1
    size_t width;
};

// The fixed part of the journal-totals text, field by field.
constexpr JournalField kJournalLayout[] = {
    {1, 4},   {2, 6},   {3, 6},   {4, 14},  {5, 13},  {6, 13},  {7, 13},  {8, 13},  {9, 13},
    {10, 13}, {11, 13}, {12, 13}, {13, 13}, {14, 13}, {15, 13}, {16, 13}, {17, 13}, {18, 13},
    {19, 13}, {20, 13}, {21, 13}, {22, 13}, {23, 8},  {24, 6},  {25, 17}};

}  // namespace

int JournalQueries::GetJournalTotals(char kind, const char* reductionCounter, std::string* totals) {
    if (reductionCounter == nullptr || reductionCounter[0] == '\0') {
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentMissingOrEmpty, 2));
        return kResultFailed;
    }
    if (totals == nullptr) {
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, 3));
        return kResultFailed;
    }
    const std::string given(reductionCounter, strnlen(reductionCounter, kCrzMax + 1));
    if (given.size() > kCrzMax) {
        session_.Refuse(core::Refusal::Explained(core::kArgumentMissingOrEmpty * 256 + 2, 2,
                                                 "longer than a reduction counter"));
        return kResultFailed;
    }
    int32_t counter = 0;
    if (ReadCallerNumber(session_, 2, given.c_str(), INT32_MAX, counter) != 0) return kResultFailed;
    const std::string crz(core::LeadingDecimalDigits(given));
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfJournalTotals(kind, crz, totals);
    CommandParams params;
    params.variant = static_cast<unsigned char>(kind);
    params.text = {crz};
    CommandReply reply;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeJournalTotals,
                                   params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, std::size(kJournalLayout), "GetJournalTotals") != 0)
        return kResultFailed;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t pair = 0; pair < kMaxRatePairs; ++pair) {
        const std::string& rate = Slot(reply, kFirstPairSlot + 2 * pair);
        if (rate.empty()) break;
        pairs.emplace_back(rate, Slot(reply, kFirstPairSlot + 2 * pair + 1));
    }
    return FormatJournalTotals(reply.slots, pairs, totals);
}

int JournalQueries::FormatJournalTotals(
    const std::vector<std::string>& fields,
    const std::vector<std::pair<std::string, std::string>>& pairs, std::string* totals) {
    std::string text;
    for (const JournalField& f : kJournalLayout) {
        if (!AppendMoney(text, fields[f.field - 1], f.width))
            return ReplyOutOfShape(session_, "GetJournalTotals");
    }
    for (size_t i = 0; i < pairs.size() && i < kMaxRatePairs; ++i) {
        if (!AppendMoney(text, pairs[i].first, 4) || !AppendMoney(text, pairs[i].second, 13))
            return ReplyOutOfShape(session_, "GetJournalTotals");
    }
    *totals = text;
    return 0;
}

// ---- the second command set ---------------------------------------------------------------------

bool ParseDkrEcfReduction(std::string_view answer, DkrEcfReductionRecord& out) {
    const std::string text = std::string(answer) + "|";
    core::FieldCursor cursor{text};
    DkrEcfReductionRecord r;
    auto next = [&](std::string& field) {
        const std::optional<std::string_view> f = core::NextSeparatedField(cursor, '|');
        if (!f) return false;
        field.assign(*f);
        return true;
    };
    // A count no answer could hold is not read as one.
    auto count = [&](size_t& n) {
        std::string field;
        if (!next(field)) return false;
        const long value = DecimalValue(field);
        if (value < 0 || static_cast<size_t>(value) > text.size()) return false;
        n = static_cast<size_t>(value);
        return true;
    };
    auto skip = [&](size_t n) {
        std::string field;
        for (size_t i = 0; i < n; ++i)
            if (!next(field)) return false;
        return true;
    };
    size_t n = 0;
    // 1: three texts, the first counter of the day; 2: three lists read past.
    for (std::string& f : r.identity)
        if (!next(f)) return false;
    if (!next(r.firstCounterOfDay) || !count(n) || !skip(3 * n)) return false;
    // 3 and 4: the non-fiscal totalisers, names, then (count, total) pairs, then the closing.
    for (int section = 0; section < 2; ++section) {
        if (!count(n)) return false;
        const size_t first = r.nonFiscal.size();
        for (size_t i = 0; i < n; ++i) {
            r.nonFiscal.push_back({section == 0 ? 'E' : 'S', {}, {}, {}});
            if (!next(r.nonFiscal.back().name)) return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (!next(r.nonFiscal[first + i].count) || !next(r.nonFiscal[first + i].total))
                return false;
        }
        if (!next(r.nonFiscalClosing[section])) return false;
    }
    // 5: two lists read past; 6: the 26 values.
    if (!count(n) || !skip(2 * n)) return false;
    for (size_t i = 1; i <= 26; ++i)
        if (!next(r.values[i])) return false;
    // 7 and 8: the tax entries, codes then totals, then the closing field.
    for (int section = 0; section < 2; ++section) {
        if (!count(n)) return false;
        const size_t first = r.taxes.size();
        for (size_t i = 0; i < n; ++i) {
            std::string code;
            if (!next(code)) return false;
            DkrEcfReductionRecord::TaxEntry entry;
            if (!code.empty()) {
                entry.kind = code[0];
                entry.rate = Format("%04ld", DecimalValue(std::string_view(code).substr(1)));
            }
            r.taxes.push_back(entry);
        }
        for (size_t i = 0; i < n; ++i)
            if (!next(r.taxes[first + i].total)) return false;
        if (!next(r.taxClosing[section])) return false;
    }
    // 9: the movement date; 10 and 11: the untaxed sums by the codes' first letters.
    if (!next(r.movementDate)) return false;
    for (int section = 0; section < 2; ++section) {
        int64_t sums[3] = {};
        if (!count(n)) return false;
        std::vector<std::string> codes(n);
        for (std::string& code : codes)
            if (!next(code)) return false;
        for (const std::string& code : codes) {
            std::string value;
            if (!next(value)) return false;
            const size_t at =
                code.empty() ? std::string::npos : std::string_view("FIN").find(code[0]);
            if (at != std::string::npos) sums[at] += DecimalValue(value);
        }
        for (int i = 0; i < 3; ++i) r.sums[3 * section + i] = std::to_string(sums[i]);
    }
    // 12: documents not issued and four values; 13: date, time and a flag.
    if (!next(r.notIssued)) return false;
    for (std::string& f : r.section12)
        if (!next(f)) return false;
    if (!next(r.date) || !next(r.time) || !next(r.flag)) return false;
    out = std::move(r);
    return true;
}

int JournalQueries::DkrEcfReadJournalTotals(const std::string& crz, DkrEcfReductionRecord& record) {
    std::string answer;
    if (int r = DkrEcfData(session_).GetDataPair(30, static_cast<int>(DecimalValue(crz)), answer);
        r != 0)
        return r;
    DkrEcfReductionRecord read;
    if (!ParseDkrEcfReduction(answer, read)) return ReplyOutOfShape(session_, "GetJournalTotals");
    // 'V': the reduction's moment is the fiscal-memory record's (DDMMYYYY then HHMMSS).
    if (!read.flag.empty() && read.flag[0] == 'V') {
        std::string fmRecord;
        if (int r = session_.connection.DkrEcfGetData(17, crz, fmRecord); r != 0) return r;
        const std::vector<std::string> f = core::SeparatedFields(fmRecord + "|", '|');
        if (f.size() < 3 || f[2].size() < 14) return ReplyOutOfShape(session_, "GetJournalTotals");
        read.date = f[2].substr(0, 8);
        read.time = f[2].substr(8, 6);
    }
    record = std::move(read);
    return 0;
}

int JournalQueries::DkrEcfJournalTotals(char kind, const std::string& crz, std::string* totals) {
    const char asked = kind == 'T' || kind == 't' ? 'T' : 'S';
    DkrEcfReductionRecord r;
    if (int result = DkrEcfReadJournalTotals(crz, r); result != 0) return result;
    const std::string* v = r.values;
    const int64_t nonFiscal =
        DecimalValue64(r.nonFiscalClosing[0]) + DecimalValue64(r.nonFiscalClosing[1]);
    // In the first set's field order.
    const std::vector<std::string> fields = {v[4],
                                             v[1],
                                             v[3],
                                             v[14],
                                             r.sums[0],
                                             r.sums[1],
                                             r.sums[2],
                                             r.sums[3],
                                             r.sums[4],
                                             r.sums[5],
                                             v[15],
                                             v[18],
                                             v[25],
                                             v[16],
                                             v[19],
                                             v[24],
                                             v[21],
                                             v[22],
                                             v[23],
                                             r.taxClosing[0],
                                             r.taxClosing[1],
                                             std::to_string(nonFiscal),
                                             r.date,
                                             r.time,
                                             v[13]};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& t : r.taxes)
        if (t.kind == asked) pairs.emplace_back(t.rate, t.total);
    return FormatJournalTotals(fields, pairs, totals);
}

int JournalQueries::DkrEcfLastReductionZData(std::string* data, int wide) {
    constexpr const char* kOperation = "GetLastReductionZData";
    std::string last;
    if (int r = session_.connection.DkrEcfGetData(1, "04", last); r != 0) return r;
    DkrEcfReductionRecord r;
    if (int result = DkrEcfReadJournalTotals(last.size() > 2 ? last.substr(2) : "", r); result != 0)
        return result;
    const std::string* v = r.values;
    std::string text = LeftAligned(r.date, 8) + LeftAligned(r.time, 6);
    bool fits = true;
    auto number = [&](std::string& into, const std::string& value, size_t width) {
        fits = AppendMoney(into, value, width) && fits;
    };
    // First counter of the day, COO, CRZ, CRO, GNF, CDC, cancelled non-fiscal operations (the
    // answer has none), GRG, CCF, cancelled coupons, CFD, documents not issued.
    for (const std::string& counter : {r.firstCounterOfDay, v[1], v[4], v[3], v[2], v[7],
                                       std::string("0"), v[8], v[5], v[10], v[6], r.notIssued})
        number(text, counter, kCounterWidth);
    number(text, v[13], 18);
    for (size_t i : {15, 18, 25, 16, 19, 24, 21, 22, 23}) number(text, v[i], 17);
    std::string codes, totals;
    size_t rows = 0;
    for (const auto& t : r.taxes) {
        if (t.kind == 0 || rows == kMaxRatePairs) continue;
        codes += std::string(1, t.kind) + LeftAligned(t.rate, 4);
        number(totals, t.total, 17);
        ++rows;
    }
    codes += "F    I    N    FS   IS   NS   ";
    for (const std::string& sum : r.sums) number(totals, sum, 17);
    for (rows += 6; rows < kTaxRows; ++rows) {
        codes += std::string(5, ' ');
        totals += std::string(17, '0');
    }
    text += codes + std::string(6, ' ') + totals + std::string(26, ' ');
    size_t nonFiscalRows = 0;
    for (const auto& e : r.nonFiscal) {
        if (nonFiscalRows == kNonFiscalRows) break;
        number(text, e.total, 13);
        number(text, e.count, 4);
        ++nonFiscalRows;
    }
    for (; nonFiscalRows < kNonFiscalRows; ++nonFiscalRows) text += std::string(17, '0');
    number(text, std::to_string(r.taxes.size()), 2);
    text += LeftAligned(r.movementDate, 8);
    if (!fits || text.size() != kLastReductionPlainWidth)
        return ReplyOutOfShape(session_, kOperation);
    if (wide) {
        std::string serial;
        if (int result = IdentityQueries(session_).GetSerialNumber(&serial); result != 0)
            return result;
        text += LeftAligned(serial, kSerialWidth) +
                std::string(kLastReductionWideWidth - kLastReductionSerialEnd, ' ');
    }
    *data = text;
    return 0;
}

std::string JournalQueries::ReadLastReductionFile(const std::string& path, const char* attempt) {
    session_.Log(std::string(attempt) + " " + path);
    // Opened without waiting and only as a plain file: a FIFO at the name must not hang the call.
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return {};
    // One character more than a line may hold tells an over-long line from a full one.
    std::string text(kLastReductionWideWidth + 1, '\0');
    const int64_t got = file.Read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // One line: whatever follows a line end is not part of it.
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    session_.Log("ARQUIVO ABERTO COM SUCESSO. " + text.substr(0, kLastReductionWideWidth));
    // A line shorter than the plain form, longer than the wide one, or whose CRZ is not six
    // digits is not a file this library wrote: the data is read from the printer instead.
    const bool crzDigits =
        text.size() >= kFileCrz + kCounterWidth &&
        text.find_first_not_of("0123456789", kFileCrz) >= kFileCrz + kCounterWidth;
    if (text.size() < kLastReductionPlainWidth || text.size() > kLastReductionWideWidth ||
        !crzDigits) {
        session_.Log(
            Format("ARQUIVO LReductionData.dat FORA DO FORMATO (%zu CARACTERES)", text.size()));
        return {};
    }
    return text;
}

int JournalQueries::GetLastReductionZData(std::string* data, int wide) {
    if (RequireOutputs(session_, {data}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfLastReductionZData(data, wide);
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("GetLastReductionZData: pasta da impressora indisponivel");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    std::string printerData, counters;
    if (int r = IdentityQueries(session_).GetPrinterData(&printerData); r != 0) return r;
    if (int r = StatusQueries(session_).GetCounters(&counters); r != 0) return r;
    const std::string serial = printerData.substr(0, kSerialWidth);
    const std::string printerCrz =
        counters.substr((kCrzCounter - 1) * kCounterWidth, kCounterWidth);
    const std::string path = session_.printerFolder + kLastReductionFileName;

    const std::string text = ReadLastReductionFile(path, "TENTANDO ABRIR O ARQUIVO");
    bool usable = !text.empty();
    if (usable && text.size() > kLastReductionPlainWidth &&
        text.compare(kLastReductionPlainWidth, kSerialWidth, serial) != 0) {
        session_.Log("NUMERO DE SERIE DO ARQUIVO É DIFERENTE DA IMPRESSORA");
        session_.Log("ARQUIVO " + text.substr(kLastReductionPlainWidth, kSerialWidth));
        session_.Log("IMPRESSORA " + serial);
        usable = false;
    }
    if (usable) {
        const std::string fileCrz = text.substr(kFileCrz, kCounterWidth);
        if (DecimalValue(fileCrz) == DecimalValue(printerCrz)) {
            std::string out = wide ? text : text.substr(0, kLastReductionPlainWidth);
            if (wide && out.size() <= kLastReductionSerialEnd)
                out.resize(out.size() + (kLastReductionWideWidth - kLastReductionSerialEnd), ' ');
            *data = out;
            return 0;
        }
        session_.Log("CRZ DO ARQUIVO É DIFERENTE DA IMPRESSORA");
        session_.Log("ARQUIVO " + fileCrz);
        session_.Log("IMPRESSORA " + printerCrz);
    }

    session_.Log("ERRO AO ABRIR O ARQUIVO LReductionData.dat - LENDO DADOS DA IMPRESSORA");
    const std::string crz = printerCrz.substr(kCounterWidth - 4);
    std::string icms;
    if (int r = GetJournalTotals('T', crz.c_str(), &icms); r != 0) return r;
    if (session_.connection.state.firmwareNumber == -1) {
        if (IdentityQueries(session_).ReadFirmwareNumber() != 0) return kResultFailed;
    }
    if (session_.connection.state.firmwareNumber > kMirrorRebuildFirmware) {
        if (WriteLastReductionDataFromMirror(icms.substr(kJtCoo, kCounterWidth)) != 0)
            return kResultFailed;
        const std::string rebuilt = ReadLastReductionFile(path, "TENTANDO ABRIR O ARQUIVO 2");
        if (rebuilt.empty()) {
            session_.Log("ERRO AO ABRIR O ARQUIVO 2 LReductionData.dat");
            session_.SetLastError(0, kResultFailed, 0, 0, 0);
            return kResultFailed;
        }
        *data = wide ? rebuilt : rebuilt.substr(0, kLastReductionPlainWidth);
        return 0;
    }
    std::string built;
    if (int r = BuildFromJournalTotals(printerCrz, icms, built); r != 0) return r;
    if (wide) built += serial + std::string(kLastReductionWideWidth - kLastReductionSerialEnd, ' ');
    *data = built;
    return 0;
}

int JournalQueries::WriteLastReductionDataFromMirror(const std::string& coo) {
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("ERRO AO CRIAR O ARQUIVO VIA ESPELHO LReductionData.dat");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    session::ReportState& seams = session_.reports;
    if (!seams.writeReductionMirror) {
        // No data-file job to make the mirror with.
        session_.Log("ERRO AO CRIAR O ARQUIVO VIA ESPELHO LReductionData.dat");
        session_.SetLastError(0, kResultFailed, 0, 0, kReturnCodeNotSupported);
        return kResultFailed;
    }
    const std::string base = session_.printerFolder + kMirrorBase;
    const std::string mirrorPath = base + "_ESP.txt";
    std::string mirror;
    // The mirror's size is looked at before it is read: a mirror past the bound is not loaded.
    int64_t mirrorSize = -1;
    if (seams.writeReductionMirror(coo, base) != 0 ||
        (mirrorSize = platform::FileSize(mirrorPath)) < 0 ||
        static_cast<uint64_t>(mirrorSize) > kMirrorMaxBytes ||
        !platform::ReadWholeFile(mirrorPath, mirror) || mirror.size() > kMirrorMaxBytes) {
        session_.Log("ERRO AO ABRIR ESPELHO");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    // The file is replaced only by a record read from this reduction's own mirror.
    session::LastReductionRecord record;
    if (!ReadReductionMirror(mirror, record) || record.coo != coo) {
        session_.Log("ESPELHO SEM A REDUCAO Z DO COO " + coo);
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    if (LastReductionFile(session_).WriteLastReductionData(record, true) != 0) {
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    return 0;
}

int JournalQueries::BuildFromJournalTotals(const std::string& crz, const std::string& icms,
                                           std::string& text) {
    std::string issqn;
    if (int r = GetJournalTotals('S', crz.substr(kCounterWidth - 4).c_str(), &issqn); r != 0)
        return r;
    const std::string unknownCounter(kCounterWidth, '?');
    text = icms.substr(kJtDate, 8) + icms.substr(kJtTime, 6) + unknownCounter +
           icms.substr(kJtCoo, 6) + crz + icms.substr(kJtCro, 6);
    // GNF, CDC, cancelled non-fiscal operations, GRG, CCF, cancelled coupons, CFD, documents not
    // issued: the journal totals do not carry them.
    for (int i = 0; i < 8; ++i) text += unknownCounter;
    text += "0" + icms.substr(kJtGrandTotal, 17);
    for (size_t i = 0; i < 9; ++i) text += "0000" + icms.substr(kJtCancellations + 13 * i, 13);

    std::string codes, totals;
    size_t rateRows = 0;
    const std::pair<char, const std::string*> kinds[] = {{'T', &icms}, {'S', &issqn}};
    for (const auto& [type, source] : kinds) {
        for (size_t at = kJtPairs; at + kPairWidth <= source->size() && rateRows < kMaxRatePairs;
             at += kPairWidth, ++rateRows) {
            codes += type + source->substr(at, 4);
            totals += "0000" + source->substr(at + 4, 13);
        }
    }
    constexpr const char* kFixedCodes[] = {"F    ", "I    ", "N    ", "FS   ", "IS   ", "NS   "};
    for (size_t i = 0; i < std::size(kFixedCodes); ++i) {
        codes += kFixedCodes[i];
        totals += "0000" + icms.substr(kJtTotals + 13 * i, 13);
    }
    for (size_t row = rateRows + std::size(kFixedCodes); row < kTaxRows; ++row) {
        codes += "     ";
        totals += std::string(17, '0');
    }
    text += codes + std::string(6, ' ') + totals + std::string(26, ' ');
    for (size_t row = 0; row < kNonFiscalRows; ++row) text += std::string(17, '?');
    text += Format("%02d", static_cast<int>(rateRows)) + std::string(8, '?');
    return 0;
}

}  // namespace queries
