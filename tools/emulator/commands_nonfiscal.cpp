// The non-fiscal documents: receipt, items, adjustments, cancellations, payments, subtotal and
// closing; management reports and their lines; card vouchers with copies, reprints and
// installments. Each handler checks the request's shape and hands the values to NonFiscalState.

#include <cstdio>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {

namespace {

// Every non-fiscal command goes through Run. The operation fills the reply fields and returns the
// code. Commit runs only when that code is kRcOk. Any other code also drops the fields the
// operation wrote, so a refused command answers with its code alone.
template <typename Operation>
NativeResult Run(CommandContext& context, Operation operation) {
    NonFiscalState nonFiscal(context.state, PrinterEpochSeconds(context));
    NativeResult result;
    result.returnCode = operation(nonFiscal, result.data);
    if (result.returnCode == kRcOk) {
        nonFiscal.Commit();
    } else {
        result.data.clear();
    }
    return result;
}

// Blank text gives 0, a decimal up to 9999 gives its value, and anything ParseDecimal rejects
// gives -1. For example, " 12 " gives 12, "" gives 0 and "x" gives -1. Callers choose whether 0 is
// acceptable.
int ItemNumber(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty()) return 0;
    auto n = ParseDecimal(t, 9999);
    return n ? static_cast<int>(*n) : -1;
}

// Amounts are answered as twelve zero-padded digits, so 150 cents becomes "000000000150".
std::string Cents(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(value));
    return text;
}

NativeResult Open(CommandContext& context, const NativeRequest& request) {
    // 0000 a receipt, 0004 a management report (its number as the parameter).
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0004}, 0, 1)) return *refused;
    const std::string param = request.params.empty() ? "" : request.params[0];
    // The same handler opens both kinds of document. Only a management report uses the parameter,
    // and an absent parameter reaches OpenReport as an empty string.
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return request.extension == 0x0004 ? n.OpenReport(param) : n.OpenReceipt();
    });
}

NativeResult Sell(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 2, 2)) return *refused;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.SellItem(request.params[0], request.params[1]);
    });
}

NativeResult Adjust(CommandContext& context, const NativeRequest& request) {
    // 0000/0001 item discount/surcharge %, 0002/0003 subtotal, 0004..0007 the same by amount.
    if (auto refused = CheckRequestShape(
            request, {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007}, 1, 2))
        return *refused;
    const uint16_t e = request.extension;
    // Each extension bit picks one argument. Bit 0x2 clear means the item rather than the
    // subtotal, bit 0x1 clear means a discount, and bit 0x4 clear means a percentage. For example,
    // 0x0005 gives true, false, false: an item surcharge by amount. The item number is 0 here.
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>& data) {
        int64_t amount = 0;
        uint16_t rc =
            n.Adjust((e & 0x2) == 0, 0, (e & 0x1) == 0, (e & 0x4) == 0, request.params[0], &amount);
        // The amount is always written into the reply, but Run clears it again when the code is
        // not kRcOk.
        data = {Cents(amount)};
        return rc;
    });
}

NativeResult AdjustByNumber(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0010, 0x0011}, 2, 2))
        return *refused;
    const uint16_t e = request.extension;
    const int item = ItemNumber(request.params[0]);
    // Both a blank item number (0) and an unreadable one (-1) are refused here, before any
    // NonFiscalState is built.
    if (item <= 0) return NativeResult{kRcItemNumber, {}};
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>& data) {
        int64_t amount = 0;
        // The target is always an item. Bit 0x10 takes the place that bit 0x4 has in Adjust, so
        // 0x0011 gives a surcharge by amount on the given item.
        uint16_t rc =
            n.Adjust(true, item, (e & 0x1) == 0, (e & 0x10) == 0, request.params[1], &amount);
        data = {Cents(amount)};
        return rc;
    });
}

NativeResult Cancel(CommandContext& context, const NativeRequest& request) {
    if (auto refused =
            CheckRequestShape(request, {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0008}, 0, 1))
        return *refused;
    const std::string param = request.params.empty() ? "" : request.params[0];
    const int item = ItemNumber(param);
    // Only unreadable text is refused at this point. A blank or absent parameter passes as 0,
    // which the subtotal and receipt cancellations receive or ignore.
    if (item < 0) return NativeResult{kRcItemNumber, {}};
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) -> uint16_t {
        // For 0000 and 0001 the item adjustment is cancelled, with the flag true only for 0000.
        // For 0002 and 0003 the subtotal adjustment is cancelled, with the flag true only for
        // 0002. Extension 0x0008 reaches the default branch and cancels the whole receipt.
        switch (request.extension) {
            case 0x0000:
            case 0x0001:
                return n.CancelAdjustment(true, item, request.extension == 0x0000);
            case 0x0002:
            case 0x0003:
                return n.CancelAdjustment(false, 0, request.extension == 0x0002);
            case 0x0004:
                return n.CancelItem(item);
            default:
                return n.CancelReceipt();
        }
    });
}

NativeResult Pay(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 2, 4)) return *refused;
    // The third and fourth fields are checked for length and refused above 40 characters. Only the
    // first two fields reach Pay.
    for (size_t i = 2; i < request.params.size(); ++i)
        if (request.params[i].size() > 40) return NativeResult{kRcFieldSize, {}};
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.Pay(request.params[0], request.params[1]);
    });
}

NativeResult MovePayment(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 3, 3)) return *refused;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.MovePayment(request.params[0], request.params[1], request.params[2]);
    });
}

NativeResult Subtotal(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>& data) -> uint16_t {
        // A subtotal is answered only for a receipt. A management report or no open document
        // answers kRcWrongState, and nothing is committed.
        if (n.kind() != NonFiscalKind::Receipt) return kRcWrongState;
        data = {Cents(n.Due())};
        return kRcOk;
    });
}

// 0E0B: the open non-fiscal document's status.
NativeResult DocumentStatus(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>& data) -> uint16_t {
        // Any open document kind is accepted. The status fields come entirely from NonFiscalState.
        if (n.kind() == NonFiscalKind::None) return kRcWrongState;
        data = n.StatusFields();
        return kRcOk;
    });
}

NativeResult Close(CommandContext& context, const NativeRequest& request) {
    // 0000 without, 0001 with the paper cut; both print the same document.
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 6)) return *refused;
    return Run(context, [](NonFiscalState& n, std::vector<std::string>&) { return n.Close(); });
}

NativeResult CardVoucher(CommandContext& context, const NativeRequest& request) {
    // The five operations, then the same five with paper control.
    static constexpr uint16_t kWords[] = {0x0000, 0x0001, 0x0002, 0x0004, 0x0008,
                                          0x0010, 0x0011, 0x0012, 0x0014, 0x0018};
    // The extension list accepted here matches kWords, so the loop below always finds the
    // extension.
    if (auto refused = CheckRequestShape(
            request,
            {0x0000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0011, 0x0012, 0x0014, 0x0018}, 0, 4))
        return *refused;
    // The operation is the extension's index in kWords modulo 5. For example, 0x0012 sits at index
    // 7 and gives 2, the same as 0x0002. So the paper-control words run the same five operations.
    int base = 0;
    for (int i = 0; i < 10; ++i)
        if (kWords[i] == request.extension) base = i % 5;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.CardVoucher(base, request.params);
    });
}

NativeResult PrintLine(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 1)) return *refused;
    // A request without a parameter prints one empty line.
    const std::string line = request.params.empty() ? "" : request.params[0];
    return Run(context,
               [&](NonFiscalState& n, std::vector<std::string>&) { return n.PrintLines({line}); });
}

NativeResult PrintFifteen(CommandContext& context, const NativeRequest& request) {
    // Exactly fifteen parameters are required, and all of them are handed to PrintLines in order.
    if (auto refused = CheckRequestShape(request, {0x0000}, 15, 15)) return *refused;
    return Run(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.PrintLines(request.params);
    });
}

}  // namespace

// Each command code is registered once with its handler. The text is the name the table keeps for
// it.
void RegisterNonFiscalCommands(CommandTable& table) {
    table.AddNative(0x0E01, "open non-fiscal document", Open);
    table.AddNative(0x0E02, "non-fiscal line", PrintLine);
    table.AddNative(0x0E03, "non-fiscal subtotal", Subtotal);
    table.AddNative(0x0E0B, "non-fiscal document status", DocumentStatus);
    table.AddNative(0x0E06, "close non-fiscal document", Close);
    table.AddNative(0x0E10, "move non-fiscal payment", MovePayment);
    table.AddNative(0x0E15, "non-fiscal item", Sell);
    table.AddNative(0x0E16, "non-fiscal discount/surcharge", Adjust);
    table.AddNative(0x0E17, "non-fiscal item adjustment by number", AdjustByNumber);
    table.AddNative(0x0E18, "non-fiscal cancellation", Cancel);
    table.AddNative(0x0E1A, "non-fiscal payment", Pay);
    table.AddNative(0x0E30, "card voucher", CardVoucher);
    table.AddNative(0x0E32, "fifteen non-fiscal lines", PrintFifteen);
}

}  // namespace emulator
