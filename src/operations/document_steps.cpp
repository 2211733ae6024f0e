/*
 * Shared helpers for the document command families: reading and refusing arguments, running native
 * commands while tracking whether they went unanswered, and building and sending sales-journal
 * records. RunNative takes a snapshot of session_.unsettledExchanges before the call and stores in
 * unanswered_ whether it changed. JournalUnanswered and JournalUnansweredDocument act only when
 * that flag is set, so they must follow the RunNative whose command they describe. Each journal
 * write passes through JournalOn, and records are marked nonFiscal when journalsNonFiscal_ is set.
 * Firmware read through lookups_ decides how payment lines are helped to wrap and which layout the
 * detail-tape copy follows.
 */
#include "operations/document_steps.h"

#include <cstdlib>

#include "core/argument_validator.h"
#include "core/printer_text.h"
#include "core/text_helpers.h"
#include "operations/coupon_operations.h"
#include "operations/dkr_ecf_documents.h"
#include "queries/dkr_ecf_data.h"
#include "queries/query_support.h"

namespace operations {

namespace {
constexpr int kFirmwareWithoutWrap = 244;  // below it the printer needs help to wrap long words
// Firmware 300 or later passes true to syncSpreadBackup.
constexpr int kFirmwareStreamLayout = 300;
constexpr std::size_t kPaymentLineChars = 40;
}  // namespace

void FollowPrinterFirst(session::InterfaceCore& session) {
    // The callback is optional; when it is not wired nothing happens.
    if (session.coupon.journalFollowPrinter) session.coupon.journalFollowPrinter();
}

namespace {
// Sets only printsDocument and event; the record list stays empty, unlike in JournalUnanswered.
void TellDocumentUnanswered(session::InterfaceCore& session, const char* event) {
    if (!session.coupon.journalUnanswered) return;
    session::UnansweredCommand command;
    command.printsDocument = true;
    command.event = event;
    session.coupon.journalUnanswered(command);
}
}  // namespace

void NoteUnansweredDocument(session::InterfaceCore& session, uint64_t unsettledBefore,
                            const char* event) {
    // Any change in the count since `unsettledBefore` counts as unanswered.
    if (session.unsettledExchanges != unsettledBefore) TellDocumentUnanswered(session, event);
}

int DocumentSteps::RunNative(int32_t group, int32_t index, const printerlink::CommandParams& params,
                             printerlink::CommandReply& reply) {
    // What the command's records will be checked against is the printer's.
    if (JournalOn()) FollowPrinterFirst(session_);
    const uint64_t unsettled = session_.unsettledExchanges;
    const int r = queries::RunNativeCommand(session_, group, index, params, reply);
    // Compared with the snapshot taken just before the call, so earlier unsettled exchanges do not
    // mark this command.
    unanswered_ = session_.unsettledExchanges != unsettled;
    return queries::NativeOutcome(r, reply, true);
}

// The same refusal as every other operation without a command on this set, so that the status
// query goes on reporting it until a command runs.
int DocumentSteps::DkrEcfNotAvailable(const char* operation) {
    return queries::DkrEcfBranchMissing(session_, operation);
}

int DocumentSteps::DkrEcfPaymentNumber(int argumentNumber, const char* payment, bool cutName,
                                       int& number, int32_t maximum) {
    std::string name = payment;
    // Texts of fewer than 3 characters, the empty text included, are read as numbers, e.g. "5" or
    // "12"; "Cash" goes to the table lookup.
    if (name.size() < 3) {
        int32_t read = 0;
        if (int r = ReadNumber(argumentNumber, payment, read, maximum); r != 0) return r;
        number = read;
        return 0;
    }
    if (cutName) {
        if (name.size() > kPaymentNameChars) name.resize(kPaymentNameChars);
        // Trimming after the cut also removes blanks that the cut left at the end.
        core::TrimTrailingBlanks(name);
    }
    std::string found;
    // A failed lookup passes its own result through without a refusal of its own.
    if (int r = queries::DkrEcfData(session_).FindPaymentMethod(name, found); r != 0) return r;
    if (found.empty()) {
        session_.Refuse(core::Refusal::Explained(
            core::kArgumentBadText * 256 + argumentNumber, argumentNumber,
            "names no payment method of the printer's table (case and all)"));
        return 1;
    }
    // `found` holds the method's number as text, and atoi reads its leading digits.
    number = std::atoi(found.c_str());
    return 0;
}

int DocumentSteps::ArgumentFailed() {
    // Takes whatever refusal the validator last recorded.
    session_.Refuse(session_.validator.Refused());
    return 1;
}

int DocumentSteps::ReadNumber(int argumentNumber, const char* text, int32_t& number,
                              int32_t maximum) {
    const core::NumberRange range{maximum, /*minusOneIsEmpty=*/false};
    if (session_.validator.CheckNumber(argumentNumber, text, range, number) == 0) return 0;
    // A null text keeps the validator's own refusal; any other failure is reported with the
    // document path's bad-number word.
    return text == nullptr ? ArgumentFailed() : BadNumber(argumentNumber);
}

int DocumentSteps::ReadItemNumber(int argumentNumber, const char* item, int32_t& number) {
    return ReadNumber(argumentNumber, item, number,
                      SecondSetMaximum(DkrEcfDocuments::kItemNumberMax));
}

int DocumentSteps::OptionalNumberText(int argumentNumber, const char* text, std::string& digits,
                                      int32_t& number, int32_t maximum) {
    // Both outputs are cleared first, so an empty or refused text leaves digits empty and number
    // 0.
    digits.clear();
    number = 0;
    if (text == nullptr || *text == '\0') return 0;
    if (int r = ReadNumber(argumentNumber, text, number, maximum); r != 0) return r;
    // The digits come from the same text as the number but keep leading zeros that the number
    // loses.
    digits = core::LeadingDecimalDigits(text);
    return 0;
}

int DocumentSteps::BadNumber(int argumentNumber) {
    // The word stays the document path's own; the day log still says it was a number.
    session_.Refuse(core::Refusal::OfArgument(kArgumentBadNumber * 256 + argumentNumber,
                                              core::kArgumentBadNumber, argumentNumber));
    return 1;
}

int DocumentSteps::RescaledNumber(int numberArgument, const char* text, int decimalsArgument,
                                  int decimals, int to, std::string& out) {
    // The count is checked before the text, so a bad count is reported even when the number itself
    // is fine.
    if (decimals < 0 || decimals > kMostDecimals) return BadNumber(decimalsArgument);
    return RescaleNumberText(text, decimals, to, out) ? 0 : BadNumber(numberArgument);
}

int DocumentSteps::CheckBarcodeArguments(int typeArgument, int type, int height, int width,
                                         int hriPosition, int font) {
    const core::BarcodeRefusal refused =
        core::RefusedBarcodeArgument(type, height, width, hriPosition, font);
    if (refused.position == 0) return 0;
    // Position 1 is the type itself, so with typeArgument 2 a refused width (position 3) names
    // argument 4.
    const int argument = typeArgument + refused.position - 1;
    // Only a zero-size refusal gets the explained word; any other refusal gets the plain
    // bad-number word.
    if (!refused.zeroSize) return BadNumber(argument);
    session_.Refuse(core::Refusal::Explained(
        kArgumentBadNumber * 256 + argument, argument,
        "0, whose zero byte would end the printed line before the bar code"));
    return 1;
}

bool DocumentSteps::JournalOn() const {
    const core::InterfaceConfig& c = session_.config;
    const bool programmeOn = c.CAT52 || c.PAFECF || c.SINTEGRA || c.RJ_SSER_16;
    // Either callback turns the journal on, but Journal also needs coupon.journal before it
    // writes.
    return programmeOn && (static_cast<bool>(session_.coupon.journal) ||
                           static_cast<bool>(session_.nonFiscal.journalEvent));
}

void DocumentSteps::Journal(const session::CouponJournalRecord& record) {
    if (!JournalOn() || !session_.coupon.journal) return;
    if (!journalsNonFiscal_) {
        session_.coupon.journal(record);
        return;
    }
    // A copy is marked, so the caller's record stays as it was.
    session::CouponJournalRecord marked = record;
    marked.nonFiscal = true;
    session_.coupon.journal(marked);
}

session::CouponJournalRecord DocumentSteps::ValueRecord(session::CouponJournalRecord::Kind kind,
                                                        int64_t value) {
    session::CouponJournalRecord record;
    record.kind = kind;
    record.value = value;
    return record;
}

void DocumentSteps::JournalValue(session::CouponJournalRecord::Kind kind, int64_t value) {
    Journal(ValueRecord(kind, value));
}

void DocumentSteps::JournalClosing(const session::CouponJournalRecord::Closing& closing,
                                   bool resetConsumer, int64_t coo, int64_t ccf) {
    session::CouponJournalRecord record;
    record.kind = session::CouponJournalRecord::Kind::kClosing;
    record.closing = closing;
    record.resetConsumer = resetConsumer;
    record.coo = coo;
    record.ccf = ccf;
    Journal(record);
}

session::CouponJournalRecord DocumentSteps::AdjustmentRecord(bool onItem, int isDiscount,
                                                             int64_t number, int64_t value,
                                                             char mark) {
    using Kind = session::CouponJournalRecord::Kind;
    session::CouponJournalRecord record;
    if (onItem)
        record.kind = isDiscount != 0 ? Kind::kItemDiscount : Kind::kItemIncrease;
    else
        record.kind = isDiscount != 0 ? Kind::kSubtotalDiscount : Kind::kSubtotalIncrease;
    record.number = number;
    record.value = value;
    record.mark = mark;
    return record;
}

void DocumentSteps::JournalAdjustment(bool onItem, int isDiscount, int64_t number, int64_t value,
                                      char mark) {
    Journal(AdjustmentRecord(onItem, isDiscount, number, value, mark));
}

bool DocumentSteps::PaymentRecord(std::string& table, const std::string& code, int64_t value,
                                  session::CouponJournalRecord* record) {
    // The caller's table is read only while it is empty; a failed read gives false and nothing is
    // recorded.
    if (table.empty() && lookups_.PaymentTable(table) != 0) return false;
    // The code is parsed with atoi; a code that matches no row gives false.
    if (!PaymentNameOf(table, std::atoi(code.c_str()), record->name)) return false;
    record->kind = session::CouponJournalRecord::Kind::kPayment;
    record->value = value;
    return true;
}

void DocumentSteps::JournalPayment(std::string& table, const std::string& code, int64_t value) {
    session::CouponJournalRecord record;
    if (PaymentRecord(table, code, value, &record)) Journal(record);
}

void DocumentSteps::JournalUnanswered(std::vector<session::CouponJournalRecord> records) {
    // All three must hold: the last RunNative went unanswered, the journal is on, and the
    // unanswered callback is wired.
    if (!unanswered_ || !JournalOn() || !session_.coupon.journalUnanswered) return;
    session::UnansweredCommand command;
    command.records = std::move(records);
    if (journalsNonFiscal_)
        for (session::CouponJournalRecord& record : command.records) record.nonFiscal = true;
    session_.coupon.journalUnanswered(command);
}

void DocumentSteps::JournalUnansweredDocument(const char* event) {
    if (unanswered_ && JournalOn()) TellDocumentUnanswered(session_, event);
}

int DocumentSteps::AfterAdjustment() {
    // With LongCommandMode off, the result is 0 and no query is sent.
    if (session_.longCommandMode == 0) return 0;
    std::string counters;
    // The counters text is dropped; only the query's result is passed on.
    return lookups_.Counters(counters);
}

int DocumentSteps::SyncSpreadBackup() {
    // Without the callback, the firmware is never read.
    if (!session_.coupon.syncSpreadBackup) return 0;
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    // For example, firmware 299 passes false and 300 passes true.
    session_.coupon.syncSpreadBackup(firmware >= kFirmwareStreamLayout);
    return 0;
}

int DocumentSteps::PaymentLines(const char* line1, const char* line2, std::string (&lines)[2]) {
    // The lines are cut before the firmware read, so they are filled even when that read fails.
    lines[0] = CutText(line1, kPaymentLineChars);
    lines[1] = CutText(line2, kPaymentLineChars);
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    for (std::string& line : lines) {
        // Firmware 243 gets the blank inserted and 244 does not; the code-page translation runs
        // after the insertion.
        if (firmware < kFirmwareWithoutWrap) core::InsertBlankAfterNumber(line);
        session_.codePage.Translate(line);
    }
    return 0;
}

}  // namespace operations
