// The sales journal file: its creation, header operations, the moving aside of a journal of
// another version, the positions it refuses, the log reader and the commit of a document.

#include "salesjournal/sales_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "support/journal_file_reader.h"
#include "support/temp_dir.h"

namespace {

using jobs::JournalStatus;
using journaltest::ReadJournalFile;

// Reads the whole file as raw bytes. A path that cannot be opened leaves the stream failed, so the
// iterator range is empty and the result is an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes verbatim in binary. The tests use it to plant
// damaged journals and change files behind the journal's back.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Little-endian encoding, lowest byte first. For example, 834 (0x0342) becomes the bytes 0x42,
// 0x03, 0x00, 0x00.
std::string U32(uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// Overwrites bytes in place with no bounds check. The caller must already have sized `record` so
// that `at + bytes.size()` fits.
void Put(std::string& record, size_t at, const std::string& bytes) {
    std::memcpy(record.data() + at, bytes.data(), bytes.size());
}

// The seal file holds the journal's SHA-1 combined with the mask.
bool SealMatches(const std::string& folder,
                 const jobs::JournalIntegrityMask& mask = jobs::DefaultJournalIntegrityMask()) {
    // The digest is computed from the file on disk, independent of anything the journal object
    // holds in memory.
    const std::string digest = journaltest::Sha1Hex(ReadAll(folder + "/temp_ctp.dat"));
    return journaltest::UnmaskedSealHex(folder + "/temp_jornal_info.dat", mask.data()) == digest;
}

// One fixture per test or case: a temp directory, a fake clock and a journal bound to that clock.
// `clock` is declared before `journal`, so it is constructed first and `journal{clock}` binds to a
// live object.
struct Day {
    testsupport::TempDir dir{"sales-journal"};
    platform::FakeClock clock;
    jobs::SalesJournal journal{clock};

    // `Start` expects both folders to exist. The journal and its seal land in `work`, and the
    // printer folder is passed alongside.
    Day() {
        std::filesystem::create_directory(dir.Path() + "/printer");
        std::filesystem::create_directory(dir.Path() + "/work");
    }
    std::string Work() const { return dir.Path() + "/work"; }
    std::string JournalPath() const { return Work() + "/temp_ctp.dat"; }
    // Passes the bare name "temp_ctp.dat", so the journal is placed inside the work folder.
    JournalStatus Start() {
        return journal.SetPaths(dir.Path(), dir.Path() + "/printer", Work(), "temp_ctp.dat");
    }
};

TEST(SalesJournalFile, ANewJournalIsItsHeaderFollowedByZeroedSlotsAndIsSealed) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    const auto j = ReadJournalFile(day.JournalPath());
    // The new file ends at 189330 while the header's log end is 190682. The header names where the
    // log will begin before any byte of it exists.
    ASSERT_EQ(j.bytes.size(), 189330u);
    EXPECT_EQ(j.magic, "MFD_IND");
    EXPECT_EQ(j.version, "04.01.00");
    EXPECT_EQ(j.logEnd, 190682u);
    // 834 is the document slot's start, 644, plus its 190 bytes: the first item slot follows the
    // document directly.
    EXPECT_EQ(j.itemPosition, 834u);
    EXPECT_EQ(j.paymentPosition, 188834u);
    EXPECT_EQ(day.journal.LogEnd(), 190682u);
    EXPECT_EQ(day.journal.ItemWritePosition(), 834u);
    EXPECT_EQ(day.journal.PaymentWritePosition(), 188834u);
    // The additional-memory indicator is a blank: no additional fiscal memory.
    EXPECT_EQ(j.bytes[29], ' ');
    // Every other byte but the magic, the three positions and the version text is zero.
    for (size_t i = 0; i < j.bytes.size(); ++i) {
        // The bytes written are: offsets 0..6, the seven characters of "MFD_IND"; offset 29, the
        // blank; 439..450, the three little-endian positions (log end at 439, item at 443, payment
        // at 447); and 451..458, the eight characters of "04.01.00".
        const bool written = i < 7 || i == 29 || (i >= 439 && i < 451) || (i >= 451 && i < 459);
        if (!written) {
            ASSERT_EQ(j.bytes[i], '\0') << "offset " << i;
        }
    }
    // `SealValid` is the object's own verdict, while `SealMatches` rehashes the file. Both must
    // agree for a fresh journal.
    EXPECT_TRUE(day.journal.SealValid());
    EXPECT_TRUE(SealMatches(day.Work()));
}

// A journal path naming a folder is the caller's, whichever separator it uses (Windows takes '/'
// as well as '\\'); only a bare name is taken inside the work folder.
TEST(SalesJournalFile, APathWithAFolderIsTakenAsGiven) {
    // The result of this first `SetPaths` is deliberately ignored. Only the stored path is
    // inspected before `Start` replaces it.
    Day day;
    day.journal.SetPaths(day.dir.Path(), day.dir.Path() + "/printer", day.Work(),
                         "saved/temp_ctp.dat");
    EXPECT_EQ(day.journal.JournalPath(), "saved/temp_ctp.dat");
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    // `JoinPath` builds the expected path, so the comparison holds with whatever separator the
    // platform uses.
    EXPECT_EQ(day.journal.JournalPath(), platform::JoinPath(day.Work(), "temp_ctp.dat"));
}

// The second instance receives the full journal path rather than the bare name, and must still
// find the day date written by the first instance.
TEST(SalesJournalFile, AJournalThatExistsIsOpenedNotReplaced) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    ASSERT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::Ok);
    jobs::SalesJournal again(day.clock);
    ASSERT_EQ(
        again.SetPaths(day.dir.Path(), day.dir.Path() + "/printer", day.Work(), day.JournalPath()),
        JournalStatus::Ok);
    EXPECT_EQ(ReadJournalFile(day.JournalPath()).dayDate, "20260115");
    EXPECT_TRUE(again.SealValid());
}

// A named header operation paired with a check on the parsed file. Each case runs against its own
// new journal.
struct HeaderCase {
    const char* name;
    std::function<JournalStatus(jobs::SalesJournal&)> operation;
    std::function<void(const journaltest::JournalFile&)> check;
};

TEST(SalesJournalFile, EachHeaderOperationWritesItsFieldsAndKeepsTheSeal) {
    jobs::JournalOwnerData owner;
    owner.serial = "BE091010100011223344EXTRA";  // cut to 20
    owner.ecfType = "ECF-IF";
    owner.brand = "TAVRO";
    owner.model = "TV-300";
    owner.softwareVersion = "01.00.05";
    owner.ecfNumber = "0012";  // cut to 3
    owner.cnpj = "12345678000195";
    owner.ie = "111222333444";
    owner.userName = std::string(45, 'N');     // cut to 40, no terminator
    owner.userAddress = std::string(80, 'R');  // fills its 80
    owner.registrationDate = "20150506";
    owner.cro = "000002";
    owner.userNumber = "01";
    // Positional order as checked below: CRZ, CRO, COO, GNF, CCF, CVC, CBP, GRG, CMV, CFD, grand
    // total, date, time.
    jobs::JournalDayCounters counters{"000012", "000002",   "000345", "000021", "000300",
                                      "000000", "000000",   "000004", "000000", "000007",
                                      "123456", "20260115", "235959"};
    const jobs::JournalPafTexts paf = {"11111111000111",
                                       "I1",
                                       "12345678901234",
                                       std::string(50, 'S'),
                                       "PAF SYSTEM",
                                       "1.0.0.1",
                                       "0123456789abcdef0123456789abcdef",
                                       "TAVROX"};
    const HeaderCase cases[] = {
        {"day date", [](auto& j) { return j.SetDayDate("20260115"); },
         [](const auto& f) { EXPECT_EQ(f.dayDate, "20260115"); }},
        {"owner data", [&](auto& j) { return j.SetOwnerData(owner); },
         [](const auto& f) {
             EXPECT_EQ(f.serial, "BE091010100011223344");
             // The serial sits at offsets 8..27 (see the saved-journal test). Cutting it to 20
             // characters leaves offset 28 as zero.
             EXPECT_EQ(f.bytes[28], '\0');
             EXPECT_EQ(f.ecfType, "ECF-IF");
             EXPECT_EQ(f.brand, "TAVRO");
             EXPECT_EQ(f.model, "TV-300");
             EXPECT_EQ(f.softwareVersion, "01.00.05");
             EXPECT_EQ(f.ecfNumber, "001");
             EXPECT_EQ(f.cnpj, "12345678000195");
             EXPECT_EQ(f.ie, "111222333444");
             EXPECT_EQ(f.userName, std::string(40, 'N'));
             EXPECT_EQ(f.userAddress, std::string(80, 'R'));
             EXPECT_EQ(f.registrationDate, "20150506");
             EXPECT_EQ(f.zeroCounter, "000000");
             EXPECT_EQ(f.cro, "000002");
             EXPECT_EQ(f.userNumber, "01");
             // The 40 bytes after the address are never written.
             EXPECT_EQ(f.bytes.substr(241, 40), std::string(40, '\0'));
         }},
        {"reduction header data",
         [](auto& j) { return j.SetReductionHeaderData("98765", "000003", "4321", "1234567"); },
         [](const auto& f) {
             // The grand total is right-aligned in 18 characters: 13 spaces plus "98765". Gross
             // sale is aligned the same way in 24: 20 spaces plus "4321".
             EXPECT_EQ(f.grandTotal, std::string(13, ' ') + "98765");
             EXPECT_EQ(f.cro, "000003");
             EXPECT_EQ(f.grossSale, std::string(20, ' ') + "4321");
             // The fourth argument "1234567" is stored cut to its first six characters.
             EXPECT_EQ(f.crz, "123456");
         }},
        {"day counters", [&](auto& j) { return j.SetDayCounters(counters); },
         [](const auto& f) {
             EXPECT_EQ(f.crz, "000012");
             EXPECT_EQ(f.cro, "000002");
             EXPECT_EQ(f.coo, "000345");
             EXPECT_EQ(f.gnf, "000021");
             EXPECT_EQ(f.ccf, "000300");
             EXPECT_EQ(f.cvc, "000000");
             EXPECT_EQ(f.cbp, "000000");
             EXPECT_EQ(f.grg, "000004");
             EXPECT_EQ(f.cmv, "000000");
             EXPECT_EQ(f.cfd, "000007");
             // The same 18-character right alignment: 12 spaces plus the six digits "123456".
             EXPECT_EQ(f.grandTotal, std::string(12, ' ') + "123456");
             EXPECT_EQ(f.counterDate, "20260115");
             EXPECT_EQ(f.counterTime, "235959");
         }},
        {"day-opening CRZ", [](auto& j) { return j.SetDayOpeningCrz(13); },
         [](const auto& f) { EXPECT_EQ(f.expectedCrz, 13u); }},
        {"PAF-ECF data", [&](auto& j) { return j.SetPafData(paf); },
         [](const auto& f) {
             ASSERT_EQ(f.paf.size(), 8u);
             EXPECT_EQ(f.paf[0], "11111111000111");
             EXPECT_EQ(f.paf[1], "I1");
             // The 50-character text comes back cut to 40.
             EXPECT_EQ(f.paf[3], std::string(40, 'S'));
             EXPECT_EQ(f.paf[6], "0123456789abcdef0123456789abcdef");
             EXPECT_EQ(f.paf[7], "TAVR");
             EXPECT_EQ(f.bytes[468 + 175], '\0');
         }},
    };
    // A new `Day` for every case, so no case sees another case's writes or seal.
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        const std::string before = ReadAll(day.JournalPath());
        ASSERT_EQ(c.operation(day.journal), JournalStatus::Ok);
        const auto f = ReadJournalFile(day.JournalPath());
        c.check(f);
        // Nothing outside the header and the PAF block moved, and the positions stay.
        EXPECT_EQ(f.bytes.substr(644), before.substr(644));
        EXPECT_EQ(f.logEnd, 190682u);
        EXPECT_EQ(f.version, "04.01.00");
        EXPECT_TRUE(day.journal.SealValid());
        EXPECT_TRUE(SealMatches(day.Work()));
    }
}

// The fresh instance can only get the counters by reading the file, so this proves
// `SetDayCounters` reached disk.
TEST(SalesJournalFile, DayCountersComeBackFromTheHeader) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    const jobs::JournalDayCounters counters{"000012", "000002",   "000345", "000021", "000300",
                                            "000000", "000000",   "000004", "000000", "000007",
                                            "123456", "20260115", "235959"};
    ASSERT_EQ(day.journal.SetDayCounters(counters), JournalStatus::Ok);
    jobs::SalesJournal fresh(day.clock);
    ASSERT_EQ(
        fresh.SetPaths(day.dir.Path(), day.dir.Path() + "/printer", day.Work(), "temp_ctp.dat"),
        JournalStatus::Ok);
    ASSERT_EQ(fresh.LoadDayCountersFromHeader(), JournalStatus::Ok);
    const auto& c = fresh.DayCounters();
    EXPECT_EQ(c.crz, "000012");
    EXPECT_EQ(c.coo, "000345");
    EXPECT_EQ(c.cfd, "000007");
    EXPECT_EQ(c.grandTotal, std::string(12, ' ') + "123456");
    EXPECT_EQ(c.date, "20260115");
    EXPECT_EQ(c.time, "235959");
}

TEST(SalesJournalFile, AJournalOfAnotherVersionIsMovedAsideAndOlderOnesStay) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    std::string first = ReadAll(day.JournalPath());
    // Overwrites the eight-character version text at 451 with a different version, which makes the
    // file a journal of another version.
    std::memcpy(first.data() + 451, "04.00.00", 8);
    WriteAll(day.JournalPath(), first);
    std::string second(300, 'x');  // shorter than a header: no journal at all

    // `LoadPositions` notices the version, moves the file to temp_ctp.ERR and creates a current
    // journal in its place.
    ASSERT_EQ(day.journal.LoadPositions(), JournalStatus::Ok);
    EXPECT_EQ(ReadAll(day.Work() + "/temp_ctp.ERR"), first);
    EXPECT_EQ(ReadJournalFile(day.JournalPath()).version, "04.01.00");
    EXPECT_TRUE(SealMatches(day.Work()));

    WriteAll(day.JournalPath(), second);
    // temp_ctp.ERR is already taken. The second file goes to a name carrying the fake clock's date
    // and time, and the first file stays as it was.
    ASSERT_EQ(day.journal.LoadPositions(), JournalStatus::Ok);
    EXPECT_EQ(ReadAll(day.Work() + "/temp_ctp.ERR"), first);
    EXPECT_EQ(ReadAll(day.Work() + "/temp_ctp_20260115_100000.ERR"), second);
    // The 300-byte file was replaced by a full-size new journal.
    EXPECT_EQ(ReadJournalFile(day.JournalPath()).bytes.size(), 189330u);
}

TEST(SalesJournalFile, AJournalThatCannotBeOpenedIsNeitherRecreatedNorWritten) {
    Day day;
    // A folder under the journal's name: opening fails for another reason than its absence.
    ASSERT_TRUE(std::filesystem::create_directory(day.JournalPath()));
    // The directory makes the open fail with `Unavailable`, not with the "absent" case that would
    // create a journal.
    EXPECT_EQ(day.Start(), JournalStatus::Unavailable);
    // Later operations keep refusing rather than trying to create or write the journal.
    EXPECT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::Unavailable);
    EXPECT_NE(day.journal.LastError().find("cannot open the journal"), std::string::npos);
    struct stat st {};
    // The directory is still in place: nothing was moved aside or replaced.
    ASSERT_EQ(stat(day.JournalPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Links and FIFOs are what a POSIX system can plant at the name.
#ifndef _WIN32
// A link (dangling, or to someone's file) or a FIFO at the journal's name: moved aside as it is,
// never opened or followed, and a new journal begins, with the reason in "temp_ctp.log" and the
// day log. Before, every record went nowhere and no day ever got its files, without a word.
TEST(SalesJournalFile, ALinkOrFifoAtTheJournalsNameIsSetAsideUnopenedAndANewJournalBegins) {
    enum class Plant { DanglingLink, LinkToAFile, Fifo };
    for (const Plant plant : {Plant::DanglingLink, Plant::LinkToAFile, Plant::Fifo}) {
        SCOPED_TRACE(static_cast<int>(plant));
        Day day;
        const std::string victim = day.dir.Path() + "/someone_elses.dat";
        WriteAll(victim, "not a journal, not ours");
        switch (plant) {
            case Plant::DanglingLink:
                // The link points at a name that does not exist, so following it would create a
                // file there.
                ASSERT_EQ(symlink((day.dir.Path() + "/gone").c_str(), day.JournalPath().c_str()),
                          0);
                break;
            case Plant::LinkToAFile:
                ASSERT_EQ(symlink(victim.c_str(), day.JournalPath().c_str()), 0);
                break;
            case Plant::Fifo:
                ASSERT_EQ(mkfifo(day.JournalPath().c_str(), 0600), 0);
                break;
        }
        std::vector<std::string> dayLog;
        day.journal.SetNoticeHook([&](const std::string& text) { dayLog.push_back(text); });

        // With a link or FIFO planted, `Start` must still succeed by setting the entry aside. A
        // FIFO that was opened could block here.
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        ASSERT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::Ok);
        struct stat st {};
        // `lstat` reports a link itself rather than its target, so a regular file here means the
        // planted entry is gone from the name.
        ASSERT_EQ(lstat(day.JournalPath().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadJournalFile(day.JournalPath()).dayDate, "20260115");
        EXPECT_TRUE(SealMatches(day.Work()));
        // The link's target is unchanged, so nothing was written through the link.
        EXPECT_EQ(ReadAll(victim), "not a journal, not ours");

        // The entry itself, under a name of its own beside the new journal.
        const std::string aside = day.Work() + "/temp_ctp_20260115_100000.NAOARQ";
        ASSERT_EQ(lstat(aside.c_str(), &st), 0);
        // The planted entry was moved as it is: a FIFO stays a FIFO and a link stays a link, and
        // neither is replaced by a copy.
        EXPECT_EQ(S_ISFIFO(st.st_mode), plant == Plant::Fifo);
        EXPECT_EQ(S_ISLNK(st.st_mode), plant != Plant::Fifo);
        if (plant == Plant::LinkToAFile) {
            // The moved link keeps its original target.
            EXPECT_EQ(std::filesystem::read_symlink(aside), victim);
        }

        // The text file in the root folder uses single-byte accented characters. The notice handed
        // to the hook below uses plain ASCII letters.
        EXPECT_EQ(ReadAll(day.dir.Path() + "/temp_ctp.log"),
                  "Jornada de vendas substitu\xED"
                  "da: temp_ctp.dat n\xE3o era um arquivo comum (link, FIFO ou dispositivo) e foi "
                  "movido para temp_ctp_20260115_100000.NAOARQ sem ser aberto; nova jornada "
                  "iniciada\n");
        EXPECT_EQ(dayLog, std::vector<std::string>{
                              "temp_ctp.dat nao era um arquivo comum (link, FIFO ou dispositivo); "
                              "movido para temp_ctp_20260115_100000.NAOARQ sem ser aberto, nova "
                              "jornada iniciada"});
    }
}
#endif

// Each case corrupts one header position. The next operation must refuse with `BadFile` and leave
// the file byte-identical.
TEST(SalesJournalFile, PositionsOutsideTheirRegionsAreRefusedAndNothingIsWritten) {
    const struct {
        size_t offset;
        uint32_t value;
    } cases[] = {
        {439, 100},           // log end inside the slots
        {443, 835},           // item position between two slots
        {443, 188834 + 188},  // past the last item slot
        {447, 189506 + 32},   // past the last payment slot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Day day;
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        std::string bytes = ReadAll(day.JournalPath());
        // Patches one little-endian position in place, without touching the seal.
        Put(bytes, c.offset, U32(c.value));
        WriteAll(day.JournalPath(), bytes);
        // The position check runs before any write, so the file compared below is exactly the
        // corrupted one.
        EXPECT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::BadFile);
        EXPECT_FALSE(day.journal.LastError().empty());
        EXPECT_EQ(ReadAll(day.JournalPath()), bytes);
    }
}

TEST(SalesJournalFile, AChangeFileThatIsNotOneOfOursIsDroppedUnapplied) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"foreign bytes", std::string(500, 'z')},
        {"our magic, nothing valid after it", "TVJCHG01" + std::string(200, '\0')},
        {"our magic, writes far past the end",
         "TVJCHG01" + std::string(8, '\xFF') + std::string(8, '\xFF') + std::string(300, '\x01')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        const std::string before = ReadAll(day.JournalPath());
        // A change file is planted beside the journal before a fresh instance opens it, which
        // makes the opening look like recovery after a crash.
        WriteAll(day.JournalPath() + ".redo", c.bytes);
        jobs::SalesJournal fresh(day.clock);
        ASSERT_EQ(
            fresh.SetPaths(day.dir.Path(), day.dir.Path() + "/printer", day.Work(), "temp_ctp.dat"),
            JournalStatus::Ok);
        // Byte-identical journal: nothing from the planted change was applied.
        EXPECT_EQ(ReadAll(day.JournalPath()), before);
        // The change file is removed whatever its content, so the next opening does not meet it
        // again.
        EXPECT_FALSE(std::ifstream(day.JournalPath() + ".redo").good());
        EXPECT_TRUE(fresh.SealValid());
    }
}

TEST(SalesJournalFile, TheSerialOfASavedJournalComesBack) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    jobs::JournalOwnerData owner;
    owner.serial = "ABCDEFGHIJ0123456789";
    ASSERT_EQ(day.journal.SetOwnerData(owner), JournalStatus::Ok);
    jobs::SalesJournal job(day.clock);
    std::string serial;
    // `SetJournalFile` opens an existing journal and hands back the serial stored at offsets
    // 8..27.
    ASSERT_EQ(job.SetJournalFile(day.JournalPath(), &serial), JournalStatus::Ok);
    EXPECT_EQ(serial, "ABCDEFGHIJ0123456789");
    EXPECT_EQ(std::string(job.Header().data() + 8, 20), "ABCDEFGHIJ0123456789");
}

TEST(SalesJournalFile, AnAppendLeavesZeroesBetweenTheSlotsAndTheLog) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    std::string event(36, '\0');
    Put(event, 0, U32(77));
    Put(event, 20, "LX20260115100000");
    ASSERT_EQ(day.journal.AppendLogRecord('T', event), JournalStatus::Ok);
    const auto j = ReadJournalFile(day.JournalPath());
    // One event adds 37 bytes: the tag byte plus the 36-byte record. These are written at the log
    // start, 190682, not at the old file end.
    ASSERT_EQ(j.bytes.size(), 190682u + 37u);
    // The 1352 bytes between the slots' end, 189330, and the log start were never written and read
    // as zeros.
    EXPECT_EQ(j.bytes.substr(189330, 190682 - 189330), std::string(190682 - 189330, '\0'));
    // 190682 + 37 = 190719: the header's log end follows the appended record.
    EXPECT_EQ(j.logEnd, 190719u);
    ASSERT_EQ(j.log.size(), 1u);
    EXPECT_EQ(j.log[0].tag, 'T');
    EXPECT_EQ(j.log[0].record, event);
    EXPECT_TRUE(SealMatches(day.Work()));
    // A record of the wrong size for its tag is refused.
    EXPECT_EQ(day.journal.AppendLogRecord('T', event + "x"), JournalStatus::WriteFailed);
    EXPECT_EQ(day.journal.AppendLogRecord('Q', event), JournalStatus::WriteFailed);
}

TEST(SalesJournalLog, TheWalkReturnsRecordsPassesUnknownBytesAndStopsWhereTheLogDoes) {
    const std::string event = std::string("T") + std::string(36, 'e');
    const struct {
        const char* name;
        std::string log;
        std::string tags;  // what the walk hands over, '?' for an unknown byte
        jobs::LogStep last;
    } cases[] = {
        {"no log at all", "", "", jobs::LogStep::End},
        {"one event", event, "T", jobs::LogStep::End},
        {"a stray byte", "Z" + event, "?T", jobs::LogStep::End},
        {"a zero byte ends it", event + std::string(1, '\0') + event, "T", jobs::LogStep::End},
        {"a record cut short", event + "T" + std::string(10, 'e'), "T", jobs::LogStep::Torn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        std::string bytes = ReadAll(day.JournalPath());
        // An empty log case leaves the new journal at 189330 bytes, shorter than the log start, so
        // the walk must end at once.
        if (!c.log.empty()) {
            // Pads to the log start and appends raw log bytes directly. This bypasses the journal,
            // so the header's log end is not updated.
            bytes.resize(190682, '\0');
            bytes += c.log;
        }
        WriteAll(day.JournalPath(), bytes);
        std::string tags;
        // Starts as `Record` so that a walk which never reports its last step fails the `End` and
        // `Torn` expectations.
        jobs::LogStep last = jobs::LogStep::Record;
        ASSERT_EQ(day.journal.WalkLog(
                      [&](const jobs::JournalLogEntry& e) {
                          // An entry with an empty record stands for one unknown byte passed over;
                          // a real record is never empty here.
                          tags += e.record.empty() ? '?' : e.tag;
                          return true;
                      },
                      &last),
                  JournalStatus::Ok);
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(last, c.last);
    }
}

TEST(SalesJournalLog, ARecordFoundByAWalkIsRewrittenInTheSameStep) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    for (const char* denomination : {"LX", "RZ", "CN"}) {
        std::string event(36, '\0');
        Put(event, 20, denomination);
        ASSERT_EQ(day.journal.AppendLogRecord('T', event), JournalStatus::Ok);
    }
    // The replacement has the same 36-byte size as the record it overwrites, so the log's layout
    // and end stay as they are.
    std::string replacement(36, '\0');
    Put(replacement, 16, U32(13));
    Put(replacement, 20, "RZ20260115235900");
    ASSERT_EQ(day.journal.Update([&](jobs::JournalView& view, jobs::JournalChange& change) {
        // The reader runs from the log start to the current end of the view, over the three events
        // just appended.
        jobs::JournalLogReader reader(view, 190682, static_cast<uint64_t>(view.Size()));
        jobs::JournalLogEntry entry;
        while (reader.Next(&entry) == jobs::LogStep::Record) {
            if (entry.tag == 'T' && entry.record.compare(20, 2, "RZ") == 0) {
                // `entry.offset` is the position of the tag byte, so +1 targets the record itself
                // and the 'T' tag stays.
                change.Put(entry.offset + 1, replacement);
                return true;
            }
        }
        return false;
    }),
              JournalStatus::Ok);
    const auto j = ReadJournalFile(day.JournalPath());
    ASSERT_EQ(j.log.size(), 3u);
    EXPECT_EQ(j.log[0].record.substr(20, 2), "LX");
    EXPECT_EQ(j.log[1].record, replacement);
    EXPECT_EQ(j.log[2].record.substr(20, 2), "CN");
    EXPECT_TRUE(SealMatches(day.Work()));
}

TEST(SalesJournalLog, TheTotalRegionsAreReadUpToTheFirstEntryOfAnotherTag) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    ASSERT_EQ(day.journal.Update([](jobs::JournalView&, jobs::JournalChange& change) {
        // Two 'E' entries of 1 + 27 bytes each, then an 'X' that ends the 'E' region for
        // `ReadTotals`.
        change.Put(189506, "E" + std::string(27, '1') + "E" + std::string(27, '2') + "X");
        change.Put(190094, "U" + std::string(27, '3'));
        return true;
    }),
              JournalStatus::Ok);
    // The first total reaches past the new journal's end; the gap reads as zero bytes.
    const std::string bytes = ReadAll(day.JournalPath());
    // 189506 + 28 = 189534: the file grew at least through the first 'E' entry, past the new
    // journal's 189330 bytes.
    EXPECT_GE(bytes.size(), 189534u);
    // The 176 bytes between the old end and 189506 were never written and read back as zeros.
    EXPECT_EQ(bytes.substr(189330, 189506 - 189330), std::string(189506 - 189330, '\0'));
    std::vector<std::string> e;
    std::vector<std::string> u;
    ASSERT_EQ(day.journal.ReadTotals('E', &e), JournalStatus::Ok);
    ASSERT_EQ(day.journal.ReadTotals('U', &u), JournalStatus::Ok);
    EXPECT_EQ(e, (std::vector<std::string>{std::string(27, '1'), std::string(27, '2')}));
    EXPECT_EQ(u, (std::vector<std::string>{std::string(27, '3')}));
}

// A document in the slots: COO 5, CCF or GNF, consumer data for COO `consumerCoo` in `mode`,
// pending consumer data for COO 6, two items and one payment.
void PutDocument(jobs::SalesJournal& journal, bool coupon, int32_t consumerCoo, int32_t mode) {
    ASSERT_EQ(journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
        std::string doc(190, '\0');
        // A coupon puts its number at offset 0. Any other document puts it at offset 4.
        Put(doc, coupon ? 0 : 4, U32(3));
        Put(doc, 8, U32(5));
        Put(doc, 12, "20260115");
        doc[54] = 'N';
        Put(doc, 64, "JOAO");
        Put(doc, 104, "12345678901234");
        // The current consumer data applies to the document only when this COO equals the
        // document's COO, 5.
        Put(doc, 119, U32(static_cast<uint32_t>(consumerCoo)));
        Put(doc, 123, U32(static_cast<uint32_t>(mode)));
        Put(doc, 127, "MARIA");
        Put(doc, 167, "00000000000191");
        // The pending consumer data is for COO 6 with mode 2. The commit promotes it to the
        // current data.
        Put(doc, 182, U32(6));
        Put(doc, 186, U32(2));
        change.Put(644, doc);
        std::string items;
        for (uint32_t n = 1; n <= 2; ++n) {
            std::string item(188, '\0');
            Put(item, 0, U32(n));
            Put(item, 18, "ITEM " + std::to_string(n));
            items += item;
        }
        change.Put(834, items);
        std::string payment(32, '\0');
        Put(payment, 0, "Dinheiro       ");
        change.Put(188834, payment);
        // The item position moves past the two items: 834 + 376 = 1210.
        change.PutU32(443, 834 + 2 * 188);
        // The payment position moves past the one payment: 188834 + 32 = 188866.
        change.PutU32(447, 188834 + 32);
        return true;
    }),
              JournalStatus::Ok);
}

// The document kind chooses the tags: a coupon logs M, A, A, L and any other document logs S, P,
// P, L. The consumer name and tax id are logged only when the consumer COO matches, the mode is
// not 1 and the document is a coupon.
TEST(SalesJournalCommit, TheDocumentItsItemsAndItsPaymentsMoveIntoTheLogInOneStep) {
    const struct {
        const char* name;
        bool coupon;
        int32_t consumerCoo;
        int32_t mode;
        std::string tags;
        std::string loggedName;
        std::string loggedTaxId;
    } cases[] = {
        {"coupon with its consumer", true, 5, 2, "MAAL", "JOAO", "12345678901234"},
        {"consumer of another COO", true, 4, 2, "MAAL", "", "00000000000000"},
        {"consumer cleared (mode 1)", true, 5, 1, "MAAL", "", "00000000000000"},
        {"coupon keeps mode 3", true, 5, 3, "MAAL", "JOAO", "12345678901234"},
        {"other document, mode 3", false, 5, 3, "SPPL", "", "00000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        PutDocument(day.journal, c.coupon, c.consumerCoo, c.mode);
        ASSERT_EQ(day.journal.CommitDocument(), JournalStatus::Ok);
        const auto j = ReadJournalFile(day.JournalPath());
        std::string tags;
        for (const auto& r : j.log) tags += r.tag;
        EXPECT_EQ(tags, c.tags);
        EXPECT_FALSE(j.torn);
        ASSERT_EQ(j.log.size(), 4u);
        EXPECT_EQ(journaltest::TextAt(j.log[0].record, 64, 40), c.loggedName);
        EXPECT_EQ(journaltest::TextAt(j.log[0].record, 104, 15), c.loggedTaxId);
        EXPECT_EQ(journaltest::TextAt(j.log[1].record, 18, 100), "ITEM 1");
        EXPECT_EQ(journaltest::TextAt(j.log[2].record, 18, 100), "ITEM 2");
        EXPECT_EQ(journaltest::TextAt(j.log[3].record, 0, 15), "Dinheiro       ");
        // Slots empty, positions back at their starts, the log end past the four records.
        EXPECT_TRUE(j.items.empty());
        EXPECT_TRUE(j.payments.empty());
        EXPECT_EQ(j.itemPosition, 834u);
        EXPECT_EQ(j.paymentPosition, 188834u);
        // 190682 + 191 (document plus tag) + 378 (two items) + 33 (payment) = 191284, which is
        // also the file's size.
        EXPECT_EQ(j.logEnd, 190682u + 191 + 2 * 189 + 33);
        EXPECT_EQ(j.logEnd, j.bytes.size());
        // The pending consumer data became the current one; the rest of the slot is clear.
        EXPECT_EQ(journaltest::U32At(j.document, 8), 0u);
        // The pending name "MARIA" and tax id moved to the current consumer fields at 64 and 104,
        // with COO 6 and mode 2 at 119 and 123.
        EXPECT_EQ(journaltest::TextAt(j.document, 64, 40), "MARIA");
        EXPECT_EQ(journaltest::TextAt(j.document, 104, 15), "00000000000191");
        EXPECT_EQ(journaltest::U32At(j.document, 119), 6u);
        EXPECT_EQ(journaltest::U32At(j.document, 123), 2u);
        // The pending name field at 127 is cleared after being promoted.
        EXPECT_EQ(journaltest::TextAt(j.document, 127, 40), "");
        EXPECT_TRUE(SealMatches(day.Work()));
    }
}

TEST(SalesJournalCommit, AnEmptySlotCommitsNothing) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    const std::string before = ReadAll(day.JournalPath());
    // With no document in the slot the commit succeeds, and the file stays byte-identical.
    ASSERT_EQ(day.journal.CommitDocument(), JournalStatus::Ok);
    EXPECT_EQ(ReadAll(day.JournalPath()), before);
}

}  // namespace
