#pragma once
// Printer status queries. The first family of operations to live outside the session: each
// family is one class over the session, built where it is needed (it holds nothing but the
// session), so InterfaceCore stays the shared state and the call frame.

#include <string>

#include "session/interface_core.h"

namespace queries {

class StatusQueries {
public:
    explicit StatusQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetPrinterStatus: the status query behind the port entry points. Native: the
    // status command 0001; DKR/ECF: the status bytes of the data query (1, 1), which the status
    // mapping turns into the native words. Either way the outcome is stored as the last result,
    // and StatusText is the five words of the last-error record, "%04X" each.
    int GetPrinterStatus(std::string& statusText);

private:
    session::InterfaceCore& session_;
};

// Puts the status query behind the connection steps that read the printer's status (after a
// probe, while arming the work-around).
void WireStatusQueries(session::InterfaceCore& session);

}  // namespace queries
