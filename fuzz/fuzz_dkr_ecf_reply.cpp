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

// The same bytes pushed with the data in runs of `run` bytes (as the USB transport takes them
// from its read-ahead): it must end where pushing byte by byte ends, with the same bytes stored.
void PushInRuns(const uint8_t* data, size_t size, size_t capacity, size_t run,
                const DkrEcfReplyParser& byBytes, size_t usedByBytes) {
    DkrEcfReplyParser parser(capacity);
    size_t used = 0;
    DkrEcfReplyParser::Event event = DkrEcfReplyParser::Event::kNeedMore;
    while (used < size && event == DkrEcfReplyParser::Event::kNeedMore) {
        if (const size_t left = parser.DataLeft(); left > 0) {
            const size_t offered = std::min(run, size - used);
            parser.PushData(std::span<const uint8_t>(data + used, offered));
            used += std::min(offered, left);
            continue;
        }
        event = parser.Push(data[used++]);
    }
    if (used != usedByBytes || parser.Stored() != byBytes.Stored() ||
        parser.Overflowed() != byBytes.Overflowed())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t capacity : {size_t(16), size_t(64), size_t(36862)}) {
        DkrEcfReplyParser parser(capacity);
        size_t used = 0;
        while (used < size) {
            if (parser.Push(data[used++]) != DkrEcfReplyParser::Event::kNeedMore) break;
        }
        ReadEveryField(parser.Stored());
        PushInRuns(data, size, capacity, size > 0 ? size_t(data[size - 1]) % 61 + 1 : 1, parser,
                   used);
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
