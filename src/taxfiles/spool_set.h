#pragma once
// The temporary files of one output: records that must appear in the file in another order than
// they arrive (all E14 before the first E15, the header records before the documents) are kept in
// one scratch file per group in the work folder and read back, group by group, when the output is
// assembled. Memory stays flat however many documents a run holds.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/file.h"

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
    bool Append(const std::string& group, std::string_view bytes);
    bool Has(const std::string& group) const { return spools_.count(group) != 0; }
    // Hands every line of the group (each with its line end) to the callback, in the order they
    // were appended, then removes the group's scratch file. False when the file could not be read
    // back or the callback refused a line. A group never appended to hands over nothing.
    bool Drain(const std::string& group, const std::function<bool(std::string& line)>& perLine);
    // Hands every line of the group to the callback as Drain does, but keeps the scratch file
    // for a later Drain; appending to the group after a replay is not supported.
    bool Replay(const std::string& group, const std::function<bool(std::string& line)>& perLine);
    // Removes every scratch file.
    void RemoveAll();
    // True once a scratch file could not be made or written.
    bool Failed() const { return failed_; }
    std::string PathOf(const std::string& group) const;

private:
    bool ReadBack(const std::string& path, const std::function<bool(std::string& line)>& perLine);

    // A scratch file and what was appended to it since it was last written out.
    struct Spool {
        platform::File file;
        std::string pending;
    };
    bool WriteOut(Spool& spool);

    std::string stem_;
    std::map<std::string, Spool> spools_;
    bool failed_ = false;
};

}  // namespace taxfiles
