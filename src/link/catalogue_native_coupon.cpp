// Native group 1: the fiscal coupon and the two cash-drawer commands.

#include <iterator>
#include <string>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// Extension words picked by the variant selector. A nullopt sends no extension field at all.
std::optional<std::string_view> ExtCloseCoupon(int32_t variant) {
    // Variants 0, 4, 5, 12 and 13 each get their own word, 12 and 13 written "000C" and "000D";
    // every other value, 1 included, gives "0001".
    switch (variant) {
        case 0:
            return "0000";
        case 4:
            return "0004";
        case 5:
            return "0005";
        case 12:
            return "000C";
        case 13:
            return "000D";
        default:
            return "0001";
    }
}

std::optional<std::string_view> ExtConsumerData(int32_t variant) {
    static constexpr std::string_view kWords[] = {"0000", "0001", "0002"};
    // Variants 1 to 3 map one step down to "0000" through "0002"; 0, 4 and any other value give
    // nullopt, so the frame carries no extension.
    if (variant < 1 || variant > 3) return std::nullopt;
    return kWords[variant - 1];
}

std::optional<std::string_view> ExtOpenDrawer(int32_t variant) {
    // Only variant 1 gives "0000"; 0 and every other value give "0001".
    return variant == 1 ? "0000" : "0001";
}

std::optional<std::string_view> ExtCouponState(int32_t variant) {
    // Variant 2 gives "0000"; any other gives "0002", the same word as kCouponState's fifth
    // member.
    return variant == 2 ? "0000" : "0002";
}

// The last slot of a reply runs to the end of the reply block.
constexpr SlotLayout kField6[] = {{6, 0}};
// Field 6 at 16 characters, field 7 at 32, then field 8 as the closing slot.
constexpr SlotLayout kCloseSlots[] = {{6, 16}, {7, 32}, {8, 0}};
// Eleven slots for fields 6 to 16 in order, the last one closing with width 0.
constexpr SlotLayout kCouponStatusSlots[] = {{6, 8},  {7, 14}, {8, 14}, {9, 5},  {10, 5}, {11, 5},
                                             {12, 8}, {13, 4}, {14, 4}, {15, 4}, {16, 0}};
// 0A0C answers four short fields, then five long texts, each followed by a short field; the
// block keeps the short fields together and the texts together.
constexpr SlotLayout kCouponStateSlots[] = {
    {6, 24},
    {7, 24},
    {8, 24},
    {9, 24},
    {10, static_cast<int32_t>(kReplyDataCapacity)},
    {12, static_cast<int32_t>(kReplyDataCapacity)},
    {14, static_cast<int32_t>(kReplyDataCapacity)},
    {16, static_cast<int32_t>(kReplyDataCapacity)},
    {18, static_cast<int32_t>(kReplyDataCapacity)},
    {11, 24},
    {13, 24},
    {15, 24},
    {17, 24},
    {19, 24},
};

constexpr NativeCommandShape kSellItem{"0A02", ExtOneIfVariant2, 6, NullBlock::kDefault,
                                       "0000", kField6};
constexpr NativeCommandShape kPayment{"0A05", ExtOneIfVariant2, 4, NullBlock::kDefault, "0000", {}};
constexpr NativeCommandShape kCloseCoupon{"0A06", ExtCloseCoupon, 0, NullBlock::kDefault,
                                          "0001", kCloseSlots};
constexpr NativeCommandShape kAdjustment{"0A04", ExtAdjustment, 1, NullBlock::kCodeAlone,
                                         "",     kField6};
constexpr NativeCommandShape kCancellation{"0A18", ExtCancellation, 1, NullBlock::kCodeAlone, "",
                                           {}};
// No slots: BuildCouponState reads kCouponStateSlots itself, out of field order.
constexpr NativeCommandShape kCouponState{"0A0C", ExtCouponState, 0, NullBlock::kDefault, "0002",
                                          {}};
constexpr NativeCommandShape kSubtotal{"0A03", ExtAlways0000, 0, NullBlock::kDefault,
                                       "0000", kField6};
constexpr NativeCommandShape kConsumerData{"0A20", ExtConsumerData, 4, NullBlock::kCodeAlone, "",
                                           {}};
constexpr NativeCommandShape kOpenDrawer{"0707", ExtOpenDrawer, 0, NullBlock::kCodeAlone, "", {}};
// The third member is the same kSaleMessageLines that sizes BuildSaleMessage's lines array.
constexpr NativeCommandShape kSaleMessage{
    "0A22", ExtAlways0000, catalogue::kSaleMessageLines, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kPartialCancel{"0A15", ExtAlways0000, 2, NullBlock::kCodeAlone, "",
                                            {}};
constexpr NativeCommandShape kDrawerState{"0708", ExtAlways0000, 0, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kCouponStatus{"0A0A", ExtAlways0000,     0, NullBlock::kCodeAlone,
                                           "",     kCouponStatusSlots};
constexpr NativeCommandShape kApplicationMessages{
    "0A23", ExtAlways0000, 2, NullBlock::kCodeAlone, "", {}};
// Reached only through BuildAdjustmentByNumber, which swaps the first two texts before RunNative
// sees them.
constexpr NativeCommandShape kAdjustmentByNumber{
    "0A07", ExtAdjustmentByNumber, 2, NullBlock::kCodeAlone, "", kField6};
constexpr NativeCommandShape kSellItemAdded{"0A12", ExtOneIfVariant2, 10, NullBlock::kDefault,
                                            "0000", kField6};

// Sends the status words' command and reads them; true when the reply can be read further.
bool SentAndRead(TransportStatus& r, PrinterLink& link, CommandReply* reply) {
    // Returns false only when the send failed or no reply is wanted; after a failed status-word
    // read it still returns true with r holding that failure, so callers that read on can replace
    // it.
    if (r != status::kSuccess || reply == nullptr) return false;
    r = ReadNativeStatusWords(link, *reply);
    return true;
}

// Each wrapper hands its shape to RunNative, which applies the null-block rule, extension and
// reply slots the shape names.
TransportStatus BuildSellItem(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kSellItem, p, r);
}
TransportStatus BuildPayment(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kPayment, p, r);
}
TransportStatus BuildCloseCoupon(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kCloseCoupon, p, r);
}
TransportStatus BuildAdjustment(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kAdjustment, p, r);
}
TransportStatus BuildSubtotal(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kSubtotal, p, r);
}
TransportStatus BuildConsumerData(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kConsumerData, p, r);
}
TransportStatus BuildOpenDrawer(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kOpenDrawer, p, r);
}
TransportStatus BuildPartialCancel(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kPartialCancel, p, r);
}
TransportStatus BuildCouponStatus(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kCouponStatus, p, r);
}
TransportStatus BuildApplicationMessages(PrinterLink& link, const CommandParams* p,
                                         CommandReply* r) {
    return RunNative(link, kApplicationMessages, p, r);
}
TransportStatus BuildSellItemAdded(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kSellItemAdded, p, r);
}

// 0A01 open: always "0000" and two empty fields, whatever block it is given.
TransportStatus BuildOpenCoupon(PrinterLink& link, const CommandParams*, CommandReply* reply) {
    const std::string empty[2];
    TransportStatus r = ExchangeNative(link, "0A01", "0000", empty);
    // SentAndRead's verdict is dropped: r already holds the send's failure or the status-word
    // result.
    SentAndRead(r, link, reply);
    return r;
}

// 0A18 cancellation (indices 7..10 and 14: the kind comes from the variant). Field 6 is the
// printer's number of what was cancelled, a decimal 16-bit value, kept in the first slot.
TransportStatus BuildCancellation(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // The caller's block, null included, goes to SendNative under the shape's kCodeAlone rule.
    TransportStatus r = SendNative(link, kCancellation, p);
    if (!SentAndRead(r, link, reply)) return r;
    // Field 6 is read only when the reply has fields past the status words; otherwise r keeps the
    // status-word result.
    if (link.CountReplyFields() > kStatusThreshold) {
        uint16_t number = 0;
        r = ReadWord(link, 6, number);
        if (r == status::kSuccess) {
            // Only an empty slot list is grown; slots a caller already holds keep their contents
            // past index 0.
            if (reply->slots.empty()) reply->slots.resize(1);
            // Written in decimal: a field of 42 gives "42".
            reply->slots[0] = std::to_string(number);
        }
    }
    return r;
}

// 0A0C: the slot list is not in field order, so each slot is read when its field is present.
TransportStatus BuildCouponState(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, kCouponState, p);
    if (!SentAndRead(r, link, reply)) return r;
    const int32_t count = link.CountReplyFields();
    if (count <= kStatusThreshold) return r;
    constexpr size_t kSlots = std::size(kCouponStateSlots);
    // Grown to 14 slots but never shrunk; slots whose field is not in this reply keep what they
    // held.
    if (reply->slots.size() < kSlots) reply->slots.resize(kSlots);
    for (size_t i = 0; i < kSlots; ++i) {
        // Fields past the count are skipped: with 12 fields, slots 0 to 4 (fields 6 to 10), 5
        // (field 12) and 9 (field 11) are read, the rest left alone.
        if (kCouponStateSlots[i].field > count) continue;
        // r keeps only the last read's result, so an earlier failed slot can be hidden by a later
        // success.
        r = ReadTextField(link, kCouponStateSlots[i].field, kCouponStateSlots[i].width,
                          reply->slots[i]);
    }
    return r;
}

// 0A22: the eight message lines, each cut to its 150 characters.
TransportStatus BuildSaleMessage(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    if (p == nullptr) {
        // A null block goes straight to SendNative under the shape's kCodeAlone rule, with no
        // lines built.
        TransportStatus r = SendNative(link, kSaleMessage, p);
        SentAndRead(r, link, reply);
        return r;
    }
    // Every line starts empty, so positions beyond the caller's list go out as empty parameters.
    std::string lines[catalogue::kSaleMessageLines];
    // Texts past kSaleMessageLines are dropped.
    for (size_t i = 0; i < catalogue::kSaleMessageLines && i < p->text.size(); ++i)
        lines[i] = p->text[i].substr(0, catalogue::kSaleMessageLineWidth);
    // The extension is written as "0000" here and does not go through the shape's extension
    // function.
    TransportStatus r = ExchangeNative(link, kSaleMessage.code, "0000", lines);
    SentAndRead(r, link, reply);
    return r;
}

// 0708: field 6 is one character, 'S' when the drawer is open.
TransportStatus BuildDrawerState(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, kDrawerState, p);
    if (!SentAndRead(r, link, reply)) return r;
    if (link.CountReplyFields() > kStatusThreshold) {
        uint8_t c = 0;
        r = ReadByteField(link, 6, c);
        // Any byte other than 'S' gives 0.
        if (r == status::kSuccess) reply->flag = c == 'S' ? 1 : 0;
    }
    return r;
}

// 0A07: the item number goes before the value.
TransportStatus BuildAdjustmentByNumber(PrinterLink& link, const CommandParams* p,
                                        CommandReply* r) {
    // A null block goes to RunNative unchanged, to meet the kCodeAlone rule.
    if (p == nullptr) return RunNative(link, kAdjustmentByNumber, p, r);
    // Only variant and text are carried into the copy; any other member of the caller's block
    // stays default.
    CommandParams swapped;
    swapped.variant = p->variant;
    // Always two texts: {"1.50", "3"} becomes {"3", "1.50"}, and a lone {"1.50"} becomes {"",
    // "1.50"}.
    swapped.text.resize(2);
    if (p->text.size() > 1) swapped.text[0] = p->text[1];
    if (!p->text.empty()) swapped.text[1] = p->text[0];
    return RunNative(link, kAdjustmentByNumber, &swapped, r);
}

// kCouponItemAdjustment and kCouponSubtotalAdjustment both reach BuildAdjustment, and indices 7,
// 8, 9, 14 and kCouponCancellation all reach BuildCancellation.
constexpr NativeEntry kCouponCommands[] = {
    {catalogue::kCouponOpen, BuildOpenCoupon},
    {catalogue::kCouponSellItem, BuildSellItem},
    {catalogue::kCouponPayment, BuildPayment},
    {catalogue::kCouponClose, BuildCloseCoupon},
    {catalogue::kCouponItemAdjustment, BuildAdjustment},
    {catalogue::kCouponSubtotalAdjustment, BuildAdjustment},
    {7, BuildCancellation},
    {8, BuildCancellation},
    {9, BuildCancellation},
    {catalogue::kCouponCancellation, BuildCancellation},
    {catalogue::kCouponState, BuildCouponState},
    {catalogue::kCouponSubtotal, BuildSubtotal},
    {catalogue::kCouponConsumerData, BuildConsumerData},
    {14, BuildCancellation},
    {catalogue::kCouponOpenDrawer, BuildOpenDrawer},
    {catalogue::kCouponSaleMessage, BuildSaleMessage},
    {catalogue::kCouponPartialCancel, BuildPartialCancel},
    {catalogue::kCouponDrawerState, BuildDrawerState},
    {catalogue::kNativeCouponStatus, BuildCouponStatus},
    {catalogue::kCouponApplicationMessages, BuildApplicationMessages},
    {catalogue::kCouponItemAdjustmentByNumber, BuildAdjustmentByNumber},
    {catalogue::kCouponSellItemAdded, BuildSellItemAdded},
};

}  // namespace

// Span over the static table, valid for the program's whole run.
std::span<const NativeEntry> NativeFiscalCouponCommands() { return kCouponCommands; }

}  // namespace printerlink
