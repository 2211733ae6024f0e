// The information queries of group 6, and the few commands of other groups that the queries and
// the call frame send: what goes out for each block, and where each reply field lands.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Answers sets what every later command gets back: a successful reply whose data fields, from
// field 6 on, are the given strings.
class QueryCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    void Answers(std::vector<std::string> data) { AnswerWith(std::move(data)); }
};

// The value lies far outside the variants used in the table, so it can serve as a marker for a
// null parameter block.
constexpr int kNoBlock = -1000;  // the case sends a null parameter block

// One request row. Result is Run's status, and an empty code means the printer must receive
// nothing.
struct RequestCase {
    int32_t group;
    int32_t index;
    int32_t variant;  // kNoBlock: no block
    std::vector<std::string> texts;
    int32_t result;
    // What the printer receives; code empty: nothing is sent.
    std::string code;
    std::string extension;
    std::vector<std::string> params;
};

TEST_F(QueryCatalogueTest, EachCommandGoesOutWithItsExtensionAndParameters) {
    // The variant chooses the extension, but not always in numeric order: for 6/6, variant 1 gives
    // 0000 and variant 0 gives 0001. Without a block, some indices fall back to 0000, some send
    // the code alone, and 6/12, 6/14 and 6/16 refuse with 14. 6/7 without a block still sends one
    // empty field, and 6/33 uses the characters 'T' and 'S' as its variants.
    const RequestCase cases[] = {
        {6, 1, 2, {}, 0, "0542", "0001", {}},
        {6, 1, 0, {}, 0, "0542", "0000", {}},
        {6, 1, kNoBlock, {}, 0, "0542", "0000", {}},
        {6, 2, 2, {}, 0, "0507", "0001", {}},
        {6, 3, 1, {}, 0, "080A", "0000", {}},
        {6, 4, 2, {}, 0, "020A", "0001", {}},
        {6, 5, 7, {}, 0, "0502", "0000", {}},
        {6, 6, 1, {}, 0, "0402", "0000", {}},
        {6, 6, 0, {}, 0, "0402", "0001", {}},
        {6, 7, 1, {"ANA"}, 0, "0550", "0001", {"ANA"}},
        {6, 7, kNoBlock, {}, 0, "0550", "0000", {""}},  // "0000" and one empty field
        {6, 8, 0, {"X"}, 0, "050D", "0000", {"X"}},
        {6, 8, kNoBlock, {}, 0, "050D", "0000", {}},
        {6, 9, 0, {}, 0, "0585", "0000", {}},
        {6, 10, kNoBlock, {}, 0, "0581", "", {}},  // the code alone
        {6, 12, kNoBlock, {}, 14, "", "", {}},     // refused without a block
        {6, 13, 3, {}, 0, "0901", "0002", {}},
        {6, 14, 1, {"5"}, 0, "0902", "0000", {"5"}},
        {6, 14, 2, {"5"}, 0, "0902", "0001", {"5"}},
        {6, 14, 3, {"5"}, 0, "0902", "0002", {"5"}},
        {6, 14, kNoBlock, {}, 14, "", "", {}},
        {6, 15, 2, {}, 0, "0906", "0001", {}},
        {6, 15, 1, {}, 0, "0906", "0000", {}},
        {6, 16, 0, {}, 0, "0907", "0000", {}},
        {6, 16, kNoBlock, {}, 14, "", "", {}},
        {6, 19, 0, {}, 0, "0903", "0000", {}},
        {6, 20, 0, {"003"}, 0, "0904", "0000", {"003"}},
        {6, 21, 3, {"7"}, 0, "0220", "0002", {"7"}},
        {6, 24, 0, {}, 0, "090B", "0000", {}},
        {6, 26, 0, {}, 0, "0908", "0000", {}},
        {6, 27, kNoBlock, {}, 0, "0755", "", {}},
        {6, 28, kNoBlock, {}, 0, "0511", "0000", {}},
        {6, 30, 1, {}, 0, "0221", "0001", {}},
        {6, 30, 2, {}, 0, "0221", "", {}},  // no extension field
        {6, 32, 1, {}, 0, "090C", "0000", {}},
        {6, 33, 'T', {"0042"}, 0, "090D", "0000", {"0042"}},
        {6, 33, 'S', {"0042"}, 0, "090D", "0001", {"0042"}},
        {6, 33, kNoBlock, {}, 0, "090D", "", {}},
        {6, 36, kNoBlock, {}, 0, "0513", "", {}},
        {6, 37, 0, {}, 0, "0230", "0000", {}},
        {6, 38, 0, {"3500"}, 0, "0921", "0000", {"3500"}},
        {6, 39, 0, {}, 0, "0586", "0000", {}},
        {6, 40, kNoBlock, {}, 0, "0804", "0000", {}},
        {1, 19, 0, {}, 0, "0A0A", "0000", {}},
        {1, 19, kNoBlock, {}, 0, "0A0A", "", {}},
        {2, 19, 0, {}, 0, "0E0B", "0000", {}},
        {3, 10, 1, {}, 0, "0803", "0001", {}},
        {3, 10, 0, {}, 0, "0803", "0000", {}},
        {3, 10, 2, {}, 0, "0803", "", {}},
        {7, 10, 1, {"36"}, 0, "0750", "0001", {"36"}},
        {7, 10, 0, {"30"}, 0, "0750", "0000", {"30"}},
    };
    for (const RequestCase& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with its group, index and variant.
        // Clearing received lets each case assert on exactly one send.
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.index) + " variant " +
                     std::to_string(c.variant));
        printer->received.clear();
        CommandParams params;
        params.variant = c.variant;
        params.text = c.texts;
        CommandReply reply;
        // kNoBlock rows pass a null block, so the command builds from its own defaults.
        EXPECT_EQ(Run(c.group, c.index, c.variant == kNoBlock ? nullptr : &params, &reply),
                  c.result);
        if (c.code.empty()) {
            EXPECT_TRUE(printer->received.empty());
            continue;
        }
        ASSERT_EQ(printer->received.size(), 1u);
        EXPECT_EQ(printer->received[0].code, c.code);
        EXPECT_EQ(printer->received[0].extension, c.extension);
        EXPECT_EQ(printer->received[0].params, c.params);
    }
}

// A configuration command without a block goes out as an empty request, with no field at all.
TEST_F(QueryCatalogueTest, LineSpacingWithoutBlockSendsAnEmptyRequest) {
    // With a block, 7/10 sends an extension and the text. Without one, the payload is empty, with
    // no extension and no field.
    CommandReply reply;
    EXPECT_EQ(Run(7, 10, nullptr, &reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_TRUE(printer->received[0].payload.empty());
}

// Data holds the reply fields from field 6 on. Slots and flag are the values the reply block must
// end with.
struct ReplyCase {
    const char* name;
    int32_t index;
    int32_t variant;
    std::vector<std::string> data;  // fields 6, 7, ...
    std::vector<std::string> slots;
    int32_t flag;
};

TEST_F(QueryCatalogueTest, ReplyFieldsLandInTheirSlotsCutToTheirWidths) {
    const std::string long40(40, 'x');
    // Cutting examples: "00003" becomes "000", and nine counter characters keep seven. In the
    // journal flags S becomes "1" and N becomes "0". Item information drops its ninth field.
    // Statistics put fields 15 and 16 into slots 8 and 9 and field 14 into slot 14, with the rest
    // empty. The command log keeps 270 characters plus its length as text. Firmware transfer swaps
    // fields 6 and 7, and S/N answers set only the flag.
    const ReplyCase cases[] = {
        {"tax rates: records of three",
         1,
         1,
         {"Ta", "1800", "123", "Sb", "0500", "9"},
         {"Ta", "1800", "123", "Sb", "0500", "9"},
         0},
        {"clock", 5, 0, {"09032026", "143000"}, {"09032026", "143000"}, 0},
        {"decimal places cut to three", 9, 0, {"00003", "2"}, {"000", "2"}, 0},
        {"journal data flags",
         3,
         0,
         {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "S", "N", "S"},
         {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "1", "0", "1"},
         0},
        {"counters: eight characters less one", 16, 0, {"123456789", "2"}, {"1234567", "2"}, 0},
        {"last document",
         26,
         0,
         {"01", "09032026", "143000", "12345"},
         {"01", "09032026", "143000", "12345"},
         0},
        {"item information leaves out the last field",
         20,
         0,
         {"ITEM", "2", "UN", "4", "T1", "6", "7", "8", "end"},
         {"ITEM", "2", "UN", "4", "T1", "6", "7", "8"},
         0},
        {"payment entry",
         14,
         1,
         {"DINHEIRO", "100", "200", "1"},
         {"DINHEIRO", "100", "200", "1"},
         0},
        {"report entry fills two slots", 14, 3, {"RG", "4", "extra"}, {"RG", "4"}, 0},
        {"statistics: field 14 after 15..20",
         24,
         0,
         {"1", "2", "3", "4", "5", "6", "7", "8", "F14", "F15", "F16"},
         {"1", "2", "3", "4", "5", "6", "7", "8", "F15", "F16", "", "", "", "", "F14", "", ""},
         0},
        {"command log length", 37, 0, {std::string(300, 'L')}, {std::string(270, 'L'), "270"}, 0},
        {"firmware transfer, seven fields", 21, 1, {"six", "seven"}, {"seven", "six"}, 0},
        {"paper cut on", 27, 0, {"S"}, {}, 1},
        {"daylight saving off", 28, 0, {"N"}, {}, 0},
        {"automatic Z on", 40, 0, {"S"}, {}, 1},
        {"rounding and manufacturing", 39, 0, {"TX", "S"}, {"T", "S"}, 0},
        {"daily gross sale", 32, 1, {long40, "2", "3"}, {std::string(14, 'x'), "2", "3"}, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the printer's script, so no answer carries over from the previous
        // row.
        Answers(c.data);
        CommandParams params;
        params.variant = c.variant;
        // Every case gets the text "1", because some indices, such as 14, refuse to run without a
        // block.
        params.text = {"1"};
        CommandReply reply;
        ASSERT_EQ(Run(6, c.index, &params, &reply), 0);
        EXPECT_EQ(reply.slots, c.slots);
        EXPECT_EQ(reply.flag, c.flag);
    }
}

TEST_F(QueryCatalogueTest, CouponStatusReadsElevenFields) {
    Answers({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    CommandParams params;
    CommandReply reply;
    ASSERT_EQ(Run(1, catalogue::kNativeCouponStatus, &params, &reply), 0);
    EXPECT_EQ(reply.slots,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

// A reply that stops early leaves the later slots as the operation put them.
TEST_F(QueryCatalogueTest, ShortReplyLeavesTheLaterSlotsAlone) {
    // Only field 6 comes back, so only slot 0 is overwritten and the two "keep" slots survive.
    Answers({"0001"});
    CommandParams params;
    CommandReply reply;
    reply.slots = {"keep", "keep", "keep"};
    ASSERT_EQ(Run(6, catalogue::kNativeCounters, &params, &reply), 0);
    EXPECT_EQ(reply.slots, (std::vector<std::string>{"0001", "keep", "keep"}));
}

}  // namespace
}  // namespace printerlink
