// The symbol reader's steps over its own serial transport.

#include "operations/symbol_reader.h"

#include <algorithm>
#include <cstring>

#include "link/port_params.h"
#include "platform/clock.h"

namespace operations {

namespace {
using State = session::SymbolReaderState;

// How long the bytes of a frame take on the line at the port's speed: a byte is at most twelve
// bits there (start, eight data bits, parity, two stop bits).
uint32_t FrameLineMs(int frameLength, int32_t speed) {
    constexpr uint64_t kBitsPerByte = 12;
    if (speed <= 0 || frameLength <= 0) return 0;
    const uint64_t bits = static_cast<uint64_t>(frameLength) * kBitsPerByte * 1000;
    return static_cast<uint32_t>((bits + static_cast<uint64_t>(speed) - 1) /
                                 static_cast<uint64_t>(speed));
}

}  // namespace

int SymbolReader::OpenPort(int speed, int port, int dataBits, int parity, int stopBits) {
    printerlink::PortParams params;
    params.port = static_cast<int16_t>(port);
    params.speed = speed;
    params.parity = static_cast<int16_t>(parity);
    params.dataBits = static_cast<int16_t>(dataBits);
    params.stopBits = static_cast<int16_t>(stopBits);
    const int r = printerlink::ToResult(session_.symbolReaderPort.Transport().Open(params));
    session_.SetLastResult(r, 0, 0, 0);
    return r != 0 ? 1 : 0;
}

void SymbolReader::ClosePort() { session_.symbolReaderPort.Transport().Close(); }

void SymbolReader::SetFrameLength(int type) {
    if (type == 1) session_.symbolReader.frameLength = State::kLongFrame;
    if (type == 2) session_.symbolReader.frameLength = State::kShortFrame;
}

void SymbolReader::Initialize() { session_.symbolReader.Reset(); }

bool SymbolReader::IsDataAvailable() {
    return session_.symbolReaderPort.Transport().IsDataAvailable();
}

uint32_t SymbolReader::FrameLimitMs() {
    return kFrameWaitMs + FrameLineMs(session_.symbolReader.frameLength,
                                      session_.symbolReaderPort.Transport().Speed());
}

void SymbolReader::ReadFrame() {
    State& s = session_.symbolReader;
    ClearFrame();
    printerlink::SerialTransport& port = session_.symbolReaderPort.Transport();
    platform::Clock& clock = session_.Clock();
    // One bound for the whole frame, however the reader spaces its bytes.
    const uint32_t start = clock.TickMs(), limit = FrameLimitMs();
    while (s.frameFill < s.frameLength) {
        const uint32_t spent = clock.TickMs() - start;
        if (spent >= limit) return;
        int32_t count = 0;
        const size_t lacking = static_cast<size_t>(s.frameLength - s.frameFill);
        if (port.ReadAvailable(s.frame.data() + s.frameFill, lacking, limit - spent, count) !=
                printerlink::status::kSuccess ||
            count <= 0)
            return;
        s.frameFill += count;
    }
}

int SymbolReader::DecodeFrameHeader(int* partIndex) {
    return session_.symbolReader.DecodeHeader(partIndex);
}

void SymbolReader::StoreFramePart() { session_.symbolReader.StorePart(); }

int SymbolReader::IsReadComplete() const {
    const State& s = session_.symbolReader;
    return s.expectedParts == s.receivedParts ? 1 : 0;
}

void SymbolReader::GetAssembled(uint8_t* data, int* length) {
    State& s = session_.symbolReader;
    const int total = s.AssembledLength();
    if (data != nullptr) std::memcpy(data, s.assembled.data(), static_cast<size_t>(total));
    if (length != nullptr) *length = total;
}

void SymbolReader::ClearFrame() { session_.symbolReader.ClearFrame(); }

void SymbolReader::ResetSymbolsRead() { session_.symbolReader.symbolsRead = 0; }

}  // namespace operations
