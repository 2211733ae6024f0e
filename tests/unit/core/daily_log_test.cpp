/*
 * Tests DailyLog, which writes timestamped lines into a text file named after the day of the
 * month. Level-two lines wait in temp.txt until AppendTempLogToDayFile moves them or DeleteTempLog
 * drops them, and the files of other days are packed into deflated zip archives. The fixture
 * points the log at a fresh temporary folder and pins a fake clock at 10:20:30 on the 15th, so
 * file names and stamps are predictable; SetTime moves the clock between writes to cross days and
 * months. Archives are checked through the shell with Python's zipfile and, where installed,
 * unzip. A parameterised table and standalone tests check the row layout of FormatHexDump.
 */
#include "core/daily_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "support/rights.h"
#include "support/temp_dir.h"

namespace core {
namespace {

// The 61-character rule that frames the banner above, inside and below its text.
const std::string kRule(61, '=');

// The banner expected at the top of a day file that a direct line creates, with the date in the
// day/month/year form the log writes. Day files that already existed or were made from the buffer
// get none.
std::string BannerFor(const char* date) {
    return kRule + "\nLog Ativado - Biblioteca InterfaceTavro.dll ver 4.1.0\n" + kRule +
           "\nArquivo criado em " + date + " \n" + kRule + "\n";
}

// Runs a shell command and returns its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr) {
    // popen runs the command through the shell; -1 means the shell could not be started.
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    std::string out;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (output) *output = out;
    // A child ended by a signal yields -1 rather than a status, so callers comparing with 0 count
    // it as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DailyLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dir_ keeps a trailing '/' so the helpers can append bare file names; the first test
        // checks that Folder() reports the same form.
        dir_ = tmp_.Path() + "/";
        // SetTime changes only day, month, hour, minute and second, so every other field stays as
        // set here for the whole test.
        clock_.now = platform::LocalTime{2026, 1, 15, 10, 20, 30, 0, 4};
    }

    std::string Read(const std::string& name) const {
        std::string content;
        // "<missing>" lets EXPECT_EQ show a readable value instead of needing a separate existence
        // check.
        if (!platform::ReadWholeFile(dir_ + name, content)) return "<missing>";
        return content;
    }
    void Put(const std::string& name, const std::string& content) const {
        ASSERT_TRUE(platform::WriteFileAtomically(dir_ + name, content));
    }
    bool Exists(const std::string& name) const { return platform::PathExists(dir_ + name); }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename());
        // Sorted, so listings compare equal to literal vectors whatever order the directory
        // yields.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Month defaults to January, so most calls move only within the starting month; the year never
    // changes.
    void SetTime(int day, int hour, int minute, int second, int month = 1) {
        clock_.now.day = day;
        clock_.now.month = month;
        clock_.now.hour = hour;
        clock_.now.minute = minute;
        clock_.now.second = second;
    }

    // The entry's content as Python's zipfile reads it, after it checked every CRC and that the
    // entry is deflated; "<bad: ...>" otherwise.
    std::string ZipEntryViaPython(const std::string& zipName, const std::string& entry) const {
        // testzip returns the first entry whose CRC fails. Exiting 0 on a bad archive lets the
        // "<bad: ...>" text reach the comparison instead of collapsing into "<python failed>".
        const std::string script =
            "import sys,zipfile\n"
            "z=zipfile.ZipFile(sys.argv[1])\n"
            "bad=z.testzip()\n"
            "names=z.namelist()\n"
            "if bad is not None or names!=[sys.argv[2]] or "
            "z.getinfo(sys.argv[2]).compress_type!=zipfile.ZIP_DEFLATED:\n"
            "    print('<bad:',bad,names,'>',end=''); sys.exit(0)\n"
            "sys.stdout.buffer.write(z.read(sys.argv[2]))\n";
        // The script lives in the log folder and is removed right after the run, so later listings
        // of the folder do not see it.
        const std::string scriptPath = dir_ + "check_zip.py";
        if (!platform::WriteFileAtomically(scriptPath, script)) return "<no script>";
        std::string out;
        // Arguments are wrapped in single quotes; the temporary paths and entry names used here
        // contain none.
        int rc = RunCommand("python3 '" + scriptPath + "' '" + dir_ + zipName + "' '" + entry + "'",
                            &out);
        platform::RemoveFile(scriptPath);
        return rc == 0 ? out : "<python failed>";
    }

    // Member order matters: clock_ is built before scoped_ binds it and is destroyed after it, so
    // the scoped clock never refers to a dead object.
    testsupport::TempDir tmp_{"tavro_daylog"};
    std::string dir_;
    platform::FakeClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(DailyLogTest, FirstLineCreatesTheDayFileWithBanner) {
    DailyLog log;
    // Start is given the folder without the slash; Folder() still reports it with one.
    log.Start(dir_.substr(0, dir_.size() - 1));  // without the trailing '/'
    ASSERT_TRUE(log.IsOn());
    EXPECT_EQ(log.Folder(), dir_);
    // Start checks the folder and leaves nothing behind; the day file appears only with the first
    // line.
    EXPECT_TRUE(Listing().empty()) << "the start probe leaves no empty day file behind";

    log.WriteLine("primeira", 1);
    SetTime(15, 10, 20, 31);
    log.WriteLine("segunda", 1);
    // The banner is written only when the first line creates the file; the second line follows
    // without one.
    EXPECT_EQ(Read("tvlog_15.txt"),
              BannerFor("15/01/2026") + "10:20:30  primeira\n10:20:31  segunda\n");
}

TEST_F(DailyLogTest, LevelZeroAndOffTouchNoFile) {
    DailyLog off;
    // A log that was never started is off, and writing to it does nothing.
    off.WriteLine("x", 1);
    EXPECT_FALSE(off.IsOn());

    DailyLog log;
    log.Start(dir_);
    log.WriteLine("nada", 0);
    const uint8_t frame[3] = {1, 2, 3};
    // Level zero suppresses dumps as well as lines.
    log.WriteHexDump("LLO", frame, 3, 0);
    EXPECT_TRUE(Listing().empty());
}

// A silenced log writes nothing at either level, also while silences nest, and writes again once
// the last one ends.
TEST_F(DailyLogTest, SilenceWritesNothingUntilItEnds) {
    DailyLog log;
    log.Start(dir_);
    const uint8_t frame[3] = {1, 2, 3};
    {
        // Silence works by scope. When the inner one ends, the outer one still holds, so nothing
        // is written until both are gone.
        DailyLog::Silence outer(log);
        {
            DailyLog::Silence inner(log);
            log.WriteLine("inner", 1);
        }
        // Both level 1, the day file, and level 2, the temp.txt buffer, are checked while
        // silenced.
        for (uint8_t level : {uint8_t{1}, uint8_t{2}}) {
            EXPECT_FALSE(log.Writes(level));
            log.WriteLine("x", level);
            log.WriteHexDump("LLI", frame, 3, level);
        }
        EXPECT_TRUE(Listing().empty());
    }
    log.WriteLine("depois", 1);
    // Nothing from the silent period reached the file: the first line after it creates the day
    // file with its banner.
    EXPECT_EQ(Read("tvlog_15.txt"), BannerFor("15/01/2026") + "10:20:30  depois\n");
}

TEST_F(DailyLogTest, LevelTwoBuffersWithoutBannerUntilTheFrameDecides) {
    DailyLog log;
    log.Start(dir_);
    log.WriteLine("chamada 1", 2);
    // Buffered lines carry the same time stamp as day-file lines but no banner.
    EXPECT_EQ(Read("temp.txt"), "10:20:30  chamada 1\n");
    EXPECT_FALSE(Exists("tvlog_15.txt"));

    // DeleteTempLog discards the buffer without touching the day file.
    log.DeleteTempLog();  // the call succeeded
    EXPECT_FALSE(Exists("temp.txt"));

    log.WriteLine("chamada 2", 2);
    // Appending moves the buffer's bytes into the day file and removes temp.txt.
    log.AppendTempLogToDayFile();  // the call failed
    EXPECT_FALSE(Exists("temp.txt"));
    EXPECT_EQ(Read("tvlog_15.txt"), "10:20:30  chamada 2\n")
        << "a day file made from the buffer has no banner";

    log.WriteLine("chamada 3", 2);
    log.AppendTempLogToDayFile();
    // A later append goes onto the existing day file, after the earlier lines.
    EXPECT_EQ(Read("tvlog_15.txt"), "10:20:30  chamada 2\n10:20:30  chamada 3\n");
}

TEST_F(DailyLogTest, AppendingWithoutBufferCreatesNoDayFile) {
    DailyLog log;
    log.Start(dir_);
    // With nothing buffered, no empty day file is made, so the later direct line still creates one
    // with a banner.
    log.AppendTempLogToDayFile();
    EXPECT_FALSE(Exists("tvlog_15.txt"));
    log.WriteLine("depois", 1);
    EXPECT_EQ(Read("tvlog_15.txt"), BannerFor("15/01/2026") + "10:20:30  depois\n");
}

TEST_F(DailyLogTest, FolderNamedTempStillGetsTheBanner) {
    // A log folder whose name begins with "temp" still gets bannered day files.
    const std::string folder = dir_ + "temp_logs";
    ASSERT_TRUE(platform::MakeDirectories(folder));
    DailyLog log;
    log.Start(folder);
    log.WriteLine("linha", 1);
    EXPECT_EQ(Read("temp_logs/tvlog_15.txt"), BannerFor("15/01/2026") + "10:20:30  linha\n");
}

TEST_F(DailyLogTest, MissingFolderLeavesLoggingOff) {
    DailyLog log;
    // A folder that does not exist leaves the log off, and lines written meanwhile are dropped.
    log.Start(dir_ + "does/not/exist");
    EXPECT_FALSE(log.IsOn());
    log.WriteLine("perdida", 1);
    EXPECT_TRUE(Listing().empty());

    log.Start(dir_);
    EXPECT_TRUE(log.IsOn());
    // Start on a bad folder also turns off a log that was running.
    log.Start(dir_ + "gone");
    EXPECT_FALSE(log.IsOn()) << "a failing start turns an active log off";
}

TEST_F(DailyLogTest, ReadOnlyFolderLeavesLoggingOff) {
    // Permission bits do not stop writes by root or on Windows, so the check would prove nothing
    // there.
    if (!testsupport::AccessRightsBind())
        GTEST_SKIP() << "access rights do not bind root or Windows";
    const std::string folder = dir_ + "ro";
    ASSERT_TRUE(platform::MakeDirectories(folder));
    // 0555 removes write permission from the folder, so Start's check fails.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    DailyLog log;
    log.Start(folder);
    EXPECT_FALSE(log.IsOn());
    // Write permission is restored so the temporary folder can be deleted afterwards.
    chmod(folder.c_str(), 0755);
}

TEST_F(DailyLogTest, StartKeepsAnExistingDayFileUntouched) {
    Put("tvlog_15.txt", "antes\n");
    DailyLog log;
    log.Start(dir_);
    // Start neither rewrites nor archives the file of the current day.
    EXPECT_EQ(Read("tvlog_15.txt"), "antes\n");
    log.WriteLine("depois", 1);
    EXPECT_EQ(Read("tvlog_15.txt"), "antes\n10:20:30  depois\n")
        << "an existing file gets no second banner";
}

// The first line of a new day packs the previous day's text into its archive and removes the text.
TEST_F(DailyLogTest, FirstLineOfANewDayArchivesTheOldDay) {
    DailyLog log;
    log.Start(dir_);
    log.WriteLine("dia 15", 1);
    const std::string day15 = Read("tvlog_15.txt");

    SetTime(16, 0, 0, 1);
    log.WriteLine("dia 16", 1);

    EXPECT_EQ(Listing(), (std::vector<std::string>{"tvlog_15.zip", "tvlog_16.txt"}));
    EXPECT_EQ(Read("tvlog_16.txt"), BannerFor("16/01/2026") + "00:00:01  dia 16\n");
    // The archive holds exactly one deflated entry, named after the text file, with the same
    // bytes.
    EXPECT_EQ(ZipEntryViaPython("tvlog_15.zip", "tvlog_15.txt"), day15);
    // unzip gives a second check only where it is installed; expectations already checked still
    // count when the test is skipped.
    if (RunCommand("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_EQ(RunCommand("unzip -tq '" + dir_ + "tvlog_15.zip' >/dev/null 2>&1"), 0);
}

// Start packs every day file except today's and replaces an older archive of the same day;
// temp.txt and other files stay.
TEST_F(DailyLogTest, StartArchivesEveryOtherDayAndReplacesOlderArchives) {
    Put("tvlog_01.txt", "um\n");
    Put("tvlog_31.txt", "trinta e um\n");
    Put("tvlog_15.txt", "hoje\n");
    Put("tvlog_01.zip", "last month's archive");
    Put("temp.txt", "buffer\n");
    Put("notes.txt", "not a day file\n");
    DailyLog log;
    log.Start(dir_);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"notes.txt", "temp.txt", "tvlog_01.zip",
                                                   "tvlog_15.txt", "tvlog_31.zip"}));
    EXPECT_EQ(ZipEntryViaPython("tvlog_01.zip", "tvlog_01.txt"), "um\n");
    EXPECT_EQ(ZipEntryViaPython("tvlog_31.zip", "tvlog_31.txt"), "trinta e um\n");
    EXPECT_EQ(Read("tvlog_15.txt"), "hoje\n");
}

TEST_F(DailyLogTest, NoZipKeepsTextsAndTheSameDayNextMonthAppends) {
    DailyLog log;
    // SetNoZip is set before Start, so no archive is made.
    log.SetNoZip(true);
    log.Start(dir_);
    log.WriteLine("janeiro", 1);
    SetTime(16, 9, 0, 0);
    log.WriteLine("dia 16", 1);
    // February 15 maps to the same tvlog_15.txt, so its line is appended below January's with no
    // new banner.
    SetTime(15, 9, 0, 0, 2);
    log.WriteLine("fevereiro", 1);

    EXPECT_EQ(Listing(), (std::vector<std::string>{"tvlog_15.txt", "tvlog_16.txt"}));
    EXPECT_EQ(Read("tvlog_15.txt"),
              BannerFor("15/01/2026") + "10:20:30  janeiro\n09:00:00  fevereiro\n");
}

// Neither the old archive nor the text is lost when the new archive cannot be written, and the log
// stays on.
TEST_F(DailyLogTest, FailedArchiveKeepsTheTextAndTheOldArchive) {
    Put("tvlog_10.txt", "dia 10\n");
    Put("tvlog_10.zip", "older archive");
    // The work name of the new archive is taken by a folder, so the archive cannot be written.
    ASSERT_TRUE(platform::MakeDirectories(dir_ + "tvlog_10.zip.part"));
    DailyLog log;
    log.Start(dir_);
    EXPECT_EQ(Read("tvlog_10.txt"), "dia 10\n");
    EXPECT_EQ(Read("tvlog_10.zip"), "older archive");
    EXPECT_TRUE(log.IsOn());
}

TEST_F(DailyLogTest, UnrenamableArchiveKeepsTheText) {
    Put("tvlog_10.txt", "dia 10\n");
    // A non-empty folder sits at the final archive name, so the work file cannot be renamed onto
    // it; the text stays and the work file is removed.
    ASSERT_TRUE(platform::MakeDirectories(dir_ + "tvlog_10.zip/x"));
    DailyLog log;
    log.Start(dir_);
    EXPECT_EQ(Read("tvlog_10.txt"), "dia 10\n");
    EXPECT_FALSE(Exists("tvlog_10.zip.part"));
}

TEST_F(DailyLogTest, LeftoverBufferGoesToTheDayFileUnderAMarkerLine) {
    Put("tvlog_15.txt", "antes\n");
    Put("temp.txt", "09:59:58  HLI TAVRO_Chamada_Interrompida\n09:59:59  LLO\n");
    DailyLog log;
    log.Start(dir_);
    // The leftover buffer goes below a marker line stamped with the current time, while the
    // buffered lines keep their own stamps; temp.txt is then removed.
    log.RecoverLeftoverTempLog();
    EXPECT_FALSE(Exists("temp.txt"));
    EXPECT_EQ(Read("tvlog_15.txt"),
              "antes\n10:20:30  Linhas de temp.txt deixadas por uma execucao interrompida:\n"
              "09:59:58  HLI TAVRO_Chamada_Interrompida\n09:59:59  LLO\n");

    // Without a day file yet, the marker line brings the banner; an empty buffer is only removed.
    platform::RemoveFile(dir_ + "tvlog_15.txt");
    Put("temp.txt", "x\n");
    log.RecoverLeftoverTempLog();
    EXPECT_EQ(Read("tvlog_15.txt"),
              BannerFor("15/01/2026") +
                  "10:20:30  Linhas de temp.txt deixadas por uma execucao interrompida:\nx\n");
    platform::RemoveFile(dir_ + "tvlog_15.txt");
    // An empty leftover buffer is deleted without creating a day file.
    Put("temp.txt", "");
    log.RecoverLeftoverTempLog();
    EXPECT_TRUE(Listing().empty());

    DailyLog off;
    Put("temp.txt", "kept\n");
    // A log that was never started leaves a leftover buffer in place.
    off.RecoverLeftoverTempLog();
    EXPECT_EQ(Read("temp.txt"), "kept\n") << "a log that is off touches nothing";
}

// A link planted at a name the log appends to or reads back: the log never writes through it nor
// copies what it points to, and a dangling one makes no file at its target.
TEST_F(DailyLogTest, LinksAtTheLogsNamesAreNeverFollowed) {
    // The link targets live outside the log folder, so anything the log writes or copies through a
    // link would show up there.
    testsupport::TempDir other{"tavro_daylog_other"};
    const std::string secret = other.File("secret.txt");
    const std::string target = other.File("target.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(secret, "private\n"));
    ASSERT_TRUE(platform::WriteFileAtomically(target, "theirs\n"));
    struct Case {
        const char* name;  // the link's name in the log folder
        std::string pointsTo;
        int level;     // the level of the line written
        bool recover;  // the leftover buffer's recovery runs first
    };
    // The links sit at today's day file, at the buffer pointing to an existing file or to a path
    // that does not exist, at the buffer with recovery run first, and at another day's file that
    // Start would otherwise pack.
    const Case cases[] = {
        {"tvlog_15.txt", target, 1, false},
        {"temp.txt", target, 2, false},
        {"temp.txt", other.File("made.txt"), 2, false},
        {"temp.txt", secret, 1, true},
        {"tvlog_14.txt", secret, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.pointsTo);
        // The same folder is reused, so each case first clears what the previous case left.
        for (const std::string& name : Listing()) platform::RemoveFile(dir_ + name);
        ASSERT_EQ(symlink(c.pointsTo.c_str(), (dir_ + c.name).c_str()), 0);
        DailyLog log;
        log.Start(dir_);
        if (c.recover) log.RecoverLeftoverTempLog();
        log.WriteLine("linha", static_cast<uint8_t>(c.level));
        log.AppendTempLogToDayFile();
        std::string content;
        EXPECT_TRUE(platform::ReadWholeFile(target, content) && content == "theirs\n");
        EXPECT_TRUE(platform::ReadWholeFile(secret, content) && content == "private\n");
        EXPECT_FALSE(platform::PathExists(other.File("made.txt")));
        EXPECT_EQ(Read("tvlog_15.txt").find("private"), std::string::npos);
        // If the link at tvlog_15.txt is still there, Read follows it and finds "theirs", so that
        // check runs only when the log put a real file in its place.
        if (!std::filesystem::is_symlink(dir_ + "tvlog_15.txt")) {
            EXPECT_EQ(Read("tvlog_15.txt").find("theirs"), std::string::npos);
        }
        if (c.recover) {
            EXPECT_FALSE(std::filesystem::is_symlink(dir_ + c.name)) << "the planted link goes";
        }
        EXPECT_FALSE(Exists("tvlog_14.zip")) << "a link is not a day file to pack";
    }
}

// Start removes only leftover work files of a rotation: tvlog_DD.zip.part with DD from 01 to 31,
// or that name followed by a dot and six letters or digits. The kept names are near misses such as
// day 00 or 32, a one-digit day, suffixes of three or seven characters, a hyphen, an uppercase
// prefix or another prefix.
TEST_F(DailyLogTest, RotationRemovesOnlyThePartialArchivesOfAKilledRotation) {
    const std::vector<std::string> partial = {
        "tvlog_03.zip.part",         // our own work name
        "tvlog_03.zip.part.rk6xkn",  // the ZIP library's temporary file behind it
        "tvlog_31.zip.part.AB12cd",
        "tvlog_15.zip.part",  // today's name too: no rotation of this process is running
    };
    const std::vector<std::string> kept = {
        "tvlog_32.zip.part",        "tvlog_00.zip.part",     "tvlog_3.zip.part",
        "tvlog_03.zip.partial",     "tvlog_03.zip.part.abc", "tvlog_03.zip.part.abcdefg",
        "tvlog_03.zip.part.ab-def", "tvlog_03.zip.part.",    "TVLOG_03.zip.part",
        "backup.zip.part",          "xtvlog_03.zip.part",
    };
    for (const std::string& name : partial) Put(name, "partial");
    for (const std::string& name : kept) Put(name, "user");
    // A text for the same day is present, so the rotation itself runs and produces a valid
    // archive.
    Put("tvlog_03.txt", "dia 3\n");
    DailyLog log;
    log.Start(dir_);
    for (const std::string& name : partial) EXPECT_FALSE(Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(Read(name), "user") << name;
    EXPECT_EQ(ZipEntryViaPython("tvlog_03.zip", "tvlog_03.txt"), "dia 3\n");
    EXPECT_FALSE(Exists("tvlog_03.txt"));
}

// ---- hexadecimal dumps

std::vector<uint8_t> Bytes(int n, uint8_t first = 0x41) {
    // n consecutive byte values starting at first, 'A' by default.
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
    return v;
}

// Each byte as two uppercase hex digits and a space, three characters per cell.
std::string Cells(int n, uint8_t first = 0x41) {
    std::string s;
    char cell[8];
    for (int i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, "%02X ",
                      static_cast<unsigned>(static_cast<uint8_t>(first + i)));
        s += cell;
    }
    return s;
}

std::string Ascii(int n, uint8_t first = 0x41) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(first + i);
    return s;
}

// Spaces for missing cells, so the ASCII column lines up on a short row.
std::string Fill(int cells) { return std::string(static_cast<size_t>(cells) * 3, ' '); }

// name becomes the test's name suffix; native picks the frame kind passed to FormatHexDump.
struct DumpCase {
    const char* name;
    const char* title;
    int length;
    bool native;
    std::string expected;
};

class HexDumpTable : public ::testing::TestWithParam<DumpCase> {};

TEST_P(HexDumpTable, FormatsRows) {
    const DumpCase& c = GetParam();
    const std::vector<uint8_t> data = Bytes(c.length);
    EXPECT_EQ(DailyLog::FormatHexDump(c.title, data.data(), c.length, c.native), c.expected);
}

// Rows start with a tab and a three-digit decimal offset, so the second row is "016". For received
// ("LLI") frames of nine bytes or more, the ASCII column begins with '.'. A native frame also
// shows a 02 cell and so fits only 15 data bytes in its first row: with 20 bytes that row ends at
// 0x4F and the next starts at 0x50 with 5 bytes. A non-native frame reserves that slot only in the
// padding.
INSTANTIATE_TEST_SUITE_P(
    Dumps, HexDumpTable,
    ::testing::Values(DumpCase{"Sixteen", "LLO", 16, true, "\t000: " + Cells(16) + " " + Ascii(16)},
                      DumpCase{"Seventeen", "LLO", 17, true,
                               "\t000: " + Cells(16) + " " + Ascii(16) +
                                   "\n\t016: " + Cells(1, 0x51) + Fill(15) + " " + Ascii(1, 0x51)},
                      DumpCase{"ThirtyTwo", "LLO", 32, true,
                               "\t000: " + Cells(16) + " " + Ascii(16) +
                                   "\n\t016: " + Cells(16, 0x51) + " " + Ascii(16, 0x51)},
                      DumpCase{"Empty", "LLO", 0, true, "\t000: " + Fill(16) + " "},
                      // A received native frame shows the leading byte it no longer holds.
                      DumpCase{"NativeReceivedNine", "LLI", 9, true,
                               "\t000: 02 " + Cells(9) + Fill(5) + " ." + Ascii(9)},
                      DumpCase{"DkrReceivedNine", "LLI", 9, false,
                               "\t000: " + Cells(9) + Fill(6) + " ." + Ascii(9)},
                      DumpCase{"ReceivedEightHasNoLeadByte", "LLI", 8, true,
                               "\t000: " + Cells(8) + Fill(8) + " " + Ascii(8)},
                      DumpCase{"NativeReceivedTwenty", "LLI", 20, true,
                               "\t000: 02 " + Cells(15) + " ." + Ascii(15) +
                                   "\n\t016: " + Cells(5, 0x50) + Fill(10) + " " + Ascii(5, 0x50)},
                      DumpCase{"DkrReceivedTwenty", "LLI", 20, false,
                               "\t000: " + Cells(16) + " ." + Ascii(16) +
                                   "\n\t016: " + Cells(4, 0x51) + Fill(11) + " " + Ascii(4, 0x51)}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(HexDump, NonPrintableBytesShowAsDots) {
    // Control bytes, DEL and bytes above 0x7F all show as '.'.
    const uint8_t data[4] = {0x00, 0x1F, 0x7F, 0xE7};
    EXPECT_EQ(DailyLog::FormatHexDump("LLO", data, 4, true),
              "\t000: 00 1F 7F E7 " + Fill(12) + " ....");
}

// Dumps past kMaxDumpBytes stop and end with a count of the omitted bytes, here 5.
TEST(HexDump, OversizedDumpIsCutWithACount) {
    const int length = DailyLog::kMaxDumpBytes + 5;
    std::vector<uint8_t> data(static_cast<size_t>(length), 0x30);
    const std::string text = DailyLog::FormatHexDump("LLO", data.data(), length, true);
    // The size cap on the whole text keeps an oversized dump bounded.
    EXPECT_LT(text.size(), 921600u);
    const std::string tail = "\n\t... 5 bytes omitidos";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The last shown row is offset 131056 (8191 rows of 16 after the first).
    EXPECT_NE(text.find("\n\t131056: "), std::string::npos);
}

// A dump is one stamped log line: the title, then its rows after a newline. Level 2 sends it to
// temp.txt, and the leading 0x02 byte shows as '.'.
TEST_F(DailyLogTest, DumpIsOneStampedLine) {
    DailyLog log;
    log.Start(dir_);
    const uint8_t frame[2] = {0x02, 0x41};
    log.WriteHexDump("LLO", frame, 2, 2);
    EXPECT_EQ(Read("temp.txt"), "10:20:30  LLO\n\t000: 02 41 " + Fill(14) + " .A\n");
}

}  // namespace
}  // namespace core
