// The configuration commands of groups 7 and 9: what goes out for each block, and the few replies
// that carry data.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Fixture with no members of its own; the tests reach the fake printer and `Run` through the base
// class.
class ConfigurationCatalogueTest : public fakeprinter::NativeCatalogueTest {};

// Sentinel variant: when a row carries it, the loop passes nullptr instead of `&params`, so the
// command sees no parameter block at all.
constexpr int kNoBlock = -1000;  // the case sends a null parameter block
// Marker for `code`: exactly one request must go out and its payload must be empty; code,
// extension and params are not compared for such rows.
constexpr const char* kEmptyRequest = "-";

// One row of the table: the command is chosen by `group`/`index`, fed `variant` and `texts`, and
// must return `result` and send what the last three fields describe.
struct RequestCase {
    int32_t group;
    int32_t index;
    int32_t variant;  // kNoBlock: no block
    std::vector<std::string> texts;
    // Value `Run` must return: 0 on success; rows that reject a missing block expect 1 or 14 and
    // send nothing.
    int32_t result;
    // What the printer receives; code empty: nothing is sent; kEmptyRequest: a request without
    // any field.
    std::string code;
    // Expected extension field of the sent command. The variant is mapped onto it per command,
    // e.g. 7/4 turns variant 3 into "0002", 4 into "0003" and 9 into "0000", and 7/20 turns 7 into
    // "0002".
    std::string extension;
    // Expected parameter fields. Usually these equal `texts`, but 7/29 sends only the second text.
    std::vector<std::string> params;
};

TEST_F(ConfigurationCatalogueTest, EachCommandGoesOutWithItsExtensionAndParameters) {
    // Rows with an empty `code` and a nonzero result show the command refusing a null block before
    // anything is written. 7/24 and 7/25 instead send their command with extension "0000" even
    // without a block.
    const RequestCase cases[] = {
        {7, 1, 2, {"0500"}, 0, "0540", "0001", {"0500"}},
        {7, 1, 1, {"1800"}, 0, "0540", "0000", {"1800"}},
        {7, 1, kNoBlock, {}, 0, kEmptyRequest, "", {}},
        {7, 2, 3, {"03", "CARTAO"}, 0, "050C", "0001", {"03", "CARTAO"}},  // only bit 0 counts
        {7, 2, 2, {"03", "CARTAO"}, 0, "050C", "0000", {"03", "CARTAO"}},
        {7, 3, 0, {"VENDAS"}, 0, "0570", "0000", {"VENDAS"}},
        {7, 4, 3, {"SANGRIA"}, 0, "0572", "0002", {"SANGRIA"}},
        {7, 4, 4, {"X"}, 0, "0572", "0003", {"X"}},
        {7, 4, 9, {"X"}, 0, "0572", "0000", {"X"}},
        {7, 4, kNoBlock, {}, 1, "", "", {}},
        {7, 5, 0, {"14122026", "120000"}, 0, "0501", "0000", {"14122026", "120000"}},
        {7, 5, 5, {"14122026", "120000"}, 0, "0501", "0001", {"14122026", "120000"}},
        {7, 6, 0, {"R$"}, 0, "0580", "0000", {"R$"}},
        {7, 6, kNoBlock, {}, 14, "", "", {}},
        {7, 7, 0, {}, 0, "0511", "0000", {}},
        {7, 7, kNoBlock, {}, 14, "", "", {}},
        {7, 8, 0, {}, 0, "0510", "0000", {}},
        {7, 8, kNoBlock, {}, 0, kEmptyRequest, "", {}},
        {7, 9, 0, {"5"}, 0, "0752", "0000", {"5"}},
        {7,
         11,
         0,
         {"1", "2", "3", "4", "5", "6"},
         0,
         "0503",
         "0000",
         {"1", "2", "3", "4", "5", "6"}},
        {7,
         12,
         0,
         {"a", "b", "c", "d", "e", "f", "g"},
         0,
         "0504",
         "0000",
         {"a", "b", "c", "d", "e", "f", "g"}},
        {7, 14, 0, {"03"}, 0, "0541", "0000", {"03"}},
        {7, 15, 0, {"02"}, 0, "0574", "0000", {"02"}},
        {7, 16, 0, {"04"}, 0, "050E", "0000", {"04"}},
        {7, 17, 0, {"05"}, 0, "0576", "0000", {"05"}},
        {7, 17, kNoBlock, {}, 0, kEmptyRequest, "", {}},
        {7, 18, 1, {}, 0, "0512", "0001", {}},
        {7, 18, 2, {}, 0, "0512", "0000", {}},
        {7, 19, 0, {}, 0, "0754", "0000", {}},
        {7, 19, 1, {}, 0, "0754", "0001", {}},
        {7, 20, 0, {}, 0, "000A", "0000", {}},
        {7, 20, 4, {}, 0, "000A", "0004", {}},
        {7, 20, 7, {}, 0, "000A", "0002", {}},
        {7, 21, 5, {}, 0, "0591", "0005", {}},
        {7, 21, 2, {}, 0, "0591", "0000", {}},
        {7, 22, kNoBlock, {}, 14, "", "", {}},
        {7, 23, 0, {"KEY"}, 0, "0525", "0000", {"KEY"}},
        {7, 23, kNoBlock, {}, 14, "", "", {}},
        {7, 24, 0, {}, 0, "0412", "0000", {}},
        {7, 24, kNoBlock, {}, 0, "0412", "0000", {}},
        {7, 25, kNoBlock, {}, 0, "0505", "0000", {}},
        {7, 26, 0, {"X"}, 0, "0506", "0000", {"X"}},
        {7, 27, 0, {"123"}, 0, "050A", "0000", {"123"}},
        {7, 28, 0, {"3", "2"}, 0, "0508", "0000", {"3", "2"}},
        {7, 29, 0, {"T", "S"}, 0, "0509", "0000", {"S"}},  // the second text alone
        {7, 29, 1, {"A", "N"}, 0, "0509", "0001", {"N"}},
        {7, 30, 0, {}, 0, "", "", {}},  // no such command: nothing, result 0
        {9, 1, 0, {}, 0, "0210", "0000", {}},
        {9, 1, kNoBlock, {}, 14, "", "", {}},
        {9, 2, 0, {}, 1, "", "", {}},
    };
    // Each row runs against the same fixture, so every iteration starts by forgetting the previous
    // row's traffic.
    for (const RequestCase& c : cases) {
        // Labels failures as group/index plus variant, e.g. "7/4 variant 3", since several rows
        // share one group and index.
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.index) + " variant " +
                     std::to_string(c.variant));
        // Without this clear the size check below would also count requests left over from earlier
        // rows.
        printer->received.clear();
        CommandParams params;
        params.variant = c.variant;
        params.text = c.texts;
        CommandReply reply;
        // The params object is filled even for kNoBlock rows but is not passed then, so the
        // command cannot read the sentinel as a variant.
        EXPECT_EQ(Run(c.group, c.index, c.variant == kNoBlock ? nullptr : &params, &reply),
                  c.result);
        // An empty code means no request at all, whatever the result was; there is nothing further
        // to compare.
        if (c.code.empty()) {
            EXPECT_TRUE(printer->received.empty());
            continue;
        }
        // ASSERT rather than EXPECT: indexing `received[0]` below needs at least one request.
        ASSERT_EQ(printer->received.size(), 1u);
        if (c.code == kEmptyRequest) {
            EXPECT_TRUE(printer->received[0].payload.empty());
            continue;
        }
        EXPECT_EQ(printer->received[0].code, c.code);
        EXPECT_EQ(printer->received[0].extension, c.extension);
        EXPECT_EQ(printer->received[0].params, c.params);
    }
}

// The signing key and the logo bitmap travel as bytes: two hexadecimal digits each.
TEST_F(ConfigurationCatalogueTest, KeyAndBitmapGoOutAsBytes) {
    CommandParams key;
    key.text = {"A1B2"};
    CommandReply reply;
    EXPECT_EQ(Run(7, 22, &key, &reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "0521");
    ASSERT_EQ(printer->received[0].params.size(), 1u);
    EXPECT_EQ(printer->received[0].params[0], std::string("\xA1\xB2"));

    printer->received.clear();
    CommandParams logo;
    // The count "4" is half the six hex digits, so only "FF00" is converted; "AA" is dropped and
    // the text "LOGO" follows as the second field.
    logo.text = {"FF00AA", "4", "LOGO"};  // the count takes the first two bytes only
    EXPECT_EQ(Run(7, 13, &logo, &reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "0520");
    EXPECT_EQ(printer->received[0].params,
              (std::vector<std::string>{std::string("\xFF\x00", 2), "LOGO"}));
}

// A bitmap with a character that is no hexadecimal digit would shift the text into its place:
// nothing goes out.
TEST_F(ConfigurationCatalogueTest, BitmapWithANonHexDigitSendsNothing) {
    CommandParams logo;
    logo.text = {"FG", "2", "LOGO"};
    CommandReply reply;
    // Only a nonzero result is required here; the empty `received` is what proves the conversion
    // failed before sending.
    EXPECT_NE(Run(7, 13, &logo, &reply), 0);
    EXPECT_TRUE(printer->received.empty());
}

// Replies of group 7 commands: the printer's data fields are copied, sometimes cut, into
// `reply.slots`, or turned into `reply.flag`.
TEST_F(ConfigurationCatalogueTest, RepliesLandInTheirSlots) {
    // `data` is what the printer answers, `slots` what must land in the reply and `flag` the
    // expected flag value.
    struct ReplyCase {
        int32_t index;
        std::vector<std::string> data;
        std::vector<std::string> slots;
        int32_t flag;
    };
    // For 7/7, "S" gives flag 1 and "N" flag 0, with no slots. For 7/22 the 40 'a's are cut to 32
    // and the 30 'b's to 20. For 7/25 12 'd's become 10 and 10 'e's become 8; the other fields are
    // copied as they are.
    const ReplyCase cases[] = {
        {1, {"03"}, {"03"}, 0},
        {4, {"05"}, {"05"}, 0},
        {7, {"S"}, {}, 1},
        {7, {"N"}, {}, 0},
        {22,
         {std::string(40, 'a'), std::string(30, 'b'), "c", "d", "rest"},
         {std::string(32, 'a'), std::string(20, 'b'), "c", "d", "rest"},
         0},
        {25,
         {"1", "2", "3", std::string(12, 'd'), std::string(10, 'e'), "f"},
         {"1", "2", "3", std::string(10, 'd'), std::string(8, 'e'), "f"},
         0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.index);
        // Every request is answered with native return code 0 and this row's data. `c` is captured
        // by reference; the script is replaced on the next iteration, before `c` goes out of
        // scope.
        printer->script = [&c](const ReceivedCommand&) { return Answer::Native(0, c.data); };
        CommandParams params;
        // The same two texts serve every row, so commands that need parameters have them; the
        // texts do not affect the reply checked here.
        params.text = {"A1", "x"};
        CommandReply reply;
        EXPECT_EQ(Run(7, c.index, &params, &reply), 0);
        EXPECT_EQ(reply.slots, c.slots);
        EXPECT_EQ(reply.flag, c.flag);
    }
}

}  // namespace
}  // namespace printerlink
