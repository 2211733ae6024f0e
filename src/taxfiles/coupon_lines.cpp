#include "taxfiles/coupon_lines.h"

#include <algorithm>
#include <cctype>

namespace taxfiles {

namespace {

// The service totalisers without a rate: substitution "FS1", exempt "IS1", not taxed "NS1". The
// reduction counts them in the day's sale like any other, so their items must reach the 60A under
// the service label, not under no label at all.
bool IsIssFixedCode(const std::string& taxCode) {
    return taxCode.size() >= 2 && taxCode[1] == 'S' &&
           (taxCode[0] == 'F' || taxCode[0] == 'I' || taxCode[0] == 'N');
}

int64_t RateOf(const std::string& digits) {
    int64_t value = 0;
    for (char c : digits)
        if (std::isdigit(static_cast<unsigned char>(c))) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

void SintegraTaxOf(const std::string& taxCode, int64_t total, std::string& label, int64_t& amount) {
    amount = 0;
    label.clear();
    if (taxCode.size() >= 7 && taxCode[2] == 'T') {
        label = taxCode.substr(3, 4);
        amount = total * RateOf(label) / 10000;
    } else if ((taxCode.size() >= 3 && taxCode[2] == 'S') || IsIssFixedCode(taxCode)) {
        label = "ISS";
    } else if (taxCode.empty()) {
        label = "ISS ";
    } else if (taxCode == "F1" || taxCode == "I1" || taxCode == "N1") {
        label = taxCode.substr(0, 1);
    }
}

int64_t Thousandths(int64_t quantity, int decimals) {
    if (decimals < 0 || decimals > 3) return quantity;
    for (int d = decimals; d < 3; ++d) quantity *= 10;
    return quantity;
}

int64_t CancelledSaleOf(const CouponItemValues& item) {
    return SaturatingAdd(item.total, SaturatingAdd(item.discount, -item.increase));
}

int64_t SubtotalShareOf(const CouponItemValues& item) {
    if (item.status == 'S') return 0;
    return item.cancelledValue == INT64_MIN ? INT64_MAX
                                            : SaturatingAdd(item.total, -item.cancelledValue);
}

void SintegraItemsOf(const CouponValues& coupon, const std::vector<CouponItemValues>& items,
                     int dayNumber, int64_t crz, bool issDiscount, std::vector<SintegraItem>& out,
                     CouponLineScratch& scratch) {
    const bool couponCancelled = coupon.cancelled == 'S';
    const std::size_t count = items.size();
    scratch.held.resize(count);
    for (std::size_t i = 0; i < count; ++i) scratch.held[i] = TotalisedItemOf(items[i]);
    SubtotalAdjustments adjustments;
    adjustments.discount = {coupon.discount, coupon.discountKind};
    adjustments.increase = {coupon.increase, coupon.increaseKind};
    adjustments.order = coupon.adjustmentOrder;
    adjustments.issDiscount = issDiscount;
    // The figures the reduction's totalisers are summed from.
    TotaliseCoupon(scratch.held, count, couponCancelled, coupon.cancelledIncrease, adjustments,
                   scratch.totals);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CouponItemValues& values = items[i];
        const TotalisedItem& held = scratch.held[i];
        const SharedItem& shared = scratch.totals.shares[i];
        SintegraItem& sin = out[i];
        sin = SintegraItem{};
        sin.dayNumber = dayNumber;
        sin.coo = coupon.coo;
        sin.crz = crz;
        sin.position = static_cast<int>(i) + 1;
        sin.code = values.code;
        // SINTEGRA counts thousandths of what stands.
        sin.quantity =
            Thousandths(values.quantity - values.cancelledQuantity, values.quantityDecimals);
        if (sin.quantity < 0) sin.quantity = 0;
        sin.description = values.description;
        sin.unit = values.unit;
        const bool cancelled = !held.standing || couponCancelled;
        // What the reduction counts of the item: on its tax totaliser what was sold of it, in
        // "CAN-T" a sale that did not happen.
        sin.total = cancelled ? CancelledAt(held, shared) : scratch.totals.Value(i);
        SintegraTaxOf(values.totalizer, shared.total, sin.taxLabel, sin.taxAmount);
        const bool untaxed = sin.taxLabel.rfind("ISS", 0) == 0;
        if (shared.adjusted) sin.taxAmount = untaxed ? 0 : shared.taxAmount;
        if (cancelled) {
            sin.taxLabel = "CANC";
            sin.taxAmount = 0;
        }
        sin.discount = cancelled ? 0 : SaturatingAdd(values.discount, shared.discountShare);
        sin.cancelledValue = values.cancelledValue;
        sin.cancelledIncrease = values.cancelledIncrease;
        // SINTEGRA has no coupon line: the subtotal increase taken back goes with the first item.
        if (i == 0) sin.cancelledIncrease += coupon.cancelledIncrease;
    }
}

char PaymentReversalMark(int64_t paid, int64_t reversed, int64_t moved) {
    if (moved <= 0 || reversed < 0 || paid - reversed < moved) return 0;
    return paid - reversed == moved ? 'S' : 'P';
}

}  // namespace taxfiles
