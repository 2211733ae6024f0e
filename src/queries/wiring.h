#pragma once
// Puts the queries behind the session's own printer steps: the status query of the connection
// steps (after a probe, while arming the work-around), and the first printer call's serial number,
// line spacing and automatic reduction Z.

#include "session/interface_core.h"

namespace queries {

void WireQueries(session::InterfaceCore& session);

}  // namespace queries
