#pragma once
// The document records that the COTEPE file (Ato COTEPE/ICMS 17/04) and the PAF-ECF file share:
// R02 is E12, R03 is E13, R04 is E14, R07 is E21 field for field, R05 is E15 with the production
// indicator after the rounding indicator, R06 is E16 without the CRZ. Each builder starts the
// record over in the one it is given (a writer keeps one for all its lines, so that no line
// allocates) and leaves the record body there, without its line end.

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/held_records.h"
#include "taxfiles/spool_set.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

// Stands in the user-number field (offset 44, two characters) of a record written before the
// file's current user is known; ResolveCurrentUser puts the number in when the file is assembled.
inline constexpr std::string_view kCurrentUserMark = "\x01\x01";
constexpr std::size_t kUserFieldOffset = 44;

// Record type (three characters), serial (20), additional-MF letter (1), model (20).
FixedWidthRecord& KeyBlock(FixedWidthRecord& r, std::string_view type, const EcfIdentity& identity);
// Puts the user number into a record line that carries the mark; other lines are left alone.
void ResolveCurrentUser(std::span<char> line, int userNumber);
// What drains spooled records into the output: the user number put into each line that waits for
// it, then the lines written.
SpoolSet::PerChunk WithCurrentUser(AtomicOutputFile& output, int userNumber);

void ReductionRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                     const ReductionValues& v);
void ReductionTotalRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                          const ReductionTotalValues& v);
// E17 and E18: a named totaliser of a reduction.
void NamedTotalRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                      const ReductionNamedTotal& v);
// E14 and R04 (CCF, then COO; counterWidth 6, or 9 for the long layout); E19 with cooFirst (COO,
// then GNF).
void CouponRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                  const CouponValues& v, std::size_t counterWidth, bool cooFirst);
// E15, and R05 with the production indicator.
void CouponItemRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                      const CouponItemValues& v, bool withProduction);
void NonFiscalItemRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                         const NonFiscalItemValues& v);
// E16 with the CRZ, R06 without.
void OtherDocumentRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                         const OtherDocumentValues& v, bool withCrz);
void PaymentRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                   const PaymentValues& v);

// The partial totalisers of one reduction (E13, R03), held until another reduction's come or the
// file closes and then handed on in ascending order of their codes: the printer gives them in the
// order of its own table, the layout's classification table sorts them by CRZ, then totaliser.
class ReductionTotalsInOrder {
public:
    // Holds the total; what is held of another reduction goes to write first.
    template <typename Write>
    void Add(const EcfIdentity& id, const ReductionTotalValues& v, Write&& write) {
        if (!held_.empty() &&
            (held_.front().values.crz != v.crz || held_.front().id.serial != id.serial)) {
            Flush(write);
        }
        held_.push_back({id, v});
    }
    // Hands on every total held, in order, and forgets them.
    template <typename Write>
    void Flush(Write&& write) {
        std::stable_sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
            if (a.values.userNumber != b.values.userNumber) {
                return a.values.userNumber < b.values.userNumber;
            }
            return a.values.totalizer < b.values.totalizer;
        });
        for (const Held<ReductionTotalValues>& total : held_) write(total.id, total.values);
        held_.clear();
    }

private:
    std::vector<Held<ReductionTotalValues>> held_;
};

}  // namespace taxfiles
