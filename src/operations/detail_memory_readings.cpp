// The detail-memory readings and the journal report of the last document.

#include "operations/detail_memory_readings.h"

#include <cstdio>
#include <cstring>

#include "core/argument_validator.h"
#include "link/command_catalogue.h"
#include "operations/coupon_lookups.h"
#include "operations/document_steps.h"
#include "platform/staged_file.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
namespace catalogue = printerlink::catalogue;

namespace {

// The date reading's words for a range that has nothing more to give.
constexpr uint16_t kReturnCodeRangeOver = 0x0915;
constexpr uint16_t kReturnCodeRangeInvalid = 0x0703;

constexpr int kArgFirst = 1, kArgLast = 2, kArgFile = 5, kArgBuffer = 6, kArgOffset = 7,
              kArgMore = 8;

// The widest counter bound of a range: a COO or reduction counter of up to nine digits.
constexpr size_t kCounterBoundChars = 9;
constexpr size_t kCooChars = 6;

bool WritesFile(int mode) { return mode == 1 || mode == 3; }
bool WritesBuffer(int mode) { return mode == 2 || mode == 3 || mode == 4 || mode == 6; }

// Every byte as two lower-case hexadecimal digits and a blank.
std::string HexText(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
        text += ' ';
    }
    return text;
}

}  // namespace

int DetailMemoryReadings::ReadDetailMemory(const char* firstCoo, const char* lastCoo, int mode,
                                           int requestType, const DetailMemoryOutput& out) {
    return Read(Form::kByCoo, firstCoo, lastCoo, nullptr, mode, requestType, out);
}

int DetailMemoryReadings::ReadDetailMemoryTagged(const char* firstCoo, const char* lastCoo,
                                                 const char* tag, int mode, int requestType,
                                                 const DetailMemoryOutput& out) {
    return Read(Form::kTagged, firstCoo, lastCoo, tag, mode, requestType, out);
}

int DetailMemoryReadings::ReadDetailMemoryByDate(const char* firstDate, const char* lastDate,
                                                 int mode, int requestType,
                                                 const DetailMemoryOutput& out) {
    return Read(Form::kByDate, firstDate, lastDate, nullptr, mode, requestType, out);
}

int DetailMemoryReadings::ReadDetailMemoryByReductionCounter(const char* firstCrz,
                                                             const char* lastCrz, int mode,
                                                             int requestType,
                                                             const DetailMemoryOutput& out) {
    return Read(Form::kByReductionCounter, firstCrz, lastCrz, nullptr, mode, requestType, out);
}

int DetailMemoryReadings::Variant(Form form, int mode, int requestType, int firmware) const {
    const bool first = requestType == 1;
    if (mode == 1 || mode == 2 || mode == 3) {
        if (form == Form::kByDate && firmware > queries::firmware::kOlderDateReadingLast)
            return first ? 4 : 5;
        return first ? 1 : 3;
    }
    if (mode == 4 && (form == Form::kByCoo || form == Form::kTagged)) return first ? 2 : 3;
    if (mode == 6 && form != Form::kTagged) {
        if (form == Form::kByDate) return first ? 8 : 9;
        return first ? 10 : 12;
    }
    return 0;
}

int DetailMemoryReadings::Read(Form form, const char* first, const char* last, const char* tag,
                               int mode, int requestType, const DetailMemoryOutput& out) {
    session::InterfaceCore& s = session_;
    core::ArgumentValidator& v = s.validator;
    v.Reset();
    std::string firstText, lastText;
    const int rangeCheck =
        form == Form::kByDate ? core::kCheckDate : (core::kCheckPresent | core::kCheckNotEmpty);
    const int fileCheck = core::kCheckPresent | (WritesFile(mode) ? core::kCheckNotEmpty : 0);
    // A range of counters is read as one: digits alone, never sent as the caller wrote it
    // ("abc", "1|00") nor cut to its field.
    const auto counterBound = [&](int argument, const char* text, std::string& bound) {
        return form != Form::kByDate &&
               v.CheckRangeBound(argument, text, kCounterBoundChars, false, bound) != 0;
    };
    if (v.Check(kArgFirst, first, rangeCheck, firstText) ||
        v.Check(kArgLast, last, rangeCheck, lastText) ||
        counterBound(kArgFirst, first, firstText) || counterBound(kArgLast, last, lastText) ||
        v.Check(kArgFile, out.hexFile, fileCheck)) {
        s.Refuse(v.Refused());
        return queries::kResultFailed;
    }
    // The buffer forms write through three pointers the caller must give.
    if (WritesBuffer(mode)) {
        const void* pointers[] = {out.buffer, out.offset, out.more};
        const int numbers[] = {kArgBuffer, kArgOffset, kArgMore};
        for (size_t i = 0; i < 3; ++i) {
            if (pointers[i] == nullptr) {
                s.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, numbers[i]));
                return queries::kResultFailed;
            }
        }
    }

    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(s, "DetailMemoryReadings::Read");
    int firmware = s.connection.state.firmwareNumber;
    if (form == Form::kByDate) {
        if (int r = SessionCouponLookups(s).Firmware(firmware); r != 0) return r;
    }

    // A printed reading (variant 0) is a document of the day; the other forms leave the
    // printer's last document as it was.
    const int32_t variant = Variant(form, mode, requestType, firmware);
    if (variant == 0) FollowPrinterFirst(s);

    // The file is written beside its name and put in its place only once the printer gave the
    // part: no printer, a lost or refused reply or an empty range leave the previous file.
    platform::StagedFile file(WritesFile(mode) ? out.hexFile : std::string());
    if (WritesFile(mode) && !file.Begin()) return queries::kResultFailed;
    if (WritesBuffer(mode)) *out.offset = 0;

    CommandParams params;
    params.variant = variant;
    params.text = {firstText, lastText};
    int32_t index = catalogue::kNativeDetailMemoryReport;
    switch (form) {
        case Form::kByCoo:
            break;
        case Form::kTagged:
            index = catalogue::kNativeTaggedDetailMemory;
            params.text.emplace_back(tag != nullptr ? tag : "");
            break;
        case Form::kByDate:
            index = catalogue::kNativeDetailMemoryByDate;
            break;
        case Form::kByReductionCounter:
            index = catalogue::kNativeDetailMemoryByCrz;
            break;
    }
    CommandReply reply;
    const int run =
        queries::RunNativeCommand(s, catalogue::kNativeReportGroup, index, params, reply);
    const bool coo = form == Form::kByCoo || form == Form::kTagged;
    const bool rangeOver = form == Form::kByDate && (reply.returnCode == kReturnCodeRangeOver ||
                                                     reply.returnCode == kReturnCodeRangeInvalid);
    if (rangeOver && run != 0) {
        // The refusal comes without the part's fields; their absence is no fault of the link, and
        // the printer's words are what the caller needs to see.
        s.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
    } else if (coo ? queries::NativeOutcome(run, reply, false) != 0 : run != 0) {
        return queries::kResultFailed;
    }
    if (rangeOver && out.offset != nullptr) *out.offset = -1;

    const std::string& part = queries::Slot(reply, 1);
    const bool toBuffer = WritesBuffer(mode) || (rangeOver && out.buffer != nullptr);
    // A part larger than the room the caller gave is refused whole, never cut.
    if (toBuffer && part.size() > out.capacity)
        return queries::ReplyOutOfShape(s, "ReadDetailMemory: part larger than the buffer");
    if (WritesFile(mode) && !rangeOver) {
        if (!file.Write(HexText(part)) || !file.Commit()) return queries::kResultFailed;
    }
    if (toBuffer) {
        std::memcpy(out.buffer, part.data(), part.size());
        if (out.more != nullptr) *out.more = reply.flag;
        if (rangeOver) return queries::kResultFailed;
        *out.offset = static_cast<int32_t>(part.size());
    }
    return rangeOver ? queries::kResultFailed : 0;
}

int DetailMemoryReadings::RequestJournalReportOfLastDocument() {
    session::InterfaceCore& s = session_;
    int firmware = 0;
    if (int r = SessionCouponLookups(s).Firmware(firmware); r != 0) return r;
    if (firmware < queries::firmware::kJournalOfLastDocument) return 0;
    std::string build;
    int keyBlockAnswered = 0;
    if (queries::IdentityQueries(s).GetFirmwareBuild(&build, &keyBlockAnswered) != 0)
        return queries::kResultFailed;
    if (keyBlockAnswered == 0) return 0;
    std::string counters;
    if (queries::StatusQueries(s).GetCounters(&counters) != 0 || counters.size() < kCooChars)
        return queries::kResultFailed;
    const std::string coo = counters.substr(0, kCooChars);
    CommandParams params;
    params.variant = 1;
    params.text = {queries::Format("%6.6ld", queries::DecimalValue(coo) - 1), coo};
    CommandReply reply;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeReportGroup,
                                              catalogue::kNativeDetailMemoryReport, params, reply);
    return queries::NativeOutcome(run, reply, false);
}

}  // namespace operations
