#include "filejobs/saved_journal_files.h"

#include "core/printer_text.h"
#include "platform/fs.h"
#include "salesjournal/journal_generator.h"
#include "salesjournal/sales_journal.h"

namespace jobs {

namespace {

// The copy's own folder below the work folder: its seal, lock and outputs stay apart from the
// live journal's.
constexpr const char* kCopyFolder = "saved_journal";

}  // namespace

int GenerateFromSavedJournal(const DataFileJobRecord& record, const SavedJournalContext& context,
                             SalesJournalFiles& written, std::string* why) {
    written = {};
    auto fail = [&](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return 1;
    };
    const std::string folder =
        platform::JoinPath(record.folders.szTempFilesTavroPrinterPath, kCopyFolder);
    if (!platform::MakeDirectories(folder)) return fail("cannot make the folder " + folder);
    const std::string copy = platform::JoinPath(folder, journal::kJournalFileName);
    const std::string seal = platform::JoinPath(folder, journal::kSealFileName);
    // A seal of an earlier copy must not vouch for this one.
    platform::RemoveFile(seal);
    if (core::CopyFileStreams(record.mfdPath, copy) != 1) {
        return fail("cannot copy the saved journal " + record.mfdPath);
    }

    int result = 0;
    {
        SalesJournal journal;
        journal.SetPaths(folder, folder, folder, journal::kJournalFileName);
        journal.LoadDayCountersFromHeader();
        JournalFileGenerator generator(journal);
        generator.SetGenerationClass(context.generationClass);
        generator.SetIssDiscountFlag(context.issDiscount ? 1 : 0);
        generator.SetSintegraData(context.sintegra);
        result =
            generator.GenerateFiles(record.mfPath, record.cotepeKind != 0, record.pafOutput != 0,
                                    (record.sintegraSpedMask & 0xFF) != 0, false, false);
        if (result == 0) {
            written.cotepe = generator.KeptCotepeName();
            written.paf = generator.KeptPafName();
            written.sintegra = generator.KeptSintegraName();
        } else if (why != nullptr) {
            *why = generator.LastError();
        }
    }
    // The copy and what its journal kept beside it go; the outputs stay for the job to rename.
    for (const std::string& leftover : {copy, seal, copy + ".lck", copy + ".redo"}) {
        if (platform::PathExists(leftover)) platform::RemoveFile(leftover);
    }
    return result == 0 ? 0 : 1;
}

}  // namespace jobs
