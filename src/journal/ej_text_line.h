#pragma once
// The bounded text line of the journal code: at most 60 characters, one attribute byte per
// character. Every operation cuts its result to the capacity, so no caller can overflow it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace journal {

constexpr uint16_t kTextLineMax = 60;
// Attribute of a character printed at double width; every other value is single width.
constexpr uint8_t kDoubleWidthAttribute = 2;
constexpr uint8_t kDefaultAttribute = 1;

struct EJTextLine {
    uint8_t kind = 0;     // 0 plain, 1 width-bounded
    uint8_t invalid = 0;  // 1: every operation leaves the line unchanged
    uint16_t capacity = kTextLineMax;
    uint16_t length = 0;
    uint32_t defaultAttribute = kDefaultAttribute;
    char text[kTextLineMax] = {};
    uint8_t attributes[kTextLineMax] = {};
};

void InitTextLine(EJTextLine& line);
// Capacity below 2 becomes 1, above 59 becomes 60; kind 0 or 1.
void InitTextLine(EJTextLine& line, int capacity, uint8_t kind);

void SetTextLine(EJTextLine& line, std::string_view text, size_t limit = SIZE_MAX);
// Copies min(length, n) characters out without a terminator; answers the count.
size_t GetTextLine(const EJTextLine& line, char* buffer, size_t n);
std::string TextLineString(const EJTextLine& line);
// Positions count from 1; outside 1..length a character reads 0 and an attribute the default.
char TextLineCharAt(const EJTextLine& line, size_t position);
uint32_t TextLineAttributeAt(const EJTextLine& line, size_t position);

void AssignTextLine(EJTextLine& line, const EJTextLine& other, size_t n);
void AssignTextLinePart(EJTextLine& line, const EJTextLine& other, size_t n, size_t start);
void AppendTextLine(EJTextLine& line, const EJTextLine& other);
void AppendTextLine(EJTextLine& line, const EJTextLine& other, size_t n);
void AppendText(EJTextLine& line, std::string_view text);
void FillTextLine(EJTextLine& line, char c, size_t n);
void PadTextLine(EJTextLine& line, size_t n);
void TrimLeadingBlanks(EJTextLine& line);
void DeleteFromTextLine(EJTextLine& line, size_t position, size_t n);
void InsertTextLine(EJTextLine& line, const EJTextLine& other, size_t position);
void InsertChar(EJTextLine& line, char c, size_t position);
void InsertChars(EJTextLine& line, char c, size_t n, size_t position);
void InsertText(EJTextLine& line, std::string_view text, size_t position);
void RemoveChar(EJTextLine& line, char c);
void NumberToTextLine(EJTextLine& line, uint16_t n);
uint32_t TextLineToNumber(const EJTextLine& line);
bool TextLineAllDigits(const EJTextLine& line);
// Pairs of hexadecimal digits to bytes (a '0' goes in front of an odd count); stops at max bytes
// or at the first pair that is not two hexadecimal digits. Answers the byte count.
size_t TextLineHexToBytes(EJTextLine& line, uint8_t* buffer, size_t max);

}  // namespace journal
