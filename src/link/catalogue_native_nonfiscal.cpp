// Native groups 2 and 4: the non-fiscal documents (receipts, card vouchers, management reports,
// their lines, items, payments, adjustments and cancellations).

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// Extension words picked by the variant selector. A nullopt sends no extension field at all.
std::optional<std::string_view> ExtOpen(int32_t variant) {
    // The variant indexes the five words directly, so variant 3 yields "0003"; the range check
    // runs first because a negative or larger variant would read outside the array.
    static constexpr std::string_view kWords[] = {"0000", "0001", "0002", "0003", "0004"};
    if (variant < 0 || variant > 4) return std::nullopt;
    return kWords[variant];
}

// Only variant 1 gives "0000"; every other value, 0 and negatives included, gives "0001", so
// unlike ExtOpen this rule never drops the extension field.
std::optional<std::string_view> ExtClose(int32_t variant) { return variant == 1 ? "0000" : "0001"; }

// Card vouchers: open, cancel, copy, reprint and installment, then the same five with paper
// control (variants 5..9).
std::optional<std::string_view> ExtCardVoucher(int32_t variant) {
    // The table is read one below the variant: variant 1 takes kWords[0] "0001", variant 6 takes
    // kWords[5] "0011", and variant 9 takes kWords[8] "0018".
    static constexpr std::string_view kWords[] = {"0001", "0002", "0004", "0008", "0010",
                                                  "0011", "0012", "0014", "0018"};
    // Variant 0, negatives and anything above 9 fall back to "0000" rather than nullopt, so an
    // extension field is still sent for them.
    if (variant < 1 || variant > 9) return "0000";
    return kWords[variant - 1];
}

// Each slot list pairs a reply field with a width. kField6 reads field 6 alone, and kPaymentSlots
// reads field 6 with width 32, then field 7.
constexpr SlotLayout kField6[] = {{6, 0}};
constexpr SlotLayout kPaymentSlots[] = {{6, 32}, {7, 0}};
// Nine slots cover reply fields 6 through 14 in order, with slot 0 taking field 6.
constexpr SlotLayout kDocumentStatusSlots[] = {{6, 8},  {7, 14}, {8, 14}, {9, 5}, {10, 5},
                                               {11, 5}, {12, 4}, {13, 4}, {14, 0}};

constexpr NativeCommandShape kOpen{"0E01", ExtOpen, 1, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kClose{"0E06", ExtClose, 0, NullBlock::kDefault, "0001", {}};
constexpr NativeCommandShape kSellItem{"0E15", ExtAlways0000, 2, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kPayment{"0E1A", ExtOneIfVariant2, 4, NullBlock::kRefuse,
                                      "",     kPaymentSlots};
// kAdjustment serves two entries of kNonFiscalCommands, item adjustment and subtotal adjustment.
// Both send 0E16 and differ only in the block the caller fills.
constexpr NativeCommandShape kAdjustment{"0E16", ExtAdjustment, 1, NullBlock::kCodeAlone,
                                         "",     kField6};
constexpr NativeCommandShape kCancellation{"0E18", ExtCancellation, 1, NullBlock::kCodeAlone, "",
                                           {}};
constexpr NativeCommandShape kPaymentCancel{"0E10", ExtOneIfVariant2, 3, NullBlock::kRefuse, "",
                                            {}};
constexpr NativeCommandShape kCardVoucher{"0E30", ExtCardVoucher, 4, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kPrintLine{"0E02", ExtAlways0000, 1, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kSubtotal{"0E03", ExtAlways0000, 0, NullBlock::kDefault,
                                       "0000", kField6};
// The third member comes from catalogue::kNonFiscalBatchLines instead of a literal, so changing
// that constant changes this shape.
constexpr NativeCommandShape k15Lines{
    "0E32", ExtAlways0000, catalogue::kNonFiscalBatchLines, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kDocumentStatus{"0E0B", ExtAlways0000,       0, NullBlock::kCodeAlone,
                                             "",     kDocumentStatusSlots};
constexpr NativeCommandShape kAdjustmentByNumber{
    "0E17", ExtAdjustmentByNumber, 2, NullBlock::kCodeAlone, "", kField6};

// Builders whose null block refuses with result 1 rather than the null-data status.
TransportStatus RefuseAsOne(const NativeCommandShape& shape, PrinterLink& link,
                            const CommandParams* p, CommandReply* r) {
    // A null block returns 1 before RunNative sees the shape, so this path never reaches the
    // NullBlock member of kPayment or kCardVoucher. kSellItem and kPaymentCancel are also marked
    // kRefuse, but they go straight to RunNative instead.
    if (p == nullptr) return static_cast<TransportStatus>(1);  // the bare failure, nothing sent
    return RunNative(link, shape, p, r);
}

TransportStatus BuildOpen(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kOpen, p, r);
}
TransportStatus BuildClose(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kClose, p, r);
}
TransportStatus BuildSellItem(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kSellItem, p, r);
}
TransportStatus BuildPayment(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RefuseAsOne(kPayment, link, p, r);
}
TransportStatus BuildAdjustment(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kAdjustment, p, r);
}
TransportStatus BuildCancellation(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kCancellation, p, r);
}
TransportStatus BuildPaymentCancel(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kPaymentCancel, p, r);
}
TransportStatus BuildCardVoucher(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RefuseAsOne(kCardVoucher, link, p, r);
}
TransportStatus BuildSubtotal(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kSubtotal, p, r);
}
TransportStatus Build15Lines(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, k15Lines, p, r);
}
TransportStatus BuildDocumentStatus(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kDocumentStatus, p, r);
}

// 0E02 with up to two lines: the second goes in a request of its own, only when the first went
// through and it is not empty. The reply block holds the last reply's status words.
TransportStatus BuildPrintLine(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    // A null block goes through unchanged, so kPrintLine's own null handling applies and only one
    // request is attempted.
    if (p == nullptr) return RunNative(link, kPrintLine, p, r);
    // Each request carries a single text. An empty list still sends one empty line, and entries
    // after text[1] are never sent.
    CommandParams first{p->variant, {p->text.empty() ? std::string() : p->text[0]}};
    TransportStatus s = RunNative(link, kPrintLine, &first, r);
    // The first reply's status is returned as is when that reply failed, when there is no second
    // text, or when the second text is empty.
    if (s != status::kSuccess || p->text.size() < 2 || p->text[1].empty()) return s;
    CommandParams second{p->variant, {p->text[1]}};
    // The returned status is the second request's; a failure here does not take back the first
    // line, which has already been sent.
    return RunNative(link, kPrintLine, &second, r);
}

// 0E02 with counted bytes: text[0] goes out whole as one raw field, NUL bytes included.
TransportStatus BuildPrintBytes(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    // An empty text list is passed to RunNative as nullptr, so it is handled the same as no block
    // at all rather than as an empty field.
    if (p == nullptr || p->text.empty()) return RunNative(link, kPrintLine, nullptr, r);
    // text[0] is copied as a whole std::string, which is bounded by its size rather than a
    // terminator, so embedded NUL bytes stay in the field. Later entries are dropped.
    CommandParams bytes{p->variant, {p->text[0]}};
    return RunNative(link, kPrintLine, &bytes, r);
}

// 0E17: the item number goes before the value.
TransportStatus BuildAdjustmentByNumber(PrinterLink& link, const CommandParams* p,
                                        CommandReply* r) {
    if (p == nullptr) return RunNative(link, kAdjustmentByNumber, p, r);
    // Rebuilds a two-text block with the first two entries swapped. {"5.00", "3"} becomes {"3",
    // "5.00"}, and a lone {"5.00"} becomes {"", "5.00"}, which leaves the first field empty.
    CommandParams swapped;
    swapped.variant = p->variant;
    // resize(2) fixes the request at two texts whatever the caller passed, so a third entry is
    // dropped.
    swapped.text.resize(2);
    if (p->text.size() > 1) swapped.text[0] = p->text[1];
    if (!p->text.empty()) swapped.text[1] = p->text[0];
    return RunNative(link, kAdjustmentByNumber, &swapped, r);
}

// Maps each catalogue identifier to its builder. A builder may appear under more than one
// identifier, as BuildAdjustment does.
constexpr NativeEntry kNonFiscalCommands[] = {
    {catalogue::kNonFiscalOpen, BuildOpen},
    {catalogue::kNonFiscalPrintLine, BuildPrintLine},
    {catalogue::kNonFiscalClose, BuildClose},
    {catalogue::kNonFiscalSellItem, BuildSellItem},
    {catalogue::kNonFiscalPayment, BuildPayment},
    {catalogue::kNonFiscalItemAdjustment, BuildAdjustment},
    {catalogue::kNonFiscalSubtotalAdjustment, BuildAdjustment},
    {catalogue::kNonFiscalCancellation, BuildCancellation},
    {catalogue::kNonFiscalPaymentCancel, BuildPaymentCancel},
    {catalogue::kNonFiscalCardVoucher, BuildCardVoucher},
    {catalogue::kNonFiscalPrintBytes, BuildPrintBytes},
    {catalogue::kNonFiscalSubtotal, BuildSubtotal},
    {catalogue::kNonFiscal15Lines, Build15Lines},
    {catalogue::kNativeNonFiscalStatus, BuildDocumentStatus},
    {catalogue::kNonFiscalItemAdjustmentByNumber, BuildAdjustmentByNumber},
};

}  // namespace

// The span views the static array, so it stays valid for the life of the program.
std::span<const NativeEntry> NativeNonFiscalCommands() { return kNonFiscalCommands; }

}  // namespace printerlink
