#include "core/code_page.h"

#include <utility>

namespace core {
namespace {

constexpr uint8_t kBrokenBar = 0xA6;

constexpr CodePageTable::CharsetTable MakeHostAnsiTable() {
    CodePageTable::CharsetTable t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    t[0x7F] = kBrokenBar;
    // The Windows-1252 punctuation block and the no-break space have no printer glyph: blanks.
    for (int c = 0x80; c <= 0xA0; ++c) t[c] = 0x20;
    t[0xA6] = '|';
    t[0xAD] = 0x20;  // soft hyphen
    return t;
}

// Code page 850 from 0x80 upward. Box-drawing and block characters, which Latin-1 lacks, stand for
// the nearest printable look-alike ('+', '-', broken bar, ...), so that they read back as text.
constexpr uint8_t kCp850High[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 0x80
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 0x88
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 0x90
    0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0xFB,  // 0x98  (0x9F florin -> 0xFB)
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // 0xA0
    0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // 0xA8
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xC1, 0xC2, 0xC0,  // 0xB0  shades, vertical lines
    0xA9, 0xA6, 0xA6, '+',  '+',  0xA2, 0xA5, '+',   // 0xB8
    '+',  '-',  '-',  '+',  '-',  '+',  0xE3, 0xC3,  // 0xC0
    '+',  '+',  '-',  '-',  0xA6, '-',  '+',  0xA4,  // 0xC8
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 'i',  0xCD, 0xCE,  // 0xD0  (0xD5 dotless i -> 'i')
    0xCF, '+',  '+',  0xA6, '_',  0xA6, 0xCC, 0xAF,  // 0xD8  blocks
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE,  // 0xE0
    0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,  // 0xE8
    0xAD, 0xB1, '=',  0xBE, 0xB6, 0xA7, 0xF7, 0xB8,  // 0xF0  (0xF2 double low line -> '=')
    0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0xA6, 0xA0,  // 0xF8  (0xFE square -> broken bar)
};

constexpr CodePageTable::CharsetTable MakeCp850Table() {
    CodePageTable::CharsetTable t{};
    for (int c = 0; c < 0x7F; ++c) t[c] = static_cast<uint8_t>(c);
    t[0x7F] = kBrokenBar;
    for (int c = 0x80; c < 256; ++c) t[c] = kCp850High[c - 0x80];
    return t;
}

constexpr CodePageTable::CharsetTable kHostAnsiChars = MakeHostAnsiTable();
constexpr CodePageTable::CharsetTable kCp850Chars = MakeCp850Table();

}  // namespace

const CodePageTable::CharsetTable& CodePageTable::HostAnsiTable() { return kHostAnsiChars; }
const CodePageTable::CharsetTable& CodePageTable::PrinterCp850Table() { return kCp850Chars; }

const CodePageTable::CharsetTable* CodePageTable::TableOfKind(uint16_t kind,
                                                              const CharsetTable* current) {
    switch (kind) {
        case kHostAnsi:
            return &kHostAnsiChars;
        case kPrinterCp850:
            return &kCp850Chars;
        default:
            return current;
    }
}

CodePageTable::CodePageTable() { SetKinds(kHostAnsi, kPrinterCp850); }

void CodePageTable::SetKinds(uint16_t fromKind, uint16_t toKind) {
    fromKind_ = fromKind;
    toKind_ = toKind;
    fromTable_ = TableOfKind(fromKind, fromTable_);
    toTable_ = TableOfKind(toKind, toTable_);
    BuildMap();
}

void CodePageTable::Reverse() {
    std::swap(fromKind_, toKind_);
    std::swap(fromTable_, toTable_);
    BuildMap();
}

void CodePageTable::BuildMap() {
    // Tables are only ever unset before the first SetKinds with a known kind; map to blanks then.
    for (int c = 0; c < 256; ++c) {
        uint8_t result = 0x20;
        if (fromTable_ != nullptr && toTable_ != nullptr) {
            const uint8_t ch = (*fromTable_)[c];
            for (int j = 0; j < 256; ++j) {
                if ((*toTable_)[j] == ch) {
                    result = static_cast<uint8_t>(j);
                    break;
                }
            }
        }
        map_[c] = result;
    }
}

void CodePageTable::Translate(std::string& text) const {
    for (char& ch : text) {
        if (ch == '\0') break;
        ch = static_cast<char>(map_[static_cast<uint8_t>(ch)]);
    }
}

void CodePageTable::Translate(char* text, std::size_t capacity) const {
    if (text == nullptr) return;
    for (std::size_t i = 0; i < capacity && text[i] != '\0'; ++i) {
        text[i] = static_cast<char>(map_[static_cast<uint8_t>(text[i])]);
    }
}

}  // namespace core
