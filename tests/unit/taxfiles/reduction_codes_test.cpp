// The reduction's own code of each totaliser a journal item names by its rate's letter: the
// table's row that letter names, two rows of one rate kept apart, and every code the reduction
// does not tell apart left as it came.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxfiles/reduction_totalisers.h"

namespace {

using taxfiles::ReductionCodes;
using taxfiles::ReductionTotalValues;

// A printer's table lettered per kind in row order: Ta 18 %, Tb 12 %, Tc 7 %, Td 25 %, Sa 5 %,
// Sb 2 %, then Te 15 %, Sc 3 % and Tf 18 % registered later; its Z lists them out of order
// among the other totalisers.
std::vector<ReductionTotalValues> Reduction() {
    std::vector<ReductionTotalValues> z;
    for (const char* code : {"F1", "09T1800", "01T1800", "02T1200", "03T0700", "04T2500", "05S0500",
                             "06S0200", "07T1500", "08S0300", "I1", "CAN-T", "DT"})
        z.push_back({-1, 12, code, 100});
    return z;
}

TEST(ReductionCodes, AJournalsLetterNamesTheReductionsRow) {
    const ReductionCodes codes(Reduction());
    const struct {
        const char* journal;
        const char* reduction;
        const char* why;
    } cases[] = {
        {"01T1800", "01T1800", "Ta: the letter is the row"},
        {"05T1500", "07T1500", "Te, registered after the service rates"},
        {"21S0500", "05S0500", "Sa: 'S' letters count from 21"},
        {"22S0200", "06S0200", "Sb"},
        {"23S0300", "08S0300", "Sc, registered after Te"},
        {"06T1800", "09T1800", "Tf: a second row of 18 %, apart from Ta's"},
        {"06t1800", "09T1800", "a letter in either case"},
        {"05T    ", "07T1500", "a rate the table did not give when sold: the letter alone"},
        {"08T1500", "07T1500", "a letter past the kind's rows: the one row of that rate"},
        {"07T1800", "07T1800", "two rows of that rate and neither the letter's: as it came"},
        {"03T0900", "03T0900", "a rate the reduction does not list"},
        {"F1", "F1", "no rate"},
        {"FS1", "FS1", "no rate"},
        {"I1", "I1", "no rate"},
        {"", "", "no code"},
    };
    for (const auto& c : cases) EXPECT_EQ(codes.Of(c.journal), c.reduction) << c.why;
}

TEST(ReductionCodes, WithoutTheReductionsTotalisersEveryCodeStays) {
    const ReductionCodes none;
    for (const char* code : {"21S0500", "05T1500", "F1"}) EXPECT_EQ(none.Of(code), code);
}

}  // namespace
