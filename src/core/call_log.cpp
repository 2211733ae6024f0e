#include "core/call_log.h"

#include <cstring>

namespace core {

CallLogLine::CallLogLine(const char* head, Style style) : line_(head), style_(style) {}

void CallLogLine::Item(const std::string& value) {
    if (first_) {
        if (style_ == Style::Padded) line_ += ' ';
    } else {
        line_ += style_ == Style::Tight ? "," : ", ";
    }
    first_ = false;
    line_ += '"';
    line_ += value;
    line_ += '"';
}

CallLogLine& CallLogLine::Text(const char* value) {
    Item(value ? value : "(null)");
    return *this;
}

CallLogLine& CallLogLine::TextCut(const char* value, int limit) {
    if (!value) {
        Item("(null)");
    } else {
        Item(std::string(value, strnlen(value, limit < 0 ? 0 : static_cast<size_t>(limit))));
    }
    return *this;
}

CallLogLine& CallLogLine::Number(long long value) {
    Item(std::to_string(value));
    return *this;
}

CallLogLine& CallLogLine::Flag(long long value) {
    Item(value != 0 ? "T" : "F");
    return *this;
}

CallLogLine& CallLogLine::Char(char value) {
    Item(std::string(1, value));
    return *this;
}

std::string CallLogLine::Str() const {
    std::string out = line_;
    if (style_ == Style::Padded) out += ' ';
    out += '}';
    if (out.size() > kCallLogBufferSize - 1) out.resize(kCallLogBufferSize - 1);
    return out;
}

}  // namespace core
