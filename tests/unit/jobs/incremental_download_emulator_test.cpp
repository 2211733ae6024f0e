// The incremental fiscal-memory download against the emulator: no entry point runs it by itself
// (the file jobs do), so a session of the test's own reaches the emulator's port and closes two
// fiscal days, and the image grows by the second day's records only.

#include <gtest/gtest.h>

#include <fstream>

#include "downloads/fiscal_memory_downloads.h"
#include "e2e/emulator_fixture.h"
#include "operations/reports.h"
#include "queries/configuration_queries.h"
#include "queries/status_queries.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/next_date.h"

namespace jobs {
namespace {

// Records of an image without a stream header: u32 type, two u32 values, u16 length, data.
size_t CountRecords(const std::string& image) {
    size_t n = 0;
    for (size_t at = 0; at + 14 <= image.size(); ++n)
        at +=
            14 + (static_cast<uint8_t>(image[at + 12]) | static_cast<uint8_t>(image[at + 13]) << 8);
    return n;
}

class IncrementalDownload : public e2e::EmulatorTest {
protected:
    e2e::EmulatorOptions EmulatorSetup() const override {
        e2e::EmulatorOptions o;
        o.usb = false;
        o.state["profile"] = "k28-lmii@287";
        return o;
    }

    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << workDir()
            << "/DataFiles/</Path></FISCAL></TAVRO>";
        session_ = std::make_unique<session::InterfaceCore>();
        printerlink::PortParams port;
        port.port = 1;
        port.speed = 115200;
        ASSERT_EQ(printerlink::ToResult(session_->connection.OpenPort(port)), 0);
    }

    void TearDown() override {
        session_.reset();
        EmulatorTest::TearDown();
    }

    // Closes the fiscal day with a reduction Z at the printer's own clock.
    void CloseDay() {
        std::string date, time, crz, log;
        ASSERT_EQ(queries::StatusQueries(*session_).GetPrinterDateTime(&date, &time), 0);
        // YYYYMMDD -> DDMMYYYY
        const std::string ddmmyyyy = date.substr(6, 2) + date.substr(4, 2) + date.substr(0, 4);
        ASSERT_EQ(operations::ReportOperations(*session_).PrintReductionZ(
                      ddmmyyyy.c_str(), time.c_str(), 's', &crz, log),
                  0);
        closedOn_ = ddmmyyyy;
    }
    // The printer's clock to the date after the last day closed: a printer opens no document on
    // the date of the reduction that closed its day.
    void MoveToTheNextDate() {
        const std::string next = testsupport::NextDateDdMmYyyy(closedOn_);
        ASSERT_FALSE(next.empty());
        ASSERT_EQ(queries::ConfigurationQueries(*session_).SetClock(next.c_str(), "080000", 0), 0);
    }

    FiscalMemoryDownloads Downloads() { return FiscalMemoryDownloads(*session_); }

    // The 0911 requests the emulator received since the frames were cleared.
    size_t MemoryRequests() {
        size_t n = 0;
        for (const e2e::LoggedFrame& f : emulator().Received("COM1")) {
            const size_t stx = f.bytes.find('\x02');
            if (stx != std::string::npos && f.bytes.compare(stx + 2, 2, "\x09\x11") == 0) ++n;
        }
        return n;
    }

    std::unique_ptr<session::InterfaceCore> session_;
    std::string closedOn_;  // DDMMYYYY
};

TEST_F(IncrementalDownload, SecondDayAppendsOnlyItsRecords) {
    const std::string path = workDir() + "/temp_mf_inc.bin";
    CloseDay();
    ASSERT_EQ(Downloads().DownloadIncrementalFiscalMemory(path), 0);
    const std::string firstDay = testsupport::ReadFileBytes(path);
    ASSERT_FALSE(firstDay.empty());

    MoveToTheNextDate();
    ASSERT_EQ(operations::ReportOperations(*session_).OpenDay(), 0);
    CloseDay();
    emulator().ClearFrames();
    ASSERT_EQ(Downloads().DownloadIncrementalFiscalMemory(path), 0);
    const std::string bothDays = testsupport::ReadFileBytes(path);
    ASSERT_GT(bothDays.size(), firstDay.size());
    EXPECT_EQ(bothDays.substr(0, firstDay.size()), firstDay);
    // Only the new records were asked for, and the one that ends the memory.
    EXPECT_EQ(MemoryRequests(), CountRecords(bothDays) - CountRecords(firstDay) + 1);

    // The whole memory downloaded afresh is the same image.
    const std::string whole = workDir() + "/whole.bin";
    ASSERT_EQ(Downloads().SaveFiscalMemoryBinary(whole.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(whole), bothDays);
}

}  // namespace
}  // namespace jobs
