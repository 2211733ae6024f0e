// The sales journal in the session's seams: records only while a fiscal-file programme is on,
// the journal prepared for the connected printer with the configured mask, a saved journal handed
// to the image-header reading, and the day opening's pending earlier day.

#include "salesjournal/journal_wiring.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/config_keys.h"
#include "downloads/decoder_shims.h"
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
    session::CouponJournalRecord consumer;
    consumer.kind = Kind::kConsumer;
    consumer.name = "Ana";
    consumer.id = "123";
    consumer.coo = 101;
    consumer.number = 3;  // given in mode 3: the closing clears it
    w.core.coupon.journal(consumer);
    EXPECT_EQ(journaltest::TextAt(journaltest::ReadJournalFile(w.JournalPath()).document, 64, 40),
              "Ana");
    w.Record(Kind::kPayment, 1500, "Dinheiro");
    w.Record(Kind::kPayment, -500, "       Dinheiro");
    session::CouponJournalRecord closed;
    closed.kind = Kind::kClosing;
    closed.closing.markClosed = true;
    closed.resetConsumer = true;
    w.core.coupon.journal(closed);
    const auto j = journaltest::ReadJournalFile(w.JournalPath());
    ASSERT_EQ(j.payments.size(), 1u);
    EXPECT_EQ(j.payments[0].substr(0, 15), "       Dinheiro");  // "%15.15s"
    EXPECT_EQ(j.payments[0][23], 'P');
    EXPECT_EQ(j.document[54], 'S');
    EXPECT_EQ(journaltest::TextAt(j.document, 64, 40), "");
    EXPECT_EQ(journaltest::U32At(j.document, 123), 1u);
}

// A cancellation's closing records (the subtotal as the total, the identity check, the cancelled
// mark) reach the journal as one change: a writer killed at any point of writing them leaves the
// coupon as it was (a sale still open in the journal) or cancelled whole, never a coupon with its
// total and without its mark, which the files would take for a sale.
#ifndef _WIN32
TEST(JournalWiring, ACancellationsRecordsAreOneChangeWhereverTheWriterIsKilled) {
    using P = jobs::JournalWritePoint;
    for (P point : {P::ChangeFileWritten, P::JournalPartlyWritten, P::JournalWritten,
                    P::JournalFlushed, P::Sealed, P::ChangeFileRemoved}) {
        for (int occurrence = 1; occurrence <= 4; ++occurrence) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(point) << "/" << occurrence);
            Wired w;
            w.core.config.CAT52 = 1;
            w.Prepare();
            w.Record(Kind::kOpenDocument, 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int seen = 0;
                w.journal.SetWritePointHook([&](jobs::JournalWritePoint reached) {
                    if (reached == point && ++seen == occurrence) raise(SIGKILL);
                });
                session::CouponJournalRecord cancel;
                cancel.kind = Kind::kClosing;
                cancel.coo = 101;
                cancel.ccf = 1;
                cancel.closing.subtotal = 850;
                cancel.closing.finalTotal = 850;
                cancel.closing.checkIdentity = true;
                cancel.closing.markClosed = true;
                w.core.coupon.journal(cancel);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            // A fresh opening finishes or drops what the writer left.
            jobs::SalesJournal fresh(w.clock);
            ASSERT_EQ(fresh.SetPaths(w.paths.szDataFilesPath, w.paths.szTavroPrinterPath,
                                     w.paths.szTempFilesTavroPrinterPath, w.JournalPath()),
                      JournalStatus::Ok);
            const auto j = journaltest::ReadJournalFile(w.JournalPath());
            const bool cancelled = j.document[54] == 'S';
            EXPECT_EQ(journaltest::U32At(j.document, 20), cancelled ? 850u : 0u);
            EXPECT_EQ(journaltest::U32At(j.document, 46), cancelled ? 850u : 0u);
            EXPECT_EQ(j.incomplete, 0u);
            if (!WIFSIGNALED(status)) {
                EXPECT_TRUE(cancelled);
            }
        }
    }
}
#endif

// A key saved after a new connection, by any path, makes the journal ready for the connected
// printer: its folders from the DataFiles base and the serial number.
TEST(JournalWiring, ASaveAfterANewConnectionPreparesTheJournal) {
    for (int programme : {0, 1}) {
        Wired w;
        w.core.config.CAT52 = static_cast<uint8_t>(programme);
        w.core.config.Path = w.dir.File("base/");
        w.core.hooks.readSerialNumber = [](std::string& serial) {
            serial = "TV0123456789ABCDEF01";
            return 0;
        };
        w.core.connection.state.connectionChanged = 1;
        w.core.configStore.SaveKey(w.core.config, core::kConfigKeyHorariodeVerao);
        const std::string journal = w.dir.File("base/TV0123456789ABCDEF01/Temp/temp_ctp.dat");
        EXPECT_EQ(std::filesystem::exists(journal), programme == 1) << programme;
        EXPECT_EQ(w.core.connection.state.connectionChanged, programme == 1 ? 0 : 1);
        // Compared as paths: Windows joins the folders with '\\'.
        EXPECT_EQ(std::filesystem::path(w.journal.JournalPath()).lexically_normal() ==
                      std::filesystem::path(journal).lexically_normal(),
                  programme == 1);
    }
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

std::map<std::string, std::string> FolderContent(const std::string& folder) {
    std::map<std::string, std::string> content;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        content[e.path().filename().string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return content;
}

// A saved journal handed to the header reading is only read: its folder holds what it held
// before, byte for byte, whatever lies beside it (a lock file with a change not yet applied, a
// seal) or whatever the file is; and the journal, pointed at it, records nothing there until it
// is pointed back at the connected printer's.
TEST(JournalWiring, ASavedJournalIsReadThroughTheHeaderReadingAndLeftAsItWas) {
    enum class Saved { Journal, JournalWithPendingChange, NotAJournal };
    const struct {
        const char* what;
        Saved saved;
        int result;
    } cases[] = {
        {"a saved journal", Saved::Journal, 0},
        {"a saved journal with a change record beside it", Saved::JournalWithPendingChange, 0},
        {"a file of another version", Saved::NotAJournal, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Wired w;
        const std::string made = w.dir.File("made");
        const std::string caller = w.dir.File("caller");
        std::filesystem::create_directory(made);
        std::filesystem::create_directory(caller);
        const std::string path = caller + "/saved.dat";
        {
            jobs::SalesJournal maker(w.clock);
            ASSERT_EQ(maker.SetPaths(made, made, made, "saved.dat"), JournalStatus::Ok);
            jobs::JournalOwnerData owner;
            owner.serial = "TV0123456789ABCDEF01";
            ASSERT_EQ(maker.SetOwnerData(owner), JournalStatus::Ok);
            if (c.saved == Saved::JournalWithPendingChange) {
                // The files as a writer cut after its change record leaves them.
                maker.SetWritePointHook([&](jobs::JournalWritePoint point) {
                    if (point != jobs::JournalWritePoint::ChangeFileWritten) return;
                    for (const char* name : {"saved.dat", "saved.dat.lck", "temp_jornal_info.dat"})
                        std::filesystem::copy_file(made + "/" + name, caller + "/" + name);
                });
                ASSERT_EQ(maker.SetDayDate("20260309"), JournalStatus::Ok);
            } else if (c.saved == Saved::Journal) {
                std::filesystem::copy_file(made + "/saved.dat", path);
            } else {
                std::ofstream(path, std::ios::binary) << "MFD_IND03.00.00" << std::string(600, 'x');
            }
        }
        const auto before = FolderContent(caller);

        w.core.connection.state.connectionChanged = 0;
        jobs::ImageHeaderInfo info;
        const int read = jobs::ReadImageHeader(w.core, path, info);
        EXPECT_EQ(read == 0 ? 0 : -1, c.result);
        if (c.result == 0) {
            EXPECT_EQ(info.serialNumber, "TV0123456789ABCDEF01");
        }
        EXPECT_EQ(w.journal.JournalPath(), path);
        // The next call points the journal back at the connected printer's.
        EXPECT_EQ(w.core.connection.state.connectionChanged, 1);
        EXPECT_NE(w.journal.SetDayDate("20260310"), JournalStatus::Ok);
        EXPECT_FALSE(w.journal.VerifySeal());
        EXPECT_EQ(FolderContent(caller), before);
    }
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
