#pragma once
// Splits one Ato COTEPE/ICMS 17/04 file into part files, one per fiscal day closed by a reduction
// Z, each a complete file of its own: an E01 that names the part's range, the header records, the
// day's document records and blank records for every record type the day lacks.
//
// The input is outside data: every line is read through a bounded reader, every field the split
// needs is checked before it is used, and a file that does not read as a COTEPE file is refused
// with a log line saying why. The parts are written one at a time at the end, from the input
// ranges the reading pass noted for them, so the run never holds more than two files open; every
// part goes to a temporary file beside it and all of them are renamed over their names only once
// every part was written, so a failed run leaves the parts of an earlier run as they were.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace taxfiles {

// Reads the lines of a COTEPE file from a byte source in chunks, never more than a line's bound
// at a time.
class CotepeLineReader {
public:
    // Fills the buffer with up to n bytes: the count, 0 at the end, -1 on a read failure.
    using Source = std::function<int64_t(char* buffer, std::size_t n)>;

    // The longest line content taken, without its line end.
    static constexpr std::size_t kMaxLine = 1024;

    enum class Status { Line, End, TooLong, ReadError };

    explicit CotepeLineReader(Source source);

    // The next line, without the CR and LF characters that end it (possibly empty), its offset
    // from the start of the source and its length with its line end.
    Status Next(std::string_view& line, uint64_t& offset, uint64_t& rawLength);
    // How many lines were returned so far (the number of the last one).
    uint64_t LineNumber() const { return lineNumber_; }

private:
    bool Fill();

    Source source_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    uint64_t bufferOffset_ = 0;  // source offset of buffer_[0]
    bool atEnd_ = false;
    bool failed_ = false;
    uint64_t lineNumber_ = 0;
};

// What the split reads of one line; the texts point into the line.
struct CotepeLine {
    enum class Kind { Empty, Ead, Record };
    Kind kind = Kind::Empty;
    int type = 0;                   // 1..21
    int64_t crz = -1;               // E12, E13, E17, E18; E16 of a reduction Z
    int64_t coo = -1;               // E12, E14..E16, E19..E21
    std::string_view date;          // E12 movement date, E14 date, E16 date (YYYYMMDD)
    std::string_view denomination;  // E16 ("RZ", "LX", ...)
    std::string_view serial;        // E12
    std::string_view memoryKind;    // E01
    std::string_view identity;      // E02: serial, letter, model
};

// Reads the fields of a line; false with the reason when the line has a record type outside
// 1..21 or is too short for the fields of its type, or a number field holds more than digits.
bool ParseCotepeLine(std::string_view line, CotepeLine& out, std::string& reason);

class CotepeBreaker {
public:
    // Reduction counters 1..4,999 index the parts.
    static constexpr int kPartSlots = 5000;

    using LogFn = std::function<void(const std::string&)>;

    CotepeBreaker();

    // Where the reasons of refused runs go (the day log of the library).
    void SetLog(LogFn log) { log_ = std::move(log); }
    // 0: parts named after the input ("ato._0012.txt"); any other value: in the COTEPE manner
    // after the serial number and the day ("TV012345.DMY").
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }

    // Files up to inMemoryLimit bytes are read once into memory; larger ones are read again in
    // chunks of partChunk bytes when the parts are written (64 MiB and 1 MiB unless set).
    void SetReadLimits(uint64_t inMemoryLimit, std::size_t partChunk);

    // 0 when the file was split; 1 when it was not (the reason is logged).
    int Run(const std::string& inputPath);

    // The paths of the parts the last successful run wrote, in part order.
    const std::vector<std::string>& PartsWritten() const { return written_; }
    // Why the last run failed ("" after a success).
    const std::string& LastFailure() const { return failure_; }

private:
    struct Span {
        uint64_t offset;
        uint64_t length;
    };
    struct Part {
        bool exists = false;
        int64_t firstCoo = 0;
        int64_t lastCoo = 0;
        std::string date;  // YYYYMMDD or empty
        std::string serial;
        std::string name;  // the final path
        std::vector<Span> runs;
        // The MFD file's dating candidates: the first E14 and the first "LX" E16 in its range.
        std::string e14Date;
        std::string lxDate;
    };

    int Fail(const std::string& reason);
    bool Refuse(const std::string& reason);
    bool ReadHead(CotepeLineReader& reader);
    // The reader's next line, parsed; a line that cannot be read or parsed refuses the run.
    enum class NextLine { kLine, kEnd, kRefused };
    NextLine ReadParsedLine(CotepeLineReader& reader, std::string_view& line, uint64_t& offset,
                            uint64_t& raw, CotepeLine& parsed);
    bool ScanReductions(CotepeLineReader& reader);
    bool SplitLines(CotepeLineReader& reader);
    bool RegisterReduction(int64_t crz, int64_t coo, std::string_view date,
                           std::string_view serial);
    bool CreatePart(int index);
    bool NamePart(int index);
    // The part whose [first, last) COO range holds coo, first from index 1 upward; 0 for none.
    int FindPart(int64_t coo);
    // Every part whose [first, last] COO range holds coo.
    void ForEachPartHolding(int64_t coo, const std::function<void(Part&)>& fn);
    void SortRanges();
    void Append(int index, uint64_t offset, uint64_t length);
    bool WriteParts();
    bool WritePart(const Part& part, int index, platform::File& out);
    void WriteBlankRecords(std::string& out, int fromType, int toType) const;

    LogFn log_;
    int mode_ = 0;
    uint64_t inMemoryLimit_;
    std::size_t partChunk_;

    // One run.
    std::string inputPath_;
    platform::File input_;
    std::string content_;  // the whole input, when it is held in memory
    bool inMemory_ = false;
    std::vector<char> chunk_;  // a chunk of the input otherwise
    std::string stem_;
    std::string folder_;
    std::string e01Head_;
    std::string e01Tail_;
    std::string identity_;
    std::vector<std::string> header_;
    std::size_t headerBytes_ = 0;
    bool headerOpen_ = true;
    bool mfd_ = false;
    std::vector<Part> parts_;
    std::vector<int> existing_;  // part indices, ascending
    // Parts of non-empty ranges ordered by first COO, and whether those ranges are disjoint (one
    // look-up by bisection then finds the only part that can hold a COO).
    std::vector<int> byFirstCoo_;
    bool rangesDirty_ = true;
    bool rangesDisjoint_ = true;
    int lastFound_ = 0;
    std::size_t runCount_ = 0;
    std::set<std::string> namesOfRun_;
    std::vector<std::string> written_;
    std::string failure_;

    // The last COTEPE part name made and its repeat counter, kept for the life of the process so
    // that two runs for the same serial number and day number their parts on.
    std::string lastCotepeName_;
    int repeat_ = 0;
};

}  // namespace taxfiles
