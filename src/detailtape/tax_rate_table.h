#pragma once
// The printer's tax table as far as the detail tape of generations 1 and 2 needs it: the journal
// names an item's rate by its place in the table ("T01": the ICMS rate at position 1, "S02": the
// ISS rate at 2), while the tax files name a totaliser by the rate itself ("01T1800"). The table
// is learnt from the codes of the fiscal memory's reductions, which list every rate of the day.

#include <array>
#include <string>
#include <string_view>

namespace detailtape {

class TaxRateTable {
public:
    // A rate (hundredths of a percent) at its position 1..99 of the table, of kind 'T' (ICMS) or
    // 'S' (ISS); anything else is passed over.
    void Add(int position, char kind, int rate);
    // Learns from a partial-totaliser code of a reduction ("01T1800", "02S0500"); other codes
    // ("F1", "Can-T", ...) teach nothing. True when the code named a rate.
    bool Learn(std::string_view totaliserCode);
    bool Empty() const { return empty_; }

    // The totaliser code of an item's tax code: "T01" gives "01T1800" when the table holds
    // position 1 of kind T; a code already in that form, or one the table cannot name, stays as it
    // is without its trailing blanks and NULs ("F1 " gives "F1").
    std::string TotaliserCodeOf(std::string_view taxCode) const;

private:
    static constexpr int kPositions = 100;
    // Rate by position, -1 where none; [0] ICMS, [1] ISS.
    std::array<std::array<int, kPositions>, 2> rates_ = Blank();
    bool empty_ = true;

    static std::array<std::array<int, kPositions>, 2> Blank() {
        std::array<std::array<int, kPositions>, 2> blank{};
        for (auto& kind : blank) kind.fill(-1);
        return blank;
    }
};

// The code without its trailing blanks and NULs.
std::string_view TrimmedTaxCode(std::string_view code);

}  // namespace detailtape
