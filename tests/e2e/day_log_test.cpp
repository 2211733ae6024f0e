// The day log seen from outside: one writer for the call lines and the printer's frame dumps, so
// that the log settings hold for every line.

#include <dlfcn.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string DayFileName(int day) {
    char name[32];
    std::snprintf(name, sizeof name, "tvlog_%02d", day);
    return name;
}

int Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

class DayLogSettings : public EmulatorTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        return o;
    }
};

// With NaoCompactarLog on, the other days' files stay as they are, also when the printer's
// transports log the frames of a port opening.
TEST_F(DayLogSettings, NoCompressionHoldsForTheFrameDumpsToo) {
    const std::string data = workDir() + "/DataFiles";
    fs::create_directories(data);
    std::ofstream(workDir() + "/InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << data << "/</Path>"
        << "<PortAuto>0</PortAuto><NaoCompactarLog>1</NaoCompactarLog></FISCAL></TAVRO>";
    const int otherDay = Today() % 28 + 1;
    const fs::path older = fs::path(data) / (DayFileName(otherDay) + ".txt");
    std::ofstream(older) << "an older day's lines\n";

    void* handle = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto open = FindExport<decltype(TAVRO_Serial_Abrir_Porta)>(handle, "TAVRO_Serial_Abrir_Porta");
    auto close =
        FindExport<decltype(TAVRO_Serial_Fechar_Porta)>(handle, "TAVRO_Serial_Fechar_Porta");
    EXPECT_EQ(open(115200, 1), 0);
    EXPECT_EQ(close(), 0);
    dlclose(handle);

    EXPECT_EQ(Slurp(older), "an older day's lines\n");
    EXPECT_FALSE(fs::exists(fs::path(data) / (DayFileName(otherDay) + ".zip")));
    // The frames went to today's file, written by the same log as the call lines.
    const std::string today = Slurp(fs::path(data) / (DayFileName(Today()) + ".txt"));
    EXPECT_NE(today.find("TAVRO_Serial_Abrir_Porta"), std::string::npos) << today;
    EXPECT_NE(today.find("LLO"), std::string::npos) << today;
    EXPECT_NE(today.find("LLI"), std::string::npos) << today;
}

}  // namespace
}  // namespace e2e
