// A coupon's SINTEGRA items and the reduction's totalisers the journal's comparison sums come from
// one rule: for every shape of coupon, the items summed per label are the totalisers, and a sale
// that did not happen is cancelled at what it was sold for, with no discount.

#include "taxfiles/coupon_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace taxfiles {
namespace {

struct Item {
    int64_t sold, discount, increase;
    char status;
    int64_t cancelledValue;  // as the memory recorded it
    const char* totaliser;
};

CouponItemValues ValuesOf(const Item& i, int number) {
    CouponItemValues v;
    v.coo = 7;
    v.itemNumber = number;
    v.code = "P" + std::to_string(number);
    v.quantity = 1000;
    v.quantityDecimals = 3;
    v.unitPrice = i.sold;
    v.discount = i.discount;
    v.increase = i.increase;
    v.total = i.sold - i.discount + i.increase;
    v.totalizer = i.totaliser;
    v.status = i.status;
    v.cancelledValue = i.cancelledValue;
    return v;
}

TEST(CouponLines, TheItemsPerLabelAreTheReductionsTotalisers) {
    const struct {
        const char* name;
        char cancelled;
        int64_t subtotalDiscount, subtotalIncrease;
        std::vector<Item> items;
        std::map<std::string, int64_t> labels;  // the day's 60A
    } cases[] = {
        {"an item discount, the coupon cancelled",
         'S',
         0,
         0,
         {{4700, 0, 0, 'N', 0, "01T1800"}, {799, 100, 0, 'N', 0, "F1"}},
         {{"CANC", 5499}}},
        {"an item discount, that item cancelled (the mark alone)",
         'N',
         0,
         0,
         {{4700, 0, 0, 'N', 0, "01T1800"}, {799, 100, 0, 'S', 0, "F1"}},
         {{"1800", 4700}, {"CANC", 799}}},
        {"an item increase, that item cancelled",
         'N',
         0,
         0,
         {{4700, 0, 0, 'N', 0, "01T1800"}, {799, 0, 50, 'S', 0, "F1"}},
         {{"1800", 4700}, {"CANC", 849}}},
        {"a subtotal increase, the coupon cancelled",
         'S',
         0,
         300,
         {{4700, 0, 0, 'N', 0, "01T1800"}, {799, 0, 0, 'N', 0, "F1"}},
         {{"CANC", 5799}}},
        {"a subtotal discount, the coupon standing",
         'N',
         200,
         0,
         {{4700, 100, 0, 'N', 0, "01T1800"}, {799, 0, 0, 'N', 0, "F1"}},
         {{"1800", 4429}, {"F", 770}, {"DESC", 300}}},
        {"a partly cancelled item",
         'N',
         0,
         0,
         {{4700, 0, 0, 'P', 2350, "01T1800"}},
         {{"1800", 2350}}},
    };
    const std::map<std::string, std::string> labelOf = {
        {"01T1800", "1800"}, {"F1", "F"}, {"CAN-T", "CANC"}, {"DT", "DESC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CouponValues coupon;
        coupon.coo = 7;
        coupon.cancelled = c.cancelled;
        coupon.discount = c.subtotalDiscount;
        coupon.increase = c.subtotalIncrease;
        std::vector<CouponItemValues> items;
        for (const Item& i : c.items)
            items.push_back(ValuesOf(i, static_cast<int>(items.size()) + 1));
        std::vector<SintegraItem> lines;
        CouponLineScratch scratch;
        SintegraItemsOf(coupon, items, 5604, 12, false, lines, scratch);
        std::map<std::string, int64_t> labels;
        for (const SintegraItem& l : lines) {
            labels[l.taxLabel] += l.total;
            if (l.discount > 0) labels["DESC"] += l.discount;
        }
        EXPECT_EQ(labels, c.labels);

        DayTotalisers day;
        day.AddCoupon(coupon);
        for (const CouponItemValues& v : items) day.AddItem(v);
        std::map<std::string, int64_t> totalisers;
        for (const auto& [code, amount] : day.Sums()) {
            if (amount == 0 || labelOf.count(code) == 0) continue;
            totalisers[labelOf.at(code)] += amount;
        }
        EXPECT_EQ(totalisers, c.labels);
    }
}

// A cancelled coupon takes back its subtotal increase as the printer shared it: over what each item
// came to, its own discount taken off (the milk's 7,00, not its 10,00). Each item is cancelled at
// what it was sold for with that share, in its 60I line and in CAN-T or CAN-S.
TEST(CouponLines, ACancelledCouponsIncreaseIsTakenBackAsThePrinterSharedIt) {
    const struct {
        const char* service;
        int64_t increase;  // what the printer applied: 3,43, or 3,43 % of 17,00
        int64_t sugar, milk;
    } cases[] = {
        {"IS1", 343, 1202, 1141},
        {"IS1", 58, 1035, 1023},
        {"05S0500", 343, 1202, 1141},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.increase));
        CouponValues coupon;
        coupon.coo = 7;
        coupon.cancelled = 'S';
        coupon.increase = c.increase;
        coupon.adjustmentOrder = 'A';
        std::vector<CouponItemValues> items = {ValuesOf({1000, 0, 0, 'N', 0, "01T1800"}, 1),
                                               ValuesOf({1000, 300, 0, 'N', 0, c.service}, 2)};
        std::vector<SintegraItem> lines;
        CouponLineScratch scratch;
        SintegraItemsOf(coupon, items, 5604, 12, false, lines, scratch);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].total, c.sugar);
        EXPECT_EQ(lines[1].total, c.milk);

        DayTotalisers day;
        day.AddCoupon(coupon);
        for (const CouponItemValues& v : items) day.AddItem(v);
        const auto& sums = day.Sums();
        EXPECT_EQ(sums.at("CAN-T"), c.sugar);
        EXPECT_EQ(sums.at("CAN-S"), c.milk);
    }
}

// An item cancelled whole is its mark alone: its quantity and what stood of it, with what a part
// cancelled before took off as its cancelled quantity and value. SINTEGRA counts the quantity
// that stood, as for an item of a cancelled coupon, and the reduction cancelled what stood.
TEST(CouponLines, AnItemCancelledWholeCountsWhatStoodOfIt) {
    const struct {
        const char* name;
        char couponCancelled;
        char status;
        int64_t quantity, unitPrice, total, cancelledQuantity, cancelledValue;
        int64_t sintegraQuantity, cancelled;
    } cases[] = {
        {"an item cancelled whole", 'N', 'S', 2000, 2350, 4700, 0, 0, 2000, 4700},
        {"the same item in a cancelled coupon", 'S', 'N', 2000, 2350, 4700, 0, 0, 2000, 4700},
        {"one of three cancelled, then the rest", 'N', 'S', 3000, 500, 1000, 1000, 500, 2000, 1000},
        {"two of three cancelled, then the rest", 'N', 'S', 3000, 2350, 2350, 2000, 4700, 1000,
         2350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CouponValues coupon;
        coupon.coo = 7;
        coupon.cancelled = c.couponCancelled;
        CouponItemValues item;
        item.coo = 7;
        item.itemNumber = 1;
        item.quantity = c.quantity;
        item.quantityDecimals = 3;
        item.unitPrice = c.unitPrice;
        item.total = c.total;
        item.totalizer = "01T1800";
        item.status = c.status;
        item.cancelledQuantity = c.cancelledQuantity;
        item.cancelledValue = c.cancelledValue;
        std::vector<SintegraItem> lines;
        CouponLineScratch scratch;
        SintegraItemsOf(coupon, {item}, 5604, 12, false, lines, scratch);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].taxLabel, "CANC");
        EXPECT_EQ(lines[0].quantity, c.sintegraQuantity);
        EXPECT_EQ(lines[0].total, c.cancelled);

        DayTotalisers day;
        day.AddCoupon(coupon);
        day.AddItem(item);
        EXPECT_EQ(day.Sums().at("CAN-T"), c.cancelled);
    }
}

}  // namespace
}  // namespace taxfiles
