// What the day log may hold of what the application hands over: no signing key in the frame
// dumps, no byte of an output buffer that the call did not write, and no line that an argument
// text breaks or forges.

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every day file of a data folder, as one text.
std::string DayLogText(const std::string& folder) {
    std::string all;
    if (!fs::exists(folder)) return all;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tvlog_", 0) == 0 && entry.path().extension() == ".txt")
            all += ReadFile(entry.path());
    }
    return all;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The frame dumps of a day log taken apart again: for each dump, the bytes of its hexadecimal
// cells and the characters of its ASCII column, each row after the other, so that a text cut
// by a row's end is whole again.
struct Dump {
    std::string cells;
    std::string ascii;
};

std::vector<Dump> FrameDumps(const std::string& log) {
    // A row: tab, "NNN: ", sixteen cells of "XX " or fillers, a blank, the ASCII column.
    constexpr size_t kCellsAt = 6;
    constexpr size_t kAsciiAt = kCellsAt + 16 * 3 + 1;
    std::vector<Dump> dumps;
    bool inDump = false;
    for (const std::string& line : Lines(log)) {
        const bool row = line.size() > kCellsAt && line[0] == '\t' && line[4] == ':';
        if (!row) {
            inDump = false;
            continue;
        }
        if (!inDump) dumps.emplace_back();
        inDump = true;
        for (size_t at = kCellsAt; at + 2 < kAsciiAt && at + 2 <= line.size(); at += 3) {
            const std::string cell = line.substr(at, 2);
            if (cell == "  ") break;
            dumps.back().cells += static_cast<char>(std::stoi(cell, nullptr, 16));
        }
        if (line.size() > kAsciiAt) dumps.back().ascii += line.substr(kAsciiAt);
    }
    return dumps;
}

std::string SpacedHex(const std::string& bytes) {
    std::string out;
    char cell[4];
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        out += cell;
    }
    return out;
}

// Checks that the log holds no piece of any of the keys (as text, as hexadecimal cells, in a
// dump's cells or ASCII column) and gives the number of dumps that show the command with the
// bytes behind its code masked: ACK STX, the sequence byte, the two code bytes, then stars.
int MaskedDumps(const std::string& log, const std::vector<std::string>& keys,
                const std::string& codeBytes) {
    for (const std::string& key : keys) {
        EXPECT_EQ(log.find(key.substr(0, 6)), std::string::npos) << log;
        EXPECT_EQ(log.find(SpacedHex(key.substr(0, 4))), std::string::npos) << log;
    }
    int masked = 0;
    for (const Dump& d : FrameDumps(log)) {
        for (const std::string& key : keys) {
            EXPECT_EQ(d.cells.find(key.substr(0, 4)), std::string::npos) << SpacedHex(d.cells);
            EXPECT_EQ(d.ascii.find(key.substr(0, 4)), std::string::npos) << d.ascii;
        }
        if (d.cells.size() > 5 && d.cells.compare(3, 3, codeBytes + "*") == 0) ++masked;
    }
    return masked;
}

// ---- the key of TAVRO_Enable_DS_Key ---------------------------------------------------------

// The emulator on COM1 and the library loaded with the log level of each case.
class EnableKeyInTheDayLog : public EmulatorTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        return o;
    }

    void TearDown() override {
        if (handle_ != nullptr) dlclose(handle_);
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    // A fresh load of the library with its own data folder at the given log level, the port
    // open and the emulator's frames cleared.
    void Open(int level) {
        data_ = workDir() + "/DataFiles" + std::to_string(++round_);
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>" << level << "</Log><Path>" << data_
            << "/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
        emulator().ClearFrames();
    }

    // Closes the port, unloads the library and gives what its day files hold.
    std::string CloseAndReadLog() {
        LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
        dlclose(handle_);
        handle_ = nullptr;
        return DayLogText(data_);
    }

    std::string data_;
    void* handle_ = nullptr;
    int round_ = 0;
};

// The key reaches the printer as given, and the day log shows the command but none of the key:
// not in the call's lines, not in the dump of any frame that carried it, at either level, when
// the printer refuses it and when the frame goes out again.
TEST_F(EnableKeyInTheDayLog, TheKeyGoesOutWholeAndStaysOutOfTheLog) {
    const std::string key = "CHAVE-DS-7F3A9B2C5D";
    struct Case {
        int level;
        std::map<std::string, std::string> faults;  // how the first reply is spoiled
        const char* what;
    } cases[] = {
        {1, {}, "refused, level 1"},
        {2, {}, "refused, level 2"},
        {1, {{"match", "0525"}, {"nak", "1"}}, "resent after a NAK, level 1"},
        {2, {{"match", "0525"}, {"nak", "1"}}, "resent after a NAK, level 2"},
        {1, {{"match", "0525"}, {"wrong_sequence", "1"}}, "resent after a stray sequence, level 1"},
        {2, {{"match", "0525"}, {"wrong_sequence", "1"}}, "resent after a stray sequence, level 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.level);
        if (!c.faults.empty()) emulator().SetControl(c.faults);

        // No key was set before: a refusal, and at level 2 the call's lines are kept for that.
        EXPECT_NE(LOAD_EXPORT(TAVRO_Enable_DS_Key)(key.c_str()), 0);
        emulator().ClearControl();
        int sent = 0;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (NativeCommandOf(f.bytes) != "0525") continue;
            ++sent;
            EXPECT_NE(f.bytes.find(key), std::string::npos) << f.Hex();
        }
        EXPECT_EQ(sent, c.faults.empty() ? 1 : 2);

        const std::string log = CloseAndReadLog();
        ASSERT_NE(log.find("HLI TAVRO_Enable_DS_Key"), std::string::npos) << log;
        EXPECT_EQ(MaskedDumps(log, {key}, "\x05\x25"), sent) << log;
    }
}

// The same keys written by the application as raw lines, in every raw form: each line reaches
// the printer as written, and the day log shows the command but no byte of the key, neither in
// the call's argument line nor in the dump of any frame that carried it.
TEST_F(EnableKeyInTheDayLog, AKeyInARawLineGoesOutWholeAndStaysOutOfTheLog) {
    // Hexadecimal digits, so that the binary form sends the key as these bytes.
    const std::string key = "7F3A9B2C5D4E6F60";
    const std::string keyBytes = "\x7F\x3A\x9B\x2C\x5D\x4E\x6F\x60";
    char reply[40000];
    char status[64];
    using Send = std::function<int(const char*)>;
    const Send plain = [&](const char* l) { return LOAD_EXPORT(TAVRO_Send_From_File)(l); };
    const Send binary = [&](const char* l) { return LOAD_EXPORT(TAVRO_Send_From_File_Bin)(l); };
    const Send withReply = [&](const char* l) {
        return LOAD_EXPORT(TAVRO_Send_From_FileEX)(l, reply);
    };
    const Send withStatus = [&](const char* l) {
        return LOAD_EXPORT(TAVRO_Send_From_FileEXX)(l, status, reply);
    };
    const Send withStatusAlias = [&](const char* l) {
        return Export<decltype(TAVRO_Send_From_FileEXX)>("CTAVRO_Send_From_FileEXX")(l, status,
                                                                                     reply);
    };
    struct Case {
        const char* what;
        const Send* send;
        std::string line;
        const char* code;         // the command's code as it goes out
        const std::string* sent;  // the key as the frame carries it
        int level;
    } cases[] = {
        {"set, text", &plain, "0521|0000|" + key, "0521", &key, 1},
        {"enable, text", &plain, "0525|0000|" + key, "0525", &key, 1},
        {"set, binary", &binary, "0521|0000|" + key, "0521", &keyBytes, 1},
        {"enable, binary, level 2", &binary, "0525|0000|" + key, "0525", &keyBytes, 2},
        {"enable, with reply", &withReply, "0525|0000|" + key, "0525", &key, 1},
        {"set, with status", &withStatus, "0521|0000|" + key, "0521", &key, 1},
        {"enable, with status, other name, level 2", &withStatusAlias, "0525|0000|" + key, "0525",
         &key, 2},
        {"a tab in the code, a line feed at the end", &plain, "05\t21|0000|" + key + "\n", "0521",
         &key, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.level);
        const int r = (*c.send)(c.line.c_str());
        if (c.level == 2) EXPECT_NE(r, 0);
        int sent = 0;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (NativeCommandOf(f.bytes) != c.code) continue;
            ++sent;
            EXPECT_NE(f.bytes.find(*c.sent), std::string::npos) << f.Hex();
        }
        EXPECT_EQ(sent, 1);

        const std::string log = CloseAndReadLog();
        // No key was set before, so 0525 is refused, and at level 2 the call's lines are kept.
        EXPECT_NE(log.find("|0000|********\"}"), std::string::npos) << log;
        const std::string codeBytes = c.code[3] == '1' ? "\x05\x21" : "\x05\x25";
        EXPECT_EQ(MaskedDumps(log, {key, keyBytes}, codeBytes), sent) << log;
    }
}

// ---- outputs the call did not write ---------------------------------------------------------

// Output buffers of 1 MiB filled with a byte that no log line holds otherwise and never
// terminated: a result line that reads what the call did not write, or reads past what it wrote,
// brings the filler into the day log (or, under AddressSanitizer, reads past the buffer).
class OutputBuffersInTheResultLine : public PrinterSession {
protected:
    static constexpr size_t kBufferSize = 1 << 20;
    static constexpr char kFiller = static_cast<char>(0xA5);

    OutputBuffersInTheResultLine() {
        for (auto& b : buffers_) b = std::make_unique<char[]>(kBufferSize);
    }

    // The i-th buffer, filled afresh.
    char* Out(int i) {
        std::memset(buffers_[static_cast<size_t>(i)].get(), kFiller, kBufferSize);
        return buffers_[static_cast<size_t>(i)].get();
    }

    struct Call {
        const char* name;
        std::function<int()> run;
        // Also run with the printer at hand: the second reduction of a day waits seconds for
        // the printer, and the first has shown the same frame.
        bool withPrinter = true;
    };

    // Every logged entry point that has outputs, each output a filled buffer.
    std::vector<Call> Calls() {
        int* n = &number_;
        int* f = &flag_;
        int* len = &length_;
        std::vector<Call> calls = {
            {"TAVRO_Obter_Valor_Registro",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("Balcao", Out(0)); }},
            {"TAVRO_Obter_Valor_RegistroEX",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Valor_RegistroEX)("Balcao", Out(0), 2); }},
            {"TAVRO_Fiscal_Obter_SubTotal",
             [=, this] { return LOAD_EXPORT(TAVRO_Fiscal_Obter_SubTotal)(Out(0)); }},
            {"TAVRO_Fiscal_Fechar_CupomEx",
             [=, this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_CupomEx)(Out(0)); }},
            {"TAVRO_Fiscal_Fechar_CupomEX",
             [=, this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_CupomEX)(Out(0)); }},
            {"TAVRO_NaoFiscal_Obter_SubTotal",
             [=, this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(Out(0)); }},
            {"TAVRO_RelatorioFiscal_Leitura_MF",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)(
                     "1", "1", 0x08, Out(0), "", len, static_cast<int>(kBufferSize));
             }},
            {"TAVRO_Obter_Quantidade_Registros_da_MF",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Quantidade_Registros_da_MF)(Out(0)); }},
            {"TAVRO_Obter_Tabela_Aliquotas_Cupom",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas_Cupom)(Out(0), Out(1), Out(2));
             }},
            {"TAVRO_Obter_Total_Jornada",
             [=, this] {
                 char crz[] = "0001";
                 return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', crz, Out(0));
             }},
            {"TAVRO_Obter_Total_JornadaEX",
             [=, this] {
                 char crz[] = "0001";
                 return LOAD_EXPORT(TAVRO_Obter_Total_JornadaEX)('T', crz, Out(0));
             }},
            {"TAVRO_Obter_Estado_ImpressoraEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(Out(0), Out(1), Out(2),
                                                                     Out(3));
             }},
            {"TAVRO_Obter_Log_Comandos",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Log_Comandos)(Out(0), Out(1)); }},
            {"TAVRO_Obter_Informacao_Item",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Informacao_Item)("001", Out(0)); }},
            {"TAVRO_Obter_Estado_Corte_Papel",
             [=] { return LOAD_EXPORT(TAVRO_Obter_Estado_Corte_Papel)(f); }},
            {"TAVRO_Obter_Estado_ReducaoZ_Automatica",
             [=] { return LOAD_EXPORT(TAVRO_Obter_Estado_ReducaoZ_Automatica)(f); }},
            {"TAVRO_Obter_Estado_Horario_Verao",
             [=] { return LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(f); }},
            {"TAVRO_Obter_Versao_DLL",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Versao_DLL)(Out(0)); }},
            {"TAVRO_Obter_Versao_SWBasico",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Versao_SWBasico)(Out(0), Out(1)); }},
            {"TAVRO_Obter_Versao_SWBasicoEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Obter_Versao_SWBasicoEX)(Out(0), Out(1), Out(2));
             }},
            {"TAVRO_Obter_Codigo_Nacional_ECF",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Codigo_Nacional_ECF)(Out(0), Out(1)); }},
            {"TAVRO_Obter_Arredonda_Trunca_Fabricacao",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Obter_Arredonda_Trunca_Fabricacao)(Out(0), Out(1));
             }},
            {"TAVRO_Obter_Venda_Bruta",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(Out(0), Out(1)); }},
            {"TAVRO_Config_Totalizador_NaoFiscal",
             [=] { return LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)("Teste", n); }},
            {"TAVRO_Set_DS_KeyEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Set_DS_KeyEX)("00112233", Out(0), Out(1), Out(2), Out(3),
                                                        Out(4));
             }},
            {"TAVRO_Confirm_FiscalizeEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Confirm_FiscalizeEX)(Out(0), Out(1), Out(2), Out(3),
                                                               Out(4), Out(5));
             }},
            {"TAVRO_RelatorioFiscal_ReducaoZ",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', Out(0));
             }},
            {"TAVRO_RelatorioFiscal_RZ",
             [=, this] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_RZ)("", "", 0, Out(0)); }, false},
        };
        // The queries of one text output, by name.
        for (const char* name : {"TAVRO_Obter_Dados_Usuario",
                                 "TAVRO_Obter_Numero_Usuario",
                                 "TAVRO_Obter_Tabela_Aliquotas",
                                 "TAVRO_Obter_Valores_Cupom",
                                 "TAVRO_Obter_Venda_Liquida_ICMS",
                                 "TAVRO_Obter_Venda_Liquida_ISSQN",
                                 "TAVRO_Obter_Total_ICMS",
                                 "TAVRO_Obter_Total_ISSQN",
                                 "TAVRO_Obter_Tabela_Pagamentos",
                                 "TAVRO_Obter_Tabela_NaoFiscais",
                                 "TAVRO_Obter_Tabela_Relatorios_Gerenciais",
                                 "TAVRO_Obter_Total_Cancelado",
                                 "TAVRO_Obter_Total_Aliquotas",
                                 "TAVRO_Obter_Total_Bruto",
                                 "TAVRO_Obter_Total_Descontos",
                                 "TAVRO_Obter_Total_Acrescimos",
                                 "TAVRO_Obter_Dados_Impressora",
                                 "TAVRO_Obter_Cliche_Usuario",
                                 "TAVRO_Obter_Cliche_UsuarioEX",
                                 "TAVRO_Obter_Data_Hora_Jornada",
                                 "TAVRO_Obter_Numero_ECF_Loja",
                                 "TAVRO_Obter_Hora_Relogio",
                                 "TAVRO_Obter_Simbolo_Moeda",
                                 "TAVRO_Obter_Desconto_Iss",
                                 "TAVRO_Obter_Casas_Decimais",
                                 "TAVRO_Obter_Contadores",
                                 "TAVRO_Obter_Estado_Impressora",
                                 "TAVRO_Obter_GT",
                                 "TAVRO_Obter_Linhas_Impressas",
                                 "TAVRO_Obter_Linhas_Impressas_RG",
                                 "TAVRO_Obter_Linhas_Impressas_CCD",
                                 "TAVRO_Obter_Linhas_Impressas_Vendas",
                                 "TAVRO_Obter_Linhas_Impressas_Pagamentos",
                                 "TAVRO_Obter_Total_Itens_Vendidos",
                                 "TAVRO_Obter_Estado_Memoria_Fiscal",
                                 "TAVRO_Obter_Estado_MFD",
                                 "TAVRO_Obter_Total_Leituras_X_Impressas",
                                 "TAVRO_Obter_Estado_Microchaves",
                                 "TAVRO_Obter_Dados_Jornada",
                                 "TAVRO_Obter_Caracteres_Linha",
                                 "TAVRO_Obter_Operador",
                                 "TAVRO_Obter_Numero_Ultimo_Item",
                                 "TAVRO_Obter_Estado_Cupom",
                                 "TAVRO_Obter_Informacao_Ultimo_Documento",
                                 "TAVRO_Obter_Total_Troco",
                                 "TAVRO_Obter_Dados_Ultima_RZ",
                                 "TAVRO_Obter_Dados_Ultima_RZEX",
                                 "TAVRO_Obter_Codigo_GT"}) {
            calls.push_back({name, [=, this] { return Export<int(char*)>(name)(Out(0)); }});
        }
        return calls;
    }

    // The result lines of the day log, each with the name of its call.
    std::vector<std::pair<std::string, std::string>> ResultLines() {
        std::vector<std::pair<std::string, std::string>> out;
        std::string name;
        for (const std::string& line : Lines(DayLogText(data_))) {
            const size_t hli = line.find("  HLI TAVRO_");
            if (hli != std::string::npos) name = line.substr(hli + 6);
            const size_t hlo = line.find("  HLO {");
            if (hlo != std::string::npos) out.emplace_back(name, line.substr(hlo + 2));
        }
        return out;
    }

    std::unique_ptr<char[]> buffers_[6];
    int number_ = 0, flag_ = 0, length_ = 0;
};

TEST_F(OutputBuffersInTheResultLine, NoByteOfAnUnwrittenOrUnterminatedBufferIsLogged) {
    // Without a printer every call that needs one fails, and shows its outputs empty.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
    std::vector<Call> calls = Calls();
    for (const Call& call : calls) call.run();
    for (const auto& [name, line] : ResultLines()) {
        if (line.rfind("HLO {\"0\"", 0) == 0) continue;
        // The message of the return code is looked up whatever happened.
        const std::string outputs = name == "TAVRO_Obter_Estado_ImpressoraEX"
                                        ? line.substr(0, line.rfind(", \""))
                                        : line.substr(0, line.size() - 1);
        std::string rest = outputs.substr(outputs.find('"', outputs.find('"') + 1) + 1);
        for (size_t at = rest.find(", \"\""); at != std::string::npos; at = rest.find(", \"\""))
            rest.erase(at, 4);
        EXPECT_EQ(rest.substr(0, 40), "") << name;
    }

    // With the printer, the calls the emulator answers write their outputs and show them; the
    // ones it refuses show them empty.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Valor_Registro)("Balcao", "12"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Contadores)(Out(0)), 0);
    const std::string counters = buffers_[0].get();
    for (const Call& call : calls)
        if (call.withPrinter) call.run();
    // The automatic search for the printer writes its outputs too.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_PortaADEX)(Out(0), Out(1)), 0);

    const std::string log = DayLogText(data_);
    EXPECT_EQ(log.find(kFiller), std::string::npos);
    EXPECT_NE(log.find("HLO {\"0\", \"4.1.0\"}"), std::string::npos);
    EXPECT_NE(log.find("HLO {\"0\", \"12\"}"), std::string::npos);
    EXPECT_NE(log.find("HLO {\"0\", \"" + counters + "\"}"), std::string::npos) << counters;
}

// ---- control bytes in argument texts --------------------------------------------------------

class ControlBytesInTheArgumentLines : public PrinterSession {};

// An item description that carries a line break and a would-be log line goes to the printer as
// the sale always sends it (without the bytes below 0x20, and nothing escaped), while its
// argument line stays one line with the bytes escaped.
TEST_F(ControlBytesInTheArgumentLines, AreEscapedInTheLogOnly) {
    const std::string description = "Pao\r\n12:00:00  HLI TAVRO_Forjado\t\x01\x7F\\fim";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", description.c_str(), "1000", 3, "un",
                                                    "1000", 2, "F", 1),
              0);
    bool sent = false;
    std::string frames;
    for (const LoggedFrame& f : emulator().Received("COM1")) {
        sent = sent ||
               f.bytes.find("\x1CPao12:00:00  HLI TAVRO_Forjado\x7F\\fim\x1C") != std::string::npos;
        frames += f.Hex() + "\n";
    }
    EXPECT_TRUE(sent) << frames;

    const std::string log = DayLogText(data_);
    EXPECT_NE(log.find("\"Pao\\r\\n12:00:00  HLI TAVRO_Forjado\\t\\x01\\x7F\\\\fim\""),
              std::string::npos)
        << log;
    for (const std::string& line : Lines(log)) {
        // The would-be line stands only inside the escaped argument.
        if (line.find("HLI TAVRO_Forjado") != std::string::npos)
            EXPECT_NE(line.find("\"Pao\\r\\n12:00:00  HLI TAVRO_Forjado"), std::string::npos)
                << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x01'), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace e2e
