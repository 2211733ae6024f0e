#pragma once
// The one transport interface of the printer link, and what the serial and the USB transport
// share: the request being built and its saved copy, the stored reply, the state, the last
// status, the long-command policy, the frame dumps and the native reply reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "link/long_command_policy.h"
#include "link/native_frame.h"
#include "link/port_io.h"
#include "link/port_params.h"
#include "link/reply_field.h"
#include "link/transport_status.h"
#include "platform/clock.h"

namespace printerlink {

// Transport states.
inline constexpr int32_t kStateClosed = 0;
inline constexpr int32_t kStateIdle = 1;
inline constexpr int32_t kStateBusy = 2;

// Every reply byte must come within this time.
inline constexpr uint32_t kReplyByteTimeoutMs = 2500;

// What a printer link lends its transports: the clock every wait is measured on, the day log
// the frame dumps go to (none: not logged), the native sequence byte that both transports share,
// and the command set the printer speaks (0 native, 1 DKR/ECF).
struct LinkServices {
    explicit LinkServices(platform::Clock& c) : clock(c) {}
    platform::Clock& clock;
    core::LogSink* log = nullptr;
    NativeSequenceCounter sequence;
    int32_t protocolVariant = 0;
};

class TransportBase {
public:
    virtual ~TransportBase() = default;

    // ---- the operations the link forwards to the selected transport
    // USB ignores every parameter but the port.
    virtual TransportStatus Open(const PortParams& params) = 0;
    // 0, or 3 when not open.
    virtual TransportStatus Close() = 0;
    // Serial: the modem-line check; USB: 0.
    virtual TransportStatus CheckLine() = 0;
    // Sends the request and reads the reply; keepSequence repeats the request under the current
    // sequence byte.
    [[nodiscard]] virtual TransportStatus Exchange(bool keepSequence) = 0;
    // After a NAK: the transport's own recovery, or the NAK itself when it has none.
    virtual TransportStatus ResendAfterNak() { return status::kNak; }
    [[nodiscard]] virtual TransportStatus AddField(const void* data, uint32_t length, int32_t kind,
                                                   uint8_t more) = 0;
    virtual int32_t CountReplyFields() const = 0;
    [[nodiscard]] virtual TransportStatus ReadReplyField(int32_t index, int32_t type,
                                                         ReplyField& field) const = 0;

    TransportBase(const TransportBase&) = delete;
    TransportBase& operator=(const TransportBase&) = delete;

    // Empties the request (length 0, payload count 0, no field added).
    void BeginRequest() {
        request_.Clear();
        secretRequest_ = false;
    }
    // The request, its payload count and field flag back as they were before the last exchange.
    void RestoreSavedRequest() { request_ = saved_; }

    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    TransportStatus GetLastStatus() const { return lastStatus_; }
    void SetLastStatus(TransportStatus status) { lastStatus_ = status; }

    void SetLongCommandPolicy(const LongCommandPolicy& policy) { policy_ = policy; }
    const LongCommandPolicy& GetLongCommandPolicy() const { return policy_; }
    void ArmOneShotLimit() { oneShot_.armed = 1; }
    const OneShotLimit& GetOneShotLimit() const { return oneShot_; }

    // Level of every frame dump (0: none).
    void SetLogLevel(uint8_t level) { logLevel_ = level; }
    // The request being built carries a secret (a signing key): its frame dumps show the bytes
    // after the command code as '*', until the request is begun anew.
    void MarkRequestSecret() { secretRequest_ = true; }
    uint8_t GetLogLevel() const { return logLevel_; }

    // The stored reply of the last read (native: sequence byte .. checksum; DKR/ECF: lead byte
    // .. checksum), readable until the next exchange.
    std::span<const uint8_t> StoredReply() const { return reply_; }
    const RequestBuffer& Request() const { return request_; }
    // The bytes of the last frame written, as they went on the wire.
    const std::vector<uint8_t>& LastWritten() const { return lastWritten_; }

    bool IsPortOpen() const { return io_.IsOpen(); }
    platform::BytePort* Port() const { return io_.Port(); }

protected:
    TransportBase(LinkServices& services, size_t bufferSize, uint32_t payloadLimit);

    struct NativeReadOptions {
        bool compareChecksum = true;
        bool clearLineErrorsWhileDraining = true;
    };

    void SaveRequest() { saved_ = request_; }
    void LogLine(const std::string& text);
    void LogDump(const char* title, std::span<const uint8_t> bytes, bool nativeCommandSet);
    // "COMnn: no answer in N s" (port 0: "USB: ..."): an exchange that heard not one byte back,
    // after all its attempts. Without it a silent printer shows only as frames going out.
    void LogSilence(int32_t port, uint32_t elapsedMs);

    // The reply state machine over the port: lead, after-ACK, frame, checksum. Results 0, 6, 9,
    // 22, 24, 27, 28. lastStoredCount_ tells how many bytes the reply stored.
    TransportStatus ReadNativeReply(const NativeReadOptions& options);
    // The garbage path: wait, drop what keeps coming (bounded in time), purge.
    void DrainLine(bool clearLineErrors);

    const size_t bufferSize_;  // request, reply and frame limit
    const uint32_t payloadLimit_;
    PortIo io_;
    RequestBuffer request_;
    RequestBuffer saved_;
    std::vector<uint8_t> reply_;
    std::vector<uint8_t> lastWritten_;
    size_t lastStoredCount_ = 0;
    uint8_t requestSequence_ = 0;  // sequence byte of the frame being exchanged
    int32_t state_ = kStateClosed;
    TransportStatus lastStatus_ = status::kSuccess;
    LongCommandPolicy policy_;
    OneShotLimit oneShot_;
    LinkServices& services_;
    uint8_t logLevel_ = 1;
    bool secretRequest_ = false;
};

}  // namespace printerlink
