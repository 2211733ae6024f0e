// The non-fiscal receipt: opening, items, subtotal, adjustments, payments, cancellations and the
// closing that card vouchers and management reports share; and the helpers of the whole family.

#include <cstdio>
#include <cstdlib>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/dkr_ecf_documents.h"
#include "operations/nonfiscal_operations.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"

namespace operations {

namespace {
// The document state at which a second-set receipt begins. CloseNonFiscalReceipt treats states 20
// to 23 as a receipt and any other state as a card voucher or a management report;
// CancelNonFiscalReceipt hands the same base to CancelOpenOrLast.
constexpr int kDkrEcfReceiptStates = 20;  // 20..23: a non-fiscal receipt in progress
}  // namespace

using printerlink::CommandParams;
using printerlink::CommandReply;
using session::CouponJournalRecord;
namespace catalogue = printerlink::catalogue;

namespace {

// Firmware below this number has the subtotal summed from the items. JournalSubtotal and
// GetNonFiscalSubtotalByFirmware both make that choice against this value.
constexpr int kFirmwareSubtotalCommand = 244;  // from here the printer answers the subtotal
// An item's rescaled amount may hold at most 15 characters. A longer one fails as argument 2
// before the printer is asked.
constexpr std::size_t kItemValueChars = 15;
// An item number is at most four digits: "0012" passes, "12345" is refused.
constexpr std::size_t kItemNumberChars = 4;
// Each row of the totaliser table: two digits of number, then the name. ItemRecord steps through
// the table by this width.
constexpr std::size_t kTotalizerRowChars = 34;
// Each counter in CountersText is six characters wide, so counter 4 sits at offsets 18..23.
// CancelNonFiscalReceiptAuto therefore needs at least 24 characters.
constexpr std::size_t kCounterChars = 6;
// The item answer: code (14), quantity (8), unit (3), then the item's value (12).
constexpr std::size_t kItemValueOffset = 25;
// With the offset of 25, an item answer must hold at least 37 characters. SumNonFiscalItems counts
// a shorter answer as 0.
constexpr std::size_t kItemValueWidth = 12;

// Base-10 strtoll stops at the first non-digit, so text with no leading number, including an empty
// string, reads as 0.
int64_t ToNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Counter n (from 1) of CountersText; 0 when the text is short.
int64_t Counter(const std::string& counters, int n) {
    // For example, n = 2 gives offset 6, so the counter is characters 6..11. The check below tests
    // n first, so the offset is only used for n of 1 or more.
    const std::size_t at = static_cast<std::size_t>(n - 1) * kCounterChars;
    // A missing or short counter reads as 0 rather than failing. Callers journal that 0 instead of
    // stopping.
    if (n < 1 || counters.size() < at + kCounterChars) return 0;
    return ToNumber(counters.substr(at, kCounterChars));
}

// Only 1 to 4 decimal digits pass: "", "12a" and "12345" fail. The text itself is later sent to
// the printer as written, so its form is checked here.
bool ItemNumberInForm(const char* item) {
    const std::string_view text(item);
    if (text.empty() || text.size() > kItemNumberChars) return false;
    for (char c : text)
        if (!core::IsDigitChar(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// ---- session lookups ----------------------------------------------------------------------

int SessionNonFiscalLookups::RefreshDecimalPlaces() {
    // The places read are discarded here. Only the query's status reaches the caller.
    std::string places;
    return queries::OwnerQueries(session_).GetDecimalPlaces(&places);
}
int SessionNonFiscalLookups::LastItemNumber(std::string& number) {
    return queries::StatusQueries(session_).GetLastItemNumber(&number);
}
int SessionNonFiscalLookups::ItemInformation(const std::string& number, std::string& info) {
    return queries::StatusQueries(session_).GetItemInformation(number.c_str(), &info);
}
int SessionNonFiscalLookups::TotalizerTable(std::string& table) {
    // The table comes from the cached query, so ItemRecord may not ask the printer on every sale.
    return queries::TableQueries(session_).GetNonFiscalTotalizerTableCached(&table);
}
int SessionNonFiscalLookups::RealTimeClock(std::string& dateTime) {
    return queries::StatusQueries(session_).GetRealTimeClock(&dateTime);
}
int SessionNonFiscalLookups::LastDocumentDateTime(std::string& date, std::string& time) {
    return queries::StatusQueries(session_).GetLastDocumentDateTime(&date, &time);
}

// ---- shared helpers ----------------------------------------------------------------------

int NonFiscalOperations::Run(int32_t index, const CommandParams& params, CommandReply& reply) {
    // Every native step of this class runs in the non-fiscal command group. The index picks the
    // command within that group.
    return RunNative(catalogue::kNativeNonFiscalGroup, index, params, reply);
}

// On failure the event is left empty, so JournalReceiptEnd writes the closing records without it.
// Only 28 is passed on; any other read failure returns 0, and the operation still succeeds.
int NonFiscalOperations::ReadJournalEvent(const char* code, int thirdCounter, int fourthCounter,
                                          std::optional<session::NonFiscalJournalEvent>& event) {
    event.reset();
    std::string date, time, counters;
    // The date and time are read before the counters. A failure of either read stops here with no
    // event.
    if (int r = facts_.LastDocumentDateTime(date, time); r != 0) return r == 28 ? 28 : 0;
    if (int r = lookups_.Counters(counters); r != 0) return r == 28 ? 28 : 0;
    session::NonFiscalJournalEvent& e = event.emplace();
    e.code = code;
    // COO is counter 1 and the first field is counter 4. A selector of 0 leaves the second or
    // third field at 0. For example, JournalEvent("RG", 7, 0) fills the second field from counter
    // 7.
    e.coo = Counter(counters, 1);
    e.first = Counter(counters, 4);
    e.second = thirdCounter != 0 ? Counter(counters, thirdCounter) : 0;
    e.third = fourthCounter != 0 ? Counter(counters, fourthCounter) : 0;
    e.date = date;
    e.time = time;
    return 0;
}

// This reads the event and hands it to the session's handler. It writes no coupon records.
int NonFiscalOperations::JournalEvent(const char* code, int thirdCounter, int fourthCounter) {
    std::optional<session::NonFiscalJournalEvent> event;
    if (int r = ReadJournalEvent(code, thirdCounter, fourthCounter, event); r != 0) return r;
    // The event is delivered only when journaling is on and a handler is set. With no handler, it
    // is read and dropped.
    if (event && JournalOn() && session_.nonFiscal.journalEvent)
        session_.nonFiscal.journalEvent(*event);
    return 0;
}

// The closing is taken by value, and the event is read into its own field. The closing records are
// written even when the read fails. The read's status, which is only 0 or 28, becomes the result.
int NonFiscalOperations::JournalReceiptEnd(session::CouponJournalRecord::Closing closing,
                                           const char* code) {
    const int r = ReadJournalEvent(code, 0, 0, closing.event);
    JournalClosing(closing);
    return r;
}

int NonFiscalOperations::JournalSubtotal(std::string& out) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    // A failed firmware read is returned unchanged. Otherwise old firmware sums the items, and
    // newer firmware asks the printer.
    return firmware < kFirmwareSubtotalCommand ? SumNonFiscalItems(out) : GetNonFiscalSubtotal(out);
}

// The type is the first two characters of the last document's information. This file compares it
// with "24", "27", "28" and "29".
int NonFiscalOperations::LastDocumentType(std::string& type) {
    std::string info;
    if (int r = lookups_.LastDocumentInfo(info); r != 0) return r;
    // If the information is shorter than two characters, the type is shorter too and matches none
    // of those codes.
    type = info.substr(0, 2);
    return 0;
}

std::optional<CouponJournalRecord> NonFiscalOperations::ItemRecord(int32_t totalizer,
                                                                   const std::string& value) {
    std::string table;
    // If the table cannot be read, no record is made. The sale itself is unaffected.
    if (facts_.TotalizerTable(table) != 0) return std::nullopt;
    char key[8];
    // The key is the totaliser modulo 100, as two digits: 7 gives "07", 123 gives "23".
    std::snprintf(key, sizeof key, "%02d", static_cast<int>(totalizer % 100));
    // The bound keeps two characters in range for the comparison. A trailing partial row can still
    // match if its first two characters do.
    for (std::size_t row = 0; row + 2 <= table.size(); row += kTotalizerRowChars) {
        if (table.compare(row, 2, key) != 0) continue;
        CouponJournalRecord record;
        record.kind = CouponJournalRecord::Kind::kItem;
        // The name is the 15 characters after the number. substr shortens this at the end of the
        // table.
        record.description = table.substr(row + 2, 15);
        record.value = ToNumber(value);
        record.mark = 'T';
        return record;
    }
    return std::nullopt;
}

// The subtotal record is always made. The payment record is added only when PaymentRecord finds
// the code in the table.
std::vector<CouponJournalRecord> NonFiscalOperations::PaymentRecords(std::string& table,
                                                                     const std::string& code,
                                                                     const std::string& value,
                                                                     const std::string& subtotal) {
    const CouponJournalRecord before =
        ValueRecord(CouponJournalRecord::Kind::kSubtotal, ToNumber(subtotal));
    CouponJournalRecord payment;
    if (!PaymentRecord(table, code, ToNumber(value), &payment)) return {before};
    return {before, payment};
}

// ---- opening and items ----------------------------------------------------------------------

int NonFiscalOperations::OpenNonFiscalReceipt(const char* id, const char* name,
                                              const char* address1, const char* address2, int mode,
                                              const char* sixth, const char* seventh) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // Arguments 6 and 7 only have to be present. Their contents are never sent.
    if (v.Check(6, sixth, core::kCheckPresent) || v.Check(7, seventh, core::kCheckPresent))
        return ArgumentFailed();
    // The second set opens with the consumer data in one command; mode is not used on that path.
    if (!Native())
        return DkrEcfDocuments(session_).OpenWithConsumer(true, id, name, address1, address2);
    // A nonzero mode sends the consumer data through the coupon first. That call's failure is
    // returned unchanged, and no receipt is opened.
    if (mode != 0) {
        if (int r = coupon_.SendConsumerData(id, name, address1, address2, mode); r != 0) return r;
    }
    // The decimal places are refreshed before each opening. Any failure other than 28 becomes 1.
    if (int r = facts_.RefreshDecimalPlaces(); r != 0) return r == 28 ? 28 : 1;
    CommandParams params{0, {"01"}};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalOpen, params, reply); r != 0) return r;
    // Resetting the running total makes SumNonFiscalItems read the items until a subtotal
    // adjustment sets it again.
    session_.nonFiscal.runningTotal = 0;
    if (JournalOn()) {
        std::string date, time, counters;
        // The receipt is already open here. A failed read other than 28 returns 0 and skips only
        // the open-document record.
        if (int r = lookups_.PrinterDateTime(date, time); r != 0) return r == 28 ? 28 : 0;
        if (int r = lookups_.Counters(counters); r != 0) return r == 28 ? 28 : 0;
        CouponJournalRecord record;
        record.kind = CouponJournalRecord::Kind::kOpenDocument;
        // Counters 1, 2 and 4 fill the record's COO, CRZ and number.
        record.coo = Counter(counters, 1);
        record.crz = Counter(counters, 2);
        record.number = Counter(counters, 4);
        record.date = date;
        Journal(record);
    }
    return 0;
}

int NonFiscalOperations::SellNonFiscalItem(const char* totalizer, const char* value, int decimals) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, totalizer, core::kCheckNotEmpty) || v.Check(2, value, core::kCheckNotEmpty))
        return ArgumentFailed();
    // The amount is read whole: a value the printer's field cannot hold is refused, never cut.
    std::string scaled;
    // The value is rescaled from the decimals it carries. Any failure of the rescaling is the
    // result.
    if (int r = RescaledNumber(2, value, 3, decimals, 2, scaled); r != 0) return r;
    if (scaled.size() > kItemValueChars) return BadNumber(2);
    int32_t totalizerNumber = 0;
    // The totaliser's number is checked against a limit. SecondSetMaximum derives that limit from
    // the second set's totaliser maximum.
    if (int r = ReadNumber(1, totalizer, totalizerNumber,
                           SecondSetMaximum(DkrEcfDocuments::kTotalizerMax));
        r != 0)
        return r;
    // The second set takes the amount as a 32-bit number, so an amount that fits 15 characters can
    // still fail in ReadNumber.
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(2, scaled.c_str(), amount); r != 0) return r;
        return DkrEcfDocuments(session_).SellNonFiscalItem(totalizerNumber, amount);
    }

    // The totaliser goes as the application wrote its digits: "001" is totaliser 1, not 0.
    const std::string number(core::LeadingDecimalDigits(totalizer));
    CommandParams params{0, {number, scaled}};
    CommandReply reply;
    // When the command failed but may still have been taken (Unanswered), the item goes to the
    // unanswered journal. The failure is returned either way.
    if (int r = Run(catalogue::kNonFiscalSellItem, params, reply); r != 0) {
        if (Unanswered() && JournalOn()) {
            if (const auto record = ItemRecord(totalizerNumber, scaled))
                JournalUnanswered({*record});
        }
        return r;
    }
    // The record is journaled only when the totaliser is found in the table.
    if (JournalOn()) {
        if (const auto record = ItemRecord(totalizerNumber, scaled)) Journal(*record);
    }
    // AfterAdjustment's result is the sale's result.
    return AfterAdjustment();
}

// ---- subtotal -----------------------------------------------------------------------------

int NonFiscalOperations::GetNonFiscalSubtotal(std::string& out) {
    // The second set answers the subtotal from a data read of its own.
    if (!Native()) return session_.connection.DkrEcfGetData(99, "22", out);
    CommandParams params;
    CommandReply reply;
    const int r = Run(catalogue::kNonFiscalSubtotal, params, reply);
    // 28 passes through. Any other failure leaves "0" in out and returns 1.
    if (r == 28) return 28;
    if (r != 0) {
        out = "0";
        return 1;
    }
    // The subtotal is the first slot of the reply.
    out = queries::Slot(reply, 0);
    return 0;
}

int NonFiscalOperations::SumNonFiscalItems(std::string& out) {
    // A nonzero running total, set by a subtotal adjustment, is returned without asking the
    // printer. A total of 0 cannot be told from "unset", so it falls through to summing the items.
    if (session_.nonFiscal.runningTotal != 0) {
        out = std::to_string(session_.nonFiscal.runningTotal);
        return 0;
    }
    std::string last;
    if (int r = facts_.LastItemNumber(last); r != 0) return r;
    int64_t sum = 0;
    // Items are read from the last down to 1: a last number of "3" reads 3, 2, 1. "0" or
    // non-numeric text reads none, and the sum is 0.
    for (long n = std::strtol(last.c_str(), nullptr, 10); n >= 1; --n) {
        std::string info;
        // Any failed item read ends the sum, and that failure is the result.
        if (int r = facts_.ItemInformation(std::to_string(n), info); r != 0) return r;
        if (info.size() >= kItemValueOffset + kItemValueWidth)
            sum += ToNumber(info.substr(kItemValueOffset, kItemValueWidth));
    }
    out = std::to_string(sum);
    return 0;
}

// This makes the same firmware choice as JournalSubtotal. It is kept public for the entry point.
int NonFiscalOperations::GetNonFiscalSubtotalByFirmware(std::string& out) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    return firmware < kFirmwareSubtotalCommand ? SumNonFiscalItems(out) : GetNonFiscalSubtotal(out);
}

// ---- adjustments --------------------------------------------------------------------------

int NonFiscalOperations::DiscountOrIncreaseNonFiscalItem(const char* value, int decimals,
                                                         int isDiscount, int isPercent) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, value, core::kCheckNotEmpty)) return ArgumentFailed();
    std::string scaled;
    if (int r = RescaledNumber(1, value, 2, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(1, scaled.c_str(), amount); r != 0) return r;
        // The second set's flags run the other way: 1 means an increase, or a value rather than a
        // percentage. Item 0 is the last item.
        return DkrEcfDocuments(session_).DiscountOrIncreaseItem(isDiscount == 0 ? 1 : 0,
                                                                isPercent == 0 ? 1 : 0, amount, 0);
    }

    // For the last item, a percentage gives variant 1 for a discount and 2 for an increase; a
    // value gives 5 and 6.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 1 : 2) : (isDiscount != 0 ? 5 : 6);
    CommandParams params{variant, {scaled}};
    CommandReply reply;
    // The record is built before the command so that the same record goes to the journal whether
    // the printer answers or not.
    const CouponJournalRecord record =
        AdjustmentRecord(true, isDiscount, 0, ToNumber(scaled), isPercent != 0 ? '%' : '$');
    // Every failure journals the record as unanswered, then returns.
    if (int r = Run(catalogue::kNonFiscalItemAdjustment, params, reply); r != 0) {
        JournalUnanswered({record});
        return r;
    }
    Journal(record);
    return 0;
}

int NonFiscalOperations::DiscountOrIncreaseNonFiscalItemByNumber(const char* item,
                                                                 const char* value, int decimals,
                                                                 int isDiscount, int isPercent) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckNotEmpty) || v.Check(2, value, core::kCheckNotEmpty))
        return ArgumentFailed();
    // The form is checked before rescaling, so "12a" fails as argument 1 even when the value is
    // also bad.
    if (!ItemNumberInForm(item)) return BadNumber(1);
    // A percentage by item number already carries two decimals, as on the coupon.
    std::string scaled;
    if (int r = RescaledNumber(2, value, 3, isPercent != 0 ? 2 : decimals, 2, scaled); r != 0)
        return r;
    int32_t number = 0;
    if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(2, scaled.c_str(), amount); r != 0) return r;
        return DkrEcfDocuments(session_).DiscountOrIncreaseItem(
            isDiscount == 0 ? 1 : 0, isPercent == 0 ? 1 : 0, amount, number);
    }

    // By item number, a percentage gives variants 1 and 2 and a value gives 3 and 4. The item goes
    // as the application wrote it.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 1 : 2) : (isDiscount != 0 ? 3 : 4);
    CommandParams params{variant, {scaled, item}};
    CommandReply reply;
    // The number read from the item fills the record, so "007" is journaled as item 7.
    const CouponJournalRecord record =
        AdjustmentRecord(true, isDiscount, number, ToNumber(scaled), isPercent != 0 ? '%' : '$');
    if (int r = Run(catalogue::kNonFiscalItemAdjustmentByNumber, params, reply); r != 0) {
        JournalUnanswered({record});
        return r;
    }
    Journal(record);
    // Unlike the last-item form, this one ends with AfterAdjustment.
    return AfterAdjustment();
}

int NonFiscalOperations::DiscountOrIncreaseNonFiscalSubtotal(const char* value, int decimals,
                                                             int isDiscount, int isPercent) {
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

    // The journal flag is read once so that the subtotal read and the records that follow agree.
    const bool journalOn = JournalOn();
    std::string subtotal;
    if (journalOn) {
        // Only 28 stops the adjustment. Any other failure leaves the subtotal empty, and it is
        // journaled as 0.
        if (int r = JournalSubtotal(subtotal); r == 28) return 28;
    }
    // On the subtotal, a percentage gives variants 3 and 4 and a value gives 7 and 8.
    const int variant = isPercent != 0 ? (isDiscount != 0 ? 3 : 4) : (isDiscount != 0 ? 7 : 8);
    CommandParams params{variant, {scaled}};
    CommandReply reply;
    const CouponJournalRecord before =
        ValueRecord(CouponJournalRecord::Kind::kSubtotal, ToNumber(subtotal));
    const CouponJournalRecord record =
        AdjustmentRecord(false, isDiscount, 0, ToNumber(scaled), isPercent != 0 ? 'P' : 'V');
    if (int r = Run(catalogue::kNonFiscalSubtotalAdjustment, params, reply); r != 0) {
        if (journalOn) JournalUnanswered({before, record});
        return r;
    }
    // The printer's new subtotal becomes the running total. SumNonFiscalItems then returns it
    // directly.
    session_.nonFiscal.runningTotal = ToNumber(queries::Slot(reply, 0));
    if (journalOn) {
        Journal(before);
        Journal(record);
    }
    return 0;
}

// ---- payments -----------------------------------------------------------------------------

int NonFiscalOperations::AddNonFiscalPayment(const char* payment, const char* value, int decimals,
                                             const char* line1, const char* line2) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, payment, core::kCheckNotEmpty) || v.Check(2, value, core::kCheckNotEmpty) ||
        v.Check(4, line1, core::kCheckPresent) || v.Check(5, line2, core::kCheckPresent))
        return ArgumentFailed();
    std::string scaled;
    if (int r = RescaledNumber(2, value, 3, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(2, scaled.c_str(), amount); r != 0) return r;
        // A method named in full is looked up whole (the coupon's payment cuts it).
        int number = 0;
        if (int r = DkrEcfPaymentNumber(1, payment, /*cutName=*/false, number); r != 0) return r;
        // On the second set, the two lines go as one message, translated to the printer's code
        // page.
        std::string message = std::string(line1) + line2;
        session_.codePage.Translate(message);
        return DkrEcfDocuments(session_).AddPayment(number, amount, 1, message.c_str(), 1);
    }

    std::string lines[2];
    if (int r = PaymentLines(line1, line2, lines); r != 0) return r;
    const bool journalOn = JournalOn();
    std::string subtotal;
    if (journalOn) {
        // Here any subtotal failure stops the payment before the printer is asked.
        if (int r = JournalSubtotal(subtotal); r != 0) return r;
    }
    std::string code, table;
    // The code and its payment table come from one lookup. The table is reused for the payment
    // record.
    if (int r = PaymentCodeOf(lookups_, payment, code, table); r != 0) return r;

    CommandParams params{1, {code, scaled, lines[0], lines[1]}};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalPayment, params, reply); r != 0) {
        if (Unanswered() && journalOn)
            JournalUnanswered(PaymentRecords(table, code, scaled, subtotal));
        return r;
    }
    if (journalOn) {
        // Low four bits of 0 mean no document is left open, so the payment completed the receipt.
        // Its closing records and end event are written instead of a payment record.
        if ((reply.fiscalStatus & 0x0F) == 0) {
            CouponJournalRecord::Closing closing;
            closing.subtotal = ToNumber(subtotal);
            closing.markClosed = true;
            std::string info;
            // A 28 from this read writes the closing without its event and returns 28. Any other
            // failure goes on to read the event.
            if (int r = lookups_.LastDocumentInfo(info); r == 28) {
                JournalClosing(closing);
                return 28;
            }
            if (int r = JournalReceiptEnd(closing, "CN"); r != 0) return r;
        } else {
            // While the receipt stays open, the subtotal read before the payment and the payment
            // itself are journaled.
            for (const CouponJournalRecord& record : PaymentRecords(table, code, scaled, subtotal))
                Journal(record);
        }
    }
    // Every successful payment clears the item-information flag, whether or not the receipt
    // closed.
    lookups_.ClearItemInformationFlag();
    return 0;
}

// ---- item cancellations -------------------------------------------------------------------

int NonFiscalOperations::CancelNonFiscalItem(const char* item) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, item, core::kCheckNotEmpty)) return ArgumentFailed();
    if (!ItemNumberInForm(item)) return BadNumber(1);
    int32_t number = 0;
    if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    // The second set cancels the numbered item, or the last one, in a single command.
    if (!Native()) return DkrEcfDocuments(session_).CancelItemOrLast(number);

    // Variant 5 of the cancellation command cancels an item by the number the application wrote.
    CommandParams params{5, {item}};
    CommandReply reply;
    CouponJournalRecord record;
    record.kind = CouponJournalRecord::Kind::kItemCancel;
    record.number = number;
    if (int r = Run(catalogue::kNonFiscalCancellation, params, reply); r != 0) {
        JournalUnanswered({record});
        return r;
    }
    Journal(record);
    return 0;
}

int NonFiscalOperations::CancelNonFiscalItemDiscountOrIncrease(int isDiscount) {
    if (!Native()) {
        return DkrEcfDocuments(session_).CancelLastItemDiscountOrIncrease(isDiscount == 0 ? 1 : 0);
    }
    // An empty item number makes the native by-number form act on the last item.
    return CancelNonFiscalItemDiscountOrIncreaseByNumber("", isDiscount);
}

int NonFiscalOperations::CancelNonFiscalItemDiscountOrIncreaseByNumber(const char* item,
                                                                       int isDiscount) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // The item only has to be present; an empty one means the last item.
    if (v.Check(1, item, core::kCheckPresent)) return ArgumentFailed();
    if (*item != '\0' && !ItemNumberInForm(item)) return BadNumber(1);
    // An empty item number is the last item's: 0 on the second set.
    int32_t number = 0;
    if (*item != '\0') {
        if (int r = ReadItemNumber(1, item, number); r != 0) return r;
    }
    if (!Native()) {
        return DkrEcfDocuments(session_).CancelItemDiscountOrIncrease(isDiscount == 0 ? 1 : 0,
                                                                      number);
    }

    // Variant 1 cancels a discount and 2 an increase. The item text may be empty.
    CommandParams params{isDiscount != 0 ? 1 : 2, {item}};
    CommandReply reply;
    // A value of -1 with mark 'x' records a cancellation rather than an amount.
    const CouponJournalRecord record = AdjustmentRecord(true, isDiscount, number, -1, 'x');
    if (int r = Run(catalogue::kNonFiscalCancellation, params, reply); r != 0) {
        JournalUnanswered({record});
        return r;
    }
    Journal(record);
    return 0;
}

int NonFiscalOperations::CancelNonFiscalSubtotalDiscountOrIncrease(int isDiscount) {
    if (!Native())
        return DkrEcfDocuments(session_).CancelSubtotalDiscountOrIncrease(isDiscount == 0 ? 1 : 0);
    // Variants 3 and 4 cancel a subtotal discount or increase.
    CommandParams params{isDiscount != 0 ? 3 : 4, {"01"}};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalCancellation, params, reply); r != 0) return r;
    // With the adjustment gone, the running total is reset so the subtotal is summed from the
    // items again.
    session_.nonFiscal.runningTotal = 0;
    // The record is written only when the session can resolve the printer's folder.
    if (JournalOn() && session_.ResolvePrinterFolder()) {
        JournalAdjustment(false, isDiscount, 0, -1, 'x');
    }
    return 0;
}

// ---- payment cancellation -----------------------------------------------------------------

int NonFiscalOperations::CancelNonFiscalPayment(const char* fromPayment, const char* toPayment,
                                                const char* value, int decimals) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, fromPayment, core::kCheckNotEmpty) ||
        v.Check(2, toPayment, core::kCheckNotEmpty) || v.Check(3, value, core::kCheckNotEmpty))
        return ArgumentFailed();
    std::string scaled;
    // The value is argument 3, so the rescaling reports its failure against that position.
    if (int r = RescaledNumber(3, value, 4, decimals, 2, scaled); r != 0) return r;
    int firmware = 0;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(3, scaled.c_str(), amount); r != 0) return r;
        if (int r = lookups_.Firmware(firmware); r != 0) return r;
        int from = 0, to = 0;
        // The methods' numbers take two digits, and the command no more than 20.
        constexpr int32_t kMost = DkrEcfDocuments::kPaymentMovedMax;
        // Both methods are limited to the same maximum. Names are looked up whole, as for
        // payments.
        if (int r = DkrEcfPaymentNumber(1, fromPayment, /*cutName=*/false, from, kMost); r != 0)
            return r;
        if (int r = DkrEcfPaymentNumber(2, toPayment, /*cutName=*/false, to, kMost); r != 0)
            return r;
        return DkrEcfDocuments(session_).CancelNonFiscalPayment(from, to, amount, 1, "");
    }
    if (int r = lookups_.Firmware(firmware); r != 0) return r;

    std::string fromCode, toCode, table;
    // The second lookup replaces the table, and that table serves both journal records.
    if (int r = PaymentCodeOf(lookups_, fromPayment, fromCode, table); r != 0) return r;
    if (int r = PaymentCodeOf(lookups_, toPayment, toCode, table); r != 0) return r;
    // Variant 2 moves the amount from the first method's code to the second's.
    CommandParams params{2, {fromCode, toCode, scaled}};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalPaymentCancel, params, reply); r != 0) {
        // It prints a document of its own, which the printer's last document does not tell.
        JournalUnansweredDocument("CN");
        return r;
    }
    if (JournalOn()) {
        // The amount leaves the first method and reaches the second.
        JournalPayment(table, fromCode, -ToNumber(scaled));
        JournalPayment(table, toCode, ToNumber(scaled));
        // A failed read of the event ends the operation with 28, before the spread backup is
        // synchronised.
        if (int r = JournalEvent("CN", 0, 0); r != 0) return r;
    }
    // The result of SyncSpreadBackup is the operation's result.
    return SyncSpreadBackup();
}

// ---- receipt cancellation -----------------------------------------------------------------

namespace {
// A cancelled receipt's closing records: the mark, and the subtotal read before as both totals.
CouponJournalRecord::Closing CancelledReceipt(bool subtotalRead, const std::string& subtotal) {
    CouponJournalRecord::Closing closing;
    closing.markClosed = true;
    // An unread subtotal leaves both totals at their defaults. The mark is set either way.
    if (subtotalRead) {
        closing.subtotal = ToNumber(subtotal);
        closing.finalTotal = closing.subtotal;
    }
    return closing;
}
}  // namespace

int NonFiscalOperations::JournalCancelled(bool subtotalRead, const std::string& subtotal) {
    const CouponJournalRecord::Closing closing = CancelledReceipt(subtotalRead, subtotal);
    std::string type;
    // A 28 while reading the type still writes the closing records, without an event, and returns
    // 28.
    if (LastDocumentType(type) == 28) {
        JournalClosing(closing);
        return 28;
    }
    // A last document of type "24" ends with a "CN" event; any other type ends with "NC".
    return JournalReceiptEnd(closing, type == "24" ? "CN" : "NC");
}

int NonFiscalOperations::CancelNonFiscalReceipt() {
    int firmware = 0;
    // Firmware is read on both command sets. Its failure stops the cancellation before any
    // command.
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (!Native()) {
        // States 20..23: a receipt in progress, cancelled as the open document; any other state
        // cancels the last document by its COO.
        return DkrEcfDocuments(session_).CancelOpenOrLast(
            kDkrEcfReceiptStates,
            [this](std::string& counters) { return lookups_.Counters(counters); });
    }
    const bool journalOn = JournalOn();
    std::string subtotal;
    // The subtotal is read only when journaling. If it fails, the receipt is still cancelled and
    // journaled without totals.
    const bool subtotalRead = journalOn && JournalSubtotal(subtotal) == 0;
    // Variant 6 of the cancellation command cancels the whole receipt.
    CommandParams params{6, {"01"}};
    CommandReply reply;
    // When the printer refuses, nothing is journaled and the running total is kept.
    if (int r = Run(catalogue::kNonFiscalCancellation, params, reply); r != 0) return r;
    session_.nonFiscal.runningTotal = 0;
    if (journalOn) {
        if (int r = JournalCancelled(subtotalRead, subtotal); r != 0) return r;
    }
    return SyncSpreadBackup();
}

int NonFiscalOperations::CancelNonFiscalReceiptAuto() {
    std::string counters, ticket;
    // Counters are read first, then the ticket status. Either failure other than 28 becomes 1.
    int r = lookups_.Counters(counters);
    if (r == 0) r = lookups_.TicketStatus(ticket);
    if (r != 0) return r == 28 ? 28 : 1;
    std::string type;
    // With a ticket status of "00", the last document decides. Type "28" takes the plain
    // cancellation, "24" and "27" go on here, and any other type is refused as not cancellable.
    if (ticket.compare(0, 2, "00") == 0) {
        r = LastDocumentType(type);
        if (r != 0) return r == 28 ? 28 : 1;
        if (type == "28") return CancelNonFiscalReceipt();
        if (type != "24" && type != "27") {
            session_.SetCommandError(kReturnCodeNotCancellable);
            return 1;
        }
    }
    // Counter 4 is journaled later, so four counters are required.
    if (counters.size() < 4 * kCounterChars) return 1;
    long coo = static_cast<long>(Counter(counters, 1));
    if (!Native()) {
        DkrEcfDocuments documents(session_);
        // On the second set, any ticket status other than "00" cancels whatever coupon or
        // non-fiscal document is open.
        if (ticket.compare(0, 2, "00") != 0) return documents.CancelCouponOrNonFiscal();
        DkrEcfDocuments::VoucherSteps steps;
        steps.returnCode = [this](std::string& code) {
            std::string printerBits, fiscalBits;
            return lookups_.StatusBits(printerBits, fiscalBits, code);
        };
        // A voucher is cancelled by its COO alone, with no payment, value or installments and 2 as
        // the decimals.
        steps.cancelVoucher = [this](const std::string& cooText) {
            return CancelCardVoucher(nullptr, nullptr, 2, nullptr, cooText.c_str());
        };
        steps.closeVoucher = [this] { return CloseNonFiscalReceipt(1); };
        return documents.CancelByCoo(coo, steps);
    }

    const bool journalOn = JournalOn();
    std::string subtotal;
    const bool subtotalRead = journalOn && JournalSubtotal(subtotal) == 0;
    for (;;) {
        CommandParams params{6, {"01"}};
        CommandReply reply;
        r = Run(catalogue::kNonFiscalCancellation, params, reply);
        // The loop goes on only while the printer refuses with a pending card voucher and a
        // positive COO. Any other outcome leaves it.
        if (r != 1 || reply.returnCode != kReturnCodeCardVoucherPending || coo <= 0) break;
        // A card voucher is still owed: it is cancelled and closed, then the receipt again.
        char cooText[24];
        // The COO goes as six digits: 1234 gives "001234".
        std::snprintf(cooText, sizeof cooText, "%06ld", coo);
        // Only 28 from the voucher's cancellation stops here. Otherwise the voucher is closed with
        // a cut.
        if (CancelCardVoucher(nullptr, nullptr, 2, nullptr, cooText) == 28) return 28;
        const int closed = CloseNonFiscalReceipt(1);
        if (closed == 28) return 28;
        // If the voucher cannot be closed, the loop ends, and the last refusal is the result.
        if (closed != 0) break;
        // Each round tries a COO one lower than the last.
        --coo;
    }
    if (r != 0) return r;
    session_.nonFiscal.runningTotal = 0;
    if (journalOn) {
        CouponJournalRecord::Closing closing = CancelledReceipt(subtotalRead, subtotal);
        // The counters read at the start, the last document's date and time now.
        session::NonFiscalJournalEvent event;
        // type stays empty when the ticket status was not "00", so the event is then "NC".
        event.code = type == "24" ? "CN" : "NC";
        // The COO is the one left after the loop's rounds, not necessarily counter 1.
        event.coo = coo;
        event.first = Counter(counters, 4);
        // The event is attached only if the date and time were read. The closing is written either
        // way.
        if (facts_.LastDocumentDateTime(event.date, event.time) == 0) closing.event = event;
        JournalClosing(closing);
    }
    return SyncSpreadBackup();
}

// ---- closing ------------------------------------------------------------------------------

int NonFiscalOperations::CloseNonFiscalReceipt(int cut) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (!Native()) {
        DkrEcfDocuments documents(session_);
        int open = 0;
        // The document state picks the second set's command: a receipt, or a card voucher or
        // report.
        if (int r = documents.DocumentState(open); r != 0) return r;
        if (open >= kDkrEcfReceiptStates && open < kDkrEcfReceiptStates + 4)
            return documents.CloseNonFiscalReceipt(cut != 0 ? 1 : 0, "");
        return documents.CloseCardVoucherOrReport(cut != 0 ? 1 : 0);
    }

    session::AutoApplicationMessages& m = session_.coupon.autoMessages;
    // Configured application messages are printed before the closing, from copies of the lines.
    // Only 28 from that step stops the close.
    if (m.printAtClose) {
        const std::string line1 = m.line1, line2 = m.line2;
        if (coupon_.SendApplicationMessages(line1.c_str(), line2.c_str()) == 28) return 28;
    }
    const bool journalOn = JournalOn();
    std::string subtotal;
    if (journalOn) {
        // Only 28 stops the close. Any other failure journals a subtotal of 0.
        if (JournalSubtotal(subtotal) == 28) return 28;
    }
    // Variant 2 cuts the paper and 1 does not. All six parameters go empty.
    CommandParams params{cut != 0 ? 2 : 1, std::vector<std::string>(6)};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalClose, params, reply); r != 0) {
        // A receipt, a card voucher or a management report: the printer's last document says.
        JournalUnansweredDocument("");
        return r;
    }
    session_.nonFiscal.runningTotal = 0;
    if (journalOn) {
        std::string type;
        // If the type read fails with anything other than 28, the type is empty, and the closing
        // is journaled as a "CN" event.
        if (LastDocumentType(type) == 28) return 28;
        int r = 0;
        // A receipt ("24") writes closing records with the subtotal as both totals.
        if (type == "24") {
            CouponJournalRecord::Closing closing;
            closing.finalTotal = ToNumber(subtotal);
            closing.subtotal = closing.finalTotal;
            r = JournalReceiptEnd(closing, "CN");
        } else if (type == "27" || type == "28") {
            // Types "27" and "28" end with a "CC" event whose third field is counter 5.
            r = JournalEvent("CC", 0, 5);
        } else if (type == "29") {
            // Type "29" ends with an "RG" event whose second field is counter 7.
            r = JournalEvent("RG", 7, 0);
        } else {
            r = JournalEvent("CN", 0, 0);
        }
        if (r != 0) return r;
    }
    // After a successful close, the spread backup is synchronised and its result returned.
    return SyncSpreadBackup();
}

}  // namespace operations
