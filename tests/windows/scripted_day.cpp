// One scripted business day through the library loaded by name, the same calls on Linux
// (libInterfaceTavro.so, dlopen) and on Windows (InterfaceTavro.dll, LoadLibrary), so that
// same_day_on_both.sh can compare the files both leave in their data folders:
//   tavro_scripted_day <library> <COM port> <data folder> <journal mask>
// Linux: the registry stand-in file ($TAVRO_REGISTRY_FILE) names the data folder; Windows: the
// machine key is emptied and the data folder is the first Windows fallback, which the caller
// gives. No XML configuration file is read on either: the run's folder has none. Both turn the
// sales journal on (CAT52, with PAF-ECF and SINTEGRA for the post-reduction job's files) under the
// journal mask the caller gives (40 hexadecimal digits). The data folder holds the EAD key pair
// (ead_privada.pem, ead_publica.pem) that signs the tax files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "InterfaceTavro.h"
#include "test_program.h"

#if defined(_WIN32)
#include <windows.h>

#include "machine_key.h"
#else
#include <dlfcn.h>
#endif

namespace {

// The data-file job's outputs: COTEPE of both memories with PAF-ECF (3 + 8); the mirror of every
// document kind but the fiscal-memory reading, and the XML export of every kind; every SINTEGRA
// record and SPED; COTEPE of the fiscal memory and its extended set; the mirror of every kind.
constexpr int kBothMemoriesWithPaf = 11;
constexpr int kEveryMirrorAndXml = 0xFFFB;
constexpr int kEverySintegraAndSped = 0x017F;
constexpr int kFiscalMemoryWithExtendedSet = 5;
constexpr int kEveryMirror = 0xFF;

void* g_library = nullptr;

void* Symbol(const char* name) {
#if defined(_WIN32)
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(g_library), name));
#else
    void* address = dlsym(g_library, name);
#endif
    if (address == nullptr) {
        fprintf(stderr, "missing export %s\n", name);
        exit(1);
    }
    return address;
}
#define CALL(entryPoint) reinterpret_cast<decltype(&entryPoint)>(Symbol(#entryPoint))

void Step(const char* what, int rc) { Check(rc == 0, what, "returned " + std::to_string(rc)); }

// The log level, the fiscal-file programmes that keep the library's own sales journal and turn
// the reduction Z into files (CAT52, PAF-ECF, SINTEGRA), the journal's mask and, on Linux, the
// data folder, where each system keeps its settings.
bool Configure(const std::string& dataFolder, const std::string& journalMask) {
    const char* const switches[] = {"Log", "CAT52", "PAFECF", "SINTEGRA"};
#if defined(_WIN32)
    (void)dataFolder;  // the first fallback: nothing configured
    if (!ClearMachineKey()) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO\\InterfaceTavro", 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD on = 1;
    bool ok = true;
    for (const char* name : switches) {
        ok = ok && RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                                  sizeof on) == ERROR_SUCCESS;
    }
    ok = ok && RegSetValueExA(key, "JournalIntegrityMask", 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(journalMask.c_str()),
                              static_cast<DWORD>(journalMask.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
#else
    const char* file = getenv("TAVRO_REGISTRY_FILE");
    if (file == nullptr) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "Path=sz:" << dataFolder << "/\n";
    for (const char* name : switches) out << name << "=dword:1\n";
    out << "JournalIntegrityMask=sz:" << journalMask << "\n";
    return static_cast<bool>(out);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr,
                "usage: tavro_scripted_day <library> <COM port> <data folder> <journal mask>\n");
        return 2;
    }
    std::string library = argv[1];
    const int port = std::atoi(argv[2]);
    std::string data = argv[3];
    const std::string journalMask = argv[4];
#if defined(_WIN32)
    library = WindowsPath(library);
    data = WindowsPath(data);
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (!data.empty() && data.back() == separator) data.pop_back();
    if (!Configure(data, journalMask)) {
        fprintf(stderr, "cannot write the settings\n");
        return 1;
    }
#if defined(_WIN32)
    g_library = LoadLibraryA(library.c_str());
#else
    g_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (g_library == nullptr) {
        fprintf(stderr, "cannot load %s\n", library.c_str());
        return 1;
    }
    Step("opening the port", CALL(TAVRO_Serial_Abrir_Porta)(115200, port));
    if (g_failures != 0) return 1;
    // The texts the tax files carry, before the day: the post-reduction job's PAF-ECF and
    // SINTEGRA files take them at the Z, the data-file job after it.
    Step("the SINTEGRA texts",
         CALL(TAVRO_Config_Dados_Sintegra)("PADARIA DO TESTE LTDA", "RUA DAS FLORES", "123",
                                           "SALA 2", "CENTRO", "CURITIBA", "80000000", "PR",
                                           "4133330000", "41999990000", "MARIA"));
    Step("the SPED texts", CALL(TAVRO_Config_Dados_SPED)("7", "01.0-2", "5102", "0", "2C"));
    Step("the PAF-ECF texts",
         CALL(TAVRO_Config_Dados_PAFECF)("11222333000144", "ISENTO", "ISENTO",
                                         "SOFTWARE HOUSE DO TESTE", "PAF TESTE", "1.0.0",
                                         "0123456789ABCDEF0123456789ABCDEF", "0001"));
    // The day through the sales journal: its opening (owner data, day date, the reading X it
    // prints), a coupon of two items and its payment, a non-fiscal receipt, a reading X and the
    // reduction Z, after which the post-reduction job turns the journal into the day's files.
    Step("opening the day", CALL(TAVRO_RelatorioFiscal_Abrir_Jornada)());
    Step("opening a coupon", CALL(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0));
    Step("selling",
         CALL(TAVRO_Fiscal_Vender_Item)("1", "P\xE3o", "1000", 3, "un", "1000", 2, "F", 1));
    Step("selling",
         CALL(TAVRO_Fiscal_Vender_Item)("2", "Caf\xE9", "2000", 3, "un", "350", 2, "F", 1));
    Step("paying", CALL(TAVRO_Fiscal_Pagamento)("01", "1700", 2, "", ""));
    Step("closing the coupon", CALL(TAVRO_Fiscal_Fechar_Cupom)(0, 0));
    Step("opening a receipt", CALL(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0));
    Step("a receipt item", CALL(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2));
    Step("closing the receipt", CALL(TAVRO_NaoFiscal_Fechar_Comprovante)(0));
    Step("reading X", CALL(TAVRO_RelatorioFiscal_LeituraX)());
    char counter[16] = {};
    Step("reduction Z", CALL(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter));
    const std::string image = data + separator + "mf.bin";
    Step("downloading the fiscal memory", CALL(TAVRO_Salvar_Binario_MF)(image.c_str()));
    const std::string base = data + separator + "lmf";
    Step("the reading mirror",
         CALL(TAVRO_Obter_Espelho_LMF)(image.c_str(), base.c_str(), "0", "1", "1", "99999"));
    // The day's tax files through the data-file job, signed with the key pair the caller put in
    // the data folder: the range of the day, by its date on the printer's clock (SINTEGRA and
    // SPED take dates only), with every output: COTEPE of both memories with PAF-ECF, every
    // mirror kind and the XML export, every SINTEGRA record and SPED.
    Step("turning the signature on", CALL(TAVRO_Config_Habilita_EAD)(1));
    char clock[32] = {};
    Step("the printer's clock", CALL(TAVRO_Obter_Hora_Relogio)(clock));
    const std::string day(clock, 8);  // DDMMYYYY
    const std::string taxFiles = data + separator + "dados";
    Step("the data-file job", CALL(TAVRO_Obter_Dados_MF_MFD)(
                                  day.c_str(), day.c_str(), 0, kEveryMirrorAndXml,
                                  kBothMemoriesWithPaf, kEverySintegraAndSped, taxFiles.c_str()));
    // The same day by its reduction counter: COTEPE of the fiscal memory with its extended set,
    // and every mirror kind without the XML export.
    const std::string byReduction = data + separator + "dados_crz";
    Step("the data-file job by reduction",
         CALL(TAVRO_Obter_Dados_MF_MFD)(counter, counter, 1, kEveryMirror,
                                        kFiscalMemoryWithExtendedSet, 0, byReduction.c_str()));
    Step("closing the port", CALL(TAVRO_Serial_Fechar_Porta)());
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(g_library));
#else
    dlclose(g_library);
#endif
    return g_failures == 0 ? 0 : 1;
}
