#pragma once
// The totals of a closed fiscal day: the journal totals of one reduction Z, and the data of the
// last reduction in the layout of the last-reduction file ("LReductionData.dat"). Outputs as in
// status_queries.h.

#include <string>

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

private:
    // The file's line when it can be read and has the file's shape, else empty.
    std::string ReadLastReductionFile(const std::string& path, const char* attempt);
    // Rebuilds the text from the journal totals of the last reduction (older firmware).
    int BuildFromJournalTotals(const std::string& crz, const std::string& icmsTotals,
                               std::string& text);

    session::InterfaceCore& session_;
};

}  // namespace queries
