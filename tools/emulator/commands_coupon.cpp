// The fiscal coupon: opening, items, adjustments, cancellations, subtotal, payments, messages,
// consumer data, closing, the coupon status, and the two cash-drawer commands of the same group.
// Each handler checks the request's shape and hands the values to FiscalState, which decides
// whether the printer takes the command.

#include <cstdio>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"

namespace emulator {

namespace {

std::string Format(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Runs one fiscal operation on the state; the state is written back only when it was taken.
template <typename Operation>
NativeResult Run(CommandContext& context, Operation operation) {
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    NativeResult result;
    result.returnCode = operation(fiscal, result.data);
    if (result.returnCode == kRcOk) {
        fiscal.Commit();
    } else {
        result.data.clear();
    }
    return result;
}

// An item number as the cancellation and adjustment commands carry it: up to three digits; an
// empty text or 0 names the last item. -1 when it is no number.
int ItemNumber(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty()) return 0;
    auto n = ParseDecimal(t, 999);
    return n ? static_cast<int>(*n) : -1;
}

NativeResult Open(CommandContext& context, const NativeRequest& request) {
    // The opening carries two empty fields; nothing in them is read.
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 2)) return *refused;
    return Run(context, [](FiscalState& f, std::vector<std::string>&) { return f.OpenCoupon(); });
}

NativeResult Sell(CommandContext& context, const NativeRequest& request) {
    // Extension 0000 rounds the item total to the cent, 0001 truncates it.
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 6, 6)) return *refused;
    const auto& p = request.params;
    return Run(context, [&](FiscalState& f, std::vector<std::string>& data) {
        ItemRequest item{p[0], p[1], p[3], p[5], p[2], p[4]};
        item.quantityDecimals = f.quantityDecimals();
        item.priceDecimals = f.priceDecimals();
        item.rounded = request.extension == 0x0000;
        int number = 0;
        uint16_t rc = f.SellItem(item, &number);
        data = {Format("%03lld", number)};
        return rc;
    });
}

// Quantity and price decimals given with the item, one digit each.
std::optional<int> DecimalDigit(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0] - '0';
}

NativeResult SellWithAddedFields(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 10, 10)) return *refused;
    const auto& p = request.params;
    auto qd = DecimalDigit(p[6]);
    if (!qd) return NativeResult{kRcQuantityDigits, {}};
    auto pd = DecimalDigit(p[7]);
    if (!pd) return NativeResult{kRcPriceDigits, {}};
    for (size_t i : {8u, 9u})
        if (p[i] != "S" && p[i] != "N") return NativeResult{kRcBooleanField, {}};
    return Run(context, [&](FiscalState& f, std::vector<std::string>& data) {
        // The eighth field says whether the item total rounds ('S') or truncates.
        ItemRequest item{p[0], p[1], p[3], p[5], p[2], p[4]};
        item.quantityDecimals = *qd;
        item.priceDecimals = *pd;
        item.rounded = p[8] == "S";
        int number = 0;
        uint16_t rc = f.SellItem(item, &number);
        data = {Format("%03lld", number)};
        return rc;
    });
}

// 0A04: extensions 0000..0007 are item discount %, item surcharge %, subtotal discount %,
// subtotal surcharge %, then the same four by amount.
NativeResult Adjust(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0, 1, 2, 3, 4, 5, 6, 7}, 1, 2)) return *refused;
    const uint16_t e = request.extension;
    const AdjustKind kind = e % 2 == 0 ? AdjustKind::Discount : AdjustKind::Surcharge;
    const AdjustForm form = e >= 4 ? AdjustForm::Amount : AdjustForm::Percent;
    const bool onItem = e % 4 < 2;
    const std::string value = Trim(request.params[0]);
    return Run(context, [&](FiscalState& f, std::vector<std::string>& data) {
        int64_t amount = 0;
        uint16_t rc = onItem ? f.AdjustItem(0, kind, form, value, &amount)
                             : f.AdjustSubtotal(kind, form, value, &amount);
        data = {Format("%lld", amount)};
        return rc;
    });
}

// 0A07: the item number first, then the value; extensions 0000 discount %, 0001 surcharge %,
// 0010 discount amount, 0011 surcharge amount.
NativeResult AdjustItemByNumber(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0010, 0x0011}, 2, 2))
        return *refused;
    const uint16_t e = request.extension;
    const AdjustKind kind = (e & 0x0001) ? AdjustKind::Surcharge : AdjustKind::Discount;
    const AdjustForm form = (e & 0x0010) ? AdjustForm::Amount : AdjustForm::Percent;
    const int item = ItemNumber(request.params[0]);
    if (item <= 0) return NativeResult{kRcItemNumber, {}};
    const std::string value = Trim(request.params[1]);
    return Run(context, [&](FiscalState& f, std::vector<std::string>& data) {
        int64_t amount = 0;
        uint16_t rc = f.AdjustItem(item, kind, form, value, &amount);
        data = {Format("%lld", amount)};
        return rc;
    });
}

// 0A18: extension 0000/0001 item discount/surcharge, 0002/0003 subtotal discount/surcharge,
// 0004 item, 0008 the coupon (the open one, else the last one closed).
NativeResult Cancel(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0, 1, 2, 3, 4, 8}, 1, 1)) return *refused;
    const uint16_t e = request.extension;
    const int item = ItemNumber(request.params[0]);
    if ((e == 0 || e == 1 || e == 4) && item < 0) return NativeResult{kRcItemNumber, {}};
    return Run(context, [&](FiscalState& f, std::vector<std::string>& data) {
        uint16_t rc = kRcOk;
        int64_t number = 0;
        switch (e) {
            case 0:
            case 1:
                rc = f.CancelItemAdjustment(item,
                                            e == 0 ? AdjustKind::Discount : AdjustKind::Surcharge);
                number = item == 0 ? static_cast<int64_t>(f.coupon().items.size()) : item;
                break;
            case 2:
            case 3:
                rc = f.CancelSubtotalAdjustment(e == 2 ? AdjustKind::Discount
                                                       : AdjustKind::Surcharge);
                break;
            case 4:
                rc = f.CancelItem(item);
                number = item == 0 ? static_cast<int64_t>(f.coupon().items.size()) : item;
                break;
            default: {
                int64_t coo = 0;
                rc = f.CancelCoupon(&coo);
                number = 0;
                break;
            }
        }
        data = {Format("%lld", number)};
        return rc;
    });
}

NativeResult CancelPartially(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 2, 2)) return *refused;
    const int item = ItemNumber(request.params[0]);
    if (item <= 0) return NativeResult{kRcItemNumber, {}};
    const std::string quantity = Trim(request.params[1]);
    return Run(context, [&](FiscalState& f, std::vector<std::string>&) {
        return f.CancelItemPartially(item, quantity);
    });
}

NativeResult Subtotal(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    return Run(context, [](FiscalState& f, std::vector<std::string>& data) -> uint16_t {
        if (!f.coupon().open) return kRcWrongState;
        data = {Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

NativeResult Pay(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 4, 4)) return *refused;
    const auto& p = request.params;
    // Two lines of 40 columns printed under the payment.
    if (p[2].size() > 40 || p[3].size() > 40) return NativeResult{kRcFieldSize, {}};
    return Run(context,
               [&](FiscalState& f, std::vector<std::string>&) { return f.Pay(p[0], Trim(p[1])); });
}

// 0A06: the closing forms 0000, 0001, 0004, 0005, 000C and 000D print the same coupon here.
// Answer: the COO, the coupon's total and the change.
NativeResult Close(CommandContext& context, const NativeRequest& request) {
    if (auto refused =
            CheckRequestShape(request, {0x0000, 0x0001, 0x0004, 0x0005, 0x000C, 0x000D}, 0, 6))
        return *refused;
    return Run(context, [](FiscalState& f, std::vector<std::string>& data) {
        const int64_t coo = f.coupon().coo;
        const int64_t total = f.coupon().Due();
        const int64_t change = f.coupon().Change();
        uint16_t rc = f.Close();
        data = {Format("%06lld", coo), Format("%lld", total), Format("%lld", change)};
        return rc;
    });
}

// 0A20: extension 0000 at the start of the coupon, 0001 any time before closing, 0002 once paid
// in full; the address comes in two parts of 40 and 39 columns.
NativeResult Consumer(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002}, 4, 4)) return *refused;
    const auto& p = request.params;
    if (p[2].size() > 40 || p[3].size() > 39) return NativeResult{kRcFieldSize, {}};
    const int mode = request.extension + 1;
    return Run(context, [&](FiscalState& f, std::vector<std::string>&) {
        return f.ConsumerData(mode, p[0], p[1], p[2] + p[3]);
    });
}

NativeResult PromotionalMessage(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 8, 8)) return *refused;
    for (const auto& line : request.params)
        if (line.size() > 150) return NativeResult{kRcFieldSize, {}};
    return Run(context,
               [](FiscalState& f, std::vector<std::string>&) { return f.PromotionalMessage(); });
}

NativeResult ApplicationMessage(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 2, 2)) return *refused;
    for (const auto& line : request.params)
        if (line.size() > 42) return NativeResult{kRcFieldSize, {}};
    return Run(context,
               [](FiscalState& f, std::vector<std::string>&) { return f.ApplicationMessage(); });
}

// 0A0A: eleven fields: COO, amount due, amount paid, items, cancelled items, payments, the
// subtotal adjustment (0 none, 1 discount, 2 surcharge), consumer data given, promotional
// message printed, application message given, and the stage (1 items, 2 subtotal adjusted,
// 3 paying, 4 paid in full).
NativeResult CouponStatus(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    return Run(context, [](FiscalState& f, std::vector<std::string>& data) -> uint16_t {
        const Coupon& c = f.coupon();
        if (!c.open) return kRcWrongState;
        const int adjustment = c.subtotalDiscount ? 1 : c.subtotalSurcharge ? 2 : 0;
        data = {Format("%06lld", c.coo),
                Format("%013lld", c.Due()),
                Format("%013lld", c.Paid()),
                Format("%04lld", c.LiveItems()),
                Format("%04lld", c.CancelledItems()),
                Format("%04lld", static_cast<long long>(c.payments.size())),
                Format("%02lld", adjustment),
                Format("%02lld", c.consumerGiven ? 1 : 0),
                Format("%02lld", c.promoPrinted ? 1 : 0),
                Format("%02lld", c.applicationMessage ? 1 : 0),
                Format("%02lld", static_cast<long long>(c.Phase()))};
        return kRcOk;
    });
}

// 0A0C: the open coupon at length: COO, amount due, amount paid and the items' count (fields
// 6..9), then the last five items (the latest first; blank when fewer), each its description
// (fields 10, 12, ..., 18) and its net value in cents (11, 13, ..., 19). Extension 0000 or 0002.
NativeResult CouponState(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0002}, 0, 0)) return *refused;
    return Run(context, [](FiscalState& f, std::vector<std::string>& data) -> uint16_t {
        const Coupon& c = f.coupon();
        if (!c.open) return kRcWrongState;
        data = {Format("%06lld", c.coo), Format("%013lld", c.Due()), Format("%013lld", c.Paid()),
                Format("%04lld", static_cast<long long>(c.items.size()))};
        for (size_t back = 1; back <= 5; ++back) {
            if (back <= c.items.size()) {
                const CouponItem& item = c.items[c.items.size() - back];
                data.push_back(item.description);
                data.push_back(Format("%013lld", item.Net()));
            } else {
                data.push_back("");
                data.push_back("");
            }
        }
        return kRcOk;
    });
}

// Each 0707 is one kick of the drawer's two; the second (0001) opens it.
NativeResult OpenDrawer(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    context.state.SetInt("drawer_kicks", context.state.GetInt("drawer_kicks") + 1);
    if (request.extension == 0x0001) context.state.SetInt("drawer_open", 1);
    return NativeResult{};
}

NativeResult DrawerState(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    NativeResult result;
    result.data = {context.state.GetInt("drawer_open") ? "S" : "N"};
    return result;
}

}  // namespace

void RegisterCouponCommands(CommandTable& table) {
    table.AddNative(0x0A01, "open coupon", Open);
    table.AddNative(0x0A02, "sell item", Sell);
    table.AddNative(0x0A12, "sell item with added fields", SellWithAddedFields);
    table.AddNative(0x0A04, "discount or surcharge", Adjust);
    table.AddNative(0x0A07, "discount or surcharge on an item by number", AdjustItemByNumber);
    table.AddNative(0x0A18, "cancellation", Cancel);
    table.AddNative(0x0A15, "partial item cancellation", CancelPartially);
    table.AddNative(0x0A03, "subtotal", Subtotal);
    table.AddNative(0x0A05, "payment", Pay);
    table.AddNative(0x0A06, "close coupon", Close);
    table.AddNative(0x0A20, "consumer data", Consumer);
    table.AddNative(0x0A22, "promotional message", PromotionalMessage);
    table.AddNative(0x0A23, "application messages", ApplicationMessage);
    table.AddNative(0x0A0A, "coupon status", CouponStatus);
    table.AddNative(0x0A0C, "coupon state at length", CouponState);
    table.AddNative(0x0707, "open cash drawer", OpenDrawer);
    table.AddNative(0x0708, "cash drawer state", DrawerState);
}

}  // namespace emulator
