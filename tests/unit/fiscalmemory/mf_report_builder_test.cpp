// The report builders over the record files of a split image: the reading text, the records the
// tax files take, the range filters and the reduction look-ups of the downloads.

#include "fiscalmemory/mf_report_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscalmemory/mf_image_splitter.h"
#include "platform/fs.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::MfImageBuilder;

// Twenty characters, the full serial width. The serial tests expect a shorter serial to come back
// right-aligned in this width, so this one comes back unchanged.
constexpr const char* kSerial = "TV0123456789ABCDEF01";

// Two business days: reduction 1 on 04/01/2026 (day 9500), reduction 2 on 05/01/2026.
MfImageBuilder TwoDays() {
    // Grand totals chain as each day's gross is added: 123456 on day 1, then 123456 + 5000 =
    // 128456 on day 2. Day 9500 prints as 04/01/2026. Seconds 30000 is 08:20:00, 30600 is 08:30:00
    // and 79199 is 21:59:59, as the reading test expects. The second day's non-fiscal record is
    // added before its partial total.
    MfImageBuilder b;
    b.Identification(kSerial, "QX-K21 LMII", "TAVRO", 'A')
        .User(1, "11222333000181", 1, 0, 9500, 36000)
        .Version("01.00.04", 9500, 36000)
        .Coding("ABCDEFGHIJ")
        .Reduction({.crz = 1, .coo = 10, .gross = 123456, .grandTotal = 123456})
        .Partial(1, "01T1800", 123456)
        .Payment(1, "Dinheiro", 123456)
        .TaxRates(1)
        .DayOpening(2, 11, 9501)
        .Version("01.00.05", 9501, 30000)
        .User(2, "44555666000199", 2, 123456, 9501, 30600)
        .Reduction({.crz = 2,
                    .coo = 25,
                    .cro = 2,
                    .user = 2,
                    .movementDay = 9501,
                    .gross = 5000,
                    .grandTotal = 128456,
                    .day = 9501,
                    .seconds = 79199})
        .NonFiscal(2, "Sangria", 1000, 1)
        .Partial(2, "F1", 5000)
        .TaxRates(2);
    // Returned by value, so each test renders its own copy with Gen12, Gen3 or Gen4.
    return b;
}

// Records what a builder hands over, one text per call.
struct RecordingSink : fiscalmemory::MfReportSink {
    // Reading text goes to lines and every other callback goes to calls. A reading test and a
    // tax-records test can then each compare just their own stream.
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    void OnIdentification(const fiscalmemory::MfIdentification& i) override {
        calls.push_back("id " + i.serial + " " + i.model + " " + i.additionalMemory);
    }
    void OnCurrentUser(const fiscalmemory::MfUser& u) override {
        calls.push_back("current user " + std::to_string(u.number) + " " + u.cnpj);
    }
    void OnFormerUser(const fiscalmemory::MfUser& u) override {
        calls.push_back("former user " + std::to_string(u.number));
    }
    void OnSoftwareVersion(const fiscalmemory::MfSoftwareVersion& v) override {
        calls.push_back("version " + v.version);
    }
    void OnGrandTotalCoding(std::string_view letters) override {
        calls.push_back("coding " + std::string(letters));
    }
    void OnReductionZ(const fiscalmemory::MfReductionZ& z) override {
        calls.push_back("Z " + std::to_string(z.crz) + " coo " + std::to_string(z.coo) + " gt " +
                        std::to_string(z.grandTotal) + " ccf " + std::to_string(z.ccf));
    }
    void OnPartialTotal(const fiscalmemory::MfPartialTotal& t) override {
        calls.push_back("partial " + std::to_string(t.crz) + " " + t.code + " " +
                        std::to_string(t.amount));
    }
    void OnNonFiscalTotal(const fiscalmemory::MfNonFiscalTotal& t) override {
        calls.push_back("non-fiscal " + std::to_string(t.crz) + " " + t.name);
    }
    void OnPaymentTotal(const fiscalmemory::MfPaymentTotal& t) override {
        calls.push_back("payment " + std::to_string(t.crz) + " " + t.name);
    }
    void OnPeriodBounds(const fiscalmemory::MfPeriodBounds& b) override {
        calls.push_back("period " + std::to_string(b.firstCrz) + ".." + std::to_string(b.lastCrz) +
                        " coo " + std::to_string(b.firstCoo) + ".." + std::to_string(b.lastCoo) +
                        " days " + std::to_string(b.firstDay) + ".." + std::to_string(b.lastDay));
    }
    void OnReadingLine(std::string_view line) override { lines.emplace_back(line); }
    // The reason is dropped, so tests can only count failures and see where they fall in the
    // order.
    void OnFailure(std::string_view why) override { calls.push_back("failure"); }
};

// Writes the image to mf.bin and splits it into record files in the same temporary folder, which
// is where the builders are then pointed.
struct Split {
    testsupport::TempDir dir;
    explicit Split(const std::string& image) {
        testsupport::WriteFileBytes(dir.File("mf.bin"), image);
        EXPECT_EQ(fiscalmemory::MfImageSplitter().Split(dir.File("mf.bin"), dir.Path()), 0);
    }
    // Checks record files 1 to kRecordFileCount by their paths. The builders must delete these
    // files after a run, including a failed one.
    bool RecordFilesGone() const {
        for (int i = 1; i <= fiscalmemory::kRecordFileCount; ++i) {
            if (platform::PathExists(fiscalmemory::RecordFilePath(dir.Path(), i))) return false;
        }
        return true;
    }
};

// Used to centre titles and right-align values in the 56-column reading. For example, 17 + 22
// title characters + 17 = 56.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// Line widths all come to 56 columns. "VENDA BRUTA:" (12) + 36 blanks + "1.234,56" (8) = 56, and
// with "50,00" the blank run grows to 39.
TEST(MfReportBuilder, WritesTheReadingTextOfTwoReductions) {
    Split split(TwoDays().Gen12());
    RecordingSink sink;
    ASSERT_EQ(fiscalmemory::MfReportBuilder(&sink).BuildReadingMirror(split.dir.Path(), 0), 0);
    const std::string dashes(56, '-');
    // Code page 850: \xE0 O acute, \xB5 A acute, \x80 C cedilla, \xE4 o tilde, \xE5 O tilde,
    // \xC7 A tilde, \xD6 I acute.
    const std::vector<std::string> expected = {
        Blanks(17) +
            "LEITURA MEM\xE0"
            "RIA FISCAL" +
            Blanks(17),
        "CRZ INICIAL: 0001  CRZ FINAL: 0002",
        dashes,
        "FAB:TV0123456789ABCDEF01",
        "MODELO: QX-K21 LMII",
        "MARCA: TAVRO",
        "TIPO: ECF-IF",
        "MF ADICIONAL: A",
        dashes,
        Blanks(20) +
            "SOFTWARE B\xB5"
            "SICO" +
            Blanks(21),
        Blanks(28) + "01.00.04 04/01/2026 10:00:00",
        Blanks(28) + "01.00.05 05/01/2026 08:20:00",
        Blanks(24) +
            "USU\xB5"
            "RIOS" +
            Blanks(24),
        "USU\xB5"
        "RIO" +
            Blanks(9) + "001 CRO:0001" + Blanks(9) + "04/01/2026 10:00:00",
        "USU\xB5"
        "RIO" +
            Blanks(9) + "002 CRO:0002" + Blanks(9) + "05/01/2026 08:30:00",
        Blanks(20) +
            "REDU\x80\xE4"
            "ES DI\xB5"
            "RIAS" +
            Blanks(20),
        "CRZ:0001 COO:000010 CRO:0001 USU\xB5"
        "RIO:01",
        "MOVIMENTO: 04/01/2026 EMISS\xC7"
        "O: 04/01/2026 20:00:00",
        "VENDA BRUTA:" + Blanks(36) + "1.234,56",
        "GT:" + Blanks(45) + "1.234,56",
        "CRZ:0002 COO:000025 CRO:0002 USU\xB5"
        "RIO:02",
        "MOVIMENTO: 05/01/2026 EMISS\xC7"
        "O: 05/01/2026 21:59:59",
        "VENDA BRUTA:" + Blanks(39) + "50,00",
        "GT:" + Blanks(45) + "1.284,56",
        dashes,
        "TOTAL DE REDU\x80\xE5"
        "ES: 0002",
    };
    // The exact line list fixes the order of the reading: header, identification, software
    // versions, users, reductions, then the total count.
    EXPECT_EQ(sink.lines, expected);
    for (const auto& line : sink.lines) EXPECT_LE(line.size(), 56u) << line;
    // The user row's fields stand where the readers of the report text look for them.
    const std::string& row = sink.lines[13];
    // The user row is "USUÁRIO" and 9 blanks (columns 0–15), the number at 16–18, " CRO:0001" at
    // 19–27, and 9 blanks. That puts the date at 37–46, a space at 47 and the time at 48–55.
    EXPECT_EQ(row.size(), 56u);
    EXPECT_EQ(row.substr(16, 3), "001");
    EXPECT_EQ(row.substr(37, 10), "04/01/2026");
    EXPECT_EQ(row.substr(48, 8), "10:00:00");
    // Producing the reading text also removes the split record files.
    EXPECT_TRUE(split.RecordFilesGone());
}

// Reading kind 2 is the second form. The range's first value selects a CRZ range (1) or a day
// range (0), as the expected range lines show. Day 9600 is 100 days after 04/01/2026, which is
// 14/04/2026.
TEST(MfReportBuilder, TheSecondFormLeavesOutTheUsersAndARangeSelectsTheReductions) {
    struct Case {
        const char* name;
        int32_t readingKind;
        fiscalmemory::MfReadingRange range;
        const char* rangeLine;
        std::vector<std::string> crzLines;  // the first line of each reduction
        bool users;
    } cases[] = {
        {"second form",
         2,
         {},
         "CRZ INICIAL: 0001  CRZ FINAL: 0002",
         {"CRZ:0001", "CRZ:0002"},
         false},
        {"CRZ 2..9", 0, {1, 2, 9}, "CRZ INICIAL: 0002  CRZ FINAL: 0009", {"CRZ:0002"}, true},
        {"one day",
         0,
         {0, 9500, 9500},
         "DATA INICIAL: 04/01/2026  DATA FINAL: 04/01/2026",
         {"CRZ:0001"},
         true},
        {"no reduction",
         0,
         {0, 9600, 9700},
         "DATA INICIAL: 14/04/2026  DATA FINAL: 23/07/2026",
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Split split(TwoDays().Gen12());
        RecordingSink sink;
        ASSERT_EQ(fiscalmemory::MfReportBuilder(&sink).BuildReadingMirror(split.dir.Path(),
                                                                          c.readingKind, c.range),
                  0);
        // Guarantees that indexes 1, 12 and 13 used below exist.
        ASSERT_GT(sink.lines.size(), 12u);
        EXPECT_EQ(sink.lines[1], c.rangeLine);
        std::vector<std::string> crz;
        bool users = false;
        for (const auto& line : sink.lines) {
            // rfind with position 0 is a prefix test, and the 8-character cut keeps just
            // "CRZ:0001".
            if (line.rfind("CRZ:", 0) == 0) crz.push_back(line.substr(0, 8));
            // The trailing space matters. It matches user rows ("USUÁRIO" then blanks) but not the
            // centred "USUÁRIOS" title, and not the reduction rows, which start with "CRZ:".
            if (line.rfind("USU\xB5"
                           "RIO ",
                           0) == 0)
                users = true;
        }
        EXPECT_EQ(crz, c.crzLines);
        EXPECT_EQ(users, c.users);
        // With nothing in range, the notice stands just before the closing dashes and the total
        // line.
        if (c.crzLines.empty()) {
            EXPECT_EQ(sink.lines[sink.lines.size() - 3],
                      "SEM REDU\x80\xE5"
                      "ES NO PER\xD6"
                      "ODO");
        }
        // Building the count as "000" plus one digit only holds for fewer than ten reductions,
        // which all cases are.
        EXPECT_EQ(sink.lines.back(),
                  "TOTAL DE REDU\x80\xE5"
                  "ES: 000" +
                      std::to_string(c.crzLines.size()));
    }
    // The second form: one empty line where the users' part would stand.
    Split split(TwoDays().Gen12());
    RecordingSink sink;
    fiscalmemory::MfReportBuilder(&sink).BuildReadingMirror(split.dir.Path(), 2);
    EXPECT_EQ(sink.lines[12], "");
    EXPECT_EQ(sink.lines[13].substr(20, 4), "REDU");
}

// Identification comes first, then the current user (the latest, number 2), former users, versions
// and coding. Each Z follows with its partials, payments and non-fiscal totals. Reduction 2's
// non-fiscal total comes after its partial although it was added before it, so output is ordered
// by kind, not record order. Period bounds close the run.
TEST(MfReportBuilder, HandsTheTaxRecordsOverWithEachReductionsTotals) {
    Split split(TwoDays().Gen12());
    RecordingSink sink;
    ASSERT_EQ(fiscalmemory::MfReportBuilder(&sink).BuildTaxRecords(split.dir.Path()), 0);
    const std::vector<std::string> expected = {
        "id TV0123456789ABCDEF01 QX-K21 LMII A",
        "current user 2 44555666000199",
        "former user 1",
        "version 01.00.04",
        "version 01.00.05",
        "coding ABCDEFGHIJ",
        "Z 1 coo 10 gt 123456 ccf 12",
        "partial 1 01T1800 123456",
        "payment 1 Dinheiro",
        "Z 2 coo 25 gt 128456 ccf 12",
        "partial 2 F1 5000",
        "non-fiscal 2 Sangria",
        "period 1..2 coo 10..25 days 9500..9501",
    };
    EXPECT_EQ(sink.calls, expected);
    EXPECT_TRUE(split.RecordFilesGone());
}

// Cuts each call to its prefix and first value. For example, "partial 2 F1 5000" has its prefix
// size 7, and searching for a space from index 8 finds index 9, which gives "partial 2". A range
// with no reductions (3..9) yields no calls at all, not even period bounds, and SetRange still
// returns 0.
TEST(MfReportBuilder, ItsOwnRangeKeepsOnlyThoseReductionsAndTheirTotals) {
    struct Case {
        int32_t first, last;
        std::vector<std::string> reductions;
    } cases[] = {
        {2, 2, {"Z 2", "partial 2", "non-fiscal 2", "period 2..2"}},
        {1, 1, {"Z 1", "partial 1", "payment 1", "period 1..1"}},
        {3, 9, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Split split(TwoDays().Gen12());
        RecordingSink sink;
        fiscalmemory::MfReportBuilder builder(&sink);
        EXPECT_EQ(builder.SetRange(c.first, c.last), 0);
        ASSERT_EQ(builder.BuildTaxRecords(split.dir.Path()), 0);
        std::vector<std::string> got;
        for (const auto& call : sink.calls) {
            for (const char* prefix : {"Z ", "partial", "payment", "non-fiscal", "period"}) {
                if (call.rfind(prefix, 0) == 0) {
                    got.push_back(call.substr(0, call.find(' ', std::string(prefix).size() + 1)));
                }
            }
        }
        EXPECT_EQ(got, c.reductions);
    }
}

// An empty folder fails both builders with result 1. Each reports exactly one failure.
TEST(MfReportBuilder, MissingOrDamagedRecordFilesFailTheRunAndSaySo) {
    testsupport::TempDir dir;
    RecordingSink sink;
    fiscalmemory::MfReportBuilder builder(&sink);
    EXPECT_EQ(builder.BuildTaxRecords(dir.Path()), 1);
    EXPECT_EQ(builder.BuildReadingMirror(dir.Path(), 0), 1);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"failure", "failure"}));

    // A reduction record shorter than its layout.
    Split split(
        MfImageBuilder().Identification(kSerial, "QX-K21 LM").Record(0x22, 1, 1, "12").Gen12());
    // The reduction record carries a two-byte body. Its failure is reported last, and the record
    // files are still deleted.
    RecordingSink damaged;
    EXPECT_EQ(fiscalmemory::MfReportBuilder(&damaged).BuildTaxRecords(split.dir.Path()), 1);
    EXPECT_EQ(damaged.calls.back(), "failure");
    EXPECT_TRUE(split.RecordFilesGone());
}

// Works without a sink after SetFolder. "Before" excludes the given day and "up to" includes it.
// When no reduction qualifies, the results are coo 1 and crz 0.
TEST(MfReportBuilder, FindsTheReductionsTheDownloadsAskFor) {
    Split split(TwoDays().Gen12());
    fiscalmemory::MfReportBuilder builder;
    builder.SetFolder(split.dir.Path());
    struct Case {
        const char* name;
        bool upTo;
        int32_t day;
        int32_t coo, crz;
    } cases[] = {
        {"before the first day", false, 9500, 1, 0}, {"before the second day", false, 9501, 10, 1},
        {"before a later day", false, 9999, 25, 2},  {"up to the first day", true, 9500, 10, 1},
        {"up to the day before", true, 9499, 1, 0},  {"up to the second day", true, 9501, 25, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t coo = -1, crz = -1;
        c.upTo ? builder.FindLastReductionUpTo(c.day, coo, crz)
               : builder.FindLastReductionBefore(c.day, coo, crz);
        EXPECT_EQ(coo, c.coo);
        EXPECT_EQ(crz, c.crz);
    }
    // An unknown CRZ, including 0, gives 999999.
    for (auto [crz, coo] : {std::pair{1, 10}, {2, 25}, {3, 999999}, {0, 999999}}) {
        int32_t found = -1;
        builder.FindReductionCoo(crz, found);
        EXPECT_EQ(found, coo) << crz;
    }
    // After the record files are deleted, look-ups fall back to the same "nothing found" pair, 1
    // and 0.
    builder.DeleteRecordFiles();
    EXPECT_TRUE(split.RecordFilesGone());
    // Without record files nothing is found.
    int32_t coo = -1, crz = -1;
    builder.FindLastReductionUpTo(9999, coo, crz);
    EXPECT_EQ(coo, 1);
    EXPECT_EQ(crz, 0);
}

// Accepts a bare record stream (generation 1/2) or an image with a generation 3 or 4 header. The
// identification record need not come first.
TEST(MfReportBuilder, ReadsTheSerialNumberOfARecordStreamOrAnImageWithItsHeader) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string image;
        int result;
        const char* serial;
        const char* model;
    } cases[] = {
        {"generation 2", TwoDays().Gen12(), 0, kSerial, "QX-K21 LMII"},
        {"generation 3", TwoDays().Gen3(kSerial), 0, kSerial, "QX-K21 LMII"},
        {"generation 4", TwoDays().Gen4(kSerial), 0, kSerial, "QX-K21 LMII"},
        {"short serial right-aligned", MfImageBuilder().Identification("TV12", "QX-K600G").Gen12(),
         0, "                TV12", "QX-K600G"},
        {"identification not first",
         MfImageBuilder().Version("01.00.00", 1, 1).Identification(kSerial, "M").Gen12(), 0,
         kSerial, "M"},
        {"no identification", MfImageBuilder().Version("01.00.00", 1, 1).Gen12(), 1, "", ""},
        {"short identification", MfImageBuilder().Record(0x17, 1, 1, "TV").Gen12(), 1, "", ""},
        {"garbage", "this is not an image", 1, "", ""},
    };
    // Each case overwrites the same mf.bin, with a fresh builder each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(dir.File("mf.bin"), c.image);
        std::string serial, model;
        fiscalmemory::MfReportBuilder builder;
        EXPECT_EQ(builder.ReadSerialNumber(dir.File("mf.bin"), serial, model), c.result);
        EXPECT_EQ(serial, c.serial);
        EXPECT_EQ(model, c.model);
        // On failure, the serial and model stay empty and a reason is kept.
        if (c.result != 0) {
            EXPECT_FALSE(builder.Failure().empty());
        }
    }
}

// Day numbers count from 0 = 01/01/2000. Day 59 is 29/02/2000 (a leap year), 366 is 01/01/2001,
// and 36524 is 31/12/2099, the last printable day; later days print as zeros.
TEST(MfReportBuilder, PrintsDatesTimesAndAmountsAsTheReadingDoes) {
    for (auto [day, text] : {std::pair<uint32_t, const char*>{0, "01/01/2000"},
                             {59, "29/02/2000"},
                             {60, "01/03/2000"},
                             {366, "01/01/2001"},
                             {9500, "04/01/2026"},
                             {36524, "31/12/2099"},
                             {36525, "00/00/0000"},
                             {36600, "00/00/0000"}}) {
        EXPECT_EQ(fiscalmemory::FormatDayNumber(day), text) << day;
    }
    EXPECT_EQ(fiscalmemory::FormatSecondsOfDay(0), "00:00:00");
    EXPECT_EQ(fiscalmemory::FormatSecondsOfDay(86399), "23:59:59");
    // Amounts are in cents, printed with dots for thousands and a comma before the cents.
    // INT64_MIN prints in full, sign included.
    for (auto [amount, text] : {std::pair<int64_t, const char*>{0, "0,00"},
                                {5, "0,05"},
                                {-5, "-0,05"},
                                {100000, "1.000,00"},
                                {99999, "999,99"},
                                {123456789012, "1.234.567.890,12"},
                                {INT64_MIN, "-92.233.720.368.547.758,08"}}) {
        EXPECT_EQ(fiscalmemory::FormatAmount(amount), text) << amount;
    }
}

// Lines are only buffered until Finish, which writes each one followed by a newline. After a
// reported failure, Finish returns 1, writes nothing and keeps the reason.
TEST(MfReadingTextFile, WritesTheLinesOnlyWhenTheRunFinishedWell) {
    testsupport::TempDir dir;
    {
        fiscalmemory::MfReadingTextFile text(dir.File("lmf.txt"));
        text.OnReadingLine("ONE");
        text.OnReadingLine("");
        text.OnReadingLine("TWO");
        // Nothing is on disk before Finish.
        EXPECT_FALSE(platform::PathExists(dir.File("lmf.txt")));
        EXPECT_EQ(text.Finish(), 0);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("lmf.txt")), "ONE\n\nTWO\n");
    {
        fiscalmemory::MfReadingTextFile text(dir.File("failed.txt"));
        text.OnReadingLine("ONE");
        text.OnFailure("record files damaged");
        EXPECT_EQ(text.Finish(), 1);
        EXPECT_EQ(text.Failure(), "record files damaged");
    }
    {
        // Abandoned without Finish: nothing stays.
        fiscalmemory::MfReadingTextFile text(dir.File("abandoned.txt"));
        // An object destroyed without Finish leaves no file, even for a 70000-character line.
        text.OnReadingLine(std::string(70000, 'x'));
    }
    // Only the file whose run finished well exists.
    EXPECT_EQ(platform::FolderEntries(dir.Path()), std::vector<std::string>{"lmf.txt"});
    fiscalmemory::MfReadingTextFile nowhere(dir.File("no/such/folder/lmf.txt"));
    nowhere.OnReadingLine("ONE");
    // A path in a missing folder cannot be written, so Finish returns 1.
    EXPECT_EQ(nowhere.Finish(), 1);
}

}  // namespace
