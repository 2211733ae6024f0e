// The segmented detail-tape copy end to end: switched on by its entry point, kept up to date by the
// day opening, the coupons, the readings and the reduction Z, in the range layout of older
// firmware and the stream layout from firmware 300, and adjusted on request.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTrailerBytes = 136;
constexpr size_t kStreamTailBytes = 416;
const std::string kEndMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Six(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

class SegmentedKeeper : public PrinterSession {
protected:
    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        char data[128] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)(data), 0);
        serial_ = std::string(data).substr(0, 20);
        serial_ = serial_.substr(serial_.find_first_not_of(' '));
        folder_ = data_ + "/" + serial_;
    }

    int Switch(int on) { return LOAD_EXPORT(TAVRO_Download_Segmentado_MFD)(on); }
    int ReadingX() { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(); }
    int OpenDay() { return LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(); }
    int ReductionZ() {
        char crz[16] = {};
        return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', crz);
    }
    // Documents printed while the copy is off: the gap the next step finds.
    void ReadingsWhileOff(int n) {
        ASSERT_EQ(Switch(0), 0);
        for (int i = 0; i < n; ++i) ASSERT_EQ(ReadingX(), 0);
        ASSERT_EQ(Switch(1), 0);
    }
    // The fiscal day's opening date as YYYYMMDD.
    std::string DayDate() {
        char out[128] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Jornada)(out), 0);
        const std::string d(out, 8);
        return d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2);
    }
    std::string Copy() const { return folder_ + "/" + serial_ + ".bin"; }

    std::string serial_;
    std::string folder_;
};

// ---- range layout (firmware below 300) ----------------------------------------------------------

class RangeLayout : public SegmentedKeeper {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = SegmentedKeeper::EmulatorSetup();
        o.state["profile"] = "k28-lmii";
        return o;
    }
    // The six-digit header: first COO at 9, last COO at 15.
    static int LastCoo(const std::string& file) { return std::atoi(file.substr(15, 6).c_str()); }
    static int FirstCoo(const std::string& file) { return std::atoi(file.substr(9, 6).c_str()); }
};

TEST_F(RangeLayout, FollowsTheDayAndClosesItUnderItsDate) {
    ASSERT_EQ(Switch(1), 0);
    const int before = Coo();
    ASSERT_EQ(OpenDay(), 0);
    // The day opening's own reading X starts the copy, then every document follows.
    std::string file = FileBytes(Copy());
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(file.substr(0, 9), "SFD001COO");
    EXPECT_EQ(FirstCoo(file), before + 1);
    EXPECT_EQ(LastCoo(file), Coo());

    SellCoupon("1234");
    const std::string afterCoupon = FileBytes(Copy());
    EXPECT_EQ(LastCoo(afterCoupon), Coo());
    EXPECT_EQ(FirstCoo(afterCoupon), before + 1);
    EXPECT_EQ(afterCoupon.compare(0, 9, file, 0, 9), 0);
    // The coupon's item is in the part appended for it.
    EXPECT_NE(afterCoupon.find("Pao", file.size()), std::string::npos);

    const std::string day = DayDate();
    ASSERT_EQ(ReductionZ(), 0);
    EXPECT_FALSE(fs::exists(Copy()));
    const std::string closed = FileBytes(folder_ + "/" + serial_ + "_" + day + ".bin");
    ASSERT_GT(closed.size(), afterCoupon.size() + kTrailerBytes);
    EXPECT_EQ(LastCoo(closed), Coo());
    const std::string trailer = closed.substr(closed.size() - kTrailerBytes);
    EXPECT_EQ(trailer.substr(0, 4), std::string("\0\0GT", 4));
    EXPECT_EQ(trailer.substr(22, 8), "COUNTERS");
    EXPECT_EQ(trailer.substr(30, 84), Counters());
    EXPECT_EQ(trailer.substr(114, 8), "DATETIME");
    EXPECT_EQ(trailer.substr(122 + 4, 4), day.substr(0, 4));  // DDMMYYYY...
}

// Each name of the switch turns the copy on and off: a reading X of a closed day starts it.
TEST_F(RangeLayout, EveryNameOfTheSwitch) {
    for (const char* name : {"TAVRO_MFD_Spread_Download", "TAVRO_Config_Download_Segmentado_MFD",
                             "TAVRO_ConfigDownloadSegmentMFD", "TAVRO_Config_MFD_Spread_Download",
                             "TAVRO_Download_Segmentado_MFD"}) {
        ASSERT_EQ(Export<int(int)>(name)(1), 0) << name;
        ASSERT_EQ(ReadingX(), 0);
        EXPECT_EQ(LastCoo(FileBytes(Copy())), Coo()) << name;
        ASSERT_EQ(Export<int(int)>(name)(0), 0) << name;
        fs::remove(Copy());
        ASSERT_EQ(ReadingX(), 0);
        EXPECT_FALSE(fs::exists(Copy())) << name;
    }
    ASSERT_NE(Export<int()>("TAVRO_Config_Ajust_Spread_Binary"), nullptr);
}

// A library loaded with SpreadDownload on keeps the copy without being switched.
TEST_F(RangeLayout, OnFromTheConfigurationAtLoad) {
    LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
    dlclose(handle_);
    std::ofstream(workDir() + "/InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << data_
        << "/</Path><SpreadDownload>1</SpreadDownload><PortAuto>0</PortAuto></FISCAL></TAVRO>";
    handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    ASSERT_EQ(OpenDay(), 0);
    EXPECT_EQ(LastCoo(FileBytes(Copy())), Coo());
}

struct GapCase {
    int gap;
    bool setAside;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << "gap " << c.gap; }

class RangeGap : public RangeLayout, public ::testing::WithParamInterface<GapCase> {};

TEST_P(RangeGap, CatchesUpOrSetsTheCopyAside) {
    ASSERT_EQ(Switch(1), 0);
    ASSERT_EQ(OpenDay(), 0);
    const int start = LastCoo(FileBytes(Copy()));
    ReadingsWhileOff(GetParam().gap);
    ASSERT_EQ(Coo(), start + GetParam().gap);
    const std::string day = DayDate();
    // A reading X checks the copy first.
    ASSERT_EQ(ReadingX(), 0);
    const std::string aside = folder_ + "/" + serial_ + "_" + day + "_ERROR.ERR";
    if (GetParam().setAside) {
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(LastCoo(FileBytes(aside)), start);
        EXPECT_FALSE(fs::exists(Copy()));
    } else {
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_EQ(LastCoo(FileBytes(Copy())), Coo());
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, RangeGap, ::testing::Values(GapCase{10, false}, GapCase{11, true}));

// The management report and the table commands check the copy before they print or change a
// table: one too far behind is set aside there too.
struct TriggerCase {
    const char* name;
    int (*run)(SegmentedKeeper& t);
};
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class RangeTrigger : public RangeLayout, public ::testing::WithParamInterface<TriggerCase> {
public:
    int ManagementReport() {
        const int r = LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1");
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
        return r;
    }
    int AddManagementReport() { return LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("SANGRIAS"); }
};

TEST_P(RangeTrigger, SetsAsideACopyTooFarBehind) {
    ASSERT_EQ(Switch(1), 0);
    ASSERT_EQ(OpenDay(), 0);
    const int start = LastCoo(FileBytes(Copy()));
    ReadingsWhileOff(11);
    const std::string day = DayDate();
    ASSERT_EQ(GetParam().run(*this), 0);
    const std::string aside = folder_ + "/" + serial_ + "_" + day + "_ERROR.ERR";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(LastCoo(FileBytes(aside)), start);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, RangeTrigger,
    ::testing::Values(TriggerCase{"management_report",
                                  [](SegmentedKeeper& t) {
                                      return static_cast<RangeTrigger&>(t).ManagementReport();
                                  }},
                      TriggerCase{"management_report_added", [](SegmentedKeeper& t) {
                                      return static_cast<RangeTrigger&>(t).AddManagementReport();
                                  }}));

// ---- stream layout (firmware 300 on) -----------------------------------------------------------

struct StreamCase {
    const char* profile;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.profile; }

class StreamLayout : public SegmentedKeeper, public ::testing::WithParamInterface<StreamCase> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = SegmentedKeeper::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        return o;
    }
    static std::string LastCoo(const std::string& f) { return f.substr(77, 6); }
    static std::string FirstCoo(const std::string& f) { return f.substr(70, 6); }
    static void EndsAsAStream(const std::string& f) {
        ASSERT_GE(f.size(), 108 + kStreamTailBytes);
        EXPECT_EQ(f.substr(0, 5), "ZEKTA");
        EXPECT_EQ(f.substr(f.size() - kStreamTailBytes, 12), kEndMark);
        EXPECT_EQ(f.substr(f.size() - 404), std::string(404, '\0'));
    }
    int Adjust() { return LOAD_EXPORT(TAVRO_Config_Ajusta_Binario_Segmentado)(); }
    // Whether `later` holds all of `earlier` but its end mark and zeros, its last COO aside.
    static bool Continues(const std::string& later, const std::string& earlier) {
        const size_t body = earlier.size() - kStreamTailBytes;
        return later.size() > earlier.size() && later.compare(0, 77, earlier, 0, 77) == 0 &&
               later.compare(83, body - 83, earlier, 83, body - 83) == 0;
    }
};

TEST_P(StreamLayout, MergesWhileTheGapIsSmallAndStartsOverOtherwise) {
    ASSERT_EQ(Switch(1), 0);
    ASSERT_EQ(OpenDay(), 0);
    const std::string crz = Six(Crz()).substr(2);
    std::string file = FileBytes(Copy());
    EndsAsAStream(file);
    EXPECT_EQ(LastCoo(file), Six(Coo()));
    EXPECT_EQ(file.substr(83, 4), crz);
    EXPECT_EQ(file.substr(87, 4), crz);
    const std::string first = FirstCoo(file);

    // A coupon is merged over the end mark: the first document stays, the coupon follows.
    SellCoupon("1234");
    std::string merged = FileBytes(Copy());
    EndsAsAStream(merged);
    EXPECT_EQ(LastCoo(merged), Six(Coo()));
    EXPECT_EQ(FirstCoo(merged), first);
    EXPECT_TRUE(Continues(merged, file));

    // Nine behind: the adjustment merges them.
    ReadingsWhileOff(9);
    ASSERT_EQ(Adjust(), 0);
    file = FileBytes(Copy());
    EndsAsAStream(file);
    EXPECT_EQ(LastCoo(file), Six(Coo()));
    EXPECT_EQ(FirstCoo(file), first);
    EXPECT_TRUE(Continues(file, merged));

    // Ten behind: the copy starts over from the current document.
    ReadingsWhileOff(10);
    ASSERT_EQ(Adjust(), 0);
    file = FileBytes(Copy());
    EndsAsAStream(file);
    EXPECT_EQ(LastCoo(file), Six(Coo()));
    EXPECT_EQ(FirstCoo(file), Six(Coo()));

    // A new reduction counter starts it over too.
    ASSERT_EQ(ReductionZ(), 0);
    file = FileBytes(Copy());
    EndsAsAStream(file);
    EXPECT_EQ(FirstCoo(file), Six(Coo()));
    EXPECT_EQ(file.substr(83, 4), Six(Crz()).substr(2));
    EXPECT_NE(file.substr(83, 4), crz);
}

INSTANTIATE_TEST_SUITE_P(Firmware, StreamLayout,
                         ::testing::Values(StreamCase{"k28-lmiii@300"},
                                           StreamCase{"k28-lmiii@310"}));

// Off, nothing is kept.
TEST_F(RangeLayout, OffKeepsNothing) {
    ASSERT_EQ(Switch(0), 0);
    ASSERT_EQ(OpenDay(), 0);
    SellCoupon();
    EXPECT_FALSE(fs::exists(Copy()));
}

}  // namespace
}  // namespace e2e
