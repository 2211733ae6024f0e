#pragma once
// Fault injection. Switches come from command-line flags (the base) and from the control file,
// which is read again before every frame; when its content changes, the switches are rebuilt
// from the base plus the file, and every count starts again.
//
// Every reply the emulator is about to send (to a new frame or to a lone NAK) is one
// transmission. A count switch ("drop=2") applies to that many transmissions, "always" to all.
// A parameterised switch ("stall_ms=3000") applies to all transmissions, or with "/N"
// ("stall_ms=3000/1") to the next N only. With "match=0402" only transmissions for that command
// (four hexadecimal digits native, two for DKR/ECF) are affected and counted. "skip=N" lets the
// next N transmissions (of the matched command) pass untouched before any switch applies, so
// that "match=090E", "skip=4", "return_code=0101/1" fails the fifth block of a download.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dkr_frame.h"

namespace emulator {

enum class ModemLines { Up, Down };

// What to do to one transmission.
struct FaultPlan {
    bool drop = false;
    bool nak = false;
    bool badChecksum = false;
    bool wrongSequence = false;
    bool garbage = false;
    bool ackEnquiry = false;    // DKR/ECF: answer ACK and hold the reply for the enquiry
    bool synReply = false;      // DKR/ECF: SYN and the printer's sequence byte, command not run
    bool enquiryShort = false;  // DKR/ECF: an enquiry answered with the short form, not SOH
    int splitBytes = 0;         // the reply goes out in writes of this many bytes (0: whole)
    int splitIntervalMs = 40;   // time between two such writes
    int interimFrames = 0;
    int interimIntervalMs = 100;
    int stallMs = 0;
    std::optional<uint16_t> returnCode;
    std::optional<DkrStatus> dkrStatus;
    std::optional<uint16_t> printerStatus;
    std::optional<uint16_t> fiscalStatus;
    unsigned char garbageByte = 0x3F;
};

class FaultSwitches {
public:
    // Lines "key=value" that hold under any control file (from the flags).
    // Returns the errors found (unknown keys, bad values); valid lines still apply.
    std::vector<std::string> SetBase(const std::string& lines);
    void SetControlFile(std::string path) { controlPath_ = std::move(path); }

    // Reads the control file when it changed; returns the errors of a changed file.
    std::vector<std::string> Refresh();

    // Decides the faults of one transmission for the given command text and uses up counts.
    // Switches that only shape the answer to an enquiry are used up only by one (`enquiry`).
    FaultPlan TakeForReply(std::string_view command, bool enquiry = false);
    // The write size of split_writes while it is on, without using it up (for the SYN answer,
    // which is not a transmission); 0 when off.
    int SplitBytesNow() const;
    int splitIntervalMs() const { return splitIntervalMs_; }

    ModemLines modemLines() const { return modemLines_; }

    // Parses "key=value" lines (comments '#', blank lines ignored) into the switches.
    std::vector<std::string> Apply(const std::string& lines);

private:
    struct Switch {
        bool on = false;
        int64_t remaining = -1;  // -1: every transmission
        std::string value;
    };
    static constexpr int kSwitchCount = 15;
    void Reset();
    Switch* Find(std::string_view key);
    bool Consume(Switch& s);

    std::string base_;
    std::string controlPath_;
    std::string lastControl_;
    bool haveControl_ = false;
    Switch switches_[kSwitchCount];
    std::string match_;
    int64_t skip_ = 0;
    int interimIntervalMs_ = 100;
    int splitIntervalMs_ = 40;
    unsigned char garbageByte_ = 0x3F;
    ModemLines modemLines_ = ModemLines::Up;
};

}  // namespace emulator
