#pragma once
// The library's registry key (SOFTWARE\TAVRO\InterfaceTavro on the original platform) kept as a
// small text file: one "Name=type:value" line per value, where type is "sz" (text) or "dword"
// (32-bit number written in decimal). The file is rewritten whole through a temporary file and a
// rename, so a crash leaves either the old or the new values.
//
// Location: $TAVRO_REGISTRY_FILE, else $XDG_CONFIG_HOME/tavro/InterfaceTavro.reg, else
// ~/.config/tavro/InterfaceTavro.reg.
//
// Names compare without regard to ASCII case, as registry value names do. In names and values a
// backslash escapes the next character ("\\", "\n", "\r", and "\=", "\#", "\;" in names), so
// neither a name nor a value taken from an application can add lines of its own to the file, and a
// name never reads back as a comment line.
//
// A key holds a few dozen values of at most some kilobytes each: a file larger than
// kRegistryFileMaxBytes is no key of ours and is neither read nor rewritten (every value reads as
// missing, every write fails), so a huge file never costs a parse per value read.
//
// On Windows the key is the registry's own: HKLM\SOFTWARE\TAVRO\InterfaceTavro in its 32-bit view
// (both DLLs share it), REG_SZ and REG_DWORD values; a RegistryKey built with a text names
// another key ("HKLM\..." or "HKCU\..."). Writing below HKLM needs administrator rights.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryType { Text, Number };

// The largest file that stands in for the key.
inline constexpr int64_t kRegistryFileMaxBytes = 1 << 20;

struct RegistryValue {
    RegistryType type = RegistryType::Text;
    std::string text;    // the value of a Text value
    int32_t number = 0;  // the value of a Number value
};

// The file that stands in for the key, as the environment names it now.
std::string RegistryFilePath();

// Every value in file order (for diagnostics and tests).
struct RegistryEntry {
    std::string name;
    RegistryValue value;
};

// The key kept in one file. Built without a file (or with an empty one), it is the key the
// environment names at each use.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(std::string file) : file_(std::move(file)) {}
    std::string File() const { return file_.empty() ? RegistryFilePath() : file_; }

    // One value; false when the file or the value does not exist or cannot be read.
    bool Read(std::string_view name, RegistryValue& value) const;
    // Sets one value, creating the file and its folder when missing. False when the file exists
    // but cannot be read (it is then left alone rather than replaced) or cannot be written.
    bool WriteText(std::string_view name, std::string_view text) const;
    bool WriteNumber(std::string_view name, int32_t number) const;
    std::vector<RegistryEntry> ReadAll() const;
    // Whether the key's file is past kRegistryFileMaxBytes, so that every read and write of it
    // fails (never on Windows, whose registry keeps the key).
    bool Oversized() const;

private:
    std::string file_;
};

// The same on the key the environment names now.

bool ReadRegistryValue(std::string_view name, RegistryValue& value);

bool WriteRegistryText(std::string_view name, std::string_view text);
bool WriteRegistryNumber(std::string_view name, int32_t number);

std::vector<RegistryEntry> ReadAllRegistryValues();

// Several values set with one rewrite of the file: each rewrite costs a flush to the disk, which
// a value at a time would pay once per value.
class RegistryBatch {
public:
    explicit RegistryBatch(RegistryKey key = RegistryKey()) : key_(std::move(key)) {}
    // A later value of the same name (any case) replaces an earlier one of the batch.
    void SetText(std::string_view name, std::string_view text);
    void SetNumber(std::string_view name, int32_t number);
    bool Empty() const { return values_.empty(); }
    // Writes the values set since the last commit as WriteRegistryText does, in one rewrite, and
    // empties the batch. True when there was nothing to write.
    bool Commit();

private:
    void Set(std::string_view name, RegistryValue value);
    RegistryKey key_;
    std::vector<RegistryEntry> values_;
};

// The function the file is rewritten with: WriteFileAtomically unless a test installs another
// (an empty function restores it). Not for use while values are being written.
using RegistryFileWriter = std::function<bool(const std::string& path, std::string_view content)>;
void SetRegistryFileWriterForTest(RegistryFileWriter writer);

}  // namespace platform
