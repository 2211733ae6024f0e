#pragma once
// The data-file job: the tax files of a range (Ato COTEPE, PAF-ECF, SINTEGRA, SPED, the XML export
// and the document mirror) from the printer's two memories, downloaded now or given as image
// files. Each run validates the request, gets the images, reads them through the readers of
// their generations into one report multiplexer and signs what must be signed.
//
// A run's files appear together or not at all, also across a kill: the multiplexer writes them
// under a base of its own beside the caller's, they are signed there, and only when every set of
// the run succeeded are they put onto their names together (platform::PublishFileSet: every name
// checked, the set recorded, then renamed; the next run there finishes a set a kill cut short).
// A failed run removes what it wrote and leaves the files of an earlier run as they were.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "detailtape/tax_rate_table.h"
#include "images/image_header.h"
#include "session/interface_core.h"
#include "taxfiles/tax_records.h"

namespace jobs {

// One run of the job; made zeroed by the entry-point operation and dropped at its end.
struct DataFileJobRecord {
    uint8_t needMf = 0;
    uint8_t needMfd = 0;
    // The detail-tape file is a whole-memory dump, converted before it is decoded.
    uint8_t wholeDump = 0;
    uint8_t pafOutput = 0;
    // The images are files the caller named: nothing is downloaded.
    uint8_t filesGiven = 0;
    int32_t blockCapability = 0;
    // 0 dates, 1 reduction counters, 2 COO numbers, 3 the whole memory (made dates by validation).
    int32_t rangeKind = 0;
    int32_t cotepeKind = 0;
    int32_t espXmlMask = 0;
    int32_t sintegraSpedMask = 0;
    int32_t firstNumber = 0;
    int32_t lastNumber = 0;
    std::string firmwareBuild;
    std::string firstText;
    std::string lastText;
    std::string counters;    // fourteen counters "%06d"
    std::string grandTotal;  // 18 digits
    std::string dateTime;    // DDMMYYYYhhmmss
    std::string mfPath;
    std::string mfdPath;
    std::string outputBase;
    images::ImageHeaderInfo mfHeader;
    images::ImageHeaderInfo mfdHeader;
    core::DataFolderPaths folders;
    // The first download of a run: the detail tape is read by range whatever the estimate says.
    uint8_t firstAttempt = 0;
    // Nine-digit counters and the long COTEPE layouts (a caller's kind of 20 or more).
    int32_t extended = 0;
    // The fiscal-memory image at mfPath was downloaded by this run (not left by an earlier one).
    uint8_t mfDownloaded = 0;
    // The image at mfPath / mfdPath is the printer's own reading of the range, downloaded by this
    // run: it holds the range and nothing else. Images the caller names, whole memories and dumps
    // hold more, and the range is applied to their records.
    uint8_t mfCutToRange = 0;
    uint8_t mfdCutToRange = 0;
    // What the printer said of itself and of its owner at the download, for a run that reads no
    // fiscal memory (which names them itself): the owner's CNPJ and IE, the model and the basic
    // software reach every file. Empty until read.
    taxfiles::EcfIdentification printer;
    taxfiles::CurrentUserValues printerUser;
    // The printer's tax table, for a generation-1/2 tape read without the fiscal memory: the
    // journal names a rate by its place in it. Empty until read.
    detailtape::TaxRateTable printerRates;
    // The printer's last reduction Z, for a generation-1/2 tape read without the fiscal memory:
    // its journal keeps no grand total at a reduction. COO 0 until read.
    taxfiles::ReductionGrandTotal printerLastReduction;
};

// The parameter-error words of the job.
namespace datafilejob {
inline constexpr int kFirstDateInvalid = 0x0201;
inline constexpr int kLastDateInvalid = 0x0202;  // also a printer build of 114 or lower
inline constexpr int kFirstTextEmpty = 0x0601;
inline constexpr int kLastTextEmpty = 0x0602;
inline constexpr int kLastBelowFirst = 0x0700;
inline constexpr int kRangeKindInvalid = 0x0803;
inline constexpr int kCotepeKindInvalid = 0x0805;
inline constexpr int kOutputUnusable = 0x0807;
inline constexpr int kOutputNotForRange = 0x0903;
inline constexpr int kImageNotUsable = 0x0B08;
inline constexpr int kDownloadedTapeUnreadable = 0x0B09;
inline constexpr int kFirstNumberInvalid = 0x0C01;
inline constexpr int kLastNumberInvalid = 0x0C02;
// What the day log says of each word above (none of them names an argument); nullptr for a word
// that is not the job's.
const char* RefusalReason(int word);
// The last day a range may reach (days since 2000-01-01: 01/01/2038).
inline constexpr int kLastDayNumber = 13880;
// The mirror's text for a period without movement.
inline constexpr const char* kNoMovementText =
    "-----N\xE3o existe movimento para o per\xEDodo solicitado.-----";
}  // namespace datafilejob

// The cost of reading the detail tape: a range of n documents against the whole memory, whose
// journal-memory statistic (the second value) is s; the dump is taken when it costs less.
struct DownloadCosts {
    int64_t ranged = 0;
    int64_t wholeDump = 0;
    bool DumpIsCheaper() const { return wholeDump < ranged; }
};
DownloadCosts EstimateDownloadCosts(bool overSerial, int firmware, int64_t documents,
                                    int64_t statistic);

// The tax files of a detail tape that is the library's sales journal: the journal itself writes
// them. Given the run, the COTEPE and PAF-ECF files it wrote (to be renamed to the run's names)
// come back, and SINTEGRA's when it wrote one; 0 on success.
struct SalesJournalFiles {
    std::string cotepe;
    std::string paf;
    std::string sintegra;
};
using SalesJournalGenerator =
    std::function<int(const DataFileJobRecord& record, SalesJournalFiles& written)>;

class DataFileJob {
public:
    // Without a generator a saved sales journal given as the detail tape is refused (0x0202).
    explicit DataFileJob(session::InterfaceCore& session, SalesJournalGenerator salesJournal = {})
        : session_(session), salesJournal_(std::move(salesJournal)) {}

    // InterfaceCore::RunDataFileJob: download both memories as needed, then process. progress may
    // be null.
    int RunDataFileJob(const char* first, const char* last, int rangeKind, int espXmlMask,
                       int cotepeKind, int sintegraSpedMask, const char* outputBase,
                       char* progress);
    // InterfaceCore::GetDataFiles: the same from two image files; no printer is needed.
    int GetDataFiles(const char* first, const char* last, int rangeKind, int espXmlMask,
                     int cotepeKind, int sintegraSpedMask, const char* outputBase,
                     const char* mfPath, const char* mfdPath);
    // InterfaceCore::GetBinaryFiles: the memories into the named files (an empty or null path
    // leaves that memory out), not processed.
    int GetBinaryFiles(const char* first, const char* last, int rangeKind, const char* mfPath,
                       const char* mfdPath);

    // The steps.
    int ValidateDataFileJob(DataFileJobRecord& record);
    int DownloadMemoryImages(DataFileJobRecord& record, char* progress, const std::string& tag);
    int ProcessMemoryImages(DataFileJobRecord& record);
    // With an empty key text the file gets the EAD line; any other key text gives 1.
    int SignOutputFile(const std::string& path, const std::string& keyText);

private:
    int ParameterError(int word);
    int Failed(const std::string& line);
    void FillRecord(DataFileJobRecord& record, const char* first, const char* last, int rangeKind,
                    int espXmlMask, int cotepeKind, int sintegraSpedMask, const char* outputBase);
    int ValidateGivenFiles(DataFileJobRecord& record);
    // An image the caller gave is refused: the day log names it and says why; the parameter
    // word of an unusable image.
    int ImageRefused(const char* memory, const std::string& path, const char* why);
    int ValidateRange(DataFileJobRecord& record);
    // The second command set: the range's image (68), read as the job's detail tape.
    int DownloadDkrEcfDetailTape(DataFileJobRecord& record, char* progress);
    // GetBinaryFiles on the second command set: each named memory by its image command, with the
    // range as the caller gave it (the record before the validation).
    int GetDkrEcfBinaryFiles(const DataFileJobRecord& asked, const char* mfPath,
                             const char* mfdPath);
    int DownloadDetailTape(DataFileJobRecord& record, int firmware, char* progress,
                           const std::string& tag);
    int CountRangeDocuments(DataFileJobRecord& record, int firmware, int64_t& documents);
    int ProcessFromSalesJournal(DataFileJobRecord& record);
    // One set of files, written and signed under a base of its own beside the caller's.
    struct StagedSet {
        std::string finalBase;
        std::string stagingBase;
    };
    // Processes and signs one set of files under a staging base beside the record's output base;
    // noMovement rewrites the mirror first. A failure removes what it wrote.
    int StageSet(DataFileJobRecord& record, bool noMovement, StagedSet& set);
    // The "_Ampliado" set after the first one in `sets` (needMfd: whether it reads the tape).
    int StageExtendedSet(const DataFileJobRecord& first, uint8_t needMfd,
                         std::vector<StagedSet>& sets);
    // Puts the staged sets onto their names together (see platform::PublishFileSet).
    int PublishSets(const std::vector<StagedSet>& sets);
    static void DropSets(const std::vector<StagedSet>& sets);
    int SignSet(const DataFileJobRecord& record, const std::string& stagingBase);
    // The second download of a failed run: the current document by COO.
    int SecondAttempt(DataFileJobRecord& record, char* progress, bool& noMovement);

    session::InterfaceCore& session_;
    SalesJournalGenerator salesJournal_;
};

}  // namespace jobs
