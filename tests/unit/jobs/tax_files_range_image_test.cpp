// The tax files of generations 1 and 2, whose detail tape comes out of the printer only as range
// readings (the stream the journal rebuilds): two business days played on the strict emulator by
// the library's session in this process, the whole range downloaded by COO as the file jobs
// download it, then the same table of runs as the end-to-end tests of generations 3 and 4
// (support/tax_file_runs.h), each file signed and checked; and a cut copy of the image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "downloads/detail_tape_downloads.h"
#include "downloads/fiscal_memory_downloads.h"
#include "e2e/emulator_fixture.h"
#include "images/image_header.h"
#include "operations/coupon_operations.h"
#include "operations/nonfiscal_operations.h"
#include "operations/reports.h"
#include "queries/configuration_queries.h"
#include "queries/status_queries.h"
#include "support/business_days.h"
#include "support/played_printer_suite.h"
#include "support/rsa_test_key.h"
#include "support/session_on_emulator.h"
#include "support/session_till.h"
#include "support/tax_file_runs.h"
#include "support/temp_dir.h"

namespace jobs {
namespace {

namespace taxruns = testsupport::taxruns;
using testsupport::SessionOnEmulator;
using testsupport::SessionTill;

// A generation's printer for the whole suite: the emulator with its two days, and the range image
// of everything it printed.
struct PlayedPrinter {
    testsupport::TempDir folder{"tavro-tax-files-12"};
    e2e::EmulatorProcess emulator{folder.Path()};
    testsupport::PlayedDays played;
    std::string image;
    int layout = 0;
    taxfiles::EadKeyFiles keys;
    // What the printer's fiscal memory says of it.
    taxruns::PrinterFacts facts;
};

class RangeImageTaxFiles : public testsupport::PlayedPrinterSuite<PlayedPrinter, const char*> {
protected:
    std::string Profile() const override { return GetParam(); }

    void SetUp() override {
        if (std::string(TAVRO_EMULATOR_PATH).empty()) GTEST_SKIP() << "built without the emulator";
        PlayedPrinterSuite::SetUp();
    }

    void Play(PlayedPrinter& p) override {
        e2e::EmulatorOptions options;
        options.usb = false;
        options.state["profile"] = GetParam();
        ASSERT_TRUE(p.emulator.Start(options)) << p.emulator.error();
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        p.keys.privateKey = p.folder.File("ead_privada.pem");
        p.keys.publicKey = p.folder.File("ead_publica.pem");
        std::ofstream(p.keys.privateKey) << key.privatePem;
        std::ofstream(p.keys.publicKey) << key.publicPem;

        SessionOnEmulator session(p.emulator.deviceDir(), p.folder.Path());
        ASSERT_EQ(session.Opened(), 0);
        SessionTill till(session);
        const int crz = till.Crz();
        ASSERT_GE(crz, 0);
        testsupport::PlayTwoBusinessDays(till, crz, p.played);
        if (HasFatalFailure()) return;

        DetailTapeDownloads::RangeRequest request;
        request.first = "1";
        request.last = std::to_string(p.played.documents.back().coo);
        request.letter = kRangeByCoo;
        request.outputPath = p.folder.File("range.bin");
        request.workFolder = p.folder.Path();
        ASSERT_EQ(DetailTapeDownloads(session.Core()).DownloadMfdRange(request), 0);
        p.image = request.outputPath;
        images::ImageHeaderInfo header;
        ASSERT_EQ(images::ReadImageHeader(p.image, header), 0) << header.failure;
        p.layout = header.layout;

        const std::string fiscalMemory = p.folder.File("mf.bin");
        ASSERT_EQ(session.Call([&] {
            return FiscalMemoryDownloads(session.Core())
                .SaveFiscalMemoryBinary(fiscalMemory.c_str());
        }),
                  0);
        p.facts = taxruns::ReadPrinterFacts(fiscalMemory, p.folder.Path());
    }

    testsupport::TempDir output_{"tavro-tax-file-runs-12"};
};

TEST_P(RangeImageTaxFiles, EachRangeGivesTheFilesOfItsDocumentsSignedAndAddingUp) {
    EXPECT_TRUE(printer_->layout == 1 || printer_->layout == 2) << printer_->layout;
    taxfiles::EadSigner checker(printer_->keys);
    auto verify = [&](const std::string& path) { return checker.VerifyFile(1, path); };
    taxruns::CheckEveryRangeRun(
        printer_->played, printer_->layout,
        [&](const taxruns::RangeRun&) { return printer_->image; }, output_.Path(), printer_->keys,
        verify, printer_->facts, taxruns::kJournalRecords);
}

TEST_P(RangeImageTaxFiles, ACutCopyOfTheImageFailsSayingWhyAndLeavesNoFile) {
    taxruns::CheckTruncatedImage(printer_->image, printer_->layout, output_.Path());
}

INSTANTIATE_TEST_SUITE_P(Generations, RangeImageTaxFiles, ::testing::Values("k28-lm", "k28-lmii"));

}  // namespace
}  // namespace jobs
