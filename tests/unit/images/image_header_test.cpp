// Identifying image files by their first bytes: every tag the reader knows, the kinds its header
// digit selects, the EAD test at the file's end, and the files it must refuse.

#include "images/image_header.h"

#include <gtest/gtest.h>

#include <string>

#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::MfImageBuilder;

constexpr const char* kSerial = "TV0123456789ABCDEF01";
// Appended at the end of an image, the full line sets eadFlag to 1; the "EAD shorter than the
// line" case shows that 200 of these bytes leave it at 0.
const std::string kEadLine = "EAD" + std::string(256, 'A');
// Put in front of a header, these four bytes move the tag to offset 4; the "at 4" cases check that
// the tag is still found there.
const std::string kBlockNumber("\x01\x00\x00\x00", 4);

std::string Filler(size_t n) { return std::string(n, '\0'); }

// Images with no known tag are identified from their records, so an identification record supplies
// the serial and model and a version record follows it.
std::string MfImage(const std::string& serial, const std::string& model) {
    return MfImageBuilder().Identification(serial, model).Version("01.00.00", 1, 1).Gen12();
}

// "MFD001" and the range key, then the serial at offset 32, in a 108-byte header.
std::string MfdImage(const std::string& serial) {
    std::string h = MfImageBuilder::Pad("MFD001COO000001000020", 32) +
                    MfImageBuilder::Pad(serial, 20) + MfImageBuilder::Pad("02.13.00", 8) + "01" +
                    "2";
    // Pad fills with spaces, which is why the "short serial" case expects "TV12" followed by
    // sixteen spaces back from offset 32.
    return MfImageBuilder::Pad(h, 108) + Filler(64);
}

// The fields after result are compared only when result is 0; their zero defaults let a refused
// case be written as just {1}.
struct Expect {
    int result;
    int32_t layout = 0;
    int32_t memoryKind = 0;
    int32_t sourceKind = 0;
    int eadFlag = 0;
    std::string serial = {};
};

struct Case {
    const char* name;
    std::string fileName;
    std::string bytes;
    Expect expect;
};

// The file is written under the case's own name because the name takes part in identification: the
// same bytes are accepted as x_0.MFD and refused as x_1.MFD.
images::ImageHeaderInfo Read(const testsupport::TempDir& dir, const Case& c,
                             const images::ImageHeaderServices& services, int& result) {
    testsupport::WriteFileBytes(dir.File(c.fileName), c.bytes);
    images::ImageHeaderInfo info;
    result = images::ReadImageHeader(dir.File(c.fileName), info, services);
    return info;
}

// With default services there is no sales-journal callback, and a sales-journal file is then
// refused, as "no sales journal yet" shows.
void Check(const Case& c, const images::ImageHeaderServices& services = {}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    int result = -1;
    const images::ImageHeaderInfo info = Read(dir, c, services, result);
    EXPECT_EQ(result, c.expect.result);
    // For a refusal only the presence of a failure message is checked; the other fields are left
    // as they are.
    if (c.expect.result != 0) {
        EXPECT_FALSE(info.failure.empty());
        return;
    }
    EXPECT_EQ(info.layout, c.expect.layout);
    EXPECT_EQ(info.memoryKind, c.expect.memoryKind);
    EXPECT_EQ(info.sourceKind, c.expect.sourceKind);
    EXPECT_EQ(info.eadFlag, c.expect.eadFlag);
    EXPECT_EQ(info.serialNumber, c.expect.serial);
}

// Forty zero bytes follow the header, so the file is longer than the header alone and the
// cut-short cases truncate into the header itself.
std::string Gen34(const char* tag, char kind, bool blockNumber = false) {
    return (blockNumber ? kBlockNumber : "") + MfImageBuilder::StreamHeader(tag, kSerial, kind) +
           Filler(40);
}

TEST(ImageHeader, TheStreamHeaderDigitSelectsTheMemoryAndTheSource) {
    const std::string serial = kSerial;
    // The Expect order is result, layout, memoryKind, sourceKind, eadFlag, serial. The ZEKTA tag
    // gives layout 3 and PRD-C gives 4. Digit '4' under ZEKTA gives sourceKind 0 at offset 0 and 1
    // at offset 4, while PRD-C '1' gives 0 at both offsets. Every accepted stream header reports
    // eadFlag 1.
    const Case cases[] = {
        {"ZEKTA 1", "a.bin", Gen34("ZEKTA", '1'), {0, 3, 1, 0, 1, serial}},
        {"ZEKTA 2", "a.bin", Gen34("ZEKTA", '2'), {0, 3, 0, 1, 1, serial}},
        {"ZEKTA 3", "a.bin", Gen34("ZEKTA", '3'), {0, 3, 5, 1, 1, serial}},
        {"ZEKTA 4 at 0", "a.bin", Gen34("ZEKTA", '4'), {0, 3, 2, 0, 1, serial}},
        {"ZEKTA 4 at 4", "a.bin", Gen34("ZEKTA", '4', true), {0, 3, 2, 1, 1, serial}},
        {"ZEKTA 7 is PRD-C only", "a.bin", Gen34("ZEKTA", '7'), {0, 3, 0, 0, 1, serial}},
        {"ZEKTA 8 is PRD-C only", "a.bin", Gen34("ZEKTA", '8'), {0, 3, 0, 0, 1, serial}},
        {"ZEKTA other digit", "a.bin", Gen34("ZEKTA", 'x'), {0, 3, 0, 0, 1, serial}},
        {"PRD-C 1", "a.bin", Gen34("PRD-C", '1'), {0, 4, 1, 0, 1, serial}},
        {"PRD-C 1 at 4", "a.bin", Gen34("PRD-C", '1', true), {0, 4, 1, 0, 1, serial}},
        {"PRD-C 2", "a.bin", Gen34("PRD-C", '2'), {0, 4, 0, 1, 1, serial}},
        {"PRD-C 7", "a.bin", Gen34("PRD-C", '7'), {0, 4, 2, 1, 1, serial}},
        {"PRD-C 8", "a.bin", Gen34("PRD-C", '8'), {0, 4, 2, 2, 1, serial}},
        {"PRD-C 0", "a.bin", Gen34("PRD-C", '0'), {0, 4, 0, 0, 1, serial}},
        // The flag is 1 whatever the end holds; a header alone is enough.
        {"EAD flag without EAD",
         "a.bin",
         MfImageBuilder::StreamHeader("ZEKTA", kSerial, '1'),
         {0, 3, 1, 0, 1, serial}},
        {"header cut short", "a.bin", Gen34("ZEKTA", '1').substr(0, 107), {1}},
        {"header cut short at 4", "a.bin", Gen34("PRD-C", '1', true).substr(0, 111), {1}},
        {"serial naming another folder",
         "a.bin",
         MfImageBuilder::StreamHeader("ZEKTA", "TV../../etc/passwd", '1'),
         {1}},
        {"blank serial", "a.bin", MfImageBuilder::StreamHeader("ZEKTA", "", '1'), {1}},
    };
    // Each case runs in its own temporary folder, which Check creates.
    for (const auto& c : cases) Check(c);
}

TEST(ImageHeader, ReadsTheStreamHeaderFieldsFromTheTagsOffset) {
    // Every field must read the same with and without the four-byte prefix, so each offset is
    // worked out from where the tag was found.
    for (bool blockNumber : {false, true}) {
        SCOPED_TRACE(blockNumber);
        testsupport::TempDir dir;
        testsupport::WriteFileBytes(dir.File("a.bin"), Gen34("PRD-C", '2', blockNumber));
        images::ImageHeaderInfo info;
        ASSERT_EQ(images::ReadImageHeader(dir.File("a.bin"), info), 0);
        EXPECT_EQ(info.boardTag, "PRD-C");
        EXPECT_EQ(info.date, "14122026");
        EXPECT_EQ(info.time, "101500");
        EXPECT_EQ(info.serialNumber, kSerial);
        EXPECT_EQ(info.secondIdentity, "DEV0000000000000001");
        EXPECT_EQ(info.firmwareVersion, "01.00.04");
        EXPECT_EQ(info.revision, "305");
        EXPECT_EQ(info.firstNumber, "0000001");
        EXPECT_EQ(info.lastNumber, "0000123");
        EXPECT_EQ(info.firstReduction, "0001");
        EXPECT_EQ(info.lastReduction, "0002");
        EXPECT_EQ(info.firstDate, "01122026");
        EXPECT_EQ(info.lastDate, "13122026");
        EXPECT_EQ(info.headerKind, "2");
    }
}

TEST(ImageHeader, JournalDumpsSegmentedFilesAndDetailTapeImages) {
    // Six hundred zero bytes go between the leading tag and the optional EAD line, so the EAD test
    // looks only at the file's end.
    const std::string dump = Filler(600);
    // "C_1.00TV" gives layout 1, "2.13TAVR" gives layout 2, a "5.00" dump gives layout 4 only
    // under the name x_0.MFD, "SFD" gives memoryKind 4, and the MFD header gives memoryKind 0 with
    // its serial read from offset 32. A four-byte prefix gives sourceKind 1.
    const Case cases[] = {
        {"generation 1 dump", "d.bin", "C_1.00TV" + dump + kEadLine, {0, 1, 2, 0, 0}},
        {"generation 2 dump", "d.bin", "2.13TAVR" + dump, {0, 2, 2, 0, 0}},
        {"generation 2 dump signed", "d.bin", "2.13TAVR" + dump + kEadLine, {0, 2, 2, 0, 1}},
        {"generation 2 numbered blocks",
         "d.bin",
         kBlockNumber + "2.13TAVR" + dump,
         {0, 2, 2, 1, 0}},
        {"generation 4 dump", "x_0.MFD", "5.00TAVR" + dump, {0, 4, 2, 0, 0}},
        {"generation 4 numbered blocks",
         "x_0.MFD",
         kBlockNumber + "5.00" + dump + kEadLine,
         {0, 4, 2, 1, 1}},
        {"generation 4 dump of another name", "x_1.MFD", "5.00TAVR" + dump, {1}},
        {"generation 4 dump without the ending", "x.bin", "5.00TAVR" + dump, {1}},
        {"segmented file", "s.bin", "SFD" + dump + kEadLine, {0, 2, 4, 0, 0}},
        {"detail-tape image", "m.bin", MfdImage(kSerial), {0, 2, 0, 0, 0, kSerial}},
        {"detail-tape image signed",
         "m.bin",
         MfdImage(kSerial) + dump + kEadLine,
         {0, 2, 0, 0, 1, kSerial}},
        {"detail-tape image, short serial",
         "m.bin",
         MfdImage("TV12"),
         {0, 2, 0, 0, 0, "TV12                "}},
        {"detail-tape image, MFD000",
         "m.bin",
         "MFD000" + MfdImage(kSerial).substr(6),
         {0, 2, 0, 0, 0, kSerial}},
        {"detail-tape image without serial", "m.bin", MfdImage(""), {1}},
        {"detail-tape image cut short", "m.bin", MfdImage(kSerial).substr(0, 60), {1}},
        {"detail-tape serial naming a folder", "m.bin", MfdImage("TV/../../x"), {1}},
        {"EAD shorter than the line",
         "d.bin",
         "2.13TAVR" + kEadLine.substr(0, 200),
         {0, 2, 2, 0, 0}},
    };
    for (const auto& c : cases) Check(c);
}

TEST(ImageHeader, AnyOtherFileIsReadAsAFiscalMemoryImageOfAKnownMaker) {
    // When nothing else matches, the layout comes from the model's ending: LM gives 1, LMII 2,
    // LMIII 3, and K600G or K700G 4. An unknown model is still accepted, with layout 0, while a
    // serial with a different prefix, a short one or one holding a path is refused.
    const Case cases[] = {
        {"LM", "mf.bin", MfImage(kSerial, "QX-K28 LM"), {0, 1, 1, 0, 0, kSerial}},
        {"LMII", "mf.bin", MfImage(kSerial, "QX-R5000 LMII"), {0, 2, 1, 0, 0, kSerial}},
        {"LMIII", "mf.bin", MfImage(kSerial, "QX-K21 LMIII"), {0, 3, 1, 0, 0, kSerial}},
        {"K600G", "mf.bin", MfImage(kSerial, "QX-K600G"), {0, 4, 1, 0, 0, kSerial}},
        {"K700G signed",
         "mf.bin",
         MfImage(kSerial, "QX-K700G") + kEadLine,
         {0, 4, 1, 0, 1, kSerial}},
        {"model not known", "mf.bin", MfImage(kSerial, "QX-K99"), {0, 0, 1, 0, 0, kSerial}},
        {"another maker", "mf.bin", MfImage("XY0123456789ABCDEF01", "QX-K21 LM"), {1}},
        {"serial too short", "mf.bin", MfImage("TV0123", "QX-K21 LM"), {1}},
        {"serial naming a folder", "mf.bin", MfImage("TV/../../../etc/pass", "QX-K21 LM"), {1}},
        {"no identification", "mf.bin", MfImageBuilder().Version("01.00.00", 1, 1).Gen12(), {1}},
        {"empty file", "mf.bin", "", {1}},
        {"text file", "mf.bin", "hello, world\n", {1}},
    };
    for (const auto& c : cases) Check(c);

    images::ImageHeaderInfo info;
    // An empty path and a missing file are both refused with result 1.
    EXPECT_EQ(images::ReadImageHeader("", info), 1);
    EXPECT_EQ(images::ReadImageHeader("/no/such/file", info), 1);
    // An ending one character longer than LMIII matches none of the known models and gives 0.
    EXPECT_EQ(images::LayoutOfModel("QX-K21 LMIIII"), 0);
}

TEST(ImageHeader, ASalesJournalFileGoesToTheSalesJournal) {
    const std::string journal = "MFD_IND" + Filler(300);
    std::string pointedAt;
    // The callback captures serial and result by value and pointedAt by reference; pointedAt is
    // declared in the test itself, so it outlives every services object built here.
    auto journalOf = [&](std::string serial, int result) {
        images::ImageHeaderServices services;
        services.pointSalesJournalAt = [&pointedAt, serial, result](const std::string& path,
                                                                    std::string& out) {
            pointedAt = path;
            out = serial;
            return result;
        };
        return services;
    };
    // A sales-journal file takes its serial from the callback and not from its own bytes, and it
    // is then checked like any other serial.
    const Case accepted{"journal", "j.dat", journal, {0, 2, 3, 0, 0, kSerial}};
    Check(accepted, journalOf(kSerial, 0));
    // The callback receives the path of the file being read, so the file name appears in what it
    // was given.
    EXPECT_NE(pointedAt.find("j.dat"), std::string::npos);

    Check({"no sales journal yet", "j.dat", journal, {1}});
    // A non-zero result from the callback refuses the file even when the serial it returned is
    // valid.
    Check({"journal refused", "j.dat", journal, {1}}, journalOf(kSerial, 1));
    Check({"another maker's journal", "j.dat", journal, {1}}, journalOf("XY0123456789ABCDEF01", 0));
    Check({"serial too short", "j.dat", journal, {1}}, journalOf("TV01", 0));
}

}  // namespace
