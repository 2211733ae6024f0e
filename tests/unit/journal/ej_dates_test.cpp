/*
 * Checks the journal's day numbers and seconds of the day against the C library's UTC calendar and
 * the shared core date helpers. Day 0 is 1 January 2000 and kLastDay is 31 December 2099. It then
 * covers invalid dates and times, date arithmetic that carries a month-end excess and wraps the
 * time, date and time texts in every layout, and reading the platform clock through a fake clock.
 */
#include "journal/ej_dates.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/text_helpers.h"
#include "platform/clock.h"

#if defined(_WIN32)
// The Microsoft C runtime's name for the UTC calendar conversion.
#define timegm _mkgmtime
#endif

namespace journal {
namespace {

// Turns a text line into a std::string so the expectations can compare plain strings.
std::string Text(const EJTextLine& line) { return TextLineString(line); }

// Every day of 2000-2099, both ways, against the C library's calendar in UTC.
TEST(EJDates, DayNumbersAgreeWithTheCLibraryOverTheWholeRange) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 1 January 2000, the origin of day
    // number 0.
    std::tm base{};
    base.tm_year = 100;
    base.tm_mon = 0;
    base.tm_mday = 1;
    const time_t origin = timegm(&base);
    int checked = 0;
    for (int n = 0; n <= kLastDay; ++n) {
        // UTC time_t has no leap seconds, so each step of 86400 seconds lands on the next calendar
        // day.
        const time_t t = origin + static_cast<time_t>(n) * 86400;
        std::tm tm{};
        gmtime_r(&t, &tm);
        EJDayNumber day = 0;
        ASSERT_EQ(EJToDayNumber(day, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900), n);
        const CalendarDate back = EJDayNumberToDate(static_cast<uint32_t>(n));
        ASSERT_EQ(back.day, tm.tm_mday) << n;
        ASSERT_EQ(back.month, tm.tm_mon + 1) << n;
        ASSERT_EQ(back.year, tm.tm_year + 1900) << n;
        EJTextLine line;
        InitTextLine(line);
        // Layout 2 without a separator is day, month, four-digit year (for example "07032026"),
        // and the parse must give back the same number.
        ASSERT_TRUE(EJDateText(line, static_cast<EJDayNumber>(n), 2, 0));
        EJDayNumber parsed = 0;
        ASSERT_EQ(EJTextToDayNumber(parsed, line, 2, 0), n);
        // The library's shared date helpers count the same days.
        ASSERT_EQ(core::DaysSince2000(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900), n);
        ASSERT_EQ(core::DaysSince2000(TextLineString(line)), n);
        // On the first of each month, adding one month and taking the difference in days gives
        // that month's length.
        if (tm.tm_mday == 1) {
            const int month = tm.tm_mon + 1, year = tm.tm_year + 1900;
            EJDayNumber next = static_cast<EJDayNumber>(n);
            const int length =
                EJAddToDate(next, 0, 1, 0) ? next - n : 31;  // December 2099 has no next month
            ASSERT_EQ(core::DaysInMonth(month, year), length) << month << "/" << year;
        }
        ++checked;
    }
    // There are 100 years with 25 leap days (2000 to 2096; 2100 is out of range): 100 x 365 + 25 =
    // 36525.
    EXPECT_EQ(checked, 36525);
}

TEST(EJDates, CalendarEdges) {
    struct Case {
        int d, m, y;
        EJDayNumber want;
    } cases[] = {{1, 1, 2000, 0},           {29, 2, 2000, 59},          {1, 3, 2000, 60},
                 {31, 12, 2099, 36524},     {30, 2, 2001, kInvalidDay}, {29, 2, 2001, kInvalidDay},
                 {29, 2, 2004, 1520},       {1, 1, 2100, kInvalidDay},  {31, 12, 1999, kInvalidDay},
                 {0, 1, 2000, kInvalidDay}, {1, 13, 2000, kInvalidDay}};
    for (const Case& c : cases) {
        // Starting at 1 shows the out-parameter is always written, with kInvalidDay on failure as
        // well.
        EJDayNumber day = 1;
        EXPECT_EQ(EJToDayNumber(day, c.d, c.m, c.y), c.want) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(day, c.want);
    }
    EXPECT_EQ(EJDayNumberToDate(60).month, 3);
    // One past the last day converts to year 0.
    EXPECT_EQ(EJDayNumberToDate(36525).year, 0);
}

TEST(EJDates, SecondsOfDay) {
    EJSecondsOfDay s = 0;
    // 23:59:59 is 86399, the largest valid value; hour 24 or minute 60 is refused.
    EXPECT_EQ(EJToSecondsOfDay(s, 23, 59, 59), 86399u);
    EXPECT_EQ(EJToSecondsOfDay(s, 24, 0, 0), kInvalidTime);
    EXPECT_EQ(EJToSecondsOfDay(s, 10, 60, 0), kInvalidTime);
    // 86400 is out of range and comes back as 24:60:60, each field one past its largest value.
    const TimeOfDay t = EJSecondsToTime(86400);
    EXPECT_EQ(t.hour, 24);
    EXPECT_EQ(t.minute, 60);
    EXPECT_EQ(t.second, 60);
}

TEST(EJDates, ArithmeticKeepsTheMonthEndExcessAndWraps) {
    EJDayNumber day;
    EJToDayNumber(day, 31, 1, 2001);
    // February 2001 has 28 days, so 31 January plus a month keeps the 3 excess days and gives 3
    // March.
    ASSERT_TRUE(EJAddToDate(day, 0, 1, 0));
    const CalendarDate d = EJDayNumberToDate(day);
    EXPECT_EQ(d.day, 3);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.year, 2001);

    EJSecondsOfDay time = 0;
    // 0 minus 100000 seconds wraps within the day: 100000 mod 86400 = 13600, and 86400 - 13600 =
    // 72800.
    ASSERT_TRUE(EJSubtractFromTime(time, 0, 0, 100000));
    EXPECT_EQ(time, 72800u);

    EJDayNumber last = kLastDay;
    // Moving past either end of the day range fails rather than wrapping.
    EXPECT_FALSE(EJAddToDate(last, 1, 0, 0));
    EJDayNumber first = 0;
    EXPECT_FALSE(EJSubtractFromDate(first, 1, 0, 0));
    EXPECT_FALSE(EJSubtractFromDate(first, 0, 1, 0));

    EJDayNumber dd = 10;
    EJSecondsOfDay tt = 86000;
    // 86000 + 800 = 86800 seconds passes midnight, so the day rises to 11 and 400 seconds remain;
    // the subtraction undoes this exactly.
    ASSERT_TRUE(EJAddToDateTime(dd, tt, 0, 0, 0, 0, 0, 800));
    EXPECT_EQ(dd, 11);
    EXPECT_EQ(tt, 400u);
    ASSERT_TRUE(EJSubtractFromDateTime(dd, tt, 0, 0, 0, 0, 0, 800));
    EXPECT_EQ(dd, 10);
    EXPECT_EQ(tt, 86000u);
    EXPECT_EQ(EJCompare(3, 2), 1);
    EXPECT_EQ(EJCompare(2, 3), -1);
    EXPECT_EQ(EJCompare(2, 2), 0);
}

TEST(EJDates, TextsInEveryLayout) {
    EJDayNumber day;
    EJToDayNumber(day, 7, 3, 2026);
    struct Case {
        int layout;
        char sep;
        const char* want;
    } cases[] = {{0, 0, "070326"},       {1, 0, "030726"},       {2, 0, "07032026"},
                 {2, '/', "07/03/2026"}, {3, '-', "03-07-2026"}, {4, 0, "260307"},
                 {5, '.', "2026.03.07"}, {6, '/', "03/26"},      {7, 0, "032026"},
                 {8, 0, "2603"}};
    for (const Case& c : cases) {
        EJTextLine line;
        InitTextLine(line);
        ASSERT_TRUE(EJDateText(line, day, c.layout, c.sep));
        EXPECT_EQ(Text(line), c.want) << c.layout;
        EJDayNumber back = 0;
        // Layouts 6 to 8 hold only month and year, so parsing them gives the first day of the
        // month.
        const EJDayNumber expect = c.layout >= 6 ? EJToDayNumber(back, 1, 3, 2026) : day;
        EXPECT_EQ(EJTextToDayNumber(back, line, c.layout, c.sep), expect) << c.layout;
    }
    EJTextLine line;
    InitTextLine(line);
    ASSERT_TRUE(EJDateText(line, 0, 2, 0));
    EXPECT_EQ(Text(line), "01012000");
    SetTextLine(line, "keep");
    // A day past kLastDay fails and leaves the line's earlier text untouched.
    EXPECT_FALSE(EJDateText(line, 36525, 2, '/'));
    EXPECT_EQ(Text(line), "keep");

    // A separator other than the one asked for, or a non-digit, makes the text invalid.
    SetTextLine(line, "07/03-2026");
    EJDayNumber out = 0;
    EXPECT_EQ(EJTextToDayNumber(out, line, 2, '/'), kInvalidDay);
    SetTextLine(line, "0703202a");
    EXPECT_EQ(EJTextToDayNumber(out, line, 2, 0), kInvalidDay);

    // 3723 seconds is 1 h 2 min 3 s, written after the date with ':' between its fields.
    ASSERT_TRUE(EJDateTimeText(line, 0, 3723, 2, 0, '/', ':', false, 1));
    EXPECT_EQ(Text(line), "01/01/2000 01:02:03");
    EXPECT_FALSE(EJDateTimeText(line, 36525, 0, 2, 0, '/', ':', false, 1));
    EXPECT_FALSE(EJDateTimeText(line, 0, 86400, 2, 0, '/', ':', false, 1));
    // Time layout 1 writes hours and minutes only: "0102".
    ASSERT_TRUE(EJTimeText(line, 3723, 1, 0));
    EXPECT_EQ(Text(line), "0102");
}

TEST(EJDates, ClockComesFromThePlatformClock) {
    platform::FakeClock fake;
    fake.now = platform::LocalTime{2026, 3, 7, 13, 45, 10, 0, 6};
    // The fake clock serves every clock read while the ScopedClock lives.
    platform::ScopedClock scoped(fake);
    EJDayNumber day = 0;
    EJSecondsOfDay seconds = 0;
    EJReadClock(day, seconds);
    EJDayNumber want;
    EXPECT_EQ(day, EJToDayNumber(want, 7, 3, 2026));
    EXPECT_EQ(seconds, 13u * 3600 + 45 * 60 + 10);
    // A year before 2000 and hour 25 make both outputs their invalid values.
    fake.now.year = 1999;
    fake.now.hour = 25;
    EJReadClock(day, seconds);
    EXPECT_EQ(day, kInvalidDay);
    EXPECT_EQ(seconds, kInvalidTime);
}

}  // namespace
}  // namespace journal
