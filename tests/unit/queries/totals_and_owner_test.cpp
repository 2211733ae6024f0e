/*
 * Tests for the totals, owner, statistics and table queries, each run against printer replies
 * scripted through the fixture's answers map, which is keyed by command code. Each test fills that
 * map, builds a query object on Session(), and checks three things: the fixed-width text written
 * to the output, the commands recorded by Received() and Codes() with their extensions, and the
 * Session().lastError fields. Failures are expected to leave the caller's output as it was passed
 * in. Received() accumulates across calls, so the tests call ClearReceived() before any check on
 * what one call sent.
 */
#include <algorithm>
#include <functional>

#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "queries/statistics_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

// A day's totals whose field n holds the text n (field 2, the gross amount, past 32 bits).
std::vector<std::string> NumberedTotals() {
    // Field n holds the text n, so each expected output shows which reply field fed it; the vector
    // index is n - 1.
    std::vector<std::string> fields;
    for (int n = 1; n <= 21; ++n) fields.push_back(std::to_string(n));
    // Field 2 becomes 2147483648, one past the largest signed 32-bit value, so a getter that
    // parses it into 32 bits would not reproduce it.
    fields[1] = "2147483648";
    return fields;
}

using Getter = std::function<int(session::InterfaceCore&, std::string*)>;

// Each call builds a new Queries object from the session and then calls the member pointer on it,
// so getters of different classes fit one Getter table.
template <class Queries, int (Queries::*Method)(std::string*)>
Getter Op() {
    // The object is a temporary that lives for this one call, so nothing from it carries over to
    // the next case.
    return [](session::InterfaceCore& s, std::string* out) { return (Queries(s).*Method)(out); };
}

// The expected texts give each getter's width: 18 digits for the grand total, 17 for the gross
// amount and each three-field group, and 13 for the net sales. Change and gross sale total come
// back unpadded. Net sales read fields 8, 5, 11 in that order, not in field order.
TEST_F(QueryTest, DayTotalsInTheirWidths) {
    answers["0906"] = Reply(NumberedTotals());
    struct Case {
        const char* name;
        Getter op;
        std::string expected;
    } cases[] = {
        {"grand total", Op<TotalsQueries, &TotalsQueries::GetGrandTotal>(), "000000000000000001"},
        {"gross amount, beyond 32 bits", Op<TotalsQueries, &TotalsQueries::GetGrossAmount>(),
         "00000002147483648"},
        {"voids 3, 6, 12", Op<TotalsQueries, &TotalsQueries::GetVoidTotals>(),
         "00000000000000003"
         "00000000000000006"
         "00000000000000012"},
        {"discounts 4, 7, 13", Op<TotalsQueries, &TotalsQueries::GetDiscountTotals>(),
         "00000000000000004"
         "00000000000000007"
         "00000000000000013"},
        {"increases 9, 10, 14", Op<TotalsQueries, &TotalsQueries::GetIncreaseTotals>(),
         "00000000000000009"
         "00000000000000010"
         "00000000000000014"},
        {"net sales 8, 5, 11", Op<TotalsQueries, &TotalsQueries::GetVatTotals>(),
         "00000000000000008"
         "00000000000000005"
         "00000000000000011"},
        {"ICMS net sale", Op<TotalsQueries, &TotalsQueries::GetIcmsNetSale>(), "0000000000008"},
        {"ISSQN net sale", Op<TotalsQueries, &TotalsQueries::GetIssqnNetSale>(), "0000000000005"},
        {"change", Op<TotalsQueries, &TotalsQueries::GetTotalChange>(), "15"},
        {"gross sale total", Op<TotalsQueries, &TotalsQueries::GetGrossSaleTotal>(), "2147483648"},
    };
    for (const Case& c : cases) {
        ClearReceived();
        std::string out = "unchanged";
        ASSERT_EQ(c.op(Session(), &out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        // Day totals are one 0906 with extension 0000; the open coupon's values use 0001 instead
        // (see OpenCouponValuesAreTwentyOneTotals).
        ASSERT_EQ(Received().size(), 1u) << c.name;
        EXPECT_EQ(Received()[0].code, "0906") << c.name;
        EXPECT_EQ(Received()[0].extension, "0000") << c.name;

        // Without an output nothing is sent and the argument is named.
        ClearReceived();
        EXPECT_EQ(c.op(Session(), nullptr), 1) << c.name;
        EXPECT_TRUE(Received().empty()) << c.name;
        // The expected value has kArgumentMissing in the upper byte and 1 in the low byte.
        EXPECT_EQ(Session().lastError.parameterError, core::kArgumentMissing * 256 + 1) << c.name;
    }
}

// Field indexes are zero-based: 0 is the 18-digit grand total, 7 the 13-digit ICMS net sale and 2
// the first 17-digit void. Each text is one digit too wide.
TEST_F(QueryTest, TotalsThatDoNotFitTheirWidthAreAFailureNotACutNumber) {
    struct Case {
        const char* name;
        size_t field;
        std::string text;
        Getter op;
    } cases[] = {
        {"grand total of 19 digits", 0, std::string(19, '9'),
         Op<TotalsQueries, &TotalsQueries::GetGrandTotal>()},
        {"net sale of 14 digits", 7, "12345678901234",
         Op<TotalsQueries, &TotalsQueries::GetIcmsNetSale>()},
        {"void of 18 digits", 2, std::string(18, '1'),
         Op<TotalsQueries, &TotalsQueries::GetVoidTotals>()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields = NumberedTotals();
        // Only the field under test changes, so the other fields still parse and the failure comes
        // from the width alone.
        fields[c.field] = c.text;
        answers["0906"] = Reply(fields);
        std::string out = "unchanged";
        EXPECT_EQ(c.op(Session(), &out), 1) << c.name;
        EXPECT_EQ(out, "unchanged") << c.name;
        EXPECT_EQ(Session().lastError.libraryResult, 1) << c.name;
    }
}

TEST_F(QueryTest, RefusedTotalsLeaveTheOutputAlone) {
    // The last Reply argument is the printer's return code, which the test expects to find copied
    // to lastError.returnCode.
    answers["0906"] = Reply(NumberedTotals(), 0, 0, 0x0101);
    std::string out = "unchanged";
    EXPECT_EQ(TotalsQueries(Session()).GetGrandTotal(&out), 1);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(Session().lastError.returnCode, 0x0101);
}

TEST_F(QueryTest, OpenCouponValuesAreTwentyOneTotals) {
    answers["0906"] = Reply(NumberedTotals());
    std::string values;
    ASSERT_EQ(TotalsQueries(Session()).GetTicketValues(&values), 0);
    EXPECT_EQ(Received().back().extension, "0001");
    // 279 = 18 + 14 + 19 * 13: a grand total of 18 digits, a second field of 14, then 19 fields of
    // 13. That puts the third field at 32 and the twenty-first at 32 + 18 * 13 = 266.
    ASSERT_EQ(values.size(), 279u);
    EXPECT_EQ(values.substr(0, 18), "000000000000000001");
    EXPECT_EQ(values.substr(18, 14), "00002147483648");
    EXPECT_EQ(values.substr(32, 13), "0000000000003");
    EXPECT_EQ(values.substr(266, 13), "0000000000021");
    EXPECT_EQ(TotalsQueries(Session()).GetTicketValues(nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, core::kArgumentMissing * 256 + 1);
}

// Codes starting with T add into ICMS and codes starting with S into ISSQN. In the first case Ta
// and Tb give 100 + 3000000000 = 3000000100, which is past 32 bits, and Sc gives 7. With no rates
// both sums are 13 zeros.
TEST_F(QueryTest, TaxTypeTotalsSumTheRatesOfTheirType) {
    struct Case {
        std::vector<std::string> rates;
        const char* icms;
        const char* issqn;
    } cases[] = {
        {{"Ta", "1800", "100", "Tb", "0700", "3000000000", "Sc", "0500", "7"},
         "0003000000100",
         "0000000000007"},
        {{"Sa", "0500", "9"}, "0000000000000", "0000000000009"},
        {{}, "0000000000000", "0000000000000"},
    };
    for (const Case& c : cases) {
        answers["0542"] = Reply(c.rates);
        std::string icms, issqn;
        ASSERT_EQ(TotalsQueries(Session()).GetIcmsTotal(&icms), 0);
        ASSERT_EQ(TotalsQueries(Session()).GetIssqnTotal(&issqn), 0);
        EXPECT_EQ(icms, c.icms);
        EXPECT_EQ(issqn, c.issqn);
        EXPECT_EQ(Received().back().code, "0542");
        EXPECT_EQ(Received().back().extension, "0000");
    }
}

// The fiscal-memory reading of one reduction as the printer words it: the header, then the
// reduction's lines, its gross sale grouped by thousands.
std::string ReadingOf(const std::string& reductions) {
    // The header's CRZ range 0012..0012 matches the last reduction that the counters below report.
    return std::string(17, ' ') + "LEITURA MEMORIA FISCAL\n" +
           "CRZ INICIAL: 0012  CRZ FINAL: 0012\n" + std::string(56, '-') + "\n" + "\n" +
           std::string(20, ' ') + "REDUCOES DIARIAS\n" + reductions + std::string(56, '-') +
           "\nTOTAL DE REDUCOES: 0001";
}

// The gross sale is right-aligned so that "VENDA BRUTA:" (12 characters) plus padding fills 56
// characters, the width of the dashed rules.
std::string ReductionLines(const char* crz, const char* gross) {
    return std::string("CRZ:") + crz + " COO:000123 CRO:0001 USUARIO:01\n" +
           "MOVIMENTO: 09/03/2026 EMISSAO: 09/03/2026 23:00:00\n" +
           "VENDA BRUTA:" + std::string(44 - std::string(gross).size(), ' ') + gross + "\n" +
           "GT:" + std::string(45, ' ') + "9.999,99\n";
}

// At firmware 244 and above one 090C answers: its 15-digit first field is cut to 14 digits and the
// second field passes through. Below 244 the day's gross comes from 0906 field 2, and the last
// reduction's gross comes from its reading: "1.234,56" becomes "123456".
TEST_F(QueryTest, GrossSaleFollowsTheFirmware) {
    answers["0906"] = Reply(NumberedTotals());
    answers["090C"] = Reply({"123456789012345", "2", "3"});
    std::vector<std::string> counters(14, "0");
    // 0907 field 2 is the reduction counter; 12 becomes "0012" in the reading request.
    counters[1] = "12";
    answers["0907"] = Reply(counters);
    Session().reports.readFiscalMemoryReportByCrz = [](const std::string&, const std::string&, int,
                                                       std::string& text) {
        text = ReadingOf(ReductionLines("0012", "1.234,56"));
        return 0;
    };
    struct Case {
        int firmware;
        std::vector<std::string> codes;
        const char* first;
        const char* second;
    } cases[] = {
        {244, {"090C"}, "12345678901234", "2"},
        {310, {"090C"}, "12345678901234", "2"},
        // Below 244: the day's gross total, and the last reduction's gross sale from its reading.
        {243, {"0906", "0907"}, "2147483648", "123456"},
    };
    for (const Case& c : cases) {
        ClearReceived();
        // The firmware number is set in the session beforehand, so no 090B is sent and Codes()
        // holds only the totals commands.
        Session().connection.state.firmwareNumber = c.firmware;
        std::string first = "unchanged", second = "unchanged";
        EXPECT_EQ(TotalsQueries(Session()).GetGrossSale(&first, &second), 0) << c.firmware;
        EXPECT_EQ(Codes(), c.codes) << c.firmware;
        EXPECT_EQ(first, c.first) << c.firmware;
        EXPECT_EQ(second, c.second) << c.firmware;
    }
}

// The last reduction's gross sale, read from the fiscal-memory reading of that reduction alone.
TEST_F(QueryTest, GrossSaleFromTheReadingOfTheLastReduction) {
    std::vector<std::string> counters(14, "0");
    counters[1] = "12";
    answers["0907"] = Reply(counters);
    struct Case {
        const char* name;
        std::string reading;
        int readResult;
        int result;
        const char* expected;  // nullptr: the output stays
    } cases[] = {
        {"grouped by thousands", ReadingOf(ReductionLines("0012", "12.345.678,90")), 0, 0,
         "1234567890"},
        {"below one real", ReadingOf(ReductionLines("0012", "0,05")), 0, 0, "5"},
        {"beyond 32 bits", ReadingOf(ReductionLines("0012", "98.765.432,10")), 0, 0, "9876543210"},
        {"the asked reduction after another",
         ReadingOf(ReductionLines("0011", "1,00") + ReductionLines("0012", "2,00")), 0, 0, "200"},
        // A reading without that reduction has nothing to report.
        {"no reduction in the reading", ReadingOf("SEM REDUCOES NO PERIODO\n"), 0, 0, nullptr},
        {"a longer number is another reduction", ReadingOf(ReductionLines("00123", "1,00")), 0, 0,
         nullptr},
        // The reduction is there but its gross sale is not in its form: never a guess.
        {"amount without decimals", ReadingOf(ReductionLines("0012", "1.234")), 0, 1, nullptr},
        {"amount with a letter", ReadingOf(ReductionLines("0012", "1.2x4,56")), 0, 1, nullptr},
        {"amount of 19 digits", ReadingOf(ReductionLines("0012", "12345678901234567,89")), 0, 1,
         nullptr},
        {"reduction without its gross sale", ReadingOf("CRZ:0012 COO:000123\nGT: 1,00\n"), 0, 1,
         nullptr},
        {"the reading failed", "", 1, 1, nullptr},
    };
    // The cases cover the following. Separators are dropped ("12.345.678,90" gives "1234567890")
    // and leading zeros go ("0,05" gives "5"). The reduction number must match exactly, so "00123"
    // is not 0012. A reading without the reduction succeeds but writes nothing. A malformed
    // amount, a missing amount or a failed reading returns 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        std::string from, to;
        int bufferSize = 0;
        // The hook records what the query asked for, so every case can check the requested range
        // and buffer size.
        Session().reports.readFiscalMemoryReportByCrz =
            [&](const std::string& f, const std::string& t, int size, std::string& text) {
                from = f;
                to = t;
                bufferSize = size;
                text = c.reading;
                return c.readResult;
            };
        std::string out = "unchanged";
        EXPECT_EQ(TotalsQueries(Session()).GetGrossSaleFromReport(&out), c.result);
        EXPECT_EQ(out, c.expected != nullptr ? c.expected : "unchanged");
        // The reading comes through the session hook, so 0907 is the only printer command sent.
        EXPECT_EQ(Codes(), (std::vector<std::string>{"0907"}));
        EXPECT_EQ(from, "0012");  // the last reduction, in the reading's four digits
        EXPECT_EQ(to, "0012");
        EXPECT_EQ(bufferSize, 6144);
    }

    // Without the reading wired in, a clear failure; without an output, nothing is asked.
    Session().reports.readFiscalMemoryReportByCrz = nullptr;
    std::string out = "unchanged";
    EXPECT_EQ(TotalsQueries(Session()).GetGrossSaleFromReport(&out), 1);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(Session().lastError.returnCode, kReturnCodeNotSupported);
    ClearReceived();
    // The null output is caught before 0907 is asked.
    EXPECT_EQ(TotalsQueries(Session()).GetGrossSaleFromReport(nullptr), 1);
    EXPECT_TRUE(Received().empty());
}

// The change is the first 13 characters of its field, not padded.
TEST_F(QueryTest, TotalChangeIsItsFieldsFirstThirteenCharacters) {
    std::vector<std::string> totals = NumberedTotals();
    // Index 14 is field 15, the change; its 20 characters are cut to 13 with no padding.
    totals[14] = "12345678901234567890";
    answers["0906"] = Reply(totals);
    std::string change;
    ASSERT_EQ(TotalsQueries(Session()).GetTotalChange(&change), 0);
    EXPECT_EQ(change, "1234567890123");
}

TEST_F(QueryTest, GrossSaleStopsWhenTheFirmwareCannotBeRead) {
    answers["090B"] = Reply({}, 0, 0, 0x0101);
    // With firmwareNumber at -1 the query asks 090B for it first; the refusal 0x0101 ends the call
    // before any totals command is sent.
    Session().connection.state.firmwareNumber = -1;
    std::string first = "unchanged", second = "unchanged";
    EXPECT_EQ(TotalsQueries(Session()).GetGrossSale(&first, &second), 1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"090B"}));
    EXPECT_EQ(first, "unchanged");
}

TEST_F(QueryTest, GrandTotalCodeIsItsFirstTenCharacters) {
    // Twelve characters come back as the first ten.
    answers["0561"] = Reply({"ABCDEFGHIJKL"});
    std::string code;
    ASSERT_EQ(TotalsQueries(Session()).GetGrandTotalCode(&code), 0);
    EXPECT_EQ(code, "ABCDEFGHIJ");
}

TEST_F(QueryTest, CouponTaxTableCarriesTheTaxOfEachType) {
    // The table rows are 23 characters: a 2-character code, a 4-digit rate and a 17-digit total,
    // as in "Ta" + "1800" + 17-digit 1000.
    answers["0542"] = Reply({"Ta", "1800", "1000", "Tb", "0700", "300", "Sc", "0500", "200"});
    std::vector<std::string> totals(21, "0");
    totals[15] = "50";
    answers["0906"] = Reply(totals);
    std::string table, icms, issqn;
    ASSERT_EQ(TableQueries(Session()).GetTicketVatTable(&table, &icms, &issqn), 0);
    // Both 0542 and 0906 go with extension 0001, the open coupon's values.
    EXPECT_EQ(Received()[0].extension, "0001");
    EXPECT_EQ(Received()[1].extension, "0001");
    EXPECT_EQ(table.size(), 9u * 23u);
    EXPECT_EQ(table.substr(0, 23), "Ta180000000000000001000");
    // 69 = 3 * 23, the fourth row: "F" padded to six characters, then 0906 field 16 (totals[15])
    // as 17 digits.
    EXPECT_EQ(table.substr(69, 23), "F     00000000000000050");
    // 1000 * 18 % + 300 * 7 % = 180 + 21; 200 * 5 % = 10.
    EXPECT_EQ(icms, "00000000000000201");
    EXPECT_EQ(issqn, "00000000000000010");
    // With no output at all the queries still run and their outcome is the result.
    ClearReceived();
    // Every output is optional here, unlike the totals getters: both commands are still sent and
    // their outcome is returned.
    EXPECT_EQ(TableQueries(Session()).GetTicketVatTable(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0542", "0906"}));
}

TEST_F(QueryTest, ManagerReportTableSkipsRefusedEntries) {
    SetScript([](const ReceivedCommand& c) {
        if (c.code != "0902") return Answer::Ok();
        const int entry = std::stoi(c.params.at(0));
        // Entry 2 is refused with 0x0E0E; the table drops it and entry 3 moves up into the second
        // row.
        if (entry == 2) return Answer::Native(0x0E0E);
        return entry <= 3 ? Answer::Native(0, {"RELATORIO" + std::to_string(entry), "7"})
                          : Answer::Native(0, {"", "0"});
    });
    std::string table;
    ASSERT_EQ(TableQueries(Session()).GetManagerReportTable(&table), 0);
    // The table has 19 rows of 21 characters: a 2-digit number, a 15-character name and a 4-digit
    // count. It keeps that size even after the skip.
    ASSERT_EQ(table.size(), 19u * 21u);
    EXPECT_EQ(table.substr(0, 21), "01RELATORIO1     0007");
    EXPECT_EQ(table.substr(21, 21), "03RELATORIO3     0007");
    EXPECT_EQ(Received()[0].extension, "0002");
}

std::vector<std::string> UserData() {
    std::vector<std::string> d(12);
    d[0] = "LOJA EXEMPLO";
    // The second line is 60 characters, wider than both cliché widths, so it is cut to 40 and to
    // 56; d[3] is empty and becomes a blank line.
    d[1] = std::string(60, 'x');
    d[2] = "RUA";
    d[3] = "";
    d[11] = "3";
    return d;
}

TEST_F(QueryTest, OwnerTextsInTheirWidths) {
    answers["0507"] = Reply(UserData());
    answers["0581"] = Reply({"R$"});
    answers["0513"] = Reply({"S"});
    answers["0905"] = Reply({"48"});
    answers["0551"] = Reply({"OPERADOR COM NOME MUITO LONGO"});
    answers["080C"] = Reply({"000123", "004567"});
    struct Case {
        const char* name;
        Getter op;
        std::string expected;
    } cases[] = {
        {"user number", Op<OwnerQueries, &OwnerQueries::GetUserNumber>(), "3"},
        {"cliche", Op<OwnerQueries, &OwnerQueries::GetUserCliche>(),
         std::string("LOJA EXEMPLO") + std::string(28, ' ') + std::string(40, 'x') + "RUA" +
             std::string(37, ' ') + std::string(40, ' ')},
        {"wide cliche", Op<OwnerQueries, &OwnerQueries::GetUserClicheWide>(),
         std::string("LOJA EXEMPLO") + std::string(44, ' ') + std::string(56, 'x') + "RUA" +
             std::string(53, ' ') + std::string(56, ' ')},
        {"currency", Op<OwnerQueries, &OwnerQueries::GetCurrencySymbol>(), "  R$"},
        {"ISS discount", Op<OwnerQueries, &OwnerQueries::GetIssDiscount>(), "S"},
        {"chars per line", Op<OwnerQueries, &OwnerQueries::GetCharsPerLine>(), "048"},
        {"operator", Op<OwnerQueries, &OwnerQueries::GetOperator>(), "OPERADOR COM NOME MU"},
        {"operating times", Op<OwnerQueries, &OwnerQueries::GetOperatingTimes>(), "000123004567"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(c.op(Session(), &out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(c.op(Session(), nullptr), 1) << c.name;
    }
    // The user data is asked once for all of its readers.
    const std::vector<std::string> codes = Codes();
    // Each getter is built fresh from the session, so the first 0507 reply has to outlive its
    // query object to serve the user-number and both cliché getters.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "0507"), 1);
}

TEST_F(QueryTest, CommandLogAndItsLength) {
    answers["0230"] = Reply({std::string(300, 'L')});
    std::string log, length;
    ASSERT_EQ(OwnerQueries(Session()).GetCommandLog(&log, &length), 0);
    // The 300-character log is cut to 270 characters and its length is given unpadded. The length
    // output is optional, but the log output is not.
    EXPECT_EQ(log, std::string(270, 'L'));
    EXPECT_EQ(length, "270");
    ASSERT_EQ(OwnerQueries(Session()).GetCommandLog(&log, nullptr), 0);
    EXPECT_EQ(OwnerQueries(Session()).GetCommandLog(nullptr, &length), 1);
}

TEST_F(QueryTest, PaperCutFlag) {
    int enabled = -1;
    answers["0755"] = Reply({"S"});
    // "S" maps to 1 and "N" to 0.
    ASSERT_EQ(OwnerQueries(Session()).GetPaperCutStatus(&enabled), 0);
    EXPECT_EQ(enabled, 1);
    answers["0755"] = Reply({"N"});
    ASSERT_EQ(OwnerQueries(Session()).GetPaperCutStatus(&enabled), 0);
    EXPECT_EQ(enabled, 0);
    ClearReceived();
    EXPECT_EQ(OwnerQueries(Session()).GetPaperCutStatus(nullptr), 1);
    EXPECT_TRUE(Received().empty());
}

// Both a refused 0522 and an answered one fail with no signPrinterBlock hook set, and the key
// keeps its old text.
TEST_F(QueryTest, KeyBlockIsNeverASuccessWithoutItsSignature) {
    struct Case {
        const char* name;
        Answer answer;
    } cases[] = {
        {"refused", Reply({}, 0, 0, 0x0202)},
        // Signing comes with the tax files; until then an answered block is no success either.
        {"answered", Reply({"01", "00112233445566778899AABBCCDDEEFF"})},
    };
    for (const Case& c : cases) {
        answers["0522"] = c.answer;
        std::string key = "unchanged";
        EXPECT_EQ(OwnerQueries(Session()).GetDsKey(&key), 1) << c.name;
        EXPECT_EQ(key, "unchanged") << c.name;
    }
    ClearReceived();
    EXPECT_EQ(OwnerQueries(Session()).GetDsKey(nullptr), 1);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(Session().lastError.parameterError, core::kArgumentMissing * 256 + 1);
}

TEST_F(QueryTest, KeyBlockComesBackAsItsSignerWroteIt) {
    std::string handed;
    int signerResult = 0;
    // The signer receives reply field 2 (the block, not field 1) and its output becomes the key; a
    // nonzero signer result fails the query and leaves the key as it was.
    Session().hooks.signPrinterBlock = [&](const std::string& block, std::string& out) {
        handed = block;
        if (signerResult == 0) out = "ASSINADO";
        return signerResult;
    };
    answers["0522"] = Reply({"01", "00112233445566778899AABBCCDDEEFF"});
    std::string key = "unchanged";
    ASSERT_EQ(OwnerQueries(Session()).GetDsKey(&key), 0);
    EXPECT_EQ(key, "ASSINADO");
    EXPECT_EQ(handed, "00112233445566778899AABBCCDDEEFF");  // the block, not the extension

    signerResult = 1;  // no key configured, say
    key = "unchanged";
    EXPECT_EQ(OwnerQueries(Session()).GetDsKey(&key), 1);
    EXPECT_EQ(key, "unchanged");

    handed.clear();
    answers["0522"] = Reply({}, 0, 0, 0x0202);
    EXPECT_EQ(OwnerQueries(Session()).GetDsKey(&key), 1);
    EXPECT_TRUE(handed.empty());  // a refused query is never signed
}

// Reply fields 6.. of 090B: the values the printer sends in field order, statistic 9 after 15.
std::vector<std::string> StatisticsFields() {
    // The statistic values 1 to 8 come first, then 15, then 9 to 14, then the micro-switch text. A
    // getter that read by position instead of by statistic number would return the wrong value.
    std::vector<std::string> fields;
    for (int n = 1; n <= 8; ++n) fields.push_back(std::to_string(n));
    fields.push_back("15");  // reply field 14
    for (int n = 9; n <= 14; ++n) fields.push_back(std::to_string(n));
    fields.push_back("AB");  // statistic 16, the micro-switches
    return fields;
}

// Each statistic is 9 digits. Fiscal memory joins 11 and 12; journal memory joins 14 with 15,
// which sits earlier in the reply.
TEST_F(QueryTest, StatisticsAreNumberedInSlotOrder) {
    answers["090B"] = Reply(StatisticsFields());
    using S = StatisticsQueries;
    struct Case {
        const char* name;
        Getter op;
        const char* expected;
    } cases[] = {
        {"lines", Op<S, &S::GetLinesPrinted>(), "000000001"},
        {"sale messages", Op<S, &S::GetSaleMessagesPrinted>(), "000000002"},
        {"report lines", Op<S, &S::GetManagerReportLinesPrinted>(), "000000003"},
        {"voucher lines", Op<S, &S::GetCardVoucherLinesPrinted>(), "000000004"},
        {"payment messages", Op<S, &S::GetPaymentMessagesPrinted>(), "000000005"},
        {"items sold", Op<S, &S::GetTotalItemsSold>(), "000000008"},
        {"readings X", Op<S, &S::GetReportXCount>(), "000000009"},
        {"fiscal memory", Op<S, &S::GetFiscalMemoryStats>(), "000000011000000012"},
        {"journal memory", Op<S, &S::GetJournalMemoryStats>(), "000000014000000015"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(c.op(Session(), &out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    char state[2] = {'x', 'y'};
    // Only the first character of "AB" is written, into a buffer that is not terminated.
    ASSERT_EQ(StatisticsQueries(Session()).GetDipSwitchState(state), 0);
    EXPECT_EQ(state[0], 'A');
    EXPECT_EQ(state[1], 'y');  // one byte, no terminator
}

TEST_F(QueryTest, StatisticBeyondNineDigitsIsAFailure) {
    std::vector<std::string> fields = StatisticsFields();
    // Ten digits is one more than the 9-digit width, so the getter fails instead of cutting the
    // number.
    fields[0] = "1234567890";
    answers["090B"] = Reply(fields);
    std::string out = "unchanged";
    EXPECT_EQ(StatisticsQueries(Session()).GetLinesPrinted(&out), 1);
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
}  // namespace queries::test
