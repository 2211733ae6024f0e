#include "downloads/progress_meter.h"

#include <cstdio>

namespace jobs {
namespace {

constexpr int kMaxProgress = 9999;

// The application's text is only known to hold the 0..9999 range: 5 bytes with the terminator.
void WriteProgress(char* progressText, int value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", value);
    for (int i = 0; i < 5; ++i) {
        progressText[i] = digits[i];
        if (digits[i] == '\0') break;
    }
}

}  // namespace

void StepProgressMeter::SetRange(int32_t first, int32_t last) {
    first_ = first;
    last_ = last;
    done_ = 0;
}

int StepProgressMeter::Step(char* progressText) {
    if (progressText == nullptr) return -1;
    if (done_ < INT32_MAX) ++done_;
    int value = 0;
    if (last_ != first_) {
        // 64 bits: a long range or many steps must not overflow into a wrong or negative figure.
        const int64_t span = static_cast<int64_t>(last_) - first_;
        const int64_t scaled = static_cast<int64_t>(done_) * 9500 / span;
        // A reversed range (last below first) has no meaningful progress; it shows none.
        value = scaled > kMaxProgress ? kMaxProgress : (scaled < 0 ? 0 : static_cast<int>(scaled));
    }
    WriteProgress(progressText, value);
    return value;
}

int ByteProgressMeter::Report(int32_t current, char* progressText) const {
    if (progressText == nullptr) return -1;
    int value = 0;
    if (total_ != 0) {
        const int64_t scaled = static_cast<int64_t>(current) * 10000 / total_;
        value = (scaled > kMaxProgress || scaled < 0) ? kMaxProgress : static_cast<int>(scaled);
    }
    WriteProgress(progressText, value);
    return value;
}

}  // namespace jobs
