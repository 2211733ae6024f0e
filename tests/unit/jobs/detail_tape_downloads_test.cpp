// The detail-tape downloads on a session whose port reaches a scripted printer with a small
// detail-tape memory: the block read, the firmware's block sizes, the dump file and what a failure
// leaves behind, the check of a dump already in place, and the range image.

#include "downloads/detail_tape_downloads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "core/daily_log.h"
#include "platform/staged_file.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "support/temp_dir.h"
#include "unit/queries/query_fixture.h"

namespace jobs {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;
using queries::test::ReceivedCommand;

using Bytes = std::string;

// A stream header: the board tag, date and time, then the identity and range bytes (19..103)
// filled with one letter, the header kind '2' last.
Bytes Header(std::string_view tag, char identity, int firstCoo = 1, int lastCoo = 9) {
    // The tag and the fourteen-digit stamp take 19 bytes, so the identity letters begin at offset
    // 19, and the COO fields written next land inside them.
    Bytes h(tag);
    h += "14122026120000";
    h += Bytes(kStreamIdentityBytes, identity);
    // Both numbers go in as seven zero-padded digits at offsets 69 and 76, so firstCoo 100 becomes
    // "0000100" over bytes 69..75.
    h.replace(69, 7, queries::Format("%07d", firstCoo));
    h.replace(76, 7, queries::Format("%07d", lastCoo));
    // Padding to one byte short of kStreamHeaderBytes leaves room for the kind byte, so the header
    // ends up exactly kStreamHeaderBytes long.
    h.resize(kStreamHeaderBytes - 1, ' ');
    h += '2';
    return h;
}

// Block contents that a text-minded copy would spoil: NUL and the frame's own bytes.
Bytes BlockBytes(size_t size, int seed) {
    Bytes b(size, '\0');
    // 7 and 256 share no factor, so a block of 256 bytes or more holds every byte value, NUL
    // included; seed 1 starts 13, 20, 27, and each seed shifts the pattern, so blocks differ.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + seed * 13) % 256);
    return b;
}

Bytes Le32(uint32_t v) {
    // Low byte first: 65537 becomes 01 01 00 00.
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
}

Bytes FileBytes(const std::string& path) {
    // Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const Bytes& content) {
    // Truncates and rewrites the file in binary mode, so NUL bytes survive.
    std::ofstream(path, std::ios::binary) << content;
}

// The printer's detail-tape memory as the dump command hands it out.
struct DumpMemory {
    // blocks[i] answers at address firstNumber + i.
    std::vector<Bytes> blocks;
    uint32_t firstNumber = 0;
    Bytes closing;
    // Block index -> the refusal the printer answers there, and whether it names the address.
    std::map<size_t, std::pair<uint16_t, bool>> refusals;
    bool closingRefused = false;
    // The block a sequential (0001) read returns next.
    size_t cursor = 0;

    // The identity letter changes the stream header, and with it whether a dump already on disk
    // counts as this memory's.
    void Fill(size_t blockSize, size_t count, char identity = 'I') {
        blocks.clear();
        for (size_t i = 0; i < count; ++i) blocks.push_back(BlockBytes(blockSize, int(i)));
        const Bytes header = Header("ZEKTA", identity);
        // The stream header overwrites the head of block 0, where the current-dump check looks for
        // identity and range.
        blocks[0].replace(0, header.size(), header);
        closing = Bytes(kMfdClosingBlockBytes, '\0');
        // The closing data is kMfdClosingBlockBytes zeros with "MFDBIN300" at offset 124, the text
        // the current-dump check takes as a closed dump.
        closing.replace(124, 9, "MFDBIN300");
    }

    // The dump file the download must write.
    Bytes Expected(bool numbered) const {
        Bytes file;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // In a numbered dump, each block is preceded by its 4-byte little-endian address: with
            // firstNumber 65536, block 1 gets 01 00 01 00.
            if (numbered) file += Le32(firstNumber + uint32_t(i));
            file += blocks[i];
        }
        return file + closing;
    }

    Answer Block(size_t index) {
        // The cursor moves past the asked index before any check, so a sequential read after a
        // refused or missing block asks for the one after it.
        cursor = index + 1;
        const std::string address = std::to_string(firstNumber + index);
        // Past the last block, the printer answers 0x0102 with no fields.
        if (index >= blocks.size()) return Answer::Native(0x0102);
        if (auto it = refusals.find(index); it != refusals.end()) {
            // A refusal carries empty data and an empty more flag; it carries the address only
            // when the case says the printer names it, and that address is what a walk can skip on
            // from.
            Answer a = Answer::Native(it->second.first, {"", "", it->second.second ? address : ""});
            return a;
        }
        // The fields are the block, "S" while another block follows and "N" on the last, then the
        // decimal address.
        return Answer::Native(0, {blocks[index], index + 1 < blocks.size() ? "S" : "N", address});
    }

    Answer operator()(const ReceivedCommand& c) {
        // 0002 restarts the walk at block 0, 0001 reads the next block, 0003 the closing data; any
        // other extension is a read by address.
        if (c.extension == "0002") {
            cursor = 0;
            return Answer::Ok();
        }
        if (c.extension == "0001") return Block(cursor);
        if (c.extension == "0003") {
            if (closingRefused) return Answer::Native(0x0101);
            return Answer::Native(0, {"", closing});
        }
        const long number = std::atol(c.params.empty() ? "0" : c.params[0].c_str());
        // Address 0, or none, is always block 0 whatever firstNumber is; any other address counts
        // from firstNumber, so "0000002" with firstNumber 0 is block 2.
        return Block(number == 0 ? 0 : size_t(number - long(firstNumber)));
    }
};

class DetailTapeDownloadTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // Firmware 300 selects the large block size unless a case calls SetFirmware.
        SetFirmware(300);
        Session().connection.state.dsKeyAnswered = 1;
        target = (std::filesystem::current_path() / "dump.bin").string();
        // The statistics the large blocks' progress reads: an empty memory unless a case says.
        answers["090B"] = Reply(std::vector<std::string>(16, "0"));
        // 090E exchanges go to the memory model; any other code gets its canned reply from
        // answers, or a bare success.
        SetScript([this](const ReceivedCommand& c) {
            if (c.code == "090E") return memory(c);
            auto it = answers.find(c.code);
            return it != answers.end() ? it->second : Answer::Ok();
        });
    }

    void SetFirmware(int firmware) {
        // Keeps the firmware number and its text form in step.
        Session().connection.state.firmwareNumber = firmware;
        Session().connection.state.firmwareBuild = std::to_string(firmware);
    }

    // Each call builds a new downloads object on the same session.
    DetailTapeDownloads Downloads() { return DetailTapeDownloads(Session()); }

    int Dump(char* progress = nullptr) {
        return Downloads().DownloadMfdDumpFile(target.c_str(), progress);
    }

    std::vector<std::string> DumpExtensions() const {
        std::vector<std::string> out;
        // Only 090E exchanges are kept, in the order sent, so a case can compare the exact walk.
        for (const auto& c : Received())
            if (c.code == "090E") out.push_back(c.extension);
        return out;
    }

    // The staging files of the target; none may remain after a dump, whether it succeeded or
    // failed.
    bool WorkFileLeft() const { return !platform::TemporaryFilesOf(target).empty(); }

    DumpMemory memory;
    std::string target;
};

// ---- one block ------------------------------------------------------------------------------

TEST_F(DetailTapeDownloadTest, BlockReadFollowsTheAddressItIsGiven) {
    memory.Fill(kMfdBlockLarge, 3);
    memory.firstNumber = 0;
    struct Case {
        const char* address;
        std::vector<std::string> extensions;
        std::vector<std::string> params;  // of the last command
        const char* addressOut;
        char more;
    };
    // The cases share one memory and run in order. "0" restarts the walk and reads block 0 by
    // address. The empty address then reads block 1, where the first read left the cursor.
    // "0000002" reads the last block, so more is 'N'. "999999" asks for the closing data and
    // leaves the address as given.
    const Case cases[] = {
        {"0", {"0002", "0000"}, {"0"}, "0", 'S'},
        {"", {"0001"}, {""}, "1", 'S'},
        {"0000002", {"0000"}, {"0000002"}, "2", 'N'},
        {"999999", {"0003"}, {""}, "999999", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ClearReceived();
        // The buffer goes both ways: the call writes the address of the block it read back into
        // it.
        char address[15] = {};
        std::snprintf(address, sizeof address, "%s", c.address);
        // The buffer is prefilled with 0x55, so a read that writes nothing shows up.
        Bytes block(kMfdBlockLarge, '\x55');
        int32_t size = -1;
        char more = '?';
        ASSERT_EQ(Downloads().ReadMfdDumpBlock(address, reinterpret_cast<uint8_t*>(block.data()),
                                               &size, &more),
                  0);
        EXPECT_EQ(DumpExtensions(), c.extensions);
        EXPECT_EQ(Received().back().params, c.params);
        EXPECT_STREQ(address, c.addressOut);
        EXPECT_EQ(more, c.more);
        if (std::string(c.address) == "999999") {
            // Closing data fills only the first kMfdClosingBlockBytes of the buffer; the rest is
            // not compared.
            EXPECT_EQ(block.substr(0, kMfdClosingBlockBytes), memory.closing);
        } else {
            EXPECT_EQ(size, kMfdBlockLarge);
            // The address handed back picks the expected block: "1" is compared with blocks[1].
            EXPECT_EQ(block, memory.blocks[std::stoul(c.addressOut)]);
        }
    }
}

TEST_F(DetailTapeDownloadTest, BlockReadAnswersByReturnCode) {
    memory.Fill(kMfdBlockLarge, 3);
    struct Case {
        uint16_t returnCode;
        bool namesAddress;
        int result;
        const char* addressOut;
        char more;
        char fill;  // the block after the read
    };
    // All refusals sit at block 1. 0xFF07 succeeds with a zeroed block, no address and more 'S',
    // so a walk goes on. 0x0101 fails with 1, leaves the block and more untouched, and hands back
    // "1" only when the printer names it.
    const Case cases[] = {
        // An empty block: zeros, no address, and the dump goes on.
        {0xFF07, true, 0, "", 'S', '\0'},
        {0x0101, true, 1, "1", '?', '\x55'},
        {0x0101, false, 1, "", '?', '\x55'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.returnCode << " " << c.namesAddress);
        memory.refusals = {{1, {c.returnCode, c.namesAddress}}};
        // With the cursor at 1, the empty address reads block 1 in sequence, where the refusal
        // sits.
        memory.cursor = 1;
        char address[15] = "";
        Bytes block(kMfdBlockLarge, '\x55');
        int32_t size = 0;
        char more = '?';
        EXPECT_EQ(Downloads().ReadMfdDumpBlock(address, reinterpret_cast<uint8_t*>(block.data()),
                                               &size, &more),
                  c.result);
        EXPECT_STREQ(address, c.addressOut);
        EXPECT_EQ(more, c.more);
        EXPECT_EQ(block, Bytes(kMfdBlockLarge, c.fill));
        // Whatever the outcome, the printer's return code stays in lastError.
        EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
    }
    // 0xFF05: the block at the address the printer names, read like any other.
    memory.refusals.clear();
    // Every answer, data included, now carries 0xFF05.
    SetScript([this](const ReceivedCommand& c) {
        Answer a = memory(c);
        a.returnCode = 0xFF05;
        return a;
    });
    char address[15] = "";
    Bytes block(kMfdBlockLarge, '\0');
    int32_t size = 0;
    char more = '?';
    // With the cursor at 2, the sequential read lands on block 2 and hands back its address, "2".
    memory.cursor = 2;
    EXPECT_EQ(Downloads().ReadMfdDumpBlock(address, reinterpret_cast<uint8_t*>(block.data()), &size,
                                           &more),
              0);
    EXPECT_STREQ(address, "2");
    EXPECT_EQ(block, memory.blocks[2]);
}

TEST_F(DetailTapeDownloadTest, BlockReadRefusesMissingArgumentsAndShortReplies) {
    char address[15] = "";
    uint8_t block[kMfdBlockLarge];
    int32_t size = 0;
    char more = 0;
    struct Case {
        char* address;
        uint8_t* block;
        int32_t* size;
        char* more;
        int word;
    };
    // Each missing argument is reported by its position, 0x101 for the first through 0x104 for the
    // fourth, before anything is sent.
    const Case cases[] = {{nullptr, block, &size, &more, 0x101},
                          {address, nullptr, &size, &more, 0x102},
                          {address, block, nullptr, &more, 0x103},
                          {address, block, &size, nullptr, 0x104}};
    for (const Case& c : cases) {
        EXPECT_EQ(Downloads().ReadMfdDumpBlock(c.address, c.block, c.size, c.more), 1);
        EXPECT_EQ(Session().lastError.parameterError, c.word);
    }
    EXPECT_TRUE(Received().empty());

    // A block or closing data shorter than its size is a malformed reply, never a shifted copy.
    memory.Fill(kMfdBlockLarge - 1, 2);
    // A block one byte shorter than the firmware's block size fails the read; the empty address
    // reads block 0 in sequence.
    EXPECT_EQ(Downloads().ReadMfdDumpBlock(address, block, &size, &more), 1);
    // A closing block one byte short fails the same way once the address asks for closing data.
    memory.closing.resize(kMfdClosingBlockBytes - 1);
    std::strcpy(address, "999999");
    EXPECT_EQ(Downloads().ReadMfdDumpBlock(address, block, &size, &more), 1);
}

TEST_F(DetailTapeDownloadTest, NoFrameOfABlockExchangeGoesToTheDayLog) {
    testsupport::TempDir folder("tavro-mfd-log");
    core::DailyLog log;
    log.Start(folder.Path());
    Session().link.SetLogSink(&log);
    Session().config.Log = 1;
    Session().link.SetLogLevel(1);
    // Counts occurrences of "LLO" in every file of the log folder; the test takes each one as a
    // logged frame.
    const auto frameLines = [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const Bytes text = FileBytes(entry.path().string());
            for (size_t at = text.find("LLO"); at != std::string::npos;
                 at = text.find("LLO", at + 1))
                ++n;
        }
        return n;
    };
    memory.Fill(kMfdBlockLarge, 2);
    char address[15] = "0";
    uint8_t block[kMfdBlockLarge];
    int32_t size = 0;
    char more = 0;
    // Logging is on at level 1, yet the block read writes no frame.
    ASSERT_EQ(Downloads().ReadMfdDumpBlock(address, block, &size, &more), 0);
    EXPECT_EQ(frameLines(), 0u);
    // The configured level is back for the commands after it.
    answers["0907"] = Reply(std::vector<std::string>(14, "0"));
    std::string counters;
    // A counters query answered with fourteen zeros must now log frames.
    ASSERT_EQ(queries::StatusQueries(Session()).GetCounters(&counters), 0);
    EXPECT_GT(frameLines(), 0u);
    // The log is a local, so the sink is detached before the log goes out of scope.
    Session().link.SetLogSink(nullptr);
}

// ---- whole-memory dump ------------------------------------------------------------------------

TEST_F(DetailTapeDownloadTest, EachFirmwareBandDumpsItsBlockSize) {
    struct Case {
        int firmware;
        int32_t blockSize;
        bool numbered;
    };
    // The firmwares test the band edges: 279 is small and unnumbered, 280 and 299 bound the medium
    // band, and 300 opens the large band; medium and large dumps number their blocks.
    const Case cases[] = {{279, kMfdBlockSmall, false},
                          {280, kMfdBlockMedium, true},
                          {299, kMfdBlockMedium, true},
                          {300, kMfdBlockLarge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        EXPECT_EQ(MfdBlockSizeOf(c.firmware), c.blockSize);
        SetFirmware(c.firmware);
        // The previous case's dump is removed so it cannot pass as current; the identity letter
        // 'A' + firmware % 26 (T, U, N, O) also differs per case.
        std::filesystem::remove(target);
        memory.Fill(size_t(c.blockSize), 4, char('A' + c.firmware % 26));
        ASSERT_EQ(Dump(), 0);
        EXPECT_EQ(FileBytes(target), memory.Expected(c.numbered));
        EXPECT_FALSE(WorkFileLeft());
    }
}

TEST_F(DetailTapeDownloadTest, DumpWalksTheMemoryAndReportsItsProgress) {
    memory.Fill(kMfdBlockLarge, 3);
    memory.firstNumber = 65536;  // halfway through a memory of 131,072 blocks
    // The used size of the memory is statistic 14, the reply's field 20.
    std::vector<std::string> statistics(16, "0");
    statistics[20 - 6] = "600000";
    answers["090B"] = Reply(statistics);
    // The buffer starts as "x", so a dump that never writes progress fails the check.
    char progress[8] = "x";
    ASSERT_EQ(Dump(progress), 0);
    // The walk: start (0002), block 0 by address (0000), blocks 1 and 2 in sequence, then the
    // closing data (0003).
    EXPECT_EQ(DumpExtensions(), (std::vector<std::string>{"0002", "0000", "0001", "0001", "0003"}));
    // A walk that starts at block 65536 of 131,072, halfway, reports "5000".
    EXPECT_STREQ(progress, "5000");
    EXPECT_EQ(FileBytes(target), memory.Expected(true));
}

TEST_F(DetailTapeDownloadTest, ADumpAlreadyInPlaceIsNotFetchedAgain) {
    memory.Fill(kMfdBlockLarge, 3);
    ASSERT_EQ(Dump(), 0);
    const Bytes first = FileBytes(target);
    ClearReceived();
    // The printer's memory moved on in its data blocks, but its identity and range did not.
    memory.blocks[1] = BlockBytes(kMfdBlockLarge, 99);
    // The second dump reads block 0 only (0002, 0000), finds the file in place matching its
    // header, and stops, so the changed block 1 never reaches the file.
    ASSERT_EQ(Dump(), 0);
    EXPECT_EQ(DumpExtensions(), (std::vector<std::string>{"0002", "0000"}));
    EXPECT_EQ(FileBytes(target), first);
    // Another range is fetched.
    memory.Fill(kMfdBlockLarge, 3, 'J');
    ASSERT_EQ(Dump(), 0);
    EXPECT_EQ(FileBytes(target), memory.Expected(true));
}

TEST_F(DetailTapeDownloadTest, AFailedDumpLeavesThePreviousImageAndSaysWhy) {
    struct Case {
        const char* name;
        size_t blocks;
        std::map<size_t, std::pair<uint16_t, bool>> refusals;
        bool closingRefused;
        uint16_t returnCode;
        size_t blockReads;  // 090E exchanges in all
    };
    std::map<size_t, std::pair<uint16_t, bool>> longRun;
    // Blocks 2 through 39 all refuse and name their address, so the skip bound is reached long
    // before the end.
    for (size_t i = 2; i < 40; ++i) longRun[i] = {0x0101, true};
    // The read counts, traced: with six blocks and block 2 refused by address, the walk sends
    // start, block 0, block 1, the refused block 2, an addressed read of block 3, blocks 4 and 5,
    // and the closing data, eight exchanges; without an address it stops after the refused read,
    // at four; a refused block 0 stops at two.
    const Case cases[] = {
        // A refusal that names its address: the walk skips it and goes on to the closing data.
        {"a block skipped", 6, {{2, {0x0101, true}}}, false, 0x0101, 8},
        // The first failure is the result, not the last.
        {"two blocks skipped", 6, {{2, {0x0101, true}}, {4, {0x0103, true}}}, false, 0x0101, 8},
        // No address named: nothing to skip to.
        {"a block without address", 6, {{2, {0x0101, false}}}, false, 0x0101, 4},
        // Unreadable blocks in a row: the walk gives up after the bound.
        {"too many in a row", 40, longRun, false, 0x0101,
         3 + 1 + size_t(DetailTapeDownloads::kMaxSkippedBlocksInARow)},
        {"the closing data refused", 6, {}, true, 0x0101, 8},
        {"the first block refused", 6, {{0, {0x0104, true}}}, false, 0x0104, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target holds earlier content that every failed dump must leave as it was.
        WriteFile(target, "the previous image");
        memory.Fill(kMfdBlockLarge, c.blocks);
        memory.refusals = c.refusals;
        memory.closingRefused = c.closingRefused;
        ClearReceived();
        EXPECT_NE(Dump(), 0);
        EXPECT_EQ(FileBytes(target), "the previous image");
        EXPECT_FALSE(WorkFileLeft());
        // lastError keeps the first failure's code, even when a later refusal differs (0x0103 in
        // the second case).
        EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
        EXPECT_EQ(DumpExtensions().size(), c.blockReads);
    }
}

TEST_F(DetailTapeDownloadTest, ASkippedBlockIsAskedForAtTheNextAddress) {
    memory.Fill(kMfdBlockLarge, 5);
    memory.refusals = {{2, {0x0101, true}}};
    EXPECT_EQ(Dump(), 1);
    std::vector<std::string> params;
    for (const auto& c : Received())
        if (c.code == "090E" && c.extension == "0000") params.push_back(c.params[0]);
    // After block 2 is refused, the next read by address asks for block 3 as seven zero-padded
    // digits, and the dump still returns 1.
    EXPECT_EQ(params, (std::vector<std::string>{"0", "0000003"}));
}

TEST_F(DetailTapeDownloadTest, DumpRefusesAMissingPathAndATargetItCannotWrite) {
    // A null path gives 0x101 and an empty one 0x601, both before any command goes out.
    EXPECT_EQ(Downloads().DownloadMfdDumpFile(nullptr, nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x101);
    EXPECT_EQ(Downloads().DownloadMfdDumpFile("", nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x601);
    EXPECT_TRUE(Received().empty());
    memory.Fill(kMfdBlockLarge, 2);
    // A target inside a folder that does not exist cannot be written, so the dump fails with 1.
    const std::string nowhere = (std::filesystem::current_path() / "no" / "dump.bin").string();
    EXPECT_EQ(Downloads().DownloadMfdDumpFile(nowhere.c_str(), nullptr), 1);
}

// ---- the current-dump check --------------------------------------------------------------------

TEST(MfdDumpHeaderCheck, TakesOnlyAClosedDumpOfTheSameMemoryAndRange) {
    const std::filesystem::path dir = testsupport::TempDir::Make("tavro-headercheck");
    // first is block 0 as the printer would hand it out; every file below is judged against its
    // header.
    const Bytes first = Header("ZEKTA", 'I') + BlockBytes(400, 1);
    // The closing block counts as closed by "MFDBIN" at offset 124, as in DumpMemory::Fill.
    Bytes closing(kMfdClosingBlockBytes, '\0');
    closing.replace(124, 6, "MFDBIN");
    const Bytes body = BlockBytes(2000, 2);
    struct Case {
        const char* name;
        const char* file;
        Bytes content;  // empty: no file
        int current;
    };
    // Numbered files put a 4-byte number before the header. Another identity letter, a missing
    // closing block, another board tag or a too-short file each give 0, while temp_serial.bin
    // counts as current without a closing block.
    const Case cases[] = {
        {"no file", "a.bin", "", 0},
        {"a short file", "b.bin", Le32(0) + "ZEKTA", 0},
        {"numbered, same identity", "c.bin", Le32(0) + first + body + closing, 1},
        {"numbered, other identity", "d.bin", Le32(0) + Header("ZEKTA", 'J') + body + closing, 0},
        {"numbered, not closed", "e.bin", Le32(0) + first + body + Bytes(404, '\0'), 0},
        {"unnumbered, same identity", "f.bin", first + body + closing, 1},
        {"unnumbered, not closed", "g.bin", first + body, 0},
        {"a converted image needs no closing", "temp_serial.bin", first + body, 1},
        {"another board is never current", "h.bin", Le32(0) + Header("PRD-C", 'I') + body + closing,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.file).string();
        // Empty content writes no file, so "no file" checks a path that does not exist.
        if (!c.content.empty()) WriteFile(path, c.content);
        // The check returns 1 for a current dump and 0 otherwise.
        EXPECT_EQ(
            MfdDumpHeaderCheck(path, reinterpret_cast<const uint8_t*>(first.data()), first.size()),
            c.current);
    }
    // A first block too short to carry the identity tells nothing.
    EXPECT_EQ(MfdDumpHeaderCheck((dir / "c.bin").string(),
                                 reinterpret_cast<const uint8_t*>(first.data()), 50),
              0);
    std::filesystem::remove_all(dir);
}

// ---- range image ------------------------------------------------------------------------------

// The range readings of a printer: the parts of one reading in order.
class RangeDownloadTest : public DetailTapeDownloadTest {
protected:
    void SetUp() override {
        DetailTapeDownloadTest::SetUp();
        // Generation 3 by default; SetModel changes the cached model name, which selects the
        // generation.
        SetModel("QX-K21 LMIII");
        output = (std::filesystem::current_path() / "range.bin").string();
        SetScript([this](const ReceivedCommand& c) {
            // The journal report of the last document, a 0940 in 0001 starting at "000122", is
            // answered on its own, so it neither consumes a part nor counts as a reading.
            if (c.code == "0940" && c.extension == "0001" && c.params.size() == 2 &&
                c.params[0] == "000122")
                return Answer::Ok();  // the journal report of the last document
            if (c.code == "0940" || c.code == "0941" || c.code == "0942" || c.code == "0943") {
                readings.push_back(c);
                // Parts are handed out in order, one per reading command; once they run out, the
                // printer answers 0x0915.
                if (partIndex >= parts.size()) return Answer::Native(0x0915);
                const Part& p = parts[partIndex++];
                // The fields are "S" or "N" for more, the part's size in decimal, then its bytes.
                return Answer::Native(p.returnCode,
                                      {p.more ? "S" : "N", std::to_string(p.data.size()), p.data});
            }
            auto it = answers.find(c.code);
            return it != answers.end() ? it->second : Answer::Ok();
        });
        answers["0907"] =
            Reply({"123", "45", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    }

    void SetModel(const std::string& model) { Session().caches.modelName = model; }

    // readings and partIndex are reset, so each call starts at the first part and records only its
    // own readings.
    int Range(char letter, const char* first, const char* last, const char* tag = "",
              char* progress = nullptr) {
        DetailTapeDownloads::RangeRequest r;
        r.first = first;
        r.last = last;
        r.letter = letter;
        r.tag = tag;
        r.outputPath = output;
        r.workFolder = std::filesystem::current_path().string();
        r.progress = progress;
        readings.clear();
        partIndex = 0;
        return Downloads().DownloadMfdRange(r);
    }

    struct Part {
        Bytes data;
        bool more = true;
        uint16_t returnCode = 0;
    };
    std::vector<Part> parts;
    size_t partIndex = 0;
    std::vector<ReceivedCommand> readings;
    std::string output;
};

// The explicit length of 12 keeps the NUL bytes that a C-string constructor would cut off.
const Bytes kEndMark("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12);

TEST_F(RangeDownloadTest, OlderGenerationsGetTheRangeKeyUnlessThePrinterSentOne) {
    SetModel("QX-K21 LMII");
    struct Case {
        char letter;
        const char* first;
        const char* last;
        const char* code;
        Bytes firstPart;
        Bytes key;
    };
    // The keys: by COO, two six-digit numbers after "MFD000COO" (10 becomes 000010); by reduction,
    // two four-digit numbers after "MFD000RZ"; by date, both dates after "MFD000DATA". The last
    // case's first part already starts with a key, so nothing is prepended.
    const Case cases[] = {
        {'X', "10", "20", "0940", "doc", "MFD000COO000010000020"},
        {'Z', "1", "2", "0943", "doc", "MFD000RZ00010002"},
        {'D', "01022026", "02022026", "0942", "doc", "MFD000DATA0102202602022026"},
        {'X', "10", "20", "0940", "MFD001COO000010000020doc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The third part begins with FF FF and carries the end mark; the fourth must never be
        // read.
        parts = {{c.firstPart}, {"more"}, {Bytes("\xFF\xFF", 2) + "cut" + kEndMark}, {"never"}};
        ASSERT_EQ(Range(c.letter, c.first, c.last), 0);
        // Traced: the key comes first, the FF FF before "cut" is dropped, and 404 NUL bytes follow
        // the end mark; "never" is absent because the mark ended the transfer after three
        // readings.
        EXPECT_EQ(FileBytes(output),
                  c.key + c.firstPart + "more" + "cut" + kEndMark + Bytes(404, '\0'));
        ASSERT_EQ(readings.size(), 3u);
        EXPECT_EQ(readings[0].code, c.code);
        // Date readings use 0011 and then 0013; the others use 0001 and then 0003.
        EXPECT_EQ(readings[0].extension, c.letter == 'D' ? "0011" : "0001");  // mode 2, first
        EXPECT_EQ(readings[1].extension, c.letter == 'D' ? "0013" : "0003");
    }
}

TEST_F(RangeDownloadTest, ReadingAndModeFollowTheGenerationTagAndSigning) {
    struct Case {
        const char* name;
        const char* model;
        char letter;
        const char* tag;
        bool ead;
        const char* code;
        const char* extension;
    };
    // Generation 2 with a tag uses 0941 with the tag as the last parameter. Generation 3 by COO
    // uses 0001, or 0011 with signing (EAD) on. By reduction it uses 0011 even without signing.
    // Generation 4 by date uses 0031.
    const Case cases[] = {
        {"generation 2 with a tag", "QX-K21 LMII", 'X', "05012026", false, "0941", "0001"},
        {"generation 3 by COO", "QX-K21 LMIII", 'X', "", false, "0940", "0001"},
        {"generation 3 by COO, signing", "QX-K21 LMIII", 'X', "", true, "0940", "0011"},
        {"generation 3 by reduction", "QX-K21 LMIII", 'Z', "", false, "0943", "0011"},
        {"generation 4 by date", "QX-K600G", 'D', "", false, "0942", "0031"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetModel(c.model);
        Session().config.EAD = c.ead ? 1 : 0;
        parts = {{Header("ZEKTA", 'I')}, {"x", false}};
        ASSERT_EQ(Range(c.letter, c.letter == 'D' ? "01022026" : "1",
                        c.letter == 'D' ? "02022026" : "2", c.tag),
                  0);
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings[0].code, c.code);
        EXPECT_EQ(readings[0].extension, c.extension);
        if (std::string(c.tag).size()) {
            EXPECT_EQ(readings[0].params.back(), c.tag);
        }
    }
}

TEST_F(RangeDownloadTest, TheEndMarkEndsTheTransferOnlyWithoutSigningAndBeforeGeneration4) {
    struct Case {
        const char* model;
        bool ead;
        bool endsOnMark;
    };
    // Only generation 3 without signing stops at the end mark and pads 404 NULs; signing or
    // generation 4 reads on to the final "b", with no padding.
    const Case cases[] = {
        {"QX-K21 LMIII", false, true}, {"QX-K21 LMIII", true, false}, {"QX-K600G", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " EAD " << c.ead);
        SetModel(c.model);
        Session().config.EAD = c.ead ? 1 : 0;
        const Bytes head = Header("ZEKTA", 'I');
        parts = {{head}, {"a" + kEndMark}, {"b", false}};
        ASSERT_EQ(Range('X', "1", "2"), 0);
        EXPECT_EQ(FileBytes(output), c.endsOnMark ? head + "a" + kEndMark + Bytes(404, '\0')
                                                  : head + "a" + kEndMark + "b");
    }
}

TEST_F(RangeDownloadTest, TenEmptyPartsEndTheTransfer) {
    parts = {{Header("ZEKTA", 'I')}};
    // Twelve empty parts are queued, but ten in a row end the transfer: the header plus ten empty
    // readings make eleven, and the file holds only the header.
    for (int i = 0; i < 12; ++i) parts.push_back({""});
    ASSERT_EQ(Range('X', "1", "2"), 0);
    EXPECT_EQ(readings.size(), 11u);
    EXPECT_EQ(FileBytes(output), Header("ZEKTA", 'I'));
}

TEST_F(RangeDownloadTest, ProgressStepsOverTheHeadersRangeSkippingCutParts) {
    // The progress runs over the header's range, COO 100 to 300, and the part that starts with FF
    // FF is not counted as a step.
    parts = {{Header("ZEKTA", 'I', 100, 300)}, {"a"}, {Bytes("\xFF\xFF", 2) + "b"}, {"c", false}};
    char progress[8] = "x";
    ASSERT_EQ(Range('X', "100", "300", "", progress), 0);
    EXPECT_STREQ(progress, "95");  // two whole parts of 200 numbers
}

TEST_F(RangeDownloadTest, ARangeWithoutDocumentsLeavesItsKeyAlone) {
    struct Case {
        const char* model;
        Bytes content;
    };
    // The first reading answers 0x0915 and the call fails, yet the previous file is replaced:
    // generation 2 holds just its date key, and generation 3 is left empty.
    const Case cases[] = {{"QX-K21 LMII", "MFD000DATA0102202602022026"}, {"QX-K21 LMIII", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SetModel(c.model);
        WriteFile(output, "the previous image");
        parts = {{"", false, 0x0915}};
        EXPECT_EQ(Range('D', "01022026", "02022026"), 1);
        EXPECT_EQ(FileBytes(output), c.content);
    }
}

TEST_F(RangeDownloadTest, AFailedReadingLeavesThePreviousImage) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        bool journalReport;
    };
    // A refused first part asks for no journal report; a refusal after parts have arrived does,
    // and the loop below looks for that request starting at "000122".
    const Case cases[] = {
        {"first part refused", {{"", true, 0x0101}}, false},
        {"a later part refused", {{Header("ZEKTA", 'I')}, {"a"}, {"", true, 0x0101}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(output, "the previous image");
        parts = c.parts;
        ClearReceived();
        EXPECT_EQ(Range('X', "1", "2"), 1);
        EXPECT_EQ(FileBytes(output), "the previous image");
        // No staging file of the output remains after the failure.
        EXPECT_TRUE(platform::TemporaryFilesOf(output).empty());
        // The refusal stays in the last-error record, the journal report notwithstanding.
        EXPECT_EQ(Session().lastError.returnCode, 0x0101);
        bool asked = false;
        for (const auto& r : Received())
            if (r.code == "0940" && !r.params.empty() && r.params[0] == "000122") asked = true;
        EXPECT_EQ(asked, c.journalReport);
    }
}

TEST_F(RangeDownloadTest, WhatCannotRunFailsBeforeAnyReading) {
    // The saved-dump conversion without a dump asks the printer nothing; a date range of an older
    // firmware whose fiscal memory cannot be read has no numbers to read by.
    EXPECT_EQ(Range('T', "1", "2"), 1);
    EXPECT_EQ(Session().lastError.parameterError, kDumpConversionFailed);
    EXPECT_TRUE(readings.empty());
    // Firmware 292 with a date range fails with 1 before any reading, and no output file appears.
    SetFirmware(292);
    EXPECT_EQ(Range('D', "01022026", "02022026"), 1);
    EXPECT_TRUE(readings.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace jobs
