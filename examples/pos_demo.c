/* A small point-of-sale program: it includes the public header, links the shared library like
 * any application, and shows what the library does. Texts are in the host code page (Latin-1). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "InterfaceTavro.h"

static void step(const char* what, int result) { printf("%-46s -> %d\n", what, result); }

int main(void) {
    char version[32] = {0};
    step("TAVRO_Obter_Versao_DLL", TAVRO_Obter_Versao_DLL(version));
    printf("library version: %s\n", version);

    char message[256] = {0};
    step("TAVRO_Obter_Mensagem_Erro(\"0101\")", TAVRO_Obter_Mensagem_Erro("0101", message));
    printf("message of return code 0101: %s\n", message);

    step("TAVRO_LogLine", TAVRO_LogLine("pos_demo: business day starts"));
    return 0;
}
