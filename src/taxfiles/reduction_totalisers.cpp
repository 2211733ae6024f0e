#include "taxfiles/reduction_totalisers.h"

#include <algorithm>
#include <cctype>

#include "taxfiles/coupon_lines.h"

namespace taxfiles {

namespace {

bool Digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// A totaliser a coupon's items can reach: a rate ("01T1800", "02S0500"), a substitution, exempt
// or non-taxed one of ICMS or ISS ("F1", "IS1"), or a named one.
bool CouponTotaliser(std::string_view code) {
    if (code.size() == 7 && Digits(code.substr(0, 2)) && (code[2] == 'T' || code[2] == 'S') &&
        Digits(code.substr(3)))
        return true;
    if (!code.empty() && (code[0] == 'F' || code[0] == 'I' || code[0] == 'N')) {
        const std::string_view rest = code.substr(code.size() > 1 && code[1] == 'S' ? 2 : 1);
        if (Digits(rest)) return true;
    }
    for (std::string_view named : kNamedTotaliserCodes)
        if (code == named) return true;
    return false;
}

}  // namespace

std::string TotaliserCode(std::string_view code) {
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
    std::string out(code);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TotalisedItem TotalisedItemOf(const CouponItemValues& item) {
    const bool cancelled = item.status == 'S';
    TotalisedItem t;
    t.totaliser = item.totalizer;
    t.discount = item.discount;
    t.increase = item.increase;
    t.standing = !cancelled;
    // An item cancelled whole is a sale that did not happen: cancelled at what it was sold for,
    // before its own discount and increase (the increase is counted with it below). A partly
    // cancelled one is what remains of it, as the reduction counts it: the part taken off was
    // never sold, in the gross sale or in a cancellation.
    t.total = item.status == 'P' ? SubtotalShareOf(item) : item.total;
    t.cancelled = cancelled ? CancelledSaleOf(item) : 0;
    t.cancelledIncrease = item.cancelledIncrease;
    return t;
}

bool IsIssTotaliser(std::string_view totaliser) {
    return (totaliser.size() >= 7 && totaliser[2] == 'S') ||
           (totaliser.size() == 3 && totaliser[1] == 'S');
}

void DayTotalisers::AddCoupon(const CouponValues& coupon) {
    Finish();
    holding_ = true;
    cancelled_ = coupon.cancelled == 'S';
    cancelledIncrease_ = coupon.cancelledIncrease;
    adjustments_ = {};
    adjustments_.discount = {coupon.discount, coupon.discountKind};
    adjustments_.increase = {coupon.increase, coupon.increaseKind};
    adjustments_.order = coupon.adjustmentOrder;
    adjustments_.issDiscount = issDiscount_;
    items_.clear();
}

void DayTotalisers::AddItem(const CouponItemValues& item) {
    if (holding_) items_.push_back(TotalisedItemOf(item));
}

const std::map<std::string, int64_t>& DayTotalisers::Sums() {
    Finish();
    return sums_;
}

void DayTotalisers::Finish() {
    if (!holding_) return;
    holding_ = false;
    TotaliseCoupon(items_, items_.size(), cancelled_, cancelledIncrease_, adjustments_, totals_);
    if (!cancelled_) {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].standing || items_[i].totaliser.empty()) continue;
            int64_t& sum = sums_[TotaliserCode(items_[i].totaliser)];
            sum = SaturatingAdd(sum, totals_.Value(i));
        }
    }
    for (int n = 0; n < kNamedTotaliserCount; ++n)
        if (totals_.named[n] != 0) {
            int64_t& sum = sums_[std::string(kNamedTotaliserCodes[n])];
            sum = SaturatingAdd(sum, totals_.named[n]);
        }
}

namespace {

// A rate totaliser's code: two digits, the kind 'T' or 'S', the rate's four characters.
bool RateCode(std::string_view code) {
    return code.size() == 7 && Digits(code.substr(0, 2)) && (code[2] == 'T' || code[2] == 'S');
}

int TwoDigits(std::string_view code) { return (code[0] - '0') * 10 + (code[1] - '0'); }

}  // namespace

ReductionCodes::ReductionCodes(const std::vector<ReductionTotalValues>& reduction) {
    for (const ReductionTotalValues& z : reduction) {
        const std::string code = TotaliserCode(z.totalizer);
        if (RateCode(code) && std::find(rates_.begin(), rates_.end(), code) == rates_.end())
            rates_.push_back(code);
    }
    std::stable_sort(rates_.begin(), rates_.end(), [](const std::string& a, const std::string& b) {
        return TwoDigits(a) < TwoDigits(b);
    });
}

std::string ReductionCodes::Of(std::string_view journalCode) const {
    const std::string code = TotaliserCode(journalCode);
    // A rate the journal could not find in the table when the item was sold has no digits: the
    // letter alone names the row.
    const bool rateless =
        code.size() == 3 && Digits(code.substr(0, 2)) && (code[2] == 'T' || code[2] == 'S');
    if (!RateCode(code) && !rateless) return std::string(journalCode);
    const char kind = code[2];
    const std::string_view rate = std::string_view(code).substr(3);
    const int letter = TwoDigits(code) - (kind == 'S' ? 20 : 0);
    int nth = 0;
    const std::string* only = nullptr;
    size_t sameRate = 0;
    for (const std::string& row : rates_) {
        if (row[2] != kind) continue;
        const bool ofRate = rateless || row.compare(3, 4, rate) == 0;
        if (++nth == letter && ofRate) return row;
        if (ofRate && !rateless) {
            only = &row;
            ++sameRate;
        }
    }
    return sameRate == 1 ? *only : std::string(journalCode);
}

std::map<std::string, int64_t> CouponTotalisersOf(
    const std::vector<ReductionTotalValues>& reduction) {
    std::map<std::string, int64_t> out;
    for (const ReductionTotalValues& z : reduction) {
        std::string code = TotaliserCode(z.totalizer);
        if (!CouponTotaliser(code)) continue;
        int64_t& sum = out[std::move(code)];
        sum = SaturatingAdd(sum, z.amount);
    }
    return out;
}

std::vector<TotaliserDifference> CompareWithReduction(
    const std::map<std::string, int64_t>& day, const std::vector<ReductionTotalValues>& reduction) {
    std::map<std::string, TotaliserDifference> both;
    for (const auto& [code, amount] : CouponTotalisersOf(reduction)) {
        TotaliserDifference& d = both[code];
        d.code = code;
        d.reduction = amount;
    }
    for (const auto& [code, amount] : day) {
        if (!CouponTotaliser(code)) continue;
        TotaliserDifference& d = both[code];
        d.code = code;
        d.day = SaturatingAdd(d.day, amount);
    }
    std::vector<TotaliserDifference> differences;
    for (const auto& [code, d] : both)
        if (d.reduction != d.day) differences.push_back(d);
    return differences;
}

}  // namespace taxfiles
