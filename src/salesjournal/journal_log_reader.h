#pragma once
// Reading the sales journal while an operation holds it: the view of its bytes and the walk
// over its tagged log records.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace jobs {

// The journal as it stands while an operation holds it: bytes past the end read as zero.
class JournalView {
public:
    explicit JournalView(platform::File& file) : file_(file) {}
    bool Read(uint64_t offset, char* out, size_t n);
    std::string Read(uint64_t offset, size_t n);
    int64_t Size() { return file_.Size(); }

private:
    platform::File& file_;
};

// One step of a walk over the log.
struct JournalLogEntry {
    char tag = 0;
    uint64_t offset = 0;  // of the tag byte
    std::string record;   // the record the tag names; empty for a byte that is no tag
};
enum class LogStep {
    Record,       // a tagged record
    UnknownByte,  // a non-zero byte that is no tag: passed on, the walk goes on at the next byte
    End,          // the end of the file or a zero byte
    Torn,         // a tag whose record runs past the end of the file
    ReadFailed,
};

// Walks tagged records of the journal from `start` up to `end` (the file's size). Built on the
// view an operation gets, so that a record writer can find a record and change it in one step.
class JournalLogReader {
public:
    JournalLogReader(JournalView& view, uint64_t start, uint64_t end)
        : view_(view), position_(start), end_(end) {}
    LogStep Next(JournalLogEntry* entry);
    uint64_t Position() const { return position_; }

private:
    bool Fetch(uint64_t offset, char* out, size_t n);

    JournalView& view_;
    uint64_t position_;
    uint64_t end_;
    std::string window_;
    uint64_t windowStart_ = 0;
};

}  // namespace jobs
