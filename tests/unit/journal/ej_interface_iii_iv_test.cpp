/*
 * Exercises the generation III and IV journal interfaces through a fake document dumper that the
 * interface calls back while it answers a query. Each test attaches a FakeDumper whose ProducePage
 * writes fixed-size fields back through the same interface's WriteField. That makes a page's
 * length predictable: a 108-byte stream header plus fields times size. The dumper's public fields
 * steer each case (journal number, number range, cycle result, field count, whether more pages
 * follow), and `produced` records the ranges the interface asked it for. Free functions for the
 * tax table, identity record and stream header are checked last.
 */
#include <gtest/gtest.h>

#include "DUMP_III/source/tavro_ej_interface_iii.h"
#include "DUMP_IV/source/tavro_ej_interface_iv.h"

namespace journal {
namespace {

// A dumper that writes `fields` fields of `size` bytes per page through the interface.
template <class Interface>
class FakeDumper : public EJDocumentDumper {
public:
    explicit FakeDumper(Interface& ej) : ej_(ej) {}
    // The tests expect requests naming any journal other than this one to be refused with
    // kEJJournalMismatch.
    uint8_t ReadJournalNumber() override { return journal; }
    void GetDocumentNumberRange(uint32_t& f, uint32_t& l) override {
        f = first;
        l = last;
    }
    // Both ends are moved by 1000000 so a resolved cycle visibly shifts the range; setting cycleOk
    // to false lets a test make cycle mode unservable.
    bool ResolveCooCycle(uint8_t, uint32_t& f, uint32_t& l, EJDayNumber, uint8_t) override {
        f += 1000000;
        l += 1000000;
        return cycleOk;
    }
    void BuildStreamHeader(uint32_t, uint32_t, uint16_t, uint16_t, const EJDayNumber* d1,
                           const EJDayNumber*, uint8_t kind, uint8_t* page,
                           uint32_t& length) override {
        EJStreamHeaderFields f;
        f.boardTag = "ZEKTA";
        f.headerKind = std::to_string(kind);
        // Only the date-range path is expected to pass a day here, which
        // DateRangeRepliesWithThePositions checks through this flag.
        headerHadDays = d1 != nullptr;
        const EJStreamHeader h = BuildEJStreamHeader(f);
        std::memcpy(page, h.data(), h.size());
        length = static_cast<uint32_t>(h.size());
    }
    // Writing stops at the first WriteField that returns true, and the method then reports 1 (more
    // to come); otherwise it returns wantMore, so with 3 fields of 100 bytes the page body is 300
    // bytes.
    uint8_t ProducePage(uint32_t f, uint32_t l, uint8_t, uint8_t, uint8_t) override {
        produced.push_back({f, l});
        std::vector<uint8_t> field(size, 0x41);
        for (int i = 0; i < fields; ++i)
            if (ej_.WriteField(field.data(), static_cast<uint16_t>(size), 1)) return 1;
        return wantMore;
    }
    // Turns a date request into a date-keyed range request over the dumper's whole number range
    // (10 to 50 by default) and runs it through QueryRange; f and l hand that range back to the
    // caller.
    int RunDateRange(const EJDateRangeRequestIII& d, bool, uint32_t& f, uint32_t& l) override {
        EJRangeRequestIII r;
        r.first = f = first;
        r.last = l = last;
        r.journal = d.journal;
        r.keyKind = kKeyDates;
        r.newPage = 1;
        r.firstPage = d.firstPage;
        r.firstDay = d.firstDay;
        r.lastDay = d.lastDay;
        EJPageReply p;
        return ej_.QueryRange(r, p);
    }

    Interface& ej_;
    uint8_t journal = 3;
    uint32_t first = 10;
    uint32_t last = 50;
    bool cycleOk = true;
    int fields = 3;
    size_t size = 100;
    uint8_t wantMore = 1;
    bool headerHadDays = false;
    std::vector<std::pair<uint32_t, uint32_t>> produced;
};

// Builds a number-keyed request that starts a new first page; the default journal 3 matches
// FakeDumper.
EJRangeRequestIII Request(uint32_t first, uint32_t last, uint8_t journal = 3) {
    EJRangeRequestIII r;
    r.first = first;
    r.last = last;
    r.journal = journal;
    r.keyKind = kKeyNumbers;
    r.newPage = 1;
    r.firstPage = 1;
    return r;
}

TEST(EJInterfaceIII, RangeChecksAndClamping) {
    EJInterface_III ej;
    FakeDumper<EJInterface_III> dumper(ej);
    ej.AttachDumper(&dumper);
    // first and last are the range the dumper is expected to receive, and they are only checked
    // when want is kEJOk.
    struct Case {
        EJRangeRequestIII r;
        int want;
        uint32_t first, last;
    } cases[] = {
        {Request(1, 5, 0), kEJJournalMismatch, 0, 0},
        {Request(1, 5, 16), kEJJournalMismatch, 0, 0},
        {Request(1, 5, 2), kEJJournalMismatch, 0, 0},
        {Request(0, 5), kEJRangeNotServable, 0, 0},
        {Request(9, 5), kEJRangeNotServable, 0, 0},
        {Request(1, 5), kEJRangeNotServable, 0, 0},    // wholly before the journal
        {Request(60, 70), kEJRangeNotServable, 0, 0},  // wholly after it
        {Request(1, 20), kEJOk, 10, 20},               // first raised to the journal's first
        {Request(40, 99), kEJOk, 40, 50},              // last lowered to the journal's last
    };
    for (auto& c : cases) {
        EJPageReply p;
        ASSERT_EQ(ej.QueryRange(c.r, p), c.want) << c.r.first << ".." << c.r.last;
        if (c.want == kEJOk) {
            EXPECT_EQ(dumper.produced.back(), std::make_pair(c.first, c.last));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.page), 5), "ZEKTA");
            EXPECT_EQ(p.page[107], '2');  // header kind 2 from the range queries
            // 108 header bytes plus three fields of 100 bytes.
            EXPECT_EQ(p.length, 108u + 300u);
        }
    }
    // With fromStart set, the asked range 99..99 is expected to reach the dumper as 50..50, the
    // journal's last number.
    EJRangeRequestIII fromStart = Request(99, 99);
    fromStart.fromStart = 1;
    EJPageReply p;
    ASSERT_EQ(ej.QueryRange(fromStart, p), kEJOk);
    EXPECT_EQ(dumper.produced.back(), std::make_pair(50u, 50u));

    // Cycle mode goes through ResolveCooCycle, and a failed resolution refuses the range.
    dumper.cycleOk = false;
    EJRangeRequestIII cycle = Request(12, 13);
    cycle.numberCycleMode = 1;
    EXPECT_EQ(ej.QueryRange(cycle, p), kEJRangeNotServable);
    // A journal whose first and last numbers are both 0 is reported as empty rather than
    // unservable.
    dumper.first = dumper.last = 0;
    EJRangeRequestIII empty = Request(0, 0);
    empty.fromStart = 1;
    EXPECT_EQ(ej.QueryRange(empty, p), kEJEmptyJournal);
}

TEST(EJInterfaceIII, NoDumperRefusesWithAReason) {
    EJInterface_III ej;
    EJRangeRequestIII r = Request(10, 20);
    EJPageReply p;
    EXPECT_EQ(ej.QueryRange(r, p), kEJJournalMismatch);
    EXPECT_NE(ej.LastError().find("no document dumper"), std::string::npos);
}

TEST(EJInterfaceIII, PagesNeverPassTheLimitAndEmptyPagesAreLast) {
    EJInterface_III ej;
    FakeDumper<EJInterface_III> dumper(ej);
    ej.AttachDumper(&dumper);
    // 100 fields of 1000 bytes would make 100000 bytes, so the page must be cut at kPageLimit, and
    // status 1 asks for a follow-up.
    dumper.fields = 100;
    dumper.size = 1000;
    EJRangeRequestIII r = Request(10, 20);
    EJPageReply p;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    EXPECT_LE(p.length, EJInterface_III::kPageLimit);
    EXPECT_EQ(p.status, 1);
    // A follow-up page resumes behind the mark: the fields already delivered are skipped.
    r.firstPage = 0;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    ASSERT_GE(p.length, 2u);
    // The follow-up page is expected to open with two 0xFF bytes ahead of its fields.
    EXPECT_EQ(p.page[0], 0xFF);
    EXPECT_EQ(p.page[1], 0xFF);
    EXPECT_LE(p.length, EJInterface_III::kPageLimit);

    dumper.fields = 0;
    // Resetting the delivered count through Page() makes the next query start from the first field
    // again, so only dumper.fields = 0 decides that the result is empty.
    ej.Page().fieldsDelivered = 0;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    EXPECT_EQ(p.length, 0u);
    EXPECT_EQ(p.status, 0);  // an empty page is the last, whatever the producer wanted
}

TEST(EJInterfaceIII, FieldWriterFlags) {
    EJInterface_III ej;
    const uint8_t x[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ej.WriteField(x, 4, 1));  // output off: nothing
    EXPECT_EQ(ej.Page().length, 0u);
}

TEST(EJInterfaceIII, DateRangeRepliesWithThePositions) {
    EJInterface_III ej;
    FakeDumper<EJInterface_III> dumper(ej);
    ej.AttachDumper(&dumper);
    EJDateRangeRequestIII d;
    d.journal = 3;
    d.producePage = 1;
    d.firstPage = 1;
    d.reportRange = 1;
    EJRangeReply reply;
    ASSERT_EQ(ej.QueryDateRange(d, reply), kEJOk);
    EXPECT_EQ(reply.first, 10u);
    EXPECT_EQ(reply.last, 50u);
    // 408 is the 108-byte header plus 3 fields of 100 bytes, the same as in the number-range case.
    EXPECT_EQ(reply.length, 408u);
    EXPECT_TRUE(dumper.headerHadDays);
    d.journal = 4;
    EXPECT_EQ(ej.QueryDateRange(d, reply), kEJJournalMismatch);
}

TEST(EJInterfaceIV, NoFollowUpAfterALastPage) {
    EJInterface_IV ej;
    FakeDumper<EJInterface_IV> dumper(ej);
    ej.AttachDumper(&dumper);
    EJRangeRequestIV r = Request(10, 20);
    r.firstPage = 0;
    EJPageReply p;
    EXPECT_EQ(ej.QueryRange(r, p), kEJAfterLastPage);  // nothing asked yet: the status is 0 at load
    r.firstPage = 1;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    // The IV interface keeps the journal's own bounds, 10 and 50, from the first query, not the
    // clamped 10..20.
    EXPECT_EQ(ej.JournalFirst(), 10u);
    EXPECT_EQ(ej.JournalLast(), 50u);
    r.firstPage = 0;
    dumper.wantMore = 0;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    EXPECT_EQ(p.status, 0);
    // Once a page has ended with status 0, a further follow-up is refused until a new first page
    // is asked for.
    EXPECT_EQ(ej.QueryRange(r, p), kEJAfterLastPage);

    EJDateRangeRequestIV d;
    d.journal = 3;
    d.producePage = 1;
    d.firstPage = 0;
    // The date path follows the same rule, because the last number page ended with status 0.
    EXPECT_EQ(ej.QueryDateRange(d, p), kEJAfterLastPage);
    d.firstPage = 1;
    dumper.wantMore = 1;
    ASSERT_EQ(ej.QueryDateRange(d, p), kEJOk);
    EXPECT_EQ(p.status, 1);
}

TEST(EJInterfaceIV, KeepStateSuppressesTheFieldWriter) {
    EJInterface_IV ej;
    FakeDumper<EJInterface_IV> dumper(ej);
    ej.AttachDumper(&dumper);
    // With keep state on, WriteField adds nothing, so the reply holds only the 108-byte header.
    ej.SetKeepState(true);
    EJRangeRequestIV r = Request(10, 20);
    EJPageReply p;
    ASSERT_EQ(ej.QueryRange(r, p), kEJOk);
    EXPECT_EQ(p.length, 108u);  // the header only
    ej.SetSourceMode(1);
    ej.SetFirstArea(528, 1056);
    ej.SetSecondArea(0, 0);
    // Area(1) is expected to return the bounds given to SetFirstArea.
    EXPECT_EQ(ej.Area(1).end, 1056u);
    EXPECT_EQ(EJInterface_IV::GetComponentRevision(), 500);
    EXPECT_EQ(EJInterface_III::GetComponentRevision(), 310);
}

}  // namespace
}  // namespace journal

namespace journal {
namespace {

TEST(EJConfigurationSection, TaxTableAndIdentityRecordsStayWithinTheirLayouts) {
    // 0x747 holds 20 entries (IV: 60); two full name tables must not run past the record.
    EXPECT_EQ(TaxTableRecordEntries(12, 5, false), 17u);
    // Two tables of 20 would sum to 40 but are held to the 20-entry record; with the IV flag, 40
    // plus 30 is held to 60.
    EXPECT_EQ(TaxTableRecordEntries(20, 20, false), 20u);
    EXPECT_EQ(TaxTableRecordEntries(40, 30, true), 60u);
    // 0x79C carries its terminator only when the text fills its 20 characters.
    EXPECT_EQ(IdentityRecordBody(std::string(20, 'A')).size(), 21u);
    EXPECT_EQ(IdentityRecordBody(std::string(19, 'B')), std::string(19, 'B'));
    // Text longer than 20 characters is cut to 20 and then takes the terminator, giving 21 bytes.
    EXPECT_EQ(IdentityRecordBody(std::string(30, 'C')).size(), 21u);
}

TEST(EJStreamHeader, FieldsSitAtTheirOffsets) {
    EJStreamHeaderFields f;
    f.boardTag = "ZEKTA";
    f.serial = "TV0123456789";
    f.lastNumber = "0001234";
    f.headerKind = "2";
    f.firstDate = "0501202612345";  // longer than its field: cut
    const EJStreamHeader h = BuildEJStreamHeader(f);
    const std::string text(h.begin(), h.end());
    EXPECT_EQ(text.substr(0, 5), "ZEKTA");
    // The serial is padded with spaces to fill its 20-character field at offset 19.
    EXPECT_EQ(text.substr(19, 20), "TV0123456789        ");
    EXPECT_EQ(text.substr(76, 7), "0001234");  // the six-digit COO stands at 77
    // Only the first 8 of the 13 characters land in the field at offset 91.
    EXPECT_EQ(text.substr(91, 8), "05012026");
    EXPECT_EQ(text[107], '2');
    // Parsing reads the fields back from the same offsets, so the last number survives the round
    // trip.
    const EJStreamHeaderFields back = ParseEJStreamHeader(h.data());
    EXPECT_EQ(back.lastNumber, "0001234");
}

}  // namespace
}  // namespace journal
