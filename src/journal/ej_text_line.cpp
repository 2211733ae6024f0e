/*
 * Implements the operations on EJTextLine, keeping text and attributes aligned byte for byte and
 * cutting results to the line's capacity; apart from InitTextLine, each leaves an invalid line
 * unchanged. Operations taking strings or characters build a temporary line with LineOf or
 * FillTextLine and reuse the line-to-line copies, which pass through local buffers so a line may
 * be combined with itself. Operations that can lengthen a line finish with KeepWidth.
 */
#include "journal/ej_text_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace journal {
namespace {

// Only width-bounded lines are shortened, each double-width character counting twice against the
// capacity. A pass drops (excess+1)/2 characters from the end, enough if all were double, then
// recounts, since a dropped one may be single. Example: capacity 10, eight characters with four
// double gives width 12, so one is cut; if it was single, width 11 cuts one more.
void KeepWidth(EJTextLine& line) {
    if (line.kind != 1) return;
    for (;;) {
        size_t wide = 0;
        for (size_t i = 0; i < line.length; ++i)
            wide += line.attributes[i] == kDoubleWidthAttribute;
        const size_t width = line.length + wide;
        if (width <= line.capacity) return;
        const size_t excess = width - line.capacity;
        const size_t cut = std::min<size_t>((excess + 1) / 2, line.length);
        line.length = static_cast<uint16_t>(line.length - cut);
        if (cut == 0) return;
    }
}

// The attribute is held in 32 bits but each character keeps one byte; the cast keeps its low byte.
uint8_t DefaultAttribute(const EJTextLine& line) {
    return static_cast<uint8_t>(line.defaultAttribute);
}

// Builds a plain line of full capacity (60) carrying the given line's default attribute, so text
// longer than 60 is already cut here.
EJTextLine LineOf(std::string_view text, const EJTextLine& like) {
    EJTextLine tmp;
    InitTextLine(tmp);
    tmp.defaultAttribute = like.defaultAttribute;
    SetTextLine(tmp, text);
    return tmp;
}

// Upper-case letters are lowered by adding 32 before the tests; any other character answers -1.
int HexValue(char c) {
    const char l = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    if (l >= '0' && l <= '9') return l - '0';
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

}  // namespace

void InitTextLine(EJTextLine& line) { InitTextLine(line, kTextLineMax, 0); }

// Resets every field, the invalid flag and the default attribute included, before capacity and
// kind are set; any kind other than 1 becomes 0.
void InitTextLine(EJTextLine& line, int capacity, uint8_t kind) {
    line = EJTextLine{};
    line.kind = kind == 1 ? 1 : 0;
    line.capacity = static_cast<uint16_t>(capacity < 2    ? 1
                                          : capacity > 59 ? kTextLineMax
                                                          : capacity);
}

void SetTextLine(EJTextLine& line, std::string_view text, size_t limit) {
    if (line.invalid) return;
    const size_t n = std::min({text.size(), limit, static_cast<size_t>(line.capacity)});
    // An empty text may have no bytes at all (a null view): nothing to copy.
    if (n != 0) std::memcpy(line.text, text.data(), n);
    std::memset(line.attributes, DefaultAttribute(line), n);
    line.length = static_cast<uint16_t>(n);
    KeepWidth(line);
}

size_t GetTextLine(const EJTextLine& line, char* buffer, size_t n) {
    if (line.invalid || buffer == nullptr) return 0;
    const size_t count = std::min<size_t>(line.length, n);
    std::memcpy(buffer, line.text, count);
    return count;
}

std::string TextLineString(const EJTextLine& line) {
    if (line.invalid) return {};
    return std::string(line.text, line.length);
}

char TextLineCharAt(const EJTextLine& line, size_t position) {
    if (line.invalid || position < 1 || position > line.length) return 0;
    return line.text[position - 1];
}

uint32_t TextLineAttributeAt(const EJTextLine& line, size_t position) {
    if (line.invalid || position < 1 || position > line.length) return line.defaultAttribute;
    return line.attributes[position - 1];
}

void AssignTextLinePart(EJTextLine& line, const EJTextLine& other, size_t n, size_t start) {
    if (line.invalid || other.invalid) return;
    // A start of 0 counts as 1; a start past the other line's length copies nothing and leaves
    // this line empty.
    const size_t from = start < 1 ? 0 : start - 1;
    const size_t available = from < other.length ? other.length - from : 0;
    const size_t count = std::min({static_cast<size_t>(line.capacity), n, available});
    // Through a copy: the other line may be this one.
    char text[kTextLineMax];
    uint8_t attributes[kTextLineMax];
    std::memcpy(text, other.text + from, count);
    std::memcpy(attributes, other.attributes + from, count);
    std::memcpy(line.text, text, count);
    std::memcpy(line.attributes, attributes, count);
    line.length = static_cast<uint16_t>(count);
    KeepWidth(line);
}

void AssignTextLine(EJTextLine& line, const EJTextLine& other, size_t n) {
    AssignTextLinePart(line, other, n, 1);
}

void AppendTextLine(EJTextLine& line, const EJTextLine& other, size_t n) {
    if (line.invalid || other.invalid) return;
    const size_t room = static_cast<size_t>(line.capacity) - line.length;
    const size_t count = std::min({room, static_cast<size_t>(other.length), n});
    // The buffers let a line be appended to itself: "ab" appended to itself gives "abab".
    char text[kTextLineMax];
    uint8_t attributes[kTextLineMax];
    std::memcpy(text, other.text, count);
    std::memcpy(attributes, other.attributes, count);
    std::memcpy(line.text + line.length, text, count);
    std::memcpy(line.attributes + line.length, attributes, count);
    line.length = static_cast<uint16_t>(line.length + count);
    KeepWidth(line);
}

void AppendTextLine(EJTextLine& line, const EJTextLine& other) {
    AppendTextLine(line, other, kTextLineMax);
}

void AppendText(EJTextLine& line, std::string_view text) {
    if (line.invalid) return;
    AppendTextLine(line, LineOf(text, line));
}

void FillTextLine(EJTextLine& line, char c, size_t n) {
    if (line.invalid) return;
    const size_t count = std::min<size_t>(n, line.capacity);
    std::memset(line.text, c, count);
    std::memset(line.attributes, DefaultAttribute(line), count);
    line.length = static_cast<uint16_t>(count);
    KeepWidth(line);
}

// Only lengthens: a line already at or past the target keeps its text, apart from the width check.
void PadTextLine(EJTextLine& line, size_t n) {
    if (line.invalid) return;
    const size_t target = std::min<size_t>(n, line.capacity);
    while (line.length < target) {
        line.text[line.length] = ' ';
        line.attributes[line.length] = DefaultAttribute(line);
        ++line.length;
    }
    KeepWidth(line);
}

void TrimLeadingBlanks(EJTextLine& line) {
    if (line.invalid) return;
    size_t blanks = 0;
    while (blanks < line.length && line.text[blanks] == ' ') ++blanks;
    DeleteFromTextLine(line, 1, blanks);
}

void DeleteFromTextLine(EJTextLine& line, size_t position, size_t n) {
    // An out-of-range position or a zero count changes nothing; n is clipped to what lies from the
    // position to the end, and the line only shrinks, so no width check follows.
    if (line.invalid || position < 1 || position > line.length || n == 0) return;
    const size_t from = position - 1;
    const size_t count = std::min(n, line.length - from);
    std::memmove(line.text + from, line.text + from + count, line.length - from - count);
    std::memmove(line.attributes + from, line.attributes + from + count,
                 line.length - from - count);
    line.length = static_cast<uint16_t>(line.length - count);
}

void InsertTextLine(EJTextLine& line, const EJTextLine& other, size_t position) {
    if (line.invalid || other.invalid || position < 1) return;
    const EJTextLine insert = other;  // the other line may be this one
    // A position past the end first pads with blanks up to it; at is clipped again because the
    // padding stops at the capacity.
    if (line.length < position - 1) PadTextLine(line, position - 1);
    const size_t at = std::min<size_t>(position - 1, line.length);
    char text[2 * kTextLineMax];
    uint8_t attributes[2 * kTextLineMax];
    std::memcpy(text, line.text, at);
    std::memcpy(attributes, line.attributes, at);
    std::memcpy(text + at, insert.text, insert.length);
    std::memcpy(attributes + at, insert.attributes, insert.length);
    std::memcpy(text + at + insert.length, line.text + at, line.length - at);
    std::memcpy(attributes + at + insert.length, line.attributes + at, line.length - at);
    // The buffers hold two full lines, so the joined text fits before being cut to the capacity,
    // dropping what falls past it. Example: "abcd" with "XY" at 3 gives "abXYcd".
    const size_t total = std::min<size_t>(line.length + insert.length, line.capacity);
    std::memcpy(line.text, text, total);
    std::memcpy(line.attributes, attributes, total);
    line.length = static_cast<uint16_t>(total);
    KeepWidth(line);
}

void InsertChars(EJTextLine& line, char c, size_t n, size_t position) {
    if (line.invalid) return;
    // The inserted characters take this line's default attribute; more than 60 of them are cut to
    // 60 by FillTextLine.
    EJTextLine chars;
    InitTextLine(chars);
    chars.defaultAttribute = line.defaultAttribute;
    FillTextLine(chars, c, n);
    InsertTextLine(line, chars, position);
}

void InsertChar(EJTextLine& line, char c, size_t position) { InsertChars(line, c, 1, position); }

void InsertText(EJTextLine& line, std::string_view text, size_t position) {
    if (line.invalid) return;
    InsertTextLine(line, LineOf(text, line), position);
}

void RemoveChar(EJTextLine& line, char c) {
    if (line.invalid) return;
    size_t out = 0;
    for (size_t i = 0; i < line.length; ++i) {
        if (line.text[i] == c) continue;
        line.text[out] = line.text[i];
        line.attributes[out] = line.attributes[i];
        ++out;
    }
    line.length = static_cast<uint16_t>(out);
}

void NumberToTextLine(EJTextLine& line, uint16_t n) {
    if (line.invalid) return;
    char digits[8];
    const int len = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(n));
    // The blanks set the digits at the right end of the capacity and the trim then removes them:
    // capacity 10 and 42 give eight blanks then "42", leaving "42".
    std::string padded(line.capacity > static_cast<size_t>(len) ? line.capacity - len : 0, ' ');
    padded.append(digits, static_cast<size_t>(len));
    SetTextLine(line, padded);
    TrimLeadingBlanks(line);
}

uint32_t TextLineToNumber(const EJTextLine& line) {
    if (line.invalid) return 0;
    // Non-digits are skipped, so "1a2" reads 12 and an empty line reads 0; values past 32 bits
    // wrap as unsigned arithmetic does.
    uint32_t value = 0;
    for (size_t i = 0; i < line.length; ++i) {
        const char c = line.text[i];
        if (c >= '0' && c <= '9') value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

bool TextLineAllDigits(const EJTextLine& line) {
    if (line.invalid) return false;
    // With no character to test, as for an empty line, the answer is true.
    for (size_t i = 0; i < line.length; ++i)
        if (line.text[i] < '0' || line.text[i] > '9') return false;
    return true;
}

size_t TextLineHexToBytes(EJTextLine& line, uint8_t* buffer, size_t max) {
    if (line.invalid || buffer == nullptr) return 0;
    // The line itself is changed: "ABC" becomes "0ABC", giving 0x0A and 0xBC; a last digit left
    // without a pair, as when a full line is cut by the insert, is ignored.
    if (line.length % 2 == 1) InsertChar(line, '0', 1);
    size_t count = 0;
    for (size_t i = 0; i + 1 < line.length && count < max; i += 2) {
        const int hi = HexValue(line.text[i]);
        const int lo = HexValue(line.text[i + 1]);
        if (hi < 0 || lo < 0) break;
        buffer[count++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return count;
}

}  // namespace journal
