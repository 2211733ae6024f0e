#pragma once
// Turns one fiscal day of the sales journal into the tax files its programmes ask for: the COTEPE
// file of all memories (CAT52) or of the detail tape alone (the RJ file), the PAF-ECF file and the
// SINTEGRA file. The day's documents, items, payments, reports and reduction totals come from the
// journal's log; for CAT52, PAF-ECF and SINTEGRA the fiscal memory's records of the day's
// reduction come from the incremental fiscal-memory image downloaded after the Z. The records go
// to the report multiplexer, which writes each output complete or not at all; the generator then
// renames them into the base data folder and notes the outcome in "temp_ctp.log".
//
// The generator works on a journal it is given (the process's live journal, or a private one over
// a saved journal for the data-file job) and keeps, per run, what the post-reduction job needs:
// whether the seal held and the names of the files it made.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "salesjournal/sales_journal.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {
class ReportOutputMux;
}  // namespace taxfiles

namespace jobs {

// Days since 1 January 2000 (that day is 0) of a DDMMYYYY text; every year divisible by 4 counts
// as a leap year (2000 is one, and the journals' dates stay far from 2100). -1 for a text that is
// no such date.
int DayNumberFromDate(std::string_view ddmmyyyy);

// The final names of a day's files (in the base data folder): "TV0" + the serial's last five
// characters + "." + day, month and two-digit year as one character each (below 10 the digit,
// from 10 the letter of code value + 55); the PAF-ECF file by national code and serial; the
// SINTEGRA file by date. The date is YYYYMMDD; empty names for a date or serial that cannot name.
std::string CotepeFileName(std::string_view serial, std::string_view yyyymmdd);
std::string PafFileName(std::string_view nationalCode, std::string_view serial,
                        std::string_view yyyymmdd);
std::string SintegraFileName(std::string_view yyyymmdd);

// What one generation did, for the post-reduction job and the tests.
enum class GenerationOutcome {
    NotRun,
    Generated,      // every asked-for file is under its final name
    TotalsDiffer,   // as Generated, but the journal's gross sale or a partial totaliser (a
                    // rate, F, I, N, ISS, cancellations, discounts, increases) is not the
                    // reduction's
    Corrupt,        // the journal's reduction event is not the day's: archived, no files
    Incomplete,     // no day date, or no fiscal-memory image where one is needed: no files
    NoMemory,       // the SINTEGRA item buffer could not be had
    OutputsFailed,  // an output or its rename failed: no file of this run under a final name
};

class JournalFileGenerator {
public:
    explicit JournalFileGenerator(SalesJournal& journal) : journal_(journal) {}

    // ---- the generation context, given before GenerateFiles
    // "%6.6s"; an empty code leaves the stored one.
    void SetNationalCode(std::string_view code);
    // Basic-software date DDMMYYYY (kept as YYYYMMDD when 8 characters long) and time (kept when
    // 6 characters long).
    void SetSoftwareVersionDate(std::string_view ddmmyyyy, std::string_view hhmmss);
    // User registration: date DDMMYYYY (kept as YYYYMMDD), time and CRO, each kept when of
    // length 8, 6 and 6.
    void SetUserRegistration(std::string_view ddmmyyyy, std::string_view hhmmss,
                             std::string_view cro);
    // 1 when the printer lets a subtotal discount reach the service items ("S").
    void SetIssDiscountFlag(int flag) { issDiscount_ = flag == 1; }
    // The printer's generation class, given to the multiplexer (2 until set).
    void SetGenerationClass(int generationClass) { generationClass_ = generationClass; }
    void SetNoZip(bool noZip) { journal_.SetNoZip(noZip); }
    // The eleven SINTEGRA identification texts, each cut to its width.
    void SetSintegraData(const taxfiles::SintegraEstablishment& establishment);
    // The counters of the counter record (E11), kept in the journal and written into its header.
    JournalStatus SetDayCounters(const JournalDayCounters& counters) {
        return journal_.SetDayCounters(counters);
    }
    JournalStatus LoadDayCountersFromHeader() { return journal_.LoadDayCountersFromHeader(); }

    // Generates the day's files from the journal. fiscalMemoryImage: the incremental image of the
    // reduction (needed unless rjSser16 is on). 1 when it stopped before generating (no memory for
    // SINTEGRA, a corrupt journal, an incomplete day) or when an output or its rename failed; 0
    // only when every asked-for file is under its final name. With archive set, the journal is
    // archived after a generation (and after an incomplete day); a corrupt journal is always.
    int GenerateFiles(const std::string& fiscalMemoryImage, bool cat52, bool pafEcf, bool sintegra,
                      bool rjSser16, bool archive);

    // ---- what the last generation left
    GenerationOutcome Outcome() const { return outcome_; }
    // 1 when the journal's seal matched its content at the last generation, else 0.
    int SealVerified() const { return sealVerified_ ? 1 : 0; }
    // Full paths of the COTEPE (or RJ) and PAF-ECF files this generator made; empty until it made
    // one.
    const std::string& KeptCotepeName() const { return keptCotepe_; }
    const std::string& KeptPafName() const { return keptPaf_; }
    const std::string& KeptSintegraName() const { return keptSintegra_; }
    // The gross sale of the header and the one rebuilt from the journal's items, as the
    // "temp_ctp.log" line gives them.
    int64_t HeaderGrossSale() const { return headerGrossSale_; }
    int64_t RebuiltGrossSale() const { return rebuiltGrossSale_; }
    // The text of the "temp_ctp.log" line naming the documents of the day the journal could not
    // record whole (empty when it recorded every one); the files hold each as far as recorded.
    const std::string& IncompleteDocumentsLine() const { return incompleteLine_; }
    // The "temp_ctp.log" lines naming each partial totaliser of the reduction that the journal's
    // coupons do not give, with the reduction's amount and the journal's (empty when all agree).
    const std::vector<std::string>& DifferingFigureLines() const { return figureLines_; }
    // Why the last generation failed, in words (empty after success).
    const std::string& LastError() const { return lastError_; }

    // The work files' base name (in the journal's work folder).
    static constexpr const char* kWorkBaseName = "temp_mfd_ind_docs";

private:
    struct Run;
    int Generate(Run& run);
    // The steps of Generate, in order.
    bool CheckJournalWhole(Run& run);
    bool ReadDayHeader(Run& run);
    bool OpenOutputs(Run& run, taxfiles::ReportOutputMux& mux);
    bool NoteDayReduction(Run& run, taxfiles::ReportOutputMux& mux);
    void WriteReductionTotals(Run& run, taxfiles::ReportOutputMux& mux);
    bool WriteLogRecords(Run& run, taxfiles::ReportOutputMux& mux);
    void WriteCoupon(Run& run, taxfiles::ReportOutputMux& mux, const std::string& record);
    void WriteCouponItem(Run& run, taxfiles::ReportOutputMux& mux, const std::string& record);
    void WriteNonFiscalDocument(Run& run, taxfiles::ReportOutputMux& mux,
                                const std::string& record);
    void WriteNonFiscalItem(Run& run, taxfiles::ReportOutputMux& mux, const std::string& record);
    void WritePayment(Run& run, taxfiles::ReportOutputMux& mux, const std::string& record);
    void WriteEvent(Run& run, taxfiles::ReportOutputMux& mux, const std::string& record);
    void WriteHeldSintegraItems(Run& run, taxfiles::ReportOutputMux& mux);
    void WriteIdentification(Run& run, taxfiles::ReportOutputMux& mux);
    void CompareFigures(Run& run, taxfiles::ReportOutputMux& mux);
    bool PublishOutputs(Run& run, bool written);
    bool KeepOtherReductionsFile(const Run& run, const std::string& target);
    int Conclude(const Run& run, bool published);
    void AppendLog(const std::string& folder, const std::string& text);

    SalesJournal& journal_;
    std::string nationalCode_;
    std::string softwareDate_, softwareTime_;
    std::string registrationDate_, registrationTime_, registrationCro_;
    bool issDiscount_ = false;
    int generationClass_ = 2;
    taxfiles::SintegraEstablishment sintegraData_;

    GenerationOutcome outcome_ = GenerationOutcome::NotRun;
    bool sealVerified_ = false;
    std::string keptCotepe_, keptPaf_, keptSintegra_;
    int64_t headerGrossSale_ = 0;
    int64_t rebuiltGrossSale_ = 0;
    std::string incompleteLine_;
    std::vector<std::string> figureLines_;
    std::string lastError_;
};

}  // namespace jobs
