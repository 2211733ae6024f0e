#pragma once
// What the peripheral operations keep between calls: the check-layout folder and the two layout
// slots of the check printed from the layout file, and the symbol reader on a serial port of its
// own with the parts of the symbol read so far.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "link/serial_transport.h"
#include "link/transport_base.h"
#include "platform/clock.h"

namespace session {

struct CheckLayoutState {
    static constexpr size_t kFolderChars = 1024;
    static constexpr size_t kPositions = 15;
    // A layout cell holds a position of at most three characters.
    static constexpr size_t kCellChars = 3;
    // Slot 0: the requested bank; slot 1: bank 1, the default.
    using Slot = std::array<std::string, kPositions>;

    std::string folder;  // empty: the current folder, then the DataFiles base
    std::array<Slot, 2> slots;
};

// The parts of one symbol as its frames bring them. A frame comes from outside: its decode
// accepts it only when it is whole, for the lowest part still missing, at a place and with a
// length that fit the assembled buffer; only an accepted frame's part is stored. A frame cut short
// (the read gave up on a reader that fell silent) is no frame: its decode changes nothing.
struct SymbolReaderState {
    // The highest pair number a header may carry (parts 0..555).
    static constexpr int kPairLimit = 279;
    static constexpr size_t kFrameBufferSize = 1534;
    static constexpr size_t kAssembledSize = 309136;
    static constexpr int kMaxParts = 556;
    static constexpr int kHeaderBytes = 3;
    static constexpr int kLongFrame = 512;
    static constexpr int kShortFrame = 363;

    std::array<uint8_t, kFrameBufferSize> frame{};
    int frameFill = 0;  // bytes of the frame being read
    std::vector<uint8_t> assembled = std::vector<uint8_t>(kAssembledSize);
    int frameLength = kLongFrame;
    int expectedParts = kMaxParts;
    int receivedParts = 0;
    int countFlag = 0;
    int pairNumber = 0;
    int countDigit = 0;
    int half = 0;
    int partLength = 0;
    int partIndex = 0;
    // The part that a decode accepted for the frame in the buffer, and its length: what the store
    // copies. A later decode that refuses (the same frame decoded again) leaves them. -1: none.
    int acceptedIndex = -1;
    int acceptedLength = 0;
    std::array<int, kMaxParts> partLengths{};
    std::array<uint8_t, kMaxParts> partFlags{};
    int totalLength = 0;
    int symbolsRead = 0;

    // Everything cleared for a new symbol; the frame length stays.
    void Reset();
    // 0 when the frame's header is accepted (the part index written out when the header gives
    // one, whatever the answer), 1 refused; a frame cut short is refused with nothing changed and
    // nothing written out.
    int DecodeHeader(int* partIndexOut);
    // The received count from the flags; the part that a decode accepted for this frame copied
    // to its place; the frame cleared.
    void StorePart();
    void ClearFrame();
    // The summed lengths of parts 0 .. expected - 1.
    int AssembledLength();
};

// The reader's own serial line, with link services of its own (its frames never touch the
// printer's sequence byte or protocol).
class SymbolReaderPort {
public:
    SymbolReaderPort(platform::Clock& clock, core::LogSink* log,
                     printerlink::SerialTransport::PortOpener opener)
        : services_(clock), transport_(services_) {
        services_.log = log;
        if (opener) transport_.SetPortOpener(std::move(opener));
    }
    SymbolReaderPort(const SymbolReaderPort&) = delete;
    SymbolReaderPort& operator=(const SymbolReaderPort&) = delete;

    printerlink::SerialTransport& Transport() { return transport_; }

private:
    printerlink::LinkServices services_;
    printerlink::SerialTransport transport_;
};

}  // namespace session
