// The fiscal memory the emulator writes, read by the library: the emulator plays business days
// with reductions Z and keeps its fiscal memory as the documented record stream beside its state
// file. Split and read back, the records must agree with what the emulator's state says of the
// printer (serial, model, reductions, grand total), each side having only the layout text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fiscalmemory/mf_image_splitter.h"
#include "fiscalmemory/mf_report_builder.h"
#include "support/emulator_days.h"
#include "support/temp_dir.h"

namespace {

using testsupport::EmulatorPath;
using testsupport::PlayDays;

std::map<std::string, std::string> StateKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

struct Collected : fiscalmemory::MfReportSink {
    fiscalmemory::MfIdentification identification;
    std::vector<fiscalmemory::MfReductionZ> reductions;
    std::map<int, int64_t> paymentsOf;
    std::vector<std::string> versions;
    int failures = 0;
    void OnIdentification(const fiscalmemory::MfIdentification& i) override { identification = i; }
    void OnSoftwareVersion(const fiscalmemory::MfSoftwareVersion& v) override {
        versions.push_back(v.version);
    }
    void OnReductionZ(const fiscalmemory::MfReductionZ& z) override { reductions.push_back(z); }
    void OnPaymentTotal(const fiscalmemory::MfPaymentTotal& t) override {
        paymentsOf[t.crz] += t.amount;
    }
    void OnFailure(std::string_view) override { ++failures; }
};

TEST(MfEmulatorMemory, TheEmulatorsFiscalMemoryReadsBackAsItsStateSaysIt) {
    const std::string emulator = EmulatorPath();
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    testsupport::TempDir dir("tavro-mf-emulator");
    ASSERT_TRUE(PlayDays(emulator, dir));
    auto keys = StateKeys(dir.File("printer.state"));
    const std::string memory = dir.File("printer.state.mf");

    // The memory is a bare record stream, as a generation-1/2 image holds it.
    const int count = fiscalmemory::MfImageSplitter().CountRecords(memory);
    ASSERT_GT(count, 0);
    ASSERT_EQ(fiscalmemory::MfImageSplitter().Split(memory, dir.Path()), 0);
    Collected sink;
    ASSERT_EQ(fiscalmemory::MfReportBuilder(&sink).BuildTaxRecords(dir.Path()), 0);
    EXPECT_EQ(sink.failures, 0);

    EXPECT_EQ(sink.identification.serial, keys["serial"]);
    EXPECT_EQ(sink.identification.model, keys["model"]);
    EXPECT_EQ(sink.identification.brand, keys["brand"]);
    EXPECT_EQ(sink.identification.ecfType, keys["ecf_type"]);
    EXPECT_EQ(sink.versions, std::vector<std::string>{keys["sb_version"]});

    // Counter 2 of the state is the CRZ: one 0x22 record per reduction, in order.
    const std::string counters = keys["counters"];
    const int crz = std::atoi(counters.substr(counters.find(',') + 1).c_str());
    ASSERT_GE(crz, 1);
    ASSERT_EQ(sink.reductions.size(), static_cast<size_t>(crz));
    for (size_t i = 0; i < sink.reductions.size(); ++i) {
        const auto& z = sink.reductions[i];
        EXPECT_EQ(z.crz, i + 1);
        if (i > 0) {
            EXPECT_GT(z.coo, sink.reductions[i - 1].coo);
            EXPECT_EQ(z.grandTotal, sink.reductions[i - 1].grandTotal + z.grossSale);
        }
        // What was paid in the day is what it sold, change given back aside: never less.
        EXPECT_GE(sink.paymentsOf[z.crz], z.grossSale) << z.crz;
    }
    // The grand total now is the last reduction's plus the day still open.
    const std::string dayTotals = keys["day_totals"];
    const auto gross = dayTotals.find("gross:");
    ASSERT_NE(gross, std::string::npos);
    const int64_t openDay = std::atoll(dayTotals.c_str() + gross + 6);
    EXPECT_EQ(sink.reductions.back().grandTotal + openDay, std::atoll(keys["grand_total"].c_str()));
}

}  // namespace
