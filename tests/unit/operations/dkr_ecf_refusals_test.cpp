// Operations that have no branch for the second command set refuse on its printers with the
// not-supported code and send nothing; the status query that follows still reports that code.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "downloads/detail_tape_downloads.h"
#include "operations/binary_fiscal_memory.h"
#include "operations/check_station.h"
#include "operations/coupon_lookups.h"
#include "operations/detail_memory_readings.h"
#include "operations/fiscal_memory_readings.h"
#include "operations/image_scanner.h"
#include "operations/nonfiscal_operations.h"
#include "operations/printer_utilities.h"
#include "operations/raw_commands.h"
#include "operations/reports.h"
#include "queries/configuration_queries.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/owner_queries.h"
#include "queries/statistics_queries.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace operations {
namespace {

class DkrEcfRefusalTest : public queries::test::DkrEcfSessionTest {
protected:
    void SetUp() override {
        DkrEcfSessionTest::SetUp();
        data[{"99", "02"}] = std::string("\x00\x01|\x00\x02|\x00\x00|", 9);  // the status words
    }
    std::string StatusCode() {
        std::string text;
        EXPECT_EQ(queries::StatusQueries(Session()).GetPrinterStatus(&text), 0);
        return text.substr(16, 4);
    }
    // 1, nothing on the line, the not-supported code stored and reported by the status query.
    void ExpectRefusedUnsent(const std::function<int()>& call) {
        Session().lastError.Clear();
        Printer().received.clear();
        EXPECT_EQ(call(), 1);
        EXPECT_TRUE(Printer().received.empty());
        EXPECT_EQ(Session().lastError.returnCode, 0x0202);
        EXPECT_EQ(StatusCode(), "0202");
    }
};

TEST_F(DkrEcfRefusalTest, UnbuiltBranchesRefuseUnsentAndTheStatusQueryKeepsTheCode) {
    char dip = 0;
    std::string key;
    char address[16] = "0";
    static uint8_t block[4224];
    int32_t size = 0;
    char more = 0;
    int32_t offset = 0, pending = 0;
    DetailMemoryOutput out;
    out.hexFile = "x.txt";
    out.offset = &offset;
    out.more = &pending;
    const std::pair<const char*, std::function<int()>> rows[] = {
        {"dip switch",
         [&] { return queries::StatisticsQueries(Session()).GetDipSwitchState(&dip); }},
        {"reading X plain", [&] { return ReportOperations(Session()).PrintReadingXPlain(); }},
        {"ds key", [&] { return queries::OwnerQueries(Session()).GetDsKey(&key); }},
        {"detail memory",
         [&] { return DetailMemoryReadings(Session()).ReadDetailMemory("1", "2", 1, 0, out); }},
        {"dump block",
         [&] {
             return jobs::DetailTapeDownloads(Session()).ReadMfdDumpBlock(address, block, &size,
                                                                          &more);
         }},
        // The queries this set has no data for stay refused.
        {"last document date and time",
         [&] {
             std::string d, t;
             return queries::StatusQueries(Session()).GetLastDocumentDateTime(&d, &t);
         }},
        {"grand-total code",
         [&] {
             std::string c;
             return queries::TotalsQueries(Session()).GetGrandTotalCode(&c);
         }},
        {"gross sale from the reading",
         [&] {
             std::string c;
             return queries::TotalsQueries(Session()).GetGrossSaleFromReport(&c);
         }},
        {"user registration from the reading",
         [&] {
             std::string d, t, u;
             return FiscalMemoryReadings(Session()).ReadUserRegistrationFromFmReport(&d, &t, &u);
         }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        ExpectRefusedUnsent(call);
        EXPECT_EQ(StatusCode(), "0202") << "a second status query keeps it too";
    }
    // A command that ran since ends it.
    ASSERT_EQ(queries::DkrEcfConfiguration(Session()).ConfigureStore("0001"), 0);
    EXPECT_EQ(StatusCode(), "0000");
}

// The customer display, the image scanner, raw command lines, the firmware transfer, the document
// station and its drawer state, bar codes in non-fiscal documents and the binary fiscal-memory
// record have commands of the native set only: on this set each refuses the same way.
TEST_F(DkrEcfRefusalTest, NativeOnlyPeripheralsAndDocumentsRefuseUnsent) {
    PrinterUtilities utilities(Session());
    RawCommands raw(Session());
    ImageScanner scanner(Session());
    CheckStation station(Session());
    SessionCouponLookups lookups(Session());
    SessionNonFiscalLookups facts(Session());
    NonFiscalOperations nonFiscal(Session(), lookups, facts);
    BinaryFiscalMemory binary(Session());
    std::vector<uint8_t> data;
    std::string text;
    int a = 0, b = 0, c = 0, d = 0;
    uint8_t bytes[2048] = {}, item[4] = {};
    std::array<uint8_t*, ImageScanner::kStartItems> items{};
    static uint8_t startItems[ImageScanner::kStartItems][4];
    for (size_t i = 0; i < items.size(); ++i) items[i] = startItems[i];
    FiscalMemoryRecord record;
    const std::pair<const char*, std::function<int()>> rows[] = {
        {"display text", [&] { return utilities.DisplayText("abc"); }},
        {"display cursor", [&] { return utilities.DisplaySetCursor(1, 0, 2); }},
        {"display clear", [&] { return utilities.DisplayClear(1); }},
        {"display settings", [&] { return utilities.ConfigureDisplay(1, 2, 3); }},
        {"display start", [&] { return utilities.InitializeDisplay(3); }},
        {"firmware start", [&] { return utilities.StartFirmwareDownload(); }},
        {"firmware block", [&] { return utilities.DownloadFirmwareBlock("1", &data); }},
        {"firmware end", [&] { return utilities.FinishFirmwareDownload(&data); }},
        {"raw line", [&] { return raw.SendRawCommand("0701|0000|5"); }},
        {"raw binary line", [&] { return raw.SendRawBinaryCommand("0701|0000|35"); }},
        {"raw line with reply", [&] { return raw.SendRawCommandWithReply("0911|0000|1", &text); }},
        {"scan start", [&] { return scanner.Start(1, items); }},
        {"scan continue", [&] { return scanner.Continue(bytes, item); }},
        {"scan end", [&] { return scanner.End(); }},
        {"scan cancel", [&] { return scanner.Cancel(); }},
        {"pre-scan", [&] { return scanner.PreScan(&a, &b); }},
        {"scan area set", [&] { return scanner.SetArea(1, 2, 3, 4); }},
        {"scan area read", [&] { return scanner.GetArea(&a, &b, &c, &d); }},
        {"crop set", [&] { return scanner.SetCrop(1, 1, 2, 3, 4); }},
        {"crop read", [&] { return scanner.GetCrop(1, &a, &b, &c, &d); }},
        {"crop clear", [&] { return scanner.ClearCrop(1); }},
        {"authentication", [&] { return station.Authenticate("x"); }},
        {"authentication waited", [&] { return station.AuthenticateAndWait("x"); }},
        {"authentication again", [&] { return station.ReprintAuthentication(); }},
        {"authentication again waited", [&] { return station.ReprintAuthenticationAndWait(); }},
        {"authentication bitmap",
         [&] { return station.ConfigureAuthenticationBitmap(1, "FF", "x"); }},
        {"drawer state", [&] { return station.GetCashDrawerState(&a); }},
        {"check currency", [&] { return station.ConfigureCheckCurrency("real", "reais"); }},
        {"check parameters",
         [&] {
             return station.ConfigureCheckParameters1("001", {"1", "2", "3", "4", "5", "6"});
         }},
        {"check parameters, second form",
         [&] {
             return station.ConfigureCheckParameters2(
                 "001", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
         }},
        {"check", [&] { return station.PrintCheck("001", "100", 0, "a", "b", "151226", ""); }},
        {"check from the layout file",
         [&] { return station.PrintCheckFromLayoutFile("001", "100", 0, "a", "b", "151226", ""); }},
        {"check paper", [&] { return station.PrepareCheckPaper(); }},
        {"check station", [&] { return station.SelectCheckStation("a", "b", 0); }},
        {"check station and eject",
         [&] { return station.PrintOnCheckStationAndEject("a", "b", 0, "x"); }},
        {"endorsement", [&] { return station.PrintEndorsementLines("a", "b", 0, "x", "y", 0); }},
        {"check line", [&] { return station.PrintCheckTextLine("x"); }},
        {"check eject", [&] { return station.EjectCheck(); }},
        {"check eject, no parameter", [&] { return station.EjectCheckWithoutParameter(); }},
        {"check cancel", [&] { return station.CancelCheckPrinting(); }},
        {"MICR", [&] { return station.ReadCheckMicr(&text); }},
        {"bar code as a line", [&] { return nonFiscal.PrintNonFiscalBarcodeLine("123"); }},
        {"bar code as a command",
         [&] {
             return nonFiscal.PrintNonFiscalBarcodeCommand(
                 std::string("\x1D"
                             "k\x02"
                             "123"));
         }},
        {"binary fiscal-memory record",
         [&] { return binary.GetBinaryFiscalMemoryReport(std::string("1"), record); }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        ExpectRefusedUnsent(call);
        // A command that ran since ends it, so the next row starts clean.
        ASSERT_EQ(queries::DkrEcfConfiguration(Session()).ConfigureStore("0001"), 0);
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(text, "");
}

// The first call that needs the printer reads its serial number before its operation; those
// queries are the library's own, so a refusal made before them still stands after them.
TEST_F(DkrEcfRefusalTest, RefusalOutlivesTheFirstCallsOwnQueries) {
    data[{"15", "04"}] = "TV081500000000001234|";
    Session().hooks.readSerialNumber = [this](std::string& serial) {
        return Session().connection.DkrEcfGetData(15, "04", serial);
    };
    Session().firstCallDetectionPending = 1;
    ExpectRefusedUnsent([&] { return RawCommands(Session()).SendRawCommand("0701|0000|5"); });
    Printer().received.clear();
    ASSERT_EQ(Session().BeginCall(1), 0);
    ASSERT_FALSE(Printer().received.empty());
    for (const auto& c : Printer().received)
        EXPECT_EQ(c.params, (std::vector<std::string>{"15", "04"})) << "the serial number only";
    EXPECT_EQ(Session().generationClassSerial, "TV081500000000001234");
    EXPECT_EQ(StatusCode(), "0202");
}

}  // namespace
}  // namespace operations
