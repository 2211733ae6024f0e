#pragma once
// Small shared helpers: character tests, text editing, separated lists, number texts, day numbers
// of dates, tax-code checks and formats, the registration-host check and the transport pause.
// Texts are single-byte host code page; "in place" helpers edit the caller's std::string.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// ---- Character tests (the argument holds a character; bytes above 0x7F are never letters) ----
bool IsDigitChar(int c);        // '0'..'9'
bool IsLetter(int c);           // 'A'..'Z', 'a'..'z'
bool IsAlphanumeric(int c);     // digits and ASCII letters
bool IsLowerCaseLetter(int c);  // 'a'..'z'
bool IsLowerAsciiRange(int c);  // 0x61..0x7E
bool IsHexDigit(int c);         // '0'..'9', 'a'..'f', 'A'..'F'
int ToLowerAscii(int c);        // changes only 'A'..'Z'
int ToUpperAscii(int c);        // changes only 'a'..'z'

// ---- In-place editing ----
void TrimLeadingBlanks(std::string& text);   // leading 0x20
void TrimTrailingBlanks(std::string& text);  // trailing 0x20 and line feeds
// Leading '0' characters go, but the last character always stays ("000" -> "0", "00120" -> "120").
void TrimLeadingZeros(std::string& text);
void KeepAlphanumerics(std::string& text);
void KeepDigits(std::string& text);
void RemoveControlChars(std::string& text);  // every byte below 0x20
// Removes every occurrence of c from the buffer, moving the rest left and zero-filling the end.
void RemoveCharacter(std::span<char> buffer, char c);
// From the left, removes '.', '-' and '/' one at a time while the text is longer than limit.
void RemovePunctuationBeyondLength(std::string& text, std::size_t limit);
// Splits a long run of text after a number so that the printer can wrap it: in a text of 32
// characters or more, a number followed by more than 30 non-digits (and preceded by printable
// text) gets a blank behind it. Returns 1 when a blank was inserted, else 0.
int InsertBlankAfterNumber(std::string& text);
// True when n < 1, or when the first n characters are all blanks. A text shorter than n is not
// blank (its terminator is not a blank).
bool IsBlankLine(std::string_view text, int n);

// ---- Separated lists ----
// A position in a text being split. Start one with FieldCursor{text}.
struct FieldCursor {
    std::string_view text;
    std::size_t pos = 0;
};
// The next field that is followed by the separator. Empty fields are kept; a last field with no
// separator behind it is never returned ("a|b" gives "a", then nothing). Callers that want the
// last field append one separator first.
std::optional<std::string_view> NextSeparatedField(FieldCursor& cursor, char separator);
// All the fields NextSeparatedField returns, in order.
std::vector<std::string> SeparatedFields(std::string_view text, char separator);
// The next field up to the separator or the end of the text ("a||b" gives "a", "", "b"); nothing
// once the cursor has reached the end.
std::optional<std::string_view> SplitNextField(FieldCursor& cursor, char separator);
// The standard splitter of the second command set's answers: fields separated by '|', a run of
// separators counting as one (no empty fields).
std::vector<std::string> SplitSkippingEmpty(std::string_view text);

// ---- Numbers and texts ----
// Reads exactly the first n characters as decimal digits: 0 with the value, or 13 with the value 0
// when one is not a digit (also when the text holds fewer than n characters). n = 0 gives 0.
int ParseDecimalDigits32(std::string_view chars, std::size_t n, int32_t& value);
int ParseDecimalDigits16(std::string_view chars, std::size_t n, int16_t& value);
// 10^n for 0 <= n <= 18; 0 for n < 0.
int64_t PowerOfTen(int n);
// The byte spelt by two hexadecimal characters, the first the high nibble (a non-hex character
// counts as 0).
uint8_t HexPairToByte(char high, char low);
// The value of a text read in base 16 by the standard conversion (leading blanks, a sign and
// "0x" allowed; reading stops at the first other character; 0 when nothing is read).
int64_t ParseHex(std::string_view text);
// A number a caller gives as a decimal text, read as callers have always had it read: leading
// white space, one sign, then the leading digits, whatever follows them left unread ("12abc" is
// 12). Nothing when no digit leads, when a '|' stands anywhere in the text ('|' ends a field of
// the second command set, and a number holding one was meant as something else: "1|00" is not 1),
// or when the leading digits are followed by ',' or '.' and a digit ("18,00", "10.50", "1.000,00"
// are amounts written with their decimals or thousands, never 18, 10 or 1). The digits are read
// whole, leading zeros and all ("0000000000000051000" is 51000); a value beyond 18 significant
// digits is held at +/-10^18, which no field takes.
std::optional<int64_t> LeadingDecimalNumber(std::string_view text);
// The digits that reading takes, as the caller wrote them ("007" of " 007abc"), for a field that
// goes to the printer as text; empty when the text is no number.
std::string_view LeadingDecimalDigits(std::string_view text);
// A bound of a range of dates or counters as it goes into a field of `fieldChars` characters: the
// text itself when it is digits alone and fits; a longer run of digits loses the zeros that lead
// it down to the field's width ("000000020" is "00000020" in eight), never a digit that counts.
// Nothing for an empty text, a character other than a digit, or digits the field cannot hold.
std::optional<std::string> DigitsInField(std::string_view text, std::size_t fieldChars);
// The value of the bytes, least significant first (bytes after the fourth do not fit and are
// ignored). Returns 1.
int LittleEndianToInt(std::span<const uint8_t> bytes, int32_t& value);
int LittleEndianToInt(std::string_view bytes, int32_t& value);
// Changes the number of implied decimals of a digit text. Returns 0 with the destination set, or 1
// (destination untouched) when the result would not fit the maximum length:
//   from == to and the source is shorter than maximum: a copy;
//   (length - from) + 1 + to > maximum: 1;
//   from < to: the source followed by (to - from) zeros; otherwise the source without its last
//   (from - to) characters.
int RescaleDecimalText(std::string_view source, std::string& destination, std::size_t maximum,
                       int fromDecimals, int toDecimals);
// "%ld" of the value into the destination, when there is one and the value is not negative.
void IntToOptionalText(long value, std::string* destination);
// When there is a destination: emptied, then "%04x" of the value when it is not negative.
void IntToHex4OptionalText(long value, std::string* destination);
// Copies the text when there is a destination. The buffer form always zero-terminates and cuts the
// text to capacity - 1.
void CopyToOptionalOutput(std::string_view source, std::string* destination);
void CopyToOptionalOutput(std::string_view source, char* destination, std::size_t capacity);
// Copies at most n characters. The buffer form behaves as the standard bounded copy: it writes
// exactly n bytes, zero-filling after a shorter text and leaving no terminator after a longer one.
void CopyToOptionalOutputN(std::string_view source, std::string* destination, std::size_t n);
void CopyToOptionalOutputN(std::string_view source, char* destination, std::size_t n);

// ---- Dates ----
// Day number counted from 01/01/2000 (day 0), one leap day every fourth year from 2000 (right for
// 2000..2099). Years before 2000 give negative numbers.
int DaysSince2000(int day, int month, int year);
// The same from a DDMMYYYY text; -1 when its first eight characters are not digits or the month
// is not 1..12.
int DaysSince2000(std::string_view ddmmyyyy);
// Days of the month (1..12) in the year, with the full Gregorian leap rule; 0 for another month.
int DaysInMonth(int month, int year);
int DaysInMonth(std::string_view month, std::string_view year);  // decimal texts

// ---- Tax codes ----
// 0 accepted, 1 refused. Kind 0: a tax letter; kind 1: a totaliser code; kind 2: a tax-rate
// argument, where "FF", "II" and "NN" (either case) are rewritten to "F", "I" and "N".
int ValidateTaxCode(std::string& code, int kind);
// True when the code neither begins with 'T' nor has a digit as its second character.
bool IsSpecialTaxCode(std::string_view code);
// The printer's index of a tax code: "F"/"I"/"N" + "1" ("FS" -> "FS1"), or the upper-case first
// letter and the alphabet position of the second ("TA" -> "T1", "sc" -> "S3"). Leaves out
// untouched for a one-character code that is not F, I or N, or a second character not a letter.
void FormatTaxCodeIndex(std::string_view code, std::string& out);

struct TaxTotalEntry {
    std::string code;   // at least two characters; an empty code ends the table
    std::string rate;   // hundredths of a percent, decimal
    std::string value;  // amount in the printer's smallest unit, decimal
};
// Appends the entries up to the first one with an empty code:
//   mode 0: "%2.2s" code, "%04d" rate, the value right-aligned in 17 '0'-filled characters; 0.
//   mode 1: entries of codes beginning with F, I, N, S or T (either case) as the upper-case
//           letter, a "%02d" number counted per letter from 00, and "%04d" rate (sub-mode 0) or
//           "%015d" value (sub-mode 1); other entries skipped; 1.
//   other modes: nothing; 1.
int FormatTaxTotals(std::span<const TaxTotalEntry> table, std::string& out, int mode, int subMode);

// ---- Host and timing ----
// True when the host executable's path contains "regsvr32.exe" (exact case).
bool IsHostRegsvr32(const std::string& hostExecutablePath);
// Pauses for n milliseconds of the library clock (platform::GetClock()).
void BusyWaitClockTicks(uint32_t n);

}  // namespace core
