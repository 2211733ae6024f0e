#pragma once
// The fiscal coupon: opening, consumer data, items and their adjustments and cancellations
// (coupon_items.cpp), subtotal, payments, messages, closing and cancellation
// (coupon_closing.cpp). One class over the session, with the printer facts it reads around its
// own commands behind CouponLookups. State between calls is the session's CouponState.
//
// Native outcome of every printer step: the run's result and the reply's status words go to the
// last-error record; 28 (printing error) is returned as 28, any other failed run or a printer
// refusal as 1. On a DKR/ECF printer each operation ends in the second set's command
// (DkrEcfDocuments); a step that needs that printer's own tables fails clearly.

#include <array>
#include <cstdint>
#include <string>

#include "link/printer_command.h"
#include "operations/coupon_lookups.h"
#include "operations/document_steps.h"
#include "session/interface_core.h"

namespace operations {

// The printer's "Comando invalido para o documento atual" and "Cupom nao pode ser cancelado"
// style refusals the coupon stores itself.
inline constexpr int kReturnCodeWrongDocument = 0x0102;
inline constexpr int kReturnCodeNotCancellable = 0x0A12;
inline constexpr int kReturnCodeCardVoucherPending = 0x0A15;

class CouponOperations : private DocumentSteps {
public:
    static constexpr std::size_t kMessageLines = 8;
    using MessageLines = std::array<const char*, kMessageLines>;

    CouponOperations(session::InterfaceCore& session, CouponLookups& lookups)
        : DocumentSteps(session, lookups) {}

    // ---- opening, consumer data, items and adjustments
    int OpenFiscalCoupon(const char* id, const char* name, const char* address1,
                         const char* address2, int mode);
    int SendConsumerData(const char* id, const char* name, const char* address1,
                         const char* address2, int mode);
    int SellItem(const char* code, const char* description, const char* quantity,
                 int quantityDecimals, const char* unit, const char* price, int priceDecimals,
                 const char* tax, int rounding);
    int SellItemWithAddedFields(const char* code, const char* description, const char* quantity,
                                int quantityDecimals, const char* unit, const char* price,
                                int priceDecimals, const char* tax, int mode, int firstFlag,
                                int secondFlag);
    int SellItemMarked(const char* code, const char* description, const char* quantity,
                       int quantityDecimals, const char* unit, const char* price, int priceDecimals,
                       const char* tax, int rounding, int mark);
    int DiscountOrIncreaseItem(const char* value, int decimals, int isDiscount, int isPercent);
    int DiscountOrIncreaseItemByNumber(const char* item, const char* value, int decimals,
                                       int isDiscount, int isPercent);
    int DiscountOrIncreaseSubtotal(const char* value, int decimals, int isDiscount, int isPercent);
    int CancelItem(const char* item);
    int CancelItemDiscountOrIncrease(int isDiscount);
    int CancelItemDiscountOrIncreaseByNumber(const char* item, int isDiscount);
    int CancelSubtotalDiscountOrIncrease(int isDiscount);
    int CancelItemPartially(const char* item, const char* quantity, int decimals);

    // ---- subtotal, payments, messages, closing and cancellation
    int ReadFiscalCouponSubtotal(std::string& out);
    int GetFiscalCouponSubtotal(std::string& out);
    int AddPayment(const char* payment, const char* value, int decimals, const char* line1,
                   const char* line2);
    int PrintSaleMessage(const MessageLines& lines);
    int PrintSaleMessageText(const char* text);
    int SetSaleMessageBarcode(int slot, int type, int height, int width, int hriPosition, int font);
    int SendApplicationMessages(const char* line1, const char* line2);
    int ConfigureAutomaticApplicationMessages(const char* line1, const char* line2);
    int CloseFiscalCoupon(int firstFlag, int secondFlag);
    int QuickCloseFiscalCoupon(std::string& out);
    int CancelFiscalCoupon();
    int CancelFiscalCouponAuto();

private:
    // Runs one command of the coupon group and applies the native outcome rule.
    int RunCoupon(int32_t index, const printerlink::CommandParams& params,
                  printerlink::CommandReply& reply);
    std::string ToPrinterText(std::string text) const;
    int DkrEcfCancelCouponAuto(long coo);
    // The sale message kept for the second command set's closing.
    int DkrEcfSaleMessage(const MessageLines& given);
    // The application message as the second command set keeps it.
    int DkrEcfApplicationMessage(const char* line1, const char* line2);
    // The rate of a tax argument given as a rate (a leading digit: "1800" is 18.00 %), in
    // hundredths, read as every number the caller gives; 0 for a tax code. A rate beyond 99.99 %
    // or one with a '|' is the tax argument's bad-number word.
    int ReadTaxRate(const char* tax, int32_t& rate);
    // An item as the second command set takes it.
    int DkrEcfSellItem(const char* code, const std::string& description, const char* quantity,
                       int quantityDecimals, const char* unit, const char* price, int priceDecimals,
                       const char* tax, const char* kind);
};

// A text argument cut to at most n characters (a null text gives the empty text).
std::string CutText(const char* text, std::size_t n);
// A number text of the caller with the given implied decimals, rescaled to `to` decimals: false
// when it is not decimal digits, the decimals are outside 0..9, or it is too long.
bool RescaleNumberText(const char* text, int fromDecimals, int toDecimals, std::string& out);

}  // namespace operations
