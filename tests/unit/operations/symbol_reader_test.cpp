// The symbol reader on a port of its own, against a reader played by a byte source on the fake
// clock: frames read whole from pieces, a second frame kept for the next read, a silent reader
// given up after the wait, the header decode and its refusals, and the assembled symbol.

#include "operations/symbol_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

#include "platform/byte_port.h"
#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"

namespace operations {
namespace {

constexpr int kReaderPort = 5;

// The reader's side of the line: chunks that arrive as the test sends them; a read takes at most
// the rest of the chunk in front, and waits out its time-out on the clock when none is there.
struct ReaderLine {
    std::deque<std::string> chunks;
    int opens = 0;
};

class FakeReaderPort : public platform::BytePort {
public:
    explicit FakeReaderPort(std::shared_ptr<ReaderLine> line) : line_(std::move(line)) {}
    platform::IoResult Write(const uint8_t*, size_t length, uint32_t, size_t& written) override {
        written = length;
        return platform::IoResult::kOk;
    }
    platform::IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs,
                            size_t& got) override {
        got = 0;
        if (line_->chunks.empty()) {
            platform::GetClock().SleepMs(timeoutMs == 0 ? 1 : timeoutMs);
            return platform::IoResult::kTimeout;
        }
        std::string& front = line_->chunks.front();
        got = std::min(capacity, front.size());
        std::memcpy(data, front.data(), got);
        front.erase(0, got);
        if (front.empty()) line_->chunks.pop_front();
        return platform::IoResult::kOk;
    }
    void Purge() override { line_->chunks.clear(); }
    long PendingInput() override {
        long n = 0;
        for (const std::string& c : line_->chunks) n += static_cast<long>(c.size());
        return n;
    }

private:
    std::shared_ptr<ReaderLine> line_;
};

// A frame of the given length: the three header bytes of pair n, count digit a, half b and part
// length, then the part's bytes (each the part's index plus its offset, so places can be checked).
std::string Frame(int n, int a, int b, int length, bool countFlag, int frameLength = 512) {
    std::string f(static_cast<size_t>(frameLength), '\0');
    f[0] = static_cast<char>((countFlag ? 0x80 : 0) | ((n >> 4) & 0x7F));
    f[1] = static_cast<char>(((n & 0xF) << 4) | ((a - 1) << 3) | (b << 2) | ((length >> 8) & 3));
    f[2] = static_cast<char>(length & 0xFF);
    const int part = 2 * n + b - 2;
    for (int i = 0; i < length && 3 + i < frameLength; ++i)
        f[static_cast<size_t>(3 + i)] = static_cast<char>((part * 31 + i) & 0xFF);
    return f;
}

class SymbolReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempDir::Make("tavro-reader");
        line = std::make_shared<ReaderLine>();
        session::Environment env;
        env.clock = &clock_;
        env.hostExecutablePath = (dir_ / "host" / "pos").string();
        env.fixedFolderRoot = (dir_ / "root").string();
        env.registryFile = (dir_ / "reg.txt").string();
        env.ports.serial = [l = line](int port, printerlink::TransportStatus& status)
            -> std::unique_ptr<platform::BytePort> {
            if (port != kReaderPort) {
                status = printerlink::status::kNoSuchPort;
                return nullptr;
            }
            ++l->opens;
            return std::make_unique<FakeReaderPort>(l);
        };
        core_ = std::make_unique<session::InterfaceCore>(std::move(env));
        ASSERT_EQ(Reader().OpenPort(9600, kReaderPort, 8, 'n', 1), 0);
        Reader().Initialize();
    }
    void TearDown() override {
        core_.reset();
        std::filesystem::remove_all(dir_);
    }

    SymbolReader Reader() { return SymbolReader(*core_); }
    session::SymbolReaderState& State() { return core_->symbolReader; }

    // Sends the frame (none: reads what the line holds), reads and decodes it; stores it when
    // accepted. The decode's result.
    int Take(const std::string& frame, int* part = nullptr) {
        if (!frame.empty()) line->chunks.push_back(frame);
        Reader().ReadFrame();
        int index = -99;
        const int r = Reader().DecodeFrameHeader(&index);
        if (part != nullptr) *part = index;
        if (r == 0) Reader().StoreFramePart();
        return r;
    }

    platform::FakeClock clock_;
    platform::ScopedClock clockGuard_{clock_};
    std::shared_ptr<ReaderLine> line;

private:
    std::filesystem::path dir_;
    std::unique_ptr<session::InterfaceCore> core_;
};

TEST_F(SymbolReaderTest, ThreePartsAssembleInOrder) {
    EXPECT_EQ(Reader().IsReadComplete(), 0);  // 556 expected, none in
    int part = -1;
    ASSERT_EQ(Take(Frame(1, 1, 0, 509, false), &part), 0);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(State().partLength, 509);
    ASSERT_EQ(Take(Frame(1, 1, 1, 509, false), &part), 0);
    EXPECT_EQ(part, 1);
    // Pair 2 with the count flag and count digit 1: three parts in all (2n + a - 2).
    ASSERT_EQ(Take(Frame(2, 1, 0, 100, true), &part), 0);
    EXPECT_EQ(part, 2);
    EXPECT_EQ(State().expectedParts, 3);
    EXPECT_EQ(Reader().IsReadComplete(), 1);
    std::vector<uint8_t> data(session::SymbolReaderState::kAssembledSize, 0xEE);
    int length = 0;
    Reader().GetAssembled(data.data(), &length);
    ASSERT_EQ(length, 1118);
    for (int i = 0; i < length; ++i) {
        const int p = i / 509, at = i % 509;
        ASSERT_EQ(data[static_cast<size_t>(i)], static_cast<uint8_t>((p * 31 + at) & 0xFF)) << i;
    }
    EXPECT_EQ(data[1118], 0xEE);
}

TEST_F(SymbolReaderTest, DecodeRefusesWhatHasNoPlace) {
    struct Case {
        const char* name;
        std::string frame;
        int partsBefore;  // parts 0.. accepted first
        int expectedAfter;
    };
    const Case cases[] = {
        {"the count frame for a part already in", Frame(2, 2, 0, 16, true), 3, 4},
        {"a part ahead of a missing one", Frame(2, 1, 1, 509, false), 2, 556},
        {"pair 0 (a part before the buffer)", Frame(0, 1, 1, 10, false), 0, 556},
        {"a length beyond the frame", Frame(1, 1, 0, 1023, false), 0, 556},
        {"pair 279", Frame(279, 1, 0, 10, false), 0, 556},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader().Initialize();
        for (int p = 0; p < c.partsBefore; ++p)
            ASSERT_EQ(Take(Frame(p / 2 + 1, 1, p % 2, 509, false)), 0);
        const auto flags = State().partFlags;
        EXPECT_EQ(Take(c.frame), 1);
        EXPECT_EQ(State().partFlags, flags);
        EXPECT_EQ(State().expectedParts, c.expectedAfter);
    }
    // A refused frame stores nothing even when the application stores it anyway.
    const std::vector<uint8_t> before = State().assembled;
    Reader().StoreFramePart();
    EXPECT_EQ(State().assembled, before);
}

TEST_F(SymbolReaderTest, AllPartsInLeavesNoPlaceForAnother) {
    for (int p = 0; p < session::SymbolReaderState::kMaxParts; ++p)
        ASSERT_EQ(Take(Frame(p / 2 + 1, 1, p % 2, 1, false)), 0) << p;
    EXPECT_EQ(Reader().IsReadComplete(), 1);
    EXPECT_EQ(Take(Frame(1, 1, 0, 1, false)), 1);
}

TEST_F(SymbolReaderTest, FrameFromPiecesAndTwoFramesAtOnce) {
    const std::string first = Frame(1, 1, 0, 509, false), second = Frame(1, 1, 1, 509, false);
    line->chunks = {first.substr(0, 100), first.substr(100, 300), first.substr(400)};
    Reader().ReadFrame();
    EXPECT_EQ(State().frameFill, 512);
    ASSERT_EQ(Reader().DecodeFrameHeader(nullptr), 0);
    Reader().StoreFramePart();
    // Both frames in one piece: the first read takes one frame and leaves the other.
    line->chunks = {second + Frame(2, 1, 0, 5, true)};
    ASSERT_EQ(Take(""), 0);
    ASSERT_EQ(Take(""), 0);
    EXPECT_EQ(Reader().IsReadComplete(), 1);
}

TEST_F(SymbolReaderTest, SilentReaderIsGivenUpAfterTheWait) {
    const uint32_t start = clock_.TickMs();
    Reader().ReadFrame();
    EXPECT_GE(clock_.TickMs() - start, SymbolReader::kFrameWaitMs);
    EXPECT_LE(clock_.TickMs() - start, SymbolReader::kFrameWaitMs + 10);
    // A reader that stops part-way: the short frame is refused.
    line->chunks = {Frame(1, 1, 0, 509, false).substr(0, 200)};
    Reader().ReadFrame();
    EXPECT_EQ(State().frameFill, 200);
    EXPECT_EQ(Reader().DecodeFrameHeader(nullptr), 1);
}

TEST_F(SymbolReaderTest, ShortFramesPlacePartsAtTheirStride) {
    Reader().SetFrameLength(2);
    Reader().Initialize();
    EXPECT_EQ(State().frameLength, 363);
    ASSERT_EQ(Take(Frame(1, 1, 0, 360, false, 363)), 0);
    ASSERT_EQ(Take(Frame(1, 2, 1, 7, true, 363)), 0);
    std::vector<uint8_t> data(session::SymbolReaderState::kAssembledSize);
    int length = 0;
    Reader().GetAssembled(data.data(), &length);
    EXPECT_EQ(length, 367);
    EXPECT_EQ(data[360], static_cast<uint8_t>(31));  // part 1 starts right after part 0
    Reader().SetFrameLength(9);
    EXPECT_EQ(State().frameLength, 363);
}

}  // namespace
}  // namespace operations
