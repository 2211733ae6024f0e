#pragma once
// The printer's command table driven in process: native requests one at a time on a state of the
// test's own, at a host time the test chooses, with the local zone set to UTC.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "commands.h"
#include "printer_state.h"

namespace emulator {

constexpr int64_t kHostEpoch = 1768471200;  // 2026-01-15 10:00:00 UTC

struct Command {
    uint16_t code;
    uint16_t extension;
    std::vector<std::string> params;
};

class NativeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    NativeResult RunAt(const Command& c, int64_t epoch) {
        NativeRequest request;
        request.sequence = 0x82;
        request.hasCode = true;
        request.code = c.code;
        request.hasExtension = true;
        request.extension = c.extension;
        request.params = c.params;
        request.fieldCount = 2 + c.params.size();
        CommandContext context{state, epoch, 0};
        return table.RunNative(context, request);
    }

    CommandTable table = CommandTable::Standard();
    PrinterState state;
};

}  // namespace emulator
