// DKR/ECF groups 1 (fiscal coupon) and 2 (non-fiscal documents and card vouchers). Every command
// has the same shape: code, extension "00", its parameters each followed by '|'; the five status
// bytes and the words derived from them; when the reply carries items, items 10, 11, ... into the
// command's text slots.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/catalogue_builders.h"
#include "link/dkr_ecf_document_commands.h"

namespace printerlink {
namespace {

using namespace builder;

// Describes one command fully; RunDocumentCommand turns it into the texts to send and the slots to
// read.
struct DocumentShape {
    std::string_view code;
    size_t paramCount;
    // Widths including the terminator; 0 runs to the end of the reply block.
    std::span<const int32_t> slotWidths;
};

TransportStatus RunDocumentCommand(PrinterLink& link, const DocumentShape& shape,
                                   const DkrEcfParams* params, DkrEcfReply* reply) {
    // Exactly paramCount texts go out; where the block is null or shorter, the missing ones are
    // empty.
    const std::vector<std::string> texts = ParamsOrEmpty(params, shape.paramCount);
    TransportStatus r = ExchangeDkrEcf(link, shape.code, "00", texts);
    // A failed exchange or a null reply ends here with the exchange's outcome, leaving the reply
    // untouched.
    if (r != status::kSuccess || reply == nullptr) return r;
    // When slots are read below, their outcome replaces this status result.
    r = ReadDkrEcfStatus(link, *reply);
    // A shape without widths reads the status only, even when the reply carries items.
    if (link.CountReplyFields() > kDkrEcfItemThreshold && !shape.slotWidths.empty()) {
        std::vector<SlotLayout> slots;
        // Width i goes to item 10 + i: kItemSlots {4, 9, 0} reads item 10 into a 4-byte slot, item
        // 11 into a 9-byte slot and item 12 to the end of the block.
        for (size_t i = 0; i < shape.slotWidths.size(); ++i)
            slots.push_back({static_cast<int32_t>(10 + i), shape.slotWidths[i]});
        r = ReadSlots(link, slots, reply->slots);
    }
    return r;
}

// The shape is bound at compile time, so each table entry is a plain function with the builder
// signature while one shared runner does the work.
template <const DocumentShape& Shape>
TransportStatus Build(PrinterLink& link, const DkrEcfParams* params, DkrEcfReply* reply) {
    return RunDocumentCommand(link, Shape, params, reply);
}

// The reply slot lists the commands share.
constexpr int32_t kOneSlot[] = {0};
// Shared by the openings of the coupon, the management report, the receipt and the withdrawal:
// three fixed widths, then the rest.
constexpr int32_t kOpenSlots[] = {10, 16, 15, 0};
constexpr int32_t kItemSlots[] = {4, 9, 0};
// Widths include the terminator, so the 261 slot holds up to 260 characters.
constexpr int32_t kCloseSlots[] = {10, 16, 15, 41, 41, 261, 0};
constexpr int32_t kAdjustmentSlots[] = {14, 0};
constexpr int32_t kVoucherOpenSlots[] = {10, 16, 15, 21, 3, 3, 0};
// The voucher or report close reads two fixed items, then the rest into a third slot.
constexpr int32_t kVoucherCloseSlots[] = {10, 16, 0};
constexpr int32_t kVoucherCancelSlots[] = {10, 16, 15, 21, 3, 0};
constexpr int32_t kNonFiscalItemSlots[] = {4, 0};
constexpr int32_t kPaymentCancelSlots[] = {10, 16, 15, 21, 41, 41, 261, 0};

// Group 1.
constexpr DocumentShape kOpenCoupon{"01", 3, kOpenSlots};
// Nine texts are sent; kSellItemDetailed sends 21 and reads the same three slots.
constexpr DocumentShape kSellItem{"02", 9, kItemSlots};
constexpr DocumentShape kCancelItem{"03", 1, kOneSlot};
constexpr DocumentShape kPayment{"04", 5, kOneSlot};
constexpr DocumentShape kCloseCoupon{"05", 3, kCloseSlots};
// Cancel coupon sends one text and reads no items, as do the other shapes with {} below.
constexpr DocumentShape kCancelCoupon{"07", 1, {}};
constexpr DocumentShape kItemAdjustment{"1B", 4, kAdjustmentSlots};
constexpr DocumentShape kCancelItemAdjustment{"1C", 2, kAdjustmentSlots};
constexpr DocumentShape kSubtotalAdjustment{"1D", 3, kOneSlot};
constexpr DocumentShape kCancelSubtotalAdjustment{"1E", 1, kOneSlot};
constexpr DocumentShape kCancelDocument{"1F", 0, {}};
constexpr DocumentShape kPartialCancel{"97", 2, kAdjustmentSlots};
// Ten texts for the opening, with the status as the only result.
constexpr DocumentShape kOpenCouponForCfe{"9C", 10, {}};
constexpr DocumentShape kSellItemDetailed{"9D", 21, kItemSlots};

// Group 2.
constexpr DocumentShape kOpenCardVoucher{"08", 7, kVoucherOpenSlots};
// Shares code 09 and one text with kPrintCountedBytes; being a separate object, each gets its own
// Build instantiation.
constexpr DocumentShape kPrintLine{"09", 1, {}};
constexpr DocumentShape kCloseVoucherOrReport{"0A", 1, kVoucherCloseSlots};
constexpr DocumentShape kOpenManagementReport{"0C", 1, kOpenSlots};
constexpr DocumentShape kCancelCardVoucher{"0D", 4, kVoucherCancelSlots};
constexpr DocumentShape kCardVoucherCopy{"0E", 0, {}};
constexpr DocumentShape kReprintCardVoucher{"0F", 0, {}};
constexpr DocumentShape kOpenReceipt{"10", 3, kOpenSlots};
constexpr DocumentShape kSellNonFiscalItem{"11", 2, kNonFiscalItemSlots};
// The receipt close uses the coupon close's seven slots, with two texts instead of three.
constexpr DocumentShape kCloseReceipt{"12", 2, kCloseSlots};
constexpr DocumentShape kCancelNonFiscalPayment{"13", 5, kPaymentCancelSlots};
constexpr DocumentShape kWithdrawalOrChangeFund{"17", 3, kOpenSlots};
// The counted bytes of a QR code go out as one raw parameter: text[0] holds them whole, any byte
// value included; a '|' among them would end the parameter early, which the operation prevents.
constexpr DocumentShape kPrintCountedBytes{"09", 1, {}};

using namespace catalogue;

// Each entry maps a catalogue index to its builder, with one shape per entry.
constexpr DkrEcfEntry kFiscalCouponCommands[] = {
    {kDkrEcfCouponOpen, Build<kOpenCoupon>},
    {kDkrEcfCouponSellItem, Build<kSellItem>},
    {kDkrEcfCouponCancelItem, Build<kCancelItem>},
    {kDkrEcfCouponPayment, Build<kPayment>},
    {kDkrEcfCouponClose, Build<kCloseCoupon>},
    {kDkrEcfCouponCancel, Build<kCancelCoupon>},
    {kDkrEcfCouponItemAdjustment, Build<kItemAdjustment>},
    {kDkrEcfCouponCancelItemAdjustment, Build<kCancelItemAdjustment>},
    {kDkrEcfCouponSubtotalAdjustment, Build<kSubtotalAdjustment>},
    {kDkrEcfCouponCancelSubtotalAdjustment, Build<kCancelSubtotalAdjustment>},
    {kDkrEcfCouponCancelDocument, Build<kCancelDocument>},
    {kDkrEcfCouponPartialCancel, Build<kPartialCancel>},
    {kDkrEcfCouponOpenForCfe, Build<kOpenCouponForCfe>},
    {kDkrEcfCouponSellItemDetailed, Build<kSellItemDetailed>},
};

constexpr DkrEcfEntry kNonFiscalCommands[] = {
    {kDkrEcfOpenCardVoucher, Build<kOpenCardVoucher>},
    {kDkrEcfPrintLine, Build<kPrintLine>},
    {kDkrEcfCloseCardVoucherOrReport, Build<kCloseVoucherOrReport>},
    {kDkrEcfOpenManagementReport, Build<kOpenManagementReport>},
    {kDkrEcfCancelCardVoucher, Build<kCancelCardVoucher>},
    {kDkrEcfCardVoucherCopy, Build<kCardVoucherCopy>},
    {kDkrEcfReprintCardVoucher, Build<kReprintCardVoucher>},
    {kDkrEcfOpenReceipt, Build<kOpenReceipt>},
    {kDkrEcfSellNonFiscalItem, Build<kSellNonFiscalItem>},
    {kDkrEcfCloseReceipt, Build<kCloseReceipt>},
    {kDkrEcfCancelNonFiscalPayment, Build<kCancelNonFiscalPayment>},
    {kDkrEcfWithdrawalOrChangeFund, Build<kWithdrawalOrChangeFund>},
    {kDkrEcfPrintCountedBytes, Build<kPrintCountedBytes>},
};

}  // namespace

// Both return views over static tables, valid for the program's lifetime.
std::span<const DkrEcfEntry> DkrEcfFiscalCouponCommands() { return kFiscalCouponCommands; }
std::span<const DkrEcfEntry> DkrEcfNonFiscalCommands() { return kNonFiscalCommands; }

}  // namespace printerlink
