#pragma once
// How many interim frames ("still working") a long command may receive before the transport
// gives up with result 28. Set by the application; the one-shot limit is armed after a reduction
// Z so that the next covered command gets the limit t1 once.

#include <cstdint>
#include <span>

namespace printerlink {

struct LongCommandPolicy {
    uint8_t enable = 0;
    int32_t t1 = 0;
    int32_t t2 = 0;
    int32_t t3 = 0;
    int32_t t4 = 0;
};

struct OneShotLimit {
    uint8_t armed = 0;
    uint8_t consumed = 0;  // the current reply took the armed limit
    // A reply that fails leaves the one-shot for the retry.
    void GiveBack() { armed = consumed; }
};

struct InterimLimit {
    bool covered = false;
    int32_t limit = 0;
};

// True when (family, command) is one of the long commands the policy covers.
bool IsLongCommand(uint8_t family, uint8_t command);

// Looks the request's payload up: the family byte is the first payload byte, the command byte
// the second, or the third when the second is ESC. Consumes an armed one-shot for a covered
// command.
InterimLimit LookupInterimLimit(const LongCommandPolicy& policy, std::span<const uint8_t> payload,
                                OneShotLimit& oneShot);

}  // namespace printerlink
