// The peripherals and utilities through the exported functions, against the emulator: raw
// command lines and paper.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class PeripheralsTest : public PrinterSession {
protected:
    // The sequence byte of a request as logged (ACK, STX, then the sequence byte).
    static uint8_t SequenceOf(const std::string& frame) {
        const size_t at = !frame.empty() && frame[0] == 0x06 ? 2 : 1;
        return at < frame.size() ? static_cast<uint8_t>(frame[at]) : 0;
    }

    // One key of the emulator's state once the last command's change is saved: the emulator saves
    // after sending its reply, so one more exchange makes sure the save is done.
    std::string SavedState(const std::string& key) {
        Status();
        return State(key);
    }

    // The native requests since the last ClearFrames().
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native") out.push_back(f.bytes);
        return out;
    }
};

TEST_F(PeripheralsTest, RawLinesGoOutAsWritten) {
    struct Case {
        const char* name;
        const char* line;
        bool binary;
        uint16_t code, extension;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"raw parameter", "0701|0000|5", false, 0x0701, 0x0000, {"5"}},
        {"tab and line feed removed", "0701|\t0000|3\n", false, 0x0701, 0x0000, {"3"}},
        {"hexadecimal parameter as bytes", "0701|0000|3132", true, 0x0701, 0x0000, {"12"}},
        {"code and extension alone", "0702|0000", false, 0x0702, 0x0000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        const int r = c.binary ? LOAD_EXPORT(TAVRO_Send_From_File_Bin)(c.line)
                               : LOAD_EXPORT(TAVRO_Send_From_File)(c.line);
        ASSERT_EQ(r, 0);
        const std::vector<std::string> requests = Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(ToHex(requests[0]), ToHex(NativeRequestFrame(SequenceOf(requests[0]), c.code,
                                                               c.extension, c.params)));
    }
    EXPECT_EQ(SavedState("paper_fed_lines"), "20");
}

TEST_F(PeripheralsTest, LinesThatAreNoCommandSendNothing) {
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(";0701|0000|5"), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("0701"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("07010|0000|5"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(nullptr), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File_Bin)("0701|0000|5"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(("0701|0000|" + std::string(4090, '1')).c_str()),
              1);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(PeripheralsTest, ReplyAndStatusTextComeBack) {
    char reply[256] = {}, status[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEX)("0402|0001", reply), 0);
    EXPECT_STREQ(reply, "01.00.00|01012026|120000|310|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0402|0001", status, reply), 0);
    EXPECT_STREQ(reply, "01.00.00|01012026|120000|310|");
    ASSERT_EQ(std::strlen(status), 20u);
    EXPECT_EQ(std::string(status).substr(0, 8), "00000000");
    EXPECT_EQ(std::string(status).substr(16), "0000");
}

TEST_F(PeripheralsTest, StatusTextIsWrittenAfterARefusal) {
    ExpectRefusals();
    char reply[64] = "kept", status[32] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0999|0000", status, reply), 1);
    ASSERT_EQ(std::strlen(status), 20u);
    EXPECT_EQ(std::string(status).substr(16), "0202");
    EXPECT_STREQ(reply, "kept");
}

TEST_F(PeripheralsTest, PaperIsFedAndCut) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Avancar_Papel)(250), 0);
    EXPECT_EQ(SavedState("paper_last_feed"), "50");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    EXPECT_EQ(SavedState("paper_cuts"), "2");
}

}  // namespace
}  // namespace e2e
