// The shims the downloads and file jobs reach the image readers through: the reader each layout
// takes, the builder range record, the reading text of an image, the shared look-ups, and the
// steps that cannot run yet.

#include "downloads/decoder_shims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscalmemory/mf_image_splitter.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::MfImageBuilder;

// The same serial goes into the identification record and into the stream headers of the
// generation 3 and 4 images, so every layout's reader meets one serial.
constexpr const char* kSerial = "TV0123456789ABCDEF01";

// Adds one identification record, one user record and three reductions, each followed by one
// partial total; reduction n gets COO 10n, grand total 100n and day 9499+n, so CRZ 2 is COO 20 on
// day 9501, which the look-up test relies on.
MfImageBuilder ThreeDays(const char* model) {
    MfImageBuilder b;
    b.Identification(kSerial, model).User(1, "11222333000181", 1, 0, 9500, 36000);
    for (uint16_t crz = 1; crz <= 3; ++crz) {
        b.Reduction({.crz = crz,
                     .coo = static_cast<uint32_t>(crz * 10u),
                     .gross = 100,
                     .grandTotal = crz * 100,
                     .day = static_cast<uint32_t>(9499 + crz)})
            .Partial(crz, "F1", 100);
    }
    return b;
}

// Keeps what the readers hand the sink, in the order they arrive: each reduction's CRZ, each
// reading line, and a count of failures.
struct Counting : fiscalmemory::MfReportSink {
    std::vector<int> reductions;
    std::vector<std::string> lines;
    int failures = 0;
    void OnReductionZ(const fiscalmemory::MfReductionZ& z) override { reductions.push_back(z.crz); }
    void OnReadingLine(std::string_view line) override { lines.emplace_back(line); }
    void OnFailure(std::string_view) override { ++failures; }
};

TEST(DecoderShims, EachLayoutCountsAndSplitsWithItsOwnReader) {
    struct Case {
        int32_t layout;
        std::string image;
        int count;
    } cases[] = {
        {0, ThreeDays("QX-K99").Gen12(), 8},
        {1, ThreeDays("QX-K21 LM").Gen12(), 8},
        {2, ThreeDays("QX-K21 LMII").Gen12(), 8},
        {3, ThreeDays("QX-K21 LMIII").Gen3(kSerial), 8},
        // Counted from its first byte: an incremental download cannot append behind the closing
        // data, so it downloads such an image afresh.
        {4, ThreeDays("QX-K600G").Gen4(kSerial, 8), 0},
    };
    // Each layout works in a fresh folder, so record files split from one case's image never reach
    // the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        testsupport::TempDir dir;
        testsupport::WriteFileBytes(dir.File("mf.bin"), c.image);
        // Eight is the number of records the builder added: identification, user, three reductions
        // and three partials.
        EXPECT_EQ(jobs::CountMfRecords(dir.File("mf.bin"), c.layout), c.count);
        ASSERT_EQ(jobs::SplitMfImage(dir.File("mf.bin"), dir.Path(), c.layout), 0);

        Counting sink;
        jobs::DecoderShims shims;
        EXPECT_EQ(shims.rangeOn, 0);
        // With the range off, every reduction reaches the sink, in CRZ order.
        EXPECT_EQ(jobs::BuildMfTaxRecords(sink, shims, dir.Path(), dir.File("mf.bin"), c.layout),
                  0);
        EXPECT_EQ(sink.reductions, (std::vector<int>{1, 2, 3}));

        // The builder range of the record, the first argument left aside.
        ASSERT_EQ(jobs::SplitMfImage(dir.File("mf.bin"), dir.Path(), c.layout), 0);
        // After this call rangeOn is 1, and the next build delivers only CRZ 2 and 3, dropping CRZ
        // 1.
        EXPECT_EQ(jobs::SetBuilderRange(shims, 9501, 2, 3), 0);
        EXPECT_EQ(shims.rangeOn, 1);
        Counting ranged;
        jobs::BuildMfTaxRecords(ranged, shims, dir.Path(), dir.File("mf.bin"), c.layout);
        EXPECT_EQ(ranged.reductions, (std::vector<int>{2, 3}));

        ASSERT_EQ(jobs::SplitMfImage(dir.File("mf.bin"), dir.Path(), c.layout), 0);
        Counting reading;
        // Only the last line, the reductions total, is checked here.
        EXPECT_EQ(jobs::BuildMfReadingMirror(reading, dir.Path(), 0, {1, 3, 3}, c.layout), 0);
        ASSERT_FALSE(reading.lines.empty());
        EXPECT_EQ(reading.lines.back(),
                  "TOTAL DE REDU\x80\xE5"
                  "ES: 0001");
        // Nothing the split wrote stays in the folder, which holds just the image.
        EXPECT_EQ(platform::FolderEntries(dir.Path()), std::vector<std::string>{"mf.bin"});
    }
    // A generation-3 image split as generation 1/2 holds no records.
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("mf.bin"), ThreeDays("QX-K21 LMIII").Gen3(kSerial));
    // Split as layout 2, the generation-3 image fails with 1 and counts zero records.
    EXPECT_EQ(jobs::SplitMfImage(dir.File("mf.bin"), dir.Path(), 2), 1);
    EXPECT_EQ(jobs::CountMfRecords(dir.File("mf.bin"), 2), 0);
}

TEST(DecoderShims, WritesTheReadingTextOfAnImageIntoAFile) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("mf.bin"), ThreeDays("QX-K600G").Gen4(kSerial, 8));
    std::string why;
    ASSERT_EQ(
        jobs::WriteMfReadingText(dir.File("mf.bin"), dir.Path(), dir.File("lmf.txt"), 0, {}, &why),
        0)
        << why;
    // The text must carry the serial and model lines, and the third reduction as CRZ 3 with COO
    // 30, as ThreeDays built it.
    const std::string text = testsupport::ReadFileBytes(dir.File("lmf.txt"));
    EXPECT_NE(text.find("FAB:TV0123456789ABCDEF01\nMODELO: QX-K600G\n"), std::string::npos);
    EXPECT_NE(text.find("CRZ:0003 COO:000030"), std::string::npos);
    // The last 24 bytes are the whole last line: thirteen letters, the two bytes after them, and
    // "ES: 0003" with its newline, 13 + 2 + 9.
    EXPECT_EQ(text.substr(text.size() - 24),
              "TOTAL DE REDU\x80\xE5"
              "ES: 0003\n");

    // Each refused input must give 1, a non-empty reason and no output file.
    struct Case {
        const char* name;
        std::string image;
    } refused[] = {
        {"not an image", "nothing here"},
        {"a detail-tape image", MfImageBuilder::StreamHeader("PRD-C", kSerial, '2')},
        {"damaged records", MfImageBuilder::StreamHeader("ZEKTA", kSerial, '1') + "\x22\0\0\0" +
                                std::string(10, '\0') + "\xFF\xFF"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFileBytes(dir.File("bad.bin"), c.image);
        // why is cleared first, so a reason left over from an earlier case cannot satisfy the
        // check.
        why.clear();
        EXPECT_EQ(jobs::WriteMfReadingText(dir.File("bad.bin"), dir.Path(), dir.File("bad.txt"), 0,
                                           {}, &why),
                  1);
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(platform::PathExists(dir.File("bad.txt")));
    }
}

// The look-ups take no folder argument and read the record files of the folder SetMfFolder last
// named, so the split and SetMfFolder have to come first.
TEST(DecoderShims, TheSharedLookUpsReadTheFolderSetLast) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("mf.bin"), ThreeDays("QX-K21 LM").Gen12());
    ASSERT_EQ(jobs::SplitMfImage(dir.File("mf.bin"), dir.Path(), 1), 0);
    jobs::SetMfFolder(dir.Path());
    int32_t coo = 0, crz = 0;
    // Before day 9501 the last reduction is CRZ 1 (day 9500, COO 10); up to 9501 includes that
    // day, giving CRZ 2 and COO 20.
    jobs::FindLastReductionBefore(9501, coo, crz);
    EXPECT_EQ(std::pair(coo, crz), std::pair(10, 1));
    jobs::FindLastReductionUpTo(9501, coo, crz);
    EXPECT_EQ(std::pair(coo, crz), std::pair(20, 2));
    jobs::FindReductionCoo(3, coo);
    EXPECT_EQ(coo, 30);
    // After the record files are deleted, only the image remains and a look-up of CRZ 3 yields
    // 999999 instead of 30.
    jobs::DeleteMfRecordFiles();
    EXPECT_EQ(platform::FolderEntries(dir.Path()), std::vector<std::string>{"mf.bin"});
    jobs::FindReductionCoo(3, coo);
    EXPECT_EQ(coo, 999999);
}

TEST(DecoderShims, SerialsOfImagesAndTheStepsNotBuiltYet) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("mf.bin"), ThreeDays("QX-K21 LM").Gen12());
    std::string serial, model;
    EXPECT_EQ(jobs::ReadMfSerialNumber(dir.File("mf.bin"), serial, model), 0);
    EXPECT_EQ(serial, kSerial);
    EXPECT_EQ(model, "QX-K21 LM");
    // ReadMfSerialNumber reads this generation 1/2 image, yet ScanMfdSerialNumber answers 1 for
    // it.
    EXPECT_EQ(jobs::ScanMfdSerialNumber(dir.File("mf.bin"), serial), 1);

    std::string why;
    // The decoder refuses with 1 and gives a reason, here with a null first argument.
    EXPECT_EQ(jobs::DecodeDetailTape(nullptr, dir.File("mf.bin"), 1, 3, &why), 1);
    EXPECT_FALSE(why.empty());
}

TEST(DecoderShims, TheSessionsHeaderReadHandsSalesJournalsToItsSeam) {
    testsupport::TempDir dir;
    platform::FakeClock clock;
    // Every path of the environment lies inside the temp folder, and the clock is a fake one.
    session::InterfaceCore core(session::Environment{
        &clock, dir.File("host/pos.exe"), dir.File("root"), dir.File("reg.txt"), {}});
    // The file is "MFD_IND" followed by 200 NUL bytes.
    testsupport::WriteFileBytes(dir.File("j.dat"), "MFD_IND" + std::string(200, '\0'));
    jobs::ImageHeaderInfo info;
    // No sales journal in this build: refused.
    EXPECT_EQ(jobs::ReadImageHeader(core, dir.File("j.dat"), info), 1);

    std::string pointed;
    // Once the seam is set, ReadImageHeader passes it the file's path and takes the serial it
    // returns; it reports memory kind 3 for the file.
    core.imageFiles.pointSalesJournalAt = [&](const std::string& path, std::string& serial) {
        pointed = path;
        serial = kSerial;
        return 0;
    };
    jobs::ImageHeaderInfo accepted;
    EXPECT_EQ(jobs::ReadImageHeader(core, dir.File("j.dat"), accepted), 0);
    EXPECT_EQ(pointed, dir.File("j.dat"));
    EXPECT_EQ(accepted.memoryKind, 3);
    EXPECT_EQ(accepted.serialNumber, kSerial);
}

}  // namespace
