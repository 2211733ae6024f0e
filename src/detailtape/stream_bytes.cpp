/*
 * Reads a byte range of an image file through a 64 KiB window and, when the block size is not 0,
 * steps over the four-byte number that stands before each block. Read and Take in the header serve
 * reads that lie inside the window and the current block. ReadAcross serves every other read: it
 * calls EnterBlock before each piece, and EnterBlock uses Physical to pass the block number.
 * leftInBlock_ counts the logical bytes left in the current block, and consumed_ counts logical
 * bytes only, never block numbers.
 */
#include "detailtape/stream_bytes.h"

#include <algorithm>
#include <cstring>

namespace detailtape {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kBlockNumberSize = 4;
}  // namespace

StreamBytes::StreamBytes(platform::File& file, uint64_t begin, uint64_t end, size_t blockSize)
    : file_(file), position_(begin), end_(end), blockSize_(blockSize), buffer_(kBufferSize) {}

bool StreamBytes::Physical(char* out, size_t n) {
    while (n > 0) {
        if (position_ >= end_) return false;
        // The window is refilled starting at the current position, and never beyond end_, so no
        // read leaves the caller's range.
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(kBufferSize, end_ - position_));
            if (!file_.ReadAt(position_, buffer_.data(), want)) {
                // This flag lets the caller tell a file that cannot be read from a stream that has
                // simply ended, since both return false.
                readFailed_ = true;
                return false;
            }
            bufferStart_ = position_;
            bufferLength_ = want;
        }
        const size_t at = static_cast<size_t>(position_ - bufferStart_);
        const size_t take = std::min(n, bufferLength_ - at);
        // A null out only moves the position forward, which is how block numbers and skipped bytes
        // are passed over.
        if (out != nullptr) {
            std::memcpy(out, buffer_.data() + at, take);
            out += take;
        }
        position_ += take;
        n -= take;
    }
    return true;
}

bool StreamBytes::EnterBlock() {
    // A plain stream, or a block still partly unread, needs no number step, so only the end is
    // checked.
    if (blockSize_ == 0 || leftInBlock_ > 0) return position_ < end_;
    // A number needs at least one body byte after it: with 4 bytes left, the number would fill the
    // rest and the stream counts as ended. The min keeps the subtraction from wrapping if
    // position_ has passed end_.
    if (end_ - std::min(end_, position_) <= kBlockNumberSize) return false;
    if (!Physical(nullptr, kBlockNumberSize)) return false;
    leftInBlock_ = blockSize_;
    return position_ < end_;
}

bool StreamBytes::ReadAcross(char* to, size_t n) {
    while (n > 0) {
        if (!EnterBlock()) return false;
        size_t take = n;
        // Capping the piece at the rest of the block makes the next pass enter the next block and
        // step over its number.
        if (blockSize_ != 0) take = std::min(take, leftInBlock_);
        if (!Physical(to, take)) return false;
        if (to != nullptr) to += take;
        if (blockSize_ != 0) leftInBlock_ -= take;
        consumed_ += take;
        n -= take;
    }
    return true;
}

// Skip goes through Read with a null destination, so it takes the same fast and slow paths and
// consumes without copying.
bool StreamBytes::Skip(size_t n) { return Read(nullptr, n); }

// When the next byte would start a block, this steps over that block's number, so position_ can
// move even when the stream has not ended.
bool StreamBytes::AtEnd() { return !EnterBlock(); }

}  // namespace detailtape
