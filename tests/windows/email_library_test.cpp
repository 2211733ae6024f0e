// The e-mail library of the post-reduction files is loaded from the DLL's own folder only: with a
// decoy "InterfaceTavroEmail.dll" in the application's current folder (beside its XML file, which
// turns the CAT52 file and its mailing on), a reduction Z mails the day's file through the test
// build beside the DLL, and the decoy is never loaded.
//   win_email_library_test <InterfaceTavro.dll> <COM port> <emulator folder> <decoy dll>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "InterfaceTavro.h"
#include "machine_key.h"
#include "test_program.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

HMODULE g_module = nullptr;
template <class Fn>
Fn* Export(const char* name) {
    auto* address = reinterpret_cast<void*>(GetProcAddress(g_module, name));
    if (address == nullptr) {
        fprintf(stderr, "FAILED: no %s\n", name);
        exit(1);
    }
    return reinterpret_cast<Fn*>(address);
}
#define CALL(entryPoint) Export<decltype(entryPoint)>(#entryPoint)

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr,
                "usage: win_email_library_test <dll> <COM port> <emulator folder> <decoy>\n");
        return 2;
    }
    const std::string dll = WindowsPath(argv[1]);
    const int port = std::atoi(argv[2]);
    const std::string folder = WindowsPath(argv[3]) + "\\app";
    const std::string data = folder + "\\DataFiles\\";
    if (!ClearMachineKey()) return 1;
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA(data.c_str(), nullptr);
    // The application's folder: its XML file and the decoy.
    std::ofstream(folder + "\\InterfaceTavro.xml", std::ios::binary)
        << "<TAVRO><FISCAL><Version>100</Version><CAT52>1</CAT52><Log>1</Log><Path>" << data
        << "</Path><PortAuto>0</PortAuto>"
        << "<EMAIL><ServidorSMTP>smtp.exemplo.com.br</ServidorSMTP><Port>587</Port>"
        << "<UserNameLogin>fiscal</UserNameLogin><Senha>s3nh4</Senha>"
        << "<RequerAutenticacao>1</RequerAutenticacao><EmailFrom>loja@exemplo.com.br</EmailFrom>"
        << "<EmailTo>contador@exemplo.com.br</EmailTo></EMAIL></FISCAL></TAVRO>";
    const std::string decoy = folder + "\\InterfaceTavroEmail.dll";
    Check(CopyFileA(WindowsPath(argv[4]).c_str(), decoy.c_str(), FALSE) != 0, "copying the decoy");
    const std::string record = folder + "\\mail-record.txt";
    _putenv_s("TAVRO_FAKE_EMAIL_RECORD", record.c_str());
    SetCurrentDirectoryA(folder.c_str());

    g_module = LoadLibraryA(dll.c_str());
    if (g_module == nullptr) {
        fprintf(stderr, "FAILED: LoadLibrary %s: %lu\n", dll.c_str(), GetLastError());
        return 1;
    }
    Check(CALL(TAVRO_Serial_Abrir_Porta)(115200, port) == 0, "opening the port");
    Check(CALL(TAVRO_RelatorioFiscal_Abrir_Jornada)() == 0, "opening the day");
    Check(CALL(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0, "opening a coupon");
    Check(
        CALL(TAVRO_Fiscal_Vender_Item)("1", "ARROZ 5 KG", "1000", 3, "un", "2350", 2, "F", 1) == 0,
        "selling");
    Check(CALL(TAVRO_Fiscal_Pagamento)("01", "2350", 2, "", "") == 0, "paying");
    Check(CALL(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0, "closing the coupon");
    char crz[16] = {};
    Check(CALL(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', crz) == 0, "the reduction Z");
    CALL(TAVRO_Serial_Fechar_Porta)();
    FreeLibrary(g_module);

    // The day's CAT52 file went to the test build beside the DLL, once, as an attachment.
    const std::string mails = ReadAll(record);
    Check(mails.find("1=smtp.exemplo.com.br\n") != std::string::npos, "a mail through the fake",
          mails);
    Check(mails.find("\n6=" + data) != std::string::npos, "the attachment in the data folder",
          mails);
    Check(mails.find("decoy") == std::string::npos, "no call of the decoy", mails);
    Check(GetFileAttributesA((folder + "\\decoy-loaded").c_str()) == INVALID_FILE_ATTRIBUTES,
          "the decoy never loaded");
    if (g_failures == 0) printf("the e-mail library came from the DLL's folder\n");
    return g_failures == 0 ? 0 : 1;
}
