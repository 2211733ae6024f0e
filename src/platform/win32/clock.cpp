#include "platform/clock.h"

#include <windows.h>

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

}  // namespace platform
