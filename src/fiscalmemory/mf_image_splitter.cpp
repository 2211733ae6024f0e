/*
 * Splits a fiscal-memory image into eleven record files, one per group of record types, in the
 * work folder. Split reads the image through an MfRecordStream in image form, starting at the
 * splitter's records offset. Each record's type picks its file through RecordFileOf. The record is
 * appended to that file's buffer with its running record number in front. Any failure closes and
 * deletes every record file, so a folder holds either a complete set or none.
 */
#include "fiscalmemory/mf_image_splitter.h"

#include <array>
#include <cstdio>

#include "fiscalmemory/mf_record_stream.h"
#include "fiscalmemory/mf_records.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace fiscalmemory {

namespace {

// A file's buffer is written out once it reaches 64 KiB, so writes go in large blocks rather than
// one per record.
constexpr size_t kFlushAt = 64 * 1024;

// Little-endian, low byte first: 0x01020304 becomes the bytes 04 03 02 01.
void PutLe32(char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// One record file being written, through a buffer of its own.
struct RecordFileWriter {
    platform::File file;
    std::string buffer;

    // The buffer is emptied even when the write fails. A failed flush always leads Split to
    // fail(), which deletes the files, so the lost bytes never matter.
    bool Flush() {
        if (buffer.empty()) return true;
        const bool ok = file.Write(buffer);
        buffer.clear();
        return ok;
    }
};

}  // namespace

// Two pairs of types share a file (2 and 8), and any other type lands in file 11. The result is
// 1-based: Split subtracts one to index its writers.
int RecordFileOf(uint32_t type) {
    switch (type) {
        case kIdentification:
            return 1;
        case kUserRegistration:
        case kUserErased:
            return 2;
        case kSoftwareVersion:
            return 3;
        case kGrandTotalCoding:
            return 4;
        case kCurrencySymbol:
            return 5;
        case kDetailTapeDevice:
            return 6;
        case kReductionZ:
            return 7;
        case kPartialTotal:
        case kTaxRateList:
            return 8;
        case kNonFiscalTotal:
            return 9;
        case kPaymentTotal:
            return 10;
        default:
            return 11;
    }
}

// File 3 gives "mf03.tmp". The 16-byte name buffer holds the widest name, "mf11.tmp".
std::string RecordFilePath(const std::string& folder, int file) {
    char name[16];
    std::snprintf(name, sizeof name, "mf%02d.tmp", file);
    return platform::JoinPath(folder, name);
}

void DeleteRecordFiles(const std::string& folder) {
    for (int i = 1; i <= kRecordFileCount; ++i) {
        const std::string path = RecordFilePath(folder, i);
        if (platform::PathExists(path)) platform::RemoveFile(path);
    }
}

// Both generations start reading at kGen3RecordsOffset. The fourth generation's closing data is
// stopped by the stream's closing-data mark check, not by the splitter.
MfImageSplitterGen3::MfImageSplitterGen3() : MfImageSplitter(kGen3RecordsOffset) {}
MfImageSplitterGen4::MfImageSplitterGen4() : MfImageSplitter(kGen3RecordsOffset) {}

// Returns 0 both for an image with no records and on a read or format error. Only failure_ tells
// the two apart.
int MfImageSplitter::CountRecords(const std::string& imagePath) {
    MfRecordStream stream;
    if (!stream.Open(imagePath, recordsOffset_, MfRecordStream::Form::kImage)) {
        failure_ = stream.Failure();
        return 0;
    }
    MfRawRecord record;
    int count = 0;
    for (;;) {
        switch (stream.Next(record)) {
            case MfRecordStream::Step::kRecord:
                ++count;
                break;
            case MfRecordStream::Step::kEnd:
                return count;
            case MfRecordStream::Step::kError:
                failure_ = stream.Failure();
                return 0;
        }
    }
}

int MfImageSplitter::Split(const std::string& imagePath, const std::string& workFolder) {
    failure_.clear();
    MfRecordStream stream;
    if (!stream.Open(imagePath, recordsOffset_, MfRecordStream::Form::kImage)) {
        failure_ = stream.Failure();
        return 1;
    }
    std::array<RecordFileWriter, kRecordFileCount> files;
    // Closes every writer before deleting, so no open handle stands in the way of removing the
    // files.
    auto fail = [&](std::string why) {
        failure_ = std::move(why);
        for (auto& f : files) f.file.Close();
        DeleteRecordFiles(workFolder);
        return 1;
    };
    // Files of an earlier split are removed rather than emptied: a file emptied and written again
    // is flushed to the disk at its close by some file systems, which would make every split wait.
    DeleteRecordFiles(workFolder);
    for (int i = 0; i < kRecordFileCount; ++i) {
        files[i].file =
            platform::File::Open(RecordFilePath(workFolder, i + 1), platform::File::Mode::Write);
        if (!files[i].file) return fail("cannot create " + RecordFilePath(workFolder, i + 1));
        // Every record file starts with kRecordFileMark, which MfRecordStream::Open checks in
        // record-file form.
        files[i].buffer.assign(kRecordFileMark);
    }
    MfRawRecord record;
    for (;;) {
        const auto step = stream.Next(record);
        if (step == MfRecordStream::Step::kEnd) break;
        if (step == MfRecordStream::Step::kError) return fail(stream.Failure());
        RecordFileWriter& out = files[RecordFileOf(record.type) - 1];
        // Each entry is the 32-bit record number, then the image's own record head: type, first,
        // second, and a 16-bit length. The data follows the head.
        char head[4 + kRecordHeadSize];
        PutLe32(head, stream.RecordNumber());
        PutLe32(head + 4, record.type);
        PutLe32(head + 8, record.first);
        PutLe32(head + 12, record.second);
        // The length goes low byte first, matching the Le16 read at offset 12 of the head.
        head[16] = static_cast<char>(record.length & 0xFF);
        head[17] = static_cast<char>(record.length >> 8);
        out.buffer.append(head, sizeof head);
        out.buffer.append(reinterpret_cast<const char*>(record.data), record.length);
        if (out.buffer.size() >= kFlushAt && !out.Flush())
            return fail("cannot write a record file");
    }
    for (auto& f : files) {
        // A failed close counts as a failed write too, since buffered data may only reach the disk
        // at close.
        if (!f.Flush() || !f.file.Close()) return fail("cannot write a record file");
    }
    return 0;
}

}  // namespace fiscalmemory
