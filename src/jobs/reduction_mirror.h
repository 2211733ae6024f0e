#pragma once
// The text mirror of one reduction Z, from which the last-reduction record is rebuilt when its
// file is missing: the detail-tape range image of the reduction's own COO, decoded into the
// document mirror ("<base>_ESP.txt") with only the reduction-Z kind let through. This is the
// data-file job's run for a COO range given..given with the mirror output alone; the job's own
// entry point, once it exists, takes this place in the session's seam.

#include <string>

#include "session/interface_core.h"

namespace jobs {

// 0 when "<outputBase>_ESP.txt" holds the mirror of the range; 1 when the download or the decoding
// failed (the previous mirror stays; the range image is removed either way).
int WriteReductionMirror(session::InterfaceCore& core, const std::string& coo,
                         const std::string& outputBase);

// Puts WriteReductionMirror into the session's seam.
void WireReductionMirror(session::InterfaceCore& core);

}  // namespace jobs
