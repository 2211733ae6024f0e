/*
 * Checks how a coupon's subtotal discount or increase is spread over its items by
 * ShareSubtotalAdjustments. Each test builds plain SharedItem lists with Items, applies one
 * SubtotalAdjustments, and reads back each item's adjusted total, share and tax. Items left
 * unadjusted are counted at their original total, so Sum gives the coupon total after sharing. The
 * cases cover rounding that must not lose a cent, both orders of discount and increase, items that
 * take no share, and items kept out of a discount unless it is allowed.
 */
#include "taxfiles/subtotal_sharing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace taxfiles {
namespace {

struct In {
    const char* code;
    int64_t total;
    bool takesShare = true;
};

std::vector<SharedItem> Items(std::initializer_list<In> in) {
    std::vector<SharedItem> items;
    for (const In& i : in) {
        SharedItem s;
        s.taxCode = i.code;
        s.total = i.total;
        s.takesShare = i.takesShare;
        items.push_back(s);
    }
    return items;
}

// An item the sharing did not touch keeps `adjusted` false, so its original total is what counts.
int64_t Final(const SharedItem& i) { return i.adjusted ? i.adjustedTotal : i.total; }

int64_t Sum(const std::vector<SharedItem>& items) {
    return std::accumulate(items.begin(), items.end(), int64_t{0},
                           [](int64_t s, const SharedItem& i) { return s + Final(i); });
}

// The kind defaults to 'V'. With 'P' the "ten percent" case below expects 1000 to take 400 off a
// 4000 coupon.
SubtotalAdjustments Discount(int64_t value, char kind = 'V') {
    SubtotalAdjustments a;
    a.discount = {value, kind};
    return a;
}

// The 400 splits 1:3 like the totals (100 and 300). The expected tax is 18% of each adjusted
// total: 162 of 900, 486 of 2700.
TEST(SubtotalSharing, ADiscountOnOneRateFollowsEachItemsShareAndItsTax) {
    auto items = Items({{"01T1800", 1000}, {"01T1800", 3000}});
    ShareSubtotalAdjustments(items, Discount(400));
    EXPECT_EQ(items[0].adjustedTotal, 900);
    EXPECT_EQ(items[1].adjustedTotal, 2700);
    EXPECT_EQ(items[0].discountShare, 100);
    EXPECT_EQ(items[1].discountShare, 300);
    EXPECT_EQ(items[0].taxAmount, 162);
    EXPECT_EQ(items[1].taxAmount, 486);
}

// Whatever the rates, the order and the kind, the items end at exactly the adjusted coupon, none
// below zero and no cancelled item touched.
TEST(SubtotalSharing, TheItemsAlwaysAddUpToTheAdjustedCoupon) {
    struct Case {
        const char* name;
        std::vector<SharedItem> items;
        SubtotalAdjustments adjustments;
        int64_t expected;
    };
    // 1001 less 250 plus 101 gives 852. The two orders, 'D' and 'A', are both expected to end
    // there.
    SubtotalAdjustments both;
    both.discount = {250, 'V'};
    both.increase = {101, 'V'};
    both.order = 'D';
    SubtotalAdjustments increaseFirst = both;
    increaseFirst.order = 'A';
    SubtotalAdjustments increase;
    increase.increase = {100, 'V'};
    const Case cases[] = {
        // A third each cannot be split evenly; the truncated ratio must not lose the cent.
        {"increase over three", Items({{"01T1800", 1000}, {"01T0700", 1000}, {"F1", 1000}}),
         increase, 3100},
        {"all but one cent", Items({{"01T1800", 1000}, {"01T1800", 3000}}), Discount(3999), 1},
        {"all but one cent, two rates", Items({{"01T1800", 1000}, {"01T0700", 3000}}),
         Discount(3999), 1},
        {"ten percent", Items({{"01T1800", 1000}, {"01T1200", 3000}}), Discount(1000, 'P'), 3600},
        {"discount then increase", Items({{"01T1800", 333}, {"01T0700", 667}, {"I1", 1}}), both,
         852},
        {"increase then discount", Items({{"01T1800", 333}, {"01T0700", 667}, {"I1", 1}}),
         increaseFirst, 852},
        {"a cancelled item takes nothing",
         Items({{"01T1800", 1000}, {"01T1800", 5000, false}, {"01T1800", 3000}}), Discount(400),
         3600 + 5000},
    };
    // Each case is taken by value, so the sharing changes a copy; `before` keeps the items as
    // given for the takesShare check.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SharedItem> before = c.items;
        ShareSubtotalAdjustments(c.items, c.adjustments);
        EXPECT_EQ(Sum(c.items), c.expected);
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_GE(Final(c.items[i]), 0);
            if (!before[i].takesShare) {
                EXPECT_FALSE(c.items[i].adjusted);
            }
        }
    }
}

TEST(SubtotalSharing, ADiscountStaysOffServiceAndSubstitutionGroupsUnlessAllowed) {
    // Without issDiscount the "FS1" item stays unadjusted and the whole 100 falls on the other
    // item.
    auto items = Items({{"01T1800", 1000}, {"FS1", 1000}});
    ShareSubtotalAdjustments(items, Discount(100));
    EXPECT_EQ(items[0].adjustedTotal, 900);
    EXPECT_FALSE(items[1].adjusted);

    // The list is rebuilt because the first call already changed it. With issDiscount set, the 100
    // splits evenly: 50 each.
    items = Items({{"01T1800", 1000}, {"FS1", 1000}});
    SubtotalAdjustments allowed = Discount(100);
    allowed.issDiscount = true;
    ShareSubtotalAdjustments(items, allowed);
    EXPECT_EQ(items[0].adjustedTotal, 950);
    EXPECT_EQ(items[1].adjustedTotal, 950);
}

// An empty SubtotalAdjustments touches nothing. A discount over items that all refuse a share is
// not applied either.
TEST(SubtotalSharing, NothingToShareChangesNothing) {
    auto items = Items({{"01T1800", 1000}});
    ShareSubtotalAdjustments(items, SubtotalAdjustments{});
    EXPECT_FALSE(items[0].adjusted);
    auto cancelled = Items({{"01T1800", 1000, false}});
    ShareSubtotalAdjustments(cancelled, Discount(100));
    EXPECT_FALSE(cancelled[0].adjusted);
}

}  // namespace
}  // namespace taxfiles
