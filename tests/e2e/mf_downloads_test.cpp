// The fiscal-memory downloads end to end: a business day closed by a reduction Z, the memory
// downloaded whole in the record form and the block form into image files, a second day appended
// by the incremental download, the record count, and a download cut by a printer fault.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/printer_session.h"
#include "support/mf_image_fixture.h"

namespace e2e {
namespace {

constexpr size_t kStreamHeaderBytes = 108;
constexpr size_t kRecordHeadBytes = 14;
constexpr uint32_t kReductionZ = 0x22;

struct ImageRecord {
    uint32_t type = 0;
    uint32_t day = 0;
    uint32_t seconds = 0;
    std::string data;
};

// An image as the downloads write it: the stream header when the file starts with one, the
// records, and whatever follows them (the closing data of the block form).
struct Image {
    std::string header;
    std::vector<ImageRecord> records;
    std::string closing;
    bool wellFormed = true;
};

uint32_t Le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

Image ParseImage(const std::string& bytes) {
    Image image;
    size_t at = 0;
    if (bytes.starts_with("ZEKTA") || bytes.starts_with("PRD-C")) {
        image.header = bytes.substr(0, kStreamHeaderBytes);
        at = kStreamHeaderBytes;
    }
    while (at < bytes.size() && !bytes.substr(at).starts_with("<?xml")) {
        if (bytes.size() - at < kRecordHeadBytes) {
            image.wellFormed = false;
            return image;
        }
        ImageRecord r{Le(bytes, at, 4), Le(bytes, at + 4, 4), Le(bytes, at + 8, 4), ""};
        const size_t length = Le(bytes, at + 12, 2);
        if (r.type < 0x17 || r.type > 0x2A || length > 512 ||
            bytes.size() - at - kRecordHeadBytes < length) {
            image.wellFormed = false;
            return image;
        }
        r.data = bytes.substr(at + kRecordHeadBytes, length);
        image.records.push_back(r);
        at += kRecordHeadBytes + length;
    }
    image.closing = bytes.substr(at);
    return image;
}

// The reduction counters of the image's reduction Z records, in order.
std::vector<int> Reductions(const Image& image) {
    std::vector<int> crz;
    for (const ImageRecord& r : image.records)
        if (r.type == kReductionZ && r.data.size() >= 2)
            crz.push_back(static_cast<int>(Le(r.data, 0, 2)));
    return crz;
}

// A second reduction Z waits out the five seconds by which the first set the printer's clock ahead:
// the two-day cases are on the slow list.
class FiscalMemoryDownload : public PrinterSession {
protected:
    // A day of two coupons closed by a reduction Z, on the date after the last reduction's.
    void BusinessDay() {
        if (!State("last_z_date").empty()) MoveToTheNextDate();
        SellCoupon("1000");
        SellCoupon("250");
        char counter[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    }
};

// The printer a case plays: its profile in a fresh state file.
class FiscalMemoryDownloadOf : public FiscalMemoryDownload,
                               public ::testing::WithParamInterface<const char*> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = FiscalMemoryDownload::EmulatorSetup();
        o.state["profile"] = GetParam();
        return o;
    }
};

// Below firmware 288 the memory comes record by record and the image holds the records alone;
// from 288 with the build's block capability it comes as a block transfer, behind the stream
// header and followed by the closing data.
TEST_P(FiscalMemoryDownloadOf, WholeMemoryAfterADayWithAReduction) {
    const bool blockForm = std::string(GetParam()).ends_with("@310");
    BusinessDay();
    const std::string path = Path("mf.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 0);

    const Image image = ParseImage(testsupport::ReadFileBytes(path));
    ASSERT_TRUE(image.wellFormed);
    ASSERT_FALSE(image.records.empty());
    EXPECT_EQ(image.records.front().type, 0x17u);  // the identification opens the memory
    EXPECT_EQ(image.records.front().data.substr(0, 20), State("serial"));
    ASSERT_FALSE(Reductions(image).empty());
    EXPECT_EQ(Reductions(image).back(), Crz());
    if (blockForm) {
        ASSERT_EQ(image.header.size(), 108u);
        EXPECT_EQ(image.header.substr(0, 5), "ZEKTA");
        EXPECT_EQ(image.header[107], '1');
        EXPECT_EQ(image.header.substr(19, 20), State("serial"));
        EXPECT_TRUE(image.closing.starts_with("<?xml")) << image.closing;
    } else {
        EXPECT_TRUE(image.header.empty());
        EXPECT_TRUE(image.closing.empty());
    }
    // The other names save the same memory.
    const std::string again = Path("mf2.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MF)(again.c_str()), 0);
    const Image second = ParseImage(testsupport::ReadFileBytes(again));
    EXPECT_EQ(second.records.size(), image.records.size());
}

INSTANTIATE_TEST_SUITE_P(Firmware, FiscalMemoryDownloadOf,
                         ::testing::Values("k28-lmii@287", "k28-lmiii@310"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(FiscalMemoryDownload, SecondDayAddsOnlyItsRecordsBehindTheFirstDays) {
    BusinessDay();
    const std::string first = Path("day1.bin"), second = Path("day2.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(first.c_str()), 0);
    BusinessDay();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(second.c_str()), 0);
    const Image before = ParseImage(testsupport::ReadFileBytes(first));
    const Image after = ParseImage(testsupport::ReadFileBytes(second));
    ASSERT_TRUE(before.wellFormed && after.wellFormed);
    ASSERT_GT(after.records.size(), before.records.size());
    for (size_t i = 0; i < before.records.size(); ++i) {
        EXPECT_EQ(after.records[i].type, before.records[i].type) << i;
        EXPECT_EQ(after.records[i].data, before.records[i].data) << i;
    }
    EXPECT_EQ(Reductions(after).back(), Reductions(before).back() + 1);
}

TEST_F(FiscalMemoryDownload, CountGivesEachTypeInItsPlace) {
    BusinessDay();
    const std::string path = Path("mf.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 0);
    const Image image = ParseImage(testsupport::ReadFileBytes(path));
    const int types[] = {0x17, 0x1C, 0x22, 0x18, 0x1D, 0x1F, 0x1B, 0x1E, 0x1A,
                         0x20, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};
    std::string expected;
    for (int type : types) {
        int n = 0;
        for (const ImageRecord& r : image.records) n += r.type == static_cast<uint32_t>(type);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", n);
        expected += digits;
    }
    char counts[80] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Quantidade_Registros_da_MF)(counts), 0);
    EXPECT_EQ(std::string(counts), expected);
    EXPECT_EQ(std::string(counts).substr(8, 4),
              std::string(4 - std::to_string(Crz()).size(), '0') + std::to_string(Crz()));
}

TEST_F(FiscalMemoryDownload, FaultPartWayLeavesThePreviousImage) {
    BusinessDay();
    const std::string path = Path("mf.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 0);
    const std::string previous = testsupport::ReadFileBytes(path);
    BusinessDay();
    // The fourth record of the next download is refused.
    emulator().SetControl({{"match", "0911"}, {"skip", "5"}, {"return_code", "0914/1"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 1);
    EXPECT_EQ(LastReturnCode(), "0914");
    EXPECT_EQ(testsupport::ReadFileBytes(path), previous);
    for (const auto& entry : std::filesystem::directory_iterator(workDir()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("mf.bin.")) << entry.path();
    // Without the fault the same call replaces it with the longer memory.
    emulator().ClearControl();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 0);
    EXPECT_GT(ParseImage(testsupport::ReadFileBytes(path)).records.size(),
              ParseImage(previous).records.size());
}

// Beside the image: a link planted at the name work files once had, pointing at another file, and
// the work file of a run killed half way (its process number is none that runs). The download
// writes a work file of its own: the link's target stays as it was and the leftover goes.
TEST_F(FiscalMemoryDownload, APlantedLinkRedirectsNothingAndALeftoverGoes) {
    BusinessDay();
    const std::string path = Path("image.bin"), victim = Path("victim.txt");
    std::ofstream(victim, std::ios::binary) << "must stay";
    std::filesystem::create_symlink(victim, path + ".part~");
    const std::string leftover = path + ".part~999999999-Ab3dEf";
    std::ofstream(leftover, std::ios::binary) << "half an image";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(path.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(victim), "must stay");
    const Image image = ParseImage(testsupport::ReadFileBytes(path));
    EXPECT_TRUE(image.wellFormed);
    EXPECT_FALSE(image.records.empty());
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".part~")) << "not a name of ours: left alone";
}

TEST_F(FiscalMemoryDownload, OneRecordInBinaryForm) {
    BusinessDay();
    unsigned short type = 0, length = 0;
    unsigned int day = 0, seconds = 0;
    unsigned char data[512] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Leitura_MF_Binaria)("1", &type, &day, &seconds, &length, data), 0);
    EXPECT_EQ(type, 0x17);
    EXPECT_EQ(length, 68);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 20), State("serial"));
    EXPECT_GT(day, 0u);
}

}  // namespace
}  // namespace e2e
