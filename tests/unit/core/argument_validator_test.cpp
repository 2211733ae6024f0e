#include "core/argument_validator.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "support/rights.h"
#include "support/temp_dir.h"

namespace core {
namespace {

struct DateCase {
    const char* text;
    int expectedResult;
    int expectedForm;        // when valid
    const char* normalized;  // when valid
};

class DateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTable, ValidatesAndNormalises) {
    const DateCase& c = GetParam();
    int form = -1;
    EXPECT_EQ(ValidateDate(c.text, form), c.expectedResult) << c.text;
    std::string text = c.text;
    EXPECT_EQ(ConvertDateForm(text), c.expectedResult) << c.text;
    if (c.expectedResult == 0) {
        EXPECT_EQ(form, c.expectedForm) << c.text;
        EXPECT_EQ(text, c.normalized) << c.text;
    } else {
        EXPECT_EQ(form, -1) << "the form is set only for a valid date";
        EXPECT_EQ(text, c.text) << "an invalid date is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTable,
    ::testing::Values(DateCase{"290224", 0, 1, "29022024"},      // leap year, short form
                      DateCase{"290223", 1, 0, ""},              // 2023 is not a leap year
                      DateCase{"31/04/2024", 1, 0, ""},          // April has 30 days
                      DateCase{"30/04/2024", 0, 4, "30042024"},  //
                      DateCase{"01/01/0000", 1, 0, ""},          // year 0
                      DateCase{"01/01/0001", 0, 4, "01010001"},  //
                      DateCase{"290200", 0, 1, "29022000"},      // 00 is 2000, divisible by 400
                      DateCase{"29/02/2100", 1, 0, ""},          // 2100 is not a leap year
                      DateCase{"29/02/24", 0, 3, "29022024"},    //
                      DateCase{"15012026", 0, 2, "15012026"},    // already the target form
                      DateCase{"1501202", 1, 0, ""},             // 7 characters
                      DateCase{"15-01-2026", 1, 0, ""},          // wrong separators
                      DateCase{"15/01-2026", 1, 0, ""},          // second separator missing
                      DateCase{"15/0a/26", 1, 0, ""},            // non-digit
                      DateCase{"00012026", 1, 0, ""},            // day 0
                      DateCase{"31132026", 1, 0, ""},            // month 13
                      DateCase{"310026", 1, 0, ""},              // month 0
                      DateCase{"31122026", 0, 2, "31122026"},    //
                      DateCase{"", 1, 0, ""}));

struct TimeCase {
    const char* text;
    int expectedResult;
    int expectedForm;
    const char* normalized;
};

class TimeTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTable, ValidatesAndNormalises) {
    const TimeCase& c = GetParam();
    int form = -1;
    EXPECT_EQ(ValidateTime(c.text, form), c.expectedResult) << c.text;
    std::string text = c.text;
    EXPECT_EQ(ConvertTimeForm(text), c.expectedResult) << c.text;
    if (c.expectedResult == 0) {
        EXPECT_EQ(form, c.expectedForm) << c.text;
        EXPECT_EQ(text, c.normalized) << c.text;
    } else {
        EXPECT_EQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, TimeTable,
                         ::testing::Values(TimeCase{"23:59:59", 0, 2, "235959"},  //
                                           TimeCase{"000000", 0, 1, "000000"},    //
                                           TimeCase{"240000", 1, 0, ""},          // hour 24
                                           TimeCase{"24:00:00", 1, 0, ""},        //
                                           TimeCase{"126000", 1, 0, ""},          // minute 60
                                           TimeCase{"12:00:60", 1, 0, ""},        // second 60
                                           TimeCase{"12.00.00", 1, 0, ""},        // separators
                                           TimeCase{"12:0a:00", 1, 0, ""},        //
                                           TimeCase{"1200", 1, 0, ""}));

TEST(DateTimeForms, NullTextsAreInvalid) {
    int form = 0;
    EXPECT_EQ(ValidateDate(static_cast<const char*>(nullptr), form), 1);
    EXPECT_EQ(ValidateTime(static_cast<const char*>(nullptr), form), 1);
    EXPECT_EQ(ConvertDateForm(nullptr, 16), 1);
    EXPECT_EQ(ConvertTimeForm(nullptr, 16), 1);
}

TEST(DateTimeForms, BufferFormsNeedRoomForTheLongerText) {
    char date[9] = "290224";
    EXPECT_EQ(ConvertDateForm(date, sizeof date), 0);
    EXPECT_STREQ(date, "29022024");

    char small[7] = "290224";
    EXPECT_EQ(ConvertDateForm(small, sizeof small), 1) << "DDMMYYYY does not fit in 7 bytes";
    EXPECT_STREQ(small, "290224");

    char time[9] = "23:59:59";
    EXPECT_EQ(ConvertTimeForm(time, sizeof time), 0);
    EXPECT_STREQ(time, "235959");

    char unterminated[9] = {'2', '9', '0', '2', '2', '4', '0', '0', '0'};
    EXPECT_EQ(ConvertDateForm(unterminated, sizeof unterminated), 1);
}

struct CheckCase {
    const char* value;  // nullptr for a missing argument
    int mask;
    int argumentNumber;
    int expectedResult;
    int expectedError;
    const char* normalized;
};

class CheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTable, RecordsTheFailureWord) {
    const CheckCase& c = GetParam();
    ArgumentValidator v;
    std::string out = "junk";
    EXPECT_EQ(v.Check(c.argumentNumber, c.value, c.mask, out), c.expectedResult);
    EXPECT_EQ(v.ErrorCode(), c.expectedError);
    if (c.expectedResult == 0) {
        EXPECT_EQ(out, c.normalized);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CheckTable,
    ::testing::Values(CheckCase{nullptr, 0x01, 3, 1, 0x103, ""},   // missing third argument
                      CheckCase{"", 0x01, 3, 0, 0, ""},            // present is enough
                      CheckCase{"", 0x20, 2, 1, 0x602, ""},        // empty second argument
                      CheckCase{nullptr, 0x20, 2, 1, 0x602, ""},   //
                      CheckCase{"x", 0x20, 2, 0, 0, "x"},          //
                      CheckCase{"310224", 0x02, 1, 1, 0x201, ""},  // bad date, first argument
                      CheckCase{nullptr, 0x02, 1, 1, 0x201, ""},   // missing counts as a bad date
                      CheckCase{nullptr, 0x03, 1, 1, 0x101, ""},   // presence is checked first
                      CheckCase{"29/02/24", 0x03, 1, 0, 0, "29022024"},
                      CheckCase{"", 0x08, 4, 0, 0, ""},                // optional date left empty
                      CheckCase{nullptr, 0x08, 4, 0, 0, ""},           //
                      CheckCase{"010125", 0x08, 4, 0, 0, "01012025"},  //
                      CheckCase{"320125", 0x08, 4, 1, 0x204, ""},      //
                      CheckCase{"", 0x10, 5, 0, 0, ""},                // optional time left empty
                      CheckCase{"23:59:59", 0x10, 5, 0, 0, "235959"},  //
                      CheckCase{"24:00:00", 0x10, 5, 1, 0x305, ""},    //
                      CheckCase{nullptr, 0x04, 2, 1, 0x302, ""},       //
                      CheckCase{"235959", 0x04, 2, 0, 0, "235959"},    //
                      CheckCase{nullptr, 0x40, 6, 1, 0x806, ""},       //
                      CheckCase{"", 0x40, 6, 1, 0x806, ""}));

// A number argument: its leading digits count, as callers have always had them read; a text that
// stands for no number of the field is refused with its own word, never cut to another amount.
struct NumberCase {
    const char* value;
    NumberRange range;
    int expectedError;  // 0: read as `expected`
    int32_t expected;
};

class NumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTable, ReadsTheLeadingDigitsOrRefuses) {
    const NumberCase& c = GetParam();
    ArgumentValidator v;
    int32_t number = 77;
    EXPECT_EQ(v.CheckNumber(2, c.value, c.range, number), c.expectedError == 0 ? 0 : 1);
    EXPECT_EQ(v.ErrorCode(), c.expectedError);
    EXPECT_EQ(number, c.expectedError == 0 ? c.expected : 77) << "a refusal writes no number";
}

constexpr NumberRange kAmount{INT32_MAX, false};
constexpr NumberRange kEmptyAllowed{INT32_MAX, true};

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTable,
    ::testing::Values(
        NumberCase{"12abc", kAmount, 0, 12},  // what follows the digits
        NumberCase{" +7", kAmount, 0, 7},     //
        NumberCase{"2147483647", kAmount, 0, INT32_MAX}, NumberCase{"-0", kAmount, 0, 0},  //
        NumberCase{"-1", kEmptyAllowed, 0, -1},       // an empty field
        NumberCase{nullptr, kAmount, 0x102, 0},       // missing
        NumberCase{"abc", kAmount, 0xA02, 0},         // no leading digit
        NumberCase{"", kAmount, 0xA02, 0},            //
        NumberCase{"-", kAmount, 0xA02, 0},           //
        NumberCase{"1|00", kAmount, 0xA02, 0},        // another field's end
        NumberCase{"100|", kAmount, 0xA02, 0},        //
        NumberCase{"2147483648", kAmount, 0xA02, 0},  // past 32 bits
        NumberCase{"4294967396", kAmount, 0xA02, 0},  // would wrap to 100
        NumberCase{"99999999999999999999999", kAmount, 0xA02, 0},
        NumberCase{"-1", kAmount, 0xA02, 0},    // no empty field here
        NumberCase{"-500", kAmount, 0xA02, 0},  //
        NumberCase{"-500", kEmptyAllowed, 0xA02, 0},
        NumberCase{"-2147483649", kEmptyAllowed, 0xA02, 0},
        NumberCase{"101", NumberRange{100, false}, 0xA02, 0},
        // An amount written with its decimal mark or thousands is another amount.
        NumberCase{"18,00", kAmount, 0xA02, 0}, NumberCase{"10.50", kAmount, 0xA02, 0},
        NumberCase{"1.000,00", kAmount, 0xA02, 0}, NumberCase{" 7,5", kAmount, 0xA02, 0},
        NumberCase{"12.", kAmount, 0, 12},    // a mark with no digit behind it
        NumberCase{"12,x", kAmount, 0, 12},   //
        NumberCase{"12a.5", kAmount, 0, 12},  // the mark does not follow the digits
        // Leading zeros are part of the number, never a width it is cut to.
        NumberCase{"0000000000000051000", kAmount, 0, 51000},
        NumberCase{"000000000000000000000000000000000000000020", kAmount, 0, 20},
        NumberCase{"000000020", NumberRange{999999, false}, 0, 20}));

TEST(ArgumentValidator, KeepsTheFirstFailureUntilReset) {
    ArgumentValidator v;
    EXPECT_EQ(v.Check(1, nullptr, kCheckPresent), 1);
    EXPECT_EQ(v.Check(2, "ok", kCheckPresent), 0) << "a pass does not clear the record";
    EXPECT_EQ(v.ErrorCode(), 0x101);
    v.Reset();
    EXPECT_EQ(v.ErrorCode(), 0);
}

TEST(ArgumentValidator, NeverWritesTheCallersText) {
    const char callerText[] = "01/02/26";
    ArgumentValidator v;
    std::string out;
    EXPECT_EQ(v.Check(1, callerText, kCheckPresent | kCheckDate, out), 0);
    EXPECT_STREQ(callerText, "01/02/26");
    EXPECT_EQ(out, "01022026");
}

class FileCheck : public ::testing::Test {
protected:
    void SetUp() override { dir_ = tmp_.Path(); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    testsupport::TempDir tmp_{"tavro_argval"};
    std::string dir_;
};

TEST_F(FileCheck, NewFileInWritableFolderPassesAndIsRemovedAgain) {
    const std::string path = Path("out.txt");
    ArgumentValidator v;
    EXPECT_EQ(v.Check(1, path.c_str(), kCheckUsableFile), 0);
    EXPECT_FALSE(platform::PathExists(path));
}

TEST_F(FileCheck, ExistingFileKeepsItsContent) {
    const std::string path = Path("keep.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "precious"));
    ArgumentValidator v;
    EXPECT_EQ(v.Check(1, path.c_str(), kCheckUsableFile), 0);
    std::string content;
    ASSERT_TRUE(platform::ReadWholeFile(path, content));
    EXPECT_EQ(content, "precious");
}

TEST_F(FileCheck, WriteOnlyFileIsUsableAndNotTruncated) {
    if (!testsupport::AccessRightsBind())
        GTEST_SKIP() << "access rights do not bind root or Windows";
    const std::string path = Path("wo.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "data"));
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    ArgumentValidator v;
    EXPECT_EQ(v.Check(1, path.c_str(), kCheckUsableFile), 0);
    EXPECT_EQ(platform::FileSize(path), 4);
}

TEST_F(FileCheck, UnusablePathsFailWithKind8) {
    const std::string missingFolder = Path("no/such/folder/file.txt");
    const std::string folder = dir_;
    ArgumentValidator v;
    EXPECT_EQ(v.Check(2, missingFolder.c_str(), kCheckUsableFile), 1);
    EXPECT_EQ(v.ErrorCode(), 0x802);
    v.Reset();
    EXPECT_EQ(v.Check(3, folder.c_str(), kCheckUsableFile), 1) << "a folder is not a file";
    EXPECT_EQ(v.ErrorCode(), 0x803);
    EXPECT_TRUE(platform::IsDirectory(folder));
}

}  // namespace
}  // namespace core
