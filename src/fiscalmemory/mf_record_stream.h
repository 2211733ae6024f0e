#pragma once
// Reads fiscal-memory records one at a time through a fixed buffer, so that memory does not grow
// with the image. The same reader serves the images and the record files of a split (where each
// record is preceded by its record number in the image).

#include <cstdint>
#include <string>
#include <vector>

#include "fiscalmemory/mf_records.h"
#include "platform/file.h"

namespace fiscalmemory {

class MfRecordStream {
public:
    enum class Form {
        kImage,       // records as the image holds them; the closing data ends them
        kRecordFile,  // a record file of a split: its mark first, then numbered records
    };
    enum class Step { kRecord, kEnd, kError };

    // False when the file cannot be opened, is shorter than the offset or (record file) lacks
    // its mark; Failure() says why.
    bool Open(const std::string& path, uint64_t offset, Form form);
    // The next record. kError for a type not known, a length above 512, a record that runs past
    // the end of the file or a failed read; the stream stays at kError afterwards.
    Step Next(MfRawRecord& record);
    // The record's number: its place in the image (1 for the first).
    uint32_t RecordNumber() const { return number_; }
    const std::string& Failure() const { return failure_; }

private:
    // Bytes available from pos_ after making room for n of them (fewer only at the end).
    size_t Ensure(size_t n);
    Step Fail(std::string why);

    platform::File file_;
    Form form_ = Form::kImage;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t fill_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    uint32_t number_ = 0;
    uint64_t consumed_ = 0;  // file offset of buffer_[pos_]
    std::string failure_;
};

// The mark at the start of every record file.
constexpr std::string_view kRecordFileMark = "MFRECv1\n";

}  // namespace fiscalmemory
