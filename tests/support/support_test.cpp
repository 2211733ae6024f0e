// The shared test helpers are what many tests stand on: a builder that agreed with a faulty
// library would hide the fault everywhere at once, so its frames are checked here against bytes
// worked out by hand from the frame rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/frames.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace testsupport {
namespace {

using frames::Bytes;

struct FrameCase {
    const char* name;
    Bytes built;
    Bytes expected;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameBuilderTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameBuilderTest, BuildsTheBytesWorkedOutByHand) {
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameBuilderTest,
    ::testing::Values(
        // 02 + 82 + 00 01 1C 00 00 + 03 = 0xA4; the command byte 0x01 is not a framing byte.
        FrameCase{"NativeRequestWithoutParameters",
                  frames::NativeRequest(0x82, 0x0001, 0x0000),
                  {0x06, 0x02, 0x82, 0x00, 0x01, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'A', '4'}},
        // The command code 0A02: its command byte 0x02 is escaped; the parameter "A|" follows
        // after FS. Sum 02+90+0A+1B+02+1C+00+00+1C+41+7C+03 = 0x1B1.
        FrameCase{"NativeRequestEscapesTheCommandByte",
                  frames::NativeRequest(0x90, 0x0A02, 0x0000, {frames::ToBytes("A|")}),
                  {0x06, 0x02, 0x90, 0x0A, 0x1B, 0x02, 0x1C, 0x00, 0x00, 0x1C, 'A', '|', 0x03, '0',
                   '1', 'B', '1'}},
        // A field holding FS and ESC travels as ESC FS and ESC ESC; no ACK in front.
        // Sum 02+85+1B+1C+1B+1B+03 = 0xF7.
        FrameCase{"NativeReplyEscapesFieldBytes",
                  frames::NativeFrame(0x85, {{0x1C, 0x1B}}, false),
                  {0x02, 0x85, 0x1B, 0x1C, 0x1B, 0x1B, 0x03, '0', '0', 'F', '7'}},
        // The checksum keeps the low 16 bits: 02 + 81 + 300 x FF + 03 = 0x12B5A.
        FrameCase{"NativeChecksumKeepsTheLow16Bits", frames::ToBytes(frames::NativeChecksum([] {
                      Bytes frame{0x02, 0x81};
                      frame.insert(frame.end(), 300, 0xFF);
                      frame.push_back(0x03);
                      return frame;
                  }())),
                  frames::ToBytes("2B5A")},
        // Status words high byte first; fields 3 and 5 empty; one data field.
        // The return code 0x0102 has a framing byte: 01 1B 02. The sum of the bytes from STX
        // through ETX is 0x1E8.
        FrameCase{"NativeStatusReply",
                  frames::NativeStatusReply(0x82, 0x0040, 0x1234, 0x0102, {frames::ToBytes("1")}),
                  {0x06, 0x02, 0x82, 0x00, 0x40, 0x1C, 0x12, 0x34, 0x1C, 0x1C, 0x01,
                   0x1B, 0x02, 0x1C, 0x1C, '1',  0x03, '0',  '1',  'E',  '8'}},
        // Parameters "1" and "1", each followed by '|': length 4, little-endian. The sum of
        // 05+1A+00+04+00+31+7C+31+7C = 0x17D keeps 0x7D.
        FrameCase{"DkrRequest",
                  frames::DkrRequest(0x05, 0x1A, 0x00, {{'1'}, {'1'}}),
                  {0x01, 0x05, 0x1A, 0x00, 0x04, 0x00, '1', '|', '1', '|', 0x7D}},
        FrameCase{"DkrRequestWithoutParameters",
                  frames::DkrRequest(0x10, 0x20, 0x01),
                  {0x01, 0x10, 0x20, 0x01, 0x00, 0x00, 0x31}},
        // Data length at bytes 9 and 10, data from byte 11, then the sum of bytes 1.. (0x169).
        FrameCase{
            "DkrFullReply",
            frames::DkrFullReply(0x07, 0x1A, 0x00, {0x00, 0x01, 0x02, 0x03, 0x83}, {'A', '|'}),
            {0x01, 0x07, 0x1A, 0x00, 0x00, 0x01, 0x02, 0x03, 0x83, 0x02, 0x00, 'A', '|', 0x69}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(TempDirTest, MakesAFolderOfItsOwnAndRemovesItWithItsContent) {
    std::string path;
    {
        TempDir a("support-test");
        TempDir b("support-test");
        path = a.Path();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_EQ(a.File("x.txt"), path + "/x.txt");
        std::filesystem::create_directories(path + "/sub/deeper");
        std::ofstream(path + "/sub/deeper/file") << "content";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempDirTest, FollowsTmpdir) {
    TempDir outer("support-test");
    ScopedEnv tmpdir("TMPDIR", outer.Path());
    TempDir inner("support-test");
    EXPECT_EQ(std::filesystem::path(inner.Path()).parent_path(), outer.Path());
}

TEST(TempDirTest, AFolderThatCannotBeMadeThrows) {
    EXPECT_THROW(TempDir("no-such-parent-folder/support-test"), std::runtime_error);
}

TEST(ScopedEnvTest, PutsBackTheOldValueOrTheAbsence) {
    const char* name = "TAVRO_SUPPORT_TEST_VARIABLE";
    unsetenv(name);
    {
        ScopedEnv set(name, "first");
        EXPECT_STREQ(getenv(name), "first");
        {
            ScopedEnv over(name, std::string("second"));
            EXPECT_STREQ(getenv(name), "second");
            {
                ScopedEnv removed(name, nullptr);
                EXPECT_EQ(getenv(name), nullptr);
            }
            EXPECT_STREQ(getenv(name), "second");
        }
        EXPECT_STREQ(getenv(name), "first");
    }
    EXPECT_EQ(getenv(name), nullptr);
}

TEST(ScopedEnvTest, AMovedGuardRestoresOnceFromItsNewPlace) {
    const char* name = "TAVRO_SUPPORT_TEST_VARIABLE";
    unsetenv(name);
    std::vector<ScopedEnv> guards;
    guards.emplace_back(name, "one");
    guards.emplace_back("TAVRO_SUPPORT_TEST_OTHER", "two");  // may move the first guard
    EXPECT_STREQ(getenv(name), "one");
    guards.clear();
    EXPECT_EQ(getenv(name), nullptr);
    EXPECT_EQ(getenv("TAVRO_SUPPORT_TEST_OTHER"), nullptr);
}

}  // namespace
}  // namespace testsupport
