#include "queries/owner_queries.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// The command log: at most 270 characters, its length in three digits.
constexpr size_t kCommandLogChars = 270;
constexpr size_t kCommandLogLengthChars = 3;

constexpr int kCommandNotSupported = 0x0202;

// Reply slots of the user data.
constexpr size_t kCnpjSlot = 5;
constexpr size_t kIeSlot = 6;
constexpr size_t kImSlot = 7;
constexpr size_t kEcfNumberSlot = 8;
constexpr size_t kStoreNumberSlot = 9;
constexpr size_t kDecimalTextWidth = 4;
constexpr size_t kRegistrationDateSlot = 10;
constexpr size_t kUserNumberSlot = 11;
constexpr size_t kClicheLines = 4;
constexpr size_t kClicheWidth = 40;
constexpr size_t kClicheWideWidth = 56;
constexpr size_t kOperatorWidth = 20;
// The paper-cut flag as the query leaves it when the reply carries no flag field.
constexpr int32_t kFlagNotAnswered = -1;

// The signer of the printer's key block lives with the tax files, above this layer; without it
// the query fails clearly, never passing an unsigned block off as signed.
int SignPrinterBlock(session::InterfaceCore& session, const std::string& block, std::string& out) {
    if (session.hooks.signPrinterBlock)
        return session.hooks.signPrinterBlock(block, out) == 0 ? 0 : kResultFailed;
    session.Log("GetDsKey: assinatura do bloco da impressora nao disponivel");
    session.SetLastError(0, kResultFailed, 0, 0, kReturnCodeNotSupported);
    return kResultFailed;
}

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

}  // namespace

int OwnerQueries::ReadUserData(CommandReply& reply) {
    StatusQueries status(session_);
    if (status.GetCachedReply(session::ReplyCache::kUserDataKey, reply) == 0) return 0;
    CommandParams params;
    params.variant = 1;
    const int r = NativeOutcome(
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeUserData, params, reply),
        reply, true);
    if (r == 0) status.PutCachedReply(session::ReplyCache::kUserDataKey, reply);
    return r;
}

int OwnerQueries::GetUserData(std::string* userData) {
    if (RequireOutputs(session_, {userData}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string cnpj, ie, im;
        auto& c = session_.connection;
        if (int r = c.DkrEcfGetData(15, "08", cnpj); r != 0) return r;
        if (int r = c.DkrEcfGetData(15, "09", ie); r != 0) return r;
        if (int r = c.DkrEcfGetData(15, "10", im); r != 0) return r;
        *userData = RightAligned(cnpj, 18) + RightAligned(ie, 15) + RightAligned(im, 15);
        return 0;
    }
    CommandReply reply;
    if (int r = ReadUserData(reply); r != 0) return r;
    if (RequireSlots(session_, reply, kImSlot + 1, "GetUserData") != 0) return kResultFailed;
    const std::string cnpj = WithoutBlanks(Slot(reply, kCnpjSlot));
    std::string ie = WithoutBlanks(Slot(reply, kIeSlot));
    std::string im = WithoutBlanks(Slot(reply, kImSlot));
    core::RemovePunctuationBeyondLength(ie, 15);
    core::RemovePunctuationBeyondLength(im, 15);
    *userData = RightAligned(cnpj, 18) + RightAligned(ie, 15) + RightAligned(im, 15);
    return 0;
}

int OwnerQueries::UserFields(const char* operation, std::vector<std::string>& fields) {
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "15", answer); r != 0) return r;
        fields = core::SeparatedFields(answer + "|", '|');
        if (fields.size() <= kUserNumberSlot) return ReplyOutOfShape(session_, operation);
        return 0;
    }
    CommandReply reply;
    if (int r = ReadUserData(reply); r != 0) return r;
    if (RequireSlots(session_, reply, kUserNumberSlot + 1, operation) != 0) return kResultFailed;
    fields = std::move(reply.slots);
    return 0;
}

int OwnerQueries::GetUserNumber(std::string* number) {
    if (RequireOutputs(session_, {number}) != 0) return kResultFailed;
    std::vector<std::string> fields;
    if (int r = UserFields("GetUserNumber", fields); r != 0) return r;
    *number = RightAligned(fields[kUserNumberSlot], 1);
    return 0;
}

int OwnerQueries::GetUserRegistration(std::string* date, std::string* number) {
    if (RequireOutputs(session_, {date, number}) != 0) return kResultFailed;
    std::vector<std::string> fields;
    if (int r = UserFields("GetUserRegistration", fields); r != 0) return r;
    *date = fields[kRegistrationDateSlot];
    if (!session_.connection.UsesNativeProtocol()) {
        // A field of the second set's answer that names no day of the calendar ("00000000", a
        // 31 February) gives none rather than a guess.
        if (!core::IsCalendarDate(*date)) date->clear();
    }
    *number = fields[kUserNumberSlot];
    return 0;
}

int OwnerQueries::ClicheLines(const char* operation, std::string* cliche, size_t width) {
    if (RequireOutputs(session_, {cliche}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // Three texts, the last as wide as two lines; each cut to its width, so the whole fits
        // the caller's buffer as the native four lines do.
        std::string text;
        for (const char* selector : {"15", "16", "17"}) {
            std::string line;
            if (int r = session_.connection.DkrEcfGetData(15, selector, line); r != 0) return r;
            text += LeftAligned(line, std::string_view(selector) == "17" ? 2 * width : width);
        }
        *cliche = text;
        return 0;
    }
    CommandReply reply;
    if (int r = ReadUserData(reply); r != 0) return r;
    if (RequireSlots(session_, reply, kClicheLines, operation) != 0) return kResultFailed;
    std::string text;
    for (size_t line = 0; line < kClicheLines; ++line) {
        text += LeftAligned(FromPrinterCodePage(Slot(reply, line)), width);
    }
    *cliche = text;
    return 0;
}

int OwnerQueries::GetUserCliche(std::string* cliche) {
    return ClicheLines("GetUserCliche", cliche, kClicheWidth);
}

int OwnerQueries::GetUserClicheWide(std::string* cliche) {
    return ClicheLines("GetUserClicheWide", cliche, kClicheWideWidth);
}

int OwnerQueries::OneField(const char* operation, const std::string* output, int32_t index,
                           const DkrEcfSource& dkrEcf, std::string& field) {
    if (RequireOutputs(session_, {output}) != 0) return kResultFailed;
    // The second command set answers the whole text, already in the host's code page.
    if (!session_.connection.UsesNativeProtocol())
        return session_.connection.DkrEcfGetData(dkrEcf.index, dkrEcf.selector, field);
    CommandParams params;
    CommandReply reply;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, index, params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, 1, operation) != 0) return kResultFailed;
    field = Slot(reply, 0);
    return 0;
}

int OwnerQueries::GetCurrencySymbol(std::string* symbol) {
    std::string field;
    if (int r =
            OneField("GetCurrencySymbol", symbol, cat::kNativeCurrencySymbol, {15, "11"}, field);
        r != 0)
        return r;
    *symbol = RightAligned(field, 4);
    return 0;
}

int OwnerQueries::GetIssDiscount(std::string* setting) {
    std::string field;
    if (int r = OneField("GetIssDiscount", setting, cat::kNativeIssDiscount, {99, "16"}, field);
        r != 0)
        return r;
    *setting = RightAligned(field, 1);
    return 0;
}

int OwnerQueries::GetCharsPerLine(std::string* chars) {
    std::string field;
    if (int r = OneField("GetCharsPerLine", chars, cat::kNativeCharsPerLine, {99, "05"}, field);
        r != 0)
        return r;
    *chars = Format("%03d", static_cast<int>(DecimalValue(field)));
    return 0;
}

int OwnerQueries::GetOperator(std::string* name) {
    std::string field;
    if (int r = OneField("GetOperator", name, cat::kNativeOperator, {99, "17"}, field); r != 0)
        return r;
    if (session_.connection.UsesNativeProtocol()) field = FromPrinterCodePage(field);
    *name = field.substr(0, kOperatorWidth);
    return 0;
}

int OwnerQueries::GetCommandLog(std::string* log, std::string* length) {
    if (RequireOutputs(session_, {log}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // The log text and its length; cut to what the native answer carries at most.
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "14", answer); r != 0) return r;
        const std::vector<std::string> fields = core::SeparatedFields(answer + "|", '|');
        if (fields.size() < 2) return ReplyOutOfShape(session_, "GetCommandLog");
        *log = fields[0].substr(0, kCommandLogChars);
        if (length != nullptr) *length = fields[1].substr(0, kCommandLogLengthChars);
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeCommandLog, params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, 2, "GetCommandLog") != 0) return kResultFailed;
    *log = Slot(reply, 0);
    if (length != nullptr) *length = Slot(reply, 1);
    return 0;
}

int OwnerQueries::GetPaperCutStatus(int* enabled) {
    if (RequireOutputs(session_, {enabled}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "20", answer); r != 0) return r;
        *enabled = !answer.empty() && answer[0] == 'S' ? 1 : 0;
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    reply.flag = kFlagNotAnswered;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativePaperCutState,
                                   params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (reply.flag == kFlagNotAnswered) return ReplyOutOfShape(session_, "GetPaperCutStatus");
    *enabled = reply.flag != 0 ? 1 : 0;
    return 0;
}

int OwnerQueries::GetOperatingTimes(std::string* times) {
    if (RequireOutputs(session_, {times}) != 0) return kResultFailed;
    CommandParams params;
    CommandReply reply;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeOperatingTimes,
                                   params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, 2, "GetOperatingTimes") != 0) return kResultFailed;
    *times = Slot(reply, 0) + Slot(reply, 1);
    return 0;
}

// The key block's outcome stays out of the last-error record, as the printer's answer to it is
// no fiscal result; a refusal is still a failure of the call.
int OwnerQueries::GetDsKey(std::string* keyText) {
    if (RequireOutputs(session_, {keyText}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfBranchMissing(session_, "GetDsKey");
    CommandParams params;
    CommandReply reply;
    const int r = RunNativeCommandUnrecorded(session_, cat::kNativeQueryGroup, cat::kNativeKeyBlock,
                                             params, reply);
    if (r != 0 || reply.returnCode != 0) return kResultFailed;
    if (RequireSlots(session_, reply, 1, "GetDsKey") != 0) return kResultFailed;
    std::string signedText;
    if (SignPrinterBlock(session_, Slot(reply, 0), signedText) != 0) return kResultFailed;
    *keyText = signedText;
    return 0;
}

int OwnerQueries::GetEcfStoreNumber(std::string* numbers) {
    if (RequireOutputs(session_, {numbers}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // Fields 9 and 10 of the user answer: the ECF and the store number.
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "15", answer); r != 0) return r;
        const std::vector<std::string> fields = core::SeparatedFields(answer, '|');
        if (fields.size() < 10) return ReplyOutOfShape(session_, "GetEcfStoreNumber");
        *numbers = RightAligned(fields[8], 3) + RightAligned(fields[9], 4);
        return 0;
    }
    CommandReply reply;
    if (int r = ReadUserData(reply); r != 0) return r;
    if (RequireSlots(session_, reply, kStoreNumberSlot + 1, "GetEcfStoreNumber") != 0)
        return kResultFailed;
    *numbers = RightAligned(Slot(reply, kEcfNumberSlot), 3) +
               RightAligned(Slot(reply, kStoreNumberSlot), 4);
    return 0;
}

int OwnerQueries::GetDecimalPlaces(std::string* decimals) {
    if (RequireOutputs(session_, {decimals}) != 0) return kResultFailed;
    std::string quantity, price;
    if (!session_.connection.UsesNativeProtocol()) {
        // The second set answers each count on its own: quantity, then price.
        if (int r = session_.connection.DkrEcfGetData(15, "13", quantity); r != 0) return r;
        if (int r = session_.connection.DkrEcfGetData(15, "12", price); r != 0) return r;
    } else {
        CommandParams params;
        CommandReply reply;
        const int r = NativeOutcome(RunNativeCommand(session_, cat::kNativeQueryGroup,
                                                     cat::kNativeDecimalPlaces, params, reply),
                                    reply, true);
        if (r != 0) return r;
        if (RequireSlots(session_, reply, 2, "GetDecimalPlaces") != 0) return kResultFailed;
        quantity = Slot(reply, 0);
        price = Slot(reply, 1);
    }
    session::PrinterCaches& c = session_.caches;
    c.decimalPlacesQuantity = quantity.substr(0, kDecimalTextWidth);
    c.decimalPlacesPrice = price.substr(0, kDecimalTextWidth);
    *decimals = Format("%03d%03d", static_cast<int>(DecimalValue(c.decimalPlacesQuantity)),
                       static_cast<int>(DecimalValue(c.decimalPlacesPrice)));
    return 0;
}

int OwnerQueries::GetRoundTruncManufacturing(std::string* rounding, std::string* manufacturing) {
    if (RequireOutputs(session_, {rounding, manufacturing}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // The second command set has no such setting.
        *rounding = "N";
        *manufacturing = "N";
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeRoundTrunc, params, reply);
    if (r != 0 || reply.returnCode != 0) {
        if (r != 0 || reply.returnCode != kCommandNotSupported) return kResultFailed;
        session_.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, 0);
        *rounding = "N";
        *manufacturing = "N";
        return 0;
    }
    if (RequireSlots(session_, reply, 2, "GetRoundTruncManufacturing") != 0) return kResultFailed;
    *rounding = Slot(reply, 0);
    *manufacturing = Slot(reply, 1);
    return 0;
}

// Asked until the printer answers once: an answer lost to a failed exchange would otherwise leave
// every later item sale with no rounding setting at all.
int OwnerQueries::GetRoundTruncManufacturingCached(std::string* rounding,
                                                   std::string* manufacturing) {
    if (RequireOutputs(session_, {rounding, manufacturing}) != 0) return kResultFailed;
    session::PrinterCaches& c = session_.caches;
    if (c.roundTruncAnswered == 0) {
        std::string first, second;
        if (int r = GetRoundTruncManufacturing(&first, &second); r != 0) return r;
        c.roundTruncFirst = first.substr(0, 1);
        c.roundTruncSecond = second.substr(0, 1);
        c.roundTruncAnswered = 1;
    }
    *rounding = c.roundTruncFirst;
    *manufacturing = c.roundTruncSecond;
    return 0;
}

}  // namespace queries
