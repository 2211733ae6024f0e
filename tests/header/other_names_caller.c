/* A C program written from the public header alone, calling entry points by their other names:
   each has its prototype (an implicit declaration fails this build) and links against the
   library. The English, contracted, second-set and odd forms are all here. */
#include <stdio.h>

#include "InterfaceTavro.h"

int main(void) {
    /* Assigning each name to a pointer of its entry point's type checks its prototype too. */
    int(TAVRO_CALL * openPort)(int, int) = TAVRO_Open_Serial_Port;
    int(TAVRO_CALL * openCoupon)(const char*, const char*, const char*, char*, char*, char*,
                                 char*) = _TAVRO_ZRP_Fiscal_Abrir_Cupom;
    int(TAVRO_CALL * openCouponContracted)(const char*, const char*, const char*, char*, char*,
                                           char*, char*) = TAVRODKRECFFiscalAbrirCupom;
    int(TAVRO_CALL * payZrp)(const char*, const char*, const char*, const char*, const char*) =
        TAVRO_ZRP_Fiscal_PagamentoEX;
    int(TAVRO_CALL * raw)(const char*, char*, char*) = CTAVRO_Send_From_FileEXX;
    char message[128] = "";
    if (openPort == 0 || openCoupon == 0 || openCouponContracted == 0 || payZrp == 0 || raw == 0)
        return 1;
    /* One that needs no printer runs: a return code's message, by its English name. */
    if (TAVRO_Get_Error_Message("0000", message) != 0) return 1;
    printf("%s\n", message);
    return 0;
}
