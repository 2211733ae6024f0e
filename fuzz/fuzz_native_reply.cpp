// Native replies are outside input: whatever the printer sends, the parser, the field reader and
// the serial transport's reply reading must stay inside their buffers and end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/native_frame.h"
#include "link/serial_transport.h"
#include "platform/clock.h"

namespace {

using printerlink::NativeFrame;
using printerlink::NativeReplyParser;
using printerlink::ReplyField;

void ReadEveryField(const std::vector<uint8_t>& stored) {
    const int32_t count = NativeFrame::CountFields(stored);
    NativeFrame::VerifyChecksum(stored.data(), stored.size());
    for (int32_t index = -1; index <= count + 1 && index < 64; ++index) {
        for (int32_t type = 0; type <= 9; ++type) {
            ReplyField field;
            NativeFrame::ReadField(stored, index, type, field);
            uint8_t small[3];
            int32_t length = 0;
            printerlink::CopyReplyField(field, small, sizeof small, length);
        }
    }
}

// The printer's side of the line: the fuzz input, handed out in pieces; silence after it.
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
        size_t n = std::min({capacity, size_ - position_, size_t(1) + data_[position_] % 7});
        for (size_t i = 0; i < n; ++i) out[i] = data_[position_ + i];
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
    printerlink::SerialTransport serial;
    serial.SetPortOpener([&](int, printerlink::TransportStatus& st) {
        st = 0;
        return std::make_unique<InputPort>(data, size);
    });
    if (serial.Open(printerlink::PortParams{1, 9600, 'n', 8, 1}) == 0) {
        serial.SetLongCommandPolicy({1, 1, 1, 1, 1});
        serial.BeginRequest();
        serial.AddField("0A01", 4, 1, 1);
        serial.AddField("0000", 4, 1, 0);
        if (serial.Exchange(false) == 0) {
            ReadEveryField(
                std::vector<uint8_t>(serial.StoredReply().begin(), serial.StoredReply().end()));
        }
        serial.Close();
    }
    return 0;
}
