#pragma once
// Splits a fiscal-memory image into record files, one per kind of record, so that the report
// builders can walk the reductions and their totals side by side without holding the image.
// The record files' layout is in docs/image-formats.md ("Record files").

#include <cstdint>
#include <string>

namespace fiscalmemory {

// mf01.tmp .. mf11.tmp
constexpr int kRecordFileCount = 11;
// The record file of a record type (1..11).
int RecordFileOf(uint32_t type);
// "mf%02d.tmp" in the folder.
std::string RecordFilePath(const std::string& folder, int file);
// Removes mf01.tmp..mf11.tmp of the folder.
void DeleteRecordFiles(const std::string& folder);

// Generations 1 and 2: the records from the first byte (an image with the stream header of
// generations 3 and 4 in front of its records holds no record type here and is refused).
class MfImageSplitter {
public:
    MfImageSplitter() = default;
    virtual ~MfImageSplitter() = default;

    // Writes the record files of the image into the folder; 0 on success. On failure no record
    // file is left in the folder and Failure() says why.
    int Split(const std::string& imagePath, const std::string& workFolder);
    // The number of records; 0 when the file cannot be read, holds a type not known or a record
    // longer than 512 bytes (or running past the end).
    int CountRecords(const std::string& imagePath);
    const std::string& Failure() const { return failure_; }

protected:
    explicit MfImageSplitter(uint64_t recordsOffset) : recordsOffset_(recordsOffset) {}

private:
    uint64_t recordsOffset_ = 0;
    std::string failure_;
};

// Generation 3: the stream header, then the records.
class MfImageSplitterGen3 : public MfImageSplitter {
public:
    MfImageSplitterGen3();
};

// Generation 4: the stream header, the records, then the closing data ("<?xml").
class MfImageSplitterGen4 : public MfImageSplitter {
public:
    MfImageSplitterGen4();
};

}  // namespace fiscalmemory
