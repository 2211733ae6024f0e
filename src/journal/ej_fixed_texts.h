#pragma once
// The fixed print texts of each journal family: the labels, signs and names the printer prints
// around the values of a document, held as one block of NUL-terminated texts in the printer's
// code page (CP850) with the offset of each text. Text 0 is the empty text; texts 1..20 are the
// same in every family (" ", "(", ")", ... "DATA", "HORA", "CNPJ:").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/ej_text_line.h"

namespace journal {

class EJFixedTextTable {
public:
    explicit EJFixedTextTable(const std::vector<std::string>& texts);

    size_t Count() const { return offsets_.size(); }
    // Text n counted from 0; the empty text beyond the table.
    std::string_view Text(size_t n) const;
    // Sets the line to text n (cut to the line's capacity).
    void Get(size_t n, EJTextLine& line) const;

private:
    std::string block_;              // every text with its terminator, in order
    std::vector<uint16_t> offsets_;  // where text n starts in the block
};

// Texts of generations III and IV at fixed places: the currency symbol that the configuration's
// 4-byte field starts from, the configuration's first message line, and its blank lines.
inline constexpr size_t kEJCurrencySymbolText = 0x1B;
inline constexpr size_t kEJMessageLineText = 0x1C;
inline constexpr size_t kEJBlankLineText = 0x109;

// The table of a family: 2 for generations 1 and 2 (its known texts), 3 (456 texts) or 4 (608).
const EJFixedTextTable& EJFixedTexts(int generation);

}  // namespace journal
