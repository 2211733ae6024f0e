// The status words of a printer of the second command set: its data query's three words, the
// code read as the command before it asks (its context), against a scripted printer.

#include <gtest/gtest.h>

#include "link/command_catalogue.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace queries::test {
namespace {

namespace cat = printerlink::catalogue;

// The status answer as the printer sends it: items of two bytes, high byte first.
std::string Words(std::initializer_list<uint16_t> words) {
    std::string out;
    for (uint16_t w : words) {
        out.push_back(static_cast<char>(w >> 8));
        out.push_back(static_cast<char>(w & 0xFF));
        out.push_back('|');
    }
    return out;
}

// Journal data whose three flags are 'N', second ('S': the day awaits its reduction Z), 'N'.
std::string Journal(char zPending) {
    return std::string("01012024|100000|01012024|110000|1|2|3|4|5|6|N|") + zPending + "|N|";
}

class DkrEcfStatusTest : public DkrEcfSessionTest {
protected:
    // A command of the second set run under the given context (what the status query reads by).
    void RunUnder(int32_t context) {
        data[{"1", "1"}] = "1|";
        printerlink::DkrEcfParams params;
        params.text = {"1", "1"};
        printerlink::DkrEcfReply reply;
        ASSERT_EQ(RunDkrEcfCommand(Session(), cat::kDkrEcfDataGroup, cat::kDkrEcfDataQuery, params,
                                   reply, context),
                  0);
    }
    std::string Status() {
        std::string text = "untouched";
        last = StatusQueries(Session()).GetPrinterStatus(&text);
        return text;
    }
    int last = 0;
};

TEST_F(DkrEcfStatusTest, CodeIsReadByTheContextOfTheCommandBefore) {
    struct Case {
        int32_t context;
        uint16_t code;
        char zPending;  // the journal's second flag; 0: the journal refused; 'x': out of shape
        const char* expected;
    };
    const Case cases[] = {
        {0, 0x0A02, 0, "0a02"},
        {0, 0x030F, 0, "030f"},  // paper out of a report only
        {printerlink::kDkrEcfContextReadingX, 0x030F, 0, "0304"},
        {printerlink::kDkrEcfContextReductionZ, 0x030F, 0, "0304"},
        {printerlink::kDkrEcfContextFiscalMemoryReport, 0x030F, 0, "0304"},
        {printerlink::kDkrEcfContextReadingX, 0x0101, 'S', "0101"},
        {printerlink::kDkrEcfContextNonFiscalReceipt, 0x0101, 'S', "0804"},
        {printerlink::kDkrEcfContextNonFiscalReceipt, 0x0101, 'N', "0101"},
        {printerlink::kDkrEcfContextNonFiscalReceipt, 0x0101, 0, "0101"},
        {printerlink::kDkrEcfContextNonFiscalReceipt, 0x0101, 'x', "0101"},
        {printerlink::kDkrEcfContextNonFiscalReceipt, 0x030F, 'S', "030f"},
        {0, 0x0101, 'S', "0101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.context) + " " + c.expected);
        RunUnder(c.context);
        data[{"99", "02"}] = Words({0x2001, 0xC083, c.code});
        if (c.zPending == 'x')
            data[{"99", "21"}] = "x|";
        else if (c.zPending)
            data[{"99", "21"}] = Journal(c.zPending);
        else
            data.erase({"99", "21"});
        EXPECT_EQ(Status(), std::string("0000") + "0000" + "2001" + "c083" + c.expected);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(Session().command.LastDkrEcfContext(), c.context) << "the query keeps it";
        EXPECT_EQ(Status(), std::string("0000") + "0000" + "2001" + "c083" + c.expected)
            << "asked again under the same context";
    }
}

TEST_F(DkrEcfStatusTest, BitsFormSpellsTheThreeWords) {
    RunUnder(0);
    data[{"99", "02"}] = Words({0x8001, 0xC003, 0x0218});
    std::string printer, fiscal, code;
    ASSERT_EQ(StatusQueries(Session()).GetPrinterStatusBits(&printer, &fiscal, &code), 0);
    EXPECT_EQ(printer, "1000000000000001");
    EXPECT_EQ(fiscal, "1100000000000011");
    EXPECT_EQ(code, "0218");
}

TEST_F(DkrEcfStatusTest, ShortAnswersKeepTheCodeOrFailWithoutWriting) {
    RunUnder(0);
    Session().lastError.returnCode = 0x1234;
    data[{"99", "02"}] = Words({0x0000, 0x0000});
    EXPECT_EQ(Status(),
              "0000000000000000"
              "1234")
        << "two words: the code stays";

    for (const std::string& answer : {Words({0x0040}), std::string()}) {
        SCOPED_TRACE(answer.size());
        data[{"99", "02"}] = answer;
        EXPECT_EQ(Status(), "untouched");
        EXPECT_EQ(last, 1) << "a missing word fails, never reads as 0";
    }
    data.erase({"99", "02"});
    EXPECT_EQ(Status(), "untouched");
    EXPECT_EQ(last, 1) << "the printer refused the query";
}

TEST(DkrEcfStatusWordsTest, FieldsAreHexadecimalWordsAndTheCodeIsOptional) {
    struct Case {
        const char* answer;
        size_t codeChars;
        bool parsed;
        int32_t printer, fiscal, code;  // code -1: not given
    };
    const Case cases[] = {
        {"2001|c083|0a02", std::string::npos, true, 0x2001, 0xC083, 0x0A02},
        {"2001|c083", std::string::npos, true, 0x2001, 0xC083, -1},
        {"2001|c083|", std::string::npos, true, 0x2001, 0xC083, 0},      // an empty code is 0
        {"12345|0|123456", std::string::npos, true, 0x2345, 0, 0x3456},  // 16 bits kept
        {"0|0|123456", 4, true, 0, 0, 0x1234},  // the bits form reads four characters
        {"zz|0x10|0a02|ff", std::string::npos, true, 0, 0x10, 0x0A02},
        {"2001", std::string::npos, false, 0, 0, 0},
        {"", std::string::npos, false, 0, 0, 0},
        // Only 32 characters are read: the code beyond them is not given.
        {"000000000000000000000000001|0002|0003", std::string::npos, true, 1, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto words = ParseDkrEcfStatusWords(c.answer, c.codeChars);
        ASSERT_EQ(words.has_value(), c.parsed);
        if (!words) continue;
        EXPECT_EQ(words->printerStatus, c.printer);
        EXPECT_EQ(words->fiscalStatus, c.fiscal);
        EXPECT_EQ(words->returnCode.value_or(-1), c.code);
    }
}

TEST_F(DkrEcfStatusTest, SeparatorByteInsideAWordShiftsTheFields) {
    // The printer does not escape 0x7C inside its binary words: the split then sees one field
    // more and the later words move one place (kept as the printer sends it).
    RunUnder(0);
    data[{"99", "02"}] = std::string("\x00\x01|\x7C\x41|\x00\x00|", 9);
    const std::string text = Status();
    ASSERT_EQ(last, 0);
    EXPECT_EQ(text,
              "00000000"
              "0001"
              "0000"
              "4100")
        << "the word after the separator byte is read as the code";
}

}  // namespace
}  // namespace queries::test
