/*
 * Buffers a byte port's input. Fill does one port read of up to the buffer's size within the
 * caller's time-out and resets position_ to the start. ReadByte and ReadRun hand out bytes between
 * position_ and fill_, and call Fill only once everything buffered has been consumed.
 * TakeAvailable empties the buffer first and then reads the port with zero time-outs. Attach,
 * Detach and Purge discard the read-ahead, so bytes from an earlier device or exchange are never
 * served again.
 */
#include "link/port_io.h"

#include <algorithm>
#include <cstring>

namespace printerlink {

void PortIo::Attach(std::unique_ptr<platform::BytePort> port) {
    port_ = std::move(port);
    fill_ = 0;
    position_ = 0;
}

void PortIo::Detach() {
    port_.reset();
    fill_ = 0;
    position_ = 0;
}

TransportStatus PortIo::ReadByte(uint8_t& byte, uint32_t timeoutMs) {
    // Only an empty read-ahead causes a wait, so bytes already buffered are served even when
    // timeoutMs is 0.
    if (position_ == fill_) {
        const TransportStatus r = Fill(timeoutMs);
        if (r != status::kSuccess) return r;
    }
    byte = buffer_[position_++];
    return status::kSuccess;
}

TransportStatus PortIo::ReadRun(size_t max, uint32_t timeoutMs, std::span<const uint8_t>& run) {
    run = {};
    if (max == 0) return status::kSuccess;
    if (position_ == fill_) {
        const TransportStatus r = Fill(timeoutMs);
        if (r != status::kSuccess) return r;
    }
    // A run never goes past the buffered bytes: with fill_ 10, position_ 4 and max 100, taken is
    // 6.
    const size_t taken = std::min(max, fill_ - position_);
    run = std::span<const uint8_t>(buffer_).subspan(position_, taken);
    position_ += taken;
    return status::kSuccess;
}

TransportStatus PortIo::Fill(uint32_t timeoutMs) {
    if (!port_) return status::kReadFailed;
    // A zero time-out gives kNoReply without calling the port, so a zero-time-out read succeeds
    // only from bytes already buffered.
    if (timeoutMs == 0) return status::kNoReply;
    // One wait inside the port covers the whole time-out: the port blocks in poll() (a fake
    // port advances the injected clock instead), so nothing here loops over the clock.
    size_t got = 0;
    platform::IoResult r = port_->Read(buffer_.data(), buffer_.size(), timeoutMs, got);
    if (r == platform::IoResult::kOk && got > 0) {
        fill_ = got;
        position_ = 0;
        return status::kSuccess;
    }
    // A failing device ends the wait at once rather than being asked again and again.
    if (r == platform::IoResult::kFailed || r == platform::IoResult::kDeviceLost) {
        return status::kReadFailed;
    }
    // A time-out, and a kOk that brought no bytes, both read as no reply.
    return status::kNoReply;
}

platform::IoResult PortIo::Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                                 size_t& written) {
    written = 0;
    if (!port_) return platform::IoResult::kDeviceLost;
    return port_->Write(data, length, timeoutMs, written);
}

void PortIo::Purge() {
    fill_ = 0;
    position_ = 0;
    if (port_) port_->Purge();
}

bool PortIo::ClearLineErrors() { return port_ ? port_->ClearLineErrors() : false; }

long PortIo::PendingInput() {
    // position_ never passes fill_, so the difference is the count of unread buffered bytes.
    long buffered = static_cast<long>(fill_ - position_);
    if (!port_) return buffered;
    long waiting = port_->PendingInput();
    // A negative count means the device cannot tell, so only the buffered bytes are reported.
    return waiting < 0 ? buffered : buffered + waiting;
}

size_t PortIo::TakeAvailable(uint8_t* data, size_t capacity) {
    size_t taken = 0;
    size_t fromBuffer = std::min(capacity, fill_ - position_);
    if (fromBuffer > 0) {
        std::memcpy(data, buffer_.data() + position_, fromBuffer);
        position_ += fromBuffer;
        taken = fromBuffer;
    }
    while (port_ && taken < capacity) {
        size_t got = 0;
        // Each read here uses a zero time-out; the loop stops at the first result other than kOk,
        // or once capacity is reached.
        if (port_->Read(data + taken, capacity - taken, 0, got) != platform::IoResult::kOk) break;
        taken += got;
    }
    return taken;
}

}  // namespace printerlink
