// The journal's seal (SHA-1 of the journal combined with the mask) and its archives.

#include "jobs/journal_seal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <string>

#include "jobs/sales_journal.h"
#include "platform/clock.h"
#include "support/journal_file_reader.h"
#include "support/temp_dir.h"

namespace {

using jobs::JournalStatus;

// Opens in binary mode so the bytes come back exactly as stored; a missing file yields an empty
// string rather than an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // Truncates first, so a shorter string leaves no old tail behind; the temporary stream is
    // flushed and closed at the end of the statement, before the next line runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes each byte as two lower-case hex digits, high nibble first: 0xA9 becomes "a9". The result
// can then be compared with the hex strings from the journaltest helpers.
std::string Hex(const jobs::Sha1Digest& d) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Each Day has its own temporary directory, so tests cannot see each other's journals. The members
// are declared in this order so that clock is constructed before journal, which is built from it.
struct Day {
    testsupport::TempDir dir{"journal-seal"};
    platform::FakeClock clock;
    jobs::SalesJournal journal{clock};

    Day() {
        // The printer and work folders must exist before Start hands them to SetPaths.
        std::filesystem::create_directory(Printer());
        std::filesystem::create_directory(Work());
    }
    std::string Printer() const { return dir.Path() + "/printer"; }
    std::string Work() const { return dir.Path() + "/work"; }
    std::string JournalPath() const { return Work() + "/temp_ctp.dat"; }
    std::string SealPath() const { return Work() + "/temp_jornal_info.dat"; }
    // Takes any SalesJournal, so a second instance can open the same files as a separate process
    // would, with whatever mask that instance holds.
    JournalStatus Start(jobs::SalesJournal& j) {
        return j.SetPaths(dir.Path(), Printer(), Work(), "temp_ctp.dat");
    }
    JournalStatus Start() { return Start(journal); }
    std::string UnmaskedSeal(const jobs::JournalIntegrityMask& mask) const {
        return journaltest::UnmaskedSealHex(SealPath(), mask.data());
    }
    std::string JournalDigest() const { return journaltest::Sha1Hex(ReadAll(JournalPath())); }
    // The journal of the printer whose serial ends in 12345, on 2015-05-06.
    JournalStatus StartDated() {
        // Each step runs only if the one before it returned Ok, and the first failing status is
        // passed back as it is.
        if (JournalStatus s = Start(); s != JournalStatus::Ok) return s;
        jobs::JournalOwnerData owner;
        owner.serial = "BE091010100000012345";
        if (JournalStatus s = journal.SetOwnerData(owner); s != JournalStatus::Ok) return s;
        return journal.SetDayDate("20150506");
    }
};

TEST(JournalSha1, IsTheStandardDigestWhateverThePieces) {
    // The digest of "abc" is a fixed value, so this checks the single-buffer path against a known
    // answer.
    EXPECT_EQ(Hex(jobs::Sha1Of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    testsupport::TempDir dir("sha1");
    std::string big(200000, '\0');
    // 200000 bytes spans many 64-byte SHA-1 blocks, and the i / 251 term keeps the pattern from
    // repeating on a short period. The file digest is then checked against the helper's
    // independent hash of the same bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    WriteAll(dir.File("f"), big);
    jobs::Sha1Digest digest{};
    ASSERT_TRUE(jobs::Sha1OfFile(dir.File("f"), &digest));
    EXPECT_EQ(Hex(digest), journaltest::Sha1Hex(big));
    jobs::Sha1Digest untouched{};
    // Prefilling with 0xAB shows that a failed Sha1OfFile leaves the output as it was instead of
    // writing a partial digest.
    untouched.fill(0xAB);
    EXPECT_FALSE(jobs::Sha1OfFile(dir.File("missing"), &untouched));
    EXPECT_EQ(untouched[0], 0xAB);
}

TEST(JournalSeal, HoldsTheJournalsDigestUnderTheMaskThatIsSet) {
    jobs::JournalIntegrityMask ours{};
    // Bytes 0xC0, 0xC1, and so on, so this mask differs from the default one in every position.
    for (size_t i = 0; i < ours.size(); ++i) ours[i] = static_cast<uint8_t>(0xC0 + i);
    Day day;
    // The mask is set before Start, so every seal this journal writes is made under it.
    day.journal.SetIntegrityMask(ours);
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    ASSERT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::Ok);
    EXPECT_EQ(day.UnmaskedSeal(ours), day.JournalDigest());
    // The default mask must not also unmask to the digest, or the line above would prove nothing
    // about which mask was used.
    EXPECT_NE(day.UnmaskedSeal(jobs::DefaultJournalIntegrityMask()), day.JournalDigest());
    EXPECT_TRUE(day.journal.VerifySeal());
    // A process that holds the other mask sees a broken seal.
    jobs::SalesJournal other(day.clock);
    // other never had a mask set, so it checks the seal with the default mask and finds it broken.
    ASSERT_EQ(day.Start(other), JournalStatus::Ok);
    EXPECT_FALSE(other.SealValid());
    EXPECT_FALSE(other.VerifySeal());
}

TEST(JournalSeal, TheFillerChangesFromSealToSealAndTheDigestDoesNot) {
    jobs::Sha1Digest digest{};
    digest.fill(0x11);
    // Same digest, different third argument. The 20 bytes at offsets 150 to 169 must match while
    // the filler before and after them changes.
    const auto a = jobs::BuildSeal(digest, jobs::DefaultJournalIntegrityMask(), 1);
    const auto b = jobs::BuildSeal(digest, jobs::DefaultJournalIntegrityMask(), 2);
    EXPECT_TRUE(std::equal(a.begin() + 150, a.begin() + 170, b.begin() + 150));
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + 150, b.begin()));
    EXPECT_FALSE(std::equal(a.begin() + 170, a.end(), b.begin() + 170));
}

TEST(JournalSeal, ASealFileIsReadOnlyWhenItHasExactlyTheSizeOfOne) {
    testsupport::TempDir dir("seal-check");
    jobs::Sha1Digest digest{};
    digest.fill(0x5A);
    const auto seal = jobs::BuildSeal(digest, jobs::DefaultJournalIntegrityMask(), 9);
    const std::string good(reinterpret_cast<const char*>(seal.data()), seal.size());
    std::string differs = good;
    // Flips one bit inside the digest region, at offset 160, so the size is right but the content
    // is wrong.
    differs[160] ^= 1;
    const struct {
        const char* name;
        const char* content;  // nullptr: no file
        std::string bytes;
        jobs::SealCheck expected;
    } cases[] = {
        {"the seal", "", good, jobs::SealCheck::Matches},
        {"one digest bit off", "", differs, jobs::SealCheck::Differs},
        {"one byte short", "", good.substr(0, 255), jobs::SealCheck::Malformed},
        {"one byte long", "", good + "x", jobs::SealCheck::Malformed},
        {"no seal file", nullptr, "", jobs::SealCheck::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        // A nullptr content means no file is written, which gives the Missing case. An
        // empty-string content still writes c.bytes.
        if (c.content != nullptr) WriteAll(path, c.bytes);
        // 255 and 257 bytes are both Malformed, so only a file of exactly 256 bytes is compared at
        // all.
        EXPECT_EQ(jobs::CheckSeal(path, digest, jobs::DefaultJournalIntegrityMask()), c.expected);
    }
}

TEST(JournalSeal, AByteChangedByAnotherProgramBreaksItForTheRestOfTheJournal) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    ASSERT_EQ(day.journal.SetDayDate("20260115"), JournalStatus::Ok);
    ASSERT_TRUE(day.journal.SealValid());
    std::string bytes = ReadAll(day.JournalPath());
    // Changes one byte behind the journal object's back, so any seal it wrote earlier no longer
    // matches.
    bytes[1000] ^= 0x01;
    WriteAll(day.JournalPath(), bytes);

    // Recording goes on, but the seal is left as it was.
    const std::string seal = ReadAll(day.SealPath());
    // The write still succeeds and expectedCrz 13 reaches the file, yet the seal file keeps its
    // old bytes. A damaged journal is never given a fresh seal that would hide the change.
    ASSERT_EQ(day.journal.SetDayOpeningCrz(13), JournalStatus::Ok);
    EXPECT_FALSE(day.journal.SealValid());
    EXPECT_EQ(journaltest::ReadJournalFile(day.JournalPath()).expectedCrz, 13u);
    EXPECT_EQ(ReadAll(day.SealPath()), seal);
    EXPECT_FALSE(day.journal.VerifySeal());
    jobs::SalesJournal fresh(day.clock);
    ASSERT_EQ(day.Start(fresh), JournalStatus::Ok);
    EXPECT_FALSE(fresh.SealValid());
}

TEST(JournalSeal, AJournalWhoseSealWasDeletedIsStillRecordedButNotVerified) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    // Start has already written a seal; deleting it lets the test see how a new instance treats a
    // journal that has none.
    ASSERT_EQ(::unlink(day.SealPath().c_str()), 0);
    jobs::SalesJournal fresh(day.clock);
    ASSERT_EQ(day.Start(fresh), JournalStatus::Ok);
    EXPECT_FALSE(fresh.SealValid());
    ASSERT_EQ(fresh.SetDayDate("20260115"), JournalStatus::Ok);
    EXPECT_EQ(journaltest::ReadJournalFile(day.JournalPath()).dayDate, "20260115");
    EXPECT_FALSE(fresh.VerifySeal());
}

TEST(JournalArchiveName, DayMonthAndYearAreOneCharacterEach) {
    // Only this time is used for the undated name, giving the 20260115 in TVDAT_ERRO_20260115.ZIP.
    platform::LocalTime now{2026, 1, 15, 10, 0, 0, 0, 4};
    const struct {
        const char* serial;
        const char* date;
        const char* expected;
    } cases[] = {
        {"BE0910101000000012345", "20150506", "TVDAT1234565F.zip"},
        {"BE091010100000012345", "20101231", "TVDAT12345VCA.zip"},
        {"BE091010100000012345", "", "TVDAT_ERRO_20260115.ZIP"},
        {"BE0910101000000/../x", "20150506", ""},  // not a file name
        {"BE091010100000012345", "2015AB06", ""},
        {"BE091010100000012345", "20151306", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(jobs::JournalArchiveName(c.serial, c.date, now), c.expected);
    }
}

// Returns a marker string instead of failing, so a missing archive, a missing entry, or a short
// read shows up as a readable mismatch in EXPECT_EQ.
std::string ZipEntry(const std::string& zipPath, const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return "<no archive>";
    std::string out = "<no entry>";
    zip_stat_t st;
    if (zip_stat(archive, name.c_str(), 0, &st) == 0) {
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        // Sized from zip_stat before reading, and the read must return exactly st.size bytes, or
        // the whole entry is reported as unreadable.
        out.assign(st.size, '\0');
        if (file == nullptr ||
            zip_fread(file, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
            out = "<unreadable>";
        }
        if (file != nullptr) zip_fclose(file);
    }
    zip_close(archive);
    return out;
}

TEST(JournalArchive, TheJournalGoesOnlyOnceItsArchiveIsComplete) {
    Day day;
    ASSERT_EQ(day.StartDated(), JournalStatus::Ok);
    const std::string content = ReadAll(day.JournalPath());

    // The printer folder is gone: no archive, and the journal stays.
    ASSERT_EQ(::rmdir(day.Printer().c_str()), 0);
    EXPECT_EQ(day.journal.ArchiveJournal(), JournalStatus::ArchiveFailed);
    // A failed archive must leave the journal byte for byte as it was.
    EXPECT_EQ(ReadAll(day.JournalPath()), content);

    ASSERT_TRUE(std::filesystem::create_directory(day.Printer()));
    ASSERT_EQ(day.journal.ArchiveJournal(), JournalStatus::Ok);
    EXPECT_EQ(ZipEntry(day.Printer() + "/TVDAT1234565F.zip", "temp_ctp.dat"), content);
    EXPECT_FALSE(journaltest::ReadJournalFile(day.JournalPath()).present);
    // No .part file may be left once the archive is complete.
    EXPECT_FALSE(std::ifstream(day.Printer() + "/TVDAT1234565F.zip.part").good());

    // The next recording starts a new journal with a seal of its own.
    ASSERT_EQ(day.journal.SetDayDate("20150507"), JournalStatus::Ok);
    EXPECT_TRUE(day.journal.SealValid());
    EXPECT_EQ(day.UnmaskedSeal(jobs::DefaultJournalIntegrityMask()), day.JournalDigest());
}

TEST(JournalArchive, ASecondUndatedArchiveOfTheSameDayGetsASuffix) {
    Day day;
    std::string first;
    for (const char* expected : {"TVDAT_ERRO_20260115.ZIP", "TVDAT_ERRO_20260115_2.ZIP"}) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(day.Start(), JournalStatus::Ok);
        ASSERT_EQ(day.journal.SetDayOpeningCrz(first.empty() ? 1 : 2), JournalStatus::Ok);
        const std::string content = ReadAll(day.JournalPath());
        ASSERT_EQ(day.journal.ArchiveJournal(), JournalStatus::Ok);
        EXPECT_EQ(ZipEntry(day.Printer() + "/" + expected, "temp_ctp.dat"), content);
        if (first.empty()) first = content;
    }
    EXPECT_EQ(ZipEntry(day.Printer() + "/TVDAT_ERRO_20260115.ZIP", "temp_ctp.dat"), first);
}

TEST(JournalArchive, WithTheNoZipOptionTheJournalIsDeletedUnarchived) {
    Day day;
    ASSERT_EQ(day.Start(), JournalStatus::Ok);
    // With no zip, archiving still returns Ok and removes the journal, but no undated archive is
    // made.
    day.journal.SetNoZip(true);
    ASSERT_EQ(day.journal.ArchiveJournal(), JournalStatus::Ok);
    EXPECT_FALSE(journaltest::ReadJournalFile(day.JournalPath()).present);
    EXPECT_FALSE(std::ifstream(day.Printer() + "/TVDAT_ERRO_20260115.ZIP").good());
}

// A journal cut short (by anything but this library) has lost records past the cut: it is
// archived with the corrupt-journal line, a new journal begins, and nothing is ever written
// behind a gap in the old one. A cut through the header leaves no journal of this version: it
// is moved aside as such.
TEST(JournalArchive, AJournalShorterThanItsHeaderSaysIsArchivedAndANewOneBegun) {
    const struct {
        const char* name;
        // For example, -100 keeps all but the last 100 bytes, and 468 keeps the first 468.
        int64_t keep;       // bytes kept; negative: that many cut from the end
        const char* aside;  // where the cut journal ends up
    } cases[] = {
        {"last record cut by 100 bytes", -100, "printer/TVDAT1234565F.zip"},
        {"cut inside the log", 190682 + 20, "printer/TVDAT1234565F.zip"},
        {"cut inside the slots", 100000, "printer/TVDAT1234565F.zip"},
        {"one byte short of the slots", 189329, "printer/TVDAT1234565F.zip"},
        {"only the header", 468, "printer/TVDAT1234565F.zip"},
        {"cut through the header", 200, "work/temp_ctp.ERR"},
        {"empty", 0, "work/temp_ctp.ERR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        ASSERT_EQ(day.StartDated(), JournalStatus::Ok);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(day.journal.AppendLogRecord('T', std::string(36, 'a' + i)),
                      JournalStatus::Ok);
        }
        std::string cut = ReadAll(day.JournalPath());
        // A negative keep is added to the size; otherwise the file is truncated to exactly keep
        // bytes.
        cut.resize(c.keep < 0 ? cut.size() + c.keep : static_cast<size_t>(c.keep));
        WriteAll(day.JournalPath(), cut);

        jobs::SalesJournal next(day.clock);
        ASSERT_EQ(day.Start(next), JournalStatus::Ok);
        const std::string event(36, 'z');
        ASSERT_EQ(next.AppendLogRecord('T', event), JournalStatus::Ok);
        const auto j = journaltest::ReadJournalFile(day.JournalPath());
        // The new journal holds a single record, so the file is 37 bytes past 190682 and logEnd
        // falls exactly at its end, 190719.
        ASSERT_EQ(j.bytes.size(), 190682u + 37u);
        EXPECT_EQ(j.logEnd, 190719u);
        ASSERT_EQ(j.log.size(), 1u);
        EXPECT_EQ(j.log[0].record, event);
        EXPECT_EQ(j.bytes[326], '\0');  // no day date carried over
        EXPECT_TRUE(next.SealValid());
        const std::string aside = day.dir.Path() + "/" + c.aside;
        // Cuts that leave the header readable are archived under the dated name and logged. The
        // others are moved aside unchanged as work/temp_ctp.ERR.
        if (std::string(c.aside).find(".zip") != std::string::npos) {
            EXPECT_EQ(ZipEntry(aside, "temp_ctp.dat"), cut);
            EXPECT_NE(ReadAll(day.dir.Path() + "/temp_ctp.log")
                          .find("Arquivo COTEPE n\xE3o gerado. Arquivo de dados corrompido"),
                      std::string::npos);
        } else {
            EXPECT_EQ(ReadAll(aside), cut);
        }
    }
}

// The journal begun after a damaged one of the same day is archived beside it, not over it.
TEST(JournalArchive, TheNextArchiveOfADayWithADamagedJournalKeepsTheFirst) {
    Day day;
    std::string damaged;
    // In round 1, StartDated runs on the same journal, finds the cut file from round 0, archives
    // it, and begins a new journal.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(day.StartDated(), JournalStatus::Ok);
        ASSERT_EQ(day.journal.AppendLogRecord('T', std::string(36, 'a')), JournalStatus::Ok);
        if (round == 0) {
            damaged = ReadAll(day.JournalPath());
            // Dropping the last 10 bytes makes the file shorter than its header says.
            damaged.resize(damaged.size() - 10);
            WriteAll(day.JournalPath(), damaged);
        }
    }
    const std::string second = ReadAll(day.JournalPath());
    ASSERT_EQ(day.journal.ArchiveJournal(), JournalStatus::Ok);
    EXPECT_EQ(ZipEntry(day.Printer() + "/TVDAT1234565F.zip", "temp_ctp.dat"), damaged);
    // The dated name is already taken by the damaged journal, so the second archive gets the _2
    // suffix.
    EXPECT_EQ(ZipEntry(day.Printer() + "/TVDAT1234565F_2.zip", "temp_ctp.dat"), second);
}

}  // namespace
