#pragma once
// Where lines of the day log go. The day log is the one writer of the day file; modules that log
// without owning it (the printer transports' frame dumps) are handed this interface, so that the
// log's folder, level and rotation settings apply to every line.

#include <cstdint>

namespace core {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Level 0 writes nothing; 1 the day file; any other level the per-call buffer.
    virtual void WriteLine(const char* text, uint8_t level) = 0;
    // One line holding the title and a hexadecimal dump of the bytes. nativeCommandSet selects
    // how a received frame ("LLI" in the title) shows its leading byte.
    virtual void WriteHexDump(const char* title, const uint8_t* data, int length, uint8_t level,
                              bool nativeCommandSet) = 0;
    virtual bool IsOn() const = 0;
};

}  // namespace core
