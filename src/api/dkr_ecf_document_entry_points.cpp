// Entry points of the second command set for the coupon, the non-fiscal documents, the card
// vouchers, and the adjustments and cancellations of a coupon: frame C (a printer that speaks the
// native set gets 1 before any command), numbers read from their decimal texts, outputs filled
// from the command's answer.

#include "api/frame.h"
#include "operations/dkr_ecf_documents.h"

using api::Core;
using operations::DkrEcfDocuments;

namespace {

// A new DkrEcfDocuments is built around Core() on every call, so no object from this file outlives
// one entry point. Any state that must carry from opening a document, through its items, to
// closing it has to live behind Core(), not here.
DkrEcfDocuments Documents() { return DkrEcfDocuments(Core()); }

// The item sale of both forms: its four number texts read (arguments 5 to 8), then the sale.
int SellItem(const char* code, const char* description, const char* taxCode, const char* unit,
             const char* quantity, const char* quantityDecimals, const char* unitPrice,
             const char* priceDecimals, const char* kind, operations::DkrEcfOutputs outs) {
    // The first number of each pair is the argument's position in the exported call, not its index
    // in n. So n[0] holds argument 5 (quantity) and n[3] holds argument 8 (priceDecimals). Both
    // Vender_Item forms pass their arguments in the same order, so one map serves both.
    const api::Numbers n(
        {{5, quantity}, {6, quantityDecimals}, {7, unitPrice}, {8, priceDecimals}});
    // When a text is refused, the helper returns 1 and never builds Documents(). Nothing reaches
    // the operation for a sale whose numbers did not parse.
    if (n.Refused()) return 1;
    // code, description, taxCode, unit and kind go through as unparsed text. Only the four numbers
    // come from n, in the order they were listed above.
    return Documents().SellItem(code, description, taxCode, unit, n[0], n[1], n[2], n[3], kind,
                                outs);
}

}  // namespace

// Each replyData pointer is used twice: as a slot handed to the operation and again in api::Outs
// after the callback. Keep the two lists the same length and in the same order when adding or
// removing a buffer.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_Cupom(const char* customerId,
                                                          const char* customerName,
                                                          const char* customerAddress,
                                                          char* replyData1, char* replyData2,
                                                          char* replyData3, char* replyData4) {
    // The callback takes every argument by reference. It is handed straight to RunFrameC, so it
    // must not be kept past this call.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Abrir_Cupom,
        api::Args(customerId, customerName, customerAddress),
        [&] {
            // All three customer fields are text, so nothing here can be refused before the
            // operation runs. Entry points that parse numbers can return 1 early; this one cannot.
            return Documents().OpenFiscalCoupon(customerId, customerName, customerAddress,
                                                {replyData1, replyData2, replyData3, replyData4});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4));
}

// The EX form takes no reply buffers. It gives OpenFiscalCoupon four nullptr slots, the same
// four-slot shape as the plain form.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX(const char* customerId,
                                                            const char* customerName,
                                                            const char* customerAddress) {
    // This differs from the plain form only in the logged name and in passing no api::Outs to
    // RunFrameC. The operation call is otherwise the same.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX,
                          api::Args(customerId, customerName, customerAddress), [&] {
                              return Documents().OpenFiscalCoupon(
                                  customerId, customerName, customerAddress,
                                  {nullptr, nullptr, nullptr, nullptr});
                          });
}

// Nine inputs and three reply buffers. Only arguments 5 to 8 are numeric; kind, argument 9, stays
// text.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item(
    const char* code, const char* description, const char* taxCode, const char* unit,
    const char* quantity, const char* quantityDecimals, const char* unitPrice,
    const char* priceDecimals, const char* kind, char* replyData1, char* replyData2,
    char* replyData3) {
    // Args receives the raw texts, including the four numeric ones, because parsing happens later
    // inside SellItem.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Vender_Item,
        api::Args(code, description, taxCode, unit, quantity, quantityDecimals, unitPrice,
                  priceDecimals, kind),
        [&] {
            // Parsing is left to SellItem, so this form and its EX form share one position map for
            // arguments 5 to 8.
            return SellItem(code, description, taxCode, unit, quantity, quantityDecimals, unitPrice,
                            priceDecimals, kind, {replyData1, replyData2, replyData3});
        },
        api::Outs(replyData1, replyData2, replyData3));
}

// Same inputs as the plain form, but no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_ItemEX(
    const char* code, const char* description, const char* taxCode, const char* unit,
    const char* quantity, const char* quantityDecimals, const char* unitPrice,
    const char* priceDecimals, const char* kind) {
    // No api::Outs is passed, so RunFrameC has no buffers to fill for this call.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Vender_ItemEX,
                          api::Args(code, description, taxCode, unit, quantity, quantityDecimals,
                                    unitPrice, priceDecimals, kind),
                          [&] {
                              // Three nullptr slots keep the output list the same size as the
                              // plain form's three.
                              return SellItem(code, description, taxCode, unit, quantity,
                                              quantityDecimals, unitPrice, priceDecimals, kind,
                                              {nullptr, nullptr, nullptr});
                          });
}

// The only input, itemNumber, is numeric. There is one reply buffer.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_Item(const char* itemNumber,
                                                            char* replyData1) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Cancelar_Item, api::Args(itemNumber),
        [&] {
            // Position 1 is itemNumber's place in the exported call. A text that fails to parse
            // makes the callback return 1 before CancelItem is reached.
            const api::Numbers n({{1, itemNumber}});
            if (n.Refused()) return 1;
            // The single slot here pairs with the single entry in api::Outs below.
            return Documents().CancelItem(n[0], {replyData1});
        },
        api::Outs(replyData1));
}

// The EX counterpart of TAVRO_DKR_ECF_Fiscal_Cancelar_Item, with no reply buffer.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX(const char* itemNumber) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX, api::Args(itemNumber),
                          [&] {
                              // Same parse as the plain form, so both refuse the same texts.
                              const api::Numbers n({{1, itemNumber}});
                              if (n.Refused()) return 1;
                              // The nullptr slot keeps CancelItem's output list at one entry.
                              return Documents().CancelItem(n[0], {nullptr});
                          });
}

// Arguments 1, 2, 3 and 5 are numbers. Argument 4, text, is passed as written.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Pagamento(const char* paymentMethod,
                                                        const char* amount, const char* thirdNumber,
                                                        const char* text, const char* fifthNumber,
                                                        char* replyData1) {
    // The log gets all five texts in call order, text included.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Pagamento,
        api::Args(paymentMethod, amount, thirdNumber, text, fifthNumber),
        [&] {
            // Position 4 is left out because text is not numeric, so indices no longer match
            // positions. n[2] is thirdNumber (argument 3), and n[3] is fifthNumber (argument 5).
            const api::Numbers n(
                {{1, paymentMethod}, {2, amount}, {3, thirdNumber}, {5, fifthNumber}});
            // Any one of the four numbers failing to parse is enough to return 1.
            if (n.Refused()) return 1;
            // text is placed between n[2] and n[3], which restores the exported argument order for
            // AddPayment.
            return Documents().AddPayment(n[0], n[1], n[2], text, n[3], {replyData1});
        },
        api::Outs(replyData1));
}

// The EX counterpart of TAVRO_DKR_ECF_Fiscal_Pagamento, without replyData1.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_PagamentoEX(const char* paymentMethod,
                                                          const char* amount,
                                                          const char* thirdNumber, const char* text,
                                                          const char* fifthNumber) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_PagamentoEX,
        api::Args(paymentMethod, amount, thirdNumber, text, fifthNumber), [&] {
            // The same four-entry list with position 4 skipped, so n[3] is again fifthNumber.
            const api::Numbers n(
                {{1, paymentMethod}, {2, amount}, {3, thirdNumber}, {5, fifthNumber}});
            if (n.Refused()) return 1;
            // text sits between n[2] and n[3] here as well.
            return Documents().AddPayment(n[0], n[1], n[2], text, n[3], {nullptr});
        });
}

// Two numeric options and a text message, with seven reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Fechar_Cupom(const char* firstOption,
                                                           const char* secondOption,
                                                           const char* message, char* replyData1,
                                                           char* replyData2, char* replyData3,
                                                           char* replyData4, char* replyData5,
                                                           char* replyData6, char* replyData7) {
    // The log records the three texts as given, before any parse.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Fechar_Cupom,
        api::Args(firstOption, secondOption, message),
        [&] {
            // message, argument 3, is left out of the parse list, so only positions 1 and 2 can
            // refuse the call.
            const api::Numbers n({{1, firstOption}, {2, secondOption}});
            // A refusal returns before CloseFiscalCoupon runs, so nothing is asked of the
            // operation.
            if (n.Refused()) return 1;
            // The seven slots are in replyData order, and api::Outs below lists the same seven in
            // the same order.
            return Documents().CloseFiscalCoupon(n[0], n[1], message,
                                                 {replyData1, replyData2, replyData3, replyData4,
                                                  replyData5, replyData6, replyData7});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4, replyData5, replyData6,
                  replyData7));
}

// The EX counterpart of TAVRO_DKR_ECF_Fiscal_Fechar_Cupom, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX(const char* firstOption,
                                                             const char* secondOption,
                                                             const char* message) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX,
                          api::Args(firstOption, secondOption, message), [&] {
                              // Only the two options are parsed, as in the plain form.
                              const api::Numbers n({{1, firstOption}, {2, secondOption}});
                              if (n.Refused()) return 1;
                              // Seven nullptr slots match the plain form's seven outputs.
                              return Documents().CloseFiscalCoupon(
                                  n[0], n[1], message,
                                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
                          });
}

// This entry point takes no reply buffer. It has no EX twin and passes no api::Outs.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom(const char* coo) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom, api::Args(coo), [&] {
        // coo is parsed at position 1.
        const api::Numbers n({{1, coo}});
        // An unparsed coo returns 1 and CancelFiscalCoupon is never called.
        if (n.Refused()) return 1;
        // The operation's result is returned unchanged through RunFrameC.
        return Documents().CancelFiscalCoupon(n[0]);
    });
}

// Ten text fields, with no reply buffers and no parsing.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_Cupom_CFE(
    const char* cfeField1, const char* cfeField2, const char* cfeField3, const char* cfeField4,
    const char* cfeField5, const char* cfeField6, const char* cfeField7, const char* cfeField8,
    const char* cfeField9, const char* cfeField10) {
    // All ten fields go to the log in argument order.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Fiscal_Abrir_Cupom_CFE,
                          api::Args(cfeField1, cfeField2, cfeField3, cfeField4, cfeField5,
                                    cfeField6, cfeField7, cfeField8, cfeField9, cfeField10),
                          [&] {
                              // The fields are gathered into one list, cfeField1 first. None is
                              // parsed here, so this entry point never returns 1 for a refused
                              // number.
                              return Documents().OpenFiscalCouponForCfe(
                                  {cfeField1, cfeField2, cfeField3, cfeField4, cfeField5, cfeField6,
                                   cfeField7, cfeField8, cfeField9, cfeField10});
                          });
}

// Twenty-one inputs and three reply buffers; only arguments 5 to 8 are numbers. It does not use
// SellItem because it calls SellItemDetailed and takes detail9 to detail21 in place of kind.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado(
    const char* code, const char* description, const char* taxCode, const char* unit,
    const char* quantity, const char* quantityDecimals, const char* unitPrice,
    const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11,
    const char* detail12, const char* detail13, const char* detail14, const char* detail15,
    const char* detail16, const char* detail17, const char* detail18, const char* detail19,
    const char* detail20, const char* detail21, char* replyData1, char* replyData2,
    char* replyData3) {
    // The log receives all twenty-one texts in their exported order.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado,
        api::Args(code, description, taxCode, unit, quantity, quantityDecimals, unitPrice,
                  priceDecimals, detail9, detail10, detail11, detail12, detail13, detail14,
                  detail15, detail16, detail17, detail18, detail19, detail20, detail21),
        [&] {
            // This is the same position map as SellItem: n[0] to n[3] are quantity,
            // quantityDecimals, unitPrice and priceDecimals.
            const api::Numbers n(
                {{5, quantity}, {6, quantityDecimals}, {7, unitPrice}, {8, priceDecimals}});
            // A refused number returns 1 before any detail text is used.
            if (n.Refused()) return 1;
            // The seventeen texts (the four before the numbers plus detail9 to detail21) are
            // joined into one list, with the numbers moved after it. For example, unit is the
            // fourth entry and detail9 is the fifth.
            return Documents().SellItemDetailed(
                {code, description, taxCode, unit, detail9, detail10, detail11, detail12, detail13,
                 detail14, detail15, detail16, detail17, detail18, detail19, detail20, detail21},
                n[0], n[1], n[2], n[3], {replyData1, replyData2, replyData3});
        },
        api::Outs(replyData1, replyData2, replyData3));
}

// The EX counterpart of the detailed sale, without reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX(
    const char* code, const char* description, const char* taxCode, const char* unit,
    const char* quantity, const char* quantityDecimals, const char* unitPrice,
    const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11,
    const char* detail12, const char* detail13, const char* detail14, const char* detail15,
    const char* detail16, const char* detail17, const char* detail18, const char* detail19,
    const char* detail20, const char* detail21) {
    // The logged arguments match the plain form except for the logged name.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX,
        api::Args(code, description, taxCode, unit, quantity, quantityDecimals, unitPrice,
                  priceDecimals, detail9, detail10, detail11, detail12, detail13, detail14,
                  detail15, detail16, detail17, detail18, detail19, detail20, detail21),
        [&] {
            // The same positions 5 to 8 as the plain detailed sale.
            const api::Numbers n(
                {{5, quantity}, {6, quantityDecimals}, {7, unitPrice}, {8, priceDecimals}});
            // The refusal path returns 1 here too, before SellItemDetailed.
            if (n.Refused()) return 1;
            // Three nullptr slots keep the output shape of the plain form.
            return Documents().SellItemDetailed(
                {code, description, taxCode, unit, detail9, detail10, detail11, detail12, detail13,
                 detail14, detail15, detail16, detail17, detail18, detail19, detail20, detail21},
                n[0], n[1], n[2], n[3], {nullptr, nullptr, nullptr});
        });
}

// Four numbers come first, then three customer texts, with seven reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD(
    const char* paymentMethod, const char* secondNumber, const char* thirdNumber,
    const char* installmentNumber, const char* customerId, const char* customerName,
    const char* customerAddress, char* replyData1, char* replyData2, char* replyData3,
    char* replyData4, char* replyData5, char* replyData6, char* replyData7) {
    // All seven inputs are logged as text before parsing.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD,
        api::Args(paymentMethod, secondNumber, thirdNumber, installmentNumber, customerId,
                  customerName, customerAddress),
        [&] {
            // No text sits between the numbers, so positions 1 to 4 map straight to n[0] to n[3].
            const api::Numbers n(
                {{1, paymentMethod}, {2, secondNumber}, {3, thirdNumber}, {4, installmentNumber}});
            // If any of the four fails to parse, the call returns 1 and OpenCardVoucher is
            // skipped.
            if (n.Refused()) return 1;
            // Numbers then customer fields, the same order as the exported call. The seven slots
            // match api::Outs below.
            return Documents().OpenCardVoucher(n[0], n[1], n[2], n[3], customerId, customerName,
                                               customerAddress,
                                               {replyData1, replyData2, replyData3, replyData4,
                                                replyData5, replyData6, replyData7});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4, replyData5, replyData6,
                  replyData7));
}

// The EX counterpart of TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX(
    const char* paymentMethod, const char* secondNumber, const char* thirdNumber,
    const char* installmentNumber, const char* customerId, const char* customerName,
    const char* customerAddress) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX,
        api::Args(paymentMethod, secondNumber, thirdNumber, installmentNumber, customerId,
                  customerName, customerAddress),
        [&] {
            // The same four numbers are parsed at the same positions.
            const api::Numbers n(
                {{1, paymentMethod}, {2, secondNumber}, {3, thirdNumber}, {4, installmentNumber}});
            if (n.Refused()) return 1;
            // Seven nullptr slots stand in for the plain form's seven buffers.
            return Documents().OpenCardVoucher(
                n[0], n[1], n[2], n[3], customerId, customerName, customerAddress,
                {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
        });
}

// A single text, with no parse and no output. There is no EX twin.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha(const char* text) {
    // The text goes to PrintNonFiscalLine unchanged, and its result is returned as is.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha, api::Args(text),
                          [&] { return Documents().PrintNonFiscalLine(text); });
}

// cutPaper is read as a decimal number, not as a text flag. There are three reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG(const char* cutPaper,
                                                               char* replyData1, char* replyData2,
                                                               char* replyData3) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG, api::Args(cutPaper),
        [&] {
            // cutPaper is the only parsed argument, at position 1.
            const api::Numbers n({{1, cutPaper}});
            if (n.Refused()) return 1;
            // One operation serves both closings. Nothing at this layer chooses between them; it
            // passes only the parsed cutPaper.
            return Documents().CloseCardVoucherOrReport(n[0], {replyData1, replyData2, replyData3});
        },
        api::Outs(replyData1, replyData2, replyData3));
}

// The EX counterpart, with the same single numeric input and no buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX(const char* cutPaper) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX, api::Args(cutPaper), [&] {
            // The same one-entry parse as the plain form.
            const api::Numbers n({{1, cutPaper}});
            if (n.Refused()) return 1;
            // Three nullptr slots match the plain form's three.
            return Documents().CloseCardVoucherOrReport(n[0], {nullptr, nullptr, nullptr});
        });
}

// reportNumber is numeric. There are four reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber,
                                                                           char* replyData1,
                                                                           char* replyData2,
                                                                           char* replyData3,
                                                                           char* replyData4) {
    // The log records reportNumber as raw text.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial, api::Args(reportNumber),
        [&] {
            // reportNumber is parsed at position 1, its place in the call.
            const api::Numbers n({{1, reportNumber}});
            if (n.Refused()) return 1;
            // The four slots pair with the four api::Outs entries in order.
            return Documents().OpenManagementReport(
                n[0], {replyData1, replyData2, replyData3, replyData4});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4));
}

// The name is too long for one formatted line; the export generator reads it from one.
// clang-format off
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX(const char* reportNumber) {
    // clang-format on
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX, api::Args(reportNumber),
        [&] {
            // The same parse as the plain report opening.
            const api::Numbers n({{1, reportNumber}});
            // A refused reportNumber returns 1 before OpenManagementReport.
            if (n.Refused()) return 1;
            // Four nullptr slots give the operation the same slot count as the plain form.
            return Documents().OpenManagementReport(n[0], {nullptr, nullptr, nullptr, nullptr});
        });
}

// coo is numeric, followed by three customer texts and six reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD(
    const char* coo, const char* customerId, const char* customerName, const char* customerAddress,
    char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5,
    char* replyData6) {
    // All four inputs are logged as text.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD,
        api::Args(coo, customerId, customerName, customerAddress),
        [&] {
            // Only coo is parsed. The customer texts at positions 2 to 4 pass as written.
            const api::Numbers n({{1, coo}});
            if (n.Refused()) return 1;
            // Six slots in replyData order, matched one for one by api::Outs below.
            return Documents().CancelCardVoucher(
                n[0], customerId, customerName, customerAddress,
                {replyData1, replyData2, replyData3, replyData4, replyData5, replyData6});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4, replyData5, replyData6));
}

// The EX counterpart of TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX(const char* coo,
                                                                const char* customerId,
                                                                const char* customerName,
                                                                const char* customerAddress) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX,
                          api::Args(coo, customerId, customerName, customerAddress), [&] {
                              // coo is parsed at position 1, as in the plain form.
                              const api::Numbers n({{1, coo}});
                              if (n.Refused()) return 1;
                              // Six nullptr slots keep the plain form's output shape.
                              return Documents().CancelCardVoucher(
                                  n[0], customerId, customerName, customerAddress,
                                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
                          });
}

// No arguments, so api::NoArgs gives the log an empty list, and nothing can be refused.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD() {
    // The result of PrintCardVoucherCopy is returned unchanged.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD, api::NoArgs,
                          [&] { return Documents().PrintCardVoucherCopy(); });
}

// Also takes no arguments, but calls ReprintCardVoucher, an operation separate from
// PrintCardVoucherCopy above.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD() {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD, api::NoArgs,
                          [&] { return Documents().ReprintCardVoucher(); });
}

// Three customer texts and four reply buffers, with no parse, the same shape as
// TAVRO_DKR_ECF_Fiscal_Abrir_Cupom.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante(
    const char* customerId, const char* customerName, const char* customerAddress, char* replyData1,
    char* replyData2, char* replyData3, char* replyData4) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante,
        api::Args(customerId, customerName, customerAddress),
        [&] {
            // The customer fields go through as given, and the four slots match api::Outs below.
            return Documents().OpenNonFiscalReceipt(
                customerId, customerName, customerAddress,
                {replyData1, replyData2, replyData3, replyData4});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4));
}

// The EX counterpart, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX(const char* customerId,
                                                                     const char* customerName,
                                                                     const char* customerAddress) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX,
                          api::Args(customerId, customerName, customerAddress), [&] {
                              // Four nullptr slots mirror the plain form.
                              return Documents().OpenNonFiscalReceipt(
                                  customerId, customerName, customerAddress,
                                  {nullptr, nullptr, nullptr, nullptr});
                          });
}

// totalizer and amount are both numeric. There are two reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Vender_Item(const char* totalizer,
                                                             const char* amount, char* replyData1,
                                                             char* replyData2) {
    // Both texts are logged before parsing.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Vender_Item, api::Args(totalizer, amount),
        [&] {
            // n[0] is totalizer and n[1] is amount, their positions in the call.
            const api::Numbers n({{1, totalizer}, {2, amount}});
            if (n.Refused()) return 1;
            // The two slots pair with the two api::Outs entries.
            return Documents().SellNonFiscalItem(n[0], n[1], {replyData1, replyData2});
        },
        api::Outs(replyData1, replyData2));
}

// The EX counterpart of TAVRO_DKR_ECF_NaoFiscal_Vender_Item.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX(const char* totalizer,
                                                               const char* amount) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX,
                          api::Args(totalizer, amount), [&] {
                              // The same two-entry parse.
                              const api::Numbers n({{1, totalizer}, {2, amount}});
                              if (n.Refused()) return 1;
                              // Two nullptr slots match the plain form's two buffers.
                              return Documents().SellNonFiscalItem(n[0], n[1], {nullptr, nullptr});
                          });
}

// cutPaper is numeric and message is text, with seven reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante(
    const char* cutPaper, const char* message, char* replyData1, char* replyData2, char* replyData3,
    char* replyData4, char* replyData5, char* replyData6, char* replyData7) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante, api::Args(cutPaper, message),
        [&] {
            // message, argument 2, stays out of the parse list, so only cutPaper can refuse the
            // call.
            const api::Numbers n({{1, cutPaper}});
            if (n.Refused()) return 1;
            // message sits between the parsed cutPaper and the slots, in call order.
            return Documents().CloseNonFiscalReceipt(
                n[0], message,
                {replyData1, replyData2, replyData3, replyData4, replyData5, replyData6,
                 replyData7});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4, replyData5, replyData6,
                  replyData7));
}

// The EX counterpart, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX(const char* cutPaper,
                                                                      const char* message) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX,
                          api::Args(cutPaper, message), [&] {
                              // Only cutPaper is parsed, as in the plain form.
                              const api::Numbers n({{1, cutPaper}});
                              if (n.Refused()) return 1;
                              // Seven nullptr slots mirror the plain form.
                              return Documents().CloseNonFiscalReceipt(
                                  n[0], message,
                                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
                          });
}

// Four numbers then a text, with eight reply buffers, the most of any entry point here.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento(
    const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals,
    const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4,
    char* replyData5, char* replyData6, char* replyData7, char* replyData8) {
    // All five inputs are logged as raw text.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento,
        api::Args(fromPayment, toPayment, amount, amountDecimals, text),
        [&] {
            // Positions 1 to 4 map straight to n[0] to n[3]. text at position 5 stays unparsed.
            const api::Numbers n(
                {{1, fromPayment}, {2, toPayment}, {3, amount}, {4, amountDecimals}});
            // Any one of the four failing to parse returns 1 before CancelNonFiscalPayment.
            if (n.Refused()) return 1;
            // The eight slots are in replyData order, and api::Outs lists the same eight.
            return Documents().CancelNonFiscalPayment(
                n[0], n[1], n[2], n[3], text,
                {replyData1, replyData2, replyData3, replyData4, replyData5, replyData6, replyData7,
                 replyData8});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4, replyData5, replyData6,
                  replyData7, replyData8));
}

// The EX counterpart of TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX(const char* fromPayment,
                                                                      const char* toPayment,
                                                                      const char* amount,
                                                                      const char* amountDecimals,
                                                                      const char* text) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX,
        api::Args(fromPayment, toPayment, amount, amountDecimals, text), [&] {
            // The same four positions as the plain form.
            const api::Numbers n(
                {{1, fromPayment}, {2, toPayment}, {3, amount}, {4, amountDecimals}});
            if (n.Refused()) return 1;
            // Eight nullptr slots keep the plain form's output count.
            return Documents().CancelNonFiscalPayment(
                n[0], n[1], n[2], n[3], text,
                {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
        });
}

// mode and amount are numeric and text is not. There are four reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco(
    const char* mode, const char* amount, const char* text, char* replyData1, char* replyData2,
    char* replyData3, char* replyData4) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco, api::Args(mode, amount, text),
        [&] {
            // n[0] is mode and n[1] is amount. text, argument 3, is left out.
            const api::Numbers n({{1, mode}, {2, amount}});
            if (n.Refused()) return 1;
            // One operation handles both cases. This layer passes mode through as n[0] and does
            // not branch on it.
            return Documents().WithdrawalOrChangeFund(
                n[0], n[1], text, {replyData1, replyData2, replyData3, replyData4});
        },
        api::Outs(replyData1, replyData2, replyData3, replyData4));
}

// The EX counterpart, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX(const char* mode,
                                                                       const char* amount,
                                                                       const char* text) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX,
                          api::Args(mode, amount, text), [&] {
                              // The same two-entry parse.
                              const api::Numbers n({{1, mode}, {2, amount}});
                              if (n.Refused()) return 1;
                              // Four nullptr slots mirror the plain form.
                              return Documents().WithdrawalOrChangeFund(
                                  n[0], n[1], text, {nullptr, nullptr, nullptr, nullptr});
                          });
}

// All four arguments, the three settings included, pass as text. Nothing is parsed, so no input
// can make this entry point return 1 at this layer; there are no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode(const char* firstSetting,
                                                                const char* secondSetting,
                                                                const char* thirdSetting,
                                                                const char* data) {
    // The settings and data reach PrintQrCode in call order.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode,
        api::Args(firstSetting, secondSetting, thirdSetting, data),
        [&] { return Documents().PrintQrCode(firstSetting, secondSetting, thirdSetting, data); });
}

// isSurcharge and isAmount are read as decimal numbers like value and itemNumber, not as boolean
// texts. Which choice they make is left to DiscountOrIncreaseItem.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_Item(const char* isSurcharge,
                                                               const char* isAmount,
                                                               const char* value,
                                                               const char* itemNumber,
                                                               char* replyData1, char* replyData2) {
    // The log keeps the four raw texts.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Desconto_Acrescimo_Item,
        api::Args(isSurcharge, isAmount, value, itemNumber),
        [&] {
            // Four entries at positions 1 to 4, so n[0] to n[3] match the call order.
            const api::Numbers n({{1, isSurcharge}, {2, isAmount}, {3, value}, {4, itemNumber}});
            if (n.Refused()) return 1;
            // The two slots pair with the two api::Outs entries.
            return Documents().DiscountOrIncreaseItem(n[0], n[1], n[2], n[3],
                                                      {replyData1, replyData2});
        },
        api::Outs(replyData1, replyData2));
}

// The EX counterpart, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX(const char* isSurcharge,
                                                                 const char* isAmount,
                                                                 const char* value,
                                                                 const char* itemNumber) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX,
        api::Args(isSurcharge, isAmount, value, itemNumber), [&] {
            // The same four-number parse as the plain form.
            const api::Numbers n({{1, isSurcharge}, {2, isAmount}, {3, value}, {4, itemNumber}});
            if (n.Refused()) return 1;
            // Two nullptr slots keep the plain form's output shape.
            return Documents().DiscountOrIncreaseItem(n[0], n[1], n[2], n[3], {nullptr, nullptr});
        });
}

// The item form without itemNumber: three numbers and one reply buffer.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal(const char* isSurcharge,
                                                                   const char* isAmount,
                                                                   const char* value,
                                                                   char* replyData1) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal,
        api::Args(isSurcharge, isAmount, value),
        [&] {
            // Positions 1 to 3 map to n[0] to n[2].
            const api::Numbers n({{1, isSurcharge}, {2, isAmount}, {3, value}});
            if (n.Refused()) return 1;
            // The single slot matches the single api::Outs entry.
            return Documents().DiscountOrIncreaseSubtotal(n[0], n[1], n[2], {replyData1});
        },
        api::Outs(replyData1));
}

// The EX counterpart of the subtotal adjustment.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge,
                                                                     const char* isAmount,
                                                                     const char* value) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX,
                          api::Args(isSurcharge, isAmount, value), [&] {
                              // The same three-number parse.
                              const api::Numbers n({{1, isSurcharge}, {2, isAmount}, {3, value}});
                              if (n.Refused()) return 1;
                              // One nullptr slot stands in for replyData1.
                              return Documents().DiscountOrIncreaseSubtotal(n[0], n[1], n[2],
                                                                            {nullptr});
                          });
}

// isSurcharge and itemNumber are numeric. There are two reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item(const char* isSurcharge,
                                                                       const char* itemNumber,
                                                                       char* replyData1,
                                                                       char* replyData2) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item,
        api::Args(isSurcharge, itemNumber),
        [&] {
            // n[0] is isSurcharge and n[1] is itemNumber.
            const api::Numbers n({{1, isSurcharge}, {2, itemNumber}});
            if (n.Refused()) return 1;
            // The two slots pair with api::Outs below in the same order.
            return Documents().CancelItemDiscountOrIncrease(n[0], n[1], {replyData1, replyData2});
        },
        api::Outs(replyData1, replyData2));
}

// The EX counterpart, with no reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX(const char* isSurcharge,
                                                                         const char* itemNumber) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX,
        api::Args(isSurcharge, itemNumber), [&] {
            // The same two-entry parse.
            const api::Numbers n({{1, isSurcharge}, {2, itemNumber}});
            if (n.Refused()) return 1;
            // Two nullptr slots mirror the plain form.
            return Documents().CancelItemDiscountOrIncrease(n[0], n[1], {nullptr, nullptr});
        });
}

// A single numeric input and one reply buffer.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Subtotal(const char* isSurcharge,
                                                                           char* replyData1) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Subtotal, api::Args(isSurcharge),
        [&] {
            // isSurcharge is parsed at position 1.
            const api::Numbers n({{1, isSurcharge}});
            if (n.Refused()) return 1;
            // The single slot matches the single api::Outs entry.
            return Documents().CancelSubtotalDiscountOrIncrease(n[0], {replyData1});
        },
        api::Outs(replyData1));
}

// The name is too long for one formatted line; the export generator reads it from one.
// clang-format off
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge) {
    // clang-format on
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX,
                          api::Args(isSurcharge), [&] {
                              // The same parse as the plain subtotal cancellation.
                              const api::Numbers n({{1, isSurcharge}});
                              // A refused isSurcharge returns 1 before the operation.
                              if (n.Refused()) return 1;
                              // One nullptr slot keeps the plain form's output count.
                              return Documents().CancelSubtotalDiscountOrIncrease(n[0], {nullptr});
                          });
}

// No arguments and no outputs, so the call goes straight to CancelCouponOrNonFiscal within the
// frame.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal() {
    // The operation's result is returned unchanged.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal, api::NoArgs,
                          [&] { return Documents().CancelCouponOrNonFiscal(); });
}

// itemNumber and quantity are both numeric. There are two reply buffers.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Item_Parcial(const char* itemNumber,
                                                            const char* quantity, char* replyData1,
                                                            char* replyData2) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Cancela_Item_Parcial, api::Args(itemNumber, quantity),
        [&] {
            // n[0] is itemNumber and n[1] is quantity, their positions in the call.
            const api::Numbers n({{1, itemNumber}, {2, quantity}});
            if (n.Refused()) return 1;
            // The two slots pair with the two api::Outs entries.
            return Documents().CancelItemPartially(n[0], n[1], {replyData1, replyData2});
        },
        api::Outs(replyData1, replyData2));
}

// The EX counterpart of TAVRO_DKR_ECF_Cancela_Item_Parcial.
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Item_ParcialEX(const char* itemNumber,
                                                              const char* quantity) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Cancela_Item_ParcialEX, api::Args(itemNumber, quantity), [&] {
            // The same two-number parse as the plain form.
            const api::Numbers n({{1, itemNumber}, {2, quantity}});
            if (n.Refused()) return 1;
            // Two nullptr slots keep the plain form's output shape.
            return Documents().CancelItemPartially(n[0], n[1], {nullptr, nullptr});
        });
}
