#pragma once
// Reads the record files of a split fiscal-memory image back and hands what they hold to a sink:
// the records the tax files need, or the fiscal-memory reading text. The reductions and their
// totals are walked side by side, one record of each file at a time, so memory stays flat
// whatever the number of reductions.

#include <cstdint>
#include <string>

#include "fiscalmemory/mf_report_sink.h"
#include "platform/staged_file.h"

namespace fiscalmemory {

class MfReportBuilder {
public:
    // Without a sink only the look-ups and ReadSerialNumber are of use.
    explicit MfReportBuilder(MfReportSink* sink = nullptr) : sink_(sink) {}
    virtual ~MfReportBuilder() = default;

    // Reductions from first to last CRZ only, for both builds. Returns 0.
    int SetRange(int32_t first, int32_t last);

    // The records of the tax files; the record files are deleted afterwards. 0 when they were
    // read; 1 otherwise (the sink's OnFailure was told why).
    int BuildTaxRecords(const std::string& workFolder);
    // The fiscal-memory reading text, line by line (reading kind bit 0x02: the second form,
    // without the users); the record files are deleted afterwards. 0 / 1 as above.
    int BuildReadingMirror(const std::string& workFolder, int32_t readingKind,
                           const MfReadingRange& range = {});

    // ---- look-ups over the record files of the folder set last
    void SetFolder(const std::string& workFolder) { folder_ = workFolder; }
    // COO and CRZ of the last reduction Z dated before the day (none: COO 1, CRZ 0).
    void FindLastReductionBefore(int32_t day, int32_t& coo, int32_t& crz) const;
    // The same with the reduction dated on or before the day.
    void FindLastReductionUpTo(int32_t day, int32_t& coo, int32_t& crz) const;
    // COO of the reduction with that CRZ; 999999 when there is none.
    void FindReductionCoo(int32_t crz, int32_t& coo) const;
    void DeleteRecordFiles() const;

    // Serial number ("%20.20s") and model of the image's identification record, in a bare record
    // stream or behind a stream header; 0 when found, 1 otherwise.
    int ReadSerialNumber(const std::string& imagePath, std::string& serial, std::string& model);

    const std::string& Failure() const { return failure_; }

private:
    class ReductionWalk;
    int Fail(const std::string& folder, std::string why);
    bool InBuilderRange(uint16_t crz) const;
    void FindLastReduction(int32_t day, bool sameDayCounts, int32_t& coo, int32_t& crz) const;

    MfReportSink* sink_;
    bool rangeOn_ = false;
    int32_t first_ = 0;
    int32_t last_ = 0;
    std::string folder_;
    std::string failure_;
};

// Generation 3 keeps the same records; it has its own builder so the jobs choose by layout alone.
class MfReportBuilderGen3 : public MfReportBuilder {
public:
    using MfReportBuilder::MfReportBuilder;
};

class MfReportBuilderGen4 : public MfReportBuilder {
public:
    using MfReportBuilder::BuildTaxRecords;
    using MfReportBuilder::MfReportBuilder;
    // The image's closing data holds nothing the records do not: the image path is not read.
    int BuildTaxRecords(const std::string& workFolder, const std::string& imagePath) {
        return BuildTaxRecords(workFolder);
    }
};

// Writes the reading lines into a file, each ended by a line feed: the fiscal-memory reading
// text of an image. The text goes to a temporary file beside the target that Finish renames, so a
// failed run leaves no half text under the target's name.
class MfReadingTextFile : public MfReportSink {
public:
    explicit MfReadingTextFile(std::string path);
    ~MfReadingTextFile() override;
    MfReadingTextFile(const MfReadingTextFile&) = delete;
    MfReadingTextFile& operator=(const MfReadingTextFile&) = delete;

    void OnReadingLine(std::string_view line) override;
    void OnFailure(std::string_view why) override;
    // 0 when the whole text is under the target's name; 1 when the file could not be written or
    // a failure was reported (nothing is left then).
    int Finish();
    const std::string& Failure() const { return failure_; }

private:
    bool Flush();

    std::string path_;
    std::string buffer_;
    bool opened_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::string failure_;
    platform::StagedFile file_;
};

// Texts of the reading (exposed for the tests of the layouts they follow).
// "DD/MM/YYYY" of a day number since 2000-01-01 ("00/00/0000" beyond 2099).
std::string FormatDayNumber(uint32_t day);
// "HH:MM:SS" of seconds of the day.
std::string FormatSecondsOfDay(uint32_t seconds);
// An amount with two implied decimals as printed: "1.234,56", "-0,05".
std::string FormatAmount(int64_t amount);

}  // namespace fiscalmemory
