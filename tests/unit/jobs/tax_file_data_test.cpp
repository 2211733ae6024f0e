// The texts the tax files carry besides the memories: what each entry point's operation keeps of
// its arguments, and what it refuses.

#include "jobs/tax_file_data.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"

namespace jobs {
namespace {

// Each test gets a core whose environment uses a fake clock and paths inside a temporary folder.
class TaxFileDataTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    platform::FakeClock clock_;
    session::InterfaceCore core_{session::Environment{
        &clock_, dir_.File("host/pos.exe"), dir_.File("root"), dir_.File("reg.txt"), {}}};
};

TEST_F(TaxFileDataTest, SintegraKeepsItsFieldsAtTheirWidthsAndRefusesAMissingNameCityOrState) {
    // 40 characters, which is five more than the 35 the stored name keeps.
    const std::string longName(40, 'N');
    // The postal code is at index 6 and the state at index 7, and the stored data holds them the
    // other way round.
    std::array<const char*, 11> texts = {
        longName.c_str(), "RUA", "12", "",           "CENTRO", "CURITIBA",
        "80000000",       "PR",  "",   "4133330000", "ANA"};
    ASSERT_EQ(StoreSintegraData(core_, texts), 0);
    const auto& stored = core_.taxFileData.sintegra;
    EXPECT_EQ(stored[0], std::string(35, 'N'));
    EXPECT_EQ(stored[6], "PR") << "the state is stored before the postal code";
    EXPECT_EQ(stored[7], "80000000");
    // Indexes 0, 5 and 7 are the name, city and state. Emptying any one of them makes the call
    // return 1.
    for (size_t empty : {size_t{0}, size_t{5}, size_t{7}}) {
        SCOPED_TRACE(empty);
        // A new copy each round, so only one text is empty at a time.
        std::array<const char*, 11> refused = texts;
        refused[empty] = "";
        EXPECT_EQ(StoreSintegraData(core_, refused), 1);
        EXPECT_EQ(core_.taxFileData.sintegra[5], "CURITIBA") << "the former data stays";
    }
}

TEST_F(TaxFileDataTest, SpedReadsTheDigitsOfTheFirstFiveCharactersAndNullsAsEmpty) {
    // Only the digits in the first five characters count: "12.3-45" reads "12.3-" and gives 123,
    // and "5.102" gives 5102. The text keeps two characters, so "2DX" becomes "2D".
    StoreSpedData(core_, "7", "12.3-45", "5.102", "1", "2DX");
    EXPECT_EQ(core_.taxFileData.spedNumbers, (std::array<int32_t, 4>{7, 123, 5102, 1}));
    EXPECT_EQ(core_.taxFileData.spedText, "2D");
    // Nulls count as empty, so every number becomes 0 and the text becomes "".
    StoreSpedData(core_, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(core_.taxFileData.spedNumbers, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(core_.taxFileData.spedText, "");
}

// The flag goes into a '|'-separated SPED line as it is: a separator or a line end in it would
// break the line, so the call is a parameter error (argument 5) and the former data stays.
TEST_F(TaxFileDataTest, SpedFlagThatWouldBreakItsLineIsRefused) {
    ASSERT_EQ(StoreSpedData(core_, "7", "1", "2", "1", "2D"), 0);
    for (const char* flag : {"|X", "X|", "\n", "A\r"}) {
        SCOPED_TRACE(flag);
        // Cleared each round so that the code checked below comes from this call alone.
        core_.lastError.Clear();
        EXPECT_EQ(StoreSpedData(core_, "9", "9", "9", "9", flag), 1);
        EXPECT_EQ(core_.lastError.parameterError, 0x0905);
        // The text and the first number still hold what the accepted call at the start stored.
        EXPECT_EQ(core_.taxFileData.spedText, "2D");
        EXPECT_EQ(core_.taxFileData.spedNumbers[0], 7);
    }
    // "X|" is refused but "AB|" is accepted, so the check looks only at the two characters that
    // are kept.
    EXPECT_EQ(StoreSpedData(core_, "9", "9", "9", "9", "AB|"), 0) << "only two characters go";
}

TEST_F(TaxFileDataTest, PafEcfTextsAreCutToTheirWidthsAndAMissingOneIsNamed) {
    const std::string longText(50, 'x');
    std::array<const char*, 8> texts = {
        "11222333000144", "ISENTO", "ISENTO", longText.c_str(), "PAF", "1.0.0", "HASH", "00012345"};
    ASSERT_EQ(ConfigurePafEcfData(core_, texts, nullptr), 0);
    // The fourth text is cut from 50 to 40 characters, and the eighth is cut from "00012345" to
    // its first four, "0001".
    EXPECT_EQ(core_.taxFileData.paf[3], std::string(40, 'x'));
    EXPECT_EQ(core_.taxFileData.paf[7], "0001");
    // A null eighth text makes the call return 1.
    texts[7] = nullptr;
    EXPECT_EQ(ConfigurePafEcfData(core_, texts, nullptr), 1);
    EXPECT_EQ(core_.lastError.parameterError, 0x010A) << "the eighth text is argument 10";
    // With the eighth text valid again, only the third is missing, and the error code names that
    // instead.
    texts[7] = "1";
    texts[2] = nullptr;
    EXPECT_EQ(ConfigurePafEcfData(core_, texts, nullptr), 1);
    EXPECT_EQ(core_.lastError.parameterError, 0x0103);
}

}  // namespace
}  // namespace jobs
