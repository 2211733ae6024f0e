// The second command set's coupon (group 1) and non-fiscal (group 2) commands, run over the same
// fiscal and non-fiscal state as the native ones: a DKR/ECF printer and a native one keep one
// day, one COO and one set of totals. A refusal goes back as error class 16, which carries the
// native return code through (high byte in field 6, low byte as the subcode).

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {

namespace {

// Turns each second-set document command into one change on the shared printer state, reusing the
// native fiscal and non-fiscal state classes. A handler first checks the request's extension and
// parameter count, then passes a lambda to RunFiscal or RunNonFiscal. Those build a fresh state
// view on the printer clock, run the lambda, commit only on a zero return code, and join the
// lambda's items into the answer. The data-query rows at the end build read-only views and never
// commit. RegisterDkrDocumentCommands binds every handler and query to its code, fixing parameter
// counts where two commands share one handler.
constexpr uint8_t kClassMissingFields = 2;

// Renders one integer through a printf format into a 32-byte buffer, so Format("%06lld", 42) gives
// "000042" and Format("%02lld", 3) gives "03".
std::string Format(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Every refusal in this file goes through here, so each handler reports a native return code the
// same way.
DkrResult Refused(uint16_t returnCode) { return DkrRefused(returnCode); }

// The request's shape: extension 00 and at least `count` parameters.
std::optional<DkrResult> CheckShape(const DkrRequest& request, size_t count) {
    // The extension is checked before the count, so a request with a wrong extension and too few
    // fields is refused for the extension. Extra parameters are allowed: CheckShape(r, 3) passes
    // five fields but answers class 2, subcode 2, for two.
    if (request.extension != 0x00) return Refused(kRcInvalidExtension);
    if (request.params.size() < count) {
        DkrResult result;
        result.status.errorClass = kClassMissingFields;
        result.status.subcode = 2;
        return result;
    }
    return std::nullopt;
}

// Gives -1 whenever ParseDecimal yields no value for the trimmed text, so the callers' range
// checks (n < 0, n < 1) also catch text that is not a number.
int Number(const std::string& text) {
    auto n = ParseDecimal(Trim(text), 999999999);
    return n ? static_cast<int>(*n) : -1;
}

// Runs one operation on the fiscal state; written back only when taken.
template <typename Operation>
DkrResult RunFiscal(CommandContext& context, Operation operation) {
    // On a nonzero return code, Commit is skipped and any items the operation filled are dropped,
    // so a refused command changes nothing and answers no data.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    std::vector<std::string> items;
    const uint16_t rc = operation(fiscal, items);
    if (rc != kRcOk) return Refused(rc);
    fiscal.Commit();
    DkrResult result;
    result.data = JoinItems(items);
    return result;
}

// Same flow as RunFiscal, over the non-fiscal state: commit and answer only when the operation
// returns kRcOk.
template <typename Operation>
DkrResult RunNonFiscal(CommandContext& context, Operation operation) {
    NonFiscalState nonFiscal(context.state, PrinterEpochSeconds(context));
    std::vector<std::string> items;
    const uint16_t rc = operation(nonFiscal, items);
    if (rc != kRcOk) return Refused(rc);
    nonFiscal.Commit();
    DkrResult result;
    result.data = JoinItems(items);
    return result;
}

// What the openings and closings answer: the COO, the document counter and the printer's clock.
std::vector<std::string> DocumentAnswer(const PrinterState& state, int counter,
                                        int64_t epochSeconds) {
    // The clock is the printer epoch broken down by gmtime_r and printed as ddmmYYYYHHMMSS, so
    // epoch 0 gives "01011970000000". The three items are the COO, the chosen counter and the
    // clock, each six digits wide for the counters.
    char clock[32];
    const time_t t = static_cast<time_t>(epochSeconds);
    struct tm tm {};
    gmtime_r(&t, &tm);
    std::strftime(clock, sizeof clock, "%d%m%Y%H%M%S", &tm);
    return {Format("%06lld", state.Counter(1)), Format("%06lld", state.Counter(counter)), clock};
}

// The counter index the coupon commands pass to DocumentAnswer for their second slot.
constexpr int kCounterCcf = 8;

// Only a trimmed "1" selects a surcharge; "0", an empty field or any other text selects a
// discount.
AdjustKind KindOf(const std::string& surcharge) {
    return Trim(surcharge) == "1" ? AdjustKind::Surcharge : AdjustKind::Discount;
}
// Only a trimmed "1" selects an amount; anything else is read as a percentage.
AdjustForm FormOf(const std::string& amount) {
    return Trim(amount) == "1" ? AdjustForm::Amount : AdjustForm::Percent;
}

// ---- group 1 --------------------------------------------------------------------------------

DkrResult OpenCoupon(CommandContext& context, const DkrRequest& request) {
    // Consumer data is sent only when at least one of the three fields is non-empty. A
    // ConsumerData refusal refuses the whole command, and since nothing is committed the coupon is
    // not left open either.
    if (auto refused = CheckShape(request, 3)) return *refused;
    const auto& p = request.params;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.OpenCoupon()) return rc;
        if (!p[0].empty() || !p[1].empty() || !p[2].empty()) {
            if (uint16_t rc = f.ConsumerData(1, p[0], p[1], p[2])) return rc;
        }
        // items[0] is replaced by the coupon's COO from the view f, so the first slot reports the
        // coupon just opened.
        items = DocumentAnswer(context.state, kCounterCcf, PrinterEpochSeconds(context));
        items[0] = Format("%06lld", f.coupon().coo);
        return kRcOk;
    });
}

// The printer's index of a tax code as the library sends it: "T1" is the first ICMS rate ("Ta"),
// "S3" the third ISS rate ("Sc"), "F1", "I1", "N1" and "FS1" the fixed totalisers. A code already
// in letters passes as it is.
std::string TaxFromIndex(const std::string& code) {
    // "F1", "I1" and "N1" lose their trailing digit, and so does "FS1" (first letter F) to give
    // "FS"; "F2" has no such rule and passes unchanged.
    const std::string t = Trim(code);
    if (t.size() >= 2 && t.back() == '1' && (t[0] == 'F' || t[0] == 'I' || t[0] == 'N'))
        return t.substr(0, t.size() - 1);
    if (t.size() >= 2 && (t[0] == 'T' || t[0] == 'S')) {
        // ParseDecimal is capped at 26, one per letter: "S3" gives n = 3 and 'a' + 2, so "Sc".
        // "T0", or text that does not parse as in "Ta", falls through and is returned as it is.
        auto n = ParseDecimal(t.substr(1), 26);
        if (n && *n >= 1) return std::string(1, t[0]) + static_cast<char>('a' + *n - 1);
    }
    return t;
}

// count is 9 for command 02 and 21 for 9D; both read the same first nine fields. Decimals outside
// 0..7 for quantity (p[5]) or 0..8 for price (p[7]), unparsable ones included, are refused before
// any state view is built.
DkrResult SellItem(CommandContext& context, const DkrRequest& request, size_t count) {
    if (auto refused = CheckShape(request, count)) return *refused;
    const auto& p = request.params;
    const int qd = Number(p[5]), pd = Number(p[7]);
    if (qd < 0 || qd > 7 || pd < 0 || pd > 8) return Refused(kRcFieldSize);
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        ItemRequest item;
        item.code = p[0];
        item.description = p[1];
        item.tax = TaxFromIndex(p[2]);
        item.unit = p[3];
        item.quantity = Trim(p[4]);
        item.price = Trim(p[6]);
        item.quantityDecimals = qd;
        item.priceDecimals = pd;
        // The rounded flag is set only by a trimmed "A"; any other value leaves it false.
        item.rounded = Trim(p[8]) == "A";
        int number = 0;
        if (uint16_t rc = f.SellItem(item, &number)) return rc;
        // The answer is the item's number padded to three digits, e.g. 7 gives "007", then the
        // coupon's amount due.
        items = {Format("%03lld", number), Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

// An unparsable item number reaches f.CancelItem as -1, and its refusal code is passed on; on
// success the answer is the new amount due.
DkrResult CancelItem(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 1)) return *refused;
    const int item = Number(request.params[0]);
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.CancelItem(item)) return rc;
        items = {Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

// 04 pays the coupon or, with none open, the open non-fiscal receipt; one slot: what is left due.
DkrResult Pay(CommandContext& context, const DkrRequest& request) {
    // p[0] is the method number, sent as two digits (3 gives "03"), and p[1] the amount; the other
    // required fields are not read.
    if (auto refused = CheckShape(request, 5)) return *refused;
    const auto& p = request.params;
    const int method = Number(p[0]);
    // Two throwaway views decide the branch: the non-fiscal receipt is paid only when no coupon is
    // open and a receipt is the open non-fiscal document; in every other case the fiscal state
    // receives the payment.
    if (!FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open &&
        NonFiscalState(context.state, PrinterEpochSeconds(context)).kind() ==
            NonFiscalKind::Receipt) {
        return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
            if (uint16_t rc = n.Pay(Format("%02lld", method), Trim(p[1]))) return rc;
            // What is left due never goes below zero: due 1000 and paid 1500 give "0".
            items = {Format("%lld", std::max<int64_t>(0, n.Due() - n.Paid()))};
            return kRcOk;
        });
    }
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.Pay(Format("%02lld", method), Trim(p[1]))) return rc;
        const int64_t left = f.coupon().Due() - f.coupon().Paid();
        items = {Format("%lld", left > 0 ? left : 0)};
        return kRcOk;
    });
}

// Three fields are required but none is read.
DkrResult CloseCoupon(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 3)) return *refused;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        // COO, total and change are read before Close, so the answer carries the closed coupon's
        // figures whatever Close does to the view. The answer is COO, coupon counter, clock, total
        // and change: five items.
        const int64_t coo = f.coupon().coo;
        const int64_t total = f.coupon().Due();
        const int64_t change = f.coupon().Change();
        if (uint16_t rc = f.Close()) return rc;
        items = DocumentAnswer(context.state, kCounterCcf, PrinterEpochSeconds(context));
        items[0] = Format("%06lld", coo);
        items.push_back(Format("%lld", total));
        items.push_back(Format("%lld", change));
        return kRcOk;
    });
}

// The COO that CancelCoupon returns is discarded; a successful cancel answers with no data.
DkrResult CancelCoupon(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 1)) return *refused;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>&) {
        int64_t coo = 0;
        return f.CancelCoupon(&coo);
    });
}

// p[0] picks discount or surcharge, p[1] amount or percent, p[2] is the value and p[3] the item
// number; the answer is the amount AdjustItem reports through its out parameter.
DkrResult AdjustItem(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 4)) return *refused;
    const auto& p = request.params;
    const int item = Number(p[3]);
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        int64_t amount = 0;
        if (uint16_t rc = f.AdjustItem(item, KindOf(p[0]), FormOf(p[1]), Trim(p[2]), &amount))
            return rc;
        items = {Format("%lld", amount)};
        return kRcOk;
    });
}

// p[0] picks which kind of adjustment to cancel and p[1] the item; the answer is the amount due
// after the cancel.
DkrResult CancelItemAdjustment(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 2)) return *refused;
    const auto& p = request.params;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.CancelItemAdjustment(Number(p[1]), KindOf(p[0]))) return rc;
        items = {Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

// Same fields as the item adjustment without the item number; the answer is the amount
// AdjustSubtotal computed.
DkrResult AdjustSubtotal(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 3)) return *refused;
    const auto& p = request.params;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        int64_t amount = 0;
        if (uint16_t rc = f.AdjustSubtotal(KindOf(p[0]), FormOf(p[1]), Trim(p[2]), &amount))
            return rc;
        items = {Format("%lld", amount)};
        return kRcOk;
    });
}

// Only p[0] is read, to pick the discount or surcharge to cancel.
DkrResult CancelSubtotalAdjustment(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 1)) return *refused;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.CancelSubtotalAdjustment(KindOf(request.params[0]))) return rc;
        items = {Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

// 1F: whichever document is open, the coupon or a non-fiscal receipt.
DkrResult CancelDocument(CommandContext& context, const DkrRequest& request) {
    // A count of 0 means only the extension is checked.
    if (auto refused = CheckShape(request, 0)) return *refused;
    {
        // This view is scoped so it is gone before RunFiscal builds its own, and it is never
        // committed. An open coupon always wins; otherwise the result of CancelReceipt decides the
        // answer.
        FiscalState fiscal(context.state, PrinterEpochSeconds(context));
        if (fiscal.coupon().open) {
            return RunFiscal(context, [](FiscalState& f, std::vector<std::string>&) {
                int64_t coo = 0;
                return f.CancelCoupon(&coo);
            });
        }
    }
    return RunNonFiscal(
        context, [](NonFiscalState& n, std::vector<std::string>&) { return n.CancelReceipt(); });
}

// p[0] is the item number and p[1] the quantity to take off, passed trimmed; the answer is the new
// amount due.
DkrResult CancelPartially(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 2)) return *refused;
    const auto& p = request.params;
    return RunFiscal(context, [&](FiscalState& f, std::vector<std::string>& items) {
        if (uint16_t rc = f.CancelItemPartially(Number(p[0]), Trim(p[1]))) return rc;
        items = {Format("%lld", f.coupon().Due())};
        return kRcOk;
    });
}

// Ten fields are required, but none is read: the command opens a plain coupon and answers with no
// data.
DkrResult OpenCouponForCfe(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 10)) return *refused;
    return RunFiscal(context,
                     [](FiscalState& f, std::vector<std::string>&) { return f.OpenCoupon(); });
}

// ---- group 2 --------------------------------------------------------------------------------

// 08: p[0] the payment's order among the coupon's card-linked payments (0: none), p[1] the
// payment method, p[3] the installment (2 and on: a new installment of the voucher just printed).
DkrResult OpenCardVoucher(CommandContext& context, const DkrRequest& request) {
    // An order below 1, including -1 from unparsable text, is refused before any state is touched.
    if (auto refused = CheckShape(request, 7)) return *refused;
    const auto& p = request.params;
    if (Number(p[0]) < 1) return Refused(kRcPaymentNotFound);
    const bool installment = Number(p[3]) > 1;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        // Installments 2 and up call CardVoucher with 4 and no method. Otherwise 0 is passed with
        // p[1] untrimmed as the method. The answer carries the voucher counter.
        if (uint16_t rc = installment ? n.CardVoucher(4, {}) : n.CardVoucher(0, {p[1]})) return rc;
        items = DocumentAnswer(context.state, kCounterCdc, PrinterEpochSeconds(context));
        return kRcOk;
    });
}

// A QR block is recognised by its three lead bytes and an 8-byte header; anything shorter or with
// other lead bytes is handled as plain text.
bool IsQrBlock(const std::string& bytes) {
    return bytes.size() >= 8 && static_cast<uint8_t>(bytes[0]) == 0x1B &&
           static_cast<uint8_t>(bytes[1]) == 0x40 && static_cast<uint8_t>(bytes[2]) == 0xB1;
}

// 09: a line of text, or a QR block whose length bytes must match the data that follows.
DkrResult PrintLine(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 1)) return *refused;
    const std::string& line = request.params[0];
    if (IsQrBlock(line)) {
        // The data length is little-endian in bytes 3 and 4: 0x10 and 0x01 give 16 + 256 = 272,
        // which only a 280-byte block matches. IsQrBlock guarantees at least 8 bytes, so size() -
        // 8 cannot wrap.
        const size_t length = static_cast<uint8_t>(line[3]) + 256u * static_cast<uint8_t>(line[4]);
        if (length != line.size() - 8) return Refused(kRcFieldSize);
        return RunNonFiscal(context, [](NonFiscalState& n, std::vector<std::string>&) {
            // A valid QR block is recorded as one empty line; its bytes are not kept in the
            // non-fiscal state.
            return n.PrintLines({""});
        });
    }
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.PrintLines({line});
    });
}

// count is 1 for command 0A and 2 for 12, which otherwise share this close; both answer with the
// non-fiscal counter named kCounterGnf, whatever kind of document was open.
DkrResult CloseNonFiscal(CommandContext& context, const DkrRequest& request, size_t count) {
    if (auto refused = CheckShape(request, count)) return *refused;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        if (uint16_t rc = n.Close()) return rc;
        items = DocumentAnswer(context.state, kCounterGnf, PrinterEpochSeconds(context));
        return kRcOk;
    });
}

DkrResult OpenReport(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 1)) return *refused;
    // The report number goes to OpenReport as two digits, so 5 gives "05".
    const int report = Number(request.params[0]);
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        if (uint16_t rc = n.OpenReport(Format("%02lld", report))) return rc;
        items = DocumentAnswer(context.state, kCounterGrg, PrinterEpochSeconds(context));
        return kRcOk;
    });
}

// base is the first argument to CardVoucher: 1 for 0D, which needs four fields, and 2 or 3 for 0E
// and 0F, which need none. None of them reads a field.
DkrResult VoucherStep(CommandContext& context, const DkrRequest& request, int base, size_t count) {
    if (auto refused = CheckShape(request, count)) return *refused;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        if (uint16_t rc = n.CardVoucher(base, {})) return rc;
        items = DocumentAnswer(context.state, kCounterCdc, PrinterEpochSeconds(context));
        return kRcOk;
    });
}

// Three fields are required but none is read.
DkrResult OpenReceipt(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 3)) return *refused;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        if (uint16_t rc = n.OpenReceipt()) return rc;
        items = DocumentAnswer(context.state, kCounterGnf, PrinterEpochSeconds(context));
        return kRcOk;
    });
}

// 11: the item's number "%03d" (its slot holds three characters), then the amount due.
DkrResult SellNonFiscal(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 2)) return *refused;
    const auto& p = request.params;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>& items) {
        // p[0] is the totaliser, sent as two digits, and p[1] the amount, passed trimmed.
        if (uint16_t rc = n.SellItem(Format("%02lld", Number(p[0])), Trim(p[1]))) return rc;
        // The first slot is the receipt's item count after this sale, e.g. 2 gives "002".
        items = {Format("%03lld", static_cast<long long>(n.ItemCount())), Format("%lld", n.Due())};
        return kRcOk;
    });
}

DkrResult MovePayment(CommandContext& context, const DkrRequest& request) {
    // Five fields are required; only p[0] and p[1], each sent as a two-digit method number, and
    // the trimmed amount in p[2] are passed on. Success answers with no data.
    if (auto refused = CheckShape(request, 5)) return *refused;
    const auto& p = request.params;
    return RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        return n.MovePayment(Format("%02lld", Number(p[0])), Format("%02lld", Number(p[1])),
                             Trim(p[2]));
    });
}

// 17: mode 1 a change fund (totaliser 02), 2 a withdrawal (totaliser 01), as one document.
DkrResult WithdrawalOrChangeFund(CommandContext& context, const DkrRequest& request) {
    if (auto refused = CheckShape(request, 3)) return *refused;
    const auto& p = request.params;
    const int mode = Number(p[0]);
    // Any mode other than 1 or 2, unparsable text included, is refused before the state is
    // touched.
    if (mode != 1 && mode != 2) return Refused(kRcFieldSize);
    // Opening and the single item run in one operation, so if SellItem refuses, nothing is
    // committed and no receipt is left open. Mode 2 sells on totaliser "01", mode 1 on "02".
    DkrResult opened = RunNonFiscal(context, [&](NonFiscalState& n, std::vector<std::string>&) {
        if (uint16_t rc = n.OpenReceipt()) return rc;
        return n.SellItem(mode == 2 ? "01" : "02", Trim(p[1]));
    });
    // A nonzero error class means the open or the sale was refused; that refusal is returned
    // unchanged and no close is tried.
    if (opened.status.errorClass != 0) return opened;
    // The close is the native one run through the table: its recorder writes the receipt into
    // the memories, as it does a native receipt's.
    NativeRequest close;
    // The open receipt has been committed by this point, so the native close run through the table
    // works on context.state, which now holds it.
    close.hasCode = close.hasExtension = true;
    close.code = 0x0E06;
    if (const NativeResult closed = context.table->RunNative(context, close);
        closed.returnCode != kRcOk)
        return Refused(closed.returnCode);
    // The answer is built after the native close, so its counters are read from the state as that
    // close left it.
    DkrResult result;
    result.data =
        JoinItems(DocumentAnswer(context.state, kCounterGnf, PrinterEpochSeconds(context)));
    return result;
}

// Data query 14: one payment method as "number|name|1" (card-linked) or "...|0".
std::optional<std::string> PaymentMethodRow(CommandContext& context, int,
                                            const std::string& selector) {
    // The selector is parsed as a number, and the answer uses that number rather than the selector
    // text, so "05" gives "5|name|…". No match, or text that does not parse, gives no row.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const int number = Number(selector);
    for (const auto& m : fiscal.paymentMethods()) {
        if (m.number == number)
            return JoinItems({Format("%lld", number), m.name, m.linked ? "1" : "0"});
    }
    return std::nullopt;
}

// Data query 14 "0": every payment method, "n|name|1/0" one after another.
std::optional<std::string> PaymentMethodTable(CommandContext& context, int, const std::string&) {
    // Three items per method, in the order paymentMethods returns them; with no methods the joined
    // list is empty.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    std::vector<std::string> items;
    for (const auto& m : fiscal.paymentMethods()) {
        items.push_back(std::to_string(m.number));
        items.push_back(m.name);
        items.push_back(m.linked ? "1" : "0");
    }
    return JoinItems(items);
}

// Data query 5 "0": the tax rates, "n|type|rate|0" each, n counting the rates of its type as
// the item command's index does ("Tb" is T 2), the rate as "18.00".
std::optional<std::string> TaxRateTable(CommandContext& context, int, const std::string&) {
    // Only two-character codes whose second character is a lowercase letter are listed, so "Tb"
    // becomes index 2 and single-letter or longer codes are skipped.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    std::vector<std::string> items;
    for (const auto& t : fiscal.taxRates()) {
        if (t.code.size() != 2 || t.code[1] < 'a' || t.code[1] > 'z') continue;
        items.push_back(std::to_string(t.code[1] - 'a' + 1));
        items.push_back(t.code.substr(0, 1));
        // The rate is held in hundredths: 1800 gives "18." + "00" = "18.00", and 700 gives
        // "07.00".
        items.push_back(Format("%02lld.", t.rate / 100) + Format("%02lld", t.rate % 100));
        items.push_back("0");
    }
    return JoinItems(items);
}

// Data queries 15 "13" and 15 "12": the quantity and the price decimals.
std::optional<std::string> QuantityDecimals(CommandContext& context, int, const std::string&) {
    // Builds a read-only view just to read the setting; nothing is committed.
    return JoinItems({std::to_string(
        FiscalState(context.state, PrinterEpochSeconds(context)).quantityDecimals())});
}
std::optional<std::string> PriceDecimals(CommandContext& context, int, const std::string&) {
    return JoinItems(
        {std::to_string(FiscalState(context.state, PrinterEpochSeconds(context)).priceDecimals())});
}

// Data query 99 "03": the open coupon's last item number.
std::optional<std::string> LastItemRow(CommandContext& context, int, const std::string&) {
    // Without an open coupon the query has no row; with one, the row is the number of entries in
    // the coupon's item list.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    if (!fiscal.coupon().open) return std::nullopt;
    return JoinItems({Format("%lld", static_cast<long long>(fiscal.coupon().items.size()))});
}

// Data query 99 "22": the open coupon's or receipt's amount due.
std::optional<std::string> SubtotalRow(CommandContext& context, int, const std::string&) {
    // An open coupon is checked first, so its amount due is answered even when a receipt is open
    // too; with neither open there is no row.
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    if (fiscal.coupon().open) return JoinItems({Format("%lld", fiscal.coupon().Due())});
    NonFiscalState nonFiscal(context.state, PrinterEpochSeconds(context));
    if (nonFiscal.kind() == NonFiscalKind::Receipt)
        return JoinItems({Format("%lld", nonFiscal.Due())});
    return std::nullopt;
}

// Data query 16 "05": the document in progress: 10 + the coupon's phase (0 items, 1 subtotal
// adjusted, 2 paying, 3 paid), 20 a non-fiscal receipt, 30 a report or voucher, 00 none.
std::optional<std::string> DocumentStateRow(CommandContext& context, int, const std::string&) {
    // The phase is lowered by one and floored at 0: phase 1 gives "10", phase 4 gives "13", and
    // phase 0 also gives "10".
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    if (fiscal.coupon().open)
        return JoinItems(
            {Format("%02lld", 10 + std::max(0, static_cast<int>(fiscal.coupon().Phase()) - 1))});
    NonFiscalState nonFiscal(context.state, PrinterEpochSeconds(context));
    // Any kind other than Receipt or None, whether a report or a card voucher, answers "30".
    switch (nonFiscal.kind()) {
        case NonFiscalKind::Receipt:
            return JoinItems({"20"});
        case NonFiscalKind::None:
            return JoinItems({"00"});
        default:
            return JoinItems({"30"});
    }
}

}  // namespace

// One handler can serve two codes with different required counts: SellItem with 9 or 21,
// CloseNonFiscal with 1 or 2. Each data query is registered under a number and a selector, with
// "*" for the payment-method row and "0" for the full table.
void RegisterDkrDocumentCommands(CommandTable& table) {
    table.AddDkr(0x01, "open coupon", OpenCoupon);
    table.AddDkr(0x02, "sell item",
                 [](CommandContext& c, const DkrRequest& r) { return SellItem(c, r, 9); });
    table.AddDkr(0x03, "cancel item", CancelItem);
    table.AddDkr(0x04, "payment", Pay);
    table.AddDkr(0x05, "close coupon", CloseCoupon);
    table.AddDkr(0x07, "cancel coupon", CancelCoupon);
    table.AddDkr(0x1B, "item discount or surcharge", AdjustItem);
    table.AddDkr(0x1C, "cancel item discount or surcharge", CancelItemAdjustment);
    table.AddDkr(0x1D, "subtotal discount or surcharge", AdjustSubtotal);
    table.AddDkr(0x1E, "cancel subtotal discount or surcharge", CancelSubtotalAdjustment);
    table.AddDkr(0x1F, "cancel coupon or non-fiscal document", CancelDocument);
    table.AddDkr(0x97, "partial item cancellation", CancelPartially);
    table.AddDkr(0x9C, "open coupon for CF-e", OpenCouponForCfe);
    table.AddDkr(0x9D, "sell item, detailed",
                 [](CommandContext& c, const DkrRequest& r) { return SellItem(c, r, 21); });

    table.AddDkr(0x08, "open card voucher", OpenCardVoucher);
    table.AddDkr(0x09, "non-fiscal line", PrintLine);
    table.AddDkr(0x0A, "close card voucher or report",
                 [](CommandContext& c, const DkrRequest& r) { return CloseNonFiscal(c, r, 1); });
    table.AddDkr(0x0C, "open management report", OpenReport);
    table.AddDkr(0x0D, "cancel card voucher",
                 [](CommandContext& c, const DkrRequest& r) { return VoucherStep(c, r, 1, 4); });
    table.AddDkr(0x0E, "card voucher copy",
                 [](CommandContext& c, const DkrRequest& r) { return VoucherStep(c, r, 2, 0); });
    table.AddDkr(0x0F, "reprint card voucher",
                 [](CommandContext& c, const DkrRequest& r) { return VoucherStep(c, r, 3, 0); });
    table.AddDkr(0x10, "open non-fiscal receipt", OpenReceipt);
    table.AddDkr(0x11, "non-fiscal item", SellNonFiscal);
    table.AddDkr(0x12, "close non-fiscal receipt",
                 [](CommandContext& c, const DkrRequest& r) { return CloseNonFiscal(c, r, 2); });
    table.AddDkr(0x13, "move non-fiscal payment", MovePayment);
    table.AddDkr(0x17, "withdrawal or change fund", WithdrawalOrChangeFund);

    table.AddDataQuery(14, "*", PaymentMethodRow);
    table.AddDataQuery(14, "0", PaymentMethodTable);
    table.AddDataQuery(5, "0", TaxRateTable);
    // The owner facts the state programmes' coupon lines read: ECF number, CNPJ, state
    // registration, as the printer keeps them.
    for (const auto& [selector, key] :
         {std::pair{"05", "ecf_number"}, std::pair{"08", "cnpj"}, std::pair{"09", "ie"}}) {
        // key points to a string literal, so the copy captured by value stays valid for the
        // table's lifetime. The answer is whatever c.state.Get returns for that key, as one item.
        table.AddDataQuery(
            15, selector,
            [key](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
                return JoinItems({c.state.Get(key)});
            });
    }
    table.AddDataQuery(15, "13", QuantityDecimals);
    table.AddDataQuery(15, "12", PriceDecimals);
    table.AddDataQuery(99, "03", LastItemRow);
    table.AddDataQuery(99, "22", SubtotalRow);
    table.AddDataQuery(16, "05", DocumentStateRow);
}

}  // namespace emulator
