#include "memory_fill.h"

#include <cstdint>

#include "fiscal_state.h"

namespace emulator {

namespace {

constexpr int kItemsPerCoupon = 5;
constexpr int kCouponsPerDay = 50;
constexpr int64_t kDaySeconds = 86400;

// Plays coupons from the host moment epochSeconds until the tape holds `bytes`, with a reduction Z
// every kCouponsPerDay coupons while fewer than `days` were made (untilClosed: until they were);
// each day after a reduction is played on the next date, as a printer opens no document on the
// date of its last reduction.
bool Play(const CommandTable& table, PrinterState& state, int64_t epochSeconds, size_t bytes,
          int64_t days, bool untilClosed, std::string* error) {
    uint8_t sequence = 0x81;
    auto run = [&](uint16_t code, uint16_t extension, std::vector<std::string> params) {
        NativeRequest request = NativeCommand(code, extension, std::move(params));
        request.sequence = sequence;
        sequence = sequence == 0xFF ? 0x81 : static_cast<uint8_t>(sequence + 1);
        CommandContext context{state, epochSeconds, 0};
        const uint16_t rc = table.RunNative(context, request).returnCode;
        if (rc != kRcOk && error)
            *error = "filling the detail tape: " + CodeText(code) + " answered " + CodeText(rc);
        return rc == kRcOk;
    };
    int coupons = 0;
    while (state.Attachment("mfd").size() < bytes) {
        const size_t before = state.Attachment("mfd").size();
        if (!run(0x0A01, 0x0000, {"", ""})) return false;
        for (int i = 1; i <= kItemsPerCoupon; ++i) {
            if (!run(0x0A02, 0x0000,
                     {std::to_string(7890000 + i), "PRODUTO DE TESTE " + std::to_string(i), "1000",
                      "UN", std::to_string(100 * i), i % 2 ? "Ta" : "F"}))
                return false;
        }
        if (!run(0x0A05, 0x0000, {"1", "100000", "", ""})) return false;
        if (!run(0x0A06, 0x0001, {})) return false;
        if (++coupons % kCouponsPerDay == 0 && days > 0) {
            if (!run(0x0801, 0x0000, {})) return false;
            epochSeconds += kDaySeconds;
            if (--days == 0 && untilClosed) return true;
        }
        if (state.Attachment("mfd").size() <= before) {
            if (error) *error = "filling the detail tape: a coupon left no document";
            return false;
        }
    }
    return true;
}

}  // namespace

bool FillDetailTape(const CommandTable& table, PrinterState& state, int64_t epochSeconds,
                    size_t bytes, std::string* error) {
    // The fill's closed days lie behind the printer's date and its last day, left open, on it, so
    // that the host's next document opens: one day played on a copy of the printer tells how many
    // days the size takes, and the fill starts that many dates back. A day beyond the count goes
    // on without its reduction rather than close the printer's own date.
    const size_t held = state.Attachment("mfd").size();
    if (held >= bytes) return true;
    PrinterState trial = state;
    if (!Play(table, trial, epochSeconds, SIZE_MAX, 1, true, error)) return false;
    const size_t perDay = trial.Attachment("mfd").size() - held;
    const int64_t days = static_cast<int64_t>((bytes - held) / perDay);
    return Play(table, state, epochSeconds - days * kDaySeconds, bytes, days, false, error);
}

}  // namespace emulator
