#include "queries/query_support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/code_page.h"

namespace queries {

int RunNativeCommandUnrecorded(session::InterfaceCore& session, int32_t group, int32_t index,
                               const printerlink::CommandParams& params,
                               printerlink::CommandReply& reply) {
    printerlink::PrinterCommand& command = session.command;
    command.SetGroup(group);
    command.SetIndex(index);
    command.SetParams(&params);
    command.SetReply(&reply);
    return command.Execute();
}

int RunNativeCommand(session::InterfaceCore& session, int32_t group, int32_t index,
                     const printerlink::CommandParams& params, printerlink::CommandReply& reply) {
    const int r = RunNativeCommandUnrecorded(session, group, index, params, reply);
    session.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    return r;
}

int RunDkrEcfCommand(session::InterfaceCore& session, int32_t group, int32_t index,
                     const printerlink::DkrEcfParams& params, printerlink::DkrEcfReply& reply,
                     int32_t context) {
    printerlink::PrinterCommand& command = session.command;
    command.SetGroup(group);
    command.SetIndex(index);
    command.SetParams(&params);
    command.SetReply(&reply);
    const int r = command.ExecuteDkrEcf(context);
    session.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    return r;
}

int NativeOutcome(int runResult, const printerlink::CommandReply& reply, bool printingErrorPasses) {
    if (runResult == kResultPrintingError && printingErrorPasses) return kResultPrintingError;
    if (runResult != 0 || reply.returnCode != 0) return kResultFailed;
    return 0;
}

int RequireOutputs(session::InterfaceCore& session, std::initializer_list<const void*> outputs) {
    int number = 1;
    for (const void* output : outputs) {
        if (output == nullptr) {
            session.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, number));
            return kResultFailed;
        }
        ++number;
    }
    return 0;
}

int DkrEcfBranchMissing(session::InterfaceCore& session, const char* operation) {
    session.Log(std::string("DKR/ECF: ") + operation +
                " nao disponivel neste conjunto de comandos");
    session.SetLastError(0, kResultFailed, 0, 0, kReturnCodeNotSupported);
    session.dkrEcfRefusedAtRun = session.command.DkrEcfRuns();
    return kResultFailed;
}

int ReplyOutOfShape(session::InterfaceCore& session, const char* operation) {
    session.Log(std::string(operation) + ": resposta da impressora fora do formato esperado");
    session.SetLastError(0, kResultFailed, 0, 0, 0);
    return kResultFailed;
}

int RequireSlots(session::InterfaceCore& session, const printerlink::CommandReply& reply,
                 size_t count, const char* operation) {
    if (reply.slots.size() >= count) return 0;
    return ReplyOutOfShape(session, operation);
}

std::string RightAligned(std::string_view text, size_t width) {
    text = text.substr(0, width);
    std::string out(width - text.size(), ' ');
    out.append(text);
    return out;
}

std::string LeftAligned(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string ZeroPadded(std::string_view text, size_t width) {
    std::string out(text.size() < width ? width - text.size() : 0, '0');
    out.append(text);
    return out;
}

const std::string& Slot(const printerlink::CommandReply& reply, size_t index) {
    static const std::string kEmpty;
    return index < reply.slots.size() ? reply.slots[index] : kEmpty;
}

int ReadCallerNumber(session::InterfaceCore& session, int argumentNumber, const char* text,
                     int32_t maximum, int32_t& number) {
    const core::NumberRange range{maximum, /*minusOneIsEmpty=*/false};
    if (session.validator.CheckNumber(argumentNumber, text, range, number) == 0) return 0;
    session.Refuse(session.validator.Refused());
    return kResultFailed;
}

long DecimalValue(std::string_view text) {
    // A 32-bit conversion on every system, as the printer's numbers are read on 32-bit Windows: a
    // value beyond it stops at the bound (a 64-bit long would wrap when cut to 32 bits).
    const std::string copy(text);
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    return static_cast<long>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

int64_t DecimalValue64(std::string_view text) {
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

bool AppendMoney(std::string& out, std::string_view text, size_t width) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%0*lld", static_cast<int>(width),
                                static_cast<long long>(DecimalValue64(text)));
    if (n < 0 || static_cast<size_t>(n) > width) return false;
    out.append(buffer, static_cast<size_t>(n));
    return true;
}

std::string FromPrinterCodePage(std::string text) {
    core::CodePageTable back;
    back.SetKinds(core::CodePageTable::kPrinterCp850, core::CodePageTable::kHostAnsi);
    back.Translate(text);
    return text;
}

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                      : sizeof buffer - 1);
}

}  // namespace queries
