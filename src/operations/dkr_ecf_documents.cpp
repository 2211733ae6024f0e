/*
 * Builds each DKR/ECF document command from the caller's arguments and runs it through the
 * session's shared printer command. An operation checks presence with RequirePresent and bounds
 * with RequireBelow, refusing with nothing sent. It then fills a Request, whose Printed, Code and
 * Number calls lay the parameters down in wire order, and hands it to Run. Run executes the
 * command, records the outcome in the session and copies the reply fields into the caller's
 * buffers. Openings and payments also drive the payment-order table when the configuration turns
 * it on, and the shared helpers combine data queries with these commands to cancel the last item
 * or document.
 */
#include "operations/dkr_ecf_documents.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/dkr_ecf_document_commands.h"
#include "operations/payment_order_table.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

namespace {

// Bounds are unsigned: a negative number is as far out as a huge one.
bool Below(int value, uint32_t limit) { return static_cast<uint32_t>(value) < limit; }

// A null text reads as empty, so cutting or joining address lines never dereferences null.
std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Keeps at most n characters: "ABCDEF" cut to 4 gives "ABCD"; a shorter text comes back whole and
// a null one empty.
std::string Cut(const char* text, std::size_t n) {
    std::string s = TextOf(text);
    if (s.size() > n) s.resize(n);
    return s;
}

// The field separator of this command set; it can't be escaped inside a parameter.
constexpr char kBar = '|';

}  // namespace

// ---- parameters ---------------------------------------------------------------------------

DkrEcfDocuments::Request& DkrEcfDocuments::Request::Printed(const std::string& text) {
    // Works on a copy so the caller's text is left as it was; "A|B" goes out as "A B".
    std::string t = text;
    std::replace(t.begin(), t.end(), kBar, ' ');
    params.text.push_back(std::move(t));
    return *this;
}

DkrEcfDocuments::Request& DkrEcfDocuments::Request::Code(const std::string& text, int argument) {
    // Only the first offending argument is kept: a later code holding '|' is still appended, but
    // Run refuses under the earlier number.
    if (refusedArgument_ == 0 && text.find(kBar) != std::string::npos) refusedArgument_ = argument;
    params.text.push_back(text);
    return *this;
}

DkrEcfDocuments::Request& DkrEcfDocuments::Request::Number(int64_t n) {
    // A negative value becomes an empty field rather than "-5"; zero goes out as "0".
    params.text.push_back(n < 0 ? std::string() : std::to_string(n));
    return *this;
}

int DkrEcfDocuments::RequirePresent(std::initializer_list<std::pair<int, const char*>> texts) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    for (const auto& [number, text] : texts) {
        // Stops at the first missing text, in the order given: {{1, id}, {2, name}} with both null
        // is refused under 1.
        if (v.Check(number, text, core::kCheckPresent) != 0) {
            session_.Refuse(v.Refused());
            return 1;
        }
    }
    return 0;
}

int DkrEcfDocuments::RequireBelow(std::initializer_list<Bounded> numbers) {
    for (const Bounded& n : numbers) {
        // Below compares unsigned: -1 becomes 4294967295 and fails even a limit of 100, while 99
        // against 100 passes.
        if (Below(n.value, n.limit)) continue;
        // Named by the entry's own argument number, not by its position in the list.
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentBadNumber, n.argument));
        return 1;
    }
    return 0;
}

int DkrEcfDocuments::Run(int32_t group, int32_t index, const Request& request, DkrEcfOutputs outs,
                         int32_t context) {
    // A '|' in a code refuses the whole command before the command object is set up, so nothing is
    // sent.
    if (const int argument = request.RefusedArgument(); argument != 0) {
        session_.Refuse(core::Refusal::Explained(core::kArgumentBadText * 256 + argument, argument,
                                                 core::kRefusedBarInField));
        return 1;
    }
    printerlink::DkrEcfReply reply;
    printerlink::PrinterCommand& command = session_.command;
    // The session's single command object is reconfigured on every call; the parameters and reply
    // it points at live in the request and in this frame for the whole execution.
    command.SetGroup(group);
    command.SetIndex(index);
    command.SetParams(&request.params);
    command.SetReply(&reply);
    const int r = command.ExecuteDkrEcf(context);
    // The outcome is recorded before success is judged, so a failed command still leaves its
    // statuses and return code for the caller to read.
    session_.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    // A transport failure and a nonzero printer return code both give 1; neither value is passed
    // through.
    if (r != 0 || reply.returnCode != 0) return 1;
    // Updated only on success, so after a failure the field of the previous successful command
    // stays; a reply with no fields stores "".
    firstReplyField_ = reply.slots.empty() ? std::string() : reply.slots.front();
    // Every output given is written: a field the answer does not have leaves it empty, never as
    // the caller had it.
    std::size_t slot = 0;
    // slot advances for null outputs too, so each buffer keeps its reply position: outs {nullptr,
    // buf} puts the second field in buf. With a two-field reply and three buffers, the third gets
    // "".
    for (char* out : outs) {
        const std::string* text = slot < reply.slots.size() ? &reply.slots[slot] : nullptr;
        ++slot;
        if (out == nullptr) continue;
        const std::size_t n = text != nullptr ? text->size() : 0;
        // The field is copied as is with a terminator after it; the buffer must hold n + 1 bytes,
        // as no size is known here.
        if (n != 0) std::memcpy(out, text->data(), n);
        out[n] = '\0';
    }
    return 0;
}

void DkrEcfDocuments::ResetPaymentTable() {
    // Without the configuration switch no table is built and no query is sent.
    if (!PaymentTableOn()) return;
    PaymentOrderTable table(
        session_, [this](int method) { return IsDkrEcfCardPaymentMethod(session_, method); });
    // The lambda lets the table ask the printer whether a method is card-linked; an empty first
    // field reads as 0 through atoi.
    table.Reset(std::atoi(firstReplyField_.c_str()));
}

int IsDkrEcfCardPaymentMethod(session::InterfaceCore& session, int method) {
    constexpr int kPaymentMethodQuery = 14;
    const std::string number = std::to_string(method);
    std::string answer;
    // A failed query counts as not card-linked (1), the same as a row that doesn't match.
    if (session.connection.DkrEcfGetData(kPaymentMethodQuery, number, answer) != 0) return 1;
    // A '|' is appended so the last field ends with a separator like the others. The result is 0
    // only when the first field equals the queried number and the third is exactly "1".
    const std::vector<std::string> fields = core::SeparatedFields(answer + kBar, kBar);
    if (fields.size() < 3) return 1;
    return fields[0] == number && fields[2] == "1" ? 0 : 1;
}

// ---- shared by the canonical operations ------------------------------------------------------

int DkrEcfDocuments::LastItem(int& item) {
    std::string answer;
    // Only the text before the first '|' is read: "7|..." gives 7. With no '|', find returns npos
    // and the whole answer is parsed; a failed query returns its own code and leaves item
    // unchanged.
    if (int r = session_.connection.DkrEcfGetData(99, "03", answer); r != 0) return r;
    item = std::atoi(answer.substr(0, answer.find(kBar)).c_str());
    return 0;
}

int DkrEcfDocuments::DocumentState(int& state) {
    constexpr int kDocumentQuery = 0x10;
    std::string answer;
    if (int r = session_.connection.DkrEcfGetData(kDocumentQuery, "05", answer); r != 0) return r;
    // The whole answer goes to atoi, which stops at the first non-digit; a non-numeric answer
    // gives 0.
    state = std::atoi(answer.c_str());
    return 0;
}

int DkrEcfDocuments::CancelItemOrLast(int item) {
    // 0 asks the printer for the open document's last item first; a failed query ends here with
    // its code.
    if (item == 0) {
        if (int r = LastItem(item); r != 0) return r;
    }
    return CancelItem(item);
}

int DkrEcfDocuments::CancelLastItemDiscountOrIncrease(int surcharge) {
    int item = 0;
    if (int r = LastItem(item); r != 0) return r;
    return CancelItemDiscountOrIncrease(surcharge, item);
}

int DkrEcfDocuments::CancelOpenOrLast(int firstOpenState,
                                      const std::function<int(std::string&)>& readCounters) {
    constexpr int kOpenStates = 4;
    int state = 0;
    if (int r = DocumentState(state); r != 0) return r;
    // Four states from firstOpenState count as open: with 10, states 10 to 13 cancel the open
    // document, while 9 or 14 fall through to cancelling by COO.
    if (state >= firstOpenState && state < firstOpenState + kOpenStates)
        return CancelCouponOrNonFiscal();
    std::string counters;
    if (int r = readCounters(counters); r != 0) return r;
    // The first six characters of the counters are taken as the COO, so "000123..." gives 123; a
    // failing counter read returns its own code.
    return CancelFiscalCoupon(std::atoi(counters.substr(0, 6).c_str()));
}

int DkrEcfDocuments::CancelByCoo(long coo, const VoucherSteps& steps) {
    // Walks the COO downwards; a coo of 0 or below on entry tries nothing and gives 1.
    for (; coo > 0; --coo) {
        const int r = CancelFiscalCoupon(static_cast<int>(coo));
        if (r == 0) return 0;
        std::string code;
        // The return code is read only after a failed cancel; a failing read returns its own
        // nonzero value.
        if (int bits = steps.returnCode(code); bits != 0) return bits;
        // Any other code ends the walk with the cancel's failure; only "0a12", in either letter
        // case, continues.
        if (code != "0a12" && code != "0A12") return r;
        char cooText[24];
        // Six digits, zero-padded: COO 42 goes out as "000042".
        std::snprintf(cooText, sizeof cooText, "%06ld", coo);
        // Either voucher step failing stops the walk with its value; after both succeed, the loop
        // tries coo - 1.
        if (int step = steps.cancelVoucher(cooText); step != 0) return step;
        if (int step = steps.closeVoucher(); step != 0) return step;
    }
    // No COO left to try: nothing was cancelled.
    return 1;
}

int DkrEcfDocuments::OpenWithConsumer(bool receipt, const char* id, const char* name,
                                      const char* address1, const char* address2) {
    auto open = [&](const char* i, const char* n, const char* a) {
        return receipt ? OpenNonFiscalReceipt(i, n, a) : OpenFiscalCoupon(i, n, a);
    };
    session::PendingConsumerData& pending = session_.coupon.pendingConsumer;
    // Kept consumer data wins over the call's arguments, which are then ignored; it is cleared
    // only after a successful opening, so a failed one uses it again next time.
    if (pending.pending) {
        const int r = open(pending.id.c_str(), pending.name.c_str(), pending.address.c_str());
        if (r == 0) pending.Clear();
        return r;
    }
    // The two lines are joined without a separator: a 50-character first line and a 10-character
    // second line give 40 + 10 = 50 characters.
    const std::string address = Cut(address1, 40) + Cut(address2, 39);
    return open(id, name, address.c_str());
}

// ---- fiscal coupon --------------------------------------------------------------------------

int DkrEcfDocuments::OpenFiscalCoupon(const char* id, const char* name, const char* address,
                                      DkrEcfOutputs outs) {
    // Presence comes first; the loop below reads id only after this check.
    if (RequirePresent({{1, id}, {2, name}, {3, address}})) return 1;
    std::string digits;
    for (const char* p = id; *p != '\0'; ++p) {
        // Punctuation of a formatted id is dropped: "12.345.678/0001-90" becomes "12345678000190",
        // 14 characters, and then at most kCouponIdChars are kept.
        if (*p != '.' && *p != '-' && *p != '/') digits += *p;
    }
    if (digits.size() > kCouponIdChars) digits.resize(kCouponIdChars);
    Request request;
    // The id goes out as a code, so a '|' in it refuses under argument 1; the name and address are
    // printed with blanks in place of bars.
    request.Code(digits, 1).Printed(name).Printed(address);
    if (Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponOpen, request, outs))
        return 1;
    // The table is reset only after the coupon opened.
    ResetPaymentTable();
    return 0;
}

int DkrEcfDocuments::SellItem(const char* code, const char* description, const char* tax,
                              const char* unit, int quantity, int quantityDecimals, int price,
                              int priceDecimals, const char* kind, DkrEcfOutputs outs) {
    if (RequirePresent({{1, code}, {2, description}, {3, tax}, {4, unit}, {9, kind}})) return 1;
    // Limits are exclusive: quantityDecimals runs from 0 to 7, priceDecimals from 0 to 8, and
    // quantity up to kQuantityMax.
    if (RequireBelow({{5, quantity, kQuantityMax + 1},
                      {6, quantityDecimals, 8},
                      {7, price, kPriceMax + 1},
                      {8, priceDecimals, 9}}))
        return 1;
    Request request;
    // Parameters go out in the order they are added; 1, 3 and 9 are the argument numbers that name
    // the codes in a refusal.
    request.Code(code, 1).Printed(description).Code(tax, 3).Printed(unit);
    request.Number(quantity).Number(quantityDecimals).Number(price).Number(priceDecimals);
    request.Code(kind, 9);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponSellItem, request,
               outs);
}

int DkrEcfDocuments::CancelItem(int item, DkrEcfOutputs outs) {
    if (RequireBelow({{1, item, kItemNumberMax + 1}})) return 1;
    Request request;
    request.Number(item);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponCancelItem, request,
               outs);
}

int DkrEcfDocuments::AddPayment(int payment, int value, int third, const char* text, int fifth,
                                DkrEcfOutputs outs) {
    if (RequirePresent({{4, text}})) return 1;
    // The fifth number is compared as signed: a negative one goes as an empty field.
    if (RequireBelow({{1, payment, 100}, {3, third, 100}, {5, fifth < 0 ? 0 : fifth, 100}}))
        return 1;
    Request request;
    // value has no bound, so a negative value goes out as an empty field.
    request.Number(payment).Number(value).Number(third).Printed(text).Number(fifth);
    if (Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponPayment, request, outs))
        return 1;
    // Registered only after the printer accepted the payment, under the caller's method number.
    if (PaymentTableOn()) {
        PaymentOrderTable table(
            session_, [this](int method) { return IsDkrEcfCardPaymentMethod(session_, method); });
        table.Register(payment);
    }
    return 0;
}

int DkrEcfDocuments::CloseFiscalCoupon(int first, int second, const char* message,
                                       DkrEcfOutputs outs) {
    if (RequirePresent({{3, message}})) return 1;
    // Both numbers must be 0 to 2.
    if (RequireBelow({{1, first, 3}, {2, second, 3}})) return 1;
    Request request;
    request.Number(first).Number(second).Printed(message);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponClose, request, outs);
}

int DkrEcfDocuments::CancelFiscalCoupon(int coo) {
    // Up to nine digits; this command takes no output buffers.
    if (RequireBelow({{1, coo, 1000000000}})) return 1;
    Request request;
    request.Number(coo);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponCancel, request, {});
}

int DkrEcfDocuments::DiscountOrIncreaseItem(int surcharge, int amount, int value, int item,
                                            DkrEcfOutputs outs) {
    if (RequireBelow({{1, surcharge, 2}, {2, amount, 2}, {4, item, kItemNumberMax + 1}})) return 1;
    Request request;
    request.Number(surcharge).Number(amount).Number(value).Number(item);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponItemAdjustment, request,
               outs);
}

int DkrEcfDocuments::CancelItemDiscountOrIncrease(int surcharge, int item, DkrEcfOutputs outs) {
    if (RequireBelow({{1, surcharge, 2}, {2, item, kItemNumberMax + 1}})) return 1;
    Request request;
    request.Number(surcharge).Number(item);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponCancelItemAdjustment,
               request, outs);
}

int DkrEcfDocuments::DiscountOrIncreaseSubtotal(int surcharge, int amount, int value,
                                                DkrEcfOutputs outs) {
    if (RequireBelow({{1, surcharge, 2}, {2, amount, 2}})) return 1;
    Request request;
    request.Number(surcharge).Number(amount).Number(value);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponSubtotalAdjustment,
               request, outs);
}

int DkrEcfDocuments::CancelSubtotalDiscountOrIncrease(int surcharge, DkrEcfOutputs outs) {
    if (RequireBelow({{1, surcharge, 2}})) return 1;
    Request request;
    request.Number(surcharge);
    return Run(catalogue::kDkrEcfFiscalCouponGroup,
               catalogue::kDkrEcfCouponCancelSubtotalAdjustment, request, outs);
}

int DkrEcfDocuments::CancelCouponOrNonFiscal() {
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponCancelDocument,
               Request(), {});
}

int DkrEcfDocuments::CancelItemPartially(int item, int quantity, DkrEcfOutputs outs) {
    // item up to kItemNumberMax and quantity up to kQuantityMax, numbered as in the entry point.
    if (RequireBelow({{1, item, kItemNumberMax + 1}, {2, quantity, kQuantityMax + 1}})) return 1;
    Request request;
    request.Number(item).Number(quantity);
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponPartialCancel, request,
               outs);
}

int DkrEcfDocuments::OpenFiscalCouponForCfe(const std::vector<const char*>& texts) {
    constexpr std::size_t kTexts = 10;
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    Request request;
    for (std::size_t i = 0; i < kTexts; ++i) {
        // Entries past the vector's end are checked as null.
        const char* t = i < texts.size() ? texts[i] : nullptr;
        if (v.Check(static_cast<int>(i + 1), t, core::kCheckPresent) != 0) {
            session_.Refuse(v.Refused());
            return 1;
        }
        // Each text is appended right after its check, so a refusal leaves a half-filled request
        // that is simply dropped.
        request.Code(t, static_cast<int>(i + 1));
    }
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponOpenForCfe, request,
               {});
}

int DkrEcfDocuments::SellItemDetailed(const std::vector<const char*>& texts, int quantity,
                                      int quantityDecimals, int price, int priceDecimals,
                                      DkrEcfOutputs outs) {
    // texts holds arguments 1-4 and 9-21 in order (17 texts).
    constexpr std::size_t kTexts = 17;
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    for (std::size_t i = 0; i < kTexts; ++i) {
        // Index to argument: 0 to 3 are arguments 1 to 4, and 4 to 16 are 9 to 21, skipping the
        // four numbers.
        const int argument = static_cast<int>(i < 4 ? i + 1 : i + 5);
        const char* t = i < texts.size() ? texts[i] : nullptr;
        if (v.Check(argument, t, core::kCheckPresent) != 0) {
            session_.Refuse(v.Refused());
            return 1;
        }
    }
    if (RequireBelow({{5, quantity, kQuantityMax + 1},
                      {6, quantityDecimals, 8},
                      {7, price, kPriceMax + 1},
                      {8, priceDecimals, 9}}))
        return 1;
    Request request;
    // The description (2) and the unit (4) are printed; the rest are codes and values.
    request.Code(texts[0], 1).Printed(texts[1]).Code(texts[2], 3).Printed(texts[3]);
    request.Number(quantity).Number(quantityDecimals).Number(price).Number(priceDecimals);
    // Codes 9 to 21 follow the four numbers, each named i + 5 in a refusal.
    for (std::size_t i = 4; i < kTexts; ++i) request.Code(texts[i], static_cast<int>(i + 5));
    return Run(catalogue::kDkrEcfFiscalCouponGroup, catalogue::kDkrEcfCouponSellItemDetailed,
               request, outs);
}

// ---- non-fiscal documents and card vouchers ------------------------------------------------

int DkrEcfDocuments::OpenCardVoucher(int payment, int second, int third, int fourth, const char* id,
                                     const char* name, const char* address, DkrEcfOutputs outs) {
    if (RequirePresent({{5, id}, {6, name}, {7, address}})) return 1;
    if (RequireBelow({{1, payment, 100}, {2, second, 100}, {3, third, 100}, {4, fourth, 100}}))
        return 1;
    int sent = payment;
    // With the table on, the caller's method is replaced by the table's; sent is zeroed first, so
    // 0 goes out unless the lookup writes a value.
    if (PaymentTableOn()) {
        PaymentOrderTable table(
            session_, [this](int method) { return IsDkrEcfCardPaymentMethod(session_, method); });
        sent = 0;
        table.Lookup(payment, sent);
    }
    // Kept before the command, so that a new installment repeats exactly what this one sent.
    using Last = session::LastCardVoucherParameters;
    Last& last = session_.nonFiscal.lastCardVoucher;
    last.payment = sent;
    last.second = second;
    last.third = third;
    last.fourth = fourth;
    // The record keeps cut texts while the request below sends them uncut, so a reopening sends
    // the shortened ones.
    last.id = Cut(id, Last::kIdChars);
    last.name = Cut(name, Last::kNameChars);
    last.address = Cut(address, Last::kAddressChars);
    Request request;
    request.Number(sent).Number(second).Number(third).Number(fourth);
    request.Code(id, 5).Printed(name).Printed(address);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfOpenCardVoucher, request, outs);
}

int DkrEcfDocuments::ReopenCardVoucher() {
    session::LastCardVoucherParameters& last = session_.nonFiscal.lastCardVoucher;
    // The fourth number is raised in the stored record before sending, so each call adds one
    // whether or not the command succeeds: after an opening with 1, two reopenings send 2 and then
    // 3.
    last.fourth += 1;
    Request request;
    request.Number(last.payment).Number(last.second).Number(last.third).Number(last.fourth);
    request.Code(last.id, 5).Printed(last.name).Printed(last.address);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfOpenCardVoucher, request, {});
}

int DkrEcfDocuments::PrintNonFiscalLine(const char* text) {
    if (RequirePresent({{1, text}})) return 1;
    Request request;
    request.Printed(text);
    // Printed, so a '|' becomes a blank; no reply field reaches the caller.
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfPrintLine, request, {});
}

int DkrEcfDocuments::CloseCardVoucherOrReport(int cut, DkrEcfOutputs outs) {
    // cut must be 0 or 1.
    if (RequireBelow({{1, cut, 2}})) return 1;
    Request request;
    request.Number(cut);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfCloseCardVoucherOrReport,
               request, outs);
}

int DkrEcfDocuments::OpenManagementReport(int report, DkrEcfOutputs outs) {
    // report must be 0 to kReportMax.
    if (RequireBelow({{1, report, kReportMax + 1}})) return 1;
    Request request;
    request.Number(report);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfOpenManagementReport, request,
               outs);
}

int DkrEcfDocuments::CancelCardVoucher(int coo, const char* id, const char* name,
                                       const char* address, DkrEcfOutputs outs) {
    if (RequirePresent({{1, id}, {2, name}, {3, address}})) return 1;
    // Presence is checked before bounds, so a missing text is reported even when the COO is also
    // out of range.
    if (RequireBelow({{1, coo, 1000000000}})) return 1;
    Request request;
    // The id is argument 2 here, after the COO.
    request.Number(coo).Code(id, 2).Printed(name).Printed(address);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfCancelCardVoucher, request,
               outs);
}

int DkrEcfDocuments::PrintCardVoucherCopy() {
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfCardVoucherCopy, Request(), {});
}

int DkrEcfDocuments::ReprintCardVoucher() {
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfReprintCardVoucher, Request(),
               {});
}

int DkrEcfDocuments::OpenNonFiscalReceipt(const char* id, const char* name, const char* address,
                                          DkrEcfOutputs outs) {
    if (RequirePresent({{1, id}, {2, name}, {3, address}})) return 1;
    Request request;
    request.Code(id, 1).Printed(name).Printed(address);
    // The only command in this file run with a context other than 0.
    if (Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfOpenReceipt, request, outs,
            printerlink::kDkrEcfContextNonFiscalReceipt))
        return 1;
    // As with the coupon, the payment table restarts only after the receipt opened.
    ResetPaymentTable();
    return 0;
}

int DkrEcfDocuments::SellNonFiscalItem(int totalizer, int value, DkrEcfOutputs outs) {
    // totalizer must be 0 to kTotalizerMax; value has no bound and goes out empty when negative.
    if (RequireBelow({{1, totalizer, kTotalizerMax + 1}})) return 1;
    Request request;
    request.Number(totalizer).Number(value);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfSellNonFiscalItem, request,
               outs);
}

int DkrEcfDocuments::CloseNonFiscalReceipt(int cut, const char* message, DkrEcfOutputs outs) {
    if (RequirePresent({{2, message}})) return 1;
    // cut must be 0 or 1; the message is argument 2.
    if (RequireBelow({{1, cut, 2}})) return 1;
    Request request;
    request.Number(cut).Printed(message);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfCloseReceipt, request, outs);
}

int DkrEcfDocuments::CancelNonFiscalPayment(int from, int to, int value, int decimals,
                                            const char* text, DkrEcfOutputs outs) {
    if (RequirePresent({{2, text}})) return 1;
    // Both payment methods must be 0 to kPaymentMovedMax, and decimals 0 to 99.
    if (RequireBelow(
            {{1, from, kPaymentMovedMax + 1}, {2, to, kPaymentMovedMax + 1}, {4, decimals, 100}}))
        return 1;
    Request request;
    request.Number(from).Number(to).Number(value).Number(decimals).Printed(text);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfCancelNonFiscalPayment, request,
               outs);
}

int DkrEcfDocuments::WithdrawalOrChangeFund(int mode, int value, const char* text,
                                            DkrEcfOutputs outs) {
    if (RequirePresent({{3, text}})) return 1;
    // mode must be below 3, so 0 also passes this check.
    if (RequireBelow({{1, mode, 3}})) return 1;
    Request request;
    request.Number(mode).Number(value).Printed(text);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfWithdrawalOrChangeFund, request,
               outs);
}

int DkrEcfDocuments::PrintQrCode(const char* a, const char* b, const char* c, const char* data) {
    // The three numbers go out as one byte each: one that a byte does not hold is refused, not
    // cut to another.
    constexpr core::NumberRange kByte{0xFF, /*minusOneIsEmpty=*/false};
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    int32_t numbers[3] = {};
    // Checks run left to right and stop at the first failure; each parsed number lands in its own
    // slot of numbers.
    if (v.CheckNumber(1, a, kByte, numbers[0]) || v.CheckNumber(2, b, kByte, numbers[1]) ||
        v.CheckNumber(3, c, kByte, numbers[2]) || v.Check(4, data, core::kCheckPresent)) {
        session_.Refuse(v.Refused());
        return 1;
    }
    // data is measured only after all four checks above.
    const std::size_t n = std::strlen(data);
    if (n > kQrDataMax) {
        session_.Refuse(
            core::Refusal::Explained(core::kArgumentBadText * 256 + 4, 4, core::kRefusedPastField));
        return 1;
    }
    std::string block;
    block.reserve(8 + n);
    // Three fixed head bytes, then the length with its low byte first: n = 300 gives 44 and then
    // 1. With the three number bytes, the head is the 8 bytes reserved above.
    block += '\x1B';
    block += '\x40';
    block += '\xB1';
    block += static_cast<char>(n % 256);
    block += static_cast<char>(n / 256);
    for (int32_t number : numbers) block += static_cast<char>(number);
    block.append(data, n);
    // Any '|' in the block, a length or number byte of 124 included, would end the parameter
    // early and the printer would read a shorter block: refused before anything is sent, under
    // the number whose byte it is, or else the data (its bytes or its length).
    const auto* number = std::find(std::begin(numbers), std::end(numbers), int32_t{kBar});
    const int argument =
        number != std::end(numbers) ? static_cast<int>(number - std::begin(numbers)) + 1 : 4;
    Request request;
    // The whole block is one code, so any '|' in it refuses the request under the argument chosen
    // above; without one, it goes out byte for byte.
    request.Code(block, argument);
    return Run(catalogue::kDkrEcfNonFiscalGroup, catalogue::kDkrEcfPrintCountedBytes, request, {});
}

}  // namespace operations
