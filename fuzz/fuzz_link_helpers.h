#pragma once
// Shared by the reply fuzz targets: reading every field of a stored reply in every type, and the
// printer's side of the line for the transports.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/reply_field.h"
#include "platform/byte_port.h"
#include "platform/clock.h"

// Every field a reply could be asked for, in every type, copied into a tiny destination.
template <class Frame>
void ReadEveryReplyField(const std::vector<uint8_t>& stored, int32_t beyondCount) {
    const int32_t count = Frame::CountFields(stored);
    for (int32_t index = -1; index <= count + beyondCount && index < 64; ++index) {
        for (int32_t type = 0; type <= 9; ++type) {
            printerlink::ReplyField field;
            Frame::ReadField(stored, index, type, field);
            uint8_t small[3];
            int32_t length = 0;
            printerlink::CopyReplyField(field, small, sizeof small, length);
        }
    }
}

// The fuzz input, handed out in pieces whose sizes the input itself chooses; silence (on the
// injected clock) after it.
class FuzzInputPort : public platform::BytePort {
public:
    FuzzInputPort(const uint8_t* data, size_t size, size_t maxPiece)
        : data_(data), size_(size), maxPiece_(maxPiece) {}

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
        const size_t n =
            std::min({capacity, size_ - position_, size_t(1) + data_[position_] % maxPiece_});
        std::copy(data_ + position_, data_ + position_ + n, out);
        position_ += n;
        got = n;
        return platform::IoResult::kOk;
    }

    void Purge() override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t maxPiece_;
    size_t position_ = 0;
};
