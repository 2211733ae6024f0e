/*
 * Checks how ApplyDkrEcfStatusMapping turns the raw status of a DKR/ECF reply into the three
 * native status words. Each row fills only reply.raw, applies the mapping, and compares the
 * printer status, fiscal status and return code with what the row expects.
 */
#include "link/dkr_ecf_status.h"

#include <gtest/gtest.h>

#include "link/printer_command.h"

namespace printerlink {
namespace {

// One row holds a name for the generated test, the raw status bytes, and the three words the
// mapping must produce.
struct MappingCase {
    const char* name;
    DkrEcfRawStatus raw;  // class, subcode, field 5, field 6, flags
    uint16_t printerStatus;
    uint16_t fiscalStatus;
    uint16_t returnCode;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class DkrEcfStatusMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DkrEcfStatusMappingTest, DerivesTheThreeNativeWords) {
    const MappingCase& c = GetParam();
    DkrEcfReply reply;
    reply.raw = c.raw;
    ApplyDkrEcfStatusMapping(reply);
    EXPECT_EQ(reply.printerStatus, c.printerStatus);
    EXPECT_EQ(reply.fiscalStatus, c.fiscalStatus);
    EXPECT_EQ(reply.returnCode, c.returnCode);
}

// The fiscal word reads 0xC000 even when every byte is zero, and the flag byte sets bits whatever
// the class. For example, 0xFF yields 0x3001 and 0xD083, which are the results of 0x83 and 0x7A
// combined, so bit 0x04 adds nothing. Class 16 takes field 6 as the high byte and the subcode as
// the low byte (0x0A and 0x02 give 0x0A02) and ignores field 5. A class or subcode with no mapping
// gives 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, DkrEcfStatusMappingTest,
    ::testing::Values(
        MappingCase{"AllZero", {0, 0, 0, 0, 0}, 0x0000, 0xC000, 0x0000},
        MappingCase{"NoErrorStillFollowsTheFlags", {0, 0, 0, 0, 0x83}, 0x0001, 0xC003, 0x0000},
        MappingCase{"FlagBitsOneByOne",
                    {0, 0, 0, 0, 0x20 | 0x40 | 0x08 | 0x10 | 0x02},
                    0x3000,
                    0xD082,
                    0x0000},
        MappingCase{"CommandNotValid", {1, 9, 0, 0, 0}, 0x0000, 0xC000, 0x0202},
        MappingCase{"BinaryFieldNotValid", {2, 1, 0, 0, 0}, 0x0000, 0xC000, 0x0209},
        MappingCase{"FieldsMissing", {2, 2, 0, 0, 0}, 0x0000, 0xC000, 0x0204},
        MappingCase{"TooManyFields", {2, 3, 0, 0, 0}, 0x0000, 0xC000, 0x0203},
        MappingCase{"Class2UnknownSubcode", {2, 7, 0, 0, 0}, 0x0000, 0xC000, 0xFFFF},
        MappingCase{"ValueTooLarge", {3, 0, 0, 0, 0}, 0x0000, 0xC000, 0x0901},
        MappingCase{"Class12MarksThePrinterStatus", {12, 0, 0, 0, 0}, 0x0002, 0xC000, 0xFFFF},
        MappingCase{"BadFrame", {15, 1, 0, 0, 0}, 0x0000, 0xC000, 0x0201},
        MappingCase{"Class15Subcode2", {15, 2, 0, 0, 0}, 0x0000, 0xC000, 0x0218},
        MappingCase{"Class15UnknownSubcode", {15, 3, 0, 0, 0}, 0x0000, 0xC000, 0xFFFF},
        MappingCase{"NativeCodePassedThrough", {16, 0x02, 0x55, 0x0A, 0}, 0x0000, 0xC000, 0x0A02},
        MappingCase{"NativeCodeHighByteOnly", {16, 0x00, 0, 0xFF, 0}, 0x0000, 0xC000, 0xFF00},
        MappingCase{"Class4Unknown", {4, 0, 0, 0, 0}, 0x0000, 0xC000, 0xFFFF},
        MappingCase{"Class17Unknown", {17, 1, 0, 0, 0}, 0x0000, 0xC000, 0xFFFF},
        MappingCase{"Class255Unknown", {255, 1, 0, 0, 0xFF}, 0x3001, 0xD083, 0xFFFF}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace printerlink
