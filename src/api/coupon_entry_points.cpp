// Entry points of the fiscal coupon: opening, consumer data, items, adjustments, cancellations,
// subtotal, payments, messages and closing.

#include <algorithm>
#include <cstring>
#include <string>

#include "api/frame.h"
#include "operations/coupon_operations.h"

using api::Core;
using api::Style;
using operations::CouponOperations;

namespace {

// A subtotal goes back as at most 13 characters, the width the printer gives it.
constexpr std::size_t kSubtotalChars = 13;

// Runs one coupon operation on the process-wide session.
template <class Fn>
int Coupon(Fn fn) {
    // Lookups and operations are built fresh for each operation on the process-wide core. lookups
    // is declared first, so it outlives the CouponOperations object it is handed to.
    operations::SessionCouponLookups lookups(Core());
    CouponOperations coupon(Core(), lookups);
    return fn(coupon);
}

// Copies at most maxChars characters and always terminates, so out needs maxChars + 1 bytes. A
// 15-character subtotal with maxChars 13 copies 13 characters and writes '\0' at out[13]. A null
// out is skipped.
void CopyOut(char* out, const std::string& text, std::size_t maxChars) {
    if (out == nullptr) return;
    const std::size_t n = std::min(text.size(), maxChars);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The printer's decimal places, fetched before an item, adjustment or partial cancellation.
int FetchDecimalPlaces() {
    // The fetched places string is discarded. Only the status code leaves this function, and it
    // decides whether the operation goes ahead.
    operations::SessionCouponLookups lookups(Core());
    std::string places;
    return lookups.DecimalPlaces(places);
}

// Frame D with the decimal places as its preparation.
template <class ArgsT, class Op>
int RunFrameD(const char* name, const ArgsT& args, Op&& op) {
    // Unqualified RunFrameD calls below reach this three-argument wrapper. api::RunFrameD takes
    // the preparation as an extra argument, so arity keeps the two apart.
    return api::RunFrameD(name, args, FetchDecimalPlaces, std::forward<Op>(op));
}

// The quick close: the output emptied first, the subtotal back when the close went through.
int QuickClose(const char* name, char* subtotalOut) {
    // Emptied before the frame runs, so a refused or failed close leaves "" rather than text from
    // an earlier call.
    if (subtotalOut != nullptr) subtotalOut[0] = '\0';
    std::string subtotal;
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            const int r =
                Coupon([&](CouponOperations& c) { return c.QuickCloseFiscalCoupon(subtotal); });
            // The subtotal is copied only when the close returned 0, cut to kSubtotalChars.
            if (r == 0) CopyOut(subtotalOut, subtotal, kSubtotalChars);
            return r;
        },
        api::Outs(api::Sized(subtotalOut, static_cast<int>(kSubtotalChars))));
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Abrir_Cupom(const char* customerId, const char* customerName,
                                                  const char* addressLine1,
                                                  const char* addressLine2, int mode) {
    return api::RunFrameAB(
        api::logged::TAVRO_Fiscal_Abrir_Cupom,
        api::Args(customerId, customerName, addressLine1, addressLine2, mode).In(Style::Tight), 1,
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.OpenFiscalCoupon(customerId, customerName, addressLine1, addressLine2,
                                          mode);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Dados_Consumidor(const char* customerId,
                                                       const char* customerName,
                                                       const char* addressLine1,
                                                       const char* addressLine2, int mode) {
    return api::RunFrameAB(
        api::logged::TAVRO_Fiscal_Dados_Consumidor,
        api::Args(customerId, customerName, addressLine1, addressLine2, mode).In(Style::Tight), 1,
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.SendConsumerData(customerId, customerName, addressLine1, addressLine2,
                                          mode);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_Item(const char* code, const char* description,
                                                  const char* quantity, int quantityDecimals,
                                                  const char* unit, const char* unitPrice,
                                                  int priceDecimals, const char* taxCode,
                                                  int rounding) {
    // Frame D, so the decimal places are fetched before SellItem runs.
    return RunFrameD(api::logged::TAVRO_Fiscal_Vender_Item,
                     api::Args(code, description, quantity, quantityDecimals, unit, unitPrice,
                               priceDecimals, taxCode, rounding)
                         .In(Style::Tight),
                     [&] {
                         return Coupon([&](CouponOperations& c) {
                             return c.SellItem(code, description, quantity, quantityDecimals, unit,
                                               unitPrice, priceDecimals, taxCode, rounding);
                         });
                     });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_Item_AD(const char* code, const char* description,
                                                     const char* quantity, int quantityDecimals,
                                                     const char* unit, const char* unitPrice,
                                                     int priceDecimals, const char* taxCode,
                                                     int mode, int firstFlag, int secondFlag) {
    // Although its arguments mirror TAVRO_Fiscal_Vender_Item, this uses frame AB, with no fetch of
    // the decimal places first.
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Vender_Item_AD,
                           api::Args(code, description, quantity, quantityDecimals, unit, unitPrice,
                                     priceDecimals, taxCode, mode, firstFlag, secondFlag)
                               .In(Style::Tight),
                           1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.SellItemWithAddedFields(
                                       code, description, quantity, quantityDecimals, unit,
                                       unitPrice, priceDecimals, taxCode, mode, firstFlag,
                                       secondFlag);
                               });
                           });
}

// Frame D, except that a failed fetch of the decimal places ends the call without its result line.
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_ItemEX(const char* code, const char* description,
                                                    const char* quantity, int quantityDecimals,
                                                    const char* unit, const char* unitPrice,
                                                    int priceDecimals, const char* taxCode,
                                                    int rounding, int mark) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Fiscal_Vender_ItemEX);
        api::LogArgs(api::Args(code, description, quantity, quantityDecimals, unit, unitPrice,
                               priceDecimals, taxCode, rounding, mark)
                         .In(Style::Tight));
        // From here the frame is hand-written, so the fetch failure can end the call differently
        // from frame D.
        int r = c.BeginCall(1);
        if (r == 0) {
            // On a failed fetch, EndCall comes before ReleaseCall, the reverse of the normal path,
            // and the return skips the result line.
            r = FetchDecimalPlaces();
            if (r != 0) {
                c.EndCall(r);
                c.ReleaseCall();
                return r;
            }
            // The lambda parameter is named ops because c already names the session core in this
            // scope.
            r = Coupon([&](CouponOperations& ops) {
                return ops.SellItemMarked(code, description, quantity, quantityDecimals, unit,
                                          unitPrice, priceDecimals, taxCode, rounding, mark);
            });
            c.ReleaseCall();
        }
        // Reached on success, on a failed sale, and when BeginCall itself failed.
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

// Newer firmware answers the subtotal by the gross-sale query; older firmware by the coupon
// status, whose characters 9..21 are the subtotal.
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Obter_SubTotal(char* subtotalOut) {
    return api::Guarded([&] {
        // The buffer is cleared before BeginCall, so every early return leaves an empty string.
        if (subtotalOut != nullptr) subtotalOut[0] = '\0';
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Fiscal_Obter_SubTotal);
        int r = c.BeginCall(1);
        if (r == 0) {
            operations::SessionCouponLookups lookups(c);
            int firmware = 0;
            // A failed firmware lookup releases the call and returns its code with no result line
            // and no EndCall.
            if (int fr = lookups.Firmware(firmware); fr != 0) {
                c.ReleaseCall();
                return fr;
            }
            std::string subtotal;
            // 244 is the same threshold TAVRO_Config_OperadorEX uses.
            if (firmware >= 244) {
                r = CouponOperations(c, lookups).GetFiscalCouponSubtotal(subtotal);
            } else {
                std::string ticket;
                r = lookups.TicketStatus(ticket);
                if (r == 0)
                    subtotal = ticket.size() > 8 ? ticket.substr(8, kSubtotalChars) : std::string();
            }
            // Only a successful read reaches the caller's buffer, cut to 13 characters.
            if (r == 0) CopyOut(subtotalOut, subtotal, kSubtotalChars);
            c.ReleaseCall();
        }
        api::CallLogLine line = core::ResultLine(r);
        // The output shown on the result line is cut to 13 characters, and ShowOutput is told
        // whether the call succeeded.
        api::ShowOutput(line, api::Cut(subtotalOut, static_cast<int>(kSubtotalChars)), r == 0);
        api::LogLine(line);
        // EndCall runs here even when BeginCall failed, with that code.
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Pagamento(const char* paymentMethod, const char* amount,
                                                int amountDecimals, const char* textLine1,
                                                const char* textLine2) {
    // Payments use frame AB, with no fetch of the decimal places.
    return api::RunFrameAB(
        api::logged::TAVRO_Fiscal_Pagamento,
        api::Args(paymentMethod, amount, amountDecimals, textLine1, textLine2).In(Style::Tight), 1,
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.AddPayment(paymentMethod, amount, amountDecimals, textLine1, textLine2);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_Item(const char* value, int valueDecimals,
                                                              int isDiscount, int isPercent) {
    // Frame D, so the decimal places are fetched before the adjustment of the last item.
    return RunFrameD(
        api::logged::TAVRO_Fiscal_Desconto_Acrescimo_Item,
        api::Args(value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
            .In(Style::Tight),
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.DiscountOrIncreaseItem(value, valueDecimals, isDiscount, isPercent);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_ItemEX(const char* itemNumber,
                                                                const char* value,
                                                                int valueDecimals, int isDiscount,
                                                                int isPercent) {
    // Same as TAVRO_Fiscal_Desconto_Acrescimo_Item but targets itemNumber. Both flags are logged
    // through AsFlag and passed raw.
    return RunFrameD(
        api::logged::TAVRO_Fiscal_Desconto_Acrescimo_ItemEX,
        api::Args(itemNumber, value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
            .In(Style::Tight),
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.DiscountOrIncreaseItemByNumber(itemNumber, value, valueDecimals,
                                                        isDiscount, isPercent);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_Subtotal(const char* value,
                                                                  int valueDecimals, int isDiscount,
                                                                  int isPercent) {
    // The subtotal adjustment also goes through frame D and its fetch of the decimal places.
    return RunFrameD(
        api::logged::TAVRO_Fiscal_Desconto_Acrescimo_Subtotal,
        api::Args(value, valueDecimals, api::AsFlag(isDiscount), api::AsFlag(isPercent))
            .In(Style::Tight),
        [&] {
            return Coupon([&](CouponOperations& c) {
                return c.DiscountOrIncreaseSubtotal(value, valueDecimals, isDiscount, isPercent);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Cupom() {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Cupom, api::NoArgs, 1, [&] {
        return Coupon([&](CouponOperations& c) { return c.CancelFiscalCoupon(); });
    });
}

// Differs from TAVRO_Fiscal_Cancelar_Cupom only by calling CancelFiscalCouponAuto.
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_CupomEX() {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_CupomEX, api::NoArgs, 1, [&] {
        return Coupon([&](CouponOperations& c) { return c.CancelFiscalCouponAuto(); });
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Item(const char* itemNumber) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Item, api::Args(itemNumber), 1, [&] {
        return Coupon([&](CouponOperations& c) { return c.CancelItem(itemNumber); });
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Ultimo_Item() {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Ultimo_Item, api::NoArgs, 1, [&] {
        // Reuses CancelItem with the fixed item number "000" rather than a separate operation.
        return Coupon([&](CouponOperations& c) { return c.CancelItem("000"); });
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item(int isDiscount) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item,
                           api::Args(api::AsFlag(isDiscount)), 1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.CancelItemDiscountOrIncrease(isDiscount);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX(const char* itemNumber,
                                                                         int isDiscount) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX,
                           api::Args(itemNumber, api::AsFlag(isDiscount)).In(Style::Tight), 1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.CancelItemDiscountOrIncreaseByNumber(itemNumber,
                                                                                 isDiscount);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal(int isDiscount) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal,
                           api::Args(api::AsFlag(isDiscount)), 1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.CancelSubtotalDiscountOrIncrease(isDiscount);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Item_Parcial(const char* itemNumber,
                                                            const char* quantity,
                                                            int quantityDecimals) {
    // The partial cancellation uses frame AB, so no fetch of the decimal places runs before it.
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Cancelar_Item_Parcial,
                           api::Args(itemNumber, quantity, quantityDecimals), 1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.CancelItemPartially(itemNumber, quantity,
                                                                quantityDecimals);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Imprimir_Mensagem(const char* line1, const char* line2,
                                                        const char* line3, const char* line4,
                                                        const char* line5, const char* line6,
                                                        const char* line7, const char* line8) {
    return api::RunFrameAB(
        api::logged::TAVRO_Fiscal_Imprimir_Mensagem,
        api::Args(line1, line2, line3, line4, line5, line6, line7, line8), 1, [&] {
            return Coupon([&](CouponOperations& c) {
                // The eight lines go to PrintSaleMessage as one braced list, in parameter order.
                return c.PrintSaleMessage({line1, line2, line3, line4, line5, line6, line7, line8});
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Imprimir_MensagemEX(const char* text) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Imprimir_MensagemEX, api::Args(text), 1, [&] {
        return Coupon([&](CouponOperations& c) { return c.PrintSaleMessageText(text); });
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem(int lineNumber,
                                                                        int barcodeType, int height,
                                                                        int width, int hriPosition,
                                                                        int font) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem,
                           api::Args(lineNumber, barcodeType, height, width, hriPosition, font), 1,
                           [&] {
                               return Coupon([&](CouponOperations& c) {
                                   return c.SetSaleMessageBarcode(lineNumber, barcodeType, height,
                                                                  width, hriPosition, font);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_CupomEx(char* subtotalOut) {
    // TAVRO_Fiscal_Fechar_CupomEx and TAVRO_Fiscal_Fechar_CupomEX share QuickClose. They differ
    // only in the name logged.
    return QuickClose(api::logged::TAVRO_Fiscal_Fechar_CupomEx, subtotalOut);
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_CupomEX(char* subtotalOut) {
    return QuickClose(api::logged::TAVRO_Fiscal_Fechar_CupomEX, subtotalOut);
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_Cupom(int firstFlag, int secondFlag) {
    return api::RunFrameAB(api::logged::TAVRO_Fiscal_Fechar_Cupom,
                           api::Args(api::AsFlag(firstFlag), api::AsFlag(secondFlag)), 1, [&] {
                               return Coupon([&](CouponOperations& c) {
                                   // firstFlag is normalized, so 5 becomes 1, while secondFlag is
                                   // passed unchanged. Both are logged through AsFlag.
                                   return c.CloseFiscalCoupon(firstFlag != 0 ? 1 : 0, secondFlag);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Mensagem_Aplicacao(const char* line1, const char* line2) {
    // Runs the same SendApplicationMessages as TAVRO_Config_Mensagem_Aplicacao. Only the logged
    // name differs.
    return api::RunFrameAB(
        api::logged::TAVRO_Fiscal_Mensagem_Aplicacao, api::Args(line1, line2), 1, [&] {
            return Coupon(
                [&](CouponOperations& c) { return c.SendApplicationMessages(line1, line2); });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Mensagem_Aplicacao(const char* line1, const char* line2) {
    // Same operation as TAVRO_Fiscal_Mensagem_Aplicacao under its own logged name.
    return api::RunFrameAB(
        api::logged::TAVRO_Config_Mensagem_Aplicacao, api::Args(line1, line2), 1, [&] {
            return Coupon(
                [&](CouponOperations& c) { return c.SendApplicationMessages(line1, line2); });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Mensagem_Aplicacao_Auto(const char* line1,
                                                              const char* line2) {
    // Frame E with no number argument, and ConfigureAutomaticApplicationMessages in place of
    // SendApplicationMessages.
    return api::RunFrameE(api::logged::TAVRO_Config_Mensagem_Aplicacao_Auto,
                          api::Args(line1, line2), [&] {
                              return Coupon([&](CouponOperations& c) {
                                  return c.ConfigureAutomaticApplicationMessages(line1, line2);
                              });
                          });
}
