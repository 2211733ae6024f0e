/* A small point-of-sale program: it includes the public header, links the shared library like
 * any application, and walks through what the library does today against a printer on COM1
 * (the emulator, when run by `./run demo`): it opens the port and the fiscal day, sells one
 * fiscal coupon, shows the printer's status and counters before and after, ends the day with a
 * reading X and a reduction Z, asks for the day's tax files and checks their EAD signatures, and
 * downloads the fiscal memory and the detail-tape memory into image files. Texts are in the host
 * code page (Latin-1). It exits with 1 when any step failed.
 *
 *   pos_demo [PORT [FOLDER]]    PORT 1 (COM1) by default; the day's tax files and memory images
 *                               go into FOLDER ("pos_demo_files" by default), made when missing */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <direct.h>
#define make_folder(path) _mkdir(path)
#else
#include <sys/stat.h>
#define make_folder(path) mkdir(path, 0777)
#endif

#include "InterfaceTavro.h"

/* How many steps failed: the program's exit status says whether the whole walk went through. */
static int failures = 0;

/* The folder the program's files go into. */
static const char* folder = "pos_demo_files";

/* The name of one of the program's files, in its folder. */
static const char* in_folder(char* path, size_t size, const char* name) {
    snprintf(path, size, "%s/%s", folder, name);
    return path;
}

static int step(const char* what, int result) {
    printf("  %-52s -> %d\n", what, result);
    if (result != 0) failures++;
    return result;
}

/* The size of a file the library wrote, or a note that it is missing (a failed step). */
static void show_file(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        printf("  %s: not written\n", path);
        failures++;
        return;
    }
    fseek(f, 0, SEEK_END);
    printf("  %s: %ld bytes\n", path, ftell(f));
    fclose(f);
}

/* The day's tax files, asked from the printer's memories for one date (DDMMYYYY): the COTEPE
 * file of both memories with the PAF-ECF file, the mirror and the XML export of every kind of
 * document, SINTEGRA with every record and SPED. The COTEPE file and the mirror carry an EAD
 * line (when EAD is on in the configuration), checked here with the configured public key. */
static void tax_files(const char* day) {
    static const char* const suffixes[] = {"_CTP.txt",  "_PAF.txt", "_SIN.txt",
                                           "_SPED.txt", "_.xml",    "_ESP.txt"};
    static const char* const signed_suffixes[] = {"_CTP.txt", "_ESP.txt"};
    char base[256];
    char path[300];
    size_t i;

    in_folder(base, sizeof base, "day_files");
    printf("Tax files of the day %s\n", day);
    /* The establishment, SPED and software-house texts the files carry. */
    step("TAVRO_Config_Dados_Sintegra",
         TAVRO_Config_Dados_Sintegra("MERCADO EXEMPLO LTDA", "RUA DAS FLORES", "10", "", "CENTRO",
                                     "CURITIBA", "80000000", "PR", "4133330000", "4133330001",
                                     "MARIA"));
    step("TAVRO_Config_Dados_SPED", TAVRO_Config_Dados_SPED("1", "01.0-2", "5102", "0", "2D"));
    step("TAVRO_Config_Dados_PAFECF",
         TAVRO_Config_Dados_PAFECF("11222333000144", "ISENTO", "ISENTO", "SOFTWARE EXEMPLO",
                                   "PDV EXEMPLO", "1.0.0", "0123456789ABCDEF0123456789ABCDEF",
                                   "0001"));
    /* Range kind 0: from one date to another. COTEPE kind 11: both memories (3) plus PAF-ECF
     * (8). Mirror and XML mask 0xFFFB: every document kind. SINTEGRA and SPED mask 0x017F:
     * every SINTEGRA record (low byte) and SPED (0x0100). */
    if (step("TAVRO_Obter_Dados_MF_MFD(day, day, ...)",
             TAVRO_Obter_Dados_MF_MFD(day, day, 0, 0xFFFB, 11, 0x017F, base)) != 0)
        return;
    for (i = 0; i < sizeof suffixes / sizeof suffixes[0]; i++) {
        snprintf(path, sizeof path, "%s%s", base, suffixes[i]);
        show_file(path);
    }
    for (i = 0; i < sizeof signed_suffixes / sizeof signed_suffixes[0]; i++) {
        char what[360];
        snprintf(path, sizeof path, "%s%s", base, signed_suffixes[i]);
        snprintf(what, sizeof what, "TAVRO_Verificar_Assinatura_Digital(1, \"%s\")", path);
        step(what, TAVRO_Verificar_Assinatura_Digital(1, path));
    }
}

/* The five status words and the document counters (COO is the first, CRZ the second). */
static void show_printer(const char* when) {
    char status[32] = {0};
    char counters[96] = {0};
    printf("Printer %s\n", when);
    if (step("TAVRO_Obter_Estado_Impressora", TAVRO_Obter_Estado_Impressora(status)) == 0)
        printf("  status words %.4s %.4s %.4s %.4s %.4s\n", status, status + 4, status + 8,
               status + 12, status + 16);
    if (step("TAVRO_Obter_Contadores", TAVRO_Obter_Contadores(counters)) == 0)
        printf("  COO %.6s  CRZ %.6s  CCF %.6s\n", counters, counters + 6, counters + 42);
}

/* One coupon: consumer data, three items under different taxes, a discount, two payments. */
static int sell_coupon(void) {
    char subtotal[32] = {0};
    printf("Fiscal coupon\n");
    if (step("TAVRO_Fiscal_Abrir_Cupom",
             TAVRO_Fiscal_Abrir_Cupom("12345678909", "Maria da Silva", "Rua das Flores 10",
                                      "Centro", 0)) != 0)
        return 1;
    step("TAVRO_Fiscal_Vender_Item (18.00 %)",
         TAVRO_Fiscal_Vender_Item("7891000100103", "Arroz 5 kg", "2000", 3, "un", "2350", 2, "1800",
                                  1));
    step("TAVRO_Fiscal_Vender_Item (F)",
         TAVRO_Fiscal_Vender_Item("7891000053508", "Oleo de soja", "1000", 3, "un", "799", 2, "F",
                                  1));
    step("TAVRO_Fiscal_Vender_Item (I)",
         TAVRO_Fiscal_Vender_Item("7891000315507", "Feijao 1 kg", "1000", 3, "un", "850", 2, "I",
                                  1));
    step("TAVRO_Fiscal_Desconto_Acrescimo_Item (R$ 1,00 off)",
         TAVRO_Fiscal_Desconto_Acrescimo_Item("100", 2, 1, 0));
    if (step("TAVRO_Fiscal_Obter_SubTotal", TAVRO_Fiscal_Obter_SubTotal(subtotal)) == 0)
        printf("  subtotal %s (cents)\n", subtotal);
    step("TAVRO_Fiscal_Pagamento (cheque, R$ 20,00)",
         TAVRO_Fiscal_Pagamento("02", "2000", 2, "", ""));
    step("TAVRO_Fiscal_Pagamento (cash, R$ 100,00)",
         TAVRO_Fiscal_Pagamento("01", "10000", 2, "", ""));
    step("TAVRO_Fiscal_Imprimir_Mensagem",
         TAVRO_Fiscal_Imprimir_Mensagem("Obrigado pela preferencia", "", "", "", "", "", "", ""));
    return step("TAVRO_Fiscal_Fechar_Cupom", TAVRO_Fiscal_Fechar_Cupom(0, 0));
}

int main(int argc, char** argv) {
    int port = argc > 1 ? atoi(argv[1]) : 1;
    char version[32] = {0};
    char message[64] = {0};
    char speed[16] = {0};
    char found[16] = {0};
    char clock[16] = {0};
    char day[9] = {0};
    char path[300];

    if (argc > 2) folder = argv[2];

    /* An existing folder is fine; any other failure shows in the first file that cannot be made. */
    make_folder(folder);
    printf("Files of the day go into %s/\n", folder);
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
    show_printer("before the sale");
    /* Opening the day explicitly lets the sales journal know which reduction Z will close it:
     * without it the files made after the reduction Z are refused as incomplete. */
    printf("Start of the day\n");
    step("TAVRO_RelatorioFiscal_Abrir_Jornada", TAVRO_RelatorioFiscal_Abrir_Jornada());
    if (step("TAVRO_Obter_Hora_Relogio", TAVRO_Obter_Hora_Relogio(clock)) == 0)
        printf("  printer clock %.2s/%.2s/%.4s %.2s:%.2s:%.2s\n", clock, clock + 2, clock + 4,
               clock + 8, clock + 10, clock + 12);
    memcpy(day, clock, 8);
    sell_coupon();
    show_printer("after the sale");
    printf("End of the day\n");
    step("TAVRO_RelatorioFiscal_LeituraX", TAVRO_RelatorioFiscal_LeituraX());
    step("TAVRO_RelatorioFiscal_RZEx (daylight saving as it is)", TAVRO_RelatorioFiscal_RZEx(7));
    show_printer("after the reduction Z");
    tax_files(day);
    printf("Memories\n");
    step("TAVRO_Salvar_Binario_MF(\"fiscal_memory.bin\")",
         TAVRO_Salvar_Binario_MF(in_folder(path, sizeof path, "fiscal_memory.bin")));
    show_file(path);
    step("TAVRO_Obter_Arquivo_Binario_MFD(\"detail_tape.bin\")",
         TAVRO_Obter_Arquivo_Binario_MFD(in_folder(path, sizeof path, "detail_tape.bin")));
    show_file(path);
    step("TAVRO_Serial_Fechar_Porta", TAVRO_Serial_Fechar_Porta());
    if (step("TAVRO_Serial_Abrir_PortaADEX (search the serial ports)",
             TAVRO_Serial_Abrir_PortaADEX(speed, found)) == 0) {
        printf("  detected a printer on COM%s at %s bit/s\n", found, speed);
        step("TAVRO_Serial_Fechar_Porta", TAVRO_Serial_Fechar_Porta());
    }
    step("TAVRO_Serial_Abrir_Fechar_Porta_CMD(115200, port)",
         TAVRO_Serial_Abrir_Fechar_Porta_CMD(115200, port));
    if (failures > 0) {
        printf("%d step(s) failed\n", failures);
        return 1;
    }
    return 0;
}
