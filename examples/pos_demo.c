/* A small point-of-sale program: it includes the public header, links the shared library like
 * any application, and walks through what the library does today against a printer on COM1
 * (the emulator, when run by `./run demo`). Texts are in the host code page (Latin-1). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "InterfaceTavro.h"

static int step(const char* what, int result) {
    printf("  %-52s -> %d\n", what, result);
    return result;
}

int main(int argc, char** argv) {
    int port = argc > 1 ? atoi(argv[1]) : 1;
    char version[32] = {0};
    char message[64] = {0};
    char speed[16] = {0};
    char found[16] = {0};

    printf("Library\n");
    step("TAVRO_Obter_Versao_DLL", TAVRO_Obter_Versao_DLL(version));
    printf("  version %s\n", version);
    step("TAVRO_Obter_Mensagem_Erro(\"0101\")", TAVRO_Obter_Mensagem_Erro("0101", message));
    printf("  return code 0101 means: %s\n", message);
    step("TAVRO_LogLine", TAVRO_LogLine("pos_demo: business day starts"));

    printf("Printer on COM%d\n", port);
    if (step("TAVRO_Serial_Abrir_Porta(115200, port)", TAVRO_Serial_Abrir_Porta(115200, port)) !=
        0) {
        printf("  no printer answered on COM%d\n", port);
        return 1;
    }
    step("TAVRO_Serial_Obter_Estado_Com", TAVRO_Serial_Obter_Estado_Com());
    step("TAVRO_Serial_Fechar_Porta", TAVRO_Serial_Fechar_Porta());
    if (step("TAVRO_Serial_Abrir_PortaADEX(speed, port)",
             TAVRO_Serial_Abrir_PortaADEX(speed, found)) == 0) {
        printf("  detected a printer on COM%s at %s bit/s\n", found, speed);
        step("TAVRO_Serial_Fechar_Porta", TAVRO_Serial_Fechar_Porta());
    }
    step("TAVRO_Serial_Abrir_Fechar_Porta_CMD(115200, port)",
         TAVRO_Serial_Abrir_Fechar_Porta_CMD(115200, port));
    return 0;
}
