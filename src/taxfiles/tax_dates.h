#pragma once
// Dates of the tax files. The decoders key records by day numbers counted from 2000-01-01 (day 0,
// every fourth year a leap year, as core::DaysSince2000 counts them); the files want YYYYMMDD.

#include <string>
#include <string_view>

namespace taxfiles {

// "YYYYMMDD" of a day number; empty for a negative number or one past 2099-12-31.
std::string DateTextFromDayNumber(int dayNumber);
// DateTextFromDayNumber kept for the day asked for last: a run's documents come day by day, so
// most ask for the date the one before them asked for.
class DateTextOfDay {
public:
    const std::string& operator()(int dayNumber) {
        if (!known_ || dayNumber != day_) {
            known_ = true;
            day_ = dayNumber;
            text_ = DateTextFromDayNumber(dayNumber);
        }
        return text_;
    }

private:
    bool known_ = false;
    int day_ = 0;
    std::string text_;
};

// "YYYYMMDD" from "DDMMYYYY"; empty when the text is not eight digits.
std::string YmdFromDmy(std::string_view ddmmyyyy);

}  // namespace taxfiles
