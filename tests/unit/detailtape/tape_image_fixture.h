#pragma once
// Detail-tape images of generations 3 and 4 built byte by byte from the documented layout (the
// stream header, the document stream, the range image and the whole-memory dump), so that the
// decoders are checked against the layout and not against themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detailtape/document_sink.h"

namespace tapefixture {

inline void U8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
inline void U16(std::string& s, uint32_t v) {
    U8(s, v);
    U8(s, v >> 8);
}
inline void U32(std::string& s, uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
}
inline void I64(std::string& s, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    U32(s, static_cast<uint32_t>(u));
    U32(s, static_cast<uint32_t>(u >> 32));
}
inline void Text(std::string& s, std::string_view text, size_t width) {
    s.append(text.substr(0, width));
    s.append(width - std::min(width, text.size()), '\0');
}

inline std::string Padded(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.append(width - out.size(), ' ');
    return out;
}

// The 108-byte stream header of a detail-tape image ('2').
inline std::string StreamHeader(int generation, std::string_view serial = "TV0123456789ABCDEF01",
                                char kind = '2') {
    std::string h = generation >= 4 ? "PRD-C" : "ZEKTA";
    h += "14122026"
         "101500";
    h += Padded(serial, 20);
    h += Padded("MFD-DEVICE-0001", 19);
    h += "01.02.03"
         "301";
    h += "0000001"
         "0000009"
         "0001"
         "0002"
         "14122026"
         "14122026";
    h.push_back(kind);
    return h;
}

struct Document {
    uint16_t type = 2;
    uint32_t coo = 1;
    uint16_t day = 9479;
    uint32_t seconds = 36000;
    uint16_t crz = 1;
    uint32_t counter = 0;
    std::vector<std::pair<uint16_t, std::string>> records;  // generation-3 codes
    uint16_t endDay = 9479;
    uint32_t endSeconds = 36060;

    Document& Add(uint16_t code, std::string body) {
        records.emplace_back(code, std::move(body));
        return *this;
    }
    Document& Line(std::string_view text) {
        std::string body;
        U8(body, static_cast<uint32_t>(text.size()));
        body.append(text);
        return Add(0x0170, body);
    }
};

inline std::string ItemBody(uint16_t number, std::string_view description, int64_t quantity,
                            int64_t price, std::string_view tax, int64_t total) {
    std::string b;
    U16(b, number);
    Text(b, "789" + std::to_string(number), 14);
    Text(b, description, 29);
    I64(b, quantity);
    Text(b, "UN", 2);
    I64(b, price);
    Text(b, tax, 7);
    I64(b, total);
    U16(b, 0);
    return b;
}

inline std::string AmountBody(int64_t amount) {
    std::string b;
    I64(b, amount);
    return b;
}

// An adjustment of the subtotal (0x0110): 'D' discount, 'A' increase, 'C' an increase taken back;
// as an older tape writes it (no percentage), or with the percentage it was given as.
inline std::string SubtotalAdjustmentBody(char kind, int64_t amount) {
    std::string b;
    Text(b, std::string_view(&kind, 1), 1);
    I64(b, amount);
    return b;
}
inline std::string SubtotalAdjustmentBody(char kind, int64_t amount, uint32_t percentage) {
    std::string b = SubtotalAdjustmentBody(kind, amount);
    U32(b, percentage);
    return b;
}

// A payment of a receipt moved to another method (0x0122).
inline std::string PaymentMoveBody(uint32_t receiptCoo, std::string_view from, std::string_view to,
                                   int64_t amount) {
    std::string b;
    U32(b, receiptCoo);
    Text(b, from, 15);
    Text(b, to, 15);
    I64(b, amount);
    return b;
}

// A payment (0x0120), not reversed.
inline std::string PaymentBody(std::string_view name, int64_t amount) {
    std::string b;
    Text(b, name, 15);
    I64(b, amount);
    Text(b, "N", 1);
    I64(b, 0);
    return b;
}

// A document's total (0x0130) and its items before adjustments.
inline std::string TotalBody(int64_t total, int64_t gross) {
    std::string b;
    I64(b, total);
    I64(b, gross);
    return b;
}

// A non-fiscal item (0x0150) on a totaliser.
inline std::string NonFiscalItemBody(uint8_t totaliser, std::string_view name, int64_t amount) {
    std::string b;
    U8(b, totaliser);
    Text(b, name, 15);
    I64(b, amount);
    return b;
}

// One document in the stream of the generation: codes moved up by 0x4000 and the end 0xFFFD for 4.
inline std::string Encode(const Document& d, int generation) {
    std::string s;
    U16(s, d.type);
    U32(s, d.coo);
    U16(s, d.day);
    U32(s, d.seconds);
    U16(s, d.crz);
    U32(s, d.counter);
    for (const auto& [code, body] : d.records) {
        U16(s, generation >= 4 ? code + 0x4000 : code);
        U8(s, static_cast<uint32_t>(body.size()));
        s += body;
    }
    U16(s, generation >= 4 ? 0xFFFD : 0xFFFE);
    U16(s, d.endDay);
    U32(s, d.endSeconds);
    return s;
}

inline const std::string kEndMark("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12);

// The 404 closing bytes of a whole-memory dump.
inline std::string Closing(size_t blocks, size_t bytes) {
    std::string c = Padded("TV0123456789ABCDEF01", 20);
    U32(c, static_cast<uint32_t>(blocks));
    U32(c, static_cast<uint32_t>(bytes));
    c.resize(124, '\0');
    c += "MFDBIN301";
    c.resize(404, '\0');
    return c;
}

// A whole-memory dump file: the memory (header and stream) zero-filled to whole blocks, each block
// after its u32 number when numbered, then the closing data.
inline std::string Dump(const std::string& memory, size_t blockSize, bool numbered) {
    std::string padded = memory;
    padded.resize((memory.size() + blockSize - 1) / blockSize * blockSize, '\0');
    std::string out;
    const size_t blocks = padded.size() / blockSize;
    for (size_t i = 0; i < blocks; ++i) {
        if (numbered) U32(out, static_cast<uint32_t>(i + 1));
        out.append(padded, i * blockSize, blockSize);
    }
    return out + Closing(blocks, padded.size());
}

}  // namespace tapefixture
