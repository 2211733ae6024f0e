#pragma once
// The argument and result lines that every logged entry point writes: "HLI {...}" and
// "HLO {...}", each item a quoted value, separated by ", " or, for a few entry points, ",".

#include <concepts>
#include <string>
#include <string_view>

namespace core {

// The one shared buffer of the per-call lines holds 5,012 bytes; a longer line is cut there.
constexpr size_t kCallLogBufferSize = 5012;

// What a log line shows in place of a secret (a password, a key, a seal mask).
inline constexpr const char* kMaskedSecret = "********";

// Values that a line shows otherwise than as their plain value; see CallLogLine::Items.
struct FlagItem {
    long long value;
};
struct CutText {
    const char* text;
    int limit;
};
// A number shown as 'T' when not 0, else 'F'.
inline FlagItem AsFlag(long long value) { return {value}; }
// A text shown up to `limit` characters, for buffers that may lack a terminator.
inline CutText Cut(const char* text, int limit) { return {text, limit}; }

// A text of several lines that the line shows as it is (the ends of a long reading that the
// printer composed); every other text has its control bytes escaped.
struct VerbatimText {
    const char* text;
};
inline VerbatimText Verbatim(const char* text) { return {text}; }

// Appends `text` to `out` as a log line shows it, so that no text can end a line or start a
// forged one: each byte below 0x20 and 0x7F becomes "\r", "\n", "\t" or "\xHH" (two upper-case
// hexadecimal digits), and a backslash becomes "\\", so the escapes read back unambiguously.
// Bytes from 0x80 are the host's code page and stay. Stops before an escape that would take
// `out` past `limit` bytes, so a cut never splits one.
void AppendEscaped(std::string& out, std::string_view text, size_t limit);

// `text` escaped as AppendEscaped does, whole: for free log lines that carry a caller's path.
inline std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text, static_cast<size_t>(-1));
    return out;
}

class CallLogLine {
public:
    enum class Style {
        Standard,  // {"a", "b"}
        Tight,     // {"a","b"}
        Padded,    // { "a", "b" }
    };

    explicit CallLogLine(const char* head, Style style = Style::Standard);

    // Texts and characters have their control bytes escaped (AppendEscaped).
    CallLogLine& Text(const char* value);                // "%s"; a null text shows as (null)
    CallLogLine& TextCut(const char* value, int limit);  // "%.<limit>s"
    CallLogLine& Verbatim(const char* value);            // "%s", control bytes kept
    CallLogLine& Number(long long value);                // "%d"
    CallLogLine& Flag(long long value);                  // 'T' when not 0, else 'F'
    CallLogLine& Char(char value);                       // "%c"

    // One item per value, in order, chosen by the value's type: a text (const char* or char*)
    // as Text, a char as Char, any other integer as Number, FlagItem as Flag, CutText as
    // TextCut, VerbatimText as Verbatim. A wrapper's whole line is then one expression of its own
    // arguments.
    template <class... Values>
    CallLogLine& Items(const Values&... values) {
        (Add(values), ...);
        return *this;
    }

    // The finished line, cut to what the shared buffer holds.
    std::string Str() const;

    // A result line ("HLO {") knows the result it shows, so that whatever logs it can follow a
    // refusal with its reason.
    void SetResult(int result) {
        isResult_ = true;
        result_ = result;
    }
    bool IsResultLine() const { return isResult_; }
    int Result() const { return result_; }

private:
    void Item(std::string_view value, bool escape);

    void Add(const char* value) { Text(value); }
    void Add(char value) { Char(value); }
    void Add(FlagItem value) { Flag(value.value); }
    void Add(CutText value) { TextCut(value.text, value.limit); }
    void Add(VerbatimText value) { Verbatim(value.text); }
    template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Add(T value) {
        Number(static_cast<long long>(value));
    }
    // A bool says nothing about how it should read; use AsFlag or a number.
    void Add(bool) = delete;

    std::string line_;
    Style style_;
    bool first_ = true;
    bool isResult_ = false;
    int result_ = 0;
};

// "HLI {" with the given style and the values as its items.
template <class... Values>
CallLogLine ArgumentLine(CallLogLine::Style style = CallLogLine::Style::Standard,
                         const Values&... values) {
    CallLogLine line("HLI {", style);
    line.Items(values...);
    return line;
}
// "HLO {", the result as its first item, then the values.
template <class... Values>
CallLogLine ResultLine(int result, CallLogLine::Style style = CallLogLine::Style::Standard,
                       const Values&... values) {
    CallLogLine line("HLO {", style);
    line.SetResult(result);
    line.Number(result);
    line.Items(values...);
    return line;
}

// The line that follows the result line of a call refused for one of its arguments:
// "Parameter error 0A02: argument 2: <what was wrong>", from the parameter-error word and the
// failed check's kind and argument, or the layer's own reason in place of the kind's text; a word
// that names no argument has its reason follow the word ("Parameter error 0707: <reason>"), and
// failing both a kind and a reason the word shows alone. It is a line of its own, so that the
// result lines read as they always did.
std::string RefusalLine(int parameterErrorWord, int32_t kind, int32_t argumentNumber,
                        const char* reason = nullptr);

}  // namespace core
