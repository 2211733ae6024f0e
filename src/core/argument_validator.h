#pragma once
// Checks of the text arguments that every operation makes in the same way, and the normalised
// date and time forms that the printer commands take. The first failing check of a call becomes
// the parameter-error word: failure kind * 256 + argument number.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/last_error.h"

namespace core {

// Failure kinds of the parameter-error word.
enum ArgumentFailure : int32_t {
    kArgumentMissing = 1,  // a null text
    kArgumentBadDate = 2,
    kArgumentBadTime = 3,
    kArgumentMissingOrEmpty = 6,
    kArgumentUnusableFile = 8,  // neither readable nor creatable
    // A text holding a character the file it goes into uses to separate its fields or lines.
    kArgumentBadText = 9,
    // A number text that stands for no amount of its field: no leading digit, a '|' in it, a value
    // beyond the field, or a negative value the field gives no meaning.
    kArgumentBadNumber = 10,
};

// The values a number argument may take: 0 up to `maximum`, and -1 where the field reads it as
// "left empty". Nothing beyond is ever cut or held to the bound: it is refused.
struct NumberRange {
    int32_t maximum = INT32_MAX;
    bool minusOneIsEmpty = false;
};

// Mask bits of ArgumentValidator::Check, run from the lowest bit up.
enum ArgumentCheck : int {
    kCheckPresent = 0x01,
    kCheckDate = 0x02,         // a missing value fails as a bad date
    kCheckTime = 0x04,         // a missing value fails as a bad time
    kCheckDateIfGiven = 0x08,  // a null or empty value passes
    kCheckTimeIfGiven = 0x10,
    kCheckNotEmpty = 0x20,
    kCheckUsableFile = 0x40,
};

// The last argument check that failed, for the call's day log to name the argument and what was
// wrong with it; the frame forgets it at the start of every call. One record for the process, as
// calls never overlap.
struct ArgumentRefusal {
    int32_t kind = 0;  // 0: none since it was forgotten
    int32_t argumentNumber = 0;
};
ArgumentRefusal& LastArgumentRefusal();

class ArgumentValidator {
public:
    void Reset() {
        kind_ = 0;
        argumentNumber_ = 0;
    }

    // 0 when every check of the mask passes; 1 at the first failure, whose kind and argument number
    // are then recorded. A pass never clears an earlier record.
    int Check(int argumentNumber, const char* value, int mask);
    // The same, and hands back the text the operation goes on with: the value itself, with a date
    // rewritten to DDMMYYYY and a time to HHMMSS by the date and time checks ("" for a null value).
    // The caller's text is only read.
    int Check(int argumentNumber, const char* value, int mask, std::string& normalized);

    // Reads a number argument whole (core::LeadingDecimalNumber: "12abc" is 12, "18,00" is no
    // number, "000000020" is 20): 0 with the number, or 1 with the failure recorded, kind 1 for a
    // null text and kArgumentBadNumber for a text that is no number of the range.
    int CheckNumber(int argumentNumber, const char* value, NumberRange range, int32_t& number);

    // Reads a bound of a range of dates or counters: digits alone (core::DigitsInField of
    // `fieldChars`, so leading zeros never cut it short), or, where `slashedDates` allows it, a
    // date written DD/MM/YY or DD/MM/YYYY. 0 with the text that goes to the printer, or 1 with the
    // failure recorded, kind 1 for a null text and kArgumentBadNumber for any other text.
    int CheckRangeBound(int argumentNumber, const char* value, std::size_t fieldChars,
                        bool slashedDates, std::string& bound);

    // kind * 256 + argument number; 0 when nothing failed since the last Reset.
    int ErrorCode() const { return kind_ * 256 + argumentNumber_; }
    int32_t Kind() const { return kind_; }
    int32_t ArgumentNumber() const { return argumentNumber_; }
    // The recorded failure as the call's refusal.
    Refusal Refused() const { return Refusal::OfArgument(kind_, argumentNumber_); }

private:
    int Fail(int32_t kind, int argumentNumber) {
        kind_ = kind;
        argumentNumber_ = argumentNumber;
        LastArgumentRefusal() = {kind, argumentNumber};
        return 1;
    }

    int32_t kind_ = 0;
    int32_t argumentNumber_ = 0;
};

// Date forms: 1 DDMMYY, 2 DDMMYYYY, 3 DD/MM/YY, 4 DD/MM/YYYY (two-digit years are 20YY).
// 0 and the form for a valid date; 1 for an invalid or null one (form untouched).
int ValidateDate(const char* text, int& form);
int ValidateDate(std::string_view text, int& form);
// True for eight digits DDMMYYYY that name a day of the calendar (never "00000000" or 31 February).
bool IsCalendarDate(std::string_view ddmmyyyy);
// Time forms: 1 HHMMSS, 2 HH:MM:SS. 0 and the form for a valid time, else 1.
int ValidateTime(const char* text, int& form);
int ValidateTime(std::string_view text, int& form);

// Rewrites a valid date to DDMMYYYY (form 2) / a valid time to HHMMSS (form 1) in place.
// 0 on success; 1 for an invalid date or time, which is left as it was.
int ConvertDateForm(std::string& text);
int ConvertTimeForm(std::string& text);
// For fixed text buffers: the rewrite needs room for 8 characters and the terminator (a date) or
// 6 and the terminator (a time); a buffer without that room, or a null text, gives 1 unchanged.
int ConvertDateForm(char* text, size_t capacity);
int ConvertTimeForm(char* text, size_t capacity);

// True when the path names a file that opens for reading, or that can be created. A file that
// the probe itself created is removed again; an existing file is never created anew, truncated
// or removed. A folder is not a usable file.
bool CanReadOrCreateFile(const std::string& path);

}  // namespace core
