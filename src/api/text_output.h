#pragma once
// The text outputs of the entry points: a text an operation composed, copied with its terminator
// into the caller's buffer, which is sized for the width the entry point documents and the
// operation never exceeds.

#include <cstring>
#include <string>

namespace api {

inline void CopyOut(char* out, const std::string& text) {
    if (out == nullptr) return;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

}  // namespace api
