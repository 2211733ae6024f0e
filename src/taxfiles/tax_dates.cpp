/*
 * Turns the decoders' day numbers into the files' YYYYMMDD text, and reorders DDMMYYYY dates into
 * the same form; each gives an empty text for what it cannot convert.
 */
#include "taxfiles/tax_dates.h"

#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

constexpr int kLastYear = 2099;

int DaysOfMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days in each year divisible by four, the same count the day numbers are made
    // with.
    return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

}  // namespace

std::string DateTextFromDayNumber(int dayNumber) {
    if (dayNumber < 0) return {};
    // Whole four-year spans first (a leap year and three common ones), then the years of the last.
    constexpr int kDaysOfFourYears = 4 * 365 + 1;
    // For day 1500, one whole span gives 2004 with 39 days left; January's 31 leave 8, so the text
    // is 20040209.
    int year = 2000 + 4 * (dayNumber / kDaysOfFourYears);
    int left = dayNumber % kDaysOfFourYears;
    while (left >= (year % 4 == 0 ? 366 : 365)) {
        left -= year % 4 == 0 ? 366 : 365;
        ++year;
    }
    if (year > kLastYear) return {};
    int month = 1;
    while (left >= DaysOfMonth(month, year)) left -= DaysOfMonth(month++, year);
    std::string text;
    AppendZeroFilled(text, static_cast<uint64_t>(year), 4);
    AppendZeroFilled(text, static_cast<uint64_t>(month), 2);
    AppendZeroFilled(text, static_cast<uint64_t>(left + 1), 2);
    return text;
}

std::string YmdFromDmy(std::string_view ddmmyyyy) {
    if (ddmmyyyy.size() != 8) return {};
    for (char c : ddmmyyyy) {
        if (c < '0' || c > '9') return {};
    }
    std::string ymd(ddmmyyyy.substr(4, 4));
    ymd += ddmmyyyy.substr(2, 2);
    ymd += ddmmyyyy.substr(0, 2);
    return ymd;
}

}  // namespace taxfiles
