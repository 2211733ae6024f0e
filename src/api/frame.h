#pragma once
// The shapes every exported entry point follows around its one operation: the call-log lines,
// the call frame of InterfaceCore, and a guard so that nothing ever unwinds into the host.

#include <string>
#include <utility>

#include "InterfaceTavro.h"
#include "core/call_log.h"
#include "session/interface_core.h"

namespace api {

using core::CallLogLine;
using Style = core::CallLogLine::Style;

// The process-wide objects built at load.
session::InterfaceCore& Core();

inline void LogName(const char* name) { Core().Log(std::string("HLI ") + name); }
inline void LogLine(const CallLogLine& line) { Core().Log(line.Str()); }

// Runs fn; an escaping exception (memory exhausted) becomes result 1.
template <class Fn>
int Guarded(Fn&& fn) noexcept {
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        return 1;
    }
}

// Frames A and B: name, arguments, BeginCall(need), operation and ReleaseCall when it passed,
// result line, EndCall. `args` may be null (no inputs); `results` adds the outputs to the result
// line.
template <class Op, class Results>
int RunFrameAB(const char* name, const CallLogLine* args, int needPrinter, Op&& op, Results&& results,
               Style resultStyle = Style::Standard) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        if (args) LogLine(*args);
        int r = c.BeginCall(needPrinter);
        if (r == 0) {
            r = op();
            c.ReleaseCall();
        }
        CallLogLine res = core::ResultLine(r, resultStyle);
        results(res);
        LogLine(res);
        c.EndCall(r);
        return r;
    });
}

// Frame E: logged, no BeginCall/ReleaseCall; `withEndCall` false for the few that skip it.
template <class Op, class Results>
int RunFrameE(const char* name, const CallLogLine* args, Op&& op, Results&& results, bool withEndCall = true) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        LogName(name);
        if (args) LogLine(*args);
        int r = op();
        CallLogLine res = core::ResultLine(r);
        results(res);
        LogLine(res);
        if (withEndCall) c.EndCall(r);
        return r;
    });
}

// Frame F0/F1: nothing is logged when BeginCall fails.
template <class Op, class Results>
int RunFrameF(const char* name, const CallLogLine* args, int needPrinter, Op&& op, Results&& results) {
    return Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(needPrinter);
        if (r != 0) return r;
        LogName(name);
        if (args) LogLine(*args);
        r = op();
        CallLogLine res = core::ResultLine(r);
        results(res);
        LogLine(res);
        c.EndCall(r);
        c.ReleaseCall();
        return r;
    });
}

inline void NoResults(CallLogLine&) {}

}  // namespace api
