#pragma once
// One field of a stored reply, converted by the caller's field type, and the bounded copy of it
// into the caller's destination.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/transport_status.h"

namespace printerlink {

struct ReplyField {
    std::vector<uint8_t> text;  // the field's bytes (type 8)
    uint32_t number = 0;        // the converted value (types 0 to 7)
    int32_t length = 0;         // the length reported to the caller
    size_t width = 0;           // bytes the number occupies in the destination (1, 2 or 4); 0: text
};

// Copies a converted field: a number as a native-endian integer of its width, a text followed by
// a zero byte and cut to capacity - 1 bytes (length then reports the bytes copied). A destination
// too small for a number receives nothing and gives kTooLong.
TransportStatus CopyReplyField(const ReplyField& field, void* destination, size_t capacity,
                               int32_t& length);

// Decimal digits only ('0'..'9'; empty is 0); false for any other character. Wraps like the
// unsigned integer it is read into.
bool ParseDecimalField(const uint8_t* data, size_t length, uint32_t& value);

// The field types both frames convert alike: 4..7 a decimal number in four bytes, 8 the bytes as
// text; any other type gives kBadFieldType.
TransportStatus ConvertWideOrTextField(int32_t type, std::vector<uint8_t>&& content,
                                       ReplyField& field);

}  // namespace printerlink
