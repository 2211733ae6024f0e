#pragma once
// The file job after a reduction Z (InterfaceCore::RunAutoFileJob) and its twin at the day
// opening that finds an earlier day still in the sales journal: while a fiscal-file programme is
// on (CAT52, PAFECF, SINTEGRA, RJ_SSER_16), close the day in the journal, fetch the fiscal memory
// written since the last download, generate the day's tax files, sign the RJ file, mail the COTEPE
// file through the sibling e-mail library and copy it to the network folder. Every step is told
// to the day log; the e-mail settings never are.
//
// The e-mail library is loaded only from the folder of our own module, never by a bare name (the
// system's search path) nor from the current folder.

#include <functional>
#include <string>

#include "core/config_store.h"
#include "core/data_folders.h"
#include "jobs/journal_generator.h"
#include "jobs/sales_journal.h"
#include "platform/host.h"

namespace session {
class InterfaceCore;
}

namespace jobs {

// The texts of the last reduction Z the job reads (each as the last-reduction record holds it).
struct ReductionRecordTexts {
    std::string date;  // DDMMYYYY of the reduction
    std::string time;  // HHMMSS
    std::string coo, crz, cro, gnf, grg, ccf, cfd;
    std::string grandTotal;
};

// What the job asks of the printer and of the rest of the library; each returns 0 on success.
class AutoFileJobPrinter {
public:
    virtual ~AutoFileJobPrinter() = default;
    // DDMMYYYYHHMMSS.
    virtual int Clock(std::string& dateTime) = 0;
    // The last reduction's gross sale, in cents.
    virtual int GrossSale(std::string& text) = 0;
    virtual int GrandTotal(std::string& text) = 0;
    // Fourteen counters of six digits (1 the COO, 2 the CRZ, ...).
    virtual int Counters(std::string& text) = 0;
    // One character: 'S' when a subtotal discount may reach the service items.
    virtual int IssDiscount(std::string& text) = 0;
    virtual int Paths(core::DataFolderPaths& paths) = 0;
    virtual int DownloadIncrementalFiscalMemory(const std::string& path) = 0;
    virtual int NationalCode(std::string& code) = 0;
    virtual int SoftwareVersion(std::string& version, std::string& date, std::string& time) = 0;
    virtual int UserRegistration(std::string& date, std::string& time, std::string& cro) = 0;
    // The printer-data text; its first 20 characters are the serial number.
    virtual int PrinterData(std::string& text) = 0;
    virtual int GenerationClass(int& generationClass) = 0;
    // Appends the EAD line to a file.
    virtual int SignFile(const std::string& path) = 0;
    // The SINTEGRA establishment the application configured (empty texts when none).
    virtual taxfiles::SintegraEstablishment SintegraData() { return {}; }
};

// The printer as the session reaches it.
class SessionAutoFileJobPrinter final : public AutoFileJobPrinter {
public:
    explicit SessionAutoFileJobPrinter(session::InterfaceCore& session) : session_(session) {}
    int Clock(std::string& dateTime) override;
    int GrossSale(std::string& text) override;
    int GrandTotal(std::string& text) override;
    int Counters(std::string& text) override;
    int IssDiscount(std::string& text) override;
    int Paths(core::DataFolderPaths& paths) override;
    int DownloadIncrementalFiscalMemory(const std::string& path) override;
    int NationalCode(std::string& code) override;
    int SoftwareVersion(std::string& version, std::string& date, std::string& time) override;
    int UserRegistration(std::string& date, std::string& time, std::string& cro) override;
    int PrinterData(std::string& text) override;
    int GenerationClass(int& generationClass) override;
    int SignFile(const std::string& path) override;
    taxfiles::SintegraEstablishment SintegraData() override;

private:
    session::InterfaceCore& session_;
};

// The sibling e-mail library's file name on this system.
const char* EmailLibraryFileName();

class AutoFileJob {
public:
    using LogFn = std::function<void(const std::string& line)>;

    AutoFileJob(SalesJournal& journal, AutoFileJobPrinter& printer,
                const core::InterfaceConfig& config, LogFn log);

    // Where the e-mail library is looked for: our own module's folder unless a test says.
    void SetEmailLibraryPath(std::string path) { emailLibraryPath_ = std::move(path); }

    // InterfaceCore::RunAutoFileJob: 0 when no programme is on (nothing done) or the job ran to
    // its end (signing, mailing and copying failures are only logged); kTotalsDiffer when it ran
    // to its end but the files' gross sale (the journal's) is not the reduction's; 1 when the
    // clock or the gross sale could not be read (nothing written); the folder resolution's or the
    // download's own failure as it came.
    static constexpr int kTotalsDiffer = 2;
    int RunAutoFileJob(ReductionRecordTexts record);

    // The day opening's generation of an earlier day the journal still holds: the day's counters
    // and totals as the printer has them now, the fiscal memory since the last download, then the
    // files as after a reduction. 0, or the first failure of a read, the folders or the download.
    int GeneratePendingDay();

    // The generator of the job's runs, with the context the configuration entry points give it
    // (SINTEGRA and PAF-ECF identification) and what its last run left.
    JournalFileGenerator& Generator() { return generator_; }
    // The COTEPE (or RJ) file the last run made, for the mail and the copy; empty when it made
    // none.
    const std::string& CotepeFile() const { return cotepeFile_; }

private:
    bool ProgrammeOn() const;
    void Log(const std::string& line) const {
        if (log_) log_(line);
    }
    // The generation context read from the printer and handed to the generator.
    int PrepareGeneration(const core::DataFolderPaths& paths, const std::string& issDiscount,
                          std::string* imagePath);
    // One generation (two with the RJ file and PAF-ECF or SINTEGRA).
    enum class Generation {
        Made,          // every file asked for
        TotalsDiffer,  // every file asked for, but short of (or past) the reduction's gross sale
        NotMade,
    };
    Generation Generate(const std::string& imagePath);
    // The same, with its line in the day log.
    Generation GenerateAndLog(const std::string& imagePath);
    void Mail(const std::string& file, const std::string& reductionDate);
    void Copy(const std::string& file);

    SalesJournal& journal_;
    AutoFileJobPrinter& printer_;
    const core::InterfaceConfig& config_;
    LogFn log_;
    JournalFileGenerator generator_;
    std::string emailLibraryPath_;
    platform::DynamicLibrary emailLibrary_;
    std::string cotepeFile_;
};

}  // namespace jobs
