// Native groups 10 (check station, authentication), 11 (customer display) and 12 (image
// scanner). The scanner's parameters are single bytes, each sent as a raw field of one byte, and
// its replies single bytes or a block of image data.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_helpers.h"
#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// ---- extension rules of these groups

std::optional<std::string_view> ExtNonZeroIs0001(int32_t variant) {
    // Any non-zero variant, negatives included, gives "0001"; only 0 gives "0000".
    return variant == 0 ? "0000" : "0001";
}
std::optional<std::string_view> ExtNonZeroIs0800(int32_t variant) {
    // Same split as ExtNonZeroIs0001, with "0800" as the non-zero word; the EE02 endorsement line
    // uses it.
    return variant == 0 ? "0000" : "0800";
}
// 0..limit as "0000".."000A"; any other variant "0000".
template <int32_t Limit>
std::optional<std::string_view> ExtUpTo(int32_t variant) {
    // Eleven words cover variants 0 through 10. ExtUpTo<3> maps variant 2 to "0002" and variant 5
    // to "0000", the same word variant 0 gets.
    static constexpr std::string_view kWords[] = {"0000", "0001", "0002", "0003", "0004", "0005",
                                                  "0006", "0007", "0008", "0009", "000A"};
    // Rejects at compile time a Limit of 11 or more, which would let an in-range variant index
    // past the table.
    static_assert(Limit < static_cast<int32_t>(std::size(kWords)));
    return variant >= 0 && variant <= Limit ? kWords[variant] : kWords[0];
}

// Taking the shape as a reference template parameter turns each constexpr shape into its own
// function with the builder signature NativeEntry expects, so no per-command wrapper has to be
// written.
template <const NativeCommandShape& Shape>
TransportStatus Run(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    return RunNative(link, Shape, p, reply);
}

// The texts from the block's text[first] on (0-based), count of them, empty where it has none.
std::vector<std::string> TextsFrom(const CommandParams& p, size_t first, size_t count) {
    // The vector always holds count strings, so the request has a fixed field count. With text of
    // size 3, first 1 and count 7, texts[0] and texts[1] get text[1] and text[2], and the other
    // five stay empty.
    std::vector<std::string> texts(count);
    for (size_t i = 0; i < count && first + i < p.text.size(); ++i) texts[i] = p.text[first + i];
    return texts;
}

TransportStatus SendAndReadStatus(PrinterLink& link, std::string_view code,
                                  std::optional<std::string_view> extension,
                                  std::span<const std::string> params, CommandReply* reply) {
    // A failed exchange or a null reply block returns the exchange status alone; the status words
    // are read only when there is a reply to put them in.
    TransportStatus r = ExchangeNative(link, code, extension, params);
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadNativeStatusWords(link, *reply);
}

// ---- group 10

constexpr SlotLayout kMicrSlots[] = {{6, 256}};
constexpr SlotLayout kEE21Slots[] = {{6, 21}, {7, 0}};

constexpr NativeCommandShape kCheckCurrency{"EE20", ExtAlways0000, 2, NullBlock::kCodeAlone, "",
                                            {}};
constexpr NativeCommandShape kMicrStart{"0721", ExtAlways0000, 3, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kMicrData{"0724", ExtAlways0000, 0, NullBlock::kCodeAlone,
                                       "",     kMicrSlots};
constexpr NativeCommandShape kReleaseStation{"0725", ExtAlways0000, 0, NullBlock::kCodeAlone, "",
                                             {}};
constexpr NativeCommandShape kMicrEnd{"0722", ExtAlways0000, 0, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kCheckParameters1{"EE18", ExtAlways0000, 7, NullBlock::kCodeAlone, "",
                                               {}};
constexpr NativeCommandShape kCheckParameters2{
    "EE1A", ExtOneIfVariant1, 10, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kEject{"EE06", ExtNonZeroIs0001, 0, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kPreparePaper{"EE08", ExtAlways0000, 0, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kCancelPrinting{"EE12", ExtAlways0000, 0, NullBlock::kCodeAlone, "",
                                             {}};
constexpr NativeCommandShape kStation0705{"0705", ExtAlways0000, 0, NullBlock::kDefault, "0000",
                                          {}};
constexpr NativeCommandShape kSelectStation{"EE01", ExtNonZeroIs0001, 2, NullBlock::kCodeAlone, "",
                                            {}};
constexpr NativeCommandShape kEE21{"EE21", ExtAlways0000, 0, NullBlock::kCodeAlone, "", kEE21Slots};

// EE11 authentication: variant 1 reprints the last one (two empty fields, whatever the block
// holds); any other prints text[1] and text[2].
TransportStatus BuildAuthentication(PrinterLink& link, const CommandParams* p,
                                    CommandReply* reply) {
    // With no block, EE11 goes out with no extension and no fields, whereas a given block always
    // sends two fields.
    if (p == nullptr) return SendAndReadStatus(link, "EE11", std::nullopt, {}, reply);
    // Reprint sends two empty fields under "0001" whatever the block holds. Any other variant
    // sends the block's first two entries, counted from 0, padded with empty strings.
    const bool reprint = p->variant == 1;
    const std::vector<std::string> texts =
        reprint ? std::vector<std::string>(2) : TextsFrom(*p, 0, 2);
    return SendAndReadStatus(link, "EE11", reprint ? "0001" : "0000", texts, reply);
}

// EE10 print check: text[2]..text[8]; text[1] is not sent.
TransportStatus BuildPrintCheck(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    if (p == nullptr) return SendAndReadStatus(link, "EE10", std::nullopt, {}, reply);
    // Skips entry 0 and sends entries 1 through 7, counted from 0, as exactly seven fields,
    // padding missing ones with empty strings.
    return SendAndReadStatus(link, "EE10", "0000", TextsFrom(*p, 1, 7), reply);
}

// EE1C authentication bitmap: text[1] is hexadecimal text sent as bytes, then text[2] raw. A
// bitmap that is not hexadecimal text sends nothing.
TransportStatus BuildAuthenticationBitmap(PrinterLink& link, const CommandParams* p,
                                          CommandReply* reply) {
    if (p == nullptr) return SendAndReadStatus(link, "EE1C", std::nullopt, {}, reply);
    // texts[0] is the hexadecimal bitmap and texts[1] the raw text; each is an empty string when
    // the block lacks it.
    std::vector<std::string> texts = TextsFrom(*p, 0, 2);
    const std::string& hex = texts[0];
    // An odd length or any non-hex character returns kBadHexDigit before the exchange. An empty
    // bitmap passes both tests and is sent as an empty field.
    if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), core::IsHexDigit))
        return status::kBadHexDigit;
    std::string bytes;
    // Each pair of digits becomes one byte, so "0AFF" becomes two bytes and the field length
    // halves. A zero byte stays in the std::string.
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(core::HexPairToByte(hex[i], hex[i + 1])));
    texts[0] = std::move(bytes);
    // The converted bytes replace the hex text in place, keeping the bitmap first and the raw text
    // second.
    return SendAndReadStatus(link, "EE1C", ExtOneIfVariant1(p->variant), texts, reply);
}

// EE02 endorsement line: text[2] only.
TransportStatus BuildCheckTextLine(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    if (p == nullptr) return SendAndReadStatus(link, "EE02", std::nullopt, {}, reply);
    // Only entry 1, counted from 0, is sent, as a single field; the extension is "0800" for any
    // non-zero variant.
    return SendAndReadStatus(link, "EE02", ExtNonZeroIs0800(p->variant), TextsFrom(*p, 1, 1),
                             reply);
}

// Identifiers 15 and 17 are literals rather than catalogue names.
constexpr NativeEntry kCheckStationCommands[] = {
    {catalogue::kStationAuthentication, BuildAuthentication},
    {catalogue::kStationPrintCheck, BuildPrintCheck},
    {catalogue::kStationAuthenticationBitmap, BuildAuthenticationBitmap},
    {catalogue::kStationCheckCurrency, Run<kCheckCurrency>},
    {catalogue::kStationMicrStart, Run<kMicrStart>},
    {catalogue::kStationMicrData, Run<kMicrData>},
    {catalogue::kStationRelease, Run<kReleaseStation>},
    {catalogue::kStationMicrEnd, Run<kMicrEnd>},
    {catalogue::kStationCheckParameters1, Run<kCheckParameters1>},
    {catalogue::kStationCheckParameters2, Run<kCheckParameters2>},
    {catalogue::kStationTextLine, BuildCheckTextLine},
    {catalogue::kStationEject, Run<kEject>},
    {catalogue::kStationPreparePaper, Run<kPreparePaper>},
    {catalogue::kStationCancelPrinting, Run<kCancelPrinting>},
    {15, Run<kStation0705>},
    {catalogue::kStationSelect, Run<kSelectStation>},
    {17, Run<kEE21>},
};

// ---- group 11

constexpr NativeCommandShape kDisplayText{"DD02", ExtAlways0000, 1, NullBlock::kCodeAlone, "", {}};
// ExtUpTo<10> gives each of variants 0 through 10 its own word; any other variant shares "0000"
// with variant 0.
constexpr NativeCommandShape kDisplayCursor{"DD10", ExtUpTo<10>, 2, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kDisplayClear{"DD03", ExtOneIfVariant1, 0, NullBlock::kCodeAlone, "",
                                           {}};
// DD20 gives variants 0 to 2 distinct words, and DD40 below does the same for 0 to 3; other
// variants fall back to "0000".
constexpr NativeCommandShape kDisplayConfigure{"DD20", ExtUpTo<2>, 1, NullBlock::kCodeAlone,
                                               "",     {}};
constexpr NativeCommandShape kDisplayInitialise{"DD40", ExtUpTo<3>, 0, NullBlock::kCodeAlone,
                                                "",     {}};

constexpr NativeEntry kDisplayCommands[] = {
    {catalogue::kDisplayText, Run<kDisplayText>},
    {catalogue::kDisplayCursor, Run<kDisplayCursor>},
    {catalogue::kDisplayClear, Run<kDisplayClear>},
    {catalogue::kDisplayConfigure, Run<kDisplayConfigure>},
    {catalogue::kDisplayInitialise, Run<kDisplayInitialise>},
};

// ---- group 12

// A scanner command: its code, how many parameter bytes it takes (text[i] holds byte i), and the
// widths of the reply's slots from field 6 on; each slot keeps at most its width of its field.
struct ScannerShape {
    std::string_view code;
    // Number of request fields. Each holds at most the first character of text[i], and a missing
    // or empty entry sends an empty field.
    size_t paramBytes;
    // Widths are character counts applied by truncation; an empty span means only the status words
    // are read.
    std::span<const int32_t> slotWidths;
    // Adds one empty field after the parameter fields.
    bool endsWithEmptyField = false;
};

// Eleven slots for reply fields 6 through 16: slot 0 keeps one character of field 6, and slot 10
// keeps four of field 16.
constexpr int32_t kStartWidths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4};
// The first slot, field 6, keeps up to catalogue::kScannerDataChars characters of image data; the
// second, field 7, keeps one character.
constexpr int32_t kContinueWidths[] = {catalogue::kScannerDataChars, 1};
constexpr int32_t kTwoBytes[] = {1, 1};
constexpr int32_t kFourBytes[] = {1, 1, 1, 1};

constexpr ScannerShape kScannerStart{"0747", 1, kStartWidths};
constexpr ScannerShape kScannerContinue{"0748", 0, kContinueWidths};
constexpr ScannerShape kScannerEnd{"0749", 0, {}};
constexpr ScannerShape kScannerCancel{"074A", 0, {}};
constexpr ScannerShape kScannerPreScan{"0746", 0, kTwoBytes};
// 0741 sends four single-character fields and 0743 sends five; neither reads data slots.
constexpr ScannerShape kScannerSetArea{"0741", 4, {}};
// 0742 sends its extension followed by a separator: its request ends with an empty field.
constexpr ScannerShape kScannerGetArea{"0742", 0, kFourBytes, true};
constexpr ScannerShape kScannerSetCrop{"0743", 5, {}};
constexpr ScannerShape kScannerGetCrop{"0744", 1, kFourBytes};
constexpr ScannerShape kScannerClearCrop{"0745", 1, {}};

template <const ScannerShape& Shape>
TransportStatus RunScanner(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // The shape fixes the field count, not the block: a block with two texts for 0741 still sends
    // four fields, the last two empty.
    std::vector<std::string> bytes(Shape.paramBytes);
    // substr(0, 1) keeps only the first character, so "AB" sends "A". A null block leaves every
    // field empty.
    for (size_t i = 0; p != nullptr && i < Shape.paramBytes && i < p->text.size(); ++i)
        bytes[i] = p->text[i].substr(0, 1);
    if (Shape.endsWithEmptyField) bytes.emplace_back();
    // The extension is "0000" for every scanner command, whatever the variant.
    TransportStatus r = SendAndReadStatus(link, Shape.code, "0000", bytes, reply);
    // Commands without slot widths stop after the status words, as does any failed exchange or
    // null reply.
    if (r != status::kSuccess || reply == nullptr || Shape.slotWidths.empty()) return r;
    const int32_t count = link.CountReplyFields();
    // A reply with no fields beyond kStatusThreshold carries no data, and the slots are left as
    // they were.
    if (count <= kStatusThreshold) return r;
    // Slots are grown to the length of the width list but never shrunk, so entries past it from
    // earlier use are kept.
    if (reply->slots.size() < Shape.slotWidths.size()) reply->slots.resize(Shape.slotWidths.size());
    for (size_t i = 0; i < Shape.slotWidths.size(); ++i) {
        // Slot i maps to field kStatusThreshold + 1 + i, the first field after the status words.
        const int32_t field = kStatusThreshold + 1 + static_cast<int32_t>(i);
        // The first missing field ends the loop, and later slots keep whatever they held before.
        if (field > count) break;
        std::string value;
        r = link.GetReplyFieldText(field, value);
        // A failed read returns at once, keeping the slots already filled.
        if (r != status::kSuccess) return r;
        // Truncates to the slot width: "ABCD" into a width of 2 keeps "AB", and shorter text is
        // left as is.
        value.resize(std::min(value.size(), static_cast<size_t>(Shape.slotWidths[i])));
        reply->slots[i] = std::move(value);
    }
    return r;
}

constexpr NativeEntry kScannerCommands[] = {
    {catalogue::kScannerStart, RunScanner<kScannerStart>},
    {catalogue::kScannerContinue, RunScanner<kScannerContinue>},
    {catalogue::kScannerEnd, RunScanner<kScannerEnd>},
    {catalogue::kScannerCancel, RunScanner<kScannerCancel>},
    {catalogue::kScannerPreScan, RunScanner<kScannerPreScan>},
    {catalogue::kScannerSetArea, RunScanner<kScannerSetArea>},
    {catalogue::kScannerGetArea, RunScanner<kScannerGetArea>},
    {catalogue::kScannerSetCrop, RunScanner<kScannerSetCrop>},
    {catalogue::kScannerGetCrop, RunScanner<kScannerGetCrop>},
    {catalogue::kScannerClearCrop, RunScanner<kScannerClearCrop>},
};

}  // namespace

// Each accessor returns a view over its own static table, so the three groups are exposed
// separately.
std::span<const NativeEntry> NativeScannerCommands() { return kScannerCommands; }
std::span<const NativeEntry> NativeCheckStationCommands() { return kCheckStationCommands; }
std::span<const NativeEntry> NativeDisplayCommands() { return kDisplayCommands; }

}  // namespace printerlink
