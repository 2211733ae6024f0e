#pragma once
// One record of a fixed-width tax file, built field by field from the left. Numbers are written
// right-aligned and zero-filled, texts left-aligned and blank-filled, both cut to their width, so
// that a record always has exactly the width its layout gives, whatever the values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace taxfiles {

class FixedWidthRecord {
public:
    FixedWidthRecord() = default;
    // Starts the record with its type text ("E14", "R04", "60").
    explicit FixedWidthRecord(std::string_view type) { Text(type, type.size()); }
    // Starts another record with its type text in the same storage: a writer that keeps one
    // record for all its lines builds them without allocating.
    FixedWidthRecord& Restart(std::string_view type) {
        body_.clear();
        return Text(type, type.size());
    }

    // An alphanumeric field: cut to the width, blanks after. Control characters become blanks, so
    // that a text from a file or a printer can never end the line early.
    FixedWidthRecord& Text(std::string_view value, std::size_t width);
    // A one-character field; the character 0 stands for "no information" and is written blank.
    FixedWidthRecord& Flag(char value);
    // A numeric field. A value with more digits than the width keeps its lowest digits; a negative
    // value is written by its magnitude (the layouts have no sign).
    FixedWidthRecord& Number(int64_t value, std::size_t width);
    // A numeric field from a text: only its digits count ("12.345.678/0001-90" gives
    // 12345678000190), right-aligned and zero-filled; more digits than the width keep the last.
    FixedWidthRecord& Digits(std::string_view value, std::size_t width);
    // A date YYYYMMDD or a time HHMMSS: the text when it is exactly that many digits, else zeros
    // (the layouts allow digits only in these fields and name no other form for "no information").
    FixedWidthRecord& Date(std::string_view yyyymmdd) { return DigitRun(yyyymmdd, 8); }
    FixedWidthRecord& Time(std::string_view hhmmss) { return DigitRun(hhmmss, 6); }
    FixedWidthRecord& Blanks(std::size_t n) { return Repeat(' ', n); }
    FixedWidthRecord& Zeros(std::size_t n) { return Repeat('0', n); }
    // Bytes appended as they are (the writers' own marks, never outside data).
    FixedWidthRecord& Raw(std::string_view bytes);

    std::size_t Size() const { return body_.size(); }
    const std::string& Body() const { return body_; }
    // The record with the CR LF that ends every line of these files.
    std::string Line() const { return body_ + "\r\n"; }
    // Puts that CR LF after the record itself: Body() is then the whole line.
    FixedWidthRecord& EndLine() { return Raw("\r\n"); }

private:
    FixedWidthRecord& DigitRun(std::string_view text, std::size_t width);
    FixedWidthRecord& Repeat(char c, std::size_t n);

    std::string body_;
};

// The first n letters and digits of a text, the rest of its characters dropped ("123.456.789.110"
// gives "123456789110"): a registration number fits its field whole, without its punctuation.
std::string FirstAlphanumerics(std::string_view text, std::size_t n);

// True when the text is not empty and holds nothing but the digits 0..9.
bool IsAllDigits(std::string_view text);
// True for a date text YYYYMMDD as far as its form goes (eight digits).
inline bool IsDateText(std::string_view text) { return text.size() == 8 && IsAllDigits(text); }
// The digits of a text, in order ("12.3-45" gives "12345").
std::string DigitsOf(std::string_view text);
// The decimal value of the digits of a text (0 when there are none; the last 18 digits count).
int64_t NumberOfDigits(std::string_view text);

}  // namespace taxfiles
