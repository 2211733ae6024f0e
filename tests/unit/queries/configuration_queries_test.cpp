// The configuration operations on a scripted printer: what each sends, which caches go stale, the
// keeper's bracket around the table commands, and the argument checks that stop before any
// traffic.

#include "queries/configuration_queries.h"

#include <functional>

#include "core/argument_validator.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

using Params = std::vector<std::string>;

// Fixture for the first command set: each helper works on the one shared session, so firmware,
// caches, config and the last error set through one call are what the next call and the assertions
// see.
class ConfigurationTest : public QueryTest {
protected:
    // A new object is built on each call over the same session, so nothing is kept in the object
    // between calls; all state the tests check lives in the session.
    ConfigurationQueries Configuration() { return ConfigurationQueries(Session()); }
    // The operations read this number from the connection state, and several cases below show the
    // same call behaving differently at 299 and at 300 or 310.
    void Firmware(int number) { Session().connection.state.firmwareNumber = number; }
    // The keeper's steps as they are called: "check" and "sync <firmware>".
    std::vector<std::string> WireKeeper() {
        // Clearing first makes each wiring start a fresh record, so a loop that wires once per
        // case compares only that case's calls.
        keeperCalls.clear();
        // Recorded as "check" and always answers 0; no test here makes the check report anything
        // else.
        Session().detailTapeKeeper.checkAtDayOpening = [this] {
            keeperCalls.push_back("check");
            return 0;
        };
        // Records the firmware it is handed, so an expectation such as "sync 299" also proves the
        // operation passes the current firmware number.
        Session().detailTapeKeeper.syncLayout = [this](int firmware) {
            keeperCalls.push_back("sync " + std::to_string(firmware));
        };
        return keeperCalls;
    }
    // Filled by the two hooks through the captured this pointer; tests read this member rather
    // than the vector WireKeeper returns.
    std::vector<std::string> keeperCalls;
};

TEST_F(ConfigurationTest, TableCommandsAreBracketedByTheKeeperByFirmware) {
    struct Case {
        int firmware;
        uint16_t returnCode;
        std::vector<std::string> calls;
    };
    // Traced: at 299 a success gives check then sync, at 300 only sync, at 299 a refusal gives the
    // check but no sync, and at 310 a refusal gives nothing. In these cases the check comes only
    // with firmware 299 and the sync only with a zero return code.
    const Case cases[] = {
        {299, 0, {"check", "sync 299"}},
        {300, 0, {"sync 300"}},
        {299, 0x0904, {"check"}},  // refused: nothing to record
        {310, 0x0904, {}},
    };
    for (const Case& c : cases) {
        // The trace names both firmware and return code, so a failing iteration can be told apart.
        SCOPED_TRACE(std::to_string(c.firmware) + " rc " + std::to_string(c.returnCode));
        Firmware(c.firmware);
        WireKeeper();
        // The last argument of Reply is the return code the scripted printer answers with.
        answers["0540"] = Reply({"03"}, 0, 0, c.returnCode);
        // AddVat gives 0 when that return code is 0 and 1 otherwise.
        EXPECT_EQ(Configuration().AddVat("1800", 0), c.returnCode == 0 ? 0 : 1);
        EXPECT_EQ(keeperCalls, c.calls);
    }
}

TEST_F(ConfigurationTest, RateGoesOutWithItsKindAndLeavesTheTaxCacheStaleWhateverTheOutcome) {
    Firmware(310);
    // Runs once with success and once with a refusal, to show the cache result does not depend on
    // the outcome.
    for (uint16_t rc : {uint16_t{0}, uint16_t{0x0904}}) {
        // Seeded with a value other than "#" so the check after the call proves the operation
        // replaced it.
        Session().caches.vatTable = "Ta1800";
        answers["0540"] = Reply({}, 0, 0, rc);
        ClearReceived();
        Configuration().AddVat("0500", 1);
        ASSERT_EQ(Received().size(), 1u);
        // The second argument 1 picks the extension "0001"; the rate text goes out as the only
        // parameter, unchanged.
        EXPECT_EQ(Received()[0].extension, "0001");  // ISS
        EXPECT_EQ(Received()[0].params, Params{"0500"});
        // "#" is what the tests expect in a stale cache; it is set even after the refused case.
        EXPECT_EQ(Session().caches.vatTable, "#");
    }
}

TEST_F(ConfigurationTest, PaymentCacheGoesStaleOnlyWhenThePrinterTookTheMethod) {
    Firmware(310);
    // Fifty characters long, so the expected parameter shows the name cut to its first forty.
    const std::string longName(50, 'P');
    // Refusal first, then success: the cache must stay "kept" after the refusal and become "#"
    // only after the success.
    for (uint16_t rc : {uint16_t{0x050A}, uint16_t{0}}) {
        Session().caches.paymentTable = "kept";
        answers["050C"] = Reply({}, 0, 0, rc);
        ClearReceived();
        // The leading 1 selects extension "0001", as the next assertions check.
        EXPECT_EQ(Configuration().AddPaymentMethod(1, "04", longName.c_str()), rc == 0 ? 0 : 1);
        ASSERT_EQ(Received().size(), 1u);
        EXPECT_EQ(Received()[0].extension, "0001");
        EXPECT_EQ(Received()[0].params, (Params{"04", std::string(40, 'P')}));
        EXPECT_EQ(Session().caches.paymentTable, rc == 0 ? "#" : "kept");
    }
}

// The payment table answers one entry per 0902; entry n is blank where the script says so.
TEST_F(ConfigurationTest, NextFreePaymentTakesTheFirstBlankRowAndAFullTableFails) {
    Firmware(310);
    for (int freeEntry : {7, 0}) {
        SCOPED_TRACE(freeEntry);
        // Each 0902 is answered with a blank name when its first parameter equals freeEntry, else
        // with a filled row; every other command is simply accepted. freeEntry 0 stands for a full
        // table: no queried entry comes back blank.
        SetScript([freeEntry](const ReceivedCommand& c) {
            if (c.code == "0902") {
                // The match is against the unpadded text, "7", while the addition afterwards sends
                // the entry padded to "07".
                const bool blank = std::to_string(freeEntry) == c.params.at(0);
                return Reply({blank ? "" : "METODO", "0", "0", "0"});
            }
            return Answer::Ok();
        });
        ClearReceived();
        const int r = Configuration().AddPaymentNextFree(0, "PIX");
        const std::vector<ReceivedCommand>& got = Received();
        if (freeEntry == 0) {
            EXPECT_EQ(r, 1);
            // On a full table the addition is never sent: the stored return code is 0x050C while
            // the last command out is still a 0902.
            EXPECT_EQ(Session().lastError.returnCode, 0x050C);
            EXPECT_EQ(got.back().code, "0902");
        } else {
            EXPECT_EQ(r, 0);
            // With entry 7 blank, the search stops there and the addition goes out with the
            // two-digit entry and the name.
            EXPECT_EQ(got.back().code, "050C");
            EXPECT_EQ(got.back().params, (Params{"07", "PIX"}));
        }
    }
}

TEST_F(ConfigurationTest, NewTotalizerAnswersItsNumber) {
    Firmware(310);
    // The printer's "05" comes back to the caller as the integer 5 through the output pointer.
    answers["0572"] = Reply({"05"});
    int number = 0;
    ASSERT_EQ(Configuration().AddNonFiscalTotalizer("SANGRIA", &number), 0);
    EXPECT_EQ(number, 5);
}

TEST_F(ConfigurationTest, OperatorIsNotSentAgainWhenThePrinterHasItAlready) {
    Firmware(310);
    // Every read of the current operator answers this name.
    answers["0551"] = Reply({"MARIA"});
    struct Case {
        const char* name;
        int compare;
        std::vector<std::string> codes;
    };
    // With compare 1 the current operator is read first (0551): the spaced name matches despite
    // its surrounding spaces, so nothing more is sent, while a different name is then sent with
    // 0550. With compare 0 there is no read, only 0550.
    const Case cases[] = {
        {"  MARIA ", 1, {"0551"}},
        {"JOAO", 1, {"0551", "0550"}},
        {"MARIA", 0, {"0550"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        EXPECT_EQ(Configuration().ConfigureOperator(c.name, c.compare), 0);
        EXPECT_EQ(Codes(), c.codes);
    }
}

TEST_F(ConfigurationTest, SettingsGoOutWithTheKindTheirArgumentsGive) {
    struct Case {
        const char* what;
        int firmware;
        std::function<int(ConfigurationQueries&)> run;
        std::string code;  // empty: nothing is sent
        std::string extension;
        int result;
    };
    // Traced: speed 115200 goes out with extension 0004 and 9600 with 0002, while 4800 fails with
    // 1 and sends nothing. Logo mode 2 gives 0005 at firmware 310 but 0001 at 299, and mode 1 at
    // 310 gives 0003, so the firmware changes the extension for the same mode.
    const Case cases[] = {
        {"speed 115200", 310, [](auto& q) { return q.SetPrinterBaudRate("115200"); }, "000A",
         "0004", 0},
        {"speed 9600", 310, [](auto& q) { return q.SetPrinterBaudRate("9600"); }, "000A", "0002",
         0},
        {"speed 4800", 310, [](auto& q) { return q.SetPrinterBaudRate("4800"); }, "", "", 1},
        {"logo mode 2, firmware 310", 310, [](auto& q) { return q.EnableLogoMode(2); }, "0591",
         "0005", 0},
        {"logo mode 1, firmware 310", 310, [](auto& q) { return q.EnableLogoMode(1); }, "0591",
         "0003", 0},
        {"logo mode 2, firmware 299", 299, [](auto& q) { return q.EnableLogoMode(2); }, "0591",
         "0001", 0},
        {"logo off", 299, [](auto& q) { return q.EnableLogo(0); }, "0591", "0000", 0},
        {"paper cut on", 310, [](auto& q) { return q.SetPaperCut(5); }, "0754", "0001", 0},
        {"ISS discount 2", 310, [](auto& q) { return q.SetIssDiscount(2); }, "0512", "0000", 0},
        {"rounding", 310, [](auto& q) { return q.SetRoundTruncManufacturing("A", "S"); }, "0509",
         "0001", 0},
        {"clock in summer time", 310, [](auto& q) { return q.SetClock("14122026", "120000", 1); },
         "0501", "0001", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Firmware(c.firmware);
        ClearReceived();
        // Kept in a named variable because the case function takes a non-const reference.
        ConfigurationQueries q = Configuration();
        EXPECT_EQ(c.run(q), c.result);
        // Only the refused speed has an empty code: it must fail with nothing received.
        if (c.code.empty()) {
            EXPECT_TRUE(Received().empty());
            continue;
        }
        ASSERT_EQ(Received().size(), 1u);
        EXPECT_EQ(Received()[0].code, c.code);
        EXPECT_EQ(Received()[0].extension, c.extension);
    }
}

// A missing text is the caller's fault: its parameter-error word, and the printer hears nothing.
TEST_F(ConfigurationTest, MissingArgumentsGiveTheirParameterErrorBeforeAnyTraffic) {
    struct Case {
        const char* what;
        std::function<int(ConfigurationQueries&)> run;
        int argument;
    };
    // Captured by reference in the totalizer-name case so the output pointer is valid and only the
    // name is missing.
    int number = 0;
    const Case cases[] = {
        {"rate", [](auto& q) { return q.AddVat(nullptr, 0); }, 1},
        {"report", [](auto& q) { return q.AddManagerReport(nullptr); }, 1},
        // Each named by its place in the caller's call: the flag comes first.
        {"payment number", [](auto& q) { return q.AddPaymentMethod(0, nullptr, "X"); }, 2},
        {"payment name", [](auto& q) { return q.AddPaymentMethod(0, "01", nullptr); }, 3},
        {"next free", [](auto& q) { return q.AddPaymentNextFree(0, nullptr); }, 2},
        {"totalizer output", [](auto& q) { return q.AddNonFiscalTotalizer("X", nullptr); }, 2},
        {"totalizer name", [&](auto& q) { return q.AddNonFiscalTotalizer(nullptr, &number); }, 1},
        {"delete", [](auto& q) { return q.DeleteVat(nullptr); }, 1},
        {"operator", [](auto& q) { return q.ConfigureOperator(nullptr, 0); }, 1},
        {"clock time", [](auto& q) { return q.SetClock("14122026", nullptr, 0); }, 2},
        // The fifth text is the library's own: the seventh is the caller's sixth argument.
        {"user text 7",
         [](auto& q) { return q.ConfigureUserTexts("a", "b", "c", "d", "", "f", nullptr); }, 6},
        {"user text 6",
         [](auto& q) { return q.ConfigureUserTexts("a", "b", "c", "d", "", nullptr, "g"); }, 5},
        {"logo text", [](auto& q) { return q.ConfigureLogoBitmap("FF", 2, nullptr); }, 3},
        {"key", [](auto& q) { return q.SetDsKey(nullptr); }, 1},
        {"key to enable", [](auto& q) { return q.EnableDsKey(nullptr); }, 1},
        {"fiscalisation by generation",
         [](auto& q) {
             // Two texts are missing here, the fourth and the fifth, and the stored word names the
             // fifth.
             return q.SetFiscalizationDataByGeneration("a", "b", "c", nullptr, nullptr, "f");
         },
         5},
        {"decimal places", [](auto& q) { return q.SetDecimalPlaces("3", nullptr); }, 2},
        {"daylight-saving output", [](auto& q) { return q.GetDaylightSavingMode(nullptr); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearReceived();
        ConfigurationQueries q = Configuration();
        // Every case fails with the library result 1.
        EXPECT_EQ(c.run(q), 1);
        // The stored word is the missing-argument kind times 256 plus the argument's position: for
        // "clock time" it is kArgumentMissing * 256 + 2.
        EXPECT_EQ(Session().lastError.parameterError, core::kArgumentMissing * 256 + c.argument);
        // The check happens before any command is built, so the printer receives nothing.
        EXPECT_TRUE(Received().empty());
    }
}

TEST_F(ConfigurationTest, DaylightSavingToggleSavesWhatThePrinterSaysAfterwards) {
    Firmware(310);
    // Wired once for both iterations, so keeperCalls gathers both toggles: one sync each at
    // firmware 310 and no check.
    WireKeeper();
    for (const char* answer : {"S", "N"}) {
        SCOPED_TRACE(answer);
        // The read after the toggle (0511) decides the stored setting: "S" stores 1 and "N" stores
        // 0.
        answers["0511"] = Reply({answer});
        ClearReceived();
        ASSERT_EQ(Configuration().ToggleDaylightSaving(), 0);
        // The toggle (0510) goes first and the read back (0511) second.
        EXPECT_EQ(Codes(), (std::vector<std::string>{"0510", "0511"}));
        EXPECT_EQ(Session().config.HorariodeVerao, answer[0] == 'S' ? 1 : 0);
    }
    EXPECT_EQ(keeperCalls, (std::vector<std::string>{"sync 310", "sync 310"}));
}

TEST_F(ConfigurationTest, RefusedToggleLeavesTheSettingAlone) {
    Firmware(310);
    Session().config.HorariodeVerao = 1;
    // A nonzero return code for the toggle itself.
    answers["0510"] = Reply({}, 0, 0, 0x0E01);
    EXPECT_EQ(Configuration().ToggleDaylightSaving(), 1);
    // After the refusal the read back is not sent, and the setting keeps the value seeded above.
    EXPECT_EQ(Codes(), std::vector<std::string>{"0510"});
    EXPECT_EQ(Session().config.HorariodeVerao, 1);
}

TEST_F(ConfigurationTest, ConfirmedFiscalisationAnswersItsFieldsInTheirWidths) {
    // The first field is forty characters long, more than its output width.
    answers["0505"] = Reply({std::string(40, 'a'), "b", "c", "d", "e", "f"});
    // Six outputs, one per field of the reply.
    std::string o[6];
    ASSERT_EQ(
        Configuration().ConfirmFiscalizationWithReply(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5]), 0);
    // The first field is cut to thirty-two characters.
    EXPECT_EQ(o[0], std::string(32, 'a'));
    // Short fields are right-aligned with spaces: "b" fills a width of twenty, "f" a width of
    // eight.
    EXPECT_EQ(o[1], std::string(19, ' ') + "b");
    EXPECT_EQ(o[5], "       f");
}

// On a link of the second command set none of these operations has its commands: each stores the
// not-supported word and gives 1 before anything reaches the printer; the automatic-Z mode is
// off there without an exchange. (The table additions, the operator and the paper cut have theirs:
// dkr_ecf_configuration_test.cpp.)
TEST_F(ConfigurationTest, OperationsWithoutTheirSecondSetCommandsSendNothing) {
    Firmware(310);
    // Variant 1 selects the second command set for the rest of this test.
    Session().connection.SetProtocolVariant(1);
    struct Case {
        const char* what;
        std::function<int(ConfigurationQueries&)> run;
    };
    const Case cases[] = {
        {"rate deleted", [](auto& q) { return q.DeleteVat("01"); }},
        {"report deleted", [](auto& q) { return q.DeleteManagerReport("01"); }},
        {"payment deleted", [](auto& q) { return q.DeletePayment("01"); }},
        {"totaliser deleted", [](auto& q) { return q.DeleteNonFiscalTotalizer("03"); }},
        {"line spacing", [](auto& q) { return q.ConfigureLineSpacing("36", 0); }},
        {"document spacing", [](auto& q) { return q.SetDocumentSpacing("5"); }},
        {"owner texts",
         [](auto& q) { return q.ConfigureUserTexts("a", "b", "c", "d", "e", "f", "g"); }},
        {"logo", [](auto& q) { return q.ConfigureLogoBitmap("FF", 2, "x"); }},
        {"logo mode", [](auto& q) { return q.EnableLogoMode(2); }},
        {"currency", [](auto& q) { return q.SetCurrencySymbol("US$"); }},
        {"decimal places", [](auto& q) { return q.SetDecimalPlaces("2", "2"); }},
        {"rounding", [](auto& q) { return q.SetRoundTruncManufacturing("A", "S"); }},
        {"ISS discount", [](auto& q) { return q.SetIssDiscount(1); }},
        {"printer speed", [](auto& q) { return q.SetPrinterBaudRate("115200"); }},
        {"key", [](auto& q) { return q.SetDsKey("ABCD"); }},
        {"key enabled", [](auto& q) { return q.EnableDsKey("ABCD"); }},
        {"new detail memory", [](auto& q) { return q.StartNewJournalMemory(); }},
        {"fiscalisation confirmed", [](auto& q) { return q.ConfirmFiscalization(); }},
        {"fiscalisation data",
         [](auto& q) { return q.SetFiscalizationData("1", "2", "3", "4", "5", "6"); }},
        {"fiscalisation data by generation",
         [](auto& q) { return q.SetFiscalizationDataByGeneration("1", "2", "3", "4", "5", "6"); }},
        {"fiscalisation enabled", [](auto& q) { return q.EnableFiscalization("x"); }},
        {"municipal registration", [](auto& q) { return q.AddMunicipalRegistration("1"); }},
        {"automatic Z", [](auto& q) { return q.ConfigureAutoReductionZ(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case so the result and return code checked below prove that this case
        // wrote them.
        Session().SetLastError(0, 0, 0, 0, 0);
        ClearReceived();
        ConfigurationQueries q = Configuration();
        EXPECT_EQ(c.run(q), 1);
        EXPECT_EQ(Session().lastError.libraryResult, 1);
        EXPECT_EQ(Session().lastError.returnCode, kReturnCodeNotSupported);
        EXPECT_TRUE(Received().empty());
    }
    int mode = -1;
    // The automatic-Z mode read succeeds, answers 0 and sends nothing on this link.
    EXPECT_EQ(Configuration().GetAutoReductionZMode(&mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(Received().empty());
}

// The owner data is kept for ten seconds; once the printer took new owner texts or a municipal
// registration, the next read asks it again.
TEST_F(ConfigurationTest, ChangedOwnerDataIsReadAgain) {
    // Twelve fields, each "X", answer every owner data read.
    answers["0507"] = Reply(std::vector<std::string>(12, "X"));
    OwnerQueries owner(Session());
    std::string data;
    // Each change is checked the same way: read, change, then read again and count what went out.
    for (const auto& change : std::vector<std::function<int()>>{
             [&] { return Configuration().ConfigureUserTexts("a", "b", "c", "d", "", "f", "g"); },
             [&] { return Configuration().AddMunicipalRegistration("7654321"); }}) {
        // This read makes sure a reply is kept before the change.
        ASSERT_EQ(owner.GetUserData(&data), 0);
        ASSERT_EQ(change(), 0);
        // Cleared after the change so only the second read's traffic is counted.
        ClearReceived();
        ASSERT_EQ(owner.GetUserData(&data), 0);
        // Exactly one owner data query: the change made the kept reply stale.
        EXPECT_EQ(Codes(), std::vector<std::string>{"0507"});
    }
    // Unchanged, the kept reply answers.
    ClearReceived();
    // No change has happened since the last read inside the loop, so the kept reply answers
    // without any command.
    ASSERT_EQ(owner.GetUserData(&data), 0);
    EXPECT_TRUE(Codes().empty());
}

}  // namespace
}  // namespace queries::test
