// Filling the detail-tape memory for benches: coupons played through the command table.

#include "memory_fill.h"

#include <gtest/gtest.h>

#include "detail_tape_memory.h"
#include "fiscal_memory.h"

namespace emulator {
namespace {

TEST(MemoryFill, PlaysCouponsUntilTheTapeHoldsTheSize) {
    const CommandTable table = CommandTable::Standard();
    PrinterState state;
    std::string error;
    ASSERT_TRUE(FillDetailTape(table, state, 1768471200, 64 * 1024, &error)) << error;
    const std::string& tape = state.Attachment("mfd");
    EXPECT_GE(tape.size(), 64u * 1024);
    const auto entries = IndexTape(tape);
    size_t coupons = 0, reductions = 0;
    for (const auto& e : entries) {
        coupons += e.type == kTapeCoupon;
        reductions += e.type == kTapeReductionZ;
    }
    EXPECT_EQ(static_cast<int64_t>(coupons), state.Counter(8));
    EXPECT_EQ(static_cast<int64_t>(reductions), state.Counter(2));
    EXPECT_GE(reductions, 1u);
    // The whole tape is documents: the walk ends at its last byte.
    EXPECT_EQ(entries.back().offset + entries.back().size, tape.size());
    EXPECT_EQ(FiscalMemory(state).LastCrz(), static_cast<uint32_t>(state.Counter(2)));
    // Each day on a date of its own, every one before the host's: the host's next coupon opens.
    uint16_t previous = 0;
    for (const ReductionFigures& z : FiscalMemory(state).Reductions()) {
        EXPECT_GT(z.movementDay, previous) << z.crz;
        previous = z.movementDay;
    }
    EXPECT_LT(previous, DayOf("15012026"));
    CommandContext context{state, 1768471200, 0};
    EXPECT_EQ(table.RunNative(context, NativeCommand(0x0A01, 0x0000, {"", ""})).returnCode, kRcOk);
}

TEST(MemoryFill, RefusesWhileADocumentIsOpen) {
    const CommandTable table = CommandTable::Standard();
    PrinterState state;
    NativeRequest open;
    open.hasCode = open.hasExtension = true;
    open.code = 0x0A01;
    open.params = {"", ""};
    CommandContext context{state, 1768471200, 0};
    ASSERT_EQ(table.RunNative(context, open).returnCode, kRcOk);
    std::string error;
    EXPECT_FALSE(FillDetailTape(table, state, 1768471200, 1024, &error));
    EXPECT_NE(error.find("0A01"), std::string::npos) << error;
}

}  // namespace
}  // namespace emulator
