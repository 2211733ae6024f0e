// A fiscal coupon through the DLL and the real Windows serial API: the printer emulator runs
// natively behind a COM port that Wine maps to its pseudo-terminal (with_emulator_on_com.sh).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine_key.h"
#include "test_program.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: win_coupon_test <InterfaceTavro.dll> <COM port number>\n");
        return 2;
    }
    const std::string dll = WindowsPath(argv[1]);
    const int port = std::atoi(argv[2]);
    if (!ClearMachineKey()) return 1;
    HMODULE module = LoadLibraryA(dll.c_str());
    if (module == nullptr) {
        fprintf(stderr, "FAILED: LoadLibrary %s: %lu\n", dll.c_str(), GetLastError());
        return 1;
    }
    const auto fn = [&](const char* name) {
        auto address = GetProcAddress(module, name);
        if (address == nullptr) {
            fprintf(stderr, "FAILED: no %s\n", name);
            exit(1);
        }
        return address;
    };
    using OpenPort = int (*)(int, int);
    using NoArgs = int (*)();
    using TextOut = int (*)(char*);
    using OpenCoupon = int (*)(const char*, const char*, const char*, const char*, int);
    using SellItem = int (*)(const char*, const char*, const char*, int, const char*, const char*,
                             int, const char*, int);
    using Pay = int (*)(const char*, const char*, int, const char*, const char*);
    using CloseCoupon = int (*)(int, int);

    const int opened = reinterpret_cast<OpenPort>(fn("TAVRO_Serial_Abrir_Porta"))(115200, port);
    Check(opened == 0, "opening the port", std::to_string(opened));
    if (opened != 0) return 1;
    char counters[128] = {};
    Check(reinterpret_cast<TextOut>(fn("TAVRO_Obter_Contadores"))(counters) == 0, "counters");
    const int cooBefore = std::atoi(std::string(counters).substr(0, 6).c_str());
    Check(reinterpret_cast<OpenCoupon>(fn("TAVRO_Fiscal_Abrir_Cupom"))("", "", "", "", 0) == 0,
          "opening the coupon");
    Check(reinterpret_cast<SellItem>(fn("TAVRO_Fiscal_Vender_Item"))("1", "P\xE3o", "1000", 3, "un",
                                                                     "1000", 2, "F", 1) == 0,
          "selling an item");
    Check(reinterpret_cast<Pay>(fn("TAVRO_Fiscal_Pagamento"))("01", "1000", 2, "", "") == 0,
          "paying");
    Check(reinterpret_cast<CloseCoupon>(fn("TAVRO_Fiscal_Fechar_Cupom"))(0, 0) == 0,
          "closing the coupon");
    Check(reinterpret_cast<TextOut>(fn("TAVRO_Obter_Contadores"))(counters) == 0, "counters");
    const int cooAfter = std::atoi(std::string(counters).substr(0, 6).c_str());
    Check(cooAfter == cooBefore + 1, "the COO advanced by one",
          std::to_string(cooBefore) + " -> " + std::to_string(cooAfter));
    char last[64] = {};
    Check(reinterpret_cast<TextOut>(fn("TAVRO_Obter_Informacao_Ultimo_Documento"))(last) == 0,
          "last document");
    Check(std::string(last).substr(0, 2) == "01", "a closed coupon", last);
    Check(reinterpret_cast<NoArgs>(fn("TAVRO_Serial_Fechar_Porta"))() == 0, "closing the port");
    FreeLibrary(module);
    if (g_failures == 0) printf("coupon sold on COM%d: COO %d\n", port, cooAfter);
    return g_failures == 0 ? 0 : 1;
}
