#pragma once
// The detail-tape memory downloads: the whole memory block by block (command 090E) into a
// numbered-block dump, and one range (COO, date or reduction counter) through the detail-memory
// readings into a range image. Both write the image beside its target and put it in place only
// when it is complete, so that a download that fails (printer fault, unreadable block, full disk)
// leaves the previous complete image where it was and reports the failure.
//
// Dump file (a numbered-block dump from firmware 280 on):
//   per block: u32 block number (little-endian; only for blocks of 1,056 bytes or more), then the
//   block as received (a block the printer reports empty is stored as zeros, numbered 0);
//   then the 404 bytes of the printer's closing data, without a number.
// Range image: the generation-1/2 range key when the printer did not send one, the first part,
//   each further part less a leading FF FF (a part that goes on with a cut document), and 404 zero
//   bytes when the reading ended on the end mark.

#include <cstddef>
#include <cstdint>
#include <string>

#include "downloads/progress_meter.h"
#include "session/interface_core.h"

namespace jobs {

// Block sizes of the whole-memory dump by firmware number.
inline constexpr int32_t kMfdBlockSmall = 528;    // up to firmware 279
inline constexpr int32_t kMfdBlockMedium = 1056;  // 280..299
inline constexpr int32_t kMfdBlockLarge = 4224;   // from 300
// From this block size on every block of a dump is preceded by its number.
inline constexpr int32_t kMfdNumberedBlockMin = kMfdBlockMedium;
inline constexpr size_t kMfdClosingBlockBytes = 404;
// The end of a range reading's last part.
inline constexpr uint8_t kJournalReadingEndMark[12] = {0xFF, 0xFF, 0, 0, 0, 0,
                                                       0xFF, 0xFF, 0, 0, 0, 0};
// Bytes of the stream header that identify the memory and the range it holds.
inline constexpr size_t kStreamHeaderBytes = 108;
inline constexpr size_t kStreamIdentityAt = 19;
inline constexpr size_t kStreamIdentityBytes = 85;

// The dump's block size for a firmware number.
int32_t MfdBlockSizeOf(int firmware);

// MfdDumpHeaderCheck: 1 when the file at path already holds a complete dump (or, for the file
// named "temp_serial.bin", a converted image) of the same memory and range as the first block
// just read; 0 otherwise, also for a file too short to tell. Reads only within the file.
int MfdDumpHeaderCheck(const std::string& path, const uint8_t* firstBlock, size_t length);

// While it lives the transports write no frame dump: the blocks of a dump are thousands of
// frames of data nobody reads in the day log. The configured level comes back at the end.
class FrameTraceOff {
public:
    explicit FrameTraceOff(session::InterfaceCore& session) : session_(session) {
        session_.link.SetLogLevel(0);
    }
    ~FrameTraceOff() { session_.link.SetLogLevel(session_.config.Log); }
    FrameTraceOff(const FrameTraceOff&) = delete;
    FrameTraceOff& operator=(const FrameTraceOff&) = delete;

private:
    session::InterfaceCore& session_;
};

// The detail-tape image a saved dump is converted into, in the work folder.
inline constexpr const char* kConvertedDumpImage = "temp_serial.bin";
// The word a failed conversion leaves (parameter-error word or return code).
inline constexpr int kDumpConversionFailed = 0x0609;
inline constexpr const char* kDumpConversionFailedReason =
    "the saved dump could not be set up for conversion";

// Range letters of DownloadMfdRange.
inline constexpr char kRangeByDate = 'D';
inline constexpr char kRangeByReduction = 'Z';
inline constexpr char kRangeByCoo = 'X';
inline constexpr char kRangeByConvertedCoo = 'C';
inline constexpr char kRangeFromSavedDump = 'T';

class DetailTapeDownloads {
public:
    explicit DetailTapeDownloads(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::ReadMfdDumpBlock: one block of the whole-memory dump. address (in/out, room
    // for 15 bytes): "" the next block, "0" from the start, "999999" the closing data, else the
    // block at that number; block (room for 4,224 bytes); size out; more out ('S', 'N' or as the
    // printer sends it). 0 when a block (or the closing data) was read, else 1.
    int ReadMfdDumpBlock(char* address, uint8_t* block, int32_t* size, char* more);

    // InterfaceCore::DownloadMfdDumpFile: the whole memory into the file at path; progress (may be
    // null) receives "%d" hundredths of a percent after each block. 0 when the file holds the
    // dump (also when it already did); else the failing step's result, the file untouched.
    int DownloadMfdDumpFile(const char* path, char* progress);

    // InterfaceCore::DownloadMfdRange for the letters D, Z, X and C: the range image of
    // [first, last] into outputPath; tag (may be empty) selects the tagged COO reading; workFolder
    // holds the readings' work file; progress may be null. The letter T converts the saved
    // journal dump at dumpPath instead of asking the printer (ConvertSavedDump below): *rangeKind
    // 0 dates, 2 numbers, 3 the whole journal; with dates the first and last document numbers
    // found go to firstOut and lastOut ("%d").
    struct RangeRequest {
        std::string first;
        std::string last;
        char letter = kRangeByCoo;
        std::string dumpPath;
        std::string tag;
        std::string outputPath;
        std::string workFolder;
        char* progress = nullptr;
        int* rangeKind = nullptr;
        std::string* firstOut = nullptr;
        std::string* lastOut = nullptr;
    };
    int DownloadMfdRange(const RangeRequest& request);

    // The letter T: the dump is read by the journal-dump interface of its generation (the
    // process's set, ProcessJournalInterfaces) and its pages written into outputPath as the
    // pages of a printer's range reading. The image replaces outputPath only when complete; the
    // dump is only read; the linear work file goes at the end. 0 when the image was written (or
    // the file already held it); 1 otherwise: a dump, range or header that cannot be used leaves
    // parameter-error word 0x0609, a refused first page the return code 0x0609, and the day log
    // says why.
    int ConvertSavedDump(const RangeRequest& request);

    // InterfaceCore::ConvertDateRangeToCooRange: the dates in first and last (DDMMYYYY) replaced
    // by the first and last COO of the fiscal days in the range ("%d"), and the two reduction
    // counters written into firstCrz and lastCrz. 0, or 1 when the range holds nothing or a step
    // fails.
    int ConvertDateRangeToCooRange(std::string& first, std::string& last, std::string& firstCrz,
                                   std::string& lastCrz);

    // The one call the file jobs make to turn a saved journal dump into the detail-tape image
    // "temp_serial.bin" of workFolder: the letter T of DownloadMfdRange with that output. first
    // and last are the range texts of rangeKind (0 dates DDMMYYYY, 2 COO numbers, 3 the whole
    // journal: texts not read); with dates the numbers found go to firstFound and lastFound when
    // given. imagePath receives the image's path. The result is DownloadMfdRange's. The caller
    // removes the image when it is done with it.
    int ConvertJournalDumpToImage(const std::string& dumpPath, const std::string& first,
                                  const std::string& last, int rangeKind,
                                  const std::string& workFolder, std::string& imagePath,
                                  std::string* firstFound = nullptr,
                                  std::string* lastFound = nullptr);

    // The largest number of unreadable blocks in a row that the dump skips before it gives up.
    static constexpr int kMaxSkippedBlocksInARow = 16;

private:
    int ReadRangePart(const RangeRequest& r, char letter, int generation, int requestType,
                      uint8_t* buffer, size_t capacity, int32_t& length, int32_t& more);

    // The day the fiscal day after a reduction was opened: the day of its first document (its
    // day start when it has one), read by COO from the number after the reduction's. 1 and the
    // day, or 0 when no document follows the reduction or the reading fails. Only the parts up
    // to that document are read: a day without a day start never sends the reading on through
    // the rest of the memory.
    int DayOpenedAfter(int32_t reductionCoo, int32_t& day);

    session::InterfaceCore& session_;
    std::string workFolder_;
    ByteProgressMeter bytes_;
    StepProgressMeter steps_;
};

}  // namespace jobs
