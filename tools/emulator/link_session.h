#pragma once
// One link as the printer sees it: bytes come in from the host, units are recognised (native
// frames, lone NAK, and on USB the DKR/ECF frame, SYN and ENQ), commands run through the table
// and replies are scheduled, shaped by the fault switches. Nothing here touches a device or the
// clock: the event loop feeds bytes with the current time and writes what falls due.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "faults.h"
#include "frame_log.h"
#include "printer_state.h"
#include "strict_rules.h"

namespace emulator {

enum class PortKind { Serial, Usb };

// One write to the host, due at a time on the event loop's millisecond clock.
struct Transmission {
    uint64_t dueMs = 0;
    std::string bytes;
    std::string kind;  // for the log: native, interim, nak, dkr, syn, ack, junk
};

class LinkSession {
public:
    LinkSession(PortKind kind, std::string portName, const CommandTable& table, PrinterState& state,
                FaultSwitches& faults, FrameLog& log);

    // Bytes from the host at nowMs; epochSeconds is the host's calendar time for the printer clock.
    void Feed(std::string_view bytes, uint64_t nowMs, int64_t epochSeconds);
    // The host closed the device: partial input and unsent replies are forgotten.
    void Disconnected();

    std::optional<uint64_t> NextDueMs() const;
    // Removes and returns the transmissions due at nowMs, in order.
    std::vector<Transmission> TakeDue(uint64_t nowMs);

    // The host opened the device (seen before any byte of the new opening is fed).
    void HostOpened() { guard_.NewOpening(); }

    // Whether the USB link answers DKR/ECF bytes (a native-only printer ignores them).
    void SetDkrEnabled(bool on) { dkrEnabled_ = on; }
    // Strict (the default): requests a real printer would not take are refused and logged
    // (strict_rules.h). Lenient: they are answered as far as they can be understood.
    void SetStrict(bool on) { strict_ = on; }
    // Paces what goes to the host to a line of this many bits a second (ten bits a byte): each
    // transmission falls due when its last byte would have crossed such a line. 0: unpaced.
    void SetLineRate(int64_t baud) { baud_ = baud > 0 ? baud : 0; }
    const std::string& portName() const { return portName_; }

    // A unit left unfinished this long is dropped before the next byte is taken.
    static constexpr uint64_t kUnitTimeoutMs = 3000;
    static constexpr size_t kMaxNativeFrame = 36863;

private:
    enum class State {
        Idle,
        NativeSequence,
        NativeBody,
        NativeChecksum,
        DkrHeader,
        DkrBody,
        EnqCounter
    };

    void TakeByte(unsigned char b, uint64_t nowMs, int64_t epochSeconds);
    void FlushJunk();
    void FlushAck();
    void Abandon();

    void OnNativeFrame(uint64_t nowMs, int64_t epochSeconds);
    void OnLoneNak(uint64_t nowMs);
    void OnDkrFrame(uint64_t nowMs, int64_t epochSeconds);
    void OnSyn(uint64_t nowMs);
    void OnEnquiry(unsigned char counter, uint64_t nowMs);
    bool PrinterOff();
    // The fault plan of one transmission; a plan that spoils, withholds or delays the answer
    // makes a resend of the request legal.
    FaultPlan TakePlan(std::string_view command, bool enquiry = false);
    void RefuseNative(const std::string& reason, uint64_t nowMs);
    void RefuseDkr(const std::string& reason, const DkrRequest& request, uint64_t nowMs);

    struct NativeReply {
        uint8_t sequence = 0;
        std::vector<std::string> fields;
        std::string command;  // "0001"
    };
    void SendNative(const NativeReply& reply, const FaultPlan& plan, uint64_t nowMs);
    void SendDkr(const std::string& frame, const FaultPlan& plan, uint64_t nowMs);
    // One answer, whole or (split_writes) in several writes some time apart.
    void ScheduleAnswer(uint64_t dueMs, const std::string& bytes, const std::string& kind,
                        int splitBytes, int splitIntervalMs);
    std::string Corrupt(std::string frame, const FaultPlan& plan, bool native) const;
    void Schedule(uint64_t dueMs, std::string bytes, std::string kind);

    PortKind kind_;
    std::string portName_;
    const CommandTable& table_;
    PrinterState& state_;
    FaultSwitches& faults_;
    FrameLog& log_;
    bool dkrEnabled_ = true;
    bool strict_ = true;
    SequenceGuard guard_;

    State scan_ = State::Idle;
    std::string unit_;
    std::string junk_;
    bool pendingAck_ = false;
    bool escaped_ = false;
    size_t checksumLeft_ = 0;
    size_t dkrLength_ = 0;
    uint64_t lastByteMs_ = 0;

    std::optional<NativeReply> lastNative_;
    std::string lastNativeRequest_;  // STX through checksum, for recognising a repetition
    uint16_t lastReturnCode_ = 0;

    uint8_t dkrSequence_ = 0;
    std::string lastDkrReply_;
    std::string lastDkrCommand_;
    std::deque<std::string> pendingBlocks_;  // replies held for the enquiry
    bool lastWasDkr_ = false;

    std::deque<Transmission> outgoing_;
    int64_t baud_ = 0;
    uint64_t lineFreeUs_ = 0;  // when the paced line has sent everything scheduled
};

}  // namespace emulator
