// The Win32 platform layer on a real Windows API (Wine in CI): paths, files, folders, the
// registry key and the module services.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/data_folders.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/serial_port.h"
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
}

}  // namespace
