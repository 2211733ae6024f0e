// The canonical memory downloads and readings on a printer of the second command set run its
// block downloads, readings and data queries.

#include <gtest/gtest.h>

#include "downloads/detail_tape_downloads.h"
#include "downloads/fiscal_memory_downloads.h"
#include "operations/fiscal_memory_readings.h"
#include "queries/owner_queries.h"
#include "queries/statistics_queries.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;

// Uses DkrEcfSessionTest's scripted DKR/ECF printer as it is. answers holds block replies by
// command code, data holds data-query replies keyed by their two parameters, and
// Printer().received lists the sent commands.
class DkrEcfCanonicalTest : public queries::test::DkrEcfSessionTest {};

TEST_F(DkrEcfCanonicalTest, WholeMemoriesGoThroughTheBlockDownloads) {
    // The trailing "|" ends the block, and the saved files hold only the text before it.
    answers["67"] = Answer::Block("MF-IMAGE|", true);
    answers["68"] = Answer::Block("MFD-IMAGE|", true);
    ASSERT_EQ(jobs::FiscalMemoryDownloads(Session()).SaveFiscalMemoryBinary(Path("mf.bin").c_str()),
              0);
    EXPECT_EQ(ReadFile(Path("mf.bin")), "MF-IMAGE");
    char progress[16] = {};
    ASSERT_EQ(
        jobs::DetailTapeDownloads(Session()).DownloadMfdDumpFile(Path("mfd.bin").c_str(), progress),
        0);
    EXPECT_EQ(ReadFile(Path("mfd.bin")), "MFD-IMAGE");
    ASSERT_EQ(Printer().received.size(), 2u);
    // The first parameter picks the memory: 3 for the fiscal memory image and 4 for the MFD image,
    // with the other two left empty.
    EXPECT_EQ(Printer().received[0].params, (std::vector<std::string>{"3", "", ""}));
    EXPECT_EQ(Printer().received[1].params, (std::vector<std::string>{"4", "", ""}));
}

TEST_F(DkrEcfCanonicalTest, SavedReadingXIsThePrinterText) {
    answers["14"] = Answer::Block("LEITURA X\nFIM|", true);
    ASSERT_EQ(FiscalMemoryReadings(Session()).SaveReadingX(Path("lx.txt").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("lx.txt")), "LEITURA X\nFIM");
    EXPECT_EQ(Printer().received[0].params, (std::vector<std::string>{"1"}));
}

TEST_F(DkrEcfCanonicalTest, BasicSoftwareVersionIsTheLastEntryOfItsQuery) {
    // The answer starts with 2 and then gives three fields per entry. The last entry wins, and its
    // version 010203 is shown as 01.02.03.
    data[{"99", "37"}] = "2|010000|01012024|120000|010203|02022025|130000|";
    std::string version, date, time;
    FiscalMemoryReadings readings(Session());
    ASSERT_EQ(readings.ReadBasicSoftwareVersionsFromFmReport(&version, &date, &time), 0);
    EXPECT_EQ(version, "01.02.03");
    EXPECT_EQ(date, "02022025");
    EXPECT_EQ(time, "130000");
    // With only one entry the reading fails and leaves the version as it was.
    data[{"99", "37"}] = "2|010000|01012024|120000|";
    version = "kept";
    EXPECT_EQ(readings.ReadBasicSoftwareVersionsFromFmReport(&version, &date, &time), 1)
        << "an entry short";
    EXPECT_EQ(version, "kept");
}

TEST_F(DkrEcfCanonicalTest, FiscalMemoryReportModesPickKindFormatAndOutput) {
    answers["16"] = Answer::Block("RELATORIO MF|", true);
    std::string text;
    int length = 0;
    FiscalMemoryReadings readings(Session());
    // The buffer holds 5 characters, so the text is cut to four plus the terminator, while length
    // reports all 12 characters of "RELATORIO MF".
    ASSERT_EQ(readings.PrintFiscalMemoryReport("01012024", "31012024", fmmode::kToBuffer | 1, &text,
                                               "", &length, 5),
              0);
    EXPECT_EQ(text, "RELA") << "the buffer's size holds the terminator";
    EXPECT_EQ(length, 12) << "the whole text's length";
    ASSERT_EQ(readings.PrintFiscalMemoryReport("1", "9", fmmode::kToFile | 2, nullptr,
                                               Path("mf.txt").c_str(), nullptr, 0),
              0);
    EXPECT_EQ(ReadFile(Path("mf.txt")), "RELATORIO MF");
    ASSERT_EQ(readings.PrintFiscalMemoryReport("1", "9", fmmode::kPrint, nullptr, "", nullptr, 0),
              0);
    ASSERT_EQ(Printer().received.size(), 3u);
    // The two range texts pass through as the last two parameters whatever their form, "1" and "9"
    // as much as full dates.
    EXPECT_EQ(Printer().received[0].params,
              (std::vector<std::string>{"1", "1", "1", "01012024", "31012024"}));
    EXPECT_EQ(Printer().received[1].params, (std::vector<std::string>{"1", "2", "2", "1", "9"}));
    EXPECT_EQ(Printer().received[2].params, (std::vector<std::string>{"0", "1", "2", "1", "9"}));
}

TEST_F(DkrEcfCanonicalTest, OwnerDataFromTheDataQueries) {
    data[{"15", "08"}] = "12.345.678/0001-90|";
    data[{"15", "09"}] = "123456789|";
    data[{"15", "10"}] = "IM1|";
    data[{"99", "20"}] = "S|";
    data[{"99", "15"}] = "a|b|c|d|e|f|g|h|001|0042|x|7|";
    queries::OwnerQueries owner(Session());
    std::string user, numbers;
    int cut = -1;
    ASSERT_EQ(owner.GetUserData(&user), 0);
    // The first field is padded to 24 characters and the second to 21, and the third follows
    // unpadded.
    EXPECT_EQ(user, "12.345.678/0001-90      123456789            IM1");
    ASSERT_EQ(owner.GetPaperCutStatus(&cut), 0);
    // "S" reads as 1.
    EXPECT_EQ(cut, 1);
    ASSERT_EQ(owner.GetEcfStoreNumber(&numbers), 0);
    // The store number joins the ninth and tenth fields, 001 and 0042.
    EXPECT_EQ(numbers, "0010042");
    data[{"15", "13"}] = "3|";
    data[{"15", "12"}] = "2|";
    std::string decimals;
    ASSERT_EQ(owner.GetDecimalPlaces(&decimals), 0);
    // Quantity places come first, then price places, each padded to three digits; both are also
    // cached as given.
    EXPECT_EQ(decimals, "003002");
    EXPECT_EQ(Session().caches.decimalPlacesQuantity, "3");
    EXPECT_EQ(Session().caches.decimalPlacesPrice, "2");
    data[{"15", "15"}] = "LOJA A|";
    data[{"15", "16"}] = "RUA B|";
    data[{"15", "17"}] = std::string(130, 'c') + "|";
    std::string cliche, wide;
    ASSERT_EQ(owner.GetUserCliche(&cliche), 0);
    // Each cliché line is padded to 40 characters, and the third is cut to 80.
    EXPECT_EQ(cliche, "LOJA A" + std::string(34, ' ') + "RUA B" + std::string(35, ' ') +
                          std::string(80, 'c'));
    ASSERT_EQ(owner.GetUserClicheWide(&wide), 0);
    EXPECT_EQ(wide.size(), 224u) << "cut to the caller's 224 characters";
    data[{"99", "14"}] = std::string(300, 'L') + "|300|";
    std::string log, logLength;
    ASSERT_EQ(owner.GetCommandLog(&log, &logLength), 0);
    // The log text is cut to 270 characters, while its length field passes through as "300".
    EXPECT_EQ(log, std::string(270, 'L'));
    EXPECT_EQ(logLength, "300");
    data[{"99", "12"}] = "11|22|33|44|55|66|77|88|99|100|111|122|133|144|155|166|310|";
    std::string lines, memory;
    queries::StatisticsQueries statistics(Session());
    ASSERT_EQ(statistics.GetLinesPrinted(&lines), 0);
    // The first field, 11, padded to nine digits.
    EXPECT_EQ(lines, "000000011");
    ASSERT_EQ(statistics.GetFiscalMemoryStats(&memory), 0);
    // The eleventh and twelfth fields, 111 and 122, each padded to nine digits.
    EXPECT_EQ(memory, "000000111000000122");
    std::string userNumber;
    ASSERT_EQ(owner.GetUserNumber(&userNumber), 0);
    EXPECT_EQ(userNumber, "7");
    data[{"99", "15"}] = "a|b|c|";
    // With too few fields the query fails and the previous text stays.
    EXPECT_EQ(owner.GetEcfStoreNumber(&numbers), 1);
    EXPECT_EQ(numbers, "0010042");

    data[{"15", "11"}] = "R$|";
    data[{"99", "16"}] = "1|";
    data[{"99", "05"}] = "48|";
    data[{"99", "17"}] = "Jos\x82 da Silva|";  // code page 850, translated once
    std::string currency, iss, chars, name;
    ASSERT_EQ(owner.GetCurrencySymbol(&currency), 0);
    // The symbol is right-aligned in four characters.
    EXPECT_EQ(currency, "  R$");
    ASSERT_EQ(owner.GetIssDiscount(&iss), 0);
    EXPECT_EQ(iss, "1");
    ASSERT_EQ(owner.GetCharsPerLine(&chars), 0);
    // Padded to three digits.
    EXPECT_EQ(chars, "048");
    ASSERT_EQ(owner.GetOperator(&name), 0);
    EXPECT_EQ(name, "Jos\xE9 da Silva");
}

}  // namespace
}  // namespace operations

#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/status_queries.h"

namespace operations {
namespace {

TEST_F(DkrEcfCanonicalTest, CountersAndClockFromTheDataQueries) {
    data[{"99", "08"}] = "12|3|0|0|0|0|0|7|0|0|0|0|0|1|";
    data[{"9", "0"}] = "15032024101500V|";
    queries::StatusQueries status(Session());
    std::string counters, clock, date, time;
    ASSERT_EQ(status.GetCounters(&counters), 0);
    // Each of the fourteen fields is padded to six digits, 84 characters in all.
    EXPECT_EQ(counters,
              "000012000003000000000000000000000000000000000007"
              "000000000000000000000000000000000001");
    ASSERT_EQ(status.GetRealTimeClock(&clock), 0);
    // The trailing V is dropped from the clock answer.
    EXPECT_EQ(clock, "15032024101500");
    ASSERT_EQ(status.GetPrinterDateTime(&date, &time), 0);
    // The day-first date is turned around to year first.
    EXPECT_EQ(date, "20240315");
    EXPECT_EQ(time, "101500");

    data[{"99", "08"}] = "12|3|0|";
    counters = "kept";
    EXPECT_EQ(status.GetCounters(&counters), 1) << "a short answer is no counters text";
    EXPECT_EQ(counters, "kept");
    data[{"9", "0"}] = "1503|";
    // A four-digit answer is no clock, so the query fails.
    EXPECT_EQ(status.GetRealTimeClock(&clock), 1);
}

TEST_F(DkrEcfCanonicalTest, JournalDataAndLastItem) {
    data[{"99", "21"}] = "15032024|080000|14032024|230000|5|1|12|3|0|2|S|N|S|";
    data[{"99", "03"}] = "7|";
    queries::StatusQueries status(Session());
    std::string journal, item;
    ASSERT_EQ(status.GetJournalData(&journal), 0);
    // The four date and time fields stay as they are, the six counts are padded to six digits, and
    // the S/N flags become 1 and 0.
    EXPECT_EQ(journal,
              "1503202408000014032024230000"
              "000005000001000012000003000000000002"
              "101");
    std::string serial;
    data[{"15", "04"}] = "TV081500000000001234|";
    ASSERT_EQ(queries::IdentityQueries(Session()).GetSerialNumber(&serial), 0);
    EXPECT_EQ(serial, "TV081500000000001234");
    ASSERT_EQ(status.GetLastItemNumber(&item), 0);
    // Padded to three digits.
    EXPECT_EQ(item, "007");
    data[{"99", "21"}] = "15032024|080000|";
    EXPECT_EQ(status.GetJournalData(&journal), 1) << "fields missing: no shifted text";
}

}  // namespace
}  // namespace operations
