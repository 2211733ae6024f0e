// The memory images end to end: after a business day the fiscal memory and the detail-tape
// memory are downloaded by exported names, their headers are read back by the library's own
// image header reader, and the fiscal-memory image is split and turned into the fiscal-memory
// reading text.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "downloads/decoder_shims.h"
#include "e2e/printer_session.h"
#include "images/image_header.h"

namespace e2e {
namespace {

class MemoryImages : public PrinterSession {};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(MemoryImages, DownloadedImagesAreReadBackAndTheFiscalMemoryBecomesItsReadingText) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    SellCoupon("1000");
    SellCoupon("250");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_RZEx)(7), 0);

    const std::string mf = Path("mf.bin");
    const std::string mfd = Path("mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(mf.c_str()), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MFD)(mfd.c_str()), 0);

    images::ImageHeaderInfo fm;
    ASSERT_EQ(images::ReadImageHeader(mf, fm), 0) << fm.failure;
    EXPECT_EQ(fm.memoryKind, images::kFiscalMemoryImage);
    EXPECT_EQ(fm.layout, 3);
    EXPECT_EQ(fm.serialNumber, "TV081500000000001234");

    images::ImageHeaderInfo tape;
    ASSERT_EQ(images::ReadImageHeader(mfd, tape), 0) << tape.failure;
    EXPECT_EQ(tape.memoryKind, images::kDetailTapeImage);
    EXPECT_EQ(tape.sourceKind, images::kSourceNumberedBlocks);
    EXPECT_EQ(tape.layout, 3);
    EXPECT_EQ(tape.serialNumber, "TV081500000000001234");

    const std::string work = Path("split");
    std::filesystem::create_directories(work);
    const std::string reading = Path("lmf.txt");
    std::string why;
    ASSERT_EQ(jobs::WriteMfReadingText(mf, work, reading, 0, {}, &why), 0) << why;
    const std::string text = ReadAll(reading);
    // The reading's title in the printer's code page (0xE0 is the capital O with acute accent).
    EXPECT_EQ(text.substr(0, 57),
              std::string(17, ' ') + "LEITURA MEM\xE0RIA FISCAL" + std::string(17, ' ') + "\n");
    EXPECT_NE(text.find("FAB:TV081500000000001234"), std::string::npos);
    EXPECT_NE(text.find("CRZ:0001"), std::string::npos) << text;
    EXPECT_NE(text.find("12,50\n"), std::string::npos) << text;  // the day's gross sale
    EXPECT_FALSE(std::filesystem::exists(work + "/mf01.tmp"));
}

}  // namespace
}  // namespace e2e
