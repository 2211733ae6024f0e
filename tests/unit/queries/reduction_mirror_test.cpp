// The last-reduction record rebuilt from the text mirror of a reduction Z: each label's value at
// its column, the sections in their order, the fields a mirror does not carry, and the file that
// is replaced only once the mirror of that very reduction was read.

#include <fstream>
#include <sstream>

#include "queries/journal_queries.h"
#include "queries/reduction_mirror_reader.h"
#include "queries/wiring.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

using session::LastReductionRecord;

// A mirror line: the label, then the value ending at the 56th column.
std::string Labelled(const std::string& label, const std::string& value) {
    std::string line = label;
    line.resize(56 - value.size(), ' ');
    return line + value;
}

// A tax-rate row: the code, then its total ending at the 35th column.
std::string RateLine(const std::string& code, const std::string& total) {
    std::string line = code;
    line.resize(35 - total.size(), ' ');
    return line + total + "        0,00";
}

// A non-fiscal totaliser row: number, name at column 5, count at 31, total ending at the 56th.
std::string TotaliserLine(const std::string& number, const std::string& name,
                          const std::string& count, const std::string& total) {
    std::string line = " " + number + "  " + name;
    line.resize(31, ' ');
    return Labelled(line + count, total);
}

// The mirror of one reduction Z as the data-file job writes it: its "COO:" heading, then the
// printed report. ICMS rates 18 % and 7 %, one ISSQN rate of 5 %, two non-fiscal totalisers.
std::string ReductionMirror(const std::string& coo) {
    const std::vector<std::string> lines = {
        Labelled("15/12/2026 10:11:12", "COO:" + coo),
        "                    REDUCAO Z",
        "MOVIMENTO DO DIA: 14/12/2026",
        Labelled("Geral de Operacao Nao-Fiscal:", "000044"),
        Labelled("Contador de Reinicio de Operacao:", "033"),
        Labelled("Contador de Reducoes Z:", "0023"),
        Labelled("Contador de Cupom Fiscal:", "000088"),
        Labelled("Contador de Fita-Detalhe:", "000110"),
        Labelled("Comprovante de Credito ou Debito:", "0055"),
        Labelled("Geral de Relatorio Gerencial:", "000077"),
        Labelled("Geral Oper. Nao-Fiscal Canc.:", "0066"),
        Labelled("Cupom Fiscal Cancelado:", "0099"),
        Labelled("TOTALIZADOR GERAL:", "9876543,21"),
        Labelled("CANCELAMENTO ICMS:", "3,00"),
        Labelled("DESCONTO ICMS:", "4,00"),
        Labelled("ACRESCIMO ICMS:", "9,00"),
        std::string(26, ' ') + "ICMS",
        RateLine("T18,00", "1234,56"),
        RateLine("T07,00", "5,00"),
        Labelled("F1 Substituicao Tributaria", "16,00"),
        Labelled("I1 Isento", "17,00"),
        Labelled("N1 Nao Incidencia", "18,00"),
        std::string(25, ' ') + "ISSQN",
        RateLine("S05,00", "20,00"),
        Labelled("FS1 Substituicao ISSQN", "19,00"),
        Labelled("IS1 Isento ISSQN", "20,00"),
        Labelled("NS1 Nao Incidencia ISSQN", "21,00"),
        std::string(15, ' ') + "TOTALIZADORES NAO FISCAIS",
        TotaliserLine("01", "Sangria", "0003", "15,00"),
        TotaliserLine("02", "Suprimento", "0004", "25,00"),
        Labelled("Total Oper Nao Fiscais", "40,00"),
        Labelled("CANC NAO-FISC:", "12,00"),
        Labelled("DESC NAO-FISC:", "13,00"),
        Labelled("ACRE NAO-FISC:", "14,00"),
        Labelled("Comprovante Nao Emitido:", "0143"),
        "Serie MFD: 1",
        Labelled("", "15/12/2026 10:11:12"),
        "FAB:TV0905BR00000000001 BR",
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

TEST(ReductionMirrorReader, EachLabelGivesItsFieldAndTheRowsTakeTheFilesOrder) {
    LastReductionRecord r;
    ASSERT_TRUE(ReadReductionMirror(ReductionMirror("000012"), r));
    struct Field {
        std::string got, expected;
        const char* what;
    } fields[] = {
        {r.coo, "000012", "COO from the heading"},
        {r.firstCounter, "000000", "the mirror has no first counter"},
        {r.movementDate, "14122026", "movement date"},
        {r.date + r.time, "15122026101112", "reduction date and time"},
        {r.gnf, "000044", "GNF"},
        {r.cro, "000033", "CRO"},
        {r.crz, "000023", "CRZ"},
        {r.ccf, "000088", "CCF"},
        {r.cfd, "000110", "CFD"},
        {r.cdc, "000055", "CDC"},
        {r.grg, "000077", "GRG"},
        {r.cancelledNonFiscal, "000066", "cancelled non-fiscal"},
        {r.cancelledCoupons, "000099", "cancelled coupons"},
        {r.notIssued, "000143", "not issued"},
        {r.grandTotal, "000000000987654321", "grand total"},
        {r.cancellations[0] + r.discounts[0] + r.increases[0],
         "00000000000000300"
         "00000000000000400"
         "00000000000000900",
         "ICMS totals"},
        {r.cancellations[1] + r.discounts[1] + r.increases[1], std::string(51, '0'),
         "ISSQN totals the mirror lacks are zeros"},
        {r.cancellations[2] + r.discounts[2] + r.increases[2],
         "00000000000001200"
         "00000000000001300"
         "00000000000001400",
         "non-fiscal totals"},
        {r.serial, "TV0905BR00000000001 ", "serial"},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, f.expected) << f.what;

    const std::pair<const char*, const char*> rows[] = {
        {"T1800", "00000000000123456"}, {"T0700", "00000000000000500"},
        {"S0500", "00000000000002000"}, {"F    ", "00000000000001600"},
        {"I    ", "00000000000001700"}, {"N    ", "00000000000001800"},
        {"FS   ", "00000000000001900"}, {"IS   ", "00000000000002000"},
        {"NS   ", "00000000000002100"}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(r.taxRows[i].code, rows[i].first) << i;
        EXPECT_EQ(r.taxRows[i].total, rows[i].second) << i;
    }
    EXPECT_EQ(r.taxRows[std::size(rows)].code, "") << "blank rows after the fixed ones";
    EXPECT_EQ(r.rateRows, 3);
    EXPECT_EQ(r.nonFiscalRows[1].name, "Suprimento     ");
    EXPECT_EQ(r.nonFiscalRows[1].count + r.nonFiscalRows[1].total, "00040000000002500");
    EXPECT_FALSE(r.nonFiscalRows[2].present);
}

TEST(ReductionMirrorReader, AMirrorWithoutIssqnRowsGetsTheFixedIssqnRowsAfterTheIcmsOnes) {
    std::string text = ReductionMirror("000012");
    for (const char* line : {"S05,00", "FS1", "IS1", "NS1"}) {
        const size_t at = text.find(line);
        text.erase(at, text.find('\n', at) + 1 - at);
    }
    LastReductionRecord r;
    ASSERT_TRUE(ReadReductionMirror(text, r));
    std::string codes;
    for (const auto& row : r.taxRows) codes += row.code.empty() ? "." : row.code;
    EXPECT_EQ(codes.substr(0, 40), "T1800T0700F    I    N    FS   IS   NS   ");
    EXPECT_EQ(r.rateRows, 2);
}

TEST(ReductionMirrorReader, TextWithoutAReductionOrCutShortIsNotRead) {
    LastReductionRecord r;
    EXPECT_FALSE(ReadReductionMirror("", r));
    EXPECT_FALSE(ReadReductionMirror(Labelled("15/12/2026 10:11:12", "COO:000012") + "\n", r));
    // Cut in the middle of a line: what was read stands, nothing is read past the text.
    const std::string whole = ReductionMirror("000012");
    const std::string cut = whole.substr(0, whole.find("Contador de Cupom") + 10);
    ASSERT_TRUE(ReadReductionMirror(cut, r));
    EXPECT_EQ(r.crz, "000023");
    EXPECT_EQ(r.ccf, "");
    // A long line after the report changes nothing read before it.
    ASSERT_TRUE(ReadReductionMirror(whole + std::string(100000, 'x'), r));
    EXPECT_EQ(r.serial, "TV0905BR00000000001 ");
}

class MirrorRebuildTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        WireQueries(Session());
        answers["0402"] = Reply({"BE090500000000000001", "F2", "F3", "M", "F5", "01.00.05"});
        ASSERT_TRUE(Session().ResolvePrinterFolder());
        path_ = Session().printerFolder + "LReductionData.dat";
        Session().reports.writeReductionMirror = [this](const std::string& coo,
                                                        const std::string& base) {
            asked_ = coo + " " + base;
            if (mirror_.empty()) return 1;
            std::ofstream(base + "_ESP.txt", std::ios::binary) << mirror_;
            return 0;
        };
    }
    std::string ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string path_, mirror_, asked_;
};

TEST_F(MirrorRebuildTest, TheFileIsReplacedOnlyByThisReductionsMirror) {
    struct Case {
        const char* name;
        std::string mirror;
        int result;
    } cases[] = {
        {"the job fails", "", 1},
        {"another reduction's mirror", ReductionMirror("000011"), 1},
        {"no reduction in the mirror", "nothing\n", 1},
        {"this reduction's mirror past the mirror's bound",
         ReductionMirror("000012") + std::string(1 << 20, ' '), 1},
        {"this reduction's mirror", ReductionMirror("000012"), 0},
    };
    for (const Case& c : cases) {
        std::ofstream(path_, std::ios::binary) << "previous";
        mirror_ = c.mirror;
        EXPECT_EQ(JournalQueries(Session()).WriteLastReductionDataFromMirror("000012"), c.result)
            << c.name;
        EXPECT_EQ(asked_, "000012 " + Session().printerFolder + "RZ") << c.name;
        const std::string file = ReadFile();
        if (c.result != 0) {
            EXPECT_EQ(file, "previous") << c.name;
            continue;
        }
        ASSERT_EQ(file.size(), 1487u);
        EXPECT_EQ(file.substr(0, 32), "15122026101112000000000012000023");
        EXPECT_EQ(file.substr(1157, 30), "0314122026TV0905BR00000000001 ");
    }
}

TEST_F(MirrorRebuildTest, WithoutADataFileJobTheRebuildIsNotSupported) {
    Session().reports.writeReductionMirror = nullptr;
    std::ofstream(path_, std::ios::binary) << "previous";
    EXPECT_EQ(JournalQueries(Session()).WriteLastReductionDataFromMirror("000012"), 1);
    EXPECT_EQ(Session().lastError.returnCode, 0x0202);
    EXPECT_EQ(ReadFile(), "previous");
}

}  // namespace
}  // namespace queries::test
