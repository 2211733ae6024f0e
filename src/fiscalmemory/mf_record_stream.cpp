/*
 * Reads fiscal-memory records one at a time through a 64 KiB buffer, from either a raw image or a
 * record file written by the splitter. Open resets all state, seeks to the records, and in
 * record-file form checks the leading mark. Each Next call fills the buffer only as far as the
 * record needs. It then checks the type and length and copies the record out. An error is sticky:
 * every later Next also returns kError.
 */
#include "fiscalmemory/mf_record_stream.h"

#include <cstring>

#include "core/byte_order.h"

namespace fiscalmemory {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

bool MfRecordStream::Open(const std::string& path, uint64_t offset, Form form) {
    form_ = form;
    buffer_.assign(kBufferSize, 0);
    pos_ = fill_ = 0;
    eof_ = failed_ = false;
    number_ = 0;
    // Counting from the offset makes the positions in failure messages file positions, not
    // positions after the header.
    consumed_ = offset;
    failure_.clear();
    file_ = platform::File::Open(path, platform::File::Mode::Read);
    if (!file_) {
        failure_ = "cannot open " + path;
        failed_ = true;
        return false;
    }
    const int64_t size = file_.Size();
    // A file shorter than its header, or whose size cannot be read, is refused before any record
    // is read.
    if (size < 0 || static_cast<uint64_t>(size) < offset || !file_.Seek(offset)) {
        failure_ = "file shorter than its header";
        failed_ = true;
        return false;
    }
    if (form == Form::kRecordFile) {
        if (Ensure(kRecordFileMark.size()) < kRecordFileMark.size() ||
            std::memcmp(buffer_.data() + pos_, kRecordFileMark.data(), kRecordFileMark.size()) !=
                0) {
            failure_ = "not a record file: " + path;
            failed_ = true;
            return false;
        }
        pos_ += kRecordFileMark.size();
        consumed_ += kRecordFileMark.size();
    }
    return true;
}

// Returns how many unread bytes the buffer holds, reading until it has n or the file ends. The
// largest request, a full head plus 512 data bytes, fits the buffer well.
size_t MfRecordStream::Ensure(size_t n) {
    if (fill_ - pos_ >= n || eof_) return fill_ - pos_;
    // Moves the unread tail to the front so the rest of the buffer is free for the next read.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, fill_ - pos_);
        fill_ -= pos_;
        pos_ = 0;
    }
    while (fill_ < n && !eof_) {
        const int64_t got = file_.Read(buffer_.data() + fill_, buffer_.size() - fill_);
        if (got <= 0) {
            eof_ = true;  // a failed read ends the data; a record cut short by it is an error
            break;
        }
        fill_ += static_cast<size_t>(got);
    }
    return fill_ - pos_;
}

MfRecordStream::Step MfRecordStream::Fail(std::string why) {
    failed_ = true;
    failure_ = "offset " + std::to_string(consumed_) + ": " + why;
    return Step::kError;
}

MfRecordStream::Step MfRecordStream::Next(MfRawRecord& record) {
    if (failed_) return Step::kError;
    // Only record-file entries carry a stored record number; image records are numbered by
    // counting.
    const size_t numberSize = form_ == Form::kRecordFile ? 4 : 0;
    const size_t head = numberSize + kRecordHeadSize;
    const size_t available = Ensure(head);
    if (available == 0) return Step::kEnd;
    const uint8_t* p = buffer_.data() + pos_;
    // Only images end at the closing-data mark. The check comes before the length check, so a tail
    // shorter than a head but starting with the mark ends the stream cleanly.
    if (form_ == Form::kImage && available >= kClosingDataMark.size() &&
        std::memcmp(p, kClosingDataMark.data(), kClosingDataMark.size()) == 0) {
        return Step::kEnd;
    }
    if (available < head) return Fail("record head cut short");
    const uint32_t number = numberSize ? core::Le32(p) : number_ + 1;
    p += numberSize;
    const uint32_t type = core::Le32(p);
    const uint16_t length = core::Le16(p + 12);
    if (!IsKnownRecordType(type)) return Fail("record type not known: " + std::to_string(type));
    if (length > kMaxRecordData) return Fail("record longer than 512 bytes");
    if (Ensure(head + length) < head + length) return Fail("record runs past the end");
    // The second Ensure may have moved the buffer contents, so the pointer is rebuilt from pos_.
    p = buffer_.data() + pos_ + numberSize;
    record.type = type;
    record.first = core::Le32(p + 4);
    record.second = core::Le32(p + 8);
    record.length = length;
    std::memcpy(record.data, p + kRecordHeadSize, length);
    // The record number is kept only after the whole record is read, so a failed record does not
    // advance the count.
    pos_ += head + length;
    consumed_ += head + length;
    number_ = number;
    return Step::kRecord;
}

}  // namespace fiscalmemory
