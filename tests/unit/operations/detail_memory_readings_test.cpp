// The detail-memory readings on a session whose port reaches the scripted printer: the command and
// variant each form, mode and request type send, where a part goes, the argument checks, the end
// of a date range, and the journal report of the last document.

#include "operations/detail_memory_readings.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "unit/queries/query_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;
using queries::test::ReceivedCommand;

// Picks which of the four DetailMemoryReadings entry points Read calls; kTagged is the only one
// that takes a third, fixed date argument.
enum class Form { kByCoo, kTagged, kByDate, kByCrz };

// A part with every byte the frame must carry as data: NUL, STX, ETX, FS, ESC and 0xFF.
const std::string kPart(
    "\x0A\x00\x02\x03\x1C\x1B\xFF"
    "abc",
    10);

// Runs every reading against the scripted printer of QueryTest. answers maps a command code to its
// reply, and Received() lists each sent command with its code, extension and parameters.
class DetailMemoryTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // Firmware 300 is above both thresholds the cases probe: 285 for the newer date variants
        // and 292 for the journal report. A case lowers it only when it tests the older behaviour.
        Session().connection.state.firmwareNumber = 300;
        // Each of the four reading commands answers with the flag "S", the part's length as text
        // ("10") and the ten part bytes. Every form and mode therefore gets the same part to
        // route, and "S" is what later sets the caller's flag to 1.
        for (const char* code : {"0940", "0941", "0942", "0943"})
            answers[code] = Reply({"S", std::to_string(kPart.size()), kPart});
        // The hexadecimal file sits in the working directory, and tests remove it before each run
        // so that exists() reflects only the reading just made.
        hexFile = (std::filesystem::current_path() / "part.txt").string();
    }

    int Read(Form form, const char* first, const char* last, int mode, int type,
             const DetailMemoryOutput& out) {
        // A new DetailMemoryReadings is built per call, so only the session and the fixture's
        // answers carry over between cases.
        DetailMemoryReadings readings(Session());
        switch (form) {
            case Form::kByCoo:
                return readings.ReadDetailMemory(first, last, mode, type, out);
            case Form::kTagged:
                // The tagged form always adds "05012026" after the two COOs, which is why the
                // command test expects it as the third parameter.
                return readings.ReadDetailMemoryTagged(first, last, "05012026", mode, type, out);
            case Form::kByDate:
                return readings.ReadDetailMemoryByDate(first, last, mode, type, out);
            case Form::kByCrz:
                return readings.ReadDetailMemoryByReductionCounter(first, last, mode, type, out);
        }
        // Unreachable for the four enumerators; -1 differs from both results a reading returns, 0
        // and 1.
        return -1;
    }

    // Buffer, offset and flag of the test's own, and the hexadecimal file.
    DetailMemoryOutput Output() {
        DetailMemoryOutput out;
        out.hexFile = hexFile.c_str();
        out.buffer = buffer.data();
        out.capacity = buffer.size();
        // offset and more point at fields that start at 99, a value no reading in these tests
        // writes. A test can therefore tell an untouched output from a written one.
        out.offset = &offset;
        out.more = &more;
        return out;
    }

    static std::string FileText(const std::string& path) {
        // Binary mode and a whole-buffer read keep the hex text byte for byte, including its
        // trailing blank.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string hexFile;
    std::array<uint8_t, 64> buffer{};
    int32_t offset = 99;
    int32_t more = 99;
};

TEST_F(DetailMemoryTest, EachFormModeAndRequestTypeSendsItsCommandAndVariant) {
    struct Case {
        Form form;
        int mode;
        int type;
        int firmware;
        const char* code;
        const char* extension;
    };
    // Worked pair: by COO, mode 4 sends variant 0002 for type 1 and 0003 for type 0, while mode 2
    // with type 1 shares 0001 with mode 1.
    const Case cases[] = {
        // By COO: modes 1..3 first/next part, mode 4 the second set, mode 6 the third, others
        // print.
        {Form::kByCoo, 1, 1, 300, "0940", "0001"},
        {Form::kByCoo, 3, 0, 300, "0940", "0003"},
        {Form::kByCoo, 2, 1, 300, "0940", "0001"},
        {Form::kByCoo, 4, 1, 300, "0940", "0002"},
        {Form::kByCoo, 4, 0, 300, "0940", "0003"},
        {Form::kByCoo, 6, 1, 300, "0940", "0011"},
        {Form::kByCoo, 6, 0, 300, "0940", "0013"},
        {Form::kByCoo, 0, 1, 300, "0940", "0000"},
        {Form::kByCoo, 5, 1, 300, "0940", "0000"},
        // Tagged: no third set.
        {Form::kTagged, 2, 1, 300, "0941", "0001"},
        {Form::kTagged, 4, 1, 300, "0941", "0002"},
        {Form::kTagged, 6, 1, 300, "0941", "0000"},
        // By date: the newer variants from firmware 285; no second set.
        {Form::kByDate, 2, 1, 284, "0942", "0001"},
        {Form::kByDate, 2, 0, 284, "0942", "0003"},
        {Form::kByDate, 2, 1, 285, "0942", "0011"},
        {Form::kByDate, 2, 0, 285, "0942", "0013"},
        {Form::kByDate, 6, 1, 300, "0942", "0031"},
        {Form::kByDate, 6, 0, 300, "0942", "0033"},
        {Form::kByDate, 4, 1, 300, "0942", "0000"},
        // By reduction counter.
        {Form::kByCrz, 1, 1, 300, "0943", "0001"},
        {Form::kByCrz, 6, 1, 300, "0943", "0011"},
        {Form::kByCrz, 6, 0, 300, "0943", "0013"},
        {Form::kByCrz, 4, 0, 300, "0943", "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << " mode " << c.mode << " type " << c.type
                                          << " firmware " << c.firmware);
        // Cleared per case so that Received()[0] and the size check see only this case's command.
        ClearReceived();
        Session().connection.state.firmwareNumber = c.firmware;
        // The date form takes DDMMYYYY texts, while the COO and counter forms take six-digit
        // numbers, so these two pairs serve every case.
        const bool dates = c.form == Form::kByDate;
        ASSERT_EQ(Read(c.form, dates ? "01022026" : "000010", dates ? "02022026" : "000020", c.mode,
                       c.type, Output()),
                  0);
        // Exactly one command goes out per reading; no query precedes it, even when the firmware
        // number decides the variant.
        ASSERT_EQ(Received().size(), 1u);
        EXPECT_EQ(Received()[0].code, c.code);
        EXPECT_EQ(Received()[0].extension, c.extension);
        // The parameters come through unchanged: the two range ends, plus the tagged form's date
        // as the third.
        const std::vector<std::string> params =
            c.form == Form::kTagged ? std::vector<std::string>{"000010", "000020", "05012026"}
                                    : (dates ? std::vector<std::string>{"01022026", "02022026"}
                                             : std::vector<std::string>{"000010", "000020"});
        EXPECT_EQ(Received()[0].params, params);
    }
}

TEST_F(DetailMemoryTest, APartGoesToTheFileAsHexTextAndToTheBufferAsBytes) {
    struct Case {
        int mode;
        bool file;
        bool buffer;
    };
    // Modes 1 and 3 write the file, and modes 2, 3, 4 and 6 fill the buffer. Mode 0, a print,
    // touches neither.
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, true, true},
                          {4, false, true}, {6, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts with no file and a buffer of 0xEE, so that a write of either kind
        // shows.
        std::filesystem::remove(hexFile);
        buffer.fill(0xEE);
        offset = 99;
        more = 99;
        // The short COO texts "1" and "2" pass the checks, so a range end need not be six digits.
        ASSERT_EQ(Read(Form::kByCoo, "1", "2", c.mode, 1, Output()), 0);
        EXPECT_EQ(std::filesystem::exists(hexFile), c.file);
        if (c.file) {
            // Each byte becomes two lower-case hex digits and a blank, so the ten bytes make
            // thirty characters, the last of them a blank.
            EXPECT_EQ(FileText(hexFile), "0a 00 02 03 1c 1b ff 61 62 63 ");
        }
        if (c.buffer) {
            // The offset is set to the part's length, 10, not added to the 99 it held.
            EXPECT_EQ(offset, static_cast<int32_t>(kPart.size()));
            // The flag is 1 because the reply's first field was "S".
            EXPECT_EQ(more, 1);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + kPart.size()), kPart);
            // The byte right after the part keeps 0xEE, so nothing past the part's length is
            // written.
            EXPECT_EQ(buffer[kPart.size()], 0xEE);
        } else {
            // Without a buffer to fill, neither the offset nor the flag is written.
            EXPECT_EQ(offset, 99);
            EXPECT_EQ(more, 99);
            EXPECT_EQ(buffer[0], 0xEE);
        }
    }
}

TEST_F(DetailMemoryTest, ArgumentsAreCheckedBeforeAnyTraffic) {
    struct Case {
        const char* name;
        Form form;
        const char* first;
        const char* last;
        int mode;
        bool noFile, emptyFile, noBuffer, noOffset, noMore;
        int word;
    };
    // The low byte of each word follows the argument: 1 and 2 for the range ends, and 5 to 8 for
    // the file, buffer, offset and flag. The high byte is 1 for a null pointer, 6 for an empty
    // text and 2 for a bad date.
    const Case cases[] = {
        {"first COO missing", Form::kByCoo, nullptr, "2", 2, false, false, false, false, false,
         0x101},
        {"last COO empty", Form::kByCoo, "1", "", 2, false, false, false, false, false, 0x602},
        {"bad first date", Form::kByDate, "32012026", "01022026", 2, false, false, false, false,
         false, 0x201},
        {"bad last date", Form::kByDate, "01012026", "0102", 2, false, false, false, false, false,
         0x202},
        {"first CRZ empty", Form::kByCrz, "", "2", 2, false, false, false, false, false, 0x601},
        {"file missing", Form::kByCoo, "1", "2", 2, true, false, false, false, false, 0x105},
        {"file empty in a file mode", Form::kByCoo, "1", "2", 1, false, true, false, false, false,
         0x605},
        {"buffer missing", Form::kByCoo, "1", "2", 6, false, false, true, false, false, 0x106},
        {"offset missing", Form::kByDate, "01012026", "01022026", 3, false, false, false, true,
         false, 0x107},
        {"flag missing", Form::kByCrz, "1", "2", 4, false, false, false, false, true, 0x108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        DetailMemoryOutput out = Output();
        // Each case breaks one output field of an otherwise complete Output().
        if (c.noFile) out.hexFile = nullptr;
        if (c.emptyFile) out.hexFile = "";
        if (c.noBuffer) out.buffer = nullptr;
        if (c.noOffset) out.offset = nullptr;
        if (c.noMore) out.more = nullptr;
        // A result of 1 with nothing received shows that the checks run before any command goes to
        // the printer.
        EXPECT_EQ(Read(c.form, c.first, c.last, c.mode, 1, out), 1);
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(Session().lastError.parameterError, c.word);
    }
    // A print needs no buffer, and an empty file name is fine where no file is written.
    DetailMemoryOutput print;
    print.hexFile = "";
    EXPECT_EQ(Read(Form::kByCoo, "1", "2", 0, 1, print), 0);
}

TEST_F(DetailMemoryTest, DatesAreSentAsDayMonthAndFullYear) {
    // "01/02/26" loses its slashes, and the two-digit year 26 in both texts becomes 2026, so both
    // ends go out as eight digits: 01022026 and 02032026.
    ASSERT_EQ(Read(Form::kByDate, "01/02/26", "020326", 2, 1, Output()), 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].params, (std::vector<std::string>{"01022026", "02032026"}));
}

TEST_F(DetailMemoryTest, RefusalsFailByFormAndTheDateRangeEndIsSaid) {
    struct Case {
        Form form;
        uint16_t returnCode;
        int result;
        int32_t offset;
    };
    // The two groups below contrast a plain refusal code, 0x0101, with the two codes that the date
    // form treats as the end of its range.
    const Case cases[] = {
        // The COO forms fail on any refusal; the counter and date forms pass the reply on.
        {Form::kByCoo, 0x0101, 1, 99},
        {Form::kTagged, 0x0915, 1, 99},
        {Form::kByCrz, 0x0101, 0, 10},
        {Form::kByDate, 0x0101, 0, 10},
        // The end of a date range: the last bytes at the start of the buffer, offset -1.
        {Form::kByDate, 0x0915, 1, -1},
        {Form::kByDate, 0x0703, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.returnCode);
        // Every form's command answers with the flag "N", the length 10, the part and the case's
        // refusal code, so the part is present even though the printer refuses.
        for (const char* code : {"0940", "0941", "0942", "0943"})
            answers[code] = Reply({"N", "10", kPart}, 0, 0, c.returnCode);
        buffer.fill(0xEE);
        offset = 99;
        more = 99;
        const bool dates = c.form == Form::kByDate;
        DetailMemoryOutput out = Output();
        // The COO forms reset the offset before sending; the refusal leaves it at 0 there.
        EXPECT_EQ(Read(c.form, dates ? "01012026" : "1", dates ? "02012026" : "2", 2, 1, out),
                  c.result);
        // A table value of 99 means the reset 0 is expected. The counter and date forms deliver
        // the 10-byte part despite a plain refusal, and the two end-of-range codes give -1.
        EXPECT_EQ(offset, c.offset == 99 ? 0 : c.offset);
        EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
        if (c.offset != 99) {
            // The flag follows the reply's "N", and the part lands at the start of the buffer even
            // when the reading returns 1.
            EXPECT_EQ(more, 0);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + kPart.size()), kPart);
        }
    }
}

TEST_F(DetailMemoryTest, TheEndOfADateRangeIsSaidAlsoWithoutAPart) {
    // A printer that refuses sends no part at all.
    answers["0942"] = Reply({}, 0, 0, 0x0915);
    offset = 99;
    EXPECT_EQ(Read(Form::kByDate, "01012026", "02012026", 2, 1, Output()), 1);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(Session().lastError.returnCode, 0x0915);
    // Any other refusal without a part is a failure of the reading.
    answers["0942"] = Reply({}, 0, 0, 0x0101);
    offset = 99;
    EXPECT_EQ(Read(Form::kByDate, "01012026", "02012026", 2, 1, Output()), 1);
    // The offset is 0, not the 99 it held, so the date form also clears it before sending; only
    // the end-of-range code turns it to -1.
    EXPECT_EQ(offset, 0);
}

TEST_F(DetailMemoryTest, APartLargerThanTheBufferIsRefusedWhole) {
    DetailMemoryOutput out = Output();
    // A capacity of 9 against a 10-byte part.
    out.capacity = kPart.size() - 1;
    buffer.fill(0xEE);
    EXPECT_EQ(Read(Form::kByCoo, "1", "2", 2, 1, out), 1);
    // The first byte still holds 0xEE, so no prefix of the part is copied before the refusal.
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(DetailMemoryTest, JournalReportOfTheLastDocumentAsksForItsOwnCoo) {
    struct Case {
        const char* name;
        int firmware;
        int keyBlockAnswered;
        uint16_t returnCode;
        int result;
        bool sent;
    };
    const Case cases[] = {
        {"older firmware sends nothing", 291, 1, 0, 0, false},
        {"no key block sends nothing", 292, 0, 0, 0, false},
        {"the last document", 292, 1, 0, 0, true},
        {"a refusal fails", 300, 1, 0x0101, 1, true},
    };
    // The first field, 123, is the last document's COO. The report asks for the range from one
    // below it, so the command sends 000122 to 000123, each padded to six digits.
    answers["0907"] =
        Reply({"123", "45", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        Session().connection.state.firmwareNumber = c.firmware;
        Session().connection.state.firmwareBuild = std::to_string(c.firmware);
        // With no key block answered, the report is skipped even on firmware 292.
        Session().connection.state.dsKeyAnswered = c.keyBlockAnswered;
        // The reading's reply carries an empty part, plus the refusal code in the last case.
        answers["0940"] = Reply({"N", "0", ""}, 0, 0, c.returnCode);
        EXPECT_EQ(DetailMemoryReadings(Session()).RequestJournalReportOfLastDocument(), c.result);
        const ReceivedCommand* sent = nullptr;
        // The last 0940 command is kept, since other commands, such as the 0907 query, may go out
        // before it.
        for (const auto& r : Received())
            if (r.code == "0940") sent = &r;
        ASSERT_EQ(sent != nullptr, c.sent);
        // Cases that send nothing still return 0, so only their result and the absence of the
        // command are checked.
        if (!c.sent) continue;
        EXPECT_EQ(sent->extension, "0001");
        EXPECT_EQ(sent->params, (std::vector<std::string>{"000122", "000123"}));
        EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
    }
}

}  // namespace
}  // namespace operations
