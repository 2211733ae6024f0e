// The detail-tape memory end to end: a business day written into the emulator's detail tape, then
// the whole memory downloaded into a file and block by block, read by COO, date and reduction
// counter, in every firmware band, and a download cut by a printer fault.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

constexpr size_t kClosingBytes = 404;
constexpr size_t kHeaderBytes = 108;
constexpr size_t kLargestBlock = 4224;
constexpr size_t kPartRoom = 36862;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t Le32(const std::string& bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether a work file of a staged write (the target's name, ".part~" and a unique ending) lies
// beside the target.
bool WorkFileBeside(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string prefix = path.filename().string() + ".part~";
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

// A day of the printer: opened, two coupons, closed by a reduction Z.
class DetailTape : public PrinterSession {
protected:
    void BusinessDay() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
        SellCoupon("1000");
        SellCoupon("250");
        char crz[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', crz), 0);
    }

    int DumpToFile(const std::string& path) {
        return LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MFD)(path.c_str());
    }

    // The 090E requests the emulator received since the last ClearFrames().
    size_t DumpRequests() {
        size_t n = 0;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native" && NativeCommandOf(f.bytes) == "090E") ++n;
        return n;
    }

    // Walks one reading part by part into one stream; its result and the parts' count.
    struct Walk {
        int result = 0;
        std::string bytes;
        int parts = 0;
        int32_t lastOffset = 0;
    };
    template <class Fn>
    Walk Read(Fn reading) {
        Walk w;
        std::vector<unsigned char> buffer(kPartRoom);
        int32_t more = 1;
        for (int type = 1; more == 1 && w.parts < 100; type = 0) {
            int32_t offset = 0;
            w.result = reading(type, buffer.data(), &offset, &more);
            w.lastOffset = offset;
            if (w.result != 0) break;
            ++w.parts;
            w.bytes.append(reinterpret_cast<const char*>(buffer.data()), size_t(offset));
        }
        return w;
    }
};

TEST_F(DetailTape, WholeMemoryIntoAFileAndItsHeaderReadBack) {
    BusinessDay();
    const std::string path = Path("mfd.bin");
    ASSERT_EQ(DumpToFile(path), 0);
    const std::string dump = FileBytes(path);
    // Firmware 310: numbered blocks of 4,224 bytes, then the closing data.
    ASSERT_GE(dump.size(), kClosingBytes + 4 + kLargestBlock);
    EXPECT_EQ((dump.size() - kClosingBytes) % (4 + kLargestBlock), 0u);
    EXPECT_EQ(Le32(dump, 0), 1u);
    EXPECT_EQ(dump.substr(4, 5), "ZEKTA");
    EXPECT_EQ(dump.substr(4 + 19, 20), "TV081500000000001234");
    EXPECT_EQ(dump[4 + kHeaderBytes - 1], '2');
    EXPECT_EQ(dump.substr(dump.size() - 280, 9), "MFDBIN310");
    EXPECT_FALSE(WorkFileBeside(path));

    // The same memory again: the file in place is current, only its first block is asked for.
    emulator().ClearFrames();
    ASSERT_EQ(DumpToFile(path), 0);
    EXPECT_EQ(DumpRequests(), 2u);
    EXPECT_TRUE(FileBytes(path) == dump);
}

TEST_F(DetailTape, BlockByBlockGivesTheSameMemory) {
    BusinessDay();
    const std::string path = Path("mfd.bin");
    ASSERT_EQ(DumpToFile(path), 0);

    std::string walked;
    char address[15] = "0";
    std::vector<unsigned char> block(kLargestBlock);
    int32_t size = 0;
    char more = 'S';
    auto readBlock = LOAD_EXPORT(TAVRO_Obter_Binario_MFD);
    for (int n = 0; more == 'S' && n < 10000; ++n) {
        ASSERT_EQ(readBlock(address, block.data(), &size, &more), 0) << address;
        const uint32_t number = uint32_t(std::atoi(address));
        walked += std::string(reinterpret_cast<const char*>(&number), 4);
        walked.append(reinterpret_cast<const char*>(block.data()), size_t(size));
        address[0] = '\0';
    }
    std::strcpy(address, "999999");
    ASSERT_EQ(readBlock(address, block.data(), &size, &more), 0);
    EXPECT_EQ(more, 'N');
    walked.append(reinterpret_cast<const char*>(block.data()), kClosingBytes);
    // The dump names the time it was made: compare past the header's date and time.
    const std::string dump = FileBytes(path);
    ASSERT_EQ(walked.size(), dump.size());
    EXPECT_EQ(walked.substr(0, 9), dump.substr(0, 9));
    EXPECT_EQ(walked.substr(4 + 19), dump.substr(4 + 19));
}

TEST_F(DetailTape, ReadingsByCooDateAndReductionCounter) {
    const int firstCoo = Coo() + 1;
    BusinessDay();
    const int lastCoo = Coo();
    const std::string crz = std::to_string(Crz());
    const std::string first = std::to_string(firstCoo), last = std::to_string(lastCoo);
    const std::string hexFile = Path("part.txt");

    auto byCoo = LOAD_EXPORT(TAVRO_Leitura_MFD);
    Walk coo = Read([&](int type, unsigned char* b, int32_t* offset, int32_t* more) {
        return byCoo(first.c_str(), last.c_str(), 2, type, hexFile.c_str(), b, offset, more);
    });
    ASSERT_EQ(coo.result, 0);
    ASSERT_GT(coo.bytes.size(), kHeaderBytes);
    EXPECT_EQ(coo.bytes.substr(0, 5), "ZEKTA");
    EXPECT_EQ(std::atoi(coo.bytes.substr(69, 7).c_str()), firstCoo);
    EXPECT_EQ(std::atoi(coo.bytes.substr(76, 7).c_str()), lastCoo);
    // Generation 3 ends its last part with the end mark.
    EXPECT_EQ(coo.bytes.substr(coo.bytes.size() - 12),
              std::string("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12));

    const std::string today = Today();
    auto byDate = LOAD_EXPORT(TAVRO_Leitura_MFD_Data);
    Walk date = Read([&](int type, unsigned char* b, int32_t* offset, int32_t* more) {
        return byDate(today.c_str(), today.c_str(), 2, type, hexFile.c_str(), b, offset, more);
    });
    ASSERT_EQ(date.result, 0);
    EXPECT_EQ(date.bytes.substr(0, 5), "ZEKTA");

    auto byCrz = LOAD_EXPORT(TAVRO_Leitura_MFD_CRZ);
    Walk reduction = Read([&](int type, unsigned char* b, int32_t* offset, int32_t* more) {
        return byCrz(crz.c_str(), crz.c_str(), 2, type, hexFile.c_str(), b, offset, more);
    });
    ASSERT_EQ(reduction.result, 0);
    EXPECT_EQ(reduction.bytes.substr(0, 5), "ZEKTA");

    // The hexadecimal form of the first part of the COO reading.
    std::vector<unsigned char> buffer(kPartRoom);
    int32_t offset = 0, more = 0;
    ASSERT_EQ(
        byCoo(first.c_str(), last.c_str(), 1, 1, hexFile.c_str(), buffer.data(), &offset, &more),
        0);
    EXPECT_EQ(FileBytes(hexFile).substr(0, 15), "5a 45 4b 54 41 ");  // "ZEKTA"

    // A day without documents: the date reading says the range is over.
    ExpectRefusals();
    Walk none = Read([&](int type, unsigned char* b, int32_t* offset, int32_t* more) {
        return byDate("01012001", "02012001", 2, type, hexFile.c_str(), b, offset, more);
    });
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.lastOffset, -1);
    EXPECT_EQ(LastReturnCode(), "0915");
}

// The file forms of the three readings write the caller's file only with a part the printer gave:
// a lost reply, a refusal or a range without documents leave the file that was there.
TEST_F(DetailTape, AReadingIntoAFileThatFailsLeavesThePreviousFile) {
    BusinessDay();
    const std::string coo = std::to_string(Coo()), crz = std::to_string(Crz());
    const std::string today = Today();
    using Reading =
        int(const char*, const char*, int, int, const char*, unsigned char*, int32_t*, int32_t*);
    struct Case {
        const char* name;
        Reading* reading;
        std::string first, last;
        std::map<std::string, std::string> control;
    };
    auto* byCoo = LOAD_EXPORT(TAVRO_Leitura_MFD);
    auto* byDate = LOAD_EXPORT(TAVRO_Leitura_MFD_Data);
    auto* byCrz = LOAD_EXPORT(TAVRO_Leitura_MFD_CRZ);
    const Case cases[] = {
        {"by COO, reply lost", byCoo, coo, coo, {{"match", "0940"}, {"drop", "always"}}},
        {"by COO, refused", byCoo, coo, coo, {{"match", "0940"}, {"return_code", "0101"}}},
        {"by date, refused", byDate, today, today, {{"match", "0942"}, {"return_code", "0101"}}},
        {"by date, no documents in the range", byDate, "01012001", "02012001", {}},
        {"by reduction counter, refused",
         byCrz,
         crz,
         crz,
         {{"match", "0943"}, {"return_code", "0101"}}},
    };
    ExpectRefusals();
    const std::string hexFile = Path("part.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(hexFile, std::ios::binary) << "the previous reading";
        emulator().SetControl(c.control);
        int32_t offset = 0, more = 0;
        std::vector<unsigned char> buffer(kPartRoom);
        EXPECT_EQ(c.reading(c.first.c_str(), c.last.c_str(), 1, 1, hexFile.c_str(), buffer.data(),
                            &offset, &more),
                  1);
        EXPECT_EQ(FileBytes(hexFile), "the previous reading");
        EXPECT_FALSE(WorkFileBeside(hexFile));
        emulator().ClearControl();
    }
    // Once the printer answers, the reading takes the file's place.
    int32_t offset = 0, more = 0;
    std::vector<unsigned char> buffer(kPartRoom);
    ASSERT_EQ(byCrz(crz.c_str(), crz.c_str(), 1, 1, hexFile.c_str(), buffer.data(), &offset, &more),
              0);
    EXPECT_EQ(FileBytes(hexFile).substr(0, 15), "5a 45 4b 54 41 ");  // "ZEKTA"
}

// A detail tape of several blocks: the emulator fills it with coupons at start.
class FilledDetailTape : public DetailTape {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DetailTape::EmulatorSetup();
        o.extraArgs = {"--fill-mfd", "32"};
        return o;
    }
};

TEST_F(FilledDetailTape, ADownloadCutByAPrinterFaultLeavesThePreviousImage) {
    const std::string path = Path("mfd.bin");
    char progress[8] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MFD_Progresso)(path.c_str(), progress), 0);
    EXPECT_STRNE(progress, "x");
    const std::string previous = FileBytes(path);
    ASSERT_GT(previous.size(), 4 * (4 + kLargestBlock));
    SellCoupon("500");  // the memory moves on: the file is no longer current

    // The fourth block of the next download is refused.
    emulator().SetControl({{"match", "090E"}, {"skip", "3"}, {"return_code", "0101/1"}});
    EXPECT_NE(DumpToFile(path), 0);
    emulator().ClearControl();
    EXPECT_TRUE(FileBytes(path) == previous);
    EXPECT_FALSE(WorkFileBeside(path));
    EXPECT_EQ(LastReturnCode(), "0101");

    // Once the printer answers again the download completes.
    ASSERT_EQ(DumpToFile(path), 0);
    const std::string now = FileBytes(path);
    EXPECT_FALSE(now == previous);
    EXPECT_GT(now.size(), 4 * (4 + kLargestBlock));
}

// ---- the firmware bands -----------------------------------------------------------------------

struct BandCase {
    const char* profile;
    size_t blockSize;
    bool numbered;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.profile; }

class DetailTapeBand : public DetailTape, public ::testing::WithParamInterface<BandCase> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DetailTape::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        return o;
    }
};

TEST_P(DetailTapeBand, DumpsInTheBlocksOfItsFirmware) {
    const BandCase& c = GetParam();
    BusinessDay();
    const std::string path = Path("mfd.bin");
    ASSERT_EQ(DumpToFile(path), 0);
    const std::string dump = FileBytes(path);
    const size_t unit = c.blockSize + (c.numbered ? 4 : 0);
    ASSERT_GT(dump.size(), kClosingBytes);
    EXPECT_EQ((dump.size() - kClosingBytes) % unit, 0u);
    EXPECT_EQ(dump.substr(c.numbered ? 4 : 0, 5), "ZEKTA");
    if (c.numbered) {
        // Numbers run 1, 2, ... block by block.
        for (size_t i = 0; i * unit < dump.size() - kClosingBytes; ++i)
            ASSERT_EQ(Le32(dump, i * unit), i + 1) << i;
    }
    EXPECT_EQ(dump.substr(dump.size() - 280, 6), "MFDBIN");
}

INSTANTIATE_TEST_SUITE_P(Firmware, DetailTapeBand,
                         ::testing::Values(BandCase{"k28-lmiii@279", 528, false},
                                           BandCase{"k28-lmiii@280", 1056, true},
                                           BandCase{"k28-lmiii@299", 1056, true},
                                           BandCase{"k28-lmiii@300", 4224, true}));

}  // namespace
}  // namespace e2e
