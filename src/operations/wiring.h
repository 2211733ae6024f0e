#pragma once
// Puts the document operations that the session's own steps and other families run into their
// seams, once the session exists: settling an interrupted withdrawal, change fund or text at the
// first printer call, the card voucher that a coupon's automatic cancellation clears first, and
// the fiscal-memory readings the day opening prints and the gross sale of older firmware reads, and
// the last-reduction record the reduction Z gathers before its command and writes after it.

#include "session/interface_core.h"

namespace operations {

void WireOperations(session::InterfaceCore& session);

}  // namespace operations
