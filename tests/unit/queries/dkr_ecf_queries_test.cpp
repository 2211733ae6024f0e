// The document, day and totals queries of a printer of the second command set, answered in the
// first set's fixed-width texts, against a scripted printer.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>

#include "queries/journal_queries.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"
#include "queries/wiring.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace queries::test {
namespace {

// Each helper builds a new query object over the fixture's single session, so results depend only
// on the session and the scripted maps.
class DkrEcfQueriesTest : public DkrEcfSessionTest {
protected:
    StatusQueries Status() { return StatusQueries(Session()); }
    TotalsQueries Totals() { return TotalsQueries(Session()); }
};

// Traced on the first case: kind 1 becomes "01", the date and time pass through, and 12345 is
// zero-padded to fourteen digits, giving thirty characters. The three-field answer returns 1 and
// leaves the output as it was.
TEST_F(DkrEcfQueriesTest, LastDocumentInformation) {
    struct Case {
        const char* what;
        const char* answer;
        const char* out;  // "kept": the output stays
        int result;
    };
    const Case cases[] = {
        {"four fields", "1|15122026|093000|12345|", "011512202609300000000000012345", 0},
        {"a field missing", "1|15122026|093000|", "kept", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the (99, 09) answer, so the cases run in turn on the same session.
        data[{"99", "09"}] = c.answer;
        std::string out = "kept";
        EXPECT_EQ(Status().GetLastDocumentInfo(&out), c.result);
        EXPECT_EQ(out, c.out);
    }
}

// The document state from (16, 05) picks the output. State 11 reads the coupon's values from (99,
// 23), and state 22 reads the receipt's from (99, 24). States 0, 30 and 32 give a two-digit kind
// alone, and an unknown state gives kind 0 followed by 54 zeros.
TEST_F(DkrEcfQueriesTest, TicketStatusByDocumentState) {
    const std::string zeros(54, '0');
    struct Case {
        const char* what;
        const char* state;
        std::string out;
        int result;
    };
    data[{"99", "23"}] = "7|1500|1200|3|4|5|6|7|8|9|10|";
    data[{"99", "24"}] = "2|300|250|4|5|6|9|10|11|";
    const Case cases[] = {
        {"no document", "0", "00", 0},
        {"a coupon: its eleven values", "11",
         "01000007000000000150000000000012000003000400050607080910", 0},
        {"a receipt: nine values, no slots 7 and 8", "22",
         "05000002000000000030000000000002500004000500060000091011", 0},
        {"other documents", "30", "02", 0},
        {"", "32", "04", 0},
        {"an unknown state: kind 0, every slot 0", "40", "00" + zeros, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " state " + c.state);
        data[{"16", "05"}] = std::string(c.state) + "|";
        std::string out = "kept";
        EXPECT_EQ(Status().GetTicketStatus(&out), c.result);
        EXPECT_EQ(out, c.out);
        // Only outputs that carry values are checked for full length: two kind digits plus 54
        // value digits, 56 in all.
        if (c.out.size() > 2) {
            EXPECT_EQ(out.size(), 56u);
        }
    }
    // State 10 also leads the query to the coupon answer (99, 23), which here holds only three
    // fields, so the query returns 1 and the output stays.
    data[{"16", "05"}] = "10|";
    data[{"99", "23"}] = "7|1500|1200|";
    std::string out = "kept";
    EXPECT_EQ(Status().GetTicketStatus(&out), 1) << "a coupon answer short of its values";
    EXPECT_EQ(out, "kept");
}

// Traced on the first case: 789 is right-aligned in fourteen characters, the quantity 2000 is
// padded to eight digits and the unit to three characters, and 350 is padded to twelve digits. T1
// becomes Ta, and 700, 0 and 0 fill twelve digits each.
TEST_F(DkrEcfQueriesTest, ItemInformationComesByItsPairAndShowsTheRateLetter) {
    struct Case {
        const char* what;
        const char* number;
        const char* selector;
        const char* answer;
        const char* out;
        int result;
    };
    // The selector uses the item number without its leading zeros or trailing letters: "001" asks
    // for 32&1 and "12abc" for 32&12. The rate letter follows the rate's digit, so 1 gives a and 2
    // gives b.
    const Case cases[] = {
        {"ICMS rate 1 is Ta", "001", "32&1", "789|2000|UN|350|T1|700|0|0|",
         "           78900002000 UN000000000350Ta000000000700000000000000000000000000", 0},
        {"ISSQN rate 2 is Sb; a substitution code stays", "12abc", "32&12",
         "SRV|1000||150|S2|150|10|5|",
         "           SRV00001000   000000000150Sb000000000150000000000010000000000005", 0},
        {"", "3", "32&3", "A|1|KG|1|FF|1|0|0|",
         "             A00000001 KG000000000001FF000000000001000000000000000000000000", 0},
        {"a field missing", "4", "32&4", "A|1|KG|1|FF|1|0|", "kept", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data[{"99", c.selector}] = c.answer;
        std::string out = "kept";
        EXPECT_EQ(Status().GetItemInformation(c.number, &out), c.result);
        EXPECT_EQ(out, c.out);
    }
}

// When the printer gives them, the first two fields of (99, 21), date 15122026 and time 080102,
// are joined into the output.
TEST_F(DkrEcfQueriesTest, JournalDateTimeFromTheDayOrTheFirstDocumentsMirror) {
    data[{"99", "21"}] = "15122026|080102|14122026|220000|000010|";
    std::string out = "kept";
    ASSERT_EQ(Status().GetJournalDateTime(&out), 0);
    EXPECT_EQ(out, "15122026080102");

    // The printer does not keep the opening: the day's first COO from the last record, then the
    // mirror of that document.
    data[{"99", "21"}] = "|||||";
    // The record answer loses its first two characters, leaving 0007 as the selector of (17,
    // 0007). That record's fifth field, 000123, is the COO handed to the mirror writer.
    data[{"1", "4"}] = "MF0007|";
    data[{"15", "04"}] = "TV0123456789|";
    WireQueries(Session());  // the per-printer folder is named by the serial number
    data[{"17", "0007"}] = "7|14122026|14122026235900|x|000123|";
    std::string asked, base;
    // The mirror writer is replaced so the test can see which COO and base path were requested. It
    // also supplies the heading line, whose "15/12/2026 07:45:09" becomes 15122026074509.
    Session().reports.writeDocumentMirror = [&](const std::string& coo, const std::string& b) {
        asked = coo;
        base = b;
        std::ofstream(b + "_ESP.txt")
            << "LINHA DE CABECALHO\n"
            << "15/12/2026 07:45:09" << std::string(27, ' ') << "COO:000123\n"
            << "TEXTO\n";
        return 0;
    };
    out = "kept";
    ASSERT_EQ(Status().GetJournalDateTime(&out), 0) << Session().lastError.returnCode;
    EXPECT_EQ(out, "15122026074509");
    EXPECT_EQ(asked, "000123");
    EXPECT_EQ(std::filesystem::path(base).filename(), "ESPELHO");
    EXPECT_EQ(std::filesystem::path(base).parent_path().filename(), "Temp");
    EXPECT_TRUE(std::filesystem::exists(base + "_ESP.txt")) << "the mirror is left in the folder";

    struct Failure {
        const char* what;
        const char* record;
        int mirrorResult;
        const char* mirror;
        const char* asked;  // the COO the mirror was asked for; "" when none was
    };
    // Every case ends with result 1 and an unchanged output. The asked column shows whether the
    // failure came before the mirror was requested or while it was being read.
    const Failure failures[] = {
        {"no first COO", "7|14122026|x|y|", 0, "", ""},
        {"a COO that is not a number is not handed on", "7|14122026|x|y|../1|", 0, "", ""},
        {"the mirror could not be made", "7|14122026|x|y|000123|", 1, "", "000123"},
        {"a mirror without the heading", "7|14122026|x|y|000123|", 0, "TEXTO\n", "000123"},
        {"a heading without its date", "7|14122026|x|y|000123|", 0,
         "15/12/2026"
         "                                    COO:000123\n",
         "000123"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        data[{"17", "0007"}] = f.record;
        asked.clear();
        Session().reports.writeDocumentMirror = [&](const std::string& coo, const std::string& b) {
            asked = coo;
            std::ofstream(b + "_ESP.txt") << f.mirror;
            return f.mirrorResult;
        };
        out = "kept";
        EXPECT_EQ(Status().GetJournalDateTime(&out), 1);
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(asked, f.asked);
    }
#ifndef _WIN32
    // A FIFO at the mirror's name is not waited on.
    data[{"17", "0007"}] = "7|14122026|x|y|000123|";
    // The file is replaced by a FIFO. On POSIX, opening a FIFO for reading blocks until a writer
    // appears, so the expected 1 shows the query returned without such a wait.
    Session().reports.writeDocumentMirror = [&](const std::string&, const std::string& b) {
        std::filesystem::remove(b + "_ESP.txt");
        return mkfifo((b + "_ESP.txt").c_str(), 0600);
    };
    out = "kept";
    EXPECT_EQ(Status().GetJournalDateTime(&out), 1);
    EXPECT_EQ(out, "kept");
#endif
}

TEST_F(DkrEcfQueriesTest, DayAndCouponTotalsReadTheSameFieldsAsTheFirstSet) {
    // 21 fields: 1 grand total, 2 gross, 3 ICMS voids, 4 ICMS discounts, 5 ISSQN net, 6 ISSQN
    // voids, 7 ISSQN discounts, 8 ICMS net, 9 and 10 increases, 11 untaxed, 12..14 non-fiscal,
    // 15 change, 16..21 F..NS.
    data[{"99", "07&0"}] = "900|800|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|";
    // The coupon answer (99, 07&1) holds 1 to 20 and then 2100 in field 21, so its values can be
    // told apart from the day's.
    data[{"99", "07&1"}] = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|2100|";
    // The prefix GT is dropped and 123456789012345 is zero-padded to eighteen digits, beyond what
    // 32 bits hold.
    data[{"4", "01"}] = "GT123456789012345|";
    // 4294967396 is above 2147483647, the largest 32-bit signed value, and the expected gross
    // amount is that bound.
    data[{"4", "02"}] = "GB4294967396|";
    // Reading TRC250 from the fourth character gives 250, which is padded to thirteen digits.
    data[{"7", "21"}] = "TRC250|";
    data[{"99", "13"}] = "000000001000|000000002000|000000000030|";
    const std::string z17 = "0000000000000";
    struct Case {
        const char* what;
        std::function<int(std::string*)> call;
        std::string out;
    };
    // Three-part totals use seventeen digits per field and single net sales use thirteen; the
    // gross sale total is field 2 as sent, unpadded.
    const Case cases[] = {
        {"grand total from the third character, past the 32-bit range",
         [&](std::string* o) { return Totals().GetGrandTotal(o); }, "000123456789012345"},
        {"gross amount at the 32-bit bound",
         [&](std::string* o) { return Totals().GetGrossAmount(o); }, "00000002147483647"},
        {"voids 3, 6, 12", [&](std::string* o) { return Totals().GetVoidTotals(o); },
         "00000000000000003"
         "00000000000000006"
         "00000000000000012"},
        {"discounts 4, 7, 13", [&](std::string* o) { return Totals().GetDiscountTotals(o); },
         "00000000000000004"
         "00000000000000007"
         "00000000000000013"},
        {"increases 9, 10, 14", [&](std::string* o) { return Totals().GetIncreaseTotals(o); },
         "00000000000000009"
         "00000000000000010"
         "00000000000000014"},
        {"VAT totals 8, 5, 11", [&](std::string* o) { return Totals().GetVatTotals(o); },
         "00000000000000008"
         "00000000000000005"
         "00000000000000011"},
        {"ICMS net sale 8", [&](std::string* o) { return Totals().GetIcmsNetSale(o); },
         "0000000000008"},
        {"ISSQN net sale 5", [&](std::string* o) { return Totals().GetIssqnNetSale(o); },
         "0000000000005"},
        {"ICMS total: field 8", [&](std::string* o) { return Totals().GetIcmsTotal(o); },
         "0000000000008"},
        {"ISSQN total: field 5", [&](std::string* o) { return Totals().GetIssqnTotal(o); },
         "0000000000005"},
        {"change from the fourth character",
         [&](std::string* o) { return Totals().GetTotalChange(o); }, "0000000000250"},
        {"gross sale total: field 2 whole",
         [&](std::string* o) { return Totals().GetGrossSaleTotal(o); }, "800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "kept";
        EXPECT_EQ(c.call(&out), 0);
        EXPECT_EQ(out, c.out);
    }
    std::string values;
    ASSERT_EQ(Totals().GetTicketValues(&values), 0);
    // Ticket values are eighteen digits for field 1, fourteen for field 2 and thirteen for each of
    // the other nineteen, 279 characters in all. The first 32 characters are 1 and 2 at those
    // widths.
    EXPECT_EQ(values.size(), 18u + 14u + 19u * 13u);
    EXPECT_EQ(values.substr(0, 32), "00000000000000000100000000000002");
    EXPECT_EQ(values.substr(values.size() - 13), "0000000002100") << "the coupon's field 21";

    std::string a, b, c;
    // The three fields of (99, 13) pass through unchanged.
    ASSERT_EQ(Totals().GetDailyGrossSale(&a, &b, &c), 0);
    EXPECT_EQ(a + "," + b + "," + c, "000000001000,000000002000,000000000030");

    // An answer short of the fields read is not read as zeros.
    data[{"99", "07&0"}] = "900|800|3|4|5|";
    std::string out = "kept";
    EXPECT_EQ(Totals().GetVoidTotals(&out), 1);
    EXPECT_EQ(out, "kept");
    // "GT|" leaves nothing after the prefix, which gives result 0 and eighteen zeros.
    data[{"4", "01"}] = "GT|";
    ASSERT_EQ(Totals().GetGrandTotal(&out), 0);
    EXPECT_EQ(out, std::string(18, '0')) << "no amount after the prefix";
    data.erase({"7", "21"});
    out = "kept";
    EXPECT_EQ(Totals().GetTotalChange(&out), 1) << "refused";
    EXPECT_EQ(out, "kept");
}

// Rates from (11, 0) come in threes of position, type and rate, so 1|T|18.00 becomes row Ta with
// rate 1800 and position 3 becomes Tc. In (99, 31), taxed codes carry code, rate and total
// (T01|1800|500), while the others carry code and total (F1|300).
TEST_F(DkrEcfQueriesTest, CouponTaxTableTakesTheCouponsTotalsByCode) {
    data[{"11", "0"}] = "1|T|18.00|2|S|05.00|3|T|12.00|";
    // A code given twice fills its row once; both count in the sum.
    data[{"99", "31"}] = "T01|1800|500|F1|300|FS1|7|S02|0500|20|T01|1800|99|";
    std::string table = "kept", icms = "kept", issqn = "kept";
    ASSERT_EQ(TableQueries(Session()).GetTicketVatTable(&table, &icms, &issqn), 0);
    // Each row is six characters, either a letter pair with four rate digits or a padded name,
    // followed by a seventeen-digit total. Position 3 received no total and shows zeros.
    EXPECT_EQ(table,
              "Ta180000000000000000500Sb050000000000000000020Tc120000000000000000000"
              "F     00000000000000300I     00000000000000000N     00000000000000000FS    "
              "00000000000000007IS    00000000000000000NS    00000000000000000")
        << "not padded to 18 rate rows";
    // The ICMS sum is 500 + 99 = 599 from both T01 entries, and the ISSQN sum is the S02 total of
    // 20.
    EXPECT_EQ(icms, "00000000000000599") << "the taxed totals, not their tax";
    EXPECT_EQ(issqn, "00000000000000020");
    EXPECT_EQ(TableQueries(Session()).GetTicketVatTable(nullptr, nullptr, nullptr), 0)
        << "no output given: the queries still run";

    struct Case {
        const char* what;
        const char* totals;
    };
    // Position 27 lies past the 26 letters a to z.
    const Case cases[] = {
        {"a rate code without its total", "T01|1800|"},
        {"a position beyond the letters", "T27|1800|5|"},
        {"a code wider than three characters", "T001|1800|5|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data[{"99", "31"}] = c.totals;
        table = "kept";
        EXPECT_EQ(TableQueries(Session()).GetTicketVatTable(&table, &icms, &issqn), 1);
        EXPECT_EQ(table, "kept");
    }
    data.erase({"11", "0"});
    EXPECT_EQ(TableQueries(Session()).GetTicketVatTable(&table, &icms, &issqn), 1) << "refused";
    EXPECT_EQ(table, "kept");
}

// Names from (12, 0) pair an index with a name, and values from (3, 0) come as index, count and
// value. The printer's totaliser 1 (Sangria) lands in row 02 and totaliser 2 (Suprimento) in row
// 01.
TEST_F(DkrEcfQueriesTest, NonFiscalTableSwapsThePrintersFirstTwoTotalisers) {
    std::string filler;
    // Rows 04 to 20 have no totaliser: each is its number, fifteen spaces, then a thirteen-digit
    // value and a four-digit count as zeros, so the expected table has twenty rows.
    for (int n = 4; n <= 20; ++n) filler += Format("%02d               00000000000000000", n);
    struct Case {
        const char* what;
        const char* names;
        const char* values;
        std::string table;  // empty: the output keeps what it had
    };
    // Row trace: "01", the name padded or cut to fifteen characters ("Recarga Celular Pre" becomes
    // "Recarga Celular"), the value 700 as 0000000000700, then the count 1 as 0001.
    const Case cases[] = {
        {"three totalisers, a name longer than its column cut",
         "1|Sangria|2|Suprimento|3|Recarga Celular Pre|", "1|2|1500|2|1|700|3|4|9000|",
         std::string("01Suprimento     0000000000700000102Sangria        "
                     "0000000001500000203Recarga Celular00000000090000004") +
             filler},
        {"a totaliser short of its name", "1|Sangria|2|", "", ""},
        {"a count beyond four digits", "1|Sangria|", "1|10000|5|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data[{"12", "0"}] = c.names;
        data[{"3", "0"}] = c.values;
        std::string table = "kept";
        // c.table.empty() converts to 1 for the failing cases and 0 otherwise, matching the
        // expected result.
        EXPECT_EQ(TableQueries(Session()).GetNonFiscalTotalizerTable(&table), c.table.empty());
        EXPECT_EQ(table, c.table.empty() ? "kept" : c.table);
    }
    data.erase({"3", "0"});
    std::string table = "kept";
    EXPECT_EQ(TableQueries(Session()).GetNonFiscalTotalizerTable(&table), 1) << "refused";
    EXPECT_EQ(table, "kept");
}

// One reduction in the second set's sections: identity and the day's first counter; three lists
// read past; the non-fiscal totalisers 'E' and 'S'; two lists; the 26 values (1001..1026 here);
// the ICMS and ISSQN rates; the movement date; the untaxed sums; documents not issued; the moment.
const std::string kReduction =
    "ECF|TV|1|000041|1|a|b|c|2|Sangria|Suprimento|1|100|2|500|600|1|Recarga|3|900|900"
    "|1|x|y|1001|1002|1003|1004|1005|1006|1007|1008|1009|1010|1011|1012|1013|1014|101"
    "5|1016|1017|1018|1019|1020|1021|1022|1023|1024|1025|1026|2|T1800|T0700|500|70|57"
    "0|1|S0500|20|20|15122026|3|F1|I1|N1|300|0|5|2|FS1|NS1|7|8|3|0|0|0|0|15122026|235"
    "959|N|";

TEST_F(DkrEcfQueriesTest, JournalTotalsFromTheReductionInTheFirstSetsLayout) {
    data[{"99", "30&4"}] = kReduction;
    struct Case {
        char kind;
        std::string totals;
    };
    const Case cases[] = {
        {'T',
         "10040010010010030000000000101400000000003000000000000000000000000000500000000000"
         "07000000000000000000000000080000000001015000000000101800000000010250000000001016"
         "00000000010190000000001024000000000102100000000010220000000001023000000000057000"
         "00000000020000000000150015122026235959000000000000010131800000000000050007000000"
         "000000070"},
        {'t',
         "10040010010010030000000000101400000000003000000000000000000000000000500000000000"
         "07000000000000000000000000080000000001015000000000101800000000010250000000001016"
         "00000000010190000000001024000000000102100000000010220000000001023000000000057000"
         "00000000020000000000150015122026235959000000000000010131800000000000050007000000"
         "000000070"},
        {'S',
         "10040010010010030000000000101400000000003000000000000000000000000000500000000000"
         "07000000000000000000000000080000000001015000000000101800000000010250000000001016"
         "00000000010190000000001024000000000102100000000010220000000001023000000000057000"
         "000000000200000000001500151220262359590000000000000101305000000000000020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string out = "kept";
        // 'T' and 't' give the same text. 'S' matches them up to the moment, then ends on the
        // ISSQN rate 0500 with 20 instead of the ICMS rates 1800 and 0700 with 500 and 70.
        ASSERT_EQ(JournalQueries(Session()).GetJournalTotals(c.kind, "0004", &out), 0);
        EXPECT_EQ(out, c.totals);
    }

    // The moment from the fiscal-memory record when the reduction flags it.
    std::string flagged = kReduction;
    // The second-to-last character of kReduction is the flag N. Turning it into V makes the query
    // take the moment from the third field of (17, 0004), placed at offset 264, where the
    // unflagged text holds 15122026235959.
    flagged.replace(flagged.size() - 2, 1, "V");
    data[{"99", "30&4"}] = flagged;
    data[{"17", "0004"}] = "4|15122026|16122026000512|";
    std::string out;
    ASSERT_EQ(JournalQueries(Session()).GetJournalTotals('T', "0004", &out), 0);
    EXPECT_EQ(out.substr(264, 14), "16122026000512");

    // An answer that stops short, or a count beyond what it holds, makes no totals.
    for (const std::string& broken :
         {kReduction.substr(0, kReduction.size() - 2), "ECF|TV|1|41|999999|" + kReduction}) {
        data[{"99", "30&4"}] = broken;
        out = "kept";
        EXPECT_EQ(JournalQueries(Session()).GetJournalTotals('T', "0004", &out), 1);
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(DkrEcfQueriesTest, LastReductionDataIsTheFilesLayoutBuiltFromTheLastReduction) {
    // The prefix RZ is dropped, leaving 0004, which selects the reduction (99, 30&4).
    data[{"1", "04"}] = "RZ0004|";
    data[{"99", "30&4"}] = kReduction;
    data[{"15", "04"}] = "TV0123456789|";
    const std::string plain =
        "15122026235959000041001001001004001003001002001007000000001008001005001010001006"
        "00000300000000000000101300000000000001015000000000000010180000000000000102500000"
        "00000000101600000000000001019000000000000010240000000000000102100000000000001022"
        "00000000000001023T1800T0700S0500F    I    N    FS   IS   NS                     "
        "                                                               00000000000000500"
        "00000000000000070000000000000000200000000000000030000000000000000000000000000000"
        "00005000000000000000070000000000000000000000000000000008000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000         "
        "                 000000000010000010000000000500000200000000009000003000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000315122026";
    std::string out;
    ASSERT_EQ(JournalQueries(Session()).GetLastReductionZData(&out, 0), 0);
    // The text opens with the reduction's moment 15122026235959, followed by its counter 000041
    // from the fourth field.
    EXPECT_EQ(out, plain);
    // Mode 1 appends the serial number from (15, 04), space-padded to twenty characters, and then
    // 300 spaces.
    ASSERT_EQ(JournalQueries(Session()).GetLastReductionZData(&out, 1), 0);
    EXPECT_EQ(out, plain + "TV0123456789        " + std::string(300, ' '));
    EXPECT_EQ(out.substr(50, 6), "000000") << "no counter of cancelled non-fiscal operations";
    EXPECT_EQ(out.substr(26, 6), "001004") << "the CRZ where the file keeps it";

    // Without (1, 04) the reduction number is refused, so the query returns 1 and leaves the
    // output alone.
    data.erase({"1", "04"});
    out = "kept";
    EXPECT_EQ(JournalQueries(Session()).GetLastReductionZData(&out, 0), 1);
    EXPECT_EQ(out, "kept");
}

// The owner's answer carries the user's registration date in field 11: it is the registration's
// date only when it names a day of the calendar; eight digits that do not give no date (the files
// then write zeros), never a day made up from them.
TEST_F(DkrEcfQueriesTest, RegistrationDateIsTakenOnlyWhenItNamesADay) {
    // 29022024 is accepted because 2024 is a leap year, while 29022025 and 31042025 name no real
    // day. 00000000, month 13, seven digits, slashes and an empty field also give an empty date;
    // the user, the field after the date, stays 3 throughout.
    const struct {
        const char* field;
        const char* date;
    } cases[] = {
        {"17022025", "17022025"}, {"29022024", "29022024"}, {"29022025", ""},
        {"31042025", ""},         {"00000000", ""},         {"17132025", ""},
        {"1702202", ""},          {"17/02/25", ""},         {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The date is the eleventh field, and the fields before it are the same in every case.
        data[{"99", "15"}] =
            std::string("L1|L2|L3|L4||12345678000190|123|456|001|0001|") + c.field + "|3|";
        std::string date = "kept", user = "kept";
        ASSERT_EQ(OwnerQueries(Session()).GetUserRegistration(&date, &user), 0);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(user, "3");
    }
}

}  // namespace
}  // namespace queries::test
