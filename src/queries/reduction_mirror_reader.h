#pragma once
// The last-reduction record read back from the text mirror of a reduction Z ("_ESP.txt": the
// document as the printer printed it, headed by its "COO:" line). Labels are found anywhere in a
// line and values taken at fixed columns, section by section: the counters and the day's totals,
// the ICMS rows, the ISSQN rows, the non-fiscal totalisers, the non-fiscal totals, then the
// reduction's own date, time and the printer's serial number. The mirror has no first counter of
// the fiscal day ("000000"), and a label it does not carry leaves its field empty.

#include <string_view>

#include "session/last_reduction_record.h"

namespace queries {

// Longest mirror line read (longer lines go on as the next one).
inline constexpr size_t kMirrorLineMax = 63;

// Fills the record (emptied first) from the mirror text. True when the text holds the heading of
// a reduction Z; the fields of labels not found stay empty (the ISSQN cancellation, discount and
// increase totals become zeros, and the fixed ISSQN rows are put after the ICMS ones when the
// mirror lists none).
bool ReadReductionMirror(std::string_view text, session::LastReductionRecord& record);

}  // namespace queries
