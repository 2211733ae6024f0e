// The machine's local time at a given calendar time, in the zones the system is set to.

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "support/scoped_env.h"

namespace platform {
namespace {

TEST(LocalTimeAt, FollowsTheSystemsTimeZone) {
    struct Case {
        const char* zone;
        int64_t epoch;
        LocalTime expected;  // milliseconds are never given
    } cases[] = {
        {"UTC0", 1768471200, {2026, 1, 15, 10, 0, 0, 0, 4}},
        {"<-03>3", 1768471200, {2026, 1, 15, 7, 0, 0, 0, 4}},
        {"<-03>3", 1768442400, {2026, 1, 14, 23, 0, 0, 0, 3}},  // the day before, there
        {"UTC0", 951782400, {2000, 2, 29, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv zone("TZ", c.zone);
        tzset();
        LocalTime t;
        ASSERT_TRUE(LocalTimeAt(c.epoch, t)) << c.zone << " " << c.epoch;
        const LocalTime& e = c.expected;
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second,
                                    t.millisecond, t.weekday}),
                  std::vector<int>({e.year, e.month, e.day, e.hour, e.minute, e.second,
                                    e.millisecond, e.weekday}))
            << c.zone << " " << c.epoch;
    }
    tzset();
}

}  // namespace
}  // namespace platform
