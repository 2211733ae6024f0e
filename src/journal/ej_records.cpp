/*
 * Packs and unpacks the 108-byte stream header as fourteen fixed-width fields laid end to end, and
 * sizes two configuration records of the generation-III/IV stream.
 */
#include "journal/ej_records.h"

#include <algorithm>
#include <cstring>

namespace journal {
namespace {
// Widths of the fourteen header fields in stream order; they add up to 108, so the last field ends
// exactly at the header's end.
constexpr size_t kWidths[14] = {5, 8, 6, 20, 19, 8, 3, 7, 7, 4, 4, 8, 8, 1};
}

EJStreamHeader BuildEJStreamHeader(const EJStreamHeaderFields& f) {
    const std::string* fields[14] = {
        &f.boardTag,      &f.date,      &f.time,        &f.serial,     &f.secondIdentity,
        &f.firmware,      &f.revision,  &f.firstNumber, &f.lastNumber, &f.firstReduction,
        &f.lastReduction, &f.firstDate, &f.lastDate,    &f.headerKind};
    EJStreamHeader header;
    header.fill(' ');
    size_t at = 0;
    // Each field is copied cut to its width, but the position always moves by the full width, so a
    // short field leaves blanks from the fill and the next field starts at its fixed place.
    for (size_t i = 0; i < 14; ++i) {
        const size_t n = std::min(fields[i]->size(), kWidths[i]);
        std::memcpy(header.data() + at, fields[i]->data(), n);
        at += kWidths[i];
    }
    return header;
}

EJStreamHeaderFields ParseEJStreamHeader(const uint8_t* header) {
    EJStreamHeaderFields f;
    std::string* fields[14] = {
        &f.boardTag,      &f.date,      &f.time,        &f.serial,     &f.secondIdentity,
        &f.firmware,      &f.revision,  &f.firstNumber, &f.lastNumber, &f.firstReduction,
        &f.lastReduction, &f.firstDate, &f.lastDate,    &f.headerKind};
    size_t at = 0;
    for (size_t i = 0; i < 14; ++i) {
        fields[i]->assign(reinterpret_cast<const char*>(header + at), kWidths[i]);
        at += kWidths[i];
    }
    return f;
}

size_t TaxTableRecordEntries(size_t firstCount, size_t secondCount, bool generationIV) {
    const size_t capacity = generationIV ? 60 : 20;
    const size_t k = firstCount + secondCount;
    return k < capacity ? k : capacity;
}

std::string IdentityRecordBody(std::string_view identity) {
    constexpr size_t kMost = 20;
    // Example: "ABC" gives 3 bytes, text after an embedded NUL is dropped, and a 25-character
    // identity gives its first 20 plus a terminator, 21 bytes.
    std::string body(identity.substr(0, std::min(identity.size(), kMost)));
    body.erase(std::find(body.begin(), body.end(), '\0'), body.end());
    // The record's length bounds the text; only a text that fills the field carries its
    // terminator.
    if (body.size() == kMost) body.push_back('\0');
    return body;
}

}  // namespace journal
