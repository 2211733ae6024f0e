#include "queries/status_queries.h"

#include "query_fixture.h"

namespace queries::test {
namespace {

// The status answer reports on the command before it; in long-command mode the printing-error
// rules refresh that report from the status reply.
TEST_F(QueryTest, StatusRulesRefreshTheLastCommandsOutcome) {
    struct Case {
        const char* name;
        uint8_t longMode;
        int previousResult;
        int previousReturnCode;
        uint16_t printerStatus;
        uint16_t replyReturnCode;
        const char* statusText;
    } cases[] = {
        {"mode off keeps the return code", 0, 0, 0x0304, 0x0040, 0x0101,
         "0000000000400000"
         "0304"},
        {"invalid sequence with refresh bit", 1, 0, 0x0000, 0x0002, 0x0101,
         "0000000000020000"
         "0101"},
        {"invalid sequence without refresh bit", 1, 0, 0x0000, 0x0000, 0x0102,
         "0000000000000000"
         "0000"},
        {"printing error refreshed", 1, 28, 0x0000, 0x0000, 0x0000,
         "0000000000000000"
         "0000"},
        {"out of paper becomes a load error", 1, 0, 0x0304, 0x0040, 0x0000,
         "0000000000400000"
         "0306"},
        {"out of paper, paper bits clear", 1, 0, 0x0304, 0x0000, 0x0000,
         "0000000000000000"
         "0304"},
        {"hexadecimal digits in lower case", 0, 0, 0x00ab, 0x1c0f, 0x0000,
         "0000000000000000"
         "00ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session().longCommandMode = c.longMode;
        Session().lastError.Clear();
        Session().lastError.libraryResult = c.previousResult;
        Session().lastError.returnCode = c.previousReturnCode;
        answers["0001"] = Reply({}, c.printerStatus, 0, c.replyReturnCode);
        std::string text;
        ASSERT_EQ(StatusQueries(Session()).GetPrinterStatus(&text), 0);
        if (std::string(c.name) == "hexadecimal digits in lower case") {
            EXPECT_EQ(text,
                      "00000000"
                      "1c0f"
                      "0000"
                      "00ab");
        } else {
            EXPECT_EQ(text, c.statusText);
        }
    }
}

TEST_F(QueryTest, StatusBitsSpellBothWordsFromBit15) {
    answers["0001"] = Reply({}, 0x8001, 0x0100);
    Session().lastError.returnCode = 0x0a0b;
    std::string printer, fiscal, code;
    ASSERT_EQ(StatusQueries(Session()).GetPrinterStatusBits(&printer, &fiscal, &code), 0);
    EXPECT_EQ(printer, "1000000000000001");
    EXPECT_EQ(fiscal, "0000000100000000");
    EXPECT_EQ(code, "0a0b");
}

TEST_F(QueryTest, MissingOutputIsItsParameterError) {
    std::string a, b;
    EXPECT_EQ(StatusQueries(Session()).GetPrinterStatusBits(&a, nullptr, &b), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x0102);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(QueryTest, CountersClockAndDocumentsInTheirFixedForms) {
    answers["0907"] =
        Reply({"12", "3", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "7"});
    answers["0502"] = Reply({"09032026", "143005"});
    answers["0908"] = Reply({"2", "09032026", "143005", "12345"});
    answers["080A"] = Reply(
        {"08032026", "080000", "09032026", "180000", "1", "2", "3", "4", "5", "6", "S", "N", "S"});
    answers["0903"] = Reply({"7"});
    StatusQueries q(Session());
    std::string counters, clock, date, time, last, journal, item;
    ASSERT_EQ(q.GetCounters(&counters), 0);
    EXPECT_EQ(counters, "000012000003" + std::string(66, '0') + "000007");
    ASSERT_EQ(q.GetRealTimeClock(&clock), 0);
    EXPECT_EQ(clock, "09032026143005");
    ASSERT_EQ(q.GetPrinterDateTime(&date, &time), 0);
    EXPECT_EQ(date, "20260309");
    EXPECT_EQ(time, "143005");
    ASSERT_EQ(q.GetLastDocumentInfo(&last), 0);
    EXPECT_EQ(last,
              "02"
              "09032026"
              "143005"
              "00000000012345");
    ASSERT_EQ(q.GetLastDocumentDateTime(&date, &time), 0);
    EXPECT_EQ(date + time, "20260309143005");
    ASSERT_EQ(q.GetJournalData(&journal), 0);
    EXPECT_EQ(journal,
              "08032026080000"
              "09032026180000"
              "000001000002000003000004000005000006"
              "101");
    ASSERT_EQ(q.GetLastItemNumber(&item), 0);
    EXPECT_EQ(item, "007");
}

TEST_F(QueryTest, RefusedQueryLeavesItsOutputAndLetsPrintingErrorsThrough) {
    answers["0907"] = Reply({"1"}, 0, 0, 0x0202);
    std::string counters = "unchanged";
    EXPECT_EQ(StatusQueries(Session()).GetCounters(&counters), 1);
    EXPECT_EQ(counters, "unchanged");
    EXPECT_EQ(Session().lastError.returnCode, 0x0202);
}

TEST_F(QueryTest, TicketStatusByTheDocumentOpen) {
    struct Case {
        uint16_t fiscalStatus;
        const char* expected;
    } cases[] = {
        {0x0001,
         "01"
         "000001"
         "0000000000002"
         "0000000000003"
         "0004"
         "0005"
         "0006"
         "07"
         "08"
         "09"
         "10"
         "11"},
        {0x0008,
         "05"
         "000001"
         "0000000000002"
         "0000000000003"
         "0004"
         "0005"
         "0006"
         "00"
         "00"
         "07"
         "08"
         "09"},
        {0x0003, "03"},
        {0x0000, "00"},
        {0x0006, "00"},
    };
    Session().connection.state.firmwareNumber = 300;
    answers["0A0A"] = Reply({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    answers["0E0B"] = Reply({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fiscalStatus);
        answers["0001"] = Reply({}, 0, c.fiscalStatus);
        std::string status;
        ASSERT_EQ(StatusQueries(Session()).GetTicketStatus(&status), 0);
        EXPECT_EQ(status, c.expected);
    }
}

// FirmwareNumber thresholds of the ticket status: a pending command is a refusal only on 244..268.
TEST_F(QueryTest, TicketStatusPendingCommandOnlyInItsFirmwareRange) {
    struct Case {
        int firmware;
        int result;
    } cases[] = {{243, 0}, {244, 1}, {268, 1}, {269, 0}, {300, 0}};
    answers["0001"] = Reply({}, 0x0200, 0x0002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Session().connection.state.firmwareNumber = c.firmware;
        std::string status = "x";
        EXPECT_EQ(StatusQueries(Session()).GetTicketStatus(&status), c.result);
        EXPECT_EQ(status, c.result == 0 ? "02" : "x");
        if (c.result != 0) {
            EXPECT_EQ(Session().lastError.returnCode, 0x0102);
        }
    }
}

TEST_F(QueryTest, ItemInformationOnlyForACouponWithItems) {
    Session().connection.state.firmwareNumber = 300;
    answers["0001"] = Reply({}, 0, 0x0001);
    answers["0904"] = Reply({"ARROZ", "1000", "KG", "250", "T1", "2500", "0", "0", "end"});
    answers["0A0A"] =
        Reply({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "2"});  // last slot 2
    std::string info = "x";
    EXPECT_EQ(StatusQueries(Session()).GetItemInformation("001", &info), 1);
    EXPECT_EQ(Session().lastError.returnCode, 0x0101);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0001", "0A0A"}));

    answers["0A0A"] = Reply({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"});
    ClearReceived();
    ASSERT_EQ(StatusQueries(Session()).GetItemInformation("001", &info), 0);
    EXPECT_EQ(info, "         ARROZ00001000 KG000000000250T1000000002500000000000000000000000000");
    ASSERT_EQ(Received().back().params, (std::vector<std::string>{"001"}));
    ClearReceived();
    ASSERT_EQ(StatusQueries(Session()).GetItemInformation("002", &info), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0904"}));  // checked once per document
}

TEST_F(QueryTest, ReportFailureOnPaperBecomesPrintingError) {
    struct Case {
        uint8_t longMode;
        int result;
        int returnCode;
        int printerStatus;
        int expected;
    } cases[] = {
        {1, 1, 0x0302, 0x2000, 28}, {1, 1, 0x0302, 0x0002, 28}, {1, 1, 0x0302, 0x0000, 1},
        {1, 1, 0x0306, 0x2000, 1},  {0, 1, 0x0302, 0x2000, 1},  {1, 0, 0x0302, 0x2000, 0},
    };
    for (const Case& c : cases) {
        Session().longCommandMode = c.longMode;
        Session().lastError.Clear();
        Session().lastError.returnCode = c.returnCode;
        Session().lastError.printerStatus = c.printerStatus;
        EXPECT_EQ(StatusQueries(Session()).CheckPrintingErrorAfterReport(c.result), c.expected);
        if (c.expected == 28) {
            EXPECT_EQ(Session().lastError.libraryResult, 28);
            EXPECT_EQ(Session().lastError.printerStatus, 0);
        }
    }
}

TEST_F(QueryTest, SavedReturnCodeSurvivesAStatusProbe) {
    StatusQueries q(Session());
    Session().lastError.returnCode = 0x0203;
    q.SaveCommandReturnCode();
    answers["0001"] = Reply({}, 0, 0, 0x0000);
    Session().SetLastResult(0, 0, 0, 0);
    q.RestoreCommandReturnCode();
    EXPECT_EQ(Session().lastError.returnCode, 0x0203);
}

TEST_F(QueryTest, DecimalPlacesAreReadUntilOneReadingSucceeds) {
    answers["0585"] = Reply({}, 0, 0, 0x0202);
    StatusQueries q(Session());
    std::string decimals;
    EXPECT_EQ(q.GetDecimalPlacesCached(&decimals), 1);
    answers["0585"] = Reply({"2", "3"});
    ASSERT_EQ(q.GetDecimalPlacesCached(&decimals), 0);
    EXPECT_EQ(decimals, "002003");
    ClearReceived();
    ASSERT_EQ(q.GetDecimalPlacesCached(&decimals), 0);
    EXPECT_EQ(decimals, "002003");
    EXPECT_TRUE(Codes().empty());
}

// The second command set keeps no last document's date apart from its information: a clear
// failure, never a success.
TEST_F(QueryTest, SecondCommandSetGetsAClearFailure) {
    Session().connection.SetProtocolVariant(1);
    std::string out = "x", time = "y";
    EXPECT_EQ(StatusQueries(Session()).GetLastDocumentDateTime(&out, &time), 1);
    EXPECT_EQ(out, "x");
    EXPECT_EQ(Session().lastError.libraryResult, 1);
    EXPECT_EQ(Session().lastError.returnCode, 0x0202);
    EXPECT_TRUE(Codes().empty());
}

}  // namespace
}  // namespace queries::test
