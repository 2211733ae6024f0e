// The Win32 platform layer on a real Windows API (Wine in CI): paths, files, folders, the
// registry key and the module services.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "platform/clock.h"
#include "platform/durable_files.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/serial_port.h"
#include "platform/staged_file.h"
#include "platform/usb_device.h"

namespace {

using platform::File;

// A fresh folder of our own below the system's temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder() {
        char base[MAX_PATH + 1] = {};
        GetTempPathA(sizeof base, base);
        path_ = std::string(base) + "tavro-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const std::string& name : platform::FolderEntries(path_)) {
            DeleteFileA((path_ + "\\" + name).c_str());
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string Contents(const std::string& path) {
    std::string content;
    EXPECT_TRUE(platform::ReadWholeFile(path, content)) << path;
    return content;
}

TEST(Win32Paths, AbsoluteByTheDriveLetterRules) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\x.txt", true}, {"c:x.txt", true}, {"ab\\x.txt", true}, {"\\\\srv\\share", true},
        {"\\x.txt", false},  {"x.txt", false},  {"1:\\x", false},    {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(Win32Paths, JoinAndSplit) {
    EXPECT_EQ(platform::JoinPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(platform::JoinPath("C:\\a\\", "\\b"), "C:\\a\\b");
    EXPECT_EQ(platform::WithTrailingSeparator("C:\\a"), "C:\\a\\");
    EXPECT_EQ(platform::ParentFolder("C:\\a\\b.txt"), "C:\\a");
    EXPECT_EQ(platform::ParentFolder("C:\\b.txt"), "C:\\");
    EXPECT_EQ(platform::ParentFolder("b.txt"), "");
    EXPECT_EQ(platform::FileName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(platform::FileName("C:b.txt"), "b.txt");
}

TEST(Win32Paths, DataFilesFallbacksAreTheWindowsFolders) {
    const auto fallbacks = platform::DataFilesFallbacks("", "D:\\Pos");
    ASSERT_EQ(fallbacks.size(), 3u);
    EXPECT_EQ(fallbacks[0], "C:\\Tavro\\InterfaceTavro\\DataFiles\\");
    EXPECT_EQ(fallbacks[1], "D:\\Pos\\Tavro\\InterfaceTavro\\DataFiles\\");
    EXPECT_EQ(fallbacks[2], "\\");
}

TEST(Win32DataFolders, DataFileNamesFollowTheDriveLetterRules) {
    struct Case {
        const char* name;
        int mode;
        const char* path;
    } cases[] = {
        {"C:\\x.txt", 0, "C:\\x.txt"},
        {"ab\\x.txt", 0, "ab\\x.txt"},  // a letter with '\' third counts as a full path
        {"x.txt", 0, "D:\\Base\\x.txt"},
        {"x.txt", 1, "./x.txt"},
        {"\\x.txt", 0, "D:\\Base\\\\x.txt"},  // a leading '\' counts as relative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::MakeDataFilePath("D:\\Base", c.name, c.mode), c.path) << c.name;
    }
}

TEST(Win32DataFolders, CreatePathMakesEveryMissingFolderOfABackslashPath) {
    TempFolder dir;
    EXPECT_EQ(core::iCreatePath(dir / "A\\B\\"), 0);
    EXPECT_TRUE(platform::IsDirectory(dir / "A\\B"));
    EXPECT_EQ(core::iCreatePath(dir / "A\\B\\"), 0);  // existing and writable
    RemoveDirectoryA((dir / "A\\B").c_str());
    RemoveDirectoryA((dir / "A").c_str());
}

TEST(Win32Files, BytesAreStoredAsWrittenWhateverTheLineEnds) {
    TempFolder dir;
    const std::string bytes("a\r\nb\nc\x1a\r\x00z", 10);
    {
        File f = File::Open(dir / "bin.txt", File::Mode::Write);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.Write(bytes));
        ASSERT_TRUE(f.Sync());
        ASSERT_TRUE(f.Close());
    }
    EXPECT_EQ(Contents(dir / "bin.txt"), bytes);
    EXPECT_EQ(platform::FileSize(dir / "bin.txt"), 10);
}

TEST(Win32Files, ModesAppendCreateExclusivelyAndKeepThePositionOnPositionedAccess) {
    TempFolder dir;
    const std::string path = dir / "f.dat";
    {
        File f = File::Open(path, File::Mode::CreateExclusive);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.Write("0123456789"));
    }
    File again = File::Open(path, File::Mode::CreateExclusive);
    EXPECT_FALSE(again);
    EXPECT_EQ(again.Error(), EEXIST);
    {
        File f = File::Open(path, File::Mode::Append);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.Write("AB"));
    }
    EXPECT_EQ(Contents(path), "0123456789AB");

    File f = File::Open(path, File::Mode::Read);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.Seek(2));
    char four[4] = {};
    ASSERT_TRUE(f.ReadAt(8, four, 4));
    EXPECT_EQ(std::string(four, 4), "89AB");
    EXPECT_EQ(f.Tell(), 2);
    EXPECT_FALSE(f.ReadAt(10, four, 4));  // past the end
    EXPECT_EQ(f.Size(), 12);

    File missing = File::Open(dir / "none", File::Mode::Read);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Error(), ENOENT);
}

TEST(Win32Files, AtomicWriteReplacesAndRenameReplacesTheTarget) {
    TempFolder dir;
    const std::string path = dir / "cfg.xml";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old"));
    ASSERT_TRUE(platform::WriteFileAtomically(path, "new\r\n"));
    EXPECT_EQ(Contents(path), "new\r\n");
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "other", "other"));
    ASSERT_TRUE(platform::RenameFile(dir / "other", path));
    EXPECT_EQ(Contents(path), "other");
    // Nothing of ours is left beside the target.
    EXPECT_EQ(platform::FolderEntries(dir.path()).size(), 1u);
}

TEST(Win32DurableFiles, PublishingAndMovingNeverReplaceAndTheStampMovesWithAWrite) {
    TempFolder dir;
    const std::string path = dir / "journal.dat";
    ASSERT_EQ(platform::PublishNewFile(path, "first"), 0);
    EXPECT_EQ(platform::PublishNewFile(path, "second"), EEXIST);
    EXPECT_EQ(Contents(path), "first");

    const platform::FileStamp before = platform::StampOf(path);
    ASSERT_TRUE(before.exists);
    EXPECT_EQ(before.size, 5);
    ASSERT_EQ(platform::ReplaceFileDurably(path, "replaced"), 0);
    EXPECT_EQ(Contents(path), "replaced");
    EXPECT_NE(platform::StampOf(path), before);

    ASSERT_TRUE(platform::WriteFileAtomically(dir / "other", "other"));
    EXPECT_EQ(platform::MoveFileNoReplace(dir / "other", path), EEXIST);
    EXPECT_EQ(Contents(path), "replaced");
    ASSERT_EQ(platform::MoveFileNoReplace(dir / "other", dir / "moved"), 0);
    EXPECT_EQ(Contents(dir / "moved"), "other");
    EXPECT_FALSE(platform::StampOf(dir / "other").exists);
    // Nothing of ours is left beside the files.
    EXPECT_EQ(platform::FolderEntries(dir.path()).size(), 2u);
}

TEST(Win32DurableFiles, TheLockIsHeldUntilReleased) {
    TempFolder dir;
    const std::string path = dir / "journal.lck";
    platform::FileLock lock = platform::FileLock::Acquire(path);
    ASSERT_TRUE(lock.Held()) << lock.Error();
    // Another handle's attempt without waiting finds the whole file locked.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    EXPECT_FALSE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                            MAXDWORD, &whole));
    // The file's content stays writable through a handle of the holder's own (the sales journal
    // keeps its change record there).
    platform::File record = platform::File::Open(path, platform::File::Mode::Update);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record.WriteAt(0, "record"));
    record.Close();
    lock.Release();
    EXPECT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                           MAXDWORD, &whole));
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(other);
}

TEST(Win32StagedFiles, UniqueNamesBesideTheTargetAndTheTargetReplacedOnlyWhenComplete) {
    TempFolder dir;
    const std::string target = dir / "day.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(target, "old"));

    platform::StagedFile first(target);
    platform::StagedFile second(target);
    ASSERT_TRUE(first.Begin());
    ASSERT_TRUE(second.Begin());
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    for (const std::string& path : {first.TemporaryPath(), second.TemporaryPath()}) {
        EXPECT_EQ(platform::ParentFolder(path), dir.path());
        const std::string name = platform::FileName(path);
        EXPECT_TRUE(platform::IsTemporaryNameOf(target, name)) << name;
        EXPECT_EQ(name.rfind("day.txt.part~" + std::to_string(GetCurrentProcessId()) + "-", 0), 0u)
            << name;
    }

    // A write that fails leaves the target as it was and nothing beside it.
    ASSERT_TRUE(first.Write("half"));
    {
        platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
        platform::StagedFile failing(target);
        ASSERT_TRUE(failing.Begin());
        EXPECT_FALSE(failing.Write("new"));
        EXPECT_FALSE(failing.Commit());
    }
    first.Abandon();
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(platform::TemporaryFilesOf(target), std::vector<std::string>{second.TemporaryPath()});

    // A complete one replaces it, bytes as written.
    ASSERT_TRUE(second.Write("new\r\n\x1a"));
    ASSERT_TRUE(second.Commit());
    EXPECT_EQ(Contents(target), "new\r\n\x1a");
    EXPECT_TRUE(platform::TemporaryFilesOf(target).empty());
}

// The number of a process that has ended while we hold its handle, so that the number stays
// taken by it.
DWORD EndedProcess(HANDLE& handle) {
    char self[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --gtest_filter=NoSuchTest";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return 0;
    }
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, 60000);
    handle = info.hProcess;
    return info.dwProcessId;
}

TEST(Win32StagedFiles, TheNextWriteRemovesWhatEndedProcessesLeftAndKeepsTheRest) {
    TempFolder dir;
    const std::string target = dir / "t.bin";
    HANDLE ended = nullptr;
    const DWORD endedId = EndedProcess(ended);
    ASSERT_NE(endedId, 0u);
    struct Case {
        std::string name;
        bool stays;
    } cases[] = {
        {"t.bin.part~" + std::to_string(endedId) + "-abcDEF", false},  // ended, number held
        {"t.bin.part~999999996-abcDEF", false},                        // no such process
        {"t.bin.part~" + std::to_string(GetCurrentProcessId()) + "-abcDEF", true},  // living
        {"t.bin.part~999999996-abcDE", true},   // not our pattern
        {"t.bin.tmp~999999996-abcDEF", true},   // not our pattern
        {"u.bin.part~999999996-abcDEF", true},  // another target's
    };
    for (const Case& c : cases) ASSERT_TRUE(platform::WriteFileAtomically(dir / c.name, "x"));
    ASSERT_TRUE(platform::WriteFileAtomically(target, "data"));
    CloseHandle(ended);
    for (const Case& c : cases) EXPECT_EQ(platform::PathExists(dir / c.name), c.stays) << c.name;
    EXPECT_EQ(Contents(target), "data");
}

TEST(Win32StagedFiles, AWriteNeverGoesThroughALinkAtTheName) {
    TempFolder dir;
    const std::string victim = dir / "victim";
    const std::string link = dir / "link";
    ASSERT_TRUE(platform::WriteFileAtomically(victim, "kept"));
    // Wine answers success without making the link: only a real one is tested.
    const DWORD attributes = CreateSymbolicLinkA(link.c_str(), "victim", 0)
                                 ? GetFileAttributesA(link.c_str())
                                 : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        GTEST_SKIP() << "no symbolic links here";
    }
    for (File::Mode mode : {File::Mode::Write, File::Mode::CreateExclusive}) {
        File f = File::Open(link, mode);
        EXPECT_FALSE(f);
        EXPECT_NE(f.Error(), 0);
    }
    // The staged file replaces the link itself, never what it points to.
    ASSERT_TRUE(platform::WriteFileAtomically(link, "new"));
    EXPECT_EQ(Contents(victim), "kept");
    EXPECT_EQ(Contents(link), "new");
}

TEST(Win32Folders, MakeDirectoryReportsTheErrnoTheCallersExpect) {
    TempFolder dir;
    EXPECT_EQ(platform::MakeDirectory(dir / "a"), 0);
    EXPECT_EQ(platform::MakeDirectory(dir / "a"), EEXIST);
    EXPECT_EQ(platform::MakeDirectory(dir / "x\\y"), ENOENT);
    EXPECT_TRUE(platform::MakeDirectories(dir / "b\\c\\d\\"));
    EXPECT_TRUE(platform::IsDirectory(dir / "b\\c\\d"));
    EXPECT_TRUE(platform::CanCreateFileIn(dir / "b\\c\\d"));
    EXPECT_TRUE(platform::FolderEntries(dir / "b\\c\\d").empty());
    RemoveDirectoryA((dir / "b\\c\\d").c_str());
    RemoveDirectoryA((dir / "b\\c").c_str());
    RemoveDirectoryA((dir / "b").c_str());
    RemoveDirectoryA((dir / "a").c_str());
}

TEST(Win32Registry, TextsAndNumbersGoToTheKeyAndComeBack) {
    const std::string keyText =
        "HKCU\\Software\\TAVRO-test-" + std::to_string(GetCurrentProcessId());
    platform::RegistryKey key(keyText);
    platform::RegistryValue value;
    EXPECT_FALSE(key.Read("Path", value));
    ASSERT_TRUE(key.WriteText("Path", "C:\\Dados\\\xE7"));
    ASSERT_TRUE(key.WriteNumber("Log", -2));
    platform::RegistryBatch batch(key);
    batch.SetNumber("Porta", 3);
    batch.SetNumber("porta", 4);  // the same name in another case
    ASSERT_TRUE(batch.Commit());

    ASSERT_TRUE(key.Read("PATH", value));
    EXPECT_EQ(value.type, platform::RegistryType::Text);
    EXPECT_EQ(value.text, "C:\\Dados\\\xE7");
    ASSERT_TRUE(key.Read("Log", value));
    EXPECT_EQ(value.type, platform::RegistryType::Number);
    EXPECT_EQ(value.number, -2);
    ASSERT_TRUE(key.Read("Porta", value));
    EXPECT_EQ(value.number, 4);
    EXPECT_EQ(key.ReadAll().size(), 3u);
    RegDeleteKeyA(HKEY_CURRENT_USER, keyText.substr(5).c_str());
}

TEST(Win32Registry, TheLibraryKeyIsTheMachineKey) {
    EXPECT_EQ(platform::RegistryKey().File(), "HKLM\\SOFTWARE\\TAVRO\\InterfaceTavro");
}

TEST(Win32Devices, MissingPortsAndNoUsbPrinterAreReportedCleanly) {
    EXPECT_EQ(platform::SerialDevicePath(7), "\\\\.\\COM7");
    platform::SerialOpenError error = platform::SerialOpenError::kNone;
    EXPECT_EQ(platform::SerialPort::Open(0, error), nullptr);
    EXPECT_EQ(error, platform::SerialOpenError::kMissing);
    EXPECT_EQ(platform::SerialPort::Open(250, error), nullptr);
    EXPECT_NE(error, platform::SerialOpenError::kNone);
    EXPECT_EQ(platform::OpenFirstUsbPrinter(), nullptr);
}

TEST(Win32Host, ModulePathsAndLibrariesByFullPathOnly) {
    const std::string exe = platform::HostExecutablePath();
    EXPECT_TRUE(platform::IsAbsolutePath(exe)) << exe;
    EXPECT_EQ(platform::OwnModuleFolder(), platform::ParentFolder(exe));
    platform::DynamicLibrary lib;
    EXPECT_FALSE(lib.Open("kernel32.dll"));  // a bare name would search the system's paths
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    ASSERT_TRUE(lib.Open(std::string(system) + "\\kernel32.dll")) << lib.Error();
    EXPECT_NE(lib.Symbol("GetTickCount"), nullptr);
}

// A DLL holding the library's parked threads: freed with none, it is unloaded; once one of its
// threads waits in it, it stays loaded, as the thread runs its code when it wakes. (In this
// order: the second keeps it loaded for the rest of the process.)
TEST(Win32Host, AModuleIsUnloadedUntilItsThreadsWaitInIt) {
    HMODULE module = LoadLibraryA(TAVRO_PARKED_THREADS_MODULE);
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    EXPECT_EQ(GetModuleHandleA(TAVRO_PARKED_THREADS_MODULE), nullptr);

    module = LoadLibraryA(TAVRO_PARKED_THREADS_MODULE);
    ASSERT_NE(module, nullptr);
    const auto run = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "RunOnAParkedThread")));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run(), 1);
    FreeLibrary(module);
    EXPECT_NE(GetModuleHandleA(TAVRO_PARKED_THREADS_MODULE), nullptr);
}

TEST(Win32Clock, TheTickAndTheLocalTimeAreTheSystems) {
    platform::Clock& clock = platform::SystemClock();
    const uint32_t before = clock.TickMs();
    clock.SleepMs(100);
    // The tick moves in steps of up to 16 ms.
    EXPECT_GE(static_cast<uint32_t>(clock.TickMs() - before), 80u);
    const platform::LocalTime now = clock.Now();
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(now.year, st.wYear);
    EXPECT_EQ(now.weekday, st.wDayOfWeek);

    // A calendar time converts to the local time the system shows for it.
    platform::LocalTime at;
    ASSERT_TRUE(platform::LocalTimeAt(clock.EpochSeconds(), at));
    GetLocalTime(&st);
    const int shown = ((st.wDay * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
    const int converted = ((at.day * 24 + at.hour) * 60 + at.minute) * 60 + at.second;
    EXPECT_LE(std::abs(shown - converted), 2);
    EXPECT_EQ(at.weekday, st.wDayOfWeek);
    EXPECT_EQ(at.year * 100 + at.month, st.wYear * 100 + st.wMonth);
}

}  // namespace
