#include "taxfiles/cotepe_breaker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/cotepe_fixture.h"
#include "support/temp_dir.h"
#include "taxfiles/cotepe_layout.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::Field;
using testing::ReadRecords;
using testing::TypesOf;
using testsupport::CotepeDay;
using testsupport::CotepeFixture;

// Day 12 (2026-12-01): reading X at COO 14, a coupon at 15, no non-fiscal document, Z at 20.
// Day 13 (2026-12-02): a coupon at 25, a non-fiscal document at 26, Z at 30.
// A coupon at 35 after the last reduction Z belongs to no day.
std::vector<CotepeDay> TwoDays() {
    return {{12, 20, "20261201", {15}, 14, 0}, {13, 30, "20261202", {25}, 0, 26}};
}

void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(platform::WriteFileAtomically(path, text));
}

// Every record of a part at its layout's width, E01 and E02 first, no EAD line.
void ExpectWellFormedPart(const std::vector<std::string>& records, const std::string& path) {
    ASSERT_GE(records.size(), 2u) << path;
    EXPECT_EQ(records[0].substr(0, 3), "E01") << path;
    EXPECT_EQ(records[1].substr(0, 3), "E02") << path;
    for (const std::string& r : records) {
        ASSERT_GE(r.size(), 3u);
        EXPECT_NE(r.substr(1, 2), "AD") << path << ": an EAD line in a part";
        const int type = std::stoi(r.substr(1, 2));
        EXPECT_EQ(r.size(), CotepeRecordWidth(type)) << path << ": " << r;
    }
}

// The COO a document record carries (E14 at 53..58, the others at 47..52).
std::string CooOf(const std::string& record) {
    return record.substr(0, 3) == "E14" ? Field(record, 53, 58) : Field(record, 47, 52);
}

// A blank record: nothing but zeros and blanks after the key block.
bool IsBlank(const std::string& record) {
    return record.find_first_not_of("0 ", 44) == std::string::npos;
}

class CotepeBreakerTest : public ::testing::Test {
protected:
    std::string Input(const std::string& text, const std::string& name = "ato.txt") {
        const std::string path = dir.File(name);
        WriteText(path, text);
        return path;
    }
    std::vector<std::string> Entries() const { return platform::FolderEntries(dir.Path()); }

    testsupport::TempDir dir{"tavro-breaker"};
    CotepeFixture fixture;
    CotepeBreaker breaker;
    std::vector<std::string> logged;
    void SetUp() override {
        breaker.SetLog([this](const std::string& line) { logged.push_back(line); });
    }
};

// A detail-tape file: one part per reduction Z, named after the input, with its period in E01,
// the day's documents, blank records for the types the day lacks and nothing of the other day.
TEST_F(CotepeBreakerTest, DetailTapeFileSplitsIntoOnePartPerReduction) {
    const std::string input = Input(fixture.File("MFD", TwoDays(), {35}));
    ASSERT_EQ(breaker.Run(input), 0) << breaker.LastFailure();
    EXPECT_EQ(breaker.PartsWritten(),
              (std::vector<std::string>{dir.File("ato._0012.txt"), dir.File("ato._0013.txt")}));

    struct Expected {
        const char* name;
        const char* number;
        const char* date;
        std::vector<std::string> types;
        std::vector<std::string> coos;  // of the non-blank document records, in order
    };
    const Expected parts[] = {
        {"ato._0012.txt",
         "000012",
         "20261201",
         {"E01", "E02", "E14", "E15", "E16", "E16", "E17", "E18", "E19", "E20", "E21"},
         {"000015", "000015", "000014", "000020", "000015"}},
        {"ato._0013.txt",
         "000013",
         "20261202",
         {"E01", "E02", "E14", "E15", "E16", "E17", "E18", "E19", "E20", "E21", "E21"},
         {"000025", "000025", "000030", "000026", "000026", "000025", "000026"}},
    };
    for (const Expected& e : parts) {
        SCOPED_TRACE(e.name);
        const std::vector<std::string> records = ReadRecords(dir.File(e.name));
        ExpectWellFormedPart(records, e.name);
        EXPECT_EQ(TypesOf(records), e.types);
        const std::string& e01 = records[0];
        EXPECT_EQ(e01.substr(0, 115), fixture.E01("MFD").substr(0, 115));
        EXPECT_EQ(Field(e01, 116, 121), e.number);
        EXPECT_EQ(Field(e01, 122, 127), e.number);
        EXPECT_EQ(Field(e01, 128, 135), e.date);
        EXPECT_EQ(Field(e01, 136, 143), e.date);
        EXPECT_EQ(Field(e01, 144, 166), fixture.E01("MFD").substr(143));
        EXPECT_EQ(records[1], fixture.E02());
        std::vector<std::string> coos;
        for (std::size_t i = 2; i < records.size(); ++i) {
            if (!IsBlank(records[i])) coos.push_back(CooOf(records[i]));
        }
        EXPECT_EQ(coos, e.coos);
    }
    // The blank records carry the file's identity.
    const std::vector<std::string> first = ReadRecords(dir.File("ato._0012.txt"));
    EXPECT_EQ(first[6], CotepeBlankRecord(17, {fixture.serial, 'A', fixture.model}));
    // Nothing else is left in the folder: no temporary or work file.
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"ato._0012.txt", "ato._0013.txt", "ato.txt"}));
}

// A file too large to hold in memory is read again run by run, in chunks that cut lines: the
// parts are the same.
TEST_F(CotepeBreakerTest, LargeFileGivesTheSamePartsReadInChunks) {
    const std::string input = Input(fixture.File("TDM", testsupport::ConsecutiveDays(40, 9)));
    ASSERT_EQ(breaker.Run(input), 0) << breaker.LastFailure();
    std::map<std::string, std::string> inMemory;
    for (const std::string& part : breaker.PartsWritten()) {
        inMemory[part] = testing::FileContent(part);
        ASSERT_TRUE(platform::RemoveFile(part));
    }
    breaker.SetReadLimits(0, 1500);
    ASSERT_EQ(breaker.Run(input), 0) << breaker.LastFailure();
    ASSERT_EQ(breaker.PartsWritten().size(), inMemory.size());
    for (const std::string& part : breaker.PartsWritten()) {
        EXPECT_EQ(testing::FileContent(part), inMemory[part]) << part;
    }
}

// A day of a detail-tape file without coupons is dated by its reading X; one with neither has
// no date.
TEST_F(CotepeBreakerTest, DetailTapeDayWithoutCouponsIsDatedByItsReadingX) {
    const std::vector<CotepeDay> days = {{1, 5, "20260301", {}, 3, 0},
                                         {2, 9, "20260302", {}, 0, 0}};
    ASSERT_EQ(breaker.Run(Input(fixture.File("MFD", days))), 0) << breaker.LastFailure();
    const std::vector<std::string> withX = ReadRecords(dir.File("ato._0001.txt"));
    EXPECT_EQ(Field(withX[0], 128, 143), "2026030120260301");
    // No E14 in the day: E14 is taken as present, E15 is filled in.
    EXPECT_EQ(TypesOf(withX), (std::vector<std::string>{"E01", "E02", "E15", "E16", "E16", "E17",
                                                        "E18", "E19", "E20", "E21"}));
    const std::vector<std::string> bare = ReadRecords(dir.File("ato._0002.txt"));
    EXPECT_EQ(Field(bare[0], 128, 143), std::string(16, ' '));
    ExpectWellFormedPart(bare, "ato._0002.txt");
}

// Any other memory kind is split by its E12 records; the reduction records go by CRZ.
TEST_F(CotepeBreakerTest, TdmFileSplitsByItsReductionRecords) {
    ASSERT_EQ(breaker.Run(Input(fixture.File("TDM", TwoDays()))), 0) << breaker.LastFailure();
    const std::vector<std::string> part = ReadRecords(dir.File("ato._0013.txt"));
    ExpectWellFormedPart(part, "ato._0013.txt");
    // The header's E11 comes after blank E05..E10 (E04 is taken as present, as in every file
    // that is not a detail-tape file).
    std::vector<std::string> expectedTypes = {"E01", "E02", "E05", "E06", "E07", "E08", "E09",
                                              "E10", "E11", "E12", "E13", "E14", "E15", "E16",
                                              "E17", "E18", "E19", "E20", "E21", "E21"};
    EXPECT_EQ(TypesOf(part), expectedTypes);
    for (const std::string& r : part) {
        const std::string type = r.substr(0, 3);
        if (type == "E12" || type == "E13" || type == "E17" || type == "E18") {
            EXPECT_EQ(Field(r, 47, 52), "000013") << r;
        }
    }
    EXPECT_EQ(Field(part[0], 128, 143), "2026120220261202");
}

// COTEPE naming: "TV0", the serial's last five characters and the day; a second part of the
// same day gets "_01", and a later run of the same day numbers on.
TEST_F(CotepeBreakerTest, CotepeNamingNumbersPartsOfOneDay) {
    const std::vector<CotepeDay> days = {{7, 20, "20261231", {15}, 0, 0},
                                         {8, 30, "20261231", {25}, 0, 0},
                                         {9, 40, "20270101", {35}, 0, 0}};
    const std::string input = Input(fixture.File("TDM", days));
    breaker.SetMode(1);
    ASSERT_EQ(breaker.Run(input), 0) << breaker.LastFailure();
    EXPECT_EQ(breaker.PartsWritten(),
              (std::vector<std::string>{dir.File("TV000902.VCQ"), dir.File("TV000902.VCQ_01"),
                                        dir.File("TV000902.11R")}));
    const auto e12 = testing::RecordsOfType(ReadRecords(dir.File("TV000902.VCQ_01")), "E12");
    ASSERT_EQ(e12.size(), 1u);
    EXPECT_EQ(Field(e12[0], 47, 52), "000008");

    const std::vector<CotepeDay> later = {{10, 50, "20270101", {45}, 0, 0}};
    ASSERT_EQ(breaker.Run(Input(fixture.File("TDM", later), "b.txt")), 0);
    EXPECT_EQ(breaker.PartsWritten(), (std::vector<std::string>{dir.File("TV000902.11R_01")}));
}

// Two parts of one run never get one name, even when their days are out of order.
TEST_F(CotepeBreakerTest, CotepeNamingNeverGivesTwoPartsOfARunOneName) {
    const std::vector<CotepeDay> days = {{1, 20, "20261201", {15}, 0, 0},
                                         {2, 30, "20261202", {25}, 0, 0},
                                         {3, 40, "20261201", {35}, 0, 0}};
    breaker.SetMode(1);
    ASSERT_EQ(breaker.Run(Input(fixture.File("TDM", days))), 0) << breaker.LastFailure();
    EXPECT_EQ(breaker.PartsWritten(),
              (std::vector<std::string>{dir.File("TV000902.1CQ"), dir.File("TV000902.2CQ"),
                                        dir.File("TV000902.1CQ_01")}));
}

// Every refusal gives 1, says why in the log and leaves no part or temporary file.
TEST_F(CotepeBreakerTest, RefusesWhatItCannotSplit) {
    const std::string mfd = fixture.File("MFD", TwoDays());
    const std::string tdm = fixture.File("TDM", TwoDays());
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    CotepeFixture oddSerial;
    oddSerial.serial = "TV0015000000000/../";
    struct Case {
        const char* name;
        std::string text;
        int mode;
        const char* reason;  // a part of the logged reason
    };
    const std::vector<Case> cases = {
        {"fiscal-memory file", fixture.File("MF ", TwoDays()), 0, "MF"},
        {"fiscal-memory file, COTEPE naming", fixture.File("MF ", TwoDays()), 1, "MF"},
        {"detail-tape file, COTEPE naming", mfd, 1, "MFD"},
        {"reduction Z of CRZ 5000",
         replaced(mfd, fixture.E16(20, 12, "RZ", "20261201"),
                  fixture.E16(20, 5000, "RZ", "20261201")),
         0, "CRZ 5000"},
        {"E12 of CRZ 5000",
         replaced(tdm, fixture.E12(13, 30, "20261202"), fixture.E12(5000, 30, "20261202")), 0,
         "CRZ 5000"},
        {"E14 too short", replaced(tdm, fixture.E14(25, "20261202"), "E14" + fixture.serial), 0,
         "too short"},
        {"COO not a number",
         replaced(tdm, fixture.E15(25),
                  fixture.Key("E15") + "01   025" + fixture.E15(25).substr(52)),
         0, "not a number"},
        {"record type E22", replaced(tdm, fixture.E21(25), "E22" + fixture.E21(25).substr(3)), 0,
         "outside E01..E21"},
        {"record type that is no E record", "M" + tdm.substr(1), 0, "outside E01..E21"},
        {"line of 2,000 characters",
         replaced(tdm, fixture.E21(25), fixture.E21(25) + std::string(1894, '0')), 0,
         "longer than 1,024"},
        {"second E01", replaced(tdm, fixture.E21(25), fixture.E01("TDM")), 0, "second E01"},
        {"no E01 first", tdm.substr(tdm.find('\n') + 1), 0, "not the E01"},
        {"serial that is a path", oddSerial.File("TDM", TwoDays()), 1, "not a plain file name"},
        {"date that makes no name",
         replaced(tdm, fixture.E12(13, 30, "20261202"), fixture.E12(13, 30, "20361202")), 1,
         "not a plain file name"},
        {"empty file", "", 0, "ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir own{"tavro-breaker"};
        const std::string input = own.File("ato.txt");
        WriteText(input, c.text);
        logged.clear();
        breaker.SetMode(c.mode);
        EXPECT_EQ(breaker.Run(input), 1);
        EXPECT_NE(breaker.LastFailure().find(c.reason), std::string::npos) << breaker.LastFailure();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.reason), std::string::npos) << logged[0];
        EXPECT_EQ(platform::FolderEntries(own.Path()), std::vector<std::string>{"ato.txt"});
    }
    EXPECT_EQ(breaker.Run(dir.File("missing.txt")), 1);
    EXPECT_EQ(breaker.Run(std::string(1024, 'a')), 1);
}

// A failed run leaves the parts of an earlier run as they were; a successful one replaces them.
TEST_F(CotepeBreakerTest, FailedRunKeepsEarlierPartsAndARerunReplacesThem) {
    const std::string input = Input(fixture.File("MFD", TwoDays()));
    ASSERT_EQ(breaker.Run(input), 0);
    const std::string before = testing::FileContent(dir.File("ato._0012.txt"));

    std::string broken = fixture.File("MFD", TwoDays());
    broken += "E99\r\n";
    WriteText(input, broken);
    EXPECT_EQ(breaker.Run(input), 1);
    EXPECT_EQ(testing::FileContent(dir.File("ato._0012.txt")), before);

    std::vector<CotepeDay> days = TwoDays();
    days[0].coupons.push_back(16);
    WriteText(input, fixture.File("MFD", days));
    ASSERT_EQ(breaker.Run(input), 0);
    const std::vector<std::string> now = ReadRecords(dir.File("ato._0012.txt"));
    EXPECT_EQ(Field(now[3], 53, 58), "000016");
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"ato._0012.txt", "ato._0013.txt", "ato.txt"}));
}

// The parts in the folder, by name, with their content.
std::map<std::string, std::string> PartsIn(const std::string& folder) {
    std::map<std::string, std::string> parts;
    for (const std::string& name : platform::FolderEntries(folder)) {
        if (name.find("._") == std::string::npos) continue;
        std::string content;
        platform::ReadWholeFile(folder + "/" + name, content);
        parts[name] = content;
    }
    return parts;
}

int WaitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two splits of one file at once, in two processes: each writes under names of its own, both
// succeed, and every part is whole; no temporary file is left.
TEST_F(CotepeBreakerTest, TwoSplitsOfOneFileAtOnceBothGiveWholeParts) {
    const std::string input = Input(fixture.File("MFD", testsupport::ConsecutiveDays(30, 20)));
    ASSERT_EQ(breaker.Run(input), 0);
    const std::map<std::string, std::string> expected = PartsIn(dir.Path());
    ASSERT_EQ(expected.size(), 30u);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) _exit(CotepeBreaker().Run(input));
        }
        EXPECT_EQ(WaitFor(children[0]), 0);
        EXPECT_EQ(WaitFor(children[1]), 0);
        EXPECT_TRUE(PartsIn(dir.Path()) == expected);
        EXPECT_EQ(Entries().size(), expected.size() + 1) << "only the parts and the input";
    }
}

// kill -9 at any moment of a split: the next run in the folder (here one that then fails) leaves
// the earlier parts or the new ones, all of them, and no temporary file.
TEST_F(CotepeBreakerTest, AKilledSplitLeavesTheEarlierPartsOrTheNewOnesWhole) {
    const std::vector<CotepeDay> days = testsupport::ConsecutiveDays(20, 30);
    const std::string input = Input(fixture.File("MFD", days));
    ASSERT_EQ(breaker.Run(input), 0);
    const std::map<std::string, std::string> whole = PartsIn(dir.Path());
    int replaced = 0;
    for (int trial = 1; trial <= 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string text = fixture.File("MFD", days);
        const pid_t child = fork();
        if (child == 0) {
            CotepeBreaker other;
            _exit(platform::WriteFileAtomically(dir.File("new.txt"), text) &&
                          other.Run(dir.File("new.txt")) == 0
                      ? 0
                      : 1);
        }
        usleep(static_cast<useconds_t>((trial * 953) % 40000));
        ::kill(child, SIGKILL);
        WaitFor(child);
        EXPECT_EQ(CotepeBreaker().Run(dir.File("missing.txt")), 1);
        platform::RemoveFile(dir.File("new.txt"));
        // The parts of new.txt are named after it; those of ato.txt stay as they were.
        std::map<std::string, std::string> now = PartsIn(dir.Path());
        std::map<std::string, std::string> fresh, old;
        for (const auto& [name, content] : now)
            (name.rfind("new.", 0) == 0 ? fresh : old)[name] = content;
        EXPECT_TRUE(old == whole);
        EXPECT_TRUE(fresh.empty() || fresh.size() == 20u) << fresh.size() << " parts of 20";
        if (!fresh.empty()) ++replaced;
        for (const auto& [name, content] : fresh) platform::RemoveFile(dir.File(name));
        std::vector<std::string> names = Entries();
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"ato.txt"};
        for (const auto& [name, content] : whole) expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "nothing but the input and its parts";
    }
    std::cout << replaced << " of 30 killed splits had put their parts in place\n";
}

TEST_F(CotepeBreakerTest, AFifoOrAFolderAsTheInputIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(dir.File("fifo.txt").c_str(), 0600), 0);
    ASSERT_TRUE(platform::MakeDirectories(dir.File("folder.txt")));
    EXPECT_EQ(breaker.Run(dir.File("fifo.txt")), 1);
    EXPECT_EQ(breaker.Run(dir.File("folder.txt")), 1);
}

// Thousands of days are split with a handful of files open: the parts are written one at a time.
TEST_F(CotepeBreakerTest, ManyPartsNeedNoMoreOpenFiles) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit low = limit;
    low.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto days = testsupport::ConsecutiveDays(1600, 1);
    const int result = breaker.Run(Input(fixture.File("TDM", days)));
    setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_EQ(result, 0) << breaker.LastFailure();
    for (int crz : {1, 1501, 1600}) {
        char name[32];
        snprintf(name, sizeof name, "ato._%04d.txt", crz);
        const std::vector<std::string> part = ReadRecords(dir.File(name));
        ExpectWellFormedPart(part, name);
        const std::vector<std::string> e12 = testing::RecordsOfType(part, "E12");
        ASSERT_EQ(e12.size(), 1u) << name;
        EXPECT_EQ(Field(e12[0], 47, 52), CotepeFixture::Num(crz, 6));
    }
}

// The line reader: line ends, the last line without one, the bound on a line's length.
TEST(CotepeLineReaderTest, ReadsBoundedLines) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
        CotepeLineReader::Status last;
    };
    const std::string longest(CotepeLineReader::kMaxLine, 'x');
    const std::vector<Case> cases = {
        {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}, CotepeLineReader::Status::End},
        {"LF and CR CR LF", "ab\ncd\r\r\n", {"ab", "cd"}, CotepeLineReader::Status::End},
        {"empty lines", "\r\n\nab", {"", "", "ab"}, CotepeLineReader::Status::End},
        {"longest line",
         longest + "\r\n" + longest,
         {longest, longest},
         CotepeLineReader::Status::End},
        {"one too long", "ab\n" + longest + "x\n", {"ab"}, CotepeLineReader::Status::TooLong},
        {"no line end at all", std::string(5000, 'y'), {}, CotepeLineReader::Status::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t at = 0;
        // Three bytes a read, so lines cross the reads.
        CotepeLineReader reader([&](char* buffer, std::size_t n) -> int64_t {
            const std::size_t take = std::min<std::size_t>({n, 3, c.input.size() - at});
            std::copy_n(c.input.data() + at, take, buffer);
            at += take;
            return static_cast<int64_t>(take);
        });
        std::vector<std::string> lines;
        std::string_view line;
        uint64_t offset = 0, raw = 0, expectedOffset = 0;
        CotepeLineReader::Status status;
        while ((status = reader.Next(line, offset, raw)) == CotepeLineReader::Status::Line) {
            EXPECT_EQ(offset, expectedOffset);
            expectedOffset += raw;
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(status, c.last);
    }
    CotepeLineReader failing([](char*, std::size_t) -> int64_t { return -1; });
    std::string_view line;
    uint64_t offset = 0, raw = 0;
    EXPECT_EQ(failing.Next(line, offset, raw), CotepeLineReader::Status::ReadError);
}

}  // namespace
}  // namespace taxfiles
