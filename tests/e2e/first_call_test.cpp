// The first call that needs the printer after the library loads classifies the printer from its
// serial number and adapts to it: line spacing from FlagTV and the automatic reduction Z for
// every class but 2.

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"

namespace e2e {
namespace {

// One parameter case: profile is written to the emulator's state key "profile" before its first
// start, and generationClass is the class the test expects that printer to fall in, where 2 is the
// one class left without the adaptations.
struct ProfileCase {
    const char* profile;
    int generationClass;
};
// Makes gtest show the profile name in its messages in place of the struct's raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.profile; }

class FirstPrinterCall : public EmulatorTest, public ::testing::WithParamInterface<ProfileCase> {
protected:
    // USB is turned off, so the library can only reach the printer through COM1, the port
    // Received("COM1") reads below.
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state["profile"] = GetParam().profile;
        return o;
    }
};

// Keeps the command codes of native frames only, in the order they came, so ack, nak and other
// units drop out. A native frame without a code adds "".
std::vector<std::string> CodesOf(const std::vector<LoggedFrame>& frames) {
    std::vector<std::string> codes;
    for (const LoggedFrame& f : frames)
        if (f.kind == "native") codes.push_back(NativeCommandOf(f.bytes));
    return codes;
}

bool Has(const std::vector<std::string>& codes, const std::string& code) {
    for (const std::string& c : codes)
        if (c == code) return true;
    return false;
}

TEST_P(FirstPrinterCall, ClassifiesOnceAndAdapts) {
    const std::string data = workDir() + "/DataFiles";
    // FlagTV 2 asks for the line spacing "38"; automatic reduction Z on.
    std::ofstream(workDir() + "/InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << data << "/</Path>"
        << "<FlagTV>2</FlagTV><PortAuto>0</PortAuto><RZ_Automatica>1</RZ_Automatica>"
        << "</FISCAL></TAVRO>";
    void* handle = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto open = FindExport<decltype(TAVRO_Serial_Abrir_Porta)>(handle, "TAVRO_Serial_Abrir_Porta");
    auto counters = FindExport<decltype(TAVRO_Obter_Contadores)>(handle, "TAVRO_Obter_Contadores");
    auto close =
        FindExport<decltype(TAVRO_Serial_Fechar_Porta)>(handle, "TAVRO_Serial_Fechar_Porta");
    ASSERT_EQ(open(115200, 1), 0);

    // The frames from opening the port are cleared, so first holds only what the first counters
    // call sent. The second call's frames are split off by the next ClearFrames.
    emulator().ClearFrames();
    char text[128] = {};
    ASSERT_EQ(counters(text), 0);
    const std::vector<std::string> first = CodesOf(emulator().Received("COM1"));
    emulator().ClearFrames();
    ASSERT_EQ(counters(text), 0);
    const std::vector<std::string> second = CodesOf(emulator().Received("COM1"));
    EXPECT_EQ(close(), 0);
    dlclose(handle);

    EXPECT_TRUE(Has(first, "0402")) << "the serial number is read on the first call";
    EXPECT_EQ(second, std::vector<std::string>{"0907"}) << "and only there";
    const std::map<std::string, std::string> state = emulator().ReadState();
    // Class 2 must get neither 0750 nor 0803. Every other class must get 0750 and end with the
    // state the configuration asks for: line spacing "38" from FlagTV 2 and auto_reduction_z "1"
    // from RZ_Automatica 1.
    if (GetParam().generationClass == 2) {
        EXPECT_FALSE(Has(first, "0750"));
        EXPECT_FALSE(Has(first, "0803"));
    } else {
        EXPECT_TRUE(Has(first, "0750"));
        EXPECT_EQ(state.at("line_spacing"), "38");
        EXPECT_EQ(state.at("auto_reduction_z"), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, FirstPrinterCall,
                         ::testing::Values(ProfileCase{"k28-lm", 1}, ProfileCase{"k28-lmii", 2},
                                           ProfileCase{"k28-lmiii", 3}, ProfileCase{"k600g", 4}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and '_', so each '-'
                             // becomes '_', as in "k28-lmiii" to "k28_lmiii".
                             std::string name = info.param.profile;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace e2e
