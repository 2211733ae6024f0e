// The printer's tables keep their fixed widths: a value wider than its field would shift every
// row after it, so the query fails and leaves its output as it was; the coupon's tax sums fail
// instead of wrapping around.

#include <functional>
#include <map>

#include "queries/configuration_queries.h"
#include "queries/table_queries.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

const std::string kMaxTotal = "99999999999999999";  // 17 digits

// 0542: code, rate and total of each rate.
Answer Rates(std::vector<std::string> triples) { return Answer::Native(0, std::move(triples)); }

// 0906 with the summary totals (fields 16..21) given.
Answer Totals(std::map<size_t, std::string> summary = {}) {
    std::vector<std::string> fields(21, "0");
    for (const auto& [n, text] : summary) fields[15 + n] = text;
    return Answer::Native(0, fields);
}

// One 0902 entry per number: the answer built from the entry's number.
std::function<Answer(const ReceivedCommand&)> Entries(
    std::function<std::vector<std::string>(int)> entry) {
    return [entry](const ReceivedCommand& c) {
        if (c.code != "0902") return Answer::Ok();
        return Answer::Native(0, entry(std::stoi(c.params.at(0))));
    };
}

class TableWidthTest : public QueryTest {
protected:
    TableQueries Tables() { return TableQueries(Session()); }
};

TEST_F(TableWidthTest, ValuesWiderThanTheirFieldFailAndLeaveTheOutputAlone) {
    struct Case {
        const char* what;
        std::map<std::string, Answer> answers;
        std::function<Answer(const ReceivedCommand&)> entries;  // the 0902 script, when set
        std::function<int(TableQueries&, std::string&)> query;
    };
    auto payment = [](TableQueries& q, std::string& out) { return q.GetPaymentTable(&out); };
    auto nonFiscal = [](TableQueries& q, std::string& out) {
        return q.GetNonFiscalTotalizerTable(&out);
    };
    auto reports = [](TableQueries& q, std::string& out) { return q.GetManagerReportTable(&out); };
    auto vat = [](TableQueries& q, std::string& out) { return q.GetVatTable(&out); };
    auto ticket = [](TableQueries& q, std::string& out) {
        return q.GetTicketVatTable(&out, nullptr, nullptr);
    };
    std::vector<std::string> nineteenRates;
    for (int i = 0; i < 19; ++i) nineteenRates.insert(nineteenRates.end(), {"Ta", "1800", "0"});
    const Case cases[] = {
        {"payment amount of 15 digits",
         {},
         Entries([](int n) -> std::vector<std::string> {
             return {"DINHEIRO", n == 3 ? "123456789012345" : "100", "0", "0"};
         }),
         payment},
        {"payment coupon amount of 14 digits",
         {},
         Entries([](int n) -> std::vector<std::string> {
             return {"PIX", "0", n == 20 ? "12345678901234" : "0", "0"};
         }),
         payment},
        {"non-fiscal total of 14 digits",
         {},
         Entries([](int n) -> std::vector<std::string> {
             return {"SANGRIA", n == 2 ? "12345678901234" : "0", "1"};
         }),
         nonFiscal},
        {"non-fiscal count of 5 digits",
         {},
         Entries([](int n) -> std::vector<std::string> {
             return {"SANGRIA", "0", n == 1 ? "10000" : "1"};
         }),
         nonFiscal},
        {"report count of 5 digits",
         {},
         Entries([](int n) -> std::vector<std::string> {
             return {"GERAL", n == 7 ? "12345" : "0"};
         }),
         reports},
        {"rate total of 18 digits",
         {{"0542", Rates({"Ta", "1800", "0", "Tb", "1200", kMaxTotal + "9"})}, {"0906", Totals()}},
         {},
         vat},
        {"rate of 5 digits", {{"0542", Rates({"Ta", "18000", "0"})}, {"0906", Totals()}}, {}, vat},
        {"summary total of 18 digits",
         {{"0542", Rates({"Ta", "1800", "0"})}, {"0906", Totals({{2, kMaxTotal + "0"}})}},
         {},
         vat},
        {"more rate rows than a table has",
         {{"0542", Rates(nineteenRates)}, {"0906", Totals()}},
         {},
         vat},
        {"coupon rate total of 18 digits",
         {{"0542", Rates({"Sa", "0500", "1" + kMaxTotal})}, {"0906", Totals()}},
         {},
         ticket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers = c.answers;
        if (c.entries) SetScript(c.entries);
        std::string out = "kept";
        TableQueries q = Tables();
        EXPECT_EQ(c.query(q, out), 1);
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(Session().lastError.libraryResult, 1);
        answers.clear();
        SetScript([this](const ReceivedCommand& r) {
            auto it = answers.find(r.code);
            return it != answers.end() ? it->second : Answer::Ok();
        });
    }
}

// At their widest the values still fit, and every row keeps its width.
TEST_F(TableWidthTest, WidestValuesThatFitKeepEveryRowInItsPlace) {
    SetScript(Entries([](int n) -> std::vector<std::string> {
        return {"CARTAO", "9999999999999", "9999999999999", n == 1 ? "1" : "0"};
    }));
    std::string table;
    ASSERT_EQ(Tables().GetPaymentTable(&table), 0);
    ASSERT_EQ(table.size(), 20u * 44u);
    EXPECT_EQ(table.substr(0, 44), "01CARTAO         99999999999999999999999999S");
    EXPECT_EQ(table.substr(19 * 44, 44), "20CARTAO         99999999999999999999999999N");
}

// A 17-digit total times a 4-digit rate does not fit 64 bits while its tax does: one maximum
// total gives its tax; two give a sum beyond 17 digits, a failure rather than a wrapped number.
TEST_F(TableWidthTest, CouponTaxSumsAreExactOrAFailure) {
    answers["0906"] = Totals();
    struct Case {
        std::vector<std::string> rates;
        int result;
        const char* icms;
        const char* issqn;
    };
    const Case cases[] = {
        {{"Ta", "9999", kMaxTotal, "Sa", "0001", kMaxTotal},
         0,
         "99989999999999999",
         "00009999999999999"},
        {{"Ta", "1800", "1000", "Tb", "0700", "300", "Sa", "0500", "201"},
         0,
         "00000000000000201",
         "00000000000000010"},
        {{"Ta", "9999", kMaxTotal, "Tb", "9999", kMaxTotal}, 1, "kept", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rates[2]);
        answers["0542"] = Rates(c.rates);
        std::string table = "kept", icms = "kept", issqn = "kept";
        EXPECT_EQ(Tables().GetTicketVatTable(&table, &icms, &issqn), c.result);
        EXPECT_EQ(icms, c.icms);
        EXPECT_EQ(issqn, c.issqn);
        EXPECT_EQ(table == "kept", c.result != 0);
    }
    // The ISSQN sum alone is asked for: the ICMS sum that does not fit is not in the way.
    std::string issqn;
    ASSERT_EQ(Tables().GetTicketVatTable(nullptr, nullptr, &issqn), 0);
    EXPECT_EQ(issqn, "00000000000000000");
}

// An oversized amount used to shift the rows so that no description was found blank, and a full
// table was reported with nineteen rows free; now the table is not read and nothing is sent.
TEST_F(TableWidthTest, NextFreePaymentDoesNotReadAShiftedTable) {
    Session().connection.state.firmwareNumber = 310;
    SetScript(Entries([](int n) -> std::vector<std::string> {
        return {n == 1 ? "DINHEIRO" : "", n == 1 ? "123456789012345" : "0", "0", "0"};
    }));
    EXPECT_EQ(ConfigurationQueries(Session()).AddPaymentNextFree(0, "PIX"), 1);
    EXPECT_NE(Session().lastError.returnCode, 0x050C);
    for (const std::string& code : Codes()) EXPECT_EQ(code, "0902");
}

}  // namespace
}  // namespace queries::test
