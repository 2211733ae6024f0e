// The printer's peripherals and utilities: paper feed and cut (with the DKR/ECF data query's feed
// pair 35) and the document station of the slip models. Each records in the state what it got, so
// that tests read back what reached the printer.
//
// The document station shows itself in bits 7..4 of the printer status: 1000 busy for a number
// of status polls after it printed (`slip_busy_after_print`, 2 by default), 0110 while it holds
// a document (`slip_held`), 0011 once a MICR read has started (`slip_micr_ready`). Only the
// station's own commands (and a status poll while it is busy) write those bits.

#include <cstdio>

#include "bytes.h"
#include "commands.h"

namespace emulator {
namespace {

// Requires extension 0000 and exactly one parameter, which must parse as a decimal count of at
// most 99, or the request is refused with kRcMissingFields. Feeds add up: "05" and then "3" leave
// paper_fed_lines at 8 and paper_last_feed at "3".
NativeResult FeedPaper(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    auto lines = ParseDecimal(request.params[0], 99);
    if (!lines) return NativeResult{kRcMissingFields, {}};
    context.state.SetInt("paper_fed_lines",
                         context.state.GetInt("paper_fed_lines") + static_cast<int64_t>(*lines));
    context.state.Set("paper_last_feed", request.params[0]);
    return NativeResult{};
}

// Takes no parameters and only counts cuts.
NativeResult CutPaper(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    context.state.SetInt("paper_cuts", context.state.GetInt("paper_cuts") + 1);
    return NativeResult{};
}

// ---- the document station

constexpr uint16_t kStationBits = 0x00F0;
// The code MicrData answers once while micr_not_ready_once is set.
constexpr uint16_t kRcMicrNotReady = 0x030E;
// What MicrData answers when micr_text is empty.
constexpr const char* kDefaultMicrText = "<34191820<0180005195>123456789012:";

// Picks one nibble by priority (busy, then held, then MICR ready, else 0) and writes it into bits
// 7..4 of printer_status, keeping every other bit. With printer_status "0201": busy gives "0281",
// held gives "0261", and none of the three gives "0201", which also clears any nibble left from
// before.
void ShowStation(PrinterState& state) {
    uint16_t nibble = 0;
    if (state.GetInt("slip_busy_polls") > 0) {
        nibble = 0x8;
    } else if (state.GetInt("slip_held") != 0) {
        nibble = 0x6;
    } else if (state.GetInt("slip_micr_ready") != 0) {
        nibble = 0x3;
    }
    const uint16_t status =
        static_cast<uint16_t>((state.GetHexWord("printer_status") & ~kStationBits) | (nibble << 4));
    // Four uppercase hex digits plus the terminator fit in eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%04X", status);
    state.Set("printer_status", text);
}

// Every printing command sets the busy counter here. With the default of 2, the first status poll
// counts it down to 1 and still shows busy. The second poll counts it down to 0, and the nibble
// falls back to held, MICR or nothing.
void StartPrinting(PrinterState& state) {
    state.SetInt("slip_busy_polls", state.GetInt("slip_busy_after_print", 2));
    ShowStation(state);
}

// Adds one to a counter key in the state.
void Count(PrinterState& state, const char* key) { state.SetInt(key, state.GetInt(key) + 1); }

// Joins the fields with '|': {"a", "b"} gives "a|b", and no fields give an empty string.
std::string Joined(const std::vector<std::string>& params) {
    std::string out;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out.push_back('|');
        out += params[i];
    }
    return out;
}

// A station command of a fixed shape that records its parameters under key (none: not kept).
NativeHandler Recording(std::initializer_list<uint16_t> extensions, size_t params, const char* key,
                        bool prints) {
    // The extensions are copied into a vector because an initializer_list's array ends with this
    // call, and the returned handler outlives it.
    std::vector<uint16_t> allowed(extensions);
    // key is captured as a pointer, so it must outlive the table; the registrations pass string
    // literals.
    return [allowed, params, key, prints](CommandContext& c, const NativeRequest& request) {
        bool known = false;
        for (uint16_t e : allowed)
            known = known || (request.hasExtension && request.extension == e);
        // The checks run in this order: a missing extension gives kRcMissingFields, an extension
        // outside the list gives kRcInvalidExtension, then the parameter count must be exact.
        if (!request.hasExtension) return NativeResult{kRcMissingFields, {}};
        if (!known) return NativeResult{kRcInvalidExtension, {}};
        if (request.params.size() < params) return NativeResult{kRcMissingFields, {}};
        if (request.params.size() > params) return NativeResult{kRcTooManyFields, {}};
        // Only prepare paper passes no key, so it stores nothing.
        if (key != nullptr) c.state.Set(key, Joined(request.params));
        // Only print check and select station mark the station busy.
        if (prints) StartPrinting(c.state);
        return NativeResult{};
    };
}

// Extension 0001 counts a reprint and keeps no text. Extension 0000 counts an authentication and
// keeps the second parameter. Both start the busy period.
NativeResult Authenticate(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 2, 2)) return *refused;
    if (request.extension == 0x0001) {
        Count(c.state, "slip_reprints");
    } else {
        Count(c.state, "slip_authentications");
        c.state.Set("slip_authentication", request.params[1]);
    }
    StartPrinting(c.state);
    return NativeResult{};
}

// The first parameter is kept as hexadecimal so that binary bytes survive in the state, and the
// second is kept as it is. This command does not mark the station busy.
NativeResult AuthenticationBitmap(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 2, 2)) return *refused;
    c.state.Set("slip_bitmap", ToHex(request.params[0]) + "|" + request.params[1]);
    return NativeResult{};
}

// Appends each line with a '|' separator, so "A" and then "B" keep "A|B". After an empty first
// line the kept text is still empty, so the next line gets no separator in front of it.
NativeResult EndorsementLine(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0800}, 1, 1)) return *refused;
    std::string lines = c.state.Get("endorsement_lines");
    if (!lines.empty()) lines.push_back('|');
    c.state.Set("endorsement_lines", lines + request.params[0]);
    StartPrinting(c.state);
    return NativeResult{};
}

// Records which extension ejected and drops the held flag. The busy counter is left alone, so a
// busy period in progress still shows.
NativeResult Eject(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    Count(c.state, "slip_ejects");
    c.state.Set("slip_last_eject", request.extension == 0x0001 ? "0001" : "0000");
    c.state.SetInt("slip_held", 0);
    ShowStation(c.state);
    return NativeResult{};
}

// Zeroing the busy counter lets the held or MICR nibble show at once, without waiting for status
// polls.
NativeResult CancelPrinting(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    Count(c.state, "slip_cancels");
    c.state.SetInt("slip_busy_polls", 0);
    ShowStation(c.state);
    return NativeResult{};
}

// Does what Eject does to the station bits, but records no extension.
NativeResult Release(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    Count(c.state, "slip_releases");
    c.state.SetInt("slip_held", 0);
    ShowStation(c.state);
    return NativeResult{};
}

// 0721: `micr_start_rc` (hexadecimal) refuses the start with that code.
NativeResult MicrStart(CommandContext& c, const NativeRequest& request) {
    // The three parameters are required but not kept.
    if (auto refused = CheckRequestShape(request, {0x0000}, 3, 3)) return *refused;
    // The start is counted and the 0011 nibble set before micr_start_rc is consulted, so even a
    // refused start leaves the station shown as MICR ready. A code of "0" or an empty value does
    // not refuse.
    Count(c.state, "micr_starts");
    c.state.SetInt("slip_micr_ready", 1);
    ShowStation(c.state);
    if (auto rc = ParseHexNumber(c.state.Get("micr_start_rc"), 0xFFFF); rc && *rc != 0)
        return NativeResult{static_cast<uint16_t>(*rc), {}};
    return NativeResult{};
}

// 0724: the MICR text (`micr_text`); `micr_not_ready_once` answers 030E once first.
NativeResult MicrData(CommandContext& c, const NativeRequest& request) {
    // Does not check that a MICR read was started.
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    // The refused read is counted too. The flag is cleared before answering, so only the first
    // read after setting it is refused.
    Count(c.state, "micr_reads");
    if (c.state.GetInt("micr_not_ready_once") != 0) {
        c.state.SetInt("micr_not_ready_once", 0);
        return NativeResult{kRcMicrNotReady, {}};
    }
    NativeResult result;
    const std::string text = c.state.Get("micr_text");
    result.data = {text.empty() ? std::string(kDefaultMicrText) : text};
    return result;
}

// Clears the MICR-ready nibble, unless a busy or held state still takes precedence.
NativeResult MicrEnd(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    c.state.SetInt("slip_micr_ready", 0);
    ShowStation(c.state);
    return NativeResult{};
}

// ---- customer display: each command keeps what it got

NativeResult DisplayText(CommandContext& c, const NativeRequest& request) {
    // Each call overwrites the previous text.
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    c.state.Set("display_text", request.params[0]);
    return NativeResult{};
}

// DD10, DD03, DD20 and DD40: the extension and the parameters, as "EXT|P1|P2".
NativeHandler DisplaySetting(const char* key, uint16_t maxExtension, size_t params) {
    // Unlike Recording, this checks a missing extension or too few parameters before the extension
    // range. The range is numeric, from 0 up to and including maxExtension.
    return [key, maxExtension, params](CommandContext& c, const NativeRequest& request) {
        if (!request.hasExtension || request.params.size() < params)
            return NativeResult{kRcMissingFields, {}};
        if (request.extension > maxExtension) return NativeResult{kRcInvalidExtension, {}};
        if (request.params.size() > params) return NativeResult{kRcTooManyFields, {}};
        char extension[8];
        // Each call appends "EXT|P1|P2" to the key, comma-separated. Two DD10 calls with 000A
        // "2","5" and then 0001 "1","1" keep "000A|2|5,0001|1|1". Settings without parameters keep
        // just the extension, such as "0001".
        std::snprintf(extension, sizeof extension, "%04X", request.extension);
        std::vector<std::string> fields{extension};
        fields.insert(fields.end(), request.params.begin(), request.params.end());
        std::string kept = c.state.Get(key);
        if (!kept.empty()) kept.push_back(',');
        c.state.Set(key, kept + Joined(fields));
        return NativeResult{};
    };
}

// ---- firmware image: `firmware_image` (hexadecimal; a fixed pattern of 1,300 bytes when absent)
// read in blocks of `firmware_block_bytes` (512): 0220 "0001" starts, "0000" with a block number
// from 1 answers that whole block, "0002" the rest of the image after the whole blocks. Each
// answer is the byte count as text, then the bytes.

std::string FirmwareImage(const PrinterState& state) {
    // Any image that is unreadable or empty falls back to the pattern, whose byte i is
    // (i*37+11)&0xFF: byte 0 is 11, byte 1 is 48, byte 7 is 14. The image is rebuilt on every
    // call.
    if (auto image = FromHex(state.Get("firmware_image"))) {
        if (!image->empty()) return *image;
    }
    std::string image(1300, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

// Every extension needs one parameter. With 0001 that parameter is not read; it only arms the
// transfer.
NativeResult FirmwareTransfer(CommandContext& c, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002}, 1, 1)) return *refused;
    if (request.extension == 0x0001) {
        c.state.SetInt("firmware_transfer", 1);
        return NativeResult{};
    }
    // Block and rest requests are refused until 0001 has armed the transfer.
    if (c.state.GetInt("firmware_transfer") == 0) return NativeResult{kRcInvalidCommand, {}};
    const std::string image = FirmwareImage(c.state);
    const size_t blockBytes = static_cast<size_t>(c.state.GetInt("firmware_block_bytes", 512));
    // With the 1,300-byte default and 512-byte blocks this is 2. Block 1 is bytes 0..511, block 2
    // is bytes 512..1023, and 0002 answers the 276 bytes from 1024 on, as {"276", bytes}.
    const size_t wholeBlocks = image.size() / blockBytes;
    std::string part;
    if (request.extension == 0x0002) {
        // Answering the rest disarms the transfer, so a new 0001 is needed before reading again.
        // An image that fills whole blocks exactly answers "0" and no bytes here.
        part = image.substr(wholeBlocks * blockBytes);
        c.state.SetInt("firmware_transfer", 0);
    } else {
        // The upper bound passed to ParseDecimal is the number of whole blocks, so block 0 or a
        // block past the last whole block is refused with kRcMissingFields.
        auto block = ParseDecimal(request.params[0], wholeBlocks);
        if (!block || *block < 1) return NativeResult{kRcMissingFields, {}};
        part = image.substr((*block - 1) * blockBytes, blockBytes);
    }
    NativeResult result;
    result.data = {std::to_string(part.size()), part};
    return result;
}

// ---- image scanner: single-byte parameters and answers. 0747 starts a scan of `scanner_image`
// (hexadecimal; a fixed pattern of 5,000 bytes when absent), 0748 hands it out in pieces of
// `scanner_piece_bytes` (1,500) with field 7 = 1 while more follow, 0749/074A end it. The area
// (0741/0742) and four crop areas (0743..0745) are kept as hexadecimal bytes.

std::string ScannerImage(const PrinterState& state) {
    // The fallback pattern's byte i is (i*13+5)&0xFF, rebuilt on every call.
    if (auto image = FromHex(state.Get("scanner_image"))) {
        if (!image->empty()) return *image;
    }
    std::string image(5000, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    return image;
}

// Beyond the exact count, every parameter must be exactly one byte; an empty or longer one is
// refused with kRcMissingFields.
std::optional<NativeResult> ScannerShape(const NativeRequest& request, size_t params) {
    if (auto refused = CheckRequestShape(request, {0x0000}, params, params)) return refused;
    for (const std::string& p : request.params)
        if (p.size() != 1) return NativeResult{kRcMissingFields, {}};
    return std::nullopt;
}

NativeResult ScannerStart(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 1)) return *refused;
    // Resetting the cursor makes the next 0748 hand out the image from its first byte.
    c.state.SetInt("scanner_at", 0);
    c.state.SetInt("scanner_mode", static_cast<uint8_t>(request.params[0][0]));
    NativeResult result;
    // The scan's eleven items: widths 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4.
    const size_t widths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4};
    for (size_t i = 0; i < std::size(widths); ++i) {
        std::string item;
        for (size_t k = 0; k < widths[i]; ++k)
            item.push_back(static_cast<char>(0x10 * (i + 1) + k));
        result.data.push_back(item);
    }
    return result;
}

// No started scan is required: the cursor is read from the state as it stands.
NativeResult ScannerContinue(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 0)) return *refused;
    // The image is rebuilt on every call, so changing scanner_image in the middle of a scan
    // changes the pieces that follow.
    const std::string image = ScannerImage(c.state);
    const size_t at = static_cast<size_t>(c.state.GetInt("scanner_at"));
    const size_t piece = static_cast<size_t>(c.state.GetInt("scanner_piece_bytes", 1500));
    // With 5,000 bytes in 1,500-byte pieces, the calls give 1,500, 1,500 and 1,500 bytes with flag
    // 1, then 500 bytes with flag 0. Any later call gives an empty piece and flag 0.
    const std::string part = at < image.size() ? image.substr(at, piece) : std::string();
    c.state.SetInt("scanner_at", static_cast<int64_t>(at + part.size()));
    NativeResult result;
    result.data = {part, std::string(1, at + part.size() < image.size() ? '\x01' : '\x00')};
    return result;
}

// Serves both end and cancel. It only counts, and leaves the cursor where it was.
NativeResult ScannerStop(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 0)) return *refused;
    Count(c.state, "scanner_stops");
    return NativeResult{};
}

// Always answers the same two one-byte fields.
NativeResult ScannerPreScan(CommandContext&, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 0)) return *refused;
    return NativeResult{kRcOk, {std::string(1, '\x05'), std::string(1, '\x20')}};
}

NativeResult ScannerSetArea(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 4)) return *refused;
    c.state.Set("scanner_area", ToHex(request.params[0] + request.params[1] + request.params[2] +
                                      request.params[3]));
    return NativeResult{};
}

// The four bytes kept under key, as four one-byte fields (zeros when none are kept).
NativeResult FourBytes(const PrinterState& state, const std::string& key) {
    std::string bytes = FromHex(state.Get(key)).value_or(std::string());
    bytes.resize(4, '\0');
    NativeResult result;
    for (char b : bytes) result.data.emplace_back(1, b);
    return result;
}

NativeResult ScannerGetArea(CommandContext& c, const NativeRequest& request) {
    // Its request ends with an empty field after the extension.
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    // The single parameter must be empty; any content is refused with kRcTooManyFields.
    if (!request.params[0].empty()) return NativeResult{kRcTooManyFields, {}};
    return FourBytes(c.state, "scanner_area");
}

// Names the key after the first parameter's byte value in decimal, so '\x03' gives
// "scanner_crop_3". Callers validate with ScannerShape first, which makes that byte exist. Any
// byte value gets a key of its own.
std::string CropKey(const NativeRequest& request) {
    return "scanner_crop_" + std::to_string(static_cast<uint8_t>(request.params[0][0]));
}

NativeResult ScannerSetCrop(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 5)) return *refused;
    c.state.Set(CropKey(request), ToHex(request.params[1] + request.params[2] + request.params[3] +
                                        request.params[4]));
    return NativeResult{};
}

NativeResult ScannerGetCrop(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 1)) return *refused;
    return FourBytes(c.state, CropKey(request));
}

NativeResult ScannerClearCrop(CommandContext& c, const NativeRequest& request) {
    if (auto refused = ScannerShape(request, 1)) return *refused;
    // An emptied crop reads back as four zeros in FourBytes.
    c.state.Set(CropKey(request), "");
    return NativeResult{};
}

}  // namespace

void RegisterPeripheralCommands(CommandTable& table) {
    table.AddNative(0x0747, "scanner start", ScannerStart);
    table.AddNative(0x0748, "scanner continue", ScannerContinue);
    table.AddNative(0x0749, "scanner end", ScannerStop);
    table.AddNative(0x074A, "scanner cancel", ScannerStop);
    table.AddNative(0x0746, "scanner pre-scan", ScannerPreScan);
    table.AddNative(0x0741, "scanner set area", ScannerSetArea);
    table.AddNative(0x0742, "scanner get area", ScannerGetArea);
    table.AddNative(0x0743, "scanner set crop", ScannerSetCrop);
    table.AddNative(0x0744, "scanner get crop", ScannerGetCrop);
    table.AddNative(0x0745, "scanner clear crop", ScannerClearCrop);
    table.AddNative(0xDD02, "display text", DisplayText);
    table.AddNative(0xDD10, "display cursor", DisplaySetting("display_cursor", 0x000A, 2));
    table.AddNative(0xDD03, "display clear", DisplaySetting("display_clear", 0x0001, 0));
    table.AddNative(0xDD20, "display configure", DisplaySetting("display_config", 0x0002, 1));
    table.AddNative(0xDD40, "display initialise", DisplaySetting("display_init", 0x0003, 0));
    table.AddNative(0x0220, "firmware image transfer", FirmwareTransfer);
    table.AddNative(0xEE11, "authentication", Authenticate);
    table.AddNative(0xEE10, "print check", Recording({0x0000}, 7, "check_printed", true));
    table.AddNative(0xEE1C, "authentication bitmap", AuthenticationBitmap);
    table.AddNative(0xEE20, "check currency", Recording({0x0000}, 2, "check_currency", false));
    table.AddNative(0xEE18, "check parameters 1", Recording({0x0000}, 7, "check_params1", false));
    table.AddNative(0xEE1A, "check parameters 2",
                    Recording({0x0000, 0x0001}, 10, "check_params2", false));
    table.AddNative(0xEE02, "endorsement line", EndorsementLine);
    table.AddNative(0xEE06, "eject", Eject);
    table.AddNative(0xEE08, "prepare paper", Recording({0x0000}, 0, nullptr, false));
    table.AddNative(0xEE12, "cancel check printing", CancelPrinting);
    table.AddNative(0xEE01, "select station", Recording({0x0000, 0x0001}, 2, "slip_station", true));
    table.AddNative(0x0721, "MICR read start", MicrStart);
    table.AddNative(0x0724, "MICR data", MicrData);
    table.AddNative(0x0722, "MICR read end", MicrEnd);
    table.AddNative(0x0725, "release the station", Release);
    // The status query counts down the station's busy time.
    NativeHandler status = table.NativeHandlerOf(0x0001);
    table.AddNative(0x0001, "status", [status](CommandContext& c, const NativeRequest& request) {
        // The count-down and the station bits are updated before the wrapped status handler runs,
        // so its answer already sees the new bits.
        if (const int64_t polls = c.state.GetInt("slip_busy_polls"); polls > 0) {
            c.state.SetInt("slip_busy_polls", polls - 1);
            ShowStation(c.state);
        }
        return status(c, request);
    });

    table.AddNative(0x0701, "paper feed", FeedPaper);
    table.AddNative(0x0702, "paper cut", CutPaper);
    // The data query's pair "35&n" feeds n lines; any other selector of index 99 without a row of
    // its own is unknown.
    table.AddDataQuery(
        99, "*",
        [](CommandContext& c, int, const std::string& selector) -> std::optional<std::string> {
            // Selectors shorter than the prefix compare unequal too, and answer nothing.
            const std::string prefix = "35&";
            if (selector.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
            // Unlike FeedPaper's limit of 99, this count may go up to 0xFFFFFFFF. "35&12" adds 12
            // lines and keeps "12".
            auto lines = ParseDecimal(selector.substr(prefix.size()), 0xFFFFFFFFu);
            if (!lines) return std::nullopt;
            c.state.SetInt("paper_fed_lines",
                           c.state.GetInt("paper_fed_lines") + static_cast<int64_t>(*lines));
            c.state.Set("paper_last_feed", selector.substr(prefix.size()));
            // An empty string is the accepted answer; nullopt leaves the selector unknown.
            return std::string();
        });
}

}  // namespace emulator
