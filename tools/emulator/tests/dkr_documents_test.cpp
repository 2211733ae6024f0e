// The second set's coupon and non-fiscal commands over the native fiscal state: the tax code
// the library sends as an index, the document-state and item queries, and a QR block whose
// length bytes must match its data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_command_test.h"

namespace emulator {
namespace {

class DkrDocumentsTest : public NativeCommandTest {
protected:
    DkrResult Dkr(uint8_t command, std::vector<std::string> params) {
        DkrRequest request;
        request.command = command;
        request.params = std::move(params);
        CommandContext context{state, kHostEpoch, 0};
        return table.RunDkr(context, request);
    }
    std::string Query(int index, const std::string& selector) {
        CommandContext context{state, kHostEpoch, 0};
        auto answer = table.RunDataQuery(context, index, selector);
        return answer ? *answer : std::string("none");
    }
};

TEST_F(DkrDocumentsTest, TaxIndexesNameTheTableRates) {
    ASSERT_EQ(Dkr(0x01, {"", "", ""}).status.errorClass, 0);
    struct Case {
        const char* tax;
        uint8_t errorClass;
    };
    for (const Case& c : {Case{"T1", 0}, Case{"T4", 0}, Case{"S2", 0}, Case{"F1", 0},
                          Case{"FS1", 0}, Case{"Ta", 0}, Case{"T9", 16}}) {
        EXPECT_EQ(
            Dkr(0x02, {"1", "d", c.tax, "UN", "1000", "3", "100", "2", "T"}).status.errorClass,
            c.errorClass)
            << c.tax;
    }
    EXPECT_EQ(Query(99, "03"), "6|");
    EXPECT_EQ(Query(16, "05"), "10|");
}

TEST_F(DkrDocumentsTest, DocumentStateFollowsTheOpenDocument) {
    EXPECT_EQ(Query(16, "05"), "00|");
    EXPECT_EQ(Query(99, "22"), "none");
    ASSERT_EQ(Dkr(0x10, {"", "", ""}).status.errorClass, 0);
    EXPECT_EQ(Query(16, "05"), "20|");
    ASSERT_EQ(Dkr(0x11, {"2", "700"}).status.errorClass, 0);
    EXPECT_NE(Query(99, "22"), "none");
    ASSERT_EQ(Dkr(0x1F, {}).status.errorClass, 0);
    EXPECT_EQ(Query(16, "05"), "00|");
}

// The rows the library's look-ups read: rates numbered per type as the item index counts them,
// every payment method, the decimals and the owner facts of the state programmes' lines.
TEST_F(DkrDocumentsTest, TableAndOwnerRowsAnswerAsTheLookUpsRead) {
    state.Set("tax_table", "T1800,S0500,T0700");
    state.Set("payment_table", "Dinheiro,,Cartao*");
    const struct {
        int index;
        const char* selector;
        std::string answer;
    } cases[] = {
        {5, "0", "1|T|18.00|0|1|S|05.00|0|2|T|07.00|0|"},
        {14, "0", "1|Dinheiro|0|3|Cartao|1|"},
        {14, "3", "3|Cartao|1|"},
        {15, "13", "3|"},
        {15, "12", "2|"},
        {15, "05", state.Get("ecf_number") + "|"},
        {15, "08", state.Get("cnpj") + "|"},
        {15, "09", state.Get("ie") + "|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(c.index, c.selector), c.answer) << c.index << "/" << c.selector;
}

TEST_F(DkrDocumentsTest, QrBlockLengthMustMatchItsData) {
    ASSERT_EQ(Dkr(0x0C, {"1"}).status.errorClass, 0);
    const std::string data(300, 'q');
    std::string block = std::string("\x1B\x40\xB1\x2C\x01\x04\x02\x01", 8) + data;
    EXPECT_EQ(Dkr(0x09, {block}).status.errorClass, 0);
    block[3] = 0x2B;  // one byte short of the data
    EXPECT_EQ(Dkr(0x09, {block}).status.errorClass, 16);
}

}  // namespace
}  // namespace emulator
