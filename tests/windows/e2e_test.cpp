// A business day through InterfaceTavro.dll as a Windows application drives it: loaded by name
// with LoadLibrary, called through GetProcAddress, its settings in the machine key (no XML file),
// the printer reached through "\\.\COM<n>", which Wine maps to the native emulator's
// pseudo-terminal (with_emulator_on_com.sh). The cases run in order on one printer: a query, a
// coupon, a non-fiscal receipt, a management report, an X reading, the Z reduction, then the
// fiscal memory downloaded and its reading mirror written from it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "InterfaceTavro.h"
#include "machine_key.h"
#include "test_program.h"

namespace {

std::string g_dll;       // the DLL, as a Windows path
int g_port = 0;          // the COM port the emulator answers on
std::string g_emulator;  // the emulator's folder, as a Windows path (frames.log)
HMODULE g_module = nullptr;
int g_dayCrz = 0;  // the reduction counter of the day's Z

// The data folder the library chose without any configuration: the first Windows fallback.
const char kDataFolder[] = "C:\\Tavro\\InterfaceTavro\\DataFiles\\";

template <class Fn>
Fn* Export(const char* name) {
    auto* address = reinterpret_cast<void*>(GetProcAddress(g_module, name));
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn*>(address);
}
#define CALL(entryPoint) Export<decltype(entryPoint)>(#entryPoint)

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counters text: "%06d" fields, the COO first and the reduction counter second.
int Counter(int index) {
    char counters[256] = {};
    if (CALL(TAVRO_Obter_Contadores)(counters) != 0) return -1;
    return std::atoi(std::string(counters).substr(static_cast<size_t>(index) * 6, 6).c_str());
}

class WindowsDay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ClearMachineKey());
        g_module = LoadLibraryA(g_dll.c_str());
        ASSERT_NE(g_module, nullptr) << g_dll << " " << GetLastError();
        ASSERT_EQ(CALL(TAVRO_Serial_Abrir_Porta)(115200, g_port), 0);
    }
    static void TearDownTestSuite() {
        if (g_module == nullptr) return;
        EXPECT_EQ(CALL(TAVRO_Serial_Fechar_Porta)(), 0);
        FreeLibrary(g_module);
        g_module = nullptr;
    }
    void SetUp() override {
        if (g_module == nullptr) GTEST_SKIP() << "the DLL did not load";
    }
};

TEST_F(WindowsDay, TheStatusQueryAnswersFromThePrinter) {
    char printer[64] = {}, fiscal[64] = {}, code[64] = {}, message[512] = {};
    ASSERT_EQ(CALL(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0) << message;
    EXPECT_NE(printer[0], '\0');
    // The port the application named is the one the frames went through.
    const std::string frames = ReadAll(g_emulator + "\\frames.log");
    EXPECT_NE(frames.find("COM" + std::to_string(g_port)), std::string::npos) << frames;
}

TEST_F(WindowsDay, ACouponAdvancesTheCooByOne) {
    const int coo = Counter(0);
    ASSERT_GE(coo, 0);
    ASSERT_EQ(CALL(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(CALL(TAVRO_Fiscal_Vender_Item)("1", "P\xE3o", "1000", 3, "un", "1000", 2, "F", 1), 0);
    ASSERT_EQ(CALL(TAVRO_Fiscal_Pagamento)("01", "1000", 2, "", ""), 0);
    ASSERT_EQ(CALL(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    EXPECT_EQ(Counter(0), coo + 1);
}

TEST_F(WindowsDay, ANonFiscalReceiptAndAManagementReportArePrinted) {
    const int coo = Counter(0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Fechar_Comprovante)(0), 0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Imprimir_Linha)("Fechamento do caixa"), 0);
    ASSERT_EQ(CALL(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0), 0);
    EXPECT_EQ(Counter(0), coo + 2);
}

TEST_F(WindowsDay, TheXReadingAndTheZReductionCloseTheDay) {
    const int crz = Counter(1);
    ASSERT_GE(crz, 0);
    ASSERT_EQ(CALL(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    char counter[16] = {};
    ASSERT_EQ(CALL(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    g_dayCrz = Counter(1);
    EXPECT_EQ(g_dayCrz, crz + 1);
    EXPECT_EQ(std::atoi(counter), g_dayCrz);
}

TEST_F(WindowsDay, TheFiscalMemoryIsDownloadedAndItsMirrorWritten) {
    const std::string image = std::string(kDataFolder) + "mf.bin";
    DeleteFileA(image.c_str());
    ASSERT_EQ(CALL(TAVRO_Salvar_Binario_MF)(image.c_str()), 0);
    const std::string bytes = ReadAll(image);
    ASSERT_FALSE(bytes.empty());
    // The mirror of every reduction, written beside the image by its base name.
    const std::string base = std::string(kDataFolder) + "lmf";
    ASSERT_EQ(CALL(TAVRO_Obter_Espelho_LMF)(image.c_str(), base.c_str(), "0", "1", "1", "99999"),
              0);
    const std::string mirror = ReadAll(base + "DOC_ESP.txt");
    // The day's reduction, with the coupon's 10,00 as its gross sale.
    char reduction[16];
    snprintf(reduction, sizeof reduction, "CRZ:%04d COO:", g_dayCrz);
    const size_t at = mirror.find(reduction);
    ASSERT_NE(at, std::string::npos) << mirror;
    const size_t gross = mirror.find("VENDA BRUTA:", at);
    ASSERT_NE(gross, std::string::npos) << mirror;
    EXPECT_EQ(mirror.substr(mirror.find('\n', gross) - 5, 5), "10,00") << mirror;
    // The same bytes as the Linux library writes: lines end in LF, no text mode added a CR.
    EXPECT_EQ(mirror.find('\r'), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 4) {
        fprintf(stderr, "usage: win_e2e_tests <InterfaceTavro.dll> <COM port> <emulator folder>\n");
        return 2;
    }
    g_dll = WindowsPath(argv[1]);
    g_port = std::atoi(argv[2]);
    g_emulator = WindowsPath(argv[3]);
    return RUN_ALL_TESTS();
}
