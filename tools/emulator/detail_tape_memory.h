#pragma once
// The printer's detail-tape memory: every printed document in order, as the document stream of
// docs/image-formats.md. The stream is kept in the attachment "mfd" of the printer's state (a
// file beside the state file) with the template codes of generation 3; what goes out for a
// generation-4 printer has its codes moved up by 0x4000 as it is handed out.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory_format.h"
#include "printer_state.h"

namespace emulator {

// Document types.
constexpr uint16_t kTapeReadingX = 1;
constexpr uint16_t kTapeCoupon = 2;
constexpr uint16_t kTapeReductionZ = 3;
constexpr uint16_t kTapeCouponCancellation = 4;
constexpr uint16_t kTapeNonFiscal = 5;
constexpr uint16_t kTapeManagementReport = 6;
constexpr uint16_t kTapeCardVoucher = 7;
constexpr uint16_t kTapeDayStart = 8;
constexpr uint16_t kTapeNonFiscalCancellation = 9;
constexpr uint16_t kTapeFiscalMemoryReading = 10;
constexpr uint16_t kTapeDetailReading = 11;

// Template codes (generation 3).
constexpr uint16_t kTapeItem = 0x0101;
constexpr uint16_t kTapeItemCancelled = 0x0102;
constexpr uint16_t kTapeItemAdjustment = 0x0103;
constexpr uint16_t kTapeSubtotalAdjustment = 0x0110;
constexpr uint16_t kTapePayment = 0x0120;
constexpr uint16_t kTapeChange = 0x0121;
constexpr uint16_t kTapePaymentMove = 0x0122;
constexpr uint16_t kTapeTotal = 0x0130;
constexpr uint16_t kTapeCancellation = 0x0140;
constexpr uint16_t kTapeNonFiscalItem = 0x0150;
constexpr uint16_t kTapeConsumer = 0x0160;
constexpr uint16_t kTapeLine = 0x0170;
constexpr uint16_t kTapeFigures = 0x0180;
constexpr uint16_t kTapeEndGen3 = 0xFFFE;
constexpr uint16_t kTapeEndGen4 = 0xFFFD;

// The journal record (generations 1 and 2) that carries what a tape record says was cancelled,
// adjusted or moved, with the tape record's body unchanged: 0x743 an item cancelled (item,
// amount), 0x744 an item adjusted (item, 'D' or 'A', amount), 0x749 the subtotal adjusted ('D' or
// 'A', amount), 0x74A a document cancelled (its COO, amount), 0x74B a receipt's payment moved to
// another method (the receipt's COO, the two methods' names, amount); 0 for the other tape
// records.
constexpr uint16_t JournalCodeOfAdjustment(uint16_t tapeCode) {
    switch (tapeCode) {
        case kTapeItemCancelled:
            return 0x743;
        case kTapeItemAdjustment:
            return 0x744;
        case kTapeSubtotalAdjustment:
            return 0x749;
        case kTapeCancellation:
            return 0x74A;
        case kTapePaymentMove:
            return 0x74B;
        default:
            return 0;
    }
}

struct TapeDocument {
    uint16_t type = 0;
    uint32_t coo = 0;
    Moment start;
    uint16_t crz = 0;                                       // of the day the document belongs to
    uint32_t counter = 0;                                   // CCF, GNF, GRG, CDC or 0
    std::vector<std::pair<uint16_t, std::string>> records;  // code (generation 3), body
    Moment end;

    void Line(std::string_view text);  // a printed line, cut to 56 characters
    void Record(uint16_t code, std::string body) { records.emplace_back(code, std::move(body)); }
};

// One document of a stream, as found by walking it.
struct TapeEntry {
    size_t offset = 0;
    size_t size = 0;
    uint16_t type = 0;
    uint32_t coo = 0;
    uint16_t day = kBlankDay;
    uint16_t crz = 0;
};

// Stream bytes of one document (generation-3 codes).
std::string EncodeTapeDocument(const TapeDocument& document);
// The documents of a stream in order, up to its end or its first malformed document.
std::vector<TapeEntry> IndexTape(std::string_view stream);
// The stream with the template and end codes of the generation (4 moves them; others as kept).
std::string RenderTape(std::string_view stream, int generation);

// Appends a document to the printer's detail-tape memory.
void AppendTapeDocument(PrinterState& state, const TapeDocument& document);

// The range of the whole memory or of some of its documents, for a stream header.
ImageRange RangeOf(const std::vector<TapeEntry>& entries);

// Block size of the whole-memory dump for a firmware build: 528 up to 279, 1,056 from 280 to
// 299, 4,224 from 300.
size_t DumpBlockSize(int firmwareBuild);

// The whole-memory dump as the printer hands it out: for generations 3 and 4 the stream header,
// the stream, 0x00 up to the end of the last block; for generations 1 and 2 the journal's units
// (journal_dump_writer.h) and erased units (0xFF) up to the end of the last block.
struct TapeDump {
    std::string bytes;  // a whole number of blocks
    size_t blockSize = 0;
    size_t payload = 0;  // header and stream, before the padding
    size_t Blocks() const { return blockSize == 0 ? 0 : bytes.size() / blockSize; }
};
TapeDump MakeTapeDump(const PrinterState& state, Moment now);
// The 404 bytes that close the dump.
std::string TapeDumpClosing(const PrinterState& state, const TapeDump& dump);
constexpr size_t kDumpClosingSize = 404;

// A range reading in pages of at most 4,096 bytes: the stream header, the documents of the
// range, the end mark for generations 1..3. Empty when no document is in the range.
enum class TapeRangeKind { Coo, Date, Crz };
std::vector<std::string> TapeRangePages(const PrinterState& state, TapeRangeKind kind,
                                        uint32_t from, uint32_t to, Moment now);
constexpr size_t kReadingPageSize = 4096;

// A range of the memory as one image, as the second command set hands it out in blocks: for
// generations 3 and 4 the stream header (of the given kind), the documents of the range whole and,
// for generation 3, the end mark; for generations 1 and 2 the range reading's pages joined. Empty
// when no document is in the range.
std::string TapeRangeImage(const PrinterState& state, TapeRangeKind kind, uint32_t from,
                           uint32_t to, Moment now, char headerKind);

}  // namespace emulator
