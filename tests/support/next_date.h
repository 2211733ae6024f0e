#pragma once
// The date after a printer's date, for tests that play several fiscal days: a printer opens no
// document on the date of the reduction Z that closed its day, so each day is played on a date of
// its own.

#include <ctime>
#include <string>

namespace testsupport {

// DDMMYYYY of the day after the DDMMYYYY given; empty when it is no date.
inline std::string NextDateDdMmYyyy(const std::string& ddmmyyyy) {
    if (ddmmyyyy.size() != 8 || ddmmyyyy.find_first_not_of("0123456789") != std::string::npos)
        return {};
    std::tm next{};
    next.tm_mday = std::stoi(ddmmyyyy.substr(0, 2)) + 1;
    next.tm_mon = std::stoi(ddmmyyyy.substr(2, 2)) - 1;
    next.tm_year = std::stoi(ddmmyyyy.substr(4, 4)) - 1900;
    next.tm_hour = 12;  // away from any daylight-saving change
    next.tm_isdst = -1;
    if (std::mktime(&next) == static_cast<std::time_t>(-1)) return {};
    char text[16];
    return std::strftime(text, sizeof text, "%d%m%Y", &next) == 8 ? std::string(text)
                                                                  : std::string();
}

}  // namespace testsupport
