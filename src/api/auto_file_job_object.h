#pragma once
// The process's post-reduction file job, built at load in process_objects.cpp on the process's
// sales journal: the reduction Z runs it, the day opening asks it for an earlier day's files, and
// the configuration entry points give its generator the SINTEGRA and PAF-ECF identification.

#include "filejobs/auto_file_job.h"

namespace api {
jobs::AutoFileJob& AutoFileJobObject();
// The day opening that finds an earlier day in the journal: that day's files first; then the next
// call prepares the journal for the connected printer again. 0, or the failure that stops the
// opening.
int GeneratePendingJournalDay();
}  // namespace api
