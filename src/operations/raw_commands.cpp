// Commands written by the application as one text line.

#include "operations/raw_commands.h"

#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

int RawCommands::SendRawCommandWithStatus(const std::string& line, std::string* status,
                                          std::string* reply) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(s, "SendRawCommandWithStatus");
    const printerlink::CommandParams params{0, {line}};
    printerlink::CommandReply answer;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeMechanicsGroup,
                                              catalogue::kNativeRawLineWithReply, params, answer);
    const core::LastErrorRecord& e = s.lastError;
    if (status != nullptr) {
        *status = queries::Format("%04x%04x%04x%04x%04x", e.parameterError & 0xFFFF,
                                  e.libraryResult & 0xFFFF, e.printerStatus & 0xFFFF,
                                  e.fiscalStatus & 0xFFFF, e.returnCode & 0xFFFF);
    }
    if (run != 0 || answer.returnCode != 0) return queries::kResultFailed;
    if (reply != nullptr) *reply = queries::FromPrinterCodePage(queries::Slot(answer, 0));
    return 0;
}

}  // namespace operations
