#include "journal/ej_interface_12.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "dump_builder.h"
#include "journal/ej_record_store.h"
#include "platform/clock.h"
#include "stream_parser.h"
#include "support/temp_dir.h"

namespace journal {
namespace {

using testing::DumpBuilder;
using testing::ParsedStream;
using testsupport::TempDir;

constexpr uint16_t kDay1 = 9500;  // 04/01/2026 and the following days

struct Pages {
    int result = 0;
    std::vector<std::vector<uint8_t>> pages;
};

// Runs a number range to its last page, as the journal-dump download does.
Pages RunRange(EJInterface_12& ej, EJRangeRequest request, int limit = 100000) {
    Pages out;
    for (int i = 0; i < limit; ++i) {
        EJPageReply reply;
        out.result = ej.QueryRange(request, reply);
        if (out.result != 0) return out;
        EXPECT_LE(reply.length, EJInterface_12::kPageLimit);
        out.pages.emplace_back(reply.page, reply.page + reply.length);
        if (reply.status == 0) return out;
        request.firstPage = 0;
    }
    ADD_FAILURE() << "no last page";
    return out;
}

Pages RunDates(EJInterface_12& ej, EJDateRangeRequest request, uint32_t* first = nullptr,
               uint32_t* last = nullptr) {
    Pages out;
    for (int i = 0; i < 100000; ++i) {
        EJRangeReply reply;
        out.result = ej.QueryDateRange(request, reply);
        if (out.result != 0) return out;
        if (i == 0 && first) *first = reply.first;
        if (i == 0 && last) *last = reply.last;
        out.pages.emplace_back(reply.page, reply.page + reply.length);
        if (reply.status == 0) return out;
        request.firstPage = 0;
    }
    ADD_FAILURE() << "no last page";
    return out;
}

class Journal12 : public ::testing::Test {
protected:
    void SetUp() override { clock_.now = platform::LocalTime{2026, 6, 1, 12, 0, 0, 0, 1}; }

    // Three days: numbers 1..7 (day 1), 8..14 (day 2), 15..21 (day 3); 5 coupons a day.
    DumpBuilder ThreeDays(int items = 2) {
        DumpBuilder b;
        b.Identification(kDay1, 7 * 3600);
        uint32_t next = 1;
        uint32_t previousReduction = 0;
        for (int d = 0; d < 3; ++d) {
            next = b.Day(next, static_cast<uint16_t>(kDay1 + d), 5, items,
                         static_cast<uint16_t>(d + 1), previousReduction);
            previousReduction = next - 1;
        }
        return b;
    }

    std::unique_ptr<EJInterface_12> Open(const std::vector<uint8_t>& bytes,
                                         uint32_t generation = 2) {
        const std::string path = dir_.File("dump.bin");
        EXPECT_TRUE(DumpBuilder::Save(path, bytes));
        auto ej = std::make_unique<EJInterface_12>();
        if (generation == 1)
            ej->OpenGen1Dump(path);
        else
            ej->OpenGen2Dump(path);
        ej->SelectGeneration(generation);
        return ej;
    }

    static EJRangeRequest Coo(uint32_t first, uint32_t last, uint8_t journal = 1) {
        EJRangeRequest r;
        r.first = first;
        r.last = last;
        r.journal = journal;
        r.keyKind = kKeyNumbers;
        r.newPage = 1;
        r.firstPage = 1;
        return r;
    }

    static EJDateRangeRequest Dates(EJDayNumber first, EJDayNumber last, uint8_t journal = 1) {
        EJDateRangeRequest d;
        d.firstDay = first;
        d.lastDay = last;
        d.journal = journal;
        d.producePage = 1;
        d.firstPage = 1;
        return d;
    }

    // The stream of the documents first..last, read from the first itself.
    ParsedStream ReadFromStart(const std::vector<uint8_t>& dump, uint32_t first, uint32_t last) {
        auto ej = Open(dump);
        EJRangeRequest r = Coo(first, last);
        r.fromStart = 1;
        const Pages p = RunRange(*ej, r);
        EXPECT_EQ(p.result, 0) << ej->LastError();
        return testing::ParseStream(testing::JoinPages(p.pages));
    }

    static std::vector<uint32_t> Numbers(const ParsedStream& s) {
        std::vector<uint32_t> v;
        for (const auto& d : s.documents) v.push_back(d.number);
        return v;
    }

    TempDir dir_;
    platform::FakeClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(Journal12, RecordKeysAndCompactNumbers) {
    EXPECT_EQ(EJRecordKey(1, 5), 0x800005u);
    EXPECT_EQ(EJRecordKey(1, 0x012345), 0x812345u);
    EXPECT_EQ(EJRecordKey(0, 5), 0x000005u);
    struct Case {
        uint32_t v;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {5, {0x45}},           {100, {0x80, 0x64}},          {70000, {0xC1, 0x11, 0x70}},
        {16383, {0xBF, 0xFF}}, {999999, {0xCF, 0x42, 0x3F}}, {1000000, {0xF0, 0x0F, 0x42, 0x40}}};
    for (const Case& c : cases) {
        uint8_t out[4];
        const size_t n = EJInterface_12::CompactNumber(c.v, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.v;
    }
}

TEST_F(Journal12, LineRecordsArePlacedOnABlankLine) {
    EJInterface_12 ej;
    // 0x7D1: two NC fields, columns 2 and 10.
    std::vector<uint8_t> body(64, 0);
    body[0] = 2;
    body[1] = 0x1C;
    body[2] = 0xF8;
    body[3] = 0xED;
    body[4] = 0x00;  // 712
    body[32] = 10;
    body[33] = 0xED;
    body[34] = 0x00;  // 12
    std::string line;
    int breaks = -1;
    ASSERT_TRUE(ej.ComposeLineRecord(0x7D1, body.data(), body.size(), line, breaks));
    EXPECT_EQ(line, "  712     12");
    EXPECT_EQ(breaks, 0);

    // 0x7C9: TC at column 5 with a line break: five blanks, then the bytes less one.
    std::vector<uint8_t> text(62, 0);
    text[0] = 5;
    const uint8_t t[] = {'A', 'B', 0x0D, 'C', 'D'};
    std::memcpy(text.data() + 1, t, sizeof t);
    ASSERT_TRUE(ej.ComposeLineRecord(0x7C9, text.data(), text.size(), line, breaks));
    EXPECT_EQ(line, std::string("     AB\rC"));
    EXPECT_EQ(breaks, 1);

    // A 0x1E reference hides the two bytes after it from the break count.
    const uint8_t ref[] = {'X', 0x1E, 0x0D, 0x0D, 'Y'};
    std::memset(text.data(), 0, text.size());
    std::memcpy(text.data() + 1, ref, sizeof ref);
    ASSERT_TRUE(ej.ComposeLineRecord(0x7C9, text.data(), text.size(), line, breaks));
    EXPECT_EQ(breaks, 0);

    EXPECT_FALSE(ej.ComposeLineRecord(0x7C9, text.data(), 10, line, breaks));  // body too short
    EXPECT_FALSE(ej.ComposeLineRecord(0x700, text.data(), text.size(), line, breaks));
    EXPECT_FALSE(
        ej.ComposeLineRecord(0x7D9, text.data(), text.size(), line, breaks));  // a gap of the table
}

TEST_F(Journal12, JournalNumberAndDocumentRange) {
    for (uint32_t generation : {1u, 2u}) {
        DumpBuilder b = ThreeDays();
        auto ej = Open(generation == 1 ? [&] {
            DumpBuilder g1(1);
            g1.Identification(kDay1, 0);
            g1.Day(1, kDay1, 5, 2, 1, 0);
            return g1.Build();
        }() : b.Build(), generation);
        EXPECT_EQ(ej->ReadJournalNumber(), 1) << ej->LastError();
        uint32_t first = 0, last = 0, companion = 0;
        ej->GetDocumentNumberRange(first, last, 1);
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(last, generation == 1 ? 7u : 21u);
        ej->GetLastDocumentNumber(companion, last);
        EXPECT_EQ(last, generation == 1 ? 7u : 21u);
    }
}

TEST_F(Journal12, CooRangeStartsAtTheDayThatHoldsTheFirstNumber) {
    auto ej = Open(ThreeDays().Build());
    const Pages p = RunRange(*ej, Coo(10, 12));
    ASSERT_EQ(p.result, 0) << ej->LastError();
    ASSERT_GE(p.pages.size(), 2u);
    // The first page holds the key and the journal opening only.
    const ParsedStream firstPage = testing::ParseStream(p.pages[0]);
    ASSERT_TRUE(firstPage.ok) << firstPage.error;
    EXPECT_EQ(firstPage.key, "MFD001COO000010000012");
    ASSERT_EQ(firstPage.documents.size(), 2u);
    EXPECT_EQ(firstPage.documents[0].type, 12);
    EXPECT_EQ(firstPage.documents[0].endCode, 0x49D);
    EXPECT_EQ(firstPage.documents[1].type, 13);

    const ParsedStream all = testing::ParseStream(testing::JoinPages(p.pages));
    ASSERT_TRUE(all.ok) << all.error;
    const std::vector<uint32_t> want = {0, 0, 8, 9, 10, 11, 12};
    EXPECT_EQ(Numbers(all), want);
    EXPECT_EQ(all.documents[2].type, 8);
    EXPECT_EQ(all.documents[2].endCode, 0x498);
    EXPECT_EQ(all.documents[3].endCode, 0x492);
    EXPECT_EQ(all.documents[3].lines.front(), "CUPOM FISCAL");
}

TEST_F(Journal12, FromStartBeginsAtTheNumberItselfAndFillsPages) {
    auto ej = Open(ThreeDays().Build());
    EJRangeRequest r = Coo(10, 100);
    r.fromStart = 1;
    const Pages p = RunRange(*ej, r);
    ASSERT_EQ(p.result, 0) << ej->LastError();
    const ParsedStream all = testing::ParseStream(testing::JoinPages(p.pages));
    ASSERT_TRUE(all.ok) << all.error;
    std::vector<uint32_t> want;
    for (uint32_t n = 10; n <= 21; ++n)
        want.push_back(n);  // the last number is lowered to the journal's last
    EXPECT_EQ(Numbers(all), want);

    r = Coo(0, 3);
    r.fromStart = 1;
    const Pages whole = RunRange(*ej, r);
    ASSERT_EQ(whole.result, 0);
    const ParsedStream s = testing::ParseStream(testing::JoinPages(whole.pages));
    EXPECT_EQ(Numbers(s), (std::vector<uint32_t>{0, 0, 1, 2, 3}));
}

// A document longer than a page is cut at a field boundary and resumed behind the mark: joining
// the pages gives the same stream as when every document fits in its page.
TEST_F(Journal12, LongDocumentSpansPagesAndJoinsBackExactly) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    uint32_t next = b.Day(1, kDay1, 3, 2, 1, 0);
    b.Day(next, kDay1 + 1, 2, 300, 2, next - 1);  // coupons of 300 lines, about 5 KiB each
    auto ej = Open(b.Build());
    const Pages p = RunRange(*ej, Coo(next, next + 3));
    ASSERT_EQ(p.result, 0) << ej->LastError();
    int continuations = 0;
    for (size_t i = 1; i < p.pages.size(); ++i) {
        const auto& page = p.pages[i];
        if (page.size() >= 2 && page[0] == 0xFF && page[1] == 0xFF) ++continuations;
    }
    EXPECT_GE(continuations, 2);
    const ParsedStream all = testing::ParseStream(testing::JoinPages(p.pages));
    ASSERT_TRUE(all.ok) << all.error;
    ASSERT_EQ(all.documents.size(), 2u + 4u);
    const auto& coupon = all.documents[3];
    ASSERT_EQ(coupon.lines.size(), 301u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(coupon.lines[i + 1], "ITEM " + std::to_string(i + 1) + " PRODUTO");
    EXPECT_EQ(coupon.endCode, 0x492);
}

// The page buffer holds zeros beyond each page's bytes, also after a fuller page.
TEST_F(Journal12, PageBufferIsZeroBeyondEveryPage) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    b.Day(1, kDay1, 4, 40, 1, 0);
    auto ej = Open(b.Build());
    EJRangeRequest r = Coo(1, 5);
    uint32_t shorter = 0;
    uint32_t previous = 0;
    for (int i = 0; i < 1000; ++i) {
        EJPageReply reply;
        ASSERT_EQ(ej->QueryRange(r, reply), 0) << ej->LastError();
        if (reply.length < previous) ++shorter;
        previous = reply.length;
        for (size_t k = reply.length; k < EJInterface_12::kPageBuffer; ++k)
            ASSERT_EQ(reply.page[k], 0) << "page " << i << " byte " << k;
        if (reply.status == 0) break;
        r.firstPage = 0;
    }
    EXPECT_GE(shorter, 1u);
}

TEST_F(Journal12, RangeKeysOfTheThreeKinds) {
    auto ej = Open(ThreeDays().Build());
    EJRangeRequest r = Coo(8, 14);
    struct Case {
        uint8_t kind;
        uint16_t a, b;
        const char* key;
    } cases[] = {
        {kKeyNumbers, 0, 0, "MFD001COO000008000014"},
        {kKeyReductions, 2, 12345, "MFD001RZ000212345"},
        {kKeyDates, 9500, 9501, "MFD001DATA0401202605012026"},
    };
    for (const Case& c : cases) {
        r.first = 8;
        r.last = 14;
        r.keyKind = c.kind;
        r.firstReduction = r.firstDay = c.a;
        r.lastReduction = r.lastDay = c.b;
        EJPageReply reply;
        ASSERT_EQ(ej->QueryRange(r, reply), 0);
        EXPECT_EQ(
            testing::ParseStream(std::vector<uint8_t>(reply.page, reply.page + reply.length)).key,
            c.key);
    }
    // Follow-up pages carry no key.
    r.firstPage = 0;
    EJPageReply reply;
    ASSERT_EQ(ej->QueryRange(r, reply), 0);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(reply.page), 3), "MFD");
}

TEST_F(Journal12, RefusedRequests) {
    auto ej = Open(ThreeDays().Build());
    struct Case {
        EJRangeRequest r;
        int want;
    } cases[] = {
        {Coo(1, 5, 0), kEJJournalMismatch}, {Coo(1, 5, 16), kEJJournalMismatch},
        {Coo(1, 5, 2), kEJJournalMismatch}, {Coo(0, 5), kEJRangeNotServable},
        {Coo(6, 5), kEJRangeNotServable},   {Coo(22, 30), kEJRangeNotServable},
    };
    for (auto& c : cases) {
        EJPageReply reply;
        EXPECT_EQ(ej->QueryRange(c.r, reply), c.want)
            << c.r.first << ".." << c.r.last << " j" << int(c.r.journal);
    }
    EJRangeRequest clamp = Coo(3, 999);
    EJPageReply reply;
    ASSERT_EQ(ej->QueryRange(clamp, reply), 0);
    EXPECT_EQ(clamp.last, 21u);
}

TEST_F(Journal12, DateRangesFindTheirDocuments) {
    auto ej = Open(ThreeDays().Build());
    EJDateRangeRequest d = Dates(kDay1 + 1, kDay1 + 1);
    d.reportRange = 1;
    uint32_t first = 0, last = 0;
    const Pages p = RunDates(*ej, d, &first, &last);
    ASSERT_EQ(p.result, 0) << ej->LastError();
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(last, 14u);
    const ParsedStream all = testing::ParseStream(testing::JoinPages(p.pages));
    ASSERT_TRUE(all.ok) << all.error;
    EJTextLine key;
    InitTextLine(key);
    EXPECT_EQ(all.key.substr(0, 10), "MFD001DATA");
    EXPECT_EQ(Numbers(all), (std::vector<uint32_t>{0, 0, 8, 9, 10, 11, 12, 13, 14}));
    for (size_t i = 2; i < all.documents.size(); ++i) EXPECT_EQ(all.documents[i].day, kDay1 + 1);

    // The whole journal: 01/01/2000 to 01/01/2038.
    d.firstDay = 0;
    EJToDayNumber(d.lastDay, 1, 1, 2038);
    d.reportRange = 0;
    const Pages whole = RunDates(*ej, d);
    ASSERT_EQ(whole.result, 0);
    EXPECT_EQ(testing::ParseStream(testing::JoinPages(whole.pages)).documents.size(), 23u);
}

TEST_F(Journal12, DateRangeRefusals) {
    auto ej = Open(ThreeDays().Build());
    EJDateRangeRequest d;
    d.journal = 1;
    d.producePage = 1;
    d.firstPage = 1;
    struct Case {
        uint16_t d1, d2;
        uint8_t report;
        int want;
    } cases[] = {
        {kDay1 + 2, kDay1, 0, kEJDaysReversed},
        {kDay1 + 2, kDay1, 1, kEJReportFailure},
        {kDay1 - 10, kDay1 - 1, 0, kEJRangeNotServable},  // ends before the journal
        {kDay1 - 10, kDay1 - 1, 1, kEJReportFailure},
        {9000 + 600, 9000 + 700, 0, kEJRangeNotServable},  // starts after today (2026-06-01)
        {kDay1 + 3, kDay1 + 4, 0, kEJRangeNotServable},    // no document in those days
    };
    for (const Case& c : cases) {
        d.firstDay = c.d1;
        d.lastDay = c.d2;
        d.reportRange = c.report;
        EJRangeReply reply;
        EXPECT_EQ(ej->QueryDateRange(d, reply), c.want) << c.d1 << ".." << c.d2;
    }
    d.journal = 3;
    d.firstDay = kDay1;
    d.lastDay = kDay1;
    EJRangeReply reply;
    EXPECT_EQ(ej->QueryDateRange(d, reply), kEJJournalMismatch);
}

TEST_F(Journal12, JournalWithoutIdentificationHasNoJournalNumber) {
    DumpBuilder b;
    b.Day(1, kDay1, 2, 1, 1, 0);
    auto ej = Open(b.Build());
    EXPECT_EQ(ej->ReadJournalNumber(), 0);
    EJRangeRequest r = Coo(1, 2);
    EJPageReply reply;
    EXPECT_EQ(ej->QueryRange(r, reply), kEJJournalMismatch);
}

// Damaged dumps: each gives a clear error or a last page, never a hang or a crash.
TEST_F(Journal12, DamagedDumpsGiveClearErrors) {
    const std::vector<uint8_t> good = ThreeDays().Build();
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;  // part of LastError(), "" when the request succeeds
    } cases[] = {
        {"check value", [](auto& f) { f[528 * 3 + 100] ^= 0x55; }, "check value"},
        {"truncated", [](auto& f) { f.resize(f.size() / 2); }, "truncated"},
        {"header tag", [](auto& f) { f[0] = 'X'; }, "unknown tag"},
        {"unit order",
         [](auto& f) {
             f[528 * 2 + 512 + 3] = 9;
             DumpBuilder::SetCheck(f, 528 * 2);
         },
         "out of order"},
        {"used length", [](auto& f) { f[528 * 2 + 512 + 5] = 0x7F; }, "used length"},
        {"erased unit", [](auto& f) { std::fill(f.begin() + 528 * 4, f.begin() + 528 * 5, 0xFF); },
         "not a record unit"},
        {"unit count",
         [](auto& f) {
             f[12] = 0xFF;
             f[13] = 0xFF;
             f[14] = 0xFF;
             DumpBuilder::SetCheck(f, 0);
         },
         "truncated"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        auto ej = Open(bytes);
        EJRangeRequest r = Coo(1, 21);
        r.fromStart = 1;
        const Pages p = RunRange(*ej, r, 200);
        EXPECT_EQ(p.result, kEJJournalUnreadable) << c.name;
        EXPECT_NE(ej->LastError().find(c.error), std::string::npos)
            << c.name << ": " << ej->LastError();
    }
    // A unit that stays damaged is tried nine times; the retries are counted.
    std::vector<uint8_t> bytes = good;
    bytes[528 * 3 + 100] ^= 0x55;
    auto ej = Open(bytes);
    EJRangeRequest r = Coo(1, 21);
    r.fromStart = 1;
    EJPageReply reply;
    ASSERT_EQ(ej->QueryRange(r, reply), kEJJournalUnreadable);
    EXPECT_GE(ej->Counters().Get(EJCounters::kRetries), 8u);
}

// Units are read many at a time but each is checked only when used: a damaged unit fails the
// requests that reach it, naming it, and no other.
TEST_F(Journal12, DamagedUnitFailsOnlyTheRequestsThatReachIt) {
    const std::vector<uint8_t> good = ThreeDays(6).Build();
    const uint32_t units = good[12] | good[13] << 8 | good[14] << 16;
    ASSERT_GE(units, 6u);
    std::vector<uint8_t> bytes = good;
    const uint32_t damaged = units - 2;
    bytes[528 * damaged + 7] ^= 0x10;
    auto whole = Open(good);
    const Pages want = RunRange(*whole, [] {
        EJRangeRequest r = Coo(1, 3);
        r.fromStart = 1;
        return r;
    }());
    ASSERT_EQ(want.result, 0);
    auto ej = Open(bytes);
    EJRangeRequest r = Coo(1, 3);
    r.fromStart = 1;
    const Pages early = RunRange(*ej, r);
    EXPECT_EQ(early.result, 0) << ej->LastError();
    EXPECT_EQ(early.pages, want.pages);
    const Pages late = RunRange(*ej, Coo(15, 21));
    EXPECT_EQ(late.result, kEJJournalUnreadable);
    EXPECT_NE(ej->LastError().find("unit " + std::to_string(damaged) + ": check value"),
              std::string::npos)
        << ej->LastError();
}

TEST_F(Journal12, UnknownDocumentTypeAndRunawayDocumentAreErrors) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    b.Start(0x40, 1, kDay1, 100);
    b.End(kDay1, 100);
    auto ej = Open(b.Build());
    EJRangeRequest r = Coo(1, 1);
    r.fromStart = 1;
    EXPECT_EQ(RunRange(*ej, r, 50).result, kEJJournalUnreadable);
    EXPECT_NE(ej->LastError().find("unknown document type"), std::string::npos) << ej->LastError();
}

// A document of more records than any holds is damage, also when its pages go on where the last
// one ended: the records are counted from the document's start.
TEST_F(Journal12, RunawayDocumentAcrossPagesIsAnError) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    b.Start(1, 1, kDay1, 100);
    for (uint32_t i = 0; i < EJInterface_12::kMaxDocumentRecords + 5; ++i) b.Line("X");
    b.End(kDay1, 100);
    auto ej = Open(b.Build());
    EJRangeRequest r = Coo(1, 1);
    r.fromStart = 1;
    const Pages p = RunRange(*ej, r, 1000);
    EXPECT_GT(p.pages.size(), 10u);
    EXPECT_EQ(p.result, kEJJournalUnreadable);
    EXPECT_NE(ej->LastError().find("no end record"), std::string::npos) << ej->LastError();
}

TEST_F(Journal12, JournalEndingInsideADocumentEndsTheRange) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    b.Start(8, 1, kDay1, 100);
    b.End(kDay1, 100);
    b.Start(2, 2, kDay1, 200);
    b.Line("CUPOM FISCAL");  // no end record: the printer lost power here
    auto ej = Open(b.Build());
    EJRangeRequest r = Coo(1, 2);
    r.fromStart = 1;
    const Pages p = RunRange(*ej, r, 50);
    ASSERT_EQ(p.result, 0) << ej->LastError();
    EXPECT_EQ(p.pages.size(), 1u);
}

TEST_F(Journal12, ShortHeadRecordReadsAsZerosBeyondItsEnd) {
    // The head is read whole where it lies in one unit, and through the record stream elsewhere:
    // either way the bytes a short head lacks are zeros, never the next record's.
    const struct {
        size_t headLength;
        uint32_t seconds;
    } cases[] = {{15, 0x00010203}, {9, 0x00010203}, {7, 0x00000203}, {5, 0}};
    for (const auto& c : cases) {
        DumpBuilder b;
        b.Identification(kDay1, 0);
        b.Start(2, 1, kDay1, 0x00010203, 0, 0, c.headLength);
        b.Line("CUPOM FISCAL");
        b.End(kDay1, 100);
        const ParsedStream s = ReadFromStart(b.Build(), 1, 1);
        ASSERT_TRUE(s.ok) << s.error;
        ASSERT_EQ(s.documents.size(), 1u) << c.headLength;
        EXPECT_EQ(s.documents[0].number, 1u) << c.headLength;
        EXPECT_EQ(s.documents[0].day, kDay1) << c.headLength;
        EXPECT_EQ(s.documents[0].seconds, c.seconds) << c.headLength;
    }
}

TEST_F(Journal12, ARecordBetweenDocumentsIsPassedOver) {
    // The next document is normally read right behind the last one; a record there that starts
    // no document sends the walk to the search instead, never into that record.
    DumpBuilder b;
    b.Identification(kDay1, 0);
    b.Start(8, 1, kDay1, 100);
    b.End(kDay1, 100);
    b.Line("STRAY LINE");
    b.Start(2, 2, kDay1, 200);
    b.Line("CUPOM FISCAL");
    b.End(kDay1, 200);
    const ParsedStream s = ReadFromStart(b.Build(), 1, 2);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(Numbers(s), (std::vector<uint32_t>{1, 2}));
}

// Long ranges have their documents rebuilt ahead on worker threads, a batch of units each, and
// the pages cut from the results: pages, results, texts and counters stay those of the walk one
// document after the other whatever the batch edges, also where the spare bytes place documents
// wrongly or the dump is damaged in the middle; closing in the middle of a walk stops the workers.
TEST_F(Journal12, DocumentsRebuiltAheadGiveThePagesOfTheWalkInTurn) {
    const auto build = [](int variant) {
        DumpBuilder b;
        b.Identification(kDay1, 7 * 3600);
        uint32_t next = 1;
        uint32_t previousReduction = 0;
        for (int d = 0; d < 10; ++d) {
            if (variant == 1 && d == 4) b.Line("STRAY LINE");  // no document starts here
            if (variant == 2 && d == 6) {
                b.Start(0x40, next++, static_cast<uint16_t>(kDay1 + d), 3600);
                b.End(static_cast<uint16_t>(kDay1 + d), 3600);
            }
            next = b.Day(next, static_cast<uint16_t>(kDay1 + d), 12, 1 + d % 4,
                         static_cast<uint16_t>(d + 1), previousReduction);
            previousReduction = next - 1;
        }
        return std::make_pair(b.Build(), next - 1);
    };
    const auto [good, last] = build(0);
    const uint32_t units = good[12] | good[13] << 8 | good[14] << 16;
    ASSERT_GE(units, 40u);
    struct Dump {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Dump> dumps = {
        {"whole", good}, {"stray record", build(1).first}, {"unknown type", build(2).first}};
    {
        // Spare bytes naming the unit's last document as its first: a search still finds every
        // document, a batch starting there would pass over some.
        std::vector<uint8_t> lying = good;
        int lies = 0;
        for (uint32_t u = 5; u + 2 < units; u += 3) {
            uint8_t* data = lying.data() + 528 * u;
            uint8_t* spare = data + 512;
            const uint16_t lastOffset = spare[11] | spare[12] << 8;
            const uint16_t used = spare[4] | spare[5] << 8;
            // The key in the last document's head: start record, head record header, key.
            if (lastOffset == 0xFFFF || lastOffset + 9 > used || spare[9] == spare[11]) continue;
            spare[9] = spare[11];
            spare[10] = spare[12];
            std::copy(data + lastOffset + 6, data + lastOffset + 9, spare + 6);
            ++lies;
        }
        ASSERT_GE(lies, 5);
        dumps.push_back({"spare bytes lie", lying});
        std::vector<uint8_t> damaged = good;
        damaged[528 * (units / 2) + 40] ^= 0x20;
        dumps.push_back({"check value in the middle", damaged});
    }
    struct Outcome {
        Pages whole;
        Pages replayed;
        Pages dates;
        std::string error;
        uint32_t reduction = 0;
        uint32_t retries = 0;
    };
    const auto run = [&](const std::vector<uint8_t>& bytes, const EJInterface_12::RebuildAhead& a,
                         bool closeInTheMiddle) {
        auto ej = Open(bytes);
        ej->SetRebuildAhead(a);
        Outcome o;
        EJRangeRequest whole = Coo(1, last);
        whole.fromStart = 1;
        if (closeInTheMiddle) {
            EJRangeRequest r = whole;
            for (int i = 0; i < 3; ++i) {
                EJPageReply reply;
                ej->QueryRange(r, reply);
                r.firstPage = 0;
            }
            ej->Close();
            ej->SelectGeneration(2);
        }
        o.whole = RunRange(*ej, whole);
        o.error = ej->LastError();
        o.replayed = RunRange(*ej, Coo(40, last - 3));
        o.error += "|" + ej->LastError();
        o.dates = RunDates(*ej, Dates(kDay1 + 2, kDay1 + 8));
        o.error += "|" + ej->LastError();
        o.reduction = ej->Counters().Get(EJCounters::kReduction);
        o.retries = ej->Counters().Get(EJCounters::kRetries);
        return o;
    };
    const struct {
        size_t workers;
        uint32_t batchUnits;
        size_t batches;
        bool closeInTheMiddle;
    } settings[] = {{1, 1, 1, false}, {2, 1, 3, false}, {3, 2, 2, true},
                    {2, 3, 4, false}, {4, 7, 8, false}, {1, 64, 2, true}};
    for (const Dump& dump : dumps) {
        SCOPED_TRACE(dump.name);
        const Outcome inTurns[2] = {run(dump.bytes, EJInterface_12::RebuildAhead{}, false),
                                    run(dump.bytes, EJInterface_12::RebuildAhead{}, true)};
        const Outcome& inTurn = inTurns[0];
        const std::string name = dump.name;
        if (name == "whole" || name == "spare bytes lie") {
            ASSERT_EQ(inTurn.whole.result, 0);
            std::vector<uint32_t> all(last);
            for (uint32_t n = 1; n <= last; ++n) all[n - 1] = n;
            EXPECT_EQ(Numbers(testing::ParseStream(testing::JoinPages(inTurn.whole.pages))), all);
        }
        for (const auto& s : settings) {
            SCOPED_TRACE(::testing::Message() << s.workers << " workers, " << s.batchUnits
                                              << " units a batch, " << s.batches << " ahead");
            const Outcome ahead =
                run(dump.bytes, EJInterface_12::RebuildAhead{s.workers, s.batchUnits, s.batches, 0},
                    s.closeInTheMiddle);
            const Outcome& want = inTurns[s.closeInTheMiddle ? 1 : 0];
            EXPECT_EQ(ahead.whole.result, want.whole.result);
            EXPECT_TRUE(ahead.whole.pages == want.whole.pages);
            EXPECT_EQ(ahead.replayed.result, want.replayed.result);
            EXPECT_TRUE(ahead.replayed.pages == want.replayed.pages);
            EXPECT_EQ(ahead.dates.result, want.dates.result);
            EXPECT_TRUE(ahead.dates.pages == want.dates.pages);
            EXPECT_EQ(ahead.error, want.error);
            EXPECT_EQ(ahead.reduction, want.reduction);
            EXPECT_EQ(ahead.retries, want.retries);
        }
    }
}

// The worker lanes open the dump again by its name: a file put at that name after the dump was
// opened (same header, other records) is not read; the pages are those of the file opened.
TEST_F(Journal12, ADumpReplacedAtItsNameIsReadFromTheFileOpened) {
    const std::vector<uint8_t> opened = ThreeDays(6).Build();
    std::vector<uint8_t> other = opened;
    const std::string word = "PRODUTO";
    size_t changed = 0;
    for (size_t at = other.size() / 2; at + word.size() < other.size(); ++at) {
        if (at % 528 + word.size() > 512 || !std::equal(word.begin(), word.end(), &other[at]))
            continue;
        other[at] = 'Q';
        DumpBuilder::SetCheck(other, at / 528 * 528);
        ++changed;
    }
    ASSERT_GT(changed, 0u);
    EJRangeRequest whole = Coo(1, 21);
    whole.fromStart = 1;
    const Pages inTurn = RunRange(*Open(opened), whole);
    ASSERT_EQ(inTurn.result, 0);
    const Pages otherInTurn = RunRange(*Open(other), whole);
    ASSERT_NE(otherInTurn.pages, inTurn.pages);

    auto ej = Open(opened);
    ej->SetRebuildAhead(EJInterface_12::RebuildAhead{2, 1, 3, 0});
    const std::string replacement = dir_.File("replacement.bin");
    ASSERT_TRUE(DumpBuilder::Save(replacement, other));
    std::error_code renamed;
    std::filesystem::rename(replacement, dir_.File("dump.bin"), renamed);
    // Where an open file cannot be replaced at its name, the case cannot arise.
    if (renamed) GTEST_SKIP() << "an open file cannot be replaced here: " << renamed.message();
    const Pages ahead = RunRange(*ej, whole);
    EXPECT_EQ(ahead.result, 0) << ej->LastError();
    EXPECT_TRUE(ahead.pages == inTurn.pages);
}

TEST_F(Journal12, DumpIsOpenedReadOnlyAndNeverCreated) {
    const std::string missing = dir_.File("missing.bin");
    EJInterface_12 ej;
    EXPECT_EQ(ej.OpenGen2Dump(missing), 0);
    ej.SelectGeneration(2);
    EJRangeRequest r = Coo(1, 1);
    EJPageReply reply;
    EXPECT_EQ(ej.QueryRange(r, reply), kEJJournalUnreadable);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string path = dir_.File("readonly.bin");
    ASSERT_TRUE(DumpBuilder::Save(path, ThreeDays().Build()));
    const auto before = std::filesystem::file_size(path);
    chmod(path.c_str(), 0444);
    EJInterface_12 ro;
    ro.OpenGen2Dump(path);
    ro.SelectGeneration(2);
    EXPECT_EQ(RunRange(ro, Coo(1, 21)).result, 0) << ro.LastError();
    EXPECT_EQ(ro.Close(), 0);
    EXPECT_EQ(ro.Close(), 1);
    EXPECT_EQ(std::filesystem::file_size(path), before);
}

TEST_F(Journal12, OverlongPathIsRefusedNotCopied) {
    EJInterface_12 ej;
    EXPECT_EQ(ej.OpenGen2Dump(std::string(600, 'a')), 0);
    ej.SelectGeneration(2);
    EJRangeRequest r = Coo(1, 1);
    EJPageReply reply;
    EXPECT_EQ(ej.QueryRange(r, reply), kEJJournalUnreadable);
    EXPECT_NE(ej.LastError().find("path too long"), std::string::npos);
}

TEST_F(Journal12, StoredTextsAreReadForStoredTextLines) {
    DumpBuilder b;
    b.Identification(kDay1, 0);
    const uint16_t thanks = b.AddText("OBRIGADO VOLTE SEMPRE");
    for (int i = 0; i < 9; ++i) b.AddText("TEXT " + std::to_string(i));
    b.Start(8, 1, kDay1, 100);
    b.Record(0x7CE, {static_cast<uint8_t>(thanks), 0});
    b.Record(0x7CE, {9, 0});    // a text in the second text unit
    b.Record(0x7CE, {200, 0});  // no such text: an empty line
    b.End(kDay1, 100);
    const ParsedStream s = ReadFromStart(b.Build(), 1, 1);
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.documents.size(), 1u);
    EXPECT_EQ(s.documents[0].lines,
              (std::vector<std::string>{"OBRIGADO VOLTE SEMPRE", "TEXT 8", ""}));
}

// Beyond 16,000,000 bytes a window holds mostly what lies before the position; a read that just
// passed the last window loaded (a forward walk) gets the window that starts at it, so that the
// walk reads every byte once and the next reads ahead come from it.
TEST(EJEngine, WindowsFarIntoTheDumpFollowTheWalk) {
    TempDir dir;
    const std::string path = dir.File("far.bin");
    std::vector<uint8_t> bytes(21000000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
    ASSERT_TRUE(DumpBuilder::Save(path, bytes));
    EJDumpFile file;
    ASSERT_TRUE(file.Open(path));
    uint8_t b[16];
    ASSERT_TRUE(file.ReadAt(17000000, b, 16));  // window 0: 16,049,600 .. 17,106,128
    EXPECT_EQ(file.LastWindow(), 0);
    ASSERT_TRUE(file.ReadAt(16100000, b, 16));  // behind: still window 0
    EXPECT_EQ(file.LastWindow(), 0);
    ASSERT_TRUE(file.ReadAt(17106128, b, 16));  // just past it: window 1 from 17,106,128
    EXPECT_EQ(file.LastWindow(), 1);
    EXPECT_EQ(b[3], bytes[17106131]);
    ASSERT_TRUE(file.ReadAt(18162640, b, 16));  // the window's last bytes: window 1 serves them
    EXPECT_EQ(file.LastWindow(), 1);
    EXPECT_EQ(b[15], bytes[18162655]);
    ASSERT_TRUE(file.ReadAt(17000000, b, 16));  // the walk's past: window 0 still holds it
    EXPECT_EQ(file.LastWindow(), 0);
    // A read that runs past window 1's end goes on forward: window 2 starts at it.
    std::vector<uint8_t> across(64);
    ASSERT_TRUE(file.ReadAt(18162600, across.data(), across.size()));
    EXPECT_EQ(file.LastWindow(), 2);
    EXPECT_EQ(across[63], bytes[18162663]);
    ASSERT_TRUE(file.ReadAt(19219000, b, 16));  // 18,162,600 + 1,056,528 is its end
    EXPECT_EQ(file.LastWindow(), 2);
    // A jump beyond a window's length ahead is no walk: its window holds what lies before it.
    ASSERT_TRUE(file.ReadAt(20500000, b, 16));
    EXPECT_EQ(file.LastWindow(), 3);
    EXPECT_EQ(b[0], bytes[20500000]);
    ASSERT_TRUE(file.ReadAt(19560000, b, 16));
    EXPECT_EQ(file.LastWindow(), 3);
    EXPECT_EQ(b[7], bytes[19560007]);
    EXPECT_EQ(file.WindowsInUse(), 4);
}

// A long read that goes on where the last one ended is a walk forward: it is read directly and
// loads no window; a short one, or one that does not go on, is served as before.
TEST(EJEngine, LongReadsGoingOnForwardLoadNoWindow) {
    TempDir dir;
    const std::string path = dir.File("walk.bin");
    std::vector<uint8_t> bytes(4000000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 29 + (i >> 10));
    ASSERT_TRUE(DumpBuilder::Save(path, bytes));
    EJDumpFile file;
    ASSERT_TRUE(file.Open(path));
    std::vector<uint8_t> b(8192);
    ASSERT_TRUE(file.ReadAt(2000000, b.data(), b.size()));  // a window: 1,472,000 .. 2,528,528
    EXPECT_EQ(file.LastWindow(), 0);
    for (uint64_t at = 2008192; at < 2700000; at += b.size()) {
        ASSERT_TRUE(file.ReadAt(at, b.data(), b.size()));
        EXPECT_EQ(b[4095], bytes[at + 4095]) << at;
    }
    EXPECT_EQ(file.LastWindow(), -1);  // past the window: read directly
    EXPECT_EQ(file.WindowsInUse(), 1);
    // A short read that goes on is no walk: it loads a window (from it, as it goes forward).
    ASSERT_TRUE(file.ReadAt(2704512, b.data(), 16));
    EXPECT_EQ(file.LastWindow(), 1);
    EXPECT_EQ(b[15], bytes[2704527]);
    ASSERT_TRUE(file.ReadAt(3600000, b.data(), 16));  // ahead in it
    ASSERT_TRUE(file.ReadAt(3600016, b.data(), 16));
    EXPECT_EQ(file.LastWindow(), 1);
    EXPECT_EQ(file.WindowsInUse(), 2);
    EXPECT_EQ(b[15], bytes[3600031]);
}

// A field's bytes are copied whole at every length, and nothing next to them is touched.
TEST(EJEngine, FieldCopyTakesEveryLengthExactly) {
    std::vector<uint8_t> from(100);
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t n = 0; n <= 70; ++n) {
        std::vector<uint8_t> to(n + 16, 0xEE);
        EJCopyField(to.data() + 8, from.data() + 3, n);
        for (size_t i = 0; i < to.size(); ++i) {
            const uint8_t want = i >= 8 && i < 8 + n ? from[3 + i - 8] : 0xEE;
            ASSERT_EQ(to[i], want) << "length " << n << " byte " << i;
        }
    }
}

// The units' check value, taken through tables or folded 64 bytes a step, against the bit-by-bit
// definition (CRC-16, polynomial 0x1021, seed 0xFFFF) at every length around both steps.
TEST(EJEngine, CheckValueMatchesItsDefinition) {
    const auto bitwise = [](const uint8_t* d, size_t n) {
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < n; ++i) {
            crc = static_cast<uint16_t>(crc ^ d[i] << 8);
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(EJCheckValue(digits, sizeof digits), 0x29B1);
    EXPECT_EQ(EJCheckValueSliced(digits, sizeof digits), 0x29B1);
    std::vector<uint8_t> bytes(1100);
    uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    // Lengths around the eight-byte step and around the 64-byte fold; each from an odd start too.
    for (size_t n : {0u,  1u,  2u,   7u,   8u,   9u,   15u,  16u,  17u,  23u,   63u,  64u,
                     65u, 79u, 127u, 128u, 129u, 191u, 255u, 511u, 512u, 1023u, 1024u})
        for (size_t at : {0u, 3u, 64u}) {
            const uint16_t want = bitwise(bytes.data() + at, n);
            EXPECT_EQ(EJCheckValue(bytes.data() + at, n), want) << n << " at " << at;
            EXPECT_EQ(EJCheckValueSliced(bytes.data() + at, n), want) << n << " at " << at;
        }
    // Runs of 0xFF and zeros meet the seed and the empty register.
    const std::vector<uint8_t> ones(512, 0xFF);
    const std::vector<uint8_t> zeros(512, 0x00);
    EXPECT_EQ(EJCheckValue(ones.data(), ones.size()), bitwise(ones.data(), ones.size()));
    EXPECT_EQ(EJCheckValue(zeros.data(), zeros.size()), bitwise(zeros.data(), zeros.size()));
}

TEST(EJEngine, WindowCacheAndUnitPositions) {
    const EJDeviceGeometry* device = FindEJDevice(0xEC, 0xF1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(EJUnitPosition(*device, 3, false), 1584u);
    EXPECT_EQ(EJUnitPosition(*device, 3, true), 2096u);
    EXPECT_EQ(FindEJDevice(0x12, 0x34), nullptr);

    TempDir dir;
    const std::string path = dir.File("big.bin");
    std::vector<uint8_t> bytes(3000000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    ASSERT_TRUE(DumpBuilder::Save(path, bytes));
    EJDumpFile file;
    EXPECT_EQ(file.Close(), 1);
    ASSERT_TRUE(file.Open(path));
    uint8_t b[16];
    ASSERT_TRUE(file.ReadAt(100, b, 16));
    EXPECT_EQ(file.LastWindow(), -1);
    EXPECT_EQ(b[0], bytes[100]);
    ASSERT_TRUE(file.ReadAt(2000000, b, 16));
    EXPECT_EQ(file.WindowsInUse(), 1);
    EXPECT_EQ(b[5], bytes[2000005]);
    ASSERT_TRUE(file.ReadAt(2400000, b, 16));
    EXPECT_EQ(file.LastWindow(), 0);
    EXPECT_EQ(file.WindowsInUse(), 1);
    EXPECT_EQ(b[15], bytes[2400015]);
    ASSERT_TRUE(file.ReadAt(1472000, b, 1));
    EXPECT_EQ(file.LastWindow(), 0);
    EXPECT_FALSE(file.ReadAt(2999990, b, 16));  // past the end: refused, never partly copied
    ASSERT_TRUE(file.ReadAt(2999984, b, 16));
    EXPECT_EQ(b[15], bytes[2999999]);
    EXPECT_EQ(file.Position(), 3000000u);
    const uint8_t address[] = {0x00, 0x1E, 0x84, 0x80};
    file.SetPositionFromBytes(address, 4);
    EXPECT_EQ(file.Position(), 2000000u);
    EXPECT_EQ(file.Close(), 0);
}

}  // namespace
}  // namespace journal
