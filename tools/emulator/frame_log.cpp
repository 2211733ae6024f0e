/*
 * Formats frame and note lines and hands each to Line. Line appends the line, ended by a newline,
 * to the in-memory copy when it is kept, and to the open file, which it flushes after every line.
 */
#include "frame_log.h"

#include "bytes.h"

namespace emulator {

FrameLog::~FrameLog() {
    if (file_) std::fclose(file_);
}

bool FrameLog::Open(const std::string& path) {
    // Reopening closes the earlier file first. A failed open leaves file_ null, so later lines
    // reach only the in-memory copy.
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "ab");
    return file_ != nullptr;
}

void FrameLog::Frame(std::string_view direction, std::string_view port, std::string_view kind,
                     std::string_view bytes) {
    std::string line;
    line.append(direction).append(" ").append(port).append(" ").append(kind).append(" ").append(
        ToHex(bytes));
    Line(line);
}

void FrameLog::Note(std::string_view port, std::string_view text) {
    std::string line = "NOTE ";
    line.append(port).append(" ");
    for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    Line(line);
}

void FrameLog::Line(const std::string& line) {
    if (keep_) memory_ += line + "\n";
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace emulator
