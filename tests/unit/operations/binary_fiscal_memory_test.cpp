// The binary fiscal-memory reading as exported and the raw command line with its status text, on
// a session whose port reaches the scripted printer.

#include "operations/binary_fiscal_memory.h"

#include <gtest/gtest.h>

#include "operations/raw_commands.h"
#include "unit/queries/query_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;

// Each output starts at an 0xEE fill so a test can tell an untouched output from a written one;
// data has eight spare bytes past the largest record so a copy past the stated length stays inside
// the buffer and can be checked.
struct Outputs {
    uint16_t status = 0xEEEE;
    uint32_t first = 0xEEEEEEEE, second = 0xEEEEEEEE;
    uint16_t length = 0xEEEE;
    uint8_t data[BinaryFiscalMemory::kMaxRecordData + 8] = {};
};

class BinaryReadingTest : public QueryTest {
protected:
    // Builds a fresh BinaryFiscalMemory on the fixture's session for each read and hands it every
    // output of o.
    int Read(const char* flag, Outputs& o) {
        return BinaryFiscalMemory(Session()).GetBinaryFiscalMemoryReport(
            flag, &o.status, &o.first, &o.second, &o.length, o.data);
    }
};

TEST_F(BinaryReadingTest, RecordFieldsLandInTheirOutputs) {
    // Fields 6..10: type, day number, seconds, length, data.
    answers["0911"] = Reply({"34", "9502", "43210", "5", std::string("a\0\x1C\x03z", 5)});
    Outputs o;
    // The record number "7" goes out as the only parameter under extension 0000.
    ASSERT_EQ(Read("7", o), 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].extension, "0000");
    EXPECT_EQ(Received()[0].params, std::vector<std::string>{"7"});
    // The type field "34" is read as decimal, giving 0x22.
    EXPECT_EQ(o.status, 0x22);
    EXPECT_EQ(o.first, 9502u);
    EXPECT_EQ(o.second, 43210u);
    EXPECT_EQ(o.length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.data), 5),
              std::string("a\0\x1C\x03z", 5));
    EXPECT_EQ(o.data[5], 0);  // nothing written past the record's length
}

TEST_F(BinaryReadingTest, ArgumentsAreCheckedBeforeAnyTraffic) {
    struct Case {
        const char* name;
        const char* flag;
        bool allOutputs;
        int word;
    };
    // A null or empty record number sets parameter error 0x601 and a null output 0x102; each
    // returns 1 with nothing sent.
    const Case cases[] = {
        {"null record number", nullptr, true, 0x601},
        {"empty record number", "", true, 0x601},
        {"missing output", "1", false, 0x102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs o;
        const int r = BinaryFiscalMemory(Session()).GetBinaryFiscalMemoryReport(
            c.flag, c.allOutputs ? &o.status : nullptr, &o.first, &o.second, &o.length, o.data);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(Session().lastError.parameterError, c.word);
        EXPECT_TRUE(Received().empty());
    }
}

TEST_F(BinaryReadingTest, RefusalOrReplyOutOfShapeWritesNoOutput) {
    struct Case {
        const char* name;
        Answer answer;
    };
    // Refusal code 0x0914 with or without fields, a reply with no fields, a stated length of 9
    // over 3 data bytes, and a length of 600 over a record's maximum.
    const Case cases[] = {
        {"refused by the printer", Reply({}, 0, 0, 0x0914)},
        {"refused with fields", Reply({"34", "1", "2", "3", "abc"}, 0, 0, 0x0914)},
        {"no data fields", Reply({})},
        {"length beyond the data", Reply({"34", "1", "2", "9", "abc"})},
        {"length beyond a record", Reply({"34", "1", "2", "600", std::string(600, 'x')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers["0911"] = c.answer;
        Outputs o;
        EXPECT_EQ(Read("1", o), 1);
        // Both outputs keep their 0xEEEE fill, so nothing is written before the reply is judged.
        EXPECT_EQ(o.status, 0xEEEE);
        EXPECT_EQ(o.length, 0xEEEE);
    }
}

TEST_F(BinaryReadingTest, BlockStepsSendTheirVariants) {
    BinaryFiscalMemory memory(Session());
    FiscalMemoryRecord record;
    record.data = "kept";
    // An empty reply is enough for the start step.
    answers["0911"] = Reply({});
    ASSERT_EQ(memory.GetBinaryFiscalMemoryBlock("0", FiscalMemoryBlockStep::kStart, record), 0);
    EXPECT_EQ(record.data, "kept");  // the start returns nothing
    // The second field is the block text; "8" matches its eight characters.
    answers["0911"] = Reply({"8", "<?xml/>!"});
    ASSERT_EQ(memory.GetBinaryFiscalMemoryBlock("12", FiscalMemoryBlockStep::kClosing, record), 0);
    EXPECT_EQ(record.data, "<?xml/>!");
    ASSERT_EQ(Received().size(), 2u);
    // The start step sends extension 0001 and the closing step 0002, where a single record uses
    // 0000.
    EXPECT_EQ(Received()[0].extension, "0001");
    EXPECT_EQ(Received()[1].extension, "0002");
    EXPECT_EQ(Received()[1].params, std::vector<std::string>{"12"});
}

TEST_F(BinaryReadingTest, RawLineStatusTextIsWrittenWhateverTheOutcome) {
    struct Case {
        const char* name;
        Answer answer;
        int result;
        std::string status;
        std::string reply;
    };
    // The status text is eight zeros, the two status words given to Reply (0102, 0304), then the
    // four-digit return code; the reply joins each field followed by '|', with an empty field sent
    // as a space.
    const Case cases[] = {
        {"accepted", Reply({"34", "", "7"}, 0x0102, 0x0304), 0,
         "0000000001020304"
         "0000",
         "34| |7|"},
        {"refused", Reply({}, 0x0102, 0x0304, 0x0102), 1,
         "0000000001020304"
         "0102",
         "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers["0911"] = c.answer;
        std::string status, reply = "before";
        // The raw line is code, extension and parameters separated by '|'; on refusal the reply
        // keeps "before" while the status still carries 0102.
        EXPECT_EQ(RawCommands(Session()).SendRawCommandWithStatus("0911|0000|1", &status, &reply),
                  c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(reply, c.reply);
    }
}

}  // namespace
}  // namespace operations
