// DKR/ECF replies are outside input: the reply forms, the field reader and the USB transport's
// exchange (handshake, enquiries, blocks) must stay inside their buffers and end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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
        for (size_t i = 0; i < size; ++i) {
            if (parser.Push(data[i]) != DkrEcfReplyParser::Event::kNeedMore) break;
        }
        ReadEveryField(parser.Stored());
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
