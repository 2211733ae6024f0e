#pragma once
// The fiscal side of the printer: the open coupon with its items, adjustments and payments, the
// fiscal day's totals, the last document, and the tax and payment tables they are checked
// against. It knows nothing of frames: each operation takes parsed values and answers a return
// code of the printer's table; the command handlers turn requests into these calls.
//
// Everything lives in the state file, so that a coupon left open survives a restart as it would
// in a printer. A FiscalState is built from the state for one command and written back only when
// that command was taken (Commit), so a refused command leaves no trace.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "printer_state.h"
#include "subtotal_sharing.h"

namespace emulator {

// Return codes of the fiscal side.
constexpr uint16_t kRcWrongState = 0x0101;       // "Comando invalido para o estado atual"
constexpr uint16_t kRcNumericField = 0x0208;     // "Campo numerico invalido"
constexpr uint16_t kRcBooleanField = 0x020F;     // "Campo booleano invalido"
constexpr uint16_t kRcFieldSize = 0x0210;        // "Campo com tamanho invalido"
constexpr uint16_t kRcDayMustClose = 0x0804;     // "Jornada fiscal deve ser fechada"
constexpr uint16_t kRcDayClosed = 0x0801;        // "Comando invalido com jornada fiscal fechada"
constexpr uint16_t kRcValueTooLarge = 0x0901;    // "Valor muito grande"
constexpr uint16_t kRcTooManyItems = 0x0903;     // "Itens em excesso"
constexpr uint16_t kRcTooManyPayments = 0x0906;  // "Meios de pagamento em excesso"
constexpr uint16_t kRcPaymentNotFound = 0x0908;  // "Meio de pagamento nao encontrado"
constexpr uint16_t kRcTaxNotFound = 0x090F;      // "Aliquota nao encontrada"
constexpr uint16_t kRcTaxInvalid = 0x0910;       // "Aliquota invalida"
constexpr uint16_t kRcAfterAdjustment =
    0x0A01;  // "Operacao nao permitida apos desconto / acrescimo"
constexpr uint16_t kRcAfterPayments =
    0x0A02;  // "Operacao nao permitida apos registro de pagamentos"
constexpr uint16_t kRcBlankDescription = 0x0A04;  // "Linha de descricao em branco"
constexpr uint16_t kRcQuantitySmall = 0x0A05;     // "Quantidade muito pequena"
constexpr uint16_t kRcQuantityLarge = 0x0A06;     // "Quantidade muito grande"
constexpr uint16_t kRcItemTotalHigh = 0x0A07;     // "Total do item com valor muito alto"
constexpr uint16_t kRcBeforePayments =
    0x0A08;  // "Operacao nao permitida antes do registro de pagamentos"
constexpr uint16_t kRcPaymentIncomplete = 0x0A09;  // "Registro de pagamento incompleto"
constexpr uint16_t kRcPaymentFinished = 0x0A0A;    // "Registro de pagamento finalizado"
constexpr uint16_t kRcPaidValue = 0x0A0B;          // "Valor pago invalido"
constexpr uint16_t kRcAdjustValue = 0x0A0C;        // "Valor de desconto ou acrescimo nao permitido"
constexpr uint16_t kRcBeforeItems = 0x0A0F;  // "Operacao nao permitida antes do registro de itens"
constexpr uint16_t kRcCannotCancelLast = 0x0A12;  // "Nao foi possivel cancelar ultimo Cupom Fiscal"
constexpr uint16_t kRcLastCouponMissing = 0x0A13;  // "Ultimo Cupom Fiscal nao encontrado"
constexpr uint16_t kRcItemNumber = 0x0A16;         // "Numero de item em Cupom Fiscal invalido"
constexpr uint16_t kRcItemAdjusted =
    0x0A19;  // "Operacao nao permitida em item com desconto ou acrescimo"
constexpr uint16_t kRcQuantityDigits = 0x0A1A;   // "Digitos de quantidade invalidos"
constexpr uint16_t kRcPriceDigits = 0x0A1B;      // "Digitos de valor unitario invalido"
constexpr uint16_t kRcNoAdjustment = 0x0A1C;     // "Nao ha desconto ou acrescimo a cancelar"
constexpr uint16_t kRcNoItemToCancel = 0x0A1D;   // "Nao ha item para cancelar"
constexpr uint16_t kRcAdjustmentDone = 0x0A1F;   // "Desconto ou acrescimo ja efetuado"
constexpr uint16_t kRcZeroAdjustment = 0x0A20;   // "Desconto ou acrescimo nulo nao permitido"
constexpr uint16_t kRcUnitPrice = 0x0A21;        // "Valor unitario invalido"
constexpr uint16_t kRcQuantityInvalid = 0x0A22;  // "Quantidade invalida"
constexpr uint16_t kRcItemCode = 0x0A23;         // "Codigo de item invalido"
constexpr uint16_t kRcPromoPrinted = 0x0A26;     // "Mensagem promocional ja impressa"
constexpr uint16_t kRcConsumerPrinted = 0x0A28;  // "Dados do consumidor ja impresso"
constexpr uint16_t kRcConsumerAtEnd = 0x0A29;  // "Dados do consumidor somente no fim do documento"
constexpr uint16_t kRcConsumerAtStart =
    0x0A2A;  // "Dados do consumidor somente no inicio do documento"
constexpr uint16_t kRcInvalidForItem = 0x0A2B;  // "Comando Invalido para o item"

// Last-document types of the last-document query.
constexpr int kDocFiscalCoupon = 1;
constexpr int kDocCancelledCoupon = 2;

// Document counters (1-based, in the counters reply order).
constexpr int kCounterCoo = 1;
constexpr int kCounterCrz = 2;
constexpr int kCounterCcf = 8;
constexpr int kCounterCancelledCoupons = 9;

// A text kept in a comma/semicolon list: separators, '%' and control bytes are written %XX.
std::string EncodeField(const std::string& text);
std::string DecodeField(const std::string& text);

struct TaxRate {
    std::string code;  // "Ta", "Sb": type letter and the rate's letter
    int rate = 0;      // hundredths of a percent
};

struct PaymentMethod {
    int number = 0;
    std::string name;
    bool linked = false;  // tied to a card voucher: never paid beyond what is due
};

struct CouponItem {
    int number = 0;
    std::string code, description, unit, tax;
    int64_t quantity = 0;  // in units of 10^-quantityDecimals
    int quantityDecimals = 3;
    int64_t unitPrice = 0;  // in units of 10^-priceDecimals
    int priceDecimals = 2;
    bool rounded = true;    // the item total rounds (else truncates) to cents
    int64_t total = 0;      // cents
    int64_t discount = 0;   // cents
    int64_t surcharge = 0;  // cents
    // Surcharges given on the item and taken back later: sold once, they stay in the gross sale.
    int64_t cancelledSurcharge = 0;  // cents
    bool cancelled = false;
    int64_t Net() const { return cancelled ? 0 : total - discount + surcharge; }
    // What the item adds to the gross sale: its total and every surcharge it was given, whatever
    // was cancelled or discounted afterwards.
    int64_t Gross() const { return total + surcharge + cancelledSurcharge; }
};

struct CouponPayment {
    int method = 0;
    int64_t amount = 0;  // cents
};

// The coupon's stage, as the coupon-status query reports it.
enum class CouponPhase { Items = 1, Adjusted = 2, Paying = 3, Paid = 4 };

struct Coupon {
    bool open = false;
    int64_t coo = 0;
    int64_t ccf = 0;
    std::vector<CouponItem> items;
    int64_t subtotalDiscount = 0;
    int64_t subtotalSurcharge = 0;
    int64_t cancelledSubtotalSurcharge = 0;  // subtotal surcharges given and taken back
    int64_t subtotalPercent = 0;  // hundredths, when the adjustment was given as a percentage
    std::vector<CouponPayment> payments;
    bool consumerGiven = false;
    std::string consumerId, consumerName, consumerAddress;
    bool promoPrinted = false;
    bool applicationMessage = false;

    int64_t ItemsNet() const;
    // The coupon's gross sale: the items' totals with every surcharge given on them or on the
    // subtotal; cancellations and discounts are counted in their own totalisers, never here.
    int64_t Gross() const;
    int64_t Due() const { return ItemsNet() - subtotalDiscount + subtotalSurcharge; }
    int64_t Paid() const;
    int64_t Change() const { return Paid() > Due() ? Paid() - Due() : 0; }
    int LiveItems() const;
    int CancelledItems() const;
    bool SubtotalAdjusted() const { return subtotalDiscount != 0 || subtotalSurcharge != 0; }
    CouponPhase Phase() const;
};

struct ItemRequest {
    std::string code, description, unit, tax;
    std::string quantity, price;  // digits, in the decimals below
    int quantityDecimals = 3;
    int priceDecimals = 2;
    bool rounded = true;
};

enum class AdjustKind { Discount, Surcharge };
enum class AdjustForm { Percent, Amount };

struct LastDocument {
    int type = 0;  // 0 none yet
    std::string date = "00000000";
    std::string time = "000000";
    int64_t value = 0;
};

// Whether a document (fiscal or not) may open on the printer's date DDMMYYYY: kRcDayMustClose
// while a reduction Z is overdue; kRcDayClosed on the date of the reduction Z that closed the last
// day, since a printer stays blocked after its reduction until its clock reaches another date;
// kRcOk otherwise.
uint16_t DocumentOpeningRefusal(const PrinterState& state, const std::string& printerDate);

class FiscalState {
public:
    FiscalState(PrinterState& state, int64_t printerEpochSeconds);

    // Coupon operations: kRcOk (0) when taken, else the printer's return code.
    uint16_t OpenCoupon();
    uint16_t SellItem(const ItemRequest& request, int* itemNumber);
    // itemNumber 0: the last item sold.
    uint16_t AdjustItem(int itemNumber, AdjustKind kind, AdjustForm form, const std::string& value,
                        int64_t* amount);
    uint16_t AdjustSubtotal(AdjustKind kind, AdjustForm form, const std::string& value,
                            int64_t* amount);
    uint16_t CancelItem(int itemNumber);
    uint16_t CancelItemAdjustment(int itemNumber, AdjustKind kind);
    uint16_t CancelSubtotalAdjustment(AdjustKind kind);
    uint16_t CancelItemPartially(int itemNumber, const std::string& quantity);
    uint16_t Pay(const std::string& method, const std::string& value);
    // mode 1: at the start of the coupon, 2: any time before closing, 3: once paid in full. With
    // no coupon open the data waits for the next one.
    uint16_t ConsumerData(int mode, const std::string& id, const std::string& name,
                          const std::string& address);
    uint16_t PromotionalMessage();
    uint16_t ApplicationMessage();
    uint16_t Close();
    // The open coupon, or else the last coupon closed.
    uint16_t CancelCoupon(int64_t* coo);

    // Writes every change back to the printer's state.
    void Commit();

    const Coupon& coupon() const { return coupon_; }
    const std::vector<TaxRate>& taxRates() const { return taxRates_; }
    const std::vector<PaymentMethod>& paymentMethods() const { return paymentMethods_; }
    LastDocument lastDocument() const;
    // Net totals of the fiscal day by tax code ("Ta", "F", "FS", ...), or of the open coupon.
    std::map<std::string, int64_t> DayTaxTotals() const { return dayTaxTotals_; }
    std::map<std::string, int64_t> CouponTaxTotals() const;
    // A named total of the fiscal day (gross, voids_icms, discounts_iss, change, ...).
    int64_t DayTotal(const std::string& name) const;
    int64_t GrandTotal() const;
    int64_t PaymentDayTotal(int method) const;
    int quantityDecimals() const;
    int priceDecimals() const;

    // Resolves a tax code as the item commands take it: F, I, N, FS, IS, NS (any case) or a type
    // letter T/S with a rate letter in the tax table. kRcOk and the normal form, or the refusal.
    uint16_t ResolveTax(const std::string& text, std::string* code) const;

private:
    CouponItem* FindItem(int itemNumber);
    // The totaliser of a tax code as the reduction names it: "01T1800" for a programmed rate (its
    // position in the table), "F1", "FS1", ... for the others.
    std::string TotaliserOf(const std::string& code) const;
    uint16_t CheckSelling() const;  // a coupon open and still taking items
    std::string PrinterDate() const;
    std::string PrinterTime() const;
    void EndCoupon(int documentType, int64_t value);
    // The coupon's items as the subtotal's sharing takes them.
    std::vector<SharedCouponItem> SharedItems() const;
    // What the subtotal adjustment adds to (or, negative, takes from) each tax code's net.
    std::map<std::string, int64_t> SubtotalShares() const;
    std::map<std::string, int64_t> SubtotalSurchargeByTax() const;
    // Every item of the coupon is ISSQN: a surcharge taken back from its subtotal is an ISSQN
    // cancellation, else an ICMS one.
    bool CouponIsIss() const;
    void SetDocumentNibble(int nibble);

    PrinterState& state_;
    int64_t epoch_;
    Coupon coupon_;
    std::vector<TaxRate> taxRates_;
    std::vector<PaymentMethod> paymentMethods_;
    std::map<std::string, int64_t> dayTaxTotals_;
    std::map<std::string, int64_t> dayTotals_;
    std::map<std::string, int64_t> paymentTotals_;
    Coupon pendingConsumer_;  // only its consumer fields
};

}  // namespace emulator
