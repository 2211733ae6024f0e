// One day per shape of coupon or receipt, end to end on generations 2 and 3: each day is closed by
// a reduction Z, whose post-reduction job makes the day's files from the sales journal; the
// data-file job then makes the same day from the printer's own memories. Both are held against
// the printer's Z (day_against_z.h), figure by figure: every SINTEGRA 60A label is the Z's
// totaliser (a sale that did not happen is cancelled at what it was sold for and was granted no
// discount), the journal's comparison finds no totaliser apart, the coupons' net totals add up to
// the Z's taxed totalisers, and the two paths write the same lines wherever the printer's memory
// holds what the line says. A shape adds what its own lines must say.

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/day_against_z.h"
#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "e2e/tax_file_fields.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {
namespace {

using taxfiles::testing::Field;
using taxfiles::testing::FileContent;
using taxfiles::testing::RecordsOfType;

struct Profile {
    const char* name;
    const char* serial;
    int generation;
};
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }

class DocumentLines;
// A day's document of one shape, played on the printer before the day's standing coupon.
struct Shape {
    const char* slug;  // the case's name in the test list
    const char* name;
    bool (*play)(DocumentLines&);
    // What of the shape's lines the printer's memory does not hold, beyond what a generation's
    // does not (WhatTheMemoryHolds); nothing more when null.
    void (*unheld)(HeldLines&, const DayFiles&) = nullptr;
    bool issDiscount = false;  // the printer set to let a subtotal discount reach ISS and F items
    // What the shape's own lines say beyond the two paths' agreement; none when null.
    void (*check)(const DayFiles&) = nullptr;
};
struct Case {
    Profile profile;
    const Shape* shape;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.profile.name << " " << c.shape->slug; }

class DocumentLines : public JournalDayTest, public ::testing::WithParamInterface<Case> {
public:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state["profile"] = GetParam().profile.name;
        if (GetParam().shape->issDiscount) o.state["iss_discount"] = "S";
        return o;
    }

    std::string Serial() const { return GetParam().profile.serial; }

    int Sell(const char* description, const char* quantity, const char* price, const char* tax) {
        return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", description, quantity, 3,
                                                     "un", price, 2, tax, 1);
    }
    // Rice 2 x 23.50 at 18 % and oil 7.99 under substitution.
    bool RiceAndOil() {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               Sell("ARROZ 5 KG", "2000", "2350", "1800") == 0 &&
               Sell("OLEO DE SOJA", "1000", "799", "F") == 0;
    }
    bool PayAndClose(const char* amount = "10000") {
        return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", amount, 2, "", "") == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0;
    }
    int ItemAdjustment(const char* value, bool discount, bool percent = false) {
        return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)(value, 2, discount ? 1 : 0,
                                                                 percent ? 1 : 0);
    }
    int SubtotalAdjustment(const char* value, bool discount, bool percent = false) {
        return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(value, 2, discount ? 1 : 0,
                                                                     percent ? 1 : 0);
    }
    // Rice 1 x 23.50 at 18 %, given an adjustment of its own or of the subtotal, paid and closed.
    // 12.34 % of 23.50 is 2.8999: the printer applies 2.90.
    bool RiceAdjusted(bool onItem, const char* value, bool discount, bool percent) {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               Sell("ARROZ 5 KG", "1000", "2350", "1800") == 0 &&
               (onItem ? ItemAdjustment(value, discount, percent)
                       : SubtotalAdjustment(value, discount, percent)) == 0 &&
               PayAndClose();
    }
    // Sugar 10.00 at Ta, milk 10.00 under `milkTax` with a discount of 3.00, a subtotal increase
    // of 3.43 (an amount, or a percentage: 0.58 of the 17.00), paid with 50.00 and cancelled,
    // open or after its close. The printer shares the increase over what each item came to.
    bool SugarAndMilkCancelled(const char* milkTax, bool percent, bool afterClose) {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               Sell("ACUCAR 1 KG", "1000", "1000", "Ta") == 0 &&
               Sell("LEITE 1 L", "1000", "1000", milkTax) == 0 &&
               ItemAdjustment("300", true) == 0 && SubtotalAdjustment("343", false, percent) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", "") == 0 &&
               (!afterClose || LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0) &&
               CancelCoupon() == 0;
    }
    // The printer refuses the next query of `command` (its answer of an amount applied).
    void RefuseOnce(const char* command) {
        emulator().SetControl({{"match", command}, {"return_code", "0907/1"}});
    }
    // Sugar 10.00 at 18 % and a service 10.00 exempt of ISS, 10 % off the subtotal: the printer
    // takes the 2.00 of the whole subtotal, and with the ISS-discount setting off gives it all
    // to the sugar.
    bool SubtotalPercentageOverService() {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               Sell("ACUCAR 1 KG", "1000", "1000", "1800") == 0 &&
               Sell("MONTAGEM", "1000", "1000", "IS") == 0 &&
               SubtotalAdjustment("1000", true, true) == 0 && PayAndClose();
    }
    int CancelCoupon() { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(); }
    // The printer's return code of the last call ("%04X", as the status query gives it).
    std::string LastReturnCode() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        std::string text(code);
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    // A coupon of sugar 10.00 at 18 % and a service 50.00 exempt of ISS.
    bool SugarAndService() {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               Sell("ACUCAR 1 KG", "1000", "1000", "1800") == 0 &&
               Sell("MONTAGEM", "1000", "5000", "IS") == 0;
    }
    // A subtotal discount of `value` the printer refuses as beyond what it may fall on (0A0C,
    // "Valor de desconto ou acrescimo nao permitido"): the coupon goes on without it.
    bool SubtotalDiscountRefused(const char* value) {
        const int r = SubtotalAdjustment(value, true);
        EXPECT_EQ(r, 1) << "the printer took a subtotal discount of " << value;
        return r == 1 && LastReturnCode() == "0A0C";
    }
    bool Receipt() {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0 &&
               LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2) == 0 &&
               LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", "1000", 2, "", "") == 0 &&
               LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0) == 0;
    }
};

// The printer's tape shows a partly cancelled item as the item shrunk, with no cancellation: its
// quantity sold and what was cut of it are the journal's alone.
void ShrunkItem(HeldLines& held, const DayFiles& f) {
    held.shrunkItems = ShrunkItems(f.journal.cotepe);
}

#define EXPORT_OF(t, f) (t).Export<decltype(f)>(#f)

// A receipt of 23.50 with a discount on its item or its subtotal (an amount, or a percentage in
// hundredths), paid what it comes to and closed.
enum class Off { kItem, kSubtotal };
bool DiscountedReceipt(DocumentLines& t, Off off, const char* value, bool percent,
                       const char* paid) {
    auto discount = off == Off::kItem ? EXPORT_OF(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Item)
                                      : EXPORT_OF(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal);
    return EXPORT_OF(t, TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0 &&
           EXPORT_OF(t, TAVRO_NaoFiscal_Vender_Item)("01", "2350", 2) == 0 &&
           discount(value, 2, 1, percent ? 1 : 0) == 0 &&
           EXPORT_OF(t, TAVRO_NaoFiscal_Pagamento)("01", paid, 2, "", "") == 0 &&
           EXPORT_OF(t, TAVRO_NaoFiscal_Fechar_Comprovante)(0) == 0;
}

// The 60I lines under a label, and the 60D line of a label, of a SINTEGRA file.
std::vector<std::string> ItemsLabelled(const std::vector<std::string>& sintegra,
                                       const std::string& label) {
    std::vector<std::string> out;
    for (const std::string& r : RecordsOfType(sintegra, "60I"))
        if (Field(r, 95, 98) == label) out.push_back(r);
    return out;
}
std::vector<std::string> ProductsLabelled(const std::vector<std::string>& sintegra,
                                          const std::string& label) {
    std::vector<std::string> out;
    for (const std::string& r : RecordsOfType(sintegra, "60D"))
        if (Field(r, 91, 94) == label) out.push_back(r);
    return out;
}

// Every cancelled item of a COTEPE file adds up: what stands of its quantity comes to its value
// before its own adjustments, and its cancelled quantity to its cancelled value (a cent either
// way for the printer's rounding).
void ExpectCancelledItemsAddUp(const std::vector<std::string>& cotepe, const char* which) {
    for (const std::string& r : RecordsOfType(cotepe, "E15")) {
        const std::string status = Field(r, 231, 231);
        if (status != "S" && status != "P") continue;
        int64_t scale = 1;
        for (int64_t d = Num(r, 266, 266); d > 0; --d) scale *= 10;
        if (Num(r, 267, 267) == 3) scale *= 10;
        const int64_t price = Num(r, 186, 193);
        const int64_t standing = (Num(r, 176, 182) - Num(r, 232, 238)) * price / scale;
        const int64_t gross = Num(r, 210, 223) + Num(r, 194, 201) - Num(r, 202, 209);
        EXPECT_LE(std::llabs(standing - gross), 1) << which << "\n" << r;
        const int64_t cancelled = Num(r, 232, 238) * price / scale;
        EXPECT_LE(std::llabs(cancelled - Num(r, 239, 251)), 1) << which << "\n" << r;
    }
}

const Shape kShapes[] = {
    {"DiscountThenOpenCouponCancelled", "an item discount, then the open coupon cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("100", true) == 0 && t.CancelCoupon() == 0;
     }},
    {"DiscountThenClosedCouponCancelled", "an item discount, then the closed coupon cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("100", true) == 0 && t.PayAndClose() &&
                t.CancelCoupon() == 0;
     }},
    {"DiscountThenItemCancelled", "an item discount, then that item cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("100", true) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item)("002") == 0 && t.PayAndClose();
     }},
    {"IncreaseThenItemCancelled", "an item increase, then that item cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("50", false) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item)("002") == 0 && t.PayAndClose();
     }},
    {"IncreaseThenOpenCouponCancelled", "an item increase, then the open coupon cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("50", false) == 0 && t.CancelCoupon() == 0;
     }},
    {"SubtotalDiscountThenOpenCouponCancelled",
     "a subtotal discount, then the open coupon cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.SubtotalAdjustment("200", true) == 0 && t.CancelCoupon() == 0;
     }},
    {"SubtotalIncreaseThenClosedCouponCancelled",
     "a subtotal increase, then the closed coupon cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.SubtotalAdjustment("300", false) == 0 && t.PayAndClose() &&
                t.CancelCoupon() == 0;
     }},
    {"SubtotalAndItemDiscountsClosed", "a subtotal discount and an item discount, closed",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("100", true) == 0 &&
                t.SubtotalAdjustment("200", true) == 0 && t.PayAndClose();
     }},
    {"SubstitutionExemptNotTaxed", "substitution, exempt and not taxed",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("OLEO DE SOJA", "1000", "799", "F") == 0 &&
                t.Sell("FEIJAO 1 KG", "1000", "850", "I") == 0 &&
                t.Sell("SACOLA", "1000", "10", "N") == 0 && t.PayAndClose();
     }},
    {"PartialCancellation", "one of the two rice bags cancelled",
     [](DocumentLines& t) {
         return t.RiceAndOil() &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("001", "1000", 3) == 0 &&
                t.PayAndClose();
     },
     ShrunkItem},
    // 1.333 x 7.77 rounds to 10.36; with 0.333 cancelled the printer counts 1 x 7.77, where a
    // share of the rounded total cut in proportion would leave 7.78.
    {"PartialCancellationOfRoundedItem", "part of a weighed item the printer rounds cancelled",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("QUEIJO KG", "1333", "777", "1800") == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("001", "333", 3) == 0 &&
                t.PayAndClose();
     },
     ShrunkItem},
    // One of three bags cancelled, then another: the second cut shares out what the first left.
    {"TwoPartialCancellations", "two parts of one item cancelled one after the other",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "3000", "2350", "1800") == 0 &&
                t.Sell("OLEO DE SOJA", "1000", "799", "F") == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("001", "1000", 3) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("001", "1000", 3) == 0 &&
                t.PayAndClose();
     },
     ShrunkItem},
    // Two of three bags cancelled, then the third: the printer cancels the one bag left.
    {"PartialThenWholeCancellation", "part of an item cancelled, then the rest of it",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "3000", "2350", "1800") == 0 &&
                t.Sell("OLEO DE SOJA", "1000", "799", "F") == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("001", "2000", 3) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item)("001") == 0 && t.PayAndClose();
     },
     ShrunkItem},
    // With the printer set so, a subtotal discount reaches the service under
    // substitution as well.
    {"SubtotalDiscountReachingService",
     "a subtotal discount over a rate and a service under substitution, shared with both",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "2000", "2350", "1800") == 0 &&
                t.Sell("INSTALACAO", "1000", "1000", "FS") == 0 &&
                t.SubtotalAdjustment("200", true) == 0 && t.PayAndClose();
     },
     {},
     true},
    // Set otherwise (as it comes), the discount stays on the rated item.
    {"SubtotalDiscountKeptOffService",
     "a subtotal discount over a rate and a service under substitution",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "2000", "2350", "1800") == 0 &&
                t.Sell("INSTALACAO", "1000", "1000", "FS") == 0 &&
                t.SubtotalAdjustment("200", true) == 0 && t.PayAndClose();
     }},
    // Each adjustment at the amount the printer applied: by amount, and by a percentage whose
    // amount falls between two cents (12.34 % of 23.50 is 2.8999, the printer applies 2.90).
    {"ItemDiscountByAmount", "an item discount by amount",
     [](DocumentLines& t) { return t.RiceAdjusted(true, "290", true, false); }},
    {"ItemDiscountByPercentage", "an item discount by percentage",
     [](DocumentLines& t) { return t.RiceAdjusted(true, "1234", true, true); }},
    {"ItemIncreaseByAmount", "an item increase by amount",
     [](DocumentLines& t) { return t.RiceAdjusted(true, "290", false, false); }},
    {"ItemIncreaseByPercentage", "an item increase by percentage",
     [](DocumentLines& t) { return t.RiceAdjusted(true, "1234", false, true); }},
    {"SubtotalDiscountByAmount", "a subtotal discount by amount",
     [](DocumentLines& t) { return t.RiceAdjusted(false, "290", true, false); }},
    {"SubtotalDiscountByPercentage", "a subtotal discount by percentage",
     [](DocumentLines& t) { return t.RiceAdjusted(false, "1234", true, true); }},
    {"SubtotalIncreaseByAmount", "a subtotal increase by amount",
     [](DocumentLines& t) { return t.RiceAdjusted(false, "290", false, false); }},
    {"SubtotalIncreaseByPercentage", "a subtotal increase by percentage",
     [](DocumentLines& t) { return t.RiceAdjusted(false, "1234", false, true); }},
    // The printer does not tell the amount right after the adjustment: nothing is guessed, and
    // the journal takes it from the printer before the next command.
    {"ItemPercentageToldBeforeTheNextCommand",
     "an item discount by percentage, its amount not told at once",
     [](DocumentLines& t) {
         t.RefuseOnce("0904");
         return t.RiceAdjusted(true, "1234", true, true);
     }},
    {"SubtotalPercentageToldBeforeTheNextCommand",
     "a subtotal increase by percentage, its amount not told at once",
     [](DocumentLines& t) {
         t.RefuseOnce("0A0A");
         return t.RiceAdjusted(false, "1234", false, true);
     }},
    // 12.34 % of the rice's 47.00 is 5.7998: 5.80.
    {"ItemDiscountByPercentageOnItsNumber", "a discount by percentage on an item by its number",
     [](DocumentLines& t) {
         return t.RiceAndOil() &&
                EXPORT_OF(t, TAVRO_FiscalDescAcreItemEX)("1", "1234", 2, 1, 1) == 0 &&
                t.PayAndClose();
     }},
    {"SubtotalPercentageKeptOffService",
     "a subtotal discount by percentage over a rate and an exempt service",
     [](DocumentLines& t) { return t.SubtotalPercentageOverService(); }},
    {"SubtotalPercentageReachingService",
     "a subtotal discount by percentage over a rate and an exempt service, shared with both",
     [](DocumentLines& t) { return t.SubtotalPercentageOverService(); },
     {},
     true},
    {"ItemIncreaseByPercentageTakenBack", "an item increase by percentage, then taken back",
     [](DocumentLines& t) {
         return t.RiceAndOil() &&
                EXPORT_OF(t, TAVRO_FiscalDescAcreItemEX)("1", "1234", 2, 0, 1) == 0 &&
                EXPORT_OF(t, TAVRO_FiscalCancDescAcreItemEX)("1", 0) == 0 && t.PayAndClose();
     }},
    {"SubtotalIncreaseByPercentageTakenBack", "a subtotal increase by percentage, then taken back",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.SubtotalAdjustment("1234", false, true) == 0 &&
                EXPORT_OF(t, TAVRO_Cancelar_Acrescimo_Desconto_Subtotal)(0) == 0 && t.PayAndClose();
     }},
    // A cancelled coupon's subtotal increase, shared as the printer shares it: over what each item
    // came to (the milk 7.00 after its discount), so Can-T 12.02 and Can-S 11.41 by amount.
    {"IncreaseOverExemptServiceOpenCouponCancelled",
     "a subtotal increase by amount over a rate and an exempt service, cancelled open",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("IS", false, false); }},
    {"IncreaseOverExemptServiceClosedCouponCancelled",
     "a subtotal increase by amount over a rate and an exempt service, cancelled after its close",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("IS", false, true); }},
    {"PercentageOverExemptServiceOpenCouponCancelled",
     "a subtotal increase by percentage over a rate and an exempt service, cancelled open",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("IS", true, false); }},
    {"PercentageOverExemptServiceClosedCouponCancelled",
     "a subtotal increase by percentage over a rate and an exempt service, cancelled after close",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("IS", true, true); }},
    {"IncreaseOverServiceRateOpenCouponCancelled",
     "a subtotal increase by amount over two rates, ICMS and ISS, cancelled open",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("Sa", false, false); }},
    {"IncreaseOverServiceRateClosedCouponCancelled",
     "a subtotal increase by amount over two rates, ICMS and ISS, cancelled after its close",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("Sa", false, true); }},
    {"PercentageOverServiceRateOpenCouponCancelled",
     "a subtotal increase by percentage over two rates, ICMS and ISS, cancelled open",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("Sa", true, false); }},
    {"PercentageOverServiceRateClosedCouponCancelled",
     "a subtotal increase by percentage over two rates, ICMS and ISS, cancelled after its close",
     [](DocumentLines& t) { return t.SugarAndMilkCancelled("Sa", true, true); }},
    {"Receipt", "a receipt", [](DocumentLines& t) { return t.Receipt(); }, {}},
    {"CancelledReceipt",
     "a cancelled receipt",
     [](DocumentLines& t) {
         return t.Receipt() && EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Comprovante)() == 0;
     },
     {}},
    // An item cancelled whole is a sale of its quantity that did not happen, as an item of a
    // cancelled coupon is: the oil of both coupons counts 1.000 under "CANC".
    {"ItemCancelledAsInACancelledCoupon",
     "an item cancelled whole, and the same item in a cancelled coupon",
     [](DocumentLines& t) {
         return t.RiceAndOil() && t.ItemAdjustment("100", true) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item)("2") == 0 && t.PayAndClose() &&
                EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("OLEO DE SOJA", "1000", "799", "F") == 0 && t.CancelCoupon() == 0;
     },
     {},
     false,
     [](const DayFiles& f) {
         for (const PathFiles* path : {&f.journal, &f.memory}) {
             SCOPED_TRACE(std::string("the ") + path->name + " path's SINTEGRA");
             const auto items = ItemsLabelled(path->sintegra, "CANC");
             ASSERT_EQ(items.size(), 2u);
             for (const std::string& r : items) EXPECT_EQ(Num(r, 57, 69), 1000) << r;
             const auto products = ProductsLabelled(path->sintegra, "CANC");
             ASSERT_EQ(products.size(), 1u);
             EXPECT_EQ(Num(products[0], 46, 58), 2000) << products[0];
         }
     }},
    // Beans 3 x 5.00: one bag cancelled, then the rest. The cancelled quantity and value are the
    // part's; the rest, 2 x 5.00, is cancelled by the mark, and SINTEGRA counts those two bags.
    {"PartThenRestCancelledAddUp", "part of an item cancelled, then the rest, adding up",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "1000", "2350", "1800") == 0 &&
                t.Sell("FEIJAO 1 KG", "3000", "500", "1800") == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item_Parcial)("2", "1000", 3) == 0 &&
                EXPORT_OF(t, TAVRO_Fiscal_Cancelar_Item)("2") == 0 && t.PayAndClose();
     },
     ShrunkItem, false,
     [](const DayFiles& f) {
         bool seen = false;
         for (const std::string& r : RecordsOfType(f.journal.cotepe, "E15")) {
             if (Field(r, 231, 231) != "S") continue;
             seen = true;
             EXPECT_EQ(Num(r, 176, 182), 3000) << r;
             EXPECT_EQ(Num(r, 232, 238), 1000) << r;
             EXPECT_EQ(Num(r, 239, 251), 500) << r;
             EXPECT_EQ(Num(r, 210, 223), 1000) << r;
         }
         EXPECT_TRUE(seen);
         for (const PathFiles* path : {&f.journal, &f.memory}) {
             SCOPED_TRACE(std::string("the ") + path->name + " path's SINTEGRA");
             const auto items = ItemsLabelled(path->sintegra, "CANC");
             ASSERT_EQ(items.size(), 1u);
             EXPECT_EQ(Num(items[0], 57, 69), 2000) << items[0];
         }
     }},
    {"ReceiptSubtotalDiscount",
     "a receipt with a subtotal discount of 1.00",
     [](DocumentLines& t) { return DiscountedReceipt(t, Off::kSubtotal, "100", false, "2250"); },
     {}},
    {"ReceiptSubtotalPercentageDiscount",
     "a receipt with a subtotal discount of 10 %",
     [](DocumentLines& t) { return DiscountedReceipt(t, Off::kSubtotal, "1000", true, "2115"); },
     {}},
    {"ReceiptItemDiscount",
     "a receipt with an item discount of 1.00",
     [](DocumentLines& t) { return DiscountedReceipt(t, Off::kItem, "100", false, "2250"); },
     {}},
    {"ReceiptItemPercentageDiscount",
     "a receipt with 12.34 % off its item",
     [](DocumentLines& t) { return DiscountedReceipt(t, Off::kItem, "1234", true, "2061"); },
     {}},
    // A receipt's increases taken back, on its item and on its subtotal (10 %), and an item
    // cancelled: the memory keeps each as the journal does.
    {"ReceiptIncreasesTakenBackAndItemCancelled",
     "a receipt with its increases taken back and an item cancelled",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Vender_Item)("01", "2350", 2) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Item)("100", 2, 0, 0) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item)(0) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Vender_Item)("01", "500", 2) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Item)("2") == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)("1000", 2, 0, 1) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Subtotal)(0) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Pagamento)("01", "2350", 2, "", "") == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Fechar_Comprovante)(0) == 0;
     },
     {},
     false,
     [](const DayFiles& f) {
         // The receipt's increase taken back (2.35), its items: the first with its own 1.00
         // taken back, the second cancelled.
         const auto receipts = RecordsOfType(f.journal.cotepe, "E19");
         ASSERT_EQ(receipts.size(), 1u);
         EXPECT_EQ(Field(receipts[0], 109, 136), "00000000002350N0000000000235") << receipts[0];
         std::vector<std::string> items;
         for (const std::string& r : RecordsOfType(f.journal.cotepe, "E20"))
             items.push_back(Field(r, 59, 61) + " " + Field(r, 116, 142));
         EXPECT_EQ(items, (std::vector<std::string>{"001 0000000002350N0000000000100",
                                                    "002 0000000000500S0000000000000"}));
     }},
    {"ReceiptCancelledOpen",
     "a receipt cancelled while open, then a receipt closed",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Vender_Item)("01", "1500", 2) == 0 &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Comprovante)() == 0 && t.Receipt();
     },
     {}},
    {"DiscountedReceiptCancelledAfterClose",
     "a receipt with a subtotal discount, cancelled after its close",
     [](DocumentLines& t) {
         return DiscountedReceipt(t, Off::kSubtotal, "100", false, "2250") &&
                EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Comprovante)() == 0;
     },
     {}},
    // Rice with both a discount and an increase of its own: the printer keeps both.
    {"ItemDiscountAndIncrease",
     "an item with both a discount and an increase",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("ARROZ 5 KG", "1000", "2350", "1800") == 0 &&
                t.ItemAdjustment("100", true) == 0 && t.ItemAdjustment("50", false) == 0 &&
                t.PayAndClose();
     },
     {},
     false,
     [](const DayFiles& f) {
         for (const PathFiles* path : {&f.journal, &f.memory}) {
             SCOPED_TRACE(std::string("the ") + path->name + " path's COTEPE");
             const auto items = RecordsOfType(path->cotepe, "E15");
             ASSERT_FALSE(items.empty());
             // Discount, increase and net of the rice.
             EXPECT_EQ(Field(items[0], 194, 223), "000001000000005000000000002300") << items[0];
         }
     }},
    // With the ISS-discount setting off, sugar 10.00 at 18 % and a service 50.00 exempt of ISS:
    // a subtotal discount of 20.00 would take the sugar below nothing. The printer refuses it.
    {"SubtotalDiscountBeyondItsBaseRefused",
     "a subtotal discount beyond the items it may fall on, refused",
     [](DocumentLines& t) {
         return t.SugarAndService() && t.SubtotalDiscountRefused("2000") && t.PayAndClose();
     }},
    // Services alone: nothing a discount may fall on.
    {"SubtotalDiscountOverServicesRefused", "a subtotal discount on services alone, refused",
     [](DocumentLines& t) {
         return EXPORT_OF(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                t.Sell("MONTAGEM", "1000", "5000", "IS") == 0 &&
                t.Sell("INSTALACAO", "1000", "1000", "FS") == 0 &&
                t.SubtotalDiscountRefused("100") && t.PayAndClose();
     }},
    // With the setting on, the same discount falls on both and is taken.
    {"SubtotalDiscountBeyondRateTakenWithIssDiscount",
     "a subtotal discount beyond the rated item, taken with the ISS-discount setting on",
     [](DocumentLines& t) {
         return t.SugarAndService() && t.SubtotalAdjustment("2000", true) == 0 && t.PayAndClose();
     },
     {},
     true},
    // A receipt paid in cash, then its payment moved, part of it and then the rest of it, to a
    // cheque: each move is a voucher of its own ("CN"), and the receipt's cash payment is
    // reversed by what moved, the cheque paid with it.
    {"ReceiptPaymentMoved",
     "a receipt's payment moved to another method after its close",
     [](DocumentLines& t) {
         auto move = EXPORT_OF(t, TAVRO_NaoFiscal_Cancelar_Pagamento);
         return t.Receipt() && move("01", "02", "400", 2) == 0 && move("01", "02", "600", 2) == 0;
     },
     {},
     false,
     [](const DayFiles& f) {
         // COO 1 the receipt, 2 and 3 the moves; on generation 2 only their relation.
         std::vector<std::string> relation;
         for (const std::string& r : RecordsOfType(f.memory.cotepe, "E16"))
             relation.push_back(Field(r, 47, 52) + Field(r, 75, 76));
         EXPECT_EQ(relation,
                   (std::vector<std::string>{"000001CN", "000002CN", "000003CN", "000005RZ"}));
         for (const std::string& r : RecordsOfType(f.memory.cotepe, "E19"))
             EXPECT_EQ(Num(r, 47, 52), 1) << "a move is no receipt: " << r;
         // The receipt's payments (the printer's memory gives the same on generation 3): the cash
         // taken back whole by the two moves between them.
         std::multiset<std::string> payments;
         for (const std::string& r : RecordsOfType(f.journal.cotepe, "E21"))
             if (Num(r, 47, 52) == 1) payments.insert(Field(r, 65, 106));
         EXPECT_EQ(payments,
                   (std::multiset<std::string>{"Dinheiro       0000000001000S0000000001000",
                                               "Cheque         0000000000400N0000000000000",
                                               "Cheque         0000000000600N0000000000000"}));
     }},
    // The day opened by its reading: the reading is the day's first document on both paths.
    {"DayOpenedByItsReading", "the day opened by its opening reading",
     [](DocumentLines& t) { return EXPORT_OF(t, TAVRO_RelatorioFiscal_Abrir_Jornada)() == 0; }},
};

// Each shape's day, closed by a Z on the 1st of March 2026 and then made from the printer's memory.
TEST_P(DocumentLines, GivesThePrintersFiguresOnBothPaths) {
    const Shape& c = *GetParam().shape;
    SCOPED_TRACE(c.name);
    const std::string date = "01032026";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("010326", "090000", 0), 0);
    ASSERT_TRUE(c.play(*this));
    // A coupon that stands: beans 8.50, exempt.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(Sell("FEIJAO 1 KG", "1000", "850", "I"), 0);
    ASSERT_TRUE(PayAndClose("850"));
    char crz[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)(date.c_str(), "180000", 's', crz), 0);
    const PrinterZ z = ZFromEmulatorState(emulator().ReadState());
    ASSERT_FALSE(z.totalisers.empty()) << "the emulator kept no totals of the day";

    // The same day from the printer's memories: COTEPE of both (3), PAF-ECF (+8), SINTEGRA and
    // SPED.
    const std::string base = tempDir() + "/printer-" + date;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(date.c_str(), date.c_str(), 0, 0, 11, 0x010F,
                                                    base.c_str()),
              0);
    const DayFiles files = ReadDayFiles(data_, Serial(), date, base);
    ExpectTheJournalLogSaysSuccess(files.journalLog, z);
    for (const PathFiles* path : {&files.journal, &files.memory}) {
        ExpectThePathGivesTheZ(*path, z);
        ExpectCancelledItemsAddUp(path->cotepe, path->name);
    }
    HeldLines held = WhatTheMemoryHolds(files);
    if (c.unheld != nullptr) c.unheld(held, files);
    ExpectThePathsWriteTheSameLines(files, held, GetParam().profile.generation);
    if (c.check != nullptr) c.check(files);
}

// A day with a receipt and a receipt cancelled after its close, exported to XML from the
// printer's memory under each document-kind mask: each receipt is listed once, as the receipt it
// is, under the mask of receipts, and only the cancellation ("NC") under that of cancellations.
class ReceiptsInTheXmlExport : public DocumentLines {};

TEST_P(ReceiptsInTheXmlExport, ListEachReceiptOnceAsWhatItIs) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("010326", "090000", 0), 0);
    ASSERT_TRUE(Receipt());                                             // COO 1
    ASSERT_TRUE(Receipt());                                             // COO 2
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 0);  // COO 3
    char crz[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("01032026", "180000", 's', crz), 0);
    const struct {
        int mask;
        bool receipts, cancellations;
    } cases[] = {{0x8000, true, true}, {0x4000, true, false},  {0x8100, false, true},
                 {0xC000, true, true}, {0x0100, false, false}, {0x0800, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << std::hex << c.mask);
        const std::string base = tempDir() + "/xml-" + std::to_string(c.mask);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)("01032026", "01032026", 0, c.mask, 0, 0,
                                                        base.c_str()),
                  0);
        std::map<std::string, int> listed;  // element and COO (and denomination), how often
        std::istringstream xml(FileContent(base + "_.xml"));
        for (std::string line; std::getline(xml, line);) {
            auto value = [&](const std::string& name) {
                const size_t at = line.find(" " + name + "=\"");
                if (at == std::string::npos) return std::string();
                const size_t from = at + name.size() + 3;
                return line.substr(from, line.find('"', from) - from);
            };
            if (line.find("<ComprovanteNaoFiscal ") != std::string::npos)
                ++listed["receipt " + value("coo") + " " + value("cancelado")];
            if (line.find("<Documento ") != std::string::npos && value("denominacao") != "RZ")
                ++listed[value("denominacao") + " " + value("coo")];
        }
        std::map<std::string, int> expected;
        if (c.receipts) expected["receipt 1 N"] = expected["receipt 2 S"] = 1;
        if (c.cancellations) expected["NC 3"] = 1;
        EXPECT_EQ(listed, expected);
    }
}

std::vector<Case> Cases() {
    const Profile profiles[] = {{"k21-lmii", "TV041500000000000201", 2},
                                {"k28-lmiii@310", "TV081500000000001234", 3}};
    std::vector<Case> out;
    for (const Profile& p : profiles)
        for (const Shape& s : kShapes) out.push_back({p, &s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DocumentLines, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return "Generation" + std::to_string(info.param.profile.generation) + "_" +
           info.param.shape->slug;
});

// The XML export's day on each generation; the shape is the day's own.
std::vector<Case> XmlCases() {
    std::vector<Case> out;
    for (const Case& c : Cases())
        if (std::string(c.shape->slug) == "CancelledReceipt") out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Generations, ReceiptsInTheXmlExport, ::testing::ValuesIn(XmlCases()),
                         [](const auto& info) {
                             return "Generation" + std::to_string(info.param.profile.generation);
                         });

}  // namespace
}  // namespace e2e
