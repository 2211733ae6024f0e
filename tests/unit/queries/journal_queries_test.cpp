#include "queries/journal_queries.h"

#include <fstream>

#include "queries/query_support.h"
#include "queries/wiring.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

constexpr const char* kSerial = "BE090500000000000001";

// A reduction's 090D fields: CRZ, COO, CRO, the fourth total, 18 totals (field n holds n), date,
// time, grand total, then the rate pairs.
std::vector<std::string> JournalFields(std::vector<std::string> pairs) {
    std::vector<std::string> f = {"12", "345", "2", "99"};
    for (int n = 5; n <= 22; ++n) f.push_back(std::to_string(n));
    f.push_back("31122026");
    f.push_back("235959");
    f.push_back("3000000000");
    f.insert(f.end(), pairs.begin(), pairs.end());
    return f;
}

TEST_F(QueryTest, JournalTotalsLayout) {
    answers["090D"] = Reply(JournalFields({"1800", "1000", "700", "25"}));
    std::string totals;
    ASSERT_EQ(JournalQueries(Session()).GetJournalTotals('T', "12", &totals), 0);
    EXPECT_EQ(Received().back().extension, "0000");
    EXPECT_EQ(Received().back().params, (std::vector<std::string>{"12"}));
    ASSERT_EQ(totals.size(), 295u + 2 * 17);
    EXPECT_EQ(totals.substr(0, 30),
              "0012000345000002000000000000"
              "99");
    EXPECT_EQ(totals.substr(30, 13), "0000000000005");
    EXPECT_EQ(totals.substr(251, 13), "0000000000022");
    EXPECT_EQ(totals.substr(264, 14), "31122026235959");
    EXPECT_EQ(totals.substr(278, 17), "00000003000000000");
    EXPECT_EQ(totals.substr(295), "1800000000000100007000000000000025");
}

// The rate pairs, each in its place: eighteen at most (a nineteenth is left out), and none after
// the first pair without a rate.
TEST_F(QueryTest, JournalTotalsCarryAtMostEighteenRatePairs) {
    std::vector<std::string> pairs;
    for (int n = 1; n <= 19; ++n) {
        pairs.push_back(Format("%04d", 100 + n));
        pairs.push_back(std::to_string(1000 * n + n));
    }
    answers["090D"] = Reply(JournalFields(pairs));
    std::string totals;
    ASSERT_EQ(JournalQueries(Session()).GetJournalTotals('T', "12", &totals), 0);
    ASSERT_EQ(totals.size(), 295u + 18 * 17);
    for (int n = 1; n <= 18; ++n) {
        EXPECT_EQ(totals.substr(295 + 17 * static_cast<size_t>(n - 1), 17),
                  Format("%04d%013d", 100 + n, 1000 * n + n))
            << n;
    }

    answers["090D"] = Reply(JournalFields({"1800", "10", "", "20", "0700", "30"}));
    ASSERT_EQ(JournalQueries(Session()).GetJournalTotals('T', "12", &totals), 0);
    EXPECT_EQ(totals.substr(295), "18000000000000010");
}

TEST_F(QueryTest, JournalTotalsKindAndArguments) {
    answers["090D"] = Reply(JournalFields({}));
    struct Case {
        char kind;
        const char* crz;
        bool out;
        int result;
        int parameterError;
        const char* extension;
    } cases[] = {
        {'T', "12", true, 0, 0, "0000"},
        // 't' keeps the native meaning: the ISSQN rates.
        {'t', "12", true, 0, 0, "0001"},
        {'S', "12", true, 0, 0, "0001"},
        {'T', "", true, 1, core::kArgumentMissingOrEmpty * 256 + 2, nullptr},
        {'T', nullptr, true, 1, core::kArgumentMissingOrEmpty * 256 + 2, nullptr},
        {'T', "1234567", true, 1, core::kArgumentMissingOrEmpty * 256 + 2, nullptr},
        {'T', "12", false, 1, core::kArgumentMissing * 256 + 3, nullptr},
    };
    for (const Case& c : cases) {
        ClearReceived();
        Session().lastError.Clear();
        std::string totals;
        EXPECT_EQ(
            JournalQueries(Session()).GetJournalTotals(c.kind, c.crz, c.out ? &totals : nullptr),
            c.result);
        EXPECT_EQ(Session().lastError.parameterError, c.parameterError);
        if (c.extension == nullptr) {
            EXPECT_TRUE(Received().empty());
        } else {
            EXPECT_EQ(Received().back().extension, c.extension);
            EXPECT_EQ(totals.size(), 295u);
        }
    }
}

// The fixture's last-reduction file: its CRZ at position 26 and, past the plain form, a serial.
std::string LastReductionText(const std::string& crz, const std::string& serial, size_t size) {
    std::string text = std::string(26, 'A') + crz;
    text.resize(1167, 'B');
    text += serial;
    text.resize(size, 'C');
    return text;
}

class LastReductionTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        WireQueries(Session());
        answers["0402"] = Reply({kSerial, "F2", "F3", "QX-K28 LMIII", "F5", "01.00.05"});
        std::vector<std::string> counters(14, "0");
        counters[1] = "12";  // CRZ
        answers["0907"] = Reply(counters);
        answers["090D"] = Reply(JournalFields({"1800", "1000"}));
        ASSERT_TRUE(Session().ResolvePrinterFolder());
        path_ = Session().printerFolder + kLastReductionFileName;
    }
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    std::string path_;
};

TEST_F(LastReductionTest, TheFileIsUsedWhenItBelongsToThePrinterAndItsCrz) {
    struct Case {
        const char* name;
        std::string file;
        int wide;
        std::string expected;
    } cases[] = {
        {"plain", LastReductionText("000012", kSerial, 1487), 0,
         LastReductionText("000012", kSerial, 1167)},
        {"wide", LastReductionText("000012", kSerial, 1487), 1,
         LastReductionText("000012", kSerial, 1487)},
        {"no serial to compare, wide", LastReductionText("000012", "", 1167), 1,
         LastReductionText("000012", "", 1167) + std::string(300, ' ')},
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        ClearReceived();
        std::string data;
        ASSERT_EQ(JournalQueries(Session()).GetLastReductionZData(&data, c.wide), 0) << c.name;
        EXPECT_EQ(data, c.expected) << c.name;
        for (const std::string& code : Codes()) EXPECT_NE(code, "090D") << c.name;
    }
}

TEST_F(LastReductionTest, AFileOfAnotherPrinterOrReductionIsRebuiltOnOlderFirmware) {
    Session().connection.state.firmwareNumber = 300;
    const std::string files[] = {
        LastReductionText("000011", kSerial, 1487),
        LastReductionText("000012", "BE090500000000000999", 1487),
    };
    for (const std::string& file : files) {
        WriteFile(file);
        ClearReceived();
        std::string data;
        ASSERT_EQ(JournalQueries(Session()).GetLastReductionZData(&data, 1), 0);
        ASSERT_EQ(data.size(), 1487u);
        EXPECT_EQ(data.substr(0, 14), "31122026235959");
        EXPECT_EQ(data.substr(14, 6), "??????");
        EXPECT_EQ(data.substr(20, 18), "000345000012000002");
        EXPECT_EQ(data.substr(86, 18), "000000003000000000");
        EXPECT_EQ(data.substr(104, 17), "00000000000000011");
        EXPECT_EQ(data.substr(257, 40), "T1800S1800F    I    N    FS   IS   NS   ");
        EXPECT_EQ(data.substr(383, 17), "00000000000001000");
        EXPECT_EQ(data.substr(417, 17), "00000000000000005");
        EXPECT_EQ(data.substr(1157, 10), "02????????");
        EXPECT_EQ(data.substr(1167, 20), kSerial);
        EXPECT_EQ(data.substr(1187), std::string(300, ' '));
        // The ICMS totals of the printer's CRZ, then its ISSQN totals.
        std::vector<std::string> extensions;
        for (const ReceivedCommand& c : Received())
            if (c.code == "090D") extensions.push_back(c.extension + c.params.at(0));
        EXPECT_EQ(extensions, (std::vector<std::string>{"00000012", "00010012"}));
    }
}

TEST_F(LastReductionTest, AFileNotOfTheLibrarysShapeIsReadFromThePrinterInstead) {
    Session().connection.state.firmwareNumber = 300;
    std::string badCrz = LastReductionText("000012", kSerial, 1487);
    badCrz[30] = 'x';
    const std::pair<const char*, std::string> files[] = {
        {"short of the plain form", LastReductionText("000012", kSerial, 1166)},
        {"longer than a line", LastReductionText("000012", kSerial, 1488)},
        {"a CRZ that is not digits", badCrz},
        {"empty", ""},
    };
    for (const auto& [name, file] : files) {
        WriteFile(file);
        std::string data;
        ASSERT_EQ(JournalQueries(Session()).GetLastReductionZData(&data, 0), 0) << name;
        EXPECT_EQ(data.substr(0, 20), "31122026235959??????")
            << name << ": from the journal totals";
        EXPECT_EQ(data.size(), 1167u) << name;
    }
}

TEST_F(LastReductionTest, NewerFirmwareWithoutAUsableFileIsAClearFailure) {
    Session().connection.state.firmwareNumber = 310;
    std::string data = "unchanged";
    EXPECT_EQ(JournalQueries(Session()).GetLastReductionZData(&data, 0), 1);
    EXPECT_EQ(data, "unchanged");
    EXPECT_EQ(Session().lastError.libraryResult, 1);
}

}  // namespace
}  // namespace queries::test
