// The segmented detail-tape keeper over a scripted printer: which range it fetches for a gap, how
// each layout takes the new part in, when a file is set aside or started over, the day's trailer,
// and what a bad file, a bad serial number or a failed reading leave behind.

#include "filejobs/spread_backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "queries/wiring.h"
#include "support/temp_dir.h"
#include "unit/jobs/keeper_test_printer.h"
#include "unit/queries/query_fixture.h"

namespace jobs {
namespace {

namespace fs = std::filesystem;

// Its 12-byte length is relied on by ReadPart's split rule and by the 404 zeros that follow it in
// a stream file.
const std::string kEndMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);

// Zero-pads to six digits, e.g. 42 gives "000042", the width of every range field in these
// layouts.
std::string Six(long n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06ld", n);
    return text;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A range-layout reading: the six-digit range key, then the documents' text.
std::string RangeReading(const std::string& first, const std::string& last) {
    // The nine-character prefix plus two six-digit fields make a 21-byte header. For example,
    // "000121".."000125" gives "MFD001COO000121000125|docs 000121..000125|".
    return "MFD001COO" + Six(std::atol(first.c_str())) + Six(std::atol(last.c_str())) + "|docs " +
           first + ".." + last + "|";
}

// A stream-layout reading: a 108-byte header naming the range, the documents, the end mark.
std::string StreamReading(const std::string& first, const std::string& last) {
    // Five letters plus 64 spaces fill offsets 0..68, "0"+first fills 69..75 and "0"+last fills
    // 76..82, so last's digits sit at 77..82. The eight zeros fill 83..90, the field the
    // start-over cases expect to read "00070007".
    std::string header = "ZEKTA" + std::string(64, ' ') + "0" + first + "0" + last + "00000000";
    header.resize(108, ' ');
    return header + "<docs " + first + ".." + last + ">" + kEndMark;
}

struct Reading {
    std::string first, last;
    int mode;
};

// Replays a reading in fixed-size parts, records each requested range and mode, and can fail one
// chosen part.
class ScriptedPrinter : public keepertest::KeeperTestPrinter {
public:
    int failPart = -1;  // this part of a reading fails
    size_t partSize = 16;
    std::vector<Reading> readings;

    // A requestType of 1 starts a new reading; later calls continue it from at_. failPart counts
    // calls from 0 within that reading, so failPart 1 fails the second call.
    int ReadPart(const std::string& first, const std::string& last, const std::string&, int mode,
                 int requestType, uint8_t* buffer, size_t capacity, int32_t& length,
                 int32_t& more) override {
        if (requestType == 1) {
            readings.push_back({first, last, mode});
            reading_ = stream ? StreamReading(first, last) : RangeReading(first, last);
            at_ = 0;
            part_ = 0;
        }
        if (part_++ == failPart) return 1;
        // Every part after the first goes on with a document: FF FF before it.
        std::string piece = at_ == 0 ? "" : "\xFF\xFF";
        // The end mark never splits: the last part takes what a short rest would leave.
        const size_t n = reading_.size() - at_ <= partSize + 12 ? reading_.size() - at_ : partSize;
        piece += reading_.substr(at_, n);
        at_ += n;
        // The part is refused rather than written past the keeper's buffer.
        if (piece.size() > capacity) return 1;
        std::copy(piece.begin(), piece.end(), buffer);
        length = static_cast<int32_t>(piece.size());
        // more stays 1 until the whole reading has been handed out.
        more = at_ < reading_.size() ? 1 : 0;
        return 0;
    }

private:
    std::string reading_;
    size_t at_ = 0;
    int part_ = 0;
};

class Keeper : public ::testing::Test {
protected:
    void SetUp() override {
        printer.folder = dir.Path();
        keeper.Attach(&printer, true);
    }
    std::string File() const { return dir.Path() + "/TV051500000000000202.bin"; }
    // Dated and error names share the working file's stem and differ only in the ending.
    std::string Named(const std::string& ending) const {
        return dir.Path() + "/TV051500000000000202_" + ending;
    }
    // A range-layout file whose header names first..last.
    void RangeFile(long first, long last) {
        // The first range field sits at offsets 9..14 and the last at 15..20, which the sync test
        // reads back.
        Put(File(), "SFD001COO" + Six(first) + Six(last) + "|day so far|");
    }
    // A stream-layout file whose header names last and the CRZ.
    std::string StreamFile(long last, long crz, size_t zeros = 404) {
        // Laid out like StreamReading's header, but the four-digit CRZ is written twice at 83..90.
        // For example, CRZ 7 gives "00070007".
        std::string header = "ZEKTA" + std::string(64, ' ') + "0000001" + "0" + Six(last) +
                             Six(crz).substr(2) + Six(crz).substr(2);
        header.resize(108, ' ');
        // The end mark plus the default 404 zeros make the 416-byte tail that a merge rewrites.
        const std::string bytes = header + "<docs so far>" + kEndMark + std::string(zeros, '\0');
        Put(File(), bytes);
        return bytes;
    }

    testsupport::TempDir dir{"tavro-spread"};
    ScriptedPrinter printer;
    SpreadBackup keeper;
};

// ---- range layout ------------------------------------------------------------------------------

struct RangeSyncCase {
    const char* name;
    long fileLast, printerCoo;
    const char* type;
    // For a layout that must wait or is already current, both ends are nullptr and the file must
    // stay byte-for-byte the same.
    const char* first;  // the range fetched; nullptr: nothing fetched
    const char* last;
};
void PrintTo(const RangeSyncCase& c, std::ostream* os) { *os << c.name; }

class RangeSync : public Keeper, public ::testing::WithParamInterface<RangeSyncCase> {};

TEST_P(RangeSync, FetchesTheMissingDocuments) {
    const RangeSyncCase& c = GetParam();
    // A fileLast of 0 also zeroes the first field, which the keeper treats as a file not yet
    // started.
    RangeFile(c.fileLast == 0 ? 0 : 100, c.fileLast);
    const std::string before = Bytes(File());
    printer.coo = c.printerCoo;
    printer.lastType = c.type;
    EXPECT_EQ(keeper.SyncRangeLayout(), 0);
    const std::string after = Bytes(File());
    if (c.first == nullptr) {
        EXPECT_TRUE(printer.readings.empty());
        EXPECT_EQ(after, before);
        return;
    }
    ASSERT_EQ(printer.readings.size(), 1u);
    EXPECT_EQ(printer.readings[0].first, c.first);
    EXPECT_EQ(printer.readings[0].last, c.last);
    // The range layout fetches with mode 4, where the stream start-over fetches with mode 2.
    EXPECT_EQ(printer.readings[0].mode, 4);
    // The reading without its 21-byte header, its parts joined without their FF FF.
    EXPECT_EQ(after.substr(21, before.size() - 21), before.substr(21));
    // The header is left out of the appended bytes, and the FF FF prefixes the parts carried do
    // not appear either.
    EXPECT_EQ(after.substr(before.size()), std::string("|docs ") + c.first + ".." + c.last + "|");
    // The last field becomes the printer's COO, while the first keeps 100 unless the file had not
    // started.
    EXPECT_EQ(after.substr(15, 6), Six(c.printerCoo));
    EXPECT_EQ(after.substr(9, 6), c.fileLast == 0 ? std::string(c.first) : Six(100));
}

// Up to ten documents behind are fetched; eleven behind is left for the day-opening check. A
// current file is refetched only when the last document's type is "27".
INSTANTIATE_TEST_SUITE_P(
    Gaps, RangeSync,
    ::testing::Values(RangeSyncCase{"five_behind", 120, 125, "01", "000121", "000125"},
                      RangeSyncCase{"ten_behind", 120, 130, "01", "000121", "000130"},
                      RangeSyncCase{"eleven_behind_waits", 120, 131, "01", nullptr, nullptr},
                      RangeSyncCase{"current", 120, 120, "01", nullptr, nullptr},
                      RangeSyncCase{"current_after_a_27_again", 120, 120, "27", "000120", "000120"},
                      RangeSyncCase{"not_started_waits", 0, 5, "01", nullptr, nullptr}));

TEST_F(Keeper, DayStartsWithItsReadingX) {
    // No file, the day closed: a new file from the range "0".."0", then the reading X's document.
    printer.dayOpen = false;
    printer.coo = 41;
    // With no file and the day closed, the keeper writes a new file, and the next document it
    // expects is the printer's COO plus one, 41 + 1 = 42.
    ASSERT_EQ(keeper.CheckBeforeReadingX(), 0);
    EXPECT_EQ(keeper.ExpectedFirstCoo(), 42);
    std::string file = Bytes(File());
    EXPECT_EQ(file, "SFD001COO000000000000|docs 0..0|");
    printer.coo = 42;
    printer.lastType = "03";
    ASSERT_EQ(keeper.SyncRangeLayout(), 0);
    file = Bytes(File());
    // The sync overwrites the zero range with 42..42 and appends that document after the first
    // reading's text.
    EXPECT_EQ(file.substr(0, 21), "SFD001COO000042000042");
    EXPECT_EQ(file.substr(21), "|docs 0..0||docs 000042..000042|");
    // Before the other operations the check runs the reading X instead.
    fs::remove(File());
    // With the file gone, the opening check runs a reading X instead of creating a file.
    ASSERT_EQ(keeper.CheckAtDayOpening(), 0);
    EXPECT_EQ(printer.readingsX, 1);
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(Keeper, TooFarBehindIsSetAsideUnderTheDaysErrorName) {
    RangeFile(100, 120);
    const std::string before = Bytes(File());
    Put(Named("20261214_ERROR.ERR"), "an older one");
    // 131 is eleven past 120, so the sync fetches nothing and leaves the file for the opening
    // check to set aside.
    printer.coo = 131;
    EXPECT_EQ(keeper.SyncRangeLayout(), 0);
    ASSERT_EQ(keeper.CheckAtDayOpening(), 0);
    EXPECT_FALSE(fs::exists(File()));
    // The older file already holding the error name is replaced by the set-aside bytes.
    EXPECT_EQ(Bytes(Named("20261214_ERROR.ERR")), before);
    EXPECT_TRUE(printer.readings.empty());
    EXPECT_EQ(printer.readingsX, 0);  // the day is open
}

TEST_F(Keeper, APrinterDateThatIsNoDateNamesNoFile) {
    for (const char* date : {"14/12/26", "        ", "1412202"}) {
        RangeFile(100, 120);
        const std::string before = Bytes(File());
        printer.dayDate = date;
        // Each value is padded to eight characters, and none of them parses as a date, so no dated
        // or error name can be built.
        printer.dayDate.resize(8, ' ');
        printer.coo = 140;
        EXPECT_EQ(keeper.CheckAtDayOpening(), 1) << date;
        EXPECT_EQ(keeper.CloseDay(), 1) << date;
        EXPECT_EQ(Bytes(File()), before) << date;
    }
    // The only entry left is the working file, so no dated or error file was made.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string(), File());  // nothing set aside, nothing renamed
}

TEST_F(Keeper, ClosedDayGetsItsTrailerAndDatedName) {
    RangeFile(100, 120);
    const std::string before = Bytes(File());
    printer.coo = 121;
    // With the printer at 121 the file is current, so closing appends the trailer and renames the
    // file with the day's date.
    ASSERT_EQ(keeper.CloseDay(), 0);
    EXPECT_FALSE(fs::exists(File()));
    const std::string closed = Bytes(Named("20261214.bin"));
    ASSERT_EQ(closed.size(), before.size() + kSpreadTrailerBytes);
    EXPECT_EQ(closed.substr(before.size(), 4), std::string("\0\0GT", 4));
    std::string counters;
    printer.Counters(counters);
    std::string grandTotal, readCounters, dateTime;
    ASSERT_EQ(keeper.ReadDayTrailer(Named("20261214.bin"), grandTotal, readCounters, dateTime), 0);
    // The grand total, counters and date-time read back are the scripted printer's own values.
    EXPECT_EQ(grandTotal, "000000000000123456");
    EXPECT_EQ(readCounters, counters);
    EXPECT_EQ(dateTime, "14122026235959");
}

TEST_F(Keeper, TrailerOnlyFromAClosedDay) {
    std::string a, b, c;
    // A missing file, 300 bytes with no trailer, and a file shorter than a trailer each return 1
    // and leave every output empty.
    EXPECT_EQ(keeper.ReadDayTrailer(File(), a, b, c), 1);  // no file
    Put(File(), std::string(300, 'x'));
    EXPECT_EQ(keeper.ReadDayTrailer(File(), a, b, c), 1);  // no trailer at its end
    Put(File(), "short");
    EXPECT_EQ(keeper.ReadDayTrailer(File(), a, b, c), 1);
    EXPECT_TRUE(a.empty() && b.empty() && c.empty());
}

// ---- stream layout -----------------------------------------------------------------------------

TEST_F(Keeper, StreamMergesOverItsLast416Bytes) {
    printer.stream = true;
    const std::string before = StreamFile(500, 7);
    printer.coo = 509;
    ASSERT_EQ(keeper.SyncStreamLayout(), 0);
    ASSERT_EQ(printer.readings.size(), 1u);
    EXPECT_EQ(printer.readings[0].first, "000501");
    EXPECT_EQ(printer.readings[0].last, "000509");
    const std::string after = Bytes(File());
    // body is where the 416-byte tail begins: the 108-byte header plus the 13 bytes of old
    // documents.
    const size_t body = before.size() - kSpreadStreamTailBytes;
    EXPECT_EQ(after.substr(0, 77), before.substr(0, 77));
    // Only the header's last field changes, to the printer's COO; everything else before the tail
    // is kept.
    EXPECT_EQ(after.substr(77, 6), "000509");
    EXPECT_EQ(after.substr(83, body - 83), before.substr(83, body - 83));
    // The tail is replaced by the new documents without their header, a fresh end mark and 404 new
    // zeros.
    EXPECT_EQ(after.substr(body), "<docs 000501..000509>" + kEndMark + std::string(404, '\0'));
}

struct StartOverCase {
    const char* name;
    long fileLast, fileCrz;
    size_t zeros;  // of the file's tail
    long printerCoo;
};
void PrintTo(const StartOverCase& c, std::ostream* os) { *os << c.name; }

class StreamStartsOver : public Keeper, public ::testing::WithParamInterface<StartOverCase> {};

TEST_P(StreamStartsOver, WithTheCurrentDocumentAlone) {
    const StartOverCase& c = GetParam();
    printer.stream = true;
    StreamFile(c.fileLast, c.fileCrz, c.zeros);
    printer.coo = c.printerCoo;
    ASSERT_EQ(keeper.SyncStreamLayout(), 0);
    ASSERT_EQ(printer.readings.size(), 1u);
    EXPECT_EQ(printer.readings[0].first, Six(c.printerCoo));
    EXPECT_EQ(printer.readings[0].last, Six(c.printerCoo));
    EXPECT_EQ(printer.readings[0].mode, 2);
    std::string expected = StreamReading(Six(c.printerCoo), Six(c.printerCoo));
    // The CRZ field reads "00070007" even when the file held CRZ 6, so its value comes from the
    // printer rather than the file.
    expected.replace(83, 8, "00070007");
    EXPECT_EQ(Bytes(File()), expected + std::string(404, '\0'));
}

// Ten behind starts over here, unlike the range layout, which fetches ten. So does a file whose
// CRZ differs from the printer's, or whose tail is too short.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamStartsOver,
    ::testing::Values(StartOverCase{"ten_behind", 500, 7, 404, 510},
                      StartOverCase{"another_reduction", 500, 6, 404, 501},
                      // Too short to hold the end mark and its zeros: not a current file.
                      StartOverCase{"short_tail", 500, 7, 100, 501}));

TEST_F(Keeper, StreamNotAheadOfThePrinterIsLeftAlone) {
    printer.stream = true;
    const std::string before = StreamFile(500, 7);
    // A printer at the file's last document or behind it yields no reading from either the sync or
    // the adjust.
    for (long coo : {500L, 499L}) {
        printer.coo = coo;
        EXPECT_EQ(keeper.SyncStreamLayout(), 0);
        EXPECT_EQ(keeper.AdjustStreamLayout(), 0);
    }
    EXPECT_TRUE(printer.readings.empty());
    EXPECT_EQ(Bytes(File()), before);
}

// ---- failures ----------------------------------------------------------------------------------

TEST_F(Keeper, AFailedReadingLeavesTheFileAsItWas) {
    for (bool stream : {false, true}) {
        printer.stream = stream;
        if (stream)
            StreamFile(500, 7);
        else
            RangeFile(100, 120);
        const std::string before = Bytes(File());
        printer.coo = stream ? 505 : 125;
        // Failing the second part means the first part has already been read, yet the file must
        // stay as it was.
        printer.failPart = 1;
        EXPECT_EQ(stream ? keeper.SyncStreamLayout() : keeper.SyncRangeLayout(), 1) << stream;
        EXPECT_EQ(Bytes(File()), before) << stream;
    }
}

TEST_F(Keeper, AFileThatIsNotACopyIsNotTouched) {
    // The bytes are a truncated header, a non-digit range field, and an empty file.
    for (const std::string& bytes :
         {std::string("SFD001COO0001"), std::string("SFD001COOabcdef000120"), std::string()}) {
        Put(File(), bytes);
        printer.coo = 125;
        EXPECT_EQ(keeper.SyncRangeLayout(), 1);
        EXPECT_EQ(keeper.CheckAtDayOpening(), 1);
        EXPECT_EQ(Bytes(File()), bytes);
    }
    EXPECT_TRUE(printer.readings.empty());
}

TEST_F(Keeper, ASerialNumberThatIsNoFileNameBuildsNoPath) {
    // Each serial has a separator, a parent reference, or nothing. Every one gets its own keeper,
    // attached after the serial is set.
    for (const char* serial : {"../../etc/x", "", "TV05/15"}) {
        SpreadBackup fresh;
        printer.serial = serial;
        fresh.Attach(&printer, true);
        printer.dayOpen = false;
        EXPECT_EQ(fresh.CheckBeforeReadingX(), 1) << serial;
        EXPECT_EQ(fresh.SyncStreamLayout(), 1) << serial;
    }
    // No file was created for any serial, and no reading was fetched.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_TRUE(printer.readings.empty());
}

TEST_F(Keeper, OffDoesNothing) {
    // Switched off, every call returns 0 without reading from the printer or touching the file.
    keeper.SetEnabled(false);
    RangeFile(100, 120);
    printer.coo = 125;
    printer.dayOpen = false;
    EXPECT_EQ(keeper.SyncRangeLayout(), 0);
    EXPECT_EQ(keeper.CheckBeforeReadingX(), 0);
    EXPECT_EQ(keeper.CloseDay(), 0);
    EXPECT_EQ(keeper.DeleteFile(), 0);
    EXPECT_TRUE(fs::exists(File()));
    EXPECT_TRUE(printer.readings.empty());
}

// ---- the seams --------------------------------------------------------------------------------

// The keeper's queries run on the session's printer, and whatever they meet, the operation that
// ran the keeper still reports its own words.
class KeeperSeams : public queries::test::QueryTest {};

TEST_F(KeeperSeams, LeaveTheCallersLastErrorAsItWas) {
    session::InterfaceCore& s = Session();
    queries::WireQueries(s);
    // The serial number gives the copy its path; the counters come back out of shape.
    answers["0402"] = Reply({"TV051500000000000202", "F2", "F3", "QX-K28 LMII", "F5", "01.00.05"});
    SessionSpreadBackupPrinter printer(s);
    SpreadBackup keeper;
    keeper.Attach(&printer, true);
    WireSpreadBackup(s, keeper);
    const std::vector<std::function<void()>> seams = {
        [&] { s.coupon.syncSpreadBackup(false); },
        [&] { s.coupon.syncSpreadBackup(true); },
        [&] { s.nonFiscal.spreadBackupDayOpeningCheck(); },
        [&] { s.detailTapeKeeper.CheckAtDayOpening(); },
        [&] { s.detailTapeKeeper.SyncLayout(310); },
        [&] { s.reports.spreadBackup(session::SpreadBackupStep::kCheckBeforeReading); },
        [&] { s.reports.spreadBackup(session::SpreadBackupStep::kCloseDay); },
    };
    // Each seam starts from a known last-error record, and all four of its fields must come back
    // unchanged even though the printer was queried.
    for (size_t i = 0; i < seams.size(); ++i) {
        s.lastError.SetLastResult(0, 0x1111, 0x2222, 0x3333);
        const core::LastErrorRecord before = s.lastError;
        ClearReceived();
        seams[i]();
        EXPECT_FALSE(Codes().empty()) << i;  // the keeper asked the printer
        EXPECT_EQ(s.lastError.returnCode, before.returnCode) << i;
        EXPECT_EQ(s.lastError.libraryResult, before.libraryResult) << i;
        EXPECT_EQ(s.lastError.parameterError, before.parameterError) << i;
        EXPECT_EQ(s.lastError.printerStatus, before.printerStatus) << i;
    }
}

}  // namespace
}  // namespace jobs
