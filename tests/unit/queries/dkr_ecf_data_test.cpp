// The data of a printer of the second command set: data queries, block downloads into files,
// the non-fiscal table and the look-ups, against a scripted printer.

#include "queries/dkr_ecf_data.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "dkr_ecf_fixture.h"

namespace queries::test {
namespace {

// Fixture for data reads: scripts multi-block answers and looks up what was sent.
class DkrEcfDataTest : public DkrEcfSessionTest {
protected:
    // The printer's image: ACK, then one block per enquiry; the last says so.
    void ImageOf(const char* code, std::vector<std::string> blocks) {
        // The first block answers the command itself and is marked accepted; it is flagged last
        // only when it is the only block.
        answers[code] = Answer::Block(blocks.front(), blocks.size() == 1).Accepted();
        // The remaining blocks wait for the following enquiries, in order, with the final one
        // flagged last.
        Printer().followingBlocks.clear();
        for (size_t i = 1; i < blocks.size(); ++i)
            Printer().followingBlocks.push_back(Answer::Block(blocks[i], i + 1 == blocks.size()));
    }
    const ReceivedCommand& Last(const char* code) {
        // Searches from the end, so the most recent command with that code is returned.
        for (auto it = Printer().received.rbegin(); it != Printer().received.rend(); ++it)
            if (it->code == code) return *it;
        // Records a test failure when no command with that code was sent.
        ADD_FAILURE() << "no " << code;
        return Printer().received.front();
    }
    std::vector<std::string> Sent(const char* code) { return Last(code).params; }
    size_t CountOf(const char* code) {
        size_t n = 0;
        // Adds each comparison's bool, counting the matching commands.
        for (const auto& c : Printer().received) n += c.code == code;
        return n;
    }
    DkrEcfData Data() { return DkrEcfData(Session()); }
};

TEST_F(DkrEcfDataTest, DataQueryDropsTheLastSeparatorAndThePairFormKeepsIt) {
    // The data query answers with a trailing separator, which GetData drops.
    data[{"15", "04"}] = "SERIAL123|";
    data[{"99", "34&1"}] = "S||";  // an empty last item: the joined answer ends with '|'
    std::string out;
    ASSERT_EQ(Data().GetData(15, "04", &out), 0);
    EXPECT_EQ(out, "SERIAL123");
    // The pair form keeps the separator that belongs to the empty last item.
    ASSERT_EQ(Data().GetDataPair(34, 1, out), 0);
    EXPECT_EQ(out, "S|");
    // A null output fails as the third argument missing: 0x103.
    EXPECT_EQ(Data().GetData(15, "04", nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x103);
    // No data is scripted for 15 / 99, so the printer refuses and the call gives 1.
    EXPECT_EQ(Data().GetData(15, "99", &out), 1) << "a refusal";
}

// The records of the memory: 1 on 10/01, 2 on 20/01, 3 on 20/01, 4 on 05/02 (2024).
class FiscalMemoryByDatesTest : public DkrEcfDataTest {
protected:
    void SetUp() override {
        DkrEcfDataTest::SetUp();
        // Answers query 1 / 4 for every test of this fixture.
        data[{"1", "4"}] = "CR0004|";
        const char* dates[] = {"10012024", "20012024", "20012024", "05022024"};
        for (int i = 0; i < 4; ++i)
            data[{"17", std::to_string(i + 1)}] = std::string("0001|") + dates[i] + "|x|y|000001|";
        ImageOf("67", {"MF|"});
    }
};

TEST_F(FiscalMemoryByDatesTest, DateRangeGoesOutAsRecordNumbers) {
    struct Case {
        const char* start;
        const char* end;
        std::vector<std::string> sent;
    };
    // Traced from the cases: the first field is "2" for type 1; the start goes out as the last
    // record dated on or before it (1 when none is), the end as the last record dated on or before
    // it, and a start after the last record's date sends 0 and 0.
    const Case cases[] = {
        {"01012024", "31012024", {"2", "1", "3"}},  // before the first record: from record 1
        {"20012024", "20012024", {"2", "3", "3"}},  // equal dates: the same record twice
        {"15012024", "04022024", {"2", "1", "3"}}, {"21012024", "28022024", {"2", "3", "4"}},
        {"06022024", "28022024", {"2", "0", "0"}},  // after the last record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        // Scripted again in each iteration so every download starts from the same image.
        ImageOf("67", {"MF|"});
        ASSERT_EQ(Data().GetFiscalMemoryBinary(1, c.start, c.end, Path("mf.bin").c_str()), 0);
        EXPECT_EQ(Sent("67"), c.sent);
        // The block's separator is dropped and only the data reaches the file.
        EXPECT_EQ(ReadFile(Path("mf.bin")), "MF");
    }
}

TEST_F(DkrEcfDataTest, ImageBlocksAreJoinedInTheFile) {
    // The middle block holds a zero byte; its length is given so the string keeps it.
    ImageOf("69", {"AB|", std::string("\0C|", 3), "D|"});
    ASSERT_EQ(Data().GetTransferDataBinary(0, "1", "9", Path("tdm.bin").c_str()), 0);
    // The blocks are joined without separators, and the zero byte survives: five bytes.
    EXPECT_EQ(ReadFile(Path("tdm.bin")), std::string("AB\0CD", 5));
    EXPECT_EQ(Sent("69"), (std::vector<std::string>{"0", "1", "9"}));
    // The command goes out once; the further blocks come through enquiries.
    EXPECT_EQ(CountOf("69"), 1u);
    // Three enquiries for three blocks.
    EXPECT_EQ(Printer().enquiries.size(), 3u);
}

TEST_F(DkrEcfDataTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<int(DkrEcfData&)> call;
        int parameterError;
    };
    const std::string file = Path("x.bin");
    // The selector is captured as a std::string by value, so its c_str stays valid while the
    // returned call runs.
    const auto query = [](int index, std::string selector) {
        return [index, selector](DkrEcfData& d) {
            std::string out;
            return d.GetData(index, selector.c_str(), &out);
        };
    };
    // Type 4 and type 5 fail on the first argument (0xA01), a missing start on the second and a
    // missing end on the third. The two missing-folder cases fail with parameter word 0: they are
    // not argument errors, yet nothing is sent, not even the date look-ups.
    const Case cases[] = {
        {"mf type 4",
         [&](DkrEcfData& d) { return d.GetFiscalMemoryBinary(4, "1", "2", file.c_str()); }, 0xA01},
        {"tdm no start",
         [&](DkrEcfData& d) { return d.GetTransferDataBinary(0, nullptr, "2", file.c_str()); },
         0x102},
        {"xml no end", [&](DkrEcfData& d) { return d.GetCouponXml(0, "1", nullptr, file.c_str()); },
         0x103},
        {"mfd type 5",
         [&](DkrEcfData& d) { return d.GetJournalMemoryBinary(5, "1", "2", file.c_str()); }, 0xA01},
        {"mfd short name",
         [&](DkrEcfData& d) { return d.GetJournalMemoryBinary(0, "1", "2", "a.b"); }, 0x804},
        {"version 1000",
         [&](DkrEcfData& d) { return d.GetCommandSetVersion(1000, nullptr, nullptr); }, 0xA01},
        // The data query's index goes out as two digits at most; "150" would ask query 15.
        {"data index 150", query(150, "04"), 0xA01},
        {"data index 0", query(0, "04"), 0xA01},
        {"selector with a bar", query(15, "0|4"), 0x902},
        {"selector past its field", query(15, std::string(129, '0')), 0x902},
        {"mf by dates, no folder",
         [&](DkrEcfData& d) {
             return d.GetFiscalMemoryBinary(1, "01012024", "02012024", Path("none/x.bin").c_str());
         },
         0},
        {"no folder",
         [&](DkrEcfData& d) { return d.GetCouponXml(0, "1", "2", Path("none/x.xml").c_str()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so a zero parameter word below proves the case stored 0, not an older
        // value.
        Session().lastError.SetLastError(0, 0, 0, 0, 0);
        Printer().received.clear();
        DkrEcfData d = Data();
        EXPECT_EQ(c.call(d), 1);
        EXPECT_TRUE(Printer().received.empty());
        EXPECT_EQ(Session().lastError.parameterError, c.parameterError);
    }
    // None of the refused cases created the output file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A download cut off half way leaves the caller's file as it was, and no part file behind.
TEST_F(DkrEcfDataTest, FailedDownloadLeavesNoPartialImage) {
    // Seeds the caller's file so its content can be compared after the failure.
    std::ofstream(Path("xml.txt")) << "previous";
    // The first block is not marked last, so the download asks for more.
    answers["96"] = Answer::Block("AB|", false).Accepted();
    Printer().followingBlocks.clear();  // the second enquiry gets no answer
    EXPECT_EQ(Data().GetCouponXml(0, "1", "2", Path("xml.txt").c_str()), 1);
    // The failed download leaves the earlier content in place.
    EXPECT_EQ(ReadFile(Path("xml.txt")), "previous");
    // A leftover part file would carry "part~" in its name; none may remain in the test folder.
    for (const auto& e : std::filesystem::directory_iterator(Dir()))
        EXPECT_EQ(e.path().filename().string().find("part~"), std::string::npos) << e.path();
}

#ifndef _WIN32  // FIFOs are a POSIX thing
// A FIFO at the name is replaced, never written through (a reader there would block the
// download and get a half image).
TEST_F(DkrEcfDataTest, FifoAtTheNameIsReplacedByTheImage) {
    // A named pipe, readable and writable by the owner, sits where the image is to go.
    ASSERT_EQ(mkfifo(Path("sb.bin").c_str(), 0600), 0);
    ImageOf("66", {"SB|"});
    ASSERT_EQ(Data().GetBasicSoftwareBinary(Path("sb.bin").c_str()), 0);
    // After the download the name is a regular file holding the image.
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("sb.bin")));
    EXPECT_EQ(ReadFile(Path("sb.bin")), "SB");
}
#endif

TEST_F(DkrEcfDataTest, FirstBlockEndingInEightMakesThreePartFiles) {
    // A first block ending in '8' splits the image: day_0.MFD, day_1.MFD and day_2.MFD appear,
    // with the given extension dropped, and the given name itself is not created.
    ImageOf("68", {"HEAD8|"});
    ASSERT_EQ(Data().GetJournalMemoryBinary(0, "1", "2", Path("day.mfd").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("day_0.MFD")), "HEAD8");
    EXPECT_TRUE(std::filesystem::exists(Path("day_1.MFD")));
    EXPECT_TRUE(std::filesystem::exists(Path("day_2.MFD")));
    EXPECT_FALSE(std::filesystem::exists(Path("day.mfd")));

    // Here the first block does not end in '8', so the image goes whole to the given name even
    // though a later block ends in '8'.
    ImageOf("68", {"HEAD|", "MORE8|"});
    ASSERT_EQ(Data().GetJournalMemoryBinary(0, "1", "2", Path("one.mfd").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("one.mfd")), "HEADMORE8");
    EXPECT_FALSE(std::filesystem::exists(Path("one_0.MFD")));
}

// Type 4 fills the first part up to its size, then the next ones; other types keep to the first.
TEST_F(DkrEcfDataTest, TypeFourSpreadsBlocksOverThePartsBySize) {
    // The second argument sets the first part's size to 6 bytes for this object.
    DkrEcfData small(Session(), /*firstPartBytes=*/6);
    ImageOf("68", {"AAAA8|", "BB|", "CCCC|", "DDD|", "EE|"});
    ASSERT_EQ(small.GetJournalMemoryBinary(4, "1", "2", Path("big.mfd").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("big_0.MFD")), "AAAA8BB");  // 0 and 5 bytes before: below 6
    EXPECT_EQ(ReadFile(Path("big_1.MFD")), "CCCCDDD");  // 7 and 11 before
    EXPECT_EQ(ReadFile(Path("big_2.MFD")), "EE");       // 14 before
    ImageOf("68", {"AAAA8|", "BB|", "CCCC|"});
    // Type 3 writes all three blocks into the first part and leaves the second empty.
    ASSERT_EQ(small.GetJournalMemoryBinary(3, "1", "2", Path("t3.mfd").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("t3_0.MFD")), "AAAA8BBCCCC");
    EXPECT_EQ(ReadFile(Path("t3_1.MFD")), "");
}

TEST_F(DkrEcfDataTest, NonFiscalTableHasThirtyRowsOfThirtySixCharacters) {
    // Rows come in groups of five fields: number, short name, value, description and flag; the
    // trailing "4|" is not a full group.
    data[{"99", "27"}] = "1|SANG|1234|SANGRIA|S|2|SUPR|0|SUPRIMENTO DE CAIXA|N|3|AB|5|X|E|4|";
    std::string table;
    ASSERT_EQ(Data().GetNonFiscalTable(table), 0);
    // Thirty rows of thirty-six characters.
    ASSERT_EQ(table.size(), 1080u);
    // Row layout traced: number in two digits, short name in four, value zero-padded to fourteen,
    // description cut or padded to fifteen, then the flag.
    EXPECT_EQ(table.substr(0, 36), "01SANG00000000001234SANGRIA        S");
    EXPECT_EQ(table.substr(36, 36), "02SUPR00000000000000SUPRIMENTO DE CN");
    EXPECT_EQ(table.substr(72, 36), "03AB  00000000000005X              E");
    EXPECT_EQ(table.substr(108, 36), "  000000000000000000                ")
        << "the incomplete fourth group is not read into a row";
    // Rows with nothing read keep blank number, description and flag fields, and zeros in the
    // eighteen characters after the number.
    EXPECT_EQ(table.substr(1044), "  000000000000000000                ");
}

TEST_F(DkrEcfDataTest, LookUpsFindTheRateAndThePaymentMethod) {
    // The rate table comes in groups of four: number, kind, rate with two decimals, and a flag.
    data[{"5", "0"}] = "01|T|18.00|0|02|S|5.00|0|";
    data[{"14", "0"}] = "01|Dinheiro|0|02|Cartao|1|";
    struct RateCase {
        const char* rate;
        int result;
        const char* code;
    };
    // "1800" matches 18.00 and answers kind plus number, "T01"; "0500" matches 5.00 as "S02"; "18"
    // matches nothing, gives 1 and an empty code.
    for (const RateCase& c :
         {RateCase{"1800", 0, "T01"}, RateCase{"0500", 0, "S02"}, RateCase{"18", 1, ""}}) {
        std::string out;
        EXPECT_EQ(Data().FindTaxRateCode(c.rate, out), c.result) << c.rate;
        EXPECT_EQ(out, c.code) << c.rate;
    }
    std::string number;
    // The number is the field before the matching name.
    EXPECT_EQ(Data().FindPaymentMethod("Cartao", number), 0);
    EXPECT_EQ(number, "02");
    // Exact text only: the query went well, no method has that name.
    EXPECT_EQ(Data().FindPaymentMethod("cartao", number), 0);
    EXPECT_EQ(number, "") << "exact text only";
}

TEST_F(DkrEcfDataTest, StateProgrammeLines) {
    data[{"9", "0"}] = "15032024 101500|";
    data[{"15", "08"}] = "12.345.678/0001-90|";
    data[{"99", "22"}] = "12345|";
    data[{"15", "09"}] = "123456789|";
    data[{"1", "01"}] = "ABCDE654321XYZ|";
    data[{"15", "05"}] = "007|";
    // The line starts with ">" to show the text is appended, not written over.
    std::string line = ">";
    Data().BuildMinasLegalLine(line);
    // The first eight digits of the tax id and the full date appear here.
    EXPECT_EQ(line, ">MINAS LEGAL: 1234567815032024123");
    line.clear();
    Data().BuildCupomManiaLine(line);
    EXPECT_EQ(line,
              "CUPOM MANIA, CONCORRA A PR\xCAMIOS\nENVIE SMS P/ 6789: 12345678150324654321007");
    // Erasing this answer makes one of the queries the line needs fail.
    data.erase({"99", "22"});
    line = ">";
    Data().BuildMinasLegalLine(line);
    EXPECT_EQ(line, ">") << "a failed query appends nothing";
}

TEST_F(DkrEcfDataTest, CommandSetVersionAndNfceTexts) {
    // The version query answers two fields, one for each output.
    answers["93"] = Answer::Block("0105|comandos|", true);
    std::string a, b;
    ASSERT_EQ(Data().GetCommandSetVersion(1, &a, &b), 0);
    EXPECT_EQ(a, "0105");
    EXPECT_EQ(b, "comandos");
    // The requested version goes out as the text "1".
    EXPECT_EQ(Sent("93"), (std::vector<std::string>{"1"}));

    // 99 / 57 fills the first file and 99 / 55 the second, each without its separator.
    data[{"99", "57"}] = "<nfce a/>|";
    data[{"99", "55"}] = "<nfce b/>|";
    ASSERT_EQ(Data().GetNfceXml(Path("a.xml").c_str(), Path("b.xml").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("a.xml")), "<nfce a/>");
    EXPECT_EQ(ReadFile(Path("b.xml")), "<nfce b/>");
}

}  // namespace
}  // namespace queries::test
