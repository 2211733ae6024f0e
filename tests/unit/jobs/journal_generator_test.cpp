// The tax files of one journal day: a day written through the journal's own operations (a coupon
// with a subtotal discount, a coupon with a cancelled item, a non-fiscal receipt, the reports)
// and the fiscal memory of its reduction, turned into COTEPE, RJ, PAF-ECF and SINTEGRA files whose
// totals must be the reduction's; the journals that give no files; and the names and day numbers.

#include "salesjournal/journal_generator.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "unit/jobs/journal_day_fixture.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace {

using jobs::GenerationOutcome;
using jobs::JournalFileGenerator;
using journalday::JournalDay;
using journalday::kCrz;
using journalday::kDay;
using journalday::kSerial;
using journalday::Num;
using taxfiles::testing::Field;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

// Every coupon that stands adds its net total to what the payment totals of the reduction hold.
TEST(JournalGenerator, TheCotepeFileOfTheDayHoldsItsDocumentsAndTheReductionsTotals) {
    const struct {
        const char* name;
        bool generation3, streamHeader;
    } images[] = {{"generation-2 image", false, false},
                  {"generation-3 image behind its stream header", true, true},
                  {"generation-3 bare record stream", true, false}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        JournalDay day;
        day.Write();
        day.WriteImage(image.generation3, image.streamHeader);
        ASSERT_EQ(day.Generate(true, false, false, false), 0) << day.generator.LastError();
        const std::string file = day.Base() + "TV012345.65F";
        EXPECT_EQ(day.generator.KeptCotepeName(), file);
        EXPECT_EQ(day.generator.SealVerified(), 1);
        const auto lines = ReadRecords(file);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].substr(0, 3), "E01");
        EXPECT_EQ(Field(lines[0], 4, 23), kSerial);

        // The reduction as the fiscal memory holds it, on the day of the journal.
        const auto e12 = RecordsOfType(lines, "E12");
        ASSERT_EQ(e12.size(), 1u);
        EXPECT_EQ(Num(e12[0], 47, 52), kCrz);
        EXPECT_EQ(Field(e12[0], 65, 72), kDay);
        EXPECT_EQ(Num(e12[0], 87, 100), 4700);

        // The coupons: their items and adjustments make their net totals, and what stands of
        // them is what the reduction's payment totals took in cash less the non-fiscal receipt.
        int64_t netStanding = 0;
        for (const std::string& e14 : RecordsOfType(lines, "E14")) {
            if (Field(e14, 123, 123) == "N") netStanding += Num(e14, 109, 122);
        }
        EXPECT_EQ(netStanding, 4100);
        std::map<int64_t, int64_t> itemsOf;
        for (const std::string& e15 : RecordsOfType(lines, "E15")) {
            if (Field(e15, 231, 231) != "S") itemsOf[Num(e15, 47, 52)] += Num(e15, 210, 223);
        }
        EXPECT_EQ(itemsOf[101], 4000);
        EXPECT_EQ(itemsOf[102], 500);
        int64_t cashIn = 0;
        for (const std::string& e21 : RecordsOfType(lines, "E21")) cashIn += Num(e21, 80, 92);
        const auto e18 = RecordsOfType(lines, "E18");
        ASSERT_FALSE(e18.empty());
        EXPECT_EQ(cashIn, Num(e18[0], 68, 80));
        const auto e17 = RecordsOfType(lines, "E17");
        ASSERT_EQ(e17.size(), 1u);
        EXPECT_EQ(Num(e17[0], 68, 80), 1000);
        EXPECT_EQ(RecordsOfType(lines, "E16").size(), 3u);  // LX, CN, RZ
        EXPECT_EQ(RecordsOfType(lines, "E19").size(), 1u);

        // The log line's two gross sales agree; the journal is archived.
        const std::string log = FileContent(day.Printer() + "temp_ctp.log");
        EXPECT_NE(log.find("ARQUIVO COTEPE GERADO COM SUCESSO\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(kSerial) + "  20150506         00000000004700    "
                                                  "00000000004700\n\n\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(platform::PathExists(day.Printer() + "TVDAT1234565F.zip"));
        EXPECT_FALSE(platform::PathExists(day.Work() + "temp_ctp.dat"));
    }
}

// A generation works in a scratch folder of its own: another run's files at the record files'
// and outputs' usual names in the work folder (here folders, which no write can replace) neither
// stop it nor get into its files, and nothing of its own stays behind.
TEST(JournalGenerator, ARunWorksInAFolderOfItsOwn) {
    JournalDay day;
    day.Write();
    day.WriteImage(false, false);
    const std::vector<std::string> others = {"mf01.tmp", "mf02.tmp", "mf05.tmp", "mf11.tmp"};
    for (const std::string& name : others) std::filesystem::create_directory(day.Work() + name);
    ASSERT_EQ(day.Generate(true, false, false, false), 0) << day.generator.LastError();
    EXPECT_EQ(RecordsOfType(ReadRecords(day.generator.KeptCotepeName()), "E12").size(), 1u);
    // The journal's own files stay; of the run, nothing.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(day.Work())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("temp_", 0) != 0) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, others);
}

TEST(JournalGenerator, EachProgrammeGetsItsFileUnderItsNameAndNoOther) {
    struct Case {
        const char* name;
        bool cat52, paf, sintegra, rj;
        std::vector<std::string> files;
    } cases[] = {
        {"CAT52", true, false, false, false, {"TV012345.65F"}},
        {"PAF-ECF", false, true, false, false, {"123456456789ABC1234506052015.txt"}},
        {"SINTEGRA", false, false, true, false, {"Sintegra_06052015.txt"}},
        {"RJ SSER 16 without a fiscal-memory image",
         false,
         false,
         false,
         true,
         {"TV012345.65F.TXT"}},
        {"all",
         true,
         true,
         true,
         false,
         {"TV012345.65F", "123456456789ABC1234506052015.txt", "Sintegra_06052015.txt"}},
    };
    const std::vector<std::string> every = {"TV012345.65F", "TV012345.65F.TXT",
                                            "123456456789ABC1234506052015.txt",
                                            "Sintegra_06052015.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        day.Write();
        day.WriteImage();
        // The generation reads the block from the journal file, not from the process that wrote
        // it: a journal of another run gives the same file.
        jobs::SalesJournal reopened(day.clock);
        ASSERT_EQ(reopened.SetPaths(day.Base(), day.Printer(), day.Work(), "temp_ctp.dat"),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(reopened.LoadDayCountersFromHeader(), jobs::JournalStatus::Ok);
        JournalFileGenerator generator(reopened);
        generator.SetNationalCode("123456");
        generator.SetGenerationClass(2);
        ASSERT_EQ(generator.GenerateFiles(c.rj ? "" : day.Image(), c.cat52, c.paf, c.sintegra, c.rj,
                                          true),
                  0)
            << generator.LastError();
        for (const std::string& f : every) {
            const bool wanted = std::find(c.files.begin(), c.files.end(), f) != c.files.end();
            EXPECT_EQ(platform::PathExists(day.Base() + f), wanted) << f;
        }
        // Nothing of the run stays in the work folder.
        for (const char* ending : {"_CTP.txt", "_PAF.txt", "_SIN.txt"}) {
            EXPECT_FALSE(platform::PathExists(day.Work() + "temp_mfd_ind_docs" + ending));
        }
        if (c.rj) {
            // The detail-tape file: the documents, no fiscal-memory records.
            const auto lines = ReadRecords(day.Base() + "TV012345.65F.TXT");
            EXPECT_TRUE(RecordsOfType(lines, "E12").empty());
            EXPECT_TRUE(RecordsOfType(lines, "E11").empty());
            EXPECT_EQ(RecordsOfType(lines, "E14").size(), 2u);
            EXPECT_EQ(generator.KeptCotepeName(), day.Base() + "TV012345.65F.TXT");
        }
        if (c.paf) {
            const auto lines = ReadRecords(day.Base() + "123456456789ABC1234506052015.txt");
            int64_t net = 0;
            for (const std::string& r04 : RecordsOfType(lines, "R04")) {
                if (Field(r04, 123, 123) == "N") net += Num(r04, 109, 122);
            }
            EXPECT_EQ(net, 4100);
            // The software house as the journal's PAF-ECF block holds it, whoever wrote it.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(Field(lines[0], 127, 140), "12345678000195");
            EXPECT_EQ(Field(lines[0], 169, 208), "SOFTWARE HOUSE LTDA" + std::string(21, ' '));
            const auto r02 = RecordsOfType(lines, "R02");
            ASSERT_EQ(r02.size(), 1u);
            EXPECT_EQ(Num(r02[0], 87, 100), 4700);
            EXPECT_EQ(generator.KeptPafName(), day.Base() + "123456456789ABC1234506052015.txt");
        }
    }
}

// SINTEGRA lists the coupon's items with the subtotal discount shared out over them: the lines
// that stand add up to what the coupons took, a cancelled item stands under "CANC" at what it was
// sold for (the reduction's CAN-T), and the day's 60M is the reduction.
TEST(JournalGenerator, SintegraItemsCarryTheSharedSubtotalDiscountAndAddUpToTheDay) {
    struct Case {
        int64_t discount;
        int64_t first, second;        // the two items' values (net, or sold for when cancelled)
        int64_t firstTax, secondTax;  // their ICMS at 18 %
        bool cancelSecond = false;
    } cases[] = {
        {400, 900, 2700, 162, 486},
        // Everything but one cent: the first item goes to 0.00, the second keeps 0.01.
        {3999, 0, 1, 0, 0},
        // A cancelled item takes no share: the whole discount falls on the first.
        {400, 600, 3000, 108, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount);
        JournalDay day;
        day.discount = c.discount;
        day.cancelSecond = c.cancelSecond;
        day.Write();
        day.WriteImage();
        ASSERT_EQ(day.Generate(false, false, true, false), 0) << day.generator.LastError();
        std::vector<std::string> lines;
        {
            std::string content = FileContent(day.Base() + "Sintegra_06052015.txt");
            for (size_t at = 0; at < content.size();) {
                const size_t end = content.find("\r\n", at);
                ASSERT_NE(end, std::string::npos);
                lines.push_back(content.substr(at, end - at));
                at = end + 2;
            }
        }
        std::map<std::pair<int64_t, int64_t>, std::string> items;  // (COO, position)
        int64_t sum = 0, cancelled = 0;
        for (const std::string& l : lines) {
            if (l.compare(0, 3, "60I") != 0) continue;
            items[{Num(l, 34, 39), Num(l, 40, 42)}] = l;
            (Field(l, 95, 98) == "CANC" ? cancelled : sum) += Num(l, 70, 82);
        }
        ASSERT_EQ(items.size(), 4u);
        const std::string& first = items[{101, 1}];
        const std::string& second = items[{101, 2}];
        EXPECT_EQ(Num(first, 70, 82), c.first);
        EXPECT_EQ(Num(second, 70, 82), c.second);
        EXPECT_EQ(Field(first, 95, 98), "1800");
        EXPECT_EQ(Field(second, 95, 98), c.cancelSecond ? "CANC" : "1800");
        EXPECT_EQ(Num(first, 99, 110), c.firstTax);
        EXPECT_EQ(Num(second, 99, 110), c.secondTax);
        EXPECT_EQ(Field(items[{102, 1}], 95, 98), "F   ");
        EXPECT_EQ(Field(items[{102, 2}], 95, 98), "CANC");
        EXPECT_EQ(Num(items[{102, 2}], 70, 82), 200);
        // The items that stand are what the coupons took; the others the reduction's CAN-T.
        EXPECT_EQ(sum, 4500 - c.discount - (c.cancelSecond ? 3000 : 0));
        EXPECT_EQ(cancelled, 200 + (c.cancelSecond ? 3000 : 0));

        std::vector<std::string> m;
        for (const std::string& l : lines) {
            if (l.compare(0, 3, "60M") == 0) m.push_back(l);
        }
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(Num(m[0], 37, 42), 100);  // the reading X opened the day
        EXPECT_EQ(Num(m[0], 43, 48), 104);
        EXPECT_EQ(Num(m[0], 49, 54), kCrz);
        EXPECT_EQ(Num(m[0], 58, 73), 4700);
        EXPECT_EQ(Num(m[0], 74, 89), 12345);
    }
}

TEST(JournalGenerator, AJournalThatCannotGiveTheDayGivesNoFilesAndSaysWhyInItsLog) {
    struct Case {
        const char* name;
        std::function<void(JournalDay&)> prepare;
        GenerationOutcome outcome;
        bool archived;
        const char* logFolder;  // "base" or "printer"
        const char* text;
    } cases[] = {
        {"a reduction event of CRZ 12 in a day that expects 13",
         [](JournalDay& d) { d.reductionCrz = 12; }, GenerationOutcome::Corrupt, true, "base",
         "Arquivo COTEPE n\xE3o gerado. Arquivo de dados corrompido\n"},
        {"no day date", [](JournalDay& d) { d.withDayDate = false; }, GenerationOutcome::Incomplete,
         true, "printer",
         "Arquivo COTEPE n\xE3o gerado devido a falta de Informa\xE7\xF5"
         "es da Jornada Completa\n"},
        {"no fiscal-memory image", [](JournalDay& d) { platform::RemoveFile(d.Image()); },
         GenerationOutcome::OutputsFailed, true, "printer",
         "Arquivo COTEPE n\xE3o gerado. Falha ao gravar os arquivos\n"},
        {"a folder in the way of the file's name",
         [](JournalDay& d) { std::filesystem::create_directory(d.Base() + "TV012345.65F"); },
         GenerationOutcome::OutputsFailed, true, "printer",
         "Arquivo COTEPE n\xE3o gerado. Falha ao gravar os arquivos\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        c.prepare(day);
        day.Write();
        day.WriteImage();
        c.prepare(day);
        EXPECT_EQ(day.Generate(true, true, false, false), 1);
        EXPECT_EQ(day.generator.Outcome(), c.outcome);
        EXPECT_TRUE(day.generator.KeptCotepeName().empty());
        EXPECT_FALSE(platform::IsRegularFile(day.Base() + "TV012345.65F"));
        EXPECT_FALSE(platform::PathExists(day.Base() + "123456456789ABC1234506052015.txt"));
        EXPECT_EQ(platform::PathExists(day.Work() + "temp_ctp.dat"), !c.archived);
        const std::string folder = std::string(c.logFolder) == "base" ? day.Base() : day.Printer();
        EXPECT_EQ(FileContent(folder + "temp_ctp.log"), c.text);
    }
}

// A day with a document the journal could not record whole (its flag, and the events naming it)
// still gets its files, from every document as recorded; the log names the documents, and the
// totals are compared with the reduction's as for any day: a lost coupon shows as totals that
// differ.
TEST(JournalGenerator, ADayWithAnIncompleteDocumentGetsItsFilesAndTheLogNamesIt) {
    const struct {
        const char* name;
        std::vector<int32_t> named;  // the COOs of the events
        const char* grossSale;       // the reduction's
        GenerationOutcome outcome;
        const char* line;
    } cases[] = {
        {"coupon 102 recorded as far as it went",
         {102},
         "4700",
         GenerationOutcome::Generated,
         "DOCUMENTOS INCOMPLETOS NA JORNADA: COO 000102\n"},
        {"a coupon of 8.00 lost whole, and one named twice",
         {105, 101, 105},
         "5500",
         GenerationOutcome::TotalsDiffer,
         "DOCUMENTOS INCOMPLETOS NA JORNADA: COO 000101 000105\n"},
        {"a journal of an earlier version: the flag alone",
         {},
         "4700",
         GenerationOutcome::Generated,
         "DOCUMENTOS INCOMPLETOS NA JORNADA: COO NAO IDENTIFICADO\n"},
        {"a document that could not be told",
         {0, 102},
         "4700",
         GenerationOutcome::Generated,
         "DOCUMENTOS INCOMPLETOS NA JORNADA: COO 000102 NAO IDENTIFICADO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        day.Write();
        day.WriteImage();
        for (int32_t coo : c.named) day.Log('T', journalday::EventRecord(coo, 0, 0, "DI"));
        ASSERT_EQ(day.journal.Update([](jobs::JournalView&, jobs::JournalChange& change) {
            change.PutU32(460, 1);
            return true;
        }),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(day.journal.SetReductionHeaderData("000000000000012345", "000001", c.grossSale,
                                                     "000013"),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(day.Generate(true, true, false, false), 0) << day.generator.LastError();
        EXPECT_EQ(day.generator.Outcome(), c.outcome);
        const auto lines = ReadRecords(day.Base() + "TV012345.65F");
        EXPECT_EQ(RecordsOfType(lines, "E14").size(), 2u);
        EXPECT_EQ(RecordsOfType(lines, "E16").size(), 3u) << "the marks are no documents";
        EXPECT_TRUE(platform::PathExists(day.Base() + "123456456789ABC1234506052015.txt"));
        const std::string log = FileContent(day.Printer() + "temp_ctp.log");
        const bool differ = c.outcome == GenerationOutcome::TotalsDiffer;
        EXPECT_EQ(
            log.rfind(differ ? "ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n"
                             : "ARQUIVO COTEPE GERADO COM SUCESSO\n",
                      0),
            0u)
            << log;
        EXPECT_EQ(log.substr(log.size() - std::strlen(c.line)), c.line) << log;
        EXPECT_EQ(day.generator.IncompleteDocumentsLine() + "\n", c.line);
        EXPECT_FALSE(platform::PathExists(day.Base() + "temp_ctp.log")) << "not ruled corrupt";
    }
}

// The reduction's figures beyond the gross sale: a discount or an item cancellation whose reply
// was lost leaves the journal with the gross sale right and the split wrong. Each partial
// totaliser of the reduction is held against the day's coupons: one that differs makes the run
// "COM TOTAIS DIFERENTES" with a line naming it (the reduction's amount, then the journal's).
TEST(JournalGenerator, EachTotaliserOfTheReductionIsHeldAgainstTheJournal) {
    const std::string differ = "TOTALIZADOR DIFERENTE DA REDU\xC7\xC3O Z: ";
    const struct {
        const char* name;
        int64_t journalDiscount, reductionDiscount;
        bool journalCancels, reductionCancels;
        std::vector<std::pair<std::string, int64_t>> extra;  // further totalisers of the Z
        std::vector<std::string> lines;
    } cases[] = {
        {"every figure agrees", 400, 400, false, false, {}, {}},
        {"rates and figures no coupon reaches, at 0 or not",
         400,
         400,
         false,
         false,
         {{"02T1200", 0}, {"OPNF", 1000}, {"Can-O", 0}},
         {}},
        {"the journal has a subtotal discount of 1.00, the printer 4.00",
         100,
         400,
         false,
         false,
         {},
         {differ + "01T1800  00000000003600    00000000003900",
          differ + "DT       00000000000400    00000000000100"}},
        {"the printer cancelled an item the journal sold",
         400,
         400,
         false,
         true,
         {},
         {differ + "01T1800  00000000000600    00000000003600",
          differ + "CAN-T    00000000003200    00000000000200"}},
        {"an exempt total the journal never saw",
         400,
         400,
         false,
         false,
         {{"I1", 250}},
         {differ + "I1       00000000000250    00000000000000"}},
        {"a discount the printer never gave", 0, 0, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        day.discount = c.journalDiscount;
        day.cancelSecond = c.journalCancels;
        day.Write();
        day.discount = c.reductionDiscount;
        day.cancelSecond = c.reductionCancels;
        day.extraPartials = c.extra;
        day.WriteImage();
        ASSERT_EQ(day.Generate(true, true, true, false), 0) << day.generator.LastError();
        EXPECT_EQ(day.generator.RebuiltGrossSale(), day.generator.HeaderGrossSale());
        EXPECT_EQ(day.generator.DifferingFigureLines(), c.lines);
        EXPECT_EQ(day.generator.Outcome(),
                  c.lines.empty() ? GenerationOutcome::Generated : GenerationOutcome::TotalsDiffer);
        std::string expected = std::string(c.lines.empty() ? "ARQUIVO COTEPE GERADO COM SUCESSO\n"
                                                           : "ARQUIVO COTEPE GERADO COM TOTAIS "
                                                             "DIFERENTES DA REDU\xC7\xC3O Z\n") +
                               kSerial +
                               "  20150506         00000000004700    00000000004700\n\n\n";
        for (const std::string& line : c.lines) expected += line + "\n";
        EXPECT_EQ(FileContent(day.Printer() + "temp_ctp.log"), expected);
        // The files are made all the same, from the journal as recorded.
        EXPECT_TRUE(platform::PathExists(day.Base() + "TV012345.65F"));
    }
}

// Two reductions Z of one date (a day opened on the date of the previous Z, a clock set back)
// name their files alike. A file of another reduction (another CRZ, or another printer, in its
// E12, R02 or 60M) under a name this day takes is kept under a name with its CRZ, and both logs
// say so; a file of the same reduction is replaced, as is one that names no reduction.
TEST(JournalGenerator, AFileOfAnotherReductionUnderTheDaysNameIsKeptAside) {
    const std::string otherSerial = "TV0999999999ABC99999";
    const struct {
        const char* name;
        std::string serial;
        int crz;
        bool kept;
    } cases[] = {
        {"another reduction of the printer", kSerial, 12, true},
        {"another printer's reduction", otherSerial, 13, true},
        {"the same reduction, generated again", kSerial, 13, false},
    };
    const struct {
        const char* file;
        const char* aside;
        std::string record;  // the earlier file's line naming its reduction (serial, CRZ)
    } files[] = {
        {"TV012345.65F", "TV012345.65F_CRZ0000%02d", "E12%-20s%-21s01%06d"},
        {"123456456789ABC1234506052015.txt", "123456456789ABC1234506052015_CRZ0000%02d.txt",
         "R02%-20s%-21s01%06d"},
        {"Sintegra_06052015.txt", "Sintegra_06052015_CRZ0000%02d.txt", "60M20150506%-20s001%s%06d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalDay day;
        day.Write();
        day.WriteImage();
        std::vector<std::string> dayLog;
        day.journal.SetNoticeHook([&](const std::string& text) { dayLog.push_back(text); });
        std::vector<std::string> earlier;
        for (const auto& f : files) {
            char line[256];
            std::snprintf(line, sizeof line, f.record.c_str(), c.serial.c_str(),
                          f.file[0] == 'S' ? "2D000100000104" : "", c.crz);
            earlier.push_back(std::string("E01 an earlier day's file\r\n") + line + "000104\r\n");
            testsupport::WriteFileBytes(day.Base() + f.file, earlier.back());
        }
        ASSERT_EQ(day.Generate(true, true, true, false), 0) << day.generator.LastError();
        std::string logLines;
        for (size_t i = 0; i < std::size(files); ++i) {
            char aside[96];
            std::snprintf(aside, sizeof aside, files[i].aside, c.crz);
            // The day's own file under the name, with its own reduction.
            EXPECT_NE(FileContent(day.Base() + files[i].file), earlier[i]) << files[i].file;
            EXPECT_EQ(platform::PathExists(day.Base() + aside), c.kept) << aside;
            if (!c.kept) continue;
            EXPECT_EQ(FileContent(day.Base() + aside), earlier[i]) << aside;
            char crz[16];
            std::snprintf(crz, sizeof crz, "CRZ %06d", c.crz);
            logLines += std::string("Arquivo ") + files[i].file + " da Redu\xE7\xE3o Z " + crz +
                        " preservado como " + aside +
                        "; o nome passa ao arquivo da Redu\xE7\xE3o Z CRZ 000013 de mesma data\n";
            EXPECT_NE(std::find(dayLog.begin(), dayLog.end(),
                                std::string("arquivo ") + files[i].file + " da reducao Z " + crz +
                                    " preservado como " + aside +
                                    "; o nome passa ao arquivo da reducao Z CRZ 000013 de mesma "
                                    "data"),
                      dayLog.end());
        }
        const auto cotepe = ReadRecords(day.Base() + "TV012345.65F");
        ASSERT_EQ(RecordsOfType(cotepe, "E12").size(), 1u);
        EXPECT_EQ(Num(RecordsOfType(cotepe, "E12")[0], 47, 52), kCrz);
        const std::string log = FileContent(day.Printer() + "temp_ctp.log");
        EXPECT_EQ(log.rfind(logLines + "ARQUIVO COTEPE GERADO COM SUCESSO\n", 0), 0u) << log;
        if (!c.kept) {
            EXPECT_TRUE(dayLog.empty());
        }
    }
}

// Another day's file already kept under the name its CRZ gives: neither is lost, the second
// takes a name with the moment; a file naming no reduction is replaced as before.
TEST(JournalGenerator, AKeptNameAlreadyTakenGetsTheMomentAndAFileOfNoReductionIsReplaced) {
    JournalDay day;
    day.Write();
    day.WriteImage();
    const std::string first = "E12" + std::string(kSerial) + std::string(21, ' ') + "01000012\r\n";
    const std::string second = first + "E99 a second copy\r\n";
    testsupport::WriteFileBytes(day.Base() + "TV012345.65F_CRZ000012", first);
    testsupport::WriteFileBytes(day.Base() + "TV012345.65F", second);
    testsupport::WriteFileBytes(day.Base() + "Sintegra_06052015.txt", "not a tax file\r\n");
    ASSERT_EQ(day.Generate(true, false, true, false), 0) << day.generator.LastError();
    EXPECT_EQ(FileContent(day.Base() + "TV012345.65F_CRZ000012"), first);
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(day.Base())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("TV012345.65F_CRZ000012_", 0) != 0) continue;
        EXPECT_EQ(name.size(), std::strlen("TV012345.65F_CRZ000012_20261216_113005")) << name;
        EXPECT_EQ(FileContent(entry.path().string()), second) << name;
        found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Num(RecordsOfType(ReadRecords(day.Base() + "TV012345.65F"), "E12")[0], 47, 52), kCrz);
    EXPECT_NE(FileContent(day.Base() + "Sintegra_06052015.txt"), "not a tax file\r\n");
}

#ifndef _WIN32
// A link or a FIFO at a day file's final name is replaced as a name, never opened: the generation
// neither hangs on the FIFO nor writes through the link.
TEST(JournalGenerator, ALinkOrFifoAtAFinalNameIsReplacedUnopened) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        JournalDay day;
        day.Write();
        day.WriteImage();
        const std::string victim = day.dir.Path() + "/someone_elses.txt";
        testsupport::WriteFileBytes(victim, "E12 not ours");
        const std::string name = day.Base() + "TV012345.65F";
        ASSERT_EQ(fifo ? mkfifo(name.c_str(), 0600) : symlink(victim.c_str(), name.c_str()), 0);
        ASSERT_EQ(day.Generate(true, false, false, false), 0) << day.generator.LastError();
        struct stat st {};
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(FileContent(victim), "E12 not ours");
    }
}

// A link (dangling, or to someone's file) or a FIFO at "temp_ctp.log": the line the users are
// sent to read went nowhere, without a word. The entry is moved aside as it is, the line goes
// into a new log that says where the entry went, and the day log says so too.
TEST(JournalGenerator, ALinkOrFifoAtTheGenerationLogIsSetAsideAndTheOutcomeStillWritten) {
    enum class Plant { DanglingLink, LinkToAFile, Fifo };
    for (const Plant plant : {Plant::DanglingLink, Plant::LinkToAFile, Plant::Fifo}) {
        SCOPED_TRACE(static_cast<int>(plant));
        JournalDay day;
        day.Write();
        day.WriteImage();
        const std::string victim = day.dir.Path() + "/someone_elses.log";
        testsupport::WriteFileBytes(victim, "not ours");
        const std::string log = day.Printer() + "temp_ctp.log";
        switch (plant) {
            case Plant::DanglingLink:
                ASSERT_EQ(symlink((day.dir.Path() + "/gone").c_str(), log.c_str()), 0);
                break;
            case Plant::LinkToAFile:
                ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
                break;
            case Plant::Fifo:
                ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
                break;
        }
        std::vector<std::string> dayLog;
        day.journal.SetNoticeHook([&](const std::string& text) { dayLog.push_back(text); });
        day.clock.now = {2026, 12, 16, 11, 30, 5, 0, 3};
        ASSERT_EQ(day.Generate(true, false, false, false), 0) << day.generator.LastError();

        struct stat st {};
        ASSERT_EQ(lstat(log.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const std::string aside = "temp_ctp_log_20261216_113005.NAOARQ";
        ASSERT_EQ(lstat((day.Printer() + aside).c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), plant == Plant::Fifo);
        EXPECT_EQ(S_ISLNK(st.st_mode), plant != Plant::Fifo);
        EXPECT_EQ(FileContent(victim), "not ours");
        EXPECT_EQ(FileContent(log).rfind("temp_ctp.log n\xE3o era um arquivo comum (link, FIFO ou "
                                         "dispositivo) e foi movido para " +
                                             aside +
                                             " sem ser aberto\nARQUIVO COTEPE GERADO COM "
                                             "SUCESSO\n",
                                         0),
                  0u)
            << FileContent(log);
        EXPECT_EQ(dayLog, std::vector<std::string>{
                              "temp_ctp.log nao era um arquivo comum (link, FIFO ou dispositivo); "
                              "movido para " +
                              aside + " sem ser aberto"});
    }
}
#endif

TEST(JournalGenerator, WithoutADayDateAndWithoutTheArchiveFlagTheJournalStays) {
    JournalDay day;
    day.withDayDate = false;
    day.Write();
    EXPECT_EQ(day.Generate(false, false, false, true, false), 1);
    EXPECT_EQ(day.generator.Outcome(), GenerationOutcome::Incomplete);
    EXPECT_TRUE(platform::PathExists(day.Work() + "temp_ctp.dat"));
}

TEST(JournalGenerator, ABrokenSealIsReportedAndTheFilesAreStillMade) {
    JournalDay day;
    day.Write();
    day.WriteImage();
    ASSERT_TRUE(platform::RemoveFile(day.Work() + "temp_jornal_info.dat"));
    EXPECT_EQ(day.Generate(false, false, false, true), 0) << day.generator.LastError();
    EXPECT_EQ(day.generator.SealVerified(), 0);
    EXPECT_TRUE(platform::PathExists(day.Base() + "TV012345.65F.TXT"));
}

TEST(JournalGenerator, DayNumbersCountEveryFourthYearAsLeap) {
    const struct {
        const char* date;
        int day;
    } cases[] = {{"01012000", 0},     {"01032000", 60}, {"06052015", 5604}, {"01032100", 36585},
                 {"31122099", 36524}, {"0101200", -1},  {"01132000", -1}};
    for (const auto& c : cases) EXPECT_EQ(jobs::DayNumberFromDate(c.date), c.day) << c.date;
}

TEST(JournalGenerator, FileNamesFollowTheSerialAndTheDayDate) {
    EXPECT_EQ(jobs::CotepeFileName(kSerial, "20150506"), "TV012345.65F");
    EXPECT_EQ(jobs::CotepeFileName(kSerial, "20101231"), "TV012345.VCA");
    EXPECT_EQ(jobs::CotepeFileName("TV0123456789ABC/../", "20101231"), "");
    EXPECT_EQ(jobs::PafFileName("123456", kSerial, "20150506"), "123456456789ABC1234506052015.txt");
    EXPECT_EQ(jobs::PafFileName("", kSerial, "20150506"), std::string(kSerial) + "06052015.txt");
    EXPECT_EQ(jobs::SintegraFileName("20150506"), "Sintegra_06052015.txt");
}

// The serial and the day date come from the printer or a journal file into file names: only
// letters, digits, '-' and '_' from the serial, only digits from the date.
TEST(JournalGenerator, ASerialOrDayDateThatCouldLeaveTheFolderNamesNoFile) {
    const struct {
        const char *code, *serial, *ymd;
    } cases[] = {{"123456", "TV0123456789AB:12345", "20150506"},
                 {"", "TV0123456789AB 12345", "20150506"},
                 {"", "TV0123456789ABC\\..\\", "20150506"},
                 {"12:456", kSerial, "20150506"},
                 {"123456", kSerial, "2015..x/"},
                 {"123456", kSerial, "2015/506"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "|" + c.serial + "|" + c.ymd);
        EXPECT_EQ(jobs::PafFileName(c.code, c.serial, c.ymd), "");
    }
    for (const char* ymd : {"2015..x/", "2015/506", "2015050"})
        EXPECT_EQ(jobs::SintegraFileName(ymd), "") << ymd;
}

// A journal file whose day date holds a separator: the day's files would go into a folder of its
// choosing. No file is made and the run says why.
TEST(JournalGenerator, ADayDateWithASeparatorMakesNoFileOutsideTheBase) {
    JournalDay day;
    day.Write();
    day.WriteImage();
    ASSERT_EQ(day.journal.SetDayDate("201505x/"), jobs::JournalStatus::Ok);
    const std::string sintegraFolder = day.Base() + "Sintegra_x";
    const std::string pafFolder = day.Base() + "123456456789ABC12345x";
    std::filesystem::create_directory(sintegraFolder);
    std::filesystem::create_directory(pafFolder);
    EXPECT_NE(day.Generate(false, true, true, false, false), 0);
    EXPECT_EQ(day.generator.Outcome(), GenerationOutcome::OutputsFailed);
    EXPECT_NE(day.generator.LastError().find("cannot name the file"), std::string::npos)
        << day.generator.LastError();
    EXPECT_FALSE(platform::PathExists(sintegraFolder + "/052015.txt"));
    EXPECT_FALSE(platform::PathExists(pafFolder + "/052015.txt"));
}

// Amounts of a journal file that do not fit 64 bits once added: the day's files are still made,
// and the rebuilt gross sale stops at the largest amount.
TEST(JournalGenerator, AmountsTooLargeToAddUpStopAtTheLargestAmount) {
    JournalDay day;
    day.Write();
    day.WriteImage();
    journalday::ItemSpec huge;
    huge.number = 3;
    huge.description = "OURO";
    huge.quantity = 2000;
    std::string item = journalday::ItemRecord(huge);
    journalday::Put(item, 149, journalday::Le(INT64_MAX, 8));  // its total
    journalday::Put(item, 133, journalday::Le(INT64_MAX, 8));  // its discount
    day.Log('A', item);
    EXPECT_EQ(day.Generate(true, false, false, false, false), 0) << day.generator.LastError();
    EXPECT_EQ(day.generator.RebuiltGrossSale(), INT64_MAX);
}

}  // namespace
