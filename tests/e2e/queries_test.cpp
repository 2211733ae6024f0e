// The printer queries end to end: the shared library, loaded by name, reads the day's totals,
// tables, owner data and statistics from the emulator through its exported functions.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class PrinterQueries : public PrinterSession {
protected:
    // One text query by its exported name: its result and its text.
    std::pair<int, std::string> Text(const char* name) {
        char out[2048] = {};
        const int r = Export<int(char*)>(name)(out);
        return {r, out};
    }

    long long Amount(const char* name) { return std::atoll(Text(name).second.c_str()); }

    void SellCoupon() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Arroz", "2000", 3, "un", "1000", 2,
                                                        "1800", 1),
                  0);
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Oleo", "1000", 3, "un", "500", 2, "F", 1),
            0);
    }

    void PayAndClose() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    }
};

// Every text query answers in its fixed width, under each of its names.
TEST_F(PrinterQueries, FixedWidthsUnderEveryName) {
    struct Case {
        std::vector<const char*> names;
        size_t width;
    } cases[] = {
        {{"TAVRO_Obter_GT", "TAVRO_Get_GT"}, 18},
        {{"TAVRO_Obter_Total_Bruto", "TAVRO_Get_Gross_Amount"}, 17},
        {{"TAVRO_Obter_Total_Cancelado", "TAVRO_Get_Void_Total"}, 51},
        {{"TAVRO_Obter_Total_Descontos", "TAVRO_Get_Discount_Total"}, 51},
        {{"TAVRO_Obter_Total_Acrescimos", "TAVRO_Get_Increase_Total"}, 51},
        {{"TAVRO_Obter_Total_Aliquotas", "TAVRO_Get_Vat_Total"}, 51},
        {{"TAVRO_Obter_Venda_Liquida_ICMS", "TAVRO_Get_ICMS_Liquid_Sale"}, 13},
        {{"TAVRO_Obter_Venda_Liquida_ISSQN", "TAVRO_Get_ISSQN_Liquid_Sale"}, 13},
        {{"TAVRO_Obter_Total_ICMS", "TAVRO_Get_ICMS_Total"}, 13},
        {{"TAVRO_Obter_Total_ISSQN", "TAVRO_Get_ISSQN_Total"}, 13},
        {{"TAVRO_Obter_Dados_Usuario", "TAVRO_Get_User_Data"}, 48},
        {{"TAVRO_Obter_Cliche_Usuario", "TAVRO_Get_User_Cliche"}, 160},
        {{"TAVRO_Obter_Cliche_UsuarioEX", "TAVRO_Get_User_ClicheEX"}, 224},
        {{"TAVRO_Obter_Numero_ECF_Loja", "TAVRO_Get_ECF_Store_Number"}, 7},
        {{"TAVRO_Obter_Simbolo_Moeda", "TAVRO_Get_Currency_Symbol"}, 4},
        {{"TAVRO_Obter_Casas_Decimais", "TAVRO_Get_Decimal_Places"}, 6},
        {{"TAVRO_Obter_Caracteres_Linha", "TAVRO_Get_Chars_Per_Line"}, 3},
        {{"TAVRO_Obter_Linhas_Impressas", "TAVRO_Get_Lines_Printed"}, 9},
        {{"TAVRO_Obter_Total_Itens_Vendidos", "TAVRO_Get_Total_Items_Sold"}, 9},
        {{"TAVRO_Obter_Estado_Memoria_Fiscal", "TAVRO_Get_Fiscal_Memory_Stats",
          "TAVRO_ObterEstadoMemoriaFiscal"},
         18},
        {{"TAVRO_Obter_Estado_MFD", "TAVRO_Get_EJ_Stats"}, 18},
        {{"TAVRO_Obter_Codigo_GT", "TAVRO_Get_GT_Code"}, 10},
    };
    for (const Case& c : cases) {
        for (const char* name : c.names) {
            const auto [r, text] = Text(name);
            EXPECT_EQ(r, 0) << name;
            EXPECT_EQ(text.size(), c.width) << name << " [" << text << "]";
        }
    }
}

TEST_F(PrinterQueries, DayTotalsFollowACoupon) {
    const long long grandTotal = Amount("TAVRO_Obter_GT");
    const long long icms = Amount("TAVRO_Obter_Venda_Liquida_ICMS");
    const long long icmsTotal = Amount("TAVRO_Obter_Total_ICMS");
    SellCoupon();

    // The open coupon: its values and its tax table with the tax it carries.
    const auto [valuesResult, values] = Text("TAVRO_Obter_Valores_Cupom");
    EXPECT_EQ(valuesResult, 0);
    EXPECT_EQ(values.size(), 279u) << values;
    char table[1024] = {}, icmsTax[32] = {}, issqnTax[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas_Cupom)(table, icmsTax, issqnTax), 0);
    EXPECT_EQ(std::string(table).size() % 23, 0u) << table;
    EXPECT_EQ(std::atoll(icmsTax), 2000 * 1800 / 10000) << icmsTax;  // 18 % of R$ 20.00
    EXPECT_EQ(std::string(issqnTax), "00000000000000000");

    PayAndClose();
    EXPECT_EQ(Amount("TAVRO_Obter_GT"), grandTotal + 2500);
    EXPECT_EQ(Amount("TAVRO_Obter_Venda_Liquida_ICMS"), icms + 2000);
    EXPECT_EQ(Amount("TAVRO_Obter_Total_ICMS"), icmsTotal + 2000);

    // The day's tax table ends with the six summary rows; F carries the R$ 5.00 item.
    const auto [tableResult, day] = Text("TAVRO_Obter_Tabela_Aliquotas");
    ASSERT_EQ(tableResult, 0);
    ASSERT_EQ(day.size() % 23, 0u) << day;
    ASSERT_GE(day.size(), 6u * 23u);
    const std::string summary = day.substr(day.size() - 6 * 23);
    EXPECT_EQ(summary.substr(0, 6), "F     ");
    EXPECT_GE(std::atoll(summary.substr(6, 17).c_str()), 500);
    EXPECT_EQ(summary.substr(5 * 23, 6), "NS    ");

    // The gross sale (firmware 310: the printer's own) carries the coupon too.
    char gross[32] = {}, second[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(gross, second), 0);
    EXPECT_GE(std::atoll(gross), 2500) << gross;
    EXPECT_LE(std::string(gross).size(), 14u);
}

TEST_F(PrinterQueries, SettingsAndSwitches) {
    int cut = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Corte_Papel)(&cut), 0);
    EXPECT_TRUE(cut == 0 || cut == 1);
    char state[2] = {'x', 'y'};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Microchaves)(state), 0);
    EXPECT_EQ(state[1], 'y');  // one character, no terminator
    char log[512] = {}, length[8] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Log_Comandos)(log, length), 0);
    EXPECT_EQ(std::string(log).size(), static_cast<size_t>(std::atoi(length)));
}

// The last reduction's data from the last-reduction file of the connected printer, plain and wide;
// a file of another reduction is not used.
TEST_F(PrinterQueries, LastReductionFromItsFile) {
    const std::string serial = Text("TAVRO_Obter_Dados_Impressora").second.substr(0, 20);
    const std::string crz = Text("TAVRO_Obter_Contadores").second.substr(6, 6);
    std::string folderName = serial.substr(serial.find_first_not_of(' '));
    folderName = folderName.substr(0, folderName.find_last_not_of(' ') + 1);
    const std::string path = workDir() + "/DataFiles/" + folderName + "/LReductionData.dat";
    auto fileText = [&](const std::string& fileCrz) {
        std::string text = "31122026235959" + std::string(12, '0') + fileCrz;
        text.resize(1167, '0');
        text += serial;
        text.resize(1487, 'N');
        return text;
    };
    std::ofstream(path, std::ios::binary) << fileText(crz);
    auto [plainResult, plain] = Text("TAVRO_Obter_Dados_Ultima_RZ");
    ASSERT_EQ(plainResult, 0) << path;
    EXPECT_EQ(plain, fileText(crz).substr(0, 1167));
    auto [wideResult, wide] = Text("TAVRO_Get_Data_Last_Report_ZEX");
    ASSERT_EQ(wideResult, 0);
    EXPECT_EQ(wide, fileText(crz));

    // Another reduction's file is rebuilt from the mirror on this firmware (310), which the
    // data-file job brings: until then a clear failure.
    const std::string other = crz == "000001" ? "000002" : "000001";
    std::ofstream(path, std::ios::binary) << fileText(other);
    char out[2048] = "unchanged";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Ultima_RZ)(out), 1);
}

// The open day's journal totals by the CRZ its reduction will carry, after one coupon: the ICMS
// rate sold appears as a pair and its total as the ICMS closing value; the ISSQN kind lists no
// ICMS rate; a CRZ the printer does not hold is a failure.
TEST_F(PrinterQueries, JournalTotalsOfTheOpenDay) {
    SellCoupon();
    PayAndClose();
    const long long crz =
        std::atoll(Text("TAVRO_Obter_Contadores").second.substr(6, 6).c_str()) + 1;
    std::string crzText = std::to_string(crz);
    char out[700] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', crzText.data(), out), 0);
    const std::string icms = out;
    ASSERT_GE(icms.size(), 295u + 17u) << icms;
    EXPECT_EQ(std::atoll(icms.substr(0, 4).c_str()), crz);
    EXPECT_EQ(icms.substr(295, 4), "1800");
    EXPECT_GT(std::atoll(icms.substr(299, 13).c_str()), 0) << icms;
    EXPECT_EQ(icms.substr(299, 13), icms.substr(225, 13));
    EXPECT_EQ(std::atoll(icms.substr(278, 17).c_str()), Amount("TAVRO_Obter_GT"));

    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('S', crzText.data(), out), 0);
    EXPECT_EQ(std::string(out).find("1800", 295), std::string::npos) << out;

    std::string other = std::to_string(crz + 5);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', other.data(), out), 1);
}

// Each statistic, set apart in the printer, comes back under its own name: the statistics reply
// carries the fifteenth ahead of the ninth to fourteenth.
class PrinterStatistics : public PrinterQueries {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterQueries::EmulatorSetup();
        o.state["statistics"] = "101,102,103,104,105,106,107,108,109,110,111,112,113,114,115";
        o.state["dip_switches"] = "1010";
        return o;
    }
};

TEST_F(PrinterStatistics, EachComesBackUnderItsName) {
    const std::pair<const char*, const char*> cases[] = {
        {"TAVRO_Obter_Linhas_Impressas", "000000101"},
        {"TAVRO_Obter_Linhas_Impressas_Vendas", "000000102"},
        {"TAVRO_Obter_Linhas_Impressas_RG", "000000103"},
        {"TAVRO_Obter_Linhas_Impressas_CCD", "000000104"},
        {"TAVRO_Obter_Linhas_Impressas_Pagamentos", "000000105"},
        {"TAVRO_Obter_Total_Itens_Vendidos", "000000108"},
        {"TAVRO_Obter_Total_Leituras_X_Impressas", "000000109"},
        {"TAVRO_Obter_Estado_Memoria_Fiscal", "000000111000000112"},
        {"TAVRO_Obter_Estado_MFD", "000000114000000115"},
    };
    for (const auto& [name, expected] : cases) {
        auto [result, text] = Text(name);
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(text, expected) << name;
    }
    char state[2] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Microchaves)(state), 0);
    EXPECT_EQ(state[0], '1');
}

// The owner's CNPJ, IE and IM lose their blanks; the IE and the IM lose '.', '-' and '/' from the
// left only while they are longer than their 15 characters; each stands right-aligned in its
// width (18, 15, 15).
class PrinterOwnerData : public PrinterQueries {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterQueries::EmulatorSetup();
        o.state["cnpj"] = "12.345.678 /0001-95";
        o.state["ie"] = "1.2.3.4.5.6.7.8.9 0";
        o.state["im"] = "98 76-5";
        return o;
    }
};

TEST_F(PrinterOwnerData, UserDataWithoutBlanksAndWithItsPunctuationCutToItsWidths) {
    const auto [result, text] = Text("TAVRO_Obter_Dados_Usuario");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(text, std::string("12.345.678/0001-95") + "1234.5.6.7.8.90" + std::string(9, ' ') +
                        "9876-5");
}

// Below firmware 244 the printer has no gross-sale query of its own (090C): the first output is
// the day's gross total, the second the gross sale of the last reduction, read from the
// fiscal-memory reading of that reduction alone.
class OlderFirmwareQueries : public PrinterQueries {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterQueries::EmulatorSetup();
        o.state["profile"] = "k28-lmii@243";
        return o;
    }
    // The native requests the printer received, in order, with their parameters.
    std::vector<std::pair<std::string, std::vector<std::string>>> Requests() {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native") continue;
            const std::size_t end = f.bytes.rfind('\x03');
            std::vector<std::string> fields;
            for (std::size_t at = f.bytes.find('\x1C'); at != std::string::npos && at < end;) {
                const std::size_t next = f.bytes.find('\x1C', at + 1);
                fields.push_back(f.bytes.substr(at + 1, std::min(next, end) - at - 1));
                at = next;
            }
            if (!fields.empty()) fields.erase(fields.begin());  // the extension word
            out.emplace_back(NativeCommandOf(f.bytes), fields);
        }
        return out;
    }
};

TEST_F(OlderFirmwareQueries, GrossSaleOfTheLastReductionComesFromItsReading) {
    PrinterSession::SellCoupon("123456");  // R$ 1.234,56 on the day that the reduction closes
    {
        // No reduction yet: the reading has none to report, and the second output is written
        // empty, never left as the caller had it.
        char gross[32] = "unchanged", reduction[32] = "unchanged";
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(gross, reduction), 0);
        EXPECT_STREQ(gross, "123456");
        EXPECT_STREQ(reduction, "");
    }
    char counter[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    const std::string crz = Counters().substr(8, 4);  // counter 2, in the reading's four digits
    MoveToTheNextDate();
    PrinterSession::SellCoupon("700");  // the next day's gross so far

    emulator().ClearFrames();
    char gross[32] = "unchanged", reduction[32] = "unchanged";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(gross, reduction), 0);
    EXPECT_STREQ(gross, "700");
    EXPECT_STREQ(reduction, "123456");

    // The totals, the counters and the reading of that one reduction as text; no 090C.
    std::vector<std::string> codes;
    for (const auto& [code, params] : Requests()) {
        if (code == "0910") {
            ASSERT_GE(params.size(), 2u);
            EXPECT_EQ(params[0], crz);
            EXPECT_EQ(params[1], crz);
        }
        if (codes.empty() || codes.back() != code) codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"0906", "0907", "0910"}));
}

// Missing outputs and arguments give their parameter-error word and nothing reaches the printer.
TEST_F(PrinterQueries, MissingArgumentsGiveTheirWords) {
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* word;
    };
    const Case cases[] = {
        {"coupon values without output",
         [&] { return LOAD_EXPORT(TAVRO_Obter_Valores_Cupom)(nullptr); }, "0101"},
        {"journal totals without a CRZ",
         [&] {
             char out[700];
             return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', const_cast<char*>(""), out);
         },
         "0602"},
        {"journal totals without output",
         [&] {
             return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', const_cast<char*>("1"), nullptr);
         },
         "0103"},
        {"key block without output", [&] { return LOAD_EXPORT(TAVRO_Get_DS_Key)(nullptr); },
         "0101"},
    };
    for (const Case& c : cases) {
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), 1) << c.name;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            const std::string code = f.kind == "native" ? NativeCommandOf(f.bytes) : "";
            EXPECT_TRUE(code != "090D" && code != "0906" && code != "0522") << c.name << code;
        }
        char status[64] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(status), 0);
        EXPECT_EQ(std::string(status).substr(0, 4), c.word) << c.name;
    }
}

}  // namespace
}  // namespace e2e
