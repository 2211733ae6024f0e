// The sales journal in the session's seams: records only while a fiscal-file programme is on,
// the journal prepared for the connected printer with the configured mask, a saved journal handed
// to the image-header reading, and the day opening's pending earlier day.

#include "jobs/journal_wiring.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "jobs/decoder_shims.h"
#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/journal_file_reader.h"
#include "support/temp_dir.h"

namespace {

using jobs::JournalStatus;
using Kind = session::CouponJournalRecord::Kind;

struct Wired {
    testsupport::TempDir dir{"journal-wiring"};
    platform::FakeClock clock;
    session::InterfaceCore core{session::Environment{
        &clock, dir.File("host/pos.exe"), dir.File("root"), dir.File("reg.txt"), {}}};
    jobs::SalesJournal journal{clock};
    jobs::SalesJournalWiring wiring{core, journal};
    core::DataFolderPaths paths;

    Wired() {
        for (const char* folder : {"data", "data/SERIAL", "data/SERIAL/Temp"})
            std::filesystem::create_directory(dir.File(folder));
        paths.szDataFilesPath = dir.File("data/");
        paths.szTavroPrinterPath = dir.File("data/SERIAL/");
        paths.szTempFilesTavroPrinterPath = dir.File("data/SERIAL/Temp/");
        wiring.Wire();
    }
    std::string JournalPath() const { return paths.szTempFilesTavroPrinterPath + "temp_ctp.dat"; }
    void Prepare() { core.hooks.prepareSalesJournal(paths, JournalPath()); }
    void Record(Kind kind, int64_t value, const std::string& name = "") {
        session::CouponJournalRecord r;
        r.kind = kind;
        r.value = value;
        r.coo = 101;
        r.ccf = 1;
        r.date = "20260309";
        r.name = name;
        core.coupon.journal(r);
    }
};

TEST(JournalWiring, RecordsOnlyWhileAFiscalFileProgrammeIsOn) {
    for (int programme = 0; programme < 5; ++programme) {
        Wired w;
        uint8_t* switches[] = {&w.core.config.CAT52, &w.core.config.PAFECF, &w.core.config.SINTEGRA,
                               &w.core.config.RJ_SSER_16};
        if (programme > 0) *switches[programme - 1] = 1;
        w.Prepare();
        std::filesystem::remove(w.JournalPath());
        w.Record(Kind::kOpenDocument, 0);
        w.core.reports.journalEvent({"LX", 102, 0, "20260309", "100000"});
        EXPECT_EQ(std::filesystem::exists(w.JournalPath()), programme > 0) << programme;
    }
}

TEST(JournalWiring, PaymentsAndTheirReversalAndTheClosingMark) {
    Wired w;
    w.core.config.CAT52 = 1;
    w.Prepare();
    w.Record(Kind::kOpenDocument, 0);
    w.Record(Kind::kPayment, 1500, "Dinheiro");
    w.Record(Kind::kPayment, -500, "       Dinheiro");
    session::CouponJournalRecord closed;
    closed.kind = Kind::kDocumentClosed;
    closed.resetConsumer = true;
    w.core.coupon.journal(closed);
    const auto j = journaltest::ReadJournalFile(w.JournalPath());
    ASSERT_EQ(j.payments.size(), 1u);
    EXPECT_EQ(j.payments[0].substr(0, 15), "       Dinheiro");  // "%15.15s"
    EXPECT_EQ(j.payments[0][23], 'P');
    EXPECT_EQ(j.document[54], 'S');
}

TEST(JournalWiring, TheMaskSettingSealsTheJournal) {
    const unsigned char mask[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 0xFF};
    struct Case {
        std::string setting;
        bool own;
    };
    const Case cases[] = {{"0102030405060708090A0B0C0D0E0F10111213ff", true},
                          {"", false},
                          {"0102", false},
                          {"0102030405060708090A0B0C0D0E0F10111213zz", false}};
    for (const Case& c : cases) {
        Wired w;
        w.core.config.CAT52 = 1;
        w.core.config.JournalIntegrityMask = c.setting;
        w.Prepare();
        w.Record(Kind::kOpenDocument, 0);
        const auto j = journaltest::ReadJournalFile(w.JournalPath());
        const std::string seal = w.paths.szTempFilesTavroPrinterPath + "temp_jornal_info.dat";
        const std::string digest = journaltest::Sha1Hex(j.bytes);
        EXPECT_EQ(journaltest::UnmaskedSealHex(seal, mask) == digest, c.own) << c.setting;
        EXPECT_EQ(journaltest::UnmaskedSealHex(seal, jobs::DefaultJournalIntegrityMask().data()) ==
                      digest,
                  !c.own)
            << c.setting;
    }
}

TEST(JournalWiring, ASavedJournalIsReadThroughTheHeaderReading) {
    Wired w;
    jobs::SalesJournal saved(w.clock);
    const std::string path = w.dir.File("saved.dat");
    ASSERT_EQ(saved.SetJournalFile(path, nullptr), JournalStatus::Ok);
    jobs::JournalOwnerData owner;
    owner.serial = "TV0123456789ABCDEF01";
    ASSERT_EQ(saved.SetOwnerData(owner), JournalStatus::Ok);

    jobs::ImageHeaderInfo info;
    ASSERT_EQ(jobs::ReadImageHeader(w.core, path, info), 0);
    EXPECT_EQ(info.serialNumber, "TV0123456789ABCDEF01");
    EXPECT_EQ(w.journal.JournalPath(), path);
}

TEST(JournalWiring, ThePendingEarlierDayIsGeneratedBeforeTheNewDay) {
    struct Case {
        const char* journalDay;
        int generated;  // the hook's answer
        int result;
        int calls;
        const char* dayAfter;
    };
    const Case cases[] = {{"20260309", 0, 0, 1, "20260310"},
                          {"20260309", 28, 28, 1, "20260309"},
                          {"20260310", 0, 0, 0, "20260310"}};
    for (const Case& c : cases) {
        Wired w;
        w.core.config.CAT52 = 1;
        w.Prepare();
        ASSERT_EQ(w.journal.SetDayDate(c.journalDay), JournalStatus::Ok);
        int calls = 0;
        w.wiring.generatePendingDay = [&] {
            ++calls;
            return c.generated;
        };
        EXPECT_EQ(w.core.reports.openJournalDay("20260310", "080000"), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(journaltest::ReadJournalFile(w.JournalPath()).dayDate, c.dayAfter);
    }
}

TEST(JournalIntegrityMaskSetting, FortyHexDigitsOrNothing) {
    jobs::JournalIntegrityMask mask{};
    EXPECT_TRUE(jobs::ParseJournalIntegrityMask(std::string(40, 'a'), &mask));
    EXPECT_EQ(mask[19], 0xAA);
    for (const std::string& bad : {std::string(39, 'a'), std::string(41, 'a'), std::string(40, 'g'),
                                   std::string(38, '0') + " 1"}) {
        jobs::JournalIntegrityMask kept{};
        EXPECT_FALSE(jobs::ParseJournalIntegrityMask(bad, &kept)) << bad;
        EXPECT_EQ(kept, jobs::JournalIntegrityMask{});
    }
}

}  // namespace
