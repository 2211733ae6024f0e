/*
 * Holds the emulated printer's open fiscal coupon and the day's tax, sale and payment totals,
 * loading them from PrinterState keys in the constructor and writing them back in Commit, while
 * counters and day-opening keys are written straight to the state. The coupon operations
 * (OpenCoupon, SellItem, the adjustments and cancellations, Pay, Close) check the coupon's phase
 * and input, return a kRc code, and change nothing unless they return kRcOk. Close folds the
 * coupon into the day totals, payment totals and grand total, and leaves "last_coupon",
 * "last_coupon_taxes" and "last_coupon_undo" for a later CancelCoupon to take it back. Text fields
 * go through EncodeField so that commas, semicolons and colons can separate the stored lists.
 */
#include "fiscal_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>

#include "bytes.h"
#include "nonfiscal_state.h"
#include "subtotal_sharing.h"

namespace emulator {

namespace {

// Coupon caps: SellItem refuses the 1000th item and Pay the 21st payment.
constexpr int kMaxItems = 999;
constexpr int kMaxPayments = 20;
// Thirteen digits of cents: the widest amount the coupon replies carry.
constexpr int64_t kMaxAmount = 9999999999999;
// Digit caps on the quantity and unit price texts; with at most three decimals each, their product
// fits easily in the __int128 that SellItem uses.
constexpr int64_t kMaxQuantityDigits = 9;
constexpr int64_t kMaxPriceDigits = 11;

// Computes 10^n by repeated multiplication, so n of zero or less gives 1; the callers here pass
// small exponents, at most 4 for SellItem's decimal sums.
int64_t Power10(int n) {
    int64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

// Digits only, at most maxDigits of them.
std::optional<int64_t> Digits(const std::string& text, size_t maxDigits) {
    // Callers check for non-digits before calling, so they read an empty result as the text being
    // too long or too large.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    auto v = ParseDecimal(text, static_cast<uint64_t>(INT64_MAX));
    if (!v) return std::nullopt;
    return static_cast<int64_t>(*v);
}

// Codes on the ISSQN side: rate codes starting with S ("Sa", "Sb") and the two-letter codes ending
// in S that ResolveTax builds ("FS", "IS", "NS"). "F" and "Ta" are not ISS.
bool IsIss(const std::string& code) {
    return (!code.empty() && code[0] == 'S') || (code.size() == 2 && code[1] == 'S');
}

// Reads "key:value,key:value" with an optional leading minus; parts with no colon or an unreadable
// value are skipped, and a repeated key keeps its last value. Keys are decoded, the inverse of
// FormatTotals, so "gross:1500,voids_icms:-20" gives gross 1500 and voids_icms -20.
std::map<std::string, int64_t> ParseTotals(const std::string& text) {
    std::map<std::string, int64_t> out;
    for (const auto& part : Split(text, ',')) {
        size_t colon = part.find(':');
        if (colon == std::string::npos) continue;
        std::string value = Trim(part.substr(colon + 1));
        bool negative = !value.empty() && value[0] == '-';
        auto v = ParseDecimal(negative ? value.substr(1) : value, static_cast<uint64_t>(INT64_MAX));
        if (!v) continue;
        out[DecodeField(Trim(part.substr(0, colon)))] =
            negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
    }
    return out;
}

// The std::map iterates in key order, so the same totals always give the same text.
std::string FormatTotals(const std::map<std::string, int64_t>& totals) {
    std::string out;
    for (const auto& [key, value] : totals) {
        if (!out.empty()) out.push_back(',');
        out += EncodeField(key) + ":" + std::to_string(value);
    }
    return out;
}

// A missing, blank or unreadable field gives 0, so records with fewer fields load with zeros for
// the rest.
int64_t Int(const std::vector<std::string>& f, size_t i) {
    if (i >= f.size()) return 0;
    std::string t = Trim(f[i]);
    bool negative = !t.empty() && t[0] == '-';
    auto v = ParseDecimal(negative ? t.substr(1) : t, static_cast<uint64_t>(INT64_MAX));
    if (!v) return 0;
    return negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
}

std::string Text(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? DecodeField(f[i]) : std::string();
}

// Fifteen comma-separated fields in the order DecodeItem reads them; text fields are escaped so
// that a comma or semicolon in a description cannot split the item or the ';'-joined list that
// Commit stores.
std::string EncodeItem(const CouponItem& it) {
    std::vector<std::string> f = {std::to_string(it.number),
                                  EncodeField(it.code),
                                  EncodeField(it.description),
                                  EncodeField(it.unit),
                                  EncodeField(it.tax),
                                  std::to_string(it.quantity),
                                  std::to_string(it.quantityDecimals),
                                  std::to_string(it.unitPrice),
                                  std::to_string(it.priceDecimals),
                                  it.rounded ? "1" : "0",
                                  std::to_string(it.total),
                                  std::to_string(it.discount),
                                  std::to_string(it.surcharge),
                                  it.cancelled ? "1" : "0",
                                  std::to_string(it.cancelledSurcharge)};
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    return out;
}

// Field positions must match EncodeItem; absent trailing fields come back as zero or empty.
CouponItem DecodeItem(const std::string& text) {
    auto f = Split(text, ',');
    CouponItem it;
    it.number = static_cast<int>(Int(f, 0));
    it.code = Text(f, 1);
    it.description = Text(f, 2);
    it.unit = Text(f, 3);
    it.tax = Text(f, 4);
    it.quantity = Int(f, 5);
    it.quantityDecimals = static_cast<int>(Int(f, 6));
    it.unitPrice = Int(f, 7);
    it.priceDecimals = static_cast<int>(Int(f, 8));
    it.rounded = Int(f, 9) != 0;
    it.total = Int(f, 10);
    it.discount = Int(f, 11);
    it.surcharge = Int(f, 12);
    it.cancelled = Int(f, 13) != 0;
    it.cancelledSurcharge = Int(f, 14);
    return it;
}

// value × numerator / denominator to the nearest cent, halves away from zero.
int64_t RoundedShare(int64_t value, int64_t numerator, int64_t denominator) {
    // A zero denominator gives 0 instead of dividing.
    if (denominator == 0) return 0;
    // The product is taken in __int128 so that a thirteen-digit amount times a six-digit
    // percentage cannot overflow; adding half the denominator before dividing rounds a half up,
    // e.g. 2999 × 1000 / 10000 gives (2999000 + 5000) / 10000 = 300.
    __int128 product = static_cast<__int128>(value) * numerator;
    __int128 half = denominator / 2;
    return static_cast<int64_t>((product + half) / denominator);
}

}  // namespace

// Control bytes, DEL and the separators % , ; : * become %XX in uppercase hex, so "A,B" is stored
// as "A%2CB"; bytes from 0x80 up pass unchanged. Escaping '*' keeps a name from ending in the
// linked-payment marker of payment_table.
std::string EncodeField(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == ',' || c == ';' || c == ':' || c == '*') {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Turns a % with two hex digits back into that byte; a % whose next two characters are not hex
// stays as written.
std::string DecodeField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            auto byte = FromHex(std::string_view(text).substr(i + 1, 2));
            if (byte) {
                out += *byte;
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

int64_t Coupon::ItemsNet() const {
    int64_t sum = 0;
    for (const auto& it : items) sum += it.Net();
    return sum;
}

// The subtotal surcharge counts here even after it was cancelled, so cancelling a surcharge never
// shrinks the coupon's gross sale.
int64_t Coupon::Gross() const {
    int64_t sum = subtotalSurcharge + cancelledSubtotalSurcharge;
    for (const auto& it : items) sum += it.Gross();
    return sum;
}

int64_t Coupon::Paid() const {
    int64_t sum = 0;
    for (const auto& p : payments) sum += p.amount;
    return sum;
}

// Cancelled items keep their place in items; CancelledItems is simply the rest.
int Coupon::LiveItems() const {
    int n = 0;
    for (const auto& it : items) n += it.cancelled ? 0 : 1;
    return n;
}

int Coupon::CancelledItems() const { return static_cast<int>(items.size()) - LiveItems(); }

// With payments the coupon is Paid once they reach what is due, else Paying; without payments it
// is Adjusted after a subtotal adjustment, else still taking Items.
CouponPhase Coupon::Phase() const {
    if (!payments.empty()) return Paid() >= Due() ? CouponPhase::Paid : CouponPhase::Paying;
    return SubtotalAdjusted() ? CouponPhase::Adjusted : CouponPhase::Items;
}

FiscalState::FiscalState(PrinterState& state, int64_t printerEpochSeconds)
    : state_(state), epoch_(printerEpochSeconds) {
    // The field order of "coupon" must match what Commit writes; a closed coupon is stored as "0",
    // which reads back with every other field at its default.
    auto head = Split(state.Get("coupon"), ',');
    coupon_.open = Int(head, 0) != 0;
    coupon_.coo = Int(head, 1);
    coupon_.ccf = Int(head, 2);
    coupon_.subtotalDiscount = Int(head, 3);
    coupon_.subtotalSurcharge = Int(head, 4);
    coupon_.consumerGiven = Int(head, 5) != 0;
    coupon_.promoPrinted = Int(head, 6) != 0;
    coupon_.applicationMessage = Int(head, 7) != 0;
    coupon_.cancelledSubtotalSurcharge = Int(head, 8);
    coupon_.subtotalPercent = Int(head, 9);
    for (const auto& item : Split(state.Get("coupon_items"), ';'))
        if (!Trim(item).empty()) coupon_.items.push_back(DecodeItem(item));
    for (const auto& pay : Split(state.Get("coupon_payments"), ';')) {
        auto f = Split(pay, ':');
        if (f.size() == 2) coupon_.payments.push_back({static_cast<int>(Int(f, 0)), Int(f, 1)});
    }
    auto consumer = Split(state.Get("coupon_consumer"), ',');
    coupon_.consumerId = Text(consumer, 0);
    coupon_.consumerName = Text(consumer, 1);
    coupon_.consumerAddress = Text(consumer, 2);
    auto pending = Split(state.Get("pending_consumer"), ',');
    // The pending consumer counts as given whenever its stored text is not empty; Commit stores an
    // empty string when it is not given.
    pendingConsumer_.consumerGiven = !state.Get("pending_consumer").empty();
    pendingConsumer_.consumerId = Text(pending, 0);
    pendingConsumer_.consumerName = Text(pending, 1);
    pendingConsumer_.consumerAddress = Text(pending, 2);

    // Rates are numbered per type: the first ICMS rate is Ta, the first ISSQN rate Sa.
    int perType[2] = {0, 0};
    // Entries are a type letter and a rate in hundredths up to 9999, lettered by position within
    // their type: "T1800,S0500,T0700" gives Ta 18.00%, Sa 5.00% and Tb 7.00%. Entries that fail to
    // parse are skipped and take no letter.
    for (const auto& entry : Split(state.Get("tax_table"), ',')) {
        std::string e = Trim(entry);
        if (e.size() < 2 || (e[0] != 'T' && e[0] != 'S')) continue;
        auto rate = ParseDecimal(e.substr(1), 9999);
        if (!rate) continue;
        int& n = perType[e[0] == 'S' ? 1 : 0];
        TaxRate r;
        r.code = std::string(1, e[0]) + static_cast<char>('a' + n++);
        r.rate = static_cast<int>(*rate);
        taxRates_.push_back(r);
    }
    int number = 0;
    // A method's number is its position in the list, counted even for empty entries, so
    // "Cash,,Card*" gives methods 1 and 3. A trailing '*' marks a linked method, which Pay and
    // Close do not let give change.
    for (const auto& entry : Split(state.Get("payment_table"), ',')) {
        ++number;
        std::string name = DecodeField(Trim(entry));
        if (name.empty()) continue;
        PaymentMethod m;
        m.number = number;
        m.linked = name.back() == '*';
        if (m.linked) name.pop_back();
        m.name = name;
        paymentMethods_.push_back(m);
    }
    dayTaxTotals_ = ParseTotals(state.Get("day_tax_totals"));
    dayTotals_ = ParseTotals(state.Get("day_totals"));
    paymentTotals_ = ParseTotals(state.Get("payment_totals"));
}

// Writes back every key the constructor read; after EndCoupon the coupon is stored as "0" with
// empty item and payment lists.
void FiscalState::Commit() {
    auto flag = [](bool b) { return b ? "1" : "0"; };
    if (coupon_.open) {
        state_.Set("coupon", std::string(flag(true)) + "," + std::to_string(coupon_.coo) + "," +
                                 std::to_string(coupon_.ccf) + "," +
                                 std::to_string(coupon_.subtotalDiscount) + "," +
                                 std::to_string(coupon_.subtotalSurcharge) + "," +
                                 flag(coupon_.consumerGiven) + "," + flag(coupon_.promoPrinted) +
                                 "," + flag(coupon_.applicationMessage) + "," +
                                 std::to_string(coupon_.cancelledSubtotalSurcharge) + "," +
                                 std::to_string(coupon_.subtotalPercent));
    } else {
        state_.Set("coupon", "0");
    }
    std::string items;
    for (const auto& it : coupon_.items) items += (items.empty() ? "" : ";") + EncodeItem(it);
    state_.Set("coupon_items", items);
    std::string payments;
    for (const auto& p : coupon_.payments)
        payments += (payments.empty() ? "" : ";") + std::to_string(p.method) + ":" +
                    std::to_string(p.amount);
    state_.Set("coupon_payments", payments);
    state_.Set("coupon_consumer", coupon_.consumerGiven
                                      ? EncodeField(coupon_.consumerId) + "," +
                                            EncodeField(coupon_.consumerName) + "," +
                                            EncodeField(coupon_.consumerAddress)
                                      : std::string());
    state_.Set("pending_consumer", pendingConsumer_.consumerGiven
                                       ? EncodeField(pendingConsumer_.consumerId) + "," +
                                             EncodeField(pendingConsumer_.consumerName) + "," +
                                             EncodeField(pendingConsumer_.consumerAddress)
                                       : std::string());
    state_.Set("day_tax_totals", FormatTotals(dayTaxTotals_));
    state_.Set("day_totals", FormatTotals(dayTotals_));
    state_.Set("payment_totals", FormatTotals(paymentTotals_));
}

// Date as ddmmyyyy in the local time zone from the epoch given at construction, so every document
// made through one object carries the same moment.
std::string FiscalState::PrinterDate() const {
    time_t t = static_cast<time_t>(epoch_);
    struct tm local {};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

// Time as hhmmss from the same fixed epoch as PrinterDate.
std::string FiscalState::PrinterTime() const {
    time_t t = static_cast<time_t>(epoch_);
    struct tm local {};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Replaces only the low four bits of fiscal_status (C000 when unset) with the document kind: C000
// with nibble 1 becomes "C001". Here 1 marks an open coupon and 0 its end, and OpenCoupon treats 8
// as a non-fiscal document.
void FiscalState::SetDocumentNibble(int nibble) {
    uint16_t word = state_.GetHexWord("fiscal_status", 0xC000);
    word = static_cast<uint16_t>((word & 0xFFF0) | (nibble & 0x0F));
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word);
    state_.Set("fiscal_status", text);
}

// last_document holds "type,date,time,value"; with fewer than four fields a default-constructed
// LastDocument is returned.
LastDocument FiscalState::lastDocument() const {
    auto f = Split(state_.Get("last_document"), ',');
    LastDocument d;
    if (f.size() < 4) return d;
    d.type = static_cast<int>(Int(f, 0));
    d.date = Trim(f[1]);
    d.time = Trim(f[2]);
    d.value = Int(f, 3);
    return d;
}

int64_t FiscalState::DayTotal(const std::string& name) const {
    auto it = dayTotals_.find(name);
    return it == dayTotals_.end() ? 0 : it->second;
}

int64_t FiscalState::GrandTotal() const { return state_.GetInt("grand_total"); }

int64_t FiscalState::PaymentDayTotal(int method) const {
    auto it = paymentTotals_.find(std::to_string(method));
    return it == paymentTotals_.end() ? 0 : it->second;
}

int FiscalState::quantityDecimals() const {
    return static_cast<int>(state_.GetInt("quantity_decimals", 3));
}

int FiscalState::priceDecimals() const {
    return static_cast<int>(state_.GetInt("price_decimals", 2));
}

uint16_t FiscalState::ResolveTax(const std::string& text, std::string* code) const {
    std::string t = Trim(text);
    if (t.empty() || t.size() > 2) return kRcTaxInvalid;
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (first == 'F' || first == 'I' || first == 'N') {
        if (t.size() == 1) {
            *code = std::string(1, first);
            return kRcOk;
        }
        if (std::toupper(static_cast<unsigned char>(t[1])) != 'S') return kRcTaxInvalid;
        *code = std::string(1, first) + "S";
        return kRcOk;
    }
    if ((t[0] != 'T' && t[0] != 'S') || t.size() != 2 ||
        !std::isalpha(static_cast<unsigned char>(t[1])))
        return kRcTaxInvalid;
    std::string wanted =
        std::string(1, t[0]) + static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
    for (const auto& r : taxRates_) {
        if (r.code == wanted) {
            *code = wanted;
            return kRcOk;
        }
    }
    return kRcTaxNotFound;
}

// Items are numbered from 1 and 0 means the last item; cancelled items keep their numbers. The
// pointer is into items, so it must be used before anything is appended.
CouponItem* FiscalState::FindItem(int itemNumber) {
    if (coupon_.items.empty()) return nullptr;
    if (itemNumber == 0) return &coupon_.items.back();
    if (itemNumber < 0 || itemNumber > static_cast<int>(coupon_.items.size())) return nullptr;
    return &coupon_.items[static_cast<size_t>(itemNumber - 1)];
}

// Items may be sold, adjusted or cancelled only while the coupon is open, before any payment and
// before a subtotal adjustment.
uint16_t FiscalState::CheckSelling() const {
    if (!coupon_.open) return kRcWrongState;
    if (!coupon_.payments.empty()) return kRcAfterPayments;
    if (coupon_.SubtotalAdjusted()) return kRcAfterAdjustment;
    return kRcOk;
}

// Refuses while a reduction Z is pending, and when the day was closed by a Z on the printer's
// current date; a Z done on an earlier date lets a new day open.
uint16_t DocumentOpeningRefusal(const PrinterState& state, const std::string& printerDate) {
    if (state.GetInt("reduction_z_pending")) return kRcDayMustClose;
    if (!state.GetInt("day_open") && state.GetInt("day_z_done") &&
        state.Get("last_z_date") == printerDate)
        return kRcDayClosed;
    return kRcOk;
}

uint16_t FiscalState::OpenCoupon() {
    if (coupon_.open) return kRcWrongState;
    // A non-fiscal document (low four bits 8) must be closed or cancelled first.
    if ((state_.GetHexWord("fiscal_status", 0xC000) & 0x0F) == 8) return kRcWrongState;
    if (uint16_t rc = DocumentOpeningRefusal(state_, PrinterDate()); rc != kRcOk) return rc;
    // Both counters are computed first and the COO ceiling is checked before anything is written,
    // so a refusal leaves them unchanged; the CCF has no ceiling here.
    const int64_t coo = state_.Counter(kCounterCoo) + 1;
    const int64_t ccf = state_.Counter(kCounterCcf) + 1;
    if (coo > 999999) return kRcValueTooLarge;
    state_.SetCounter(kCounterCoo, coo);
    state_.SetCounter(kCounterCcf, ccf);
    // day_coupons is reset and then incremented below, so the day's first coupon counts as 1.
    if (!state_.GetInt("day_open")) {
        // The first document of the day opens the fiscal day.
        state_.SetInt("day_open", 1);
        state_.Set("day_open_date", PrinterDate());
        state_.Set("day_open_time", PrinterTime());
        state_.SetInt("day_first_coo", coo);
        state_.SetInt("day_coupons", 0);
        state_.SetInt("day_cancelled", 0);
        state_.SetInt("day_z_done", 0);
    }
    state_.SetInt("day_coupons", state_.GetInt("day_coupons") + 1);
    // Consumer data given before the coupon opened moves into it and the pending copy is cleared.
    coupon_ = Coupon{};
    coupon_.open = true;
    coupon_.coo = coo;
    coupon_.ccf = ccf;
    if (pendingConsumer_.consumerGiven) {
        coupon_.consumerGiven = true;
        coupon_.consumerId = pendingConsumer_.consumerId;
        coupon_.consumerName = pendingConsumer_.consumerName;
        coupon_.consumerAddress = pendingConsumer_.consumerAddress;
        pendingConsumer_ = Coupon{};
    }
    SetDocumentNibble(1);
    return kRcOk;
}

// The order of the checks decides which code comes back: a quantity "12a" gives kRcNumericField,
// while ten digits give kRcQuantityLarge.
uint16_t FiscalState::SellItem(const ItemRequest& r, int* itemNumber) {
    if (uint16_t rc = CheckSelling()) return rc;
    if (coupon_.items.size() >= static_cast<size_t>(kMaxItems)) return kRcTooManyItems;
    std::string code = Trim(r.code);
    if (code.empty() || code.size() > 20) return kRcItemCode;
    for (unsigned char c : code)
        if (c < 0x20) return kRcItemCode;
    if (r.description.size() > 255) return kRcFieldSize;
    if (Trim(r.description).empty()) return kRcBlankDescription;
    if (r.quantityDecimals < 0 || r.quantityDecimals > 3) return kRcQuantityDigits;
    if (r.priceDecimals < 0 || r.priceDecimals > 3) return kRcPriceDigits;
    if (r.quantity.empty() || r.quantity.find_first_not_of("0123456789") != std::string::npos)
        return kRcNumericField;
    if (r.price.empty() || r.price.find_first_not_of("0123456789") != std::string::npos)
        return kRcNumericField;
    auto quantity = Digits(r.quantity, kMaxQuantityDigits);
    if (!quantity) return kRcQuantityLarge;
    if (*quantity == 0) return kRcQuantitySmall;
    auto price = Digits(r.price, kMaxPriceDigits);
    if (!price || *price == 0) return kRcUnitPrice;
    std::string unit = Trim(r.unit);
    if (unit.size() > 3) return kRcFieldSize;
    std::string tax;
    if (uint16_t rc = ResolveTax(r.tax, &tax)) return rc;

    // quantity × price carries quantityDecimals + priceDecimals decimals; the total has two.
    const int decimals = r.quantityDecimals + r.priceDecimals;
    __int128 raw = static_cast<__int128>(*quantity) * *price;
    int64_t total;
    if (decimals <= 2) {
        raw *= Power10(2 - decimals);
        // An overflowing product becomes kMaxAmount + 1, so the one check below refuses it without
        // narrowing a large __int128.
        total = raw > kMaxAmount ? kMaxAmount + 1 : static_cast<int64_t>(raw);
    } else {
        const int64_t unitDiv = Power10(decimals - 2);
        __int128 q = raw / unitDiv;
        if (r.rounded && (raw % unitDiv) * 2 >= unitDiv) ++q;
        total = q > kMaxAmount ? kMaxAmount + 1 : static_cast<int64_t>(q);
    }
    // Also keeps the coupon's running net within thirteen digits.
    if (total > kMaxAmount || coupon_.ItemsNet() + total > kMaxAmount) return kRcItemTotalHigh;
    // Tiny sales that truncate to nothing are refused: 0.001 × 0.01 gives raw 1 with 5 decimals,
    // which is 0 cents.
    if (total == 0) return kRcQuantitySmall;

    CouponItem item;
    item.number = static_cast<int>(coupon_.items.size()) + 1;
    item.code = code;
    item.description = r.description;
    // A blank unit is stored as "UN".
    item.unit = unit.empty() ? "UN" : unit;
    item.tax = tax;
    item.quantity = *quantity;
    item.quantityDecimals = r.quantityDecimals;
    item.unitPrice = *price;
    item.priceDecimals = r.priceDecimals;
    item.rounded = r.rounded;
    item.total = total;
    coupon_.items.push_back(item);
    if (itemNumber) *itemNumber = item.number;
    return kRcOk;
}

namespace {

// An adjustment as the printer reads it: its amount in cents and the percentage (hundredths) it
// was given as, 0 for an amount.
struct Adjustment {
    int64_t amount = 0;
    int64_t percent = 0;
};

// An amount is taken as it is, a percentage (two decimals) of the base rounds to the cent.
std::optional<Adjustment> AdjustmentAmount(AdjustForm form, const std::string& value, int64_t base,
                                           uint16_t* rc) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        *rc = kRcNumericField;
        return std::nullopt;
    }
    auto v = Digits(value, 13);
    if (!v) {
        *rc = kRcAdjustValue;
        return std::nullopt;
    }
    if (*v == 0) {
        *rc = kRcZeroAdjustment;
        return std::nullopt;
    }
    if (form == AdjustForm::Amount) return Adjustment{*v, 0};
    if (*v > 999999) {
        *rc = kRcAdjustValue;
        return std::nullopt;
    }
    const int64_t amount = RoundedShare(base, *v, 10000);
    if (amount == 0) {
        *rc = kRcZeroAdjustment;
        return std::nullopt;
    }
    return Adjustment{amount, *v};
}

}  // namespace

uint16_t FiscalState::AdjustItem(int itemNumber, AdjustKind kind, AdjustForm form,
                                 const std::string& value, int64_t* amountOut) {
    if (uint16_t rc = CheckSelling()) return rc;
    if (coupon_.items.empty()) return kRcBeforeItems;
    CouponItem* item = FindItem(itemNumber);
    if (!item) return kRcItemNumber;
    if (item->cancelled) return kRcInvalidForItem;
    int64_t& slot = kind == AdjustKind::Discount ? item->discount : item->surcharge;
    // Each item takes at most one discount and one surcharge; a cancelled one frees its slot
    // again.
    if (slot != 0) return kRcAdjustmentDone;
    uint16_t rc = kRcOk;
    const auto adjustment = AdjustmentAmount(form, value, item->total, &rc);
    if (!adjustment) return rc;
    const int64_t amount = adjustment->amount;
    // A discount leaves at least one cent of the item; a surcharge keeps the coupon in range.
    if (kind == AdjustKind::Discount && amount >= item->total - item->discount + item->surcharge)
        return kRcAdjustValue;
    if (kind == AdjustKind::Surcharge && coupon_.ItemsNet() + amount > kMaxAmount)
        return kRcAdjustValue;
    slot = amount;
    if (amountOut) *amountOut = amount;
    return kRcOk;
}

uint16_t FiscalState::AdjustSubtotal(AdjustKind kind, AdjustForm form, const std::string& value,
                                     int64_t* amountOut) {
    // Unlike item changes, a subtotal adjustment may follow item adjustments; once given,
    // CheckSelling refuses further selling on the coupon.
    if (!coupon_.open) return kRcWrongState;
    if (!coupon_.payments.empty()) return kRcAfterPayments;
    if (coupon_.LiveItems() == 0) return kRcBeforeItems;
    if (coupon_.SubtotalAdjusted()) return kRcAdjustmentDone;
    uint16_t rc = kRcOk;
    const int64_t base = coupon_.ItemsNet();
    const auto adjustment = AdjustmentAmount(form, value, base, &rc);
    if (!adjustment) return rc;
    const int64_t amount = adjustment->amount;
    // A discount must leave something of what it may fall on; that is the coupon's net at the
    // most, less (without the ISS-discount setting) the services under substitution, exempt or
    // not taxed, so this one check also keeps it below the coupon's net.
    if (kind == AdjustKind::Discount &&
        amount >= DiscountableBase(SharedItems(), state_.Get("iss_discount") == "S"))
        return kRcAdjustValue;
    if (kind == AdjustKind::Surcharge && base + amount > kMaxAmount) return kRcAdjustValue;
    (kind == AdjustKind::Discount ? coupon_.subtotalDiscount : coupon_.subtotalSurcharge) = amount;
    coupon_.subtotalPercent = adjustment->percent;
    if (amountOut) *amountOut = amount;
    return kRcOk;
}

uint16_t FiscalState::CancelItem(int itemNumber) {
    if (uint16_t rc = CheckSelling()) return rc;
    if (coupon_.LiveItems() == 0) return kRcNoItemToCancel;
    CouponItem* item = FindItem(itemNumber);
    if (!item) return kRcItemNumber;
    if (item->cancelled) return kRcNoItemToCancel;
    // The item keeps its total and adjustments so that Close can count it as a cancellation at
    // what it was sold for.
    item->cancelled = true;
    return kRcOk;
}

uint16_t FiscalState::CancelItemAdjustment(int itemNumber, AdjustKind kind) {
    if (uint16_t rc = CheckSelling()) return rc;
    if (coupon_.items.empty()) return kRcNoAdjustment;
    CouponItem* item = FindItem(itemNumber);
    if (!item) return kRcItemNumber;
    if (item->cancelled) return kRcInvalidForItem;
    int64_t& slot = kind == AdjustKind::Discount ? item->discount : item->surcharge;
    if (slot == 0) return kRcNoAdjustment;
    // A cancelled surcharge is kept in cancelledSurcharge, so Close counts it as a cancellation
    // and Gross does not shrink; a cancelled discount simply goes.
    if (kind == AdjustKind::Surcharge) item->cancelledSurcharge += slot;
    slot = 0;
    return kRcOk;
}

uint16_t FiscalState::CancelSubtotalAdjustment(AdjustKind kind) {
    if (!coupon_.open) return kRcWrongState;
    if (!coupon_.payments.empty()) return kRcAfterPayments;
    int64_t& slot =
        kind == AdjustKind::Discount ? coupon_.subtotalDiscount : coupon_.subtotalSurcharge;
    if (slot == 0) return kRcNoAdjustment;
    // As for items, a cancelled subtotal surcharge stays in the coupon's gross and is counted as a
    // cancellation at Close.
    if (kind == AdjustKind::Surcharge) coupon_.cancelledSubtotalSurcharge += slot;
    slot = 0;
    coupon_.subtotalPercent = 0;
    return kRcOk;
}

uint16_t FiscalState::CancelItemPartially(int itemNumber, const std::string& quantity) {
    if (uint16_t rc = CheckSelling()) return rc;
    CouponItem* item = FindItem(itemNumber);
    // An explicit item number is required here; 0, which means the last item elsewhere, is
    // refused.
    if (!item || itemNumber == 0) return kRcItemNumber;
    if (item->cancelled) return kRcNoItemToCancel;
    if (item->discount != 0 || item->surcharge != 0) return kRcItemAdjusted;
    if (quantity.empty() || quantity.find_first_not_of("0123456789") != std::string::npos)
        return kRcNumericField;
    auto q = Digits(quantity, kMaxQuantityDigits);
    if (!q || *q == 0) return kRcQuantityInvalid;
    // The quantity comes in the printer's quantity decimals; the item keeps its own.
    const int qd = quantityDecimals();
    __int128 inItem = static_cast<__int128>(*q);
    if (item->quantityDecimals >= qd) {
        inItem *= Power10(item->quantityDecimals - qd);
    } else {
        const int64_t div = Power10(qd - item->quantityDecimals);
        if (inItem % div != 0) return kRcQuantityInvalid;
        inItem /= div;
    }
    if (inItem > item->quantity) return kRcQuantityInvalid;
    // Cancelling the whole quantity cancels the item instead of leaving a zero line.
    if (inItem == item->quantity) {
        item->cancelled = true;
        return kRcOk;
    }
    const int64_t remaining = item->quantity - static_cast<int64_t>(inItem);
    // The total is computed again from the remaining quantity with SellItem's rounding: an item of
    // 1.500 × 19.99 reduced by 0.500 leaves 1000 × 1999 = 1999000, divided by 1000 gives 1999.
    const int decimals = item->quantityDecimals + item->priceDecimals;
    __int128 raw = static_cast<__int128>(remaining) * item->unitPrice;
    if (decimals <= 2) {
        item->total = static_cast<int64_t>(raw * Power10(2 - decimals));
    } else {
        const int64_t div = Power10(decimals - 2);
        __int128 v = raw / div;
        if (item->rounded && (raw % div) * 2 >= div) ++v;
        item->total = static_cast<int64_t>(v);
    }
    item->quantity = remaining;
    return kRcOk;
}

uint16_t FiscalState::Pay(const std::string& method, const std::string& value) {
    if (!coupon_.open) return kRcWrongState;
    if (coupon_.LiveItems() == 0) return kRcBeforeItems;
    // Once the payments cover what is due, no further payment is taken.
    if (!coupon_.payments.empty() && coupon_.Paid() >= coupon_.Due()) return kRcPaymentFinished;
    if (coupon_.payments.size() >= static_cast<size_t>(kMaxPayments)) return kRcTooManyPayments;
    std::string m = Trim(method);
    if (m.empty() || m.size() > 2 || m.find_first_not_of("0123456789") != std::string::npos)
        return kRcNumericField;
    // The checks above leave one or two digits, so the value is within the limit of 99 and
    // present.
    const int number = static_cast<int>(*ParseDecimal(m, 99));
    const PaymentMethod* found = nullptr;
    // If two methods share a number, the last one listed wins.
    for (const auto& pm : paymentMethods_)
        if (pm.number == number) found = &pm;
    if (!found) return kRcPaymentNotFound;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return kRcNumericField;
    auto amount = Digits(value, 13);
    if (!amount || *amount == 0) return kRcPaidValue;
    const int64_t open = coupon_.Due() - coupon_.Paid();
    // Only a payment that can give change may go beyond what is due.
    if (*amount > open && found->linked) return kRcPaidValue;
    if (coupon_.Paid() + *amount > kMaxAmount) return kRcPaidValue;
    coupon_.payments.push_back({number, *amount});
    return kRcOk;
}

uint16_t FiscalState::ConsumerData(int mode, const std::string& id, const std::string& name,
                                   const std::string& address) {
    if (mode < 1 || mode > 3) return kRcInvalidExtension;
    if (id.size() > 20 || name.size() > 30 || address.size() > 79) return kRcFieldSize;
    // With no coupon open the data waits in pendingConsumer_ for OpenCoupon, and a later call
    // replaces it. Within a coupon it is taken once: mode 1 only before any item, mode 3 only once
    // fully paid, mode 2 at any time.
    Coupon* target = &coupon_;
    if (!coupon_.open) {
        target = &pendingConsumer_;
    } else {
        if (coupon_.consumerGiven) return kRcConsumerPrinted;
        if (mode == 1 && !coupon_.items.empty()) return kRcConsumerAtStart;
        if (mode == 3 && coupon_.Phase() != CouponPhase::Paid) return kRcConsumerAtEnd;
    }
    target->consumerGiven = true;
    target->consumerId = id;
    target->consumerName = name;
    target->consumerAddress = address;
    return kRcOk;
}

uint16_t FiscalState::PromotionalMessage() {
    if (!coupon_.open) return kRcWrongState;
    if (coupon_.promoPrinted) return kRcPromoPrinted;
    // The promotional message is taken once per coupon; the application message may be set again.
    coupon_.promoPrinted = true;
    return kRcOk;
}

uint16_t FiscalState::ApplicationMessage() {
    if (!coupon_.open) return kRcWrongState;
    coupon_.applicationMessage = true;
    return kRcOk;
}

std::vector<SharedCouponItem> FiscalState::SharedItems() const {
    // One entry per item in the same order, cancelled items included without a share, so that
    // index i here matches coupon_.items[i] in CouponTaxTotals.
    std::vector<SharedCouponItem> shared;
    for (const auto& it : coupon_.items) {
        SharedCouponItem item;
        item.totaliser = TotaliserOf(it.tax);
        item.value = it.Net();
        item.takesShare = !it.cancelled;
        shared.push_back(std::move(item));
    }
    return shared;
}

std::map<std::string, int64_t> FiscalState::CouponTaxTotals() const {
    // Each item's net goes to its tax code; a subtotal adjustment is shared out over the items
    // first, by the rule the tax files follow too (subtotal_sharing.h).
    std::vector<SharedCouponItem> shared = SharedItems();
    const bool discount = coupon_.subtotalDiscount != 0;
    ShareSubtotalAdjustment(shared, discount ? coupon_.subtotalDiscount : coupon_.subtotalSurcharge,
                            discount, state_.Get("iss_discount") == "S");
    std::map<std::string, int64_t> totals;
    for (size_t i = 0; i < coupon_.items.size(); ++i)
        if (!coupon_.items[i].cancelled) totals[coupon_.items[i].tax] += shared[i].adjusted;
    return totals;
}

// Builds the totaliser code from the rate's position across both types, its letter and its rate:
// Ta at 18.00% listed first gives "01T1800", Sa at 5.00% listed second gives "02S0500". Codes with
// no configured rate get "1" appended: "F" gives "F1", "FS" gives "FS1".
std::string FiscalState::TotaliserOf(const std::string& code) const {
    for (size_t i = 0; i < taxRates_.size(); ++i) {
        if (taxRates_[i].code != code) continue;
        char text[16];
        std::snprintf(text, sizeof text, "%02d%c%04d", static_cast<int>(i + 1), code[0],
                      taxRates_[i].rate);
        return text;
    }
    return code + "1";
}

// Records the document for lastDocument and clears the coupon; a pending consumer is left as it
// is.
void FiscalState::EndCoupon(int documentType, int64_t value) {
    state_.Set("last_document", std::to_string(documentType) + "," + PrinterDate() + "," +
                                    PrinterTime() + "," + std::to_string(value));
    coupon_ = Coupon{};
    SetDocumentNibble(0);
}

// Per tax code, the difference between the adjusted total and the plain net of that code's live
// items: negative for a discount, positive for a surcharge. A Ta net of 1000 given a share of a
// 100 discount totals 900, so its share is -100.
std::map<std::string, int64_t> FiscalState::SubtotalShares() const {
    std::map<std::string, int64_t> shares;
    if (!coupon_.SubtotalAdjusted()) return shares;
    for (const auto& [code, value] : CouponTaxTotals()) {
        int64_t itemsNet = 0;
        for (const auto& it : coupon_.items)
            if (!it.cancelled && it.tax == code) itemsNet += it.Net();
        shares[code] = value - itemsNet;
    }
    return shares;
}

// Keeps only the positive shares, the parts of a subtotal surcharge.
std::map<std::string, int64_t> FiscalState::SubtotalSurchargeByTax() const {
    std::map<std::string, int64_t> shares;
    for (const auto& [code, share] : SubtotalShares())
        if (share > 0) shares[code] = share;
    return shares;
}

// True only when the coupon has items and every one, cancelled or not, is on the ISS side; it
// decides where a cancelled subtotal surcharge is counted.
bool FiscalState::CouponIsIss() const {
    bool any = false;
    for (const auto& it : coupon_.items) {
        if (!IsIss(it.tax)) return false;
        any = true;
    }
    return any;
}

uint16_t FiscalState::Close() {
    if (!coupon_.open) return kRcWrongState;
    if (coupon_.LiveItems() == 0) return kRcBeforeItems;
    if (coupon_.payments.empty()) return kRcBeforePayments;
    if (coupon_.Paid() < coupon_.Due()) return kRcPaymentIncomplete;

    const int64_t gross = coupon_.Gross();
    // Worked case: a cancelled ICMS item of 1000 with a surcharge of 50 adds 1050 to voidsIcms; a
    // live item of 2000 with a discount of 100 adds 100 to discIcms; a cancelled surcharge on a
    // live item is still a cancellation.
    int64_t voidsIcms = 0, voidsIss = 0;
    int64_t discIcms = 0, discIss = 0, surIcms = 0, surIss = 0;
    // A cancellation takes back a sale as it was made: a cancelled item with its surcharge, a
    // surcharge cancelled on its own too, so that the day's nets, cancellations and discounts
    // still make up its gross sale.
    for (const auto& it : coupon_.items) {
        const bool iss = IsIss(it.tax);
        (iss ? voidsIss : voidsIcms) += it.cancelledSurcharge;
        if (it.cancelled) {
            (iss ? voidsIss : voidsIcms) += it.total + it.surcharge;
            continue;
        }
        (iss ? discIss : discIcms) += it.discount;
        (iss ? surIss : surIcms) += it.surcharge;
    }
    (CouponIsIss() ? voidsIss : voidsIcms) += coupon_.cancelledSubtotalSurcharge;
    auto taxes = CouponTaxTotals();
    // The subtotal adjustment counts where its shares went.
    for (const auto& [code, share] : SubtotalShares()) {
        if (share < 0) (IsIss(code) ? discIss : discIcms) += -share;
        if (share > 0) (IsIss(code) ? surIss : surIcms) += share;
    }
    for (const auto& [code, value] : taxes) dayTaxTotals_[code] += value;
    // What a later cancellation of this coupon changes in the day's totals: the items that stand
    // become cancellations at what they were sold for, and the discounts and surcharges given on
    // them are given no more (a sale that never happened was granted nothing).
    std::map<std::string, int64_t> undo;
    // A live ICMS item of 2000 with a discount of 100 leaves undo with voids_icms 2000 and
    // discounts_icms -100; the discount and surcharge entries include the subtotal shares counted
    // above.
    for (const auto& it : coupon_.items)
        if (!it.cancelled) undo[IsIss(it.tax) ? "voids_iss" : "voids_icms"] += it.total;
    undo["voids_icms"] += surIcms;  // the surcharges, taken back with what they were sold on
    undo["voids_iss"] += surIss;
    undo["discounts_icms"] = -discIcms;
    undo["discounts_iss"] = -discIss;
    undo["surcharges_icms"] = -surIcms;
    undo["surcharges_iss"] = -surIss;
    state_.Set("last_coupon_undo", FormatTotals(undo));
    dayTotals_["gross"] += gross;
    dayTotals_["voids_icms"] += voidsIcms;
    dayTotals_["voids_iss"] += voidsIss;
    dayTotals_["discounts_icms"] += discIcms;
    dayTotals_["discounts_iss"] += discIss;
    dayTotals_["surcharges_icms"] += surIcms;
    dayTotals_["surcharges_iss"] += surIss;
    dayTotals_["change"] += coupon_.Change();
    // The change leaves the drawer from the first payment that can give it.
    int64_t change = coupon_.Change();
    bool cardPaid = false;
    for (auto& p : coupon_.payments) {
        int64_t kept = p.amount;
        bool linked = false;
        for (const auto& pm : paymentMethods_)
            if (pm.number == p.method) linked = pm.linked;
        // cardPaid is true when any payment used a linked method; it goes to CouponClosed.
        cardPaid |= linked;
        if (!linked && change > 0) {
            const int64_t back = std::min(change, kept);
            kept -= back;
            change -= back;
        }
        paymentTotals_[std::to_string(p.method)] += kept;
    }
    const int64_t net = coupon_.Due();
    // The grand total grows by the gross sale: what a cancellation or a discount takes off later
    // is counted in its own totaliser, never taken back from the grand total.
    state_.SetInt("grand_total", state_.GetInt("grand_total") + gross);
    // last_coupon is "coo,ccf,net,cancelled"; CancelCoupon reads these four fields, and the
    // trailing 0 lets it cancel this coupon.
    state_.Set("last_coupon", std::to_string(coupon_.coo) + "," + std::to_string(coupon_.ccf) +
                                  "," + std::to_string(net) + ",0");
    state_.Set("last_coupon_taxes", FormatTotals(taxes));
    EndCoupon(kDocFiscalCoupon, net);
    CouponClosed(state_, cardPaid);
    return kRcOk;
}

// An open coupon is cancelled in place under its own COO: its gross goes into the day's gross and
// the grand total and is counted entirely as cancellations, while tax and payment totals are not
// touched. The flag 1 in last_coupon stops a second cancellation.
uint16_t FiscalState::CancelCoupon(int64_t* cooOut) {
    if (coupon_.open) {
        // Everything the coupon sold, surcharges included, is cancelled with it.
        const int64_t gross = coupon_.Gross();
        int64_t voidsIcms = 0, voidsIss = 0;
        for (const auto& it : coupon_.items) (IsIss(it.tax) ? voidsIss : voidsIcms) += it.Gross();
        for (const auto& [code, share] : SubtotalSurchargeByTax())
            (IsIss(code) ? voidsIss : voidsIcms) += share;
        (CouponIsIss() ? voidsIss : voidsIcms) += coupon_.cancelledSubtotalSurcharge;
        dayTotals_["gross"] += gross;
        dayTotals_["voids_icms"] += voidsIcms;
        dayTotals_["voids_iss"] += voidsIss;
        state_.SetInt("grand_total", state_.GetInt("grand_total") + gross);
        if (cooOut) *cooOut = coupon_.coo;
        state_.SetCounter(kCounterCancelledCoupons, state_.Counter(kCounterCancelledCoupons) + 1);
        state_.SetInt("day_cancelled", state_.GetInt("day_cancelled") + 1);
        state_.Set("last_coupon",
                   std::to_string(coupon_.coo) + "," + std::to_string(coupon_.ccf) + ",0,1");
        EndCoupon(kDocCancelledCoupon, 0);
        return kRcOk;
    }
    // With no coupon open, the last document must be a coupon that is still standing; its
    // cancellation is a document of its own.
    auto last = Split(state_.Get("last_coupon"), ',');
    LastDocument doc = lastDocument();
    if (last.size() < 4 || doc.type == 0) return kRcLastCouponMissing;
    const bool afterItsVouchers =
        (doc.type == kDocCardVoucher || doc.type == kDocCardVoucherCopy) &&
        VouchersFollowACoupon(state_);
    if ((doc.type != kDocFiscalCoupon && !afterItsVouchers) || Int(last, 3) != 0)
        return kRcCannotCancelLast;
    if (CardVoucherOwed(state_)) return kRcVoucherOwed;
    // The cancellation takes a new COO but no CCF, and is refused once the COO would pass 999999.
    const int64_t coo = state_.Counter(kCounterCoo) + 1;
    if (coo > 999999) return kRcValueTooLarge;
    state_.SetCounter(kCounterCoo, coo);
    const int64_t net = Int(last, 2);
    // The coupon's tax totals are taken off the day and the undo deltas applied; the grand total
    // keeps the gross sale.
    const auto taxes = ParseTotals(state_.Get("last_coupon_taxes"));
    for (const auto& [code, value] : taxes) dayTaxTotals_[code] -= value;
    const std::string undo = state_.Get("last_coupon_undo");
    for (const auto& [total, change] : ParseTotals(undo)) dayTotals_[total] += change;
    // A coupon closed by an emulator that kept no such record: its net is what can be cancelled.
    if (undo.empty()) {
        for (const auto& [code, value] : taxes)
            dayTotals_[IsIss(code) ? "voids_iss" : "voids_icms"] += value;
    }
    state_.SetCounter(kCounterCancelledCoupons, state_.Counter(kCounterCancelledCoupons) + 1);
    state_.SetInt("day_cancelled", state_.GetInt("day_cancelled") + 1);
    // The flag becomes 1, so a second call returns kRcCannotCancelLast; cooOut reports the
    // cancelled coupon's COO, not the new one.
    state_.Set("last_coupon", std::to_string(Int(last, 0)) + "," + std::to_string(Int(last, 1)) +
                                  "," + std::to_string(net) + ",1");
    if (cooOut) *cooOut = Int(last, 0);
    EndCoupon(kDocCancelledCoupon, net);
    return kRcOk;
}

}  // namespace emulator
