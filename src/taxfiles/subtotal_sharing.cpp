#include "taxfiles/subtotal_sharing.h"

#include <algorithm>
#include <cctype>

#include "core/big_integer.h"

namespace taxfiles {

namespace {

using core::BigInteger;

const BigInteger& Scale() {
    static const BigInteger scale(1000000000000000LL);  // ratios carry 15 decimals
    return scale;
}

// a x b / c, truncated; every quotient here is at most an amount of the coupon, so it fits.
int64_t MulDiv(const BigInteger& a, const BigInteger& b, const BigInteger& c) {
    if (c.IsZero()) return 0;
    return (a * b / c).ToInt64().value_or(0);
}

// Items of one tax rate share alike: the kind letter and rate of a coded rate ("T1800" of
// "01T1800"), the whole code of the exempt, non-taxed and substitution totalisers.
std::string GroupKeyOf(const std::string& code) {
    if (!code.empty() && (code[0] == 'F' || code[0] == 'I' || code[0] == 'N')) return code;
    return code.size() > 2 ? code.substr(2, 5) : std::string();
}

int64_t RateOf(const std::string& key) {
    if (key.empty() || key[0] == 'F' || key[0] == 'I' || key[0] == 'N') return 0;
    int64_t rate = 0;
    for (size_t i = 1; i < key.size() && i <= 4; ++i)
        if (std::isdigit(static_cast<unsigned char>(key[i]))) rate = rate * 10 + (key[i] - '0');
    return rate;
}

int64_t Current(const SharedItem& item) { return item.adjusted ? item.adjustedTotal : item.total; }

struct Group {
    std::string key;
    int64_t rate = 0;
    std::vector<size_t> members;
    int64_t base = 0;
    bool included = true;
};

class Sharing {
public:
    Sharing(std::vector<SharedItem>& items, bool discount) : items_(items), discount_(discount) {}

    void Run(const SubtotalAdjustment& adjustment, bool issDiscount) {
        Group* remembered = BuildGroups();
        BigInteger totalBase;
        for (Group& g : groups_) {
            // Without the ISS-discount switch a discount stays off the service and substitution
            // groups, whose rate is no ICMS rate.
            if (discount_ && !issDiscount && g.key.rfind('T', 0) != 0 &&
                !(g.key.size() > 1 && std::isdigit(static_cast<unsigned char>(g.key[1]))))
                g.included = false;
            if (g.included) totalBase += g.base;
        }
        if (totalBase.Sign() <= 0) return;

        const BigInteger value(adjustment.value);
        const BigInteger ratio = adjustment.kind == 'V' ? value * Scale() / totalBase
                                                        : value * Scale() / BigInteger(10000);
        // A value is shared whole: taking it back through the truncated ratio could lose a cent.
        const int64_t amount =
            adjustment.kind == 'V' ? adjustment.value : MulDiv(ratio, totalBase, Scale());

        std::vector<int64_t> shares(groups_.size(), 0);
        if (adjustment.kind == 'V' && remembered != nullptr && remembered->included &&
            totalBase - BigInteger(1) == BigInteger(adjustment.value)) {
            // All but one cent: every group gives its whole base, the first with something sold
            // keeps the cent, so that the coupon is not sold for nothing.
            for (size_t g = 0; g < groups_.size(); ++g)
                if (groups_[g].included)
                    shares[g] = groups_[g].base - (&groups_[g] == remembered ? 1 : 0);
        } else {
            int64_t given = 0;
            size_t largest = groups_.size();
            for (size_t g = 0; g < groups_.size(); ++g) {
                if (!groups_[g].included) continue;
                shares[g] = MulDiv(ratio, groups_[g].base, Scale());
                given += shares[g];
                if (largest == groups_.size() || groups_[g].base > groups_[largest].base)
                    largest = g;
            }
            if (largest < groups_.size()) shares[largest] += amount - given;
        }
        for (size_t g = 0; g < groups_.size(); ++g)
            if (groups_[g].included && shares[g] != 0 && groups_[g].base > 0)
                ShareInGroup(groups_[g], shares[g]);
    }

private:
    // The groups in the order their first items came; the first group holding something sold.
    Group* BuildGroups() {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].takesShare) continue;
            const std::string key = GroupKeyOf(items_[i].taxCode);
            auto it = std::find_if(groups_.begin(), groups_.end(),
                                   [&](const Group& g) { return g.key == key; });
            if (it == groups_.end()) {
                groups_.push_back({key, RateOf(key), {}, 0, true});
                it = groups_.end() - 1;
            }
            it->members.push_back(i);
            it->base += Current(items_[i]);
        }
        for (Group& g : groups_)
            for (size_t m : g.members)
                if (Current(items_[m]) > 0) return &g;
        return nullptr;
    }

    void Give(SharedItem& item, int64_t share) {
        if (!item.adjusted) {
            item.adjusted = true;
            item.adjustedTotal = item.total;
        }
        if (discount_) {
            item.adjustedTotal -= share;
            item.discountShare += share;
        } else {
            item.adjustedTotal += share;
            item.increaseShare += share;
        }
    }

    void ShareInGroup(const Group& g, int64_t share) {
        const BigInteger groupRatio = BigInteger(share) * Scale() / BigInteger(g.base);
        int64_t rest = share;
        for (size_t m : g.members) {
            const int64_t part = MulDiv(groupRatio, Current(items_[m]), Scale());
            Give(items_[m], part);
            rest -= part;
        }
        // The truncations' leftover: an increase goes to the first item; a discount is taken from
        // the items in order, none below zero.
        if (!discount_) {
            Give(items_[g.members.front()], rest);
        } else {
            for (size_t m : g.members) {
                if (rest <= 0) break;
                const int64_t take = std::min(rest, std::max<int64_t>(Current(items_[m]), 0));
                Give(items_[m], take);
                rest -= take;
            }
        }
        const BigInteger rate = BigInteger(g.rate) * Scale() / BigInteger(10000);
        for (size_t m : g.members)
            items_[m].taxAmount = MulDiv(items_[m].adjustedTotal, rate, Scale());
    }

    std::vector<SharedItem>& items_;
    bool discount_;
    std::vector<Group> groups_;
};

void Apply(std::vector<SharedItem>& items, const SubtotalAdjustment& adjustment, bool discount,
           bool issDiscount) {
    if (adjustment.value <= 0) return;
    Sharing(items, discount).Run(adjustment, issDiscount);
}

}  // namespace

void ShareSubtotalAdjustments(std::vector<SharedItem>& items, const SubtotalAdjustments& a) {
    switch (a.order) {
        case 'D':
            Apply(items, a.discount, true, a.issDiscount);
            Apply(items, a.increase, false, a.issDiscount);
            break;
        case 'A':
            Apply(items, a.increase, false, a.issDiscount);
            Apply(items, a.discount, true, a.issDiscount);
            break;
        default:
            if (a.discount.value <= 0)
                Apply(items, a.increase, false, a.issDiscount);
            else
                Apply(items, a.discount, true, a.issDiscount);
            break;
    }
}

}  // namespace taxfiles
