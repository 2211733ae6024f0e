// The tax files of one journal day: a day written through the journal's own operations (a coupon
// with a subtotal discount, a coupon with a cancelled item, a non-fiscal receipt, the reports)
// and the fiscal memory of its reduction, turned into COTEPE, RJ, PAF-ECF and SINTEGRA files whose
// totals must be the reduction's; the journals that give no files; and the names and day numbers.

#include "jobs/journal_generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace {

using jobs::GenerationOutcome;
using jobs::JournalFileGenerator;
using taxfiles::testing::Field;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;
using testsupport::MfImageBuilder;

constexpr const char* kSerial = "TV0123456789ABC12345";
constexpr uint32_t kCrz = 13;
constexpr const char* kDay = "20150506";  // named .65F

int64_t Num(const std::string& r, size_t from, size_t to) {
    return std::atoll(Field(r, from, to).c_str());
}

// ---- journal records, byte by byte after the journal's layout
std::string Le(uint64_t v, int n) {
    std::string b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}
void Put(std::string& r, size_t at, const std::string& bytes) {
    std::memcpy(r.data() + at, bytes.data(), bytes.size());
}

struct Coupon {
    int32_t ccf = 0, gnf = 0, coo = 0;
    int64_t subtotal = 0, discount = 0, increase = 0, final = 0;
    char discountKind = ' ', increaseKind = ' ', status = 'N', order = ' ';
};
std::string DocumentRecord(const Coupon& c) {
    std::string r(190, '\0');
    Put(r, 0, Le(c.ccf, 4));
    Put(r, 4, Le(c.gnf, 4));
    Put(r, 8, Le(c.coo, 4));
    Put(r, 12, kDay);
    Put(r, 20, Le(c.subtotal, 8));
    Put(r, 28, Le(c.discount, 8));
    r[36] = c.discountKind;
    Put(r, 37, Le(c.increase, 8));
    r[45] = c.increaseKind;
    Put(r, 46, Le(c.final, 8));
    r[54] = c.status;
    r[63] = c.order;
    Put(r, 104, "00000000000000");
    return r;
}

struct ItemSpec {
    int32_t number = 1;
    std::string description;
    int32_t quantity = 1000;  // three decimals
    int64_t price = 0;        // two decimals
    std::string taxCode = "01T1800";
    char status = 'N';
    int64_t cancelledValue = 0;
};
std::string ItemRecord(const ItemSpec& s) {
    std::string r(188, '\0');
    Put(r, 0, Le(s.number, 4));
    Put(r, 4, "78912345678901");
    Put(r, 18, s.description);
    Put(r, 118, Le(s.quantity, 4));
    Put(r, 122, "UN");
    Put(r, 125, Le(s.price, 8));
    const int64_t gross = static_cast<int64_t>(s.quantity) * s.price / 1000;
    Put(r, 149, Le(gross - s.cancelledValue, 8));
    Put(r, 157, s.taxCode);
    r[164] = s.status;
    Put(r, 169, Le(s.cancelledValue, 8));
    r[185] = 'T';
    r[186] = '3';
    r[187] = '2';
    return r;
}

std::string PaymentRecord(const std::string& name, int64_t amount) {
    std::string r(32, '\0');
    Put(r, 0, name);
    Put(r, 15, Le(amount, 8));
    r[23] = 'N';
    return r;
}

std::string EventRecord(int32_t coo, int32_t gnf, int32_t crz, const char* kind) {
    std::string r(36, '\0');
    Put(r, 0, Le(coo, 4));
    Put(r, 4, Le(gnf, 4));
    Put(r, 16, Le(crz, 4));
    Put(r, 20, kind);
    Put(r, 22, kDay);
    Put(r, 30, "180000");
    return r;
}

std::string TotalEntry(char tag, uint32_t crz, const std::string& name, int64_t amount) {
    std::string r(28, '\0');
    r[0] = tag;
    Put(r, 1, Le(crz, 4));
    Put(r, 5, name);
    Put(r, 20, Le(amount, 8));
    return r;
}

// The day: a reading X (COO 100); coupon 101 of 10.00 and 30.00 at 18 % with a subtotal discount
// (4.00 unless the test says otherwise); coupon 102 of 5.00 under F1 and a cancelled 2.00 item;
// a non-fiscal receipt of 10.00 (COO 103); the reduction Z (COO 104, CRZ 13).
// The reduction's gross sale counts every item as registered: 47.00.
struct JournalDay {
    testsupport::TempDir dir{"journal-generator"};
    platform::FakeClock clock;
    jobs::SalesJournal journal{clock};
    JournalFileGenerator generator{journal};
    int64_t discount = 400;
    bool cancelSecond = false;  // coupon 101's second item cancelled
    uint32_t reductionCrz = kCrz;
    bool withDayDate = true;

    std::string Base() const { return dir.Path() + "/"; }
    std::string Printer() const { return dir.Path() + "/" + kSerial + "/"; }
    std::string Work() const { return Printer() + "Temp/"; }
    std::string Image() const { return Work() + "temp_mf_inc.bin"; }

    JournalDay() {
        mkdir(Printer().c_str(), 0777);
        mkdir(Work().c_str(), 0777);
    }

    void Write() {
        ASSERT_EQ(journal.SetPaths(Base(), Printer(), Work(), "temp_ctp.dat"),
                  jobs::JournalStatus::Ok);
        jobs::JournalOwnerData owner;
        owner.serial = kSerial;
        owner.ecfType = "ECF-IF";
        owner.brand = "TAVRO";
        owner.model = "QX-K21 LMII";
        owner.softwareVersion = "01.00.04";
        owner.ecfNumber = "001";
        owner.cnpj = "11222333000181";
        owner.ie = "111222333444";
        owner.userName = "LOJA TESTE";
        owner.userAddress = "RUA UM 1";
        owner.registrationDate = "20150101";
        owner.cro = "000001";
        owner.userNumber = "01";
        ASSERT_EQ(journal.SetOwnerData(owner), jobs::JournalStatus::Ok);
        if (withDayDate) {
            ASSERT_EQ(journal.SetDayDate(kDay), jobs::JournalStatus::Ok);
        }
        ASSERT_EQ(journal.SetDayOpeningCrz(kCrz), jobs::JournalStatus::Ok);
        Log('T', EventRecord(100, 0, 0, "LX"));

        const int64_t subtotal = cancelSecond ? 1000 : 4000;
        Log('M', DocumentRecord({.ccf = 50,
                                 .coo = 101,
                                 .subtotal = subtotal,
                                 .discount = discount,
                                 .final = subtotal - discount,
                                 .discountKind = 'V',
                                 .order = 'D'}));
        Log('A', ItemRecord({.number = 1, .description = "ARROZ", .price = 1000}));
        Log('A', ItemRecord({.number = 2,
                             .description = "FEIJAO",
                             .price = 3000,
                             .status = cancelSecond ? 'S' : 'N',
                             .cancelledValue = cancelSecond ? 3000 : 0}));
        Log('L', PaymentRecord("DINHEIRO", subtotal - discount));

        Log('M', DocumentRecord({.ccf = 51, .coo = 102, .subtotal = 500, .final = 500}));
        Log('A',
            ItemRecord({.number = 1, .description = "PAO", .price = 500, .taxCode = "F1 0000"}));
        Log('A', ItemRecord({.number = 2,
                             .description = "LEITE",
                             .price = 200,
                             .status = 'S',
                             .cancelledValue = 200}));
        Log('L', PaymentRecord("DINHEIRO", 500));

        Log('S', DocumentRecord({.gnf = 7, .coo = 103, .subtotal = 1000, .final = 1000}));
        Log('P', ItemRecord({.number = 1,
                             .description = "SUPRIMENTO",
                             .quantity = 1000,
                             .price = 1000,
                             .taxCode = ""}));
        Log('L', PaymentRecord("DINHEIRO", 1000));
        Log('T', EventRecord(103, 7, 0, "CN"));
        Log('T', EventRecord(104, 0, static_cast<int32_t>(reductionCrz), "RZ"));

        ASSERT_EQ(journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
            change.Put(189506, TotalEntry('E', kCrz, "SUPRIMENTO", 1000));
            change.Put(190094, TotalEntry('U', kCrz, "DINHEIRO", subtotal + 500 - discount + 1000));
            change.Put(190094 + 28, TotalEntry('U', kCrz, "TROCO          ", 0));
            return true;
        }),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(journal.SetReductionHeaderData("000000000000012345", "000001", "4700", "000013"),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(journal.SetDayCounters({"000013", "000001", "000104", "000007", "000051",
                                          "000000", "000000", "000000", "000000", "000000",
                                          "000000000000012345", "20150506", "183000"}),
                  jobs::JournalStatus::Ok);
    }

    void Log(char tag, const std::string& record) {
        ASSERT_EQ(journal.AppendLogRecord(tag, record), jobs::JournalStatus::Ok);
    }

    // The fiscal memory of the reduction, in the image layout of the printer's generation.
    void WriteImage(bool generation3 = false) {
        MfImageBuilder b;
        const uint16_t day = static_cast<uint16_t>(jobs::DayNumberFromDate("06052015"));
        b.Identification(kSerial, generation3 ? "QX-K21 LMIII" : "QX-K21 LMII")
            .User(1, "11222333000181", 1, 0, day, 36000)
            .Reduction({.crz = kCrz,
                        .coo = 104,
                        .cro = 1,
                        .movementDay = day,
                        .gross = 4700,
                        .grandTotal = 12345,
                        .day = day,
                        .seconds = 66600})
            .Partial(kCrz, "01T1800", 4000 - discount)
            .Partial(kCrz, "F1", 500);
        testsupport::WriteFileBytes(Image(), generation3 ? b.Gen3(kSerial) : b.Gen12());
    }

    int Generate(bool cat52, bool paf, bool sintegra, bool rj, bool archive = true) {
        generator.SetNationalCode("123456");
        generator.SetSoftwareVersionDate("01012015", "120000");
        generator.SetUserRegistration("01012015", "100000", "000001");
        generator.SetGenerationClass(2);
        generator.SetSintegraData({"LOJA TESTE", "RUA UM", "1", "", "CENTRO", "CIDADE", "SP",
                                   "01001000", "", "1133334444", "FULANO"});
        return generator.GenerateFiles(rj ? "" : Image(), cat52, paf, sintegra, rj, archive);
    }
};

// Every coupon that stands adds its net total to what the payment totals of the reduction hold.
TEST(JournalGenerator, TheCotepeFileOfTheDayHoldsItsDocumentsAndTheReductionsTotals) {
    for (bool generation3 : {false, true}) {
        SCOPED_TRACE(generation3 ? "generation-3 image" : "generation-2 image");
        JournalDay day;
        day.Write();
        day.WriteImage(generation3);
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
            itemsOf[Num(e15, 47, 52)] += Num(e15, 210, 223);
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
        ASSERT_EQ(day.Generate(c.cat52, c.paf, c.sintegra, c.rj), 0) << day.generator.LastError();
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
            EXPECT_EQ(day.generator.KeptCotepeName(), day.Base() + "TV012345.65F.TXT");
        }
        if (c.paf) {
            const auto lines = ReadRecords(day.Base() + "123456456789ABC1234506052015.txt");
            int64_t net = 0;
            for (const std::string& r04 : RecordsOfType(lines, "R04")) {
                if (Field(r04, 123, 123) == "N") net += Num(r04, 109, 122);
            }
            EXPECT_EQ(net, 4100);
            const auto r02 = RecordsOfType(lines, "R02");
            ASSERT_EQ(r02.size(), 1u);
            EXPECT_EQ(Num(r02[0], 87, 100), 4700);
            EXPECT_EQ(day.generator.KeptPafName(), day.Base() + "123456456789ABC1234506052015.txt");
        }
    }
}

// SINTEGRA lists the coupon's items with the subtotal discount shared out over them: the lines
// add up to what the coupons took, and the day's 60M is the reduction.
TEST(JournalGenerator, SintegraItemsCarryTheSharedSubtotalDiscountAndAddUpToTheDay) {
    struct Case {
        int64_t discount;
        int64_t first, second;        // the two items' net values
        int64_t firstTax, secondTax;  // their ICMS at 18 %
        bool cancelSecond = false;
    } cases[] = {
        {400, 900, 2700, 162, 486},
        // Everything but one cent: the first item goes to 0.00, the second keeps 0.01.
        {3999, 0, 1, 0, 0},
        // A cancelled item takes no share: the whole discount falls on the first.
        {400, 600, 0, 108, 0, true},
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
        int64_t sum = 0;
        for (const std::string& l : lines) {
            if (l.compare(0, 3, "60I") != 0) continue;
            items[{Num(l, 34, 39), Num(l, 40, 42)}] = l;
            sum += Num(l, 70, 82);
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
        EXPECT_EQ(Num(items[{102, 2}], 70, 82), 0);
        // The items of the day are what the coupons took.
        EXPECT_EQ(sum, 4500 - c.discount - (c.cancelSecond ? 3000 : 0));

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
         [](JournalDay& d) { mkdir((d.Base() + "TV012345.65F").c_str(), 0777); },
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

}  // namespace
