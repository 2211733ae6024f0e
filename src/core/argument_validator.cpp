/*
 * Checks date, time, number and file-path arguments and records the first failure as a kind and an
 * argument number. Date and time texts are recognised by length and separator positions, checked
 * against the calendar and the clock, and then rewritten to DDMMYYYY or HHMMSS. Check runs the
 * mask's tests in a fixed order and stops at the first one that fails. Fail stores that failure in
 * the validator and also in the process-wide LastArgumentRefusal record. The char-buffer
 * converters rewrite a caller's buffer only after the text has been fully validated.
 */
#include "core/argument_validator.h"

#include <cstring>
#include <optional>
#include <utility>

#include "core/text_helpers.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace core {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// No digit check here: every caller has already passed the text through AllDigitsExcept.
int TwoDigits(std::string_view text, size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Passing kNone for a separator skips no position, since npos never equals a real index.
bool AllDigitsExcept(std::string_view text, size_t sep1, size_t sep2) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == sep1 || i == sep2) continue;
        if (!IsDigit(text[i])) return false;
    }
    return true;
}

constexpr size_t kNone = std::string_view::npos;

}  // namespace

int ValidateDate(std::string_view text, int& form) {
    int recognised = 0;
    switch (text.size()) {
        case 6:
            recognised = AllDigitsExcept(text, kNone, kNone) ? 1 : 0;
            break;
        // Eight characters are ambiguous: a '/' at index 2 means DD/MM/YY (form 3), otherwise all
        // eight must be digits, DDMMYYYY (form 2).
        case 8:
            if (text[2] != '/') {
                recognised = AllDigitsExcept(text, kNone, kNone) ? 2 : 0;
            } else {
                recognised = (text[5] == '/' && AllDigitsExcept(text, 2, 5)) ? 3 : 0;
            }
            break;
        case 10:
            recognised = (text[2] == '/' && text[5] == '/' && AllDigitsExcept(text, 2, 5)) ? 4 : 0;
            break;
        default:
            break;
    }
    if (recognised == 0) return 1;

    // Separators push the month and year along by one place: "31/12/24" gives form 3, month at 3,
    // year at 6, so day 31, month 12, year 2000+24 = 2024.
    const size_t monthAt = (recognised >= 3) ? 3 : 2;
    const size_t yearAt = (recognised >= 3) ? 6 : 4;
    const int day = TwoDigits(text, 0);
    const int month = TwoDigits(text, monthAt);
    int year = TwoDigits(text, yearAt);
    if (recognised == 2 || recognised == 4) {
        year = year * 100 + TwoDigits(text, yearAt + 2);
    } else {
        year += 2000;
    }
    // Two-digit years become 20YY, so only a four-digit year of zero fails the year test:
    // "01010000" is refused.
    if (month < 1 || month > 12 || year < 1) return 1;
    if (day < 1 || day > DaysInMonth(month, year)) return 1;
    form = recognised;
    return 0;
}

// Only the undelimited eight-digit form counts: "31/12/24" is also eight characters, but it is
// form 3 and gives false.
bool IsCalendarDate(std::string_view ddmmyyyy) {
    int form = 0;
    return ddmmyyyy.size() == 8 && ValidateDate(ddmmyyyy, form) == 0 && form == 2;
}

int ValidateDate(const char* text, int& form) {
    if (text == nullptr) return 1;
    return ValidateDate(std::string_view(text), form);
}

int ValidateTime(std::string_view text, int& form) {
    int recognised = 0;
    if (text.size() == 6 && AllDigitsExcept(text, kNone, kNone)) {
        recognised = 1;
    } else if (text.size() == 8 && text[2] == ':' && text[5] == ':' &&
               AllDigitsExcept(text, 2, 5)) {
        recognised = 2;
    }
    if (recognised == 0) return 1;
    const size_t step = (recognised == 2) ? 3 : 2;
    const int hour = TwoDigits(text, 0);
    const int minute = TwoDigits(text, step);
    const int second = TwoDigits(text, 2 * step);
    // No lower bounds are needed, as digit pairs are never negative: "23:59:60" fails only on the
    // seconds.
    if (hour > 23 || minute > 59 || second > 59) return 1;
    form = recognised;
    return 0;
}

int ValidateTime(const char* text, int& form) {
    if (text == nullptr) return 1;
    return ValidateTime(std::string_view(text), form);
}

// Example: "010224" is form 1 and becomes "01022024"; a form 2 text is already in the target form
// and is left as it is.
int ConvertDateForm(std::string& text) {
    int form = 0;
    if (ValidateDate(text, form) != 0) return 1;
    switch (form) {
        case 1:  // DDMMYY
            text = text.substr(0, 4) + "20" + text.substr(4, 2);
            break;
        case 3:  // DD/MM/YY
            text = text.substr(0, 2) + text.substr(3, 2) + "20" + text.substr(6, 2);
            break;
        case 4:  // DD/MM/YYYY
            text = text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 4);
            break;
        default:
            break;
    }
    return 0;
}

int ConvertTimeForm(std::string& text) {
    int form = 0;
    if (ValidateTime(text, form) != 0) return 1;
    if (form == 2) text = text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2);
    return 0;
}

int ConvertDateForm(char* text, size_t capacity) {
    // Capacity 9 is the room the rewrite needs, since every accepted form converts to at most 8
    // characters: a 6-character DDMMYY grows to 8 and fits.
    if (text == nullptr || capacity < 9) return 1;
    std::string work(text, strnlen(text, capacity));
    // strnlen reaching the capacity means no terminator lies inside the buffer, so the text is
    // refused unread beyond it.
    if (work.size() >= capacity) return 1;  // not terminated inside the buffer
    if (ConvertDateForm(work) != 0) return 1;
    // The result is never longer than 8 characters, so copying it with its terminator stays within
    // the checked capacity.
    std::memcpy(text, work.c_str(), work.size() + 1);
    return 0;
}

int ConvertTimeForm(char* text, size_t capacity) {
    // 7 is six digits plus the terminator; an HH:MM:SS input shrinks to six.
    if (text == nullptr || capacity < 7) return 1;
    std::string work(text, strnlen(text, capacity));
    if (work.size() >= capacity) return 1;
    if (ConvertTimeForm(work) != 0) return 1;
    std::memcpy(text, work.c_str(), work.size() + 1);
    return 0;
}

bool CanReadOrCreateFile(const std::string& path) {
    using platform::File;
    // An empty path or a directory is refused before any open is tried.
    if (path.empty() || platform::IsDirectory(path)) return false;
    // A readable file is accepted without being created, truncated or removed.
    if (File::Open(path, File::Mode::Read)) return true;
    // An exclusive creation makes only a file that is not there yet, so the removal below can only
    // ever hit the file this probe made, even when another process creates the name at the same
    // moment.
    if (File f = File::Open(path, File::Mode::CreateExclusive)) {
        // Closed before removal, so the probe's own handle does not hold the file.
        f.Close();
        platform::RemoveFile(path);
        return true;
    }
    // There but not readable (a write-only file): appending neither truncates nor creates it.
    if (platform::PathExists(path)) return File::Open(path, File::Mode::Append).IsOpen();
    return false;
}

int ArgumentValidator::CheckNumber(int argumentNumber, const char* value, NumberRange range,
                                   int32_t& number) {
    if (value == nullptr) return Fail(kArgumentMissing, argumentNumber);
    const std::optional<int64_t> read = LeadingDecimalNumber(value);
    // Only 0 to the maximum passes, plus exactly -1 where the range allows it: "-1" passes with
    // minusOneIsEmpty, while "-2" always fails.
    const bool inRange =
        read && ((*read >= 0 && *read <= range.maximum) || (*read == -1 && range.minusOneIsEmpty));
    if (!inRange) return Fail(kArgumentBadNumber, argumentNumber);
    // The narrowing is exact, since the value now lies between -1 and an int32_t maximum.
    number = static_cast<int32_t>(*read);
    return 0;
}

int ArgumentValidator::CheckRangeBound(int argumentNumber, const char* value,
                                       std::size_t fieldChars, bool slashedDates,
                                       std::string& bound) {
    if (value == nullptr) return Fail(kArgumentMissing, argumentNumber);
    // Plain digits are tried first, so a DDMMYY bound is taken as digits; only forms 3 and 4 are
    // accepted through the date branch.
    if (std::optional<std::string> digits = DigitsInField(value, fieldChars)) {
        bound = std::move(*digits);
        return 0;
    }
    int form = 0;
    if (slashedDates && ValidateDate(value, form) == 0 && form >= 3) {
        // A slashed date goes on as the caller wrote it, not rewritten to DDMMYYYY.
        bound = value;
        return 0;
    }
    return Fail(kArgumentBadNumber, argumentNumber);
}

int ArgumentValidator::Check(int argumentNumber, const char* value, int mask) {
    std::string ignored;
    return Check(argumentNumber, value, mask, ignored);
}

int ArgumentValidator::Check(int argumentNumber, const char* value, int mask,
                             std::string& normalized) {
    // normalized holds the caller's text before any test, so a failed conversion leaves it
    // unrewritten, though an earlier passing test in the same mask may already have rewritten it.
    normalized = (value != nullptr) ? value : "";
    const bool present = value != nullptr;
    const bool given = present && value[0] != '\0';

    if ((mask & kCheckPresent) && !present) return Fail(kArgumentMissing, argumentNumber);
    if (mask & kCheckDate) {
        // A present but empty text fails here as a bad date, not as an empty one, because this
        // test runs before kCheckNotEmpty.
        if (!present || ConvertDateForm(normalized) != 0)
            return Fail(kArgumentBadDate, argumentNumber);
    }
    if (mask & kCheckTime) {
        if (!present || ConvertTimeForm(normalized) != 0)
            return Fail(kArgumentBadTime, argumentNumber);
    }
    // With kCheckDate also set, this converts the already rewritten DDMMYYYY text again, which is
    // form 2 and passes unchanged.
    if ((mask & kCheckDateIfGiven) && given) {
        if (ConvertDateForm(normalized) != 0) return Fail(kArgumentBadDate, argumentNumber);
    }
    if ((mask & kCheckTimeIfGiven) && given) {
        if (ConvertTimeForm(normalized) != 0) return Fail(kArgumentBadTime, argumentNumber);
    }
    if ((mask & kCheckNotEmpty) && !given) return Fail(kArgumentMissingOrEmpty, argumentNumber);
    if (mask & kCheckUsableFile) {
        // The file test reads the caller's original text, not normalized.
        if (!present || !CanReadOrCreateFile(value))
            return Fail(kArgumentUnusableFile, argumentNumber);
    }
    return 0;
}

// A single process-wide record that every validator's Fail overwrites.
ArgumentRefusal& LastArgumentRefusal() {
    static ArgumentRefusal last;
    return last;
}

}  // namespace core
