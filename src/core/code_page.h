#pragma once
// Translation of texts between the host's single-byte code page (Windows-1252 / Latin-1) and the
// printer's code page 850, through a 256-entry byte map built from two character-set tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

class CodePageTable {
public:
    // Character-set kinds.
    static constexpr uint16_t kHostAnsi = 1;
    static constexpr uint16_t kPrinterCp850 = 3;

    // Each table gives, for every byte of its character set, the Latin-1 character it stands for
    // (or the replacement chosen for a character that Latin-1 lacks).
    using CharsetTable = std::array<uint8_t, 256>;

    // Host to printer.
    CodePageTable();

    // Sets both kinds and rebuilds the map. An unknown kind is recorded but keeps the table that
    // side had before.
    void SetKinds(uint16_t fromKind, uint16_t toKind);
    // Swaps the direction.
    void Reverse();
    // For each byte, the first byte of the target set that stands for the same character, or a
    // blank when there is none.
    void BuildMap();

    // Replaces every byte before the first zero byte (or the end) by its map entry.
    void Translate(std::string& text) const;
    // The same on a caller's zero-terminated buffer, never looking past capacity bytes.
    void Translate(char* text, std::size_t capacity) const;
    uint8_t Map(uint8_t c) const { return map_[c]; }

    uint16_t FromKind() const { return fromKind_; }
    uint16_t ToKind() const { return toKind_; }

    static const CharsetTable& HostAnsiTable();
    static const CharsetTable& PrinterCp850Table();

private:
    static const CharsetTable* TableOfKind(uint16_t kind, const CharsetTable* current);

    uint16_t fromKind_ = kHostAnsi;
    uint16_t toKind_ = kPrinterCp850;
    std::array<uint8_t, 256> map_{};
    const CharsetTable* fromTable_ = nullptr;
    const CharsetTable* toTable_ = nullptr;
};

}  // namespace core
