// Printer configuration end to end: each configuration entry point puts its command on the wire
// and the emulator's tables and settings read back what it changed; the post-command work-around
// is armed only where the firmware needs it; argument checks stop before any traffic.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << workDir()
            << "/DataFiles/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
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

    void Open() { ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0); }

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

    // The emulator writes its state file once the reply is out: the value of a key once it
    // equals the expected one, or the last value seen after two seconds.
    std::string SettledState(const std::string& key, const std::string& expected) {
        std::string value;
        for (int i = 0; i < 200; ++i) {
            value = emulator().ReadState()[key];
            if (value == expected) break;
            usleep(10000);
        }
        return value;
    }

    std::map<std::string, std::string> initialState;
    void* handle_ = nullptr;
};

struct Expected {
    uint16_t code, extension;
    std::vector<std::string> params;
};

TEST_F(Configuration, EachChangeGoesOnTheWireAndIsReadBack) {
    Open();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::function<int()> call;
        Expected frame;
        std::map<std::string, std::string> state;  // emulator state keys afterwards
    };
    int totaliser = 0;
    const Case cases[] = {
        {"ICMS rate",
         [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)("1500", 0); },
         {0x0540, 0x0000, {"1500"}},
         {{"tax_table", "T1800,T1200,T0700,T2500,S0500,S0200,T1500"}}},
        {"ISSQN rate",
         [&] { return LOAD_EXPORT(TAVRO_Config_Aliquota)("0300", 1); },
         {0x0540, 0x0001, {"0300"}},
         {{"tax_table", "T1800,T1200,T0700,T2500,S0500,S0200,T1500,S0300"}}},
        {"rate deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)("02"); },
         {0x0541, 0x0000, {"02"}},
         {{"tax_table", "T1800,,T0700,T2500,S0500,S0200,T1500,S0300"}}},
        {"payment method by number, tied to a card voucher",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, "05", "Vale Refeicao"); },
         {0x050C, 0x0001, {"05", "Vale Refeicao"}},
         {{"payment_table", "Dinheiro,Cheque,Cartao Credito*,Cartao Debito*,Vale Refeicao*"}}},
        {"payment method deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Payment)("02"); },
         {0x050E, 0x0000, {"02"}},
         {{"payment_table", "Dinheiro,,Cartao Credito*,Cartao Debito*,Vale Refeicao*"}}},
        {"payment method in the next free position",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(0, "Pix"); },
         {0x050C, 0x0000, {"02", "Pix"}},
         {{"payment_table", "Dinheiro,Pix,Cartao Credito*,Cartao Debito*,Vale Refeicao*"}}},
        {"non-fiscal totaliser",
         [&] { return LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)("Recebimento", &totaliser); },
         {0x0572, 0x0000, {"Recebimento"}},
         {{"nonfiscal_table", "Sangria,Suprimento,Recebimento"}}},
        {"non-fiscal totaliser deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)("03"); },
         {0x0576, 0x0000, {"03"}},
         {{"nonfiscal_table", "Sangria,Suprimento"}}},
        {"management report",
         [&] { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Fechamento"); },
         {0x0570, 0x0000, {"Fechamento"}},
         {{"report_table", "Relatorio Geral,Fechamento"}}},
        {"management report deleted",
         [&] { return LOAD_EXPORT(TAVRO_Delete_Manager_Report)("01"); },
         {0x0574, 0x0000, {"01"}},
         {{"report_table", ",Fechamento"}}},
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
         {{"cliche", "MERCADO BOM PRECO,AV BRASIL 2000,CENTRO,"},
          {"cnpj", "98.765.432/0001-10"},
          {"ie", "987654321"}}},
        {"municipal registration",
         [&] { return LOAD_EXPORT(TAVRO_Config_IM)("7654321"); },
         {0x050A, 0x0000, {"7654321"}},
         {{"im", "7654321"}}},
        {"operator",
         [&] { return LOAD_EXPORT(TAVRO_Config_Operador)("  Joao  "); },
         {0x0550, 0x0000, {"Joao"}},
         {{"operator", "Joao"}}},
        {"decimal places",
         [&] { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("2", "3"); },
         {0x0508, 0x0000, {"2", "3"}},
         {{"quantity_decimals", "2"}, {"price_decimals", "3"}}},
        {"currency symbol",
         [&] { return LOAD_EXPORT(TAVRO_Set_Currency_Symbol)("US$"); },
         {0x0580, 0x0000, {"US$"}},
         {{"currency", "US$"}}},
        {"ISS discount",
         [&] { return LOAD_EXPORT(TAVRO_Configurar_Desconto_ISS)(1); },
         {0x0512, 0x0001, {}},
         {{"iss_discount", "S"}}},
        {"paper cut off",
         [&] { return LOAD_EXPORT(TAVRO_Config_Corte_Papel)(0); },
         {0x0754, 0x0000, {}},
         {{"paper_cut", "N"}}},
        {"automatic reduction Z",
         [&] { return LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(1); },
         {0x0803, 0x0001, {}},
         {{"auto_reduction_z", "1"}}},
        {"clock",
         [&] { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)("311226", "235958", 0); },
         {0x0501, 0x0000, {"311226", "235958"}},
         {{"daylight_saving", "0"}}},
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
        for (const auto& [key, value] : c.state) EXPECT_EQ(SettledState(key, value), value) << key;
    }
    EXPECT_EQ(totaliser, 3);

    // The clock reads back as it was set, and the settings through their queries.
    char clock[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Hora_Relogio)(clock), 0);
    EXPECT_EQ(std::string(clock).substr(0, 12), "311220262359") << clock;
    int autoZ = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ReducaoZ_Automatica)(&autoZ), 0);
    EXPECT_EQ(autoZ, 1);
}

TEST_F(Configuration, DaylightSavingToggleFollowsThePrinter) {
    Open();
    if (HasFatalFailure()) return;
    int on = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(&on), 0);
    EXPECT_EQ(on, 0);
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Horario_Verao)(), 0);
    bool toggled = false;
    for (const WireRequest& r : Requests())
        if (r.code == "0510")
            toggled = ToHex(r.bytes) == ToHex(NativeRequestFrame(SequenceOf(r.bytes), 0x0510, 0));
    EXPECT_TRUE(toggled);
    EXPECT_EQ(SettledState("daylight_saving", "1"), "1");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(&on), 0);
    EXPECT_EQ(on, 1);
}

// A refused configuration gives result 1 and the printer's return code; nothing changes.
TEST_F(Configuration, RefusalsOfTheTablesComeBackAsTheirReturnCodes) {
    Open();
    if (HasFatalFailure()) return;
    const auto before = emulator().ReadState();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "02", "Pix"), 1);  // position taken
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Relatorio Geral"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)("09"), 1);
    EXPECT_EQ(emulator().ReadState()["payment_table"], before.at("payment_table"));
    EXPECT_EQ(emulator().ReadState()["report_table"], before.at("report_table"));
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
        {"payment number",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, nullptr, "X"); }, "0101"},
        {"payment name",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(0, "01", nullptr); }, "0102"},
        {"next free payment name",
         [&] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(0, nullptr); }, "0101"},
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

}  // namespace
}  // namespace e2e
