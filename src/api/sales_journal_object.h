#pragma once
// The process's sales journal, built at load in process_objects.cpp after the session, so that
// the document operations, the post-reduction job and the data-file job share one journal; and
// its wiring into the session's seams, whose generatePendingDay the day-file job fills.

#include "salesjournal/journal_wiring.h"
#include "salesjournal/sales_journal.h"

namespace api {
jobs::SalesJournal& SalesJournalObject();
jobs::SalesJournalWiring& SalesJournalWiringObject();
}  // namespace api
