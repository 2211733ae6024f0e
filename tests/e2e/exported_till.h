/*
 * Implements each testsupport::Till step by calling one exported TAVRO_ function of the loaded
 * library and handing back its integer status unchanged. The template is a curiously recurring
 * base: its private Export forwards to the derived Library's Export, so the derived test class
 * supplies the loaded library and ExportedTill keeps no handle or state of its own.
 */
#pragma once
// The till of the played business days answered through the exported names: a test class that
// loads the library (and offers Export<Fn>(name), as LoadedLibrary and PrinterSession do) derives
// from ExportedTill<itself>.

#include "e2e/library_fixture.h"
#include "support/business_days.h"

namespace e2e {

template <class Library>
class ExportedTill : public testsupport::Till {
public:
    int SetClock(const char* date, const char* time) override {
        return LOAD_EXPORT(TAVRO_Ajustar_Relogio)(date, time, 0);
    }
    int OpenCoupon() override { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0); }
    int SellItem(const char* code, const char* description, const char* quantity, const char* price,
                 const char* tax) override {
        return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(code, description, quantity, 3, "un", price, 2,
                                                     tax, 1);
    }
    int CancelItem(const char* number) override {
        return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)(number);
    }
    // Differs from IncreaseSubtotal only in the third argument, 1 here and 0 there: one export
    // serves both the discount and the increase.
    int DiscountSubtotal(const char* cents) override {
        return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(cents, 2, 1, 0);
    }
    int IncreaseSubtotal(const char* cents) override {
        return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(cents, 2, 0, 0);
    }
    int Pay(const char* method, const char* cents) override {
        return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)(method, cents, 2, "", "");
    }
    int CloseCoupon() override { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); }
    int CancelCoupon() override { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(); }
    int ChangeFund(const char* cents) override {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)(cents, 2);
    }
    int ReadingX() override { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(); }
    int ReductionZ(const char* date, const char* time) override {
        // The reduction writes its counter text into crz, a zeroed 16-byte buffer, and that text
        // is dropped, so a Till sees only the call's status.
        char crz[16] = {};
        return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)(date, time, 's', crz);
    }

private:
    // The static_cast is valid only because the derived class names itself as Library; deriving
    // with any other type makes this undefined behavior.
    template <class Fn>
    Fn* Export(const char* name) {
        return static_cast<Library*>(this)->template Export<Fn>(name);
    }
};

}  // namespace e2e
