// Entry points of the non-fiscal documents: the receipt with its items, adjustments, payments
// and cancellations, card vouchers, management reports, free lines, bar codes, the cash
// withdrawal and the change fund.

#include <algorithm>
#include <cstring>
#include <string>

#include "api/frame.h"
#include "operations/nonfiscal_operations.h"

using api::Core;
using api::Style;
using operations::NonFiscalOperations;

namespace {

// A subtotal goes back as at most 13 characters, the width the printer gives it.
constexpr std::size_t kSubtotalChars = 13;

// Runs one non-fiscal operation on the process-wide session.
template <class Fn>
int NonFiscal(Fn fn) {
    // A fresh coupon lookup, non-fiscal lookup and operations object are built on the process-wide
    // core for every call; declared in this order, both lookups exist before nonFiscal is
    // constructed and are destroyed after it.
    operations::SessionCouponLookups lookups(Core());
    operations::SessionNonFiscalLookups facts(Core());
    NonFiscalOperations nonFiscal(Core(), lookups, facts);
    // The operation's return code passes straight back as the frame's result.
    return fn(nonFiscal);
}

// Frame A: BeginCall(1), the operation, ReleaseCall.
template <class ArgsT, class Fn>
int FrameA(const char* name, const ArgsT& args, Fn fn) {
    // The 1 is the BeginCall argument of frame A, and the operations object is built only inside
    // the frame, after that call.
    return api::RunFrameAB(name, args, 1, [&] { return NonFiscal(fn); });
}

// Frame D: the printer's decimal places are fetched before the operation.
template <class ArgsT, class Fn>
int FrameD(const char* name, const ArgsT& args, Fn fn) {
    // The first lambda runs its own lookup for the printer's decimal places; the places text is
    // dropped here and only its result code reaches RunFrameD, ahead of the operation.
    return api::RunFrameD(
        name, args,
        [] {
            operations::SessionCouponLookups lookups(Core());
            std::string places;
            return lookups.DecimalPlaces(places);
        },
        [&] { return NonFiscal(fn); });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_Comprovante(const char* customerId,
                                                           const char* customerName,
                                                           const char* addressLine1,
                                                           const char* addressLine2, int mode) {
    // Opening the receipt is frame A, with all five arguments logged in Tight style.
    return FrameA(
        api::logged::TAVRO_NaoFiscal_Abrir_Comprovante,
        api::Args(customerId, customerName, addressLine1, addressLine2, mode).In(Style::Tight),
        [&](NonFiscalOperations& n) {
            // The two trailing empty strings fill OpenNonFiscalReceipt's last two parameters,
            // which this entry point does not expose.
            return n.OpenNonFiscalReceipt(customerId, customerName, addressLine1, addressLine2,
                                          mode, "", "");
        });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Vender_Item(const char* totalizer, const char* amount,
                                                     int amountDecimals) {
    // Selling an item is frame D, so the decimal places are read before SellNonFiscalItem runs.
    return FrameD(api::logged::TAVRO_NaoFiscal_Vender_Item,
                  api::Args(totalizer, amount, amountDecimals).In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.SellNonFiscalItem(totalizer, amount, amountDecimals);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Obter_SubTotal(char* subtotalOut) {
    // Cleared before the frame so that a failure before the operation still leaves an empty,
    // terminated string for the caller.
    if (subtotalOut != nullptr) subtotalOut[0] = '\0';
    return api::RunFrameAB(
        api::logged::TAVRO_NaoFiscal_Obter_SubTotal, api::NoArgs, 1,
        [&] {
            std::string subtotal;
            // The subtotal comes from the firmware into a local string, and is copied out whatever
            // r is.
            const int r = NonFiscal(
                [&](NonFiscalOperations& n) { return n.GetNonFiscalSubtotalByFirmware(subtotal); });
            if (subtotalOut != nullptr) {
                // Capped at kSubtotalChars with the terminator one past, so the buffer needs 14
                // bytes; a 15-character reply such as "000000001234567" arrives as its first 13,
                // "0000000012345".
                const std::size_t len = std::min(subtotal.size(), kSubtotalChars);
                std::memcpy(subtotalOut, subtotal.data(), len);
                subtotalOut[len] = '\0';
            }
            return r;
        },
        api::Outs(api::Sized(subtotalOut, static_cast<int>(kSubtotalChars))));
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_Item(const char* value,
                                                                 int valueDecimals, int isDiscount,
                                                                 int isPercent) {
    // Item and subtotal discounts or increases are frame D like the sale; both flags are logged
    // through AsFlag but passed on as raw integers.
    return FrameD(api::logged::TAVRO_NaoFiscal_Desconto_Acrescimo_Item,
                  api::Args(value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
                      .In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.DiscountOrIncreaseNonFiscalItem(value, valueDecimals, isDiscount,
                                                               isPercent);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX(const char* itemNumber,
                                                                   const char* value,
                                                                   int valueDecimals,
                                                                   int isDiscount, int isPercent) {
    // The EX form names the item by number, through DiscountOrIncreaseNonFiscalItemByNumber, while
    // the plain form passes no item number.
    return FrameD(
        api::logged::TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX,
        api::Args(itemNumber, value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
            .In(Style::Tight),
        [&](NonFiscalOperations& n) {
            return n.DiscountOrIncreaseNonFiscalItemByNumber(itemNumber, value, valueDecimals,
                                                             isDiscount, isPercent);
        });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal(const char* value,
                                                                     int valueDecimals,
                                                                     int isDiscount,
                                                                     int isPercent) {
    // A subtotal discount or increase takes the same four arguments as the item form and also runs
    // in frame D.
    return FrameD(api::logged::TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal,
                  api::Args(value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
                      .In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.DiscountOrIncreaseNonFiscalSubtotal(value, valueDecimals, isDiscount,
                                                                   isPercent);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Pagamento(const char* paymentMethod, const char* amount,
                                                   int amountDecimals, const char* textLine1,
                                                   const char* textLine2) {
    // Payments run in frame A, with no decimal-places read beforehand, even though amountDecimals
    // is passed on.
    return FrameA(
        api::logged::TAVRO_NaoFiscal_Pagamento,
        api::Args(paymentMethod, amount, amountDecimals, textLine1, textLine2).In(Style::Tight),
        [&](NonFiscalOperations& n) {
            return n.AddNonFiscalPayment(paymentMethod, amount, amountDecimals, textLine1,
                                         textLine2);
        });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Item(const char* itemNumber) {
    // Frame A, with the item number logged and passed on unchanged.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Item, api::Args(itemNumber),
                  [&](NonFiscalOperations& n) { return n.CancelNonFiscalItem(itemNumber); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Ultimo_Item() {
    // Cancelling the last item goes through the same CancelNonFiscalItem with the item number "0",
    // while its log line shows no arguments.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Ultimo_Item, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.CancelNonFiscalItem("0"); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item(int isDiscount) {
    // The cancel of a discount or increase takes only the flag, logged through AsFlag and passed
    // raw.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item,
                  api::Args(api::AsFlag(isDiscount)), [&](NonFiscalOperations& n) {
                      return n.CancelNonFiscalItemDiscountOrIncrease(isDiscount);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX(const char* itemNumber,
                                                                            int isDiscount) {
    // The EX form adds the item number and goes through the ByNumber cancel.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX,
                  api::Args(itemNumber, api::AsFlag(isDiscount)).In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.CancelNonFiscalItemDiscountOrIncreaseByNumber(itemNumber,
                                                                             isDiscount);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Subtotal(int isDiscount) {
    // The subtotal form mirrors the item form with only the discount flag.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Subtotal,
                  api::Args(api::AsFlag(isDiscount)), [&](NonFiscalOperations& n) {
                      return n.CancelNonFiscalSubtotalDiscountOrIncrease(isDiscount);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Comprovante() {
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Comprovante, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.CancelNonFiscalReceipt(); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_ComprovanteEX() {
    // The EX form calls CancelNonFiscalReceiptAuto instead of CancelNonFiscalReceipt.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_ComprovanteEX, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.CancelNonFiscalReceiptAuto(); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_Comprovante(int cutPaper) {
    // cutPaper is logged through AsFlag and passed raw to CloseNonFiscalReceipt.
    return FrameA(api::logged::TAVRO_NaoFiscal_Fechar_Comprovante, api::Args(api::AsFlag(cutPaper)),
                  [&](NonFiscalOperations& n) { return n.CloseNonFiscalReceipt(cutPaper); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_CCD(const char* paymentMethod, const char* amount,
                                                   int amountDecimals, const char* installments) {
    // Opening a card voucher is frame D, and the trailing "0" fills OpenCardVoucher's last
    // parameter.
    return FrameD(api::logged::TAVRO_NaoFiscal_Abrir_CCD,
                  api::Args(paymentMethod, amount, amountDecimals, installments).In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.OpenCardVoucher(paymentMethod, amount, amountDecimals, installments,
                                               "0");
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber) {
    // The Guarded variant of the management-report opener is the one used here.
    return FrameA(
        api::logged::TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial, api::Args(reportNumber),
        [&](NonFiscalOperations& n) { return n.OpenManagementReportGuarded(reportNumber); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_Linha(const char* text) {
    return FrameA(api::logged::TAVRO_NaoFiscal_Imprimir_Linha, api::Args(text),
                  [&](NonFiscalOperations& n) { return n.PrintNonFiscalLine(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_LinhaEX(const char* text) {
    // The EX form sends the text through PrintNonFiscalText instead of PrintNonFiscalLine.
    return FrameA(api::logged::TAVRO_NaoFiscal_Imprimir_LinhaEX, api::Args(text),
                  [&](NonFiscalOperations& n) { return n.PrintNonFiscalText(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_15Linhas(
    const char* line1, const char* line2, const char* line3, const char* line4, const char* line5,
    const char* line6, const char* line7, const char* line8, const char* line9, const char* line10,
    const char* line11, const char* line12, const char* line13, const char* line14,
    const char* line15) {
    // The fifteen pointers are packed in the order they are logged, before the frame starts; the
    // lambda then reaches them by reference.
    const NonFiscalOperations::FifteenLines lines{line1,  line2,  line3,  line4,  line5,
                                                  line6,  line7,  line8,  line9,  line10,
                                                  line11, line12, line13, line14, line15};
    return FrameA(api::logged::TAVRO_NaoFiscal_Imprimir_15Linhas,
                  api::Args(line1, line2, line3, line4, line5, line6, line7, line8, line9, line10,
                            line11, line12, line13, line14, line15)
                      .In(Style::Tight),
                  [&](NonFiscalOperations& n) { return n.PrintNonFiscal15Lines(lines); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_CCD(int cutPaper) {
    // Closing a card voucher uses the same CloseNonFiscalReceipt as closing a receipt.
    return FrameA(api::logged::TAVRO_NaoFiscal_Fechar_CCD, api::Args(api::AsFlag(cutPaper)),
                  [&](NonFiscalOperations& n) { return n.CloseNonFiscalReceipt(cutPaper); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial(int cutPaper) {
    // Closing a management report also goes through CloseNonFiscalReceipt, so the three close
    // entry points differ only in their logged name.
    return FrameA(api::logged::TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial,
                  api::Args(api::AsFlag(cutPaper)),
                  [&](NonFiscalOperations& n) { return n.CloseNonFiscalReceipt(cutPaper); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_CCD(const char* paymentMethod, const char* amount,
                                                      int amountDecimals, const char* installments,
                                                      const char* coo) {
    // Unlike opening, cancelling a card voucher is frame A with no decimal-places read, and coo is
    // passed through unchanged.
    return FrameA(
        api::logged::TAVRO_NaoFiscal_Cancelar_CCD,
        api::Args(paymentMethod, amount, amountDecimals, installments, coo).In(Style::Tight),
        [&](NonFiscalOperations& n) {
            return n.CancelCardVoucher(paymentMethod, amount, amountDecimals, installments, coo);
        });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Pagamento(const char* fromPayment,
                                                            const char* toPayment,
                                                            const char* amount,
                                                            int amountDecimals) {
    // The payment cancel runs in frame A and passes the range, the amount and its decimals on
    // unchanged.
    return FrameA(api::logged::TAVRO_NaoFiscal_Cancelar_Pagamento,
                  api::Args(fromPayment, toPayment, amount, amountDecimals).In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.CancelNonFiscalPayment(fromPayment, toPayment, amount,
                                                      amountDecimals);
                  });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Nova_Parcela_CCD() {
    // Frame A with no arguments; these three card-voucher calls differ only in the operation they
    // run.
    return FrameA(api::logged::TAVRO_NaoFiscal_Nova_Parcela_CCD, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.AddCardVoucherInstallment(); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Nova_Via_CCD() {
    return FrameA(api::logged::TAVRO_NaoFiscal_Nova_Via_CCD, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.PrintCardVoucherCopy(); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Reimprimir_CCD() {
    return FrameA(api::logged::TAVRO_NaoFiscal_Reimprimir_CCD, api::NoArgs,
                  [](NonFiscalOperations& n) { return n.ReprintCardVoucher(); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Sangria(const char* amount, int amountDecimals) {
    // The cash withdrawal and the change fund both run in frame A, with no decimal-places read.
    return FrameA(api::logged::TAVRO_NaoFiscal_Sangria,
                  api::Args(amount, amountDecimals).In(Style::Tight),
                  [&](NonFiscalOperations& n) { return n.CashWithdrawal(amount, amountDecimals); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fundo_Troco(const char* amount, int amountDecimals) {
    return FrameA(api::logged::TAVRO_NaoFiscal_Fundo_Troco,
                  api::Args(amount, amountDecimals).In(Style::Tight),
                  [&](NonFiscalOperations& n) { return n.ChangeFund(amount, amountDecimals); });
}

TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_Codigo_Barras(int barcodeType, int height,
                                                                int width, int hriPosition,
                                                                int font, const char* data) {
    // All six barcode arguments are logged in Tight style and passed on unchecked.
    return FrameA(api::logged::TAVRO_NaoFiscal_Imprimir_Codigo_Barras,
                  api::Args(barcodeType, height, width, hriPosition, font, data).In(Style::Tight),
                  [&](NonFiscalOperations& n) {
                      return n.PrintNonFiscalBarcode(barcodeType, height, width, hriPosition, font,
                                                     data);
                  });
}
