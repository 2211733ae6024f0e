// The native report group: what each index sends for a variant and a block, and how the report
// replies (lines, parts and the more-data flag) land in the reply block.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"
#include "link/printer_link.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;
using fakeprinter::RequestCase;

// Run fixes the group to the report group, so each case names only an index.
class ReportCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    int32_t Run(int32_t index, const CommandParams* params, CommandReply* reply) {
        return NativeCatalogueTest::Run(catalogue::kNativeReportGroup, index, params, reply);
    }
};

class ReportRequestTest : public ReportCatalogueTest,
                          public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ReportRequestTest, SendsCodeExtensionAndParametersAsTheVariantSays) {
    const RequestCase& c = GetParam();
    // The aggregate order is variant, then texts.
    CommandParams params{c.variant, c.texts};
    // The journal-part commands read their fields whatever the reply holds: give them a part.
    AnswerWith({"N", "0", ""});
    CommandReply reply;
    // The result is not checked here; the test only looks at what the printer received.
    Run(c.index, c.withBlock ? &params : nullptr, &reply);
    const ReceivedCommand& sent = Sent();
    EXPECT_EQ(sent.code, c.code);
    // An empty extension string marks the rows where the code goes out without an extension field.
    if (*c.extension != '\0') {
        EXPECT_EQ(sent.extension, c.extension);
        EXPECT_EQ(sent.params, c.params);
        return;
    }
    // Without an extension the field after the code is already the first parameter (the fake
    // printer reads that field as an extension, in hexadecimal).
    if (c.params.empty()) {
        // The two bytes are the code alone.
        EXPECT_EQ(sent.payload.size(), 2u);
        return;
    }
    // The fake printer reads the first parameter as the extension, so it is compared against that
    // parameter's bytes written in hexadecimal. The remaining parameters follow after it.
    const std::string& first = c.params[0];
    EXPECT_EQ(sent.extension,
              fakeprinter::HexOf(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
    EXPECT_EQ(sent.params, std::vector<std::string>(c.params.begin() + 1, c.params.end()));
}

// Two date strings, used as the limits of the memory and detail reports.
const std::vector<std::string> kLimits = {"01012026", "31012026"};

// For the X reading, variants 0, 1 and 3 become the extension, variant 2 sends the code alone, and
// no block gives 0000. Z variant 9 falls back to 0000. In the memory report, variant 0 puts the
// numbers after two empty fields, variant 1 puts the dates first, variant 19 moves the limits into
// the number slots, and variants 16 and 22 send only the code.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ReportRequestTest,
    ::testing::Values(
        RequestCase{"ReadingXVariant0", 1, true, 0, {}, "0802", "0000", {}},
        RequestCase{"ReadingXVariant1", 1, true, 1, {}, "0802", "0001", {}},
        RequestCase{"ReadingXVariant3", 1, true, 3, {}, "0802", "0003", {}},
        RequestCase{"ReadingXVariant2IsTheCodeAlone", 1, true, 2, {}, "0802", "", {}},
        RequestCase{"ReadingXWithoutBlock", 1, false, 0, {}, "0802", "0000", {}},
        RequestCase{"ReductionZVariant5",
                    2,
                    true,
                    5,
                    {"14122026", "235900"},
                    "0801",
                    "0005",
                    {"14122026", "235900"}},
        RequestCase{"ReductionZVariant9Is0000", 2, true, 9, {"", ""}, "0801", "0000", {"", ""}},
        RequestCase{"ReductionZWithoutBlock", 2, false, 0, {}, "0801", "", {}},
        RequestCase{"MemoryReportVariant0NumbersFirst",
                    3,
                    true,
                    0,
                    {"0001", "0002"},
                    "0910",
                    "0001",
                    {"", "", "0001", "0002"}},
        RequestCase{"MemoryReportVariant1DatesFirst",
                    3,
                    true,
                    1,
                    kLimits,
                    "0910",
                    "0000",
                    {kLimits[0], kLimits[1], "", ""}},
        RequestCase{"MemoryReportVariant15",
                    3,
                    true,
                    15,
                    kLimits,
                    "0910",
                    "001C",
                    {kLimits[0], kLimits[1], "", ""}},
        RequestCase{"MemoryReportVariant19",
                    3,
                    true,
                    19,
                    kLimits,
                    "0910",
                    "001F",
                    {"", "", kLimits[0], kLimits[1]}},
        RequestCase{"MemoryReportVariant16IsTheCodeAlone", 3, true, 16, kLimits, "0910", "", {}},
        RequestCase{"MemoryReportVariant22IsTheCodeAlone", 3, true, 22, kLimits, "0910", "", {}},
        RequestCase{"RawMemoryVariant2", 4, true, 2, {"0001"}, "0911", "0002", {"0001"}},
        RequestCase{"RawMemoryVariant3HasNoExtension", 4, true, 3, {"0001"}, "0911", "", {"0001"}},
        RequestCase{"DetailMemoryVariant11", 5, true, 11, kLimits, "0940", "0012", kLimits},
        RequestCase{"DetailMemoryVariant4HasNoExtension", 5, true, 4, kLimits, "0940", "", kLimits},
        RequestCase{"DetailByDateVariant8", 6, true, 8, kLimits, "0942", "0031", kLimits},
        RequestCase{"DetailByDateVariant12", 6, true, 12, kLimits, "0942", "0023", kLimits},
        RequestCase{"DayOpening", 7, true, 3, {}, "0805", "0000", {}},
        RequestCase{"DayOpeningWithoutBlock", 7, false, 0, {}, "0805", "", {}},
        RequestCase{"DetailByCrzVariant10", 8, true, 10, {"1", "2"}, "0943", "0011", {"1", "2"}},
        RequestCase{
            "DetailByCrzVariant2HasNoExtension", 8, true, 2, {"1", "2"}, "0943", "", {"1", "2"}},
        RequestCase{
            "TaggedDetailVariant3", 9, true, 3, {"a", "b", "c"}, "0941", "0003", {"a", "b", "c"}},
        RequestCase{"AutoReductionZOn", 10, true, 1, {}, "0803", "0001", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Indices 0 and 11 fall outside the report group's builders. Both give 0 and send nothing.
TEST_F(ReportCatalogueTest, UnknownIndexSendsNothing) {
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(11, &params, &reply), 0);
    EXPECT_EQ(Run(0, &params, &reply), 0);
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(ReportCatalogueTest, ReadingXGathersItsLinesAndTheMoreFlag) {
    // Field 6, "00042", fills the four-character slot 0, and "S" sets the flag. Each later field
    // becomes a line ending in '\n', which is where the 511 comes from for the 600-character
    // field.
    AnswerWith({"00042", "S", "LEITURA X", std::string(600, 'a'), "fim"});
    CommandParams params;
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeReadingX, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 2u);
    EXPECT_EQ(reply.slots[0], "0004");  // the slot holds four characters
    // Each field is read in at most 511 characters.
    EXPECT_EQ(reply.slots[1], "LEITURA X\n" + std::string(511, 'a') + "\nfim\n");
    EXPECT_EQ(reply.flag, 1);
}

TEST_F(ReportCatalogueTest, ReadingXDropsTheLinesThatNoLongerFit) {
    // Only the USB printer's replies are long enough to overflow the reading's text area.
    auto usb = bench.Add(0);
    (void)linktest::Link().Close();
    PortParams port;
    port.port = 0;
    ASSERT_EQ(linktest::Link().Open(port), 0);
    std::vector<std::string> fields = {"1", "N"};
    for (int i = 0; i < 30; ++i)
        fields.push_back(std::string(500, static_cast<char>('a' + i % 26)));
    // The lambda keeps its own copy of the thirty 500-character fields.
    usb->script = [fields](const ReceivedCommand&) { return Answer::Native(0, fields); };
    CommandParams params;
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeReadingX, &params, &reply), 0);
    // 20 lines of 501 characters fill 10,020 of the area's 10,239; the 21st would overflow.
    EXPECT_EQ(reply.slots[1].size(), 20u * 501u);
    // "N" clears the flag even though lines were dropped.
    EXPECT_EQ(reply.flag, 0);
}

TEST_F(ReportCatalogueTest, MemoryReportLinesEndWithTheFlagField) {
    // The last field is the flag ("N" gives 0), and every field before it becomes a line.
    AnswerWith({"LEITURA DA MEMORIA FISCAL", "linha 2", "N"});
    CommandParams params{1, kLimits};
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeFiscalMemoryReport, &params, &reply), 0);
    EXPECT_EQ(reply.slots[0], "LEITURA DA MEMORIA FISCAL\nlinha 2\n");
    EXPECT_EQ(reply.flag, 0);
}

// For variants 8, 10, 18 and 20, the second line is padded with spaces on both sides and followed
// by one blank line, while the first line is left as it is. "S" sets the flag.
TEST_F(ReportCatalogueTest, SimplifiedMemoryReportCentresItsTitleOnce) {
    AnswerWith({"LEITURA X", "SIMPLIFICADA", "resto", "S"});
    for (int32_t variant : {8, 10, 18, 20}) {
        SCOPED_TRACE(variant);
        CommandParams params{variant, kLimits};
        CommandReply reply;
        ASSERT_EQ(Run(catalogue::kNativeFiscalMemoryReport, &params, &reply), 0);
        EXPECT_EQ(reply.slots[0],
                  "LEITURA X\n                     SIMPLIFICADA                       \n\nresto\n");
        EXPECT_EQ(reply.flag, 1);
    }
    // Any other variant keeps the printer's lines as they are.
    CommandParams params{9, kLimits};
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeFiscalMemoryReport, &params, &reply), 0);
    EXPECT_EQ(reply.slots[0], "LEITURA X\nSIMPLIFICADA\nresto\n");
}

TEST_F(ReportCatalogueTest, JournalPartReadsFlagNumberAndText) {
    struct Case {
        std::vector<std::string> fields;
        int32_t flag;
        std::string number;
        std::string text;
    };
    // The number slot keeps only the low 16 bits: 70000 - 65536 = 4464, written as "4464".
    const Case cases[] = {
        {{"S", "12", "parte"}, 1, "12", "parte"},
        {{"N", "70000", "fim"}, 0, "4464", "fim"},  // only the low 16 bits count
    };
    for (int32_t index :
         {catalogue::kNativeDetailMemoryReport, catalogue::kNativeDetailMemoryByDate,
          catalogue::kNativeDetailMemoryByCrz, catalogue::kNativeTaggedDetailMemory}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(index) + " " + c.fields[0]);
            AnswerWith(c.fields);
            CommandParams params;
            CommandReply reply;
            // The flag is preset to the opposite of the expected value, so each case can show that
            // the run writes it.
            reply.flag = 1 - c.flag;
            ASSERT_EQ(Run(index, &params, &reply), 0);
            EXPECT_EQ(reply.flag, c.flag);
            EXPECT_EQ(reply.slots[0], c.number);
            EXPECT_EQ(reply.slots[1], c.text);
        }
    }
}

TEST_F(ReportCatalogueTest, JournalPartWithoutItsFieldsIsAFailure) {
    // A reply carrying only the code 0x0101 and no fields makes the run fail. The flag is still
    // cleared, and the code still reaches the reply block.
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0x0101); };
    CommandParams params;
    CommandReply reply;
    reply.flag = 1;
    EXPECT_NE(Run(catalogue::kNativeDetailMemoryReport, &params, &reply), 0);
    EXPECT_EQ(reply.flag, 0);
    EXPECT_EQ(reply.returnCode, 0x0101);
}

TEST_F(ReportCatalogueTest, RawFiscalMemoryPlacesItsFieldsByVariant) {
    // Variant 0 swaps fields 7 and 8 into slots 2 and 1, and the others keep their order.
    AnswerWith({"3", "7", "123456", "9", "dados"});
    CommandParams record{0, {"0001"}};
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeRawFiscalMemory, &record, &reply), 0);
    EXPECT_EQ(reply.slots, (std::vector<std::string>{"3", "123456", "7", "9", "dados"}));

    // Variant 2 puts fields 6 and 7 into slots 3 and 4.
    AnswerWith({"512", "bloco"});
    CommandParams block{2, {"0001"}};
    CommandReply blockReply;
    ASSERT_EQ(Run(catalogue::kNativeRawFiscalMemory, &block, &blockReply), 0);
    EXPECT_EQ(blockReply.slots[3], "512");
    EXPECT_EQ(blockReply.slots[4], "bloco");

    AnswerWith({"x", "y"});
    // Variant 1 with an empty text leaves five empty slots and ignores the fields the printer
    // sent.
    CommandParams end{1, {""}};
    CommandReply endReply;
    ASSERT_EQ(Run(catalogue::kNativeRawFiscalMemory, &end, &endReply), 0);
    EXPECT_EQ(endReply.slots, std::vector<std::string>(5));
}

TEST_F(ReportCatalogueTest, RawFiscalMemoryNumberInTheWrongFormIsAFailure) {
    // Field 8 must be decimal, and "12a456" is not, so the run fails.
    AnswerWith({"3", "7", "12a456", "9", "dados"});
    CommandParams record{0, {"0001"}};
    CommandReply reply;
    EXPECT_NE(Run(catalogue::kNativeRawFiscalMemory, &record, &reply), 0);
}

TEST_F(ReportCatalogueTest, ReductionZKeepsField6) {
    // Field 6, "0012", is copied unchanged into slot 0.
    AnswerWith({"0012"});
    CommandParams params{1, {"14122026", "235900"}};
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeReductionZ, &params, &reply), 0);
    EXPECT_EQ(reply.slots[0], "0012");
}

}  // namespace
}  // namespace printerlink
