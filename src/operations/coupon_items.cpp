// The first half of the fiscal coupon: opening, consumer data, items, adjustments and the
// cancellation of items and adjustments; and the helpers both halves share.

#include <cstdio>
#include <cstdlib>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/coupon_operations.h"
#include "operations/dkr_ecf_documents.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/dkr_ecf_data.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
using session::CouponJournalRecord;
namespace catalogue = printerlink::catalogue;

namespace {

constexpr std::size_t kMaxNumberDigits = 18;  // what a 64-bit amount holds
// Used as the limit on a description's length by SellItem and SellItemWithAddedFields, after
// control characters are handled.
constexpr std::size_t kDescriptionChars = 255;
constexpr std::size_t kItemCodeChars = 20;
constexpr std::size_t kUnitChars = 3;
// The stride between rows of the tax table text in TaxCodeOf: each row carries its two-character
// code at offset 0 and four rate digits at offset 2.
constexpr std::size_t kTaxRowChars = 23;
constexpr std::size_t kItemNumberChars = 4;
// ReadTaxRate reports a bad rate against this position, and DkrEcfSellItem uses it for the refusal
// of a '|' in the tax code.
constexpr int kTaxArgument = 8;  // the tax code's place in every item sale's arguments

// Empty text counts as not all digits, so an empty number or item number fails wherever this is
// asked.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!core::IsDigitChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// An item number: decimal digits, at most four of them (an empty one means the last item where
// the command allows it).
bool ItemNumberInForm(const char* item, bool emptyAllowed) {
    const std::string_view text(item);
    if (text.empty()) return emptyAllowed;
    // "0000" passes, "12345" fails on length and "1a" fails on its letter.
    return text.size() <= kItemNumberChars && AllDigits(text);
}

// strtoll in base 10 stops at the first non-digit, so a counter slice "000041" reads as 41 and
// text without leading digits reads as 0.
int64_t ToNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The cached decimals count is kept as text; text that atoi cannot read gives 0 decimals.
int DecimalsOf(const std::string& cached) { return std::atoi(cached.c_str()); }

// The two characters of a tax argument that is not a rate: F, I and N (and their S forms) as
// the printer spells them, any other code as its first two characters.
std::string TaxLetterCode(std::string_view tax, bool addedFields) {
    // A missing character reads as '\0', so a one-letter argument such as "I" never indexes past
    // its end.
    const char first = tax.empty() ? '\0' : tax[0];
    const char second = tax.size() > 1 ? tax[1] : '\0';
    std::string code;
    const char letter = static_cast<char>(core::ToUpperAscii(static_cast<unsigned char>(first)));
    if (letter == 'F' || letter == 'I' || letter == 'N') {
        const char upperSecond =
            static_cast<char>(core::ToUpperAscii(static_cast<unsigned char>(second)));
        // Without added fields "fs" becomes "FS" and "f1" becomes "F"; with added fields only a
        // doubled letter is kept, so "FF" becomes "F" while "FS" falls through to the cut below.
        if (!addedFields) {
            code = std::string(1, letter) + (upperSecond == 'S' ? "S" : "");
        } else if (upperSecond == letter) {
            code = std::string(1, letter);
        }
    }
    // Every case not set above, including "T1" or added-field "FS", keeps its first two characters
    // as the caller wrote them, without upper-casing; trailing blanks are then trimmed, so "A "
    // becomes "A".
    if (code.empty()) code = std::string(tax.substr(0, 2));
    core::TrimTrailingBlanks(code);
    return code;
}

constexpr int32_t kMaxTaxRate = 9999;  // 99.99 %, the widest a rate's four digits hold

// A null argument, or one that does not start with a decimal digit, is taken as a letter code and
// never parsed as a rate.
bool IsRateForm(const char* tax) {
    return tax != nullptr && core::IsDigitChar(static_cast<unsigned char>(tax[0]));
}

// The tax code sent for a tax argument: a rate (a leading digit, read as `rate`) is looked up in
// the printer's tax table, "ZZ" when no row carries it; 0, or the table query's failure.
int TaxCodeOf(CouponLookups& lookups, const char* tax, int32_t rateRead, bool addedFields,
              std::string& code) {
    const std::string_view argument(tax);
    if (!IsRateForm(tax)) {
        code = TaxLetterCode(argument, addedFields);
        return 0;
    }
    // "ZZ" is set before the query, so it stays in `code` both when no row matches and when the
    // table query fails.
    code = "ZZ";
    std::string table;
    if (int r = lookups.VatTable(table); r != 0) return r;
    char rate[16];
    // Precision 4 pads with zeros to four digits, so 1800 gives "1800" and 700 gives "0700";
    // kMaxTaxRate keeps a read rate within those four digits.
    std::snprintf(rate, sizeof rate, "%4.4d", static_cast<int>(rateRead));
    // Rows are read while their code and rate (six characters) fit in the text and the row does
    // not start with '\0'; the first row whose characters 2 to 5 equal the formatted rate supplies
    // the code.
    for (std::size_t row = 0; row + 6 <= table.size() && table[row] != '\0'; row += kTaxRowChars) {
        if (table.compare(row + 2, 4, rate) == 0) {
            code = table.substr(row, 2);
            break;
        }
    }
    return 0;
}

}  // namespace

// ---- shared helpers ----------------------------------------------------------------------

std::string CutText(const char* text, std::size_t n) {
    // A null text gives an empty string; a text shorter than n is returned whole.
    if (text == nullptr) return {};
    std::string_view view(text);
    return std::string(view.substr(0, n));
}

bool RescaleNumberText(const char* text, int fromDecimals, int toDecimals, std::string& out) {
    // Both decimal counts must lie in 0..kMostDecimals, and the text must be plain digits, with no
    // sign, point or blank.
    if (text == nullptr || fromDecimals < 0 || fromDecimals > kMostDecimals || toDecimals < 0 ||
        toDecimals > kMostDecimals)
        return false;
    std::string digits(text);
    if (!AllDigits(digits)) return false;
    // Zeros that lead the number are no digits of its value, whatever their count.
    core::TrimLeadingZeros(digits);
    // The limit is counted after leading zeros go, so "000123" counts three digits; more than
    // eighteen significant digits are refused before any rescaling.
    if (digits.size() > kMaxNumberDigits) return false;
    // Success needs both a zero return from the rescale and a non-empty result.
    return core::RescaleDecimalText(digits, out, kMaxNumberDigits, fromDecimals, toDecimals) == 0 &&
           !out.empty();
}

int CouponOperations::ReadTaxRate(const char* tax, int32_t& rate) {
    // Zeroed first, so a letter tax code leaves the rate at 0 and succeeds without being checked
    // here.
    rate = 0;
    // A rate is read as argument 8 with kMaxTaxRate as its bound, so a value above 9999 is refused
    // before anything is sent.
    return IsRateForm(tax) ? ReadNumber(kTaxArgument, tax, rate, kMaxTaxRate) : 0;
}

int CouponOperations::RunCoupon(int32_t index, const CommandParams& params, CommandReply& reply) {
    // Every native coupon command goes through here with the fiscal coupon group; the index picks
    // the command within it.
    return RunNative(catalogue::kNativeFiscalCouponGroup, index, params, reply);
}

// The text is taken by value, so the caller's string stays untranslated and the code-page copy is
// returned.
std::string CouponOperations::ToPrinterText(std::string text) const {
    session_.codePage.Translate(text);
    return text;
}

// ---- opening and consumer data ----------------------------------------------------------

int CouponOperations::OpenFiscalCoupon(const char* id, const char* name, const char* address1,
                                       const char* address2, int mode) {
    // On the second set the consumer data goes to the opening itself and `mode` plays no part.
    if (!Native())
        return DkrEcfDocuments(session_).OpenWithConsumer(false, id, name, address1, address2);
    // Mode 0 skips the consumer data; any other mode is sent first, and SendConsumerData refuses
    // modes outside 1 to 3, so the coupon is then not opened.
    if (mode != 0) {
        if (int r = SendConsumerData(id, name, address1, address2, mode); r != 0) return r;
    }
    CommandParams params;
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponOpen, params, reply); r != 0) return r;
    // The journal entry needs the printer's date and time and at least 48 characters of counters;
    // if either read fails, the coupon stays open, nothing is journaled and 0 is still returned.
    if (JournalOn()) {
        std::string date, time, counters;
        if (lookups_.PrinterDateTime(date, time) == 0 && lookups_.Counters(counters) == 0 &&
            counters.size() >= 48) {
            CouponJournalRecord record;
            record.kind = CouponJournalRecord::Kind::kOpenDocument;
            // Six-digit slices of the counters text: COO at 0 to 5, CRZ at 6 to 11 and CCF at 42
            // to 47.
            record.coo = ToNumber(counters.substr(0, 6));
            record.ccf = ToNumber(counters.substr(42, 6));
            record.crz = ToNumber(counters.substr(6, 6));
            record.date = date;
            Journal(record);
        }
    }
    return 0;
}

int CouponOperations::SendConsumerData(const char* id, const char* name, const char* address1,
                                       const char* address2, int mode) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // All four texts must be present; the checks stop at the first failing argument.
    if (v.Check(1, id, core::kCheckPresent) || v.Check(2, name, core::kCheckPresent) ||
        v.Check(3, address1, core::kCheckPresent) || v.Check(4, address2, core::kCheckPresent))
        return ArgumentFailed();
    // The mode is the command's variant: one past 1 to 3 is refused, never sent as another.
    if (mode < 1 || mode > 3) return BadNumber(5);

    using Pending = session::PendingConsumerData;
    // The id and name are cut to the pending record's widths and the address lines to 40 and 39
    // characters, before any translation.
    std::string texts[4] = {CutText(id, Pending::kIdChars), CutText(name, Pending::kNameChars),
                            CutText(address1, 40), CutText(address2, 39)};
    for (std::string& t : texts) core::TrimTrailingBlanks(t);
    // On the second set every mode except 2 configures the data at once and clears any data still
    // kept for the opening.
    if (!Native() && mode != 2) {
        session_.coupon.pendingConsumer.Clear();
        // Sent at once as the coupon's foot, address lines run together; the foot command
        // translates its printed texts itself, so they go as the caller gave them (a second
        // translation would turn every accented letter into another one).
        const std::string address = texts[2] + texts[3];
        return queries::DkrEcfConfiguration(session_).ConfigureConsumerData(
            texts[0].c_str(), texts[1].c_str(), address.c_str());
    }
    // These texts are translated to the printer's code page, and trailing blanks are trimmed again
    // after translation.
    for (std::string& t : texts) {
        session_.codePage.Translate(t);
        core::TrimTrailingBlanks(t);
    }

    // Mode 2 on the second set only keeps the data; nothing is sent until the opening uses it.
    if (!Native()) {
        session_.coupon.pendingConsumer.Clear();
        // Kept for the opening: line 1 and line 2 joined by a blank would be one character
        // longer than the address field, so the joined text is cut to it.
        Pending& p = session_.coupon.pendingConsumer;
        p.id = texts[0];
        p.name = texts[1];
        // An empty second line leaves the first line alone, with no trailing blank; otherwise the
        // lines are joined by one blank.
        p.address = texts[3].empty() ? texts[2] : texts[2] + " " + texts[3];
        if (p.address.size() > Pending::kAddressChars) p.address.resize(Pending::kAddressChars);
        p.pending = true;
        return 0;
    }

    // The mode is sent as the command's variant, with the four translated texts as its fields.
    CommandParams params{mode, {texts[0], texts[1], texts[2], texts[3]}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponConsumerData, params, reply); r != 0) return r;
    if (JournalOn()) {
        std::string counters;
        if (lookups_.Counters(counters) == 0 && counters.size() >= 6) {
            // Only the low four bits of the fiscal status are compared, against 1 and 8.
            const int open = reply.fiscalStatus & 0x0F;
            CouponJournalRecord record;
            record.kind = CouponJournalRecord::Kind::kConsumer;
            record.name = texts[1];
            record.id = texts[0];
            // When those bits are neither 1 nor 8, the record is marked for the next document and
            // its COO is one past the counter, so a counter of 000041 gives 42.
            record.forNextDocument = open != 1 && open != 8;
            record.coo = ToNumber(counters.substr(0, 6)) + (record.forNextDocument ? 1 : 0);
            // The record's number field carries the mode.
            record.number = mode;
            Journal(record);
        }
    }
    return 0;
}

// ---- items ----------------------------------------------------------------------------------

namespace {

// Checks shared by the three item forms; 0 when they pass.
int CheckItemArguments(core::ArgumentValidator& v, const char* code, const char* description,
                       const char* quantity, const char* unit, const char* price, const char* tax) {
    v.Reset();
    // Positions 4 and 7 are the decimal counts and are checked elsewhere; quantity and price must
    // be non-empty, while the other texts need only be present.
    if (v.Check(1, code, core::kCheckPresent) || v.Check(2, description, core::kCheckPresent) ||
        v.Check(3, quantity, core::kCheckNotEmpty) || v.Check(5, unit, core::kCheckPresent) ||
        v.Check(6, price, core::kCheckNotEmpty) || v.Check(8, tax, core::kCheckPresent))
        return 1;
    return 0;
}

std::string UnitText(const char* unit) {
    // Blanks anywhere in the first three characters are dropped, so " K G" gives "K"; a unit that
    // leaves nothing becomes "UN".
    std::string u = CutText(unit, kUnitChars);
    std::string kept;
    for (char c : u)
        if (c != ' ') kept.push_back(c);
    return kept.empty() ? "UN" : kept;
}

}  // namespace

int CouponOperations::SellItem(const char* code, const char* description, const char* quantity,
                               int quantityDecimals, const char* unit, const char* price,
                               int priceDecimals, const char* tax, int rounding) {
    // The arguments are checked before either command set is chosen, so both sets refuse the same
    // missing arguments.
    if (CheckItemArguments(session_.validator, code, description, quantity, unit, price, tax))
        return ArgumentFailed();
    int32_t rate = 0;
    // The rate is read before the set is chosen, so a bad rate is refused on both paths before any
    // printer command.
    if (int r = ReadTaxRate(tax, rate); r != 0) return r;
    if (!Native()) {
        // On the second set control characters are removed before translation; on the native path
        // below they are removed after it.
        std::string text = CutText(description, kDescriptionChars);
        core::RemoveControlChars(text);
        session_.codePage.Translate(text);
        return DkrEcfSellItem(code, text, quantity, quantityDecimals, unit, price, priceDecimals,
                              tax, "T");
    }
    std::string quantitySent, priceSent;
    // Quantity (argument 3, decimals argument 4) and price (argument 6, decimals argument 7) are
    // brought from the caller's decimals to the counts cached for the printer.
    if (int r = RescaledNumber(3, quantity, 4, quantityDecimals,
                               DecimalsOf(session_.caches.decimalPlacesQuantity), quantitySent);
        r != 0)
        return r;
    if (int r = RescaledNumber(6, price, 7, priceDecimals,
                               DecimalsOf(session_.caches.decimalPlacesPrice), priceSent);
        r != 0)
        return r;

    std::string taxCode;
    // Tax codes are worked out only after both numbers are known to be good, so a failing table
    // query never follows a refused number.
    if (int r = TaxCodeOf(lookups_, tax, rate, false, taxCode); r != 0) return r;

    std::string descriptionSent = ToPrinterText(CutText(description, kDescriptionChars));
    core::RemoveControlChars(descriptionSent);
    std::string codeSent = CutText(code, kItemCodeChars);
    // The item code keeps only letters and digits, after being cut to twenty characters.
    core::KeepAlphanumerics(codeSent);
    const std::string unitSent = UnitText(unit);

    // Rounding 1 selects variant 1; any other value selects variant 2.
    CommandParams params{rounding == 1 ? 1 : 2,
                         {codeSent, descriptionSent, quantitySent, unitSent, priceSent, taxCode}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponSellItem, params, reply); r != 0) return r;
    if (JournalOn()) {
        CouponJournalRecord record;
        record.kind = CouponJournalRecord::Kind::kItem;
        // The printer's item number is the reply's first slot, or 0 when the reply has none.
        record.number = reply.slots.empty() ? 0 : ToNumber(reply.slots[0]);
        record.code = code;
        record.description = description;
        // The journal keeps the rescaled quantity and price, alongside the caller's code and
        // description as given.
        record.quantity = ToNumber(quantitySent);
        record.unit = unitSent;
        record.value = ToNumber(priceSent);
        record.taxCode = taxCode;
        // The two decimal counts are packed into one number, tens for quantity: cached counts "3"
        // and "2" give 32.
        record.decimals = DecimalsOf(session_.caches.decimalPlacesQuantity) * 10 +
                          DecimalsOf(session_.caches.decimalPlacesPrice);
        Journal(record);
    }
    return 0;
}

int CouponOperations::SellItemWithAddedFields(const char* code, const char* description,
                                              const char* quantity, int quantityDecimals,
                                              const char* unit, const char* price,
                                              int priceDecimals, const char* tax, int mode,
                                              int firstFlag, int secondFlag) {
    if (CheckItemArguments(session_.validator, code, description, quantity, unit, price, tax))
        return ArgumentFailed();
    // The printer scales these itself from the decimals sent with them; they must still be
    // numbers it can read.
    std::string unusedScaled;
    // The rescale to the same count only checks that the texts are readable numbers; its result is
    // discarded, and the caller's texts are sent below.
    if (int r = RescaledNumber(3, quantity, 4, quantityDecimals, quantityDecimals, unusedScaled);
        r != 0)
        return r;
    if (int r = RescaledNumber(6, price, 7, priceDecimals, priceDecimals, unusedScaled); r != 0)
        return r;
    int32_t rate = 0;
    if (int r = ReadTaxRate(tax, rate); r != 0) return r;
    if (!Native()) {
        std::string text = CutText(description, kDescriptionChars);
        core::RemoveControlChars(text);
        // The second set gets kind "T" when firstFlag is 1 and "A" for any other value; this path
        // does not translate the description.
        return DkrEcfSellItem(code, text, quantity, quantityDecimals, unit, price, priceDecimals,
                              tax, firstFlag == 1 ? "T" : "A");
    }

    std::string taxCode;
    // With added fields a doubled letter is kept single, so "FF" is sent as "F".
    if (int r = TaxCodeOf(lookups_, tax, rate, true, taxCode); r != 0) return r;

    const std::string descriptionSent = ToPrinterText(CutText(description, kDescriptionChars));
    const std::string unitSent = UnitText(unit);
    // Mode 1 selects variant 1, any other value variant 2; the decimals go as text and each flag
    // is "S" only when it equals 2, otherwise "N".
    CommandParams params{mode == 1 ? 1 : 2,
                         {CutText(code, kItemCodeChars), descriptionSent, quantity, unitSent, price,
                          taxCode, std::to_string(quantityDecimals), std::to_string(priceDecimals),
                          firstFlag == 2 ? "S" : "N", secondFlag == 2 ? "S" : "N"}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponSellItemAdded, params, reply); r != 0) return r;
    if (JournalOn()) {
        CouponJournalRecord record;
        record.kind = CouponJournalRecord::Kind::kItem;
        record.number = reply.slots.empty() ? 0 : ToNumber(reply.slots[0]);
        record.code = code;
        record.description = description;
        record.quantity = ToNumber(quantity);
        record.unit = unitSent;
        record.value = ToNumber(price);
        record.taxCode = taxCode;
        // The journal mark is 'A' only when firstFlag is 2, otherwise 'T'.
        record.mark = firstFlag == 2 ? 'A' : 'T';
        // Packed as in SellItem, but from the caller's own counts: 3 and 2 give 32.
        record.decimals = quantityDecimals * 10 + priceDecimals;
        Journal(record);
    }
    return 0;
}

int CouponOperations::SellItemMarked(const char* code, const char* description,
                                     const char* quantity, int quantityDecimals, const char* unit,
                                     const char* price, int priceDecimals, const char* tax,
                                     int rounding, int mark) {
    constexpr std::size_t kMarkedChars = 233;
    constexpr char kMark = 0x7F;
    // A null description is passed on unchanged, so SellItem's checks see it.
    if (description == nullptr)
        return SellItem(code, description, quantity, quantityDecimals, unit, price, priceDecimals,
                        tax, rounding);
    // At 233 characters even with its mark, the description stays inside the 255 that SellItem
    // later cuts to, so the mark survives.
    std::string marked = CutText(description, kMarkedChars);
    if (mark != 0) {
        // A full-length description has its last character replaced by the mark; a shorter one
        // gains the mark at its end. Mark 0 only cuts the description.
        if (marked.size() == kMarkedChars)
            marked.back() = kMark;
        else
            marked.push_back(kMark);
    }
    return SellItem(code, marked.c_str(), quantity, quantityDecimals, unit, price, priceDecimals,
                    tax, rounding);
}

// ---- adjustments --------------------------------------------------------------------------

int CouponOperations::DiscountOrIncreaseItem(const char* value, int decimals, int isDiscount,
                                             int isPercent) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, value, core::kCheckNotEmpty)) return ArgumentFailed();
    std::string scaled;
    // The value is always brought to two decimals, whether it is an amount or a percentage.
    if (int r = RescaledNumber(1, value, 2, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(1, scaled.c_str(), amount); r != 0) return r;
        // The second set takes inverted flags (1 for an increase, 1 for an amount) and item 0 for
        // the last item.
        return DkrEcfDocuments(session_).DiscountOrIncreaseItem(isDiscount == 0 ? 1 : 0,
                                                                isPercent == 0 ? 1 : 0, amount, 0);
    }

    // Percent discount 1, percent increase 2, amount discount 5, amount increase 6.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 1 : 2) : (isDiscount != 0 ? 5 : 6);
    CommandParams params{variant, {scaled, "01"}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponItemAdjustment, params, reply); r != 0) return r;
    // Item number 0 stands for the last item here; '%' or '$' marks the kind of value.
    JournalAdjustment(true, isDiscount, 0, ToNumber(scaled), isPercent != 0 ? '%' : '$');
    return AfterAdjustment();
}

int CouponOperations::DiscountOrIncreaseItemByNumber(const char* item, const char* value,
                                                     int decimals, int isDiscount, int isPercent) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckNotEmpty) || v.Check(2, value, core::kCheckNotEmpty))
        return ArgumentFailed();
    // Unlike the cancellation by number, an empty item number is refused here.
    if (!ItemNumberInForm(item, false)) return BadNumber(1);
    std::string scaled;
    // A percentage is always read as having two decimals, so "1000" is 10.00 whatever `decimals`
    // says; an amount uses the caller's decimals.
    if (int r = RescaledNumber(2, value, 3, isPercent != 0 ? 2 : decimals, 2, scaled); r != 0)
        return r;
    int32_t number = 0;
    // The item number is read after the value, so a bad value is reported before a bad item
    // number.
    if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(2, scaled.c_str(), amount); r != 0) return r;
        return DkrEcfDocuments(session_).DiscountOrIncreaseItem(
            isDiscount == 0 ? 1 : 0, isPercent == 0 ? 1 : 0, amount, number);
    }

    // Amounts use variants 3 and 4 here, where the last-item command uses 5 and 6.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 1 : 2) : (isDiscount != 0 ? 3 : 4);
    // The item goes as the caller wrote it, leading zeros kept.
    CommandParams params{variant, {scaled, item}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponItemAdjustmentByNumber, params, reply); r != 0)
        return r;
    JournalAdjustment(true, isDiscount, number, ToNumber(scaled), isPercent != 0 ? '%' : '$');
    return AfterAdjustment();
}

int CouponOperations::DiscountOrIncreaseSubtotal(const char* value, int decimals, int isDiscount,
                                                 int isPercent) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, value, core::kCheckNotEmpty)) return ArgumentFailed();
    std::string scaled;
    if (int r = RescaledNumber(1, value, 2, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(1, scaled.c_str(), amount); r != 0) return r;
        return DkrEcfDocuments(session_).DiscountOrIncreaseSubtotal(isDiscount == 0 ? 1 : 0,
                                                                    isPercent == 0 ? 1 : 0, amount);
    }

    std::string subtotal;
    const bool journalOn = JournalOn();
    // The subtotal is read before the adjustment and only when journaling; if that read fails,
    // nothing is sent to the printer.
    if (journalOn) {
        if (int r = GetFiscalCouponSubtotal(subtotal); r != 0) return r;
    }
    // Percent discount 3, percent increase 4, amount discount 7, amount increase 8.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 3 : 4) : (isDiscount != 0 ? 7 : 8);
    CommandParams params{variant, {scaled, "01"}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponSubtotalAdjustment, params, reply); r != 0) return r;
    if (journalOn) {
        // The subtotal record is journaled before the adjustment record; 'P' or 'V' marks the
        // value's kind.
        JournalValue(CouponJournalRecord::Kind::kSubtotal, ToNumber(subtotal));
        // A percentage goes with the subtotal it was taken of: the journal records the amount
        // the printer applied, what the coupon comes to now against that subtotal.
        CouponJournalRecord record =
            AdjustmentRecord(false, isDiscount, 0, ToNumber(scaled), isPercent != 0 ? 'P' : 'V');
        if (isPercent != 0) record.subtotalBefore = ToNumber(subtotal);
        Journal(record);
    }
    return AfterAdjustment();
}

// ---- cancellations ----------------------------------------------------------------------

int CouponOperations::CancelItem(const char* item) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckPresent)) return ArgumentFailed();
    // Present is not enough: the item must also be one to four digits.
    if (!ItemNumberInForm(item, false)) return BadNumber(1);
    int32_t number = 0;
    if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    if (!Native()) return DkrEcfDocuments(session_).CancelItemOrLast(number);

    // Variant 5 of the cancellation command cancels a whole item.
    CommandParams params{5, {item}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponCancellation, params, reply); r != 0) return r;
    // The journal entry needs the printer folder to resolve as well; without it the cancellation
    // stands unrecorded.
    if (JournalOn() && session_.ResolvePrinterFolder()) {
        CouponJournalRecord record;
        record.kind = CouponJournalRecord::Kind::kItemCancel;
        record.number = number;
        Journal(record);
    }
    return AfterAdjustment();
}

int CouponOperations::CancelItemDiscountOrIncrease(int isDiscount) {
    if (!Native()) {
        // The second set has its own last-item command; the native set reaches the last item
        // through an empty item number.
        return DkrEcfDocuments(session_).CancelLastItemDiscountOrIncrease(isDiscount == 0 ? 1 : 0);
    }
    return CancelItemDiscountOrIncreaseByNumber("", isDiscount);
}

int CouponOperations::CancelItemDiscountOrIncreaseByNumber(const char* item, int isDiscount) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckPresent)) return ArgumentFailed();
    // Here an empty item number is allowed, unlike the other commands that take one.
    if (!ItemNumberInForm(item, true)) return BadNumber(1);
    // An empty item number is the last item's: 0 on the second set.
    int32_t number = 0;
    if (*item != '\0') {
        if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    }
    if (!Native()) {
        return DkrEcfDocuments(session_).CancelItemDiscountOrIncrease(isDiscount == 0 ? 1 : 0,
                                                                      number);
    }

    // Discount selects variant 1 and increase variant 2 of the cancellation command; an empty item
    // is sent as it is.
    CommandParams params{isDiscount != 0 ? 1 : 2, {item}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponCancellation, params, reply); r != 0) return r;
    // Amount -1 with mark 'x' records a cancellation rather than a new adjustment.
    JournalAdjustment(true, isDiscount, number, -1, 'x');
    return AfterAdjustment();
}

int CouponOperations::CancelSubtotalDiscountOrIncrease(int isDiscount) {
    if (!Native())
        return DkrEcfDocuments(session_).CancelSubtotalDiscountOrIncrease(isDiscount == 0 ? 1 : 0);
    // Variants 3 and 4 cancel a subtotal discount or increase; the "01" field is sent as in the
    // subtotal adjustment.
    CommandParams params{isDiscount != 0 ? 3 : 4, {"01"}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponCancellation, params, reply); r != 0) return r;
    // Journaled as a subtotal adjustment (false), with the cancellation's -1 and 'x'.
    JournalAdjustment(false, isDiscount, 0, -1, 'x');
    return AfterAdjustment();
}

int CouponOperations::CancelItemPartially(const char* item, const char* quantity, int decimals) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckPresent) || v.Check(2, quantity, core::kCheckNotEmpty))
        return ArgumentFailed();
    if (!ItemNumberInForm(item, false)) return BadNumber(1);
    std::string scaled;
    // The quantity is brought to the printer's cached quantity decimals, as in a native sale.
    if (int r = RescaledNumber(2, quantity, 3, decimals,
                               DecimalsOf(session_.caches.decimalPlacesQuantity), scaled);
        r != 0)
        return r;
    int32_t number = 0, amount = 0;
    if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    if (!Native()) {
        // The second set reads the rescaled quantity bounded by its own limit.
        if (int r = ReadNumber(2, scaled.c_str(), amount, DkrEcfDocuments::kQuantityMax); r != 0)
            return r;
        return DkrEcfDocuments(session_).CancelItemPartially(number, amount);
    }

    // The partial cancellation takes no variant: 0 with the item and scaled quantity.
    CommandParams params{0, {item, scaled}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponPartialCancel, params, reply); r != 0) return r;
    CouponJournalRecord record;
    record.kind = CouponJournalRecord::Kind::kItemCancel;
    record.number = number;
    // The journal keeps the caller's quantity and decimals, not the rescaled text sent.
    record.quantity = ToNumber(quantity);
    record.decimals = decimals;
    Journal(record);
    return AfterAdjustment();
}

// ---- second command set ---------------------------------------------------------------

int CouponOperations::DkrEcfSellItem(const char* code, const std::string& description,
                                     const char* quantity, int quantityDecimals, const char* unit,
                                     const char* price, int priceDecimals, const char* tax,
                                     const char* kind) {
    // The printer takes two or three decimals as given; any other count is brought to three for
    // the quantity and two for the price. Every number is read before the printer is asked
    // anything.
    std::string q = quantity, pr = price;
    int qd = quantityDecimals, pd = priceDecimals;
    // Four decimals, for example, are rescaled to three, and qd then reports 3; two or three
    // decimals go unchanged.
    if (qd != 2 && qd != 3) {
        if (int r = RescaledNumber(3, quantity, 4, qd, 3, q); r != 0) return r;
        qd = 3;
    }
    if (pd != 2 && pd != 3) {
        if (int r = RescaledNumber(6, price, 7, pd, 2, pr); r != 0) return r;
        pd = 2;
    }
    // The fields of the second set's sale, in their decimals: one past them is the caller's
    // argument refused here.
    int32_t quantitySent = 0, priceSent = 0, rate = 0;
    // Each number is bounded by the second set's field limit, so a value past it is refused as the
    // caller's argument 3 or 6.
    if (int r = ReadNumber(3, q.c_str(), quantitySent, DkrEcfDocuments::kQuantityMax); r != 0)
        return r;
    if (int r = ReadNumber(6, pr.c_str(), priceSent, DkrEcfDocuments::kPriceMax); r != 0) return r;
    // The rate is read again here because this path's callers do not pass theirs on.
    if (int r = ReadTaxRate(tax, rate); r != 0) return r;
    std::string taxCode;
    core::FormatTaxCodeIndex(tax, taxCode);
    // The tax argument's own letters go into the code ("FS" followed by what the caller wrote):
    // a '|' among them would end the sale's field early, and is refused as this argument.
    if (taxCode.find('|') != std::string::npos) {
        // The refusal code is the bad-text code times 256 plus argument 8, explained as a bar
        // inside a field.
        session_.Refuse(core::Refusal::Explained(core::kArgumentBadText * 256 + kTaxArgument,
                                                 kTaxArgument, core::kRefusedBarInField));
        return 1;
    }
    // A rate given as a number ("1800") names the printer's rate of that value.
    if (taxCode.empty()) {
        // The rate is turned into decimal text, 1800 giving "1800", and the printer data supplies
        // the code of that rate.
        if (int r = queries::DkrEcfData(session_).FindTaxRateCode(std::to_string(rate), taxCode);
            r != 0)
            return r;
    }
    std::string codeSent = code;
    // Codes of one or two characters are padded with zeros to three: "7" gives "007", "42" gives
    // "042"; longer codes go unchanged.
    if (codeSent.size() == 1) codeSent = "00" + codeSent;
    if (codeSent.size() == 2) codeSent = "0" + codeSent;
    return DkrEcfDocuments(session_).SellItem(codeSent.c_str(), description.c_str(),
                                              taxCode.c_str(), unit, quantitySent, qd, priceSent,
                                              pd, kind);
}

}  // namespace operations
