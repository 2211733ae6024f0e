#pragma once
// The argument and result lines that every logged entry point writes: "HLI {...}" and
// "HLO {...}", each item a quoted value, separated by ", " or, for a few entry points, ",".

#include <string>

namespace core {

// The one shared buffer of the per-call lines holds 5,012 bytes; a longer line is cut there.
constexpr size_t kCallLogBufferSize = 5012;

class CallLogLine {
public:
    enum class Style {
        Standard,  // {"a", "b"}
        Tight,     // {"a","b"}
        Padded,    // { "a", "b" }
    };

    explicit CallLogLine(const char* head, Style style = Style::Standard);

    CallLogLine& Text(const char* value);                // "%s"; a null text shows as (null)
    CallLogLine& TextCut(const char* value, int limit);  // "%.<limit>s"
    CallLogLine& Number(long long value);                // "%d"
    CallLogLine& Flag(long long value);                  // 'T' when not 0, else 'F'
    CallLogLine& Char(char value);                       // "%c"

    // The finished line, cut to what the shared buffer holds.
    std::string Str() const;

private:
    void Item(const std::string& value);

    std::string line_;
    Style style_;
    bool first_ = true;
};

// "HLI {" with the given style.
inline CallLogLine ArgumentLine(CallLogLine::Style style = CallLogLine::Style::Standard) {
    return CallLogLine("HLI {", style);
}
// "HLO {" and the result as its first item.
inline CallLogLine ResultLine(int result, CallLogLine::Style style = CallLogLine::Style::Standard) {
    CallLogLine line("HLO {", style);
    line.Number(result);
    return line;
}

}  // namespace core
