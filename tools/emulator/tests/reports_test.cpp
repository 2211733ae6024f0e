// The printer's fiscal-day reports through the command table: the reading X, the reduction Z that
// closes the day, the day opening, and their refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"
#include "native_command_test.h"

namespace emulator {
namespace {

// Each test starts from the fixture's printer state and clock. Every Run reads `now`, so a test
// moves the printer's clock by assigning `now` before the next command.
class ReportPrinter : public NativeCommandTest {
protected:
    // Runs the command at the test's current `now`, so a later assignment to `now` reaches every
    // command sent after it.
    NativeResult Run(const Command& c) { return RunAt(c, now); }
    uint16_t Code(const Command& c) { return Run(c).returnCode; }
    // On a refusal, the failure shows the command's code next to the unexpected return code, which
    // tells which step of a sequence such as SellCoupon failed.
    void Ok(const Command& c) { EXPECT_EQ(Run(c).returnCode, kRcOk) << CodeText(c.code); }
    // One coupon of 10,00 in tax Ta, paid in cash.
    void SellCoupon() {
        // The four commands must go in this order. A refusal of one fails the test through Ok, but
        // the later steps are still sent.
        Ok({0x0A01, 0x0000, {"", ""}});
        Ok({0x0A02, 0x0000, {"1", "ITEM", "1000", "UN", "1000", "Ta"}});
        Ok({0x0A05, 0x0000, {"1", "1000", "", ""}});
        Ok({0x0A06, 0x0001, {}});
    }
    // Reads a named day accumulator through a fresh FiscalState view of the same state at the
    // current clock.
    int64_t DayTotal(const char* name) { return FiscalState(state, now).DayTotal(name); }
    // A DKR/ECF command's refusal as the native return code it carries (0 when taken).
    uint16_t DkrCode(uint8_t command, std::vector<std::string> params) {
        DkrRequest request;
        request.command = command;
        request.params = std::move(params);
        CommandContext context{state, now, 0};
        const DkrStatus status = table.RunDkr(context, request).status;
        // field6 becomes the high byte and subcode the low one. A status of 0x08 and 0x01 gives
        // 0x0801, the same refusal code the native commands return.
        return static_cast<uint16_t>(status.field6 << 8 | status.subcode);
    }

    // kHostEpoch is 10:00:00 on 15/01, since adding 14 hours reaches midnight of 16/01 in the
    // reduction test.
    int64_t now = kHostEpoch;  // the host's clock
};

// Keeps the last four decimal digits, zero-padded: 1 gives "0001" and 12345 gives "2345".
std::string Fmt4(int64_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(n % 10000));
    return text;
}

const Command kReadingX{0x0802, 0x0000, {}};
const Command kOpenDay{0x0805, 0x0000, {}};
// The default extension with two empty parameters is the plain reduction. The reduction cases with
// other extensions pass a date and a time instead.
Command ReductionZ(uint16_t extension = 0x0000, std::vector<std::string> params = {"", ""}) {
    return {0x0801, extension, std::move(params)};
}

TEST_F(ReportPrinter, ReadingXIsADocumentWithItsLinesInOneReply) {
    SellCoupon();
    // The counter is read after the sale, so the expected report number is the one after the
    // coupon's.
    const int64_t coo = state.Counter(kCounterCoo);
    const NativeResult r = Run(kReadingX);
    ASSERT_EQ(r.returnCode, kRcOk);
    EXPECT_EQ(state.Counter(kCounterCoo), coo + 1);
    ASSERT_GE(r.data.size(), 3u);
    EXPECT_EQ(r.data[0], Fmt4(coo + 1));
    EXPECT_EQ(r.data[1], "N");  // the whole report in this reply
    EXPECT_EQ(r.data[2], "LEITURA X");
    // A report whose lines all go out in one reply still sends interim frames before that reply.
    EXPECT_GT(r.interimFrames, 0);
    // The reading changes no total.
    EXPECT_EQ(DayTotal("gross"), 1000);
    EXPECT_EQ(state.Counter(kCounterCrz), 0);
}

TEST_F(ReportPrinter, ReductionClosesTheDayAndTheNextDocumentOpensANewOne) {
    SellCoupon();
    ASSERT_EQ(state.GetInt("day_open"), 1);
    // Marks a reduction as due, so the test can check that the reduction clears the flag.
    state.SetInt("reduction_z_pending", 1);
    const int64_t coo = state.Counter(kCounterCoo);
    // Read before the reduction, because the reduction must zero the day totals but leave the
    // grand total as it was.
    const int64_t grandTotal = FiscalState(state, kHostEpoch).GrandTotal();

    const NativeResult z = Run(ReductionZ());
    ASSERT_EQ(z.returnCode, kRcOk);
    EXPECT_EQ(z.data.at(0), "0001");
    EXPECT_EQ(state.Counter(kCounterCrz), 1);
    EXPECT_EQ(state.Counter(kCounterCoo), coo + 1);
    EXPECT_EQ(DayTotal("gross"), 0);
    EXPECT_TRUE(FiscalState(state, kHostEpoch).DayTaxTotals().empty());
    EXPECT_EQ(FiscalState(state, kHostEpoch).GrandTotal(), grandTotal);
    EXPECT_EQ(state.GetInt("day_open"), 0);
    EXPECT_EQ(state.GetInt("reduction_z_pending"), 0);
    EXPECT_EQ(state.GetInt("day_z_done"), 1);
    // The date is the clock's day, 15/01/2026, written as day, month and year with no separators.
    EXPECT_EQ(state.Get("last_z_date"), "15012026");

    // The day is closed: no second reduction until a document opens the next day, and no
    // document of either command set opens on the reduction's date.
    EXPECT_EQ(Code(ReductionZ()), 0x0801);
    for (const Command& opening : {Command{0x0A01, 0x0000, {"", ""}}, Command{0x0E01, 0x0000, {}},
                                   Command{0x0E01, 0x0004, {"01"}}, kOpenDay})
        EXPECT_EQ(Code(opening), 0x0801) << CodeText(opening.code);
    // The DKR/ECF set refuses with the same 0x0801, which DkrCode rebuilds from the status bytes.
    EXPECT_EQ(DkrCode(0x01, {"", "", ""}), 0x0801);
    EXPECT_EQ(DkrCode(0x10, {"", "", ""}), 0x0801);
    // None of the refused openings took a document number.
    EXPECT_EQ(state.Counter(kCounterCoo), coo + 1);
    EXPECT_EQ(Code(kReadingX), kRcOk) << "a reading opens no day";
    // One second before midnight the date is still the reduction's, so a sale is still refused.
    now = kHostEpoch + 14 * 3600 - 1;  // still 15/01 at 23:59:59
    EXPECT_EQ(Code({0x0A01, 0x0000, {"", ""}}), 0x0801);
    now = kHostEpoch + 14 * 3600;  // 16/01 at midnight
    SellCoupon();
    EXPECT_EQ(state.GetInt("day_open"), 1);
    EXPECT_EQ(state.GetInt("day_z_done"), 0);
    EXPECT_EQ(DayTotal("gross"), 1000);
    // The reduction is taken again only because the new day's sale opened the day.
    ASSERT_EQ(Code(ReductionZ()), kRcOk);
    EXPECT_EQ(state.Counter(kCounterCrz), 2);
}

TEST_F(ReportPrinter, ReductionTakesTheClockAndDaylightSavingItIsGiven) {
    // Extension 0x0003 carries a date and a time. A time of 10:00:05 against the host's 10:00:00
    // gives an offset of 5 seconds, and daylight saving is switched on.
    ASSERT_EQ(Code(ReductionZ(0x0003, {"15012026", "100005"})), kRcOk);
    EXPECT_EQ(state.GetInt("clock_offset_s"), 5);
    EXPECT_EQ(state.GetInt("daylight_saving"), 1);
    // The first reduction closed the day. Without reopening it, the second reduction would be
    // refused with 0x0801.
    state.SetInt("day_open", 1);
    // Extension 0x0004 switches daylight saving off and keeps the clock offset set by the previous
    // reduction.
    ASSERT_EQ(Code(ReductionZ(0x0004)), kRcOk);
    EXPECT_EQ(state.GetInt("daylight_saving"), 0);
    EXPECT_EQ(state.GetInt("clock_offset_s"), 5);
}

TEST_F(ReportPrinter, DayOpeningPrintsAReadingAndOpensTheDay) {
    ASSERT_EQ(Code(kOpenDay), kRcOk);
    EXPECT_EQ(state.Counter(kCounterCoo), 1);
    EXPECT_EQ(state.GetInt("day_open"), 1);
    EXPECT_EQ(state.GetInt("day_first_coo"), 1);
    EXPECT_EQ(state.Get("day_open_date"), "15012026");
    EXPECT_EQ(Code(kOpenDay), 0x0802);  // already open
}

TEST_F(ReportPrinter, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(PrinterState&)> arrange;
        Command command;
        uint16_t code;
    };
    const std::vector<Case> cases = {
        {"reading X with a coupon open",
         [](PrinterState& s) { s.Set("coupon", "1,1,1,0,0,0,0,0"); }, kReadingX, kRcWrongState},
        {"reduction with a coupon open",
         [](PrinterState& s) { s.Set("coupon", "1,1,1,0,0,0,0,0"); }, ReductionZ(), kRcWrongState},
        {"day opening with a coupon open",
         [](PrinterState& s) { s.Set("coupon", "1,1,1,0,0,0,0,0"); }, kOpenDay, kRcWrongState},
        {"day opening while a reduction is due",
         [](PrinterState& s) { s.SetInt("reduction_z_pending", 1); }, kOpenDay, kRcDayMustClose},
        {"reduction with a date that does not exist", [](PrinterState&) {},
         ReductionZ(0x0001, {"31022026", "100000"}), kRcNumericField},
        {"reduction with an unknown extension", [](PrinterState&) {}, ReductionZ(0x0006),
         kRcInvalidExtension},
        {"reading X with a parameter", [](PrinterState&) {}, Command{0x0802, 0x0000, {"x"}},
         kRcTooManyFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from a fresh state, so nothing arranged or changed in one case can
        // shape the next.
        state = PrinterState();
        c.arrange(state);
        // The counters are compared as their stored text, so any counter a refusal moved shows up.
        const std::string before = state.Get("counters");
        const NativeResult r = Run(c.command);
        EXPECT_EQ(r.returnCode, c.code);
        // A refused command returns no data fields.
        EXPECT_TRUE(r.data.empty());
        EXPECT_EQ(state.Get("counters"), before);
    }
}

}  // namespace
}  // namespace emulator
