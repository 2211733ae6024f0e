#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fs.h"
#include "platform/registry_system.h"

namespace platform {
namespace {

constexpr std::string_view kTextType = "sz";
constexpr std::string_view kNumberType = "dword";

std::string Escape(std::string_view text, bool isName) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '=':
            case '#':
            case ';':
                // '=' would end the name; '#' or ';' at its start would make the line a comment.
                if (isName) out.push_back('\\');
                out.push_back(ch);
                break;
            default:
                out.push_back(ch);
        }
    }
    return out;
}

char Unescaped(char ch) {
    switch (ch) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        default:
            return ch;
    }
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out.push_back(Unescaped(text[++i]));
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

char AsciiLower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// A decimal 32-bit number as written by this file ("-12", "4294967295"); wraps like a DWORD.
bool ParseNumber(std::string_view text, int32_t& number) {
    if (text.empty() || text.size() > 20) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    number = static_cast<int32_t>(bits);
    return true;
}

// One line of the file; false for blank, comment or malformed lines (kept as they are on rewrite).
bool ParseLine(std::string_view line, RegistryEntry& entry) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') return false;
    size_t eq = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '=') {
            eq = i;
            break;
        }
    }
    if (eq == std::string_view::npos || eq == 0) return false;
    std::string_view rest = line.substr(eq + 1);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view type = rest.substr(0, colon);
    std::string_view data = rest.substr(colon + 1);
    entry.name = Unescape(line.substr(0, eq));
    if (type == kTextType) {
        entry.value.type = RegistryType::Text;
        entry.value.text = Unescape(data);
        entry.value.number = 0;
        return true;
    }
    if (type == kNumberType) {
        entry.value.type = RegistryType::Number;
        entry.value.text.clear();
        return ParseNumber(data, entry.value.number);
    }
    return false;
}

std::vector<std::string_view> SplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        size_t nl = content.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(content);
            break;
        }
        lines.push_back(content.substr(0, nl));
        content.remove_prefix(nl + 1);
    }
    return lines;
}

std::string FormatLine(std::string_view name, const RegistryValue& value) {
    std::string line = Escape(name, true);
    line.push_back('=');
    if (value.type == RegistryType::Number) {
        line.append(kNumberType);
        line.push_back(':');
        line.append(std::to_string(value.number));
    } else {
        line.append(kTextType);
        line.push_back(':');
        line.append(Escape(value.text, false));
    }
    return line;
}

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::string buf(16384, '\0');
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// The key's file whole, when it is no larger than a key can be.
bool ReadKeyFile(const std::string& path, std::string& content) {
    return ReadWholeFile(path, content, kRegistryFileMaxBytes);
}

RegistryFileWriter& InstalledWriter() {
    static RegistryFileWriter writer;
    return writer;
}

bool WriteFile(const std::string& path, std::string_view content) {
    const RegistryFileWriter& writer = InstalledWriter();
    return writer ? writer(path, content) : WriteFileAtomically(path, content);
}

}  // namespace

namespace registrysystem {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Sets every value in one rewrite: a value already in the file is replaced on its line, the
// others are added at the end in the order given.
bool WriteValues(const std::string& path, const std::vector<RegistryEntry>& values) {
    if (values.empty()) return true;
    for (const RegistryEntry& v : values) {
        if (v.name.empty()) return false;
    }
    if (path.empty()) return false;
    std::string content;
    if (PathExists(path)) {
        // A key we cannot read is never replaced by one holding only these values.
        if (!ReadKeyFile(path, content)) return false;
    } else {
        std::string folder = ParentFolder(path);
        if (!folder.empty() && !MakeDirectories(folder)) return false;
    }
    std::vector<bool> placed(values.size(), false);
    std::string out;
    out.reserve(content.size() + values.size() * 32);
    for (std::string_view line : SplitLines(content)) {
        RegistryEntry entry;
        bool replaced = false;
        if (ParseLine(line, entry)) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (!placed[i] && SameName(entry.name, values[i].name)) {
                    out += FormatLine(entry.name, values[i].value);
                    placed[i] = replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.append(line);
        out.push_back('\n');
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (placed[i]) continue;
        out += FormatLine(values[i].name, values[i].value);
        out.push_back('\n');
    }
    return WriteFile(path, out);
}

}  // namespace registrysystem

std::string RegistryFilePath() {
    const char* file = getenv("TAVRO_REGISTRY_FILE");
    if (file && *file) return file;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return JoinPath(JoinPath(xdg, "tavro"), "InterfaceTavro.reg");
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return JoinPath(JoinPath(home, ".config/tavro"), "InterfaceTavro.reg");
}

std::vector<RegistryEntry> RegistryKey::ReadAll() const {
    std::vector<RegistryEntry> entries;
    std::string content;
    const std::string path = File();
    if (path.empty() || !ReadKeyFile(path, content)) return entries;
    for (std::string_view line : SplitLines(content)) {
        RegistryEntry entry;
        if (ParseLine(line, entry)) entries.push_back(std::move(entry));
    }
    return entries;
}

bool RegistryKey::Read(std::string_view name, RegistryValue& value) const {
    std::string content;
    const std::string path = File();
    if (path.empty() || !ReadKeyFile(path, content)) return false;
    for (std::string_view line : SplitLines(content)) {
        RegistryEntry entry;
        if (ParseLine(line, entry) && registrysystem::SameName(entry.name, name)) {
            value = std::move(entry.value);
            return true;
        }
    }
    return false;
}

bool RegistryKey::Oversized() const {
    const std::string path = File();
    return !path.empty() && FileSize(path) > kRegistryFileMaxBytes;
}

void SetRegistryFileWriterForTest(RegistryFileWriter writer) {
    InstalledWriter() = std::move(writer);
}

}  // namespace platform
