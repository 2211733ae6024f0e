#include "platform/clock.h"

#include <windows.h>

#include <cstdint>
#include <ctime>

namespace platform {
namespace {

class RealClock : public Clock {
public:
    // The system tick: wraps after 49.7 days, which every elapsed-time subtraction allows for.
    uint32_t TickMs() override { return GetTickCount(); }

    LocalTime Now() override {
        SYSTEMTIME st{};
        GetLocalTime(&st);
        LocalTime lt;
        lt.year = st.wYear;
        lt.month = st.wMonth;
        lt.day = st.wDay;
        lt.hour = st.wHour;
        lt.minute = st.wMinute;
        lt.second = st.wSecond;
        lt.millisecond = st.wMilliseconds;
        lt.weekday = st.wDayOfWeek;
        return lt;
    }

    int64_t EpochSeconds() override { return static_cast<int64_t>(time(nullptr)); }

    void SleepMs(uint32_t ms) override { Sleep(ms); }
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
    // 100-nanosecond steps since 1601-01-01, the origin of the system's file times.
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    constexpr int64_t kStepsPerSecond = 10000000;
    if (epochSeconds < -kSecondsFrom1601To1970 ||
        epochSeconds > INT64_MAX / kStepsPerSecond - kSecondsFrom1601To1970) {
        return false;
    }
    const uint64_t steps =
        static_cast<uint64_t>(epochSeconds + kSecondsFrom1601To1970) * kStepsPerSecond;
    FILETIME utc{};
    utc.dwLowDateTime = static_cast<DWORD>(steps);
    utc.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return false;
    }
    out = LocalTime{};
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    out.weekday = local.wDayOfWeek;
    return true;
}

}  // namespace platform
