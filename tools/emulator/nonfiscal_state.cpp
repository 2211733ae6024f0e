/*
 * Keeps the printer's non-fiscal documents as text rows inside the shared PrinterState. The
 * constructor loads the open receipt's items, adjustments and payments from their keys, each
 * command method checks the document kind and its inputs and returns a return code, and Commit
 * writes every member back. OpenDocument and EndDocument bracket each document: opening bumps COO
 * and the document's counter and sets the low nibble of "fiscal_status" to 8, and ending records
 * "last_document" and clears that nibble. Closing a receipt adds its items to per-totaliser day
 * totals and leaves it cancellable, while a card-linked payment leaves a voucher owed that blocks
 * CancelReceipt until a voucher is opened or given up.
 */
#include "nonfiscal_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bytes.h"
#include "fiscal_state.h"

namespace emulator {

namespace {

// Thirteen digits is as wide as the "%013" amount fields of StatusFields.
constexpr size_t kMaxValueDigits = 13;
constexpr size_t kLineWidth = 56;         // one line of a fifteen-line command
constexpr size_t kSingleLineWidth = 300;  // one line command, bar-code bytes included

// The text is not trimmed here, unlike in Field. Text that is empty or longer than thirteen
// characters is refused before it is parsed.
std::optional<int64_t> Amount(const std::string& text) {
    if (text.empty() || text.size() > kMaxValueDigits) return std::nullopt;
    auto v = ParseDecimal(text, 9999999999999ULL);
    if (!v) return std::nullopt;
    return static_cast<int64_t>(*v);
}

// An index past the row or an unparsable part reads as 0, so a damaged stored row loads as zeros
// instead of failing.
int64_t Field(const std::vector<std::string>& f, size_t i) {
    if (i >= f.size()) return 0;
    auto v = ParseDecimal(Trim(f[i]), 9999999999999ULL);
    return v ? static_cast<int64_t>(*v) : 0;
}

// Row n of a table is names[n - 1].
std::vector<std::string> Names(const PrinterState& state, const char* key) {
    return Split(state.Get(key), ',');
}

// The row (from 1) of a table that a two-digit number names; none for a row the table lacks.
std::optional<size_t> RowOf(const std::vector<std::string>& names, const std::string& number) {
    // The bound of 99 fits the two-digit numbers. "00", and any number past the table's last row,
    // give none.
    auto n = ParseDecimal(Trim(number), 99);
    if (!n || *n < 1 || *n > names.size()) return std::nullopt;
    return static_cast<size_t>(*n);
}

}  // namespace

// Rows are stored as "totaliser:amount:count" joined by ';'. The first matching row wins, and a
// totaliser with no row gets zeros.
NonFiscalDayTotal NonFiscalDayTotalOf(const PrinterState& state, int totalizer) {
    for (const std::string& row : Split(state.Get("nf_day_totals"), ';')) {
        const auto f = Split(row, ':');
        if (f.size() == 3 && std::atoi(f[0].c_str()) == totalizer)
            return {std::atoll(f[1].c_str()), std::atoll(f[2].c_str())};
    }
    return {};
}

namespace {

// Adds a closed receipt's items to their totalisers' day totals, each receipt counted once on
// every totaliser it used.
void AddToDayTotals(PrinterState& state, const std::vector<NonFiscalItem>& items) {
    // Rows that do not have three parts are dropped when the totals are written back.
    std::vector<std::pair<int, NonFiscalDayTotal>> totals;
    for (const std::string& row : Split(state.Get("nf_day_totals"), ';')) {
        const auto f = Split(row, ':');
        if (f.size() == 3)
            totals.push_back(
                {std::atoi(f[0].c_str()), {std::atoll(f[1].c_str()), std::atoll(f[2].c_str())}});
    }
    // A totaliser's count rises once per receipt however many items it holds. For example, three
    // items on totaliser 3 add their three nets to its amount but only 1 to its count.
    std::vector<int> counted;
    for (const NonFiscalItem& item : items) {
        // A cancelled item adds nothing, so a totaliser whose items in this receipt were all
        // cancelled is not counted.
        if (item.cancelled) continue;
        auto it = std::find_if(totals.begin(), totals.end(),
                               [&](const auto& t) { return t.first == item.totalizer; });
        // A totaliser seen for the first time is appended, so the rows keep the order of first
        // use.
        if (it == totals.end()) it = totals.insert(totals.end(), {item.totalizer, {}});
        it->second.amount += item.Net();
        if (std::find(counted.begin(), counted.end(), item.totalizer) == counted.end()) {
            ++it->second.count;
            counted.push_back(item.totalizer);
        }
    }
    std::string rows;
    for (const auto& [n, t] : totals)
        rows += (rows.empty() ? "" : ";") + std::to_string(n) + ":" + std::to_string(t.amount) +
                ":" + std::to_string(t.count);
    state.Set("nf_day_totals", rows);
}

}  // namespace

PaymentMove LastPaymentMove(const PrinterState& state) {
    const auto f = Split(state.Get("payment_move"), ':');
    // A missing or malformed move gives all zeros, which is the "none" that the receipt COO of 0
    // marks.
    if (f.size() != 4) return {};
    return {Field(f, 0), static_cast<int>(Field(f, 1)), static_cast<int>(Field(f, 2)), Field(f, 3)};
}

bool CardVoucherOwed(const PrinterState& state) { return state.GetInt("voucher_owed") != 0; }

void CouponClosed(PrinterState& state, bool cardPaid) {
    // Clearing this flag means CancelReceipt will refuse the receipt closed earlier.
    state.SetInt("receipt_cancellable", 0);
    if (cardPaid) state.SetInt("voucher_owed", 1);
}

bool VouchersFollowACoupon(const PrinterState& state) {
    // The flag is 0 after a coupon closes, but also after OpenReceipt and after a closed receipt
    // has been cancelled.
    return state.GetInt("receipt_cancellable") == 0;
}

NonFiscalState::NonFiscalState(PrinterState& state, int64_t printerEpochSeconds)
    : state_(state), epoch_(printerEpochSeconds) {
    kind_ = static_cast<NonFiscalKind>(state_.GetInt("nf_kind"));
    documentType_ = static_cast<int>(state_.GetInt("nf_doc_type"));
    for (const std::string& row : Split(state_.Get("nf_items"), ';')) {
        auto f = Split(row, ':');
        // Five parts are enough: the sixth, cancelledSurcharge, reads as 0 through Field when
        // absent.
        if (f.size() < 5) continue;
        NonFiscalItem item;
        item.totalizer = static_cast<int>(Field(f, 0));
        item.amount = Field(f, 1);
        item.discount = Field(f, 2);
        item.surcharge = Field(f, 3);
        item.cancelledSurcharge = Field(f, 5);
        // The parts are read in the order Commit writes them: totaliser, amount, discount,
        // surcharge, the cancelled flag, then the cancelled surcharge.
        item.cancelled = Trim(f[4]) == "1";
        items_.push_back(item);
    }
    subtotalDiscount_ = state_.GetInt("nf_subtotal_discount");
    subtotalSurcharge_ = state_.GetInt("nf_subtotal_surcharge");
    subtotalPercent_ = state_.GetInt("nf_subtotal_percent");
    cancelledSubtotalSurcharge_ = state_.GetInt("nf_cancelled_subtotal_surcharge");
    // Whether the key exists decides this, not what it holds. The empty "nf_payment_rows" that
    // Commit writes for a receipt with no payments means none, and "nf_paid" is then not read.
    if (state_.values().count("nf_payment_rows") != 0) {
        for (const std::string& row : Split(state_.Get("nf_payment_rows"), ';')) {
            const auto f = Split(row, ':');
            if (f.size() == 2) paymentRows_.push_back({static_cast<int>(Field(f, 0)), Field(f, 1)});
        }
    } else if (const int64_t paid = state_.GetInt("nf_paid"); paid != 0) {
        // A state file from before the payments were kept one by one holds only their sum: it
        // stays paid, under no method, so that the receipt closes and gives its change as it would
        // have.
        paymentRows_.push_back({0, paid});
    }
    // The flag is read from the shared key, so a voucher owed by a fiscal coupon also blocks this
    // side.
    voucherOwed_ = CardVoucherOwed(state_);
    linesPrinted_ = state_.GetInt("nf_lines_printed");
}

// Every member is written back, "nf_payment_rows" included even when empty, while "nf_paid" is
// never written. After one Commit the constructor's fallback to "nf_paid" no longer applies.
void NonFiscalState::Commit() {
    state_.SetInt("nf_kind", static_cast<int>(kind_));
    state_.SetInt("nf_doc_type", documentType_);
    std::string rows;
    for (const NonFiscalItem& i : items_) {
        if (!rows.empty()) rows += ';';
        rows += std::to_string(i.totalizer) + ':' + std::to_string(i.amount) + ':' +
                std::to_string(i.discount) + ':' + std::to_string(i.surcharge) + ':' +
                (i.cancelled ? "1" : "0") + ':' + std::to_string(i.cancelledSurcharge);
    }
    state_.Set("nf_items", rows);
    state_.SetInt("nf_subtotal_discount", subtotalDiscount_);
    state_.SetInt("nf_subtotal_surcharge", subtotalSurcharge_);
    state_.SetInt("nf_subtotal_percent", subtotalPercent_);
    state_.SetInt("nf_cancelled_subtotal_surcharge", cancelledSubtotalSurcharge_);
    std::string payments;
    for (const NonFiscalPayment& p : paymentRows_)
        payments += (payments.empty() ? "" : ";") + std::to_string(p.method) + ":" +
                    std::to_string(p.amount);
    state_.Set("nf_payment_rows", payments);
    state_.SetInt("voucher_owed", voucherOwed_ ? 1 : 0);
    state_.SetInt("nf_lines_printed", linesPrinted_);
}

std::string NonFiscalState::Date() const {
    time_t t = static_cast<time_t>(epoch_);
    struct tm local {};
    localtime_r(&t, &local);
    char text[48];
    // The date is day, month and year, as DDMMYYYY, in the local time of the printer's own clock
    // and not the host's.
    std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

std::string NonFiscalState::Time() const {
    time_t t = static_cast<time_t>(epoch_);
    struct tm local {};
    localtime_r(&t, &local);
    char text[48];
    // The time is HHMMSS, taken from the same printer clock as Date.
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

int NonFiscalState::LastDocumentType() const {
    // "last_document" is "type,date,time,value" as EndDocument writes it; with nothing stored the
    // type is 0.
    auto f = Split(state_.Get("last_document"), ',');
    return f.empty() ? 0 : static_cast<int>(Field(f, 0));
}

bool NonFiscalState::CouponOpen() const {
    // A low nibble of 1 marks an open fiscal coupon, and 0xC000 stands in when the key is absent.
    return (state_.GetHexWord("fiscal_status", 0xC000) & 0x0F) == 1;
}

int64_t NonFiscalState::Paid() const {
    int64_t paid = 0;
    for (const NonFiscalPayment& p : paymentRows_) paid += p.amount;
    return paid;
}

int64_t NonFiscalState::Due() const {
    int64_t due = 0;
    for (const NonFiscalItem& i : items_) due += i.Net();
    // Cancelled items contribute 0 through Net. For example, items of 1000 and 500 with a discount
    // of 100 on the first and a subtotal surcharge of 50 give 900 + 500 + 50 = 1450.
    return due - subtotalDiscount_ + subtotalSurcharge_;
}

std::vector<std::string> NonFiscalState::StatusFields() const {
    int64_t live = 0, cancelled = 0;
    for (const NonFiscalItem& i : items_) (i.cancelled ? cancelled : live) += 1;
    // A discount is reported first if both were ever set; Adjust refuses a second subtotal
    // adjustment.
    const int adjustment = subtotalDiscount_ != 0 ? 1 : subtotalSurcharge_ != 0 ? 2 : 0;
    const int64_t paid = Paid();
    // Stage 2 is never produced. Any payment at or above Due gives 4, and no payment gives 1 even
    // before any item.
    const int stage = paid == 0 ? 1 : paid < Due() ? 3 : 4;
    const auto format = [](const char* f, long long v) {
        char text[32];
        std::snprintf(text, sizeof text, f, v);
        return std::string(text);
    };
    return {format("%06lld", state_.Counter(kCounterCoo)),
            format("%013lld", Due()),
            format("%013lld", paid),
            format("%04lld", live),
            format("%04lld", cancelled),
            format("%04lld", static_cast<long long>(paymentRows_.size())),
            format("%02lld", adjustment),
            format("%02lld", static_cast<int>(kind_)),
            format("%02lld", stage)};
}

uint16_t NonFiscalState::OpenDocument(NonFiscalKind kind, int counter) {
    // The refusal checks all run before any counter moves, so a refused open leaves COO and the
    // document counter untouched.
    if (kind_ != NonFiscalKind::None || CouponOpen()) return kRcWrongState;
    if (uint16_t rc = DocumentOpeningRefusal(state_, Date()); rc != kRcOk) return rc;
    const int64_t coo = state_.Counter(kCounterCoo) + 1;
    // COO is capped so that it fits the six digits of StatusFields.
    if (coo > 999999) return kRcValueTooLarge;
    state_.SetCounter(kCounterCoo, coo);
    state_.SetCounter(counter, state_.Counter(counter) + 1);
    kind_ = kind;
    items_.clear();
    paymentRows_.clear();
    subtotalDiscount_ = subtotalSurcharge_ = subtotalPercent_ = cancelledSubtotalSurcharge_ = 0;
    uint16_t word = state_.GetHexWord("fiscal_status", 0xC000);
    char text[8];
    // Only the low nibble changes; for example, 0xC000 becomes 0xC008 while the document is open.
    std::snprintf(text, sizeof text, "%04X", static_cast<uint16_t>((word & 0xFFF0) | 0x8));
    state_.Set("fiscal_status", text);
    return kRcOk;
}

void NonFiscalState::EndDocument(int type, int64_t value) {
    // The previous last document is overwritten, which is what the copy, reprint and installment
    // checks of CardVoucher and MovePayment then read.
    state_.Set("last_document",
               std::to_string(type) + "," + Date() + "," + Time() + "," + std::to_string(value));
    kind_ = NonFiscalKind::None;
    documentType_ = 0;
    items_.clear();
    paymentRows_.clear();
    subtotalDiscount_ = subtotalSurcharge_ = subtotalPercent_ = cancelledSubtotalSurcharge_ = 0;
    uint16_t word = state_.GetHexWord("fiscal_status", 0xC000);
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<uint16_t>(word & 0xFFF0));
    state_.Set("fiscal_status", text);
}

uint16_t NonFiscalState::OpenReceipt() {
    // OpenDocument does not set the type, and EndDocument records it when the document ends.
    documentType_ = kDocNonFiscalReceipt;
    const uint16_t rc = OpenDocument(NonFiscalKind::Receipt, kCounterGnf);
    // Opening a new receipt ends the cancellability of the one closed before it.
    if (rc == kRcOk) state_.SetInt("receipt_cancellable", 0);
    return rc;
}

uint16_t NonFiscalState::OpenReport(const std::string& number) {
    if (!RowOf(Names(state_, "report_table"), number)) return kRcUnknownReport;
    documentType_ = kDocManagementReport;
    return OpenDocument(NonFiscalKind::Report, kCounterGrg);
}

uint16_t NonFiscalState::CheckReceiptSelling() const {
    if (kind_ != NonFiscalKind::Receipt) return kRcWrongState;
    // Once any payment is made, items, adjustments and item cancels are all refused.
    if (Paid() != 0) return kRcAfterPayments;
    return kRcOk;
}

uint16_t NonFiscalState::SellItem(const std::string& totalizer, const std::string& value) {
    if (uint16_t rc = CheckReceiptSelling(); rc != kRcOk) return rc;
    // No more items may be sold after a subtotal adjustment.
    if (subtotalDiscount_ != 0 || subtotalSurcharge_ != 0) return kRcAfterAdjustment;
    const auto n = RowOf(Names(state_, "nonfiscal_table"), totalizer);
    if (!n) return kRcUnknownTotalizer;
    auto amount = Amount(value);
    if (!amount) return kRcNumericField;
    if (*amount == 0) return kRcUnitPrice;
    NonFiscalItem item;
    item.totalizer = static_cast<int>(*n);
    item.amount = *amount;
    items_.push_back(item);
    return kRcOk;
}

uint16_t NonFiscalState::Adjust(bool onItem, int itemNumber, bool discount, bool percent,
                                const std::string& value, int64_t* amount) {
    if (uint16_t rc = CheckReceiptSelling(); rc != kRcOk) return rc;
    auto v = Amount(value);
    if (!v) return kRcNumericField;
    if (*v == 0) return kRcZeroAdjustment;
    if (items_.empty()) return kRcBeforeItems;
    if (onItem) {
        // Item number 0 picks the last item, and 1 to the item count picks that one; cancelled
        // items keep their numbers.
        if (itemNumber < 0 || itemNumber > static_cast<int>(items_.size())) return kRcItemNumber;
        NonFiscalItem& item =
            items_[static_cast<size_t>(itemNumber == 0 ? items_.size() - 1 : itemNumber - 1)];
        if (item.cancelled) return kRcInvalidForItem;
        if (item.discount != 0 || item.surcharge != 0) return kRcAdjustmentDone;
        // A percentage is in hundredths and truncates. For example, a value of 1050 is 10.50 %,
        // and on an item of 2000 cents it gives 2000 * 1050 / 10000 = 210.
        const int64_t a = percent ? item.amount * *v / 10000 : *v;
        // A discount must leave the item above zero; a surcharge has no upper bound.
        if (discount && a >= item.amount) return kRcAdjustValue;
        (discount ? item.discount : item.surcharge) = a;
        *amount = a;
        return kRcOk;
    }
    if (subtotalDiscount_ != 0 || subtotalSurcharge_ != 0) return kRcAdjustmentDone;
    const int64_t due = Due();
    // The percentage is taken of Due before this adjustment, which already includes any item
    // adjustments.
    const int64_t a = percent ? due * *v / 10000 : *v;
    if (discount && a >= due) return kRcAdjustValue;
    (discount ? subtotalDiscount_ : subtotalSurcharge_) = a;
    subtotalPercent_ = percent ? *v : 0;
    *amount = Due();
    return kRcOk;
}

uint16_t NonFiscalState::CancelAdjustment(bool onItem, int itemNumber, bool discount) {
    if (uint16_t rc = CheckReceiptSelling(); rc != kRcOk) return rc;
    if (onItem) {
        // With no items, number 0 would index before the start of the vector, so the empty check
        // answers kRcItemNumber first.
        if (items_.empty() || itemNumber < 0 || itemNumber > static_cast<int>(items_.size()))
            return kRcItemNumber;
        NonFiscalItem& item =
            items_[static_cast<size_t>(itemNumber == 0 ? items_.size() - 1 : itemNumber - 1)];
        int64_t& a = discount ? item.discount : item.surcharge;
        if (a == 0) return kRcNoAdjustment;
        // A surcharge taken back is kept in cancelledSurcharge, while a discount is just cleared.
        // Either way, Adjust may afterwards give the item a new adjustment.
        if (!discount) item.cancelledSurcharge += a;
        a = 0;
        return kRcOk;
    }
    int64_t& a = discount ? subtotalDiscount_ : subtotalSurcharge_;
    if (a == 0) return kRcNoAdjustment;
    if (!discount) cancelledSubtotalSurcharge_ += a;
    a = 0;
    // Clearing either subtotal adjustment also drops the percentage that it was given as.
    subtotalPercent_ = 0;
    return kRcOk;
}

uint16_t NonFiscalState::CancelItem(int itemNumber) {
    if (uint16_t rc = CheckReceiptSelling(); rc != kRcOk) return rc;
    if (items_.empty()) return kRcNoItemToCancel;
    if (itemNumber < 0 || itemNumber > static_cast<int>(items_.size())) return kRcItemNumber;
    NonFiscalItem& item =
        items_[static_cast<size_t>(itemNumber == 0 ? items_.size() - 1 : itemNumber - 1)];
    // An item that is already cancelled cannot be cancelled again.
    if (item.cancelled) return kRcNoItemToCancel;
    item.cancelled = true;
    return kRcOk;
}

uint16_t NonFiscalState::Pay(const std::string& method, const std::string& value) {
    // Pay skips CheckReceiptSelling because payments must keep coming after the first.
    if (kind_ != NonFiscalKind::Receipt) return kRcWrongState;
    if (items_.empty()) return kRcBeforeItems;
    auto names = Names(state_, "payment_table");
    const auto n = RowOf(names, method);
    if (!n) return kRcPaymentNotFound;
    auto v = Amount(value);
    if (!v) return kRcNumericField;
    if (*v == 0) return kRcPaidValue;
    const int64_t paid = Paid();
    // Once Paid covers Due, any further payment is refused. A non-linked payment may overshoot
    // Due, and Close then ends the receipt with the excess as change.
    if (paid >= Due()) return kRcPaymentFinished;
    // Payment table names ending in '*' are card-linked, and such a payment may not go past Due.
    // For example, with 1000 due and 600 paid, a card payment of 500 is refused.
    const bool linked = !names[*n - 1].empty() && names[*n - 1].back() == '*';
    if (linked && paid + *v > Due()) return kRcPaidValue;
    paymentRows_.push_back({static_cast<int>(*n), *v});
    // The voucher stays owed until CardVoucher base 0 or 1 clears the flag, and until then
    // CancelReceipt refuses.
    if (linked) voucherOwed_ = true;
    return kRcOk;
}

uint16_t NonFiscalState::MovePayment(const std::string& from, const std::string& to,
                                     const std::string& value) {
    if (kind_ != NonFiscalKind::None) return kRcWrongState;
    // A move is taken only with no document open, when the last document ended was a non-fiscal
    // receipt.
    if (LastDocumentType() != kDocNonFiscalReceipt) return kRcWrongState;
    auto names = Names(state_, "payment_table");
    const auto fromMethod = RowOf(names, from), toMethod = RowOf(names, to);
    if (!fromMethod || !toMethod) return kRcPaymentNotFound;
    auto amount = Amount(value);
    if (!amount) return kRcNumericField;
    // The printer prints the move as a non-fiscal document of its own, naming the receipt.
    const int64_t coo = state_.Counter(kCounterCoo) + 1;
    // This bump skips OpenDocument, so it has no 999999 check, leaves "fiscal_status" alone and
    // writes no "last_document".
    state_.SetCounter(kCounterCoo, coo);
    state_.SetCounter(kCounterGnf, state_.Counter(kCounterGnf) + 1);
    // "last_receipt_coo" is the COO that Close stored for the receipt.
    state_.Set("payment_move", std::to_string(state_.GetInt("last_receipt_coo")) + ":" +
                                   std::to_string(*fromMethod) + ":" + std::to_string(*toMethod) +
                                   ":" + std::to_string(*amount));
    return kRcOk;
}

uint16_t NonFiscalState::Close() {
    if (kind_ == NonFiscalKind::None) return kRcWrongState;
    if (kind_ == NonFiscalKind::Receipt) {
        if (items_.empty()) return kRcBeforeItems;
        // A withdrawal or a change fund (totalisers 1 and 2) takes no payment.
        bool cashMovement = Paid() == 0;
        // Any item on a totaliser above 2 makes the receipt a sale that needs payment. For
        // example, items on totalisers 1 and 3 do.
        for (const NonFiscalItem& i : items_) cashMovement &= i.totalizer <= 2;
        if (cashMovement) {
            state_.SetInt("receipt_cancellable", 1);
            state_.SetInt("last_receipt_coo", state_.Counter(kCounterCoo));
            AddToDayTotals(state_, items_);
            // A cash movement closes with no payments, and the value recorded is Due.
            EndDocument(documentType_, Due());
            return kRcOk;
        }
        // With no payment the answer is kRcBeforePayments; with only part paid it is
        // kRcPaymentIncomplete.
        if (Paid() == 0) return kRcBeforePayments;
        if (Paid() < Due()) return kRcPaymentIncomplete;
    }
    if (kind_ == NonFiscalKind::Receipt) {
        state_.SetInt("receipt_cancellable", 1);
        state_.SetInt("last_receipt_coo", state_.Counter(kCounterCoo));
        AddToDayTotals(state_, items_);
    }
    // Reports and vouchers reach only this line and are recorded with a value of 0.
    EndDocument(documentType_, kind_ == NonFiscalKind::Receipt ? Due() : 0);
    return kRcOk;
}

uint16_t NonFiscalState::CancelReceipt() {
    // An owed voucher blocks cancelling both the open receipt and the closed one.
    if (voucherOwed_) return kRcVoucherOwed;
    if (kind_ == NonFiscalKind::Receipt) {
        // An open receipt is cancelled without a COO bump; its items never reached the day totals,
        // since those are added only by Close.
        EndDocument(kDocCancelledReceipt, 0);
        return kRcOk;
    }
    if (kind_ != NonFiscalKind::None || CouponOpen()) return kRcWrongState;
    // The last receipt closed stays cancellable across the card vouchers printed for it.
    if (!state_.GetInt("receipt_cancellable")) return kRcWrongState;
    // Cancelling a closed receipt prints a document of its own, so COO rises. Clearing the flag
    // allows the cancel only once, and the day totals are not taken back.
    const int64_t coo = state_.Counter(kCounterCoo) + 1;
    state_.SetCounter(kCounterCoo, coo);
    state_.SetInt("receipt_cancellable", 0);
    EndDocument(kDocCancelledReceipt, 0);
    return kRcOk;
}

uint16_t NonFiscalState::CardVoucher(int base, const std::vector<std::string>& params) {
    if (kind_ != NonFiscalKind::None || CouponOpen()) return kRcWrongState;
    const int last = LastDocumentType();
    switch (base) {
        case 0: {  // open: for a card-linked payment of the last coupon or receipt
            auto names = Names(state_, "payment_table");
            // A missing parameter reads as "", which names no row.
            const auto n = RowOf(names, params.empty() ? "" : params[0]);
            if (!n) return kRcPaymentNotFound;
            // The method named must be card-linked, marked with a trailing '*'.
            if (names[*n - 1].empty() || names[*n - 1].back() != '*') return kRcPaidValue;
            // kDocFiscalCoupon comes from fiscal_state.h; a voucher is opened only for the last
            // coupon or receipt.
            if (last != kDocFiscalCoupon && last != kDocNonFiscalReceipt) return kRcWrongState;
            documentType_ = kDocCardVoucher;
            voucherOwed_ = false;
            break;
        }
        case 1:  // cancel: the owed voucher is given up
            voucherOwed_ = false;
            // The voucher that is given up is still printed, and it ends as the copy type.
            documentType_ = kDocCardVoucherCopy;
            break;
        case 2:
        case 3:
            // A copy or reprint needs a voucher or a copy of one as the last document, and both
            // end as a copy.
            if (last != kDocCardVoucher && last != kDocCardVoucherCopy)
                return base == 2 ? kRcNoCopy : kRcNoReprint;
            documentType_ = kDocCardVoucherCopy;
            break;
        case 4:
            // A new installment is taken only directly after an original voucher.
            if (last != kDocCardVoucher) return kRcNoInstallment;
            documentType_ = kDocCardVoucher;
            break;
        default:
            return kRcWrongState;
    }
    // Every accepted base opens a voucher document, counted on the CDC counter and on COO.
    return OpenDocument(NonFiscalKind::Voucher, kCounterCdc);
}

uint16_t NonFiscalState::PrintLines(const std::vector<std::string>& lines) {
    if (kind_ != NonFiscalKind::Report && kind_ != NonFiscalKind::Voucher) return kRcWrongState;
    // A single line may take 300 bytes, bar code included, while several lines take 56 each. For
    // example, one line of 60 is accepted but two lines of 60 are refused.
    const size_t width = lines.size() == 1 ? kSingleLineWidth : kLineWidth;
    for (const std::string& line : lines)
        if (line.size() > width) return kRcFieldSize;
    // Only the number of lines is kept, and the document's value stays 0 when it closes.
    linesPrinted_ += static_cast<int64_t>(lines.size());
    return kRcOk;
}

}  // namespace emulator
