#pragma once
// One clock for the whole library: a wrapping 32-bit millisecond tick, the local date and time,
// and sleeping. Tests install a fake so that time-outs and day changes run without real time.

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 2000;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0;  // 0 Sunday .. 6 Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; wraps at 2^32 like the tick of the original platform.
    virtual uint32_t TickMs() = 0;
    virtual LocalTime Now() = 0;
    // Calendar time in whole seconds (time(nullptr) on the real clock).
    virtual int64_t EpochSeconds() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The real clock: CLOCK_MONOTONIC ticks, localtime_r, nanosleep.
Clock& SystemClock();

// The clock every module uses. Returns the installed clock, or the system clock.
Clock& GetClock();

// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void SetClock(Clock* clock);

// The machine's local date and time at a calendar time in seconds (the time zone and daylight
// saving of the system); false when the system cannot convert it.
bool LocalTimeAt(int64_t epochSeconds, LocalTime& out);

// A clock for tests: time moves only when told to, and sleeping advances it.
class FakeClock : public Clock {
public:
    uint32_t tick = 0;
    LocalTime now{2026, 1, 15, 10, 0, 0, 0, 4};
    int64_t epoch = 1768471200;  // 2026-01-15 10:00:00 UTC
    uint64_t sleptMs = 0;

    uint32_t TickMs() override { return tick; }
    LocalTime Now() override { return now; }
    int64_t EpochSeconds() override { return epoch; }
    void SleepMs(uint32_t ms) override {
        tick += ms;
        sleptMs += ms;
        subSecondMs_ += ms;
        epoch += subSecondMs_ / 1000;
        subSecondMs_ %= 1000;
    }
    void Advance(uint32_t ms) { SleepMs(ms); }

private:
    uint64_t subSecondMs_ = 0;
};

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
