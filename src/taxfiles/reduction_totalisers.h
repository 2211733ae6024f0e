#pragma once
// How a day's coupons reach the partial totalisers of the reduction Z that closes the day: an item
// that stands counts on its tax totaliser after the coupon's subtotal discount and increase are
// shared out over the items (as SINTEGRA's item lines share them, ShareSubtotalAdjustments); a
// cancelled item, or every item of a cancelled coupon at the value it was sold for, counts in
// "CAN-T" ("CAN-S" for ISS); the discounts count in "DT" ("DS") and the increases in "AT" ("AS").
// So the totalisers add up to the day's gross sale, the increases counted against it. A day's files
// are judged by them against the reduction's own; SPED states them (C420) only for a day whose
// reduction the run does not read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "taxfiles/subtotal_sharing.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

// a + b, or the nearest bound where the sum does not fit: amounts read back from a file sum
// without overflow.
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

// An item as the totalisers of its coupon count it.
struct TotalisedItem {
    std::string totaliser;  // "01T1800", "F1", "FS1", "01S0500", ...
    int64_t total = 0;      // after its own discount and increase
    int64_t discount = 0, increase = 0;
    int64_t cancelled = 0;          // the value cancelled of it
    int64_t cancelledIncrease = 0;  // an increase given on it and taken back on its own
    bool standing = true;           // not cancelled whole
};
// A coupon item's part in the totalisers (its totaliser code taken as it comes).
TotalisedItem TotalisedItemOf(const CouponItemValues& item);

// An ISS totaliser: a service rate ("01S0500") or the service's substitution, exempt and
// non-taxed totalisers ("FS1", "IS1", "NS1").
bool IsIssTotaliser(std::string_view totaliser);

// The reduction's totalisers of cancellations, discounts and increases, ICMS and ISS.
enum NamedTotaliser { kCanT, kCanS, kDT, kDS, kAT, kAS, kNamedTotaliserCount };
inline constexpr std::string_view kNamedTotaliserCodes[kNamedTotaliserCount] = {
    "CAN-T", "CAN-S", "DT", "DS", "AT", "AS"};

// What one coupon gives the totalisers: shares[i] is its item i after the subtotal sharing (its
// value on its own totaliser is Value(i), for an item that Counts(i)); named the coupon's
// cancellations, discounts and increases.
struct CouponTotals {
    std::vector<SharedItem> shares;
    int64_t named[kNamedTotaliserCount] = {};
    bool couponCancelled = false;

    int64_t Value(size_t i) const {
        return shares[i].adjusted ? shares[i].adjustedTotal : shares[i].total;
    }
};

// What a sale that did not happen is cancelled at (CAN-T, SINTEGRA's "CANC"): an item cancelled
// whole at what it was sold for with the increase given on it; a standing item of a cancelled
// coupon the same, with its share of the subtotal increase (shared, as TotaliseCoupon shares it).
inline int64_t CancelledAt(const TotalisedItem& held, const SharedItem& shared) {
    return held.standing
               ? SaturatingAdd(SaturatingAdd(held.total, held.discount), shared.increaseShare)
               : SaturatingAdd(held.cancelled, held.increase);
}

// Totals of a coupon whose first count items (each a TotalisedItem) are items[0..count).
// cancelledIncrease: a subtotal increase the coupon took back on its own.
template <class Items>
void TotaliseCoupon(const Items& items, size_t count, bool cancelled, int64_t cancelledIncrease,
                    const SubtotalAdjustments& adjustments, CouponTotals& out);

// The partial totalisers a day of coupons gives its reduction Z, by code in capitals (the codes
// of the items' totalisers and of kNamedTotaliserCodes).
class DayTotalisers {
public:
    explicit DayTotalisers(bool issDiscount = false) : issDiscount_(issDiscount) {}
    // A coupon; the items given next are its own.
    void AddCoupon(const CouponValues& coupon);
    void AddItem(const CouponItemValues& item);
    // The sums of every coupon given so far.
    const std::map<std::string, int64_t>& Sums();

private:
    void Finish();

    bool issDiscount_;
    bool holding_ = false;
    bool cancelled_ = false;
    int64_t cancelledIncrease_ = 0;
    SubtotalAdjustments adjustments_;
    std::vector<TotalisedItem> items_;
    CouponTotals totals_;
    std::map<std::string, int64_t> sums_;
};

// The reduction's own codes of its rate totalisers ("05S0500": the row of the printer's tax table,
// the kind, the rate), for the codes a sales journal gives its items: those take their two digits
// from the rate's letter ('T' letters counting from 1, 'S' letters from 21), so that the journal's
// "21S0500" is the reduction's "05S0500" when the service rate Sa stands in the table's fifth
// row. The printer letters the rates of each kind in the order of its table's rows: the journal's
// n-th letter of a kind is the reduction's n-th row of that kind when it has that rate; failing
// that, the one row of that kind and rate. Two rows of one kind and rate stay apart.
class ReductionCodes {
public:
    ReductionCodes() = default;
    explicit ReductionCodes(const std::vector<ReductionTotalValues>& reduction);
    // The reduction's code of the totaliser a journal's code names; any other code, or one the
    // reduction does not tell apart, as it comes.
    std::string Of(std::string_view journalCode) const;

private:
    std::vector<std::string> rates_;  // the reduction's rate codes, in the order of their rows
};

// A totaliser's code as the reduction and the day's sums name it: in capitals, without the blanks
// or zero bytes that pad it in its field ("Can-T" is "CAN-T").
std::string TotaliserCode(std::string_view code);
// The reduction's partial totalisers a day's coupons can reach (every rate, F, I, N of ICMS and
// ISS, the named ones), by TotaliserCode, as the reduction holds them.
std::map<std::string, int64_t> CouponTotalisersOf(
    const std::vector<ReductionTotalValues>& reduction);

// One of the reduction's partial totalisers that the day's coupons do not give.
struct TotaliserDifference {
    std::string code;
    int64_t reduction = 0;  // what the reduction Z holds (0 where it lists none)
    int64_t day = 0;        // what the day's coupons give
};
// The totalisers a day's coupons can reach (every rate, F, I, N of ICMS and ISS, the named ones)
// on which the reduction's partial totals and the day's sums disagree; a code the reduction does
// not list stands at 0 there. Totalisers no coupon reaches (non-fiscal operations) are not judged.
std::vector<TotaliserDifference> CompareWithReduction(
    const std::map<std::string, int64_t>& day, const std::vector<ReductionTotalValues>& reduction);

// ---- the template's body

template <class Items>
void TotaliseCoupon(const Items& items, size_t count, bool cancelled, int64_t cancelledIncrease,
                    const SubtotalAdjustments& adjustments, CouponTotals& out) {
    auto& shares = out.shares;
    auto& named = out.named;
    for (int64_t& n : named) n = 0;
    out.couponCancelled = cancelled;
    auto of = [](NamedTotaliser icms, std::string_view totaliser) {
        return IsIssTotaliser(totaliser) ? static_cast<NamedTotaliser>(icms + 1) : icms;
    };
    // The items as the subtotal sharing takes them, each standing one at the value totalOf gives.
    auto shareOver = [&](auto totalOf) {
        shares.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const TotalisedItem& held = items[i];
            SharedItem& shared = shares[i];
            shared = SharedItem{};
            shared.taxCode = held.totaliser;
            shared.total = held.standing ? totalOf(held) : 0;
            shared.takesShare = held.standing;
        }
    };
    if (cancelled) {
        // A cancelled coupon is a sale that did not happen: each of its items is a cancellation
        // at the value it was sold for, with the increases given on it and its share of the
        // subtotal increase (the gross sale holds them), and no discount was given on it. The
        // printer shared that increase over what each item came to, its own discount taken off:
        // so is the share taken back with it.
        shareOver([](const TotalisedItem& held) { return held.total; });
        SubtotalAdjustments increaseOnly = adjustments;
        increaseOnly.discount = {};
        ShareSubtotalAdjustments(shares, increaseOnly);
        for (size_t i = 0; i < count; ++i) {
            const TotalisedItem& held = items[i];
            int64_t& cancelledSum = named[of(kCanT, held.totaliser)];
            cancelledSum = SaturatingAdd(
                cancelledSum, SaturatingAdd(held.cancelledIncrease, CancelledAt(held, shares[i])));
        }
    } else {
        // The items' values before the subtotal adjustments, shared as SINTEGRA shares them.
        shareOver([](const TotalisedItem& held) {
            return held.cancelled == INT64_MIN ? INT64_MAX
                                               : SaturatingAdd(held.total, -held.cancelled);
        });
        ShareSubtotalAdjustments(shares, adjustments);
        for (size_t i = 0; i < count; ++i) {
            const TotalisedItem& held = items[i];
            const SharedItem& shared = shares[i];
            // A cancelled item takes back the increase given on it too; an increase taken back on
            // its own is a cancellation as well (the gross sale holds it, the item's total does
            // not).
            int64_t& cancelledSum = named[of(kCanT, held.totaliser)];
            cancelledSum =
                SaturatingAdd(cancelledSum, SaturatingAdd(held.cancelled, held.cancelledIncrease));
            if (!held.standing) {
                cancelledSum = SaturatingAdd(cancelledSum, held.increase);
                continue;
            }
            int64_t& discounts = named[of(kDT, held.totaliser)];
            discounts =
                SaturatingAdd(discounts, SaturatingAdd(held.discount, shared.discountShare));
            int64_t& increases = named[of(kAT, held.totaliser)];
            increases =
                SaturatingAdd(increases, SaturatingAdd(held.increase, shared.increaseShare));
        }
    }
    // The reduction counts a subtotal increase taken back under ISS when every item of the
    // coupon is a service.
    bool services = count > 0;
    for (size_t i = 0; i < count; ++i)
        services =
            services && IsIssTotaliser(static_cast<const TotalisedItem&>(items[i]).totaliser);
    int64_t& taken = named[services ? kCanS : kCanT];
    taken = SaturatingAdd(taken, cancelledIncrease);
}

}  // namespace taxfiles
