// The fiscal-memory downloads and the record count.

#include "downloads/fiscal_memory_downloads.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/call_log.h"
#include "downloads/decoder_shims.h"
#include "fiscalmemory/mf_record_stream.h"
#include "fiscalmemory/mf_records.h"
#include "operations/raw_commands.h"
#include "platform/staged_file.h"
#include "queries/dkr_ecf_data.h"
#include "queries/identity_queries.h"
#include "queries/query_support.h"

namespace jobs {

using operations::BinaryFiscalMemory;
using operations::FiscalMemoryBlockStep;
using operations::FiscalMemoryRecord;

namespace {

// Argument-error words of the save.
constexpr core::Refusal kNullPath = core::Refusal::Fixed(0x0901, "the file path is missing (null)");
// Refusal given when completing the path in the data folder yields an empty path.
constexpr core::Refusal kUnusablePath =
    core::Refusal::Fixed(0x0801, "the file path cannot be completed in the data folder");

// Record types the downloads act on: the end type stops every record walk, erased records are read
// but never written, and daylight-saving records lose their last byte on generation 2.
constexpr uint16_t kTypeEnd = 0x00;
constexpr uint16_t kTypeErased = 0xFF;
constexpr uint16_t kTypeDaylightSaving = 0x28;
// Record 0 keeps the stream header of the memory.
constexpr const char* kHeaderRecord = "0";

// Generation-2 printers leave stray bytes at the end of the data of their first two records
// (two) and of every daylight-saving record (one). Every download zeroes them, so that one memory
// gives one image whichever download wrote it.
constexpr int kStrayBytesGeneration = 2;
// Records numbered 1 through this value each get their last kStrayBytesFirstRecords data bytes
// zeroed.
constexpr int kStrayRecordsLast = 2;
constexpr size_t kStrayBytesFirstRecords = 2;

// The board tags of a stream header in front of the records, and the layouts whose counters
// read the records behind one and from the first byte.
constexpr std::string_view kBoardTagGen3 = "ZEKTA";
// Board tags are compared with the image header's tag; the layout numbers go to CountMfRecords,
// one for records behind a header and one for records from the first byte.
constexpr std::string_view kBoardTagGen4 = "PRD-C";
constexpr int32_t kLayoutWithHeader = 3;
constexpr int32_t kLayoutWithoutHeader = 1;
constexpr size_t kRecordHeadBytes = fiscalmemory::kRecordHeadSize;

// The count walks the memory with the raw-command path.
constexpr const char* kCountStartLine = "0911|0001|0";
// The record number goes into the %d, so record 7 is asked with "0911|0000|7".
constexpr const char* kCountRecordLine = "0911|0000|%d";

// Appends the low `bytes` bytes of value, least significant first: value 0x0102 with bytes 2
// appends 02 01, and any higher bytes are dropped.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Zeroes stray bytes in place before a record is written or its type tested. std::min keeps short
// data in range: a 1-byte record 1 gets its only byte zeroed, and empty data is left alone. A
// daylight-saving record among the first two gets both corrections.
void ApplyGeneration2Corrections(int number, FiscalMemoryRecord& record) {
    std::string& data = record.data;
    if (number <= kStrayRecordsLast) {
        const size_t n = std::min(kStrayBytesFirstRecords, data.size());
        std::fill(data.end() - static_cast<long>(n), data.end(), '\0');
    }
    if (record.type == kTypeDaylightSaving && !data.empty()) data.back() = '\0';
}

std::string RecordNumber(int n) { return std::to_string(n); }

}  // namespace

// ---- shared steps ---------------------------------------------------------------------------

int FiscalMemoryDownloads::Firmware(int& number) {
    // The firmware number is cached in the connection state, with -1 meaning unknown. Only then is
    // the printer asked, and the read is expected to fill the cache. On failure its result is
    // returned and number is left as it was.
    session::InterfaceCore& s = session_;
    if (s.connection.state.firmwareNumber == -1) {
        if (int r = queries::IdentityQueries(s).ReadFirmwareNumber(); r != 0) return r;
    }
    number = s.connection.state.firmwareNumber;
    return 0;
}

// capable is cleared first, so any early return leaves it false. Firmware below kImageFilePath is
// never asked; otherwise the build query must answer 1.
int FiscalMemoryDownloads::BlockCapability(int firmware, bool& capable) {
    capable = false;
    if (firmware < queries::firmware::kImageFilePath) return 0;
    std::string build;
    int answered = 0;
    if (int r = queries::IdentityQueries(session_).GetFirmwareBuild(&build, &answered); r != 0)
        return r;
    capable = answered == 1;
    return 0;
}

// Logs the step and the escaped path, then clears the last-error record so the failure does not
// carry an earlier printer error.
int FiscalMemoryDownloads::FileFailed(const char* what, const std::string& path) {
    session_.Log(std::string("MF: ") + what + ": " + core::Escaped(path));
    session_.lastError = core::LastErrorRecord{};
    return queries::kResultFailed;
}

// Record layout in the image: type, first value and second value as 4 little-endian bytes each, a
// 2-byte data length, then the data.
bool FiscalMemoryDownloads::WriteRecord(platform::StagedFile& file,
                                        const FiscalMemoryRecord& record) {
    std::string bytes;
    bytes.reserve(kRecordHeadBytes + record.data.size());
    PutLe(bytes, record.type, 4);
    PutLe(bytes, record.firstValue, 4);
    PutLe(bytes, record.secondValue, 4);
    PutLe(bytes, static_cast<uint32_t>(record.data.size()), 2);
    bytes += record.data;
    return file.Write(bytes);
}

// Empty when the header cannot be read, the image is not a fiscal memory, no record is counted, or
// the stream stops before the counted records are walked.
std::optional<FiscalMemoryDownloads::HeldRecords> FiscalMemoryDownloads::RecordsHeld(
    const std::string& path) {
    images::ImageHeaderInfo info;
    if (ReadImageHeader(session_, path, info) != 0 || info.memoryKind != images::kFiscalMemoryImage)
        return std::nullopt;
    // The records stand behind the stream header when the image has one: the header's layout
    // alone cannot say so, since an image this download began holds records only, whatever the
    // printer's generation.
    const bool headered = info.boardTag == kBoardTagGen3 || info.boardTag == kBoardTagGen4;
    HeldRecords held;
    held.count = CountMfRecords(path, headered ? kLayoutWithHeader : kLayoutWithoutHeader);
    if (held.count == 0) return std::nullopt;
    // Where the counted records end: the closing data of a block image, behind them, is left
    // out of the copy, since records appended after it would never be read.
    fiscalmemory::MfRecordStream stream;
    held.end = headered ? fiscalmemory::kGen3RecordsOffset : 0;
    if (!stream.Open(path, held.end, fiscalmemory::MfRecordStream::Form::kImage))
        return std::nullopt;
    fiscalmemory::MfRawRecord record;
    // Steps over each counted record to find the offset just past the last one. For example, a
    // header-less image with two records of 10 and 6 data bytes ends at 2 × head size + 16.
    for (int i = 0; i < held.count; ++i) {
        if (stream.Next(record) != fiscalmemory::MfRecordStream::Step::kRecord) return std::nullopt;
        held.end += fiscalmemory::kRecordHeadSize + record.length;
    }
    return held;
}

// ---- the whole memory -----------------------------------------------------------------------

int FiscalMemoryDownloads::SaveFiscalMemoryBinary(const char* path) {
    // The validator is reset first so that a refusal left by an earlier call is not reported for
    // this one.
    session::InterfaceCore& s = session_;
    s.validator.Reset();
    if (path == nullptr) {
        s.Refuse(kNullPath);
        return queries::kResultFailed;
    }
    if (s.validator.Check(1, path, core::kCheckUsableFile) != 0) {
        s.Refuse(s.validator.Refused());
        return queries::kResultFailed;
    }
    std::string full;
    // A nonzero result from path completion is returned as it stands; an empty completed path
    // becomes kUnusablePath.
    if (int r = s.MakeDataFilePath(full, path, 1); r != 0) return r;
    if (full.empty()) {
        s.Refuse(kUnusablePath);
        return queries::kResultFailed;
    }
    // The second command set's whole memory: type 3, no range.
    if (!s.connection.UsesNativeProtocol())
        return queries::DkrEcfData(s).GetFiscalMemoryBinary(3, "", "", full.c_str());
    int firmware = 0;
    if (int r = Firmware(firmware); r != 0) return r;
    bool blocks = false;
    if (int r = BlockCapability(firmware, blocks); r != 0) return r;
    // Printers that answer the firmware-build query get the block transfer with closing data; all
    // others get the record-by-record report.
    return blocks ? WriteFiscalMemoryBlocks(full) : WriteFiscalMemoryRecords(full);
}

int FiscalMemoryDownloads::WriteFiscalMemoryRecords(const std::string& path) {
    session::InterfaceCore& s = session_;
    BinaryFiscalMemory memory(s);
    const int generation = queries::IdentityQueries(s).GetFiscalGeneration();
    platform::StagedFile file(path);
    if (!file.Begin()) return FileFailed("arquivo nao pode ser criado", path);
    FiscalMemoryRecord record;
    // Only generation 3 writes the header record, cut at its first NUL, or whole when it has none.
    if (generation == 3) {
        if (int r = memory.GetBinaryFiscalMemoryReport(kHeaderRecord, record); r != 0) return r;
        if (!file.Write(record.data.substr(0, record.data.find('\0'))))
            return FileFailed("falha ao gravar", path);
    }
    // The walk stops at the end type or after kMaxRecords records. Commit comes only after the
    // last record, so every early return skips it.
    for (int n = 1; n <= kMaxRecords; ++n) {
        if (int r = memory.GetBinaryFiscalMemoryReport(RecordNumber(n), record); r != 0) return r;
        if (generation == kStrayBytesGeneration) ApplyGeneration2Corrections(n, record);
        if (record.type == kTypeEnd) break;
        if (record.type != kTypeErased && !WriteRecord(file, record))
            return FileFailed("falha ao gravar", path);
    }
    if (!file.Commit()) return FileFailed("falha ao gravar", path);
    return 0;
}

int FiscalMemoryDownloads::WriteFiscalMemoryBlocks(const std::string& path) {
    session::InterfaceCore& s = session_;
    BinaryFiscalMemory memory(s);
    // Asked before the transfer starts, so that no other command comes between its steps.
    const int generation = queries::IdentityQueries(s).GetFiscalGeneration();
    platform::StagedFile file(path);
    if (!file.Begin()) return FileFailed("arquivo nao pode ser criado", path);
    FiscalMemoryRecord record;
    // The start step opens the transfer and must come before any record step. Its record is not
    // written.
    if (int r =
            memory.GetBinaryFiscalMemoryBlock(kHeaderRecord, FiscalMemoryBlockStep::kStart, record);
        r != 0)
        return r;
    // Unlike the report path, the header record's data is written whole, without cutting at a NUL.
    if (generation == 3 || generation == 4) {
        if (int r = memory.GetBinaryFiscalMemoryBlock(kHeaderRecord, FiscalMemoryBlockStep::kRecord,
                                                      record);
            r != 0)
            return r;
        if (!file.Write(record.data)) return FileFailed("falha ao gravar", path);
    }
    // last holds the last number asked, including the end record: if the end type comes at 42, the
    // closing step is asked with 42. Without an end type, it is kMaxRecords.
    int last = 0;
    for (int n = 1; n <= kMaxRecords; ++n) {
        last = n;
        if (int r = memory.GetBinaryFiscalMemoryBlock(RecordNumber(n),
                                                      FiscalMemoryBlockStep::kRecord, record);
            r != 0)
            return r;
        if (generation == kStrayBytesGeneration) ApplyGeneration2Corrections(n, record);
        if (record.type == kTypeEnd) break;
        if (record.type != kTypeErased && !WriteRecord(file, record))
            return FileFailed("falha ao gravar", path);
    }
    if (int r = memory.GetBinaryFiscalMemoryBlock(RecordNumber(last),
                                                  FiscalMemoryBlockStep::kClosing, record);
        r != 0)
        return r;
    // The closing data goes after the records and is part of what RecordsHeld later leaves out.
    if (!file.Write(record.data) || !file.Commit()) return FileFailed("falha ao gravar", path);
    return 0;
}

// ---- the records an image does not hold yet ---------------------------------------------------

int FiscalMemoryDownloads::DownloadIncrementalFiscalMemory(const std::string& path) {
    session::InterfaceCore& s = session_;
    int firmware = 0;
    bool blocks = false;
    // A failure in either step is reported as a plain failure, not as that step's own result.
    if (Firmware(firmware) != 0 || BlockCapability(firmware, blocks) != 0)
        return queries::kResultFailed;
    // An image that cannot be used counts as holding nothing, so the whole memory is written
    // fresh.
    const HeldRecords held = RecordsHeld(path).value_or(HeldRecords{});
    const int generation = queries::IdentityQueries(s).GetFiscalGeneration();
    BinaryFiscalMemory memory(s);
    FiscalMemoryRecord record;
    if (blocks) {
        if (int r = memory.GetBinaryFiscalMemoryBlock("1", FiscalMemoryBlockStep::kStart, record);
            r != 0)
            return r;
    }
    platform::StagedFile file(path);
    // Closing data behind the records is left out: records appended after it would not be read.
    const bool opened = held.count == 0 ? file.Begin() : file.BeginFromTarget(held.end);
    if (!opened) return FileFailed("arquivo nao pode ser aberto", path);
    for (int n = held.count + 1; n <= kMaxRecords; ++n) {
        const int r = blocks ? memory.GetBinaryFiscalMemoryBlock(
                                   RecordNumber(n), FiscalMemoryBlockStep::kRecord, record)
                             : memory.GetBinaryFiscalMemoryReport(RecordNumber(n), record);
        if (r != 0) return r;
        if (generation == kStrayBytesGeneration) ApplyGeneration2Corrections(n, record);
        if (record.type == kTypeEnd) break;
        if (record.type != kTypeErased && !WriteRecord(file, record))
            return FileFailed("falha ao gravar", path);
    }
    if (!file.Commit()) return FileFailed("falha ao gravar", path);
    return 0;
}

// ---- the count --------------------------------------------------------------------------------

int FiscalMemoryDownloads::CountFiscalMemoryRecords(std::string* counts) {
    session::InterfaceCore& s = session_;
    // Fails unless the counts output is given.
    if (queries::RequireOutputs(s, {counts}) != 0) return queries::kResultFailed;
    operations::RawCommands raw(s);
    std::string status, answer;
    // The start's own answer decides nothing: a memory that cannot be walked fails below.
    raw.SendRawCommandWithStatus(kCountStartLine, &status, &answer);
    // found runs parallel to kCountedTypes, one counter per listed type.
    int found[std::size(kCountedTypes)] = {};
    bool any = false;
    int last = 0;
    for (int n = 1; n <= kMaxRecords; ++n) {
        answer.clear();
        last = raw.SendRawCommandWithStatus(queries::Format(kCountRecordLine, n).c_str(), &status,
                                            &answer);
        // A failed command ends the walk; its result stays in last.
        if (last != 0) break;
        if (answer.empty()) {
            last = queries::ReplyOutOfShape(s, "CountFiscalMemoryRecords");
            break;
        }
        // The type is the decimal value of the answer's first field, the text before the first
        // '|'.
        const long type = queries::DecimalValue(answer.substr(0, answer.find('|')));
        if (type == kTypeEnd) break;
        const auto* it = std::find(std::begin(kCountedTypes), std::end(kCountedTypes), type);
        // Types not in kCountedTypes are walked past without being counted.
        if (it == std::end(kCountedTypes)) continue;
        ++found[it - std::begin(kCountedTypes)];
        any = true;
    }
    // This is tested before last, so a walk that counted nothing returns a plain failure even when
    // a command error ended it.
    if (!any) {
        s.Log("MF: nenhum registro contado");
        return queries::kResultFailed;
    }
    // Counts are written only when the walk ended without error, so the output is left unchanged
    // on failure.
    if (last != 0) return last;
    counts->clear();
    // Each count is written as four zero-padded digits, in kCountedTypes order: counts 3 and 12
    // give "00030012".
    for (int c : found) *counts += queries::Format("%04d", c);
    return 0;
}

}  // namespace jobs
