// The detail-tape memory downloads: the whole-memory dump and the range image.

#include "downloads/detail_tape_downloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/argument_validator.h"
#include "core/printer_text.h"
#include "core/text_helpers.h"
#include "downloads/decoder_shims.h"
#include "downloads/fiscal_memory_downloads.h"
#include "downloads/journal_dump_reader.h"
#include "link/command_catalogue.h"
#include "operations/coupon_lookups.h"
#include "operations/detail_memory_readings.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "queries/dkr_ecf_data.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"
#include "queries/statistics_queries.h"

namespace jobs {

using operations::DetailMemoryOutput;
using operations::DetailMemoryReadings;
using printerlink::CommandParams;
using printerlink::CommandReply;
namespace catalogue = printerlink::catalogue;

namespace {

// 090E variants: the block at an address, the next block, back to the start, the closing data.
constexpr int32_t kBlockAtAddress = 1;
constexpr int32_t kNextBlock = 2;
constexpr int32_t kRewind = 3;
constexpr int32_t kClosingData = 4;
// With this code the address is cleared and a zero block returned, with more 'S', so the walk goes
// on past an empty block.
constexpr uint16_t kReturnCodeEmptyBlock = 0xFF07;
// This code is taken as a good block, like 0.
constexpr uint16_t kReturnCodeBlockAtAddress = 0xFF05;
// The address that asks for the closing data instead of a block; DownloadMfdDumpFile sends it as
// "999999" after the last block.
constexpr long long kCloseAddress = 999999;
// The caller's address text: room for 15 bytes.
constexpr size_t kAddressChars = 14;

// Progress totals of the dump, in blocks.
constexpr int32_t kProgressTotalSmallBlocks = 262144;
// With blocks of 2112 bytes or more the total depends on the memory's use: above 500000 it is
// 131072, otherwise 32768. Blocks under 2112 bytes always take 262144.
constexpr int32_t kProgressTotalLargeMemory = 131072;
constexpr int32_t kProgressTotalSmallMemory = 32768;
constexpr int32_t kProgressSmallBlocksBelow = 2112;
constexpr long kLargeMemoryAbove = 500000;
// The used figure is the first nine characters of the journal-memory statistics.
constexpr size_t kStatisticChars = 9;
// No detail-tape memory holds more blocks than this; a printer that keeps saying more beyond it
// is not giving a dump.
constexpr int64_t kMaxDumpBlocks = 4LL * kProgressTotalSmallBlocks;
// 2^20 = 1048576 parts or pages at most per range image.
constexpr int64_t kMaxRangeParts = 1LL << 20;

// The board tag of a dump the check can take as current, and the closing data's mark.
constexpr std::string_view kCurrentBoardTag = "ZEKTA";
constexpr std::string_view kClosingMark = "MFDBIN";
// A file whose path holds this name passes the header check without its closing mark.
constexpr std::string_view kConvertedImageName = "temp_serial.bin";
constexpr size_t kNumberBytes = 4;
// The closing mark is looked for in 25 bytes read 280 bytes before the file's end.
constexpr int64_t kClosingMarkFromEnd = 280;
constexpr size_t kClosingMarkRead = 25;

// Range reading.
constexpr size_t kRangePartRoom = operations::kDetailMemoryPartMax;
// Counted over the whole range, not in a row: the tenth empty part ends the loop.
constexpr int kMaxEmptyParts = 10;
// Two 7-digit numbers side by side in the first part (69..75 and 76..82) give the progress range.
constexpr size_t kFirstCooAt = 69;
constexpr size_t kLastCooAt = 76;
constexpr size_t kCooDigits = 7;
constexpr const char* kReadingWorkFile = "SerialAux.txt";
// The reading modes the range reads pass on: the plain buffer, the second set's and the third
// set's.
constexpr int kModeBuffer = 2;
constexpr int kModeBufferSecondSet = 4;
constexpr int kModeBufferThirdSet = 6;
// The date conversion's work: the fiscal memory fetched up to date, and the journal's day starts.
constexpr const char* kIncrementalImage = "temp_mf_inc.bin";
// Above any day a date can give, so an unknown day never counts as lying inside the range.
constexpr int32_t kNoDay = 0xFFFF;
// The layout of a fiscal-memory image that is the records alone.
constexpr int32_t kPlainRecordLayout = 1;
// The COO field of a generation-3/4 document is a u32 after its type.
constexpr size_t kCooFieldBytes = 4;

// A view over the bytes without copying, valid only while the buffer lives.
std::string_view Bytes(const uint8_t* data, size_t n) {
    return std::string_view(reinterpret_cast<const char*>(data), n);
}

std::string CopyAddress(const char* address) {
    // strnlen stops at 14 characters, so a buffer without a NUL in its first 14 is still read no
    // further.
    return std::string(address, strnlen(address, kAddressChars));
}

void PutAddress(char* address, const std::string& text) {
    // Text longer than 14 characters is cut, and a NUL always follows, so the buffer needs 15
    // bytes.
    const size_t n = std::min(text.size(), kAddressChars);
    std::memcpy(address, text.data(), n);
    address[n] = '\0';
}

// The address text's number; -1 for an empty text or one that is not all digits.
long long AddressNumber(std::string_view text) {
    // Eighteen digits at most keep the value inside long long: 999999999999999999 is below 2^63.
    if (text.empty() || text.size() > 18) return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "%0<w>.<w>s" as the range key writes a counter: its first w characters, zeros in front.
std::string KeyNumber(const std::string& text, size_t width) {
    // "12345" at width 4 gives "1234"; "7" gives "0007".
    std::string cut = text.substr(0, std::min(text.size(), width));
    return std::string(width - cut.size(), '0') + cut;
}

// The day of the document that starts at an offset of a part. In the generation-1/2 stream a
// document is its type u16 (below 0x100: never the FF FF of a continued page), its number in the
// compact form (one to four bytes by its first byte), then its day u16; in the stream of
// generations 3 and 4 its type u16, its COO u32, then its day u16.
bool DocumentDayAt(const uint8_t* data, size_t length, size_t at, bool rebuiltStream,
                   int32_t& day) {
    // The type's high byte must be 0: a type below 0x100 stored low byte first, which also rules
    // out the FF FF of a continued page.
    if (length < at + 3 || data[at + 1] != 0) return false;
    size_t dayAt = at + 2 + kCooFieldBytes;
    if (rebuiltStream) {
        const uint8_t lead = data[at + 2];
        // The lead byte sets the number's length: 0x12 gives 1 byte and puts the day at at+3; 0x85
        // gives 2 and the day at at+4; 0xF3 gives 4. Without the compact form the day is at at+6.
        dayAt = at + 2 + (lead < 0x80 ? 1 : lead < 0xC0 ? 2 : lead < 0xF0 ? 3 : 4);
    }
    if (length < dayAt + 2) return false;
    // The day is stored low byte first.
    day = data[dayAt] | data[dayAt + 1] << 8;
    return true;
}

bool EndsWithEndMark(const uint8_t* data, size_t length) {
    const size_t n = sizeof kJournalReadingEndMark;
    return length >= n && std::memcmp(data + length - n, kJournalReadingEndMark, n) == 0;
}

bool StartsWithContinuation(const uint8_t* data, size_t length) {
    // A continued page starts with FF FF, which the range writers drop so the page joins the one
    // before it.
    return length >= 2 && data[0] == 0xFF && data[1] == 0xFF;
}

// The 7-digit number at an offset of a part, 0 when the part is too short or it is no number.
int32_t PartNumber(const uint8_t* data, size_t length, size_t at) {
    if (length < at + kCooDigits) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + at, kCooDigits);
    // Seven characters at the offset are read as a decimal value.
    return static_cast<int32_t>(queries::DecimalValue(text));
}

}  // namespace

int32_t MfdBlockSizeOf(int firmware) {
    // The block size follows the firmware: up to the check-printing firmware the small block,
    // below the newer-documents firmware the medium one, and from there on the large one.
    if (firmware <= queries::firmware::kCheckPrinting) return kMfdBlockSmall;
    if (firmware < queries::firmware::kNewerDocuments) return kMfdBlockMedium;
    return kMfdBlockLarge;
}

// Returns 1 when the file at path already holds a finished image of the stream whose first block
// is given, and 0 when there is no such file or any check fails. Each caller then keeps the file
// and returns 0 without writing it again. The file must carry the board tag and, in most cases,
// the closing mark near its end. Its stream identity must also match the first block's.
int MfdDumpHeaderCheck(const std::string& path, const uint8_t* firstBlock, size_t length) {
    if (firstBlock == nullptr || length < kStreamIdentityAt + kStreamIdentityBytes) return 0;
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return 0;
    const int64_t size = file.Size();
    uint8_t head[kStreamHeaderBytes + kNumberBytes];
    uint8_t tail[kClosingMarkRead];
    // The size checks come first, so that size - 280 cannot be negative and both reads lie inside
    // the file.
    if (size < static_cast<int64_t>(sizeof head) || size < kClosingMarkFromEnd ||
        !file.ReadAt(0, head, sizeof head) ||
        !file.ReadAt(static_cast<uint64_t>(size - kClosingMarkFromEnd), tail, sizeof tail)) {
        return 0;
    }
    const auto bytesAre = [](const uint8_t* at, std::string_view text) {
        return std::memcmp(at, text.data(), text.size()) == 0;
    };
    const bool closed = bytesAre(tail, kClosingMark);
    const uint8_t* identity = firstBlock + kStreamIdentityAt;
    size_t headerAt = 0;
    // The tag at offset 4 but not at 0 marks the numbered form; a file with the tag at 0 takes the
    // plain branch even when bytes 4.. also hold it.
    if (bytesAre(head + kNumberBytes, kCurrentBoardTag) && !bytesAre(head, kCurrentBoardTag)) {
        // A numbered-block dump: the tag stands behind the first block's number.
        if (!closed) return 0;
        headerAt = kNumberBytes;
    } else {
        if (!bytesAre(head, kCurrentBoardTag)) return 0;
        // A plain image with no closing mark still passes when its path names the converted image.
        if (path.find(kConvertedImageName) == std::string::npos && !closed) return 0;
    }
    // The identity is compared after the block number when there is one, so numbered and plain
    // images are checked alike.
    return std::memcmp(head + headerAt + kStreamIdentityAt, identity, kStreamIdentityBytes) == 0
               ? 1
               : 0;
}

// ---- one block --------------------------------------------------------------------------------

int DetailTapeDownloads::ReadMfdDumpBlock(char* address, uint8_t* block, int32_t* size,
                                          char* more) {
    session::InterfaceCore& s = session_;
    const void* arguments[] = {address, block, size, more};
    // Each of the four pointers is required; a refusal names the missing one as argument 1 to 4.
    for (int i = 0; i < 4; ++i) {
        if (arguments[i] == nullptr) {
            s.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, i + 1));
            return queries::kResultFailed;
        }
    }
    // A printer on the other protocol has no such block command, so the call goes to the branch
    // that reports it missing.
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(s, "ReadMfdDumpBlock");
    FrameTraceOff traceOff(s);
    const std::string text = CopyAddress(address);
    // -1 for an empty text or one with any non-digit, which matches neither the close address nor
    // 0.
    const long long number = AddressNumber(text);
    CommandReply reply;
    const auto run = [&](int32_t variant, const std::string& parameter) {
        CommandParams params{variant, {parameter}};
        // The reply is cleared before each run, so a rewind's slots never stand in for the block
        // read after it.
        reply = CommandReply{};
        return queries::RunNativeCommand(s, catalogue::kNativeQueryGroup,
                                         catalogue::kNativeDetailMemoryBlock, params, reply);
    };

    // The closing data leaves size as it was and always reports more 'N'.
    if (number == kCloseAddress) {
        if (run(kClosingData, "") != 0 || reply.returnCode != 0) return queries::kResultFailed;
        const std::string& closing = queries::Slot(reply, 0);
        if (closing.size() < kMfdClosingBlockBytes)
            return queries::ReplyOutOfShape(s, "ReadMfdDumpBlock: closing data too short");
        std::memcpy(block, closing.data(), kMfdClosingBlockBytes);
        *more = 'N';
        return 0;
    }
    // A non-empty address whose value is 0, such as "0" or "000", first rewinds, and that result
    // is not checked, then reads the block at it.
    if (!text.empty() && number == 0) run(kRewind, "");
    // An empty address asks for the block after the last one read.
    const int result = text.empty() ? run(kNextBlock, "") : run(kBlockAtAddress, text);
    if (result != 0) return queries::kResultFailed;

    // The firmware is asked on every block, because the block size the caller must use comes from
    // it.
    int firmware = 0;
    if (int r = operations::SessionCouponLookups(s).Firmware(firmware); r != 0) return r;
    *size = MfdBlockSizeOf(firmware);
    const size_t blockBytes = static_cast<size_t>(*size);
    if (reply.returnCode == kReturnCodeEmptyBlock) {
        address[0] = '\0';
        std::memset(block, 0, blockBytes);
        *more = 'S';
        return 0;
    }
    // Every other return code fails the read.
    if (reply.returnCode != 0 && reply.returnCode != kReturnCodeBlockAtAddress) {
        // A refusal that names the block's address lets the dump step over that block.
        if (!queries::Slot(reply, 1).empty()) PutAddress(address, queries::Slot(reply, 1));
        return queries::kResultFailed;
    }
    const std::string& data = queries::Slot(reply, 0);
    if (data.size() < blockBytes)
        return queries::ReplyOutOfShape(s, "ReadMfdDumpBlock: block shorter than its size");
    // The reply's second slot, the block's own address, goes back to the caller, which writes it
    // as the block number.
    PutAddress(address, queries::Slot(reply, 1));
    std::memcpy(block, data.data(), blockBytes);
    const std::string& flag = queries::Slot(reply, 2);
    *more = flag.empty() ? '\0' : flag[0];
    return 0;
}

// ---- whole-memory dump ------------------------------------------------------------------------

int DetailTapeDownloads::DownloadMfdDumpFile(const char* path, char* progress) {
    session::InterfaceCore& s = session_;
    core::ArgumentValidator& v = s.validator;
    // The validator is reset first, so a refusal left by an earlier call is not reported for this
    // path.
    v.Reset();
    if (v.Check(1, path, core::kCheckPresent | core::kCheckNotEmpty)) {
        s.Refuse(v.Refused());
        return queries::kResultFailed;
    }
    // The second command set's whole detail memory: type 4, no range.
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfData(s).GetJournalMemoryBinary(4, "", "", path);
    const std::string target(path);

    // No work-around pair may follow the download's own commands; whatever ends the download
    // arms it again, keeping the outcome the download ended with.
    s.connection.state.postCommandDumpReset = 0;
    struct Rearm {
        session::InterfaceCore& session;
        ~Rearm() {
            const core::LastErrorRecord kept = session.lastError;
            session.connection.ArmPostCommandDumpReset();
            session.lastError = kept;
        }
    } rearm{s};

    // "0" makes the first read rewind and take block 0, so the dump always starts at the memory's
    // beginning.
    char address[kAddressChars + 1] = "0";
    // Sized for the largest block, so the block of any firmware fits.
    std::vector<uint8_t> block(kMfdBlockLarge);
    int32_t size = 0;
    char more = 'N';
    if (int r = ReadMfdDumpBlock(address, block.data(), &size, &more); r != 0) return r;
    // An existing finished image of this same memory is kept, and the download ends after a single
    // block.
    if (MfdDumpHeaderCheck(target, block.data(), static_cast<size_t>(size)) == 1) return 0;

    // The file is committed only at the end, after every block and the closing data were written
    // and no block failed.
    platform::StagedFile file(target);
    if (!file.Begin()) return queries::kResultFailed;
    // A 1024-byte block, for example, is under 2112, so the total is 262144 and no statistics are
    // asked for.
    if (size < kProgressSmallBlocksBelow) {
        bytes_.SetTotal(kProgressTotalSmallBlocks);
    } else {
        std::string stats;
        if (queries::StatisticsQueries(s).GetJournalMemoryStats(&stats) != 0)
            return queries::kResultFailed;
        const long used = queries::DecimalValue(stats.substr(0, kStatisticChars));
        bytes_.SetTotal(used > kLargeMemoryAbove ? kProgressTotalLargeMemory
                                                 : kProgressTotalSmallMemory);
    }

    bool written = true;
    const auto writeBlock = [&](const char* blockAddress) {
        // Large blocks get their address before them as a u32 stored low byte first: "0000258"
        // gives 02 01 00 00. This is the numbered form that StreamBytes steps over.
        if (size >= kMfdNumberedBlockMin) {
            const long long n = AddressNumber(blockAddress);
            // An address that is not all digits is written as number 0.
            const uint32_t value = static_cast<uint32_t>(n < 0 ? 0 : n);
            const uint8_t number[kNumberBytes] = {
                static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
            // Once a write fails, written stays false and nothing more is written.
            written = written && file.Write(Bytes(number, sizeof number));
        }
        written = written && file.Write(Bytes(block.data(), static_cast<size_t>(size)));
    };
    writeBlock(address);

    // A block that cannot be read at a known address is skipped, so that the walk goes on to the
    // end and the application sees how far the memory reads; the dump is then not taken.
    int firstFailure = 0;
    core::LastErrorRecord firstFailureRecord;
    int skippedInARow = 0;
    long long retryAt = -1;
    int64_t blocks = 1;
    while (more == 'S' && written) {
        // The count includes the first block; past 1048576 the printer is taken as not giving a
        // dump.
        if (++blocks > kMaxDumpBlocks)
            return queries::ReplyOutOfShape(s, "DownloadMfdDumpFile: the memory does not end");
        // After a skipped block the next read names the address after it, in seven digits: a
        // failure at 1234 asks for "0001235". Otherwise an empty address asks for the next block.
        if (retryAt >= 0) {
            PutAddress(address, queries::Format("%07lld", retryAt));
            retryAt = -1;
        } else {
            address[0] = '\0';
        }
        // Zeroing first means that a read which fills only part of the buffer leaves zeros, not
        // the previous block's bytes.
        std::fill(block.begin(), block.end(), 0);
        const int r = ReadMfdDumpBlock(address, block.data(), &size, &more);
        if (r == 0) {
            skippedInARow = 0;
            writeBlock(address);
            // Progress goes by the block's address, with -1 taken as 0.
            bytes_.Report(static_cast<int32_t>(std::max(0LL, AddressNumber(address))), progress);
            continue;
        }
        // When the refusal names no address, the address still holds what was asked. An empty text
        // gives -1 and ends the dump, while a retried address moves on by one more.
        const long long failedAt = AddressNumber(address);
        // Only the first failure's result and error record are kept, so later skips do not hide
        // what went wrong first.
        if (firstFailure == 0) {
            firstFailure = r;
            firstFailureRecord = s.lastError;
        }
        // Address 0, no address, or more than kMaxSkippedBlocksInARow failures in a row end the
        // dump with the first failure.
        if (failedAt <= 0 || ++skippedInARow > kMaxSkippedBlocksInARow) {
            s.lastError = firstFailureRecord;
            return firstFailure;
        }
        retryAt = failedAt + 1;
        // A failed read may leave more as it was, so it is set again to keep walking.
        more = 'S';
    }
    if (!written) return queries::kResultFailed;

    // Asks for the closing data; see kCloseAddress.
    std::strcpy(address, "999999");
    if (int r = ReadMfdDumpBlock(address, block.data(), &size, &more); r != 0) {
        // After a skipped block, the first failure is what the call reports, even when the closing
        // data also fails.
        if (firstFailure == 0) return r;
    } else if (!file.Write(Bytes(block.data(), kMfdClosingBlockBytes))) {
        return queries::kResultFailed;
    }
    // With any block skipped the file is not committed: the walk went to the end only to learn how
    // far the memory reads.
    if (firstFailure != 0) {
        s.lastError = firstFailureRecord;
        return firstFailure;
    }
    return file.Commit() ? 0 : queries::kResultFailed;
}

// ---- range image --------------------------------------------------------------------------------

int DetailTapeDownloads::ReadRangePart(const RangeRequest& r, char letter, int generation,
                                       int requestType, uint8_t* buffer, size_t capacity,
                                       int32_t& length, int32_t& more) {
    DetailMemoryReadings readings(session_);
    const std::string workFile = platform::JoinPath(r.workFolder, kReadingWorkFile);
    // Generations 3 and 4 read by date and by reduction in the third set's mode, and the older
    // ones in the plain buffer mode.
    const bool newer = generation >= 3;
    DetailMemoryOutput out;
    out.hexFile = workFile.c_str();
    out.buffer = buffer;
    out.capacity = capacity;
    out.offset = &length;
    out.more = &more;
    const char* first = r.first.c_str();
    const char* last = r.last.c_str();
    // Letters other than date and reduction fall through to the COO readings below.
    switch (letter) {
        case kRangeByDate:
            return readings.ReadDetailMemoryByDate(
                first, last, newer ? kModeBufferThirdSet : kModeBuffer, requestType, out);
        case kRangeByReduction:
            return readings.ReadDetailMemoryByReductionCounter(
                first, last, newer ? kModeBufferThirdSet : kModeBuffer, requestType, out);
        default:
            break;
    }
    if (newer) {
        // Newer generations read by COO in the third set's mode only when the session's EAD
        // setting is on.
        const int mode = session_.config.EAD ? kModeBufferThirdSet : kModeBuffer;
        return readings.ReadDetailMemory(first, last, mode, requestType, out);
    }
    // The older generations use the tagged reading when a tag is given.
    if (!r.tag.empty())
        return readings.ReadDetailMemoryTagged(first, last, r.tag.c_str(), kModeBuffer, requestType,
                                               out);
    return readings.ReadDetailMemory(first, last, kModeBuffer, requestType, out);
}

int DetailTapeDownloads::DownloadMfdRange(const RangeRequest& request) {
    session::InterfaceCore& s = session_;
    // A saved dump is converted from the file and never read from the printer.
    if (request.letter == kRangeFromSavedDump) return ConvertSavedDump(request);
    // Any other letter is refused as argument 3.
    if (request.letter != kRangeByDate && request.letter != kRangeByReduction &&
        request.letter != kRangeByCoo && request.letter != kRangeByConvertedCoo) {
        s.Refuse(core::Refusal::OfArgument(core::kArgumentMissingOrEmpty, 3));
        return queries::kResultFailed;
    }
    int firmware = 0;
    if (int r = operations::SessionCouponLookups(s).Firmware(firmware); r != 0) return r;
    RangeRequest work = request;
    char letter = request.letter;
    // On firmware up to the last-document journal firmware, a date range becomes a COO range
    // through the fiscal memory, and the letter changes with it.
    if (letter == kRangeByDate && firmware <= queries::firmware::kJournalOfLastDocument) {
        std::string firstCrz, lastCrz;
        if (ConvertDateRangeToCooRange(work.first, work.last, firstCrz, lastCrz) != 0)
            return queries::kResultFailed;
        letter = kRangeByConvertedCoo;
    }
    // Generations outside 1..4 are refused before any part is read.
    const int generation = queries::IdentityQueries(s).GetFiscalGeneration();
    if (generation < 1 || generation > 4) {
        s.Log("DownloadMfdRange: the printer's generation is not known");
        s.SetLastResult(queries::kResultFailed, 0, 0, 0);
        return queries::kResultFailed;
    }
    const bool older = generation <= 2;
    // Only generations 1 and 2 get a key; for the others the key stays empty.
    std::string key;
    if (older) {
        switch (letter) {
            case kRangeByDate:
                // The dates go into the key as given.
                key = "MFD000DATA" + work.first + work.last;
                break;
            case kRangeByReduction:
                // "12" and "345" give "MFD000RZ00120345".
                key = "MFD000RZ" + KeyNumber(work.first, 4) + KeyNumber(work.last, 4);
                break;
            default:
                // The COO letters, converted or not, take six digits each.
                key = "MFD000COO" + KeyNumber(work.first, 6) + KeyNumber(work.last, 6);
                break;
        }
    }

    std::vector<uint8_t> part(kRangePartRoom);
    int32_t length = 0;
    int32_t more = 0;
    const int firstResult =
        ReadRangePart(work, letter, generation, 1, part.data(), part.size(), length, more);
    if (firstResult != 0) {
        // A range without documents still leaves its (empty) image: the key alone.
        if (length == -1) {
            platform::StagedFile empty(work.outputPath);
            if (!empty.Begin() || !empty.Write(key) || !empty.Commit())
                s.Log("DownloadMfdRange: the empty range image cannot be written");
        }
        return firstResult;
    }
    // See MfdDumpHeaderCheck: an image already finished for this stream is kept.
    if (MfdDumpHeaderCheck(work.outputPath, part.data(), static_cast<size_t>(length)) == 1)
        return 0;

    platform::StagedFile file(work.outputPath);
    if (!file.Begin()) return queries::kResultFailed;
    bool written = true;
    // The key goes first unless the part already starts with "MFD".
    if (older && !(length >= 3 && std::memcmp(part.data(), "MFD", 3) == 0))
        written = file.Write(key);
    if (length > 0) {
        written = written && file.Write(Bytes(part.data(), static_cast<size_t>(length)));
        // The first part's two COO numbers set the range the progress steps through.
        steps_.SetRange(PartNumber(part.data(), static_cast<size_t>(length), kFirstCooAt),
                        PartNumber(part.data(), static_cast<size_t>(length), kLastCooAt));
    }

    int emptyParts = 0;
    int64_t parts = 1;
    while (more == 1 && emptyParts < kMaxEmptyParts && written) {
        if (++parts > kMaxRangeParts)
            return queries::ReplyOutOfShape(s, "DownloadMfdRange: the range does not end");
        // Request type 0 continues the reading.
        const int r =
            ReadRangePart(work, letter, generation, 0, part.data(), part.size(), length, more);
        if (r != 0) {
            // The journal report of the last document is requested before returning, and the
            // failure's error record is kept across that request.
            const core::LastErrorRecord kept = s.lastError;
            DetailMemoryReadings(s).RequestJournalReportOfLastDocument();
            s.lastError = kept;
            return r;
        }
        // A part with no bytes is counted and skipped.
        if (length <= 0) {
            ++emptyParts;
            continue;
        }
        uint8_t* data = part.data();
        size_t n = static_cast<size_t>(length);
        if (generation == 3 && letter == kRangeByDate) {
            // Generation-3 parts are walked with the first date when read by date, or with the tag
            // when read by COO with a tag.
            core::WalkDumpCommandStream(std::span<uint8_t>(data, n), work.first);
        } else if (generation == 3 && (letter == kRangeByCoo || letter == kRangeByConvertedCoo) &&
                   !work.tag.empty()) {
            core::WalkDumpCommandStream(std::span<uint8_t>(data, n), work.tag);
        }
        const bool continuation = StartsWithContinuation(data, n);
        if (continuation) {
            data += 2;
            n -= 2;
        }
        // Dropping the FF FF of a continued page joins it to the page before; only a new page
        // moves the progress on.
        written = file.Write(Bytes(data, n));
        if (!continuation) steps_.Step(request.progress);
        // Without EAD and below generation 4, a part ending in the end mark finishes the image: a
        // zero closing block is added and the loop ends, whatever more says.
        if (!s.config.EAD && generation != 4 && EndsWithEndMark(data, n)) {
            static constexpr uint8_t kZeros[kMfdClosingBlockBytes] = {};
            written = written && file.Write(Bytes(kZeros, sizeof kZeros));
            break;
        }
    }
    if (!written || !file.Commit()) return queries::kResultFailed;
    // The last-document report is requested only on the native protocol, and only after a
    // successful commit.
    if (s.connection.UsesNativeProtocol())
        DetailMemoryReadings(s).RequestJournalReportOfLastDocument();
    return 0;
}

// ---- saved journal dump -------------------------------------------------------------------------

int DetailTapeDownloads::ConvertSavedDump(const RangeRequest& r) {
    session::InterfaceCore& s = session_;
    // Every set-up failure logs, refuses with the fixed conversion failure, and returns failed.
    const auto setUpFailed = [&](const std::string& why) {
        s.Log("ERRO NO PROCESSO DE INICIALIZA\xC7\xC3O");
        if (!why.empty()) s.Log("DownloadMfdRange: " + why);
        s.Refuse(core::Refusal::Fixed(kDumpConversionFailed, kDumpConversionFailedReason));
        return queries::kResultFailed;
    };
    s.Log("VERIFICANDO ARQUIVO DE DUMP");
    // Read without the session's services: a sales-journal file is no dump, and the session's
    // journal is not pointed at it on the way to refusing it.
    ImageHeaderInfo header;
    if (images::ReadImageHeader(r.dumpPath, header) != 0)
        return setUpFailed("the dump's header cannot be read: " + header.failure);
    // A fiscal-memory image holds no journal; every other file goes to the journal of its
    // layout, which refuses what it cannot read.
    if (header.memoryKind == images::kFiscalMemoryImage)
        return setUpFailed("the file is a fiscal-memory image, not a journal dump: " + r.dumpPath);
    if (r.outputPath.empty()) return setUpFailed("no image file named");
    // An image written over its own dump would destroy the source as it is read.
    if (IsSameFile(r.outputPath, r.dumpPath))
        return setUpFailed("the image would replace the dump it is made from");
    s.Log("INICIANDO E DESCOMPACTANDO ARQUIVO DE DUMP");

    // -1 when the caller gave no range kind.
    const int rangeKind = r.rangeKind != nullptr ? *r.rangeKind : -1;
    JournalDumpReader reader(ProcessJournalInterfaces());
    if (reader.SetUp(kRangeFromSavedDump, r.dumpPath, r.workFolder, header, rangeKind, r.first,
                     r.last) != 0)
        return setUpFailed(reader.Failure());
    s.Log("PROCESSO DE INICIALIZA\xC7\xC3O TERMINADO");

    std::vector<uint8_t> page(kJournalPageRoom);
    size_t length = 0;
    int more = 0;
    std::string key;
    // The first page also gives the key for an older layout's image.
    if (reader.FirstPage(header, more, page.data(), page.size(), length, key) != 0) {
        s.Log("DownloadMfdRange: " + reader.Failure());
        s.SetCommandError(kDumpConversionFailed);
        return queries::kResultFailed;
    }
    // For a date range the reader's found bounds are given back as decimal text.
    if (rangeKind == kDumpRangeDates) {
        int32_t found1 = 0, found2 = 0;
        reader.GetFoundRange(found1, found2);
        if (r.firstOut != nullptr) *r.firstOut = std::to_string(found1);
        if (r.lastOut != nullptr) *r.lastOut = std::to_string(found2);
    }
    // See MfdDumpHeaderCheck: an image already finished for this stream is kept.
    if (MfdDumpHeaderCheck(r.outputPath, page.data(), length) == 1) return 0;

    // Older here means the dump's own layout, not the printer's generation.
    const bool older = header.layout <= 2;
    platform::StagedFile file(r.outputPath);
    if (!file.Begin()) {
        s.Log("DownloadMfdRange: the image cannot be created: " + r.outputPath);
        return queries::kResultFailed;
    }
    bool written = true;
    // The key goes first unless the page already starts with "MFD".
    if (older && !(length >= 3 && std::memcmp(page.data(), "MFD", 3) == 0))
        written = file.Write(key);
    if (length > 0) {
        written = written && file.Write(Bytes(page.data(), length));
        steps_.SetRange(PartNumber(page.data(), length, kFirstCooAt),
                        PartNumber(page.data(), length, kLastCooAt));
    }
    int64_t pages = 1;
    while (more == 1 && written) {
        // The count includes the first page; past 2^20 pages the journal is taken as not ending.
        if (++pages > kMaxRangeParts) {
            s.Log("DownloadMfdRange: the journal's range does not end");
            return queries::kResultFailed;
        }
        if (const int q = reader.NextPage(header, more, page.data(), page.size(), length); q != 0) {
            s.Log("DownloadMfdRange: " + reader.Failure());
            return queries::kResultFailed;
        }
        const uint8_t* data = page.data();
        size_t n = length;
        // Continued pages lose their FF FF and join the page before, as in DownloadMfdRange.
        const bool continuation = StartsWithContinuation(data, n);
        if (continuation) {
            data += 2;
            n -= 2;
        }
        written = file.Write(Bytes(data, n));
        if (!continuation) steps_.Step(r.progress);
        // The closing rule of DownloadMfdRange, with the dump's layout standing for the
        // generation.
        if (!s.config.EAD && header.layout != 4 && EndsWithEndMark(data, n)) {
            static constexpr uint8_t kZeros[kMfdClosingBlockBytes] = {};
            written = written && file.Write(Bytes(kZeros, sizeof kZeros));
            break;
        }
    }
    // The reader is closed before the commit, whether or not the writes held.
    reader.Close(header);
    if (!written || !file.Commit()) {
        s.Log("DownloadMfdRange: the image cannot be written: " + r.outputPath);
        return queries::kResultFailed;
    }
    return 0;
}

int DetailTapeDownloads::ConvertJournalDumpToImage(const std::string& dumpPath,
                                                   const std::string& first,
                                                   const std::string& last, int rangeKind,
                                                   const std::string& workFolder,
                                                   std::string& imagePath, std::string* firstFound,
                                                   std::string* lastFound) {
    // The image always goes to the converted-dump name inside workFolder, and its path is given
    // back to the caller.
    imagePath = platform::JoinPath(workFolder, kConvertedDumpImage);
    RangeRequest request;
    request.first = first;
    request.last = last;
    request.letter = kRangeFromSavedDump;
    request.dumpPath = dumpPath;
    request.outputPath = imagePath;
    request.workFolder = workFolder;
    // The request points at the local rangeKind, which lives until DownloadMfdRange returns.
    request.rangeKind = &rangeKind;
    request.firstOut = firstFound;
    request.lastOut = lastFound;
    return DownloadMfdRange(request);
}

// ---- date range to COO range ------------------------------------------------------------------

int DetailTapeDownloads::DayOpenedAfter(int32_t reductionCoo, int32_t& day) {
    DetailMemoryReadings readings(session_);
    // A reading by COO begins with the day start of the fiscal day that holds its first number:
    // from the number after the reduction, that is the day the reduction was followed by.
    const std::string first = std::to_string(static_cast<int64_t>(reductionCoo) + 1);
    const std::string workFile = platform::JoinPath(workFolder_, kReadingWorkFile);
    std::vector<uint8_t> part(kRangePartRoom);
    int32_t more = 0;
    auto read = [&](int requestType, int32_t& length) {
        DetailMemoryOutput out;
        out.hexFile = workFile.c_str();
        out.buffer = part.data();
        out.capacity = part.size();
        out.offset = &length;
        out.more = &more;
        // The reading runs to "999999", but only the first part or two are needed for the day.
        return readings.ReadDetailMemory(first.c_str(), "999999", kModeBufferSecondSet, requestType,
                                         out) == 0 &&
               length > 0;
    };
    int32_t length = 0;
    // A failed or empty read gives 0: no day known.
    if (!read(1, length)) return 0;
    const auto* data = part.data();
    if (length >= 3 && std::memcmp(data, "MFD", 3) == 0) {
        // The rebuilt stream of generations 1 and 2: the first part holds the stream header and
        // the journal's opening documents alone; the documents begin the second part.
        if (more != 1 || !read(0, length)) return 0;
        // In the generation-1/2 stream the second part starts with a document, so the day is read
        // at offset 0 in the compact form.
        return DocumentDayAt(data, static_cast<size_t>(length), 0, true, day) ? 1 : 0;
    }
    // Generations 3 and 4: the documents follow the stream header.
    return DocumentDayAt(data, static_cast<size_t>(length), kStreamHeaderBytes, false, day) ? 1 : 0;
}

int DetailTapeDownloads::ConvertDateRangeToCooRange(std::string& first, std::string& last,
                                                    std::string& firstCrz, std::string& lastCrz) {
    session::InterfaceCore& s = session_;
    core::DataFolderPaths paths;
    // The work folder is the connected printer's temporary folder; every later step keeps its
    // files there.
    if (s.BuildPathsForConnectedPrinter(paths) != 0) return queries::kResultFailed;
    workFolder_ = paths.szTempFilesTavroPrinterPath;
    const std::string image = platform::JoinPath(workFolder_, kIncrementalImage);
    // The fiscal memory is brought up to date first, because the reductions it holds give the COO
    // bounds.
    if (FiscalMemoryDownloads(s).DownloadIncrementalFiscalMemory(image) != 0)
        return queries::kResultFailed;
    // Both dates become days since 2000, and a negative day fails the conversion.
    const int firstDay = core::DaysSince2000(first);
    const int lastDay = core::DaysSince2000(last);
    ImageHeaderInfo header;
    if (firstDay < 0 || lastDay < 0 || ReadImageHeader(s, image, header) != 0)
        return queries::kResultFailed;
    // The incremental image of a printer whose full images have a stream header starts without
    // one when it starts afresh: it is split by its own form, not by the printer's.
    const bool headered = header.boardTag == "ZEKTA" || header.boardTag == "PRD-C";
    // The record files go to a folder of this run: another process's run never reads them.
    const platform::TemporaryFolder scratch(workFolder_);
    // An unheadered image is split as plain records (layout 1).
    if (!scratch.Made() ||
        SplitMfImage(image, scratch.Path(), headered ? header.layout : kPlainRecordLayout) != 0)
        return queries::kResultFailed;
    // The shared builder now reads this run's folder. recordFiles is declared after scratch, so it
    // is destroyed first and the record files are deleted before the folder is released, on every
    // return from here on.
    SetMfFolder(scratch.Path());
    struct RecordFiles {
        ~RecordFiles() { DeleteMfRecordFiles(); }
    } recordFiles;

    int32_t cooA = 0, crzA = 0;
    // A is the last reduction before the first day; with none, COO 1 and CRZ 0.
    FindLastReductionBefore(firstDay, cooA, crzA);
    if (DetailMemoryReadings(s).RequestJournalReportOfLastDocument() != 0)
        return queries::kResultFailed;
    int32_t dayA = 0;
    // An unknown day becomes 0, which is on or after firstDay only when firstDay is itself 0.
    if (!DayOpenedAfter(cooA, dayA)) dayA = 0;
    // With A at CRZ 10: if the day opened after it starts on or after the first day, that day's
    // reduction 11 is the first in range. Otherwise the day opened before the range and its
    // reduction 11 closes it, so the range starts at 12, and cooA becomes the COO of reduction 11.
    if (dayA >= firstDay) {
        crzA += 1;
    } else {
        FindReductionCoo(crzA + 1, cooA);
        crzA += 2;
    }
    int32_t cooB = 0, crzB = 0;
    FindLastReductionUpTo(lastDay, cooB, crzB);
    // A starting past B means the first day falls after the last.
    if (cooA > cooB) return queries::kResultFailed;
    int32_t dayB = kNoDay;
    // An unknown day becomes kNoDay, which is above any lastDay and so adds nothing.
    if (!DayOpenedAfter(cooB, dayB)) dayB = kNoDay;
    // A day opened after B on or before the last day is closed by reduction crzB + 1, which joins
    // the range.
    if (dayB <= lastDay) crzB += 1;
    // No fiscal day was opened in the range (it lies before the first day, or inside one day
    // that was opened before it): nothing to read.
    if (crzA > crzB) return queries::kResultFailed;

    int32_t firstCoo = 1;
    // The first COO is the one after the reduction before crzA; from CRZ 1 the reading starts at
    // COO 1.
    if (crzA > 1) {
        FindReductionCoo(crzA - 1, firstCoo);
        firstCoo += 1;
    }
    int32_t lastCoo = 0;
    // The last COO is that of reduction crzB, which FindReductionCoo gives as 999999 when the
    // reduction does not exist yet.
    FindReductionCoo(crzB, lastCoo);
    first = std::to_string(firstCoo);
    last = std::to_string(lastCoo);
    firstCrz = std::to_string(crzA);
    lastCrz = std::to_string(crzB);
    return 0;
}

}  // namespace jobs
