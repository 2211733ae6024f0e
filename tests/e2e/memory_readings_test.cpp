// The readings in text form end to end: the reading X saved to a file, the fiscal-memory reading
// into the caller's buffer and into a file after a day closed by its reduction Z, and the
// basic-software version read out of that reading, through the shared library's exported
// functions against the emulator.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MemoryReadings : public PrinterSession {
protected:
    // A day with one coupon, closed by its reduction Z.
    void DayClosedByReduction() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1234", 2, "F", 1),
            0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "1234", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        char counter[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    }

    std::string Path(const std::string& name) const { return workDir() + "/" + name; }
};

TEST_F(MemoryReadings, ReadingXSavedToAFileUnderEachOfItsNames) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    struct Case {
        const char* name;
        int (*save)(const char*);
    };
    const Case cases[] = {
        {"TAVRO_RelatorioFiscal_Salvar_LeituraX",
         LOAD_EXPORT(TAVRO_RelatorioFiscal_Salvar_LeituraX)},
        {"TAVRO_Salvar_Leitura_X", Export<int(const char*)>("TAVRO_Salvar_Leitura_X")},
        {"TAVRO_Save_Report_X", Export<int(const char*)>("TAVRO_Save_Report_X")},
        {"TAVRO_RelatorioFiscalSalvarLeitX",
         Export<int(const char*)>("TAVRO_RelatorioFiscalSalvarLeitX")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.save, nullptr);
        const std::string path = Path(std::string(c.name) + ".txt");
        const int coo = Coo();
        ASSERT_EQ(c.save(path.c_str()), 0);
        const std::string text = FileText(path);
        EXPECT_EQ(text.rfind("LEITURA X\n", 0), 0u) << text;
        EXPECT_NE(text.find("COO " + std::to_string(1000000 + Coo()).substr(1)), std::string::npos)
            << text;
        EXPECT_EQ(Coo(), coo + 1);
    }
    // No file name: refused before the printer is asked.
    const int coo = Coo();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Salvar_LeituraX)(""), 1);
    EXPECT_EQ(Coo(), coo);
}

TEST_F(MemoryReadings, MirrorWithoutSavedReadingLosesOnlyItsSignature) {
    const std::string header =
        std::string(17, ' ') + "LEITURA MEM\xE0RIA FISCAL" + std::string(17, ' ') + "\n";
    const std::string body = "DOC\n" + std::string(46, ' ') + "COO:999999\n" + header + "FIM\n";
    const std::string mirror = Path("doc_ESP.txt");
    { std::ofstream(mirror, std::ios::binary) << body << "EAD0123456789\n"; }
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Antiga3)(mirror.c_str()), 0);
    EXPECT_EQ(FileText(mirror), body);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Display_Antiga3)(Path("missing_ESP.txt").c_str()), 1);
}

}  // namespace
}  // namespace e2e
