// The configuration commands of the second command set: what each operation sends, and what it
// refuses before sending anything.

#include "queries/dkr_ecf_configuration.h"

#include <gtest/gtest.h>

#include <functional>

#include "dkr_ecf_fixture.h"

namespace queries::test {
namespace {

// One operation of the second command set with the command code and the exact parameters it must
// send.
struct ConfigCase {
    const char* name;
    std::function<int(DkrEcfConfiguration&)> call;
    const char* code;
    std::vector<std::string> sent;
};

class DkrEcfConfigurationTest : public DkrEcfSessionTest {
protected:
    // A new object over the shared session on each call; the received commands and the last error
    // live in the fixture.
    DkrEcfConfiguration Config() { return DkrEcfConfiguration(Session()); }
};

// In the switch cases 0 and 1 both go out as empty fields and 2 and 3 as their digits.
const int kSwitches[6] = {0, 1, 2, 3, 0, 0};
// Six texts that the technical-mode exit sends unchanged and in order.
const char* const kMit[6] = {"123456", "1", "15032024", "TEC", "001", "motivo"};

TEST_F(DkrEcfConfigurationTest, EachOperationSendsItsCommandWithItsTexts) {
    const std::string longText(100, 'm');
    // Traced texts: the message is cut to 84 characters, rate 5 is padded to "0005", the payment
    // name is cut to fifteen characters, a tax id number of -1 goes out as an empty field, the
    // consumer id keeps only its digits, and the plain technical-mode exit sends 47 with no
    // parameters.
    const ConfigCase cases[] = {
        {"message cut to 84",
         [&](auto& c) { return c.ConfigureApplicationMessage(longText.c_str()); },
         "18",
         {std::string(84, 'm')}},
        {"daylight", [](auto& c) { return c.ConfigureDaylightSaving(1); }, "50", {"1"}},
        {"rate 1800",
         [](auto& c) { return c.ConfigureTaxRate(3, "T", 1800); },
         "51",
         {"3", "T", "1800"}},
        {"rate 5", [](auto& c) { return c.ConfigureTaxRate(0, "S", 5); }, "51", {"0", "S", "0005"}},
        {"enable fin",
         [](auto& c) { return c.EnableFinancial(kSwitches); },
         "52",
         {"", "", "2", "3", "", ""}},
        {"disable fin",
         [](auto& c) { return c.DisableFinancial(kSwitches); },
         "53",
         {"", "", "2", "3", "", ""}},
        {"payment",
         [](auto& c) { return c.ConfigurePaymentMethod(20, "Cartao de credito", 1); },
         "54",
         {"20", "Cartao de credi", "1"}},
        {"totalizer",
         [](auto& c) { return c.ConfigureNonFiscalTotalizer(4, "Sangria", "S"); },
         "55",
         {"4", "Sangria", "S"}},
        {"report",
         [](auto& c) { return c.ConfigureManagerReport(30, "Vendas"); },
         "56",
         {"30", "Vendas"}},
        {"key",
         [](auto& c) { return c.ConfigureAuthorityPublicKey("AB", "CD"); },
         "59",
         {"AB", "CD"}},
        {"address", [](auto& c) { return c.ConfigureTransferAddress("host:1"); }, "5A", {"host:1"}},
        {"store", [](auto& c) { return c.ConfigureStore("0001"); }, "5B", {"0001"}},
        {"ecf", [](auto& c) { return c.ConfigureEcfNumber("001"); }, "5C", {"001"}},
        {"user",
         [](auto& c) { return c.ConfigureUserInformation("L1", "L2", "L3"); },
         "5D",
         {"L1", "L2", "L3"}},
        {"documents", [](auto& c) { return c.ConfigureAuthenticationCount("10"); }, "5E", {"10"}},
        {"tax ids",
         [](auto& c) {
             // The number 7 goes out as the text "7" in the sixth field.
             return c.ConfigureTaxIds("12345678000190", "IE", "IM", "01", "002", 7, "x");
         },
         "5F",
         {"12345678000190", "IE", "IM", "01", "002", "7", "x"}},
        {"tax ids, no number",
         [](auto& c) { return c.ConfigureTaxIds("1", "2", "3", "4", "5", -1, "7"); },
         "5F",
         {"1", "2", "3", "4", "5", "", "7"}},
        {"currency", [](auto& c) { return c.ConfigureCurrencySymbol("R$"); }, "62", {"R$"}},
        {"clock",
         [](auto& c) { return c.ConfigureClock("15032024", "101500", "0"); },
         "65",
         {"15032024", "101500", "0"}},
        {"consumer id digits",
         [](auto& c) { return c.ConfigureConsumerData("12.345.678/0001-90", "Maria", "Rua A"); },
         "95",
         {"12345678000190", "Maria", "Rua A"}},
        {"operator", [](auto& c) { return c.ConfigureOperator("Jose"); }, "9A", {"Jose"}},
        {"gt coding",
         [](auto& c) { return c.ConfigureGrandTotalCoding("ABCDEFGHIJ"); },
         "9B",
         {"ABCDEFGHIJ"}},
        {"enter mil",
         [](auto& c) { return c.EnterTechnicalMode("15032024", "101500", "1", "t"); },
         "46",
         {"15032024", "101500", "1", "t"}},
        {"leave mil", [](auto& c) { return c.LeaveTechnicalMode(); }, "47", {}},
        {"leave mit",
         [](auto& c) { return c.LeaveTechnicalModeWithData(kMit); },
         "47",
         {"123456", "1", "15032024", "TEC", "001", "motivo"}},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the size check counts only this operation's commands.
        Printer().received.clear();
        DkrEcfConfiguration config = Config();
        EXPECT_EQ(c.call(config), 0);
        // Each operation sends exactly one command and succeeds with 0.
        ASSERT_EQ(Printer().received.size(), 1u);
        EXPECT_EQ(Printer().received[0].code, c.code);
        EXPECT_EQ(Printer().received[0].params, c.sent);
    }
}

// Out-of-range numbers (0x0Ann), over-long codes and codes holding a '|' (0x09nn) and missing texts
// (0x01nn) send nothing, and store the word of the argument refused.
TEST_F(DkrEcfConfigurationTest, RefusalsSendNothing) {
    // The sixth switch is 4, refused with 0xA06: the low byte is the argument's position.
    const int badSwitches[6] = {0, 0, 0, 0, 0, 4};
    // A negative third switch is refused with 0xA03.
    const int negativeSwitch[6] = {0, 0, -1, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<int(DkrEcfConfiguration&)> call;
        int parameterError;
    };
    // Traced: daylight 2 and position 31 fail on the first argument, rate 10000 on the third while
    // 1800 is accepted, payment 21 on the first while 20 is accepted, and a linked flag of 2 on
    // the third. Store and ECF numbers one character longer than accepted, and a fifteen-digit tax
    // id, are over-long codes.
    const Case cases[] = {
        {"daylight 2", [](auto& c) { return c.ConfigureDaylightSaving(2); }, 0xA01},
        {"position 31", [](auto& c) { return c.ConfigureTaxRate(31, "T", 1800); }, 0xA01},
        {"rate 10000", [](auto& c) { return c.ConfigureTaxRate(1, "T", 10000); }, 0xA03},
        {"switch 4", [&](auto& c) { return c.EnableFinancial(badSwitches); }, 0xA06},
        {"switch -1", [&](auto& c) { return c.DisableFinancial(negativeSwitch); }, 0xA03},
        {"payment 21", [](auto& c) { return c.ConfigurePaymentMethod(21, "x", 0); }, 0xA01},
        {"linked 2", [](auto& c) { return c.ConfigurePaymentMethod(1, "x", 2); }, 0xA03},
        {"store too long", [](auto& c) { return c.ConfigureStore("00001"); }, 0x901},
        {"ecf number too long", [](auto& c) { return c.ConfigureEcfNumber("0001"); }, 0x901},
        {"code with a bar", [](auto& c) { return c.ConfigureCurrencySymbol("R|"); }, 0x901},
        {"cnpj too long",
         [](auto& c) { return c.ConfigureTaxIds("123456789012345", "", "", "", "", 0, ""); },
         0x901},
        {"message missing", [](auto& c) { return c.ConfigureApplicationMessage(nullptr); }, 0x102},
        {"t7 missing",
         [](auto& c) { return c.ConfigureTaxIds("1", "2", "3", "4", "5", 0, nullptr); }, 0x107},
        {"description missing", [](auto& c) { return c.ConfigureManagerReport(1, nullptr); },
         0x102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds an older refusal, so each case must overwrite the parameter word rather than leave
        // 0x999.
        Session().lastError.Refuse(core::Refusal::Fixed(0x999, "an earlier refusal"), 7);
        Printer().received.clear();
        DkrEcfConfiguration config = Config();
        // A refusal gives 1 and, as the next assertion checks, sends nothing.
        EXPECT_EQ(c.call(config), 1);
        EXPECT_TRUE(Printer().received.empty());
        EXPECT_EQ(Session().lastError.parameterError, c.parameterError);
    }
}

TEST_F(DkrEcfConfigurationTest, PrinterRefusalIsAFailureWithItsWordsStored) {
    // Every tax rate command is answered with the fixture's refusal.
    answers["51"] = refusal;
    EXPECT_EQ(Config().ConfigureTaxRate(1, "T", 1800), 1);
    // The printer's refusal leaves a nonzero return code in the session's last error.
    EXPECT_NE(Session().lastError.returnCode, 0);
}

TEST_F(DkrEcfConfigurationTest, PrintedTextGoesOutInThePrinterCodePage) {
    ASSERT_EQ(Config().ConfigureOperator("Jos\xE9"), 0);  // e acute of the host code page
    ASSERT_EQ(Printer().received.size(), 1u);
    // The host's e acute arrives converted to 0x82 in the printer's code page.
    EXPECT_EQ(Printer().received[0].params, (std::vector<std::string>{"Jos\x82"}));
}

}  // namespace
}  // namespace queries::test

#include "queries/configuration_queries.h"

namespace queries::test {
namespace {

// The native-named table commands search the positions on a printer of the second set: the
// printer refuses the ones in use, the first it takes ends the search.
TEST_F(DkrEcfConfigurationTest, CanonicalTableCommandsSearchTheFirstFreePosition) {
    // Copied into the script by value, so the lambda owns its answer.
    const Answer taken = refusal;
    // 1A is answered "S|"; any other command is accepted when its first parameter is 3 or more and
    // refused below, so every table search tries 1, 2 and 3.
    Printer().script = [taken](const ReceivedCommand& c) {
        if (c.code == "1A") return Answer::Block("S|", true);
        // A command without parameters reads as position 0 and is refused.
        return std::atoi(c.params.empty() ? "0" : c.params[0].c_str()) >= 3
                   ? Answer::Block("", true)
                   : taken;
    };
    ConfigurationQueries config(Session());
    // The kind 1 goes out as "S" with the rate, as the first expected lines show.
    ASSERT_EQ(config.AddVat("1800", 1), 0);
    int number = -1;
    ASSERT_EQ(config.AddNonFiscalTotalizer("Sangria", &number), 0);
    // The number returned is the first position the printer accepted.
    EXPECT_EQ(number, 3);
    ASSERT_EQ(config.AddPaymentNextFree(1, "Cheque"), 0);
    ASSERT_EQ(config.AddManagerReport("Vendas"), 0);
    // Its only traffic here is the 1A query 99 / 34&1, answered "S|"; no other command follows it.
    ASSERT_EQ(config.SetPaperCut(1), 0);
    std::vector<std::string> sent;
    // Each command flattened to its code and parameters separated by spaces, so one comparison
    // checks the whole exchange in order.
    for (const auto& c : Printer().received) {
        std::string line = c.code;
        for (const auto& p : c.params) line += " " + p;
        sent.push_back(line);
    }
    // Three tries per table addition, positions 1 to 3, each repeating the same texts.
    EXPECT_EQ(sent,
              (std::vector<std::string>{
                  "51 1 S 1800", "51 2 S 1800", "51 3 S 1800", "55 1 Sangria E", "55 2 Sangria E",
                  "55 3 Sangria E", "54 1 Cheque 1", "54 2 Cheque 1", "54 3 Cheque 1",
                  "56 1 Vendas", "56 2 Vendas", "56 3 Vendas", "1A 99 34&1"}));
}

TEST_F(DkrEcfConfigurationTest, ClockAndDaylightSaving) {
    // The data query 9 / 0 answers a date, a time and a letter; with "V" the mode read is 1.
    data[{"9", "0"}] = "15032024101500V|";
    ConfigurationQueries config(Session());
    int mode = -1;
    ASSERT_EQ(config.GetDaylightSavingMode(&mode), 0);
    EXPECT_EQ(mode, 1);
    // Toggling sends 50 with the opposite of the mode read, "0", and stores 0 in the config.
    ASSERT_EQ(config.ToggleDaylightSaving(), 0);
    EXPECT_EQ(Printer().received.back().code, "50");
    EXPECT_EQ(Printer().received.back().params, (std::vector<std::string>{"0"}));
    EXPECT_EQ(Session().config.HorariodeVerao, 0);
    // With "N" read, the toggle sends "1" and stores 1.
    data[{"9", "0"}] = "15032024101500N|";
    ASSERT_EQ(config.ToggleDaylightSaving(), 0);
    EXPECT_EQ(Printer().received.back().params, (std::vector<std::string>{"1"}));
    EXPECT_EQ(Session().config.HorariodeVerao, 1);
    // The summer-time flag 1 goes out as the third parameter of 65.
    ASSERT_EQ(config.SetClock("15032024", "101500", 1), 0);
    EXPECT_EQ(Printer().received.back().code, "65");
    EXPECT_EQ(Printer().received.back().params,
              (std::vector<std::string>{"15032024", "101500", "1"}));
}

TEST_F(DkrEcfConfigurationTest, FullTableReturnsTheLastRefusal) {
    // Every position is refused, so the search runs to the end of the table.
    answers["56"] = refusal;
    EXPECT_EQ(ConfigurationQueries(Session()).AddManagerReport("Vendas"), 1);
    // Thirty tries: the search stops after position 30 and gives 1.
    EXPECT_EQ(Printer().received.size(), 30u);
    // The last refusal's return code is what stays in the last error.
    EXPECT_NE(Session().lastError.returnCode, 0);
}

}  // namespace
}  // namespace queries::test
