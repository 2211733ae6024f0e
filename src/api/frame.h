#pragma once
// The shapes every exported entry point follows around its one operation: the call-log lines,
// the call frame of InterfaceCore, and a guard so that nothing ever unwinds into the host.
//
// A wrapper is one call of a frame with its logged name, its inputs and outputs and its
// operation, for instance
//
//     TAVRO_API int TAVRO_CALL TAVRO_X(const char* text, char* valueOut) {
//         return api::RunFrameAB(api::logged::TAVRO_X, api::Args(text), 1,
//                                [&] { return Core().Something(text, valueOut); },
//                                api::Outs(valueOut));
//     }
//
// The logged name comes from the export table (logged_names.h, generated); the argument and
// result lines are built from the values by their types (CallLogLine::Items).

#include <array>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "InterfaceTavro.h"
#include "core/argument_validator.h"
#include "core/call_log.h"
#include "logged_names.h"
#include "session/interface_core.h"

namespace api {

using core::AsFlag;
using core::CallLogLine;
using core::Cut;
using core::Verbatim;
using Style = core::CallLogLine::Style;

// The process-wide objects built at load.
session::InterfaceCore& Core();

// Each line is built only when the log would write it: at level 0 the text, its heap blocks and
// its formatting would otherwise be most of what a call costs.
inline void LogName(const char* name) {
    session::InterfaceCore& c = Core();
    if (c.LogsLines()) c.Log(std::string("HLI ") + name);
}
// How many parameter-error words the last-error record had stored when the current call began:
// a word stored since is this call's refusal, even when it is the word an earlier call left.
inline uint32_t& RefusalsAtCallStart() {
    static uint32_t stored = 0;
    return stored;
}

// After the result line of a failed call that was refused for an argument: which argument and
// why, on a line of its own (the result line stays as it always was). Every refused call has its
// line, whichever layer refused it: every layer stores its word through Refuse, with the argument
// and its failure or, for a fixed word, the reason. Should a word still come without either, the
// argument check that raised it names it; failing that, a missing text and a number that is none
// are the only kinds no other word shares, so the word alone names their argument; any other word
// is shown as it is.
inline void LogRefusal(session::InterfaceCore& c) {
    const core::LastErrorRecord& e = c.lastError;
    const int word = e.parameterError;
    if (word == 0 || e.refusalsStored == RefusalsAtCallStart()) return;
    int32_t kind = e.refusalKind;
    int32_t argument = e.refusalArgument;
    if (kind == 0 && e.refusalReason == nullptr) {
        const core::ArgumentRefusal& checked = core::LastArgumentRefusal();
        const int32_t wordKind = (word >> 8) & 0xFF;
        if (checked.kind != 0 && checked.kind * 256 + checked.argumentNumber == word) {
            kind = checked.kind;
            argument = checked.argumentNumber;
        } else if (wordKind == core::kArgumentMissing || wordKind == core::kArgumentBadNumber) {
            kind = wordKind;
            argument = word & 0xFF;
        }
    }
    c.Log(core::RefusalLine(word, kind, argument, e.refusalReason));
}

inline void LogLine(const CallLogLine& line) {
    session::InterfaceCore& c = Core();
    if (!c.LogsLines()) return;
    c.Log(line.Str());
    if (line.IsResultLine() && line.Result() != 0) LogRefusal(c);
}

// The inputs of an argument line. The values are kept as the wrapper got them and become a
// line only when the frame logs it, inside the guard, so that building it cannot throw into
// the host.
template <class... Values>
struct ArgList {
    Style style;
    std::tuple<Values...> values;

    // The same inputs in another separator style.
    ArgList In(Style other) const { return {other, values}; }
};

template <class... Values>
ArgList<std::decay_t<Values>...> Args(const Values&... values) {
    return {Style::Standard, std::tuple<std::decay_t<Values>...>(values...)};
}

// For the entry points that log no argument line.
struct NoArgsT {};
inline constexpr NoArgsT NoArgs{};

inline void LogArgs(NoArgsT) {}
template <class... Values>
void LogArgs(const ArgList<Values...>& args) {
    if (!Core().LogsLines()) return;
    LogLine(std::apply(
        [&](const Values&... values) { return core::ArgumentLine(args.style, values...); },
        args.values));
}

// ---- outputs
//
// Every output a call is given is the call's to write: once its operation returned 0, each holds
// what the call wrote, empty (or 0) where the answer had nothing for it; a call that failed
// leaves each output it did not write as the caller gave it. The frame sees to it rather than
// each operation: before the operation runs it blanks every output it knows (the first byte of a
// text, the whole of a number), and after a failure it puts back what the caller had where the
// operation wrote nothing. So whatever an operation forgets to fill reads as empty, never as the
// caller's own bytes.
//
// An output is shown on the result line only once the call wrote it, which for the frames is when
// its operation returned 0; a call that did not write it shows it empty. A written text is read
// no further than its width (Sized), or than a line can show.

// An output number the caller points at: shown as 'T'/'F', or as a number.
struct FlagOutput {
    int* value;
};
struct NumberOutput {
    int* value;
};
inline FlagOutput FlagAt(int* value) { return {value}; }
inline NumberOutput NumberAt(int* value) { return {value}; }

// A text output read no further than `limit` characters, for buffers of a stated width.
struct SizedOutput {
    char* text;
    int limit;
};
inline SizedOutput Sized(char* text, int limit) { return {text, limit}; }

// How far a written output without a width of its own is read: no line shows more.
inline constexpr int kShownOutputMax = static_cast<int>(core::kCallLogBufferSize);

inline void ShowOutput(CallLogLine& line, const char* text, bool written) {
    if (written)
        line.TextCut(text, kShownOutputMax);
    else
        line.Text("");
}
inline void ShowOutput(CallLogLine& line, core::CutText text, bool written) {
    if (written)
        line.TextCut(text.text, text.limit);
    else
        line.Text("");
}
inline void ShowOutput(CallLogLine& line, SizedOutput text, bool written) {
    ShowOutput(line, core::Cut(text.text, text.limit), written);
}
inline void ShowOutput(CallLogLine& line, FlagOutput flag, bool written) {
    if (written)
        line.Flag(flag.value != nullptr ? *flag.value : 0);
    else
        line.Text("");
}
inline void ShowOutput(CallLogLine& line, NumberOutput number, bool written) {
    if (written)
        line.Number(number.value != nullptr ? *number.value : 0);
    else
        line.Text("");
}

// What one output held before the frame blanked it: its first byte, or its number.
class HeldOutput {
public:
    HeldOutput() = default;
    explicit HeldOutput(char* text) : text_(text) {
        if (text_ == nullptr) return;
        held_ = static_cast<unsigned char>(text_[0]);
        text_[0] = '\0';
    }
    explicit HeldOutput(int* number) : number_(number) {
        if (number_ == nullptr) return;
        held_ = *number_;
        *number_ = 0;
    }
    // After a failed call: what the operation did not write is the caller's again.
    void GiveBack() const {
        if (text_ != nullptr && text_[0] == '\0') text_[0] = static_cast<char>(held_);
        if (number_ != nullptr && *number_ == 0) *number_ = held_;
    }

private:
    char* text_ = nullptr;
    int* number_ = nullptr;
    int held_ = 0;
};

inline HeldOutput Hold(char* text) { return HeldOutput(text); }
inline HeldOutput Hold(SizedOutput text) { return HeldOutput(text.text); }
inline HeldOutput Hold(FlagOutput flag) { return HeldOutput(flag.value); }
inline HeldOutput Hold(NumberOutput number) { return HeldOutput(number.value); }
// A text the library itself holds (a masked secret) and a text given as read-only are not the
// call's to blank.
inline HeldOutput Hold(const char*) { return HeldOutput(); }
inline HeldOutput Hold(core::CutText) { return HeldOutput(); }

// The outputs that follow the result on the result line, read when the line is written, that
// is after the operation.
template <class... Values>
struct OutList {
    std::tuple<Values...> values;

    void operator()(CallLogLine& line, bool written) const {
        std::apply([&](const Values&... each) { (ShowOutput(line, each, written), ...); }, values);
    }
    // Blanks every output before the operation; the result is handed to Settle after it.
    std::array<HeldOutput, sizeof...(Values)> Hold() const {
        return std::apply(
            [](const Values&... each) {
                return std::array<HeldOutput, sizeof...(Values)>{api::Hold(each)...};
            },
            values);
    }
};

template <class... Values>
OutList<std::decay_t<Values>...> Outs(const Values&... values) {
    return {std::tuple<std::decay_t<Values>...>(values...)};
}

struct NoResultsT {
    void operator()(CallLogLine&, bool) const {}
};
inline constexpr NoResultsT NoResults{};

// Adds a frame's outputs to its result line: an OutList, or a wrapper's own callable, which
// shows only what the library itself holds.
template <class Results>
void AddResults(const Results& results, CallLogLine& line, bool written) {
    if constexpr (std::is_invocable_v<const Results&, CallLogLine&, bool>)
        results(line, written);
    else
        results(line);
}

// The result line: the result, then the outputs (`written`: the operation wrote them).
template <class Results>
void LogResult(int result, const Results& results, bool written, Style style = Style::Standard) {
    if (!Core().LogsLines()) return;
    CallLogLine line = core::ResultLine(result, style);
    AddResults(results, line, written);
    LogLine(line);
}

// Runs a frame's operation with its outputs held (see HeldOutput): blanked before, the caller's
// again after a failure where the operation wrote nothing. Results other than an OutList (a
// wrapper's own callable) show only what the library holds, and hold nothing.
template <class Results, class Op>
int WithOutputsHeld(const Results& results, Op&& op) {
    if constexpr (requires { results.Hold(); }) {
        const auto held = results.Hold();
        const int r = std::forward<Op>(op)();
        if (r != 0)
            for (const HeldOutput& each : held) each.GiveBack();
        return r;
    } else {
        return std::forward<Op>(op)();
    }
}

// Every entry point runs inside this: the call's start tick is taken first, so that the duration
// a call logs is its own whichever frame it follows (a call that never reaches BeginCall would
// otherwise log the time since an earlier call, or since the machine started); the refusal an
// earlier call left is set aside, so that only this call's shows after its result line; and an
// escaping exception (memory exhausted) becomes result 1.
template <class Fn>
int Guarded(Fn&& fn) noexcept {
    try {
        session::InterfaceCore& c = Core();
        c.MarkCallStart();
        core::LastArgumentRefusal() = {};
        RefusalsAtCallStart() = c.lastError.refusalsStored;
        return std::forward<Fn>(fn)();
    } catch (...) {
        return 1;
    }
}

// Frames A and B: name, arguments, BeginCall(need), operation and ReleaseCall when it passed,
// result line, EndCall. `results` adds the outputs to the result line.
template <class ArgsT, class Op, class Results = NoResultsT>
int RunFrameAB(const char* name, const ArgsT& args, int needPrinter, Op&& op,
               const Results& results = {}, Style resultStyle = Style::Standard) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        LogArgs(args);
        int r = c.BeginCall(needPrinter);
        if (r == 0) {
            r = WithOutputsHeld(results, op);
            c.ReleaseCall();
        }
        LogResult(r, results, r == 0, resultStyle);
        c.EndCall(r);
        return r;
    });
}

// Frame C: the entry points of the second command set. Frame A, except that a printer speaking
// the native set gets result 1 before any command is built or sent, and without ReleaseCall.
template <class ArgsT, class Op, class Results = NoResultsT>
int RunFrameC(const char* name, const ArgsT& args, Op&& op, const Results& results = {},
              bool withEndCall = true) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        LogArgs(args);
        int r = c.BeginCall(1);
        if (r == 0) r = c.UsesNativeProtocol();
        if (r == 0) {
            r = WithOutputsHeld(results, op);
            c.ReleaseCall();
        }
        LogResult(r, results, r == 0);
        if (withEndCall) c.EndCall(r);
        return r;
    });
}

// The numbers a second-set entry point reads from its decimal texts, read before its operation
// runs. Each text comes with its place in the entry point's list, which the parameter-error word
// names. The leading digits are what counts ("12abc" is 12, as callers have always had it); a
// text that stands for no number of the field (no leading digit, a '|', beyond 32 bits, negative
// other than the -1 of an empty field, or leading digits followed by ',' or '.' and a digit:
// "18,00" is no number, as its decimals would be lost) refuses the whole call as a parameter error,
// with nothing sent: it is never cut or held to a bound and sent as another amount.
struct NumberText {
    int argument;
    const char* text;
};
class Numbers {
public:
    static constexpr std::size_t kMost = 6;
    static constexpr core::NumberRange kSecondSetRange{INT32_MAX, /*minusOneIsEmpty=*/true};

    explicit Numbers(std::initializer_list<NumberText> texts) {
        session::InterfaceCore& c = Core();
        c.validator.Reset();
        std::size_t i = 0;
        for (const NumberText& t : texts) {
            if (i == kMost ||
                c.validator.CheckNumber(t.argument, t.text, kSecondSetRange, values_[i++]) != 0) {
                c.Refuse(c.validator.Refused());
                refused_ = true;
                return;
            }
        }
    }
    // The call is refused; its parameter-error word is stored.
    bool Refused() const { return refused_; }
    // The i-th number, in the order given.
    int operator[](std::size_t i) const { return values_[i]; }

private:
    std::array<int32_t, kMost> values_{};
    bool refused_ = false;
};

// Frame D: frame A with a preparation run after BeginCall (the decimal places that the item and
// adjustment entry points fetch first); when it fails its result is the call's and the operation
// does not run.
template <class ArgsT, class Prepare, class Op>
int RunFrameD(const char* name, const ArgsT& args, Prepare&& prepare, Op&& op) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        LogArgs(args);
        int r = c.BeginCall(1);
        if (r == 0) {
            r = prepare();
            if (r == 0) r = op();
            c.ReleaseCall();
        }
        LogResult(r, NoResults, false);
        c.EndCall(r);
        return r;
    });
}

// Frame E: logged, no BeginCall/ReleaseCall; `withEndCall` false for the few that skip it.
template <class ArgsT, class Op, class Results = NoResultsT>
int RunFrameE(const char* name, const ArgsT& args, Op&& op, const Results& results = {},
              bool withEndCall = true) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        LogArgs(args);
        int r = WithOutputsHeld(results, op);
        LogResult(r, results, r == 0);
        if (withEndCall) c.EndCall(r);
        return r;
    });
}

// Frame F0/F1: nothing is logged when BeginCall fails.
template <class ArgsT, class Op, class Results = NoResultsT>
int RunFrameF(const char* name, const ArgsT& args, int needPrinter, Op&& op,
              const Results& results = {}) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(needPrinter);
        if (r != 0) return r;
        LogName(name);
        LogArgs(args);
        r = WithOutputsHeld(results, op);
        LogResult(r, results, r == 0);
        c.EndCall(r);
        c.ReleaseCall();
        return r;
    });
}

// Frame G: not logged; the operation runs only inside the printer frame.
template <class Op>
int RunFrameG(Op&& op) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(1);
        if (r != 0) return r;
        r = op();
        c.ReleaseCall();
        return r;
    });
}

// The image-scanner, symbol-reader and firmware-transfer entry points leave nothing in the day
// log, whatever the level and whatever the result: what they carry is bulk data (scanned image
// pieces, symbols of up to 300 KB, the firmware image) that would fill the log and that nobody
// reads there. Everything the call would write is silenced while it runs: the frame dumps of the
// printer link and of the reader's own port, and whatever the printer frame logs for it.
template <class Op>
int RunUnlogged(Op&& op) {
    return Guarded([&] {
        core::DailyLog::Silence silence(Core().log);
        return op();
    });
}

// The "C" locale around an operation of the memory-file entry points, when SetLocaleParcial asks
// for it; the environment's locale again afterwards.
template <class Op>
int InCLocale(Op&& op) {
    const bool partial = Core().config.SetLocaleParcial != 0;
    if (partial) setlocale(LC_ALL, "C");
    const int r = op();
    if (partial) setlocale(LC_ALL, "");
    return r;
}

}  // namespace api
