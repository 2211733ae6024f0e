#pragma once
// An in-memory printer line for the printer-link tests: bytes the "printer" sends become readable
// at a given tick of the fake clock, and a wait for input advances that clock instead of
// sleeping, so time-outs are tested without real time. Each written frame can trigger a scripted
// answer.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "link/native_frame.h"
#include "link/printer_link.h"
#include "link/serial_transport.h"
#include "link/usb_transport.h"
#include "link_test_support.h"
#include "platform/byte_port.h"
#include "platform/clock.h"
#include "tests/support/frames.h"

namespace linktest {

using Bytes = std::vector<uint8_t>;

// A day log that keeps the lines the link writes (a frame dump as its title alone).
class RecordingLog final : public core::LogSink {
public:
    std::vector<std::string> lines;
    void WriteLine(const char* text, uint8_t) override { lines.emplace_back(text); }
    void WriteHexDump(const char* title, const uint8_t*, int, uint8_t, bool) override {
        lines.emplace_back(title);
    }
    bool IsOn() const override { return true; }
    // How many lines hold `text`.
    size_t Count(const std::string& text) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }
};

struct FakeLine {
    struct Pending {
        uint32_t atTick;
        Bytes bytes;
    };
    std::deque<uint8_t> available;
    std::deque<Pending> scheduled;  // in tick order
    std::vector<Bytes> writes;      // every write, as it went out
    // Called after each write with what was written; returns the printer's answer (may be empty).
    std::deque<std::function<Bytes(const Bytes&)>> answers;
    std::function<Bytes(const Bytes&)> defaultAnswer;  // used when answers is empty
    std::deque<platform::IoResult> writeResults;       // forced results of the next writes
    platform::ModemLines lines{true, true};
    bool linesReadable = true;
    bool configureOk = true;
    size_t readChunk = SIZE_MAX;  // bytes handed out per read
    int readCalls = 0;
    int purges = 0;
    int opens = 0;

    // Makes bytes readable now, or delayMs after the current tick.
    void Send(const Bytes& bytes, uint32_t delayMs = 0) {
        if (delayMs == 0) {
            available.insert(available.end(), bytes.begin(), bytes.end());
            return;
        }
        scheduled.push_back({platform::GetClock().TickMs() + delayMs, bytes});
    }
    void Reply(std::function<Bytes(const Bytes&)> answer) { answers.push_back(std::move(answer)); }
    void ReplyBytes(const Bytes& bytes) {
        answers.push_back([bytes](const Bytes&) { return bytes; });
    }
};

class FakePort : public platform::BytePort {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

    platform::IoResult Write(const uint8_t* data, size_t length, uint32_t,
                             size_t& written) override {
        written = 0;
        if (!line_->writeResults.empty()) {
            auto r = line_->writeResults.front();
            line_->writeResults.pop_front();
            if (r != platform::IoResult::kOk) return r;
        }
        Bytes bytes(data, data + length);
        line_->writes.push_back(bytes);
        written = length;
        std::function<Bytes(const Bytes&)> answer;
        if (!line_->answers.empty()) {
            answer = std::move(line_->answers.front());
            line_->answers.pop_front();
        } else {
            answer = line_->defaultAnswer;
        }
        if (answer) line_->Send(answer(bytes));
        return platform::IoResult::kOk;
    }

    platform::IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs,
                            size_t& got) override {
        ++line_->readCalls;
        got = 0;
        platform::Clock& clock = platform::GetClock();
        Promote(clock.TickMs());
        if (line_->available.empty() && !line_->scheduled.empty()) {
            uint32_t wait = line_->scheduled.front().atTick - clock.TickMs();
            if (wait <= timeoutMs) {
                clock.SleepMs(wait);
                Promote(clock.TickMs());
            }
        }
        if (line_->available.empty()) {
            clock.SleepMs(timeoutMs);
            return platform::IoResult::kTimeout;
        }
        size_t n = std::min({capacity, line_->available.size(), line_->readChunk});
        for (size_t i = 0; i < n; ++i) {
            data[i] = line_->available.front();
            line_->available.pop_front();
        }
        got = n;
        return platform::IoResult::kOk;
    }

    void Purge() override {
        ++line_->purges;
        line_->available.clear();
    }
    bool GetModemLines(platform::ModemLines& lines) override {
        lines = line_->lines;
        return line_->linesReadable;
    }
    bool ConfigureLine(const platform::LineSettings&) override { return line_->configureOk; }
    long PendingInput() override {
        Promote(platform::GetClock().TickMs());
        return static_cast<long>(line_->available.size());
    }

private:
    void Promote(uint32_t now) {
        while (!line_->scheduled.empty() &&
               static_cast<int32_t>(now - line_->scheduled.front().atTick) >= 0) {
            auto& bytes = line_->scheduled.front().bytes;
            line_->available.insert(line_->available.end(), bytes.begin(), bytes.end());
            line_->scheduled.pop_front();
        }
    }
    std::shared_ptr<FakeLine> line_;
};

// ---------------------------------------------------------------------------------------------
// Reply builders, on the tests' own frame builder (support/frames.h).

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes WithNativeChecksum(Bytes frame) {
    // frame starts with STX; the sum runs from STX through ETX.
    const std::string sum = testsupport::frames::NativeChecksum(frame);
    frame.insert(frame.end(), sum.begin(), sum.end());
    return frame;
}

// STX, sequence, the fields (each escaped, separated by FS), ETX, checksum; ACK in front when
// asked.
inline Bytes NativeReply(uint8_t sequence, const std::vector<Bytes>& fields, bool ack = true) {
    return testsupport::frames::NativeFrame(sequence, fields, ack);
}

// A usual status reply: printer status, fiscal status, field 3, return code, field 5, data.
inline Bytes StatusReply(uint8_t sequence, uint16_t returnCode = 0, std::vector<Bytes> data = {},
                         bool ack = true) {
    return testsupport::frames::NativeStatusReply(sequence, 0x0040, 0x1234, returnCode, data, ack);
}

inline Bytes InterimReply(bool ack) { return NativeReply(0x80, {{0x00, 0x00}}, ack); }

// The sequence byte of a written native request (ACK, STX, sequence, ...).
inline uint8_t SequenceOf(const Bytes& written) { return written.size() > 2 ? written[2] : 0; }

// Answers a native request with a status reply under its own sequence byte.
inline std::function<Bytes(const Bytes&)> EchoStatus(uint16_t returnCode = 0,
                                                     std::vector<Bytes> data = {}) {
    return
        [returnCode, data](const Bytes& w) { return StatusReply(SequenceOf(w), returnCode, data); };
}

// A full DKR/ECF reply: SOH, sequence, command, extension, class, subcode, f5, f6, flags,
// length (LE), data, checksum.
inline Bytes DkrFull(uint8_t sequence, uint8_t command, const Bytes& status5, const Bytes& data) {
    return testsupport::frames::DkrFullReply(sequence, command, 0x00, status5, data);
}

// A link of the test's own with fake lines behind both transports.
class FakeLink : public TestLink {
public:
    std::shared_ptr<FakeLine> serial = std::make_shared<FakeLine>();
    std::shared_ptr<FakeLine> usb = std::make_shared<FakeLine>();
    bool usbPresent = true;
    bool serialPresent = true;

    FakeLink() {
        linktest::Link().Serial().SetPortOpener(
            [this](int, printerlink::TransportStatus& st) -> std::unique_ptr<platform::BytePort> {
                if (!serialPresent) {
                    st = printerlink::status::kNoSuchPort;
                    return nullptr;
                }
                ++serial->opens;
                st = printerlink::status::kSuccess;
                return std::make_unique<FakePort>(serial);
            });
        linktest::Link().Usb().SetDeviceFinder([this]() -> std::unique_ptr<platform::BytePort> {
            if (!usbPresent) return nullptr;
            ++usb->opens;
            return std::make_unique<FakePort>(usb);
        });
    }
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;
};

// Sends one request through the facade: the fields as (kind, text, more).
struct FieldArg {
    int32_t kind;
    std::string text;
    uint8_t more;
};
inline printerlink::TransportStatus RunCommand(const std::vector<FieldArg>& fields) {
    linktest::Link().BeginRequest();
    for (const auto& f : fields) {
        (void)linktest::Link().AddField(f.text.data(), static_cast<uint32_t>(f.text.size()), f.kind,
                                        f.more);
    }
    printerlink::TransportStatus r = linktest::Link().Exchange();
    if (r != printerlink::status::kSuccess) return r;
    return linktest::Link().GetLastStatus();
}
// Native command code and extension, hexadecimal, as the builders send them.
inline printerlink::TransportStatus RunNative(const std::string& code,
                                              const std::string& ext = "0000",
                                              const std::vector<std::string>& params = {}) {
    std::vector<FieldArg> fields{{1, code, 1}, {1, ext, uint8_t(params.empty() ? 0 : 1)}};
    for (size_t i = 0; i < params.size(); ++i) {
        fields.push_back({2, params[i], uint8_t(i + 1 < params.size() ? 1 : 0)});
    }
    return RunCommand(fields);
}
inline printerlink::TransportStatus RunDkr(const std::string& command,
                                           const std::vector<std::string>& params = {}) {
    std::vector<FieldArg> fields{{1, command, 0}, {1, "00", 0}};
    for (const auto& p : params) fields.push_back({2, p, 1});
    return RunCommand(fields);
}

}  // namespace linktest
