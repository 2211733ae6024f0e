#pragma once
// Dates of the tax files. The decoders key records by day numbers counted from 2000-01-01 (day 0,
// every fourth year a leap year, as core::DaysSince2000 counts them); the files want YYYYMMDD.

#include <string>
#include <string_view>

namespace taxfiles {

// "YYYYMMDD" of a day number; empty for a negative number or one past 2099-12-31.
std::string DateTextFromDayNumber(int dayNumber);
// "YYYYMMDD" from "DDMMYYYY"; empty when the text is not eight digits.
std::string YmdFromDmy(std::string_view ddmmyyyy);

}  // namespace taxfiles
