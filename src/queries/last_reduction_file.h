#pragma once
// "LReductionData.dat", the file of the last reduction Z in the per-printer folder: one line of
// 1,487 fixed-width characters, no separators and no line end. It is written whole beside its
// name and renamed onto it, so a reader never finds half a line and a failed write keeps the
// previous file.

#include <string>

#include "session/interface_core.h"
#include "session/last_reduction_record.h"

namespace queries {

// Positions of the line's fields.
namespace lrfile {
inline constexpr size_t kDate = 0, kTime = 8, kFirstCounter = 14, kCoo = 20, kCrz = 26, kCro = 32,
                        kGnf = 38, kCdc = 44, kCancelledNonFiscal = 50, kGrg = 56, kCcf = 62,
                        kCancelledCoupons = 68, kCfd = 74, kNotIssued = 80, kGrandTotal = 86,
                        kTotals = 104, kTaxCodes = 257, kTaxTotals = 383, kNonFiscalTotals = 817,
                        kRateRows = 1157, kMovementDate = 1159, kSerial = 1167,
                        kNonFiscalNames = 1187, kLength = 1487;
}  // namespace lrfile

class LastReductionFile {
public:
    explicit LastReductionFile(session::InterfaceCore& session) : session_(session) {}

    // The line of a record: each field at its width (a shorter one padded with blanks, a longer
    // one cut), blank tax rows as five blanks and seventeen zeros, absent non-fiscal rows as
    // fifteen blanks, thirteen zeros and "0000".
    static std::string Line(const session::LastReductionRecord& record);

    // InterfaceCore::WriteLastReductionData: writes the record's line. A record without serial
    // number takes the printer's (the first 20 characters of its data). 0 when written, 1 when
    // the file could not be made (logged; the previous file stays). fromMirror chooses the log
    // texts of the rebuild from the reduction's mirror.
    int WriteLastReductionData(session::LastReductionRecord record, bool fromMirror = false);

    // The file's path in the per-printer folder (resolved by the caller).
    std::string Path() const;

private:
    session::InterfaceCore& session_;
};

}  // namespace queries
