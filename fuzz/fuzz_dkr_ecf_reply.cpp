// DKR/ECF replies are outside input: the reply forms, the field reader and the USB transport's
// exchange (handshake, enquiries, blocks) must stay inside their buffers and end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/dkr_ecf_frame.h"
#include "link/printer_link.h"
#include "link/usb_transport.h"
#include "platform/clock.h"

namespace {

using printerlink::DkrEcfFrame;
using printerlink::DkrEcfReplyParser;
using printerlink::ReplyField;

void ReadEveryField(const std::vector<uint8_t>& stored) {
    const int32_t count = DkrEcfFrame::CountFields(stored);
    DkrEcfFrame::AnnouncesMoreData(stored);
    for (int32_t index = -1; index <= count + 2 && index < 64; ++index) {
        for (int32_t type = 0; type <= 9; ++type) {
            ReplyField field;
            DkrEcfFrame::ReadField(stored, index, type, field);
            uint8_t small[3];
            int32_t length = 0;
            printerlink::CopyReplyField(field, small, sizeof small, length);
        }
    }
}

class InputPort : public platform::BytePort {
public:
    InputPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    platform::IoResult Write(const uint8_t*, size_t length, uint32_t, size_t& written) override {
        written = length;
        return platform::IoResult::kOk;
    }
    platform::IoResult Read(uint8_t* out, size_t capacity, uint32_t timeoutMs,
                            size_t& got) override {
        got = 0;
        if (position_ >= size_) {
            platform::GetClock().SleepMs(timeoutMs);
            return platform::IoResult::kTimeout;
        }
        size_t n = std::min({capacity, size_ - position_, size_t(1) + data_[position_] % 5});
        std::copy(data_ + position_, data_ + position_ + n, out);
        position_ += n;
        got = n;
        return platform::IoResult::kOk;
    }
    void Purge() override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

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
    printerlink::PrinterLink::SetProtocolVariant(1);
    printerlink::UsbTransport usb;
    usb.SetDeviceFinder([&]() { return std::make_unique<InputPort>(data, size); });
    if (usb.Open() == 0) {
        usb.BeginRequest();
        usb.AddField("67", 2, 1, 0);
        usb.AddField("00", 2, 1, 0);
        usb.AddField("1", 1, 2, 1);
        printerlink::TransportStatus r = usb.Exchange(false);
        if (r == printerlink::status::kNak) r = usb.ResendAfterDkrEcfNak();
        for (int block = 0; r == 0 && usb.IsMoreDataPending() && block < 8; ++block) {
            ReadEveryField(
                std::vector<uint8_t>(usb.StoredReply().begin(), usb.StoredReply().end()));
            r = usb.RequestNextBlock();
        }
    }
    usb.Close();
    printerlink::PrinterLink::SetProtocolVariant(0);
    return 0;
}
