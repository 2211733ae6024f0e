#pragma once
// What the fiscal memory and the detail-tape memory have in common as bytes: little-endian
// fields, day numbers counted from 1 January 2000, seconds of the day, and the 108-byte stream
// header that opens the images of generations 3 and 4 (docs/image-formats.md).

#include <cstdint>
#include <string>
#include <string_view>

#include "printer_state.h"

namespace emulator {

// A day number for a blank or invalid date.
constexpr uint16_t kBlankDay = 36600;

// Appends little-endian fields and fixed-width texts to a byte string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    ByteWriter& U8(uint32_t v);
    ByteWriter& U16(uint32_t v);
    ByteWriter& U32(uint64_t v);
    ByteWriter& I64(int64_t v);
    // The text cut or NUL-padded to exactly width bytes.
    ByteWriter& Text(std::string_view text, size_t width);
    ByteWriter& Raw(std::string_view bytes);

private:
    std::string& out_;
};

// Reads little-endian fields with bounds: a read past the end sets failed() and answers 0.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes, size_t offset = 0) : bytes_(bytes), at_(offset) {}
    uint32_t U8();
    uint32_t U16();
    uint32_t U32();
    int64_t I64();
    std::string Text(size_t width);  // up to the first NUL
    std::string_view Raw(size_t width);
    void Skip(size_t width);
    size_t offset() const { return at_; }
    size_t left() const { return failed_ || at_ > bytes_.size() ? 0 : bytes_.size() - at_; }
    bool failed() const { return failed_; }

private:
    bool Take(size_t width);
    std::string_view bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

// A moment of the printer's clock as the memories keep it.
struct Moment {
    uint16_t day = kBlankDay;  // days since 01/01/2000
    uint32_t seconds = 0;      // hour x 3,600 + minute x 60 + second
};

// The printer's local time of a moment in seconds since the epoch.
Moment MomentOf(int64_t epochSeconds);
// DDMMYYYY and HHMMSS texts; a text that is no real date gives kBlankDay.
Moment MomentOf(std::string_view ddmmyyyy, std::string_view hhmmss);
uint16_t DayOf(std::string_view ddmmyyyy);
std::string DateText(uint16_t day, bool slashes);     // DDMMYYYY or DD/MM/YYYY; blank: zeros
std::string TimeText(uint32_t seconds, bool colons);  // HHMMSS or HH:MM:SS

// The model's generation (1..4): the profile whose model name is the state's, else 3.
int GenerationOf(const PrinterState& state);
// The firmware build as a number.
int FirmwareBuildOf(const PrinterState& state);
// The detail-tape memory device's serial number (state key mfd_serial, else one made from the
// printer's serial number).
std::string DeviceSerialOf(const PrinterState& state);

// The range an image holds, for its stream header. Zero numbers and blank days are written as
// zeros.
struct ImageRange {
    uint32_t firstCoo = 0, lastCoo = 0;
    uint32_t firstCrz = 0, lastCrz = 0;
    uint16_t firstDay = kBlankDay, lastDay = kBlankDay;
};

// The stream header: kind '1' fiscal memory, '2' detail tape; made at the given moment.
std::string StreamHeader(const PrinterState& state, int generation, char kind,
                         const ImageRange& range, Moment made);
constexpr size_t kStreamHeaderSize = 108;

}  // namespace emulator
