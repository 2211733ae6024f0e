#pragma once
// The USB printer: native frames (protocol variant 0) or DKR/ECF frames (variant 1) over one
// device stream, with the SYN handshake that fixes the DKR/ECF sequence byte and the enquiry that
// fetches a reply or the next block of a long one.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/dkr_ecf_frame.h"
#include "link/transport_base.h"
#include "platform/byte_port.h"
#include "platform/usb_device.h"

namespace printerlink {

class UsbTransport final : public TransportBase {
public:
    static constexpr size_t kBufferSize = 36863;
    static constexpr uint32_t kPayloadLimit = 36863;
    static constexpr uint32_t kWriteTimeoutMs = 1500;

    // Finds and opens the printer's device; nullptr when none opens. Tests put an in-memory peer
    // or a pseudo-terminal here.
    using DeviceFinder = std::function<std::unique_ptr<platform::BytePort>()>;

    explicit UsbTransport(LinkServices& services);
    ~UsbTransport() override;

    // 0, 1 already open, 3 no printer (also one another process holds), 6 SYN handshake failed
    // (DKR/ECF; the device stays open).
    TransportStatus Open();
    TransportStatus Open(const PortParams&) override { return Open(); }
    TransportStatus Close() override;
    TransportStatus CheckLine() override { return status::kSuccess; }
    // Native: keepSequence repeats under the current sequence byte. DKR/ECF frames always take
    // the next sequence byte.
    TransportStatus Exchange(bool keepSequence) override;
    // After a result of 24: DKR/ECF: SYN handshake and the refused command once more, framed
    // afresh. Native: 24.
    TransportStatus ResendAfterDkrEcfNak();
    TransportStatus ResendAfterNak() override { return ResendAfterDkrEcfNak(); }
    // DKR/ECF: one more to the enquiry counter and an enquiry with it: 0 or 6.
    TransportStatus RequestNextBlock();
    uint8_t IsMoreDataPending() const { return dkr_.moreData; }

    TransportStatus SynHandshake();
    TransportStatus Enquire(uint8_t counter);

    TransportStatus AddField(const void* data, uint32_t length, int32_t kind,
                             uint8_t more) override;
    int32_t CountReplyFields() const override;
    TransportStatus ReadReplyField(int32_t index, int32_t type, ReplyField& field) const override;

    const DkrEcfLinkState& DkrEcfState() const { return dkr_; }
    DkrEcfLinkState& MutableDkrEcfState() { return dkr_; }
    uint8_t IsFirstExchange() const { return firstExchange_; }

    // nullptr restores the platform's device discovery.
    void SetDeviceFinder(DeviceFinder finder);

private:
    bool UsesDkrEcf() const;
    // Opens the first device that answers; the state becomes 1 unless an exchange runs. *busy:
    // none opened because another process holds the printer. logSearch: the day log names the
    // device opened, or why none was.
    TransportStatus DiscoverDevice(bool* busy = nullptr, bool logSearch = false);
    void LogSearch(const platform::UsbSearch& search);
    TransportStatus WriteFrame(const std::vector<uint8_t>& frame);
    TransportStatus ReadDkrEcfReply();
    // Feeds the parser until the reply form is read whole or turns out bad: a data area in runs
    // as they arrive, every other byte on its own. kNoReply when a byte did not come in time.
    TransportStatus FeedDkrEcfParser(DkrEcfReplyParser& parser, DkrEcfReplyParser::Event& event);
    // Takes the bytes that keep coming after an unexpected answer until the line has been quiet
    // for quietMs, for at most limitMs.
    std::vector<uint8_t> DropUntilQuiet(uint32_t quietMs, uint32_t limitMs);

    DeviceFinder finder_;
    DkrEcfLinkState dkr_;
    uint8_t firstExchange_ = 1;
};

}  // namespace printerlink
