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

void SymbolReader::Initialize() { session_.symbolReader.Reset(); }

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
