#pragma once
// The segmented detail-tape keeper: a copy of the printer's detail-tape memory on disk, fetched a
// few documents at a time as the day goes on, so that the day never has to be downloaded in one
// piece. One file per printer, "<serial>.bin" in the per-printer folder, in one of two layouts:
//
// Range layout (firmware below 300): the detail-memory readings by COO range one after the other,
// each without its header but the first. The first 23 bytes are the header of the first reading:
// bytes 3..5 "001" give the six-digit form (first COO at 9, last COO at 15, a 21-byte header),
// anything else the seven-digit form (7 digits at 9 and 16, a 23-byte header; the COOs are read
// as the last six of the seven). A file started at day opening begins "SFD". The reduction Z ends
// the day with a trailer (two zero bytes and "GT" 18, "COUNTERS" 84, "DATETIME" 14 characters) and
// the dated name "<serial>_YYYYMMDD.bin"; a file found too far behind is set aside as
// "<serial>_YYYYMMDD_ERROR.ERR".
//
// Stream layout (firmware 300 on): one detail-tape image: the 108-byte stream header of the first
// reading ("ZEKTA", last COO's six digits at 77, the CRZ's four at 83 and 87), the documents, the
// 12-byte end mark and 404 zero bytes. A later reading replaces the last 416 bytes.
//
// Every change to the file is written beside it and renamed over it when complete, so a reading
// that fails or a full disk leaves the file as it was. The readings go through a work file
// ("<serial>.tmp"), left in place. Every operation returns 0 or 1 and does nothing when the keeper
// is off; its callers never report its result.

#include <cstddef>
#include <cstdint>
#include <string>

#include "session/interface_core.h"

namespace jobs {

// What the keeper asks of the printer and the host; the session's form is below.
class SpreadBackupPrinter {
public:
    virtual ~SpreadBackupPrinter() = default;
    // Fourteen counters "%06d" (COO first, CRZ second).
    virtual int Counters(std::string& text) = 0;
    // The fiscal-day data: two dates and times, six counters, three flags (67 characters).
    virtual int FiscalDayData(std::string& text) = 0;
    // Type (2 characters), then the tag the tagged reading takes (8 characters).
    virtual int LastDocument(std::string& text) = 0;
    virtual int GrandTotal(std::string& text) = 0;  // 18 digits
    virtual int Clock(std::string& text) = 0;       // DDMMYYYYHHMMSS
    virtual int Firmware(int& number) = 0;
    virtual bool TaggedReading() = 0;  // the printer speaks the tagged journal report
    // The per-printer folder (created) and the printer's serial number.
    virtual int Folder(std::string& folder) = 0;
    virtual int Serial(std::string& serial) = 0;
    // One part of a detail-memory reading by COO (tagged when the tag is not empty).
    virtual int ReadPart(const std::string& first, const std::string& last, const std::string& tag,
                         int mode, int requestType, uint8_t* buffer, size_t capacity,
                         int32_t& length, int32_t& more) = 0;
    // The reading X operation as the application runs it.
    virtual int ReadingX() = 0;
};

class SessionSpreadBackupPrinter final : public SpreadBackupPrinter {
public:
    explicit SessionSpreadBackupPrinter(session::InterfaceCore& session) : session_(session) {}
    int Counters(std::string& text) override;
    int FiscalDayData(std::string& text) override;
    int LastDocument(std::string& text) override;
    int GrandTotal(std::string& text) override;
    int Clock(std::string& text) override;
    int Firmware(int& number) override;
    bool TaggedReading() override;
    int Folder(std::string& folder) override;
    int Serial(std::string& serial) override;
    int ReadPart(const std::string& first, const std::string& last, const std::string& tag,
                 int mode, int requestType, uint8_t* buffer, size_t capacity, int32_t& length,
                 int32_t& more) override;
    int ReadingX() override;

private:
    session::InterfaceCore& session_;
};

// Sizes of the layouts.
inline constexpr size_t kSpreadTrailerBytes = 136;     // two zero bytes and 134 characters
inline constexpr size_t kSpreadStreamTailBytes = 416;  // end mark and 404 zero bytes
inline constexpr size_t kSpreadReadingBuffer = 5120;
// The largest file the keeper reads or copies: a few days of documents are far below it; a file
// beyond it is not one of ours.
inline constexpr int64_t kSpreadFileMax = 256LL * 1024 * 1024;

class SpreadBackup {
public:
    // Keeps the printer it works with and takes the switch; the path is built at first use.
    void Attach(SpreadBackupPrinter* printer, bool enabled);
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    int CheckBeforeReadingX() { return GapCheck(true); }
    int CheckAtDayOpening() { return GapCheck(false); }
    int SyncRangeLayout();
    int SyncStreamLayout();
    int AdjustStreamLayout();
    int DeleteFile();
    int CloseDay();
    // Grand total (18), counters (84) and date-time (14) of a closed day file; 1 when the file
    // cannot be opened or holds no trailer.
    int ReadDayTrailer(const std::string& path, std::string& grandTotal, std::string& counters,
                       std::string& dateTime);

    // The file's path, built on demand; empty when it cannot be built.
    const std::string& Path();
    int64_t ExpectedFirstCoo() const { return expectedFirstCoo_; }

private:
    int GapCheck(bool beforeReadingX);
    int StreamSync(bool readCooFirst);
    int DownloadRange(int64_t from, int64_t to);
    int FreshDownload(int64_t coo, const std::string& counters);
    int MergeStream(int64_t from, int64_t to);
    // Reads a range into the work file; endMarkStops: stop at the end mark and add 404 zeros;
    // zeros: add 404 zero bytes anyway.
    int ReadIntoWorkFile(const std::string& first, const std::string& last, int mode,
                         bool endMarkStops, bool zeros);
    int PrinterCoo(int64_t& coo, std::string* counters = nullptr);
    int FileLastCoo(int64_t& coo);
    std::string DatedName(const std::string& date, bool error);
    std::string WorkPath();

    SpreadBackupPrinter* printer_ = nullptr;
    bool enabled_ = false;
    int64_t expectedFirstCoo_ = 999999;
    std::string path_;
    std::string tag_;
};

// The keeper's steps put into the session's seams (the coupon and non-fiscal operations, the
// reports, the configuration commands), each leaving the caller's last-error record as it was.
void WireSpreadBackup(session::InterfaceCore& session, SpreadBackup& keeper);

}  // namespace jobs
