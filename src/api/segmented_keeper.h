#pragma once
// The process's segmented detail-tape keeper, put into the session's seams at load.

#include "filejobs/spread_backup.h"

namespace api {

jobs::SpreadBackup& SegmentedKeeper();
// Attaches the keeper to the session (the switch as the configuration has it) and wires it.
void WireSegmentedKeeper();

}  // namespace api
