/*
 * Builds the per-call log lines and the refusal line that can follow them. A CallLogLine starts
 * from its head, and each Text, TextCut, Verbatim, Number, Flag or Char call goes through Item.
 * Item adds the separator that the style asks for, quotes the value, and escapes or cuts it so the
 * line fits the shared buffer. Str closes the brace and cuts once more. RefusalLine formats a
 * separate line saying why an argument was refused, using the caller's reason or else the text for
 * the failed check's kind.
 */
#include "core/call_log.h"

#include <cstdio>
#include <cstring>

#include "core/argument_validator.h"

namespace core {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kNull = "(null)";

// Maps the validator's failure kinds to their texts; any kind without a case here still reads
// "refused".
const char* ArgumentFailureText(int32_t kind) {
    switch (kind) {
        case kArgumentMissing:
            return "missing (null)";
        case kArgumentBadDate:
            return "not a valid date";
        case kArgumentBadTime:
            return "not a valid time";
        case kArgumentMissingOrEmpty:
            return "missing or empty";
        case kArgumentUnusableFile:
            return "a file that can be neither read nor created";
        case kArgumentBadText:
            return "holds a character that separates the fields or lines of its file";
        case kArgumentBadNumber:
            return "no number its field takes";
        default:
            return "refused";
    }
}

}  // namespace

std::string RefusalLine(int parameterErrorWord, int32_t kind, int32_t argumentNumber,
                        const char* reason) {
    // snprintf cuts anything past 159 characters, so a long reason is shortened rather than
    // overrunning.
    char line[160];
    // Only the low 16 bits print, so the word always shows as four hex digits: 0x10A02 prints as
    // 0A02.
    const unsigned word = static_cast<unsigned>(parameterErrorWord) & 0xFFFFu;
    // A caller's reason wins over the kind's text. Kind 0 with no reason leaves the word alone on
    // the line.
    const char* why = reason != nullptr ? reason : kind != 0 ? ArgumentFailureText(kind) : nullptr;
    if (why == nullptr)
        std::snprintf(line, sizeof line, "Parameter error %04X", word);
    else if (argumentNumber == 0)
        std::snprintf(line, sizeof line, "Parameter error %04X: %s", word, why);
    else
        std::snprintf(line, sizeof line, "Parameter error %04X: argument %d: %s", word,
                      static_cast<int>(argumentNumber), why);
    return line;
}

void AppendEscaped(std::string& out, std::string_view text, size_t limit) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char unit[4];
        size_t length = 2;
        unit[0] = '\\';
        switch (byte) {
            case '\r':
                unit[1] = 'r';
                break;
            case '\n':
                unit[1] = 'n';
                break;
            case '\t':
                unit[1] = 't';
                break;
            case '\\':
                unit[1] = '\\';
                break;
            default:
                if (byte >= 0x20 && byte != 0x7F) {
                    unit[0] = c;
                    length = 1;
                } else {
                    // Example: byte 0x1B becomes the four characters \x1B, and 0x7F becomes \x7F.
                    unit[1] = 'x';
                    unit[2] = kHexDigits[byte >> 4];
                    unit[3] = kHexDigits[byte & 0x0F];
                    length = 4;
                }
        }
        // A unit that does not fit ends the whole append, so no shorter byte is added after a
        // dropped one. With limit 5011 and 5009 bytes already out, a byte 0x01 needs four and the
        // text stops there.
        if (out.size() + length > limit) return;
        out.append(unit, length);
    }
}

CallLogLine::CallLogLine(const char* head, Style style) : line_(head), style_(style) {}

void CallLogLine::Item(std::string_view value, bool escape) {
    // The first item gets no separator, and only Padded puts a blank after the head, giving { "a".
    if (first_) {
        if (style_ == Style::Padded) line_ += ' ';
    } else {
        line_ += style_ == Style::Tight ? "," : ", ";
    }
    first_ = false;
    line_ += '"';
    // Nothing past the shared buffer shows, so nothing past it is read or escaped.
    if (escape) {
        AppendEscaped(line_, value, kCallLogBufferSize - 1);
    } else {
        // This is the room left before the 5011-byte limit, or 0 once the line is already full.
        // The closing quote is still added, and Str trims the excess.
        const size_t room =
            kCallLogBufferSize - 1 > line_.size() ? kCallLogBufferSize - 1 - line_.size() : 0;
        line_.append(value.substr(0, room));
    }
    line_ += '"';
}

CallLogLine& CallLogLine::Text(const char* value) {
    return TextCut(value, static_cast<int>(kCallLogBufferSize));
}

CallLogLine& CallLogLine::TextCut(const char* value, int limit) {
    if (!value) {
        Item(kNull, false);
    } else {
        // A negative limit reads no bytes and shows an empty item. strnlen stops at the limit, so
        // a buffer without a terminator is not overread.
        Item(std::string_view(value, strnlen(value, limit < 0 ? 0 : static_cast<size_t>(limit))),
             true);
    }
    return *this;
}

CallLogLine& CallLogLine::Verbatim(const char* value) {
    if (!value) {
        Item(kNull, false);
    } else {
        Item(std::string_view(value, strnlen(value, kCallLogBufferSize)), false);
    }
    return *this;
}

CallLogLine& CallLogLine::Number(long long value) {
    Item(std::to_string(value), false);
    return *this;
}

CallLogLine& CallLogLine::Flag(long long value) {
    Item(value != 0 ? "T" : "F", false);
    return *this;
}

CallLogLine& CallLogLine::Char(char value) {
    // A zero char shows escaped, as \x00.
    Item(std::string_view(&value, 1), true);
    return *this;
}

std::string CallLogLine::Str() const {
    std::string out = line_;
    if (style_ == Style::Padded) out += ' ';
    out += '}';
    // The cut comes after the brace, so an overfull line loses its closing quote and brace rather
    // than more of its values.
    if (out.size() > kCallLogBufferSize - 1) out.resize(kCallLogBufferSize - 1);
    return out;
}

}  // namespace core
