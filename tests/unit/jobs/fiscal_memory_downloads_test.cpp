// The fiscal-memory downloads on a scripted printer: which form each firmware and build gets, the
// image's bytes, the incremental download's resumption, the record count, and that a failure
// never leaves a half image in place of the previous one.

#include "downloads/fiscal_memory_downloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/mf_image_fixture.h"
#include "unit/jobs/fiscal_memory_printer.h"

namespace jobs {
namespace {

using test::Answer;
using test::FiscalMemoryPrinterTest;
using test::Identification;
using test::ImageBytes;
using test::MemoryRecord;
using test::ReceivedCommand;
using test::Record;

// A 108-byte stream header of a fiscal-memory image.
std::string StreamHeader(const char* tag) {
    // Only the tag varies between calls, so headers built with different tags differ in their tag
    // alone.
    return testsupport::MfImageBuilder::StreamHeader(tag, "TV081500000000001234", '1');
}

// Each test sets fixture fields such as firmware, model and memory, then downloads against the
// scripted printer; cases that change firmware or model call ForgetPrinter before downloading.
class DownloadTest : public FiscalMemoryPrinterTest {
protected:
    void SetUp() override {
        FiscalMemoryPrinterTest::SetUp();
        // The default memory holds three records, so the record form reads it with the four
        // requests 0000:1 to 0000:4, and the fourth finds the end.
        memory = {Identification(), Record(0x18, 2, 8), Record(0x22, 3, 49)};
    }
    // Each call makes a new downloads object on the fixture's shared session, so the lastError
    // checks read what that call left in the session.
    FiscalMemoryDownloads Downloads() { return FiscalMemoryDownloads(Session()); }
    // Files in the test's folder besides the image itself (a temporary file left behind).
    static std::vector<std::string> Leftovers(const std::string& image) {
        std::vector<std::string> out;
        // Only names that continue past a dot count, so "mf.bin.tmp" is reported but "mf.bin"
        // itself is not.
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().starts_with(image + "."))
                out.push_back(e.path().string());
        return out;
    }
};

// Firmware 287 gets the record form whatever the build. Firmware 288 gets the block form only when
// the build is block-capable.
TEST_F(DownloadTest, FirmwareAndBuildChooseTheForm) {
    struct Case {
        int firmware;
        bool capable;
        bool blockForm;
    };
    const Case cases[] = {{287, true, false}, {288, true, true}, {288, false, false}};
    for (const Case& c : cases) {
        // The trace joins both values, so 288 with a capable build shows as 2881 and without one
        // as 2880.
        SCOPED_TRACE(c.firmware * 10 + c.capable);
        firmware = c.firmware;
        blockCapable = c.capable;
        ForgetPrinter();
        // The firmware number known already: the build is asked only where the form depends on it.
        Session().connection.state.firmwareNumber = c.firmware;
        // Clearing after ForgetPrinter keeps MemoryRequests and Codes to this download's own
        // traffic.
        ClearReceived();
        ASSERT_EQ(Downloads().SaveFiscalMemoryBinary("mf.bin"), 0);
        const std::vector<std::string> requests = MemoryRequests();
        const std::string records = ImageBytes(memory);
        if (c.blockForm) {
            // The block form opens with 0001:0, reads the same four records with 0000, and ends
            // with 0002:4; the file then carries the closing bytes after the records.
            EXPECT_EQ(requests, (std::vector<std::string>{"0001:0", "0000:1", "0000:2", "0000:3",
                                                          "0000:4", "0002:4"}));
            EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), records + closing);
        } else {
            EXPECT_EQ(requests, (std::vector<std::string>{"0000:1", "0000:2", "0000:3", "0000:4"}));
            EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), records);
        }
        const std::vector<std::string> codes = Codes();
        // 0522 is sent once on firmware 288, whether or not the build is capable, and never on
        // 287.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "0522"), c.firmware >= 288 ? 1 : 0);
    }
}

// A 0xFF record is left out of the image, and a default MemoryRecord (type zero) ends the stream.
// Of five entries, only records 1 and 3 are written and record 5 is never asked for.
TEST_F(DownloadTest, RecordStreamSkipsErasedRecordsAndEndsAtTypeZero) {
    firmware = 287;
    memory = {Record(0x17, 1), Record(0xFF, 2), Record(0x22, 3), MemoryRecord{}, Record(0x22, 5)};
    ASSERT_EQ(Downloads().SaveFiscalMemoryBinary("mf.bin"), 0);
    EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), ImageBytes({memory[0], memory[2]}));
    EXPECT_EQ(MemoryRequests().back(), "0000:4");  // nothing asked after the end
}

// An empty memory still gets the header its model and firmware call for: nothing on LM, the header
// alone on LMIII at 287, and the header plus closing data on LMIII at 300.
TEST_F(DownloadTest, EmptyMemoryGivesAnEmptyStreamBehindTheHeader) {
    struct Case {
        std::string model;
        int firmware;
        std::string image;
    };
    header = StreamHeader("ZEKTA");
    const Case cases[] = {{"QX-K28 LM", 287, ""},
                          {"QX-K28 LMIII", 287, header},
                          {"QX-K28 LMIII", 300, header + closing}};
    // With no records, the first request already finds the end.
    memory.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + std::to_string(c.firmware));
        model = c.model;
        firmware = c.firmware;
        ForgetPrinter();
        ASSERT_EQ(Downloads().SaveFiscalMemoryBinary("mf.bin"), 0);
        EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), c.image);
    }
}

// On LMII, records of types 0x17, 0x1C and 0x28 have their last bytes zeroed in all three download
// kinds: "ABCDEF" becomes "ABCD\0\0" and "SX" becomes "S\0". A 0x22 record keeps its bytes, and LM
// keeps every byte.
TEST_F(DownloadTest, GenerationTwoStrayBytesAreZeroedByEveryDownload) {
    memory = {MemoryRecord{0x17, 1, 2, "ABCDEF"}, MemoryRecord{0x1C, 1, 2, "GHIJ"},
              MemoryRecord{0x28, 1, 2, "SX"}, MemoryRecord{0x22, 1, 2, "KLMN"},
              MemoryRecord{0x28, 1, 2, "NY"}};
    std::vector<MemoryRecord> zeroed = memory;
    zeroed[0].data = std::string("ABCD\0\0", 6);
    zeroed[1].data = std::string("GH\0\0", 4);
    zeroed[2].data = std::string("S\0", 2);
    zeroed[4].data = std::string("N\0", 2);
    struct Case {
        const char* name;
        std::string model;
        int firmware;
        bool incremental;
        std::string image;
    };
    const Case cases[] = {
        {"record form", "QX-K28 LMII", 287, false, ImageBytes(zeroed)},
        {"block form", "QX-K28 LMII", 300, false, ImageBytes(zeroed) + closing},
        {"incremental", "QX-K28 LMII", 287, true, ImageBytes(zeroed)},
        {"another generation keeps its bytes", "QX-K28 LM", 287, false, ImageBytes(memory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = c.model;
        firmware = c.firmware;
        ForgetPrinter();
        // Removing the file keeps the previous case's image from being resumed by the incremental
        // case.
        std::filesystem::remove("mf.bin");
        const int r = c.incremental ? Downloads().DownloadIncrementalFiscalMemory("mf.bin")
                                    : Downloads().SaveFiscalMemoryBinary("mf.bin");
        ASSERT_EQ(r, 0);
        EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), c.image);
    }
}

// How much of record zero's header is written depends on the form and the model. The record form
// cuts it at the first NUL or drops it, and the block form writes all of it or none.
TEST_F(DownloadTest, HeaderOfRecordZeroByWriterAndGeneration) {
    struct Case {
        const char* name;
        std::string model;
        int firmware;
        std::string expectedHeader;
    };
    // The 108-byte header gets a 9-byte tail that starts with NUL, so the whole is 117 bytes and
    // cutting at the first NUL gives back the plain 108.
    header = StreamHeader("ZEKTA") + std::string("\0trailing", 9);
    const Case cases[] = {
        {"record form, generation 3: up to the first NUL", "QX-K28 LMIII", 287,
         StreamHeader("ZEKTA")},
        {"record form, generation 4: none", "QX-K700G", 287, ""},
        {"block form, generation 3: whole", "QX-K28 LMIII", 300, header},
        {"block form, generation 4: whole", "QX-K700G", 300, header},
        {"block form, generation 1: none", "QX-K28 LM", 300, ""},
    };
    memory = {Record(0x17, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = c.model;
        firmware = c.firmware;
        ForgetPrinter();
        ASSERT_EQ(Downloads().SaveFiscalMemoryBinary("mf.bin"), 0);
        // Closing data follows the records only on firmware 288 and above, here 300.
        const std::string closingPart = c.firmware >= 288 ? closing : "";
        EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"),
                  c.expectedHeader + ImageBytes(memory) + closingPart);
    }
}

// A refused record, a refused block start or refused closing data each make the download return 1
// and record the refusal. The file keeps its previous bytes, and no temporary file is left behind.
TEST_F(DownloadTest, FailedAnswerKeepsThePreviousImage) {
    struct Case {
        const char* name;
        int firmware;
        bool incremental;
        int failingRecord;
        bool startRefused;
        bool closingRefused;
    };
    const Case cases[] = {
        {"record form, third record", 287, false, 3, false, false},
        {"block form, second record", 300, false, 2, false, false},
        {"block form, refused start", 300, false, -1, true, false},
        {"block form, refused closing data", 300, false, -1, false, true},
        {"incremental, record after those held", 287, true, 3, false, false},
        {"incremental block form, refused start", 300, true, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firmware = c.firmware;
        // A failingRecord of -1 means no record is refused.
        failingRecord = c.failingRecord;
        startRefused = c.startRefused;
        closingRefused = c.closingRefused;
        // Incremental cases start from a valid one-record image so that they resume and fail on a
        // later record; the others start from text.
        const std::string previous = c.incremental ? ImageBytes({memory[0]}) : "previous image";
        testsupport::WriteFileBytes("mf.bin", previous);
        ForgetPrinter();
        const int r = c.incremental ? Downloads().DownloadIncrementalFiscalMemory("mf.bin")
                                    : Downloads().SaveFiscalMemoryBinary("mf.bin");
        EXPECT_EQ(r, 1);
        EXPECT_EQ(Session().lastError.returnCode, refusal);
        EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), previous);
        EXPECT_TRUE(Leftovers("mf.bin").empty());
    }
}

TEST_F(DownloadTest, IncrementalAppendsOnlyTheRecordsTheImageLacks) {
    std::vector<MemoryRecord> twelve;
    twelve.push_back(Identification());
    // Odd k gives type 0x22 and even k gives 0x23, so records 2 to 12 alternate starting with
    // 0x23.
    for (uint32_t k = 2; k <= 12; ++k) twelve.push_back(Record(k % 2 ? 0x22 : 0x23, k));
    const std::vector<MemoryRecord> ten(twelve.begin(), twelve.begin() + 10);
    struct Case {
        const char* name;
        int firmware;
        std::string image;  // the file before the download
        std::string kept;   // what of it stays in front of the new records
        std::vector<std::string> requests;
    };
    const std::string header = StreamHeader("ZEKTA");
    // With ten records held, the download asks for 11 and 12, and 13 finds the end.
    const std::vector<std::string> resumed{"0000:11", "0000:12", "0000:13"};
    std::vector<std::string> afresh;
    for (int n = 1; n <= 13; ++n) afresh.push_back("0000:" + std::to_string(n));
    std::vector<std::string> resumedBlocks = resumed;
    // In the block form, a resumed download opens with 0001:1 instead of the 0001:0 of a full
    // read.
    resumedBlocks.insert(resumedBlocks.begin(), "0001:1");
    const Case cases[] = {
        {"ten records, record form", 287, ImageBytes(ten), ImageBytes(ten), resumed},
        {"ten records behind a header", 287, header + ImageBytes(ten), header + ImageBytes(ten),
         resumed},
        {"generation-4 block image: its closing data is left out", 300,
         StreamHeader("PRD-C") + ImageBytes(ten) + closing, StreamHeader("PRD-C") + ImageBytes(ten),
         resumedBlocks},
        {"no file", 287, "", "", afresh},
        {"not an image", 287, "this is no fiscal-memory image at all", "", afresh},
        {"a record cut short", 287, ImageBytes(ten).substr(0, 105), "", afresh},
    };
    memory = twelve;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firmware = c.firmware;
        ForgetPrinter();
        std::filesystem::remove("mf_inc.bin");
        if (!c.image.empty()) testsupport::WriteFileBytes("mf_inc.bin", c.image);
        ClearReceived();
        ASSERT_EQ(Downloads().DownloadIncrementalFiscalMemory("mf_inc.bin"), 0);
        EXPECT_EQ(MemoryRequests(), c.requests);
        // Whenever part of the file is kept, it holds the first ten records, so only records 11
        // and 12 are added; otherwise all twelve are written.
        const size_t fresh = c.kept.empty() ? 0 : 10;
        const std::vector<MemoryRecord> added(twelve.begin() + static_cast<long>(fresh),
                                              twelve.end());
        EXPECT_EQ(testsupport::ReadFileBytes("mf_inc.bin"), c.kept + ImageBytes(added));
        EXPECT_TRUE(Leftovers("mf_inc.bin").empty());
    }
}

// With all three records already held, the only request is 0000:4, which finds the end, and the
// file stays as it was.
TEST_F(DownloadTest, IncrementalOfACompleteImageAsksOnlyForTheEnd) {
    firmware = 287;
    testsupport::WriteFileBytes("mf_inc.bin", ImageBytes(memory));
    ASSERT_EQ(Downloads().DownloadIncrementalFiscalMemory("mf_inc.bin"), 0);
    EXPECT_EQ(MemoryRequests(), std::vector<std::string>{"0000:4"});
    EXPECT_EQ(testsupport::ReadFileBytes("mf_inc.bin"), ImageBytes(memory));
}

TEST_F(DownloadTest, IncrementalFailsWhenThePrinterCannotBeIdentified) {
    // Every command gets the same native error answer, so identification fails before any memory
    // request and the file is left alone.
    SetScript([](const ReceivedCommand&) { return Answer::Native(0x0101); });
    testsupport::WriteFileBytes("mf_inc.bin", "kept");
    EXPECT_EQ(Downloads().DownloadIncrementalFiscalMemory("mf_inc.bin"), 1);
    EXPECT_EQ(testsupport::ReadFileBytes("mf_inc.bin"), "kept");
    EXPECT_EQ(MemoryRequests(), std::vector<std::string>{});
}

TEST_F(DownloadTest, SavePathIsCheckedBeforeAnyTraffic) {
    struct Case {
        const char* name;
        const char* path;
        int word;
    };
    // The folder must exist so that the "a folder" case names a real directory.
    std::filesystem::create_directory("folder");
    const Case cases[] = {
        {"null", nullptr, 0x0901},
        {"empty", "", 0x0801},
        {"a folder", "folder", 0x0801},
        {"in a folder that is not there", "missing/mf.bin", 0x0801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Downloads().SaveFiscalMemoryBinary(c.path), 1);
        EXPECT_EQ(Session().lastError.parameterError, c.word);
        EXPECT_TRUE(Received().empty());
    }
}

TEST_F(DownloadTest, RecordThatDoesNotFitItsReplyFailsTheDownload) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"length beyond the data", {"34", "9000", "36000", "7", "abc"}},
        {"length beyond a record", {"34", "9000", "36000", "513", std::string(513, 'x')}},
        {"type not a number", {"3x", "9000", "36000", "3", "abc"}},
        {"no data fields", {}},
    };
    firmware = 287;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda holds c by reference, which stays valid because it runs within this
        // iteration. Only 0911 gets the bad fields; every other command is answered Ok.
        SetScript([&](const ReceivedCommand& r) {
            if (r.code == "0911") return Reply(c.fields);
            return Answer::Ok();
        });
        testsupport::WriteFileBytes("mf.bin", "previous image");
        // As in the form test, the session is given the firmware number directly.
        Session().connection.state.firmwareNumber = 287;
        EXPECT_EQ(Downloads().SaveFiscalMemoryBinary("mf.bin"), 1);
        EXPECT_EQ(testsupport::ReadFileBytes("mf.bin"), "previous image");
    }
}

// ---- the count ----------------------------------------------------------------------------------

TEST_F(DownloadTest, CountGivesFourDigitsPerTypeInTheListOrder) {
    memory.clear();
    // Types 0xFF and 0x01 are not in the list, so their three records are ignored. The answer is
    // 18 four-digit fields, 72 characters in all.
    const std::pair<uint16_t, int> counted[] = {{0x22, 12}, {0x17, 1}, {0x2A, 3},
                                                {0xFF, 2},  {0x01, 1}, {0x23, 5}};
    for (const auto& [type, n] : counted)
        for (int i = 0; i < n; ++i) memory.push_back(Record(type, static_cast<uint32_t>(i)));
    std::string counts = "untouched";
    ASSERT_EQ(Downloads().CountFiscalMemoryRecords(&counts), 0);
    // 0x17, 0x1C, 0x22, 0x18, 0x1D, 0x1F, 0x1B, 0x1E, 0x1A, 0x20, 0x23, 0x24, 0x25, 0x26, 0x27,
    // 0x28, 0x29, 0x2A
    EXPECT_EQ(counts,
              "0001"
              "0000"
              "0012"
              "0000"
              "0000"
              "0000"
              "0000"
              "0000"
              "0000"
              "0000"
              "0005"
              "0000"
              "0000"
              "0000"
              "0000"
              "0000"
              "0000"
              "0003");
    const std::vector<std::string> requests = MemoryRequests();
    // The count opens with 0001:0 and reads until the end, so 24 records end at 0000:25.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "0001:0");
    EXPECT_EQ(requests.back(), "0000:" + std::to_string(memory.size() + 1));
}

// An empty memory, a memory with no listed type, and a refused record each return 1 without
// writing to the output.
TEST_F(DownloadTest, CountFailuresLeaveTheOutputUntouched) {
    struct Case {
        const char* name;
        std::vector<MemoryRecord> memory;
        int failingRecord;
    };
    const Case cases[] = {
        {"an empty memory", {}, -1},
        {"only types outside the list", {Record(0x01, 1), Record(0xFF, 2)}, -1},
        {"a refused record", {Record(0x22, 1), Record(0x22, 2)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory = c.memory;
        failingRecord = c.failingRecord;
        std::string counts = "untouched";
        EXPECT_EQ(Downloads().CountFiscalMemoryRecords(&counts), 1);
        EXPECT_EQ(counts, "untouched");
    }
}

}  // namespace
}  // namespace jobs
