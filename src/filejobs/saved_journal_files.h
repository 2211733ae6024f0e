#pragma once
// The data-file job's step for a detail tape that is a saved sales journal: the day's tax files
// made by the journal generator from a private copy of that journal, so that neither the caller's
// file nor the process's live journal is written (opening a journal may finish, reseal or move
// it; the generation commits its open document).

#include <string>

#include "filejobs/data_file_job.h"
#include "taxfiles/tax_records.h"

namespace jobs {

// What the generation needs of the printer and the application.
struct SavedJournalContext {
    int generationClass = 2;
    bool issDiscount = false;
    taxfiles::SintegraEstablishment sintegra;
};

// Generates from the saved journal at record.mfdPath with the fiscal-memory image at
// record.mfPath: COTEPE when the COTEPE kind is not 0, PAF-ECF with pafOutput, SINTEGRA with the
// mask's low byte; never the RJ file, never an archive. The files come back in written (in the
// copy's folder, for the job to rename); 0 when every asked-for file was made, else 1 with none.
int GenerateFromSavedJournal(const DataFileJobRecord& record, const SavedJournalContext& context,
                             SalesJournalFiles& written, std::string* why = nullptr);

}  // namespace jobs
