// The serial port of the Windows build on "\\.\COM<n>", with the printer emulator behind Wine's
// mapping of its pseudo-terminal (with_emulator_on_com.sh): a silent line waits for the read's
// time-out and no longer, a reply that has come in is taken by one read up to the room given,
// and a purge drops what waits. These run in real time, briefly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/native_frame.h"
#include "platform/serial_port.h"

namespace {

int g_port = 0;  // the COM port the emulator answers on

using Bytes = std::vector<uint8_t>;

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SerialOpenError error = platform::SerialOpenError::kNone;
        port_ = platform::SerialPort::Open(g_port, error);
        ASSERT_NE(port_, nullptr);
        platform::LineSettings settings;
        settings.speed = 115200;
        ASSERT_TRUE(port_->ConfigureLine(settings));
        port_->Purge();
    }

    // Sends a status request, as the link frames it, and waits until its whole reply has come in
    // (it ends four checksum characters after its ETX); returns how many bytes wait.
    long AskForStatusAndLetTheReplyArrive(uint8_t sequence) {
        printerlink::RequestBuffer request;
        printerlink::NativeFrame::AddField(request, "0001", 4, printerlink::kFieldHexText, 1, 4096);
        printerlink::NativeFrame::AddField(request, "0000", 4, printerlink::kFieldHexText, 0, 4096);
        Bytes frame;
        if (printerlink::NativeFrame::Build(sequence, request.FramedPayload(), 8192, frame) !=
            printerlink::status::kSuccess) {
            return -1;
        }
        frame.insert(frame.begin(), printerlink::ctl::kAck);
        size_t written = 0;
        if (port_->Write(frame.data(), frame.size(), 2000, written) != platform::IoResult::kOk) {
            return -1;
        }
        long waiting = 0;
        for (int i = 0; i < 200; ++i) {
            Sleep(10);
            const long now = port_->PendingInput();
            if (now > 0 && now == waiting) break;  // nothing more came in for 10 ms
            waiting = now;
        }
        return waiting;
    }

    std::unique_ptr<platform::SerialPort> port_;
};

TEST_F(ComPortTest, SilentLineWaitsForTheTimeoutAndNoLonger) {
    struct Case {
        uint32_t timeoutMs;
        DWORD atLeastMs;
        DWORD belowMs;
    };
    // The lower bounds leave room for the tick's granularity; a read the device ended early, or
    // one that waited for a device time-out of its own, falls outside.
    for (const Case c : {Case{0, 0, 100}, Case{150, 130, 1000}}) {
        uint8_t buffer[64];
        size_t got = 99;
        const DWORD start = GetTickCount();
        EXPECT_EQ(port_->Read(buffer, sizeof buffer, c.timeoutMs, got),
                  platform::IoResult::kTimeout)
            << c.timeoutMs;
        const DWORD waited = GetTickCount() - start;
        EXPECT_EQ(got, 0u);
        EXPECT_GE(waited, c.atLeastMs) << c.timeoutMs;
        EXPECT_LT(waited, c.belowMs) << c.timeoutMs;
    }
}

TEST_F(ComPortTest, ReplyThatCameInIsTakenUpToTheRoomGiven) {
    const long waiting = AskForStatusAndLetTheReplyArrive(0x81);
    ASSERT_GT(waiting, 8);
    // A few bytes when the room is small, the rest in one read, then the line is silent again.
    Bytes reply(512);
    size_t got = 0;
    ASSERT_EQ(port_->Read(reply.data(), 3, 1000, got), platform::IoResult::kOk);
    EXPECT_EQ(got, 3u);
    size_t rest = 0;
    ASSERT_EQ(port_->Read(reply.data() + 3, reply.size() - 3, 1000, rest), platform::IoResult::kOk);
    EXPECT_EQ(static_cast<long>(3 + rest), waiting);
    reply.resize(3 + rest);
    EXPECT_EQ(reply[0], printerlink::ctl::kAck);
    EXPECT_EQ(reply[1], printerlink::ctl::kStx);
    EXPECT_EQ(reply[2], 0x81);  // the request's sequence byte
    EXPECT_EQ(reply[reply.size() - 5], printerlink::ctl::kEtx);
    EXPECT_TRUE(printerlink::NativeFrame::VerifyChecksum(reply.data() + 2, reply.size() - 2));
    uint8_t more = 0;
    EXPECT_EQ(port_->Read(&more, 1, 50, got), platform::IoResult::kTimeout);
}

TEST_F(ComPortTest, PurgeDropsTheReplyThatWaits) {
    ASSERT_GT(AskForStatusAndLetTheReplyArrive(0x82), 0);
    port_->Purge();
    EXPECT_EQ(port_->PendingInput(), 0);
    uint8_t byte = 0;
    size_t got = 0;
    EXPECT_EQ(port_->Read(&byte, 1, 50, got), platform::IoResult::kTimeout);
    EXPECT_FALSE(port_->ClearLineErrors());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: win_com_port_tests <InterfaceTavro.dll> <COM port number>\n");
        return 2;
    }
    g_port = std::atoi(argv[2]);
    return RUN_ALL_TESTS();
}
