/*
 * Checks each report's arguments before anything is sent and refuses a bad one through the
 * session. It then sends one DKR/ECF command per report. RunReport handles replies that come in
 * several blocks: the first request carries newCommand 1, and while the printer answers more as
 * 'S' it asks again with newCommand 0, appending each block's data and converting the whole text
 * from the printer's code page once at the end. ReductionZ sends a single command and keeps only
 * its first reply slot. The drawer, paper cut and reading interruption go through RunControl in
 * the printer-control group with empty parameters. Every failure gives kResultFailed.
 */
#include "operations/dkr_ecf_reports.h"

#include "core/argument_validator.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {
namespace {

namespace cat = printerlink::catalogue;
using printerlink::DkrEcfParams;
using printerlink::DkrEcfReply;
using queries::kResultFailed;

// Records the missing-argument word for the caller's argument number and returns the failure
// result, so callers can return this call directly.
int MissingArgument(session::InterfaceCore& session, int argument) {
    session.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, argument), kResultFailed);
    return kResultFailed;
}

// A number past the few values its field takes (0 to `last`): refused before anything is sent.
bool Refused(session::InterfaceCore& session, int argument, int value, int last) {
    // For example, with last 1 the values 0 and 1 pass, while 2 or -1 get the bad-number word that
    // names `argument`.
    if (value >= 0 && value <= last) return false;
    session.Refuse(core::Refusal::OfArgument(core::kArgumentBadNumber, argument), kResultFailed);
    return true;
}

// A date DDMMYYYY or a counter of up to nine digits.
constexpr std::size_t kRangeBoundChars = 9;

// The bounds of a report's range (arguments `at` and `at` + 1) as they go to the printer: digits
// alone, or the call is refused with nothing sent ("1|00" would split the field on the wire).
int ReadRange(session::InterfaceCore& session, int at, const char* from, const char* to,
              std::string& first, std::string& last) {
    core::ArgumentValidator& v = session.validator;
    // The second bound is checked only when the first passed (the && stops early), so the refusal
    // taken from v.Refused() belongs to the first bound that failed.
    v.Reset();
    if (v.CheckRangeBound(at, from, kRangeBoundChars, false, first) == 0 &&
        v.CheckRangeBound(at + 1, to, kRangeBoundChars, false, last) == 0)
        return 0;
    session.Refuse(v.Refused(), kResultFailed);
    return kResultFailed;
}

}  // namespace

// `texts` is taken by value and moved into the parameters.
int DkrEcfReports::RunReport(int index, std::vector<std::string> texts, int context,
                             std::string* out) {
    DkrEcfParams params;
    params.text = std::move(texts);
    params.newCommand = 1;
    std::string gathered;
    for (;;) {
        DkrEcfReply reply;
        const int r = queries::RunDkrEcfCommand(session_, cat::kDkrEcfReportGroup, index, params,
                                                reply, context);
        // A failed run or a nonzero printer return code ends the report; text gathered from
        // earlier blocks is dropped and out is left untouched.
        if (r != 0 || reply.returnCode != 0) return kResultFailed;
        // Without out only the first block is requested, and no follow-up request is sent.
        if (out == nullptr) return 0;
        gathered.append(reply.data, 0, static_cast<size_t>(reply.dataLength));
        // Only 'S' asks for another block; the next request has newCommand 0, so the printer
        // continues the same report instead of starting it again.
        if (reply.more != 'S') break;
        params.newCommand = 0;
    }
    *out = queries::FromPrinterCodePage(std::move(gathered));
    return 0;
}

int DkrEcfReports::ReadingX(int mode, std::string* out) {
    if (Refused(session_, 1, mode, 1)) return kResultFailed;
    // Mode 0 passes nullptr, so RunReport returns after the first reply and leaves out as it was.
    return RunReport(cat::kDkrEcfReadingX, {std::to_string(mode)},
                     printerlink::kDkrEcfContextReadingX, mode == 1 ? out : nullptr);
}

int DkrEcfReports::ReductionZ(const char* date, const char* time, int mode, std::string* out) {
    if (date == nullptr) return MissingArgument(session_, 1);
    if (time == nullptr) return MissingArgument(session_, 2);
    if (Refused(session_, 3, mode, 1)) return kResultFailed;
    DkrEcfParams params;
    params.text = {date, time, std::to_string(mode)};
    DkrEcfReply reply;
    const int r =
        queries::RunDkrEcfCommand(session_, cat::kDkrEcfReportGroup, cat::kDkrEcfReductionZ, params,
                                  reply, printerlink::kDkrEcfContextReductionZ);
    if (r != 0 || reply.returnCode != 0) return kResultFailed;
    // An empty slot list gives an empty string rather than leaving out unchanged.
    if (out != nullptr) *out = reply.slots.empty() ? std::string() : reply.slots[0];
    return 0;
}

int DkrEcfReports::FiscalMemoryReport(int output, int kind, int format, const char* from,
                                      const char* to, std::string* out, int kindArgument) {
    // The output choice stands before the kind, the format and the range after it.
    if ((kindArgument > 1 && Refused(session_, kindArgument - 1, output, 1)) ||
        Refused(session_, kindArgument, kind, 2) || Refused(session_, kindArgument + 1, format, 2))
        return kResultFailed;
    // The range takes arguments kindArgument+2 and +3. For example, kindArgument 2 gives output 1,
    // kind 2, format 3, from 4 and to 5; kindArgument 1 skips the output check.
    std::string first, last;
    if (int r = ReadRange(session_, kindArgument + 2, from, to, first, last); r != 0) return r;
    return RunReport(
        cat::kDkrEcfFiscalMemoryReport,
        {std::to_string(output), std::to_string(kind), std::to_string(format), first, last},
        printerlink::kDkrEcfContextFiscalMemoryReport, output == 1 ? out : nullptr);
}

int DkrEcfReports::PrintRtdReductionReport(const char* text) {
    if (text == nullptr) return MissingArgument(session_, 1);
    // The text is sent as given; only a null is refused here.
    return RunReport(cat::kDkrEcfTransferReport, {text}, printerlink::kDkrEcfContextOther, nullptr);
}

int DkrEcfReports::ReprintDetailMemory(int kind, const char* from, const char* to) {
    // The kind is argument 1 (0 to 2), and the range bounds are arguments 2 and 3.
    if (Refused(session_, 1, kind, 2)) return kResultFailed;
    std::string first, last;
    if (int r = ReadRange(session_, 2, from, to, first, last); r != 0) return r;
    return RunReport(cat::kDkrEcfDetailReprint, {std::to_string(kind), first, last},
                     printerlink::kDkrEcfContextOther, nullptr);
}

int DkrEcfReports::RunControl(int index) {
    DkrEcfParams params;
    DkrEcfReply reply;
    // No context is passed, so RunDkrEcfCommand's default applies.
    const int r =
        queries::RunDkrEcfCommand(session_, cat::kDkrEcfPrinterControlGroup, index, params, reply);
    return r != 0 || reply.returnCode != 0 ? kResultFailed : 0;
}

int DkrEcfReports::OpenCashDrawer() { return RunControl(cat::kDkrEcfOpenDrawer); }
int DkrEcfReports::CutPaper() { return RunControl(cat::kDkrEcfCutPaper); }
int DkrEcfReports::InterruptReading() { return RunControl(cat::kDkrEcfInterruptReading); }

}  // namespace operations
