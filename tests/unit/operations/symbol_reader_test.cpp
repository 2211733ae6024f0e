// The symbol reader on a port of its own, against a reader played by a byte source on the fake
// clock: frames read whole from pieces, a second frame kept for the next read, silent and slow
// readers given up at the frame's bound, the header decode and its refusals, and the assembled
// symbol.

#include "operations/symbol_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_port.h"
#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"

namespace operations {
namespace {

constexpr int kReaderPort = 5;

// The reader's side of the line: chunks that arrive as the test sends them, each at its tick of
// the clock (0: there already); a read takes at most the rest of the chunk in front, and waits on
// the clock for it, or out its time-out when it does not come within.
struct Chunk {
    Chunk(std::string b, uint32_t arrival = 0) : bytes(std::move(b)), at(arrival) {}
    std::string bytes;
    uint32_t at;
};
struct ReaderLine {
    std::deque<Chunk> chunks;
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
        platform::Clock& clock = platform::GetClock();
        const uint32_t now = clock.TickMs();
        // How long until the chunk in front is there.
        uint32_t due = UINT32_MAX;
        if (!line_->chunks.empty())
            due = line_->chunks.front().at > now ? line_->chunks.front().at - now : 0;
        if (due > timeoutMs) {
            clock.SleepMs(timeoutMs == 0 ? 1 : timeoutMs);
            return platform::IoResult::kTimeout;
        }
        clock.SleepMs(due);
        std::string& front = line_->chunks.front().bytes;
        got = std::min(capacity, front.size());
        std::memcpy(data, front.data(), got);
        front.erase(0, got);
        if (front.empty()) line_->chunks.pop_front();
        return platform::IoResult::kOk;
    }
    void Purge() override { line_->chunks.clear(); }
    long PendingInput() override {
        long n = 0;
        const uint32_t now = platform::GetClock().TickMs();
        for (const Chunk& c : line_->chunks)
            if (c.at <= now) n += static_cast<long>(c.bytes.size());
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

// The three parts of 509, 509 and 100 bytes of Frame() fetched, and nothing beyond them.
void ExpectThreePartSymbol(SymbolReader reader) {
    std::vector<uint8_t> data(session::SymbolReaderState::kAssembledSize, 0xEE);
    int length = 0;
    reader.GetAssembled(data.data(), &length);
    ASSERT_EQ(length, 1118);
    for (int i = 0; i < length; ++i) {
        const int p = i / 509, at = i % 509;
        ASSERT_EQ(data[static_cast<size_t>(i)], static_cast<uint8_t>((p * 31 + at) & 0xFF)) << i;
    }
    EXPECT_EQ(data[1118], 0xEE);
}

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
    ExpectThreePartSymbol(Reader());
}

// An application that decodes each frame again before storing it: the second decode refuses (the
// part is in), and the store still copies the part that the first one accepted.
TEST_F(SymbolReaderTest, ARefusedDecodeKeepsThePartAcceptedBefore) {
    for (const std::string& frame :
         {Frame(1, 1, 0, 509, false), Frame(1, 1, 1, 509, false), Frame(2, 1, 0, 100, true)}) {
        line->chunks.push_back(frame);
        Reader().ReadFrame();
        ASSERT_EQ(Reader().DecodeFrameHeader(nullptr), 0);
        EXPECT_EQ(Reader().DecodeFrameHeader(nullptr), 1);
        Reader().StoreFramePart();
    }
    ASSERT_EQ(Reader().IsReadComplete(), 1);
    ExpectThreePartSymbol(Reader());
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
        // The read gave up on it: the count it seems to carry is not the reader's.
        {"the next part's count frame, cut short", Frame(2, 1, 0, 100, true).substr(0, 200), 2,
         556},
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

// However the reader spaces its bytes, one read ends within the frame's bound: the wait beyond the
// frame's own time on the line at the port's speed. A reader that keeps to its line speed is waited
// for, also at 1,200 bit/s, where a frame needs more than the wait alone.
TEST_F(SymbolReaderTest, ReadOfAFrameIsBoundedAsAWhole) {
    struct Case {
        const char* name;
        int speed;
        size_t piece;    // bytes a chunk; 0: nothing comes
        uint32_t every;  // milliseconds from one chunk to the next
        size_t upTo;     // bytes of the frame the reader sends
        bool whole;
    };
    const Case cases[] = {
        {"silent reader", 9600, 0, 0, 0, false},
        {"stops part-way", 9600, 200, 10, 200, false},
        {"16 bytes every 1.5 s", 9600, 16, 1500, 512, false},
        {"16 bytes every 1.5 s, fast line", 115200, 16, 1500, 512, false},
        {"at line speed, 9,600 bit/s", 9600, 16, 17, 512, true},
        {"at line speed, 1,200 bit/s", 1200, 16, 134, 512, true},
    };
    const std::string frame = Frame(1, 1, 0, 509, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader().ClosePort();
        ASSERT_EQ(Reader().OpenPort(c.speed, kReaderPort, 8, 'n', 1), 0);
        Reader().Initialize();
        const uint32_t start = clock_.TickMs();
        for (size_t at = 0; c.piece != 0 && at < c.upTo; at += c.piece) {
            const uint32_t arrival = start + c.every * static_cast<uint32_t>(at / c.piece + 1);
            line->chunks.emplace_back(frame.substr(at, std::min(c.piece, c.upTo - at)), arrival);
        }
        Reader().ReadFrame();
        EXPECT_LE(clock_.TickMs() - start, Reader().FrameLimitMs());
        EXPECT_EQ(State().frameFill == 512, c.whole);
        EXPECT_EQ(Reader().DecodeFrameHeader(nullptr), c.whole ? 0 : 1);
    }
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
