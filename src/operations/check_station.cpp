// The document station, authentication, check printing from "poscheque.dat" and the cash drawer.

#include "operations/check_station.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/dkr_ecf_reports.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace operations {

namespace catalogue = printerlink::catalogue;
using printerlink::CommandReply;

namespace {

// RequireSlipModel compares a model name with this prefix over the prefix's length. Any other
// model is refused with kReturnCodeWrongModel.
constexpr std::string_view kSlipModelPrefix = "QX-R5000";
// The drawer of this model and firmware needs a while after its kick.
constexpr std::string_view kSlowDrawerModel = "QX-R5000 LMII";
// On that model, firmware numbers below 300 get the pause after the drawer kick; from 300 on,
// there is no pause.
constexpr int kSlowDrawerFirmwareBelow = 300;
constexpr uint32_t kSlowDrawerPauseMs = 3000;

// Below this firmware, PrintCheck refuses while the low nibble of the fiscal status in StatusText
// is not '0'.
constexpr int kCheckGateFirmwareBelow = 279;
// Below this firmware, ReadCheckMicr polls the status until the MICR bits read ready. From it on,
// the start command's return code decides instead.
constexpr int kMicrPollFirmwareBelow = 244;
// From this firmware on, a paper preparation the printer refuses is followed by selecting station
// 1.
constexpr int kPrepareRetryFirmwareFrom = 244;

// WaitWhileBusy keeps polling while this bit of printerStatus is set.
constexpr uint16_t kBusyBit = 0x80;
// The read counts as ready when bits 6..4 of printerStatus read 011: bits 5 and 4 set, bit 6
// clear.
constexpr uint16_t kMicrReadyMask = 0x70;
constexpr uint16_t kMicrReady = 0x30;
// The longest time, in ms, of both the busy poll and the MICR poll.
constexpr uint32_t kBusyTimeoutMs = 10000;
// A pause before and after the busy poll, used only by the authentications that wait.
constexpr uint32_t kAuthenticationPauseMs = 2000;
// Between two polls of the station: the printer is asked about ten times a second, not flooded.
constexpr uint32_t kPollPauseMs = 100;

// StatusText characters (0-based): bits 7..4 of the printer status, bits 3..0 of the fiscal status.
constexpr size_t kPrinterHighNibble = 10;
constexpr size_t kFiscalLowNibble = 15;
// A '6' as the printer's high nibble marks a document held in the station; SettleStation releases
// it when asked.
constexpr char kHeldDocument = '6';

// The widths that texts are cut to before their code-page translation.
constexpr size_t kAuthenticationChars = 50;
constexpr size_t kCurrencyChars = 20;
constexpr size_t kPayeeChars = 59;
constexpr size_t kCityChars = 30;
constexpr size_t kDateChars = 56;
constexpr size_t kExtraChars = 56;
constexpr size_t kTextLineChars = 40;

constexpr const char* kLayoutFileName = "poscheque.dat";
constexpr size_t kLayoutLineChars = 1000;
// The line logged when no candidate layout file opens.
constexpr const char* kLayoutMissingLine = "ERRO: O arquivo poscheque.dat n\xE3o foi encontrado.";
// Positions 4..6 are two characters wide, the others three; a shifted one must fit its three.
constexpr int kLayoutPositionMax = 999;
// The city shift: for each character the city lacks of its 30, position 2 moves 12 to the left
// and positions 4..6 one.
constexpr int kCityShiftPosition2 = 12;

bool IsTwoCharacterPosition(size_t position) { return position >= 4 && position <= 6; }

// A layout position: blanks removed, at least 1; its cell text, its first `width` characters
// padded on the left with '0'.
std::optional<std::string> LayoutCell(std::string field, size_t width) {
    // Blanks are removed before the value check, so " 12 " is taken as "12". A value below 1 makes
    // the whole layout line unusable.
    std::erase(field, ' ');
    if (queries::DecimalValue(field) < 1) return std::nullopt;
    // Keeps the first width characters and pads them on the left with '0': "7" with width 3 gives
    // "007".
    return queries::ZeroPadded(std::string_view(field).substr(0, width), width);
}

// One line of the layout file: its bank (0 when missing) and its comma-separated fields.
std::vector<std::string> SplitFields(std::string_view line) {
    // Starts with one empty field. A line without commas is then a single field, and fields[0]
    // always exists, which the caller reads without a size check.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Reads a text file line by line, each line cut to its first kLayoutLineChars characters (the
// rest of a longer line is passed over, never taken as a line of its own).
class LineReader {
public:
    explicit LineReader(platform::File& file) : file_(file) {}
    // Returns false only when the file ends, or a read fails, before any byte of a new line. A
    // last line without a line feed is still returned.
    bool Next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (at_ == fill_) {
                const int64_t n = file_.Read(buffer_.data(), buffer_.size());
                // A read of zero or less ends the input. any then tells whether part of a line was
                // already taken.
                if (n <= 0) return any;
                fill_ = static_cast<size_t>(n);
                at_ = 0;
            }
            const char c = buffer_[at_++];
            any = true;
            if (c == '\n') break;
            // Carriage returns are dropped wherever they stand. Characters past the 1000th are
            // read and thrown away up to the line feed.
            if (c != '\r' && line.size() < kLayoutLineChars) line.push_back(c);
        }
        return true;
    }

private:
    platform::File& file_;
    std::array<char, 4096> buffer_{};
    size_t at_ = 0, fill_ = 0;
};

}  // namespace

// ---- steps

int CheckStation::SecondCommandSet(const char* operation) {
    // Every DKR/ECF path of this class ends here, with the operation name passed to
    // DkrEcfBranchMissing.
    return queries::DkrEcfBranchMissing(session_, operation);
}

int CheckStation::Station(int32_t index, int32_t variant, std::vector<std::string> texts,
                          CommandReply* reply) {
    // When the caller passes a reply, the answer lands there so the caller can read its return
    // code; otherwise a local reply takes it.
    const printerlink::CommandParams params{variant, std::move(texts)};
    CommandReply local;
    CommandReply& answer = reply != nullptr ? *reply : local;
    const int run = queries::RunNativeCommand(session_, catalogue::kNativeCheckStationGroup, index,
                                              params, answer);
    return queries::NativeOutcome(run, answer, false);
}

int CheckStation::StatusText(std::string& text) {
    return queries::StatusQueries(session_).GetPrinterStatus(&text);
}

int CheckStation::SettleStation(bool cancelBusy, bool releaseHeld, std::string* out) {
    std::string text;
    if (int r = StatusText(text); r != 0) return r;
    // A status text too short for character 10 counts as '0', neither busy nor held.
    const char high = text.size() > kPrinterHighNibble ? text[kPrinterHighNibble] : '0';
    // Any hex digit 8..F has bit 7 set and compares above '7' in ASCII, so a running print is
    // cancelled; a failing cancel ends the call.
    if (cancelBusy && high > '7') {
        if (int r = CancelCheckPrinting(); r != 0) return r;
    } else if (releaseHeld && high == kHeldDocument) {
        // The release's result is not checked.
        ReleaseCheckStation();
    }
    if (out != nullptr) *out = std::move(text);
    return 0;
}

int CheckStation::FirmwareNumber(int& number) {
    // -1 means the firmware number has not been read yet. Once ReadFirmwareNumber has filled the
    // session state, later calls take it from there without asking the printer again.
    if (session_.connection.state.firmwareNumber == -1) {
        if (int r = queries::IdentityQueries(session_).ReadFirmwareNumber(); r != 0) return r;
    }
    number = session_.connection.state.firmwareNumber;
    return 0;
}

int CheckStation::WaitWhileBusy(bool withPauses) {
    if (withPauses) core::BusyWaitClockTicks(kAuthenticationPauseMs);
    platform::Clock& clock = session_.Clock();
    // Elapsed time is computed by unsigned subtraction of ticks, so it stays right across a wrap
    // of TickMs.
    const uint32_t start = clock.TickMs();
    CommandReply reply;
    for (;;) {
        // The reply is cleared each round, so a field left from the previous poll does not carry
        // into this one.
        reply = CommandReply{};
        const int run = queries::RunNativeCommand(session_, catalogue::kNativeQueryGroup,
                                                  catalogue::kNativeStatus, {0, {}}, reply);
        if (queries::NativeOutcome(run, reply, false) != 0) return queries::kResultFailed;
        if ((reply.printerStatus & kBusyBit) == 0) break;
        // After 10000 ms the loop stops with the bit still set, and the check below turns that
        // into a failure.
        if (clock.TickMs() - start >= kBusyTimeoutMs) break;
        core::BusyWaitClockTicks(kPollPauseMs);
    }
    if (withPauses) core::BusyWaitClockTicks(kAuthenticationPauseMs);
    if ((reply.printerStatus & kBusyBit) == 0) return 0;
    // A station still busy is cancelled first. SetLastResult then records kReturnCodeStillBusy
    // with the last poll's statuses, replacing whatever the cancel recorded.
    CancelCheckPrinting();
    session_.SetLastResult(0, reply.printerStatus, reply.fiscalStatus, kReturnCodeStillBusy);
    return queries::kResultFailed;
}

int CheckStation::ArgumentFailed() {
    // The refusal the validator holds, naming the failed argument, becomes the session's result.
    session_.Refuse(session_.validator.Refused());
    return queries::kResultFailed;
}

int CheckStation::CheckPrintArguments(const char* bank, const char* amount, const char* payee,
                                      const char* city, const char* date, const char* extra,
                                      int32_t& bankNumber, int32_t& value) {
    // A check's amount is never negative, and one the printer's 32-bit field cannot hold is
    // refused rather than printed as another.
    constexpr core::NumberRange kAmountRange{INT32_MAX, /*minusOneIsEmpty=*/false};
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // Arguments keep the caller's numbering: bank 1, amount 2, payee 4, city 5, date 6, extra 7,
    // with 3 not checked here. The || chain stops at the first failure, so the refusal names that
    // argument. The bank and the amount must be non-empty numbers within range; the texts need
    // only be present.
    if (v.Check(1, bank, core::kCheckNotEmpty) ||
        v.CheckNumber(1, bank, kAmountRange, bankNumber) ||
        v.Check(2, amount, core::kCheckNotEmpty) || v.CheckNumber(2, amount, kAmountRange, value) ||
        v.Check(4, payee, core::kCheckPresent) || v.Check(5, city, core::kCheckPresent) ||
        v.Check(6, date, core::kCheckPresent) || v.Check(7, extra, core::kCheckPresent))
        return ArgumentFailed();
    return 0;
}

int CheckStation::BadStation() {
    // A station other than 0 or 1 is refused with kBadStationRefusal before anything is sent.
    session_.Refuse(kBadStationRefusal);
    return queries::kResultFailed;
}

std::string CheckStation::ToPrinter(const char* text, size_t width) {
    // Null counts as empty. The text is cut before translation, so the width counts the caller's
    // characters.
    std::string out = std::string(text != nullptr ? text : "").substr(0, width);
    session_.codePage.Translate(out);
    return out;
}

int CheckStation::RequireSlipModel() {
    std::string clock, model;
    // The clock read's result is not checked; only the model name read decides.
    queries::StatusQueries(session_).GetRealTimeClock(&clock);
    if (int r = queries::IdentityQueries(session_).GetModelName(&model); r != 0) return r;
    // compare runs over the prefix's length, so a name shorter than the prefix fails too.
    if (model.compare(0, kSlipModelPrefix.size(), kSlipModelPrefix) != 0) {
        session_.SetCommandError(kReturnCodeWrongModel);
        return queries::kResultFailed;
    }
    return 0;
}

// ---- authentication

int CheckStation::AuthenticationStep(int32_t variant, const std::string& text, bool wait) {
    // The authentication text goes as the second text, after an empty first one.
    if (int r = Station(catalogue::kStationAuthentication, variant, {"", text}); r != 0) return r;
    return wait ? WaitWhileBusy(true) : 0;
}

int CheckStation::Authenticate(const char* text) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("Authenticate");
    if (int r = RequireSlipModel(); r != 0) return r;
    session_.validator.Reset();
    // The text is argument 2. It need only be present, so an empty text is sent as it is.
    if (session_.validator.Check(2, text, core::kCheckPresent)) return ArgumentFailed();
    // Without the wait, success means only that the printer took the command.
    return AuthenticationStep(0, ToPrinter(text, kAuthenticationChars), false);
}

int CheckStation::AuthenticateAndWait(const char* text) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("AuthenticateAndWait");
    if (int r = RequireSlipModel(); r != 0) return r;
    session_.validator.Reset();
    if (session_.validator.Check(2, text, core::kCheckPresent)) return ArgumentFailed();
    return AuthenticationStep(0, ToPrinter(text, kAuthenticationChars), true);
}

int CheckStation::ReprintAuthentication() {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("ReprintAuthentication");
    if (int r = RequireSlipModel(); r != 0) return r;
    // The reprint is variant 1 with an empty text.
    return AuthenticationStep(1, "", false);
}

int CheckStation::ReprintAuthenticationAndWait() {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("ReprintAuthenticationAndWait");
    if (int r = RequireSlipModel(); r != 0) return r;
    return AuthenticationStep(1, "", true);
}

int CheckStation::ConfigureAuthenticationBitmap(int enable, const char* bitmap,
                                                const char* second) {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("ConfigureAuthenticationBitmap");
    // Disabling sends variant 0 with "0". Enabling sends both texts unchecked as variant 1, with
    // nulls as empty.
    if (enable == 0) return Station(catalogue::kStationAuthenticationBitmap, 0, {"", "0"});
    return Station(catalogue::kStationAuthenticationBitmap, 1,
                   {bitmap != nullptr ? bitmap : "", second != nullptr ? second : ""});
}

// ---- cash drawer

int CheckStation::OpenCashDrawer(char) {
    session::InterfaceCore& s = session_;
    // Under DKR/ECF the drawer goes through DkrEcfReports; the firmware and model checks below do
    // not apply.
    if (!s.connection.UsesNativeProtocol()) return DkrEcfReports(s).OpenCashDrawer();
    CommandReply first, second;
    // The variant 1 kick is sent unrecorded and its result ignored. Only the variant 2 command
    // below decides the outcome and is recorded.
    queries::RunNativeCommandUnrecorded(s, catalogue::kNativeFiscalCouponGroup,
                                        catalogue::kCouponOpenDrawer, {1, {}}, first);
    const int run = queries::RunNativeCommand(s, catalogue::kNativeFiscalCouponGroup,
                                              catalogue::kCouponOpenDrawer, {2, {}}, second);
    if (queries::NativeOutcome(run, second, false) != 0) return queries::kResultFailed;
    int firmware = 0;
    // The firmware is read only after the drawer command succeeds. A failing read fails the call
    // even though the drawer was already kicked.
    if (FirmwareNumber(firmware) != 0) return queries::kResultFailed;
    if (firmware < kSlowDrawerFirmwareBelow) {
        std::string model;
        if (int r = queries::IdentityQueries(s).GetModelName(&model); r != 0) return r;
        // Only an exact match of the full model name gets the 3000 ms pause.
        if (model == kSlowDrawerModel) core::BusyWaitClockTicks(kSlowDrawerPauseMs);
    }
    return 0;
}

int CheckStation::GetCashDrawerState(int* open) {
    session::InterfaceCore& s = session_;
    // The output pointer is checked before the protocol, so a null pointer is refused under
    // DKR/ECF too.
    if (queries::RequireOutputs(s, {open}) != 0) return queries::kResultFailed;
    if (!s.connection.UsesNativeProtocol()) return SecondCommandSet("GetCashDrawerState");
    CommandReply reply;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeFiscalCouponGroup,
                                              catalogue::kCouponDrawerState, {0, {}}, reply);
    // The drawer counts as open only when the reply's flag is exactly 1; any other value gives 0.
    if (queries::NativeOutcome(run, reply, false) != 0) return queries::kResultFailed;
    *open = reply.flag == 1 ? 1 : 0;
    return 0;
}

// ---- check configuration and printing

int CheckStation::ConfigureCheckCurrency(const char* singular, const char* plural) {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("ConfigureCheckCurrency");
    if (int r = RequireSlipModel(); r != 0) return r;
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // Both names must be non-empty and are cut to 20 characters each.
    if (v.Check(1, singular, core::kCheckNotEmpty) || v.Check(2, plural, core::kCheckNotEmpty))
        return ArgumentFailed();
    return Station(catalogue::kStationCheckCurrency, 0,
                   {ToPrinter(singular, kCurrencyChars), ToPrinter(plural, kCurrencyChars)});
}

int CheckStation::ConfigureCheckParameters(int32_t index, int32_t variant, const char* bank,
                                           std::span<const char* const> positions,
                                           int positionCheck) {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("ConfigureCheckParameters");
    if (int r = RequireSlipModel(); r != 0) return r;
    // The bank and the positions are numbers that go as their leading digits; a position the
    // first table lets the caller leave empty stays empty.
    constexpr core::NumberRange kNumberRange{INT32_MAX, /*minusOneIsEmpty=*/false};
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // The bank is only validated; the parsed number is dropped.
    int32_t unused = 0;
    if (v.Check(1, bank, core::kCheckNotEmpty) || v.CheckNumber(1, bank, kNumberRange, unused))
        return ArgumentFailed();
    // The bank, and each position after it, is sent as its leading decimal digits.
    std::vector<std::string> texts{std::string(core::LeadingDecimalDigits(bank))};
    for (size_t i = 0; i < positions.size(); ++i) {
        // Position i is argument i + 2, since the bank is argument 1.
        const int argument = static_cast<int>(i) + 2;
        // positionCheck comes from the table. Table 1 passes kCheckPresent, so an empty position
        // skips the number check and goes as an empty text. Table 2 passes kCheckNotEmpty and
        // demands every position.
        if (v.Check(argument, positions[i], positionCheck)) return ArgumentFailed();
        if (*positions[i] != '\0' &&
            v.CheckNumber(argument, positions[i], kNumberRange, unused) != 0)
            return ArgumentFailed();
        texts.emplace_back(core::LeadingDecimalDigits(positions[i]));
    }
    // A running print is cancelled before the table is sent, but a held document is not released.
    if (int r = SettleStation(true, false); r != 0) return r;
    return Station(index, variant, std::move(texts));
}

int CheckStation::ConfigureCheckParameters1(const char* bank,
                                            const std::array<const char*, 6>& positions) {
    return ConfigureCheckParameters(catalogue::kStationCheckParameters1, 0, bank, positions,
                                    core::kCheckPresent);
}

int CheckStation::ConfigureCheckParameters2(const char* bank,
                                            const std::array<const char*, 9>& positions) {
    return ConfigureCheckParameters(catalogue::kStationCheckParameters2, 1, bank, positions,
                                    core::kCheckNotEmpty);
}

int CheckStation::PrintCheck(const char* bank, const char* amount, int mode, const char* payee,
                             const char* city, const char* date, const char* extra) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("PrintCheck");
    if (int r = RequireSlipModel(); r != 0) return r;
    int32_t bankNumber = 0, value = 0;
    if (CheckPrintArguments(bank, amount, payee, city, date, extra, bankNumber, value) != 0)
        return 1;
    std::string status;
    if (int r = SettleStation(true, true, &status); r != 0) return r;
    int firmware = 0;
    if (int r = FirmwareNumber(firmware); r != 0) return r;
    if (firmware < kCheckGateFirmwareBelow && status.size() > kFiscalLowNibble &&
        status[kFiscalLowNibble] != '0') {
        session_.SetCommandError(kReturnCodeFiscalStatusGate);
        return queries::kResultFailed;
    }
    // Mode 3 drops the last digit of the amount: 12345 becomes 1234.
    if (mode == 3) value /= 10;
    const std::string extraText = extra;
    // The first part of extra comes from RightAligned over 56 characters. Whatever lies past 56
    // becomes the second part, so 70 characters give a second part of 14.
    std::string extraFirst = queries::RightAligned(extraText, kExtraChars);
    session_.codePage.Translate(extraFirst);
    std::string extraSecond;
    if (extraText.size() > kExtraChars) {
        extraSecond = extraText.substr(kExtraChars);
        session_.codePage.Translate(extraSecond);
    }
    // The texts go in this order: empty, bank digits, amount, payee, city, extra in two parts,
    // date.
    return Station(catalogue::kStationPrintCheck, 0,
                   {"", std::string(core::LeadingDecimalDigits(bank)), queries::Format("%d", value),
                    ToPrinter(payee, kPayeeChars), ToPrinter(city, kCityChars), extraFirst,
                    extraSecond, ToPrinter(date, kDateChars)});
}

int CheckStation::SetCheckLayoutFolder(const char* folder) {
    session_.validator.Reset();
    if (session_.validator.Check(1, folder, core::kCheckNotEmpty)) return ArgumentFailed();
    // Folder names longer than kFolderChars are cut, not refused.
    session_.checkLayout.folder =
        std::string(folder).substr(0, session::CheckLayoutState::kFolderChars);
    return 0;
}

int CheckStation::PrintCheckFromLayoutFile(const char* bank, const char* amount, int mode,
                                           const char* payee, const char* city, const char* date,
                                           const char* extra) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol()) return SecondCommandSet("PrintCheckFromLayoutFile");
    // The amount is read here too, so that a bad one sends not even the layout.
    int32_t requested = 0, value = 0;
    // The bank number read here is the one the layout lines are matched against.
    if (CheckPrintArguments(bank, amount, payee, city, date, extra, requested, value) != 0)
        return 1;
    if (int r = SettleStation(true, false); r != 0) return r;

    using Layout = session::CheckLayoutState;
    // Both slots are cleared, so no layout from an earlier call can be taken.
    for (Layout::Slot& slot : s.checkLayout.slots) slot.fill(std::string());

    // The folder text is used as given, the file name right after it.
    std::vector<std::string> candidates;
    // With a folder set, only that path is tried. Otherwise the bare name is tried first, then the
    // data-files base when GetDataFilesBase succeeds.
    if (!s.checkLayout.folder.empty()) {
        candidates.push_back(s.checkLayout.folder + kLayoutFileName);
    } else {
        candidates.push_back(kLayoutFileName);
        std::string base;
        if (s.GetDataFilesBase(base) == 0) candidates.push_back(base + kLayoutFileName);
    }
    platform::File file;
    for (const std::string& path : candidates) {
        // Only a plain file is read: a pipe or a device at the name would hold the call.
        if (!platform::IsRegularFile(path)) continue;
        file = platform::File::Open(path, platform::File::Mode::Read);
        // The first candidate that opens is used.
        if (file) break;
    }
    if (!file) {
        s.Log(kLayoutMissingLine);
        s.SetLastResult(0, 0, 0, kReturnCodeLayout);
        return queries::kResultFailed;
    }

    bool found[2] = {false, false};
    LineReader reader(file);
    std::string line;
    // Reading stops only once the requested bank's line is taken whole. Until then, a line for
    // bank 1 fills slot 1 as the fallback, unless bank 1 itself was requested.
    while (!found[0] && reader.Next(line)) {
        const std::vector<std::string> fields = SplitFields(line);
        const long lineBank = queries::DecimalValue(fields[0]);
        // Lines whose first field has no value of at least 1, such as headers or blank lines, are
        // passed over.
        if (lineBank < 1) continue;
        int slotIndex = -1;
        if (lineBank == requested) {
            slotIndex = 0;
        } else if (lineBank == 1 && requested != 1) {
            slotIndex = 1;
        }
        if (slotIndex < 0) continue;
        Layout::Slot& slot = s.checkLayout.slots[static_cast<size_t>(slotIndex)];
        bool whole = true;
        // Position p comes from field p + 1. A missing field or a bad cell stops the line, and it
        // does not count as found.
        for (size_t p = 0; p < Layout::kPositions; ++p) {
            std::optional<std::string> cell;
            if (p + 1 < fields.size())
                cell =
                    LayoutCell(fields[p + 1], IsTwoCharacterPosition(p) ? 2 : Layout::kCellChars);
            if (!cell) {
                whole = false;
                break;
            }
            slot[p] = *cell;
        }
        if (whole) found[slotIndex] = true;
    }
    file.Close();

    const auto layoutFailed = [&s] {
        s.SetLastError(0, 0, 0, 0, kReturnCodeLayout);
        return queries::kResultFailed;
    };
    if (!found[0] && !found[1]) return layoutFailed();
    // The requested bank's layout wins over bank 1's. It is copied, so the city shift below leaves
    // the stored slot unchanged.
    Layout::Slot positions = s.checkLayout.slots[found[0] ? 0 : 1];

    const size_t cityLength = std::string_view(city).size();
    // Example: a 20-character city gives d = 10. Position 2 then moves 120 to the left, and
    // positions 4, 5 and 6 move 10 each. A result below 0 or above 999 fails the layout.
    if (cityLength < kCityChars) {
        const int d = static_cast<int>(kCityChars - cityLength);
        const auto shift = [&](size_t p, int by) {
            const long shifted = queries::DecimalValue(positions[p]) - by;
            if (shifted < 0 || shifted > kLayoutPositionMax) return false;
            // The shifted value is written without zero padding.
            positions[p] = queries::Format("%ld", shifted);
            return true;
        };
        if (!shift(2, kCityShiftPosition2 * d) || !shift(4, d) || !shift(5, d) || !shift(6, d))
            return layoutFailed();
    }

    // The pointers point into the local copy, which lives until the three calls below return.
    const auto text = [&](size_t p) { return positions[p].c_str(); };
    // Table 1 takes positions 9..14 and table 2 positions 0..8, both under bank "01". The print
    // also goes under "01", so it uses the tables just written.
    if (ConfigureCheckParameters1("01",
                                  {text(9), text(10), text(11), text(12), text(13), text(14)}) != 0)
        return layoutFailed();
    if (ConfigureCheckParameters2("01", {text(0), text(1), text(2), text(3), text(4), text(5),
                                         text(6), text(7), text(8)}) != 0)
        return layoutFailed();
    // Any nonzero print result, including 1 for refused arguments, becomes kResultFailed.
    return PrintCheck("01", amount, mode, payee, city, date, extra) == 0 ? 0
                                                                         : queries::kResultFailed;
}

// ---- document station

int CheckStation::SelectCheckStation(const char* a, const char* b, int station) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("SelectCheckStation");
    if (int r = RequireSlipModel(); r != 0) return r;
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, a, core::kCheckNotEmpty) || v.Check(2, b, core::kCheckNotEmpty))
        return ArgumentFailed();
    // Only stations 0 and 1 exist, and the station number goes as the command's variant.
    if (station != 0 && station != 1) return BadStation();
    return Station(catalogue::kStationSelect, station, {a, b});
}

int CheckStation::PrintCheckTextLine(const char* text) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("PrintCheckTextLine");
    if (int r = RequireSlipModel(); r != 0) return r;
    session_.validator.Reset();
    if (session_.validator.Check(1, text, core::kCheckNotEmpty)) return ArgumentFailed();
    // The line is argument 1 and must not be empty. It is cut to 40 characters before translation.
    return Station(catalogue::kStationTextLine, 0, {"", ToPrinter(text, kTextLineChars)});
}

int CheckStation::EjectCheck() {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("EjectCheck");
    if (int r = RequireSlipModel(); r != 0) return r;
    // Eject is variant 1; EjectCheckWithoutParameter sends variant 0 with the same command.
    return Station(catalogue::kStationEject, 1, {});
}

int CheckStation::EjectCheckWithoutParameter() {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("EjectCheckWithoutParameter");
    if (int r = RequireSlipModel(); r != 0) return r;
    return Station(catalogue::kStationEject, 0, {});
}

int CheckStation::CancelCheckPrinting() {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("CancelCheckPrinting");
    if (int r = RequireSlipModel(); r != 0) return r;
    return Station(catalogue::kStationCancelPrinting, 0, {});
}

// The release's result is ignored. SettleStation and ReadCheckMicr call it when a document is
// held.
void CheckStation::ReleaseCheckStation() { Station(catalogue::kStationRelease, 0, {}); }

int CheckStation::PrepareCheckPaper() {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("PrepareCheckPaper");
    if (int r = RequireSlipModel(); r != 0) return r;
    if (int r = SettleStation(true, false); r != 0) return r;
    CommandReply prepared;
    // The reply is kept, so its return code, not only the outcome, decides the retry below.
    const int result = Station(catalogue::kStationPreparePaper, 0, {}, &prepared);
    int firmware = 0;
    if (int r = FirmwareNumber(firmware); r != 0) return r;
    // From firmware 244 on, a refused preparation is followed by selecting station 1 with fixed
    // texts, and that result is returned instead. Below 244, the preparation's own result is
    // returned.
    if (firmware >= kPrepareRetryFirmwareFrom && prepared.returnCode != 0)
        return Station(catalogue::kStationSelect, 1, {"110", "010"});
    return result;
}

int CheckStation::PrintOnCheckStationAndEject(const char* a, const char* b, int station,
                                              const char* line) {
    if (!session_.connection.UsesNativeProtocol())
        return SecondCommandSet("PrintOnCheckStationAndEject");
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // The station is argument 3, checked separately below; the line is argument 4.
    if (v.Check(1, a, core::kCheckNotEmpty) || v.Check(2, b, core::kCheckNotEmpty) ||
        v.Check(4, line, core::kCheckNotEmpty))
        return ArgumentFailed();
    if (station != 0 && station != 1) return BadStation();
    // SelectCheckStation checks the model and its own arguments again before sending.
    if (int r = SelectCheckStation(a, b, station); r != 0) return r;
    // Waits without the authentication pauses for the station to stop being busy before printing.
    if (int r = WaitWhileBusy(false); r != 0) return r;
    if (int r = PrintCheckTextLine(line); r != 0) return r;
    return EjectCheck();
}

int CheckStation::PrintEndorsementLines(const char* a, const char* b, int station,
                                        const char* line1, const char* line2, int ejectMode) {
    if (!session_.connection.UsesNativeProtocol()) return SecondCommandSet("PrintEndorsementLines");
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, a, core::kCheckNotEmpty) || v.Check(2, b, core::kCheckNotEmpty) ||
        v.Check(4, line1, core::kCheckNotEmpty))
        return ArgumentFailed();
    if (station != 0 && station != 1) return BadStation();
    // Releases a held document first but does not cancel a running print.
    if (int r = SettleStation(false, true); r != 0) return r;
    if (int r = SelectCheckStation(a, b, station); r != 0) return r;
    if (int r = WaitWhileBusy(false); r != 0) return r;
    if (int r = PrintCheckTextLine(line1); r != 0) return r;
    // line2 is optional: null skips it, while an empty one is refused by PrintCheckTextLine.
    if (line2 != nullptr) {
        if (int r = PrintCheckTextLine(line2); r != 0) return r;
    }
    // ejectMode 0 ejects with variant 1; any other value uses the variant 0 eject.
    if (int r = ejectMode == 0 ? EjectCheck() : EjectCheckWithoutParameter(); r != 0) return r;
    // The printer's detail memory after the eject; their answers decide nothing.
    CommandReply ignored;
    queries::RunNativeCommand(session_, catalogue::kNativeQueryGroup,
                              catalogue::kNativeDetailMemoryBlock, {3, {""}}, ignored);
    queries::RunNativeCommand(session_, catalogue::kNativeQueryGroup,
                              catalogue::kNativeDetailMemoryBlock, {1, {"0"}}, ignored);
    return 0;
}

int CheckStation::ReadCheckMicr(std::string* out) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol()) return SecondCommandSet("ReadCheckMicr");
    if (int r = RequireSlipModel(); r != 0) return r;
    if (queries::RequireOutputs(s, {out}) != 0) return queries::kResultFailed;

    CommandReply start;
    const printerlink::CommandParams startParams{0, {"1", "N", "N"}};
    // The start is sent unrecorded. With EmulaCMC7 off, its result becomes the last result as it
    // is. With it on, only a kReturnCodeMicrStartRefused answer is recorded, as
    // kReturnCodeMicrEmulated.
    const int startRun = queries::RunNativeCommandUnrecorded(
        s, catalogue::kNativeCheckStationGroup, catalogue::kStationMicrStart, startParams, start);
    if (s.config.EmulaCMC7 == 0) {
        s.SetLastResult(startRun, start.printerStatus, start.fiscalStatus, start.returnCode);
    } else if (start.returnCode == kReturnCodeMicrStartRefused) {
        s.SetLastResult(startRun, start.printerStatus, start.fiscalStatus, kReturnCodeMicrEmulated);
    }
    // A held document is released before the read goes on.
    if (int r = SettleStation(false, true); r != 0) return r;

    int firmware = 0;
    if (int r = FirmwareNumber(firmware); r != 0) return r;
    // Older firmware: polls every 100 ms until the ready bits show.
    if (firmware < kMicrPollFirmwareBelow) {
        platform::Clock& clock = s.Clock();
        const uint32_t begin = clock.TickMs();
        for (;;) {
            CommandReply poll;
            const int run = queries::RunNativeCommand(s, catalogue::kNativeQueryGroup,
                                                      catalogue::kNativeStatus, {0, {}}, poll);
            if (queries::NativeOutcome(run, poll, false) != 0) return queries::kResultFailed;
            if ((poll.printerStatus & kMicrReadyMask) == kMicrReady) break;
            // After more than 10000 ms without the ready bits, the read fails.
            if (clock.TickMs() - begin > kBusyTimeoutMs) return queries::kResultFailed;
            core::BusyWaitClockTicks(kPollPauseMs);
        }
    } else if (start.returnCode != 0) {
        // Newer firmware does not poll: a start the printer refused ends the read.
        return queries::kResultFailed;
    }

    CommandReply data;
    // The reply gets one empty slot before the command, and is set up the same way again for the
    // second try.
    data.slots.assign(1, std::string());
    const int32_t group = catalogue::kNativeCheckStationGroup;
    int run =
        queries::RunNativeCommandUnrecorded(s, group, catalogue::kStationMicrData, {0, {}}, data);
    // A not-ready answer gets exactly one more try.
    if (data.returnCode == kReturnCodeMicrNotReady) {
        data = CommandReply{};
        data.slots.assign(1, std::string());
        run = queries::RunNativeCommandUnrecorded(s, group, catalogue::kStationMicrData, {0, {}},
                                                  data);
    }
    // The data command's result is recorded before the station is settled, so the later steps
    // cannot lose it.
    s.SetLastResult(run, data.printerStatus, data.fiscalStatus, data.returnCode);
    if (int r = SettleStation(false, true); r != 0) return r;
    if (data.returnCode != 0 || run != 0) return queries::kResultFailed;
    *out = queries::Slot(data, 0).substr(0, kMicrChars);

    // The end and cancel results are ignored. Only a failing status read in SettleStation can
    // still fail the call after the data has been taken.
    Station(catalogue::kStationMicrEnd, 0, {});
    if (int r = SettleStation(false, true); r != 0) return r;
    CancelCheckPrinting();
    return 0;
}

}  // namespace operations
