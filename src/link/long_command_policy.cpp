/*
 * Decides whether a request is one of the long commands and how many interim frames it may get. A
 * fixed table lists the covered command bytes per family; LookupInterimLimit reads family and
 * command from the payload, picks t2, t3 or t4, and lets an armed one-shot replace that limit with
 * t1 once.
 */
#include "link/long_command_policy.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "link/native_frame.h"

namespace printerlink {
namespace {

struct CoveredFamily {
    uint8_t family;
    std::initializer_list<uint8_t> commands;
};

// Built once on first use; each family has a single row, so IsLongCommand may stop at the first
// row whose family matches.
const std::array<CoveredFamily, 7>& CoveredCommands() {
    static const std::array<CoveredFamily, 7> table{{
        {0x00, {0x01}},
        {0x05, {0x02, 0x07, 0x0C, 0x22, 0x40, 0x70, 0x72, 0x85}},
        {0x07, {0x01, 0x02, 0x54}},
        {0x08, {0x02}},
        {0x09, {0x03, 0x04, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x10}},
        {0x0A,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A, 0x12, 0x15, 0x18, 0x20, 0x22, 0x23}},
        {0x0E, {0x01, 0x02, 0x03, 0x06, 0x0B, 0x10, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x30, 0x32}},
    }};
    return table;
}

}  // namespace

bool IsLongCommand(uint8_t family, uint8_t command) {
    for (const auto& row : CoveredCommands()) {
        if (row.family != family) continue;
        return std::find(row.commands.begin(), row.commands.end(), command) != row.commands.end();
    }
    return false;
}

InterimLimit LookupInterimLimit(const LongCommandPolicy& policy, std::span<const uint8_t> payload,
                                OneShotLimit& oneShot) {
    InterimLimit result;
    const uint8_t family = payload.size() > 0 ? payload[0] : 0;
    uint8_t command = payload.size() > 1 ? payload[1] : 0;
    // Missing bytes read as 0; payload 0x0A, ESC, 0x02 reads as family 0x0A, command 0x02.
    if (command == ctl::kEsc) command = payload.size() > 2 ? payload[2] : 0;

    if (policy.enable != 0 && IsLongCommand(family, command)) {
        result.covered = true;
        if (family == 0x09 && command == 0x10) {
            result.limit = policy.t2;
        } else if (family == 0x0A && command == 0x02) {
            result.limit = policy.t4;
        } else {
            result.limit = policy.t3;
        }
    }
    // Only a covered command takes the one-shot; consumed is cleared otherwise, so a later
    // GiveBack re-arms only when this lookup used it.
    if (oneShot.armed != 0 && result.covered) {
        result.limit = policy.t1;
        oneShot.armed = 0;
        oneShot.consumed = 1;
    } else {
        oneShot.consumed = 0;
    }
    return result;
}

}  // namespace printerlink
