// The sample InterfaceTavro.xml installed beside the header, read as the library reads its
// configuration: it loads, every setting it lists is one the library reads, every setting the
// library reads and dumps is in it, and each holds its default.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/config_store.h"
#include "platform/fs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

const std::string kSample = std::string(TAVRO_SOURCE_DIR) + "/include/InterfaceTavro.xml";

TEST(SampleConfiguration, LoadsWithEverySettingAtItsDefault) {
    testsupport::TempDir tmp;
    const std::string dir = tmp.Path();
    for (const char* d : {"/host", "/cwd", "/root"}) std::filesystem::create_directories(dir + d);
    std::filesystem::copy_file(kSample, dir + "/cwd/InterfaceTavro.xml");
    testsupport::ScopedEnv registry("TAVRO_REGISTRY_FILE", dir + "/InterfaceTavro.reg");

    core::ConfigStore store;
    store.SetSearchFolders(dir + "/host", dir + "/cwd", dir + "/root");
    core::InterfaceConfig read;
    std::vector<std::string> reasons;
    ASSERT_EQ(store.ReadXml(read, &reasons), 1) << (reasons.empty() ? "" : reasons[0]);
    EXPECT_TRUE(reasons.empty());

    core::InterfaceConfig defaults;
    defaults.source = 1;
    defaults.Version = core::kConfigCurrentVersion;
    EXPECT_EQ(core::FormatConfigDump(read), core::FormatConfigDump(defaults));
    EXPECT_EQ(read.BlockRegister, defaults.BlockRegister);
    EXPECT_EQ(read.emailPresent, 0);
    EXPECT_EQ(read.copiaRedePresent, 0);

    // Every setting of the dump (its "Name: value" lines) stands in the sample as an element.
    std::string sample;
    ASSERT_TRUE(platform::ReadWholeFile(kSample, sample));
    std::istringstream dump(core::FormatConfigDump(defaults));
    std::string line;
    int named = 0;
    std::getline(dump, line);  // the heading
    while (std::getline(dump, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t colon = line.find(':');
        if (start == std::string::npos || colon == std::string::npos) continue;
        const std::string name = line.substr(start, colon - start);
        EXPECT_NE(sample.find("<" + name + ">"), std::string::npos) << name;
        ++named;
    }
    EXPECT_GE(named, 21);
}

}  // namespace
}  // namespace e2e
