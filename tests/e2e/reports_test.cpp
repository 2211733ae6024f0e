// The fiscal day end to end: day opening, coupons, a reading X and the reduction Z that closes the
// day, through the shared library's exported functions against the emulator.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class FiscalDay : public PrinterSession {};

TEST_F(FiscalDay, OpeningCouponsReadingAndReductionCloseTheDay) {
    const int coo = Coo();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    EXPECT_EQ(Coo(), coo + 1);  // the opening prints a reading X
    EXPECT_EQ(State("day_open"), "1");

    SellCoupon("1000");
    SellCoupon("250");

    const int crz = Crz();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    EXPECT_EQ(Coo(), coo + 4);
    EXPECT_EQ(Crz(), crz);  // a reading closes nothing
    EXPECT_NE(State("day_totals"), "");
    const std::string grandTotal = State("grand_total");
    EXPECT_EQ(grandTotal, "1250");

    char counter[16] = "xx";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    EXPECT_EQ(Crz(), crz + 1);
    EXPECT_EQ(std::atoi(counter), crz + 1) << counter;
    EXPECT_EQ(std::string(counter).size(), 4u);
    EXPECT_EQ(Coo(), coo + 5);
    // The day's totalisers start again; the grand total stays.
    EXPECT_EQ(State("day_totals"), "");
    EXPECT_EQ(State("day_tax_totals"), "");
    EXPECT_EQ(State("grand_total"), grandTotal);
    EXPECT_EQ(State("day_open"), "0");
    EXPECT_EQ(State("day_z_done"), "1");
    // 's' takes daylight saving off; the printer took the clock the library gave it.
    EXPECT_EQ(State("daylight_saving"), "0");

    // The day is closed: a second reduction is refused until a document opens the next day.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 1);
    EXPECT_EQ(LastReturnCode(), "0801");
    EXPECT_EQ(Crz(), crz + 1);
    // Nor does a document open on the reduction's date, fiscal or not, until the printer's clock
    // reaches the next date.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 1);
    EXPECT_EQ(LastReturnCode(), "0801");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("500", 2), 1);
    EXPECT_EQ(LastReturnCode(), "0801");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 1);
    EXPECT_EQ(Coo(), coo + 5);
    MoveToTheNextDate();
    SellCoupon("300");
    EXPECT_EQ(Coo(), coo + 6);  // a round trip: the printer has saved the close before it
    EXPECT_EQ(State("day_open"), "1");
    EXPECT_EQ(State("day_z_done"), "0");
    EXPECT_EQ(State("grand_total"), "1550");
}

TEST_F(FiscalDay, ReductionFormsByModeChooseDaylightSaving) {
    struct Case {
        const char* name;
        std::function<int()> reduce;
        const char* daylight;  // the printer's setting after the reduction
    };
    char counter[16] = {};
    const Case cases[] = {
        {"RZ mode 1 turns it on",
         [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_RZ)("", "", 1, counter); }, "1"},
        {"RZEx mode 7 leaves it", [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_RZEx)(7); }, "1"},
        {"RZEX mode 0 turns it off", [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_RZEX)(0); },
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!State("last_z_date").empty()) MoveToTheNextDate();
        SellCoupon();
        const int crz = Crz();
        ASSERT_EQ(c.reduce(), 0);
        EXPECT_EQ(Crz(), crz + 1);
        EXPECT_EQ(State("daylight_saving"), c.daylight);
    }
    EXPECT_EQ(std::atoi(counter), 1) << counter;
}

TEST_F(FiscalDay, ReportsAreRefusedWhileACouponIsOpen) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    const int crz = Crz();
    const int coo = Coo();
    char counter[16] = "keep";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 1);
    EXPECT_EQ(LastReturnCode(), "0101");
    EXPECT_STREQ(counter, "");  // emptied first, filled only by a reduction
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraXEX)(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 1);
    EXPECT_EQ(Crz(), crz);
    EXPECT_EQ(Coo(), coo);
}

TEST_F(FiscalDay, ArgumentsInTheWrongFormGoNowhere) {
    char counter[16] = {};
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("31022026", "", 's', counter), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', nullptr), 1);
    for (const LoggedFrame& f : emulator().Received("COM1"))
        EXPECT_NE(NativeCommandOf(f.bytes), "0801");
}

TEST_F(FiscalDay, DayOpeningTwiceIsRefused) {
    // Two of its other names.
    ASSERT_EQ(
        Export<decltype(TAVRO_RelatorioFiscal_Abrir_Jornada)>("TAVRO_RelatorioFiscal_Abrir_Dia")(),
        0);
    EXPECT_EQ(Export<decltype(TAVRO_RelatorioFiscal_Abrir_Jornada)>("TAVRO_Open_Day")(), 1);
    EXPECT_EQ(LastReturnCode(), "0802");
}

TEST_F(FiscalDay, PrintingErrorOfAReportBecomes28InLongCommandMode) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(1, 50, 50, 50, 50), 0);
    // The printer runs out of paper in the middle of the reading.
    emulator().SetControl({{"match", "0802"}, {"return_code", "0302"}, {"printer_status", "2000"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 28);
    EXPECT_EQ(Export<decltype(TAVRO_RelatorioFiscal_LeituraX)>("TAVRO_Imprimir_Leitura_X")(), 28);
    emulator().ClearControl();
    // Without long-command mode the refusal stays a plain failure.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(0, 0, 0, 0, 0), 0);
    emulator().SetControl({{"match", "0802"}, {"return_code", "0302"}, {"printer_status", "2000"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 1);
    emulator().ClearControl();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
}

}  // namespace
}  // namespace e2e
