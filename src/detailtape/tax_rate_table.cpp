/*
 * Maps an item's tax code, which names a place in the printer's table ("T01"), to the totaliser
 * code that names the rate ("01T1800"). It does this through a table of 2 kinds by 100 positions,
 * filled by Learn or Add. Positions never filled hold -1, and TotaliserCodeOf then returns the
 * code it was given, trimmed.
 */
#include "detailtape/tax_rate_table.h"

#include <cstdio>

namespace detailtape {

namespace {

// The row of rates_ for the kind: 'T' 0, 'S' 1; -1 rejects every other kind.
int KindIndex(char kind) { return kind == 'T' ? 0 : kind == 'S' ? 1 : -1; }

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int Value(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::string_view TrimmedTaxCode(std::string_view code) {
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
    return code;
}

void TaxRateTable::Add(int position, char kind, int rate) {
    const int k = KindIndex(kind);
    // Position 0 and anything from 100 up are passed over, so row index 0 always stays -1.
    if (k < 0 || position < 1 || position >= kPositions || rate < 0 || rate > 9999) return;
    rates_[k][position] = rate;
    empty_ = false;
}

bool TaxRateTable::Learn(std::string_view code) {
    code = TrimmedTaxCode(code);
    // The seven characters are two digits of position, the kind, and four digits of rate:
    // "01T1800" gives position 1, kind 'T', rate 1800.
    if (code.size() != 7 || KindIndex(code[2]) < 0 || !AllDigits(code.substr(0, 2)) ||
        !AllDigits(code.substr(3, 4)))
        return false;
    Add(Value(code.substr(0, 2)), code[2], Value(code.substr(3, 4)));
    return true;
}

std::string TaxRateTable::TotaliserCodeOf(std::string_view taxCode) const {
    const std::string_view code = TrimmedTaxCode(taxCode);
    // Two digits keep the position within 0..99, inside the table; position 0 was never set and so
    // falls through to the plain code.
    if (code.size() == 3 && KindIndex(code[0]) >= 0 && AllDigits(code.substr(1, 2))) {
        const int position = Value(code.substr(1, 2));
        const int rate = rates_[KindIndex(code[0])][position];
        if (rate >= 0) {
            char text[32];
            // Position 1 of kind T with rate 1800 prints as "01T1800", the same form that Learn
            // reads.
            std::snprintf(text, sizeof text, "%02d%c%04d", position, code[0], rate);
            return text;
        }
    }
    return std::string(code);
}

}  // namespace detailtape
