// The native group 13: a command line written as text goes out as its code, extension and raw
// parameters, and the reply's data fields come back joined with '|'.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"

namespace printerlink {
namespace {

using fakeprinter::ReceivedCommand;

class MechanicsCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    int32_t RunLine(const std::string& line, CommandReply* reply) {
        const CommandParams params{0, {line}};
        return Run(catalogue::kNativeMechanicsGroup, catalogue::kNativeRawLineWithReply, &params,
                   reply);
    }
};

TEST_F(MechanicsCatalogueTest, LineGoesOutAsCodeExtensionAndRawParameters) {
    struct Case {
        const char* name;
        std::string line;
        std::string code;
        std::string extension;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"one parameter", "0911|0000|12", "0911", "0000", {"12"}},
        {"tabs and line feeds removed", "09\t11|00\n00|1\t2\n", "0911", "0000", {"12"}},
        {"empty parameter kept in its place", "0701|0000||5", "0701", "0000", {"", "5"}},
        {"code and extension alone", "0911|0001", "0911", "0001", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        CommandReply reply;
        ASSERT_EQ(RunLine(c.line, &reply), 0);
        const ReceivedCommand& sent = Sent();
        EXPECT_EQ(sent.code, c.code);
        EXPECT_EQ(sent.extension, c.extension);
        EXPECT_EQ(sent.params, c.params);
    }
}

TEST_F(MechanicsCatalogueTest, LineWithoutExtensionSendsNothing) {
    for (const std::string line : {"0911", ""}) {
        SCOPED_TRACE(line);
        CommandReply reply;
        EXPECT_NE(RunLine(line, &reply), 0);
        EXPECT_TRUE(printer->received.empty());
    }
}

TEST_F(MechanicsCatalogueTest, ReplyFieldsAreJoinedWithAnEmptyOneAsABlank) {
    AnswerWith({"A", "", "BC"});
    CommandReply reply;
    ASSERT_EQ(RunLine("0911|0000|1", &reply), 0);
    ASSERT_FALSE(reply.slots.empty());
    EXPECT_EQ(reply.slots[0], "A| |BC|");
}

TEST_F(MechanicsCatalogueTest, ReplyBeyondTheReplyCapacityIsRefusedNotCut) {
    AnswerWith({std::string(kReplyDataCapacity - 10, 'x'), "more than fits"});
    CommandReply reply;
    EXPECT_NE(RunLine("0911|0000|1", &reply), 0);
}

}  // namespace
}  // namespace printerlink
