#pragma once
// SINTEGRA lists a coupon item by item (60I) and sums the items per tax rate (60A, 60D), so a
// discount or an increase given on the coupon's subtotal must be shared out over its items, or
// the item lines would not add up to what the coupon and the reduction's totalisers hold. The
// split is exact: ratios carry fifteen decimals in arbitrary precision, and what the truncation
// leaves over is placed so that the items still sum to the adjusted coupon.

#include <cstdint>
#include <string>
#include <vector>

namespace taxfiles {

struct SharedItem {
    std::string taxCode;  // "01T1800", "F1", "FS1", "01S0500", ...
    int64_t total = 0;    // the item's value before the subtotal adjustments
    // A cancelled item (or an item of a cancelled coupon) takes no share: its value is not sold.
    bool takesShare = true;

    // What the sharing gives; untouched items keep adjusted false and their own tax amount.
    bool adjusted = false;
    int64_t adjustedTotal = 0;
    int64_t increaseShare = 0;
    int64_t discountShare = 0;
    int64_t taxAmount = 0;  // adjusted total x rate, for the item's tax group
};

struct SubtotalAdjustment {
    // In cents for kind 'V': the amount the printer applied, which it shares as it is. Kind 'P'
    // (hundredths of a percent) is what journals written before kept of a percentage: it is taken
    // of the items that share it, truncated, as those journals' files took it.
    int64_t value = 0;
    char kind = 'V';
};

struct SubtotalAdjustments {
    SubtotalAdjustment discount;
    SubtotalAdjustment increase;
    // 'D': the discount came first, 'A': the increase; anything else: whichever is above 0, the
    // discount when both are.
    char order = 0;
    // Whether a discount may also reach the service (ISS) and substitution groups.
    bool issDiscount = false;
};

// Shares the coupon's subtotal adjustments out over its items, in their order of application.
void ShareSubtotalAdjustments(std::vector<SharedItem>& items, const SubtotalAdjustments& a);

}  // namespace taxfiles
