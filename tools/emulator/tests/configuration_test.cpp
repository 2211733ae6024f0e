// The configuration commands: each change read back through the information queries, the
// refusals that leave the printer as it was, tables filling up and positions freed by a delete.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "commands.h"
#include "configuration_tables.h"
#include "fiscal_state.h"

namespace emulator {
namespace {

// Every command runs at this one host time, so the clock queries, and the offset check at the end,
// have fixed answers.
constexpr int64_t kHostTime = 1768471200;  // 15 January 2026, 10:00 UTC

// Each Printer starts from the standard command table and a default state, so every case begins
// with the default tables.
class Printer {
public:
    Printer() : table_(CommandTable::Standard()) {}
    // All calls on one Printer share its state: a change made by one call is seen by the next.
    NativeResult Run(uint16_t code, uint16_t extension, std::vector<std::string> params = {}) {
        CommandContext context{state_, kHostTime, 0};
        return table_.RunNative(context, NativeCommand(code, extension, std::move(params)));
    }
    PrinterState& state() { return state_; }

private:
    CommandTable table_;
    PrinterState state_;
};

// Return codes are compared as four uppercase hex digits so that a failure prints "0904" and not a
// decimal.
std::string Hex4(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
}

struct Command {
    uint16_t code, extension;
    std::vector<std::string> params;
};

// Each case runs its commands on a fresh printer, each of which must answer 0000, and then runs
// the query. Expected fields are compared by position, and an empty expected field is skipped, so
// a case checks only the fields it names.
TEST(Configuration, EachChangeIsReadBackByItsQuery) {
    struct Case {
        const char* what;
        std::vector<Command> commands;  // all taken
        Command query;
        std::vector<std::string> expected;  // the query's fields; "" is not compared
    };
    // The six default rates Ta..Td, Sa and Sb fill positions 1 to 6, so the new 1500 becomes Te in
    // position 7. An ISSQN "300" comes back as Sc with four digits, "0300". Deleting position 2
    // and then adding 0400 puts the new rate in the freed place as Tb. A six-digit clock date,
    // "311226", is read back with eight digits, "31122026".
    const Case cases[] = {
        {"ICMS rate in the first free position",
         {{0x0540, 0, {"1500"}}},
         {0x0542, 0, {}},
         {"Ta", "1800", "0",    "Tb", "1200", "0",    "Tc", "0700", "0",    "Td", "2500",
          "0",  "Sa",   "0500", "0",  "Sb",   "0200", "0",  "Te",   "1500", "0"}},
        {"ISSQN rate", {{0x0540, 1, {"300"}}}, {0x0542, 0, {}}, {"Ta", "",     "", "Tb", "", "",
                                                                 "Tc", "",     "", "Td", "", "",
                                                                 "Sa", "",     "", "Sb", "", "",
                                                                 "Sc", "0300", "0"}},
        {"deleted rate and the next rate in its place",
         {{0x0541, 0, {"2"}}, {0x0540, 0, {"0400"}}},
         {0x0542, 0, {}},
         {"Ta", "1800", "", "Tb", "0400", "", "Tc", "0700"}},
        {"payment method tied to a card voucher",
         {{0x050C, 1, {"05", "Vale Refeicao"}}},
         {0x0902, 0, {"5"}},
         {"Vale Refeicao", "0", "0", "1"}},
        {"payment method with change",
         {{0x050C, 0, {"6", "Ticket"}}},
         {0x0902, 0, {"6"}},
         {"Ticket", "0", "0", "0"}},
        {"deleted payment method", {{0x050E, 0, {"2"}}}, {0x0902, 0, {"2"}}, {"", "0", "0", "0"}},
        {"non-fiscal totaliser",
         {{0x0572, 0, {"Recebimento"}}},
         {0x0902, 1, {"3"}},
         {"Recebimento", "0", "0"}},
        {"deleted non-fiscal totaliser",
         {{0x0572, 0, {"Recebimento"}}, {0x0576, 0, {"3"}}},
         {0x0902, 1, {"3"}},
         {"", "0", "0"}},
        {"management report",
         {{0x0570, 0, {"Fechamento"}}},
         {0x0902, 2, {"2"}},
         {"Fechamento", "0"}},
        {"deleted management report", {{0x0574, 0, {"1"}}}, {0x0902, 2, {"1"}}, {"", "0"}},
        {"owner texts",
         {{0x0504,
           0,
           {"MERCADO BOM PRECO", "AV BRASIL 2000", "", "", "", "98.765.432/0001-10", "987654321"}}},
         {0x0507, 0, {}},
         {"MERCADO BOM PRECO", "AV BRASIL 2000", "", "", "", "98.765.432/0001-10", "987654321",
          "1234567"}},
        {"municipal registration",
         {{0x050A, 0, {"7654321"}}},
         {0x0507, 0, {}},
         {"", "", "", "", "", "", "", "7654321"}},
        {"decimal places", {{0x0508, 0, {"2", "3"}}}, {0x0585, 0, {}}, {"2", "3"}},
        {"truncation and own manufacture", {{0x0509, 0, {"S"}}}, {0x0586, 0, {}}, {"N", "S"}},
        {"currency symbol", {{0x0580, 0, {"US$"}}}, {0x0581, 0, {}}, {"US$"}},
        {"operator", {{0x0550, 0, {"Joao"}}}, {0x0551, 0, {}}, {"Joao"}},
        {"ISS discount on", {{0x0512, 1, {}}}, {0x0513, 0, {}}, {"S"}},
        {"paper cut off", {{0x0754, 0, {}}}, {0x0755, 0, {}}, {"N"}},
        {"clock", {{0x0501, 0, {"311226", "235958"}}}, {0x0502, 0, {}}, {"31122026", "235958"}},
        {"clock set on daylight saving",
         {{0x0501, 1, {"01022026", "080000"}}},
         {0x0511, 0, {}},
         {"S"}},
        {"daylight saving toggled", {{0x0510, 0, {}}}, {0x0511, 0, {}}, {"S"}},
        {"automatic reduction Z", {{0x0803, 1, {}}}, {0x0804, 0, {}}, {"S"}},
    };
    for (const auto& c : cases) {
        // Tags each failure with the case's name, because all the cases run in one test.
        SCOPED_TRACE(c.what);
        Printer p;
        for (const auto& command : c.commands) {
            NativeResult r = p.Run(command.code, command.extension, command.params);
            // An ASSERT that fails returns from the whole test, so the cases after it are not run.
            ASSERT_EQ(Hex4(r.returnCode), "0000") << Hex4(command.code);
        }
        NativeResult answer = p.Run(c.query.code, c.query.extension, c.query.params);
        ASSERT_EQ(Hex4(answer.returnCode), "0000");
        // Checked before the loop indexes answer.data by the expected count.
        ASSERT_GE(answer.data.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            if (!c.expected[i].empty()) {
                EXPECT_EQ(answer.data[i], c.expected[i]) << "field " << i + 1;
            }
    }
}

// Each add answers the position it took, in two digits. The tax rate takes 07 after the six
// defaults, and a report takes 02 after the one default. Once report 1 is deleted, the next report
// takes the freed 01: the lowest free position wins.
TEST(Configuration, AddsAnswerThePositionTaken) {
    Printer p;
    EXPECT_EQ(p.Run(0x0540, 0, {"1500"}).data, std::vector<std::string>{"07"});
    EXPECT_EQ(p.Run(0x0570, 0, {"Fechamento"}).data, std::vector<std::string>{"02"});
    EXPECT_EQ(p.Run(0x0572, 3, {"Recebimento"}).data, std::vector<std::string>{"03"});
    ASSERT_EQ(Hex4(p.Run(0x0574, 0, {"1"}).returnCode), "0000");
    EXPECT_EQ(p.Run(0x0570, 0, {"Vendas"}).data, std::vector<std::string>{"01"});
}

// Each case first loads the listed state keys, takes a snapshot of all values, runs the command
// and then requires the expected code, an answer without data and a state equal to the snapshot.
TEST(Configuration, RefusalsLeaveThePrinterAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> state;
        Command command;
        uint16_t returnCode;
    };
    // Sixteen rates fill the tax table; twenty names ("Meio 1,...,Meio 20", "Nome 1,...") fill the
    // payment, non-fiscal and report tables.
    const std::string fullTaxes = "T1,T2,T3,T4,T5,T6,T7,T8,T9,T10,T11,T12,T13,T14,T15,T16";
    std::string fullPayments, fullNames;
    for (int i = 1; i <= 20; ++i) {
        fullPayments += (i > 1 ? "," : "") + std::string("Meio ") + std::to_string(i);
        fullNames += (i > 1 ? "," : "") + std::string("Nome ") + std::to_string(i);
    }
    // "cheque" is refused as taken while the default table holds "Cheque", so names are matched
    // without regard to case. Number 21 is one past the twenty positions. Owner texts need seven
    // fields, so six give kRcMissingFields. A five-digit rate such as "15000" is a size error, not
    // a numeric one.
    const Case cases[] = {
        {"tax table full", {{"tax_table", fullTaxes}}, {0x0540, 0, {"1500"}}, 0x0904},
        {"rate not digits", {}, {0x0540, 0, {"15,0"}}, kRcNumericField},
        {"rate over four digits", {}, {0x0540, 0, {"15000"}}, kRcFieldSize},
        {"rate zero", {}, {0x0540, 0, {"0"}}, kRcTaxInvalid},
        {"rate with a coupon open",
         {{"coupon", "1,1,1,0,0,0,0,0"}},
         {0x0540, 0, {"1500"}},
         kRcWrongState},
        {"deleting a free rate position", {}, {0x0541, 0, {"9"}}, 0x0521},
        {"deleting rate position 17", {}, {0x0541, 0, {"17"}}, kRcNumericField},
        {"payment table full",
         {{"payment_table", fullPayments}},
         {0x050C, 0, {"5", "Pix"}},
         0x050C},
        {"payment position taken", {}, {0x050C, 0, {"2", "Pix"}}, 0x050A},
        {"payment name taken", {}, {0x050C, 0, {"7", "cheque"}}, 0x050D},
        {"payment number 21", {}, {0x050C, 0, {"21", "Pix"}}, 0x050E},
        {"payment without description", {}, {0x050C, 0, {"7", "  "}}, 0x050F},
        {"deleting a free payment position", {}, {0x050E, 0, {"9"}}, kRcPaymentNotFound},
        {"totalisers full", {{"nonfiscal_table", fullNames}}, {0x0572, 0, {"Outro"}}, 0x0E16},
        {"reports full", {{"report_table", fullNames}}, {0x0570, 0, {"Outro"}}, 0x0E16},
        {"totaliser name taken", {}, {0x0572, 0, {"SANGRIA"}}, 0x0E1C},
        {"report name taken", {}, {0x0570, 0, {"Relatorio Geral"}}, 0x0E1D},
        {"totaliser of another extension", {}, {0x0572, 4, {"Outro"}}, kRcInvalidExtension},
        {"deleting the printer's withdrawal totaliser", {}, {0x0576, 0, {"1"}}, kRcWrongState},
        {"deleting a free totaliser position", {}, {0x0576, 0, {"5"}}, 0x0E15},
        {"deleting a free report position", {}, {0x0574, 0, {"5"}}, 0x0E17},
        {"cliche line over 56",
         {},
         {0x0504, 0, {std::string(57, 'A'), "", "", "", "", "", ""}},
         0x0508},
        {"CNPJ over 18", {}, {0x0504, 0, {"", "", "", "", "", std::string(19, '1'), ""}}, 0x051C},
        {"six user texts", {}, {0x0504, 0, {"", "", "", "", "", ""}}, kRcMissingFields},
        {"the same currency", {}, {0x0580, 0, {"R$"}}, 0x051F},
        {"currency over four", {}, {0x0580, 0, {"REAIS"}}, kRcFieldSize},
        {"decimal places 4", {}, {0x0508, 0, {"4", "2"}}, kRcNumericField},
        {"rounding before firmware 300",
         {{"firmware_build", "299"}},
         {0x0509, 0, {"S"}},
         kRcInvalidCommand},
        {"manufacture flag X", {}, {0x0509, 1, {"X"}}, kRcBooleanField},
        {"clock on 31 February", {}, {0x0501, 0, {"310226", "120000"}}, 0x020C},
        {"clock month 13", {}, {0x0501, 0, {"011326", "120000"}}, 0x020C},
        {"clock date of letters", {}, {0x0501, 0, {"AB0126", "120000"}}, 0x020C},
        {"clock hour 24", {}, {0x0501, 0, {"010126", "240000"}}, 0x020D},
        {"clock time without seconds", {}, {0x0501, 0, {"010126", "1200"}}, 0x020D},
        {"ISS discount extension 2", {}, {0x0512, 2, {}}, kRcInvalidExtension},
        {"speed code 5", {}, {0x000A, 5, {}}, kRcInvalidExtension},
        {"speed with a parameter", {}, {0x000A, 4, {"1"}}, kRcTooManyFields},
        {"speed with a coupon open", {{"fiscal_status", "C001"}}, {0x000A, 4, {}}, kRcWrongState},
        {"new detail memory with a receipt open",
         {{"fiscal_status", "C008"}},
         {0x0412, 0, {}},
         kRcWrongState},
        {"logo without bytes", {}, {0x0520, 0, {"", "LOJA"}}, kRcFieldSize},
        {"logo over 720 bytes", {}, {0x0520, 0, {std::string(721, '\x7E'), "LOJA"}}, kRcFieldSize},
        {"logo printing form 2", {}, {0x0591, 2, {}}, kRcInvalidExtension},
        {"signing key of no bytes", {}, {0x0521, 0, {""}}, kRcFieldSize},
        {"enabling a key never set", {}, {0x0525, 0, {"ABCD"}}, kRcWrongState},
        {"enabling another key", {{"signing_key", "ABCD"}}, {0x0525, 0, {"ABCE"}}, kRcWrongState},
        {"enabling a key not in hexadecimal",
         {{"signing_key", "ABCD"}},
         {0x0525, 0, {"AB-D"}},
         kRcWrongState},
        {"five fiscalisation texts", {}, {0x0503, 0, {"1", "2", "3", "4", "5"}}, kRcMissingFields},
        {"fiscalisation data with a coupon open",
         {{"fiscal_status", "C001"}},
         {0x0503, 0, {"1", "2", "3", "4", "5", "6"}},
         kRcWrongState},
        {"confirming no fiscalisation data", {}, {0x0505, 0, {}}, kRcWrongState},
        {"enabling a fiscalisation not confirmed",
         {{"fiscalization_state", "1"}},
         {0x0506, 0, {"AUDITOR"}},
         kRcWrongState},
        {"status of no non-fiscal document", {}, {0x0E0B, 0, {}}, kRcWrongState},
        {"coupon state without a coupon", {}, {0x0A0C, 2, {}}, kRcWrongState},
        {"coupon state extension 1", {}, {0x0A0C, 1, {}}, kRcInvalidExtension},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p;
        // The state is loaded before the snapshot, so only what the command itself does is
        // compared.
        for (const auto& [key, value] : c.state) p.state().Set(key, value);
        const auto before = p.state().values();
        NativeResult r = p.Run(c.command.code, c.command.extension, c.command.params);
        EXPECT_EQ(Hex4(r.returnCode), Hex4(c.returnCode));
        EXPECT_TRUE(r.data.empty());
        // Compares the whole value map, so any key the refusal added or changed fails the case.
        EXPECT_TRUE(p.state().values() == before) << "the state changed";
    }
}

// The settings taken in their order, each answer as the printer prints it: the signing key and
// the fiscalisation confirmed answer a fingerprint of what they were given (the same text, the
// same fingerprint), the serial number and their own texts.
TEST(Configuration, SettingsInTheirOrderAnswerWhatThePrinterPrints) {
    Printer p;
    // The key is given as four raw bytes, one of them NUL, so the string is built with an explicit
    // length; it is stored as uppercase hex, "0011AABB".
    NativeResult key = p.Run(0x0521, 0, {std::string("\x00\x11\xAA\xBB", 4)});
    ASSERT_EQ(Hex4(key.returnCode), "0000");
    ASSERT_EQ(key.data.size(), 5u);
    EXPECT_EQ(key.data[0].size(), 32u);
    EXPECT_EQ(key.data[1], p.state().Get("serial"));
    EXPECT_EQ(key.data[2], p.state().Get("model"));
    EXPECT_EQ(p.state().Get("signing_key"), "0011AABB");
    // Enabling it with lowercase hex is taken, so the hex comparison ignores case.
    EXPECT_EQ(Hex4(p.Run(0x0525, 0, {"0011aabb"}).returnCode), "0000");
    EXPECT_EQ(p.state().GetInt("signing_key_enabled"), 1);
    // The same key again: the same fingerprint, and the key must be enabled again.
    EXPECT_EQ(p.Run(0x0521, 0, {std::string("\x00\x11\xAA\xBB", 4)}).data[0], key.data[0]);
    EXPECT_EQ(p.state().GetInt("signing_key_enabled"), 0);
    // Changing the last byte of the key changes the fingerprint.
    EXPECT_NE(p.Run(0x0521, 0, {std::string("\x00\x11\xAA\xBC", 4)}).data[0], key.data[0]);

    // The fiscalisation data takes six texts, and the confirmation (0505) answers six fields: the
    // serial, then the first two texts and the date.
    ASSERT_EQ(Hex4(p.Run(0x0503, 0, {"SEFAZ", "77", "ANA", "", "15012026", "100000"}).returnCode),
              "0000");
    NativeResult confirmed = p.Run(0x0505, 0);
    ASSERT_EQ(Hex4(confirmed.returnCode), "0000");
    ASSERT_EQ(confirmed.data.size(), 6u);
    EXPECT_EQ(confirmed.data[1], p.state().Get("serial"));
    EXPECT_EQ(confirmed.data[2], "SEFAZ");
    EXPECT_EQ(confirmed.data[3], "77");
    EXPECT_EQ(confirmed.data[4], "15012026");  // the printer's clock: the host's time here
    EXPECT_EQ(Hex4(p.Run(0x0506, 0, {"AUDITOR"}).returnCode), "0000");
    EXPECT_EQ(p.state().Get("fiscalization_enabled"), "AUDITOR");

    // Speed codes 0 to 4 are each taken in turn; the last one, code 4, leaves 115200.
    for (uint16_t code = 0; code <= 4; ++code)
        ASSERT_EQ(Hex4(p.Run(0x000A, code).returnCode), "0000");
    EXPECT_EQ(p.state().GetInt("serial_speed"), 115200);
    // Each 0412 starts a new detail memory, so two calls leave its number at 2.
    ASSERT_EQ(Hex4(p.Run(0x0412, 0).returnCode), "0000");
    ASSERT_EQ(Hex4(p.Run(0x0412, 0).returnCode), "0000");
    EXPECT_EQ(p.state().GetInt("detail_memory_number"), 2);
}

// 0A0C: the open coupon with its last items, the latest first, and blanks where it has fewer.
TEST(Configuration, CouponStateListsTheLatestItemsFirst) {
    // ARROZ comes to 250 cents and FEIJAO to 200, 450 in all, over 2 items. The answer has 14
    // fields: four head fields, then five name and value pairs, the latest item first. The three
    // pairs this coupon cannot fill are blank.
    Printer p;
    ASSERT_EQ(Hex4(p.Run(0x0A01, 0).returnCode), "0000");
    ASSERT_EQ(Hex4(p.Run(0x0A02, 0, {"1", "ARROZ", "1000", "UN", "250", "F"}).returnCode), "0000");
    ASSERT_EQ(Hex4(p.Run(0x0A02, 0, {"2", "FEIJAO", "2000", "UN", "100", "F"}).returnCode), "0000");
    NativeResult state = p.Run(0x0A0C, 2);
    ASSERT_EQ(Hex4(state.returnCode), "0000");
    ASSERT_EQ(state.data.size(), 14u);
    EXPECT_EQ(state.data[1], "0000000000450");
    EXPECT_EQ(state.data[2], "0000000000000");
    EXPECT_EQ(state.data[3], "0002");
    EXPECT_EQ(state.data[4], "FEIJAO");
    EXPECT_EQ(state.data[5], "0000000000200");
    EXPECT_EQ(state.data[6], "ARROZ");
    EXPECT_EQ(state.data[7], "0000000000250");
    for (size_t i = 8; i < 14; ++i) EXPECT_EQ(state.data[i], "") << i;
}

TEST(Configuration, FreedPositionsAnswerBlankRowsAndTablesKeepTheirNumbers) {
    Printer p;
    // Deleting method 1 leaves its place empty in the comma-joined table, so the remaining methods
    // keep numbers 2 to 4.
    ASSERT_EQ(Hex4(p.Run(0x050E, 0, {"1"}).returnCode), "0000");
    EXPECT_EQ(p.state().Get("payment_table"), ",Cheque,Cartao Credito*,Cartao Debito*");
    // Paying with a freed method is refused; the others keep their numbers.
    FiscalState fiscal(p.state(), kHostTime);
    ASSERT_EQ(fiscal.paymentMethods().size(), 3u);
    EXPECT_EQ(fiscal.paymentMethods()[0].number, 2);
    // Adding at position 20 pads the table up to that position, and the padded positions, such as
    // 19, read as blank rows.
    ASSERT_EQ(Hex4(p.Run(0x050C, 0, {"20", "Pix"}).returnCode), "0000");
    EXPECT_EQ(p.Run(0x0902, 0, {"20"}).data[0], "Pix");
    EXPECT_EQ(p.Run(0x0902, 0, {"19"}).data, (std::vector<std::string>{"", "0", "0", "0"}));
    // The last position freed shortens the list again.
    ASSERT_EQ(Hex4(p.Run(0x050E, 0, {"20"}).returnCode), "0000");
    EXPECT_EQ(p.state().Get("payment_table"), ",Cheque,Cartao Credito*,Cartao Debito*");
}

// The tables are stored as comma-joined text, so names that hold a comma (and an asterisk) must
// come back whole through the state.
TEST(Configuration, NamesWithSeparatorsSurviveTheStateFile) {
    Printer p;
    ASSERT_EQ(Hex4(p.Run(0x050C, 1, {"7", "Cartao, 50%*"}).returnCode), "0000");
    ASSERT_EQ(Hex4(p.Run(0x0504, 0, {"A, B", "C", "", "", "", "", ""}).returnCode), "0000");
    EXPECT_EQ(p.Run(0x0902, 0, {"7"}).data,
              (std::vector<std::string>{"Cartao, 50%*", "0", "0", "1"}));
    EXPECT_EQ(p.Run(0x0507, 0, {}).data[0], "A, B");
}

TEST(Configuration, ClockKeepsItsDistanceFromTheHost) {
    Printer p;
    // The eight-digit date form is taken here as well.
    ASSERT_EQ(Hex4(p.Run(0x0501, 0, {"15012026", "110000"}).returnCode), "0000");
    // The host's time is 10:00 UTC; the printer's clock, read as local time, is 11:00.
    struct tm t {};
    t.tm_mday = 15;
    t.tm_mon = 0;
    t.tm_year = 126;
    t.tm_hour = 11;
    t.tm_isdst = -1;
    EXPECT_EQ(p.state().GetInt("clock_offset_s"), static_cast<int64_t>(mktime(&t)) - kHostTime);
    // The clock is read back from the same host time plus the stored offset, so it answers exactly
    // what was set.
    EXPECT_EQ(p.Run(0x0502, 0).data, (std::vector<std::string>{"15012026", "110000"}));
}

}  // namespace
}  // namespace emulator
