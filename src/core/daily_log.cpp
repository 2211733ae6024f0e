#include "core/daily_log.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/argument_validator.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/zip_archive.h"

namespace core {
namespace {

constexpr std::string_view kTempLogName = "temp";
constexpr size_t kCopyChunk = 1000;

// Built on use, never kept: the process-wide InterfaceCore logs its unload line after every
// static made later than itself is already destroyed.
std::string BannerRule() { return std::string(61, '='); }

std::string Banner(const platform::LocalTime& now) {
    char line[96];
    std::string out;
    out += BannerRule();
    out += '\n';
    std::snprintf(line, sizeof line, "Log Ativado - Biblioteca InterfaceTavro.dll ver %d.%d.%d\n",
                  kLibraryVersionMajor, kLibraryVersionMinor, kLibraryVersionPatch);
    out += line;
    out += BannerRule();
    out += '\n';
    std::snprintf(line, sizeof line, "Arquivo criado em %2.2d/%2.2d/%4.4d \n", now.day, now.month,
                  now.year);
    out += line;
    out += BannerRule();
    out += '\n';
    return out;
}

// A plain file of the folder itself: a link at a day file's name is never taken for one (the
// rotation would pack whatever it points to).
bool IsReadableFile(const std::string& path) {
    return platform::File::Open(path, platform::File::Mode::ReadNoLink).IsOpen();
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "tvlog_DD.zip.part", the work name of an archive being written, or "tvlog_DD.zip.part.XXXXXX",
// the temporary file that the ZIP library writes it through (six letters or digits), for a day
// 01..31. Nothing else in the folder matches.
bool IsPartialArchiveName(std::string_view name) {
    constexpr std::string_view kPrefix = "tvlog_";
    constexpr std::string_view kWork = ".zip.part";
    if (name.size() < kPrefix.size() + 2 + kWork.size()) return false;
    if (name.substr(0, kPrefix.size()) != kPrefix) return false;
    name.remove_prefix(kPrefix.size());
    if (name[0] < '0' || name[0] > '3' || name[1] < '0' || name[1] > '9') return false;
    const int day = (name[0] - '0') * 10 + (name[1] - '0');
    if (day < 1 || day > 31) return false;
    name.remove_prefix(2);
    if (name.substr(0, kWork.size()) != kWork) return false;
    name.remove_prefix(kWork.size());
    if (name.empty()) return true;
    if (name.size() != 7 || name[0] != '.') return false;
    for (char c : name.substr(1)) {
        if (!IsAlphanumeric(c)) return false;
    }
    return true;
}

void AppendOffset(std::string& out, long offset) {
    char cell[24];
    std::snprintf(cell, sizeof cell, "%3.3ld: ", offset);
    out += cell;
}

}  // namespace

DailyLog::DailyLog(platform::Clock& clock) : clock_(clock) {}

void DailyLog::SetNoZip(bool noZip) { noZip_ = noZip; }

std::string DailyLog::MakeDayFileName(int day) {
    char name[24];
    std::snprintf(name, sizeof name, "tvlog_%02d", day);
    return name;
}

std::string DailyLog::PathOf(std::string_view name, std::string_view extension) const {
    std::string path = folder_;
    path += name;
    path += extension;
    return path;
}

void DailyLog::SetDayFile(int day) { dayFileName_ = MakeDayFileName(day); }

void DailyLog::Start(const std::string& folder) {
    const platform::LocalTime now = clock_.Now();
    currentDay_ = now.day;
    folder_ = platform::WithTrailingSeparator(folder);
    SetDayFile(now.day);
    if (folder_.empty()) return;
    Rotate();
    if (!CanReadOrCreateFile(PathOf(dayFileName_, ".txt"))) folder_.clear();
}

void DailyLog::WriteLine(const char* text, uint8_t level) {
    if (!Writes(level) || text == nullptr) return;
    WriteText(text, level);
}

void DailyLog::WriteText(std::string_view text, uint8_t level) {
    const platform::LocalTime now = clock_.Now();
    if (now.day != currentDay_) {
        currentDay_ = now.day;
        Rotate();
        SetDayFile(now.day);
    }

    const bool dayFile = level == 1;
    const std::string path = dayFile ? PathOf(dayFileName_, ".txt") : PathOf(kTempLogName, ".txt");
    const bool existed = platform::PathExists(path);
    platform::File f = platform::File::Open(path, platform::File::Mode::Append);
    if (!f) return;

    std::string line;
    // The per-call buffer is later copied into a day file, so it never carries a banner.
    if (!existed && dayFile) line = Banner(now);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d  ", now.hour, now.minute, now.second);
    line += stamp;
    line += text;
    line += '\n';
    f.Write(line);
}

void DailyLog::WriteHexDump(const char* title, const uint8_t* data, int length, uint8_t level,
                            bool nativeCommandSet) {
    if (!Writes(level)) return;
    std::string_view titleText = title != nullptr ? std::string_view(title) : std::string_view();
    std::string text(titleText);
    text += '\n';
    text += FormatHexDump(titleText, data, length, nativeCommandSet);
    WriteText(text, level);
}

std::string DailyLog::FormatHexDump(std::string_view title, const uint8_t* data, int length,
                                    bool nativeCommandSet) {
    if (data == nullptr || length < 0) length = 0;
    const int shown = length < kMaxDumpBytes ? length : kMaxDumpBytes;

    std::string out;
    out.reserve(static_cast<size_t>(shown / 16 + 1) * 80 + 64);
    out += '\t';
    AppendOffset(out, 0);

    int cells = 0;
    int fillerCount = 0;  // cells the last row's filling counts beyond the printed ones
    std::string ascii;
    // A received frame's leading byte is not kept by the transport; the dump shows where it was.
    if (length > 8 && title.find("LLI") != std::string_view::npos) {
        if (nativeCommandSet) {
            out += "02 ";
            cells = 1;
        }
        ascii.push_back('.');
        fillerCount = 1;
    }

    static constexpr char kHex[] = "0123456789ABCDEF";
    long row = 0;
    for (int i = 0; i < shown; ++i) {
        const uint8_t b = data[i];
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
        out += ' ';
        ascii += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
        ++cells;
        if (cells == 16 && i + 1 < shown) {
            out += ' ';
            out += ascii;
            out += "\n\t";
            ++row;
            AppendOffset(out, row * 16);
            cells = 0;
            ascii.clear();
        }
    }
    for (int j = cells + fillerCount; j < 16; ++j) out += "   ";
    out += ' ';
    out += ascii;

    if (shown < length) {
        out += "\n\t... ";
        out += std::to_string(length - shown);
        out += " bytes omitidos";
    }
    return out;
}

void DailyLog::DeleteTempLog() {
    if (folder_.empty()) return;
    platform::RemoveFile(PathOf(kTempLogName, ".txt"));
}

void DailyLog::AppendTempLogToDayFile() {
    if (folder_.empty()) return;
    const std::string tempPath = PathOf(kTempLogName, ".txt");
    // Without a buffer there is nothing to move; opening the day file first would leave an empty
    // day file without its banner behind.
    // Never through a link: the buffer is copied into the day file as it is, and a link at its
    // name would copy whatever file it points to.
    platform::File in = platform::File::Open(tempPath, platform::File::Mode::ReadNoLink);
    if (!in) return;
    platform::File out =
        platform::File::Open(PathOf(dayFileName_, ".txt"), platform::File::Mode::Append);
    if (!out) return;
    char chunk[kCopyChunk];
    bool ok = true;
    for (;;) {
        const int64_t n = in.Read(chunk, sizeof chunk);
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!out.Write(chunk, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    in.Close();
    if (!out.Close()) ok = false;
    // Lines that did not reach the day file stay in the buffer rather than being lost.
    if (ok) platform::RemoveFile(tempPath);
}

void DailyLog::RecoverLeftoverTempLog() {
    if (folder_.empty()) return;
    const std::string tempPath = PathOf(kTempLogName, ".txt");
    platform::File left = platform::File::Open(tempPath, platform::File::Mode::ReadNoLink);
    if (!left) {
        // A link planted at the buffer's name is removed (the link itself, never its target);
        // anything else that is not a plain file is left alone and never read.
        if (left.Error() == ELOOP) platform::RemoveFile(tempPath);
        return;
    }
    const int64_t size = left.Size();
    left.Close();
    if (size == 0) {
        platform::RemoveFile(tempPath);
        return;
    }
    if (size < 0) return;
    WriteText("Linhas de temp.txt deixadas por uma execucao interrompida:", 1);
    AppendTempLogToDayFile();
}

void DailyLog::RemovePartialArchives() {
    for (const std::string& name : platform::FolderEntries(folder_)) {
        if (IsPartialArchiveName(name)) platform::RemoveFile(PathOf(name, ""));
    }
}

void DailyLog::Rotate() {
    // A rotation that was killed leaves its work files behind; nothing else would ever remove
    // them.
    RemovePartialArchives();
    for (int day = 1; day <= 31; ++day) {
        if (day == currentDay_) continue;
        const std::string name = MakeDayFileName(day);
        const std::string textPath = PathOf(name, ".txt");
        if (!IsReadableFile(textPath)) continue;
        if (noZip_) continue;
        if (ZipDayFile(name)) platform::RemoveFile(textPath);
    }
}

bool DailyLog::ZipDayFile(const std::string& name) {
    // Built beside the archive and renamed over it only when complete, so an interrupted rotation
    // never replaces a good archive by a broken one.
    return platform::ZipSingleFile(PathOf(name, ".txt"), name + ".txt", PathOf(name, ".zip"));
}

}  // namespace core
