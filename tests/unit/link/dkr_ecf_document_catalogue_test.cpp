// The DKR/ECF coupon (group 1) and non-fiscal (group 2) commands: code, parameters in order each
// followed by '|', and the reply items into the command's slots.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/dkr_ecf_document_commands.h"
#include "link/printer_command.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Fixture like the readings one, but it keeps one params member that Run refills each time. The
// tests can therefore loop over many indices on one command object.
class DkrEcfDocumentCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer = bench.Add(0, /*dkrEcf=*/true);
        linktest::Link().SetProtocolVariant(1);
        PortParams usb;
        usb.port = 0;
        ASSERT_EQ(linktest::Link().Open(usb), 0);
    }

    // Texts are taken by value and moved into the shared block, replacing whatever the previous
    // run left there.
    int32_t Run(int32_t group, int32_t index, std::vector<std::string> texts, DkrEcfReply& reply) {
        params.text = std::move(texts);
        command.SetGroup(group);
        command.SetIndex(index);
        command.SetParams(&params);
        command.SetReply(&reply);
        return command.ExecuteDkrEcf(0);
    }

    // Returns the last received command's payload as a string: its parameter bytes with their
    // bars. It needs at least one received command, since back() on an empty vector is undefined.
    std::string SentParams() const {
        const auto& p = printer->received.back().payload;
        return {p.begin(), p.end()};
    }

    FakePrinterBench bench;
    std::shared_ptr<fakeprinter::FakePrinter> printer;
    PrinterCommand command{bench.link};
    DkrEcfParams params;
};

// Every command of both groups: its code and how many of the block's texts it sends.
TEST_F(DkrEcfDocumentCatalogueTest, EachIndexSendsItsCodeAndItsParameterCount) {
    struct Case {
        int32_t group;
        int32_t index;
        const char* code;
        size_t paramCount;
    };
    // Each entry gives group, index, code and how many texts are sent. For example, 1/14 sends 21
    // texts under "9D", and both 2/2 and 2/13 send one text under "09".
    const Case cases[] = {
        {1, 1, "01", 3},  {1, 2, "02", 9},  {1, 3, "03", 1},   {1, 4, "04", 5},   {1, 5, "05", 3},
        {1, 6, "07", 1},  {1, 7, "1B", 4},  {1, 8, "1C", 2},   {1, 9, "1D", 3},   {1, 10, "1E", 1},
        {1, 11, "1F", 0}, {1, 12, "97", 2}, {1, 13, "9C", 10}, {1, 14, "9D", 21}, {2, 1, "08", 7},
        {2, 2, "09", 1},  {2, 3, "0A", 1},  {2, 4, "0C", 1},   {2, 5, "0D", 4},   {2, 6, "0E", 0},
        {2, 7, "0F", 0},  {2, 8, "10", 3},  {2, 9, "11", 2},   {2, 10, "12", 2},  {2, 11, "13", 5},
        {2, 12, "17", 3}, {2, 13, "09", 1},
    };
    // Thirty one-letter texts (a to z, then a to d), more than the largest count of 21, so no
    // command runs short.
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    for (const Case& c : cases) {
        DkrEcfReply reply;
        EXPECT_EQ(Run(c.group, c.index, many, reply), 0) << c.code;
        ASSERT_FALSE(printer->received.empty());
        const ReceivedCommand& got = printer->received.back();
        EXPECT_EQ(got.code, c.code) << c.group << "/" << c.index;
        EXPECT_EQ(got.extension, "00") << c.code;
        std::string expected;
        // The expectation is the first paramCount texts, each followed by '|'. A count of 0
        // expects an empty payload.
        for (size_t i = 0; i < c.paramCount; ++i) expected += many[i] + "|";
        EXPECT_EQ(SentParams(), expected) << c.group << "/" << c.index;
    }
}

TEST_F(DkrEcfDocumentCatalogueTest, OpenCouponSendsTheThreeTextsEachFollowedByBar) {
    DkrEcfReply reply;
    EXPECT_EQ(Run(1, catalogue::kDkrEcfCouponOpen, {"A", "B", "C"}, reply), 0);
    EXPECT_EQ(SentParams(), "A|B|C|");
}

TEST_F(DkrEcfDocumentCatalogueTest, CancelDocumentSendsNoParameter) {
    DkrEcfReply reply;
    EXPECT_EQ(Run(1, catalogue::kDkrEcfCouponCancelDocument, {"x", "y"}, reply), 0);
    EXPECT_EQ(printer->received.back().code, "1F");
    EXPECT_TRUE(printer->received.back().payload.empty());
}

TEST_F(DkrEcfDocumentCatalogueTest, ReplyItemsGoIntoTheSlotsCutToTheirWidths) {
    // Close: 10, 16, 15, 41, 41, 261 and the rest.
    printer->script = [](const ReceivedCommand&) {
        // The reply items go into close's slots of widths 10, 16, 15, 41, 41 and 261, and
        // everything after the sixth item fills the seventh slot.
        return Answer::Dkr({}, "123456789012345|COO|x|y|z|m|REST|");
    };
    DkrEcfReply reply;
    EXPECT_EQ(Run(1, catalogue::kDkrEcfCouponClose, {"0", "1", "msg"}, reply), 0);
    ASSERT_EQ(reply.slots.size(), 7u);
    EXPECT_EQ(reply.slots[0], "123456789") << "a 10-wide slot keeps nine characters";
    EXPECT_EQ(reply.slots[1], "COO");
    EXPECT_EQ(reply.slots[6], "REST");
}

TEST_F(DkrEcfDocumentCatalogueTest, ReplyOfNineFieldsLeavesTheSlotsAndFillsTheWords) {
    // A reply with status bytes and no data has only the nine fixed fields. Slots must stay as
    // they were, while raw and the status words are filled from those bytes.
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({2, 4, 0, 0, 0x80}); };
    DkrEcfReply reply;
    reply.slots = {"kept"};
    EXPECT_EQ(Run(1, catalogue::kDkrEcfCouponCancelItem, {"1"}, reply), 0);
    EXPECT_EQ(reply.slots, std::vector<std::string>{"kept"});
    EXPECT_EQ(reply.raw[0], 2);
    EXPECT_EQ(reply.fiscalStatus, 0xC000);
    EXPECT_EQ(reply.returnCode, 0xFFFF);
}

TEST_F(DkrEcfDocumentCatalogueTest, CountedBytesGoOutRawWithOneBarBehind) {
    // An 11-byte block with NULs, a 0x03 and a 0xFF, built with an explicit length. It must be
    // sent byte for byte followed by a single '|'.
    const std::string block("\x1B\x40\xB1\x03\x00\x01\x02\x03\x00\xFFz", 11);
    DkrEcfReply reply;
    EXPECT_EQ(Run(2, catalogue::kDkrEcfPrintCountedBytes, {block}, reply), 0);
    EXPECT_EQ(printer->received.back().code, "09");
    EXPECT_EQ(SentParams(), block + "|");
}

// Group 1 index 15, group 2 index 14 and index 0 have no entry. Each run returns 0 and writes
// nothing to the port.
TEST_F(DkrEcfDocumentCatalogueTest, UnlistedIndicesSendNothingAndGiveZero) {
    const size_t before = printer->writes.size();
    DkrEcfReply reply;
    EXPECT_EQ(Run(1, 15, {}, reply), 0);
    EXPECT_EQ(Run(2, 14, {}, reply), 0);
    EXPECT_EQ(Run(1, 0, {}, reply), 0);
    EXPECT_EQ(printer->writes.size(), before);
}

}  // namespace
}  // namespace printerlink
