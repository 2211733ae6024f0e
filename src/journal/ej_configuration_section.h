#pragma once
// The configuration section of the generation-III/IV stream: the name lists, totals, counters,
// tax table and settings of the working state as records of a two-byte code and fixed fields
// (texts NUL-terminated), between the marks 0x783 and 0x784. Each code's layout is fixed (the one
// the dump-stream walker steps, core::WalkDumpCommandStream); in the stream a record's body
// follows its length, one byte up to 254 bytes, else 0xFF and a u16 (the long form that name
// lists of 1,024 bytes and generation IV's 360-byte 0x7AE need), so that decoders can step over
// any record.
//
// Numbers are written as little-endian integers of the field's width, holding the value in its
// smallest unit (cents for amounts); a value below 0 or of more digits than the field allows is
// written as 0.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/big_integer.h"
#include "journal/ej_working_state.h"

namespace journal {

struct EJNameListEntry {
    bool used = false;
    uint8_t kind = 0;
    std::string name;  // at most 16 characters are written
    core::BigInteger amount;
    uint32_t count = 0;
};

struct EJTaxTableEntry {
    std::string kindText;  // "T" and its letter, "S"/"F"/"I"/"N" and a character
    uint32_t rate = 0;     // hundredths of a percent
    core::BigInteger amount;
};

struct EJConfigurationState {
    // Name lists 1 (20 entries), 2 and 3 (20 entries in generation III, 30 in IV); missing entries
    // count as unused.
    std::vector<EJNameListEntry> list1, list2, list3;
    uint16_t besideTotal55 = 0;
    EJTotals totals;
    std::array<uint32_t, 64> counters{};  // by counter id
    std::vector<EJTaxTableEntry> taxes;
    size_t taxFirstCount = 0, taxSecondCount = 0;
    bool identityFlag = false;
    std::string identity;
    uint16_t day = 0;  // the pair of record 0x79D
    uint32_t seconds = 0;
    std::string identificationText;               // 0x75B
    std::array<uint8_t, 5> configurationField{};  // 0x756 takes its first four bytes
    std::array<std::string, 5> lines;             // 0x75A
    uint8_t linesByte = 0;
    std::string secondText, thirdText;
    std::string storedCode;            // 10 characters
    uint8_t identificationByte = 0;    // 0x766
    std::array<uint8_t, 4> options{};  // packed into 0x79B
    uint8_t counterByte = 0;           // 0x769
    // Generation IV only.
    std::string identificationLine1, identificationLine2;  // 0x79F
    std::array<std::array<bool, 2>, 6> extraFlags{};       // 0x7AC
    struct Parsed7AF {
        std::array<std::string, 3> texts;
        std::array<uint8_t, 3> first{};
        std::array<uint8_t, 4> second{};
    };
    std::optional<Parsed7AF> parsed7AF;  // written only when the identification holds one
};

// The section's fields in order, each a separate write of the field writer (a code is a field).
// With `writeNothing` the section is 0x783 and 0x784 alone.
std::vector<std::string> EJConfigurationFields(int generation, const EJConfigurationState& state,
                                               bool writeNothing);

// The length field a record's body follows in the stream: one byte, or 0xFF and a u16.
std::string EJSectionLengthField(size_t bodySize);

// The most bytes of a record's body written as one field: a body of 1,024 bytes must go on
// across pages of any size.
inline constexpr size_t kEJSectionPiece = 64;

// Writes the section of the fields EJConfigurationFields gives through `write(bytes, size)` (true
// when the page is full): each record as its code, its length and its body in pieces of at most
// kEJSectionPiece bytes, each a field. Answers 1 when the page became full (the section goes on on
// the next page), 0 when written whole.
template <class Write>
int EJEmitConfigurationFields(const std::vector<std::string>& fields, Write&& write) {
    const auto put = [&write](const std::string& field, size_t at, size_t n) {
        return write(reinterpret_cast<const uint8_t*>(field.data()) + at, n);
    };
    // The start mark, code and body in turn, the end mark.
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        const bool body = i % 2 == 0 && i + 1 < fields.size() && i > 0;
        if (!body) {
            if (put(field, 0, field.size())) return 1;
            continue;
        }
        const std::string length = EJSectionLengthField(field.size());
        if (put(length, 0, length.size())) return 1;
        for (size_t at = 0; at < field.size(); at += kEJSectionPiece) {
            if (put(field, at, std::min(kEJSectionPiece, field.size() - at))) return 1;
        }
    }
    return 0;
}

// The section of a state, as above.
template <class Write>
int EJEmitConfigurationSection(int generation, const EJConfigurationState& state, bool writeNothing,
                               Write&& write) {
    return EJEmitConfigurationFields(EJConfigurationFields(generation, state, writeNothing), write);
}

// The code byte of a tax-table entry from its kind text: for "T" and a letter the totaliser code
// (0x20 | the letter's place from 'a'), otherwise the second character (upper-cased in generation
// IV for a kind-2 text); 0 for a text shorter than two characters.
uint8_t EJTaxCodeByte(int generation, const std::string& kindText);

}  // namespace journal
