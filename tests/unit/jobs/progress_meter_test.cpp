/*
 * Checks the text the two progress meters write on a 0..9999 scale. StepProgressMeter counts calls
 * to Step against the span set by SetRange and shows steps*9500/span. ByteProgressMeter shows
 * current*10000/total for a single Report. Every case writes into a five-byte buffer with guards
 * on both sides, so a fifth digit or a misplaced terminator shows up as broken guards.
 */
#include "downloads/progress_meter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace jobs {
namespace {

// The application's text: exactly the room the 0..9999 range needs, guarded on both sides.
struct ProgressText {
    // The guards are plain char arrays next to text, so a write past either end of text lands in
    // them and GuardsIntact fails.
    char guardBefore[4] = {'G', 'G', 'G', 'G'};
    // Room for four digits and the terminator: 9999 fits, 10000 would not.
    char text[5] = {};
    char guardAfter[4] = {'G', 'G', 'G', 'G'};

    bool GuardsIntact() const {
        return std::memcmp(guardBefore, "GGGG", 4) == 0 && std::memcmp(guardAfter, "GGGG", 4) == 0;
    }
};

TEST(StepProgressMeter, WalksARangeTo9500AndStopsAt9999) {
    StepProgressMeter meter;
    meter.SetRange(100, 300);
    ProgressText p;
    std::string seen[301];
    // The span is 200, so step n shows n*9500/200. Step 1 shows 47 (47.5 truncated), step 200
    // shows 9500 and step 201 shows 9547. Step 300 would give 14250 and is held at 9999.
    for (int step = 1; step <= 300; ++step) {
        meter.Step(p.text);
        seen[step] = p.text;
    }
    EXPECT_EQ(seen[1], "47");
    EXPECT_EQ(seen[200], "9500");
    EXPECT_EQ(seen[201], "9547");
    EXPECT_EQ(seen[300], "9999");
    EXPECT_TRUE(p.GuardsIntact());
}

TEST(StepProgressMeter, EqualEndsAlwaysShowZero) {
    StepProgressMeter meter;
    meter.SetRange(7, 7);
    ProgressText p;
    // A zero span is never divided by: every step returns 0 and shows 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(meter.Step(p.text), 0);
        EXPECT_STREQ(p.text, "0");
    }
}

TEST(StepProgressMeter, NullTextDoesNotCountTheStep) {
    StepProgressMeter meter;
    meter.SetRange(0, 9500);
    ProgressText p;
    meter.Step(p.text);
    // A null text returns -1 and leaves the count at one step. With this 0..9500 range step n
    // shows n, so the following step shows 2.
    EXPECT_EQ(meter.Step(nullptr), -1);
    meter.Step(p.text);
    EXPECT_STREQ(p.text, "2");
    meter.SetRange(0, 9500);
    meter.Step(p.text);
    EXPECT_STREQ(p.text, "1") << "a new range starts counting again";
}

TEST(StepProgressMeter, ExtremeRangesStayInsideTheTextsRoom) {
    struct Case {
        int32_t first, last;
        int steps;
        const char* expected;
    };
    const Case cases[] = {
        {INT32_MIN, INT32_MAX, 1, "0"},        // the span does not fit 32 bits
        {INT32_MIN, INT32_MAX, 1000000, "2"},  // 1e6 * 9500 / 4.29e9 = 2.2
        {0, 1000000, 300000, "2850"},          // 300000 * 9500 overflows 32 bits
        {300, 100, 1, "0"},                    // reversed range: no progress, never "-47"
        {300, 100, 500, "0"},
    };
    for (const Case& c : cases) {
        StepProgressMeter meter;
        meter.SetRange(c.first, c.last);
        ProgressText p;
        for (int i = 0; i < c.steps; ++i) meter.Step(p.text);
        EXPECT_STREQ(p.text, c.expected) << c.first << ".." << c.last << " x" << c.steps;
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(ByteProgressMeter, ReportsTheShareOfTheTotal) {
    struct Case {
        int32_t total, current;
        const char* expected;
    };
    // Values are current*10000/total, truncated and held within 0..9999. For example, 131072 of
    // 262144 gives 5000, and 4 of 32768 gives 1.22, so 1.
    const Case cases[] = {
        {262144, 131072, "5000"}, {262144, 300000, "9999"},     // beyond the total
        {262144, -1000, "9999"},                                // negative position
        {262144, 262144, "9999"},                               // the end is never 10000
        {262144, 0, "0"},         {0, 5, "0"},                  // no total known
        {32768, 1, "0"},                                        // truncates
        {32768, 4, "1"},          {131072, INT32_MAX, "9999"},  // the product needs 64 bits
    };
    for (const Case& c : cases) {
        ByteProgressMeter meter;
        meter.SetTotal(c.total);
        ProgressText p;
        meter.Report(c.current, p.text);
        EXPECT_STREQ(p.text, c.expected) << c.current << "/" << c.total;
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(ByteProgressMeter, NullTextWritesNothing) {
    ByteProgressMeter meter;
    meter.SetTotal(100);
    // Report returns the value it shows, or -1 when there is no text to write into.
    EXPECT_EQ(meter.Report(50, nullptr), -1);
    ProgressText p;
    EXPECT_EQ(meter.Report(50, p.text), 5000);
}

}  // namespace
}  // namespace jobs
