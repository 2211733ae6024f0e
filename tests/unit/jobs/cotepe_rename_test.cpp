/*
 * Checks CotepeRenameTarget against a table of cases, each giving the memory kind, the naming
 * style, the serial field, the clock and the expected name, which is empty where the function must
 * refuse.
 */
#include "filejobs/cotepe_rename.h"

#include <gtest/gtest.h>

#include <string>

namespace jobs {
namespace {

// The new name of the COTEPE file by style, from the printer's serial number field (20
// characters, right-aligned) and clock (DDMMYYYYHHMMSS); "" where no safe file name comes out.
TEST(CotepeRenameTarget, NamesTheFileByStyle) {
    struct Case {
        const char* name;
        // Picks the style-0 prefix in these cases: 1 gives MF, 2 gives MFD, 3 gives TDM, and 7
        // gives none.
        int memoryKind;
        int style;
        std::string serial;
        std::string clock;
        std::string expected;
    };
    // Twenty characters, so it fills the field, and its last six digits, 001234, appear in every
    // expected name.
    const std::string serial = "TV081500000000001234";
    // In style 0 the clock 05062026081500 becomes 20260605_081500 after the prefix and the serial
    // digits.
    const Case cases[] = {
        {"style 1, last day of 2026", 3, 1, serial, "31122026235959", "TV001234.VCQ"},
        {"style 1, single digits", 3, 1, serial, "01012009000000", "TV001234.119"},
        {"style 0, MF", 1, 0, serial, "05062026081500", "MF001234_20260605_081500.txt"},
        {"style 0, MFD", 2, 0, serial, "05062026081500", "MFD001234_20260605_081500.txt"},
        {"style 0, TDM", 3, 0, serial, "05062026081500", "TDM001234_20260605_081500.txt"},
        {"style 0, other kind", 7, 0, serial, "05062026081500", "001234_20260605_081500.txt"},
        {"unknown style", 3, 2, serial, "31122026235959", ""},
        {"serial with a separator", 3, 1, "     TV0815000/../x/y", "31122026235959", ""},
        {"short serial field", 3, 1, "1234", "31122026235959", ""},
        {"clock not digits", 3, 0, serial, "31/12/2026 2359", ""},
        {"a year past 2035 gives no letter", 3, 1, serial, "31122037235959", ""},
    };
    for (const Case& c : cases) {
        // The case name goes into the failure message, so a failing row can be told apart.
        EXPECT_EQ(CotepeRenameTarget(c.memoryKind, c.style, c.serial, c.clock), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace jobs
