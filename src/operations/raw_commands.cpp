// Commands written by the application as one text line.

#include "operations/raw_commands.h"

#include "core/argument_validator.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

namespace {

// A null line or output is refused before anything is sent, with the result the builder gives a
// missing block, and named: the line is argument 1, the reply text `reply`.
int RefuseMissing(session::InterfaceCore& s, const char* line, int reply) {
    s.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, line == nullptr ? 1 : reply),
             printerlink::ToResult(printerlink::status::kNullData));
    return queries::kResultFailed;
}

}  // namespace

int RawCommands::SendLine(const std::string& line, int32_t variant) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(
            s, variant == 0 ? "SendRawCommand" : "SendRawBinaryCommand");
    const printerlink::CommandParams params{variant, {line}};
    printerlink::CommandReply answer;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeMechanicsGroup,
                                              catalogue::kNativeRawLine, params, answer);
    return queries::NativeOutcome(run, answer, false);
}

int RawCommands::SendRawCommand(const char* line) {
    if (line == nullptr) return RefuseMissing(session_, line, 0);
    return SendLine(line, 0);
}

int RawCommands::SendRawBinaryCommand(const char* line) {
    if (line == nullptr) return RefuseMissing(session_, line, 0);
    return SendLine(line, 1);
}

int RawCommands::SendLineWithReply(const std::string& line, std::string* reply) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(s, "SendRawCommandWithReply");
    const printerlink::CommandParams params{0, {line}};
    printerlink::CommandReply answer;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeMechanicsGroup,
                                              catalogue::kNativeRawLineWithReply, params, answer);
    if (queries::NativeOutcome(run, answer, false) != 0) return queries::kResultFailed;
    if (reply != nullptr) *reply = queries::FromPrinterCodePage(queries::Slot(answer, 0));
    return 0;
}

int RawCommands::SendRawCommandWithReply(const char* line, std::string* reply) {
    if (line == nullptr || reply == nullptr) return RefuseMissing(session_, line, 2);
    std::string translated = line;
    session_.codePage.Translate(translated);
    return SendLineWithReply(translated, reply);
}

void RawCommands::WriteStatusText(std::string* status) const {
    if (status == nullptr) return;
    const core::LastErrorRecord& e = session_.lastError;
    *status =
        queries::Format("%04x%04x%04x%04x%04x", e.parameterError & 0xFFFF, e.libraryResult & 0xFFFF,
                        e.printerStatus & 0xFFFF, e.fiscalStatus & 0xFFFF, e.returnCode & 0xFFFF);
}

int RawCommands::SendRawCommandWithStatus(const char* line, std::string* status,
                                          std::string* reply) {
    // Without a reply buffer the command is refused unsent, as the reply form refuses it; the
    // status text still tells the caller why.
    const int r = line == nullptr || reply == nullptr ? RefuseMissing(session_, line, 3)
                                                      : SendLineWithReply(line, reply);
    WriteStatusText(status);
    return r;
}

}  // namespace operations
