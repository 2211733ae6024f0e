// The second command set's readings, printer control and data downloads: the
// reading texts and memory images come in blocks that the host fetches by enquiry.
//
// Settings: dkr_image_bytes (size of each patterned image, default 10000), dkr_block_bytes (bytes
// a block carries, default 4096), dkr_mfd_parts (1: the detail memory is kept in parts: the
// stream header of 68, its first block, ends with '8'), dkr_reading_blocks (blocks of a reading's
// text, default 3). The fiscal memory (67) and the detail-tape memory (68) go out as the images of
// docs/image-formats.md, made from the printer's own memories (they replace the patterned rows
// registered first); the other images are patterned bytes. The reduction Z (15) is the native one
// over the same fiscal state.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "bytes.h"
#include "commands.h"
#include "detail_tape_memory.h"
#include "fiscal_memory.h"
#include "fiscal_state.h"
#include "journal_dump_writer_gen34.h"

namespace emulator {
namespace {

constexpr size_t kMaxBlockBytes = 36000;

// The blocks of an answer, each ending with the '|' of its one item; the first block may be
// shorter than the others.
DkrResult InBlocks(const std::string& bytes, size_t blockBytes, size_t firstBlockBytes = 0) {
    DkrResult result;
    blockBytes = std::clamp<size_t>(blockBytes, 1, kMaxBlockBytes);
    const size_t first = firstBlockBytes == 0 ? blockBytes : std::min(firstBlockBytes, blockBytes);
    result.data = bytes.substr(0, first) + "|";
    for (size_t at = first; at < bytes.size(); at += blockBytes)
        result.laterBlocks.push_back(bytes.substr(at, blockBytes) + "|");
    return result;
}

// An image whose bytes depend on their place and the command, so that a block out of order or
// lost shows in the file.
std::string ImageBytes(size_t size, uint8_t command) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + command + i / 251) & 0xFF);
    return bytes;
}

size_t BlockBytes(const PrinterState& s) {
    return static_cast<size_t>(s.GetInt("dkr_block_bytes", 4096));
}

DkrResult Image(CommandContext& context, uint8_t command) {
    const PrinterState& s = context.state;
    return InBlocks(ImageBytes(static_cast<size_t>(s.GetInt("dkr_image_bytes", 10000)), command),
                    BlockBytes(s));
}

// The image types of 67 and 68 and the range texts behind them.
constexpr uint32_t kFiscalMemoryByCoo = 0, kFiscalMemoryByCrz = 2, kMaxFiscalMemoryType = 3;
constexpr uint32_t kDetailByDates = 1, kDetailByCrz = 2, kDetailByCoo = 3, kMaxDetailType = 4;

std::optional<uint32_t> ImageType(const DkrRequest& request, uint32_t highest) {
    if (request.params.size() < 3) return std::nullopt;
    auto type = ParseDecimal(Trim(request.params[0]), highest);
    if (!type) return std::nullopt;
    return static_cast<uint32_t>(*type);
}

// The reduction a record of the fiscal memory belongs to (its CRZ, which its data starts with); 0
// for the records outside any reduction.
uint32_t ReductionOf(const MfRecord& record) {
    switch (record.type) {
        case kMfReductionZ:
        case kMfPartialTotaliser:
        case kMfNonFiscalTotaliser:
        case kMfPaymentTotal:
        case kMfTaxRateList:
            return ByteReader(record.data).U16();
        default:
            return 0;
    }
}

// 67: the fiscal memory in block form (stream header of kind '1' from generation 3, the records,
// the closing data). Types 0 (a COO range) and 2 (a range of records, that is of reductions by
// their CRZ) keep the records outside any reduction and the reductions of the range with their
// totals; 1 (dates, which the host turns into records) and 3 the whole memory.
DkrResult FiscalMemoryImage(CommandContext& context, const DkrRequest& request) {
    const auto type = ImageType(request, kMaxFiscalMemoryType);
    if (!type) return DkrRefused(kRcMissingFields);
    FiscalMemory memory(context.state);
    std::set<uint32_t> reductions;  // the CRZs the image keeps, for types 0 and 2
    if (*type == kFiscalMemoryByCoo || *type == kFiscalMemoryByCrz) {
        const auto from = ParseDecimal(Trim(request.params[1]), 999999);
        const auto to = ParseDecimal(Trim(request.params[2]), 999999);
        if (!from || !to || *from > *to) return DkrRefused(kRcBadRange);
        for (const MfRecord& record : memory.records()) {
            if (record.type != kMfReductionZ) continue;
            ByteReader z(record.data);
            const uint32_t crz = z.U16(), coo = z.U32();
            const uint32_t key = *type == kFiscalMemoryByCoo ? coo : crz;
            if (key >= *from && key <= *to) reductions.insert(crz);
        }
    }
    const bool whole = *type != kFiscalMemoryByCoo && *type != kFiscalMemoryByCrz;
    std::string bytes;
    if (GenerationOf(context.state) >= 3)
        bytes = memory.Header(MomentOf(PrinterEpochSeconds(context)));
    for (const MfRecord& record : memory.records()) {
        const uint32_t crz = ReductionOf(record);
        if (whole || crz == 0 || reductions.count(crz) != 0) bytes += EncodeMfRecord(record);
    }
    bytes += memory.ClosingData();
    return InBlocks(bytes, BlockBytes(context.state));
}

// 68: the detail-tape memory of a range (dates, CRZ or COO; types 0 and 4 the whole memory) as
// one image. Its first block is the stream header alone, whose last byte, the header kind, is '8'
// when the printer keeps the memory in parts.
DkrResult DetailMemoryImage(CommandContext& context, const DkrRequest& request) {
    const auto type = ImageType(request, kMaxDetailType);
    if (!type) return DkrRefused(kRcMissingFields);
    TapeRangeKind kind = TapeRangeKind::Coo;
    uint32_t from = 0, to = UINT32_MAX;
    if (*type >= kDetailByDates && *type <= kDetailByCoo) {
        kind = *type == kDetailByDates ? TapeRangeKind::Date
               : *type == kDetailByCrz ? TapeRangeKind::Crz
                                       : TapeRangeKind::Coo;
        auto parse = [&](const std::string& text) -> std::optional<uint32_t> {
            if (kind != TapeRangeKind::Date) {
                auto n = ParseDecimal(Trim(text), 999999);
                return n ? std::optional<uint32_t>(static_cast<uint32_t>(*n)) : std::nullopt;
            }
            const uint16_t day = DayOf(Trim(text));
            return day == kBlankDay ? std::nullopt : std::optional<uint32_t>(day);
        };
        const auto f = parse(request.params[1]), t = parse(request.params[2]);
        if (!f || !t || *f > *t) return DkrRefused(kRcBadRange);
        from = *f;
        to = *t;
    }
    const char headerKind = context.state.GetInt("dkr_mfd_parts", 0) == 1 ? '8' : '2';
    const Moment now = MomentOf(PrinterEpochSeconds(context));
    const int generation = GenerationOf(context.state);
    if (headerKind == '8' && generation >= 4) {
        // Generation 4 keeping its memory in parts hands out the whole memory as its journal
        // (header area, then the journal storage) behind a header of kind '8'; the host picks
        // the range out of it.
        const std::string& stream = context.state.Attachment("mfd");
        std::string journal = Gen34Journal(
            generation, 1,
            StreamHeader(context.state, generation, '2', RangeOf(IndexTape(stream)), now), stream);
        if (journal.size() < kStreamHeaderSize) return DkrRefused(kRcNothingInRange);
        journal[kStreamHeaderSize - 1] = headerKind;
        return InBlocks(journal, BlockBytes(context.state), kStreamHeaderSize);
    }
    std::string bytes = TapeRangeImage(context.state, kind, from, to, now, headerKind);
    // The whole of a memory without documents is its stream header alone; a range without
    // documents is refused.
    if (bytes.empty() && to == UINT32_MAX && GenerationOf(context.state) >= 3)
        bytes = StreamHeader(context.state, GenerationOf(context.state), headerKind, {}, now);
    if (bytes.empty()) return DkrRefused(kRcNothingInRange);
    return InBlocks(bytes, BlockBytes(context.state), kStreamHeaderSize);
}

// Record n of the fiscal memory as this set numbers them, the n-th reduction Z: its number, its
// movement date, its emission time, its COO and the first COO of its day.
std::optional<std::string> FiscalMemoryRecordRow(CommandContext& context, int,
                                                 const std::string& selector) {
    const auto n = ParseDecimal(Trim(selector), 9999);
    const std::vector<ReductionFigures> reductions = FiscalMemory(context.state).Reductions();
    if (!n || *n < 1 || static_cast<size_t>(*n) > reductions.size()) return std::nullopt;
    const ReductionFigures& z = reductions[static_cast<size_t>(*n - 1)];
    const uint32_t firstCoo = *n == 1 ? 1 : reductions[static_cast<size_t>(*n - 2)].coo + 1;
    return JoinItems({std::to_string(z.crz), DateText(z.movementDay, false),
                      TimeText(z.emitted.seconds, false), std::to_string(z.coo),
                      std::to_string(firstCoo)});
}

DkrResult ReadingText(CommandContext& context, const char* title) {
    const int64_t blocks = std::max<int64_t>(1, context.state.GetInt("dkr_reading_blocks", 3));
    DkrResult result;
    for (int64_t i = 0; i < blocks; ++i) {
        std::string text = std::string(title) + " BLOCO " + std::to_string(i + 1) + "\n|";
        if (i == 0)
            result.data = std::move(text);
        else
            result.laterBlocks.push_back(std::move(text));
    }
    return result;
}

DkrResult Accepted(CommandContext&, const DkrRequest&) { return DkrResult{}; }

// The printer's own memories as block images and the data queries the host reads beside them
// (the reduction Z that writes them is the configuration group's, a native run).
void RegisterMemoryImages(CommandTable& table) {
    table.AddDkr(0x67, "fiscal-memory image", FiscalMemoryImage);
    table.AddDkr(0x68, "detail-memory image", DetailMemoryImage);
    table.AddDataQuery(17, "*", FiscalMemoryRecordRow);
    // The owner's data the tax files name: the user answer (fields as the native one), the IM and
    // the three cliché lines.
    table.AddDataQuery(99, "15", [](CommandContext& c, int, const std::string&) {
        return std::optional<std::string>(JoinItems(UserDataFields(c.state)));
    });
    table.AddDataQuery(15, "*", [](CommandContext& c, int, const std::string& selector) {
        const std::vector<std::string> fields = UserDataFields(c.state);
        const size_t at = selector == "10"   ? 7
                          : selector == "15" ? 0
                          : selector == "16" ? 1
                          : selector == "17" ? 2
                                             : fields.size();
        return at < fields.size() ? std::optional<std::string>(JoinItems({fields[at]}))
                                  : std::nullopt;
    });
}

}  // namespace

void RegisterDkrDataCommands(CommandTable& table) {
    table.AddDkr(0x14, "reading X",
                 [](CommandContext& c, const DkrRequest&) { return ReadingText(c, "LEITURA X"); });
    table.AddDkr(0x16, "fiscal-memory report", [](CommandContext& c, const DkrRequest&) {
        return ReadingText(c, "LEITURA DA MEMORIA FISCAL");
    });
    for (uint8_t code : {0x23, 0x64, 0x06, 0x0B, 0x19})
        table.AddDkr(code, "accepted " + DkrCodeText(code), Accepted);
    for (uint8_t code : {0x66, 0x67, 0x68, 0x69, 0x96})
        table.AddDkr(code, "image " + DkrCodeText(code),
                     [code](CommandContext& c, const DkrRequest&) { return Image(c, code); });
    table.AddDkr(0x93, "command-set version", [](CommandContext&, const DkrRequest&) {
        DkrResult result;
        result.data = "0105|DKR-ECF 01.05|";
        return result;
    });

    RegisterMemoryImages(table);
}

}  // namespace emulator
