// Printer configuration end to end: each configuration entry point puts its command on the wire
// and the library's own queries read back what it changed; the daylight-saving and automatic-Z
// settings are saved as the printer took them; the post-command work-around is armed only where
// the firmware needs it; argument checks stop before any traffic; and a printer of the second
// command set never receives a native command.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"

namespace e2e {
namespace {

// The native requests of a frame log, each rebuilt under its own sequence byte so that the whole
// frame can be compared with the one the test expects.
struct WireRequest {
    std::string code;
    std::string bytes;
};

std::string Printed(const char* format, int number, const std::string& name) {
    char row[64];
    std::snprintf(row, sizeof row, format, number, name.c_str());
    return row;
}

// The tables as the library writes them for a printer without sales (every amount zero), from
// the entries the test expects.
// Tax table: each rate row ("Ta1800" and its total), then the six summary rows.
std::string TaxTable(const std::vector<std::string>& rates) {
    std::string table;
    for (const std::string& rate : rates) table += rate + std::string(17, '0');
    for (const char* label : {"F     ", "I     ", "N     ", "FS    ", "IS    ", "NS    "})
        table += label + std::string(17, '0');
    return table;
}
// Payment table: twenty rows of number, name, two amounts and 'S' for a method tied to a card
// voucher (written with '*' after its name here).
std::string PaymentTable(const std::vector<std::string>& methods) {
    std::string table;
    for (int n = 1; n <= 20; ++n) {
        std::string name = n <= static_cast<int>(methods.size()) ? methods[n - 1] : "";
        const bool linked = !name.empty() && name.back() == '*';
        if (linked) name.pop_back();
        table += Printed("%02d%-15s", n, name) + std::string(26, '0') + (linked ? 'S' : 'N');
    }
    return table;
}
// Non-fiscal totaliser table: twenty rows of number, name, total and count.
std::string NonFiscalTable(const std::vector<std::string>& names) {
    std::string table;
    for (int n = 1; n <= 20; ++n)
        table += Printed("%02d%-15s", n, n <= static_cast<int>(names.size()) ? names[n - 1] : "") +
                 std::string(17, '0');
    return table;
}
// Management report table: twenty rows of number, name and count.
std::string ReportTable(const std::vector<std::string>& names) {
    std::string table;
    for (int n = 1; n <= 20; ++n)
        table += Printed("%02d%-15s", n, n <= static_cast<int>(names.size()) ? names[n - 1] : "") +
                 "0000";
    return table;
}

class Configuration : public EmulatorTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state = initialState;
        return o;
    }

    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        WriteConfiguration();
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }

    void TearDown() override {
        if (handle_) {
            LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            dlclose(handle_);
        }
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    // The library's configuration, read when it loads.
    virtual void WriteConfiguration() {
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << workDir()
            << "/DataFiles/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
    }

    virtual void Open() { ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0); }

    std::vector<WireRequest> Requests() {
        std::vector<WireRequest> out;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native") out.push_back({NativeCommandOf(f.bytes), f.bytes});
        return out;
    }

    // The sequence byte of a request as logged (ACK, STX, then the sequence byte).
    static uint8_t SequenceOf(const std::string& frame) {
        const size_t at = !frame.empty() && frame[0] == 0x06 ? 2 : 1;
        return at < frame.size() ? static_cast<uint8_t>(frame[at]) : 0;
    }

    std::string Status() {
        char out[64] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(out), 0);
        return out;
    }

    // The return code the last call left, through the status-bits query (which keeps it).
    std::string LastReturnCode() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        return code;
    }

    // One of the library's text queries, its output as the caller's buffer holds it.
    std::string Text(int (*query)(char*)) {
        char out[2048] = {};
        EXPECT_EQ(query(out), 0);
        return out;
    }
    std::string Number(int (*query)(int*)) {
        int value = -1;
        EXPECT_EQ(query(&value), 0);
        return std::to_string(value);
    }

    std::map<std::string, std::string> initialState;
    void* handle_ = nullptr;
};

struct Expected {
    uint16_t code, extension;
    std::vector<std::string> params;
};

TEST_F(Configuration, EachChangeGoesOnTheWireAndTheLibraryReadsItBack) {
    Open();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::function<int()> call;
        Expected frame;
        std::function<std::string()> readBack;  // through the library's own query
        std::string expected;
    };
    auto taxes = [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas)); };
    auto payments = [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Pagamentos)); };
    auto totalisers = [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais)); };
    auto reports = [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Relatorios_Gerenciais)); };
    int totaliser = 0;
    const Case cases[] = {
        {"ICMS rate",
         [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)("1500", 0); },
         {0x0540, 0x0000, {"1500"}},
         taxes,
         TaxTable({"Ta1800", "Tb1200", "Tc0700", "Td2500", "Sa0500", "Sb0200", "Te1500"})},
        {"ISSQN rate",
         [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)("0300", 1); },
         {0x0540, 0x0001, {"0300"}},
         taxes,
         TaxTable(
             {"Ta1800", "Tb1200", "Tc0700", "Td2500", "Sa0500", "Sb0200", "Te1500", "Sc0300"})},
        {"rate deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)("02"); },
         {0x0541, 0x0000, {"02"}},
         taxes,
         TaxTable({"Ta1800", "Tb0700", "Tc2500", "Sa0500", "Sb0200", "Td1500", "Sc0300"})},
        {"payment method by number, tied to a card voucher",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, "05", "Vale Refeicao"); },
         {0x050C, 0x0001, {"05", "Vale Refeicao"}},
         payments,
         PaymentTable(
             {"Dinheiro", "Cheque", "Cartao Credito*", "Cartao Debito*", "Vale Refeicao*"})},
        {"payment method deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Payment)("02"); },
         {0x050E, 0x0000, {"02"}},
         payments,
         PaymentTable({"Dinheiro", "", "Cartao Credito*", "Cartao Debito*", "Vale Refeicao*"})},
        {"payment method in the next free position",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(0, "Pix"); },
         {0x050C, 0x0000, {"02", "Pix"}},
         payments,
         PaymentTable({"Dinheiro", "Pix", "Cartao Credito*", "Cartao Debito*", "Vale Refeicao*"})},
        {"non-fiscal totaliser",
         [&] { return LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)("Recebimento", &totaliser); },
         {0x0572, 0x0000, {"Recebimento"}},
         totalisers,
         NonFiscalTable({"Sangria", "Suprimento", "Recebimento"})},
        {"non-fiscal totaliser deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)("03"); },
         {0x0576, 0x0000, {"03"}},
         totalisers,
         NonFiscalTable({"Sangria", "Suprimento"})},
        {"management report",
         [&] { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Fechamento"); },
         {0x0570, 0x0000, {"Fechamento"}},
         reports,
         ReportTable({"Relatorio Geral", "Fechamento"})},
        {"management report deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Manager_Report)("01"); },
         {0x0574, 0x0000, {"01"}},
         reports,
         ReportTable({"", "Fechamento"})},
        {"owner texts",
         [&] {
             return LOAD_EXPORT(TAVRO_Configurar_Usuario)("MERCADO BOM PRECO", "AV BRASIL 2000",
                                                          "CENTRO", "", "98.765.432/0001-10",
                                                          "987654321");
         },
         {0x0504,
          0x0000,
          {"MERCADO BOM PRECO", "AV BRASIL 2000", "CENTRO", "", "", "98.765.432/0001-10",
           "987654321"}},
         [&] {
             return Text(LOAD_EXPORT(TAVRO_Obter_Cliche_Usuario)) + "|" +
                    Text(LOAD_EXPORT(TAVRO_Obter_Dados_Usuario));
         },
         "MERCADO BOM PRECO" + std::string(23, ' ') + "AV BRASIL 2000" + std::string(26, ' ') +
             "CENTRO" + std::string(34, ' ') + std::string(40, ' ') +
             "|98.765.432/0001-10      987654321        1234567"},
        {"municipal registration",
         [&] { return LOAD_EXPORT(TAVRO_Config_IM)("7654321"); },
         {0x050A, 0x0000, {"7654321"}},
         [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Dados_Usuario)); },
         "98.765.432/0001-10      987654321        7654321"},
        {"operator",
         [&] { return LOAD_EXPORT(TAVRO_Config_Operador)("  Joao  "); },
         {0x0550, 0x0000, {"Joao"}},
         [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Operador)); },
         "Joao"},
        {"decimal places",
         [&] { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("2", "3"); },
         {0x0508, 0x0000, {"2", "3"}},
         [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Casas_Decimais)); },
         "002003"},
        {"currency symbol",
         [&] { return LOAD_EXPORT(TAVRO_Set_Currency_Symbol)("US$"); },
         {0x0580, 0x0000, {"US$"}},
         [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Simbolo_Moeda)); },
         " US$"},
        {"ISS discount",
         [&] { return LOAD_EXPORT(TAVRO_Configurar_Desconto_ISS)(1); },
         {0x0512, 0x0001, {}},
         [&] { return Text(LOAD_EXPORT(TAVRO_Obter_Desconto_Iss)); },
         "S"},
        {"paper cut off",
         [&] { return LOAD_EXPORT(TAVRO_Config_Corte_Papel)(0); },
         {0x0754, 0x0000, {}},
         [&] { return Number(LOAD_EXPORT(TAVRO_Obter_Estado_Corte_Papel)); },
         "0"},
        {"automatic reduction Z",
         [&] { return LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(1); },
         {0x0803, 0x0001, {}},
         [&] { return Number(LOAD_EXPORT(TAVRO_Obter_Estado_ReducaoZ_Automatica)); },
         "1"},
        {"clock",
         [&] { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)("311226", "235958", 0); },
         {0x0501, 0x0000, {"311226", "235958"}},
         [&] {
             return Text(LOAD_EXPORT(TAVRO_Obter_Hora_Relogio)).substr(0, 12) + " " +
                    Number(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao));
         },
         "311220262359 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator().ClearFrames();
        ASSERT_EQ(c.call(), 0);
        char code[8];
        std::snprintf(code, sizeof code, "%04X", c.frame.code);
        bool found = false;
        for (const WireRequest& r : Requests()) {
            if (r.code != code) continue;
            found = true;
            EXPECT_EQ(ToHex(r.bytes), ToHex(NativeRequestFrame(SequenceOf(r.bytes), c.frame.code,
                                                               c.frame.extension, c.frame.params)));
        }
        EXPECT_TRUE(found) << code << " not sent";
        EXPECT_EQ(c.readBack(), c.expected);
    }
    EXPECT_EQ(totaliser, 3);
}

// Settings the library saves go to the configuration it was read from: here the registry
// stand-in, as a program without an InterfaceTavro.xml has it.
class ConfigurationInTheRegistry : public Configuration {
protected:
    void WriteConfiguration() override {
        std::ofstream(registryPath())
            << "Log=dword:1\nPath=sz:" << workDir() << "/DataFiles/\nPortAuto=dword:0\n";
    }

    // The number the library saved under a name ("" when the registry has none).
    std::string SavedSetting(const std::string& name) const {
        std::smatch m;
        const std::string registry = ReadFile(registryPath());
        if (!std::regex_search(registry, m, std::regex("(^|\n)" + name + "=dword:(\\d+)")))
            return "";
        return m[2];
    }
};

// The daylight-saving mode and the automatic reduction Z are saved in the configuration as the
// printer reports them once it took the change, both ways; a refused change saves nothing.
TEST_F(ConfigurationInTheRegistry, DaylightSavingAndAutomaticZAreSavedAsThePrinterTookThem) {
    Open();
    if (HasFatalFailure()) return;
    int on = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(&on), 0);
    ASSERT_EQ(on, 0);
    for (const char* mode : {"1", "0"}) {
        SCOPED_TRACE(std::string("daylight saving ") + mode);
        emulator().ClearFrames();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Horario_Verao)(), 0);
        bool toggled = false;
        for (const WireRequest& r : Requests())
            if (r.code == "0510")
                toggled =
                    ToHex(r.bytes) == ToHex(NativeRequestFrame(SequenceOf(r.bytes), 0x0510, 0));
        EXPECT_TRUE(toggled);
        EXPECT_EQ(Number(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)), mode);
        EXPECT_EQ(SavedSetting("HorariodeVerao"), mode);
    }
    for (int enable : {1, 0}) {
        SCOPED_TRACE("automatic Z " + std::to_string(enable));
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(enable), 0);
        EXPECT_EQ(SavedSetting("RZ_Automatica"), std::to_string(enable));
    }

    // Refused by the printer: the saved settings stay as they were.
    ExpectRefusals();
    emulator().SetControl({{"return_code", "0E01"}, {"match", "0510"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Horario_Verao)(), 1);
    emulator().SetControl({{"return_code", "0E01"}, {"match", "0803"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(1), 1);
    emulator().ClearControl();
    EXPECT_EQ(SavedSetting("HorariodeVerao"), "0");
    EXPECT_EQ(SavedSetting("RZ_Automatica"), "0");
}

// A refused configuration gives result 1 and the printer's return code; nothing changes.
TEST_F(Configuration, RefusalsOfTheTablesComeBackAsTheirReturnCodes) {
    Open();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::function<int()> call;
        const char* returnCode;
    };
    const Case cases[] = {
        {"payment position taken",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "02", "Pix"); }, "050a"},
        {"payment name taken",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "07", "Cheque"); }, "050d"},
        {"report name taken",
         [&] { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Relatorio Geral"); }, "0e1d"},
        {"non-fiscal totaliser missing", [&] { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)("09"); },
         "0e15"},
        {"rate missing", [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)("12"); }, "0521"},
        {"payment missing", [&] { return LOAD_EXPORT(TAVRO_Delete_Payment)("19"); }, "0908"},
    };
    const std::string taxes = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas));
    const std::string payments = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Pagamentos));
    const std::string reports = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Relatorios_Gerenciais));
    const std::string totalisers = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(LastReturnCode(), c.returnCode);
    }
    EXPECT_EQ(Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas)), taxes);
    EXPECT_EQ(Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Pagamentos)), payments);
    EXPECT_EQ(Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Relatorios_Gerenciais)), reports);
    EXPECT_EQ(Text(LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais)), totalisers);
}

// The work-around (every command followed by the 090E pair) is armed at the port opening only on
// firmware 300..310 with daylight saving on, and a later opening of another printer disarms it
// before its first command.
TEST_F(Configuration, PostCommandWorkAroundFollowsFirmwareAndDaylightSaving) {
    struct Case {
        const char* profile;
        const char* daylight;
        bool armed;
    };
    const Case cases[] = {
        {"k28-lmiii@300", "1", true},  {"k28-lmiii@300", "0", false}, {"k28-lmiii@310", "1", true},
        {"k28-lmiii@311", "1", false}, {"k28-lmii", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " daylight saving " + c.daylight);
        if (handle_) LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
        emulator().Stop();
        // A fresh printer of the case's profile: the state keys are written only into a new
        // state file.
        std::filesystem::remove(emulator().statePath());
        initialState = {{"profile", c.profile}, {"daylight_saving", c.daylight}};
        ASSERT_TRUE(emulator().Start(EmulatorSetup())) << emulator().error();
        emulator().ClearFrames();
        Open();
        if (HasFatalFailure()) return;
        std::vector<std::string> opening;
        for (const WireRequest& r : Requests()) opening.push_back(r.code);
        // The opening's own commands before the arming step go out alone.
        ASSERT_GE(opening.size(), 2u);
        EXPECT_NE(opening[1], "090E") << ::testing::PrintToString(opening);

        emulator().ClearFrames();
        char counters[128] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Contadores)(counters), 0);
        std::vector<std::string> codes;
        for (const WireRequest& r : Requests()) codes.push_back(r.code);
        if (c.armed) {
            ASSERT_GE(codes.size(), 3u) << ::testing::PrintToString(codes);
            EXPECT_EQ(std::vector<std::string>(codes.end() - 3, codes.end()),
                      (std::vector<std::string>{"0907", "090E", "090E"}));
        } else {
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "090E"), 0)
                << ::testing::PrintToString(codes);
        }
    }
}

// Arguments missing give their parameter-error word (the first word of the status answer) and
// no configuration command reaches the printer.
TEST_F(Configuration, ArgumentErrorsGiveTheirWordsBeforeAnyTraffic) {
    Open();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* word;
    };
    const Case cases[] = {
        {"rate", [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)(nullptr, 0); }, "0101"},
        {"report", [&] { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)(nullptr); }, "0101"},
        // Each named by its place in the call: the flag before them is the first argument.
        {"payment number",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, nullptr, "X"); }, "0102"},
        {"payment name",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "01", nullptr); }, "0103"},
        {"next free payment name",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(0, nullptr); }, "0102"},
        {"totaliser output",
         [&] { return LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)("X", nullptr); }, "0102"},
        {"rate to delete", [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)(nullptr); }, "0101"},
        {"payment to delete", [&] { return LOAD_EXPORT(TAVRO_Delete_Payment)(nullptr); }, "0101"},
        {"operator", [&] { return LOAD_EXPORT(TAVRO_Config_Operador)(nullptr); }, "0101"},
        {"clock time", [&] { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)("311226", nullptr, 0); },
         "0102"},
        {"clock date", [&] { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)(nullptr, "120000", 0); },
         "0101"},
        {"price decimals", [&] { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("3", nullptr); },
         "0102"},
        {"municipal registration", [&] { return LOAD_EXPORT(TAVRO_Config_IM)(nullptr); }, "0101"},
        {"daylight-saving output",
         [&] { return LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(nullptr); }, "0101"},
    };
    emulator().ClearFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(Status().substr(0, 4), c.word);
    }
    for (const WireRequest& r : Requests()) {
        const bool configuration = r.code.rfind("05", 0) == 0 || r.code == "0803";
        EXPECT_FALSE(configuration && r.code != "0511")
            << "a configuration command went out: " << r.code;
    }
}

// A DKR/ECF printer on USB, lenient so that a native command that slipped through would be taken
// (as a real one takes it: a native code's first byte is one of its own commands). Every table and
// configuration entry point, none of which has its second-set commands, fails and sends nothing
// but the status data query; the automatic-Z query answers "off" without an exchange.
class ConfigurationOnTheSecondSet : public Configuration {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 0;
        o.usbProtocol = "dkr";
        o.lenient = true;
        return o;
    }
    void Open() override { ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0); }
};

// The payment table comes from the second set's one data query, reshaped into the native
// table's twenty rows of 44 characters: the printer's methods in its order, the card methods
// flagged, blank rows after them.
TEST_F(ConfigurationOnTheSecondSet, PaymentTableReadsThePrintersMethods) {
    Open();
    if (HasFatalFailure()) return;
    emulator().ClearFrames();
    const std::string table = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Pagamentos));
    ASSERT_EQ(table.size(), 20u * 44u);
    EXPECT_EQ(table.substr(0, 5 * 44),
              "01Dinheiro       00000000000000000000000000N"
              "02Cheque         00000000000000000000000000N"
              "03Cartao Credito 00000000000000000000000000S"
              "04Cartao Debito  00000000000000000000000000S"
              "05               00000000000000000000000000N");
    EXPECT_EQ(table.substr(19 * 44), "20               00000000000000000000000000N");
    bool asked = false;
    for (const LoggedFrame& frame : emulator().Received("USB"))
        asked = asked || (frame.kind == "dkr" && frame.bytes.find("99|36") != std::string::npos);
    EXPECT_TRUE(asked) << "the payment data query went out";
}

// The report table on the second set, from its name and count queries: the printer's report in
// its row, blank rows after it.
TEST_F(ConfigurationOnTheSecondSet, ReportTableReadsThePrintersReports) {
    Open();
    if (HasFatalFailure()) return;
    const std::string table = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Relatorios_Gerenciais));
    ASSERT_EQ(table.size(), 20u * 21u) << table;
    EXPECT_EQ(table.substr(0, 2 * 21),
              "01Relatorio Geral0000"
              "02               0000");
    EXPECT_EQ(table.substr(19 * 21), "20               0000");
}

// The day tax table on the second set: 24 rows of 23 characters, the printer's rates first.
TEST_F(ConfigurationOnTheSecondSet, TaxTableIsEighteenRateRowsThenTheSums) {
    Open();
    if (HasFatalFailure()) return;
    const std::string table = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas));
    ASSERT_EQ(table.size(), 24u * 23u) << table;
    EXPECT_EQ(table.substr(17 * 23, 23), "      00000000000000000") << table;
    EXPECT_EQ(table.substr(18 * 23, 6), "F     ");
    EXPECT_EQ(table.substr(23 * 23, 6), "NS    ");
    EXPECT_TRUE(table[0] == 'T' || table[0] == 'S') << table;
}

TEST_F(ConfigurationOnTheSecondSet, NoNativeCommandReachesThePrinter) {
    Open();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
    };
    char a[2048], b[64], c[64], d[64], e[64], f[64];
    int number = 0;
    const Case cases[] = {
        // Built on this set through its own configuration commands.
        {"tax rate", [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)("1500", 0); }, 0},
        {"report", [&] { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Caixa"); }, 0},
        {"payment", [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "05", "Pix"); }, 0},
        {"next free payment", [&] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(0, "Pix"); },
         0},
        {"totaliser",
         [&] { return LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)("Caixa", &number); }, 0},
        {"rate deleted", [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)("01"); }, 1},
        {"report deleted", [&] { return LOAD_EXPORT(TAVRO_Delete_Manager_Report)("01"); }, 1},
        {"payment deleted", [&] { return LOAD_EXPORT(TAVRO_Delete_Payment)("01"); }, 1},
        {"totaliser deleted", [&] { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)("03"); }, 1},
        {"operator", [&] { return LOAD_EXPORT(TAVRO_Config_Operador)("Joao"); }, 0},
        {"operator if changed", [&] { return LOAD_EXPORT(TAVRO_Config_OperadorEX)("Joao", 1); }, 0},
        {"owner texts",
         [&] { return LOAD_EXPORT(TAVRO_Configurar_Usuario)("A", "B", "C", "D", "E", "F"); }, 1},
        {"municipal registration", [&] { return LOAD_EXPORT(TAVRO_Config_IM)("123"); }, 1},
        {"decimal places", [&] { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("2", "2"); }, 1},
        {"rounding", [&] { return LOAD_EXPORT(TAVRO_Config_Round_Trunc_Manufact)("A", "S"); }, 1},
        {"currency", [&] { return LOAD_EXPORT(TAVRO_Set_Currency_Symbol)("US$"); }, 1},
        {"ISS discount", [&] { return LOAD_EXPORT(TAVRO_Configurar_Desconto_ISS)(1); }, 1},
        {"paper cut", [&] { return LOAD_EXPORT(TAVRO_Config_Corte_Papel)(1); }, 1},
        {"document spacing", [&] { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Documentos)("5"); },
         1},
        {"line spacing", [&] { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Linhas)("36"); }, 1},
        {"logo", [&] { return LOAD_EXPORT(TAVRO_Config_Logotipo)("FF", 2, "x"); }, 1},
        {"logo on", [&] { return LOAD_EXPORT(TAVRO_Config_Habilita_Logotipo)(1); }, 1},
        {"logo mode", [&] { return LOAD_EXPORT(TAVRO_Config_Habilita_LogotipoEX)(2); }, 1},
        {"printer speed", [&] { return LOAD_EXPORT(TAVRO_Config_Serial_Impressora)("115200"); }, 1},
        {"key", [&] { return LOAD_EXPORT(TAVRO_Set_DS_Key)("ABCD"); }, 1},
        {"key with reply", [&] { return LOAD_EXPORT(TAVRO_Set_DS_KeyEX)("ABCD", a, b, c, d, e); },
         1},
        {"key enabled", [&] { return LOAD_EXPORT(TAVRO_Enable_DS_Key)("ABCD"); }, 1},
        {"new detail memory", [&] { return LOAD_EXPORT(TAVRO_Set_New_MFD)(); }, 1},
        {"fiscalisation confirmed", [&] { return LOAD_EXPORT(TAVRO_Confirm_Fiscalize)(); }, 1},
        {"fiscalisation confirmed with reply",
         [&] { return LOAD_EXPORT(TAVRO_Confirm_FiscalizeEX)(a, b, c, d, e, f); }, 1},
        {"fiscalisation data",
         [&] { return LOAD_EXPORT(TAVRO_Fiscalize)("1", "2", "3", "4", "5", "6"); }, 1},
        {"fiscalisation data by generation",
         [&] { return LOAD_EXPORT(TAVRO_FiscalizeEX)("1", "2", "3", "4", "5", "6"); }, 1},
        {"fiscalisation enabled", [&] { return LOAD_EXPORT(TAVRO_Enable_Fiscalize)("x"); }, 1},
        {"clock", [&] { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)("311226", "235958", 0); }, 0},
        {"daylight saving", [&] { return LOAD_EXPORT(TAVRO_Config_Horario_Verao)(); }, 0},
        {"automatic Z", [&] { return LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(1); }, 1},
        {"daylight-saving mode",
         [&] { return LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(&number); }, 0},
        {"automatic-Z mode, off without an exchange",
         [&] {
             const int r = LOAD_EXPORT(TAVRO_Obter_Estado_ReducaoZ_Automatica)(&number);
             EXPECT_EQ(number, 0);
             return r;
         },
         0},
        {"tax table", [&] { return LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas)(a); }, 0},
        {"coupon tax table",
         [&] { return LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas_Cupom)(a, b, c); }, 0},
        {"payment table", [&] { return LOAD_EXPORT(TAVRO_Obter_Tabela_Pagamentos)(a); }, 0},
        {"totaliser table", [&] { return LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais)(a); }, 0},
        {"report table", [&] { return LOAD_EXPORT(TAVRO_Obter_Tabela_Relatorios_Gerenciais)(a); },
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        emulator().ClearFrames();
        number = -1;
        EXPECT_EQ(k.call(), k.result);
        for (const LoggedFrame& frame : emulator().Received("USB")) {
            EXPECT_TRUE(frame.kind == "dkr" || frame.kind == "syn" || frame.kind == "enq")
                << frame.kind << " " << frame.Hex();
        }
    }
}

}  // namespace
}  // namespace e2e
