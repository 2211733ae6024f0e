// Symbol-reader frames are outside input: whatever headers and bytes the reader sends, the decode
// and the part store must stay inside the frame and the assembled buffer, and the assembled
// length must stay within what the accepted parts brought.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "session/peripheral_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto state = std::make_unique<session::SymbolReaderState>();
    if (size == 0) return 0;
    // The first byte picks the frame length; the rest is the frames, the last one possibly short.
    state->frameLength = data[0] % 2 == 0 ? session::SymbolReaderState::kLongFrame
                                          : session::SymbolReaderState::kShortFrame;
    state->Reset();
    const size_t frame = static_cast<size_t>(state->frameLength);
    long accepted = 0;
    for (size_t at = 1; at < size; at += frame) {
        const size_t n = std::min(frame, size - at);
        std::copy(data + at, data + at + n, state->frame.begin());
        state->frameFill = static_cast<int>(n);
        int part = -1;
        if (state->DecodeHeader(&part) == 0) {
            ++accepted;
            state->StorePart();
        } else {
            state->ClearFrame();
        }
    }
    const int length = state->AssembledLength();
    if (length < 0 || length > static_cast<int>(accepted) * (state->frameLength - 3) ||
        static_cast<size_t>(length) > session::SymbolReaderState::kAssembledSize)
        std::abort();
    return 0;
}
