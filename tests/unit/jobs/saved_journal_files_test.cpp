// The data-file job's step for a saved sales journal: the files come from a private copy, the
// caller's journal stays as it was, and a run that cannot make its files leaves none.

#include "filejobs/saved_journal_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "unit/jobs/journal_day_fixture.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace {

using journalday::JournalDay;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

// Writes one journal day with its fiscal-memory image, then runs the generator twice: once with
// the image path and once with it left empty. Both runs must leave the saved file and its
// companion unchanged. Neither may leave an archive in the printer folder or a copy in the job's
// work folder.
TEST(SavedJournalFiles, TheFilesComeFromACopyAndTheSavedJournalStaysAsItWas) {
    // result is the expected return of GenerateFromSavedJournal: 0 when the files are made, 1 when
    // the day is incomplete.
    struct Case {
        const char* name;
        bool withImage;
        int result;
    } cases[] = {{"with the fiscal memory", true, 0},
                 {"without the fiscal-memory image the day is incomplete", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        day.Write();
        // The image is written in both cases, so the second case fails only because the record
        // carries an empty image path.
        day.WriteImage();
        const std::string saved = day.Work() + "temp_ctp.dat";
        // Byte-for-byte snapshots taken before the run, so any write through the saved path shows
        // up in the comparisons after it.
        const std::string before = FileContent(saved);
        const std::string sealBefore = FileContent(day.Work() + "temp_jornal_info.dat");

        jobs::DataFileJobRecord record;
        record.mfdPath = saved;
        record.mfPath = c.withImage ? day.Image() : "";
        record.cotepeKind = 1;
        record.pafOutput = 1;
        record.sintegraSpedMask = 0x0F;
        // The job's work folder; the private copy lands under saved_journal/ below it, and that
        // copy must be gone once the call returns.
        record.folders.szTempFilesTavroPrinterPath = day.dir.Path() + "/job-work/";
        jobs::SalesJournalFiles written;
        std::string why;
        // why receives the failure text and is streamed into the message, so a mismatched result
        // shows the reason.
        EXPECT_EQ(jobs::GenerateFromSavedJournal(record, {}, written, &why), c.result) << why;

        EXPECT_EQ(FileContent(saved), before);
        EXPECT_EQ(FileContent(day.Work() + "temp_jornal_info.dat"), sealBefore);
        // Checked in both cases, so even a successful run leaves no archive in the printer folder.
        EXPECT_FALSE(platform::PathExists(day.Printer() + "TVDAT1234565F.zip"));
        EXPECT_FALSE(platform::PathExists(record.folders.szTempFilesTavroPrinterPath +
                                          "saved_journal/temp_ctp.dat"));
        if (c.result == 0) {
            ASSERT_TRUE(platform::IsRegularFile(written.cotepe));
            // The fixture's journal yields exactly two E14 records in the written COTEPE file.
            EXPECT_EQ(RecordsOfType(ReadRecords(written.cotepe), "E14").size(), 2u);
            EXPECT_TRUE(platform::IsRegularFile(written.paf));
            EXPECT_TRUE(platform::IsRegularFile(written.sintegra));
        } else {
            // On failure all three output paths stay empty, so the caller is handed no names of
            // files that were not made.
            EXPECT_TRUE(written.cotepe.empty());
            EXPECT_TRUE(written.paf.empty());
            EXPECT_TRUE(written.sintegra.empty());
        }
    }
}

}  // namespace
