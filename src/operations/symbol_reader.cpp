// The symbol reader's steps over its own serial transport.

#include "operations/symbol_reader.h"

#include <algorithm>
#include <cstring>

#include "link/port_params.h"

namespace operations {

namespace {
using State = session::SymbolReaderState;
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

void SymbolReader::Initialize() {
    State& s = session_.symbolReader;
    const int frameLength = s.frameLength;
    s = State{};
    s.frameLength = frameLength;
}

bool SymbolReader::IsDataAvailable() {
    return session_.symbolReaderPort.Transport().IsDataAvailable();
}

void SymbolReader::ReadFrame() {
    State& s = session_.symbolReader;
    ClearFrame();
    printerlink::SerialTransport& port = session_.symbolReaderPort.Transport();
    while (s.frameFill < s.frameLength) {
        int32_t count = 0;
        const size_t lacking = static_cast<size_t>(s.frameLength - s.frameFill);
        if (port.ReadAvailable(s.frame.data() + s.frameFill, lacking, kFrameWaitMs, count) !=
                printerlink::status::kSuccess ||
            count <= 0)
            return;
        s.frameFill += count;
    }
}

int SymbolReader::DecodeFrameHeader(int* partIndex) {
    State& s = session_.symbolReader;
    s.decoded = false;
    const uint8_t h0 = s.frame[0], h1 = s.frame[1], h2 = s.frame[2];
    s.countFlag = (h0 >> 7) & 1;
    s.pairNumber = (h0 & 0x7F) * 16 + (h1 >> 4);
    s.countDigit = ((h1 >> 3) & 1) + 1;
    s.half = (h1 >> 2) & 1;
    s.partLength = (h1 & 3) * 256 + h2;
    if (s.pairNumber >= kPairLimit) return 1;
    if (s.countFlag != 0) {
        const int expected = 2 * s.pairNumber + s.countDigit - 2;
        if (expected >= 1 && expected <= State::kMaxParts) s.expectedParts = expected;
    }
    s.partIndex = 2 * s.pairNumber + s.half - 2;
    if (partIndex != nullptr) *partIndex = s.partIndex;
    // Only a whole frame, for a part that has a place, with data that fit the frame.
    if (s.frameFill < s.frameLength || s.partIndex < 0 || s.partIndex >= State::kMaxParts ||
        s.partLength > s.frameLength - State::kHeaderBytes)
        return 1;
    const auto lowestMissing = std::find(s.partFlags.begin(), s.partFlags.end(), 0);
    if (lowestMissing == s.partFlags.end() || lowestMissing - s.partFlags.begin() != s.partIndex)
        return 1;
    *lowestMissing = 1;
    s.partLengths[static_cast<size_t>(s.partIndex)] = s.partLength;
    s.decoded = true;
    return 0;
}

void SymbolReader::StoreFramePart() {
    State& s = session_.symbolReader;
    s.receivedParts = static_cast<int>(std::count(s.partFlags.begin(), s.partFlags.end(), 1));
    if (s.decoded) {
        const size_t at = static_cast<size_t>(s.partIndex) *
                          static_cast<size_t>(s.frameLength - State::kHeaderBytes);
        std::memcpy(s.assembled.data() + at, s.frame.data() + State::kHeaderBytes,
                    static_cast<size_t>(s.partLength));
    }
    ClearFrame();
}

int SymbolReader::IsReadComplete() const {
    const State& s = session_.symbolReader;
    return s.expectedParts == s.receivedParts ? 1 : 0;
}

void SymbolReader::GetAssembled(uint8_t* data, int* length) {
    State& s = session_.symbolReader;
    const int parts = std::clamp(s.expectedParts, 0, State::kMaxParts);
    s.totalLength = 0;
    for (int i = 0; i < parts; ++i) s.totalLength += s.partLengths[static_cast<size_t>(i)];
    if (data != nullptr) std::memcpy(data, s.assembled.data(), static_cast<size_t>(s.totalLength));
    if (length != nullptr) *length = s.totalLength;
}

void SymbolReader::ClearFrame() {
    State& s = session_.symbolReader;
    s.frame.fill(0);
    s.frameFill = 0;
    s.decoded = false;
}

void SymbolReader::ResetSymbolsRead() { session_.symbolReader.symbolsRead = 0; }

}  // namespace operations
