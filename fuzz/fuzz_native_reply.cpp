// Native replies are outside input: whatever the printer sends, the parser, the field reader and
// the serial transport's reply reading must stay inside their buffers and end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_link_helpers.h"
#include "link/native_frame.h"
#include "link/serial_transport.h"
#include "platform/clock.h"

namespace {

using printerlink::NativeFrame;
using printerlink::NativeReplyParser;

void ReadEveryField(const std::vector<uint8_t>& stored) {
    NativeFrame::VerifyChecksum(stored.data(), stored.size());
    ReadEveryReplyField<NativeFrame>(stored, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser alone, with a small and a full-size buffer.
    for (size_t capacity : {size_t(16), size_t(8191)}) {
        NativeReplyParser parser(capacity);
        for (size_t i = 0; i < size; ++i) {
            auto event = parser.Push(data[i]);
            if (event == NativeReplyParser::Event::kInterimFrame) {
                ReadEveryField(parser.Stored());
                parser.ClearInterim();
            } else if (event == NativeReplyParser::Event::kFrame) {
                ReadEveryField(parser.Stored());
                break;
            } else if (event != NativeReplyParser::Event::kNeedMore) {
                break;
            }
        }
    }
    // Any bytes as a stored reply.
    ReadEveryField(std::vector<uint8_t>(data, data + size));

    // The whole serial exchange against this input, on a fake clock.
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    printerlink::LinkServices services(clock);
    printerlink::SerialTransport serial(services);
    serial.SetPortOpener([&](int, printerlink::TransportStatus& st) {
        st = printerlink::status::kSuccess;
        return std::make_unique<FuzzInputPort>(data, size, 7);
    });
    if (serial.Open(printerlink::PortParams{1, 9600, 'n', 8, 1}) == printerlink::status::kSuccess) {
        serial.SetLongCommandPolicy({1, 1, 1, 1, 1});
        serial.BeginRequest();
        (void)serial.AddField("0A01", 4, 1, 1);
        (void)serial.AddField("0000", 4, 1, 0);
        if (serial.Exchange(false) == printerlink::status::kSuccess) {
            ReadEveryField(
                std::vector<uint8_t>(serial.StoredReply().begin(), serial.StoredReply().end()));
        }
        (void)serial.Close();
    }
    return 0;
}
