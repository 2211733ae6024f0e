// Counting and splitting the record stream of fiscal-memory images of every generation, and the
// images a reader must refuse without reading past their end.

#include <gtest/gtest.h>

#include <string>

#include "fiscalmemory/mf_image_splitter.h"
#include "fiscalmemory/mf_record_stream.h"
#include "platform/fs.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::MfImageBuilder;

constexpr const char* kSerial = "TV0123456789ABCDEF01";

// Identification, a user, a version, the coding and two reductions with their totals: 12 records.
MfImageBuilder TwoDays() {
    MfImageBuilder b;
    b.Identification(kSerial, "QX-K21 LMII")
        .User(1, "11222333000181", 1, 0, 9500, 36000)
        .Version("01.00.04", 9500, 36000)
        .Coding("ABCDEFGHIJ")
        .Reduction({.crz = 1, .coo = 10, .gross = 123456, .grandTotal = 123456})
        .Partial(1, "01T1800", 123456)
        .Payment(1, "Dinheiro", 123456)
        .TaxRates(1)
        .DayOpening(2, 11, 9501)
        .Reduction({.crz = 2, .coo = 25, .gross = 5000, .grandTotal = 128456, .day = 9501})
        .NonFiscal(2, "Sangria", 1000, 1)
        .TaxRates(2);
    return b;
}

// The three image generations every test here loops over; each one has its own builder output and
// its own splitter class.
enum class Gen { k12, k3, k4 };

// The same records come out in each generation's own image form; only the two newer generations
// take the serial for their header.
std::string ImageOf(const MfImageBuilder& b, Gen gen) {
    switch (gen) {
        case Gen::k12:
            return b.Gen12();
        case Gen::k3:
            return b.Gen3(kSerial);
        case Gen::k4:
            return b.Gen4(kSerial, 12);
    }
    // Reached only if gen holds a value outside the enumeration; it keeps every path of the
    // function returning a value.
    return {};
}

// Each generation needs its own splitter because each looks for the first record in a different
// place; giving a Gen3 image to the plain splitter is tested below and counts zero.
int Count(Gen gen, const std::string& path) {
    switch (gen) {
        case Gen::k12:
            return fiscalmemory::MfImageSplitter().CountRecords(path);
        case Gen::k3:
            return fiscalmemory::MfImageSplitterGen3().CountRecords(path);
        case Gen::k4:
            return fiscalmemory::MfImageSplitterGen4().CountRecords(path);
    }
    // Minus one cannot come from a splitter, which counts zero or more, so a bad gen value cannot
    // pass for a real count.
    return -1;
}

TEST(MfImageSplitter, CountsTheRecordsOfEachGenerationFromWhereItsRecordsStart) {
    testsupport::TempDir dir;
    const std::string path = dir.File("mf.bin");
    for (Gen gen : {Gen::k12, Gen::k3, Gen::k4}) {
        SCOPED_TRACE(static_cast<int>(gen));
        // The same path is overwritten on each pass, so each count reads only that generation's
        // image.
        testsupport::WriteFileBytes(path, ImageOf(TwoDays(), gen));
        EXPECT_EQ(Count(gen, path), 12);
    }
    // Read from the wrong place, a header is no record.
    testsupport::WriteFileBytes(path, TwoDays().Gen3(kSerial));
    // The plain splitter reads the Gen3 header bytes as if they were a record, finds them
    // unreadable, and reports zero rather than a partial count.
    EXPECT_EQ(fiscalmemory::MfImageSplitter().CountRecords(path), 0);
    // An image with the header alone holds no record; an empty stream neither.
    testsupport::WriteFileBytes(path, MfImageBuilder::StreamHeader("ZEKTA", kSerial, '1'));
    EXPECT_EQ(fiscalmemory::MfImageSplitterGen3().CountRecords(path), 0);
    testsupport::WriteFileBytes(path, "");
    EXPECT_EQ(fiscalmemory::MfImageSplitter().CountRecords(path), 0);
    // A missing file also counts zero, so zero from CountRecords covers no records, an unreadable
    // stream and no file alike.
    EXPECT_EQ(fiscalmemory::MfImageSplitter().CountRecords(dir.File("missing.bin")), 0);
}

TEST(MfImageSplitter, AnUnreadableRecordAnywhereMakesTheCountZero) {
    // A bare record stream with no header, the form the plain splitter reads from offset zero;
    // each bad case appends one faulty record to these 12 good ones.
    const std::string good = TwoDays().Stream();
    struct Case {
        const char* name;
        std::string image;
    } cases[] = {
        {"unknown type", good + MfImageBuilder().Record(0x19, 0, 0, "x").Stream()},
        {"type 0", good + MfImageBuilder().Record(0x00, 0, 0, "").Stream()},
        {"erased record", good + MfImageBuilder().Record(0xFF, 0, 0, "").Stream()},
        {"length 513", good + MfImageBuilder().Record(0x18, 0, 0, std::string(513, '1')).Stream()},
        {"runs past the end", good.substr(0, good.size() - 1)},
        {"head cut short", good + good.substr(0, 7)},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(dir.File("mf.bin"), c.image);
        // Twelve good records before the fault still give zero: a single unreadable record voids
        // the whole count.
        EXPECT_EQ(fiscalmemory::MfImageSplitter().CountRecords(dir.File("mf.bin")), 0);
        // Split reports 1 and leaves none of the record files behind, so a failed split never
        // leaves some files written and others not.
        EXPECT_EQ(fiscalmemory::MfImageSplitter().Split(dir.File("mf.bin"), dir.Path()), 1);
        for (int i = 1; i <= fiscalmemory::kRecordFileCount; ++i) {
            EXPECT_FALSE(platform::PathExists(fiscalmemory::RecordFilePath(dir.Path(), i))) << i;
        }
    }
    // A record of exactly 512 bytes is still one.
    testsupport::WriteFileBytes(
        dir.File("mf.bin"), MfImageBuilder().Record(0x18, 0, 0, std::string(512, '1')).Stream());
    // Together with the 513-byte case this fixes the limit: 512 bytes of data are accepted, 513
    // are refused.
    EXPECT_EQ(fiscalmemory::MfImageSplitter().CountRecords(dir.File("mf.bin")), 1);
}

// The records of one record file as (number, type) pairs.
std::vector<std::pair<uint32_t, uint32_t>> RecordsOf(const std::string& path) {
    // Opened at offset 0 in record-file form, which needs the file's mark; if Open fails the
    // vector stays empty, so a file that could not be opened also compares equal to an expected
    // {}.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    fiscalmemory::MfRecordStream stream;
    if (!stream.Open(path, 0, fiscalmemory::MfRecordStream::Form::kRecordFile)) return out;
    fiscalmemory::MfRawRecord record;
    // The number comes from the stream, which takes it from the record file, so it is the record's
    // place in the original image and not its place in this file.
    while (stream.Next(record) == fiscalmemory::MfRecordStream::Step::kRecord) {
        out.emplace_back(stream.RecordNumber(), record.type);
    }
    return out;
}

TEST(MfImageSplitter, SplitsEveryGenerationIntoTheSameRecordFiles) {
    using Records = std::vector<std::pair<uint32_t, uint32_t>>;
    // Each pair is a record's number in TwoDays and its type. mf05 and mf06 stay empty because
    // TwoDays holds none of their types, and mf07 gets records 5 and 10, the two reductions.
    const Records expected[11] = {
        {{1, 0x17}},                         // mf01 identification
        {{2, 0x1C}},                         // mf02 users
        {{3, 0x18}},                         // mf03 versions
        {{4, 0x1D}},                         // mf04 coding
        {},                                  // mf05 currency
        {},                                  // mf06 detail-tape device
        {{5, 0x22}, {10, 0x22}},             // mf07 reductions
        {{6, 0x23}, {8, 0x26}, {12, 0x26}},  // mf08 partial totals and rate lists
        {{11, 0x24}},                        // mf09 non-fiscal totals
        {{7, 0x25}},                         // mf10 payments
        {{9, 0x27}},                         // mf11 the rest
    };
    for (Gen gen : {Gen::k12, Gen::k3, Gen::k4}) {
        SCOPED_TRACE(static_cast<int>(gen));
        testsupport::TempDir dir;
        testsupport::WriteFileBytes(dir.File("mf.bin"), ImageOf(TwoDays(), gen));
        int result = -1;
        switch (gen) {
            case Gen::k12:
                result = fiscalmemory::MfImageSplitter().Split(dir.File("mf.bin"), dir.Path());
                break;
            case Gen::k3:
                result = fiscalmemory::MfImageSplitterGen3().Split(dir.File("mf.bin"), dir.Path());
                break;
            case Gen::k4:
                result = fiscalmemory::MfImageSplitterGen4().Split(dir.File("mf.bin"), dir.Path());
                break;
        }
        // ASSERT_EQ leaves the whole test function, so a failed split here skips the later
        // generations as well.
        ASSERT_EQ(result, 0);
        for (int i = 0; i < 11; ++i) {
            const std::string path = fiscalmemory::RecordFilePath(dir.Path(), i + 1);
            // The index is padded to two digits: i = 8 gives "mf09.tmp" and i = 9 gives
            // "mf10.tmp".
            EXPECT_EQ(path,
                      dir.Path() + "/mf" + (i < 9 ? "0" : "") + std::to_string(i + 1) + ".tmp");
            EXPECT_EQ(RecordsOf(path), expected[i]) << "mf" << i + 1;
        }
        // After DeleteRecordFiles, none of the eleven files may remain.
        fiscalmemory::DeleteRecordFiles(dir.Path());
        for (int i = 1; i <= 11; ++i) {
            EXPECT_FALSE(platform::PathExists(fiscalmemory::RecordFilePath(dir.Path(), i)));
        }
    }
}

TEST(MfImageSplitter, ARecordFileKeepsTheRecordAsTheImageHeldIt) {
    testsupport::TempDir dir;
    MfImageBuilder b;
    // The only record, number 1, is a version record, so it lands in the third record file.
    b.Version("02.03.04", 9876, 4321);
    testsupport::WriteFileBytes(dir.File("mf.bin"), b.Gen12());
    ASSERT_EQ(fiscalmemory::MfImageSplitter().Split(dir.File("mf.bin"), dir.Path()), 0);
    // The mark, the record number, then the record's bytes unchanged.
    EXPECT_EQ(testsupport::ReadFileBytes(fiscalmemory::RecordFilePath(dir.Path(), 3)),
              std::string("MFRECv1\n") + MfImageBuilder::Num(1, 4) + b.Stream());
}

TEST(MfRecordStream, RefusesARecordFileWithoutItsMark) {
    testsupport::TempDir dir;
    // A raw stream under a record-file name has no mark, so Open refuses it and leaves a non-empty
    // failure message.
    testsupport::WriteFileBytes(dir.File("mf07.tmp"), TwoDays().Stream());
    fiscalmemory::MfRecordStream stream;
    EXPECT_FALSE(
        stream.Open(dir.File("mf07.tmp"), 0, fiscalmemory::MfRecordStream::Form::kRecordFile));
    EXPECT_FALSE(stream.Failure().empty());
    // An image shorter than where its records start.
    testsupport::WriteFileBytes(dir.File("mf.bin"), "ZEKTA");
    // The second argument is where the records begin; a 5-byte file ends long before that offset
    // and is refused instead of being read past its end.
    EXPECT_FALSE(stream.Open(dir.File("mf.bin"), 0x6C, fiscalmemory::MfRecordStream::Form::kImage));
}

}  // namespace
