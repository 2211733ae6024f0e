#pragma once
// What the source files of SalesJournal share (sales_journal.cpp, sales_journal_changes.cpp,
// sales_journal_archive.cpp); no other code includes it.

#include <string>

#include "salesjournal/sales_journal_layout.h"

namespace jobs::journal {

// The system's words for an error number (EIO's when none was set).
std::string ErrorText(int error);
// A header field's text, up to its first zero byte.
std::string FieldText(const char* header, Field field);

}  // namespace jobs::journal
