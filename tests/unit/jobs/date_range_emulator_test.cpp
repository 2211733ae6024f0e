// The date range of an older printer turned into COO numbers against the emulator: two business
// days on two dates, each range of days becomes the numbers from the day's first document to its
// reduction Z, and the range download by date reads exactly those numbers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/text_helpers.h"
#include "downloads/detail_tape_downloads.h"
#include "e2e/emulator_fixture.h"
#include "support/business_days.h"
#include "support/mf_image_fixture.h"
#include "support/played_printer_suite.h"
#include "support/session_on_emulator.h"
#include "support/session_till.h"
#include "support/temp_dir.h"

namespace jobs {
namespace {

using testsupport::SessionOnEmulator;
using testsupport::SessionTill;

struct PlayedPrinter {
    testsupport::TempDir folder{"tavro-date-range"};
    e2e::EmulatorProcess emulator{folder.Path()};
    testsupport::PlayedDays played;
    int reductionCoo[testsupport::PlayedDays::kDays] = {};
};

class DateRangeOnEmulator : public testsupport::PlayedPrinterSuite<PlayedPrinter, const char*> {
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
        SessionOnEmulator session(p.emulator.deviceDir(), p.folder.Path());
        ASSERT_EQ(session.Opened(), 0);
        SessionTill till(session);
        ASSERT_EQ(till.Crz(), 0) << "a printer without reductions before the played days";
        testsupport::PlayTwoBusinessDays(till, 0, p.played);
        for (const testsupport::PlayedDocument& d : p.played.documents) {
            if (d.kind == testsupport::PlayedDocument::kReductionZ)
                p.reductionCoo[d.day - testsupport::kFirstPlayedDay] = d.coo;
        }
    }

    std::unique_ptr<SessionOnEmulator> Session() {
        auto session =
            std::make_unique<SessionOnEmulator>(printer_->emulator.deviceDir(), workFolder_.Path());
        EXPECT_EQ(session->Opened(), 0);
        return session;
    }

    testsupport::TempDir workFolder_{"tavro-date-range-work"};
};

TEST_P(DateRangeOnEmulator, EachRangeOfDaysBecomesTheNumbersOfItsDays) {
    const PlayedPrinter& p = *printer_;
    struct Case {
        int firstDay, lastDay;  // 0 or 1: the played days
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(std::string(p.played.dateText[c.firstDay]) + ".." +
                     p.played.dateText[c.lastDay]);
        auto session = Session();
        std::string first = p.played.dateText[c.firstDay], last = p.played.dateText[c.lastDay];
        std::string firstCrz, lastCrz;
        ASSERT_EQ(session->Call([&] {
            return DetailTapeDownloads(session->Core())
                .ConvertDateRangeToCooRange(first, last, firstCrz, lastCrz);
        }),
                  0);
        // A day runs from the number after the reduction before it to its own reduction.
        const int firstCoo = c.firstDay == 0 ? 1 : p.reductionCoo[c.firstDay - 1] + 1;
        EXPECT_EQ(first, std::to_string(firstCoo));
        EXPECT_EQ(last, std::to_string(p.reductionCoo[c.lastDay]));
        EXPECT_EQ(firstCrz, std::to_string(p.played.crz[c.firstDay]));
        EXPECT_EQ(lastCrz, std::to_string(p.played.crz[c.lastDay]));
    }
}

TEST_P(DateRangeOnEmulator, TheDownloadByDateReadsTheNumbersOfTheDay) {
    const PlayedPrinter& p = *printer_;
    auto session = Session();
    DetailTapeDownloads::RangeRequest request;
    request.first = request.last = p.played.dateText[1];
    request.letter = kRangeByDate;
    request.outputPath = workFolder_.File("range.bin");
    request.workFolder = workFolder_.Path();
    ASSERT_EQ(session->Call(
                  [&] { return DetailTapeDownloads(session->Core()).DownloadMfdRange(request); }),
              0);
    // The image's stream header names the numbers the reading was asked for: the rebuilt stream
    // of generations 1 and 2 in its range key, generation 3 as the first and last COO found.
    const std::string image = testsupport::ReadFileBytes(request.outputPath);
    ASSERT_GE(image.size(), kStreamHeaderBytes);
    int firstCoo = 0, lastCoo = 0;
    if (image.compare(0, 9, "MFD001COO") == 0) {
        firstCoo = std::atoi(image.substr(9, 6).c_str());
        lastCoo = std::atoi(image.substr(15, 6).c_str());
    } else {
        EXPECT_EQ(image.substr(0, 5), "ZEKTA");
        firstCoo = std::atoi(image.substr(69, 7).c_str());
        lastCoo = std::atoi(image.substr(76, 7).c_str());
    }
    EXPECT_EQ(firstCoo, p.reductionCoo[0] + 1);
    EXPECT_EQ(lastCoo, p.reductionCoo[1]);
}

INSTANTIATE_TEST_SUITE_P(Generations, DateRangeOnEmulator,
                         ::testing::Values("k28-lm", "k28-lmii@287", "k28-lmiii@288"));

}  // namespace
}  // namespace jobs
