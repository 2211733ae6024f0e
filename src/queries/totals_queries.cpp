/*
 * Reads the printer's money totals and turns them into fixed-width texts of digits. Most getters
 * go through ReadTotals, which checks the output and fetches the totals reply. On the native
 * protocol that reply comes from a command; on the second set it comes from a data query split at
 * '|'. MoneyFields then formats the chosen fields of that reply. Second-set getters that answer a
 * single amount use DkrEcfPrefixedAmount instead. The last reduction's gross sale is read from a
 * fiscal-memory reading, through a session seam, by scanning its text for that reduction's lines.
 */
#include "queries/totals_queries.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// Sent as the native command's variant; on the second set they choose between the selectors "07&0"
// and "07&1".
constexpr int kDayKind = 1;
constexpr int kOpenCouponKind = 2;
constexpr size_t kGrandTotalWidth = 18;
// A field number counted from 1, as MoneyFields counts them; its slot is kChangeField - 1.
constexpr size_t kChangeField = 15;
constexpr size_t kChangeWidth = 13;
// Every field of the totals reply, all of them required by GetTicketValues.
constexpr size_t kTotalsFields = 21;
constexpr size_t kGrandTotalCodeWidth = 10;
// CountersText: "%06d" counters, the CRZ the second; the reading numbers reductions in four.
constexpr size_t kCounterChars = 6;
constexpr size_t kCrzCounterAt = 6;
constexpr size_t kReadingCrzChars = 4;
// The text buffer the gross sale's reading is read into.
constexpr int kGrossSaleReadingBuffer = 6144;
// A reduction's gross sale in the reading: digits grouped by '.', a ',' and two decimals; at most
// the digits a 64-bit amount of cents always holds.
constexpr size_t kMaxAmountDigits = 18;

// kNoReduction means the reading never names the reduction; kOutOfShape means it names it but its
// gross sale cannot be taken.
enum class ReadingGross { kFound, kNoReduction, kOutOfShape };

// substr clamps to the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "1.234,56" as "123456": digits in groups split by '.', then ',' and exactly two digits.
bool AmountDigits(std::string_view text, std::string& digits) {
    digits.clear();
    const size_t comma = text.find(',');
    // The ',' must exist, must not come first and must have exactly two characters after it. In
    // "1.234,56" the comma sits at 5 of 8, so 8 - 5 = 3 passes.
    if (comma == std::string_view::npos || comma == 0 || text.size() - comma != 3) return false;
    auto isDigit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDigit(i)) {
            digits += text[i];
            continue;
        }
        // A '.' counts only before the comma and only between two digits, so ".5,00", "1..2,00"
        // and "1,0.0" are all rejected. Any other non-digit that is not the comma fails at once.
        const bool groupMark =
            text[i] == '.' && i > 0 && i < comma && isDigit(i - 1) && isDigit(i + 1);
        if (i != comma && !groupMark) return false;
    }
    return digits.size() <= kMaxAmountDigits;
}

// The gross sale of the reduction `crz` in the fiscal-memory reading's text, in cents ("%ld"):
// each reduction's lines start with "CRZ:" and its number; its gross sale stands on the line of
// that reduction that starts with "VENDA BRUTA:".
ReadingGross ReductionGrossSale(const std::string& text, const std::string& crz,
                                std::string& amount) {
    const std::string head = "CRZ:" + crz;
    static constexpr std::string_view kGrossLabel = "VENDA BRUTA:";
    bool inReduction = false;
    size_t pos = 0;
    // "<=" lets a last line without '\n' be read; after it, pos becomes size + 1 and the loop
    // ends.
    while (pos <= text.size()) {
        // find gives npos on the last line, and min turns it into the text's end.
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        if (StartsWith(line, "CRZ:")) {
            if (inReduction) return ReadingGross::kOutOfShape;  // the next one, no gross sale
            // The number must be followed by the line's end or a blank, so "CRZ:0045" does not
            // match a line "CRZ:00451".
            inReduction =
                StartsWith(line, head) && (line.size() == head.size() || line[head.size()] == ' ');
            continue;
        }
        if (!inReduction || !StartsWith(line, kGrossLabel)) continue;
        std::string_view value = line.substr(kGrossLabel.size());
        // Leading blanks are dropped; a value of blanks alone becomes empty and fails
        // AmountDigits.
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        std::string digits;
        if (!AmountDigits(value, digits)) return ReadingGross::kOutOfShape;
        // "1.234,56" becomes the digits "123456", and so the text "123456" in cents.
        amount = std::to_string(DecimalValue64(digits));
        return ReadingGross::kFound;
    }
    // Text that ends inside the reduction without a gross sale line is out of shape.
    return inReduction ? ReadingGross::kOutOfShape : ReadingGross::kNoReduction;
}

}  // namespace

int TotalsQueries::ReadTotals(const char* operation, const std::string* output, int kind,
                              size_t fieldsRead, CommandReply& reply) {
    if (RequireOutputs(session_, {output}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // The second set answers the same 21 fields in the same order, '|' between them.
        std::string answer;
        // The selector picks the open coupon's totals or the day's, matching the native variant.
        const char* selector = kind == kOpenCouponKind ? "07&1" : "07&0";
        if (int r = session_.connection.DkrEcfGetData(99, selector, answer); r != 0) return r;
        // The trailing '|' closes the last field with a separator, as the others are closed.
        reply.slots = core::SeparatedFields(answer + "|", '|');
        // The answer must hold at least fieldsRead fields, whatever the branch.
        return RequireSlots(session_, reply, fieldsRead, operation);
    }
    CommandParams params;
    params.variant = kind;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTotals, params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    return RequireSlots(session_, reply, fieldsRead, operation);
}

int TotalsQueries::MoneyFields(const char* operation, std::string* output,
                               std::initializer_list<size_t> fields, size_t width) {
    CommandReply reply;
    // The reply must reach the highest field asked for: {9, 10, 14} needs 14 slots.
    if (ReadTotals(operation, output, kDayKind, std::max(fields), reply) != 0) return kResultFailed;
    std::string text;
    // Fields go out in the list's order, not in field order: GetVatTotals' {8, 5, 11} yields ICMS,
    // ISSQN, then F/I/N.
    for (size_t field : fields) {
        // The text is built aside, so a field that does not fit leaves *output unchanged.
        if (!AppendMoney(text, Slot(reply, field - 1), width))
            return ReplyOutOfShape(session_, operation);
    }
    *output = text;
    return 0;
}

int TotalsQueries::DkrEcfPrefixedAmount(std::string* output, int index, const char* selector,
                                        size_t prefix, size_t width, bool wide) {
    if (RequireOutputs(session_, {output}) != 0) return kResultFailed;
    std::string answer;
    // The data query's own error code is passed back unchanged.
    if (int r = session_.connection.DkrEcfGetData(index, selector, answer); r != 0) return r;
    // An answer no longer than its prefix carries no amount: 0.
    const std::string_view digits =
        answer.size() > prefix ? std::string_view(answer).substr(prefix) : std::string_view();
    // Example: answer "01000000012345" with prefix 2 reads 12345, and width 18 gives
    // "000000000000012345".
    const long long value = digits.empty() ? 0
                            : wide         ? static_cast<long long>(DecimalValue64(digits))
                                           : static_cast<long long>(DecimalValue(digits));
    *output = Format("%0*lld", static_cast<int>(width), value);
    return 0;
}

int TotalsQueries::GetGrandTotal(std::string* grandTotal) {
    if (!session_.connection.UsesNativeProtocol())
        // Wide: the grand total of a shop's whole life passes the 32-bit range, which the
        // native branch's digit string never cuts either.
        return DkrEcfPrefixedAmount(grandTotal, 4, "01", 2, kGrandTotalWidth, true);
    CommandReply reply;
    if (ReadTotals("GetGrandTotal", grandTotal, kDayKind, 1, reply) != 0) return kResultFailed;
    const std::string& field = Slot(reply, 0);
    // A longer field is rejected rather than cut; a shorter one is filled with '0' on the left to
    // 18 characters.
    if (field.size() > kGrandTotalWidth) return ReplyOutOfShape(session_, "GetGrandTotal");
    *grandTotal = ZeroPadded(field, kGrandTotalWidth);
    return 0;
}

int TotalsQueries::GetGrossAmount(std::string* gross) {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfPrefixedAmount(gross, 4, "02", 2, 17);
    return MoneyFields("GetGrossAmount", gross, {2}, 17);
}

int TotalsQueries::GetVoidTotals(std::string* totals) {
    // Field numbers count from 1 and come out as ICMS, ISSQN and non-fiscal, 17 digits each.
    return MoneyFields("GetVoidTotals", totals, {3, 6, 12}, 17);
}

int TotalsQueries::GetDiscountTotals(std::string* totals) {
    return MoneyFields("GetDiscountTotals", totals, {4, 7, 13}, 17);
}

int TotalsQueries::GetIncreaseTotals(std::string* totals) {
    return MoneyFields("GetIncreaseTotals", totals, {9, 10, 14}, 17);
}

int TotalsQueries::GetVatTotals(std::string* totals) {
    return MoneyFields("GetVatTotals", totals, {8, 5, 11}, 17);
}

int TotalsQueries::GetIcmsNetSale(std::string* total) {
    return MoneyFields("GetIcmsNetSale", total, {8}, 13);
}

int TotalsQueries::GetIssqnNetSale(std::string* total) {
    return MoneyFields("GetIssqnNetSale", total, {5}, 13);
}

int TotalsQueries::TaxTypeTotal(const char* operation, std::string* total, char type) {
    if (RequireOutputs(session_, {total}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // The day's ICMS (field 8) or ISSQN (field 5) net sale.
        CommandReply reply;
        // 'T' takes the ICMS net sale (field 8); any other type takes the ISSQN one (field 5).
        const size_t field = type == 'T' ? 8 : 5;
        if (ReadTotals(operation, total, kDayKind, field, reply) != 0) return kResultFailed;
        *total = Format("%013ld", DecimalValue(Slot(reply, field - 1)));
        return 0;
    }
    std::vector<core::TaxTotalEntry> rows;
    // Natively, the total is the sum of the day's rate rows whose code begins with the type's
    // letter.
    if (TableQueries(session_).ReadTaxRates(kDayKind, rows) != 0) return kResultFailed;
    int64_t sum = 0;
    for (const core::TaxTotalEntry& row : rows) {
        // Example: rows beginning 'T' with totals 1000 and 300, and one beginning 'S' with 200,
        // give 1300 for 'T'.
        if (row.code[0] == type) sum += DecimalValue64(row.value);
    }
    std::string text;
    // A sum needing more than 13 digits makes the reply out of shape instead of a cut number.
    if (!AppendMoney(text, std::to_string(sum), 13)) return ReplyOutOfShape(session_, operation);
    *total = text;
    return 0;
}

int TotalsQueries::GetIcmsTotal(std::string* total) {
    return TaxTypeTotal("GetIcmsTotal", total, 'T');
}

int TotalsQueries::GetIssqnTotal(std::string* total) {
    return TaxTypeTotal("GetIssqnTotal", total, 'S');
}

int TotalsQueries::GetTicketValues(std::string* values) {
    CommandReply reply;
    if (ReadTotals("GetTicketValues", values, kOpenCouponKind, kTotalsFields, reply) != 0)
        return kResultFailed;
    std::string text;
    for (size_t field = 1; field <= kTotalsFields; ++field) {
        // Field 1 takes 18 digits, field 2 takes 14 and the other nineteen take 13 each: 18 + 14 +
        // 19 × 13 = 279.
        const size_t width = field == 1 ? 18 : field == 2 ? 14 : 13;
        if (!AppendMoney(text, Slot(reply, field - 1), width))
            return ReplyOutOfShape(session_, "GetTicketValues");
    }
    *values = text;
    return 0;
}

int TotalsQueries::GetTotalChange(std::string* total) {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfPrefixedAmount(total, 7, "21", 3, kChangeWidth);
    CommandReply reply;
    if (ReadTotals("GetTotalChange", total, kDayKind, kChangeField, reply) != 0)
        return kResultFailed;
    *total = Slot(reply, kChangeField - 1).substr(0, kChangeWidth);
    return 0;
}

int TotalsQueries::GetGrossSaleTotal(std::string* total) {
    CommandReply reply;
    if (ReadTotals("GetGrossSaleTotal", total, kDayKind, 2, reply) != 0) return kResultFailed;
    *total = Slot(reply, 1);
    return 0;
}

int TotalsQueries::GetGrossSaleFromReport(std::string* total) {
    if (RequireOutputs(session_, {total}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetGrossSaleFromReport");
    std::string counters;
    // Example: if counter 2 is "000045", the characters 8 to 11 of the counters text give "0045".
    if (StatusQueries(session_).GetCounters(&counters) != 0) return kResultFailed;
    // The last reduction made: counter 2, by the four digits the reading numbers reductions with.
    const std::string crz =
        counters.substr(kCrzCounterAt + kCounterChars - kReadingCrzChars, kReadingCrzChars);
    const auto& read = session_.reports.readFiscalMemoryReportByCrz;
    // Without a seam to read the fiscal memory, the call logs the lack and records a not-supported
    // code.
    if (!read) {
        session_.Log("GetGrossSaleFromReport: leitura da memoria fiscal nao disponivel");
        session_.SetLastError(0, kResultFailed, 0, 0, kReturnCodeNotSupported);
        return kResultFailed;
    }
    std::string text;
    // The reading covers that one reduction, from crz to crz; its error code is returned
    // unchanged.
    if (int r = read(crz, crz, kGrossSaleReadingBuffer, text); r != 0) return r;
    std::string amount;
    switch (ReductionGrossSale(text, crz, amount)) {
        case ReadingGross::kFound:
            *total = amount;
            return 0;
        case ReadingGross::kNoReduction:
            return 0;  // no reduction of that number: nothing to report, the output stays
        case ReadingGross::kOutOfShape:
            break;
    }
    return ReplyOutOfShape(session_, "GetGrossSaleFromReport");
}

int TotalsQueries::GetDailyGrossSale(std::string* first, std::string* second, std::string* third) {
    if (RequireOutputs(session_, {first, second, third}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "13", answer); r != 0) return r;
        const std::vector<std::string> f = core::SplitSkippingEmpty(answer);
        // Fewer than three fields after the split make the reply out of shape.
        if (f.size() < 3) return ReplyOutOfShape(session_, "GetDailyGrossSale");
        // The widths of the first set's answer, which the callers' buffers have.
        *first = f[0].substr(0, 14);
        *second = f[1].substr(0, 14);
        *third = f[2].substr(0, 13);
        return 0;
    }
    CommandParams params;
    params.variant = 1;
    CommandReply reply;
    // Unlike the other native calls, the outcome's own code is returned rather than kResultFailed.
    const int r = NativeOutcome(RunNativeCommand(session_, cat::kNativeQueryGroup,
                                                 cat::kNativeDailyGrossSale, params, reply),
                                reply, true);
    if (r != 0) return r;
    // The 090C reply must carry the three fields before any output is written.
    if (RequireSlots(session_, reply, 3, "GetDailyGrossSale") != 0) return kResultFailed;
    *first = Slot(reply, 0).substr(0, 14);
    *second = Slot(reply, 1).substr(0, 14);
    *third = Slot(reply, 2).substr(0, 13);
    return 0;
}

int TotalsQueries::GetGrossSale(std::string* first, std::string* second) {
    // -1 marks a firmware number not read yet; it is read first, and a failure stops the call.
    if (session_.connection.state.firmwareNumber == -1) {
        if (IdentityQueries(session_).ReadFirmwareNumber() != 0) return kResultFailed;
    }
    if (session_.connection.state.firmwareNumber >= kDailyGrossSaleFirmware) {
        // The third output of GetDailyGrossSale is read but not passed on.
        std::string due;
        return GetDailyGrossSale(first, second, &due);
    }
    // The first output is written before the report is read; if the report then fails, first keeps
    // its new value. If the reading lacks the reduction, second is left untouched and the call
    // still gives 0.
    if (int r = GetGrossSaleTotal(first); r != 0) return r;
    return GetGrossSaleFromReport(second);
}

int TotalsQueries::GetGrandTotalCode(std::string* code) {
    if (RequireOutputs(session_, {code}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetGrandTotalCode");
    CommandParams params;
    CommandReply reply;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeGrandTotalCode,
                                   params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, 1, "GetGrandTotalCode") != 0) return kResultFailed;
    *code = Slot(reply, 0).substr(0, kGrandTotalCodeWidth);
    return 0;
}

}  // namespace queries
