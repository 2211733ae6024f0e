#pragma once
// The process's sales journal, built at load in process_objects.cpp after the session, so that
// the document operations, the post-reduction job and the data-file job share one journal.

#include "jobs/sales_journal.h"

namespace api {
jobs::SalesJournal& SalesJournalObject();
}  // namespace api
