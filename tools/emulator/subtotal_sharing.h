#pragma once
// How the printer shares a coupon's subtotal discount or surcharge out over its items, so that the
// reduction's totals per tax code hold what the items were sold for. The tax-file side splits the
// same adjustment over the same items (the item lines of its files must add up to the reduction),
// and a shop's files are judged against the printer's fiscal memory: both sides must give each
// tax rate the same cents. The rule: the adjustment goes to the tax rates in proportion to what
// each sold, through a ratio carried with fifteen decimals and truncated, the truncations' rest to
// the rate that sold most (the first of equals); inside a rate the same to its items, the rest of a
// surcharge to the first item and the rest of a discount taken from the items in their order. A
// discount that would leave one cent leaves it with the first rate that sold something. Without the
// ISS-discount switch a discount stays off the ISS substitution, exempt and non-taxed totalisers.
// Exact integer arithmetic (128 bits) throughout; the emulator has its own code for this, as for
// everything else.

#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

struct SharedCouponItem {
    // The item's totaliser as the reduction names it ("01T1800", "F1", "FS1", ...).
    std::string totaliser;
    int64_t value = 0;  // what the item stands for before the subtotal adjustment
    bool takesShare = true;
    int64_t adjusted = 0;  // what the sharing leaves it (value when it takes no share)
};

// What a subtotal discount may fall on: the items that take a share, less, without the
// ISS-discount switch, those of the ISS substitution, exempt and non-taxed totalisers. The printer
// takes no discount that reaches or passes it.
int64_t DiscountableBase(const std::vector<SharedCouponItem>& items, bool issDiscount);

// Shares a discount (discount true) or a surcharge of `amount` cents out over the items.
void ShareSubtotalAdjustment(std::vector<SharedCouponItem>& items, int64_t amount, bool discount,
                             bool issDiscount);

}  // namespace emulator
