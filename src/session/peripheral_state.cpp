#include "session/peripheral_state.h"

#include <algorithm>
#include <cstring>

namespace session {

void SymbolReaderState::Reset() {
    const int keptLength = frameLength;
    *this = SymbolReaderState{};
    frameLength = keptLength;
}

int SymbolReaderState::DecodeHeader(int* partIndexOut) {
    // Only the read's own time-out leaves a frame short; what it holds is no header.
    if (frameFill < frameLength) return 1;
    const uint8_t h0 = frame[0], h1 = frame[1], h2 = frame[2];
    countFlag = (h0 >> 7) & 1;
    pairNumber = (h0 & 0x7F) * 16 + (h1 >> 4);
    countDigit = ((h1 >> 3) & 1) + 1;
    half = (h1 >> 2) & 1;
    partLength = (h1 & 3) * 256 + h2;
    if (pairNumber >= kPairLimit) return 1;
    if (countFlag != 0) {
        const int expected = 2 * pairNumber + countDigit - 2;
        if (expected >= 1 && expected <= kMaxParts) expectedParts = expected;
    }
    partIndex = 2 * pairNumber + half - 2;
    if (partIndexOut != nullptr) *partIndexOut = partIndex;
    // Only a part that has a place, with data that fit the frame.
    if (partIndex < 0 || partIndex >= kMaxParts || partLength > frameLength - kHeaderBytes)
        return 1;
    const auto lowestMissing = std::find(partFlags.begin(), partFlags.end(), 0);
    if (lowestMissing == partFlags.end() || lowestMissing - partFlags.begin() != partIndex)
        return 1;
    *lowestMissing = 1;
    partLengths[static_cast<size_t>(partIndex)] = partLength;
    acceptedIndex = partIndex;
    acceptedLength = partLength;
    return 0;
}

void SymbolReaderState::StorePart() {
    receivedParts = static_cast<int>(std::count(partFlags.begin(), partFlags.end(), 1));
    if (acceptedIndex >= 0) {
        const size_t at =
            static_cast<size_t>(acceptedIndex) * static_cast<size_t>(frameLength - kHeaderBytes);
        std::memcpy(assembled.data() + at, frame.data() + kHeaderBytes,
                    static_cast<size_t>(acceptedLength));
    }
    ClearFrame();
}

void SymbolReaderState::ClearFrame() {
    frame.fill(0);
    frameFill = 0;
    acceptedIndex = -1;
    acceptedLength = 0;
}

int SymbolReaderState::AssembledLength() {
    const int parts = std::clamp(expectedParts, 0, kMaxParts);
    totalLength = 0;
    for (int i = 0; i < parts; ++i) totalLength += partLengths[static_cast<size_t>(i)];
    return totalLength;
}

}  // namespace session
