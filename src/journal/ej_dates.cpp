/*
 * Converts between calendar dates and day numbers, where 0 is 1 January 2000 and kLastDay is 31
 * December 2099, and between clock times and seconds of the day. Day numbers come from a
 * year-starting-in-March formula: four-year blocks of 1,461 days plus 153-day groups of five
 * months. January and February 2000 are handled apart. Date arithmetic clamps the day to 28, moves
 * months and years, then adds the clamped days back. Time arithmetic wraps within the day, and the
 * combined forms carry whole days into the date, changing the caller's values only on success.
 * Text helpers print and parse the nine date layouts and two time layouts, and the clock helpers
 * read the platform clock.
 */
#include "journal/ej_dates.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace journal {
namespace {

int MonthLength(int month, int year) {
    // month must be 1..12. IsValidDate checks the range before it calls this, because && stops
    // early.
    static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kLengths[month - 1];
}

std::string Two(int v) {
    char b[4];
    // Only the last two digits survive: 2024 prints as "24".
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// Length of the digits of each layout, and where its separators stand (1-based, 0 none).
struct DateLayout {
    // digits counts the characters once separators are removed. sep1 and sep2 are 1-based
    // positions in the separated text: layout 0, DD/MM/YY, has separators at 3 and 6.
    int digits;
    int sep1;
    int sep2;
};
// Index = layout as in EJDateText: 5 is YYYY/MM/DD (8 digits, separators at 5 and 8), 6 is MM/YY,
// 7 is MM/YYYY and 8 is YY/MM.
constexpr DateLayout kLayouts[9] = {{6, 3, 6}, {6, 3, 6}, {8, 3, 6}, {8, 3, 6}, {6, 3, 6},
                                    {8, 5, 8}, {4, 3, 0}, {6, 3, 0}, {4, 3, 0}};

}  // namespace

bool IsValidDate(int day, int month, int year) {
    // Only 2000 to 2099 are accepted, matching the span of day numbers.
    return year >= 2000 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
           day <= MonthLength(month, year);
}

bool IsValidTime(int hour, int minute, int second) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

EJDayNumber EJToDayNumber(EJDayNumber& out, int d, int m, int y) {
    if (!IsValidDate(d, m, y)) return out = kInvalidDay;
    // The two months of 2000 are handled directly so that yy below never goes negative: 1 January
    // is 0 and 1 February is 31.
    if (y == 2000 && m == 1) return out = static_cast<EJDayNumber>(d - 1);
    if (y == 2000 && m == 2) return out = static_cast<EJDayNumber>(d + 30);
    int mm;
    int yy;
    if (m <= 2) {
        mm = m + 9;
        yy = y - 1 - 2000;
    } else {
        mm = m - 3;
        yy = y - 2000;
    }
    // 1 March 2000 gives mm 0, yy 0 and 0 + 0 + 59 + 1 = 60. 31 December 2099 gives 36159 + 275 +
    // 59 + 31 = 36524, which is kLastDay.
    const int day = ((yy * 1461) >> 2) + (mm * 153 + 2) / 5 + 59 + d;
    return out = static_cast<EJDayNumber>(day > kLastDay ? kInvalidDay : day);
}

CalendarDate EJDayNumberToDate(uint32_t n) {
    CalendarDate date;
    if (n > kLastDay) return date;
    // Days 0..59 are January (0..30) and February 2000.
    if (n < 60) {
        date.year = 2000;
        if (n < 31) {
            date.month = 1;
            date.day = static_cast<int>(n) + 1;
        } else {
            date.month = 2;
            date.day = static_cast<int>(n) - 30;
        }
        return date;
    }
    // Inverts the March-based formula. n 60 gives u 3, year 0, month 0 and day 1, shifted to 1
    // March 2000. n 36524 gives year 99, month 9 and day 31, shifted to 31 December 2099.
    int u = 4 * static_cast<int>(n) - 237;
    int year = u / 1461;
    u = ((u % 1461) >> 2) * 5 + 2;
    int month = u / 153;
    const int day = (u % 153 + 5) / 5;
    // Month 0..9 counts from March. 10 and 11 are January and February of the next year.
    if (month < 10) {
        month += 3;
    } else {
        month -= 9;
        year += 1;
    }
    if (year < 100) year += 2000;
    date.day = day;
    date.month = month;
    date.year = year;
    return date;
}

EJSecondsOfDay EJToSecondsOfDay(EJSecondsOfDay& out, int hour, int minute, int second) {
    if (!IsValidTime(hour, minute, second)) return out = kInvalidTime;
    // 13:05:09 gives 46800 + 300 + 9 = 47109.
    return out = static_cast<EJSecondsOfDay>(hour * 3600 + minute * 60 + second);
}

TimeOfDay EJSecondsToTime(uint32_t s) {
    // A value out of range gives the 24:60:60 reading, the same one EJReadClockTime uses for a bad
    // clock.
    if (s >= kSecondsPerDay) return {24, 60, 60};
    return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

bool EJAddToDate(EJDayNumber& day, int days, int months, int years) {
    // Only forward amounts are accepted, and only from a real day number.
    if (day > kLastDay || days < 0 || months < 0 || years < 0) return false;
    CalendarDate d = EJDayNumberToDate(day);
    int excess = 0;
    // Clamping to 28 lets any month shift land on a valid date. The clamped days are added back
    // afterwards: 31 January plus one month becomes 28 February plus 3, that is 3 March in a
    // common year.
    if (d.day > 28) {
        excess = d.day - 28;
        d.day = 28;
    }
    d.year += years + months / 12;
    d.month += months % 12;
    if (d.month > 12) {
        d.month -= 12;
        d.year += 1;
    }
    EJDayNumber base;
    // Fails when the year moves past 2099.
    if (EJToDayNumber(base, d.day, d.month, d.year) == kInvalidDay) return false;
    const long result = static_cast<long>(base) + days + excess;
    if (result > kLastDay) return false;
    day = static_cast<EJDayNumber>(result);
    return true;
}

bool EJSubtractFromDate(EJDayNumber& day, int days, int months, int years) {
    if (day > kLastDay || days < 0 || months < 0 || years < 0) return false;
    CalendarDate d = EJDayNumberToDate(day);
    int excess = 0;
    // The clamped days are added back after the move: 31 March minus one month becomes 28 February
    // plus 3, that is 3 March in a common year.
    if (d.day > 28) {
        excess = d.day - 28;
        d.day = 28;
    }
    d.year -= years + months / 12;
    d.month -= months % 12;
    if (d.month <= 0) {
        d.month += 12;
        d.year -= 1;
    }
    // Checked here, because a year before 2000 is never a valid day number.
    if (d.year < 2000) return false;
    EJDayNumber base;
    if (EJToDayNumber(base, d.day, d.month, d.year) == kInvalidDay) return false;
    const long result = static_cast<long>(base) + excess - days;
    if (result < 0) return false;
    day = static_cast<EJDayNumber>(result);
    return true;
}

namespace {
long long Amount(int hours, int minutes, int seconds) {
    // Widened to long long so that large hour or minute counts do not overflow int.
    return static_cast<long long>(hours) * 3600 + static_cast<long long>(minutes) * 60 + seconds;
}
}  // namespace

bool EJAddToTime(EJSecondsOfDay& time, int hours, int minutes, int seconds) {
    if (time >= kSecondsPerDay) return false;
    const long long amount = Amount(hours, minutes, seconds);
    // Wraps within the day with no carry to the date: 23:00:00 plus two hours gives 01:00:00. A
    // negative amount is allowed and wraps backwards.
    long long r = (static_cast<long long>(time) + amount) % kSecondsPerDay;
    if (r < 0) r += kSecondsPerDay;
    time = static_cast<EJSecondsOfDay>(r);
    return true;
}

bool EJSubtractFromTime(EJSecondsOfDay& time, int hours, int minutes, int seconds) {
    if (time >= kSecondsPerDay) return false;
    const long long amount = Amount(hours, minutes, seconds);
    // 00:30:00 minus one hour wraps to 23:30:00.
    long long r = (static_cast<long long>(time) - amount) % kSecondsPerDay;
    if (r < 0) r += kSecondsPerDay;
    time = static_cast<EJSecondsOfDay>(r);
    return true;
}

bool EJAddToDateTime(EJDayNumber& day, EJSecondsOfDay& time, int days, int months, int years,
                     int hours, int minutes, int seconds) {
    if (time >= kSecondsPerDay) return false;
    // Works on copies, so a failure part way leaves day and time unchanged.
    EJDayNumber d = day;
    if (!EJAddToDate(d, days, months, years)) return false;
    const long long amount = Amount(hours, minutes, seconds);
    if (amount < 0) return false;
    // Whole days carried by the time: 22:00 plus five hours gives (18000 + 79200) / 86400 = 1 day,
    // and the time becomes 03:00.
    const long long carry = (amount + time) / kSecondsPerDay;
    // The kLastDay check on carry comes before the cast to int, so a huge carry fails instead of
    // being narrowed.
    if (carry > kLastDay || !EJAddToDate(d, static_cast<int>(carry), 0, 0)) return false;
    EJSecondsOfDay t = time;
    EJAddToTime(t, 0, 0, static_cast<int>(amount % kSecondsPerDay));
    day = d;
    time = t;
    return true;
}

bool EJSubtractFromDateTime(EJDayNumber& day, EJSecondsOfDay& time, int days, int months, int years,
                            int hours, int minutes, int seconds) {
    if (time >= kSecondsPerDay) return false;
    EJDayNumber d = day;
    if (!EJSubtractFromDate(d, days, months, years)) return false;
    const long long amount = Amount(hours, minutes, seconds);
    if (amount < 0) return false;
    if (amount > time) {
        // Days to step back when the time would go below midnight: 02:00 minus three hours gives
        // 3600 / 86400 + 1 = 1 day back, and the time becomes 23:00.
        const long long back = (amount - time) / kSecondsPerDay + 1;
        if (back > kLastDay || !EJSubtractFromDate(d, static_cast<int>(back), 0, 0)) return false;
    }
    EJSecondsOfDay t = time;
    EJSubtractFromTime(t, 0, 0, static_cast<int>(amount % kSecondsPerDay));
    day = d;
    time = t;
    return true;
}

// Three-way comparison of day numbers or seconds: 1, -1 or 0.
int EJCompare(uint32_t a, uint32_t b) { return a > b ? 1 : a < b ? -1 : 0; }

bool EJDateText(EJTextLine& line, EJDayNumber day, int layout, char separator) {
    // A failure returns before SetTextLine, leaving line as it was.
    if (day > kLastDay || layout < 0 || layout > 8) return false;
    const CalendarDate d = EJDayNumberToDate(day);
    const std::string D = Two(d.day), M = Two(d.month), Y = Two(d.year - 2000);
    const std::string s = separator ? std::string(1, separator) : std::string();
    std::string text;
    switch (layout) {
        case 0:
            // Layout 0 with separator '/' prints 5 March 2024 as "05/03/24". Layout 2 prints the
            // same day as "05/03/2024".
            text = D + s + M + s + Y;
            break;
        case 1:
            text = M + s + D + s + Y;
            break;
        case 2:
            text = D + s + M + s + "20" + Y;
            break;
        case 3:
            text = M + s + D + s + "20" + Y;
            break;
        case 4:
            text = Y + s + M + s + D;
            break;
        case 5:
            text = "20" + Y + s + M + s + D;
            break;
        case 6:
            text = M + s + Y;
            break;
        case 7:
            text = M + s + "20" + Y;
            break;
        default:
            text = Y + s + M;
            break;
    }
    SetTextLine(line, text);
    return true;
}

bool EJTimeText(EJTextLine& line, EJSecondsOfDay seconds, int layout, char separator) {
    if (seconds >= kSecondsPerDay || layout < 0 || layout > 1) return false;
    const TimeOfDay t = EJSecondsToTime(seconds);
    const std::string s = separator ? std::string(1, separator) : std::string();
    // Layout 0 prints 47109 seconds as "13:05:09" with ':'. Layout 1 prints "13:05".
    std::string text = Two(t.hour) + s + Two(t.minute);
    if (layout == 0) text += s + Two(t.second);
    SetTextLine(line, text);
    return true;
}

bool EJDateTimeText(EJTextLine& line, EJDayNumber day, EJSecondsOfDay seconds, int dateLayout,
                    int timeLayout, char dateSeparator, char timeSeparator, bool timeFirst,
                    int blanks) {
    EJTextLine date;
    EJTextLine time;
    InitTextLine(date);
    InitTextLine(time);
    if (!EJDateText(date, day, dateLayout, dateSeparator)) return false;
    if (!EJTimeText(time, seconds, timeLayout, timeSeparator)) return false;
    EJTextLine out;
    InitTextLine(out, line.capacity, line.kind);
    AppendTextLine(out, timeFirst ? time : date);
    // The gap is `blanks` spaces, with a negative count taken as 0. The part written first depends
    // on timeFirst.
    PadTextLine(out, out.length + static_cast<size_t>(blanks < 0 ? 0 : blanks));
    AppendTextLine(out, timeFirst ? date : time);
    // Only checked once the text is built. An invalid target line fails without being assigned.
    if (line.invalid) return false;
    // out is built with the target line's capacity and kind, then copied in limited to
    // kTextLineMax.
    AssignTextLine(line, out, kTextLineMax);
    return true;
}

EJDayNumber EJTextToDayNumber(EJDayNumber& out, const EJTextLine& line, int layout,
                              char separator) {
    out = kInvalidDay;
    if (layout < 0 || layout > 8 || line.invalid) return out;
    const DateLayout& l = kLayouts[layout];
    std::string text = TextLineString(line);
    if (separator) {
        auto at = [&](int pos) {
            return pos >= 1 && static_cast<size_t>(pos) <= text.size() &&
                   text[pos - 1] == separator;
        };
        // Each separator must stand at its layout's position. All separators are then removed, and
        // any stray one makes the digit count fail below.
        if (!at(l.sep1) || (l.sep2 && !at(l.sep2))) return out;
        std::string stripped;
        for (char c : text)
            if (c != separator) stripped += c;
        text = stripped;
    }
    // The digit count must match exactly and every character must be a digit, which is why the
    // std::stoi calls below always get digits.
    if (text.size() != static_cast<size_t>(l.digits)) return out;
    for (char c : text)
        if (c < '0' || c > '9') return out;
    auto num = [&](size_t pos, size_t n) { return std::stoi(text.substr(pos, n)); };
    // Layouts 6..8 carry no day, so d stays 1 and they parse to the first of the month.
    int d = 1, m = 0, y = 0;
    switch (layout) {
        case 0:
            d = num(0, 2);
            m = num(2, 2);
            y = 2000 + num(4, 2);
            break;
        case 1:
            m = num(0, 2);
            d = num(2, 2);
            y = 2000 + num(4, 2);
            break;
        case 2:
            d = num(0, 2);
            m = num(2, 2);
            y = num(4, 4);
            break;
        case 3:
            m = num(0, 2);
            d = num(2, 2);
            y = num(4, 4);
            break;
        case 4:
            y = 2000 + num(0, 2);
            m = num(2, 2);
            d = num(4, 2);
            break;
        case 5:
            y = num(0, 4);
            m = num(4, 2);
            d = num(6, 2);
            break;
        case 6:
            m = num(0, 2);
            y = 2000 + num(2, 2);
            break;
        case 7:
            m = num(0, 2);
            y = num(2, 4);
            break;
        default:
            y = 2000 + num(0, 2);
            m = num(2, 2);
            break;
    }
    // Validation happens here: "31/02/24" in layout 0 passes the shape checks but gives
    // kInvalidDay.
    return EJToDayNumber(out, d, m, y);
}

EJClockTime EJReadClockTime() {
    const platform::LocalTime now = platform::GetClock().Now();
    EJClockTime c;
    // An invalid date leaves day, month and year at 0, which EJReadClock reads as a blank date.
    // The year is stored as year - 2000 + 0x30, so 2024 becomes 0x48.
    if (IsValidDate(now.day, now.month, now.year)) {
        c.day = static_cast<uint8_t>(now.day);
        c.month = static_cast<uint8_t>(now.month);
        c.year = static_cast<uint8_t>(now.year - 2000 + 0x30);
    }
    if (IsValidTime(now.hour, now.minute, now.second)) {
        c.hour = static_cast<uint8_t>(now.hour);
        c.minute = static_cast<uint8_t>(now.minute);
        c.second = static_cast<uint8_t>(now.second);
    } else {
        // An invalid time is stored as 24:60:60.
        c.hour = 24;
        c.minute = 60;
        c.second = 60;
    }
    c.weekday = static_cast<uint8_t>(now.weekday);
    return c;
}

void EJReadClock(EJDayNumber& day, EJSecondsOfDay& seconds) {
    const EJClockTime c = EJReadClockTime();
    // Day 0 marks a date that failed validation in EJReadClockTime.
    if (c.day == 0) {
        day = kInvalidDay;
    } else {
        // Undoes the year encoding: 0x48 gives 2000 + 24.
        EJToDayNumber(day, c.day, c.month, 2000 + (c.year - 0x30));
    }
    if (c.hour >= 24) {
        seconds = kInvalidTime;
    } else {
        EJToSecondsOfDay(seconds, c.hour, c.minute, c.second);
    }
}

}  // namespace journal
