#include "taxfiles/tax_dates.h"

#include <cstdio>

namespace taxfiles {

namespace {

constexpr int kLastYear = 2099;

int DaysOfMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

}  // namespace

std::string DateTextFromDayNumber(int dayNumber) {
    if (dayNumber < 0) return {};
    int year = 2000;
    int left = dayNumber;
    while (left >= (year % 4 == 0 ? 366 : 365)) {
        left -= year % 4 == 0 ? 366 : 365;
        if (++year > kLastYear) return {};
    }
    int month = 1;
    while (left >= DaysOfMonth(month, year)) left -= DaysOfMonth(month++, year);
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, left + 1);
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
