// The DKR/ECF groups of readings (3), configuration (5), printer control (6) and data (8): the
// request each index sends, and how block commands and the two odd data commands read replies.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Fixture that adds a DKR/ECF fake printer on port 0, selects protocol variant 1 and opens the
// link on that port before each test. Run then drives one PrinterCommand through group, index,
// params and reply before executing it.
class DkrEcfCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer = bench.Add(0, /*dkrEcf=*/true);
        linktest::Link().SetProtocolVariant(1);
        PortParams usb;
        usb.port = 0;
        // ASSERT in SetUp stops the test when the port cannot be opened, so no case runs against a
        // closed link.
        ASSERT_EQ(linktest::Link().Open(usb), 0);
    }

    // The setters take pointers and keep them for ExecuteDkrEcf. Params may be nullptr, as the
    // block and FF tests pass.
    int32_t Run(int32_t group, int32_t index, const DkrEcfParams* params, DkrEcfReply* reply) {
        command.SetGroup(group);
        command.SetIndex(index);
        command.SetParams(params);
        command.SetReply(reply);
        return command.ExecuteDkrEcf(0);
    }

    FakePrinterBench bench;
    std::shared_ptr<fakeprinter::FakePrinter> printer;
    // Members initialize in declaration order: bench comes first, so bench.link exists when the
    // command is built over it.
    PrinterCommand command{bench.link};
};

// One request case: the group and index to run, the texts placed in the block, and the code,
// extension and parameters the fake must receive.
struct DkrRequestCase {
    const char* name;
    int32_t group;
    int32_t index;
    std::vector<std::string> texts;
    const char* code;
    const char* extension;
    std::vector<std::string> params;
};

// Makes gtest print a failing case by its name only, instead of dumping its vectors.
void PrintTo(const DkrRequestCase& c, std::ostream* os) { *os << c.name; }

class DkrEcfRequestTest : public DkrEcfCatalogueTest,
                          public ::testing::WithParamInterface<DkrRequestCase> {};

// Each builder takes as many texts as its command carries, however many the block holds.
TEST_P(DkrEcfRequestTest, SendsItsCodeAndItsParameters) {
    const DkrRequestCase& c = GetParam();
    DkrEcfParams params;
    params.text = c.texts;
    DkrEcfReply reply;
    // Every command is answered with one empty, final block, so each run ends after a single
    // exchange.
    printer->script = [](const ReceivedCommand&) { return Answer::Block("", true); };
    EXPECT_EQ(Run(c.group, c.index, &params, &reply), 0);
    // Exactly one command per run: builders never split a request or add an enquiry.
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, c.code);
    EXPECT_EQ(printer->received[0].extension, c.extension);
    EXPECT_EQ(printer->received[0].params, c.params);
}

// Every case offers all nine texts. Head(n) is the first n of them, so each expected list shows
// how many texts that builder takes.
const std::vector<std::string> kNine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
const std::vector<std::string> Head(size_t n) { return {kNine.begin(), kNine.begin() + n}; }

// Most cases take a prefix of the nine texts: reductionZ takes 3, cnpj takes 7. query9938 sends
// the fixed "99" and "38" whatever the texts are. leaveMil and leaveMit share code "47" but send 0
// and 6 parameters. Group 6 sends none. blockFF is the only case whose extension is "06" rather
// than "00".
INSTANTIATE_TEST_SUITE_P(
    Groups, DkrEcfRequestTest,
    ::testing::Values(DkrRequestCase{"readingX", 3, 1, kNine, "14", "00", Head(1)},
                      DkrRequestCase{"reductionZ", 3, 2, kNine, "15", "00", Head(3)},
                      DkrRequestCase{"memoryReport", 3, 3, kNine, "16", "00", Head(5)},
                      DkrRequestCase{"transferReport", 3, 4, kNine, "23", "00", Head(1)},
                      DkrRequestCase{"detailReprint", 3, 5, kNine, "64", "00", Head(3)},
                      DkrRequestCase{"query9938", 5, 1, kNine, "1A", "00", {"99", "38"}},
                      DkrRequestCase{"appMessage", 5, 2, kNine, "18", "00", Head(1)},
                      DkrRequestCase{"daylight", 5, 3, kNine, "50", "00", Head(1)},
                      DkrRequestCase{"taxRate", 5, 4, kNine, "51", "00", Head(3)},
                      DkrRequestCase{"enableFin", 5, 5, kNine, "52", "00", Head(6)},
                      DkrRequestCase{"disableFin", 5, 6, kNine, "53", "00", Head(6)},
                      DkrRequestCase{"payment", 5, 7, kNine, "54", "00", Head(3)},
                      DkrRequestCase{"totalizer", 5, 8, kNine, "55", "00", Head(3)},
                      DkrRequestCase{"report", 5, 9, kNine, "56", "00", Head(2)},
                      DkrRequestCase{"publicKey", 5, 10, kNine, "59", "00", Head(2)},
                      DkrRequestCase{"address", 5, 11, kNine, "5A", "00", Head(1)},
                      DkrRequestCase{"store", 5, 12, kNine, "5B", "00", Head(1)},
                      DkrRequestCase{"ecfNumber", 5, 13, kNine, "5C", "00", Head(1)},
                      DkrRequestCase{"userInfo", 5, 14, kNine, "5D", "00", Head(3)},
                      DkrRequestCase{"documents", 5, 15, kNine, "5E", "00", Head(1)},
                      DkrRequestCase{"cnpj", 5, 16, kNine, "5F", "00", Head(7)},
                      DkrRequestCase{"currency", 5, 17, kNine, "62", "00", Head(1)},
                      DkrRequestCase{"clock", 5, 18, kNine, "65", "00", Head(3)},
                      DkrRequestCase{"footer", 5, 19, kNine, "95", "00", Head(3)},
                      DkrRequestCase{"operator", 5, 20, kNine, "9A", "00", Head(1)},
                      DkrRequestCase{"gtCoding", 5, 21, kNine, "9B", "00", Head(1)},
                      DkrRequestCase{"enterMil", 5, 22, kNine, "46", "00", Head(4)},
                      DkrRequestCase{"leaveMil", 5, 23, kNine, "47", "00", {}},
                      DkrRequestCase{"leaveMit", 5, 24, kNine, "47", "00", Head(6)},
                      DkrRequestCase{"drawer", 6, 1, kNine, "06", "00", {}},
                      DkrRequestCase{"cut", 6, 2, kNine, "0B", "00", {}},
                      DkrRequestCase{"interrupt", 6, 3, kNine, "19", "00", {}},
                      DkrRequestCase{"sbImage", 8, 2, kNine, "66", "00", {}},
                      DkrRequestCase{"mfImage", 8, 3, kNine, "67", "00", Head(3)},
                      DkrRequestCase{"mfdImage", 8, 4, kNine, "68", "00", Head(3)},
                      DkrRequestCase{"tdmImage", 8, 5, kNine, "69", "00", Head(3)},
                      DkrRequestCase{"version", 8, 6, kNine, "93", "00", Head(1)},
                      DkrRequestCase{"couponXml", 8, 7, kNine, "96", "00", Head(3)},
                      DkrRequestCase{"blockFF", 8, 8, kNine, "FF", "06", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A download goes on by enquiry: the flag 0 sends no command, and each block's '|' end is dropped.
TEST_F(DkrEcfCatalogueTest, BlockCommandFetchesFollowingBlocksByEnquiry) {
    // The first answer is a block that is not the last, and it is marked accepted.
    printer->script = [](const ReceivedCommand&) {
        return Answer::Block("ABC|", false).Accepted();
    };
    // Queued answers for the enquiries that follow. The last block holds a NUL byte, so it is
    // built with an explicit length of 3 to keep it.
    printer->followingBlocks = {Answer::Block("DE|", false),
                                Answer::Block(std::string("\0F|", 3), true)};
    DkrEcfParams params;
    params.text = {"0", "1", "2"};
    DkrEcfReply reply;
    // This first run, with newCommand at its default, sends the actual command and returns the
    // first block without its trailing '|'.
    ASSERT_EQ(Run(8, catalogue::kDkrEcfFiscalMemoryImage, &params, &reply), 0);
    EXPECT_EQ(reply.data, "ABC");
    EXPECT_EQ(reply.dataLength, 3);
    // 'S' reports more to come because the block was not the last.
    EXPECT_EQ(reply.more, 'S');

    // From here on each run only enquires for the next block instead of sending the command again.
    params.newCommand = 0;
    ASSERT_EQ(Run(8, catalogue::kDkrEcfFiscalMemoryImage, &params, &reply), 0);
    EXPECT_EQ(reply.data, "DE");
    EXPECT_EQ(reply.more, 'S');
    ASSERT_EQ(Run(8, catalogue::kDkrEcfFiscalMemoryImage, &params, &reply), 0);
    // The NUL byte is kept, so the data is two bytes long; the final block sets more to 'N'.
    EXPECT_EQ(reply.data, std::string("\0F", 2)) << "binary bytes pass whole";
    EXPECT_EQ(reply.dataLength, 2);
    EXPECT_EQ(reply.more, 'N');

    EXPECT_EQ(printer->received.size(), 1u) << "no second command";
    // The fake logs the enquiry bytes 0, 1 and 2 across the download.
    EXPECT_EQ(printer->enquiries, (std::vector<uint8_t>{0, 1, 2}));
}

// The reading X and the memory report give their first item; its last byte is text, not a
// separator, and stays.
TEST_F(DkrEcfCatalogueTest, ReadingBlocksAreTheirFirstItemKeptWhole) {
    // The data holds the items "LEITURA X" and "99". Only the first item is returned: nine
    // characters, with 'N' since the block was final.
    printer->script = [](const ReceivedCommand&) { return Answer::Block("LEITURA X|99|", true); };
    DkrEcfParams params;
    params.text = {"1"};
    DkrEcfReply reply;
    ASSERT_EQ(Run(3, catalogue::kDkrEcfReadingX, &params, &reply), 0);
    EXPECT_EQ(reply.data, "LEITURA X");
    EXPECT_EQ(reply.dataLength, 9);
    EXPECT_EQ(reply.more, 'N');
}

// An empty final block with no params clears the stale "old" data and sets the length to 0.
TEST_F(DkrEcfCatalogueTest, BlockWithoutDataGivesNothing) {
    printer->script = [](const ReceivedCommand&) { return Answer::Block("", true); };
    DkrEcfReply reply;
    reply.data = "old";
    reply.dataLength = 3;
    ASSERT_EQ(Run(8, catalogue::kDkrEcfBasicSoftwareImage, nullptr, &reply), 0);
    EXPECT_EQ(reply.dataLength, 0);
    EXPECT_TRUE(reply.data.empty());
}

// A failed enquiry leaves the reply block as it was, so the caller never writes a stale block.
TEST_F(DkrEcfCatalogueTest, FailedEnquiryLeavesTheReplyBlock) {
    // An enquiry is made without any command in progress and with no queued block. Run must fail,
    // and data, length and more keep their earlier values.
    DkrEcfParams params;
    params.newCommand = 0;
    DkrEcfReply reply;
    reply.data = "kept";
    reply.dataLength = 4;
    reply.more = 'S';
    EXPECT_NE(Run(8, catalogue::kDkrEcfDetailMemoryImage, &params, &reply), 0);
    EXPECT_EQ(reply.data, "kept");
    EXPECT_EQ(reply.more, 'S');
}

// The answer carries status bytes and no data. The reply is filled to kReplyDataCapacity with 0xFF
// bytes, yet its length stays 0.
TEST_F(DkrEcfCatalogueTest, BlockFFWithEmptyDataReadsAsErasedMemory) {
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({2, 1, 0, 0, 0}); };
    DkrEcfReply reply;
    ASSERT_EQ(Run(8, catalogue::kDkrEcfBlockFF, nullptr, &reply), 0);
    EXPECT_EQ(reply.dataLength, 0);
    ASSERT_EQ(reply.data.size(), kReplyDataCapacity);
    // npos means no byte differs from 0xFF, that is, the whole buffer is filled.
    EXPECT_EQ(reply.data.find_first_not_of('\xFF'), std::string::npos);
    EXPECT_EQ(reply.raw[0], 0) << "the status bytes are not kept raw";
    EXPECT_NE(reply.returnCode, 0) << "but they are mapped";
    EXPECT_EQ(reply.more, 'N');
}

// The first item "010203" is cut to its 4-character slot, "0102". The second item fills the
// remaining slot whole.
TEST_F(DkrEcfCatalogueTest, CommandSetVersionFillsAFourCharacterSlotAndTheRest) {
    printer->script = [](const ReceivedCommand&) {
        return Answer::Block("010203|versao de comandos|", true);
    };
    DkrEcfParams params;
    params.text = {"1"};
    DkrEcfReply reply;
    ASSERT_EQ(Run(8, catalogue::kDkrEcfCommandSetVersion, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 2u);
    EXPECT_EQ(reply.slots[0], "0102");
    EXPECT_EQ(reply.slots[1], "versao de comandos");
}

// "0042" is kept as text with its zeros. This differs from the coupon cancellation, which parses
// its number as decimal.
TEST_F(DkrEcfCatalogueTest, ReductionZReadsItsOneSlot) {
    printer->script = [](const ReceivedCommand&) { return Answer::Block("0042|", true); };
    DkrEcfParams params;
    DkrEcfReply reply;
    ASSERT_EQ(Run(3, catalogue::kDkrEcfReductionZ, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 1u);
    EXPECT_EQ(reply.slots[0], "0042");
}

}  // namespace
}  // namespace printerlink
