// The generation-III and IV document dumpers on journals the library did not make: the emulator
// writes a journal dump of a few business days together with the whole-memory image of the same
// days, and the dumpers must give back that image's document stream, page by page, for both trait
// sets, in both forms of the dump and at every page size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
#include "detailtape/document_stream_reader.h"
#include "platform/clock.h"
#include "stream_parser.h"
#include "support/decoded_events.h"
#include "support/temp_dir.h"

namespace journal {
namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kEndMark = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};

// An interface of the family with a smaller page, to join pages cut at other places.
template <uint32_t kLimit, bool kIV>
class SmallPageInterface : public EJDumpInterface<kLimit, kLimit + 128, kIV> {
public:
    template <class Reply>
    int QueryDateRange(const EJDateRangeRequestIII& d, Reply& reply) {
        return this->QueryDateRangeInto(d, reply);
    }
};

struct III {
    using Traits = EJTraitsIII;
    using Reply = EJRangeReply;
    static constexpr int kGeneration = 3;
    static constexpr uint16_t kEndCode = 0xFFFE;
};
struct IV {
    using Traits = EJTraitsIV;
    using Reply = EJPageReply;
    static constexpr int kGeneration = 4;
    static constexpr uint16_t kEndCode = 0xFFFD;
};

template <class Family, class On>
struct TraitsOn : Family::Traits {
    using Interface = On;
};

std::string EmulatorPath() {
    std::string path = TAVRO_EMULATOR_PATH;
    if (path.empty()) {
        const char* env = std::getenv("TAVRO_EMULATOR");
        if (env != nullptr) path = env;
    }
    return path;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A little-endian 32-bit number of a dump's bytes.
uint32_t Le32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}
// The dump with the first record after the head of the document at `position` made to reach the
// document's end: its end record is lost, its head (which the searches read) left whole.
Bytes WithoutEndRecord(Bytes dump, uint32_t position) {
    constexpr size_t kStorage = 4224;
    const auto u32 = [&](size_t at) { return Le32At(dump, at); };
    const size_t table = kStorage + u32(kStorage + 20);
    const uint32_t record = u32(table + position * 4) + 4 + 4 + 20;
    const uint32_t length = u32(table + (position + 1) * 4) - record - 4;
    dump[kStorage + record + 2] = static_cast<uint8_t>(length);
    dump[kStorage + record + 3] = static_cast<uint8_t>(length >> 8);
    return dump;
}
// The dump with the last stored line of every document from `from` on naming a text the journal
// does not hold: each of those documents fails at its end, after the fields before it were built.
Bytes WithLastStoredLinesUnknown(Bytes dump, uint32_t from) {
    constexpr size_t kStorage = 4224;
    const auto u32 = [&](size_t at) { return Le32At(dump, at); };
    const uint32_t documents = u32(kStorage + 12);
    const size_t table = kStorage + u32(kStorage + 20);
    for (uint32_t position = from; position + 1 < documents; ++position) {
        size_t at = kStorage + u32(table + position * 4) + 4 + 4 + 20;  // after start and head
        const size_t end = kStorage + u32(table + (position + 1) * 4);
        size_t last = 0;
        while (at + 4 <= end) {
            const size_t code = dump[at] | dump[at + 1] << 8;
            if (code == 0x0171) last = at;
            at += 4 + (dump[at + 2] | dump[at + 3] << 8);
        }
        if (last != 0) dump[last + 4] = dump[last + 5] = 0xFF;
    }
    return dump;
}
// The dump with every third stored text (of at least one byte) starting with a control byte.
Bytes WithControlByteTexts(Bytes dump) {
    constexpr size_t kStorage = 4224;
    const uint32_t texts = Le32At(dump, kStorage + 24);
    const size_t slots = kStorage + Le32At(dump, kStorage + 28);
    for (uint32_t k = 0; k < texts; k += 3)
        if (dump[slots + k * 64] > 0) dump[slots + k * 64 + 1] = 0x0B;
    return dump;
}
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// What follows the documents: the configuration section of a state (all zero while nothing
// replays one) and the two end tables, empty with references off.
Bytes Tail(int generation, const EJConfigurationState& state = {}) {
    Bytes tail;
    EJEmitConfigurationSection(generation, state, false, [&](const uint8_t* p, size_t n) {
        tail.insert(tail.end(), p, p + n);
        return false;
    });
    tail.insert(tail.end(), kEndMark.begin(), kEndMark.end());
    return tail;
}

// The COOs of the documents of a generation-3/4 stream after its header, whether a configuration
// section came and whether it ends on the end tables.
struct Walked {
    std::vector<uint32_t> coos;
    std::vector<uint16_t> days;
    bool section = false;
    std::map<uint16_t, Bytes> sectionRecords;  // each record's body by its code
    bool endTables = false;
    bool ok = false;
};
Walked Walk(const Bytes& s, uint16_t endCode) {
    Walked w;
    size_t at = 108;
    const auto u16 = [&](size_t p) { return static_cast<uint16_t>(s[p] | s[p + 1] << 8); };
    while (at + 2 <= s.size()) {
        const uint16_t type = u16(at);
        if (type == 0x0783) {
            // Records of a code and a length (u8, or 0xFF and a u16) up to 0x0784.
            at += 2;
            while (at + 2 <= s.size() && u16(at) != 0x0784) {
                if (at + 3 > s.size()) return w;
                const uint16_t code = u16(at);
                size_t length = s[at + 2];
                at += 3;
                if (length == 0xFF) {
                    if (at + 2 > s.size()) return w;
                    length = u16(at);
                    at += 2;
                }
                if (at + length > s.size()) return w;
                w.sectionRecords[code] = Bytes(s.begin() + static_cast<long>(at),
                                               s.begin() + static_cast<long>(at + length));
                at += length;
            }
            if (at + 2 > s.size()) return w;
            at += 2;
            w.section = true;
            continue;
        }
        if (type == 0xFFFF) {
            w.endTables =
                s.size() - at == kEndMark.size() &&
                std::equal(kEndMark.begin(), kEndMark.end(), s.begin() + static_cast<long>(at));
            w.ok = true;
            return w;
        }
        if (at + 18 > s.size()) return w;
        w.coos.push_back(static_cast<uint32_t>(u16(at + 2) | u16(at + 4) << 16));
        w.days.push_back(u16(at + 6));
        at += 18;
        while (true) {
            if (at + 2 > s.size()) return w;
            const uint16_t code = u16(at);
            if (code == endCode) {
                at += 8;
                break;
            }
            if (at + 3 > s.size()) return w;
            at += 3 + s[at + 2];
        }
    }
    w.ok = at == s.size();
    return w;
}

std::string TotalOf(const EJWorkingCopy& c, int id);

// What a range gave: its pages, its answer and text, the counters it left and, between the pages
// of a number range, the number counter, the day's totals so far and the text references given.
struct BuiltOutcome {
    std::vector<Bytes> pages;
    int result = -1;
    std::string error;
    std::vector<uint64_t> counters;
    std::vector<std::string> between;
    bool ahead = false;       // the range was seen building ahead
    uint64_t builtWhole = 0;  // documents workers built whole
    std::string totals;       // every total of both copies once the range is done
    uint32_t overflows = 0;   // additions refused as a total's digits could not hold them
};

template <class Family>
class Gen34Dumper : public ::testing::Test {
protected:
    void SetUp() override {
        emulator_ = EmulatorPath();
        if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
        clock_.now = platform::LocalTime{2026, 6, 1, 12, 0, 0, 0, 1};
    }

    // Writes the dump (and the image of the same days); false when the emulator refused.
    bool Write(const std::string& args, const std::string& name, std::string* image = nullptr) {
        const std::string path = dir_.File(name);
        std::string command = "'" + emulator_ + "' journal-dump --generation " +
                              std::to_string(Family::kGeneration) + " --out '" + path + "' " + args;
        if (image != nullptr) {
            *image = dir_.File(name + ".img");
            command += " --image '" + *image + "'";
        }
        command += " > '" + dir_.File("out.txt") + "'";
        return std::system(command.c_str()) == 0;
    }

    // Opens the dump on an interface with the family's dumper attached.
    template <class Interface>
    struct Opened {
        Interface ej;
        EJDocumentDumperGen34<TraitsOn<Family, Interface>> dumper{ej};
        explicit Opened(const std::string& path) {
            ej.AttachDumper(&dumper);
            ej.OpenDump(path);
            ej.InitEngine();
        }
    };

    // Opens a copy of a dump changed by `change`.
    template <class Interface>
    std::unique_ptr<Opened<Interface>> OpenChanged(const Bytes& dump,
                                                   const std::function<void(Bytes&)>& change) {
        Bytes changed = dump;
        change(changed);
        WriteBytes(dir_.File("changed.bin"), changed);
        return std::make_unique<Opened<Interface>>(dir_.File("changed.bin"));
    }

    // Every page of a date range; result is the first non-zero answer (0 when none).
    template <class Interface>
    std::vector<Bytes> DatePages(Interface& ej, EJDayNumber d1, EJDayNumber d2, uint8_t journal,
                                 int& result, uint8_t report = 1, uint8_t references = 0) {
        EJDateRangeRequestIII d;
        d.textReferences = references;
        d.firstDay = d1;
        d.lastDay = d2;
        d.journal = journal;
        d.producePage = 1;
        d.firstPage = 1;
        d.reportRange = report;
        std::vector<Bytes> pages;
        for (int i = 0; i < 100000; ++i) {
            typename Family::Reply reply;
            result = ej.QueryDateRange(d, reply);
            if (result != 0) break;
            pages.emplace_back(reply.page, reply.page + reply.length);
            if (reply.status == 0) break;
            d.firstPage = 0;
        }
        return pages;
    }

    // Every page of a range, the dumper building `documents` to a batch on `workers` (0: none);
    // `numbers` asks COOs 20..9999 (a replay of the day before 20), otherwise the whole journal
    // by dates.
    template <class Interface>
    BuiltOutcome RunBuilt(const std::string& file, uint32_t documents, size_t workers,
                          uint8_t references, bool numbers) {
        Opened<Interface> o(dir_.File(file));
        o.dumper.SetBuildAhead(documents, workers);
        BuiltOutcome out;
        if (numbers) {
            EJRangeRequestIII r = Numbers(20, 9999);
            r.textReferences = references;
            for (int i = 0; i < 100000; ++i) {
                EJPageReply reply;
                out.result = o.ej.QueryRange(r, reply);
                out.ahead = out.ahead || o.dumper.BuildingAhead();
                if (out.result != 0) break;
                out.pages.emplace_back(reply.page, reply.page + reply.length);
                const EJWorkingCopy& w = o.dumper.State().Working();
                out.between.push_back(std::to_string(w.counters.counters[25]) + " " +
                                      TotalOf(w, 28) + " " + TotalOf(w, 55) + " " + TotalOf(w, 1) +
                                      " " + std::to_string(o.ej.TextReferenceCount()));
                if (reply.status == 0) break;
                r.firstPage = 0;
            }
        } else {
            out.pages =
                DatePages(o.ej, Day(1, 1, 2000), Day(1, 1, 2038), 1, out.result, 1, references);
        }
        out.error = o.ej.LastError();
        out.builtWhole = o.dumper.BuiltWholeAhead();
        for (const auto c : o.dumper.State().Working().counters.counters) out.counters.push_back(c);
        // A range that failed leaves its shadow as far as it got.
        for (const auto c : o.dumper.State().Shadow().counters.counters) out.counters.push_back(c);
        const EJWorkingState& state = o.dumper.State();
        for (const EJWorkingCopy* c : {&state.Working(), &state.Shadow()})
            for (int id = 1; id <= EJTotals::kLastIdIV; ++id) out.totals += TotalOf(*c, id) + " ";
        out.overflows = o.dumper.TotalOverflows();
        return out;
    }

    template <class Interface>
    std::vector<Bytes> NumberPages(Interface& ej, EJRangeRequestIII r, int& result) {
        std::vector<Bytes> pages;
        for (int i = 0; i < 100000; ++i) {
            EJPageReply reply;
            result = ej.QueryRange(r, reply);
            if (result != 0) break;
            pages.emplace_back(reply.page, reply.page + reply.length);
            if (reply.status == 0) break;
            r.firstPage = 0;
        }
        return pages;
    }

    // The first page of a number range.
    static EJRangeRequestIII Numbers(uint32_t first, uint32_t last, uint8_t fromStart = 0) {
        EJRangeRequestIII r;
        r.first = first;
        r.last = last;
        r.journal = 1;
        r.keyKind = kKeyNumbers;
        r.newPage = 1;
        r.firstPage = 1;
        r.fromStart = fromStart;
        return r;
    }

    static EJDayNumber Day(int d, int m, int y) {
        EJDayNumber n = 0;
        EJToDayNumber(n, d, m, y);
        return n;
    }

    std::string emulator_;
    testsupport::TempDir dir_{"tavro_gen34"};
    platform::FakeClock clock_;
    platform::ScopedClock scoped_{clock_};
};

using Families = ::testing::Types<III, IV>;
TYPED_TEST_SUITE(Gen34Dumper, Families);

constexpr const char* kTwoDays = "--date 05012026 --days 2 --coupons 6 --items 3 --long-items 40";

// The whole journal, asked as the conversion asks it, is the image's stream followed by the two
// empty end tables, in the plain and in the numbered form of the dump.
TYPED_TEST(Gen34Dumper, WholeJournalIsTheImageStreamWithItsEndTables) {
    using Interface = typename TypeParam::Traits::Interface;
    for (const char* form : {"", "--numbered"}) {
        SCOPED_TRACE(form);
        std::string image;
        ASSERT_TRUE(
            this->Write(std::string(kTwoDays) + " --journal 7 " + form, "dump.bin", &image));
        auto o = std::make_unique<typename TestFixture::template Opened<Interface>>(
            this->dir_.File("dump.bin"));
        ASSERT_EQ(o->dumper.ReadJournalNumber(), 7) << o->dumper.Failure();
        int result = -1;
        const auto pages =
            this->DatePages(o->ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 7, result);
        ASSERT_EQ(result, 0) << o->ej.LastError();
        // The long coupons do not fit one generation-III page.
        if (TypeParam::kGeneration == 3) {
            ASSERT_GT(pages.size(), 1u);
        }
        // The section shows the state the documents left: the last COO, the day's tax table
        // with the items' amounts.
        const EJConfigurationState& shown = o->ej.ConfigurationState();
        EXPECT_GT(shown.counters[25], 0u);
        ASSERT_FALSE(shown.taxes.empty());
        EXPECT_GT(shown.taxes.front().amount.Sign(), 0);
        Bytes want = ReadBytes(image);
        const Bytes tail = Tail(TypeParam::kGeneration, shown);
        want.insert(want.end(), tail.begin(), tail.end());
        const Bytes joined = testing::JoinPages(pages);
        ASSERT_EQ(joined.size(), want.size());
        EXPECT_TRUE(joined == want);
    }
}

// Pages cut at other places join to the same stream; no page passes its limit, and a page that
// goes on with a document starts with the resume mark.
TYPED_TEST(Gen34Dumper, PagesJoinToOneStreamAtEveryPageSize) {
    std::string image;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin", &image));
    // A section with long records (0x6BA 343 bytes, long form) that must go on across pages.
    EJConfigurationState state;
    state.list1.resize(20);
    for (auto& e : state.list1) e = {true, 1, std::string(16, 'N'), 12345, 0};
    state.identityFlag = true;
    state.identity = std::string(19, 'I');
    const auto run = [&](auto& o, uint32_t limit) {
        SCOPED_TRACE(limit);
        o.ej.ConfigurationState() = state;
        int result = -1;
        const auto pages =
            this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
        ASSERT_EQ(result, 0) << o.ej.LastError();
        // The section as the replay left the state, with the long name list set above.
        Bytes want = ReadBytes(image);
        const Bytes tail = Tail(TypeParam::kGeneration, o.ej.ConfigurationState());
        want.insert(want.end(), tail.begin(), tail.end());
        for (const Bytes& p : pages) EXPECT_LE(p.size(), limit);
        EXPECT_TRUE(testing::JoinPages(pages) == want);
        // The buffer holds zeros beyond the last page, shorter than the ones before it.
        const auto& buffer = o.ej.Page().buffer;
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(pages.back().size()),
                                buffer.end(), [](uint8_t b) { return b == 0; }));
    };
    const std::string path = this->dir_.File("dump.bin");
    constexpr bool kIV = TypeParam::kGeneration == 4;
    {
        typename TestFixture::template Opened<SmallPageInterface<300, kIV>> o(path);
        run(o, 300);
    }
    {
        typename TestFixture::template Opened<SmallPageInterface<1000, kIV>> o(path);
        run(o, 1000);
    }
    {
        typename TestFixture::template Opened<SmallPageInterface<4256, kIV>> o(path);
        run(o, 4256);
    }
    // The first document alone (the day start, 66 bytes after the 108 of the header) at limits
    // around its end: at one of them the section and the end tables start a page of their own.
    EJRangeRequestIII one;
    one.first = one.last = 1;
    one.journal = 1;
    one.keyKind = kKeyNumbers;
    one.newPage = 1;
    one.firstPage = 1;
    int result = -1;
    Bytes single;
    {
        typename TestFixture::template Opened<SmallPageInterface<4256, kIV>> o(path);
        const auto pages = this->NumberPages(o.ej, one, result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(pages.size(), 1u);
        single = pages.front();
    }
    int tablesAlone = 0;
    const auto at = [&](auto& o, uint32_t limit) {
        const auto pages = this->NumberPages(o.ej, one, result);
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(testing::JoinPages(pages) == single) << limit;
        if (pages.size() >= 2 && pages[1].size() >= 4 && pages[1][0] == 0xFF &&
            pages[1][1] == 0xFF && pages[1][2] == 0x83 && pages[1][3] == 0x07)
            ++tablesAlone;
    };
    [&]<size_t... k>(std::index_sequence<k...>) {
        (
            [&] {
                typename TestFixture::template Opened<SmallPageInterface<166 + k, kIV>> o(path);
                at(o, 166 + k);
            }(),
            ...);
    }
    (std::make_index_sequence<16>{});
    EXPECT_GE(tablesAlone, 1);

    // The same document with a filled section (its 343-byte long record in 64-byte pieces) and
    // references on, at page sizes from the header's up: the pages join to the one-page stream.
    one.textReferences = 1;
    const auto fill = [&](auto& o) {
        o.ej.ConfigurationState() = state;
        return this->NumberPages(o.ej, one, result);
    };
    {
        typename TestFixture::template Opened<SmallPageInterface<4256, kIV>> o(path);
        const auto pages = fill(o);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(pages.size(), 1u);
        single = pages.front();
    }
    [&]<size_t... k>(std::index_sequence<k...>) {
        (
            [&] {
                constexpr uint32_t kLimit = 110 + 13 * k;
                typename TestFixture::template Opened<SmallPageInterface<kLimit, kIV>> o(path);
                const auto pages = fill(o);
                ASSERT_EQ(result, 0);
                for (const Bytes& p : pages) EXPECT_LE(p.size(), kLimit);
                EXPECT_TRUE(testing::JoinPages(pages) == single) << kLimit;
            }(),
            ...);
    }
    (std::make_index_sequence<24>{});
}

// Ranges by number and by date: which documents the stream holds, and the refusals.
TYPED_TEST(Gen34Dumper, RangesGiveTheirDocumentsAndRefuseWhatCannotBeServed) {
    using Interface = typename TypeParam::Traits::Interface;
    // Day 1: day start 1, coupons 2..7, reduction 8; day 2: 9..16.
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    auto o = std::make_unique<typename TestFixture::template Opened<Interface>>(
        this->dir_.File("dump.bin"));
    struct NumberCase {
        uint32_t first, last;
        uint8_t journal;
        int result;
        uint32_t from, to;  // the COOs the stream holds
    } numbers[] = {
        {3, 5, 1, 0, 3, 5},       {1, 16, 1, 0, 1, 16},    {12, 99, 1, 0, 12, 16},
        {17, 20, 1, 0x703, 0, 0}, {5, 3, 1, 0x703, 0, 0},  {3, 5, 2, 0x704, 0, 0},
        {3, 5, 0, 0x704, 0, 0},   {3, 5, 16, 0x704, 0, 0}, {0, 5, 1, 0x703, 0, 0},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        EJRangeRequestIII r;
        r.first = c.first;
        r.last = c.last;
        r.journal = c.journal;
        r.keyKind = kKeyNumbers;
        r.newPage = 1;
        r.firstPage = 1;
        int result = -1;
        const auto pages = this->NumberPages(o->ej, r, result);
        ASSERT_EQ(result, c.result) << o->ej.LastError();
        if (result != 0) continue;
        const Walked w = Walk(testing::JoinPages(pages), TypeParam::kEndCode);
        ASSERT_TRUE(w.ok);
        EXPECT_TRUE(w.section);
        EXPECT_TRUE(w.endTables);
        std::vector<uint32_t> want;
        for (uint32_t n = c.from; n <= c.to; ++n) want.push_back(n);
        EXPECT_EQ(w.coos, want);
    }
    const int day1 = this->Day(5, 1, 2026);
    const int day2 = this->Day(6, 1, 2026);
    struct DateCase {
        int d1, d2;
        uint8_t report;
        int result;
        uint32_t from, to;
    } dates[] = {
        {day2, day2, 1, 0, 9, 16},
        {day1, day1, 0, 0, 1, 8},
        {day1 - 30, day2 + 30, 1, 0, 1, 16},
        {day2, day1, 0, 0x20C, 0, 0},
        {day2, day1, 1, 0xFFFF, 0, 0},
        {day2 + 1, day2 + 9, 0, 0x703, 0, 0},
        {day1 - 9, day1 - 1, 1, 0xFFFF, 0, 0},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(std::to_string(c.d1) + ".." + std::to_string(c.d2));
        int result = -1;
        const auto pages = this->DatePages(o->ej, static_cast<EJDayNumber>(c.d1),
                                           static_cast<EJDayNumber>(c.d2), 1, result, c.report);
        ASSERT_EQ(result, c.result) << o->ej.LastError();
        if (result != 0) continue;
        const Walked w = Walk(testing::JoinPages(pages), TypeParam::kEndCode);
        ASSERT_TRUE(w.ok);
        std::vector<uint32_t> want;
        for (uint32_t n = c.from; n <= c.to; ++n) want.push_back(n);
        EXPECT_EQ(w.coos, want);
    }
    EJDateRangeRequestIII wrongJournal;
    wrongJournal.firstDay = static_cast<EJDayNumber>(day1);
    wrongJournal.lastDay = static_cast<EJDayNumber>(day2);
    wrongJournal.journal = 3;
    wrongJournal.producePage = 1;
    wrongJournal.firstPage = 1;
    typename TypeParam::Reply reply;
    EXPECT_EQ(o->ej.QueryDateRange(wrongJournal, reply), 0x704);
}

// A damaged dump gives 0x8A with a text naming the place, never a crash or a walk without end.
TYPED_TEST(Gen34Dumper, ADamagedDumpIsRefusedNamingThePlace) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    constexpr size_t kStorage = 4224;
    const auto u32 = [&](size_t at) { return Le32At(good, at); };
    const size_t table = kStorage + u32(kStorage + 20);
    const size_t third = kStorage + u32(table + 3 * 4);
    const auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* names;
    } cases[] = {
        {"no storage tag", [&](Bytes& b) { b[kStorage] = 'X'; }, "no storage head"},
        {"other generation", [&](Bytes& b) { b[kStorage + 8] = 9; }, "of generation 9"},
        {"more bytes claimed", [&](Bytes& b) { put32(b, kStorage + 36, 0xFFFFFFF0); }, "claims"},
        {"cut short", [&](Bytes& b) { b.resize(b.size() / 2); }, "claims"},
        {"table outside", [&](Bytes& b) { put32(b, kStorage + 12, 0x40000000); },
         "document table lies outside"},
        {"place outside", [&](Bytes& b) { put32(b, table + 3 * 4, 0xFFFFFF); },
         "is not in the storage"},
        {"record longer than its document",
         [&](Bytes& b) { b[third + 6] = 0xFF, b[third + 7] = 0xFF; }, "position 3"},
        {"unknown type", [&](Bytes& b) { b[third] = 0x40; }, "unknown document type 64"},
        {"no stored texts", [&](Bytes& b) { put32(b, kStorage + 24, 0); }, "is not in the journal"},
        {"no long texts", [&](Bytes& b) { put32(b, kStorage + 40, 0); },
         "long text 0 is not in the journal"},
        {"long text beyond 512 bytes",
         [&](Bytes& b) {
             const size_t at = kStorage + u32(kStorage + u32(kStorage + 44));
             b[at] = 0x01, b[at + 1] = 0x02;
         },
         "long text 0 is longer than its buffer"},
        {"long text table outside", [&](Bytes& b) { put32(b, kStorage + 44, 0x7FFFFFF0); },
         "its long texts lie outside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = this->template OpenChanged<Interface>(good, c.damage);
        int result = -1;
        this->DatePages(o->ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
        EXPECT_EQ(result, kEJJournalUnreadable);
        EXPECT_NE(o->ej.LastError().find(c.names), std::string::npos) << o->ej.LastError();
    }
    // The dump itself is only read.
    EXPECT_TRUE(ReadBytes(this->dir_.File("dump.bin")) == good);

    // In the numbered form a block is taken only at its own place.
    ASSERT_TRUE(this->Write(std::string(kTwoDays) + " --numbered", "blocks.bin"));
    Bytes blocks = ReadBytes(this->dir_.File("blocks.bin"));
    put32(blocks, 2 * (4224 + 4), 99);
    WriteBytes(this->dir_.File("bad.bin"), blocks);
    auto o = std::make_unique<typename TestFixture::template Opened<Interface>>(
        this->dir_.File("bad.bin"));
    int result = -1;
    this->DatePages(o->ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
    EXPECT_EQ(result, kEJJournalUnreadable);
    EXPECT_NE(o->ej.LastError().find("block 3 holds number 99"), std::string::npos)
        << o->ej.LastError();
}

// A journal that holds its opening documents alone: 0x604 for the plain date request and a
// number request from its start, 0xFFFF for the date request that reports its range.
TYPED_TEST(Gen34Dumper, AJournalWithoutDocumentsIsEmpty) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    Bytes bytes = ReadBytes(this->dir_.File("dump.bin"));
    // Two documents, both in the first area: the identification and the journal start.
    for (size_t at : {4224 + 12, 4224 + 16}) {
        bytes[at] = 2;
        bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
    }
    WriteBytes(this->dir_.File("empty.bin"), bytes);
    auto o = std::make_unique<typename TestFixture::template Opened<Interface>>(
        this->dir_.File("empty.bin"));
    ASSERT_EQ(o->dumper.ReadJournalNumber(), 1) << o->dumper.Failure();
    for (uint8_t report : {0, 1}) {
        int result = -1;
        const auto pages =
            this->DatePages(o->ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result, report);
        EXPECT_EQ(result, report ? kEJReportFailure : kEJEmptyJournal);
        EXPECT_TRUE(pages.empty());
    }
    EJRangeRequestIII r;
    r.journal = 1;
    r.keyKind = kKeyNumbers;
    r.newPage = 1;
    r.firstPage = 1;
    r.fromStart = 1;
    int result = -1;
    EXPECT_TRUE(this->NumberPages(o->ej, r, result).empty());
    EXPECT_EQ(result, kEJEmptyJournal);
}

// The journal number sits in the identification's 0x754 record. When the identification is there
// without a readable 0x754, generation IV answers the first journal; generation III none, the dump
// being damaged; a dump cut inside the record is damaged on both.
TYPED_TEST(Gen34Dumper, JournalNumberFromTheIdentification) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(std::string(kTwoDays) + " --journal 7", "dump.bin"));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const Bytes head = {0x54, 0x07, 21, 0};
    const auto found = std::search(good.begin() + 4224, good.end(), head.begin(), head.end());
    ASSERT_NE(found, good.end());
    const size_t at = static_cast<size_t>(found - good.begin());
    const bool iv = TypeParam::kGeneration == 4;
    const uint8_t missing = iv ? 1 : 0;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        uint8_t want;
        bool unreadable;
    } cases[] = {
        {"as written", [](Bytes&) {}, 7, false},
        {"other journal", [&](Bytes& b) { b[at + 4 + 18] = 15; }, 15, false},
        {"other record", [&](Bytes& b) { b[at] = 0x55; }, missing, !iv},
        {"record too short", [&](Bytes& b) { b[at + 2] = 20; }, missing, !iv},
        {"dump cut inside it", [&](Bytes& b) { b.resize(at + 10); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = this->template OpenChanged<Interface>(good, c.change);
        EXPECT_EQ(o->dumper.ReadJournalNumber(), c.want);
        EXPECT_EQ(o->dumper.ReadJournalNumber(), c.want) << "asked again";
        EXPECT_EQ(o->dumper.Failure().empty(), !c.unreadable) << o->dumper.Failure();
    }
}

// With references wanted, a line is written as 0x1E and the code of its entry in the
// text-reference table (the first 0x8001, the next new one 0x8003, ...), a line met again under
// its earlier code; the decoders give back the documents and lines of the stream written whole.
TYPED_TEST(Gen34Dumper, ReferencedLinesDecodeAsTheLinesWrittenWhole) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const detailtape::StreamCodes& codes =
        TypeParam::kGeneration == 4 ? detailtape::kGeneration4Codes : detailtape::kGeneration3Codes;
    Bytes streams[2];
    testsupport::DecodedEvents decoded[2];
    for (uint8_t references : {0, 1}) {
        typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
        int result = -1;
        const auto pages = this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1,
                                           result, 1, references);
        ASSERT_EQ(result, 0) << o.ej.LastError();
        streams[references] = testing::JoinPages(pages);
        EXPECT_EQ(o.ej.TextReferenceCount() > 0, references == 1);
        const std::string path = this->dir_.File("stream" + std::to_string(references));
        WriteBytes(path, streams[references]);
        ASSERT_EQ(detailtape::ReadDocumentStream(path, 1, codes, decoded[references]), 0);
    }
    EXPECT_EQ(decoded[1].events, decoded[0].events);
    EXPECT_GT(decoded[0].events.size(), 100u);
    // The codes in order of first use, and how often each line is named.
    const uint8_t head[] = {0x70, static_cast<uint8_t>(0x01 + (TypeParam::kGeneration == 4) * 0x40),
                            4, 3, 0x1E};
    const Bytes& s = streams[1];
    std::vector<uint16_t> firstUse;
    size_t named = 0;
    for (auto it = std::search(s.begin(), s.end(), std::begin(head), std::end(head)); it != s.end();
         it = std::search(it + 1, s.end(), std::begin(head), std::end(head))) {
        const uint16_t code = static_cast<uint16_t>(it[5] | it[6] << 8);
        ++named;
        if (std::find(firstUse.begin(), firstUse.end(), code) == firstUse.end())
            firstUse.push_back(code);
    }
    ASSERT_GE(firstUse.size(), 2u);
    for (size_t i = 0; i < firstUse.size(); ++i) EXPECT_EQ(firstUse[i], i * 2 | 0x8001) << i;
    EXPECT_GT(named, firstUse.size()) << "lines met again reuse their codes";
    EXPECT_LT(s.size(), streams[0].size());
    // The text-reference table closes the stream: FF FF, the entries, the u32 total.
    const size_t total = s[s.size() - 4] | s[s.size() - 3] << 8 | s[s.size() - 2] << 16;
    ASSERT_LT(total + 6, s.size());
    const size_t table = s.size() - 4 - total - 2;
    EXPECT_EQ(s[table], 0xFF);
    EXPECT_EQ(s[table + 1], 0xFF);
    EXPECT_EQ(s[table + 2] | s[table + 3] << 8, 0x8001);
}

// The tables' setters and their reset: generation IV leaves the tables and the flags alone while
// it keeps its state; generation III has no such state.
TYPED_TEST(Gen34Dumper, KeptStateLeavesTheReferenceTablesAlone) {
    using Interface = typename TypeParam::Traits::Interface;
    Interface ej;
    ej.SetTextReferencesWanted(true);
    ej.SetTextReferencesActive(true);
    uint16_t code = 0;
    ASSERT_EQ(ej.LookUpTextReference(7, code), 1);
    EXPECT_EQ(code, 0x8001);
    ASSERT_EQ(ej.LookUpTextReference(9, code), 1);
    EXPECT_EQ(code, 0x8003);
    ej.SetKeepState(true);
    ej.ResetTextReferences();
    ej.SetTextReferencesActive(false);
    const bool kept = TypeParam::kGeneration == 4;
    EXPECT_EQ(ej.TextReferenceCount(), kept ? 2u : 0u);
    // Reset leaves references inactive: a text then gets no code (nothing is written for it).
    ASSERT_EQ(ej.LookUpTextReference(9, code), 1);
    EXPECT_EQ(code, kept ? 0x8003 : 0);
    ej.SetTextReferencesWanted(false);
    EXPECT_EQ(ej.LookUpTextReference(9, code), kept ? 1 : 0);
    ej.SetKeepState(false);
    ej.ResetTextReferences();
    EXPECT_EQ(ej.TextReferenceCount(), 0u);
}

// The configuration state the section shows keeps the family's totals (IV's day totals 51..73).
TYPED_TEST(Gen34Dumper, TheConfigurationStateHoldsTheFamilysTotals) {
    using Interface = typename TypeParam::Traits::Interface;
    Interface ej;
    EJDecimal out;
    EXPECT_EQ(ej.ConfigurationState().totals.GetTotal(60, out), TypeParam::kGeneration == 4);
    EXPECT_TRUE(ej.ConfigurationState().totals.GetTotal(50, out));
}

// ---- The replayed working state and the record reader. ----

// The documents of an image's stream (after its header) with their records.
struct ImageDocument {
    uint16_t type = 0;
    uint32_t coo = 0;
    uint16_t day = 0;
    uint16_t crz = 0;
    uint32_t counter = 0;
    std::vector<std::pair<uint16_t, Bytes>> records;
    const Bytes* Record(uint16_t code) const {
        for (const auto& [c, body] : records)
            if (c == code) return &body;
        return nullptr;
    }
};
std::vector<ImageDocument> ImageDocuments(const Bytes& s, uint16_t endCode, uint16_t shift) {
    std::vector<ImageDocument> out;
    const auto u16 = [&](size_t p) { return static_cast<uint16_t>(s[p] | s[p + 1] << 8); };
    const auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | u16(p + 2) << 16); };
    for (size_t at = 108; at + 18 <= s.size();) {
        ImageDocument d;
        d.type = u16(at);
        d.coo = u32(at + 2);
        d.day = u16(at + 6);
        d.crz = u16(at + 12);
        d.counter = u32(at + 14);
        at += 18;
        while (at + 2 <= s.size() && u16(at) != endCode) {
            const size_t n = s[at + 2];
            d.records.emplace_back(static_cast<uint16_t>(u16(at) - shift),
                                   Bytes(s.begin() + static_cast<long>(at + 3),
                                         s.begin() + static_cast<long>(at + 3 + n)));
            at += 3 + n;
        }
        at += 8;
        out.push_back(std::move(d));
    }
    return out;
}
int64_t AmountAt(const Bytes& body, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | body[at + static_cast<size_t>(i)];
    return static_cast<int64_t>(v);
}
std::string TotalOf(const EJWorkingCopy& c, int id) {
    EJDecimal d;
    return c.totals.GetTotal(id, d) ? d.Value().ToDecimal() : "none";
}

// A range's first page replays the fiscal day before its first number: when the range ends on a
// reduction, the rebuilt day totals are the reduction's own figures (gross sale, grand total),
// wherever in the day the range starts and however small the pages (a document cut by a page and
// produced again must not count twice). From start, nothing before the first number is replayed.
TYPED_TEST(Gen34Dumper, TheReplayRebuildsTheDayBeforeTheFirstNumber) {
    std::string image;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin", &image));
    const uint16_t shift = TypeParam::kGeneration == 4 ? 0x4000 : 0;
    const auto docs = ImageDocuments(ReadBytes(image), TypeParam::kEndCode, shift);
    ASSERT_EQ(docs.size(), 16u);
    const auto figure = [&](uint32_t coo, size_t at) {
        return std::to_string(AmountAt(*docs[coo - 1].Record(0x0180), at));
    };
    const auto gross = [&](uint32_t coo) { return AmountAt(*docs[coo - 1].Record(0x0130), 8); };
    // Day 1: day start 1, coupons 2..7, reduction 8 (position 9); day 2: 9..16.
    const EJDayNumber day1 = docs[0].day;
    struct Case {
        uint32_t first, last;
        uint8_t fromStart;
        std::string gross, grand;    // totals 28 and 55 after the range
        uint32_t reductionPosition;  // counters 30 and 31: the reduction the replay starts at
        EJDayNumber day79D;
    } cases[] = {
        {5, 8, 0, figure(8, 2), figure(8, 10), 0, 0},
        {8, 8, 0, figure(8, 2), figure(8, 10), 0, 0},
        {12, 16, 0, figure(16, 2), figure(16, 10), 9, day1},
        {16, 16, 0, figure(16, 2), figure(16, 10), 9, day1},
        {3, 16, 0, figure(16, 2), figure(16, 10), 0, 0},
        {12, 16, 1, std::to_string(std::stoll(figure(16, 2)) - gross(10) - gross(11)), "", 0, 0},
    };
    const auto check = [&](auto& o, const Case& c, uint32_t limit) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " from start " +
                     std::to_string(c.fromStart) + " page " + std::to_string(limit));
        int result = -1;
        const auto pages =
            this->NumberPages(o.ej, this->Numbers(c.first, c.last, c.fromStart), result);
        ASSERT_EQ(result, 0) << o.ej.LastError();
        const Walked w = Walk(testing::JoinPages(pages), TypeParam::kEndCode);
        ASSERT_FALSE(w.coos.empty());
        EXPECT_EQ(w.coos.front(), c.first) << "the replay writes nothing";
        const EJWorkingCopy& s = o.dumper.State().Shadow();
        EXPECT_FALSE(o.dumper.State().ShadowOn()) << "the last page ends the range";
        EXPECT_EQ(TotalOf(s, 28), c.gross);
        // Every item is taxed "01T1800": the tax table's one entry holds the day's sales.
        uint8_t tax[EJWorkingState::kTaxEntry] = {};
        ASSERT_EQ(s.totaliserCodes.Read(1, tax, sizeof tax), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tax)), "Ta");
        EXPECT_EQ(tax[4] | tax[5] << 8, 1800);
        EXPECT_EQ(TotalOf(s, 1), c.gross);
        ASSERT_EQ(s.totaliserCodes.Read(2, tax, sizeof tax), 0);
        EXPECT_EQ(tax[0], 0) << "one tax code, one entry";
        if (!c.grand.empty()) {
            EXPECT_EQ(TotalOf(s, 55), c.grand);
        }
        EXPECT_EQ(s.counters.counters[25], c.last);
        EXPECT_EQ(s.counters.counters[1], docs[c.last - 1].crz);
        uint32_t ccf = 0;
        for (uint32_t n = 1; n <= c.last; ++n)
            if (docs[n - 1].type == 2) ccf = docs[n - 1].counter;
        EXPECT_EQ(s.counters.counters[18], ccf);
        EXPECT_EQ(s.counters.counters[30], c.reductionPosition);
        EXPECT_EQ(s.counters.counters[31], c.reductionPosition);
        EXPECT_EQ(s.day79D, c.day79D);
        EXPECT_EQ(TotalOf(o.dumper.State().Main(), 28), "0") << "the main copy is left alone";
        EXPECT_EQ(s.counters.counters[0x33], 0u) << "no read failed, none was tried again";
    };
    const std::string path = this->dir_.File("dump.bin");
    constexpr bool kIV = TypeParam::kGeneration == 4;
    for (const Case& c : cases) {
        {
            typename TestFixture::template Opened<typename TypeParam::Traits::Interface> o(path);
            check(o, c, TypeParam::Traits::Interface::kPageLimit);
        }
        {
            typename TestFixture::template Opened<SmallPageInterface<300, kIV>> o(path);
            check(o, c, 300);
        }
    }
}

// Ranges asked one after the other on one opening each start from the main copy: nothing of the
// one before carries over.
TYPED_TEST(Gen34Dumper, EachRangeStartsFromTheMainCopy) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
    const auto run = [&](uint32_t first, uint32_t last, uint8_t fromStart = 0) {
        int result = -1;
        this->NumberPages(o.ej, this->Numbers(first, last, fromStart), result);
        EXPECT_EQ(result, 0) << o.ej.LastError();
        const EJWorkingCopy& s = o.dumper.State().Shadow();
        return std::vector<std::string>{TotalOf(s, 1), TotalOf(s, 28), TotalOf(s, 55),
                                        std::to_string(s.counters.counters[30])};
    };
    const auto day1 = run(5, 8);
    const auto day2 = run(12, 16);
    // From start, without a day start in the range to clear the day's totals.
    const auto part = run(12, 16, 1);
    EXPECT_NE(day1, day2);
    EXPECT_NE(part, day2);
    EXPECT_EQ(run(5, 8), day1);
    EXPECT_EQ(run(12, 16, 1), part);
    EXPECT_EQ(run(12, 16, 1), part);
    EXPECT_EQ(run(12, 16), day2);
}

// The replay reads the documents before the range: one it cannot read makes the dump damaged,
// unless the range is asked from its start, when they are not read.
TYPED_TEST(Gen34Dumper, ADamagedDocumentBeforeTheRangeIsReported) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const auto u32 = [](const Bytes& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    const size_t table = 4224 + u32(good, 4224 + 20);
    const auto breakType = [&](uint32_t position) {
        return [=](Bytes& b) { b[4224 + u32(b, table + position * 4)] = 0x40; };
    };
    struct Case {
        uint32_t broken;  // a position whose type is unknown
        uint8_t fromStart;
        int result;
    } cases[] = {{3, 0, kEJJournalUnreadable}, {3, 1, 0}, {11, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.broken) + " from start " +
                     std::to_string(c.fromStart));
        auto o = this->template OpenChanged<Interface>(good, breakType(c.broken));
        int result = -1;
        this->NumberPages(o->ej, this->Numbers(5, 8, c.fromStart), result);
        EXPECT_EQ(result, c.result) << o->ej.LastError();
        if (result != 0) {
            EXPECT_NE(o->ej.LastError().find("position " + std::to_string(c.broken)),
                      std::string::npos)
                << o->ej.LastError();
        }
    }
}

// A dumper and its interface live longer than one opening of a dump: a range that failed on a
// damaged document, or one left after its first page, leaves nothing behind that a later opening
// reads. What follows the reopening (a follow-up asked before any first page, then a range of the
// second day, which does not read the damaged document) is answered as by a new dumper.
TYPED_TEST(Gen34Dumper, AReopenedDumpIsAnsweredAsByAFreshDumper) {
    constexpr bool kIV = TypeParam::kGeneration == 4;
    using Interface = SmallPageInterface<1000, kIV>;
    using Opened = typename TestFixture::template Opened<Interface>;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    // A day-1 coupon loses its end record.
    const Bytes damaged = WithoutEndRecord(ReadBytes(this->dir_.File("dump.bin")), 5);
    const std::string path = this->dir_.File("damaged.bin");
    WriteBytes(path, damaged);
    const EJDayNumber day2 = this->Day(6, 1, 2026);

    struct Outcome {
        std::vector<int> results;
        std::vector<std::string> errors;
        std::vector<uint32_t> reported;  // generation III: the range a date reply reports
        Bytes followUp;                  // the follow-up's page
        std::vector<Bytes> pages;
    };
    const auto note = [](Outcome& out, int result, const Interface& ej) {
        out.results.push_back(result);
        out.errors.push_back(ej.LastError());
    };
    // The two answers after an opening: a follow-up page before any first page, then the
    // second day's range whole.
    const auto after = [&](Opened& o, bool dates) {
        Outcome out;
        if (dates) {
            EJDateRangeRequestIII d;
            d.firstDay = this->Day(1, 1, 2000);
            d.lastDay = this->Day(1, 1, 2038);
            d.journal = 1;
            d.reportRange = 1;
            typename TypeParam::Reply reply;
            note(out, o.ej.QueryDateRange(d, reply), o.ej);
            if constexpr (!kIV) out.reported = {reply.first, reply.last};
            int result = -1;
            out.pages = this->DatePages(o.ej, day2, day2, 1, result, 1, 1);
            note(out, result, o.ej);
        } else {
            EJRangeRequestIII r = TestFixture::Numbers(12, 16);
            r.firstPage = 0;
            EJPageReply reply;
            note(out, o.ej.QueryRange(r, reply), o.ej);
            if (reply.page != nullptr) out.followUp.assign(reply.page, reply.page + reply.length);
            int result = -1;
            out.pages = this->NumberPages(o.ej, TestFixture::Numbers(12, 16), result);
            note(out, result, o.ej);
        }
        return out;
    };
    enum Before { kFailedDates, kFailedNumbers, kLeftAfterFirstPage };
    struct Case {
        const char* what;
        Before before;  // how the last range on the dumper ended
        bool dates;     // what is asked after the reopening
    } cases[] = {
        {"dates after failed dates", kFailedDates, true},
        {"numbers after failed dates", kFailedDates, false},
        {"dates after failed numbers", kFailedNumbers, true},
        {"numbers after failed numbers", kFailedNumbers, false},
        {"dates after a range left", kLeftAfterFirstPage, true},
        {"numbers after a range left", kLeftAfterFirstPage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome fresh = [&] {
            Opened o(path);
            return after(o, c.dates);
        }();
        ASSERT_EQ(fresh.results.back(), 0) << fresh.errors.back();
        ASSERT_FALSE(fresh.pages.empty());

        Opened o(path);
        int result = -1;
        if (c.before == kLeftAfterFirstPage) {
            EJRangeRequestIII r = TestFixture::Numbers(1, 9999);
            EJPageReply reply;
            ASSERT_EQ(o.ej.QueryRange(r, reply), 0);
            ASSERT_EQ(reply.status, 1);
        } else {
            const auto failed =
                c.before == kFailedDates
                    ? this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result,
                                      1, 1)
                    : this->NumberPages(o.ej, TestFixture::Numbers(1, 9999), result);
            // Pages came before the damaged document: the range failed in its middle.
            EXPECT_FALSE(failed.empty());
            ASSERT_EQ(result, kEJJournalUnreadable);
            EXPECT_NE(o.ej.LastError().find("position 5 ends before its end record"),
                      std::string::npos)
                << o.ej.LastError();
        }
        o.ej.Close();
        o.ej.OpenDump(path);
        ASSERT_EQ(o.ej.InitEngine(), 0);
        const Outcome reused = after(o, c.dates);
        EXPECT_EQ(reused.results, fresh.results);
        EXPECT_EQ(reused.errors, fresh.errors);
        EXPECT_EQ(reused.reported, fresh.reported);
        EXPECT_TRUE(reused.followUp == fresh.followUp);
        EXPECT_TRUE(reused.pages == fresh.pages)
            << reused.pages.size() << " pages, a new dumper's " << fresh.pages.size();
    }
}

// Totals keep their digits through the replay: additions beyond them are answered 0x901 and
// leave the total as it was.
TYPED_TEST(Gen34Dumper, ATotalThatWouldOverflowKeepsItsValue) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const Bytes total = {0x30, 0x01, 16, 0};
    constexpr int64_t kHalf = 500000000000000;  // two of them need 16 digits
    auto o = this->template OpenChanged<Interface>(
        ReadBytes(this->dir_.File("dump.bin")), [&](Bytes& b) {
            for (auto at = std::search(b.begin(), b.end(), total.begin(), total.end());
                 at != b.end(); at = std::search(at + 1, b.end(), total.begin(), total.end()))
                for (int i = 0; i < 8; ++i) at[4 + i] = static_cast<uint8_t>(kHalf >> (8 * i));
        });
    int result = -1;
    this->NumberPages(o->ej, this->Numbers(8, 8), result);
    ASSERT_EQ(result, 0) << o->ej.LastError();
    // Six coupons: the first adds, the other five overflow the 15-digit day total; the 19-digit
    // grand total holds them all.
    EXPECT_EQ(o->dumper.TotalOverflows(), 5u);
    EXPECT_EQ(TotalOf(o->dumper.State().Shadow(), 29), std::to_string(kHalf));
    EXPECT_EQ(TotalOf(o->dumper.State().Shadow(), 55), std::to_string(6 * kHalf));
}

// Where the replay starts for a walk from a position: the reduction before the fiscal day (the
// day pair of that reduction's day start kept as record 0x79D), or the journal start on the first
// day; a reduction above the limit is passed by its link; a detail-tape reading (type 11) within
// the limit is the start itself (counter 32), the walk going on to the reduction.
TYPED_TEST(Gen34Dumper, TheReplayStartsAtTheReductionBeforeTheDay) {
    using Interface = typename TypeParam::Traits::Interface;
    std::string image;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin", &image));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const uint16_t shift = TypeParam::kGeneration == 4 ? 0x4000 : 0;
    const auto docs = ImageDocuments(ReadBytes(image), TypeParam::kEndCode, shift);
    const EJDayNumber day1 = docs[0].day;
    const EJDayNumber day2 = docs[8].day;
    const auto u32 = [](const Bytes& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    const size_t table = 4224 + u32(good, 4224 + 20);
    const auto reading = [&](uint32_t position) {
        return [=](Bytes& b) { b[4224 + u32(b, table + position * 4)] = 11; };
    };
    // Without a reduction the pair stays as the identification left it (generation IV sets it).
    const EJDayNumber kLeft = TypeParam::kGeneration == 4 ? day1 : 0;
    // Positions: 2 day start, 3..8 coupons, 9 reduction; 10 day start, 11..16 coupons, 17 Z.
    struct Case {
        uint32_t from, limit, start;
        EJDayNumber day79D;
        std::function<void(Bytes&)> change;
        uint32_t counter32;
    } cases[] = {
        {12, 0, 9, day1, nullptr, 0},      {10, 0, 9, day1, nullptr, 0},
        {9, 0, 9, day1, nullptr, 0},       {17, 0, 17, day2, nullptr, 0},
        {17, 12, 9, day1, nullptr, 0},     {5, 0, 1, kLeft, nullptr, 0},
        {2, 0, 1, kLeft, nullptr, 0},      {14, 0, 12, day1, reading(12), 12},
        {14, 11, 9, day1, reading(12), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " limit " + std::to_string(c.limit));
        auto o = this->template OpenChanged<Interface>(
            good, c.change ? c.change : [](Bytes&) {});
        ASSERT_EQ(o->dumper.ReadJournalNumber(), 1);
        uint32_t start = 999;
        ASSERT_TRUE(o->dumper.FindReplayStart(1, start, c.limit, kEJJournalStartPosition, c.from));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(o->dumper.State().Working().day79D, c.day79D);
        EXPECT_EQ(o->dumper.State().GetCounter(32), c.counter32);
        EXPECT_EQ(o->dumper.JournalOpen(), c.start != kEJJournalStartPosition);
    }
}

// Generation IV's management reports and voucher cancellations start at the document before them
// of type 1, 2 or 8.
TYPED_TEST(Gen34Dumper, ADocumentStartsAtItsOpeningDocument) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const auto u32 = [&](size_t at) { return Le32At(good, at); };
    const size_t table = 4224 + u32(4224 + 20);
    const auto retype = [&](std::vector<uint32_t> positions, uint8_t type) {
        return [=](Bytes& b) {
            for (uint32_t p : positions) b[4224 + u32(table + p * 4)] = type;
        };
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        uint32_t pos, start;
    } cases[] = {
        {"a coupon", [](Bytes&) {}, 5, 5},
        {"a report after a coupon", retype({5}, 6), 5, 4},
        {"cancellations after the first coupon", retype({4, 5}, 9), 5, 3},
        {"back to the day start", retype({3, 4, 5}, 6), 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = this->template OpenChanged<Interface>(good, c.change);
        ASSERT_EQ(o->dumper.ReadJournalNumber(), 1);
        uint32_t start = 0;
        ASSERT_TRUE(o->dumper.FindDocumentStart(1, c.pos, start));
        EXPECT_EQ(start, c.start);
    }
}

// Every read of the journal is tried up to nine times, each try from the second raising the
// retry statistic (counter 0x33); the record reader ends a document with answer 8.
TYPED_TEST(Gen34Dumper, ReadsAreTriedUpToNineTimes) {
    using Interface = typename TypeParam::Traits::Interface;
    std::string image;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin", &image));
    typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
    ASSERT_EQ(o.dumper.ReadJournalNumber(), 1);
    int failing = 0;
    o.dumper.SetReadFault([&] { return failing > 0 && failing-- > 0; });
    const auto retries = [&] { return o.dumper.State().GetCounter(0x33); };
    struct Case {
        int failures;
        bool read;
        uint32_t raised;
    } cases[] = {{0, true, 0}, {1, true, 1}, {8, true, 8}, {9, false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        const uint32_t before = retries();
        failing = c.failures;
        uint16_t type = 77;
        uint8_t attribute = 0;
        bool end = false;
        EXPECT_EQ(o.dumper.LocateDocument(1, 3, type, attribute, end), c.read);
        EXPECT_EQ(type, c.read ? 2 : 77) << "a failed read leaves the type";
        EXPECT_EQ(retries() - before, c.raised);
        failing = 0;
    }
    // The first coupon's records through the reader: its lines, its total, its end record, then 8.
    uint16_t type = 0;
    uint8_t attribute = 0;
    bool end = false;
    ASSERT_TRUE(o.dumper.LocateDocument(1, 3, type, attribute, end));
    EJDayNumber day = 0;
    uint32_t link = 0;
    EXPECT_EQ(o.dumper.PositionDocument(type, day, link, 1), 2u);
    const uint16_t shift = TypeParam::kGeneration == 4 ? 0x4000 : 0;
    const auto docs = ImageDocuments(ReadBytes(image), TypeParam::kEndCode, shift);
    std::vector<uint16_t> codes;
    Bytes total;
    uint16_t code = 0;
    uint16_t length = 0;
    int answer = 0;
    for (int i = 0; i < 1000 && (answer = o.dumper.ReadRecordHeader(code, length, end)) == 0; ++i) {
        codes.push_back(code);
        failing = i % 3;  // reads on and off failing do not change what is read
        if (code == 0x0130) {
            total.resize(length);
            ASSERT_EQ(o.dumper.ReadRecordBody(total.data(), total.size()), 0);
        } else {
            ASSERT_EQ(o.dumper.SkipRecordBody(), 0);
        }
    }
    EXPECT_EQ(answer, 8);
    EXPECT_TRUE(end);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), kEJEndDataRecord);
    EXPECT_TRUE(total == *docs[1].Record(0x0130));

    // A whole journal read through bursts of failing reads (three in every fifty) is the same
    // stream.
    uint64_t reads = 0;
    uint32_t failed = 0;
    o.dumper.SetReadFault([&] {
        const bool fail = reads++ % 50 < 3;
        failed += fail;
        return fail;
    });
    const uint32_t before = o.dumper.State().Main().counters.counters[0x33];
    int result = -1;
    const auto pages =
        this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
    ASSERT_EQ(result, 0) << o.ej.LastError();
    Bytes want = ReadBytes(image);
    const Bytes tail = Tail(TypeParam::kGeneration, o.ej.ConfigurationState());
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_TRUE(testing::JoinPages(pages) == want);
    // Each failed read was tried again once.
    EXPECT_GT(failed, 10u);
    EXPECT_EQ(o.dumper.State().Shadow().counters.counters[0x33], before + failed);
    // Reads that never succeed: the dump cannot be read.
    o.dumper.SetReadFault([] { return true; });
    this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
    EXPECT_EQ(result, kEJJournalUnreadable);
}

// Stored texts are read only within the journal's count and the family's table; long texts
// (runs of closing lines) within their 512 bytes.
TYPED_TEST(Gen34Dumper, StoredTextsStayWithinTheirTables) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
    ASSERT_EQ(o.dumper.ReadJournalNumber(), 1);
    const Bytes dump = ReadBytes(this->dir_.File("dump.bin"));
    const uint32_t texts = static_cast<uint32_t>(dump[4224 + 24] | dump[4224 + 25] << 8);
    ASSERT_GT(texts, 1u);
    char text[61];
    size_t length = 0;
    bool end = false;
    struct Case {
        uint32_t number;
        bool read, end;
    } cases[] = {{0, true, false}, {texts - 1, true, false}, {texts, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(o.dumper.ReadStoredTextByNumber(static_cast<uint16_t>(c.number), text,
                                                  sizeof text, length, end),
                  c.read);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(length > 0, c.read);
    }
    char long_[512];
    const uint8_t first[3] = {0, 0, 0};
    ASSERT_EQ(o.dumper.ReadStoredTextByKey(first, long_, length), 1);
    // Lines, each its length and its text: the closing lines of a coupon.
    ASSERT_GT(length, 2u);
    EXPECT_EQ(std::string(long_ + 1, static_cast<size_t>(long_[0])).rfind("DINHEIRO", 0), 0u);
    const uint8_t beyond[3] = {0, 0, 1};
    EXPECT_EQ(o.dumper.ReadStoredTextByKey(beyond, long_, length), 0);

    typename TestFixture::template Opened<Interface> other(this->dir_.File("dump.bin"));
    ASSERT_EQ(other.dumper.ReadJournalNumber(), 1);
    EXPECT_FALSE(other.dumper.ReadStoredTextByNumber(
        static_cast<uint16_t>(TypeParam::Traits::kReferenceCapacity), text, sizeof text, length,
        end));
    EXPECT_NE(other.dumper.Failure().find("beyond the table"), std::string::npos);
}

// A new rebuild takes the printer's identity from the journal's identification: the two serial
// numbers, and on generation IV its 0x7AF record.
TYPED_TEST(Gen34Dumper, TheIdentificationComesFromTheJournal) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(std::string(kTwoDays) + " --journal 6 --serial TV55", "dump.bin"));
    typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
    ASSERT_EQ(o.dumper.ReadJournalNumber(), 6);
    const EJIdentificationBlock& id = o.dumper.State().Main().identification;
    EXPECT_EQ(id.productLine, "Tessora");
    EXPECT_EQ(id.identity[0], "TV55");
    EXPECT_FALSE(id.identity[1].empty());
    if (TypeParam::kGeneration == 4) {
        EXPECT_EQ(id.identity[2], "ECF-IF");
        EXPECT_EQ(std::string(id.field4.begin(), id.field4.end()), "0500");
        EXPECT_EQ(id.value, 6u);
    } else {
        EXPECT_EQ(id.identity[2], "");
    }
    EXPECT_EQ(o.dumper.State().GetCounter(0x33), 0u) << "no read was tried again";
    // The configuration section carries the identity read (a text under 20 characters without
    // its terminator), and the message lines and currency the configuration starts with.
    int result = -1;
    const Walked w = Walk(testing::JoinPages(this->DatePages(o.ej, this->Day(1, 1, 2000),
                                                             this->Day(1, 1, 2038), 6, result)),
                          TypeParam::kGeneration == 4 ? 0xFFFD : 0xFFFE);
    ASSERT_EQ(result, 0) << o.ej.LastError();
    ASSERT_TRUE(w.section);
    ASSERT_EQ(w.sectionRecords.count(0x79C), 1u);
    EXPECT_TRUE(w.sectionRecords.at(0x79C) == Bytes({'T', 'V', '5', '5'}));
    const std::string message("OBRIGADO PELA PREFERENCIA\0\0\0\0\0", 30);
    ASSERT_EQ(w.sectionRecords.count(0x75A), 1u);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), w.sectionRecords.at(0x75A).begin()));
    EXPECT_EQ(o.dumper.State().Main().configuration.field4,
              (std::array<uint8_t, 4>{'R', '$', 0, 0}));

    // An identification without 0x7AF: its walk ends at the document's end, which is no failure.
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const Bytes extra = {0xAF, 0x07};
    auto other = this->template OpenChanged<Interface>(good, [&](Bytes& b) {
        const auto at = std::search(b.begin() + 4224, b.end(), extra.begin(), extra.end());
        if (at != b.end()) at[0] = 0xAE;
    });
    ASSERT_EQ(other->dumper.ReadJournalNumber(), 6);
    EXPECT_EQ(other->dumper.State().Main().identification.identity[2], "");
    EXPECT_EQ(other->dumper.State().GetCounter(0x33), 0u) << "no read was tried again";
}

// The journal memory as the reader sees it: the first numbers of the two areas, the capacity and
// used bytes each lowered by the memory's reserved head when above it, the free share; and the
// reader placed at the journal's start and end.
TYPED_TEST(Gen34Dumper, TheJournalMemoryAsTheReaderSeesIt) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write(kTwoDays, "dump.bin"));
    const Bytes good = ReadBytes(this->dir_.File("dump.bin"));
    const auto u32 = [&](size_t at) { return Le32At(good, at); };
    const uint32_t used = u32(4224 + 36);
    const uint32_t documents = u32(4224 + 12);
    const uint32_t firstArea = u32(4224 + 16);
    constexpr uint32_t kHead = 0x4B000;
    const auto capacity = [](uint32_t c) {
        return [c](Bytes& b) {
            for (int i = 0; i < 4; ++i) b[4224 + 32 + i] = static_cast<uint8_t>(c >> (8 * i));
        };
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        uint32_t capacity, used, free;
    } cases[] = {
        {"twice the used bytes above the head", capacity(kHead + 2 * used), 2 * used, used, 5000},
        {"no capacity", capacity(0), 0, used, 0},
        {"the head alone: not lowered", capacity(kHead), kHead, used,
         EJFreeSpaceHundredths(used, kHead)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = this->template OpenChanged<Interface>(good, c.change);
        ASSERT_EQ(o->dumper.ReadJournalNumber(), 1);
        uint32_t cap = 1;
        uint32_t u = 1;
        o->dumper.GetReaderPositions(cap, u);
        EXPECT_EQ(cap, c.capacity);
        EXPECT_EQ(u, c.used);
        EXPECT_EQ(o->dumper.GetFreeSpace(), c.free);
    }
    typename TestFixture::template Opened<Interface> o(this->dir_.File("dump.bin"));
    uint32_t area1 = 0;
    uint32_t area2 = 0;
    o.dumper.FindFirstDocumentNumber(area1, area2);
    EXPECT_EQ(area1, 1u);
    // Positions 0 and 1 open the journal: position p holds number p - 1.
    EXPECT_EQ(area2, firstArea < documents ? firstArea - 1 : 0u);
    EXPECT_EQ(TypeParam::kGeneration == 4, firstArea < documents);
    uint32_t first = 0;
    uint32_t last = 0;
    o.dumper.FindDocumentNumberRange(first, last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1u, 16u));

    uint16_t code = 0;
    uint16_t length = 0;
    bool end = false;
    o.dumper.SeekJournalStart();
    ASSERT_EQ(o.dumper.ReadRecordHeader(code, length, end), 0);
    EXPECT_EQ(code, kEJIdentificationRecord);
    o.dumper.SeekJournalEnd();
    EXPECT_EQ(o.dumper.ReadRecordHeader(code, length, end), 8);
    EXPECT_TRUE(end);
}

// Documents built ahead on worker threads give the pages, results, texts and state of the
// sequential build: in batches of every size, on one worker and on three, with references off
// (fields written in runs) and on, at the family's page and at a small one (documents cut by full
// pages, resumed with their mark), for ranges that replay the day before them, and on a dump whose
// damaged document the workers leave to the page's thread.
TYPED_TEST(Gen34Dumper, DocumentsBuiltAheadGiveTheSequentialBuild) {
    using Interface = typename TypeParam::Traits::Interface;
    constexpr bool kIV = TypeParam::kGeneration == 4;
    ASSERT_TRUE(
        this->Write("--date 05012026 --days 5 --coupons 9 --items 3 --long-items 30", "dump.bin"));
    // A document in the middle loses its end record.
    WriteBytes(this->dir_.File("damaged.bin"),
               WithoutEndRecord(ReadBytes(this->dir_.File("dump.bin")), 30));

    struct Ahead {
        uint32_t documents;
        size_t workers;
    };
    int compared = 0;
    for (const char* file : {"dump.bin", "damaged.bin"}) {
        for (const int page : {0, 300}) {
            for (const uint8_t references : {0, 1}) {
                for (const bool numbers : {false, true}) {
                    const auto once = [&](uint32_t documents, size_t workers) {
                        return page == 0 ? this->template RunBuilt<Interface>(
                                               file, documents, workers, references, numbers)
                                         : this->template RunBuilt<SmallPageInterface<300, kIV>>(
                                               file, documents, workers, references, numbers);
                    };
                    const BuiltOutcome sequential = once(256, 0);
                    for (const Ahead a : {Ahead{1, 1}, Ahead{2, 3}, Ahead{5, 3}, Ahead{16, 1}}) {
                        SCOPED_TRACE(::testing::Message()
                                     << file << " page " << page << " references "
                                     << int{references} << (numbers ? " numbers" : " dates")
                                     << " batches of " << a.documents << " on " << a.workers);
                        const BuiltOutcome ahead = once(a.documents, a.workers);
                        // Seen between pages (the range's last page ends the building).
                        if (numbers && page != 0) {
                            EXPECT_TRUE(ahead.ahead);
                        }
                        EXPECT_EQ(ahead.result, sequential.result);
                        EXPECT_EQ(ahead.error, sequential.error);
                        ASSERT_EQ(ahead.pages.size(), sequential.pages.size());
                        for (size_t i = 0; i < ahead.pages.size(); ++i)
                            ASSERT_TRUE(ahead.pages[i] == sequential.pages[i]) << "page " << i;
                        EXPECT_TRUE(ahead.counters == sequential.counters);
                        EXPECT_EQ(ahead.between, sequential.between);
                        EXPECT_EQ(ahead.totals, sequential.totals);
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 64);
    // A range left after its first pages stops building ahead when the dump is closed.
    {
        typename TestFixture::template Opened<SmallPageInterface<300, kIV>> o(
            this->dir_.File("dump.bin"));
        o.dumper.SetBuildAhead(2, 3);
        EJRangeRequestIII r = TestFixture::Numbers(20, 9999);
        EJPageReply reply;
        ASSERT_EQ(o.ej.QueryRange(r, reply), 0);
        r.firstPage = 0;
        ASSERT_EQ(o.ej.QueryRange(r, reply), 0);
        ASSERT_EQ(reply.status, 1);
        EXPECT_TRUE(o.dumper.BuildingAhead());
        o.ej.Close();
        EXPECT_FALSE(o.dumper.BuildingAhead());
    }
    // The damaged document is reported, after the pages before it.
    const BuiltOutcome broken = this->template RunBuilt<Interface>("damaged.bin", 2, 3, 0, false);
    EXPECT_EQ(broken.result, kEJJournalUnreadable);
    EXPECT_NE(broken.error.find("position 30 ends before its end record"), std::string::npos)
        << broken.error;
}

// Pages of many sizes cut a range's documents at every place: inside a document, at the head of
// one that follows another in a run of documents built ahead and written at once, and (with
// references) at a line whose text is named for the first time. Each gives the pages of the
// sequential build and, between them, its state and the references given.
TYPED_TEST(Gen34Dumper, PagesOfEverySizeCutDocumentsBuiltAheadAsTheSequentialBuild) {
    constexpr bool kIV = TypeParam::kGeneration == 4;
    ASSERT_TRUE(this->Write("--date 05012026 --days 6 --coupons 12", "dump.bin"));
    const auto compare = [&](auto* pageTag) {
        using On = std::remove_pointer_t<decltype(pageTag)>;
        for (const uint8_t references : {0, 1}) {
            const BuiltOutcome sequential =
                this->template RunBuilt<On>("dump.bin", 256, 0, references, true);
            ASSERT_EQ(sequential.result, 0);
            for (const auto& [documents, workers] : {std::pair<uint32_t, size_t>{3, 2}, {8, 1}}) {
                SCOPED_TRACE(::testing::Message()
                             << "page of " << On::kPageLimit << ", batches of " << documents
                             << " on " << workers << ", references " << int{references});
                const BuiltOutcome ahead =
                    this->template RunBuilt<On>("dump.bin", documents, workers, references, true);
                EXPECT_TRUE(ahead.ahead);
                EXPECT_EQ(ahead.result, 0);
                EXPECT_TRUE(ahead.pages == sequential.pages);
                EXPECT_EQ(ahead.between, sequential.between);
                EXPECT_TRUE(ahead.counters == sequential.counters);
                EXPECT_EQ(ahead.totals, sequential.totals);
                // Every document came whole from a worker, none built again on the page.
                EXPECT_EQ(
                    ahead.builtWhole,
                    Walk(testing::JoinPages(sequential.pages), TypeParam::kEndCode).coos.size());
            }
        }
    };
    compare(static_cast<SmallPageInterface<300, kIV>*>(nullptr));
    compare(static_cast<SmallPageInterface<353, kIV>*>(nullptr));
    compare(static_cast<SmallPageInterface<419, kIV>*>(nullptr));
    compare(static_cast<SmallPageInterface<512, kIV>*>(nullptr));
    compare(static_cast<SmallPageInterface<777, kIV>*>(nullptr));
}

// The state takes what a run of documents built ahead adds as one sum a total where no
// partial sum can leave the total's digits. Amounts at the limit and beyond any, in several tax
// codes, make some runs overflow on the way: those are added one by one, each refused addition
// counted, and the totals are those of the sequential build.
TYPED_TEST(Gen34Dumper, AmountsAddedAheadAreThoseAddedOneByOne) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write("--date 05012026 --days 4 --coupons 10 --items 4", "dump.bin"));
    Bytes b = ReadBytes(this->dir_.File("dump.bin"));
    const auto each = [&](const Bytes& pattern, const std::function<void(int, uint8_t*)>& change) {
        int k = 0;
        for (auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
             at != b.end(); at = std::search(at + 1, b.end(), pattern.begin(), pattern.end()))
            change(k++, &*at + pattern.size());
        return k;
    };
    const auto put = [](uint8_t* at, int64_t amount) {
        for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(amount >> (8 * i));
    };
    constexpr int64_t kHalf = 500000000000000;  // two of them need 16 digits
    // Four days alike, each of ten coupons, the first of 40 items and the others of four. The
    // first day's coupon totals; on the last day, the first coupon's items in two of four tax
    // codes, and two amounts of its last coupon that no total holds, whose magnitudes would wrap a
    // 64-bit sum. Each makes a different check leave runs to be added one by one. (A day start
    // clears the tax totals: the last day's show.)
    const Bytes total = {0x30, 0x01, 16, 0};
    const Bytes item = {0x01, 0x01, 80, 0};  // its tax code at 63, its amount at 70
    const int totals = each(total, [](int, uint8_t*) {});
    const int items = each(item, [](int, uint8_t*) {});
    ASSERT_EQ(totals, 40);
    ASSERT_EQ(items, 4 * 76);
    each(total, [&](int k, uint8_t* body) {
        put(body, k < 10 ? kHalf : 100);
        put(body + 8, k < 10 ? kHalf : 100);
    });
    const char* const codes[] = {"01T1800", "02T0700", "F1\0\0\0\0\0", "03S0500"};
    each(item, [&](int k, uint8_t* body) {
        std::copy(codes[k % 4], codes[k % 4] + 7, body + 63);
        put(body + 70, k >= 3 * 76 && k < 3 * 76 + 40 && k % 2 == 0 ? kHalf
                       : k >= items - 2                             ? INT64_MIN
                                                                    : 1234 + k);
    });
    WriteBytes(this->dir_.File("near.bin"), b);
    for (const bool numbers : {false, true}) {
        const BuiltOutcome sequential =
            this->template RunBuilt<Interface>("near.bin", 256, 0, 0, numbers);
        ASSERT_EQ(sequential.result, 0) << sequential.error;
        // (A number range replays from the second day; the tax totals count no refusals.)
        if (!numbers) {
            EXPECT_GT(sequential.overflows, 0u);
        }
        for (const auto& [documents, workers] :
             {std::pair<uint32_t, size_t>{3, 2}, {5, 3}, {16, 1}}) {
            SCOPED_TRACE(::testing::Message() << (numbers ? "numbers" : "dates") << ", batches of "
                                              << documents << " on " << workers);
            const BuiltOutcome ahead =
                this->template RunBuilt<Interface>("near.bin", documents, workers, 0, numbers);
            EXPECT_EQ(ahead.result, 0);
            EXPECT_TRUE(ahead.pages == sequential.pages);
            EXPECT_EQ(ahead.between, sequential.between);
            EXPECT_EQ(ahead.totals, sequential.totals);
            EXPECT_EQ(ahead.overflows, sequential.overflows);
        }
    }
}

// Each kind of document sets its own counter (a coupon 18, a non-fiscal voucher 19, a management
// report 20, a card voucher 21) to its document counter, and a cancellation adds to total 30, a
// non-fiscal item to 31, as the day start left them; built ahead or one by one alike.
TYPED_TEST(Gen34Dumper, EachDocumentKindAndRecordKeepsItsOwnCounterAndTotal) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write("--date 05012026 --days 2 --coupons 8 --items 3", "dump.bin"));
    Bytes b = ReadBytes(this->dir_.File("dump.bin"));
    constexpr size_t kStorage = 4224;
    const auto u32 = [&](size_t at) { return Le32At(b, at); };
    const auto put = [](uint8_t* at, int64_t amount) {
        for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(amount >> (8 * i));
    };
    const uint32_t documents = u32(kStorage + 12);
    const size_t table = kStorage + u32(kStorage + 20);
    // The emulator's coupons carry document counters 1, 2, ... in their order: the kth (from 0)
    // becomes a voucher, a report or a card voucher by k % 4 (1, 2, 3), every even one's total
    // a cancellation of 1000 + k, and the first item of each card voucher a non-fiscal item of
    // 500 + k. The second day holds coupons 8..15.
    int k = 0;
    for (uint32_t position = 0; position + 1 < documents; ++position) {
        const size_t start = kStorage + u32(table + position * 4);
        const size_t end = kStorage + u32(table + (position + 1) * 4);
        if ((b[start] | b[start + 1] << 8) != 2) continue;
        const uint16_t kinds[] = {2, 5, 6, 7};
        b[start] = static_cast<uint8_t>(kinds[k % 4]);
        bool firstItem = true;
        for (size_t at = start + 4; at + 4 <= end; at += 4 + (b[at + 2] | b[at + 3] << 8)) {
            const int code = b[at] | b[at + 1] << 8;
            if (code == 0x0130 && k % 2 == 0) {
                b[at] = 0x40;
                put(&b[at + 4 + 4], 1000 + k);
            } else if (code == 0x0101 && k % 4 == 3 && firstItem) {
                b[at] = 0x50;
                put(&b[at + 4 + 16], 500 + k);
                firstItem = false;
            }
        }
        ++k;
    }
    ASSERT_EQ(k, 16);
    WriteBytes(this->dir_.File("kinds.bin"), b);
    for (const auto& [documents, workers] : {std::pair<uint32_t, size_t>{256, 0}, {3, 2}}) {
        SCOPED_TRACE(::testing::Message() << "batches of " << documents << " on " << workers);
        typename TestFixture::template Opened<Interface> o(this->dir_.File("kinds.bin"));
        o.dumper.SetBuildAhead(documents, workers);
        int result = -1;
        this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result);
        ASSERT_EQ(result, 0);
        const EJWorkingCopy& replayed = o.dumper.State().Shadow();
        // The last of each kind: coupon 12, voucher 13, report 14, card voucher 15.
        EXPECT_EQ(replayed.counters.counters[18], 13u);
        EXPECT_EQ(replayed.counters.counters[19], 14u);
        EXPECT_EQ(replayed.counters.counters[20], 15u);
        EXPECT_EQ(replayed.counters.counters[21], 16u);
        EXPECT_EQ(TotalOf(replayed, 30), std::to_string(1008 + 1010 + 1012 + 1014));
        EXPECT_EQ(TotalOf(replayed, 31), std::to_string(511 + 515));
    }
}

// Documents that fail on a worker after many of their fields went into the batch (past the
// worker's stage, which then holds the next ones) leave nothing of themselves behind: the range
// gives what the sequential build gives, the batches after them built as if they were never
// begun.
TYPED_TEST(Gen34Dumper, DocumentsThatFailLateOnAWorkerLeaveTheirBatchAsBefore) {
    ASSERT_TRUE(this->Write("--date 05012026 --days 4 --coupons 9 --items 30", "dump.bin"));
    WriteBytes(this->dir_.File("late.bin"),
               WithLastStoredLinesUnknown(ReadBytes(this->dir_.File("dump.bin")), 20));
    for (const uint8_t references : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "references " << int{references});
        using Interface = typename TypeParam::Traits::Interface;
        const BuiltOutcome sequential =
            this->template RunBuilt<Interface>("late.bin", 256, 0, references, false);
        const BuiltOutcome ahead =
            this->template RunBuilt<Interface>("late.bin", 5, 3, references, false);
        EXPECT_EQ(sequential.result, kEJJournalUnreadable);
        EXPECT_NE(sequential.error.find("stored text 65535"), std::string::npos)
            << sequential.error;
        EXPECT_EQ(ahead.result, sequential.result);
        EXPECT_EQ(ahead.error, sequential.error);
        EXPECT_TRUE(ahead.pages == sequential.pages);
        EXPECT_TRUE(ahead.counters == sequential.counters);
    }
}

// A line whose text starts with a control byte is written whole even where references are wanted
// (the end table could not tell its entry from the table's total), built ahead as sequentially.
TYPED_TEST(Gen34Dumper, LinesStartingWithAControlByteAreWrittenWholeWithReferences) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write("--date 05012026 --days 6 --coupons 12 --items 6", "dump.bin"));
    WriteBytes(this->dir_.File("control.bin"),
               WithControlByteTexts(ReadBytes(this->dir_.File("dump.bin"))));
    const BuiltOutcome sequential =
        this->template RunBuilt<Interface>("control.bin", 256, 0, 1, true);
    ASSERT_EQ(sequential.result, 0) << sequential.error;
    const Bytes stream = testing::JoinPages(sequential.pages);
    const uint8_t line[] = {0x70,
                            static_cast<uint8_t>(0x01 + (TypeParam::kGeneration == 4) * 0x40)};
    size_t whole = 0;
    size_t references = 0;
    for (auto it = std::search(stream.begin(), stream.end(), std::begin(line), std::end(line));
         it != stream.end() && stream.end() - it >= 5;
         it = std::search(it + 1, stream.end(), std::begin(line), std::end(line))) {
        if (it[2] == it[3] + 1 && it[3] > 0 && it[4] == 0x0B) ++whole;
        if (it[2] == 4 && it[3] == 3 && it[4] == 0x1E) ++references;
    }
    EXPECT_GT(whole, 10u);
    EXPECT_GT(references, 10u);
    for (const auto& [documents, workers] : {std::pair<uint32_t, size_t>{3, 2}, {8, 1}}) {
        SCOPED_TRACE(::testing::Message() << "batches of " << documents << " on " << workers);
        const BuiltOutcome ahead =
            this->template RunBuilt<Interface>("control.bin", documents, workers, 1, true);
        EXPECT_TRUE(ahead.ahead);
        EXPECT_EQ(ahead.result, 0);
        EXPECT_TRUE(ahead.pages == sequential.pages);
        EXPECT_EQ(ahead.between, sequential.between);
    }
}

// One dumper serves dump after dump, its workers' memory kept from range to range: each range,
// on a dump closed and opened again or on another dump at the same path, gives the pages and
// state of a dumper new to it (the workers read the dump open now, never the last one).
TYPED_TEST(Gen34Dumper, ADumperServesEachNewDumpAsANewDumperWould) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write("--date 05012026 --days 4 --coupons 9 --long-items 20", "a.bin"));
    ASSERT_TRUE(this->Write(
        "--date 01022026 --days 3 --coupons 12 --items 5 --serial TV0000000000000099", "b.bin"));
    const std::string path = this->dir_.File("dump.bin");
    struct Outcome {
        std::vector<Bytes> pages;
        int result = -1;
        std::vector<uint64_t> counters;
    };
    const auto serve = [&](typename TestFixture::template Opened<Interface>& o,
                           uint8_t references) {
        Outcome out;
        out.pages = this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1,
                                    out.result, 1, references);
        for (const auto c : o.dumper.State().Working().counters.counters) out.counters.push_back(c);
        return out;
    };
    std::filesystem::copy_file(this->dir_.File("a.bin"), path);
    typename TestFixture::template Opened<Interface> kept(path);
    kept.dumper.SetBuildAhead(3, 3);
    for (const char* name : {"a.bin", "b.bin", "b.bin", "a.bin"}) {
        for (const uint8_t references : {0, 1}) {
            SCOPED_TRACE(std::string(name) + " references " + std::to_string(references));
            kept.ej.Close();
            std::filesystem::copy_file(this->dir_.File(name), path,
                                       std::filesystem::copy_options::overwrite_existing);
            kept.ej.OpenDump(path);
            ASSERT_EQ(kept.ej.InitEngine(), 0);
            const Outcome again = serve(kept, references);
            typename TestFixture::template Opened<Interface> fresh(path);
            fresh.dumper.SetBuildAhead(3, 3);
            const Outcome first = serve(fresh, references);
            ASSERT_EQ(again.result, 0);
            EXPECT_EQ(first.result, 0);
            ASSERT_EQ(again.pages.size(), first.pages.size());
            for (size_t i = 0; i < again.pages.size(); ++i)
                ASSERT_TRUE(again.pages[i] == first.pages[i]) << "page " << i;
            EXPECT_TRUE(again.counters == first.counters);
        }
    }
}

// The batches a range builds in are kept for the next: range after range, no more are made than
// one range has at once (those built ahead, the page's and the one it gives back), 1 MiB each.
TYPED_TEST(Gen34Dumper, RangeAfterRangeMakesNoMoreBatchesThanOneHasAtOnce) {
    using Interface = typename TypeParam::Traits::Interface;
    ASSERT_TRUE(this->Write("--date 05012026 --days 3 --coupons 12 --long-items 4", "a.bin"));
    typename TestFixture::template Opened<Interface> o(this->dir_.File("a.bin"));
    constexpr size_t kWorkers = 3;
    o.dumper.SetBuildAhead(2, kWorkers);
    for (int range = 0; range < 30; ++range) {
        int result = -1;
        this->DatePages(o.ej, this->Day(1, 1, 2000), this->Day(1, 1, 2038), 1, result, 1,
                        static_cast<uint8_t>(range % 2));
        ASSERT_EQ(result, 0) << "range " << range;
    }
    o.ej.Close();
    ASSERT_GT(o.dumper.BuiltWholeAhead(), 0u);
    // At most 2 x 3 + 1 ahead and two more; fewer workers on a smaller machine.
    EXPECT_LE(o.dumper.BatchesMade(), 2 * kWorkers + 1 + 2);
}

// The emulator's --size-mib sizes the dump itself (not the longer stream it keeps its texts of
// once): days are added until the dump reaches the size, and no more than a day past it.
TYPED_TEST(Gen34Dumper, TheWritersSizeIsTheDumpsSize) {
    const auto size = [&](const std::string& args) {
        EXPECT_TRUE(this->Write("--coupons 20 " + args, "sized.bin"));
        return std::filesystem::file_size(this->dir_.File("sized.bin"));
    };
    const uintmax_t day = size("--days 2") - size("--days 1");
    const uintmax_t sized = size("--size-mib 1");
    EXPECT_GE(sized, uintmax_t{1} << 20);
    EXPECT_LT(sized, (uintmax_t{1} << 20) + day);
}

// The emulator's dump of two days from COO 999,995 (day 1 999,995 .. 999,999 and 1 .. 3; day 2
// 4 .. 11), open on the generation's interface.
template <class Interface, class Dumper>
struct AcrossTheCoosStart {
    explicit AcrossTheCoosStart(int generation) {
        const std::string path = dir.File("dump.bin");
        opened = std::system(("'" + EmulatorPath() + "' journal-dump --generation " +
                              std::to_string(generation) + " --out '" + path +
                              "' --days 2 --first-number 999995 > /dev/null")
                                 .c_str()) == 0;
        ej->AttachDumper(&dumper);
        ej->OpenDump(path);
        opened = opened && ej->InitEngine() == 0;
    }

    struct Case {
        uint32_t first, last;
        int result;
        std::vector<uint32_t> coos;
        EJDayNumber reference = 0;  // generation III: numbers within a cycle, resolved by it
    };
    // Each number range gives its answer and the COOs of its documents.
    void ExpectRanges(const std::vector<Case>& cases, uint16_t endCode) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
            EJRangeRequestIII r;
            r.first = c.first;
            r.last = c.last;
            r.journal = 1;
            r.keyKind = kKeyNumbers;
            r.newPage = 1;
            r.firstPage = 1;
            r.numberCycleMode = c.reference != 0 ? 1 : 0;
            r.referenceDay = c.reference;
            std::vector<Bytes> pages;
            int result = 0;
            for (int i = 0; i < 1000 && result == 0; ++i) {
                EJPageReply p;
                result = ej->QueryRange(r, p);
                if (result != 0) break;
                pages.emplace_back(p.page, p.page + p.length);
                if (p.status == 0) break;
                r.firstPage = 0;
            }
            ASSERT_EQ(result, c.result) << ej->LastError();
            if (result == 0) {
                EXPECT_EQ(Walk(testing::JoinPages(pages), endCode).coos, c.coos);
            }
        }
    }

    testsupport::TempDir dir{"tavro_gen34"};
    std::unique_ptr<Interface> ej = std::make_unique<Interface>();
    Dumper dumper{*ej};
    bool opened = false;
};

// Generation III numbers its documents on across the cycles of the six-digit COO: numbers given
// within a cycle are resolved against the reference day.
TEST(Gen34DumperIII, ACooRangeAcrossTheCycleResolves) {
    if (EmulatorPath().empty()) GTEST_SKIP() << "tavro-emulator was not built";
    AcrossTheCoosStart<EJInterface_III, EJDocumentDumper_III> journal(3);
    ASSERT_TRUE(journal.opened);
    EJDayNumber day1 = 0;
    EJToDayNumber(day1, 5, 1, 2026);
    journal.ExpectRanges(
        {
            {999997, 999999, 0, {999997, 999998, 999999}, day1},
            {1, 3, 0, {1, 2, 3}, day1},
            {2, 5, 0, {2, 3, 4, 5}, day1},
            {1, 3, 0x703, {}, static_cast<EJDayNumber>(day1 + 5)},  // no cycle dated so late
        },
        0xFFFE);
}

// Generation IV keeps the numbers as printed, 999,999 followed by 1: a range reads on across the
// new start, its numbers as the printer gave them; a whole journal by dates holds every document.
TEST(Gen34DumperIV, ACooRangeReadsOnAcrossTheCoosNewStart) {
    if (EmulatorPath().empty()) GTEST_SKIP() << "tavro-emulator was not built";
    AcrossTheCoosStart<EJInterface_IV, EJDocumentDumper_IV> journal(4);
    ASSERT_TRUE(journal.opened);
    uint32_t first = 0, last = 0;
    journal.dumper.GetDocumentNumberRange(first, last);
    EXPECT_EQ(first, 999995u);
    EXPECT_EQ(last, 1000011u) << "the last number one cycle on";
    journal.ExpectRanges(
        {
            {999997, 3, 0, {999997, 999998, 999999, 1, 2, 3}},
            {999997, 999999, 0, {999997, 999998, 999999}},
            {1, 3, 0, {1, 2, 3}},
            {2, 5, 0, {2, 3, 4, 5}},
            {999990, 999996, 0, {999995, 999996}},  // raised to the journal's first
            {10, 900000, 0x703, {}},                // from the end back to before the start
            {5, 2, 0x703, {}},
            {100, 200, 0x703, {}},  // between the last and the first: none of its documents
        },
        0xFFFD);
    EJDayNumber from = 0, to = 0;
    EJToDayNumber(from, 1, 1, 2000);
    EJToDayNumber(to, 1, 1, 2038);
    EJDateRangeRequestIV d;
    d.firstDay = from;
    d.lastDay = to;
    d.journal = 1;
    d.producePage = d.firstPage = d.reportRange = 1;
    std::vector<Bytes> pages;
    for (int i = 0; i < 1000; ++i) {
        EJPageReply p;
        ASSERT_EQ(journal.ej->QueryDateRange(d, p), 0) << journal.ej->LastError();
        pages.emplace_back(p.page, p.page + p.length);
        if (p.status == 0) break;
        d.firstPage = 0;
    }
    const std::vector<uint32_t> coos = Walk(testing::JoinPages(pages), 0xFFFD).coos;
    ASSERT_EQ(coos.size(), 16u);
    EXPECT_EQ(coos.front(), 999995u);
    EXPECT_EQ(coos.back(), 11u);
}

// Generation IV refuses a follow-up after a last page.
TEST(Gen34DumperIV, AFollowUpAfterTheLastPageIsRefused) {
    const std::string emulator = EmulatorPath();
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    testsupport::TempDir dir("tavro_gen34");
    const std::string path = dir.File("dump.bin");
    ASSERT_EQ(std::system(("'" + emulator + "' journal-dump --generation 4 --out '" + path +
                           "' --days 1 > /dev/null")
                              .c_str()),
              0);
    auto ej = std::make_unique<EJInterface_IV>();
    EJDocumentDumper_IV dumper(*ej);
    ej->AttachDumper(&dumper);
    ej->OpenDump(path);
    ASSERT_EQ(ej->InitEngine(), 0);
    EJRangeRequestIII r;
    r.first = 2;
    r.last = 3;
    r.journal = 1;
    r.keyKind = kKeyNumbers;
    r.newPage = 1;
    r.firstPage = 1;
    EJPageReply p;
    ASSERT_EQ(ej->QueryRange(r, p), 0);
    ASSERT_EQ(p.status, 0);
    r.firstPage = 0;
    EXPECT_EQ(ej->QueryRange(r, p), 0x80A);
}

}  // namespace
}  // namespace journal
