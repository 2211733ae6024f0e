#pragma once
// The library's day log: one text file per day of the month ("tvlog_DD.txt") in the log folder,
// each line stamped with the local time. When the day changes, the other days' files are packed
// into ZIP archives of the same name. Every file error is silent: logging never changes the
// outcome of the operation that logs.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/log_sink.h"
#include "platform/clock.h"

namespace core {

class DailyLog final : public LogSink {
public:
    // A hexadecimal dump shows at most this many data bytes; the rest is counted on a last line,
    // so that one huge frame cannot flood the log (the dump text stays below 921,600 bytes).
    static constexpr int kMaxDumpBytes = 131072;

    // Lines are stamped, and days told apart, by the clock given.
    explicit DailyLog(platform::Clock& clock = platform::GetClock());

    // The configuration's "do not compress old day files" switch.
    void SetNoZip(bool noZip);
    bool NoZip() const { return noZip_; }

    // Points the log at a folder (with or without the trailing '/'; empty turns logging off) and
    // packs the other days' files. When today's file can be neither found nor created the log
    // stays off.
    void Start(const std::string& folder);

    // Level 0 does nothing at all; 1 appends to the day file; any other level to "temp.txt", the
    // per-call buffer that the call frame later deletes or appends to the day file.
    void WriteLine(const char* text, uint8_t level) override;
    // Whether a line at this level would be written at all: callers need not build one otherwise.
    bool Writes(uint8_t level) const { return level != 0 && !folder_.empty() && !silenced_; }

    // While one lives, the log writes nothing at all, at any level: no line, no frame dump of any
    // transport that logs here. For the calls whose traffic is bulk data that nobody reads in the
    // day log (an image scan, a symbol, a firmware image). Nests; the log is as it was after.
    class Silence {
    public:
        explicit Silence(DailyLog& log) : log_(log), was_(log.silenced_) { log.silenced_ = true; }
        ~Silence() { log_.silenced_ = was_; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;

    private:
        DailyLog& log_;
        bool was_;
    };

    // One log line holding the title and a hexadecimal dump of the bytes. nativeCommandSet selects
    // how a received frame ("LLI" in the title) shows its leading byte.
    void WriteHexDump(const char* title, const uint8_t* data, int length, uint8_t level,
                      bool nativeCommandSet = true) override;

    void DeleteTempLog();
    void AppendTempLogToDayFile();
    // A "temp.txt" found when the log starts was left by a process that ended inside a call (it was
    // killed, say): its lines are what explains that end, so they go to the day file under a line
    // saying where they come from, rather than being deleted by the next call that succeeds. An
    // empty buffer is only removed.
    void RecoverLeftoverTempLog();

    bool IsOn() const override { return !folder_.empty(); }
    // With the trailing '/'; empty while off.
    const std::string& Folder() const { return folder_; }
    // "tvlog_DD" of the current day, without extension.
    const std::string& DayFileName() const { return dayFileName_; }

    // The dump text without the title line: rows of "\tOOO: " + 16 cells "XX " + " " + ASCII.
    static std::string FormatHexDump(std::string_view title, const uint8_t* data, int length,
                                     bool nativeCommandSet);

private:
    static std::string MakeDayFileName(int day);
    std::string PathOf(std::string_view name, std::string_view extension) const;
    void SetDayFile(int day);
    void WriteText(std::string_view text, uint8_t level);
    void Rotate();
    void RemovePartialArchives();
    bool ZipDayFile(const std::string& name);

    std::string dayFileName_;
    std::string folder_;
    platform::Clock& clock_;
    int currentDay_ = 0;
    bool noZip_ = false;
    bool silenced_ = false;
};

}  // namespace core
