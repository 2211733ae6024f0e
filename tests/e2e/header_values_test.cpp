// The values the public header gives for the code arguments of the sale, held against the
// printer: each tax code and payment method the header says is taken sells or pays, each it says
// is refused fails, on the native printer and on the printer of the second command set.

#include <gtest/gtest.h>

#include <string>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

struct Case {
    const char* text;
    bool taken;
};

class NativeHeaderValues : public PrinterSession {
protected:
    void OpenCouponWithItem() {
        LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    }
};

TEST_F(NativeHeaderValues, TaxCodesOfTheItemSale) {
    // The printer's table holds T1800, T1200, T0700, T2500, S0500 and S0200 (letters a to f).
    const Case cases[] = {
        {"1800", true},   {"0700", true}, {"Ta", true},     {"Sa", true},    {"F", true},
        {"FF", true},     {"F1", true},   {"I", true},      {"II", true},    {"I1", true},
        {"N", true},      {"NN", true},   {"N1", true},     {"FS", true},    {"18,00", false},
        {"T1800", false}, {"T1", false},  {"S0500", false}, {"0300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenCouponWithItem();
        if (HasFatalFailure()) return;
        const int r =
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "100", 2, c.text, 1);
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

TEST_F(NativeHeaderValues, PaymentMethodsByNumberOrName) {
    const Case cases[] = {
        {"01", true},       {"1", true},        {"02", true},
        {"Dinheiro", true}, {"dinheiro", true}, {"DINHEIRO", true},
        {"Cheque", true},   {"Dinheir", false}, {"Pix", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenCouponWithItem();
        if (HasFatalFailure()) return;
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2, "F", 1),
            0);
        const int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)(c.text, "100", 2, "", "");
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

class SecondSetHeaderValues : public DkrEcfUsbSession {};

TEST_F(SecondSetHeaderValues, TaxCodesOfItsOwnItemSale) {
    // The second set's own sale sends the code as given: a position, never a rate.
    const Case cases[] = {{"T1", true}, {"Ta", true}, {"1800", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
        const int r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("1", "Pao", c.text, "un",
                                                                      "1000", "3", "100", "2", "T");
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
}

}  // namespace
}  // namespace e2e
