#pragma once
// Reading a saved journal dump of an older printer: the journal-dump interface of the dump's
// generation rebuilds the detail-tape image stream of a range from it, page by page, and the
// range download writes those pages into an image file the detail-tape decoders read.
//
// A dump of numbered blocks (the whole-memory download of firmware 280 on) is first laid out
// linearly into "temp_dmp.dat" of the work folder: its blocks end to end in block-number order
// without their numbers, each missing block filled with bytes 0xFF. The dump itself is only ever
// read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "DUMP_III/source/tavro_ej_interface_iii.h"
#include "DUMP_IV/source/tavro_ej_interface_iv.h"
#include "images/image_header.h"
#include "journal/ej_interface_12.h"
#include "journal/ej_records.h"

namespace jobs {

// The three journal-dump interfaces, one per family. The library keeps one set for the process
// (built at load); one conversion at a time may use it.
struct JournalInterfaces {
    ::journal::EJInterface_12* gen12 = nullptr;
    ::journal::EJInterface_III* gen3 = nullptr;
    ::journal::EJInterface_IV* gen4 = nullptr;
};
void SetProcessJournalInterfaces(const JournalInterfaces& interfaces);
const JournalInterfaces& ProcessJournalInterfaces();

// Range kinds of a conversion.
inline constexpr int kDumpRangeDates = 0;
inline constexpr int kDumpRangeReductions = 1;  // not served
inline constexpr int kDumpRangeNumbers = 2;
inline constexpr int kDumpRangeWhole = 3;

// The largest page any family delivers (generation IV), and so the room a page buffer needs.
inline constexpr size_t kJournalPageRoom = ::journal::EJInterface_IV::kPageLimit;
static_assert(kJournalPageRoom >= ::journal::EJInterface_III::kPageLimit &&
              kJournalPageRoom >= ::journal::EJInterface_12::kPageLimit);

inline constexpr const char* kLinearJournalFile = "temp_dmp.dat";

// Layout of a numbered-block dump as the linearising reads it.
inline constexpr size_t kJournalUnitBytes = 528;
inline constexpr size_t kBigBlockBytes = 4224;  // boards tagged ZEKTA or PRD-C: one number a block
inline constexpr size_t kSmallBlockBytes = 1056;  // older boards: one number a unit, two a block
inline constexpr uint64_t kBigBlocksFrom = 4228;  // the first numbered block holds the header
inline constexpr uint32_t kLastBigBlock = 0x1FFFF;
inline constexpr uint32_t kLastSmallBlock = 0x3FFFE;
inline constexpr uint64_t kDumpClosingBytes = 404;

// Whether two paths name one existing file (links and other spellings included).
bool IsSameFile(const std::string& a, const std::string& b);

// The layout over any source of dump bytes (read: n bytes at an offset, false when they cannot
// be read) and any sink of linear bytes (false when they cannot be written); size is the dump's.
// The results and reasons of LinearizeNumberedBlockDump below.
using DumpBytesReader = std::function<bool(uint64_t at, void* buffer, size_t n)>;
using LinearBytesWriter = std::function<bool(std::string_view bytes)>;
int LinearizeBlocks(const DumpBytesReader& read, uint64_t size, const LinearBytesWriter& write,
                    std::string* why = nullptr);

// Linearising: 0 when the linear file was written (a dump whose numbers go backwards, run past
// the family's last block, or end in a cut block stops there, what came before it kept); 1 when
// the dump cannot be read or the linear file cannot be written (no linear file is left then).
// why, when given, says what stopped or failed.
int LinearizeNumberedBlockDump(const std::string& dumpPath, const std::string& linearPath,
                               std::string* why = nullptr);

class JournalDumpReader {
public:
    explicit JournalDumpReader(const JournalInterfaces& interfaces) : ej_(interfaces) {}
    ~JournalDumpReader() { Close(); }
    JournalDumpReader(const JournalDumpReader&) = delete;
    JournalDumpReader& operator=(const JournalDumpReader&) = delete;

    // Prepares the requests of the header's family for the range (kind 0 dates DDMMYYYY, 2
    // numbers, 3 the whole journal) and makes the dump readable. 0 ready; 1 for range kind 1 or
    // another, a range text that is not a date or number, a header of no known family, or a dump
    // that cannot be laid out. With a letter other than 'T' only the range is kept.
    int SetUp(char letter, const std::string& dumpPath, const std::string& workFolder,
              const images::ImageHeaderInfo& header, int rangeKind, const std::string& first,
              const std::string& last);
    // The first page into page (room: capacity bytes, kJournalPageRoom serves every family):
    // 0, its length, more (1 when further pages follow) and, for generations 1 and 2, the range
    // key to put in front when the page does not start with one; otherwise the interface's result
    // (the journal is closed again then).
    int FirstPage(const images::ImageHeaderInfo& header, int& more, uint8_t* page, size_t capacity,
                  size_t& length, std::string& key);
    // The next page, the same way; otherwise the interface's result.
    int NextPage(const images::ImageHeaderInfo& header, int& more, uint8_t* page, size_t capacity,
                 size_t& length);
    // Closes the family's interface and removes the linear file. Safe to call more than once.
    void Close(const images::ImageHeaderInfo& header);
    void Close();
    // The first and last document numbers the date query found (0, 0 until then).
    void GetFoundRange(int32_t& first, int32_t& last) const {
        first = foundFirst_;
        last = foundLast_;
    }
    // The numbered-block dump laid out as the linear file of the work folder.
    int Linearize(const std::string& dumpPath, const std::string& linearPath);

    // Why the last operation failed ("" when it did not).
    const std::string& Failure() const { return failure_; }
    // The file the journal engine reads: the dump itself or the linear file.
    const std::string& JournalPath() const { return journalPath_; }

private:
    enum class Family { kNone, kGen12, kGen3, kGen4 };
    int Fail(std::string why);
    int RunQuery(bool first, int& more, uint8_t* page, size_t capacity, size_t& length);
    int CopyPage(const uint8_t* data, uint32_t n, uint8_t* page, size_t capacity, size_t& length);
    // Starts the engine of an opened generation-III or IV dump and takes its journal number.
    template <typename Interface>
    int StartGen34(Interface& ej);

    JournalInterfaces ej_;
    Family family_ = Family::kNone;
    int layout_ = 0;
    int rangeKind_ = 0;
    std::string firstText_;
    std::string lastText_;
    int32_t foundFirst_ = 0;
    int32_t foundLast_ = 0;
    std::string journalPath_;
    std::string linearPath_;  // set while a linear file of ours exists
    bool open_ = false;
    std::string failure_;

    // The request and reply records of the three families, cleared by every set-up.
    ::journal::EJDateRangeRequest date12_;
    ::journal::EJRangeRequest range12_;
    ::journal::EJRangeReply dateReply12_;
    ::journal::EJDateRangeRequestIII date34_;
    ::journal::EJRangeRequestIII range34_;
    ::journal::EJRangeReply dateReply3_;
    ::journal::EJPageReply pageReply_;
};

}  // namespace jobs
