#pragma once
// What the link tests share: results compared with the numbers applications see, and the link
// of the running test, reached by the helpers that send commands through it.

#include <ostream>

#include "link/printer_link.h"
#include "platform/clock.h"

namespace printerlink {

constexpr bool operator==(TransportStatus s, int value) { return ToResult(s) == value; }
inline void PrintTo(TransportStatus s, std::ostream* os) { *os << ToResult(s); }

}  // namespace printerlink

namespace linktest {

// Follows whichever clock the test has installed, whenever it installed it, so that a link built
// before the test's fake clock still waits on it.
class InstalledClock final : public platform::Clock {
public:
    uint32_t TickMs() override { return platform::GetClock().TickMs(); }
    platform::LocalTime Now() override { return platform::GetClock().Now(); }
    int64_t EpochSeconds() override { return platform::GetClock().EpochSeconds(); }
    void SleepMs(uint32_t ms) override { platform::GetClock().SleepMs(ms); }
};

inline platform::Clock& FollowingClock() {
    static InstalledClock clock;
    return clock;
}

inline printerlink::PrinterLink*& CurrentLinkSlot() {
    static printerlink::PrinterLink* link = nullptr;
    return link;
}

// The link of the running test's fixture.
inline printerlink::PrinterLink& Link() { return *CurrentLinkSlot(); }

// A link for the running test, reached through Link() while it lives.
class TestLink {
public:
    printerlink::PrinterLink link{FollowingClock()};
    TestLink() { CurrentLinkSlot() = &link; }
    ~TestLink() { CurrentLinkSlot() = nullptr; }
    TestLink(const TestLink&) = delete;
    TestLink& operator=(const TestLink&) = delete;
};

}  // namespace linktest
