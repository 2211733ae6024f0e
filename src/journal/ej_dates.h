#pragma once
// Dates and times of the journal: days counted from 1 January 2000 and seconds of the day, with
// the texts in the layouts the journal prints and the clock reading through the platform clock.

#include <cstdint>

#include "journal/ej_text_line.h"

namespace journal {

using EJDayNumber = uint16_t;
using EJSecondsOfDay = uint32_t;

constexpr EJDayNumber kLastDay = 36524;     // 31/12/2099
constexpr EJDayNumber kInvalidDay = 36600;  // 0x8EF8: invalid or blank date
constexpr EJSecondsOfDay kSecondsPerDay = 86400;
constexpr EJSecondsOfDay kInvalidTime = 86500;  // 0x151E4

struct CalendarDate {
    int day = 0;
    int month = 0;
    int year = 0;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct EJClockTime {
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t weekday = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0;  // year - 2000 + 0x30
};

bool IsValidDate(int day, int month, int year);
bool IsValidTime(int hour, int minute, int second);

// kInvalidDay for an invalid date or a result beyond kLastDay.
EJDayNumber EJToDayNumber(EJDayNumber& out, int day, int month, int year);
// All zero for a day of 36,525 or more.
CalendarDate EJDayNumberToDate(uint32_t day);
// kInvalidTime for an invalid time.
EJSecondsOfDay EJToSecondsOfDay(EJSecondsOfDay& out, int hour, int minute, int second);
// 24:60:60 for 86,400 or more.
TimeOfDay EJSecondsToTime(uint32_t seconds);

bool EJAddToDate(EJDayNumber& day, int days, int months, int years);
bool EJSubtractFromDate(EJDayNumber& day, int days, int months, int years);
bool EJAddToTime(EJSecondsOfDay& time, int hours, int minutes, int seconds);
bool EJSubtractFromTime(EJSecondsOfDay& time, int hours, int minutes, int seconds);
bool EJAddToDateTime(EJDayNumber& day, EJSecondsOfDay& time, int days, int months, int years,
                     int hours, int minutes, int seconds);
bool EJSubtractFromDateTime(EJDayNumber& day, EJSecondsOfDay& time, int days, int months, int years,
                            int hours, int minutes, int seconds);
int EJCompare(uint32_t a, uint32_t b);

// Layouts 0..8 (see the journal's date layouts); separator 0 = none. False leaves the line alone.
bool EJDateText(EJTextLine& line, EJDayNumber day, int layout, char separator);
// Layout 0 HHMMSS, 1 HHMM.
bool EJTimeText(EJTextLine& line, EJSecondsOfDay seconds, int layout, char separator);
bool EJDateTimeText(EJTextLine& line, EJDayNumber day, EJSecondsOfDay seconds, int dateLayout,
                    int timeLayout, char dateSeparator, char timeSeparator, bool timeFirst,
                    int blanks);
// kInvalidDay when the text does not match the layout.
EJDayNumber EJTextToDayNumber(EJDayNumber& out, const EJTextLine& line, int layout, char separator);

// The local clock through the platform layer.
EJClockTime EJReadClockTime();
void EJReadClock(EJDayNumber& day, EJSecondsOfDay& seconds);
// Setting the clock is accepted and does nothing.
inline bool EJSetClock(const EJClockTime&) { return true; }

}  // namespace journal
