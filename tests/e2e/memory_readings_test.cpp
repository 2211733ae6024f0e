// The readings in text form end to end: the reading X saved to a file, the fiscal-memory reading
// into the caller's buffer and into a file after a day closed by its reduction Z, and the
// basic-software version read out of that reading, through the shared library's exported
// functions against the emulator.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/printer_session.h"
#include "support/rsa_test_key.h"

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
        SellCoupon("1234");
        char counter[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    }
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

// The fiscal-memory reading in text form, on a day closed by its reduction.
TEST_F(MemoryReadings, FiscalMemoryReadingIntoTheBufferAndIntoAFile) {
    DayClosedByReduction();
    const std::string crz = std::to_string(10000 + Crz()).substr(1);
    const std::string crzLine = "CRZ:" + crz + " COO:";

    static char text[65536];
    int length = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", crz.c_str(), 0x08, text, "",
                                                            &length, sizeof text),
              0);
    const std::string reading = text;
    EXPECT_EQ(length, static_cast<int>(reading.size()));
    // The printer's code page is turned into the host's.
    EXPECT_EQ(reading.rfind(std::string(17, ' ') + "LEITURA MEM\xD3RIA FISCAL", 0), 0u) << reading;
    EXPECT_NE(reading.find("SOFTWARE B\xC1SICO"), std::string::npos);
    EXPECT_NE(reading.find(crzLine), std::string::npos) << reading;
    EXPECT_NE(reading.find("12,34"), std::string::npos) << reading;

    // The same reading into a file; by date, every day of the memory.
    const std::string path = Path("mf.txt");
    ASSERT_EQ(Export<decltype(TAVRO_RelatorioFiscal_Leitura_MF)>("TAVRO_Leitura_MF")(
                  "1", crz.c_str(), 0x10, nullptr, path.c_str(), nullptr, 0),
              0);
    EXPECT_EQ(FileText(path), reading);
    const std::string byDate = Path("mf_by_date.txt");
    ASSERT_EQ(Export<decltype(TAVRO_RelatorioFiscal_Leitura_MF)>("TAVRO_FM_Report")(
                  "01012000", "31122099", 0x11, nullptr, byDate.c_str(), nullptr, 0),
              0);
    EXPECT_NE(FileText(byDate).find(crzLine), std::string::npos);

    // A buffer without room for the terminator: refused, the caller's text untouched.
    std::strcpy(text, "untouched");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", crz.c_str(), 0x08, text, "",
                                                            &length, length),
              1);
    EXPECT_STREQ(text, "untouched");

    // Printed, the reading is a document of its own.
    const int coo = Coo();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", crz.c_str(), 0x04, nullptr, "",
                                                            nullptr, 0),
              0);
    EXPECT_EQ(Coo(), coo + 1);

    // A long text into the buffer is logged by its ends around the notice.
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(data_)) {
        if (entry.path().filename().string().rfind("tvlog_", 0) == 0) log += FileText(entry.path());
    }
    EXPECT_NE(log.find(".. LOG TRUNCADO. GRAVADO SOMENTE OS 100 PRIMEIROS E OS 100 ULTIMOS BYTES "
                       "DA RESPOSTA. .."),
              std::string::npos);
}

// With the EAD switch on, a reading saved to a file carries the signature line of the configured
// key, and the library's own check accepts it; without a key the reading fails and the file is
// left unsigned rather than reported as signed.
class SignedMemoryReadings : public MemoryReadings {
protected:
    std::string ExtraConfiguration() const override { return "<EAD>1</EAD>"; }
};

TEST_F(SignedMemoryReadings, AReadingIntoAFileIsSignedWithTheConfiguredKey) {
    DayClosedByReduction();
    const std::string path = Path("lmf.txt");
    auto read = [&] {
        return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", "1", 0x10, nullptr, path.c_str(),
                                                             nullptr, 0);
    };
    EXPECT_EQ(read(), 1);
    const std::string unsigned_ = FileText(path);
    ASSERT_GT(unsigned_.size(), 259u);
    EXPECT_EQ(unsigned_.find("\nEAD"), std::string::npos);

    const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
    std::filesystem::create_directories(data_);
    WriteFile(data_ + "/ead_privada.pem", key.privatePem);
    WriteFile(data_ + "/ead_publica.pem", key.publicPem);
    ASSERT_EQ(read(), 0);
    const std::string signedText = FileText(path);
    ASSERT_GT(signedText.size(), 259u);
    EXPECT_EQ(signedText.substr(signedText.size() - 259, 3), "EAD");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Verificar_Assinatura_Digital)(1, path.c_str()), 0);
}

TEST_F(MemoryReadings, BasicSoftwareVersionComesFromTheReading) {
    char printerData[256] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)(printerData), 0);
    const std::string version = std::string(printerData).substr(100, 8);

    char v[16] = {}, d[16] = {}, t[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_SWBasico)(v, d), 0);
    EXPECT_EQ(std::string(v), version);
    EXPECT_EQ(std::strlen(d), 8u);
    EXPECT_EQ(std::string(d).find_first_not_of("0123456789"), std::string::npos) << d;

    char v2[16] = {}, d2[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_SWBasicoEX)(v2, d2, t), 0);
    EXPECT_STREQ(v2, v);
    EXPECT_STREQ(d2, d);
    EXPECT_EQ(std::strlen(t), 6u);
    EXPECT_EQ(std::string(t).find_first_not_of("0123456789"), std::string::npos) << t;
}

TEST_F(MemoryReadings, SavedReadingIsMergedIntoTheMirrorOfItsDocument) {
    DayClosedByReduction();
    const std::string crz = std::to_string(10000 + Crz()).substr(1);
    // The reading printed, then saved under its document's COO.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", crz.c_str(), 0x04, nullptr, "",
                                                            nullptr, 0),
              0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Antiga2)("1", crz.c_str(), 4), 0);
    const std::string coo = std::to_string(1000000 + Coo()).substr(1);

    const std::string header =
        std::string(17, ' ') + "LEITURA MEM\xE0RIA FISCAL" + std::string(17, ' ') + "\n";
    const std::string mirror = Path("day_ESP.txt");
    {
        std::ofstream(mirror, std::ios::binary) << std::string(46, ' ') << "COO:" << coo << "\n"
                                                << header << "EAD0123\n";
    }
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Antiga3)(mirror.c_str()), 0);
    const std::string merged = FileText(mirror);
    EXPECT_NE(merged.find("LEITURA MEM\xD3RIA FISCAL"), std::string::npos) << merged;
    EXPECT_NE(merged.find("CRZ:" + crz + " COO:"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("EAD"), std::string::npos);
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
