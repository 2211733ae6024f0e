// A saved journal dump turned into a detail-tape image (the range download's letter T): the
// linear layout of numbered-block dumps, the emulator's saved journal converted by COO, date and
// whole memory and decoded back, its numbered-block form giving the same image, and every way a
// conversion fails leaving the earlier image, the dump and the work folder as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
#include "detailtape/document_sink.h"
#include "downloads/decoder_shims.h"
#include "downloads/detail_tape_downloads.h"
#include "downloads/journal_dump_reader.h"
#include "filejobs/data_file_job.h"
#include "platform/staged_file.h"
#include "support/decoded_events.h"
#include "support/emulator_days.h"
#include "support/tax_file_runs.h"
#include "support/temp_dir.h"
#include "unit/queries/query_fixture.h"

namespace jobs {
namespace {

using Bytes = std::string;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const Bytes& content) {
    std::ofstream(path, std::ios::binary) << content;
}

Bytes Le32(uint32_t v) {
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
}

// A block whose bytes say which block it is.
Bytes Block(size_t size, int id) {
    Bytes b(size, static_cast<char>('a' + id % 26));
    b[1] = static_cast<char>(id);
    return b;
}

Bytes Ff(size_t n) { return Bytes(n, '\xFF'); }

// ---- linearising ----------------------------------------------------------------------------

struct LinearCase {
    const char* name;
    Bytes dump;
    Bytes linear;
    const char* stop;  // what the reason says, "" when the dump was read to its end
};

std::vector<LinearCase> LinearCases() {
    // Big blocks: the first numbered block holds the stream header with its board tag.
    Bytes header = "ZEKTA" + Bytes(4219, 'h');
    const Bytes b1 = Block(4224, 1), b2 = Block(4224, 2), b4 = Block(4224, 4);
    const Bytes s0 = Block(1056, 0), s2 = Block(1056, 2), s6 = Block(1056, 6);
    const Bytes closing = Bytes("TV051500000000000202") + Bytes(384, '\0');
    return {
        {"big blocks numbered 1, 2, 4: the header block left out, block 0 and 3 filled",
         Le32(0) + header + Le32(1) + b1 + Le32(2) + b2 + Le32(4) + b4,
         Ff(4224) + b1 + b2 + Ff(4224) + b4, ""},
        {"PRD-C is a big-block board too", Le32(0) + "PRD-C" + Bytes(4219, 'h') + Le32(1) + b1,
         Ff(4224) + b1, ""},
        {"small blocks numbered 0, 2, 6: one unit of filler a missing number",
         Le32(0) + s0 + Le32(2) + s2 + Le32(6) + s6, s0 + s2 + Ff(528 * 2) + s6, ""},
        {"numbers going back stop the layout", Le32(0) + s0 + Le32(2) + s2 + Le32(2) + s6, s0 + s2,
         "go back"},
        {"the closing data read as a number does not drive the filler",
         Le32(0) + s0 + Le32(2) + s2 + closing, s0 + s2, "beyond the memory"},
        {"a number past the last block is no block", Le32(0) + s0 + Le32(0x3FFFF) + s2, s0,
         "beyond the memory"},
        {"a big-block number past the last block is no block",
         Le32(0) + header + Le32(1) + b1 + Le32(0x20000) + b2, Ff(4224) + b1, "beyond the memory"},
        {"a cut block is left out with its filler", Le32(0) + s0 + Le32(4) + s2.substr(0, 500), s0,
         "cut short"},
        {"an empty dump gives an empty layout", "", "", ""},
    };
}

TEST(JournalDumpLinearising, LaysTheBlocksOutInNumberOrderWithFillersAndStopsAtBadNumbers) {
    testsupport::TempDir dir("tavro-linearise");
    for (const LinearCase& c : LinearCases()) {
        SCOPED_TRACE(c.name);
        const std::string dump = dir.File("dump.bin");
        const std::string linear = dir.File("temp_dmp.dat");
        WriteFile(dump, c.dump);
        std::string why;
        ASSERT_EQ(LinearizeNumberedBlockDump(dump, linear, &why), 0) << why;
        EXPECT_TRUE(FileBytes(linear) == c.linear)
            << FileBytes(linear).size() << " bytes, wanted " << c.linear.size();
        EXPECT_NE(why.find(c.stop), std::string::npos) << why;
        EXPECT_EQ(FileBytes(dump), c.dump);
        EXPECT_TRUE(platform::TemporaryFilesOf(linear).empty());
    }
}

TEST(JournalDumpLinearising, ADumpThatCannotBeReadOrWouldBeWrittenOverLeavesNoLinearFile) {
    testsupport::TempDir dir("tavro-linearise");
    const std::string linear = dir.File("temp_dmp.dat");
    std::string why;
    EXPECT_EQ(LinearizeNumberedBlockDump(dir.File("none.bin"), linear, &why), 1);
    EXPECT_NE(why.find("cannot be opened"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(linear));

    // The dump saved under the linear file's own name stays as it was.
    const Bytes dump = Le32(0) + Block(1056, 0) + Le32(4) + Block(1056, 4);
    WriteFile(linear, dump);
    EXPECT_EQ(LinearizeNumberedBlockDump(linear, linear, &why), 1);
    EXPECT_EQ(FileBytes(linear), dump);

    // A disk that fills up leaves no half layout.
    const std::string saved = dir.File("dump.bin");
    WriteFile(saved, dump);
    std::filesystem::remove(linear);
    {
        platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
        EXPECT_EQ(LinearizeNumberedBlockDump(saved, linear, &why), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(linear));
    EXPECT_TRUE(platform::TemporaryFilesOf(linear).empty());
}

// ---- conversion -----------------------------------------------------------------------------

// What a decoded image holds: its documents by COO and type, each coupon's items and total, each
// reduction's gross sale.
struct Documents : detailtape::DocumentSink {
    std::map<uint32_t, uint16_t> types;
    std::map<uint32_t, int64_t> items, totals;
    std::vector<int64_t> reductions;
    std::vector<std::string> failures;

    void OnDocumentStart(const detailtape::DocumentHead& d) override { types[d.coo] = d.type; }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        items[d.coo] += i.total;
    }
    void OnTotal(const detailtape::DocumentHead& d, const detailtape::DocumentTotal& t) override {
        totals[d.coo] = t.total;
    }
    void OnReductionFigures(const detailtape::DocumentHead& d,
                            const detailtape::ReductionFigures& f) override {
        if (d.type == detailtape::kReductionZ) reductions.push_back(f.grossSale);
    }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

Documents Decode(const std::string& image, int layout) {
    Documents d;
    std::string why;
    EXPECT_EQ(DecodeDetailTape(&d, image, 1, layout, &why), 0) << why;
    EXPECT_TRUE(d.failures.empty()) << d.failures.front();
    return d;
}

// Every event of a decoded image, in order.
std::vector<std::string> Events(const std::string& image, int layout) {
    testsupport::DecodedEvents e;
    std::string why;
    EXPECT_EQ(DecodeDetailTape(&e, image, 1, layout, &why), 0) << why;
    return e.events;
}

class JournalDumpConversion : public queries::test::QueryTest {
public:
    void SetUp() override {
        QueryTest::SetUp();
        gen12_ = std::make_unique<journal::EJInterface_12>();
        gen3_ = std::make_unique<journal::EJInterface_III>();
        gen4_ = std::make_unique<journal::EJInterface_IV>();
        dumper3_ = std::make_unique<journal::EJDocumentDumper_III>(*gen3_);
        dumper4_ = std::make_unique<journal::EJDocumentDumper_IV>(*gen4_);
        gen3_->AttachDumper(dumper3_.get());
        gen4_->AttachDumper(dumper4_.get());
        SetProcessJournalInterfaces({gen12_.get(), gen3_.get(), gen4_.get()});
        // The journal's date queries compare with today.
        clock_.now = platform::LocalTime{2026, 6, 1, 12, 0, 0, 0, 1};
    }
    void TearDown() override {
        SetProcessJournalInterfaces({});
        QueryTest::TearDown();
    }

    // The emulator's saved journal: day 1 (05/01/2026) day start 1, coupons 2..7, reduction 8;
    // day 2 (06/01/2026) 9..16.
    bool WriteJournal(int generation = 2) {
        emulator_ = testsupport::EmulatorPath();
        if (emulator_.empty()) return false;
        dump_ = dir_.File("journal.bin");
        const std::string command = "'" + emulator_ + "' journal-dump --out '" + dump_ +
                                    "' --generation " + std::to_string(generation) +
                                    " --date 05012026 --days 2 --coupons 6 --items 3 "
                                    "--long-items 40 > '" +
                                    dir_.File("out.txt") + "'";
        return std::system(command.c_str()) == 0;
    }

    int Convert(const std::string& dump, int kind, const std::string& first,
                const std::string& last, std::string* firstOut = nullptr,
                std::string* lastOut = nullptr) {
        DetailTapeDownloads::RangeRequest r;
        r.first = first;
        r.last = last;
        r.letter = kRangeFromSavedDump;
        r.dumpPath = dump;
        r.outputPath = Image();
        r.workFolder = dir_.Path();
        r.rangeKind = &kind;
        r.firstOut = firstOut;
        r.lastOut = lastOut;
        return DetailTapeDownloads(Session()).DownloadMfdRange(r);
    }

    std::string Image() const { return dir_.File(kConvertedDumpImage); }

    // Every tax file and the mirror made from the converted image are those made from the
    // printer's own image of the same days.
    void ExpectTheFilesOfTheImage(int generation, const std::string& image) {
        namespace runs = testsupport::taxruns;
        const runs::RangeRun whole =
            runs::FilterRange("whole", runs::RangeFilter::kEverything, 0, 0, 1);
        const std::string named = dir_.File("named"), written = dir_.File("written");
        for (const std::string& folder : {named, written}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
        const runs::Decoded a =
            runs::DecodeWithEveryOutput(Image(), generation, whole, named + "/files", named);
        const runs::Decoded b =
            runs::DecodeWithEveryOutput(image, generation, whole, written + "/files", written);
        ASSERT_EQ(a.decoded, 0) << a.why;
        ASSERT_EQ(b.decoded, 0) << b.why;
        const std::vector<std::string> fromNamed = runs::OutputNames(named + "/files");
        const std::vector<std::string> fromWritten = runs::OutputNames(written + "/files");
        size_t compared = 0;
        for (size_t i = 0; i < fromNamed.size(); ++i) {
            ASSERT_EQ(std::filesystem::exists(fromNamed[i]),
                      std::filesystem::exists(fromWritten[i]))
                << fromNamed[i];
            if (!std::filesystem::exists(fromNamed[i])) continue;
            EXPECT_TRUE(FileBytes(fromNamed[i]) == FileBytes(fromWritten[i])) << fromNamed[i];
            ++compared;
        }
        EXPECT_TRUE(std::filesystem::exists(named + "/files_CTP.txt"));
        EXPECT_TRUE(std::filesystem::exists(named + "/files_ESP.txt"));
        EXPECT_GE(compared, 2u);
    }
    std::string Linear() const { return dir_.File(kLinearJournalFile); }

    testsupport::TempDir dir_{"tavro-dump-conversion"};
    std::string emulator_;
    std::string dump_;
    std::unique_ptr<journal::EJInterface_12> gen12_;
    std::unique_ptr<journal::EJInterface_III> gen3_;
    std::unique_ptr<journal::EJInterface_IV> gen4_;
    std::unique_ptr<journal::EJDocumentDumper_III> dumper3_;
    std::unique_ptr<journal::EJDocumentDumper_IV> dumper4_;
};

struct RangeCase {
    const char* name;
    int kind;
    const char* first;
    const char* last;
    uint32_t wantFirst, wantLast;  // COOs that must be in the image
    uint32_t firstFound, lastFound;
};

TEST_F(JournalDumpConversion, EachRangeKindOfASavedJournalBecomesAnImageThatDecodesAndAddsUp) {
    const RangeCase cases[] = {
        {"COO 3..5", kDumpRangeNumbers, "3", "5", 3, 5, 0, 0},
        {"the first day by date", kDumpRangeDates, "05012026", "05012026", 1, 8, 1, 8},
        {"both days by date", kDumpRangeDates, "05012026", "06012026", 1, 16, 1, 16},
        {"the whole journal", kDumpRangeWhole, "", "", 1, 16, 0, 0},
    };
    for (int generation : {1, 2}) {
        if (!WriteJournal(generation)) GTEST_SKIP() << "tavro-emulator was not built";
        const Bytes dump = FileBytes(dump_);
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", generation " + std::to_string(generation));
            std::string firstOut = "untouched", lastOut = "untouched";
            ASSERT_EQ(Convert(dump_, c.kind, c.first, c.last, &firstOut, &lastOut), 0);
            const Bytes image = FileBytes(Image());
            // The journal's own key: COO ranges name the range, date and whole ranges the days.
            EXPECT_EQ(image.substr(0, 6), "MFD001");
            const Documents d = Decode(Image(), generation);
            for (uint32_t coo = c.wantFirst; coo <= c.wantLast; ++coo)
                EXPECT_EQ(d.types.count(coo), 1u) << "COO " << coo;
            for (const auto& [coo, total] : d.totals) EXPECT_EQ(d.items.at(coo), total) << coo;
            if (c.wantLast >= 8) {
                EXPECT_FALSE(d.reductions.empty());
            }
            if (c.kind == kDumpRangeDates) {
                EXPECT_EQ(firstOut, std::to_string(c.firstFound));
                EXPECT_EQ(lastOut, std::to_string(c.lastFound));
            } else {
                EXPECT_EQ(firstOut, "untouched");
            }
            EXPECT_EQ(FileBytes(dump_), dump);
            EXPECT_FALSE(std::filesystem::exists(Linear()));
        }
    }
}

// Generations 3 and 4, plain and numbered: the whole journal becomes an image with the printer's
// own header that decodes to every document, record and line of the printer's image of the same
// days (lines named by text references, the configuration section and the end tables after the
// documents), a range the documents it names; the dump is only read and no work file stays.
TEST_F(JournalDumpConversion, AGenerationThreeOrFourJournalBecomesThePrintersImage) {
    emulator_ = testsupport::EmulatorPath();
    if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    for (int generation : {3, 4}) {
        for (const char* form : {"", " --numbered"}) {
            SCOPED_TRACE("generation " + std::to_string(generation) + form);
            const std::string dump = dir_.File("journal34.bin");
            const std::string image = dir_.File("journal34.img");
            ASSERT_EQ(std::system(("'" + emulator_ + "' journal-dump --generation " +
                                   std::to_string(generation) + form + " --out '" + dump +
                                   "' --image '" + image + "' --days 2 > /dev/null")
                                      .c_str()),
                      0);
            const Bytes before = FileBytes(dump);
            ASSERT_EQ(Convert(dump, kDumpRangeWhole, "", ""), 0);
            const Bytes want = FileBytes(image).substr(0, 108);
            // Laid out linearly, a generation-3 numbered dump has left its header behind: the
            // moment the memory was handed out (bytes 5..18) is not in the journal.
            const auto unmade = [&](const Bytes& b) {
                return std::string(*form != '\0' && generation == 3 ? b.substr(0, 5) + b.substr(19)
                                                                    : b);
            };
            EXPECT_TRUE(unmade(FileBytes(Image()).substr(0, 108)) == unmade(want));
            EXPECT_EQ(Events(Image(), generation), Events(image, generation));
            // The whole range asks for references: lines went as codes (0x1E, 0x8001 ...).
            const Bytes named = generation == 3 ? Bytes("\x70\x01\x04\x03\x1E\x01\x80", 7)
                                                : Bytes("\x70\x41\x04\x03\x1E\x01\x80", 7);
            EXPECT_NE(FileBytes(Image()).find(named), Bytes::npos);
            const Documents whole = Decode(Image(), generation);
            EXPECT_EQ(whole.types.size(), 16u);
            EXPECT_EQ(whole.reductions.size(), 2u);
            std::filesystem::remove(Image());
            std::string firstOut, lastOut;
            ASSERT_EQ(Convert(dump, kDumpRangeDates, "06012026", "06012026", &firstOut, &lastOut),
                      0);
            // Generation IV answers a date range with its pages alone.
            EXPECT_EQ(firstOut, generation == 3 ? "9" : "0");
            EXPECT_EQ(lastOut, generation == 3 ? "16" : "0");
            const Documents day2 = Decode(Image(), generation);
            EXPECT_EQ(day2.types.begin()->first, 9u);
            EXPECT_EQ(day2.types.rbegin()->first, 16u);
            std::filesystem::remove(Image());
            ASSERT_EQ(Convert(dump, kDumpRangeNumbers, "3", "5"), 0);
            const Documents coos = Decode(Image(), generation);
            EXPECT_EQ(coos.types.size(), 3u);
            EXPECT_EQ(coos.types.count(3), 1u);
            std::filesystem::remove(Image());
            EXPECT_EQ(FileBytes(dump), before);
            EXPECT_FALSE(std::filesystem::exists(Linear()));
        }
    }
}

// Lines written as text references give the files of the lines written whole: every tax file and
// the mirror made from the rebuilt whole journal (references on, as the downloads ask) are those
// made from the printer's own image of the same days.
TEST_F(JournalDumpConversion, TaxFilesFromLinesWrittenAsReferencesAreThoseOfTheTextsWrittenWhole) {
    emulator_ = testsupport::EmulatorPath();
    if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    for (int generation : {3, 4}) {
        SCOPED_TRACE("generation " + std::to_string(generation));
        const std::string dump = dir_.File("journal34.bin");
        const std::string image = dir_.File("journal34.img");
        ASSERT_EQ(std::system(("'" + emulator_ + "' journal-dump --generation " +
                               std::to_string(generation) + " --out '" + dump + "' --image '" +
                               image + "' --days 2 --coupons 4 > /dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(Convert(dump, kDumpRangeWhole, "", ""), 0);
        ASSERT_NE(FileBytes(Image()).find(Bytes("\x04\x03\x1E\x01\x80", 5)), Bytes::npos)
            << "the rebuilt image names its lines by references";
        ExpectTheFilesOfTheImage(generation, image);
        std::filesystem::remove(Image());
    }
}

// A journal whose COO passed 999,999 and began again at 1 gives, whole, the files of the printer's
// image of the same days (generation IV keeps its numbers as printed, III runs them on); so do
// journals whose numbers start high and stay within a cycle.
TEST_F(JournalDumpConversion, AJournalWhoseCooBeganAgainGivesTheFilesOfItsImage) {
    emulator_ = testsupport::EmulatorPath();
    if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    struct Case {
        int generation;
        const char* firstNumber;
    } cases[] = {{4, "999980"}, {3, "999980"}, {4, "9999"}, {4, "500000"}, {4, "999000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("generation " + std::to_string(c.generation) + " from " + c.firstNumber);
        const std::string dump = dir_.File("journal34.bin");
        const std::string image = dir_.File("journal34.img");
        ASSERT_EQ(
            std::system(("'" + emulator_ + "' journal-dump --generation " +
                         std::to_string(c.generation) + " --out '" + dump + "' --image '" + image +
                         "' --days 3 --coupons 5 --first-number " + c.firstNumber + " > /dev/null")
                            .c_str()),
            0);
        ASSERT_EQ(Convert(dump, kDumpRangeWhole, "", ""), 0);
        // Three days of a day start, five coupons and a reduction.
        const Documents whole = Decode(Image(), c.generation);
        EXPECT_EQ(whole.types.size(), 21u);
        EXPECT_EQ(whole.reductions.size(), 3u);
        ExpectTheFilesOfTheImage(c.generation, image);
        std::filesystem::remove(Image());
    }
}

// Generation IV's other header kinds: '8' a journal file given as it is, '7' its numbered blocks;
// each is read where it lies and gives the same image.
TEST_F(JournalDumpConversion, AGenerationFourJournalOfEachSourceKindGivesTheSameImage) {
    emulator_ = testsupport::EmulatorPath();
    if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    struct Case {
        const char* form;
        char kind;
        size_t kindAt;
        images::ImageSourceKind source;
    } cases[] = {
        {"", '4', 107, images::kSourcePlain},
        {"", '8', 107, images::kSourceDirect},
        {" --numbered", '4', 111, images::kSourceNumberedBlocks},
        {" --numbered", '7', 111, images::kSourceNumberedBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " kind " + c.kind);
        const std::string dump = dir_.File("journal4.bin");
        const std::string image = dir_.File("journal4.img");
        ASSERT_EQ(std::system(("'" + emulator_ + "' journal-dump --generation 4" + c.form +
                               " --out '" + dump + "' --image '" + image + "' --days 2 > /dev/null")
                                  .c_str()),
                  0);
        Bytes bytes = FileBytes(dump);
        bytes[c.kindAt] = c.kind;
        WriteFile(dump, bytes);
        images::ImageHeaderInfo header;
        ASSERT_EQ(images::ReadImageHeader(dump, header), 0) << header.failure;
        EXPECT_EQ(header.memoryKind, images::kJournalDumpToConvert);
        EXPECT_EQ(header.sourceKind, c.source);
        ASSERT_EQ(Convert(dump, kDumpRangeWhole, "", ""), 0);
        EXPECT_TRUE(FileBytes(Image()).substr(0, 108) == FileBytes(image).substr(0, 108));
        EXPECT_EQ(Events(Image(), 4), Events(image, 4));
        EXPECT_EQ(gen4_->SourceMode(), c.source == images::kSourceDirect           ? 2
                                       : c.source == images::kSourceNumberedBlocks ? 1
                                                                                   : 0);
        std::filesystem::remove(Image());
    }
}

// The whole-memory download of firmware 280 to 299: the journal's units two a block, each block
// behind its first unit's number, the closing data last.
Bytes NumberedBlocks(const Bytes& plain, const std::set<uint32_t>& leftOut = {}) {
    Bytes out;
    for (size_t at = 0; at < plain.size(); at += 1056) {
        Bytes block = plain.substr(at, 1056);
        block.resize(1056, '\xFF');
        const uint32_t unit = static_cast<uint32_t>(at / 528);
        if (leftOut.count(unit) == 0) out += Le32(unit) + block;
    }
    Bytes closing = Bytes("TV051500000000000202") + Bytes(104, '\0') + "MFDBIN298";
    closing.resize(404, '\0');
    return out + closing;
}

TEST_F(JournalDumpConversion, ANumberedBlockDumpGivesTheImageOfItsPlainFormAndLeavesNoWorkFile) {
    if (!WriteJournal()) GTEST_SKIP() << "tavro-emulator was not built";
    ASSERT_EQ(Convert(dump_, kDumpRangeWhole, "", ""), 0);
    const Bytes plainImage = FileBytes(Image());
    std::filesystem::remove(Image());

    const std::string numbered = dir_.File("journal-blocks.bin");
    const Bytes blocks = NumberedBlocks(FileBytes(dump_));
    WriteFile(numbered, blocks);
    images::ImageHeaderInfo header;
    ASSERT_EQ(images::ReadImageHeader(numbered, header), 0) << header.failure;
    ASSERT_EQ(header.sourceKind, images::kSourceNumberedBlocks);
    ASSERT_EQ(Convert(numbered, kDumpRangeWhole, "", ""), 0);
    EXPECT_TRUE(FileBytes(Image()) == plainImage);
    EXPECT_EQ(FileBytes(numbered), blocks);
    EXPECT_FALSE(std::filesystem::exists(Linear()));
}

struct FailureCase {
    const char* name;
    int kind;
    const char* first;
    const char* last;
    std::function<std::string(JournalDumpConversion&)> dump;  // the path converted
    int parameterError;
    int returnCode;
};

TEST_F(JournalDumpConversion, AFailedConversionLeavesTheEarlierImageTheDumpAndNoWorkFile) {
    if (!WriteJournal()) GTEST_SKIP() << "tavro-emulator was not built";
    const auto journal = [](JournalDumpConversion& t) { return t.dump_; };
    const auto numbered = [](JournalDumpConversion& t) {
        const std::string path = t.dir_.File("journal-blocks.bin");
        WriteFile(path, NumberedBlocks(FileBytes(t.dump_)));
        return path;
    };
    const FailureCase cases[] = {
        {"range kind 1 (reduction counters) is not served", kDumpRangeReductions, "1", "2", journal,
         kDumpConversionFailed, 0},
        {"a date that is no date", kDumpRangeDates, "32012026", "05012026", journal,
         kDumpConversionFailed, 0},
        {"a COO that is no number", kDumpRangeNumbers, "1x", "5", journal, kDumpConversionFailed,
         0},
        {"a file that is no journal dump", kDumpRangeWhole, "", "",
         [](JournalDumpConversion& t) {
             const std::string path = t.dir_.File("notes.txt");
             WriteFile(path, "not a dump at all, just some words of text");
             return path;
         },
         kDumpConversionFailed, 0},
        {"no dump at all", kDumpRangeWhole, "", "",
         [](JournalDumpConversion& t) { return t.dir_.File("missing.bin"); }, kDumpConversionFailed,
         0},
        {"the image named as the dump", kDumpRangeWhole, "", "",
         [](JournalDumpConversion& t) {
             std::filesystem::copy_file(t.dump_, t.Image(),
                                        std::filesystem::copy_options::overwrite_existing);
             return t.Image();
         },
         kDumpConversionFailed, 0},
        {"a COO range beyond the journal", kDumpRangeNumbers, "500", "600", journal, 0,
         kDumpConversionFailed},
        {"a COO range beyond the journal of a numbered-block dump", kDumpRangeNumbers, "500", "600",
         numbered, 0, kDumpConversionFailed},
        {"a date range before the journal", kDumpRangeDates, "01012025", "31122025", journal, 0,
         kDumpConversionFailed},
        {"a generation-3 dump the interface does not answer", kDumpRangeWhole, "", "",
         [](JournalDumpConversion& t) {
             Bytes header = "ZEKTA" + Bytes("14122026120000") + Bytes("TV081500000000001234") +
                            Bytes(87 - 20, ' ');
             header.resize(107, ' ');
             header += '4';
             Bytes block = header + Bytes(4224 - header.size(), '\0');
             const std::string path = t.dir_.File("gen3-dump.bin");
             WriteFile(path, Le32(0) + block + Le32(1) + Bytes(4224, 'x'));
             return path;
         },
         0, kDumpConversionFailed},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes earlier = "an earlier image the application still reads";
        WriteFile(Image(), earlier);
        const std::string dump = c.dump(*this);
        const Bytes dumpBytes = FileBytes(dump);
        if (dump != Image()) WriteFile(Image(), earlier);
        Session().lastError = {};
        std::string firstOut = "untouched";
        EXPECT_EQ(Convert(dump, c.kind, c.first, c.last, &firstOut), 1);
        EXPECT_EQ(Session().lastError.parameterError, c.parameterError);
        EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
        EXPECT_EQ(FileBytes(dump), dumpBytes);
        if (dump != Image()) {
            EXPECT_EQ(FileBytes(Image()), earlier);
        }
        EXPECT_EQ(firstOut, "untouched");
        EXPECT_FALSE(std::filesystem::exists(Linear()));
        EXPECT_TRUE(platform::TemporaryFilesOf(Image()).empty());
    }
}

TEST_F(JournalDumpConversion, AFullDiskLeavesTheEarlierImage) {
    if (!WriteJournal()) GTEST_SKIP() << "tavro-emulator was not built";
    const Bytes earlier = "an earlier image";
    WriteFile(Image(), earlier);
    {
        platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
        EXPECT_EQ(Convert(dump_, kDumpRangeWhole, "", ""), 1);
    }
    EXPECT_EQ(FileBytes(Image()), earlier);
    EXPECT_TRUE(platform::TemporaryFilesOf(Image()).empty());
}

TEST_F(JournalDumpConversion, TheFileJobsCallGivesTemporarySerialBinOfTheWorkFolder) {
    if (!WriteJournal()) GTEST_SKIP() << "tavro-emulator was not built";
    std::string image, first, last;
    ASSERT_EQ(
        DetailTapeDownloads(Session()).ConvertJournalDumpToImage(
            dump_, "06012026", "06012026", kDumpRangeDates, dir_.Path(), image, &first, &last),
        0);
    EXPECT_EQ(image, dir_.File("temp_serial.bin"));
    EXPECT_EQ(first + ".." + last, "9..16");
    const Documents d = Decode(image, 2);
    EXPECT_EQ(d.types.count(9), 1u);
    EXPECT_EQ(d.types.count(16), 1u);
}

// A generation-IV journal is read where it lies: a numbered-block dump through the two areas of
// its header's unit numbers, never laid out; a file given by the caller and a plain dump directly.
TEST_F(JournalDumpConversion, AGenerationFourDumpIsReadInPlaceThroughItsAreas) {
    const std::string dump = dir_.File("journal_0.MFD");
    WriteFile(dump, Le32(0) + "5.00" + Bytes(4220, 'x'));
    struct Case {
        images::ImageSourceKind source;
        uint8_t mode;
        journal::EJJournalArea first, second;
    };
    const Case cases[] = {
        {images::kSourceNumberedBlocks, 1, {(9 + 1) * 528, 120 * 528}, {(7 + 1) * 528, 30 * 528}},
        {images::kSourceDirect, 2, {0, 0}, {0, 0}},
        {images::kSourcePlain, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        images::ImageHeaderInfo header;
        header.layout = 4;
        header.memoryKind = images::kJournalDumpToConvert;
        header.sourceKind = c.source;
        header.firstNumber = "      9";
        header.lastNumber = "    120";
        header.firstDate = "       7";
        header.lastDate = "      30";
        gen4_->SetFirstArea(1, 1);
        gen4_->SetSecondArea(1, 1);
        JournalDumpReader reader(ProcessJournalInterfaces());
        ASSERT_EQ(reader.SetUp('T', dump, dir_.Path(), header, kDumpRangeWhole, "", ""), 0)
            << reader.Failure();
        EXPECT_EQ(gen4_->SourceMode(), c.mode);
        // Every kind sets both areas: none is left from the conversion before.
        EXPECT_EQ(gen4_->Area(1).start, c.first.start);
        EXPECT_EQ(gen4_->Area(1).end, c.first.end);
        EXPECT_EQ(gen4_->Area(2).start, c.second.start);
        EXPECT_EQ(gen4_->Area(2).end, c.second.end);
        EXPECT_EQ(reader.JournalPath(), dump);
        EXPECT_FALSE(std::filesystem::exists(Linear()));
    }
}

// What a run on a given detail tape wrote of its documents and its period.
struct GivenTapeRun {
    int result = -1;
    std::set<int> coupons;   // E14's COO
    int reductions = 0;      // SINTEGRA's 60M
    std::string period;      // E01's first and last date, YYYYMMDD twice
    std::set<int> mirrored;  // the COO of each document in the mirror
};

GivenTapeRun RunOnGivenTape(session::InterfaceCore& core, const std::string& tape,
                            const std::string& base, const char* first, const char* last,
                            int rangeKind, int espXmlMask, int cotepeKind, int sintegraSpedMask) {
    GivenTapeRun run;
    for (const char* suffix : {"_CTP.txt", "_SIN.txt", "_ESP.txt"})
        std::filesystem::remove(base + suffix);
    run.result = DataFileJob(core).GetDataFiles(first, last, rangeKind, espXmlMask, cotepeKind,
                                                sintegraSpedMask, base.c_str(), "", tape.c_str());
    std::ifstream cotepe(base + "_CTP.txt");
    for (std::string line; std::getline(cotepe, line);) {
        if (line.rfind("E01", 0) == 0 && line.size() >= 143) run.period = line.substr(127, 16);
        if (line.rfind("E14", 0) == 0 && line.size() >= 58)
            run.coupons.insert(std::stoi(line.substr(52, 6)));
    }
    std::ifstream sintegra(base + "_SIN.txt");
    for (std::string line; std::getline(sintegra, line);)
        run.reductions += line.rfind("60M", 0) == 0;
    std::ifstream mirror(base + "_ESP.txt");
    for (std::string line; std::getline(mirror, line);) {
        if (line.size() == 56 && line.compare(46, 4, "COO:") == 0)
            run.mirrored.insert(std::stoi(line.substr(50, 6)));
    }
    return run;
}

// A detail tape the caller gives holds the printer's whole memory, an image as much as a journal
// dump, of generation 3 as of generation 4: the run takes the asked range's documents from it and
// nothing else, the image the same as the dump of the same memory. Three days of five coupons and
// a reduction each, the COO counting on from 999990.
TEST_F(JournalDumpConversion, AGivenImageOrDumpGivesTheRangesDocumentsOnlyOfEitherGeneration) {
    const std::string emulator = testsupport::EmulatorPath();
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    for (const char* generation : {"3", "4"}) {
        SCOPED_TRACE(std::string("generation ") + generation);
        const std::string dump = dir_.File(std::string("d") + generation + ".bin");
        const std::string image = dir_.File(std::string("i") + generation + ".bin");
        ASSERT_EQ(std::system(("'" + emulator + "' journal-dump --generation " + generation +
                               " --days 3 --coupons 5 --first-number 999990 --out '" + dump +
                               "' --image '" + image + "' > /dev/null")
                                  .c_str()),
                  0);
        const std::string base = dir_.File(std::string("out") + generation);

        // The middle day by its date: its five coupons, its reduction, a period of that day.
        const GivenTapeRun fromDump =
            RunOnGivenTape(Session(), dump, base, "06012026", "06012026", 0, 0xFFFB, 4, 0x017F);
        const GivenTapeRun fromImage =
            RunOnGivenTape(Session(), image, base, "06012026", "06012026", 0, 0xFFFB, 4, 0x017F);
        for (const GivenTapeRun* run : {&fromDump, &fromImage}) {
            SCOPED_TRACE(run == &fromDump ? "the dump" : "the image");
            EXPECT_EQ(run->result, 0);
            EXPECT_EQ(run->coupons.size(), 5u);
            EXPECT_EQ(run->reductions, 1);
            EXPECT_EQ(run->period, "2026010620260106");
            EXPECT_EQ(run->mirrored.size(), 7u) << "five coupons, the reading X and the Z";
        }
        EXPECT_EQ(fromImage.coupons, fromDump.coupons);
        EXPECT_EQ(fromImage.mirrored, fromDump.mirrored);

        // Two COO of the first day, in the mirror alone.
        const std::set<int> two = {999992, 999993};
        EXPECT_EQ(RunOnGivenTape(Session(), dump, base, "999992", "999993", 2, 0xFF, 0, 0).mirrored,
                  two);
        const GivenTapeRun cooRange =
            RunOnGivenTape(Session(), image, base, "999992", "999993", 2, 0xFF, 0, 0);
        EXPECT_EQ(cooRange.result, 0);
        EXPECT_EQ(cooRange.mirrored, two);

        // A COO range that holds no document: none of the memory's.
        const GivenTapeRun none =
            RunOnGivenTape(Session(), image, base, "500000", "500001", 2, 0xFF, 0, 0);
        EXPECT_EQ(none.result, 0);
        EXPECT_TRUE(none.mirrored.empty()) << none.mirrored.size() << " documents";
    }
}

}  // namespace
}  // namespace jobs
