// The emulator's frame code against hand-written bytes.

#include <gtest/gtest.h>

#include "bytes.h"
#include "dkr_frame.h"
#include "native_frame.h"

namespace emulator {
namespace {

// Converts a hex literal into raw bytes. The result of FromHex is dereferenced directly, so every
// literal passed here must be valid hex.
std::string Bytes(std::string_view hex) { return *FromHex(hex); }

TEST(NativeFrame, ReplyFrameEscapesFramingBytesAndSumsStxThroughEtx) {
    // Status word 0x0002 holds a framing byte; the checksum covers the escape byte too.
    std::string frame = BuildNativeReplyFrame(0x82, {Word(0x0002), std::string("A\x1C"
                                                                               "B",
                                                                               3)});
    std::string expected = Bytes("0282001B021C411B1C4203");
    // Sums every byte of the expected frame, from STX through ETX and including the escape bytes.
    // The total is appended as four uppercase hex digits, which is the checksum form the builder
    // must produce.
    unsigned sum = 0;
    for (unsigned char b : expected) sum += b;
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", sum);
    EXPECT_EQ(ToHex(frame), ToHex(expected + digits));
}

TEST(NativeFrame, ParsesRequestWithEscapedCommandByte) {
    // "0A02" goes out as 0A ESC 02: the command byte is a framing byte.
    std::string body = Bytes("02830A1B021C00011C") + "abc" + Bytes("03");
    NativeRequest request;
    ASSERT_EQ(ParseNativeRequestFrame(body + NativeChecksum(body), request), NativeParse::Ok);
    EXPECT_EQ(request.sequence, 0x83);
    EXPECT_TRUE(request.hasCode);
    EXPECT_EQ(request.code, 0x0A02);
    EXPECT_EQ(request.extension, 0x0001);
    ASSERT_EQ(request.params.size(), 1u);
    EXPECT_EQ(request.params[0], "abc");
}

TEST(NativeFrame, RejectsWrongChecksumAndShortFrames) {
    // A minimal request whose body is well formed, so the only defect left to detect is the
    // checksum.
    std::string body = Bytes("028200011C000003");
    std::string checksum = NativeChecksum(body);
    // Flips the last checksum digit between '0' and '1', so the checksum is always wrong while
    // keeping its length and hex form.
    checksum[3] = checksum[3] == '0' ? '1' : '0';
    NativeRequest request;
    EXPECT_EQ(ParseNativeRequestFrame(body + checksum, request), NativeParse::BadChecksum);
    // Two bytes cannot hold a complete frame, so parsing reports Malformed rather than
    // BadChecksum.
    EXPECT_EQ(ParseNativeRequestFrame(Bytes("0282"), request), NativeParse::Malformed);
}

TEST(NativeFrame, SplitKeepsEscapedSeparatorsAndEscapesInsideFields) {
    // Field one is A, an escaped separator, then B. The unescaped 0x1C ends it. Field two is an
    // escaped escape byte, which must come out as a single 0x1B.
    auto fields = SplitNativeFields(Bytes("411B1C421C1B1B"));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], std::string("A\x1C"
                                     "B",
                                     3));
    EXPECT_EQ(fields[1], std::string(1, '\x1B'));
    // Empty input yields no fields at all, not a single empty field.
    EXPECT_TRUE(SplitNativeFields("").empty());
}

TEST(DkrFrame, FullReplyCarriesLengthAtBytesNineAndTen) {
    DkrStatus status{0, 1, 0, 0, 0x83};
    std::string data = "A|B|";
    std::string frame = BuildDkrFullReply(0x21, 0x1A, 0x00, status, data);
    // The frame is 11 header bytes, then the data, then one checksum byte, which gives 12 plus the
    // data length.
    ASSERT_EQ(frame.size(), 12 + data.size());
    // Bytes 9 and 10 are 04 00, the data length 4 of "A|B|" with the low byte first.
    EXPECT_EQ(ToHex(frame.substr(0, 11)),
              "01211A00000100008304"
              "00");
    EXPECT_EQ(frame.substr(11, data.size()), data);
    unsigned char sum = 0;
    // The checksum is the sum, modulo 256, of every byte after the leading byte and before the
    // checksum itself.
    for (size_t i = 1; i + 1 < frame.size(); ++i) sum = static_cast<unsigned char>(sum + frame[i]);
    EXPECT_EQ(static_cast<unsigned char>(frame.back()), sum);
}

TEST(DkrFrame, ParsesRequestAndSplitsParameters) {
    // Command 1A, extension 00, parameters "1" and "1": four parameter bytes.
    std::string frame = Bytes("01071A000400") + "1|1|";
    unsigned char sum = 0;
    // The request checksum sums, modulo 256, every byte after the leading 0x01. The sum is then
    // appended as the last byte.
    for (size_t i = 1; i < frame.size(); ++i) sum = static_cast<unsigned char>(sum + frame[i]);
    frame.push_back(static_cast<char>(sum));
    // Given a complete frame, DkrRequestLength reports its full size, checksum byte included.
    EXPECT_EQ(DkrRequestLength(frame), frame.size());
    DkrRequest request;
    ASSERT_EQ(ParseDkrRequestFrame(frame, request), DkrParse::Ok);
    EXPECT_EQ(request.command, 0x1A);
    EXPECT_EQ(request.params, (std::vector<std::string>{"1", "1"}));
    // Raising the checksum by one keeps the frame's length and layout, so only the checksum check
    // can reject it.
    frame.back() = static_cast<char>(sum + 1);
    EXPECT_EQ(ParseDkrRequestFrame(frame, request), DkrParse::BadChecksum);
}

TEST(Bytes, HexNumbersAndDecimalsAreBounded) {
    EXPECT_EQ(ParseHexNumber("0304", 0xFFFF), 0x0304u);
    // "10000" is 0x10000, one above the 0xFFFF limit, so it is refused.
    EXPECT_FALSE(ParseHexNumber("10000", 0xFFFF));
    // A "0x" prefix is not accepted; only bare hex digits parse.
    EXPECT_FALSE(ParseHexNumber("0x12", 0xFFFF));
    EXPECT_EQ(ParseDecimal("255", 255), 255u);
    EXPECT_FALSE(ParseDecimal("256", 255));
    // An empty string is refused rather than read as zero.
    EXPECT_FALSE(ParseDecimal("", 255));
    EXPECT_EQ(PadLeft("12", 4), "  12");
    // PadRight also cuts text that is longer than the width, so "12345" becomes four characters.
    EXPECT_EQ(PadRight("12345", 4), "1234");
}

}  // namespace
}  // namespace emulator
