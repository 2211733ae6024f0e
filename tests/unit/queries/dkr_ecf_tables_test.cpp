// The tables of a printer of the second command set, reshaped into the first set's fixed-width
// rows, against a scripted printer.

#include <gtest/gtest.h>

#include "dkr_ecf_fixture.h"
#include "queries/table_queries.h"

namespace queries::test {
namespace {

class DkrEcfTablesTest : public DkrEcfSessionTest {
protected:
    TableQueries Tables() { return TableQueries(Session()); }
};

std::string Filler(int from, int to, const char* tail) {
    std::string text;
    for (int n = from; n <= to; ++n) text += (n < 10 ? "0" : "") + std::to_string(n) + tail;
    return text;
}

TEST_F(DkrEcfTablesTest, PaymentTableIsTwentyRowsOfFortyFour) {
    const char* kBlankPayment = "               00000000000000000000000000N";
    struct Case {
        const char* what;
        const char* answer;
        std::string table;  // empty: the query fails and the output keeps what it had
        int result;
    };
    const Case cases[] = {
        {"two methods, then blank rows from the third position",
         "1|Dinheiro|1500|250|0|2|Cartao|99|0|1|",
         "01Dinheiro       0000000001500"
         "0000000000250N"
         "02Cartao         0000000000099"
         "0000000000000S" +
             Filler(3, 20, kBlankPayment),
         0},
        {"a description longer than its column is cut, an amount beyond 32 bits stops at the "
         "bound, the flag reads the field's value",
         "7|Vale Alimentacao Extra|-5|4294967396|00|",
         "07Vale Alimentaca-000000000005"
         "0002147483647N" +
             Filler(2, 20, kBlankPayment),
         0},
        {"no method answered", "", Filler(1, 20, kBlankPayment), 0},
        {"a method short of a field would shift the table", "1|Dinheiro|1500|250|", "", 1},
        {"a number beyond two digits would widen its row", "100|X|0|0|0|", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data[{"99", "36"}] = c.answer;
        std::string table = "kept";
        EXPECT_EQ(Tables().GetPaymentTable(&table), c.result);
        EXPECT_EQ(table, c.table.empty() ? "kept" : c.table);
        if (c.result == 0) {
            EXPECT_EQ(table.size(), 20u * 44u);
        }
    }
}

TEST_F(DkrEcfTablesTest, PaymentTableRefusedReturnsTheQueryResultAndWritesNothing) {
    std::string table = "kept";
    EXPECT_EQ(Tables().GetPaymentTable(&table), 1);
    EXPECT_EQ(table, "kept");
}

TEST_F(DkrEcfTablesTest, TaxTableIsEighteenRateRowsThenTheSixSums) {
    const std::string kBlankRate = "      00000000000000000";
    std::string blanks15, blanks18;
    for (int i = 0; i < 15; ++i) blanks15 += kBlankRate;
    blanks18 = blanks15 + kBlankRate + kBlankRate + kBlankRate;
    const std::string summary =
        "F     00000000000000100"
        "I     00000000000000000"
        "N     00000000000000000"
        "FS    00000000000000007"
        "IS    00000000000000000"
        "NS    00000000000000000";
    struct Case {
        const char* what;
        const char* rates;  // nullptr: the rate query is refused
        std::string table;  // empty: the output keeps what it had
        int result;
    };
    const Case cases[] = {
        {"three rates, 18.00 and 1800 alike, S 2 is Sb, a total beyond 32 bits at the bound",
         "1|T|18.00|1500|2|S|0500|20|3|T|1200|4294967396|",
         "Ta180000000000000001500"
         "Sb050000000000000000020"
         "Tc120000000002147483647" +
             blanks15 + summary,
         0},
        {"rate query refused: eighteen blank rows, the sums still", nullptr, blanks18 + summary, 0},
        {"a rate short of a field", "1|T|18.00|", "", 1},
        {"a rate of five digits would widen its row", "1|T|180.00|0|", "", 1},
        {"a position beyond the letters", "27|T|18.00|0|", "", 1},
    };
    data[{"6", "01"}] = "F1|100|I1|0|N1|0|FS1|7|IS1|0|NS1|0|X1|9|";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rates)
            data[{"5", "0"}] = c.rates;
        else
            data.erase({"5", "0"});
        std::string table = "kept";
        EXPECT_EQ(Tables().GetVatTable(&table), c.result);
        EXPECT_EQ(table, c.table.empty() ? "kept" : c.table);
    }
    data.erase({"6", "01"});
    data[{"5", "0"}] = "1|T|18.00|0|";
    std::string table = "kept";
    EXPECT_EQ(Tables().GetVatTable(&table), 1) << "the sums refused";
    EXPECT_EQ(table, "Ta180000000000000000000" + blanks15 + kBlankRate + kBlankRate)
        << "the rate rows stay";
}

TEST_F(DkrEcfTablesTest, ReportTableJoinsNamesAndCountsInOrder) {
    const char* kBlankReport = "               0000";
    struct Case {
        const char* what;
        const char* names;
        const char* counts;
        std::string table;  // empty: the output keeps what it had
        int result;
    };
    const Case cases[] = {
        {"two reports", "1|Caixa|3|Sangria Diaria Extra|", "1|12|3|0|",
         "01Caixa          0012"
         "03Sangria Diaria 0000" +
             Filler(3, 20, kBlankReport),
         0},
        {"fewer counts than names: the rest count 0", "1|Caixa|2|Vendas|", "1|5|",
         "01Caixa          0005"
         "02Vendas         0000" +
             Filler(3, 20, kBlankReport),
         0},
        {"none", "", "", Filler(1, 20, kBlankReport), 0},
        {"a name short of its number", "1|Caixa|2|", "", "", 1},
        {"a count beyond four digits would widen its row", "1|Caixa|", "1|10000|", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data[{"13", "0"}] = c.names;
        data[{"2", "0"}] = c.counts;
        std::string table = "kept";
        EXPECT_EQ(Tables().GetManagerReportTable(&table), c.result);
        EXPECT_EQ(table, c.table.empty() ? "kept" : c.table);
    }
    data.erase({"2", "0"});
    std::string table = "kept";
    EXPECT_EQ(Tables().GetManagerReportTable(&table), 1) << "the counts refused";
    EXPECT_EQ(table, "kept");
}

}  // namespace
}  // namespace queries::test
