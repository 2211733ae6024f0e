// DKR/ECF replies are outside input: the reply forms, the field reader and the USB transport's
// exchange (handshake, enquiries, blocks) must stay inside their buffers and end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_link_helpers.h"
#include "link/dkr_ecf_frame.h"
#include "link/printer_link.h"
#include "link/usb_transport.h"
#include "platform/clock.h"

namespace {

using printerlink::DkrEcfFrame;
using printerlink::DkrEcfReplyParser;

void ReadEveryField(const std::vector<uint8_t>& stored) {
    DkrEcfFrame::AnnouncesMoreData(stored);
    ReadEveryReplyField<DkrEcfFrame>(stored, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t capacity : {size_t(16), size_t(64), size_t(36862)}) {
        DkrEcfReplyParser parser(capacity);
        size_t used = 0;
        DkrEcfReplyParser::Event event = DkrEcfReplyParser::Event::kNeedMore;
        while (used < size && event == DkrEcfReplyParser::Event::kNeedMore) {
            event = parser.Push(data[used++]);
        }
        ReadEveryField(parser.Stored());
        // The data area taken in runs (of a length the input picks) ends the same reply at the
        // same byte with the same bytes stored.
        const size_t runBytes = size > 0 ? size_t(data[0] % 17) + 1 : 1;
        DkrEcfReplyParser runs(capacity);
        size_t taken = 0;
        DkrEcfReplyParser::Event runEvent = DkrEcfReplyParser::Event::kNeedMore;
        while (taken < size && runEvent == DkrEcfReplyParser::Event::kNeedMore) {
            if (const size_t wanted = runs.DataWanted(); wanted > 0) {
                const size_t offered = std::min(runBytes, size - taken);
                runs.PushData(std::span<const uint8_t>(data + taken, offered));
                taken += wanted - runs.DataWanted();
                continue;
            }
            runEvent = runs.Push(data[taken++]);
        }
        if (taken != used || runEvent != event || runs.Stored() != parser.Stored() ||
            runs.Overflowed() != parser.Overflowed()) {
            __builtin_trap();
        }
    }
    ReadEveryField(std::vector<uint8_t>(data, data + size));

    // Open with the handshake, one command, then ask for further blocks while announced.
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    printerlink::LinkServices services(clock);
    services.protocolVariant = 1;
    printerlink::UsbTransport usb(services);
    usb.SetDeviceFinder([&]() { return std::make_unique<FuzzInputPort>(data, size, 5); });
    if (usb.Open() == printerlink::status::kSuccess) {
        usb.BeginRequest();
        (void)usb.AddField("67", 2, 1, 0);
        (void)usb.AddField("00", 2, 1, 0);
        (void)usb.AddField("1", 1, 2, 1);
        printerlink::TransportStatus r = usb.Exchange(false);
        if (r == printerlink::status::kNak) r = usb.ResendAfterDkrEcfNak();
        for (int block = 0;
             r == printerlink::status::kSuccess && usb.IsMoreDataPending() && block < 8; ++block) {
            ReadEveryField(
                std::vector<uint8_t>(usb.StoredReply().begin(), usb.StoredReply().end()));
            r = usb.RequestNextBlock();
        }
    }
    (void)usb.Close();
    return 0;
}
