/* data_files.c: the tax files of one day, written with TAVRO_Obter_Dados_MF_MFD.
 *
 *   data_files PORT DDMMYYYY OUTPUT_BASE
 *
 * Opens the printer on PORT (1 to 8 for COM1 to COM8, 0 for the USB printer), then asks for
 * the day's files from both of its memories: the document mirror OUTPUT_BASE_ESP.txt with every
 * kind of document (mirrorMask 0xFF), the Ato COTEPE file OUTPUT_BASE_CTP.txt from the fiscal
 * memory and the detail tape together (cotepeKind 3) and the SINTEGRA file OUTPUT_BASE_SIN.txt
 * with its 60M, 60A, 60D and 60I records (sintegraSpedMask 0x0F). A refused request returns 1
 * before anything is read from the printer; its parameter-error word (docs/BEHAVIOUR.md) is in
 * the first four characters of TAVRO_Obter_Estado_Impressora. Exits 0 when the files were
 * written.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "InterfaceTavro.h"

/* Range kinds of the file job. */
enum { RANGE_DATES = 0, RANGE_CRZ = 1, RANGE_COO = 2, RANGE_WHOLE_MEMORY = 3 };
/* The mirror's document kinds (the low byte of mirrorMask); 0xFF is every kind. */
enum { MIRROR_EVERY_KIND = 0xFF };
/* COTEPE kinds: 1 the fiscal memory, 2 the detail tape, 3 both. */
enum { COTEPE_BOTH_MEMORIES = 3 };
/* SINTEGRA records: 0x01 60M, 0x02 60A, 0x04 60D, 0x08 60I. */
enum { SINTEGRA_60M_60A_60D_60I = 0x0F };

int main(int argc, char** argv) {
    char status[64] = "";
    int result;
    if (argc != 4 || strlen(argv[2]) != 8) {
        fprintf(stderr, "usage: data_files PORT DDMMYYYY OUTPUT_BASE\n");
        return 2;
    }
    result = TAVRO_Serial_Abrir_Porta(115200, atoi(argv[1]));
    if (result != 0) {
        fprintf(stderr, "the port did not open: result %d\n", result);
        return 1;
    }
    result = TAVRO_Obter_Dados_MF_MFD(argv[2], argv[2], RANGE_DATES, MIRROR_EVERY_KIND,
                                      COTEPE_BOTH_MEMORIES, SINTEGRA_60M_60A_60D_60I, argv[3]);
    if (result != 0) {
        /* Its first four characters: the parameter-error word of a refused request. */
        TAVRO_Obter_Estado_Impressora(status);
        fprintf(stderr, "the file job returned %d; parameter-error word %.4s\n", result, status);
    } else {
        printf("%s_ESP.txt, %s_CTP.txt and %s_SIN.txt written\n", argv[3], argv[3], argv[3]);
    }
    TAVRO_Serial_Fechar_Porta();
    return result == 0 ? 0 : 1;
}
