// The printer's tax table names the rates of the generation-1/2 journal's tax codes.

#include "detailtape/tax_rate_table.h"

#include <gtest/gtest.h>

#include <string>

namespace detailtape {
namespace {

TEST(TaxRateTable, NamesAJournalCodeByItsRateAndTrimsTheOthers) {
    TaxRateTable table;
    EXPECT_TRUE(table.Empty());
    // A reduction's partial totals teach the table; other codes teach nothing.
    for (const char* code : {"01T1800", "02T0700", "03S0500", "F1", "Can-T", "DT", "1T1800"})
        table.Learn(code);
    table.Add(30, 'T', 2500);
    table.Add(31, 'X', 100);  // a kind the table does not keep
    EXPECT_FALSE(table.Empty());
    const struct {
        std::string code;
        const char* named;
    } cases[] = {
        {"T01", "01T1800"},
        {"T02", "02T0700"},
        {"S03", "03S0500"},
        {"T30", "30T2500"},
        {"T03", "T03"},  // position 3 is an ISS rate: an ICMS "T03" is not named
        {"S01", "S01"},
        {"T09", "T09"},
        {"F1 ", "F1"},
        {"FS1", "FS1"},
        {std::string("I1\0", 3), "I1"},
        {"01T1800", "01T1800"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(table.TotaliserCodeOf(c.code), c.named) << c.code;
}

}  // namespace
}  // namespace detailtape
