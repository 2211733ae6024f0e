// The memory commands: the fiscal-memory reading as text or printed (0910), the fiscal memory
// record by record (0911, record and block forms), the detail-tape memory dump block by block
// (090E) and the detail-tape readings by COO, tagged COO, date and CRZ (0940..0943). Readings and
// downloads keep their position for this run only (a printer restart ends them).

#include <cstdio>

#include "bytes.h"
#include "commands.h"
#include "detail_tape_memory.h"
#include "fiscal_memory.h"
#include "fiscal_state.h"

namespace emulator {

namespace {

constexpr uint16_t kRcEmptyBlock = 0xFF07;  // nothing written at that block

// 0910 extension bits.
constexpr uint16_t kFmByDate = 0x0001;
constexpr uint16_t kFmSimplified = 0x0002;
constexpr uint16_t kFmNextPart = 0x0004;
constexpr uint16_t kFmAsText = 0x0008;

constexpr int kPrintedReadingInterimFrames = 2;

NativeResult Refused(uint16_t code) {
    NativeResult r;
    r.returnCode = code;
    return r;
}

std::string Fmt(const char* format, long long value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A document is open (a coupon or a non-fiscal document): nothing else prints.
bool DocumentOpen(CommandContext& context) {
    if (context.state.GetInt("nf_kind") != 0) return true;
    return FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open;
}

// A reading printed is a document of its own: the COO advances and the detail tape keeps it.
void PrintReading(CommandContext& context, uint16_t type, const std::vector<std::string>& lines) {
    PrinterState& s = context.state;
    const int64_t coo = s.Counter(kCounterCoo) + 1;
    s.SetCounter(kCounterCoo, coo);
    const Moment now = MomentOf(PrinterEpochSeconds(context));
    TapeDocument d;
    d.type = type;
    d.coo = static_cast<uint32_t>(coo);
    d.start = now;
    d.end = now;
    d.crz = static_cast<uint16_t>(s.Counter(kCounterCrz) + 1);
    for (const std::string& line : lines) d.Line(line);
    AppendTapeDocument(s, d);
}

// A date DDMMYYYY or DDMMYY (slashes allowed) as a day number.
std::optional<uint32_t> ParseDay(std::string text) {
    std::string digits;
    for (char c : text)
        if (c != '/') digits.push_back(c);
    if (digits.size() == 6) digits.insert(4, "20");
    const uint16_t day = DayOf(digits);
    if (day == kBlankDay) return std::nullopt;
    return day;
}

std::optional<uint32_t> ParseNumber(const std::string& text) {
    auto v = ParseDecimal(Trim(text), 999999999);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

// The text of a part as reply fields, one per line: the host adds a line feed after each.
void AddLines(std::vector<std::string>& fields, const std::string& text) {
    auto lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (auto& l : lines) fields.push_back(l);
}

// ---- 0910: the fiscal-memory reading -----------------------------------------------------

NativeResult FiscalMemoryReading(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(
            request,
            {0x0000, 0x0001, 0x0002, 0x0003, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D,
             0x000E, 0x000F, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F},
            4, 4))
        return *refused;
    PrinterState& s = context.state;
    const uint16_t ext = request.extension;
    std::string& cursor = s.Scratch("mf_reading");
    FiscalMemory memory(s);

    bool byDate = false, simplified = false;
    uint32_t from = 0, to = 0;
    size_t next = 0;
    if (ext & kFmNextPart) {
        // The next part of the reading in progress.
        auto fields = Split(cursor, '|');
        if (fields.size() != 5) return Refused(kRcWrongState);
        byDate = fields[0] == "D";
        from = *ParseNumber(fields[1]);
        to = *ParseNumber(fields[2]);
        simplified = fields[3] == "S";
        next = static_cast<size_t>(*ParseNumber(fields[4]));
    } else {
        byDate = (ext & kFmByDate) != 0;
        simplified = (ext & kFmSimplified) != 0;
        // The range stands in the first two fields or in the last two.
        const bool firstPair = !request.params[0].empty() || !request.params[1].empty();
        const std::string& a = request.params[firstPair ? 0 : 2];
        const std::string& b = request.params[firstPair ? 1 : 3];
        auto f = byDate ? ParseDay(a) : ParseNumber(a);
        auto t = byDate ? ParseDay(b) : ParseNumber(b);
        if (!f || !t || *f > *t) return Refused(kRcBadRange);
        from = *f;
        to = *t;
    }
    const std::vector<std::string> parts =
        FiscalMemoryReadingParts(s, memory, byDate, from, to, simplified);

    NativeResult result;
    if (!(ext & kFmAsText)) {
        // Printed: the whole reading is one document.
        if (DocumentOpen(context)) return Refused(kRcWrongState);
        std::vector<std::string> lines;
        for (const std::string& part : parts) AddLines(lines, part);
        PrintReading(context, kTapeFiscalMemoryReading, lines);
        result.interimFrames = kPrintedReadingInterimFrames;
        result.data = {"N"};
        cursor.clear();
        return result;
    }
    if (next >= parts.size()) {
        cursor.clear();
        return Refused(kRcWrongState);
    }
    AddLines(result.data, parts[next]);
    const bool more = next + 1 < parts.size();
    result.data.push_back(more ? "S" : "N");
    cursor = more ? std::string(byDate ? "D" : "Z") + "|" + std::to_string(from) + "|" +
                        std::to_string(to) + "|" + (simplified ? "S" : "N") + "|" +
                        std::to_string(next + 1)
                  : std::string();
    return result;
}

// ---- 0911: the fiscal memory as records --------------------------------------------------

NativeResult FiscalMemoryRecords(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002}, 0, 1)) return *refused;
    FiscalMemory memory(context.state);
    NativeResult result;
    if (request.extension == 0x0001) return result;  // the start of a transfer in blocks
    if (request.extension == 0x0002) {
        const std::string closing = memory.ClosingData();
        result.data = {std::to_string(closing.size()), closing};
        return result;
    }
    if (request.params.empty()) return Refused(kRcMissingFields);
    auto number = ParseDecimal(Trim(request.params[0]), 999999);
    if (!number) return Refused(kRcNumericField);
    MfRecord r =
        memory.Record(static_cast<uint32_t>(*number), MomentOf(PrinterEpochSeconds(context)));
    if (GenerationOf(context.state) == 2) {
        // These printers hand out two stray bytes after the data of their first two records (the
        // length counts them) and a stray value in the reserved byte of each daylight-saving
        // record; the downloads zero them, so no field of the record may sit there.
        if (*number == 1 || *number == 2) {
            r.data.push_back(static_cast<char>(0xA5));
            r.data.push_back(static_cast<char>(0xA6));
        } else if (r.type == kMfDaylightSaving && !r.data.empty()) {
            r.data.back() = static_cast<char>(0xA5);
        }
    }
    result.data = {std::to_string(r.type), std::to_string(r.day), std::to_string(r.seconds),
                   std::to_string(r.data.size()), r.data};
    return result;
}

// ---- 090E: the detail-tape memory dump ---------------------------------------------------

// The dump being handed out: made when a transfer starts, so that its blocks agree.
struct DumpView {
    std::string& bytes;
    std::string& closing;
    size_t blockSize = 0;
};

DumpView CurrentDump(CommandContext& context, bool fresh) {
    PrinterState& s = context.state;
    std::string& bytes = s.Scratch("mfd_dump");
    std::string& closing = s.Scratch("mfd_dump_closing");
    const size_t blockSize = DumpBlockSize(FirmwareBuildOf(s));
    if (fresh || bytes.empty() || bytes.size() % blockSize != 0) {
        TapeDump dump = MakeTapeDump(s, MomentOf(PrinterEpochSeconds(context)));
        closing = TapeDumpClosing(s, dump);
        bytes = std::move(dump.bytes);
    }
    return DumpView{bytes, closing, blockSize};
}

// The address a block goes out with: its number (1 for the first), except for the journal of the
// older printers handed out two units a block, whose blocks go out under the number of their first
// unit (0, 2, 4, ...), as the journal's own unit numbering has them.
bool AddressedByUnit(const PrinterState& state, size_t blockSize) {
    return GenerationOf(state) <= 2 && blockSize == 1056;
}

size_t AddressOfBlock(const PrinterState& state, size_t blockSize, size_t block) {
    return AddressedByUnit(state, blockSize) ? (block - 1) * 2 : block;
}

size_t BlockAtAddress(const PrinterState& state, size_t blockSize, size_t address) {
    if (AddressedByUnit(state, blockSize)) return address / 2 + 1;
    return address == 0 ? 1 : address;
}

bool BlockLeftEmpty(const PrinterState& state, size_t block) {
    for (const std::string& item : Split(state.Get("mfd_empty_blocks"), ','))
        if (ParseDecimal(Trim(item), 999999) == block) return true;
    return false;
}

NativeResult DetailTapeDump(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002, 0x0003}, 0, 1))
        return *refused;
    PrinterState& s = context.state;
    std::string& next = s.Scratch("mfd_dump_next");
    NativeResult result;
    switch (request.extension) {
        case 0x0002: {  // start again from the first block
            CurrentDump(context, true);
            next = "1";
            return result;
        }
        case 0x0003: {  // the closing data
            DumpView dump = CurrentDump(context, false);
            result.data = {
                Fmt("%06lld", static_cast<long long>(dump.bytes.size() / dump.blockSize)),
                dump.closing};
            return result;
        }
        default:
            break;
    }
    size_t block = 0;
    if (request.extension == 0x0000) {
        if (request.params.empty()) return Refused(kRcMissingFields);
        auto address = ParseDecimal(Trim(request.params[0]), 9999999);
        if (!address) return Refused(kRcNumericField);
        block = BlockAtAddress(s, DumpBlockSize(FirmwareBuildOf(s)), static_cast<size_t>(*address));
    } else {
        block = static_cast<size_t>(ParseDecimal(next, 9999999).value_or(1));
        if (block == 0) block = 1;
    }
    DumpView dump = CurrentDump(context, request.extension == 0x0000 && block == 1 && next.empty());
    const size_t blocks = dump.bytes.size() / dump.blockSize;
    next = std::to_string(block + 1);
    if (block > blocks || BlockLeftEmpty(s, block)) return Refused(kRcEmptyBlock);
    result.data = {dump.bytes.substr((block - 1) * dump.blockSize, dump.blockSize),
                   block < blocks ? "S" : "N",
                   Fmt("%06lld", static_cast<long long>(AddressOfBlock(s, dump.blockSize, block)))};
    return result;
}

// ---- 0940..0943: detail-tape readings ----------------------------------------------------

struct ReadingPages {
    std::string& bytes;  // the pages one after the other
    std::string& sizes;  // "n,n,..."
    std::string& next;   // index of the next page
};

ReadingPages Pages(PrinterState& s) {
    return ReadingPages{s.Scratch("mfd_reading_pages"), s.Scratch("mfd_reading_sizes"),
                        s.Scratch("mfd_reading_next")};
}

NativeResult NextPage(PrinterState& s) {
    ReadingPages pages = Pages(s);
    auto sizes = Split(pages.sizes, ',');
    const size_t index = static_cast<size_t>(ParseDecimal(pages.next, 999999).value_or(0));
    if (pages.sizes.empty() || index >= sizes.size()) return Refused(kRcNothingInRange);
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i) offset += ParseDecimal(sizes[i], 999999).value_or(0);
    const size_t size = ParseDecimal(sizes[index], 999999).value_or(0);
    NativeResult result;
    const bool more = index + 1 < sizes.size();
    result.data = {more ? "S" : "N", std::to_string(size), pages.bytes.substr(offset, size)};
    pages.next = std::to_string(index + 1);
    if (!more) {
        pages.bytes.clear();
        pages.sizes.clear();
    }
    return result;
}

NativeResult DetailTapeReading(CommandContext& context, const NativeRequest& request,
                               TapeRangeKind kind, std::initializer_list<uint16_t> extensions,
                               size_t params) {
    if (auto refused = CheckRequestShape(request, extensions, params, params)) return *refused;
    PrinterState& s = context.state;
    const uint16_t step = request.extension & 0x000F;
    if (step == 0x0003) return NextPage(s);

    auto parse = [&](const std::string& text) {
        return kind == TapeRangeKind::Date ? ParseDay(text) : ParseNumber(text);
    };
    auto from = parse(request.params[0]);
    auto to = parse(request.params[1]);
    if (!from || !to || *from > *to) return Refused(kRcBadRange);
    const Moment now = MomentOf(PrinterEpochSeconds(context));
    std::vector<std::string> pages = TapeRangePages(s, kind, *from, *to, now);
    if (pages.empty()) return Refused(kRcNothingInRange);

    if (step == 0x0000) {
        // Printed: the reading is a document of its own.
        if (DocumentOpen(context)) return Refused(kRcWrongState);
        PrintReading(context, kTapeDetailReading,
                     {"LEITURA DA MEMORIA DE FITA-DETALHE",
                      "DE " + request.params[0] + " A " + request.params[1]});
        NativeResult result;
        result.interimFrames = kPrintedReadingInterimFrames;
        result.data = {"N", "0", ""};
        return result;
    }
    ReadingPages kept = Pages(s);
    kept.bytes.clear();
    kept.sizes.clear();
    for (const std::string& page : pages) {
        kept.bytes += page;
        kept.sizes += (kept.sizes.empty() ? "" : ",") + std::to_string(page.size());
    }
    kept.next = "0";
    return NextPage(s);
}

}  // namespace

void RegisterMemoryCommands(CommandTable& table) {
    table.AddNative(0x0910, "fiscal-memory reading", FiscalMemoryReading);
    table.AddNative(0x0911, "fiscal-memory records", FiscalMemoryRecords);
    table.AddNative(0x090E, "detail-tape dump", DetailTapeDump);
    table.AddNative(
        0x0940, "detail-tape reading by COO", [](CommandContext& c, const NativeRequest& r) {
            return DetailTapeReading(c, r, TapeRangeKind::Coo,
                                     {0x0000, 0x0001, 0x0002, 0x0003, 0x0011, 0x0012, 0x0013}, 2);
        });
    table.AddNative(
        0x0941, "detail-tape reading by tagged COO", [](CommandContext& c, const NativeRequest& r) {
            return DetailTapeReading(c, r, TapeRangeKind::Coo, {0x0000, 0x0001, 0x0002, 0x0003}, 3);
        });
    table.AddNative(
        0x0942, "detail-tape reading by date", [](CommandContext& c, const NativeRequest& r) {
            return DetailTapeReading(
                c, r, TapeRangeKind::Date,
                {0x0000, 0x0001, 0x0003, 0x0011, 0x0013, 0x0021, 0x0023, 0x0031, 0x0033}, 2);
        });
    table.AddNative(0x0943, "detail-tape reading by CRZ",
                    [](CommandContext& c, const NativeRequest& r) {
                        return DetailTapeReading(c, r, TapeRangeKind::Crz,
                                                 {0x0000, 0x0001, 0x0003, 0x0011, 0x0013}, 2);
                    });
}

}  // namespace emulator
