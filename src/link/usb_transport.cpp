/*
 * Talks to a USB printer in one of two command sets, chosen by the link's protocolVariant: native
 * frames with an ACK lead, or DKR/ECF frames opened by a SYN handshake and answered through
 * enquiries. Open finds and attaches the device, then draws a native sequence byte or runs the
 * handshake. Exchange frames the saved request, writes it up to three times, reads the reply and
 * sends up to three lone NAKs to ask for it again. A DKR/ECF ACK is followed by Enquire, and
 * RequestNextBlock fetches later blocks with a rising enquiry counter. A lost device is looked for
 * again on the next write.
 */
#include "link/usb_transport.h"

#include <cstdio>
#include <cstring>

#include "core/call_log.h"
#include "platform/usb_device.h"

namespace printerlink {
namespace {

// The SYN handshake polls for the printer's answer this often...
constexpr uint32_t kSynQuietMs = 20;
// ...and the enquiry this often.
constexpr uint32_t kEnquiryQuietMs = 12;
// A printer may keep answering enquiries with something other than the reply while it works on
// a long command; it is asked again for at most this long in all.
constexpr uint32_t kEnquiryLimitMs = 180000;

}  // namespace

UsbTransport::UsbTransport(LinkServices& services)
    : TransportBase(services, kBufferSize, kPayloadLimit) {}

// The attached port is released with the transport, whether or not Close ran.
UsbTransport::~UsbTransport() { io_.Detach(); }

void UsbTransport::SetDeviceFinder(DeviceFinder finder) { finder_ = std::move(finder); }

bool UsbTransport::UsesDkrEcf() const { return services_.protocolVariant == 1; }

// The test finder, when set, replaces the platform search, so busy then always reads false. A
// found port moves the state to idle unless an exchange is marked busy.
TransportStatus UsbTransport::DiscoverDevice(bool* busy, bool logSearch) {
    std::unique_ptr<platform::BytePort> port;
    bool held = false;
    if (finder_) {
        port = finder_();
    } else {
        platform::UsbSearch search;
        port = platform::OpenFirstUsbPrinter(&held, &search);
        if (logSearch) LogSearch(search);
    }
    if (busy != nullptr) *busy = held;
    if (!port) return status::kNotOpen;
    io_.Attach(std::move(port));
    if (state_ != kStateBusy) state_ = kStateIdle;
    return status::kSuccess;
}

// Logs each device that refused to open with its error text, then the one opened. The "no device"
// line is written only when nothing was opened and nothing refused.
void UsbTransport::LogSearch(const platform::UsbSearch& search) {
    for (const auto& [path, error] : search.refused) {
        LogLine("USB: device " + core::Escaped(path) + " not opened: " + std::strerror(error));
    }
    if (!search.opened.empty()) {
        LogLine("USB: device " + core::Escaped(search.opened) + " opened");
    } else if (search.refused.empty()) {
        LogLine("USB: no device at " + core::Escaped(platform::UsbPrinterSearchText()));
    }
}

// A second Open on an idle transport only logs and returns 1. A failed search closes and returns 3
// even when another process holds the printer.
TransportStatus UsbTransport::Open() {
    LogLine("Trying Connect USB");
    LogLine(UsesDkrEcf() ? "ZRP Protocol" : "Tavro Protocol");
    if (state_ == kStateIdle) return status::kAlreadyOpen;
    bool busy = false;
    if (DiscoverDevice(&busy, true) != status::kSuccess) {
        // Held by another process: "no printer" (3), as for a printer that is not there; the
        // log says which.
        if (busy) LogLine("Port Busy: the USB printer is in use by another process");
        Close();
        state_ = kStateClosed;
        return status::kNotOpen;
    }
    if (!UsesDkrEcf()) {
        // The native sequence byte is seeded from the clock on every open. DKR/ECF takes its
        // sequence from the printer's SYN answer instead.
        services_.sequence.DrawNew(services_.clock.TickMs());
        return status::kSuccess;
    }
    return SynHandshake();
}

// Both paths detach and re-arm the first-exchange check, so a closed transport can be closed again
// without harm; only the result tells the two cases apart.
TransportStatus UsbTransport::Close() {
    if (state_ == kStateClosed) {
        io_.Detach();
        firstExchange_ = 1;
        return status::kNotOpen;
    }
    io_.Detach();
    state_ = kStateClosed;
    firstExchange_ = 1;
    return status::kSuccess;
}

// The command set at call time picks the builder. Switching protocolVariant between AddField calls
// would mix framings in one request.
TransportStatus UsbTransport::AddField(const void* data, uint32_t length, int32_t kind,
                                       uint8_t more) {
    if (UsesDkrEcf()) {
        return DkrEcfFrame::AddField(request_, data, length, kind, more, payloadLimit_);
    }
    return NativeFrame::AddField(request_, data, length, kind, more, payloadLimit_);
}

int32_t UsbTransport::CountReplyFields() const {
    return UsesDkrEcf() ? DkrEcfFrame::CountFields(reply_) : NativeFrame::CountFields(reply_);
}

TransportStatus UsbTransport::ReadReplyField(int32_t index, int32_t type, ReplyField& field) const {
    return UsesDkrEcf() ? DkrEcfFrame::ReadField(reply_, index, type, field)
                        : NativeFrame::ReadField(reply_, index, type, field);
}

// Native frames go out behind an ACK, except a lone NAK or an ACK-led frame. Example: the frame
// {seq,…} is written as {ACK, seq,…}, while {NAK} stays one byte. lastWritten_ and the dump hold
// the bytes as sent.
TransportStatus UsbTransport::WriteFrame(const std::vector<uint8_t>& frame) {
    const bool native = !UsesDkrEcf();
    std::vector<uint8_t> data;
    data.reserve(frame.size() + 1);
    if (native && !frame.empty() && frame[0] != ctl::kNak && frame[0] != ctl::kAck) {
        data.push_back(ctl::kAck);
    }
    data.insert(data.end(), frame.begin(), frame.end());
    lastWritten_ = data;
    LogDump("LLO", data, native);

    if (!io_.IsOpen()) {
        // The handle went with the device: look for it again and let the caller retry.
        DiscoverDevice();
        return status::kDeviceReopened;
    }
    size_t written = 0;
    switch (io_.Write(data.data(), data.size(), kWriteTimeoutMs, written)) {
        case platform::IoResult::kOk:
            // A write that finished but took fewer bytes than the frame counts as no reply, so the
            // caller's retry path handles it.
            return written < data.size() ? status::kNoReply : status::kSuccess;
        case platform::IoResult::kDeviceLost:
            io_.Detach();
            DiscoverDevice();
            return status::kDeviceReopened;
        case platform::IoResult::kTimeout:
            return status::kWriteTimeoutOrBadLead;
        default:
            return status::kWriteFailed;
    }
}

// Reads until the parser reports an event other than kNeedMore. When the parser knows how many
// data bytes follow, they are read as one run rather than byte by byte. Any read that times out
// returns 6, and the event keeps its last value.
TransportStatus UsbTransport::FeedDkrEcfParser(DkrEcfReplyParser& parser,
                                               DkrEcfReplyParser::Event& event) {
    while (event == DkrEcfReplyParser::Event::kNeedMore) {
        if (const size_t wanted = parser.DataWanted(); wanted > 0) {
            std::span<const uint8_t> run;
            if (io_.ReadRun(wanted, kReplyByteTimeoutMs, run) != status::kSuccess) {
                return status::kNoReply;
            }
            parser.PushData(run);
            continue;
        }
        uint8_t byte = 0;
        if (io_.ReadByte(byte, kReplyByteTimeoutMs) != status::kSuccess) return status::kNoReply;
        event = parser.Push(byte);
    }
    return status::kSuccess;
}

TransportStatus UsbTransport::ReadDkrEcfReply() {
    reply_.clear();
    lastStoredCount_ = 0;
    DkrEcfReplyParser parser(bufferSize_ - 1);  // one byte stays for the terminating zero
    DkrEcfReplyParser::Event event = DkrEcfReplyParser::Event::kNeedMore;
    if (FeedDkrEcfParser(parser, event) != status::kSuccess) {
        reply_ = parser.TakeStored();
        lastStoredCount_ = reply_.size();
        return status::kNoReply;
    }
    // The unexpected lead is logged in hexadecimal, and the bytes taken so far stay readable as
    // the stored reply.
    if (event == DkrEcfReplyParser::Event::kBadLead) {
        const uint8_t byte = parser.Lead();
        char text[16];
        std::snprintf(text, sizeof text, "%x", byte);
        LogLine(text);
        reply_ = parser.TakeStored();
        lastStoredCount_ = reply_.size();
        return status::kBadDkrEcfLead;
    }
    const uint8_t lead = parser.Lead();
    // An ACK does not replace the remembered lead, so lastLead keeps the last SYN, NAK or SOH
    // answer.
    if (lead != ctl::kAck) dkr_.lastLead = lead;
    lastStoredCount_ = parser.Stored().size();
    if (parser.Overflowed()) {
        // Read to its end so that the line stays in step, but refused: it cannot be stored.
        reply_.clear();
        return status::kTooLong;
    }
    reply_ = parser.TakeStored();
    // A SYN answer carries the printer's sequence byte in its second byte. The next Exchange
    // continues from it.
    if (lead == ctl::kSyn && reply_.size() >= 2) dkr_.sequence = reply_[1];
    LogDump("LLI", reply_, false);
    return lead == ctl::kNak ? status::kNak : status::kSuccess;
}

// Returns the bytes that arrive until the line is quiet for quietMs or limitMs passes since the
// start, whichever comes first. Only the first bufferSize_ bytes are kept; later ones are still
// read and dropped.
std::vector<uint8_t> UsbTransport::DropUntilQuiet(uint32_t quietMs, uint32_t limitMs) {
    std::vector<uint8_t> taken;
    platform::Clock& clock = services_.clock;
    const uint32_t start = clock.TickMs();
    uint8_t byte = 0;
    while (clock.TickMs() - start < limitMs && io_.ReadByte(byte, quietMs) == status::kSuccess) {
        if (taken.size() < bufferSize_) taken.push_back(byte);
    }
    return taken;
}

// SYN is sent again after each wrong answer, all within one budget of kReplyByteTimeoutMs from the
// first send. Example: a wrong answer drained by 900 ms leaves the next first-byte wait at 1600
// ms.
TransportStatus UsbTransport::SynHandshake() {
    platform::Clock& clock = services_.clock;
    const uint32_t start = clock.TickMs();
    for (;;) {
        request_.Clear();
        reply_.clear();
        if (WriteFrame({ctl::kSyn}) != status::kSuccess) return status::kNoReply;
        const uint32_t elapsed = clock.TickMs() - start;
        if (elapsed >= kReplyByteTimeoutMs) return status::kNoReply;
        uint8_t first = 0;
        if (io_.ReadByte(first, kReplyByteTimeoutMs - elapsed) != status::kSuccess) {
            LogSilence(0, clock.TickMs() - start);
            return status::kNoReply;
        }
        if (first == ctl::kSyn) {
            // The answer is read whole: SYN and the sequence byte to continue from.
            uint8_t sequence = 0;
            if (io_.ReadByte(sequence, kReplyByteTimeoutMs) != status::kSuccess) {
                reply_.assign(1, first);
                LogDump("LLI", reply_, false);
                return status::kNoReply;
            }
            reply_ = {first, sequence};
            dkr_.sequence = sequence;
            LogDump("LLI", reply_, false);
            return status::kSuccess;
        }
        std::vector<uint8_t> taken{first};
        auto rest = DropUntilQuiet(kSynQuietMs, kReplyByteTimeoutMs);
        taken.insert(taken.end(), rest.begin(), rest.end());
        LogDump("LLI", taken, false);
        if (clock.TickMs() - start >= kReplyByteTimeoutMs) return status::kNoReply;
    }
}

// Sends ENQ with the counter and waits for a SOH-led block. Any other answer is drained and the
// enquiry repeated until kEnquiryLimitMs has passed since the first one. Each single wait is still
// kReplyByteTimeoutMs.
TransportStatus UsbTransport::Enquire(uint8_t counter) {
    // The more-data flag belongs to the block this enquiry reads, never to an earlier one.
    dkr_.moreData = 0;
    platform::Clock& clock = services_.clock;
    const uint32_t first = clock.TickMs();
    for (;;) {
        request_.Clear();
        reply_.clear();
        lastStoredCount_ = 0;
        if (WriteFrame({ctl::kEnq, counter}) != status::kSuccess) return status::kNoReply;
        uint8_t lead = 0;
        if (io_.ReadByte(lead, kReplyByteTimeoutMs) != status::kSuccess) return status::kNoReply;
        if (lead == ctl::kSoh) {
            // The reply is read whole, by its length, not as whatever has arrived so far.
            DkrEcfReplyParser parser(bufferSize_ - 1);
            DkrEcfReplyParser::Event event = parser.Push(lead);
            if (FeedDkrEcfParser(parser, event) != status::kSuccess) {
                reply_ = parser.TakeStored();
                lastStoredCount_ = reply_.size();
                LogDump("LLI", reply_, false);
                return status::kNoReply;
            }
            lastStoredCount_ = parser.Stored().size();
            dkr_.lastLead = ctl::kSoh;
            // An overflowing block leaves reply_ empty, but lastStoredCount_ tells how much was
            // taken.
            if (parser.Overflowed()) return status::kTooLong;
            reply_ = parser.TakeStored();
            dkr_.moreData = DkrEcfFrame::AnnouncesMoreData(reply_) ? 1 : 0;
            LogDump("LLI", reply_, false);
            return status::kSuccess;
        }
        std::vector<uint8_t> taken{lead};
        auto rest = DropUntilQuiet(kEnquiryQuietMs, kReplyByteTimeoutMs);
        taken.insert(taken.end(), rest.begin(), rest.end());
        LogDump("LLI", taken, false);
        if (clock.TickMs() - first >= kEnquiryLimitMs) return status::kNoReply;
    }
}

// The request is saved before the closed check, so RestoreSavedRequest returns this request even
// when nothing was sent.
TransportStatus UsbTransport::Exchange(bool keepSequence) {
    SaveRequest();
    if (state_ == kStateClosed) return status::kNotOpen;
    const bool dkr = UsesDkrEcf();

    std::vector<uint8_t> frame;
    TransportStatus result = status::kSuccess;
    uint8_t sequence = 0;
    if (dkr) {
        // Each DKR/ECF exchange takes the byte after the last one seen or used, whatever
        // keepSequence says. The native counter is shared with the serial transport through
        // services_.
        sequence = ++dkr_.sequence;
        result = DkrEcfFrame::Build(sequence, saved_.FramedPayload(), bufferSize_, frame);
        dkr_.moreData = 0;
    } else {
        sequence = keepSequence ? services_.sequence.Current() : services_.sequence.Next();
        result = NativeFrame::Build(sequence, saved_.FramedPayload(), bufferSize_, frame);
    }
    requestSequence_ = sequence;
    // A frame that cannot be built returns its status before any byte is written.
    if (result != status::kSuccess) return result;

    // USB native replies are not checked against their checksum, and draining does not clear line
    // errors.
    const NativeReadOptions nativeOptions{false, false};
    const uint32_t start = services_.clock.TickMs();
    // Whether any byte came back to any attempt.
    bool heard = false;
    auto readReply = [&]() -> TransportStatus {
        TransportStatus r = dkr ? ReadDkrEcfReply() : ReadNativeReply(nativeOptions);
        if (dkr && r == status::kSuccess && reply_.size() == 1 && reply_[0] == ctl::kAck) {
            // Accepted; the reply itself is fetched by enquiry. The ACK counts as stored, so a
            // failed enquiry never sends the accepted command a second time.
            dkr_.enquiryCounter = 0;
            r = Enquire(0);
            if (lastStoredCount_ == 0) lastStoredCount_ = 1;
        }
        // heard stays false only while every attempt timed out with nothing stored. It decides
        // whether the silence line is logged.
        heard = heard || r != status::kNoReply || lastStoredCount_ > 0;
        return r;
    };
    auto logIfSilent = [&] {
        if (result == status::kNoReply && !heard) LogSilence(0, services_.clock.TickMs() - start);
    };

    result = status::kNoReply;
    // A lost device counts as an attempt and the frame is written again; any other write failure
    // ends the exchange. Only a timeout that stored no byte is retried with the whole frame. A
    // partial reply or any other result moves on.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TransportStatus written = WriteFrame(frame);
        if (written == status::kDeviceReopened) {
            result = written;
            continue;
        }
        if (written != status::kSuccess) return written;
        result = readReply();
        // Until a native exchange has once succeeded since Close, any failure ends at once as
        // "Printer Not Detected", without NAK recovery.
        if (!dkr && firstExchange_ != 0) {
            if (result != status::kSuccess) {
                logIfSilent();
                LogLine("Printer Not Detected.");
                return result;
            }
            firstExchange_ = 0;
        }
        if (result == status::kNoReply && lastStoredCount_ == 0) continue;
        break;
    }

    // Only silence or a bad lead asks for the reply again with a lone NAK. A NAK, bad checksum or
    // too-long reply is returned as it stands.
    for (int pass = 0; pass < 3 && result != status::kSuccess; ++pass) {
        if (result != status::kNoReply && result != status::kWriteTimeoutOrBadLead) continue;
        TransportStatus written = WriteFrame({ctl::kNak});
        if (written != status::kSuccess) return written;
        result = readReply();
    }
    logIfSilent();

    if (result == status::kSuccess) {
        // A native reply to another request, or a DKR/ECF re-synchronisation instead of a reply:
        // the request was not answered.
        if (!dkr && (reply_.empty() || reply_[0] != sequence)) return status::kWrongSequence;
        if (dkr && !reply_.empty() && reply_[0] == ctl::kSyn) return status::kWrongSequence;
    }
    return result;
}

// A NAK in the native set has no recovery here and comes back unchanged. For DKR/ECF, the
// handshake refreshes the sequence byte, and Exchange then sends the command under the next one.
TransportStatus UsbTransport::ResendAfterDkrEcfNak() {
    if (!UsesDkrEcf()) return status::kNak;
    TransportStatus result = SynHandshake();
    if (result != status::kSuccess) return result;
    // The refused command once more, framed afresh under a new sequence byte.
    RestoreSavedRequest();
    return Exchange(false);
}

// The counter rises with each call and is reset to zero only when an exchange is accepted with an
// ACK. Native transports have no blocks to fetch and return 6.
TransportStatus UsbTransport::RequestNextBlock() {
    if (state_ == kStateClosed) return status::kNotOpen;
    if (!UsesDkrEcf()) return status::kNoReply;
    ++dkr_.enquiryCounter;
    return Enquire(dkr_.enquiryCounter);
}

}  // namespace printerlink
