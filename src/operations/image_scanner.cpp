// The image scanner's ten operations.

#include "operations/image_scanner.h"

#include <algorithm>
#include <cstring>

#include "core/argument_validator.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

namespace {

// The slot's first byte as a signed 8-bit value; 0 for a field the reply left empty.
int SignedByte(const printerlink::CommandReply& reply, size_t slot) {
    // Casting through int8_t makes the byte signed: 0xFF reads as -1 and 0x80 as -128, not 255 and
    // 128.
    const std::string& text = queries::Slot(reply, slot);
    return text.empty() ? 0 : static_cast<int>(static_cast<int8_t>(text[0]));
}

}  // namespace

int ImageScanner::BytesRefused(std::initializer_list<int> bytes) {
    // Each goes out as one byte: a value the byte does not hold is refused, never sent as its
    // low byte (256 would be 0). The bytes are the operation's first arguments, in order.
    int argument = 0;
    for (int b : bytes) {
        ++argument;
        // The argument number follows the list's order, starting at 1: SetCrop(3, 300, 0, 0, 0)
        // refuses argument 2, and the check stops at the first bad value.
        if (b >= 0 && b <= 0xFF) continue;
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentBadNumber, argument));
        return queries::kResultFailed;
    }
    return 0;
}

int ImageScanner::Run(int32_t index, std::initializer_list<int> bytes,
                      printerlink::CommandReply& reply) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "ImageScanner");
    printerlink::CommandParams params;
    // Each int becomes one character. The static_cast keeps only the low byte, so callers run
    // BytesRefused before reaching here.
    for (int b : bytes) params.text.emplace_back(1, static_cast<char>(b));
    const int run =
        queries::RunNativeCommand(session_, catalogue::kNativeScannerGroup, index, params, reply);
    // The result is 0 only when both the run and the printer's return code in the reply are 0.
    return queries::NativeOutcome(run, reply, false);
}

int ImageScanner::Start(int mode, const std::array<uint8_t*, kStartItems>& items) {
    if (int r = BytesRefused({mode}); r != 0) return r;
    for (size_t i = 0; i < kStartItems; ++i) {
        if (items[i] == nullptr) {  // the mode is argument 1
            // Items are numbered after the mode, so a null items[3] is refused as argument 5.
            session_.Refuse(
                core::Refusal::OfArgument(core::kArgumentMissing, static_cast<int>(i) + 2));
            return queries::kResultFailed;
        }
    }
    printerlink::CommandReply reply;
    if (int r = Run(catalogue::kScannerStart, {mode}, reply); r != 0) return r;
    // The reply's slots hold at most their own widths (1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4 bytes).
    for (size_t i = 0; i < kStartItems; ++i) {
        // Each item is zeroed before the copy, so a 2-byte slot leaves bytes 2 and 3 of its item
        // at zero, and an empty slot leaves all four zero.
        std::memset(items[i], 0, kItemBytes);
        const std::string& slot = queries::Slot(reply, i);
        std::memcpy(items[i], slot.data(), std::min(slot.size(), kItemBytes));
    }
    return 0;
}

int ImageScanner::Continue(uint8_t* data, uint8_t* item) {
    // Both outputs are checked before the command goes out, so a null buffer sends nothing to the
    // printer.
    if (queries::RequireOutputs(session_, {data, item}) != 0) return queries::kResultFailed;
    printerlink::CommandReply reply;
    if (int r = Run(catalogue::kScannerContinue, {}, reply); r != 0) return r;
    const std::string& piece = queries::Slot(reply, 0);
    std::memcpy(data, piece.data(), std::min(piece.size(), kDataBytes - 1));
    std::memset(item, 0, kItemBytes);
    const std::string& itemField = queries::Slot(reply, 1);
    // Only the field's first byte is kept; an empty field leaves the item all zeros.
    if (!itemField.empty()) item[0] = static_cast<uint8_t>(itemField[0]);
    return 0;
}

int ImageScanner::End() {
    printerlink::CommandReply reply;
    // It sends no bytes and reads nothing from the reply; only the outcome counts.
    return Run(catalogue::kScannerEnd, {}, reply);
}

int ImageScanner::Cancel() {
    printerlink::CommandReply reply;
    return Run(catalogue::kScannerCancel, {}, reply);
}

int ImageScanner::PreScan(int* a, int* b) {
    if (queries::RequireOutputs(session_, {a, b}) != 0) return queries::kResultFailed;
    printerlink::CommandReply reply;
    if (int r = Run(catalogue::kScannerPreScan, {}, reply); r != 0) return r;
    *a = SignedByte(reply, 0);
    // The signed byte is repeated in three byte positions: v = 2 gives 131072 + 512 + 2 = 131586,
    // and v = -1 gives -65536 - 256 - 1 = -65793.
    const int v = SignedByte(reply, 1);
    *b = v * 65536 + v * 256 + v;
    return 0;
}

int ImageScanner::SetArea(int left, int top, int right, int bottom) {
    // All four bounds are checked before anything is sent, so one out-of-range value keeps the
    // whole area unchanged on the printer.
    if (int r = BytesRefused({left, top, right, bottom}); r != 0) return r;
    printerlink::CommandReply reply;
    return Run(catalogue::kScannerSetArea, {left, top, right, bottom}, reply);
}

int ImageScanner::ReadFour(int32_t index, std::initializer_list<int> bytes, int* a, int* b, int* c,
                           int* d) {
    if (int r = BytesRefused(bytes); r != 0) return r;
    if (queries::RequireOutputs(session_, {a, b, c, d}) != 0) return queries::kResultFailed;
    printerlink::CommandReply reply;
    if (int r = Run(index, bytes, reply); r != 0) return r;
    int* outs[] = {a, b, c, d};
    // Reply slot i goes to the i-th output pointer, so the outputs follow the slots' order.
    for (size_t i = 0; i < 4; ++i) *outs[i] = SignedByte(reply, i);
    return 0;
}

int ImageScanner::GetArea(int* left, int* top, int* right, int* bottom) {
    // The area query takes no bytes, so only the four outputs are checked.
    return ReadFour(catalogue::kScannerGetArea, {}, left, top, right, bottom);
}

int ImageScanner::SetCrop(int area, int left, int top, int right, int bottom) {
    if (int r = BytesRefused({area, left, top, right, bottom}); r != 0) return r;
    printerlink::CommandReply reply;
    return Run(catalogue::kScannerSetCrop, {area, left, top, right, bottom}, reply);
}

int ImageScanner::GetCrop(int area, int* left, int* top, int* right, int* bottom) {
    // The area is the only byte sent, so an area outside 0 to 255 is refused as argument 1 before
    // any output is checked.
    return ReadFour(catalogue::kScannerGetCrop, {area}, left, top, right, bottom);
}

int ImageScanner::ClearCrop(int area) {
    if (int r = BytesRefused({area}); r != 0) return r;
    printerlink::CommandReply reply;
    return Run(catalogue::kScannerClearCrop, {area}, reply);
}

}  // namespace operations
