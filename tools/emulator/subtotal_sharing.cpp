#include "subtotal_sharing.h"

#include <algorithm>
#include <cctype>

namespace emulator {

namespace {

using Wide = __int128;

constexpr Wide kScale = 1000000000000000LL;  // ratios carry 15 decimals

// a x b / c, truncated toward zero.
int64_t MulDiv(Wide a, Wide b, Wide c) { return c == 0 ? 0 : static_cast<int64_t>(a * b / c); }

// Items of one rate share alike: the type letter and rate of a programmed rate ("T1800" of
// "01T1800"), the whole code of the substitution, exempt and non-taxed totalisers.
std::string GroupKeyOf(const std::string& totaliser) {
    if (!totaliser.empty() && (totaliser[0] == 'F' || totaliser[0] == 'I' || totaliser[0] == 'N'))
        return totaliser;
    return totaliser.size() > 2 ? totaliser.substr(2, 5) : std::string();
}

// A discount reaches a group unless the ISS-discount switch is off and the group is an ISS
// substitution, exempt or non-taxed totaliser (neither a programmed rate nor F1, I1, N1).
bool TakesDiscount(const std::string& key, bool issDiscount) {
    return issDiscount || key.rfind('T', 0) == 0 ||
           (key.size() > 1 && std::isdigit(static_cast<unsigned char>(key[1])));
}

struct Group {
    std::string key;
    std::vector<size_t> members;
    int64_t base = 0;
    bool included = true;  // the adjustment reaches it
};

// The items that take a share, by group in the order they first sold, and what the groups the
// adjustment reaches come to together: the refusal of a discount and its sharing weigh the same
// base.
struct Groups {
    std::vector<Group> groups;
    Wide includedBase = 0;
};

Groups GroupsOf(const std::vector<SharedCouponItem>& items, bool discount, bool issDiscount) {
    Groups out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].takesShare) continue;
        const std::string key = GroupKeyOf(items[i].totaliser);
        auto it = std::find_if(out.groups.begin(), out.groups.end(),
                               [&](const Group& g) { return g.key == key; });
        if (it == out.groups.end()) {
            out.groups.push_back({key, {}, 0, !discount || TakesDiscount(key, issDiscount)});
            it = out.groups.end() - 1;
        }
        it->members.push_back(i);
        it->base += items[i].value;
    }
    for (const Group& g : out.groups)
        if (g.included) out.includedBase += g.base;
    return out;
}

}  // namespace

int64_t DiscountableBase(const std::vector<SharedCouponItem>& items, bool issDiscount) {
    return static_cast<int64_t>(GroupsOf(items, true, issDiscount).includedBase);
}

void ShareSubtotalAdjustment(std::vector<SharedCouponItem>& items, int64_t amount, bool discount,
                             bool issDiscount) {
    for (SharedCouponItem& item : items) item.adjusted = item.value;
    if (amount <= 0) return;
    auto [groups, totalBase] = GroupsOf(items, discount, issDiscount);
    // The first group that sold something keeps the last cent of an all-but-one-cent discount.
    const Group* first = nullptr;
    for (const Group& g : groups) {
        for (size_t m : g.members)
            if (items[m].value > 0 && first == nullptr) first = &g;
    }
    if (totalBase <= 0) return;

    const Wide ratio = static_cast<Wide>(amount) * kScale / totalBase;
    std::vector<int64_t> shares(groups.size(), 0);
    if (first != nullptr && first->included && totalBase - 1 == amount) {
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].included) shares[g] = groups[g].base - (&groups[g] == first ? 1 : 0);
    } else {
        int64_t given = 0;
        size_t largest = groups.size();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!groups[g].included) continue;
            shares[g] = MulDiv(ratio, groups[g].base, kScale);
            given += shares[g];
            if (largest == groups.size() || groups[g].base > groups[largest].base) largest = g;
        }
        if (largest < groups.size()) shares[largest] += amount - given;
    }
    auto give = [&](SharedCouponItem& item, int64_t share) {
        item.adjusted += discount ? -share : share;
    };
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        if (!group.included || shares[g] == 0 || group.base <= 0) continue;
        const Wide groupRatio = static_cast<Wide>(shares[g]) * kScale / group.base;
        int64_t rest = shares[g];
        for (size_t m : group.members) {
            const int64_t part = MulDiv(groupRatio, items[m].adjusted, kScale);
            give(items[m], part);
            rest -= part;
        }
        if (!discount) {
            give(items[group.members.front()], rest);
        } else {
            for (size_t m : group.members) {
                if (rest <= 0) break;
                const int64_t take = std::min(rest, std::max<int64_t>(items[m].adjusted, 0));
                give(items[m], take);
                rest -= take;
            }
        }
    }
}

}  // namespace emulator
