#include "core/printer_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_helpers.h"
#include "support/temp_dir.h"

namespace core {
namespace {

TEST(PrinterTextTest, TranslateAttributeTags) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"<AN>Total<DN>", "\x1B\x21Total\x1B\x20"},
        {"<at>", "\x1B\x3F"},
        {"<X>", "<X>"},
        {"<AZ>", "<AZ>"},
        {"<XN>", "<XN>"},
        {"<AN", "<AN"},  // too close to the end
        {"a<AN>b<AS>c<dn>d",
         "a\x1B\x21"
         "b\x1B\x23"
         "c\x1B\x22"
         "d"},  // switches accumulate
        {"<AT><DT><AI><AL><DI>", "\x1B\x3F\x1B\x20\x1B\x30\x1B\x34\x1B\x24"},
        {"<<AA>", "<\x1B\x28"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        TranslateAttributeTags(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    // Each text starts with the plain attribute again.
    std::string second = "<AS>";
    TranslateAttributeTags(second);
    EXPECT_EQ(second, "\x1B\x22");
}

TEST(PrinterTextTest, BuildBarcodeCommandPacksCodeSetC) {
    std::string out;
    int32_t count = -1;
    EXPECT_EQ(BuildBarcodeCommand('I', 50, 2, 0, 1, "[C12345", out, count), 12);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(out, std::string("\x1B\x80I\x32\x02"
                               "01"
                               "{C\x01\x17\x2D",
                               12));
}

TEST(PrinterTextTest, BuildBarcodeCommandPlainData) {
    std::string out;
    int32_t count = -1;
    EXPECT_EQ(BuildBarcodeCommand(0, 3, 4, 'B', 9, "7891234", out, count), 14);
    EXPECT_EQ(count, 0);  // printed as a text line
    EXPECT_EQ(out, std::string("\x1B\x80"
                               "A\x03\x04"
                               "B9"
                               "7891234"));

    // "[C" packs only for type 'I'.
    EXPECT_EQ(BuildBarcodeCommand('E', 1, 1, '1', 0, "[C12", out, count), 11);
    EXPECT_EQ(out.substr(7), "[C12");
    EXPECT_EQ(count, 0);

    // Data is cut to 255 characters.
    const std::string longData(400, 'Z');
    EXPECT_EQ(BuildBarcodeCommand('A', 1, 1, 1, 0, longData, out, count), 7 + 255);
    EXPECT_EQ(out.size(), 262u);

    // No data: nothing written.
    out = "keep";
    count = 9;
    EXPECT_EQ(BuildBarcodeCommand('I', 1, 1, 1, 0, "", out, count), 0);
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(count, 0);
}

TEST(PrinterTextTest, BuildBarcodeCommandTakesOnlyAFontThatMakesAByte) {
    struct Case {
        int font;
        int result;
        char fontByte;  // when built
    };
    const Case cases[] = {
        {0, 11, '0'},
        {0xFF - '0', 11, '\xFF'},
        {-1, kBarcodeRefused, 0},
        {-'0', kBarcodeRefused, 0},  // its zero byte would end the printed line
        {-'0' - 1, kBarcodeRefused, 0},
        {0xFF - '0' + 1, kBarcodeRefused, 0},
        {INT_MAX - '0' + 1, kBarcodeRefused, 0},  // '0' + font would overflow
        {INT_MAX, kBarcodeRefused, 0},
        {INT_MIN, kBarcodeRefused, 0},
    };
    for (const Case& c : cases) {
        std::string out = "keep";
        int32_t count = 9;
        EXPECT_EQ(BuildBarcodeCommand('A', 1, 1, 1, c.font, "7891", out, count), c.result)
            << c.font;
        EXPECT_EQ(count, 0) << c.font;
        if (c.result > 0) {
            ASSERT_EQ(out.size(), 11u);
            EXPECT_EQ(out[6], c.fontByte) << c.font;
        } else {
            EXPECT_EQ(out, "keep") << c.font;
        }
    }
}

// Type, height, width and position are bytes of the command: a value past its byte is refused
// with its position, never sent as its low byte (300 would print a barcode 44 dots high). A
// height or width of 0 is refused too: its zero byte would end the printed line before the data.
TEST(PrinterTextTest, BuildBarcodeCommandTakesOnlyArgumentsThatAreBytes) {
    struct Case {
        int args[4];
        int refused;  // the position refused, 0: built
        bool zeroSize;
    };
    const Case cases[] = {
        {{0, 1, 1, 0}, 0, false},          {{0xFF, 0xFF, 0xFF, 0xFF}, 0, false},
        {{'A', 300, 2, 0}, 2, false},      {{'A', -1, 2, 0}, 2, false},
        {{'A', INT_MAX, 2, 0}, 2, false},  {{'A', 80, 256, 0}, 3, false},
        {{'A', 80, 2, INT_MIN}, 4, false}, {{0x141, 80, 2, 0}, 1, false},
        {{-1, 80, 2, 0}, 1, false},        {{'A', 0, 2, 0}, 2, true},
        {{'A', 80, 0, 0}, 3, true},        {{'A', 0, 0, 0}, 2, true},
        {{0x141, 0, 2, 0}, 1, false},      {{'A', 0, 300, 0}, 2, true},
    };
    for (const Case& c : cases) {
        const int* a = c.args;
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2] << " " << a[3]);
        const BarcodeRefusal refused = RefusedBarcodeArgument(a[0], a[1], a[2], a[3], 0);
        EXPECT_EQ(refused.position, c.refused);
        EXPECT_EQ(refused.zeroSize, c.zeroSize);
        std::string out = "keep";
        int32_t count = 9;
        const int built = BuildBarcodeCommand(a[0], a[1], a[2], a[3], 0, "7891", out, count);
        if (c.refused != 0) {
            EXPECT_EQ(built, kBarcodeRefused);
            EXPECT_EQ(out, "keep");
            continue;
        }
        ASSERT_EQ(built, 11);
        EXPECT_EQ(static_cast<uint8_t>(out[3]), a[1]);
        EXPECT_EQ(static_cast<uint8_t>(out[4]), a[2]);
    }
    EXPECT_EQ(RefusedBarcodeArgument('A', 1, 1, 1, 0xFF - '0' + 1).position, 5);
}

TEST(PrinterTextTest, PackCodeSetCDigits) {
    std::string even = "[C0099";
    int32_t count = 3;
    EXPECT_EQ(PackCodeSetCDigits(even, count), 0);
    EXPECT_EQ(even, std::string("{C\x00\x63", 4));
    EXPECT_EQ(count, 3 + 2 + 2);

    std::string none = "[C";
    count = 0;
    PackCodeSetCDigits(none, count);
    EXPECT_EQ(none, "{C");
    EXPECT_EQ(count, 2);

    std::string other = "12";
    count = 0;
    PackCodeSetCDigits(other, count);
    EXPECT_EQ(other, "12");
    EXPECT_EQ(count, 0);
}

TEST(PrinterTextTest, CupomManiaLine) {
    // User data as the owner query writes it: CNPJ (18), IE (15), IM (15).
    const std::string userData =
        "12.345.678/0001-90"
        "   123456789012"
        "         987654";
    EXPECT_EQ(FormatCupomManiaLine(userData, "20260115", "001234567", "0421234"),
              "ENVIE SMS P/ 6789: 56789012"
              "150126"
              "001234"
              "042");
    // Short inputs give what they hold, never more.
    EXPECT_EQ(FormatCupomManiaLine("short", "2026", "12", ""),
              "ENVIE SMS P/ 6789: 26"
              "12");
}

TEST(PrinterTextTest, MinasLegalLine) {
    std::string userData =
        "12.345.678/0001-90"
        "   123456789012";
    EXPECT_EQ(FormatMinasLegalLine("000000012345", "20260115", userData),
              "MINAS LEGAL: 12345678000190 15012026 000000012345");
    EXPECT_EQ(userData, "12345678000190");

    std::string shortData = "12.3";
    EXPECT_EQ(FormatMinasLegalLine("1", "2026", shortData), "MINAS LEGAL: 123 2026 1");
}

// A dump stream: a 16-bit header value and records of 16-bit little-endian codes.
struct StreamBuilder {
    std::vector<uint8_t> bytes;
    StreamBuilder& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    StreamBuilder& Raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    StreamBuilder& Fill(std::size_t n, uint8_t v = 0xEE) {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
    StreamBuilder& Text(std::string_view t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    StreamBuilder& Date(uint16_t day) { return U16(0x79D).U16(day).Fill(4, 0x11); }
};

uint16_t DayAt(const std::vector<uint8_t>& s, std::size_t at) {
    return static_cast<uint16_t>(s[at] | (s[at + 1] << 8));
}

TEST(PrinterTextTest, WalkDumpRaisesEarlierDatesOnly) {
    const int floor = DaysSince2000("15012026");
    StreamBuilder b;
    b.U16(0x0001);
    const std::size_t first = b.bytes.size() + 2;
    b.Date(100);
    b.U16(0x6BA).Fill(3);
    for (int i = 0; i < 20; ++i) b.Text(i % 2 ? "" : "line");
    b.U16(0x75A).Text("a").Text("").Text("bc").Text("d").Text("e").Raw({0x79});
    b.Text("x").Text("y").Text("z");
    b.U16(0x747).Fill(180, 0x9D);
    const std::size_t second = b.bytes.size() + 2;
    b.Date(static_cast<uint16_t>(floor + 5));
    b.U16(0x79C).Text("tag");
    const std::size_t third = b.bytes.size() + 2;
    b.Date(static_cast<uint16_t>(floor - 1));
    b.U16(0x784);  // end of the walk
    const std::size_t afterEnd = b.bytes.size() + 2;
    b.Date(1);

    std::vector<uint8_t> s = b.bytes;
    WalkDumpCommandStream(s, "15012026");
    EXPECT_EQ(DayAt(s, first), floor);
    EXPECT_EQ(DayAt(s, second), floor + 5);
    EXPECT_EQ(DayAt(s, third), floor);
    EXPECT_EQ(DayAt(s, afterEnd), 1);
    // Only the day numbers changed.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == first || i == first + 1 || i == third || i == third + 1) continue;
        EXPECT_EQ(s[i], b.bytes[i]) << i;
    }
}

// The configuration-text record holds five lines, one byte and three texts (the last the stored
// code); a walk that steps it wrongly loses its place and leaves the next day number alone.
TEST(PrinterTextTest, WalkDumpStepsTheConfigurationTextRecord) {
    struct Case {
        std::array<std::string_view, 5> lines;
        uint8_t byte;
        std::array<std::string_view, 3> tail;
    };
    const Case cases[] = {
        {{"a", "b", "c", "d", "e"}, 0x79, {"x", "y", "0123456789"}},
        {{"", "", "", "", ""}, 0x00, {"", "", ""}},
        {{"LINE 1", "", "LINE 3", "", "LINE 5"}, 0x9D, {"", "T", "0000000001"}},
        {{"", "", "", "", "only the fifth"}, 0x07, {"p", "", ""}},
    };
    for (const auto& c : cases) {
        StreamBuilder b;
        b.U16(0x0001).U16(0x75A);
        for (auto line : c.lines) b.Text(line);
        b.Raw({c.byte});
        for (auto text : c.tail) b.Text(text);
        const std::size_t day = b.bytes.size() + 2;
        b.Date(3);
        std::vector<uint8_t> s = b.bytes;
        WalkDumpCommandStream(s, "05012000");
        EXPECT_EQ(DayAt(s, day), 4) << c.lines[0] << "/" << c.lines[4] << "/" << int{c.byte};
    }
}

TEST(PrinterTextTest, WalkDumpHeaderAndEndings) {
    // Header value 0x000B puts the first code at offset 9.
    StreamBuilder withHeader;
    withHeader.U16(0x000B).Fill(7, 0x00).Date(0).U16(0x480).Date(0);
    std::vector<uint8_t> s = withHeader.bytes;
    WalkDumpCommandStream(s, "02012000");
    EXPECT_EQ(DayAt(s, 11), 1);
    EXPECT_EQ(DayAt(s, 21), 0);  // after an end code

    // A stream whose first code is 0x784 is left unchanged; so is one with an unknown code.
    for (uint16_t code : {uint16_t{0x784}, uint16_t{0x47D}, uint16_t{0x48A}, uint16_t{0x1234}}) {
        StreamBuilder b;
        b.U16(0).U16(code).Date(0);
        std::vector<uint8_t> t = b.bytes;
        WalkDumpCommandStream(t, "01012026");
        EXPECT_EQ(t, b.bytes) << std::hex << code;
    }
}

TEST(PrinterTextTest, WalkDumpStopsAtTheEndOfTheBuffer) {
    const std::vector<std::vector<uint8_t>> truncated = {
        {},
        {0x0B},
        {0x00, 0x00, 0x9D},                    // half a code
        {0x00, 0x00, 0x9D, 0x07, 0x01},        // date record cut inside its day number
        {0x00, 0x00, 0x9D, 0x07, 0x01, 0x00},  // date record cut after its day number
        {0x00, 0x00, 0x58, 0x07, 'a', 'b'},    // text without its terminator
        {0x00, 0x00, 0x47, 0x07, 1, 2, 3},     // fixed block running past the end
    };
    for (const auto& original : truncated) {
        std::vector<uint8_t> s = original;
        WalkDumpCommandStream(s, "01012026");
        EXPECT_EQ(s, original);
    }
    // A complete record right at the end is still handled.
    StreamBuilder b;
    b.U16(0).Date(3);
    std::vector<uint8_t> s = b.bytes;
    WalkDumpCommandStream(s, "05012000");
    EXPECT_EQ(DayAt(s, 4), 4);
}

using TempFolder = testsupport::TempDir;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

TEST(PrinterTextTest, CopyFileStreams) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::string content("line\r\nbinary\0\xFF tail", 19);
    WriteAll(folder.File("src.txt"), content);
    WriteAll(folder.File("dst.txt"), "old and longer content that must go away");

    EXPECT_EQ(CopyFileStreams(folder.File("src.txt"), folder.File("dst.txt")), 1);
    EXPECT_EQ(ReadAll(folder.File("dst.txt")), content);

    // A missing source leaves an existing destination as it was.
    EXPECT_EQ(CopyFileStreams(folder.File("missing.txt"), folder.File("dst.txt")), 0);
    EXPECT_EQ(ReadAll(folder.File("dst.txt")), content);

    // A destination that cannot be written.
    EXPECT_EQ(CopyFileStreams(folder.File("src.txt"), folder.File("no/such/folder/dst.txt")), 0);

    // An empty source gives an empty copy.
    WriteAll(folder.File("empty.txt"), "");
    EXPECT_EQ(CopyFileStreams(folder.File("empty.txt"), folder.File("copy.txt")), 1);
    EXPECT_TRUE(std::filesystem::exists(folder.File("copy.txt")));
    EXPECT_EQ(ReadAll(folder.File("copy.txt")), "");
}

}  // namespace
}  // namespace core
