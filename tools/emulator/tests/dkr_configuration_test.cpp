// The second set's configuration stored where the queries read it, its reduction Z closing the
// same fiscal day as the native one, and the intervention mode refusing fiscal documents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal_state.h"
#include "native_command_test.h"

namespace emulator {
namespace {

class DkrConfigurationTest : public NativeCommandTest {
protected:
    // The native return code a refusal carries (class 16), 0 when taken, class * 0x10000 else.
    uint32_t Code(const DkrResult& r) {
        if (r.status.errorClass == 0) return 0;
        if (r.status.errorClass == 16) return r.status.field6 << 8 | r.status.subcode;
        return r.status.errorClass * 0x10000u + r.status.subcode;
    }
};

// Each setting, then the query (or the state key where no query reads it) that shows it.
TEST_F(DkrConfigurationTest, SettingsAreReadBackByTheQueries) {
    state.Set("tax_table", "T1800");
    state.Set("payment_table", "Dinheiro");
    state.Set("report_table", "");
    const struct {
        uint8_t command;
        std::vector<std::string> params;
        int index;  // 0: read the state key in `selector`
        const char* selector;
        std::string answer;
    } cases[] = {
        {0x51, {"3", "S", "0005"}, 5, "0", "1|T|18.00|0|1|S|00.05|0|"},
        {0x51, {"0", "T", "1200"}, 5, "0", "1|T|18.00|0|2|T|12.00|0|1|S|00.05|0|"},  // position 2
        {0x54, {"4", "Cartao", "1"}, 14, "0", "1|Dinheiro|0|4|Cartao|1|"},
        {0x54, {"0", "Cheque", "0"}, 14, "0", "1|Dinheiro|0|2|Cheque|0|4|Cartao|1|"},
        {0x56, {"2", "Conferencia"}, 13, "0", "2|Conferencia|"},
        {0x55, {"3", "Troco X", "S"}, 0, "nonfiscal_table", "Sangria,Suprimento,Troco X"},
        {0x50, {"1"}, 0, "daylight_saving", "1"},
        {0x5C, {"007"}, 15, "05", "007|"},
        {0x5F, {"11222333000181", "111", "222", "SP", "abc", "5", "x"}, 15, "10", "222|"},
        {0x5F,
         {"11222333000181", "111", "222", "SP", "abc", "5", "x"},
         15,
         "08",
         "11222333000181|"},
        {0x62, {"US$"}, 15, "11", "US$|"},
        {0x9A, {"Maria"}, 99, "17", "Maria|"},
        {0x18, {"Volte sempre"}, 0, "application_message", "Volte sempre"},
        {0x52, {"", "", "2", "3", "", ""}, 0, "financial_enabled", ",,2,3,,"},
        {0x53, {"2", "", "", "", "", ""}, 0, "financial_disabled", "2,,,,,"},
        {0x59, {"AB", "CD"}, 0, "authority_key_2", "CD"},
        {0x5A, {"fisco.example"}, 0, "transfer_address", "fisco.example"},
        {0x5B, {"0012"}, 0, "store_number", "0012"},
        {0x5D, {"a", "b", "c"}, 0, "user_information_3", "c"},
        {0x5E, {"40"}, 0, "authorised_documents", "40"},
        {0x95, {"12345678000190", "Ana", "Rua B"}, 0, "footer_consumer_name", "Ana"},
        {0x9B, {"ABCDEFGHIJ"}, 0, "gt_coding", "ABCDEFGHIJ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DkrCodeText(c.command) + " " + c.params[0]);
        ASSERT_EQ(Code(Dkr(c.command, c.params)), 0u);
        if (c.index == 0)
            EXPECT_EQ(state.Get(c.selector), c.answer);
        else
            EXPECT_EQ(Query(c.index, c.selector), c.answer);
    }
}

// The clock through 65 is the native clock: the printer's date and its daylight flag.
TEST_F(DkrConfigurationTest, ClockIsSetAsTheNativeCommandSetsIt) {
    ASSERT_EQ(Code(Dkr(0x65, {"01022026", "101112", "1"})), 0u);
    EXPECT_EQ(Query(9, "0"), "01022026101112V|");
    ASSERT_EQ(Code(Dkr(0x65, {"01022026", "101112", "0"})), 0u);
    EXPECT_EQ(Query(9, "0").substr(14), "N|");
    EXPECT_EQ(Code(Dkr(0x65, {"31022026", "101112", "0"})), 0x020Cu) << "no 31 February";
}

TEST_F(DkrConfigurationTest, RefusalsLeaveTheTablesAsTheyWere) {
    state.Set("tax_table", "T1800");
    state.Set("payment_table", "Dinheiro");
    const struct {
        uint8_t command;
        std::vector<std::string> params;
        uint32_t code;
    } cases[] = {
        {0x51, {"1", "T", "0500"}, 0x0101},   // position taken
        {0x51, {"31", "T", "0500"}, 0x0208},  // beyond the positions
        {0x51, {"2", "X", "0500"}, 0x0910},   // neither ICMS nor ISS
        {0x51, {"2", "T", "5"}, 0x0208},      // the rate is four digits
        {0x54, {"1", "Pix", "0"}, 0x0101},    // position taken
        {0x54, {"2", "Pix", "2"}, 0x020F},    // linked is 0 or 1
        {0x51, {"2", "T"}, 0x20002},          // a field missing
        {0x50, {"1", "1"}, 0x20003},          // a field in excess
        {0x50, {"2"}, 0x020F},                // on or off
        {0x47, {}, 0x0101},                   // not in the intervention mode
        {0x47, {"a", "b", "c", "d", "e"}, 0x20002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DkrCodeText(c.command) + " " + std::to_string(c.params.size()));
        EXPECT_EQ(Code(Dkr(c.command, c.params)), c.code);
    }
    EXPECT_EQ(state.Get("tax_table"), "T1800");
    EXPECT_EQ(state.Get("payment_table"), "Dinheiro");
    ASSERT_EQ(Dkr(0x01, {"", "", ""}).status.errorClass, 0);
    EXPECT_EQ(Code(Dkr(0x51, {"2", "T", "0500"})), 0x0101u) << "not while a coupon is open";
}

// 15 closes the day as the native reduction does: the CRZ advances (the answer's item), the day's
// totals start again, and a second one waits for the next day.
TEST_F(DkrConfigurationTest, ReductionZClosesTheFiscalDay) {
    ASSERT_EQ(Dkr(0x01, {"", "", ""}).status.errorClass, 0);
    ASSERT_EQ(Code(Dkr(0x02, {"1", "d", "T1", "UN", "1000", "3", "100", "2", "T"})), 0u);
    ASSERT_EQ(Code(Dkr(0x04, {"1", "100", "", "", ""})), 0u);
    ASSERT_EQ(Code(Dkr(0x05, {"", "", ""})), 0u);
    const int64_t crz = state.Counter(kCounterCrz);
    const int64_t coo = state.Counter(kCounterCoo);
    ASSERT_NE(FiscalState(state, kHostEpoch).DayTotal("gross"), 0);

    DkrResult z = Dkr(0x15, {"", "", "0"});
    ASSERT_EQ(Code(z), 0u);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04lld|", static_cast<long long>(crz + 1));
    EXPECT_EQ(z.data, expected);
    EXPECT_EQ(state.Counter(kCounterCrz), crz + 1);
    EXPECT_EQ(state.Counter(kCounterCoo), coo + 1) << "the reduction is a document";
    EXPECT_EQ(FiscalState(state, kHostEpoch).DayTotal("gross"), 0);
    EXPECT_EQ(state.GetInt("day_open"), 0);
    EXPECT_EQ(Code(Dkr(0x15, {"", "", "0"})), 0x0801u) << "the day is closed";
    EXPECT_EQ(Code(Dkr(0x15, {"99999999", "101112", "0"})), 0x0801u);
}

// 46 puts the printer into its intervention mode: the fiscal documents and reports are refused
// until 47 takes it out again (with or without its data); configuration goes on.
TEST_F(DkrConfigurationTest, InterventionModeRefusesFiscalDocumentsUntilLeft) {
    ASSERT_EQ(Code(Dkr(0x46, {"01022026", "101112", "1", "troca de bobina"})), 0u);
    EXPECT_EQ(state.GetInt("technical_mode"), 1);
    EXPECT_EQ(Code(Dkr(0x46, {"01022026", "101112", "1", "x"})), 0x0101u) << "already in it";
    const struct {
        uint8_t command;
        std::vector<std::string> params;
    } refused[] = {
        {0x01, {"", "", ""}}, {0x10, {"", "", ""}},  {0x0C, {"1"}},
        {0x14, {"1"}},        {0x15, {"", "", "0"}}, {0x17, {"1", "100", "0"}},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Code(Dkr(c.command, c.params)), 0x0101u) << DkrCodeText(c.command);
    EXPECT_EQ(Code(Dkr(0x5C, {"002"})), 0u) << "configuration is what the mode is for";

    ASSERT_EQ(Code(Dkr(0x47, {})), 0u);
    EXPECT_EQ(state.GetInt("technical_mode"), 0);
    ASSERT_EQ(Code(Dkr(0x10, {"", "", ""})), 0u) << "documents again";
    ASSERT_EQ(Code(Dkr(0x1F, {})), 0u);

    ASSERT_EQ(Code(Dkr(0x46, {"01022026", "101112", "0", "y"})), 0u);
    ASSERT_EQ(Code(Dkr(0x47, {"123456", "1", "01022026", "tecnico", "001", "laudo"})), 0u);
    EXPECT_EQ(state.GetInt("technical_mode"), 0);
}

}  // namespace
}  // namespace emulator
