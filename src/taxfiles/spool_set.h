#pragma once
// The temporary files of one output: records that must appear in the file in another order than
// they arrive (all E14 before the first E15, the header records before the documents) are kept in
// one scratch file per group in the work folder and read back, group by group, when the output is
// assembled. Memory stays flat however many documents a run holds: each group holds at most one
// write chunk in memory, and a group read back before it filled one never touches its file.

#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "taxfiles/write_behind.h"

namespace taxfiles {

class SpoolSet {
public:
    SpoolSet() = default;
    ~SpoolSet() { RemoveAll(); }
    SpoolSet(const SpoolSet&) = delete;
    SpoolSet& operator=(const SpoolSet&) = delete;

    // Scratch files are named after the output's file name, in the work folder (beside the output
    // when the work folder is empty). False, and the set failed, when the output's folder or the
    // work folder cannot take new files: the run learns it at its start, not at its close.
    bool Start(const std::string& outputPath, const std::string& workFolder);
    // Appends bytes to the group's scratch file, made on first use; false after any failure.
    bool Append(std::string_view group, std::string_view bytes);
    bool Has(std::string_view group) const { return spools_.find(group) != spools_.end(); }

    // What a group gives back: its bytes in the order they were appended, in pieces of whole
    // lines (each with its line end; only the group's last line may lack one). The callback may
    // change the bytes of a piece in place; false from it stops the reading.
    using PerChunk = std::function<bool(std::span<char> lines)>;
    // Hands the group's pieces to the callback, then removes the group's scratch file. False
    // when the file could not be read back or the callback refused a piece. A group never
    // appended to hands over nothing.
    bool DrainChunks(std::string_view group, const PerChunk& perChunk);
    // Hands the group's pieces to the callback as DrainChunks does, but keeps the group for a
    // later drain.
    bool ReplayChunks(std::string_view group, const PerChunk& perChunk);
    // The same line by line: each line, with its line end, in a string the callback may change.
    template <typename PerLine>
    bool Drain(std::string_view group, PerLine perLine) {
        return DrainChunks(group, EachLine(perLine));
    }
    template <typename PerLine>
    bool Replay(std::string_view group, PerLine perLine) {
        return ReplayChunks(group, EachLine(perLine));
    }

    // Removes every scratch file.
    void RemoveAll();
    // True once a scratch file could not be made or written (the writes under way waited for).
    bool Failed() {
        if (!behind_.Wait()) failed_ = true;
        return failed_;
    }
    // The name the group's scratch file is made beside ("<output name>.<group>.tmp" and an ending
    // of its own, see platform::CreateTemporaryBeside).
    std::string PathOf(std::string_view group) const;

    // Calls perLine for every line of a piece, each line (line end included) a span of the piece;
    // false as soon as perLine refuses one.
    template <typename PerLine>
    static bool ForEachLine(std::span<char> lines, PerLine perLine) {
        while (!lines.empty()) {
            const void* end = std::memchr(lines.data(), '\n', lines.size());
            const std::size_t length =
                end == nullptr ? lines.size() : static_cast<const char*>(end) - lines.data() + 1;
            if (!perLine(lines.first(length))) return false;
            lines = lines.subspan(length);
        }
        return true;
    }

private:
    // A scratch file and what was appended to it since it was last written out.
    struct Spool {
        platform::File file;
        std::string pending;
        bool written = false;  // the file holds some of the group
        std::string path;      // the scratch file's name
    };

    template <typename PerLine>
    static PerChunk EachLine(PerLine perLine) {
        return [perLine, line = std::string()](std::span<char> lines) mutable {
            return ForEachLine(lines, [&](std::span<char> view) {
                line.assign(view.data(), view.size());
                return perLine(line);
            });
        };
    }

    bool WriteOut(Spool& spool);
    // Reads the group's file (when any of it was written out), then what it holds in memory; with
    // take, the held bytes are handed over rather than copied.
    bool ReadBack(const std::string& path, Spool& spool, bool take, const PerChunk& perChunk);

    std::string stem_;
    using Spools = std::map<std::string, Spool, std::less<>>;
    Spools spools_;
    // The group of the last append (end() when none).
    Spools::iterator last_ = spools_.end();
    bool failed_ = false;
    // A full chunk goes to its file on a worker while the groups gather the next ones; the chunk
    // under way is kept here.
    WriteBehind behind_;
    std::string inFlight_;
};

}  // namespace taxfiles
