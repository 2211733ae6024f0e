#include "queries/status_queries.h"

#include <cstdio>

#include "link/command_catalogue.h"

namespace queries {

int StatusQueries::GetPrinterStatus(std::string& statusText) {
    session::InterfaceCore& s = session_;
    printerlink::PrinterCommand& command = s.command;
    int r = 0;
    if (s.connection.UsesNativeProtocol()) {
        printerlink::CommandParams params;
        printerlink::CommandReply reply;
        command.SetGroup(printerlink::catalogue::kNativeQueryGroup);
        command.SetIndex(printerlink::catalogue::kNativeStatus);
        command.SetParams(&params);
        command.SetReply(&reply);
        r = command.Execute();
        s.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    } else {
        printerlink::DkrEcfParams params;
        params.text = {"1", "1"};
        printerlink::DkrEcfReply reply;
        command.SetGroup(printerlink::catalogue::kDkrEcfDataGroup);
        command.SetIndex(printerlink::catalogue::kDkrEcfDataQuery);
        command.SetParams(&params);
        command.SetReply(&reply);
        r = command.ExecuteDkrEcf(printerlink::kDkrEcfContextOther);
        s.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    }
    const core::LastErrorRecord& e = s.lastError;
    char text[32];
    std::snprintf(text, sizeof text, "%04X%04X%04X%04X%04X", e.parameterError & 0xFFFF,
                  e.libraryResult & 0xFFFF, e.printerStatus & 0xFFFF, e.fiscalStatus & 0xFFFF,
                  e.returnCode & 0xFFFF);
    statusText = text;
    return r;
}

void WireStatusQueries(session::InterfaceCore& session) {
    session.SetPrinterStatusQuery([&session](std::string& statusText) {
        return StatusQueries(session).GetPrinterStatus(statusText);
    });
}

}  // namespace queries
