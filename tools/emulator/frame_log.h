#pragma once
// The frame log: one line per unit received or sent, "IN|OUT|NOTE PORT KIND HEX", flushed at
// once so that a test reading it sees every frame that went before its own call returned.

#include <cstdio>
#include <string>
#include <string_view>

namespace emulator {

class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    bool Open(const std::string& path);  // appends
    // Also keeps the lines in memory (tests).
    void KeepInMemory(bool on) { keep_ = on; }
    const std::string& memory() const { return memory_; }

    void Frame(std::string_view direction, std::string_view port, std::string_view kind,
               std::string_view bytes);
    void Note(std::string_view port, std::string_view text);

private:
    void Line(const std::string& line);
    FILE* file_ = nullptr;
    bool keep_ = false;
    std::string memory_;
};

}  // namespace emulator
