#pragma once
// The two-dimensional symbol reader on a serial port of its own: the symbol arrives as a series
// of fixed-length frames, each with a three-byte header that numbers its part; the application
// reads a frame, decodes its header, stores its part and, once every part is in, fetches the
// assembled data. The state between the steps is session::SymbolReaderState.
//
// A frame comes from outside: a part is stored only after its decode accepted it, at a place and
// with a length that fit the assembled buffer; the read of a frame is bounded in time as a whole
// and takes no more than the frame lacks.

#include <cstdint>

#include "session/interface_core.h"

namespace operations {

class SymbolReader {
public:
    explicit SymbolReader(session::InterfaceCore& session) : session_(session) {}

    // How long a frame read waits for the reader beyond the time the frame's bytes need on the
    // line at the port's speed; past both, it gives up, however the reader spaces its bytes.
    static constexpr uint32_t kFrameWaitMs = 2000;

    int OpenPort(int speed, int port, int dataBits, int parity, int stopBits);
    void ClosePort();
    void SetFrameLength(int type);
    void Initialize();
    bool IsDataAvailable();
    // Reads one frame: returns once the frame is whole, or at FrameLimitMs() after it began (the
    // frame then stays short, and its decode refuses it and changes nothing).
    void ReadFrame();
    // The most a frame read takes: kFrameWaitMs and the frame's time on the line.
    uint32_t FrameLimitMs();
    // 0 accepted (the part is the lowest one still missing), 1 refused; the part index is written
    // out (when the header gives one) either way, but for a frame cut short, which changes nothing.
    int DecodeFrameHeader(int* partIndex);
    // Stores the part of the frame last accepted by a decode; without one it stores nothing.
    void StoreFramePart();
    int IsReadComplete() const;
    // The assembled data (up to 309,136 bytes) and its length.
    void GetAssembled(uint8_t* data, int* length);
    void ClearFrame();
    void ResetSymbolsRead();

private:
    session::InterfaceCore& session_;
};

}  // namespace operations
