// The second set's data queries on the open coupon, the day and its reductions, answered from
// the native state: pair selectors find their own rows, and the reduction Z of this set closes the
// day the native way, so its reduction stays answerable by CRZ.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_command_test.h"

namespace emulator {
namespace {

class DkrDayQueriesTest : public NativeCommandTest {
protected:
    void SellOne() {
        ASSERT_EQ(Dkr(0x01, {"", "", ""}).status.errorClass, 0);
        ASSERT_EQ(
            Dkr(0x02, {"7", "Pao", "T1", "UN", "1000", "3", "250", "2", "T"}).status.errorClass, 0);
    }
};

TEST_F(DkrDayQueriesTest, PairSelectorsFindTheirOwnRows) {
    SellOne();
    struct Case {
        const char* selector;
        const char* answer;
    };
    const Case cases[] = {
        {"32&1", "7|1000|UN|250|T1|250|0|0|"},  // the item, its rate by position
        {"32&2", "none"},                       // no second item
        {"35&2", ""},                           // the paper feed's row still takes its pair
        {"77&1", "none"},                       // a pair without a row
    };
    for (const Case& c : cases) EXPECT_EQ(Query(99, c.selector), c.answer) << c.selector;
}

TEST_F(DkrDayQueriesTest, ReductionZClosesTheDayAndItsReductionIsAnsweredByCrz) {
    SellOne();
    ASSERT_EQ(Dkr(0x04, {"1", "250", "1", "", "1"}).status.errorClass, 0);
    ASSERT_EQ(Dkr(0x05, {"0", "0", ""}).status.errorClass, 0);
    // The ICMS rates' codes, then their totals: the sale on the first rate.
    const std::string sold = "|T1800|T1200|T0700|T2500|250|0|0|0|";
    EXPECT_NE(Query(99, "30&1").find(sold), std::string::npos) << "the open day closes as CRZ 1";

    ASSERT_EQ(Dkr(0x15, {"", "", ""}).status.errorClass, 0);
    EXPECT_EQ(Query(1, "04"), "RZ0001|");
    EXPECT_NE(Query(99, "30&1").find(sold), std::string::npos) << "kept by its CRZ";
    EXPECT_NE(Query(99, "30&2").find("|T1800|T1200|T0700|T2500|0|0|0|0|"), std::string::npos)
        << "the next day starts from zero";
    EXPECT_EQ(Query(99, "30&3"), "none") << "no such reduction";
}

}  // namespace
}  // namespace emulator
