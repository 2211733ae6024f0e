#pragma once
// The document stream of a detail-tape image as one run of bytes, whatever the image's form: a
// range image holds it as is; a whole-memory dump of later firmware puts a four-byte block number
// before every block, which this reader steps over. Reads go through a fixed buffer, so memory does
// not grow with the image, and every read is bounded by the end the caller gives.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace detailtape {

class StreamBytes {
public:
    // The bytes of the file from begin to end; blockSize 0 for a plain stream, otherwise the size
    // of the blocks that follow each u32 number (the first number stands at begin).
    StreamBytes(platform::File& file, uint64_t begin, uint64_t end, size_t blockSize);

    // Exactly n bytes, or false (nothing is consumed then of what was missing).
    bool Read(void* out, size_t n) {
        // Most reads lie inside the buffer and inside the block under way: one copy.
        if (const char* in = Take(n)) {
            if (out != nullptr) std::memcpy(out, in, n);
            return true;
        }
        return ReadAcross(static_cast<char*>(out), n);
    }
    // The next n bytes where they lie, consumed, when they lie inside the buffer and inside the
    // block under way (valid until the next read); null, and nothing consumed, otherwise.
    const char* Take(size_t n) {
        const bool inBlock = blockSize_ == 0 || n <= leftInBlock_;
        if (!inBlock || n == 0 || position_ < bufferStart_ ||
            position_ - bufferStart_ + n > bufferLength_) {
            return nullptr;
        }
        const char* in = buffer_.data() + (position_ - bufferStart_);
        position_ += n;
        if (blockSize_ != 0) leftInBlock_ -= n;
        consumed_ += n;
        return in;
    }
    bool Skip(size_t n);
    // No byte is left.
    bool AtEnd();
    // Bytes of the stream consumed so far.
    uint64_t Consumed() const { return consumed_; }
    // The file could not be read (as opposed to the stream ending).
    bool ReadFailed() const { return readFailed_; }

private:
    // A read that crosses the buffer's end or a block's.
    bool ReadAcross(char* to, size_t n);
    // Copies n physical bytes (out may be null to skip them).
    bool Physical(char* out, size_t n);
    // Makes sure the next logical byte lies in a block's body.
    bool EnterBlock();

    platform::File& file_;
    uint64_t position_;  // next physical byte
    uint64_t end_;
    size_t blockSize_;
    size_t leftInBlock_ = 0;
    uint64_t consumed_ = 0;
    bool readFailed_ = false;
    std::vector<char> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
};

}  // namespace detailtape
