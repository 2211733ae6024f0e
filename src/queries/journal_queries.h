#pragma once
// The totals of a closed fiscal day: the journal totals of one reduction Z, and the data of the
// last reduction in the layout of the last-reduction file ("LReductionData.dat"). Outputs as in
// status_queries.h.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/interface_core.h"

namespace queries {

// Widths of the last-reduction text: the plain form, then the serial number and the 20 names of
// the non-fiscal totalisers of the wide form.
inline constexpr size_t kLastReductionPlainWidth = 1167;
inline constexpr size_t kLastReductionSerialEnd = 1187;
inline constexpr size_t kLastReductionWideWidth = 1487;
inline constexpr const char* kLastReductionFileName = "LReductionData.dat";
// Above this firmware the printer keeps the reduction's mirror, from which the file is rebuilt.
inline constexpr int kMirrorRebuildFirmware = 300;

// One reduction Z as the second command set answers it (pair query 30 with its CRZ), its
// sections read in order. Texts as the printer sent them.
struct DkrEcfReductionRecord {
    struct NonFiscalEntry {
        char kind = 0;  // 'E' (section 3) or 'S' (section 4)
        std::string name, count, total;
    };
    struct TaxEntry {
        char kind = 0;     // the code's first character: 'T' ICMS, 'S' ISSQN
        std::string rate;  // "%04d" of the rest of the code
        std::string total;
    };
    std::string identity[3];
    std::string firstCounterOfDay;
    std::vector<NonFiscalEntry> nonFiscal;
    std::string nonFiscalClosing[2];  // sections 3 and 4
    // Section 6, numbered from 1 as the printer numbers them: 1 COO, 2 GNF, 3 CRO, 4 CRZ, 5 CCF,
    // 6 CFD, 7 CDC, 8 GRG, 10 cancelled coupons, 13 grand total, 14 the fourth total, 15/16
    // cancellations/discounts ICMS, 18/19 ISSQN, 21/22/23 increases ICMS/ISSQN/non-fiscal,
    // 24/25 discounts/cancellations non-fiscal.
    std::string values[27];
    std::vector<TaxEntry> taxes;
    std::string taxClosing[2];  // sections 7 and 8
    std::string movementDate;
    std::string sums[6];  // F, I, N, FS, IS, NS ("%ld")
    std::string notIssued;
    std::string section12[4];
    std::string date, time, flag;
};

// Reads the answer's fields into the record. False when the answer ends before a field the
// sections announce, or a count is not a number the answer can hold: no record is then made.
bool ParseDkrEcfReduction(std::string_view answer, DkrEcfReductionRecord& record);

class JournalQueries {
public:
    explicit JournalQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetJournalTotals: the totals of the reduction whose CRZ is given, 295
    // characters and up to 18 pairs of rate ("%04d") and total ("%013lld") of the kind ('T' the
    // ICMS rates, any other character the ISSQN rates). The CRZ must be given and not empty.
    int GetJournalTotals(char kind, const char* reductionCounter, std::string* totals);
    // InterfaceCore::GetLastReductionZData: the last reduction in the file's layout, 1,167
    // characters (wide: 1,487 with the serial number and the totaliser names), from the file
    // when it belongs to the printer and to its last CRZ, else from the printer.
    int GetLastReductionZData(std::string* data, int wide);

    // InterfaceCore::WriteLastReductionDataFromMirror: rebuilds "LReductionData.dat" from the
    // text mirror of the reduction whose COO is given (six digits), which the data-file job writes
    // as "RZ_ESP.txt" in the per-printer folder. 0 when written; 1 when the mirror could not be
    // made or read, does not hold that reduction, or the file could not be written: the previous
    // file then stays as it was.
    int WriteLastReductionDataFromMirror(const std::string& coo);

    // InterfaceCore::DkrEcfReadJournalTotals: the reduction of the CRZ given, from the printer.
    // 0, or the failing query's result (the record untouched).
    int DkrEcfReadJournalTotals(const std::string& crz, DkrEcfReductionRecord& record);

private:
    // The second set's branches.
    int DkrEcfJournalTotals(char kind, const std::string& crz, std::string* totals);
    int DkrEcfLastReductionZData(std::string* data, int wide);
    // The journal-totals text from the 25 fields in the first set's order and the rate pairs.
    int FormatJournalTotals(const std::vector<std::string>& fields,
                            const std::vector<std::pair<std::string, std::string>>& pairs,
                            std::string* totals);
    // The file's line when it can be read and has the file's shape, else empty.
    std::string ReadLastReductionFile(const std::string& path, const char* attempt);
    // Rebuilds the text from the journal totals of the last reduction (older firmware).
    int BuildFromJournalTotals(const std::string& crz, const std::string& icmsTotals,
                               std::string& text);

    session::InterfaceCore& session_;
};

}  // namespace queries
