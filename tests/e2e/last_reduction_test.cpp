// The last-reduction file end to end: two business days played on the emulator through the
// exported names, generation 2 and 3. Each reduction Z leaves "LReductionData.dat", one line of
// 1,487 characters whose counters are the printer's after the reduction, whose totals and tax
// rows are the day's as the printer answered them just before it, and which the last-reduction
// query then answers whole.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/exported_till.h"
#include "e2e/printer_session.h"
#include "support/business_days.h"

namespace e2e {
namespace {

class LastReductionFile : public PrinterSession,
                          public ExportedTill<LastReductionFile>,
                          public ::testing::WithParamInterface<const char*> {
public:
    using PrinterSession::Export;
    int Coo() override { return PrinterSession::Coo(); }

protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterSession::EmulatorSetup();
        o.state["profile"] = GetParam();
        return o;
    }

    template <class Fn>
    std::string Text(Fn* query) {
        char out[2048] = {};
        EXPECT_EQ(query(out), 0);
        return out;
    }

    std::string FilePath() {
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_))
            if (e.path().filename() == "LReductionData.dat") return e.path().string();
        return "";
    }
    std::string FileText() {
        const std::string path = FilePath();
        if (path.empty()) return "(no file)";
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The day as the printer answers it just before its reduction, then the reduction, then the
    // file against the printer after it.
    int ReductionZ(const char* date, const char* time) override {
        const std::string taxes = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas));
        const std::string totals = Text(LOAD_EXPORT(TAVRO_Obter_Total_Cancelado)) +
                                   Text(LOAD_EXPORT(TAVRO_Obter_Total_Descontos)) +
                                   Text(LOAD_EXPORT(TAVRO_Obter_Total_Acrescimos));
        const std::string totalisers = Text(LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais));
        const std::string journal = Text(LOAD_EXPORT(TAVRO_Obter_Dados_Jornada));
        const int r = ExportedTill<LastReductionFile>::ReductionZ(date, time);
        if (r != 0) return r;
        CheckFile(taxes, totals, totalisers, journal);
        return HasFailure() ? -1 : 0;
    }

    void CheckFile(const std::string& taxes, const std::string& totals,
                   const std::string& totalisers, const std::string& journal) {
        const std::string line = FileText();
        ASSERT_EQ(line.size(), 1487u) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);

        // Counters 1 to 10 and 13, as the printer counts them after the reduction.
        const std::string counters = Counters();
        const std::pair<size_t, int> kCounterAt[] = {{20, 1}, {26, 2},  {32, 3}, {38, 4},
                                                     {44, 5}, {50, 6},  {56, 7}, {62, 8},
                                                     {68, 9}, {74, 10}, {80, 13}};
        for (const auto& [at, n] : kCounterAt)
            EXPECT_EQ(line.substr(at, 6), counters.substr((n - 1) * 6, 6)) << "counter " << n;

        EXPECT_EQ(line.substr(0, 14), State("last_z_date") + State("last_z_time"));
        EXPECT_EQ(line.substr(86, 18), Text(LOAD_EXPORT(TAVRO_Obter_GT)));
        EXPECT_EQ(line.substr(104, 153), totals);
        EXPECT_EQ(line.substr(1159, 8), journal.substr(0, 8)) << "movement date";
        EXPECT_EQ(line.substr(14, 6), journal.substr(28, 6)) << "first counter of the day";
        EXPECT_EQ(line.substr(1167, 20),
                  Text(LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)).substr(0, 20));

        // Tax rows in the printer's order: rate rows (kind letter and rate), then F .. NS.
        size_t rows = 0;
        for (size_t at = 0; at + 23 <= taxes.size(); at += 23, ++rows) {
            const char kind = taxes[at];
            const std::string code = kind == 'T' || kind == 'S'
                                         ? kind + taxes.substr(at + 2, 4)
                                         : (taxes.substr(at, 2) + "   ").substr(0, 5);
            EXPECT_EQ(line.substr(257 + rows * 5, 5), code) << "tax row " << rows;
            EXPECT_EQ(line.substr(383 + rows * 17, 17), taxes.substr(at + 6, 17))
                << "tax row " << rows;
        }
        ASSERT_GE(rows, 6u);
        EXPECT_EQ(std::atoi(line.substr(1157, 2).c_str()), static_cast<int>(rows - 6));
        EXPECT_EQ(line.substr(257 + rows * 5, (24 - rows) * 5), std::string((24 - rows) * 5, ' '));

        // Non-fiscal totalisers: total and count, and the name.
        for (size_t n = 0; n < 20; ++n) {
            const size_t at = n * 34;
            const bool named = at + 34 <= totalisers.size() && totalisers[at + 2] != ' ';
            EXPECT_EQ(line.substr(817 + n * 17, 17),
                      named ? totalisers.substr(at + 17, 17) : std::string(17, '0'))
                << "totaliser " << n + 1;
            EXPECT_EQ(line.substr(1187 + n * 15, 15),
                      named ? totalisers.substr(at + 2, 15) : std::string(15, ' '))
                << "totaliser " << n + 1;
        }

        // The last-reduction query answers the file.
        char data[1600] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Ultima_RZEX)(data), 0);
        EXPECT_EQ(std::string(data), line);
        ++checked_;
    }

    int checked_ = 0;
};

TEST_P(LastReductionFile, EachReductionWritesTheDayAsThePrinterCountedIt) {
    testsupport::PlayedDays played;
    testsupport::PlayTwoBusinessDays(*this, Crz(), played);
    EXPECT_EQ(checked_, testsupport::PlayedDays::kDays);
}

// Without the file, the query rebuilds the last reduction: from firmware 300 on from the
// reduction's own text mirror, which gives back every field of the written file but those the
// printed reduction does not show; before it from the journal totals, which carry fewer.
TEST_P(LastReductionFile, WithoutTheFileTheQueryRebuildsTheLastReduction) {
    testsupport::PlayedDays played;
    testsupport::PlayTwoBusinessDays(*this, Crz(), played);
    ASSERT_FALSE(HasFatalFailure());
    const std::string written = FileText();
    ASSERT_EQ(written.size(), 1487u);
    ASSERT_TRUE(std::filesystem::remove(FilePath()));

    char data[1600] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Ultima_RZEX)(data), 0);
    const std::string rebuilt = data;
    ASSERT_EQ(rebuilt.size(), 1487u);

    struct Lacking {
        size_t at;
        std::string rebuilt;
        const char* what;
    };
    std::vector<Lacking> lacking;
    if (std::string(GetParam()) == "k28-lmiii") {
        // The printed reduction has no first counter of the fiscal day.
        lacking = {{14, "000000", "first counter of the fiscal day"}};
        EXPECT_EQ(FileText(), rebuilt) << "the rebuilt file is written";
    } else {
        lacking = {{14, std::string(6, '?'), "first counter of the fiscal day"},
                   {38, std::string(48, '?'), "GNF .. documents not issued"},
                   {817, std::string(340, '?'), "non-fiscal totalisers"},
                   {1159, std::string(8, '?'), "movement date"},
                   {1187, std::string(300, ' '), "non-fiscal totaliser names"}};
        EXPECT_EQ(FilePath(), "") << "nothing is written from the journal totals";
    }
    std::string expected = written;
    for (const Lacking& l : lacking) expected.replace(l.at, l.rebuilt.size(), l.rebuilt);
    for (size_t at = 0; at < expected.size(); at += 100)
        EXPECT_EQ(rebuilt.substr(at, 100), expected.substr(at, 100)) << "from " << at;
}

INSTANTIATE_TEST_SUITE_P(Generations, LastReductionFile,
                         ::testing::Values("k28-lmii", "k28-lmiii"));

}  // namespace
}  // namespace e2e
