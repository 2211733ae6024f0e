#pragma once
// Placement of a rebuilt document's print line, shared by every journal generation: texts and
// complemented packed-decimal numbers put at a column of a line, line breaks counted, and the
// margin shift that lowers every column while it is on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/ej_dates.h"
#include "journal/ej_text_line.h"

namespace journal {

constexpr bool EJIsUpperAscii(uint8_t c) { return c >= 0x41 && c <= 0x5E; }
constexpr bool EJIsLowerAscii(uint8_t c) { return c >= 0x61 && c <= 0x7A; }

// Line breaks of a stored text: 0x0D bytes, skipping the two bytes (a reference code) after every
// 0x1E.
int EJCountLineBreaks(const uint8_t* text, size_t n);

// Digits of a complemented packed-decimal number (every digit d held as the nibble 15 - d, two a
// byte, high first; a leading 0x1C makes the second byte's low nibble the first, odd digit). The
// number ends at 0x00 or 0x0D or after n bytes; `breaks` is 1 when it ended at 0x0D.
std::string EJPackedDigits(const uint8_t* packed, size_t n, int& breaks);

// Puts bytes at a column of the line, growing it; zero bytes before the column become blanks.
void EJPlaceBytes(std::string& line, size_t column, std::string_view bytes);

// Puts a text at a column: its bytes less as many as it holds line breaks (the breaks are the
// printer's, not the line's). Answers the number of breaks.
int EJPlaceText(std::string& line, size_t column, const uint8_t* text, size_t n);

// Puts a packed number's digits at a column (with the suffix character right after the last
// digit). Answers the number of breaks of the stored bytes.
int EJPlacePackedNumber(std::string& line, size_t column, const uint8_t* packed, size_t n);
int EJPlacePackedNumberWithSuffix(std::string& line, size_t column, const uint8_t* packed, size_t n,
                                  char suffix);

// The date and time of a rebuilt line: DD/MM/YYYY HH:MM:SS, and a 'V' after it in summer time.
// False (the line unchanged) for a day or time that has no text.
bool EJFormatDateTime(EJTextLine& line, EJDayNumber day, EJSecondsOfDay seconds, bool summerTime);

// A text after a label of labelLength characters on a 64-character line: what does not fit
// beside the label goes on a second line.
void EJSplitTextAfterLabel(std::string_view text, size_t labelLength, std::string& line1,
                           std::string& line2);

// The printer's own case rules: lower-casing adds 0x20 to the bytes 0x41..0x5E ('A'..'^'), which
// are its upper case; its lower case is 0x61..0x7A.
constexpr uint8_t EJToLowerAscii(uint8_t c) {
    return EJIsUpperAscii(c) ? static_cast<uint8_t>(c + 0x20) : c;
}

// The margin shift: while on, every placement column is lowered by the count; a column below the
// count is left where it is.
class EJMarginShift {
public:
    // on: the count grows by `count` and the shift is on; off: the shift is off, the count stays.
    void Set(uint8_t count, bool on) {
        if (on) count_ = static_cast<uint8_t>(count_ + count);
        on_ = on;
    }
    void Reset() {
        count_ = 0;
        on_ = false;
    }
    size_t Column(size_t column) const {
        return on_ && column >= count_ ? column - count_ : column;
    }

private:
    uint8_t count_ = 0;
    bool on_ = false;
};

}  // namespace journal
