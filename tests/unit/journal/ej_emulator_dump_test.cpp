// The whole path on a dump the library did not make: the emulator writes a saved journal of a few
// business days, and the range queries deliver its documents as the detail-tape image stream.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "journal/ej_interface_12.h"
#include "platform/clock.h"
#include "stream_parser.h"
#include "support/temp_dir.h"

namespace journal {
namespace {

// The build can bake the emulator's path into TAVRO_EMULATOR_PATH. When that is empty, the
// TAVRO_EMULATOR environment variable is read instead. An empty result makes SetUp skip the test.
std::string EmulatorPath() {
    std::string path = TAVRO_EMULATOR_PATH;
    if (path.empty()) {
        // Local runs of a partial build may name an emulator built elsewhere.
        const char* env = std::getenv("TAVRO_EMULATOR");
        if (env != nullptr) path = env;
    }
    return path;
}

// Each test writes its dump into a fresh temporary directory. The fake clock is set in SetUp and
// installed by ScopedClock for the fixture's lifetime. scoped_ is declared after clock_, so it is
// built after the clock it references and destroyed before it.
class EmulatorDump : public ::testing::Test {
protected:
    void SetUp() override {
        emulator_ = EmulatorPath();
        if (emulator_.empty()) GTEST_SKIP() << "tavro-emulator was not built";
        clock_.now = platform::LocalTime{2026, 6, 1, 12, 0, 0, 0, 1};
    }

    // Runs the emulator's journal-dump command with the given arguments. It writes journal.bin
    // into the temporary directory and sends stdout to out.txt. The function returns true only
    // when the shell command exits with status zero.
    bool Write(const std::string& args, std::string& path) {
        path = dir_.File("journal.bin");
        const std::string command = "'" + emulator_ + "' journal-dump --out '" + path + "' " +
                                    args + " > '" + dir_.File("out.txt") + "'";
        return std::system(command.c_str()) == 0;
    }

    // Pages through one range query. The first call sends firstPage as given, and every later call
    // clears it so the interface continues. The loop stops on a nonzero result, which is left in
    // result, or on a reply status of 0, which marks the last page. Pages gathered before an error
    // are still returned. The 100000 bound keeps a query that never finishes from hanging the
    // test.
    std::vector<std::vector<uint8_t>> Run(EJInterface_12& ej, EJRangeRequest r, int& result) {
        std::vector<std::vector<uint8_t>> pages;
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

    std::string emulator_;
    testsupport::TempDir dir_{"tavro_journal"};
    platform::FakeClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(EmulatorDump, CooRangeOfABusinessDay) {
    std::string path;
    // Day 1: day start 1, coupons 2..7 (coupon 2 has 40 items), reduction 8; day 2: 9..16.
    ASSERT_TRUE(Write("--date 05012026 --days 2 --coupons 6 --items 3 --long-items 40", path));
    // Loops over a single generation, 2.
    for (uint32_t generation : {2u}) {
        EJInterface_12 ej;
        ej.OpenGen2Dump(path);
        ej.SelectGeneration(generation);
        ASSERT_EQ(ej.ReadJournalNumber(), 1) << ej.LastError();
        EJRangeRequest r;
        // Asks by document number for documents 3 through 5 of journal 1.
        r.first = 3;
        r.last = 5;
        r.journal = 1;
        r.keyKind = kKeyNumbers;
        r.newPage = 1;
        r.firstPage = 1;
        int result = -1;
        const auto pages = Run(ej, r, result);
        ASSERT_EQ(result, 0) << ej.LastError();
        const testing::ParsedStream s = testing::ParseStream(testing::JoinPages(pages));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.key, "MFD001COO000003000005");
        std::vector<uint32_t> numbers;
        for (const auto& d : s.documents) numbers.push_back(d.number);
        // The stream starts with two documents numbered 0. Numbers 1 and 2 also arrive, although
        // the request begins at 3.
        EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 0, 1, 2, 3, 4, 5}));
        // The long coupon: 40 item lines of description and amount, then the stored thanks line.
        const auto& coupon = s.documents[3];
        EXPECT_EQ(coupon.type, 2);
        // 42 lines = one heading + 40 item lines + one thanks line.
        ASSERT_EQ(coupon.lines.size(), 42u);
        EXPECT_EQ(coupon.lines.front(), "CUPOM FISCAL");
        EXPECT_EQ(coupon.lines[1].substr(0, 16), "ARROZ TIPO 1 5KG");
        // The amount column starts at offset 40 of an item line.
        EXPECT_EQ(coupon.lines[1].substr(40), "199");
        EXPECT_EQ(coupon.lines.back(), "OBRIGADO, VOLTE SEMPRE!");
        EXPECT_EQ(coupon.endCode, 0x492);
        // It did not fit one page: a continuation page carries the resume mark.
        bool resumed = false;
        // The scan starts at the second page because the first page cannot be a continuation.
        for (size_t i = 1; i < pages.size(); ++i)
            resumed = resumed || (pages[i][0] == 0xFF && pages[i][1] == 0xFF);
        EXPECT_TRUE(resumed);
    }
}

TEST_F(EmulatorDump, DateRangeOfTheSecondDay) {
    std::string path;
    ASSERT_TRUE(Write("--date 28022028 --days 3 --coupons 4 --items 2 --long-items 2", path));
    // Only the fake clock's year is changed. The dump itself was already written by this point.
    clock_.now.year = 2029;
    EJInterface_12 ej;
    ej.OpenGen2Dump(path);
    ej.SelectGeneration(2);
    EJDateRangeRequest d;
    // firstDay is 29 February 2028, the second day of a dump starting 28 February. Setting lastDay
    // to the same value limits the query to one day.
    EJToDayNumber(d.firstDay, 29, 2, 2028);
    d.lastDay = d.firstDay;
    d.journal = ej.ReadJournalNumber();
    d.producePage = 1;
    d.firstPage = 1;
    d.reportRange = 1;
    std::vector<std::vector<uint8_t>> pages;
    uint32_t first = 0, last = 0;
    for (int i = 0; i < 1000; ++i) {
        EJRangeReply reply;
        ASSERT_EQ(ej.QueryDateRange(d, reply), 0) << ej.LastError();
        if (i == 0) {
            first = reply.first;
            last = reply.last;
        }
        pages.emplace_back(reply.page, reply.page + reply.length);
        if (reply.status == 0) break;
        d.firstPage = 0;
    }
    // Six documents per day: day one is 1..6, so day two is 7..12.
    EXPECT_EQ(first, 7u);  // each day: start, 4 coupons, reduction
    EXPECT_EQ(last, 12u);
    const testing::ParsedStream s = testing::ParseStream(testing::JoinPages(pages));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.key, "MFD001DATA2902202829022028");
    // Two leading documents plus the six of the day.
    ASSERT_EQ(s.documents.size(), 2u + 6u);
    for (size_t i = 2; i < s.documents.size(); ++i) EXPECT_EQ(s.documents[i].day, d.firstDay);
    // The day ends with its reduction, which is type 3.
    EXPECT_EQ(s.documents.back().type, 3);
    EXPECT_EQ(s.documents.back().endCode, 0x493);
}

TEST_F(EmulatorDump, GenerationOneDump) {
    std::string path;
    ASSERT_TRUE(Write("--generation 1 --journal 7 --days 1 --coupons 2", path));
    EJInterface_12 ej;
    ej.OpenGen1Dump(path);
    ej.SelectGeneration(1);
    EXPECT_EQ(ej.ReadJournalNumber(), 7) << ej.LastError();
    EJRangeRequest r;
    r.first = 1;
    r.last = 4;
    r.journal = 7;
    r.keyKind = kKeyNumbers;
    r.newPage = 1;
    r.firstPage = 1;
    // With fromStart set, the range starts at document 1 itself.
    r.fromStart = 1;
    int result = -1;
    const auto pages = Run(ej, r, result);
    ASSERT_EQ(result, 0) << ej.LastError();
    // From the number itself: no journal opening in front.
    EXPECT_EQ(testing::ParseStream(testing::JoinPages(pages)).documents.size(), 4u);
    // A generation-1 dump is not taken for a generation-2 one.
    EJInterface_12 wrong;
    wrong.OpenGen2Dump(path);
    wrong.SelectGeneration(2);
    // The reply is a temporary on the heap, only there to satisfy the reference parameter.
    EXPECT_EQ(wrong.QueryRange(r, *std::make_unique<EJPageReply>()), kEJJournalUnreadable);
}

// Each invalid invocation must exit nonzero. Stderr is discarded so that expected failures stay
// quiet.
TEST_F(EmulatorDump, BadArgumentsAreRefused) {
    const std::string base = "'" + emulator_ + "' journal-dump ";
    EXPECT_NE(std::system((base + "--days 2 2>/dev/null").c_str()), 0);  // no --out
    EXPECT_NE(std::system(
                  (base + "--out '" + dir_.File("x.bin") + "' --generation 5 2>/dev/null").c_str()),
              0);
    // 30022026 names 30 February 2026, a date that does not exist.
    EXPECT_NE(
        std::system(
            (base + "--out '" + dir_.File("x.bin") + "' --date 30022026 2>/dev/null").c_str()),
        0);
    // A serial number the dump cannot hold would otherwise give a broken dump and a success.
    EXPECT_NE(std::system((base + "--out '" + dir_.File("x.bin") + "' --serial " +
                           std::string(300, 'S') + " 2>/dev/null >/dev/null")
                              .c_str()),
              0);
    // A 20-character serial is accepted, so only the oversized one is refused.
    EXPECT_EQ(std::system((base + "--out '" + dir_.File("x.bin") + "' --serial " +
                           std::string(20, 'S') + " >/dev/null")
                              .c_str()),
              0);
}

}  // namespace
}  // namespace journal
