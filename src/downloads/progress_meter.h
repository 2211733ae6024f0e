#pragma once
// Progress of the long detail-tape downloads, written into the application's progress text as
// "%d" hundredths of a percent, 0..9999. The application only reserves room for that range.

#include <cstdint>

namespace jobs {

// Counts steps over a known range of numbers (the range download, one step per block).
class StepProgressMeter {
public:
    // Stores the range; the step count starts again at 0.
    void SetRange(int32_t first, int32_t last);
    // With a text: counts one step and writes the value (at most 4 digits and the terminator).
    // With null: nothing is written and the step is not counted. Returns the value, or -1 for null.
    int Step(char* progressText);

    int32_t First() const { return first_; }
    int32_t Last() const { return last_; }
    int32_t Done() const { return done_; }

private:
    int32_t first_ = 0;
    int32_t last_ = 0;
    int32_t done_ = 0;
};

// Relates a position to a known total (the whole-memory dump, one report per block).
class ByteProgressMeter {
public:
    void SetTotal(int32_t total) { total_ = total; }
    int32_t Total() const { return total_; }
    // With a text: writes the value for this position. Returns the value, or -1 for a null text.
    int Report(int32_t current, char* progressText) const;

private:
    int32_t total_ = 0;
};

}  // namespace jobs
