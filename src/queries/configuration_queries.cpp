/*
 * Sends the printer's configuration commands other than the table ones. Most public methods first
 * check the caller's texts with TextsPresent, then either refuse a DKR/ECF link through
 * NativeLinkOnly or take that link's own path for paper cut, clock and daylight saving. They then
 * pack the texts into CommandParams and run the command through RunConfiguration, which passes
 * RunNativeCommand's result to NativeOutcome. Texts bound for fixed printer fields go through
 * CutTo or ForPrinter first. After the printer accepts a change, the session cache or
 * configuration key that mirrors that setting is reset or saved, so later reads either ask the
 * printer again or follow its new state.
 */
#include "queries/configuration_queries.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/argument_validator.h"
#include "core/config_store.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/dkr_ecf_data.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// The second command set's clock answer: character 15 is 'V' while daylight saving is on.
constexpr size_t kDkrEcfDaylightAt = 14;
// Firmware from which the logo takes the newer kinds.
constexpr int kLogoKindsFirmware = 300;
// The firmware range of the post-command work-around.
constexpr int kWorkAroundFirstFirmware = 300;
constexpr int kWorkAroundLastFirmware = 310;
// StatusText: the third hexadecimal digit of the fiscal status word.
constexpr size_t kStatusTextFiscalDigit = 14;

// Header-line width used by ConfigureUserTexts on a generation-3 printer; kUserTextWidth below is
// the width on any other generation.
constexpr size_t kUserTextWidthGeneration3 = 56;
// The owner data's sixth and seventh texts are the caller's fifth and sixth arguments.
constexpr int kCallersFifthText = 5;
constexpr size_t kUserTextWidth = 40;
// Longest signing key SetDsKeyWithReply passes on; a longer key is cut to this many characters,
// not refused.
constexpr size_t kKeyWidth = 520;
// Longest bitmap text ConfigureLogoBitmap sends; anything beyond it is dropped before sending,
// whatever count says.
constexpr size_t kBitmapWidth = 1441;

// Turns a null pointer into an empty text, so CutTo and the text packs below never read through
// null.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Keeps at most width characters. A shorter text passes whole and a null one comes back empty,
// e.g. "ABCDE" with width 3 gives "ABC".
std::string CutTo(const char* text, size_t width) {
    const std::string_view view(OrEmpty(text));
    return std::string(view.substr(0, std::min(view.size(), width)));
}

// The reply's slots written in the widths of the answer's fields.
void WriteReplyFields(const CommandReply& reply, std::initializer_list<std::string*> outputs,
                      std::initializer_list<size_t> widths) {
    // Walks outputs and widths in step: the i-th output gets reply slot i right-aligned to the
    // i-th width. A null output skips its slot but still advances both counters, so the outputs
    // after it keep their own slot numbers. The widths list must be at least as long as the
    // outputs list.
    size_t i = 0;
    auto width = widths.begin();
    for (std::string* out : outputs) {
        if (out != nullptr) *out = RightAligned(Slot(reply, i), *width);
        ++i;
        ++width;
    }
}

}  // namespace

// The reply is filled for the callers that read its slots afterwards (SetDsKeyWithReply,
// ConfirmFiscalizationWithReply). Every configuration command in this file passes the same false
// to NativeOutcome.
int ConfigurationQueries::RunConfiguration(int index, const CommandParams& params,
                                           CommandReply& reply) {
    return NativeOutcome(
        RunNativeCommand(session_, cat::kNativeConfigurationGroup, index, params, reply), reply,
        false);
}

// Overload for commands whose answer fields nobody reads: the reply is local and dropped on
// return.
int ConfigurationQueries::RunConfiguration(int index, const CommandParams& params) {
    CommandReply reply;
    return RunConfiguration(index, params, reply);
}

bool ConfigurationQueries::TextsPresent(std::initializer_list<const char*> texts,
                                        int firstArgument) {
    session::InterfaceCore& s = session_;
    // The validator is reset before the first check. The first missing text ends the loop, so only
    // that argument's refusal is stored, e.g. texts {a, null, null} from firstArgument 1 refuse
    // argument 2.
    s.validator.Reset();
    int number = firstArgument;
    for (const char* text : texts) {
        if (s.validator.Check(number, text, core::kCheckPresent) != 0) {
            s.Refuse(s.validator.Refused());
            return false;
        }
        // Counts argument positions, not list indices, so a caller can start the numbering past
        // arguments that are not texts.
        ++number;
    }
    return true;
}

bool ConfigurationQueries::NumberTexts(std::initializer_list<const char*> texts,
                                       std::vector<std::string>& digits) {
    // Numbering always starts at argument 1 here, so these calls only take texts that are the
    // caller's leading arguments.
    int number = 1;
    for (const char* text : texts) {
        // The parsed value is thrown away; the call only enforces that the text is a number
        // fitting int32. What is sent is the text's leading digits.
        int32_t unused = 0;
        if (ReadCallerNumber(session_, number++, text, INT32_MAX, unused) != 0) return false;
        digits.emplace_back(core::LeadingDecimalDigits(text));
    }
    return true;
}

int ConfigurationQueries::NativeLinkOnly(const char* operation) {
    if (session_.connection.UsesNativeProtocol()) return 0;
    return DkrEcfBranchMissing(session_, operation);
}

void ConfigurationQueries::ForgetUserData() { session_.caches.replies.userData.filled = false; }

int ConfigurationQueries::EnsureFirmwareNumber() {
    // -1 marks a firmware number not yet read. Once it has been read, later calls need no exchange
    // with the printer.
    if (session_.connection.state.firmwareNumber != -1) return 0;
    return IdentityQueries(session_).ReadFirmwareNumber();
}

// Returns a converted copy; the caller's text is left unchanged.
std::string ConfigurationQueries::ForPrinter(const char* text, size_t width) {
    std::string cut = CutTo(text, width);
    session_.codePage.Translate(cut);
    return cut;
}

// ---- settings -----------------------------------------------------------------------------

int ConfigurationQueries::ConfigureLineSpacing(const char* value, int preset) {
    // Presence is checked before the link kind, so a missing value is reported as an argument
    // error even on a DKR/ECF link. The other setters follow the same order.
    if (!TextsPresent({value})) return kResultFailed;
    if (int r = NativeLinkOnly("ConfigureLineSpacing"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({value}, params.text)) return kResultFailed;
    // Any preset other than 1 sends variant 0.
    params.variant = preset == 1 ? 1 : 0;
    return RunConfiguration(cat::kNativeLineSpacing, params);
}

int ConfigurationQueries::SetDocumentSpacing(const char* value) {
    if (!TextsPresent({value})) return kResultFailed;
    if (int r = NativeLinkOnly("SetDocumentSpacing"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({value}, params.text)) return kResultFailed;
    return RunConfiguration(cat::kConfigDocumentSpacing, params);
}

int ConfigurationQueries::ConfigureUserTexts(const char* t1, const char* t2, const char* t3,
                                             const char* t4, const char* t5, const char* t6,
                                             const char* t7) {
    // Two checks are needed because t5 is not a caller argument. t1..t4 are checked as arguments
    // 1..4, and t6 and t7 as 5 and 6. t5 itself is never checked and may be null.
    if (!TextsPresent({t1, t2, t3, t4}) || !TextsPresent({t6, t7}, kCallersFifthText))
        return kResultFailed;
    if (int r = NativeLinkOnly("ConfigureUserTexts"); r != 0) return r;
    // A generation-3 printer takes 56 characters per header line, so a 60-character line loses its
    // last 4 there. Any other generation takes 40.
    const size_t width = IdentityQueries(session_).GetFiscalGeneration() == 3
                             ? kUserTextWidthGeneration3
                             : kUserTextWidth;
    CommandParams params;
    // Only the four header lines are cut and converted to the code page. t5, t6 and t7 are sent as
    // given, with a null t5 read as empty.
    params.text = {ForPrinter(t1, width),
                   ForPrinter(t2, width),
                   ForPrinter(t3, width),
                   ForPrinter(t4, width),
                   OrEmpty(t5),
                   t6,
                   t7};
    const int r = RunConfiguration(cat::kConfigUserTexts, params);
    // The owner data is kept for ten seconds: once it changed, the next read asks the printer.
    if (r == 0) ForgetUserData();
    return r;
}

int ConfigurationQueries::ConfigureLogoBitmap(const char* bitmap, int count, const char* text) {
    session::InterfaceCore& s = session_;
    s.validator.Reset();
    // Argument 2 is the int count, so only the texts at positions 1 and 3 are checked for
    // presence.
    if (s.validator.Check(1, bitmap, core::kCheckPresent) != 0 ||
        s.validator.Check(3, text, core::kCheckPresent) != 0) {
        s.Refuse(s.validator.Refused());
        return kResultFailed;
    }
    if (int r = NativeLinkOnly("ConfigureLogoBitmap"); r != 0) return r;
    CommandParams params;
    // A negative count is sent as 0. The count is not compared with the bitmap's length: a count
    // of 5 with a 1500-character bitmap still sends the first 1441 characters and "5".
    params.text = {CutTo(bitmap, kBitmapWidth), std::to_string(std::max(count, 0)), text};
    return RunConfiguration(cat::kConfigLogo, params);
}

// Any non-zero on becomes mode 1, the older single kind on every firmware.
int ConfigurationQueries::EnableLogo(int on) { return EnableLogoMode(on != 0 ? 1 : 0); }

int ConfigurationQueries::EnableLogoMode(int mode) {
    if (int r = NativeLinkOnly("EnableLogoMode"); r != 0) return r;
    CommandParams params;
    // Mode 0 sends the default variant and needs no firmware read.
    if (mode != 0) {
        if (int r = EnsureFirmwareNumber(); r != 0) return r;
        // Below firmware 300 every non-zero mode sends variant 1. From 300 on, mode 1 sends 3 and
        // any other non-zero mode sends 5, e.g. mode 2 on firmware 305 sends 5.
        if (session_.connection.state.firmwareNumber < kLogoKindsFirmware)
            params.variant = 1;
        else
            params.variant = mode == 1 ? 3 : 5;
    }
    return RunConfiguration(cat::kConfigLogoPrinting, params);
}

int ConfigurationQueries::SetCurrencySymbol(const char* symbol) {
    if (!TextsPresent({symbol})) return kResultFailed;
    if (int r = NativeLinkOnly("SetCurrencySymbol"); r != 0) return r;
    CommandParams params;
    params.text = {symbol};
    return RunConfiguration(cat::kConfigCurrencySymbol, params);
}

int ConfigurationQueries::SetDecimalPlaces(const char* quantity, const char* price) {
    if (!TextsPresent({quantity, price})) return kResultFailed;
    if (int r = NativeLinkOnly("SetDecimalPlaces"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({quantity, price}, params.text)) return kResultFailed;
    const int r = RunConfiguration(cat::kConfigDecimalPlaces, params);
    // The coupon reads the decimal places once; after a change they are read again.
    if (r == 0) session_.caches.decimalPlacesRead = 0;
    return r;
}

int ConfigurationQueries::SetRoundTruncManufacturing(const char* roundTrunc,
                                                     const char* manufacturing) {
    if (!TextsPresent({roundTrunc, manufacturing})) return kResultFailed;
    if (int r = NativeLinkOnly("SetRoundTruncManufacturing"); r != 0) return r;
    CommandParams params;
    // Only the first character decides: a text starting with 'T' gives variant 0 and anything else
    // gives 1. Both texts are still sent whole.
    params.variant = roundTrunc[0] == 'T' ? 0 : 1;
    params.text = {roundTrunc, manufacturing};
    const int r = RunConfiguration(cat::kConfigRoundTrunc, params);
    // The cached answer is cleared only after the printer accepted, so a refused change keeps it.
    if (r == 0) session_.caches.roundTruncAnswered = 0;
    return r;
}

int ConfigurationQueries::SetPaperCut(int on) {
    // On a DKR/ECF link this goes through DkrEcfData::GetDataPair instead of being refused. The
    // answer text is discarded and that call's result is returned unchanged.
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        return DkrEcfData(session_).GetDataPair(34, on != 0 ? 1 : 0, answer);
    }
    CommandParams params;
    params.variant = on != 0 ? 1 : 0;
    return RunConfiguration(cat::kConfigPaperCut, params);
}

int ConfigurationQueries::SetIssDiscount(int value) {
    if (int r = NativeLinkOnly("SetIssDiscount"); r != 0) return r;
    CommandParams params;
    // Only a value of exactly 1 turns it on; 2 or -1 send 0.
    params.variant = value == 1 ? 1 : 0;
    return RunConfiguration(cat::kConfigIssDiscount, params);
}

int ConfigurationQueries::SetPrinterBaudRate(const char* speed) {
    struct SpeedKind {
        std::string_view speed;
        int kind;
    };
    // Maps each accepted speed text to the kind the command sends. The order is not by speed:
    // "57600" is kind 3 and "9600" is 2. A match must be exact, so "9600 " with a trailing blank
    // fails.
    static constexpr SpeedKind kSpeeds[] = {
        {"38400", 0}, {"19200", 1}, {"9600", 2}, {"57600", 3}, {"115200", 4}};
    const std::string_view text(OrEmpty(speed));
    const auto it = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                 [text](const SpeedKind& s) { return s.speed == text; });
    // For null, the lookup above ran on an empty view and matched nothing. Null still gets the
    // missing-argument refusal rather than the bad-number one, because it is tested first.
    if (speed == nullptr) {
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, 1));
        return kResultFailed;
    }
    if (it == std::end(kSpeeds)) {
        session_.Refuse(core::Refusal::Explained(
            core::kArgumentBadNumber * 256 + 1, 1,
            "not a speed the printer takes (9600, 19200, 38400, 57600 or 115200)"));
        return kResultFailed;
    }
    // Both argument checks come before the link check, so a bad speed is refused on either link
    // kind.
    if (int r = NativeLinkOnly("SetPrinterBaudRate"); r != 0) return r;
    CommandParams params;
    params.variant = it->kind;
    return RunConfiguration(cat::kConfigSerialSpeed, params);
}

int ConfigurationQueries::SetDsKey(const char* key) {
    return SetDsKeyWithReply(key, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int ConfigurationQueries::SetDsKeyWithReply(const char* key, std::string* o1, std::string* o2,
                                            std::string* o3, std::string* o4, std::string* o5) {
    if (!TextsPresent({key})) return kResultFailed;
    if (int r = NativeLinkOnly("SetDsKeyWithReply"); r != 0) return r;
    CommandParams params;
    params.text = {CutTo(key, kKeyWidth)};
    CommandReply reply;
    const int r = RunConfiguration(cat::kConfigSetKey, params, reply);
    if (r != 0) return r;
    // The outputs are filled only on a generation-3 printer whose first reply slot is not empty.
    // Any other success leaves all five outputs as they were.
    if (IdentityQueries(session_).GetFiscalGeneration() == 3 && !Slot(reply, 0).empty())
        WriteReplyFields(reply, {o1, o2, o3, o4, o5}, {32, 20, 20, 10, 8});
    return 0;
}

// A missing key is refused on every generation: the printer would take the empty field as one.
int ConfigurationQueries::EnableDsKey(const char* key) {
    if (!TextsPresent({key})) return kResultFailed;
    if (int r = NativeLinkOnly("EnableDsKey"); r != 0) return r;
    CommandParams params;
    params.text = {key};
    return RunConfiguration(cat::kConfigEnableKey, params);
}

int ConfigurationQueries::StartNewJournalMemory() {
    if (int r = NativeLinkOnly("StartNewJournalMemory"); r != 0) return r;
    return RunConfiguration(cat::kConfigNewDetailMemory, CommandParams{});
}

int ConfigurationQueries::ConfirmFiscalization() {
    return ConfirmFiscalizationWithReply(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int ConfigurationQueries::ConfirmFiscalizationWithReply(std::string* o1, std::string* o2,
                                                        std::string* o3, std::string* o4,
                                                        std::string* o5, std::string* o6) {
    if (int r = NativeLinkOnly("ConfirmFiscalizationWithReply"); r != 0) return r;
    CommandReply reply;
    const int r = RunConfiguration(cat::kConfigConfirmFiscalization, CommandParams{}, reply);
    if (r != 0) return r;
    // On success every non-null output is written, whatever the generation, unlike in
    // SetDsKeyWithReply.
    WriteReplyFields(reply, {o1, o2, o3, o4, o5, o6}, {32, 20, 20, 10, 8, 8});
    return 0;
}

int ConfigurationQueries::SetFiscalizationData(const char* t1, const char* t2, const char* t3,
                                               const char* t4, const char* t5, const char* t6) {
    if (!TextsPresent({t1, t2, t3, t4, t5, t6})) return kResultFailed;
    if (int r = NativeLinkOnly("SetFiscalizationData"); r != 0) return r;
    CommandParams params;
    params.text = {t1, t2, t3, t4, t5, t6};
    return RunConfiguration(cat::kConfigFiscalizationData, params);
}

int ConfigurationQueries::SetFiscalizationDataByGeneration(const char* t1, const char* t2,
                                                           const char* t3, const char* t4,
                                                           const char* t5, const char* t6) {
    // t4 is not checked here. The fourth entry keeps t5 and t6 counted as arguments 5 and 6, and a
    // null t4 is sent as empty.
    if (!TextsPresent({t1, t2, t3, "", t5, t6})) return kResultFailed;
    if (int r = NativeLinkOnly("SetFiscalizationDataByGeneration"); r != 0) return r;
    CommandParams params;
    // Same command as SetFiscalizationData, but variant 1 on a generation-3 printer and 0 on any
    // other.
    params.variant = IdentityQueries(session_).GetFiscalGeneration() == 3 ? 1 : 0;
    params.text = {t1, t2, t3, OrEmpty(t4), t5, t6};
    return RunConfiguration(cat::kConfigFiscalizationData, params);
}

int ConfigurationQueries::EnableFiscalization(const char* text) {
    if (!TextsPresent({text})) return kResultFailed;
    if (int r = NativeLinkOnly("EnableFiscalization"); r != 0) return r;
    CommandParams params;
    params.text = {text};
    return RunConfiguration(cat::kConfigEnableFiscalization, params);
}

int ConfigurationQueries::AddMunicipalRegistration(const char* registration) {
    if (!TextsPresent({registration})) return kResultFailed;
    if (int r = NativeLinkOnly("AddMunicipalRegistration"); r != 0) return r;
    CommandParams params;
    params.text = {registration};
    const int r = RunConfiguration(cat::kConfigMunicipalRegistration, params);
    // Drops the kept owner-data reply as ConfigureUserTexts does, so the next read of that data
    // goes to the printer.
    if (r == 0) ForgetUserData();
    return r;
}

// ---- clock, daylight saving, automatic reduction Z -------------------------------------------

int ConfigurationQueries::SetClock(const char* date, const char* time, int flag) {
    if (!TextsPresent({date, time})) return kResultFailed;
    // The second command set sets its clock with its own command (65).
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfConfiguration(session_).ConfigureClock(date, time, flag != 0 ? "1" : "0");
    CommandParams params;
    params.variant = flag != 0 ? 1 : 0;
    params.text = {date, time};
    return RunConfiguration(cat::kConfigSetClock, params);
}

int ConfigurationQueries::GetDaylightSavingMode(int* mode) {
    session::InterfaceCore& s = session_;
    // A null mode pointer is refused before any exchange.
    if (RequireOutputs(s, {mode}) != 0) return kResultFailed;
    if (!s.connection.UsesNativeProtocol()) {
        // The clock's answer: DDMMYYYY HHMMSS, then 'V' while daylight saving is on.
        std::string clock;
        if (int r = s.connection.DkrEcfGetData(9, "0", clock); r != 0) return r;
        *mode = clock.size() > kDkrEcfDaylightAt && clock[kDkrEcfDaylightAt] == 'V' ? 1 : 0;
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    const int r = NativeOutcome(
        RunNativeCommand(s, cat::kNativeQueryGroup, cat::kNativeDaylightSavingState, params, reply),
        reply, false);
    if (r != 0) return r;
    *mode = reply.flag;
    return 0;
}

int ConfigurationQueries::ToggleDaylightSaving() {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol()) {
        int mode = 0;
        // The current mode is read first because this branch sends the mode wanted rather than a
        // toggle, so the opposite of the printer's current mode is sent.
        if (int r = GetDaylightSavingMode(&mode); r != 0) return r;
        if (int r = DkrEcfConfiguration(s).ConfigureDaylightSaving(mode != 0 ? 0 : 1); r != 0)
            return r;
        // As on the native set, the key follows the printer's new mode.
        s.config.HorariodeVerao = mode != 0 ? 0 : 1;
        s.configStore.SaveKey(s.config, core::kConfigKeyHorariodeVerao);
        return 0;
    }
    // The firmware number is read before the toggle because the layout sync after it needs that
    // number.
    if (int r = EnsureFirmwareNumber(); r != 0) return r;
    // Any non-zero result becomes kResultFailed, and then neither the layout sync nor the key
    // update runs.
    if (RunConfiguration(cat::kConfigToggleDaylightSaving, CommandParams{}) != 0)
        return kResultFailed;
    s.detailTapeKeeper.SyncLayout(s.connection.state.firmwareNumber);
    int mode = 0;
    // If the read-back fails after a successful toggle, 0 is still returned and the saved key
    // keeps its old value.
    if (GetDaylightSavingMode(&mode) == 0) {
        s.config.HorariodeVerao = mode;
        s.configStore.SaveKey(s.config, core::kConfigKeyHorariodeVerao);
    }
    return 0;
}

int ConfigurationQueries::ArmPostCommandDumpReset() {
    return session_.connection.ArmPostCommandDumpReset();
}

int ConfigurationQueries::GetAutoReductionZMode(int* mode) {
    if (RequireOutputs(session_, {mode}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        *mode = 0;
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    const int r = NativeOutcome(RunNativeCommand(session_, cat::kNativeQueryGroup,
                                                 cat::kNativeAutoReductionZState, params, reply),
                                reply, false);
    if (r != 0) return r;
    *mode = reply.flag;
    return 0;
}

// A printer of the second command set has no automatic reduction Z to set: the native command
// would only be refused there.
int ConfigurationQueries::ConfigureAutoReductionZ(int on) {
    session::InterfaceCore& s = session_;
    if (int r = NativeLinkOnly("ConfigureAutoReductionZ"); r != 0) return r;
    // The day-opening check runs before sending on every firmware, unlike RunTableCommand, which
    // runs it only below firmware 300.
    s.detailTapeKeeper.CheckAtDayOpening();
    CommandParams params;
    // A flag: any value but 0 is on, as the entry point takes it.
    params.variant = on != 0 ? 1 : 0;
    CommandReply reply;
    const int r = NativeOutcome(
        RunNativeCommand(s, cat::kNativeReportGroup, cat::kNativeAutoReductionZ, params, reply),
        reply, false);
    if (r != 0) return r;
    // Stored from params.variant, so the key holds 0 or 1 even when the caller passed e.g. 7. It
    // is saved only after the printer accepted.
    s.config.RZ_Automatica = static_cast<uint8_t>(params.variant);
    s.configStore.SaveKey(s.config, core::kConfigKeyRZ_Automatica);
    return 0;
}

}  // namespace queries
