/*
 * Formats journal days and numbers as the fixed-width decimal text of a stream header.
 */
#include "journal/ej_document_dumper_gen34.h"

namespace journal {

std::string EJStreamDateText(EJDayNumber day) {
    const CalendarDate date = EJDayNumberToDate(day);
    // A day that converts to year 0 is written as eight zeros.
    if (date.year == 0) return "00000000";
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", date.day % 100, date.month % 100,
                  date.year % 10000);
    return text;
}

std::string EJStreamNumberText(uint64_t value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    // A value wider than the field keeps only its low digits: 12345678 at width 7 gives 2345678.
    return text.substr(text.size() - width);
}

}  // namespace journal
