#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {

class RealClock : public Clock {
public:
    uint32_t TickMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms =
            static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);
    }

    LocalTime Now() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        time_t t = ts.tv_sec;
        tm parts{};
        localtime_r(&t, &parts);
        LocalTime lt;
        lt.year = parts.tm_year + 1900;
        lt.month = parts.tm_mon + 1;
        lt.day = parts.tm_mday;
        lt.hour = parts.tm_hour;
        lt.minute = parts.tm_min;
        lt.second = parts.tm_sec;
        lt.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
        lt.weekday = parts.tm_wday;
        return lt;
    }

    int64_t EpochSeconds() override { return static_cast<int64_t>(time(nullptr)); }

    void SleepMs(uint32_t ms) override {
        timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&req, &req) != 0) {
        }
    }
};

Clock* g_installed = nullptr;

}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

Clock& GetClock() { return g_installed ? *g_installed : SystemClock(); }

void SetClock(Clock* clock) { g_installed = clock; }

bool LocalTimeAt(int64_t epochSeconds, LocalTime& out) {
    const time_t t = static_cast<time_t>(epochSeconds);
    tm parts{};
    if (localtime_r(&t, &parts) == nullptr) return false;
    out = LocalTime{};
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.weekday = parts.tm_wday;
    return true;
}

}  // namespace platform
