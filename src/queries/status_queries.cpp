#include "queries/status_queries.h"

#include <algorithm>
#include <cstdint>

#include "core/data_folders.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "platform/fs.h"
#include "queries/dkr_ecf_data.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// The clock text: DDMMYYYY and HHMMSS.
constexpr size_t kClockChars = 14;

// Return codes the status rules and the ticket status work with.
constexpr int kInvalidSequence = 0x0101;
constexpr int kInvalidForDocument = 0x0102;
constexpr int kOutOfPaper = 0x0304;
constexpr int kPaperLoadError = 0x0306;
constexpr int kReportPaperOut = 0x030F;
constexpr int kReductionZPending = 0x0804;
// Printer-status bits.
constexpr int kNeedsRefresh = 0x0002;
constexpr int kPaperBits = 0x0060;
constexpr int kMechanicsError = 0x2000;
constexpr int kCommandPending = 0x0200;
// The firmware range whose ticket-status query reports a pending command as 0x0102.
constexpr int kPendingCommandFirstFirmware = 244;
constexpr int kPendingCommandLastFirmware = 268;
// Slots the answers carry: the fourteen counters; the journal data's ten texts and three flags;
// the coupon's and the non-fiscal document's status values; an item's eight fields.
constexpr size_t kCounters = 14;
constexpr size_t kJournalDataSlots = 13;
constexpr size_t kCouponStatusSlots = 11;
constexpr size_t kNonFiscalStatusSlots = 9;
constexpr size_t kItemSlots = 8;
// The second set's status answer: three short fields (33-character buffer with its terminator).
constexpr size_t kStatusAnswerChars = 32;
// The journal data's second flag: the day awaits its reduction Z.
constexpr size_t kJournalZPendingFlag = 65;
// The status-bits form reads at most four characters of the second set's code field.
constexpr size_t kStatusBitsCodeChars = 4;

std::string Bits(int word) {
    std::string bits(16, '0');
    for (int bit = 15; bit >= 0; --bit) {
        if (word & (1 << bit)) bits[static_cast<size_t>(15 - bit)] = '1';
    }
    return bits;
}

bool IsReportPrintingError(int returnCode) {
    return (returnCode >= 1 && returnCode <= 3) || (returnCode >= 0x0301 && returnCode <= 0x0305) ||
           returnCode == 0x030D;
}

// "%02d%06ld%013ld%013ld%04d%04d%04d%02d%02d%02d%02d%02d" of the kind and eleven values.
std::string TicketStatusText(int kind, const long (&v)[11]) {
    return Format("%02d%06ld%013ld%013ld%04d%04d%04d%02d%02d%02d%02d%02d", kind, v[0], v[1], v[2],
                  static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]),
                  static_cast<int>(v[6]), static_cast<int>(v[7]), static_cast<int>(v[8]),
                  static_cast<int>(v[9]), static_cast<int>(v[10]));
}

// "%02d%08ld%06ld%014ld" of the last document's type, date, time and value.
std::string LastDocumentText(const std::string& type, const std::string& date,
                             const std::string& time, const std::string& value) {
    return Format("%02d%08ld%06ld%014ld", static_cast<int>(DecimalValue(type)), DecimalValue(date),
                  DecimalValue(time), DecimalValue(value));
}

// An item's eight fields: code, quantity, unit, unit price, tax code, total, discount, surcharge.
std::string ItemInformationText(const std::vector<std::string>& f) {
    auto n = [&](size_t i) { return static_cast<int>(DecimalValue(f[i])); };
    return RightAligned(f[0], 14) + Format("%08d", n(1)) + RightAligned(f[2], 3) +
           Format("%012d", n(3)) + RightAligned(f[4], 2) +
           Format("%012d%012d%012d", n(5), n(6), n(7));
}

// The second set's document state numbers (data query 16 "05").
constexpr long kStateNone = 0;
constexpr long kStateCouponFirst = 10, kStateCouponLast = 13;
constexpr long kStateReceiptFirst = 20, kStateReceiptLast = 23;
constexpr long kStateOtherFirst = 30, kStateOtherLast = 32;
// The tax code of an item on the second set: the type letter, then the rate's position as a
// number from 1, which the first set shows as the rate's letter ('a' for 1).
constexpr char kRateLetterShift = 0x30;
// The day's first document, mirrored into the per-printer Temp folder: the base name, the most a
// one-document mirror may hold, and where its heading line carries "COO:" (0-based).
constexpr const char* kDayMirrorBase = "ESPELHO";
constexpr int64_t kDayMirrorMaxBytes = 1 << 20;
constexpr size_t kMirrorCooColumn = 46;
constexpr size_t kCooDigits = 6;

}  // namespace

int StatusQueries::SendQuery(int32_t index, int32_t variant, CommandReply& reply,
                             const std::string* text) {
    CommandParams params;
    params.variant = variant;
    if (text != nullptr) params.text = {*text};
    return RunNativeCommand(session_, cat::kNativeQueryGroup, index, params, reply);
}

std::optional<DkrEcfStatusWords> ParseDkrEcfStatusWords(std::string_view answer, size_t codeChars) {
    answer = answer.substr(0, kStatusAnswerChars);
    const std::vector<std::string> fields = core::SeparatedFields(std::string(answer) + "|", '|');
    if (fields.size() < 2) return std::nullopt;
    const auto word = [](std::string_view text) {
        return static_cast<int32_t>(core::ParseHex(text) & 0xFFFF);
    };
    DkrEcfStatusWords words;
    words.printerStatus = word(fields[0]);
    words.fiscalStatus = word(fields[1]);
    if (fields.size() > 2)
        words.returnCode = word(std::string_view(fields[2]).substr(0, codeChars));
    return words;
}

int StatusQueries::MapDkrEcfErrorCode(int returnCode) {
    // The second set has no "out of paper" of its own for the reports: it says "no paper in the
    // printer's reading" (0x030F), which callers of the reports know as 0x0304.
    const int32_t context = session_.command.LastDkrEcfContext();
    if (returnCode == kReportPaperOut && (context == printerlink::kDkrEcfContextReadingX ||
                                          context == printerlink::kDkrEcfContextReductionZ ||
                                          context == printerlink::kDkrEcfContextFiscalMemoryReport))
        return kOutOfPaper;
    // A receipt refused as out of sequence while the day awaits its reduction Z is that.
    if (returnCode == kInvalidSequence && context == printerlink::kDkrEcfContextNonFiscalReceipt) {
        std::string journal;
        const bool zPending = GetJournalData(&journal) == 0 &&
                              journal.size() > kJournalZPendingFlag &&
                              journal[kJournalZPendingFlag] == '1';
        session_.command.RestoreDkrEcfContext(context);
        if (zPending) return kReductionZPending;
    }
    return returnCode;
}

int StatusQueries::QueryDkrEcfStatusWords(size_t codeChars) {
    session::InterfaceCore& s = session_;
    // A refusal that sent nothing is still the last word while no command has run since; the
    // printer's own last code is older than it.
    const bool refusalStands = s.dkrEcfRefusedAtRun == s.command.DkrEcfRuns();
    std::string answer;
    if (int r = s.connection.DkrEcfGetData(99, "02", answer); r != 0) return r;
    const std::optional<DkrEcfStatusWords> words = ParseDkrEcfStatusWords(answer, codeChars);
    if (!words) return ReplyOutOfShape(s, "GetPrinterStatus");
    // The journal query the mapping may ask is not what this query reports.
    const core::LastErrorRecord answered = s.lastError;
    // Two fields: the printer names no command code, the last one stays.
    int32_t returnCode = s.lastError.returnCode;
    if (refusalStands)
        returnCode = kReturnCodeNotSupported;
    else if (words->returnCode)
        returnCode = MapDkrEcfErrorCode(*words->returnCode);
    core::LastErrorRecord& e = s.lastError;
    e = answered;
    e.printerStatus = words->printerStatus;
    e.fiscalStatus = words->fiscalStatus;
    e.returnCode = returnCode;
    if (refusalStands) s.dkrEcfRefusedAtRun = s.command.DkrEcfRuns();
    return 0;
}

int StatusQueries::QueryStatusWords(size_t codeChars) {
    session::InterfaceCore& s = session_;
    printerlink::PrinterCommand& command = s.command;
    if (!s.connection.UsesNativeProtocol()) return QueryDkrEcfStatusWords(codeChars);

    CommandParams params;
    CommandReply reply;
    command.SetGroup(cat::kNativeQueryGroup);
    command.SetIndex(cat::kNativeStatus);
    command.SetParams(&params);
    command.SetReply(&reply);
    const int r = command.Execute();
    // A failed exchange leaves the record alone: the answer then reports the previous values.
    if (r == kResultPrintingError) return r;
    if (r != 0) return kResultFailed;

    // The status answer reports on the command before it: its result and return code stay.
    const int previousResult = s.lastError.libraryResult;
    s.SetLastResultAndStatus(0, reply.printerStatus, reply.fiscalStatus);
    if (s.longCommandMode == 0) return 0;
    if (reply.returnCode == kInvalidSequence || reply.returnCode == kInvalidForDocument) {
        s.Log("Error, invalid sequence detected");
        if (reply.printerStatus & kNeedsRefresh) {
            s.Log("Status 0x0002 -> need to refresh command error");
            s.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
        }
    } else if (previousResult == kResultPrintingError) {
        s.Log("Printing error detected, need to refresh command error");
        s.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    } else if (s.lastError.returnCode == kOutOfPaper) {
        s.Log("Printing error detected");
        if (reply.printerStatus & kPaperBits) {
            s.Log("Status 0x0060 -> need to convert command error to 0x0306");
            s.SetLastResult(0, s.lastError.printerStatus, s.lastError.fiscalStatus,
                            kPaperLoadError);
        }
    }
    return 0;
}

int StatusQueries::GetPrinterStatus(std::string* statusText) {
    if (RequireOutputs(session_, {statusText}) != 0) return kResultFailed;
    const int r = QueryStatusWords();
    if (r != 0) return r;
    const core::LastErrorRecord& e = session_.lastError;
    *statusText =
        Format("%04x%04x%04x%04x%04x", e.parameterError & 0xFFFF, e.libraryResult & 0xFFFF,
               e.printerStatus & 0xFFFF, e.fiscalStatus & 0xFFFF, e.returnCode & 0xFFFF);
    return 0;
}

int StatusQueries::GetPrinterStatusBits(std::string* printerBits, std::string* fiscalBits,
                                        std::string* returnCode) {
    if (RequireOutputs(session_, {printerBits, fiscalBits, returnCode}) != 0) return kResultFailed;
    const int r = QueryStatusWords(kStatusBitsCodeChars);
    if (r != 0) return r;
    const core::LastErrorRecord& e = session_.lastError;
    *printerBits = Bits(e.printerStatus);
    *fiscalBits = Bits(e.fiscalStatus);
    *returnCode = Format("%04x", e.returnCode & 0xFFFF);
    return 0;
}

int StatusQueries::GetCounters(std::string* countersText) {
    if (RequireOutputs(session_, {countersText}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "08", answer); r != 0) return r;
        const std::vector<std::string> fields = core::SeparatedFields(answer + "|", '|');
        if (fields.size() < kCounters) return ReplyOutOfShape(session_, "GetCounters");
        std::string text;
        for (size_t i = 0; i < kCounters; ++i)
            text += Format("%06d", static_cast<int>(DecimalValue(fields[i])));
        *countersText = text;
        return 0;
    }
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeCounters, 0, reply), reply, true);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, kCounters, "GetCounters") != 0) return kResultFailed;
    std::string text;
    for (size_t i = 0; i < kCounters; ++i)
        text += Format("%06d", static_cast<int>(DecimalValue(Slot(reply, i))));
    *countersText = text;
    return 0;
}

int StatusQueries::GetRealTimeClock(std::string* dateTime) {
    if (RequireOutputs(session_, {dateTime}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // DDMMYYYYHHMMSS, then the daylight-saving mark.
        std::string clock;
        if (int r = session_.connection.DkrEcfGetData(9, "0", clock); r != 0) return r;
        if (clock.size() < kClockChars) return ReplyOutOfShape(session_, "GetRealTimeClock");
        *dateTime = clock.substr(0, kClockChars);
        return 0;
    }
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeClock, 0, reply), reply, true);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, 2, "GetRealTimeClock") != 0) return kResultFailed;
    *dateTime = RightAligned(Slot(reply, 0), 8) + RightAligned(Slot(reply, 1), 6);
    return 0;
}

int StatusQueries::GetPrinterDateTime(std::string* date, std::string* time) {
    if (RequireOutputs(session_, {date, time}) != 0) return kResultFailed;
    std::string clock;
    if (int r = GetRealTimeClock(&clock); r != 0) return r;
    *date = clock.substr(4, 4) + clock.substr(2, 2) + clock.substr(0, 2);
    *time = clock.substr(8, 6);
    return 0;
}

int StatusQueries::GetLastDocumentInfo(std::string* info) {
    if (RequireOutputs(session_, {info}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "09", answer); r != 0) return r;
        const std::vector<std::string> f = core::SplitSkippingEmpty(answer);
        if (f.size() < 4) return ReplyOutOfShape(session_, "GetLastDocumentInfo");
        *info = LastDocumentText(f[0], f[1], f[2], f[3]);
        return 0;
    }
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeLastDocument, 0, reply), reply, true);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, 4, "GetLastDocumentInfo") != 0) return kResultFailed;
    *info = LastDocumentText(Slot(reply, 0), Slot(reply, 1), Slot(reply, 2), Slot(reply, 3));
    return 0;
}

int StatusQueries::GetLastDocumentDateTime(std::string* date, std::string* time) {
    if (RequireOutputs(session_, {date, time}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetLastDocumentDateTime");
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeLastDocument, 0, reply), reply, true);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, 3, "GetLastDocumentDateTime") != 0) return kResultFailed;
    const std::string ddmmyyyy = RightAligned(Slot(reply, 1), 8);
    *date = ddmmyyyy.substr(4, 4) + ddmmyyyy.substr(2, 2) + ddmmyyyy.substr(0, 2);
    *time = RightAligned(Slot(reply, 2), 6);
    return 0;
}

int StatusQueries::GetJournalData(std::string* data) {
    if (RequireOutputs(session_, {data}) != 0) return kResultFailed;
    std::vector<std::string> fields;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "21", answer); r != 0) return r;
        fields = core::SeparatedFields(answer + "|", '|');
        if (fields.size() < kJournalDataSlots) return ReplyOutOfShape(session_, "GetJournalData");
        // This set answers its three flags as 'S' or 'N'.
        for (size_t i = 10; i < kJournalDataSlots; ++i)
            fields[i] = !fields[i].empty() && fields[i][0] == 'S' ? "1" : "0";
    } else {
        CommandReply reply;
        const int r = NativeOutcome(SendQuery(cat::kNativeJournalData, 0, reply), reply, false);
        if (r != 0) return r;
        if (RequireSlots(session_, reply, kJournalDataSlots, "GetJournalData") != 0)
            return kResultFailed;
        fields = reply.slots;
    }
    std::string text = RightAligned(fields[0], 8) + RightAligned(fields[1], 6) +
                       RightAligned(fields[2], 8) + RightAligned(fields[3], 6);
    for (size_t i = 4; i < 10; ++i)
        text += Format("%06d", static_cast<int>(DecimalValue(fields[i])));
    for (size_t i = 10; i < 13; ++i) text += fields[i] == "1" ? '1' : '0';
    *data = text;
    return 0;
}

int StatusQueries::GetJournalDateTime(std::string* dateTime) {
    if (RequireOutputs(session_, {dateTime}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfJournalDateTime(dateTime);
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeJournalData, 1, reply), reply, false);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, 2, "GetJournalDateTime") != 0) return kResultFailed;
    *dateTime = RightAligned(Slot(reply, 0), 8) + RightAligned(Slot(reply, 1), 6);
    return 0;
}

int StatusQueries::GetTicketStatus(std::string* status) {
    session::InterfaceCore& s = session_;
    if (RequireOutputs(s, {status}) != 0) return kResultFailed;
    if (!s.connection.UsesNativeProtocol()) return DkrEcfTicketStatus(status);
    if (s.connection.state.firmwareNumber == -1) {
        if (int r = s.connection.ReadFirmwareNumber(); r != 0) return r;
    }
    CommandReply reply;
    int r = SendQuery(cat::kNativeStatus, 0, reply);
    if (r == kResultPrintingError) return r;
    if (r != 0) return kResultFailed;
    if (reply.returnCode != 0) return 0;  // the printer's refusal is in the record; no answer
    const int firmware = s.connection.state.firmwareNumber;
    if (firmware >= kPendingCommandFirstFirmware && firmware <= kPendingCommandLastFirmware &&
        (reply.printerStatus & kCommandPending)) {
        s.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, kInvalidForDocument);
        return kResultFailed;
    }
    const int document = reply.fiscalStatus & 0x0F;
    if (document == 1 || document == 8) {
        const bool coupon = document == 1;
        CommandParams params;
        CommandReply detail;
        r = RunNativeCommand(s, coupon ? cat::kNativeFiscalCouponGroup : cat::kNativeNonFiscalGroup,
                             coupon ? cat::kNativeCouponStatus : cat::kNativeNonFiscalStatus,
                             params, detail);
        if (r == kResultPrintingError) return r;
        if (r != 0 || detail.returnCode != 0) return kResultFailed;
        if (RequireSlots(s, detail, coupon ? kCouponStatusSlots : kNonFiscalStatusSlots,
                         "GetTicketStatus") != 0)
            return kResultFailed;
        s.SetLastResult(0, detail.printerStatus, detail.fiscalStatus, 0);
        long values[11] = {};
        if (coupon) {
            for (size_t i = 0; i < 11; ++i) values[i] = DecimalValue(Slot(detail, i));
        } else {
            // The non-fiscal document has no values for slots 7 and 8.
            for (size_t i = 0; i < 6; ++i) values[i] = DecimalValue(Slot(detail, i));
            for (size_t i = 6; i < 9; ++i) values[i + 2] = DecimalValue(Slot(detail, i));
        }
        *status = TicketStatusText(coupon ? 1 : 5, values);
        return 0;
    }
    *status = (document >= 2 && document <= 4) ? Format("%02d", document) : std::string("00");
    return 0;
}

int StatusQueries::GetItemInformation(const char* itemNumber, std::string* info) {
    session::InterfaceCore& s = session_;
    s.validator.Reset();
    if (s.validator.Check(1, itemNumber, core::kCheckPresent) != 0) {
        s.Refuse(s.validator.Refused());
        return kResultFailed;
    }
    int32_t item = 0;
    if (ReadCallerNumber(s, 1, itemNumber, INT32_MAX, item) != 0) return kResultFailed;
    if (RequireOutputs(s, {info, info}) != 0) return kResultFailed;
    if (!s.connection.UsesNativeProtocol()) return DkrEcfItemInformation(item, info);
    if (s.caches.itemQueryOfDocumentDone == 0) {
        std::string ticket;
        if (int r = GetTicketStatus(&ticket); r != 0) return r;
        const bool couponWithItems = ticket.size() >= 56 && ticket.compare(0, 2, "01") == 0 &&
                                     DecimalValue(ticket.substr(54, 2)) == 1;
        const bool nonFiscal = ticket.compare(0, 2, "05") == 0;
        if (!couponWithItems && !nonFiscal) {
            s.SetCommandError(kInvalidSequence);
            return kResultFailed;
        }
        s.caches.itemQueryOfDocumentDone = 1;
    }
    CommandReply reply;
    const std::string number(core::LeadingDecimalDigits(itemNumber));
    const int r =
        NativeOutcome(SendQuery(cat::kNativeItemInformation, 0, reply, &number), reply, true);
    if (r != 0) return r;
    if (RequireSlots(s, reply, kItemSlots, "GetItemInformation") != 0) return kResultFailed;
    *info = ItemInformationText(reply.slots);
    return 0;
}

int StatusQueries::DkrEcfItemInformation(int32_t number, std::string* info) {
    std::string answer;
    if (int r = DkrEcfData(session_).GetDataPair(32, number, answer); r != 0) return r;
    if (answer.empty() || answer.back() != '|') answer += '|';
    // Empty fields are kept: an item without a unit must not move its price into the unit.
    std::vector<std::string> f = core::SeparatedFields(answer, '|');
    if (f.size() < kItemSlots) return ReplyOutOfShape(session_, "GetItemInformation");
    std::string& tax = f[4];
    if (tax.size() >= 2 && (tax[0] == 'T' || tax[0] == 'S'))
        tax[1] = static_cast<char>(tax[1] + kRateLetterShift);
    *info = ItemInformationText(f);
    return 0;
}

int StatusQueries::DkrEcfTicketStatus(std::string* status) {
    session::InterfaceCore& s = session_;
    std::string answer;
    if (int r = s.connection.DkrEcfGetData(16, "05", answer); r != 0) return r;
    const long state = DecimalValue(answer);
    if (state == kStateNone) {
        *status = "00";
        return 0;
    }
    if (state >= kStateOtherFirst && state <= kStateOtherLast) {
        *status = Format("%02ld", state - kStateOtherFirst + 2);
        return 0;
    }
    const bool coupon = state >= kStateCouponFirst && state <= kStateCouponLast;
    const bool receipt = state >= kStateReceiptFirst && state <= kStateReceiptLast;
    long values[11] = {};
    if (!coupon && !receipt) {
        *status = TicketStatusText(0, values);
        return 0;
    }
    if (int r = s.connection.DkrEcfGetData(99, coupon ? "23" : "24", answer); r != 0) return r;
    const std::vector<std::string> f = core::SeparatedFields(answer + "|", '|');
    const size_t slots = coupon ? kCouponStatusSlots : kNonFiscalStatusSlots;
    if (f.size() < slots) return ReplyOutOfShape(s, "GetTicketStatus");
    if (coupon) {
        for (size_t i = 0; i < slots; ++i) values[i] = DecimalValue(f[i]);
    } else {
        // As the first set's non-fiscal document: no values for slots 7 and 8.
        for (size_t i = 0; i < 6; ++i) values[i] = DecimalValue(f[i]);
        for (size_t i = 6; i < 9; ++i) values[i + 2] = DecimalValue(f[i]);
    }
    *status = TicketStatusText(coupon ? 1 : 5, values);
    return 0;
}

int StatusQueries::FirstDocumentOfDayDateTime(std::string& date, std::string& time) {
    session::InterfaceCore& s = session_;
    auto fail = [&](const char* why, int result) {
        s.Log(why);
        if (result == kResultFailed && s.lastError.libraryResult == 0)
            s.SetLastError(0, kResultFailed, 0, 0, 0);
        return result;
    };
    std::string records, record;
    if (int r = s.connection.DkrEcfGetData(1, "4", records); r != 0)
        return fail("Erro ao efetuar a leitura do CRZ", r);
    const std::string lastRecord = records.size() > 2 ? records.substr(2) : std::string();
    if (int r = s.connection.DkrEcfGetData(17, lastRecord, record); r != 0)
        return fail("Erro ao efetuar a leitura do COO inicial da jornada", r);
    const std::vector<std::string> f = core::SplitSkippingEmpty(record);
    const std::string coo = f.size() >= 5 ? f[4] : std::string();
    if (coo.empty()) return fail("ERRO: Tamanho do COO inicial igual a zero", kResultFailed);
    // The COO names a range for the data-file job: digits only, as the counter has.
    if (coo.size() > kCooDigits || coo.find_first_not_of("0123456789") != std::string::npos)
        return fail("ERRO: COO inicial fora do formato", kResultFailed);
    core::DataFolderPaths paths;
    if (s.BuildPathsForConnectedPrinter(paths) != 0)
        return fail("Erro ao efetuar a leitura dos paths da biblioteca", kResultFailed);
    const std::string base = paths.szTempFilesTavroPrinterPath + kDayMirrorBase;
    const auto& write = s.reports.writeDocumentMirror;
    if (!write || write(coo, base) != 0)
        return fail("Erro ao efetuar a leitura do espelho do documento", kResultFailed);
    std::string mirror;
    const std::string path = base + "_ESP.txt";
    if (!platform::ReadWholeFile(path, mirror, kDayMirrorMaxBytes))
        return fail("Erro ao abrir o arquivo de log", kResultFailed);
    // The document's heading: "DD/MM/YYYY HH:MM:SS", then "COO:" at the mirror's column.
    for (size_t pos = 0; pos < mirror.size();) {
        const size_t end = std::min(mirror.find('\n', pos), mirror.size());
        const std::string_view line = std::string_view(mirror).substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(std::min(line.size(), kMirrorCooColumn), 4) != "COO:") continue;
        std::string d(line.substr(0, 10)), t(line.substr(11, 8));
        std::erase(d, '/');
        std::erase(t, ':');
        if (d.size() != 8 || t.size() != 6 ||
            (d + t).find_first_not_of("0123456789") != std::string::npos)
            break;
        date = d;
        time = t;
        return 0;
    }
    return fail("ERRO: espelho do documento sem data e hora", kResultFailed);
}

int StatusQueries::DkrEcfJournalDateTime(std::string* dateTime) {
    session::InterfaceCore& s = session_;
    std::string answer;
    if (int r = s.connection.DkrEcfGetData(99, "21", answer); r != 0) return r;
    const std::vector<std::string> f = core::SeparatedFields(answer + "|", '|');
    if (f.size() < 2) return ReplyOutOfShape(s, "GetJournalDateTime");
    if (!f[0].empty()) {
        *dateTime = RightAligned(f[0], 8) + RightAligned(f[1], 6);
        return 0;
    }
    // The day's opening is not kept: it is the issue time of the day's first document, read
    // from that document's mirror.
    std::string date, time;
    if (int r = FirstDocumentOfDayDateTime(date, time); r != 0) return r;
    *dateTime = RightAligned(date, 8) + RightAligned(time, 6);
    return 0;
}

int StatusQueries::GetLastItemNumber(std::string* number) {
    if (RequireOutputs(session_, {number}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "03", answer); r != 0) return r;
        *number = Format("%03d", static_cast<int>(DecimalValue(answer)));
        return 0;
    }
    CommandReply reply;
    const int r = NativeOutcome(SendQuery(cat::kNativeLastItemNumber, 0, reply), reply, true);
    if (r != 0) return r;
    if (RequireSlots(session_, reply, 1, "GetLastItemNumber") != 0) return kResultFailed;
    *number = Format("%03d", static_cast<int>(DecimalValue(Slot(reply, 0))));
    return 0;
}

void StatusQueries::SaveCommandReturnCode() {
    session_.caches.savedReturnCode = session_.lastError.returnCode;
}

void StatusQueries::RestoreCommandReturnCode() {
    session_.SetCommandError(session_.caches.savedReturnCode);
}

int StatusQueries::CheckPrintingErrorAfterReport(int result) {
    session::InterfaceCore& s = session_;
    if (s.longCommandMode == 0 || result == 0 || result == kResultPrintingError) return result;
    if (!IsReportPrintingError(s.lastError.returnCode)) return result;
    s.Log("Printing error detected");
    if (s.lastError.printerStatus & (kNeedsRefresh | kMechanicsError)) {
        s.Log("Status 0x0002 OR 0X2000 -> need return 28 and clear last command error");
        s.SetLastResult(kResultPrintingError, 0, 0, 0);
        return kResultPrintingError;
    }
    return result;
}

int StatusQueries::GetCachedReply(int key, CommandReply& reply) {
    session::InterfaceCore& s = session_;
    if (s.connection.GetLineStatus() != printerlink::status::kSuccess) return 1;
    const session::CachedReply* entry = s.caches.replies.Entry(key);
    if (entry == nullptr || !entry->filled) return 1;
    // A clock set back makes the entry look younger, and it is reused.
    if (s.Clock().EpochSeconds() - entry->storedAt >= session::ReplyCache::kFreshSeconds) return 1;
    reply = entry->reply;
    return 0;
}

void StatusQueries::PutCachedReply(int key, const CommandReply& reply) {
    session::CachedReply* entry = session_.caches.replies.Entry(key);
    if (entry == nullptr) return;
    entry->reply = reply;
    entry->storedAt = session_.Clock().EpochSeconds();
    entry->filled = true;
}

int StatusQueries::GetDecimalPlacesCached(std::string* decimals) {
    session::PrinterCaches& c = session_.caches;
    if (RequireOutputs(session_, {decimals}) != 0) return kResultFailed;
    if (c.decimalPlacesRead == 0) {
        const int r = OwnerQueries(session_).GetDecimalPlaces(decimals);
        if (r != 0) return r == kResultPrintingError ? r : kResultFailed;
        c.decimalPlacesRead = 1;
        return 0;
    }
    *decimals = Format("%03d%03d", static_cast<int>(DecimalValue(c.decimalPlacesQuantity)),
                       static_cast<int>(DecimalValue(c.decimalPlacesPrice)));
    return 0;
}

}  // namespace queries
