/*
 * Turns a stored reply field into a number or a text and copies it into caller memory with bounds.
 * Texts are cut to fit with a zero byte behind them. Numbers are written at their width, 1, 2 or 4
 * bytes, and only when capacity holds that whole width. Decimal parsing accepts digits only and
 * zeroes the value on any other byte.
 */
#include "link/reply_field.h"

#include <algorithm>
#include <cstring>

namespace printerlink {

TransportStatus CopyReplyField(const ReplyField& field, void* destination, size_t capacity,
                               int32_t& length) {
    auto* out = static_cast<uint8_t*>(destination);
    // Width 0 marks a text; at least one byte of capacity is needed for its terminating zero.
    if (field.width == 0) {
        if (capacity == 0) {
            length = 0;
            return status::kTooLong;
        }
        // With a 10-byte text and capacity 4, n is 3: three bytes are copied and out[3] becomes 0.
        size_t n = std::min(field.text.size(), capacity - 1);
        if (n > 0) std::memcpy(out, field.text.data(), n);
        out[n] = 0;
        length = static_cast<int32_t>(n);
        return status::kSuccess;
    }
    // A number needs its whole width; with capacity 2, a 4-byte number copies nothing.
    if (capacity < field.width) {
        length = 0;
        return status::kTooLong;
    }
    switch (field.width) {
        case 1: {
            // Narrow widths keep the low bits: 300 at width 1 is written as 44.
            uint8_t v = static_cast<uint8_t>(field.number);
            std::memcpy(out, &v, 1);
            break;
        }
        case 2: {
            uint16_t v = static_cast<uint16_t>(field.number);
            std::memcpy(out, &v, 2);
            break;
        }
        default: {
            uint32_t v = field.number;
            std::memcpy(out, &v, 4);
            break;
        }
    }
    // The reported length comes from the field, not from the width written.
    length = field.length;
    return status::kSuccess;
}

bool ParseDecimalField(const uint8_t* data, size_t length, uint32_t& value) {
    uint32_t v = 0;
    for (size_t i = 0; i < length; ++i) {
        if (data[i] < '0' || data[i] > '9') {
            value = 0;
            return false;
        }
        // No overflow check: "4294967296" wraps to 0.
        v = v * 10u + static_cast<uint32_t>(data[i] - '0');
    }
    value = v;
    return true;
}

TransportStatus ConvertWideOrTextField(int32_t type, std::vector<uint8_t>&& content,
                                       ReplyField& field) {
    switch (type) {
        case 4:
        case 5:
        case 6:
        case 7: {
            // The width is set before parsing, so a field that fails still carries width 4 and
            // number 0; GetReplyField uses this to zero the destination.
            field.width = 4;
            uint32_t value = 0;
            if (!ParseDecimalField(content.data(), content.size(), value))
                return status::kBadFieldType;
            field.number = value;
            field.length = 4;
            return status::kSuccess;
        }
        case 8:
            field.text = std::move(content);
            field.length = static_cast<int32_t>(field.text.size());
            return status::kSuccess;
        default:
            return status::kBadFieldType;
    }
}

}  // namespace printerlink
