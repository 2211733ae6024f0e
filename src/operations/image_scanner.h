#pragma once
// The image scanner of the printers with a check station: each operation is one command of native
// group 12, whose parameters and answers are single bytes (the image pieces of 0748 aside). An
// operation returns 0 only when the run and the printer's return code are both 0; its outputs are
// written only then. An int it sends as a byte and the byte does not hold (below 0, above 255) is
// refused with nothing sent (0x0A00 + the argument's number).

#include <array>
#include <cstdint>

#include "session/interface_core.h"

namespace operations {

class ImageScanner {
public:
    explicit ImageScanner(session::InterfaceCore& session) : session_(session) {}

    // The reply slots of 0747 and their widths: each item buffer holds 4 bytes.
    static constexpr size_t kStartItems = 11;
    static constexpr size_t kItemBytes = 4;
    // The image data buffer of 0748.
    static constexpr size_t kDataBytes = 2048;

    // InterfaceCore::ScannerStart: each item cleared to 4 zero bytes, then given the bytes of its
    // reply slot (slots of 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4 bytes).
    int Start(int mode, const std::array<uint8_t*, kStartItems>& items);
    // InterfaceCore::ScannerContinue: the piece's bytes into data (at most 2,047), and the item
    // buffer the byte of field 7 followed by three zero bytes.
    int Continue(uint8_t* data, uint8_t* item);
    int End();
    int Cancel();
    // a = field 6 as a signed byte; b = v * 65536 + v * 256 + v for v = field 7 as a signed byte.
    int PreScan(int* a, int* b);
    int SetArea(int left, int top, int right, int bottom);
    int GetArea(int* left, int* top, int* right, int* bottom);
    int SetCrop(int area, int left, int top, int right, int bottom);
    int GetCrop(int area, int* left, int* top, int* right, int* bottom);
    int ClearCrop(int area);

private:
    // 0 when each int holds in a byte; else the first that does not is refused and 1.
    int BytesRefused(std::initializer_list<int> bytes);
    int Run(int32_t index, std::initializer_list<int> bytes, printerlink::CommandReply& reply);
    // The four signed bytes of fields 6..9.
    int ReadFour(int32_t index, std::initializer_list<int> bytes, int* a, int* b, int* c, int* d);

    session::InterfaceCore& session_;
};

}  // namespace operations
