// Native group 7: the printer's configuration; and group 9, its one command.
//
// In this group a missing parameter block mostly leaves the request empty, with no field at all;
// the few commands that need their data refuse it instead.

#include <cstdlib>

#include "link/catalogue_builders.h"
#include "link/native_frame.h"

namespace printerlink {
namespace {

using namespace builder;

// ---- extension rules --------------------------------------------------------------------------

std::optional<std::string_view> ExtPreset(int32_t variant) {
    // Variant 0 gives "0000"; every other value, negatives included, gives "0001", and no path
    // returns nullopt.
    return variant == 0 ? "0000" : "0001";
}
// Only the lowest bit counts: linked or not.
std::optional<std::string_view> ExtLowBit(int32_t variant) {
    // Higher bits are dropped: variant 2 gives "0000", 3 gives "0001", and -1, whose low bit is
    // set, gives "0001".
    return (variant & 1) != 0 ? "0001" : "0000";
}
// Variants 2, 3 and 4 map one step down to "0001", "0002" and "0003"; 0, 1 and every other value
// give "0000".
std::optional<std::string_view> ExtTotalizerKind(int32_t variant) {
    switch (variant) {
        case 2:
            return "0001";
        case 3:
            return "0002";
        case 4:
            return "0003";
        default:
            return "0000";
    }
}
// The speed code of the printer's serial port; anything unknown is 9600.
std::optional<std::string_view> ExtSerialSpeed(int32_t variant) {
    // Variants 0, 1, 3 and 4 pass through as their own word; 2 shares the default branch, so it
    // also gives "0002".
    switch (variant) {
        case 0:
            return "0000";
        case 1:
            return "0001";
        case 3:
            return "0003";
        case 4:
            return "0004";
        default:
            return "0002";
    }
}
// Only 1, 3 and 5 pass through as their own word; 2, 4 and any other value give "0000".
std::optional<std::string_view> ExtLogoPrinting(int32_t variant) {
    switch (variant) {
        case 1:
            return "0001";
        case 3:
            return "0003";
        case 5:
            return "0005";
        default:
            return "0000";
    }
}

// ---- slot lists -----------------------------------------------------------------------------

constexpr SlotLayout kOneSlot[] = {{6, 0}};
// Reply fields 6 to 9 at widths 33, 21, 21 and 11, then field 10 with width 0 as the closing slot;
// BuildSetKey reads them after 0521.
constexpr SlotLayout kKeyReplySlots[] = {{6, 33}, {7, 21}, {8, 21}, {9, 11}, {10, 0}};
// The 0521 layout up to field 9, then field 10 at 9 characters and field 11 as the closing slot.
constexpr SlotLayout kFiscalizationReplySlots[] = {{6, 33}, {7, 21}, {8, 21},
                                                   {9, 11}, {10, 9}, {11, 0}};

// ---- sending --------------------------------------------------------------------------------

TransportStatus ExchangeBuilt(PrinterLink& link) {
    // A transport failure returns at once; after a clean exchange the link's last status decides,
    // so a frame that went through can still report a refusal.
    if (TransportStatus r = link.Exchange(); r != status::kSuccess) return r;
    return link.GetLastStatus();
}

// The empty request of a command sent without its block.
TransportStatus SendEmpty(PrinterLink& link) {
    // No field follows BeginRequest, so the frame carries only what BeginRequest itself sets up.
    link.BeginRequest();
    return ExchangeBuilt(link);
}

// A missing block leaves the request empty: no field at all.
TransportStatus SendOrEmpty(PrinterLink& link, const NativeCommandShape& shape,
                            const CommandParams* p) {
    // Only a null block is sent empty; a block with an empty text list still goes through
    // SendNative.
    if (p == nullptr) return SendEmpty(link);
    return SendNative(link, shape, p);
}

// One request field; a field the adder refuses ends the request unsent.
struct RequestField {
    // A view, not a copy: the string behind it must outlive ExchangeFields, which is why the
    // builders declare their strings before the array.
    std::string_view text;
    int32_t kind;
};

// secret: the request carries key material, which its frame dumps leave out.
TransportStatus ExchangeFields(PrinterLink& link, std::span<const RequestField> fields,
                               bool secret = false) {
    link.BeginRequest();
    // Marked before the first AddField, so every field of the request is added after the mark.
    if (secret) link.MarkRequestSecret();
    for (size_t i = 0; i < fields.size(); ++i) {
        // The continuation flag is 1 on every field but the last: for the three fields of 0521 it
        // runs 1, 1, 0.
        const uint8_t more = i + 1 < fields.size() ? 1 : 0;
        if (TransportStatus r =
                link.AddField(fields[i].text.data(), static_cast<uint32_t>(fields[i].text.size()),
                              fields[i].kind, more);
            r != status::kSuccess)
            return r;
    }
    return ExchangeBuilt(link);
}

TransportStatus ReadReply(PrinterLink& link, std::span<const SlotLayout> slots,
                          CommandReply* reply) {
    // Status words are read first and always; for a reply of kStatusThreshold fields or fewer they
    // are the whole result.
    TransportStatus r = ReadNativeStatusWords(link, *reply);
    // Slots are read whatever the status-word read returned, and their result replaces it; an
    // empty layout stops after the status words.
    if (link.CountReplyFields() > kStatusThreshold && !slots.empty())
        r = ReadSlots(link, slots, reply->slots);
    return r;
}

// ---- shapes ---------------------------------------------------------------------------------

constexpr NativeCommandShape kAddTaxRate{"0540", ExtOneIfVariant2, 1, NullBlock::kDefault,
                                         "",     kOneSlot};
// No slots, so ReadReply stops at the status words; only the variant's low bit chooses the
// extension.
constexpr NativeCommandShape kAddPayment{"050C", ExtLowBit, 2, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kAddReport{"0570", ExtAlways0000, 1, NullBlock::kDefault,
                                        "",     kOneSlot};
constexpr NativeCommandShape kAddTotalizer{"0572", ExtTotalizerKind, 1, NullBlock::kRefuse,
                                           "",     kOneSlot};
constexpr NativeCommandShape kSetClock{"0501", ExtPreset, 2, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kCurrencySymbol{"0580", ExtAlways0000, 1, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kDaylightSavingState{"0511", ExtAlways0000, 0, NullBlock::kRefuse, "",
                                                  {}};
constexpr NativeCommandShape kToggleDaylightSaving{
    "0510", ExtAlways0000, 0, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDocumentSpacing{"0752", ExtAlways0000, 1, NullBlock::kDefault, "",
                                              {}};
constexpr NativeCommandShape kLineSpacing{"0750", ExtPreset, 1, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kFiscalizationData{"0503", ExtAlways0000, 6, NullBlock::kDefault, "",
                                                {}};
constexpr NativeCommandShape kUserTexts{"0504", ExtAlways0000, 7, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDeleteTaxRate{"0541", ExtAlways0000, 1, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDeleteReport{"0574", ExtAlways0000, 1, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDeletePayment{"050E", ExtAlways0000, 1, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDeleteTotalizer{"0576", ExtAlways0000, 1, NullBlock::kDefault, "",
                                              {}};
constexpr NativeCommandShape kIssDiscount{"0512", ExtOneIfVariant1, 0, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kPaperCut{"0754", ExtPreset, 0, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kSerialSpeed{"000A", ExtSerialSpeed, 0, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kLogoPrinting{"0591", ExtLogoPrinting, 0, NullBlock::kDefault, "", {}};
// This and kConfirmFiscalization are the only shapes here with "0000" as fifth member, and both go
// through Run, not RunOrEmpty.
constexpr NativeCommandShape kNewDetailMemory{"0412", ExtAlways0000, 0, NullBlock::kDefault, "0000",
                                              {}};
constexpr NativeCommandShape kConfirmFiscalization{
    "0505", ExtAlways0000, 0, NullBlock::kDefault, "0000", kFiscalizationReplySlots};
constexpr NativeCommandShape kEnableFiscalization{"0506", ExtAlways0000, 1, NullBlock::kDefault, "",
                                                  {}};
constexpr NativeCommandShape kMunicipalRegistration{
    "050A", ExtAlways0000, 1, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kDecimalPlaces{"0508", ExtAlways0000, 2, NullBlock::kDefault, "", {}};
constexpr NativeCommandShape kGroup9{"0210", ExtAlways0000, 0, NullBlock::kRefuse, "", {}};

// ---- builders -------------------------------------------------------------------------------

// The commands of this group whose missing block means an empty request.
template <const NativeCommandShape& Shape>
TransportStatus RunOrEmpty(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // Null blocks are sent empty here, before RunNative's own null-block rule could apply.
    TransportStatus r = SendOrEmpty(link, Shape, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    // Shape.slots picks the layout: kOneSlot for 0540 and 0570, none for the other commands sent
    // this way.
    return ReadReply(link, Shape.slots, reply);
}

// The commands whose missing block is refused or sent with the fixed extension.
template <const NativeCommandShape& Shape>
TransportStatus Run(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    return RunNative(link, Shape, p, reply);
}

// 0572 without a block sends nothing and gives 1, unlike the refusal of the other commands.
TransportStatus BuildAddTotalizer(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // The check comes before RunNative, so kAddTotalizer's kRefuse rule never answers a null
    // block.
    if (p == nullptr) return static_cast<TransportStatus>(1);
    return RunNative(link, kAddTotalizer, p, reply);
}

// 0511: the printer's one-character answer as the reply's flag.
TransportStatus BuildDaylightSavingState(PrinterLink& link, const CommandParams* p,
                                         CommandReply* reply) {
    TransportStatus r = SendNative(link, kDaylightSavingState, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    // Unlike ReadReply, a failed status-word read stops here, and field 6, width 2, is read only
    // when the reply has fields past the status words.
    if (r == status::kSuccess && link.CountReplyFields() > kStatusThreshold) {
        std::string text;
        r = ReadTextField(link, 6, 2, text);
        // Only the first character counts: "S" or "SN" give 1; an empty field or "N" give 0.
        if (r == status::kSuccess) reply->flag = !text.empty() && text[0] == 'S' ? 1 : 0;
    }
    return r;
}

// 0520 logo: the bitmap as hexadecimal text of the counted length (text[1], decimal), then the
// logo's text as a raw field. The count never reaches past the text given.
TransportStatus BuildLogo(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // A null block sends the empty request and reads only the status words, with no bitmap or text
    // field.
    if (p == nullptr) {
        TransportStatus r = SendEmpty(link);
        if (r != status::kSuccess || reply == nullptr) return r;
        return ReadReply(link, {}, reply);
    }
    // Stands in for each missing text, so the references and views below point at a string that
    // lives until the exchange ends.
    const std::string empty;
    const std::string& bitmap = p->text.size() > 0 ? p->text[0] : empty;
    // strtol reads leading decimal digits: "12abc" gives 12, and text starting with no digit gives
    // 0, which sends an empty bitmap.
    const long count = p->text.size() > 1 ? std::strtol(p->text[1].c_str(), nullptr, 10) : 0;
    // With an 8-character bitmap, a count of "6" sends its first 6 characters, "20" sends all 8,
    // and "-3" or "0" sends none.
    const size_t length = count <= 0 ? 0 : std::min(bitmap.size(), static_cast<size_t>(count));
    const std::string& text = p->text.size() > 2 ? p->text[2] : empty;
    // Four fields, so the continuation flags run 1, 1, 1, 0; only the logo's text is raw, and the
    // request is not marked secret.
    const RequestField fields[] = {{"0520", kFieldHexText},
                                   {"0000", kFieldHexText},
                                   {std::string_view(bitmap).substr(0, length), kFieldHexText},
                                   {text, kFieldRaw}};
    TransportStatus r = ExchangeFields(link, fields);
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadReply(link, {}, reply);
}

// 0521 signing key: the key goes to the printer as bytes (a hexadecimal field).
TransportStatus BuildSetKey(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    if (p == nullptr) return status::kNullData;
    // An empty text list gives an empty key, still added as the third field.
    const std::string key = p->text.empty() ? std::string() : p->text[0];
    const RequestField fields[] = {
        {"0521", kFieldHexText}, {"0000", kFieldHexText}, {key, kFieldHexText}};
    TransportStatus r = ExchangeFields(link, fields, /*secret=*/true);
    if (r != status::kSuccess || reply == nullptr) return r;
    // Fields 6 to 10 of the reply are read into kKeyReplySlots when the printer sends them.
    return ReadReply(link, kKeyReplySlots, reply);
}

// 0525 enabling the key: the key goes out as raw text, and like 0521's it stays out of the frame
// dumps, whether the printer takes it, refuses it or the frame is sent again.
TransportStatus BuildEnableKey(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    if (p == nullptr) return status::kNullData;
    const std::string key = p->text.empty() ? std::string() : p->text[0];
    const RequestField fields[] = {
        {"0525", kFieldHexText}, {"0000", kFieldHexText}, {key, kFieldRaw}};
    TransportStatus r = ExchangeFields(link, fields, /*secret=*/true);
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadReply(link, {}, reply);
}

// 0509: only the second text goes out.
TransportStatus BuildRoundTrunc(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (p == nullptr) {
        r = SendEmpty(link);
    } else {
        // The first text is ignored; fewer than two texts send one empty parameter.
        const std::string second = p->text.size() > 1 ? p->text[1] : std::string();
        const std::string params[] = {second};
        // Variant 0 gives the extension "0000", any other "0001".
        r = ExchangeNative(link, "0509", ExtPreset(p->variant), params);
    }
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadReply(link, {}, reply);
}

// RunOrEmpty where a null block means an empty request, Run where RunNative's null-block rule
// applies, hand-written builders where fields or replies differ from a shape.
constexpr NativeEntry kConfigurationCommands[] = {
    {catalogue::kConfigAddTaxRate, RunOrEmpty<kAddTaxRate>},
    {catalogue::kConfigAddPayment, RunOrEmpty<kAddPayment>},
    {catalogue::kConfigAddReport, RunOrEmpty<kAddReport>},
    {catalogue::kConfigAddTotalizer, BuildAddTotalizer},
    {catalogue::kConfigSetClock, RunOrEmpty<kSetClock>},
    {catalogue::kConfigCurrencySymbol, Run<kCurrencySymbol>},
    {catalogue::kConfigDaylightSavingState, BuildDaylightSavingState},
    {catalogue::kConfigToggleDaylightSaving, RunOrEmpty<kToggleDaylightSaving>},
    {catalogue::kConfigDocumentSpacing, RunOrEmpty<kDocumentSpacing>},
    {catalogue::kNativeLineSpacing, RunOrEmpty<kLineSpacing>},
    {catalogue::kConfigFiscalizationData, RunOrEmpty<kFiscalizationData>},
    {catalogue::kConfigUserTexts, RunOrEmpty<kUserTexts>},
    {catalogue::kConfigLogo, BuildLogo},
    {catalogue::kConfigDeleteTaxRate, RunOrEmpty<kDeleteTaxRate>},
    {catalogue::kConfigDeleteReport, RunOrEmpty<kDeleteReport>},
    {catalogue::kConfigDeletePayment, RunOrEmpty<kDeletePayment>},
    {catalogue::kConfigDeleteTotalizer, RunOrEmpty<kDeleteTotalizer>},
    {catalogue::kConfigIssDiscount, RunOrEmpty<kIssDiscount>},
    {catalogue::kConfigPaperCut, RunOrEmpty<kPaperCut>},
    {catalogue::kConfigSerialSpeed, RunOrEmpty<kSerialSpeed>},
    {catalogue::kConfigLogoPrinting, RunOrEmpty<kLogoPrinting>},
    {catalogue::kConfigSetKey, BuildSetKey},
    {catalogue::kConfigEnableKey, BuildEnableKey},
    {catalogue::kConfigNewDetailMemory, Run<kNewDetailMemory>},
    {catalogue::kConfigConfirmFiscalization, Run<kConfirmFiscalization>},
    {catalogue::kConfigEnableFiscalization, RunOrEmpty<kEnableFiscalization>},
    {catalogue::kConfigMunicipalRegistration, RunOrEmpty<kMunicipalRegistration>},
    {catalogue::kConfigDecimalPlaces, RunOrEmpty<kDecimalPlaces>},
    {catalogue::kConfigRoundTrunc, BuildRoundTrunc},
};

constexpr NativeEntry kGroup9Commands[] = {
    {1, Run<kGroup9>},
};

}  // namespace

// Spans over the static tables, valid for the whole run of the program.
std::span<const NativeEntry> NativeConfigurationCommands() { return kConfigurationCommands; }
std::span<const NativeEntry> NativeGroup9Commands() { return kGroup9Commands; }

}  // namespace printerlink
