#pragma once
// A small scripted printer behind the printer link's byte ports, for the command object and the
// connection tests. It decodes the frames the library writes with its own code (it shares none
// with the link layer), records every command, and answers as the test's script says: native
// frames, DKR/ECF frames with the SYN handshake, a lone SYN, or silence. Time-outs run on the
// fake clock: a read that finds nothing advances it by the whole wait.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/printer_command.h"
#include "link/printer_link.h"
#include "link/serial_transport.h"
#include "link/usb_transport.h"
#include "link_test_support.h"
#include "platform/byte_port.h"
#include "platform/clock.h"
#include "support/frames.h"

namespace printerlink::fakeprinter {

// One command as the printer received it.
struct ReceivedCommand {
    bool dkrEcf = false;
    std::string code;       // "0001" (native, upper-case hex) or "1A" (DKR/ECF)
    std::string extension;  // "0000" / "00"; empty when the request had no extension field
    std::vector<std::string> params;
    std::vector<uint8_t> payload;  // native: unescaped payload; DKR/ECF: the parameter bytes
    int port = 0;                  // 0 USB, else the COM number
};

// How the printer answers one command.
struct Answer {
    // kAccepted: a lone ACK; the reply itself waits for the host's enquiry.
    enum class Kind { kReply, kSilent, kSynOnly, kAccepted };
    Kind kind = Kind::kReply;
    // Native reply.
    uint16_t printerStatus = 0;
    uint16_t fiscalStatus = 0;
    uint16_t returnCode = 0;
    std::vector<std::string> dataFields;  // fields 6, 7, ...
    // DKR/ECF reply: class, subcode, field 5, field 6, flags; and the data area.
    std::array<uint8_t, 5> dkrStatus{};
    std::string dkrData;

    static Answer Ok() { return Answer{}; }
    static Answer Native(uint16_t rc, std::vector<std::string> data = {}) {
        Answer a;
        a.returnCode = rc;
        a.dataFields = std::move(data);
        return a;
    }
    static Answer Dkr(std::array<uint8_t, 5> status, std::string data = {}) {
        Answer a;
        a.dkrStatus = status;
        a.dkrData = std::move(data);
        return a;
    }
    static Answer Silent() {
        Answer a;
        a.kind = Kind::kSilent;
        return a;
    }
    // A DKR/ECF block: bit 0 of the second status byte set marks the last one.
    static Answer Block(std::string data, bool last) {
        Answer a;
        a.dkrStatus[1] = last ? 1 : 0;
        a.dkrData = std::move(data);
        return a;
    }
    // As a printer answers a long command: ACK, then this reply on the first enquiry.
    Answer Accepted() const {
        Answer a = *this;
        a.kind = Kind::kAccepted;
        return a;
    }
    static Answer SynOnly() {
        Answer a;
        a.kind = Kind::kSynOnly;
        return a;
    }
};

inline constexpr uint8_t kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kSyn = 0x16,
                         kSoh = 0x01, kEsc = 0x1B, kFs = 0x1C, kEnq = 0x05;

// The printer's side: which set it speaks, where it sits, and the script.
struct FakePrinter {
    bool dkrEcf = false;           // speaks the DKR/ECF set (USB only)
    int port = 1;                  // 0 USB, else COM number
    std::optional<int32_t> speed;  // serial: answers only at this speed
    std::function<Answer(const ReceivedCommand&)> script = [](const ReceivedCommand&) {
        return Answer::Ok();
    };
    std::vector<ReceivedCommand> received;
    std::vector<std::vector<uint8_t>> writes;  // every write as it came, per port open
    int synHandshakes = 0;
    int lineSpeed = 0;
    // DKR/ECF: the blocks that follow a command's reply, one per enquiry, and the counter byte
    // of every enquiry received.
    std::vector<Answer> followingBlocks;
    std::vector<uint8_t> enquiries;

    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        for (const auto& c : received) codes.push_back(c.code);
        return codes;
    }
};

inline std::vector<uint8_t> NativeReplyFrame(uint8_t sequence, const Answer& a) {
    std::vector<testsupport::frames::Bytes> data;
    for (const auto& f : a.dataFields) data.push_back(testsupport::frames::ToBytes(f));
    return testsupport::frames::NativeStatusReply(sequence, a.printerStatus, a.fiscalStatus,
                                                  a.returnCode, data);
}

inline std::vector<uint8_t> DkrReplyFrame(uint8_t sequence, uint8_t command, const Answer& a) {
    return testsupport::frames::DkrFullReply(sequence, command, 0x00,
                                             {a.dkrStatus.begin(), a.dkrStatus.end()},
                                             {a.dkrData.begin(), a.dkrData.end()});
}

inline std::string HexOf(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

// The byte port the transports see: one per open.
class FakePrinterPort : public platform::BytePort {
public:
    FakePrinterPort(std::shared_ptr<FakePrinter> printer, int port)
        : printer_(std::move(printer)), port_(port) {}

    platform::IoResult Write(const uint8_t* data, size_t length, uint32_t,
                             size_t& written) override {
        written = length;
        printer_->writes.emplace_back(data, data + length);
        inbound_.insert(inbound_.end(), data, data + length);
        Process();
        return platform::IoResult::kOk;
    }

    platform::IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs,
                            size_t& got) override {
        got = 0;
        if (outbound_.empty()) {
            platform::GetClock().SleepMs(timeoutMs == 0 ? 1 : timeoutMs);
            return platform::IoResult::kTimeout;
        }
        while (got < capacity && !outbound_.empty()) {
            data[got++] = outbound_.front();
            outbound_.erase(outbound_.begin());
        }
        return platform::IoResult::kOk;
    }

    void Purge() override { outbound_.clear(); }
    bool ConfigureLine(const platform::LineSettings& settings) override {
        printer_->lineSpeed = settings.speed;
        return true;
    }
    long PendingInput() override { return static_cast<long>(outbound_.size()); }

private:
    bool Hears() const {
        return !printer_->speed || port_ == 0 || *printer_->speed == printer_->lineSpeed;
    }

    void Process() {
        for (;;) {
            size_t i = 0;
            while (i < inbound_.size() && inbound_[i] == kAck) ++i;
            if (i >= inbound_.size()) {
                inbound_.clear();
                return;
            }
            const uint8_t lead = inbound_[i];
            if (lead == kNak) {  // the host asks for the reply again
                inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(i) + 1);
                if (Hears())
                    outbound_.insert(outbound_.end(), lastReply_.begin(), lastReply_.end());
                continue;
            }
            if (lead == kSyn) {
                inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(i) + 1);
                if (printer_->dkrEcf) {
                    ++printer_->synHandshakes;
                    outbound_.push_back(kSyn);
                    outbound_.push_back(dkrSequence_);
                }
                continue;
            }
            if (lead == kEnq && printer_->dkrEcf) {
                if (inbound_.size() < i + 2) return;
                printer_->enquiries.push_back(inbound_[i + 1]);
                inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(i) + 2);
                if (!printer_->followingBlocks.empty()) {
                    const Answer next = printer_->followingBlocks.front();
                    printer_->followingBlocks.erase(printer_->followingBlocks.begin());
                    Respond(next, [&](const Answer& a) {
                        return DkrReplyFrame(dkrSequence_, lastDkrCommand_, a);
                    });
                }
                continue;
            }
            if (lead == kStx) {
                if (!TakeNativeFrame(i)) return;
                continue;
            }
            if (lead == kSoh) {
                if (!TakeDkrFrame(i)) return;
                continue;
            }
            inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(i) + 1);
        }
    }

    bool TakeNativeFrame(size_t start) {
        // STX seq payload ETX c c c c; an ETX after an odd run of ESC is data.
        size_t j = start + 2;
        size_t escapes = 0;
        for (; j < inbound_.size(); ++j) {
            if (inbound_[j] == kEtx && escapes % 2 == 0) break;
            escapes = inbound_[j] == kEsc ? escapes + 1 : 0;
        }
        if (j >= inbound_.size() || j + 4 >= inbound_.size()) return false;  // not whole yet
        const uint8_t sequence = inbound_[start + 1];
        ReceivedCommand c;
        c.port = port_;
        std::vector<std::vector<uint8_t>> fields(1);
        for (size_t k = start + 2; k < j; ++k) {
            if (inbound_[k] == kEsc && k + 1 < j) {
                fields.back().push_back(inbound_[++k]);
                c.payload.push_back(inbound_[k]);
                continue;
            }
            c.payload.push_back(inbound_[k]);
            if (inbound_[k] == kFs) {
                fields.emplace_back();
                continue;
            }
            fields.back().push_back(inbound_[k]);
        }
        inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(j) + 5);
        if (printer_->dkrEcf || !Hears()) return true;
        c.code = HexOf(fields[0].data(), fields[0].size());
        if (fields.size() > 1) c.extension = HexOf(fields[1].data(), fields[1].size());
        for (size_t k = 2; k < fields.size(); ++k)
            c.params.emplace_back(fields[k].begin(), fields[k].end());
        printer_->received.push_back(c);
        Respond(printer_->script(c),
                [&](const Answer& a) { return NativeReplyFrame(sequence, a); });
        return true;
    }

    bool TakeDkrFrame(size_t start) {
        if (inbound_.size() < start + 6) return false;
        const size_t n = inbound_[start + 4] | (inbound_[start + 5] << 8);
        if (inbound_.size() < start + 7 + n) return false;
        const uint8_t sequence = inbound_[start + 1];
        const uint8_t command = inbound_[start + 2];
        ReceivedCommand c;
        c.port = port_;
        c.dkrEcf = true;
        c.code = HexOf(&inbound_[start + 2], 1);
        c.extension = HexOf(&inbound_[start + 3], 1);
        c.payload.assign(inbound_.begin() + static_cast<long>(start) + 6,
                         inbound_.begin() + static_cast<long>(start + 6 + n));
        std::string current;
        for (uint8_t b : c.payload) {
            if (b == '|') {
                c.params.push_back(current);
                current.clear();
            } else {
                current.push_back(static_cast<char>(b));
            }
        }
        inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<long>(start + 7 + n));
        if (!printer_->dkrEcf) return true;
        dkrSequence_ = sequence;
        lastDkrCommand_ = command;
        printer_->received.push_back(c);
        const Answer a = printer_->script(c);
        if (a.kind == Answer::Kind::kSynOnly) {
            outbound_.push_back(kSyn);
            outbound_.push_back(dkrSequence_);
            return true;
        }
        if (a.kind == Answer::Kind::kAccepted) {
            Answer later = a;
            later.kind = Answer::Kind::kReply;
            printer_->followingBlocks.insert(printer_->followingBlocks.begin(), later);
            outbound_.push_back(kAck);
            return true;
        }
        Respond(a, [&](const Answer& answer) { return DkrReplyFrame(sequence, command, answer); });
        return true;
    }

    template <typename Make>
    void Respond(const Answer& a, Make make) {
        if (a.kind == Answer::Kind::kSilent) {
            lastReply_.clear();
            return;
        }
        lastReply_ = make(a);
        outbound_.insert(outbound_.end(), lastReply_.begin(), lastReply_.end());
    }

    std::shared_ptr<FakePrinter> printer_;
    int port_;
    std::vector<uint8_t> inbound_;
    std::vector<uint8_t> outbound_;
    std::vector<uint8_t> lastReply_;
    uint8_t dkrSequence_ = 0x20;
    uint8_t lastDkrCommand_ = 0;
};

// A link of the test's own with the printers behind its transports.
class FakePrinterBench : public linktest::TestLink {
public:
    FakePrinterBench() : clockGuard_(clock_) {
        linktest::Link().Serial().SetPortOpener(
            [this](int portNumber, TransportStatus& status) -> std::unique_ptr<platform::BytePort> {
                serialOpens.push_back(portNumber);
                for (auto& p : printers_) {
                    if (p->port == portNumber)
                        return std::make_unique<FakePrinterPort>(p, portNumber);
                }
                status = status::kNoSuchPort;
                return nullptr;
            });
        linktest::Link().Usb().SetDeviceFinder([this]() -> std::unique_ptr<platform::BytePort> {
            ++usbOpens;
            for (auto& p : printers_) {
                if (p->port == 0) return std::make_unique<FakePrinterPort>(p, 0);
            }
            return nullptr;
        });
    }
    FakePrinterBench(const FakePrinterBench&) = delete;
    FakePrinterBench& operator=(const FakePrinterBench&) = delete;

    std::shared_ptr<FakePrinter> Add(int port, bool dkrEcf = false) {
        auto p = std::make_shared<FakePrinter>();
        p->port = port;
        p->dkrEcf = dkrEcf;
        printers_.push_back(p);
        return p;
    }

    std::vector<int> serialOpens;
    int usbOpens = 0;
    platform::FakeClock clock_;

private:
    platform::ScopedClock clockGuard_;
    std::vector<std::shared_ptr<FakePrinter>> printers_;
};

// One row of a request table of a command group: the builder's index, its variant and texts,
// and the code, extension and parameters the printer must receive.
struct RequestCase {
    const char* name;
    int32_t index;
    bool withBlock;
    int32_t variant;
    std::vector<std::string> texts;
    const char* code;
    const char* extension;  // "" when the request carries none
    std::vector<std::string> params;
};

inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// A native printer on COM1 behind the test's own link, and the command object that runs the
// catalogue's builders on it.
class NativeCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer = bench.Add(1);
        linktest::Link().SetProtocolVariant(0);
        PortParams port;
        port.port = 1;
        port.speed = 9600;
        ASSERT_EQ(linktest::Link().Open(port), 0);
    }

    int32_t Run(int32_t group, int32_t index, const CommandParams* params, CommandReply* reply) {
        command.SetGroup(group);
        command.SetIndex(index);
        command.SetParams(params);
        command.SetReply(reply);
        return command.Execute();
    }

    // The one request the printer received.
    const ReceivedCommand& Sent() {
        EXPECT_EQ(printer->received.size(), 1u);
        return printer->received.back();
    }

    // The data fields the printer answers with after the status words.
    void AnswerWith(std::vector<std::string> fields) {
        printer->script = [fields](const ReceivedCommand&) { return Answer::Native(0, fields); };
    }

    FakePrinterBench bench;
    std::shared_ptr<FakePrinter> printer;
    PrinterCommand command{bench.link};
};

}  // namespace printerlink::fakeprinter
