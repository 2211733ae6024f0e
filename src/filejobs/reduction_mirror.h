#pragma once
// The text mirror of one reduction Z, from which the last-reduction record is rebuilt when its
// file is missing: the data-file job run for the reduction's own COO (range kind 2, given..given)
// with the document mirror as its only output, reduction-Z documents only, as
// "<outputBase>_ESP.txt".

#include <string>

#include "session/interface_core.h"

namespace jobs {

// 0 when "<outputBase>_ESP.txt" holds the mirror of the range; the job's result otherwise (its
// outputs are replaced only when complete, so the previous mirror then stays).
int WriteReductionMirror(session::InterfaceCore& core, const std::string& coo,
                         const std::string& outputBase);

// The mirror of the one document of that COO, whatever its kind (the day's first document, whose
// issue time is the fiscal day's opening on printers that do not keep it).
int WriteDocumentMirror(session::InterfaceCore& core, const std::string& coo,
                        const std::string& outputBase);

// Puts WriteReductionMirror and WriteDocumentMirror into the session's seams.
void WireReductionMirror(session::InterfaceCore& core);

}  // namespace jobs
