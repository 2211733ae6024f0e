// The information queries' reply layouts, and the printer profiles with the generation class and
// model generation each one plays.

#include <gtest/gtest.h>

#include <filesystem>

#include "bytes.h"
#include "commands.h"
#include "e2e/emulator_fixture.h"
#include "fiscal_state.h"
#include "profiles.h"

namespace emulator {
namespace {

// A printer driven in process at a fixed host time; the state persists between calls, so queries
// see what earlier commands sold.
class Printer {
public:
    Printer() : table_(CommandTable::Standard()) {}
    NativeResult Run(uint16_t code, uint16_t extension, std::vector<std::string> params = {}) {
        CommandContext context{state_, 1768471200, 0};
        return table_.RunNative(context, NativeCommand(code, extension, std::move(params)));
    }
    std::vector<std::string> Data(uint16_t code, uint16_t extension = 0,
                                  std::vector<std::string> params = {}) {
        NativeResult r = Run(code, extension, std::move(params));
        // Expects success, and tags any failure with the command code in hex.
        EXPECT_EQ(CodeText(r.returnCode), "0000") << CodeText(code);
        return r.data;
    }
    PrinterState& state() { return state_; }

private:
    CommandTable table_;
    PrinterState state_;
};

// True only for a non-empty string of decimal digits.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A sold and closed coupon, then an open one with one item.
void SellOneCouponAndOpenAnother(Printer& p) {
    // The first coupon is paid and closed; the second stays open with item 7, so item queries have
    // something to find.
    ASSERT_EQ(p.Run(0x0A01, 0, {"", ""}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A02, 0, {"1", "A", "2000", "UN", "500", "Ta"}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A02, 0, {"2", "B", "1000", "UN", "300", "F"}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A05, 0, {"1", "2000", "", ""}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A06, 0, {}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A01, 0, {"", ""}).returnCode, kRcOk);
    ASSERT_EQ(p.Run(0x0A02, 0, {"7", "C", "1000", "KG", "250", "Sa"}).returnCode, kRcOk);
}

// One query's expected reply: the exact field count and a prefix of fields to compare.
struct Layout {
    uint16_t code;
    uint16_t extension;
    std::vector<std::string> params;
    size_t fields;
    std::vector<std::string> expected;  // leading fields, "" = any
};

TEST(Queries, EachAnswersItsFieldsInTheirOrder) {
    Printer p;
    SellOneCouponAndOpenAnother(p);
    const Layout layouts[] = {
        {0x0907,
         0,
         {},
         14,
         {"000002", "000000", "000000", "000000", "000000", "000000", "000000", "000002"}},
        {0x0502, 0, {}, 2, {}},
        {0x0908, 0, {}, 4, {"01", "", "", "00000000001300"}},
        {0x080A,
         0,
         {},
         13,
         {"", "", "00000000", "000000", "000001", "000002", "000000", "000002", "000000", "000002",
          "S", "N", "N"}},
        {0x0904, 0, {"1"}, 9, {"7", "1000", "KG", "250", "Sa", "250", "0", "0", "N"}},
        {0x0903, 0, {}, 1, {"001"}},
        {0x0507,
         0,
         {},
         12,
         {"TAVRO COMERCIO LTDA", "", "", "", "", "12.345.678/0001-95", "123.456.789.110", "1234567",
          "001", "0001"}},
        {0x0585, 0, {}, 2, {"3", "2"}},
        {0x0542, 0, {}, 18, {"Ta", "1800", "1000", "Tb", "1200", "0"}},
        {0x0542, 1, {}, 18, {"Ta", "1800", "0"}},
        {0x0906,
         0,
         {},
         21,
         {"1300", "1300", "0", "0", "0", "0", "0", "1000", "0", "0", "300", "0", "0", "0", "700",
          "300"}},
        {0x0906, 1, {}, 21, {"1300", "250", "0", "0", "250"}},
        {0x090C, 0, {}, 3, {"1300", "1300", "250"}},
        {0x0902, 0, {"1"}, 4, {"Dinheiro", "1300", "0", "0"}},
        {0x0902, 0, {"3"}, 4, {"Cartao Credito", "0", "0", "1"}},
        {0x0902, 1, {"2"}, 3, {"Suprimento", "0", "0"}},
        {0x0902, 2, {"1"}, 2, {"Relatorio Geral", "0"}},
        {0x0A0A,
         0,
         {},
         11,
         {"000002", "0000000000250", "0000000000000", "0001", "0000", "0000", "00", "00", "00",
          "00", "01"}},
        {0x0586, 0, {}, 2, {"S", "N"}},
        {0x0581, 0, {}, 1, {"R$"}},
        {0x0905, 0, {}, 1, {"56"}},
        {0x0561, 0, {}, 1, {"ABCDEFGHIJ"}},
        {0x080C, 0, {}, 2, {"0", "0"}},
        {0x0921, 0, {"3500"}, 1, {"1"}},
        {0x0804, 0, {}, 1, {"N"}},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(CodeText(l.code) + "/" + CodeText(l.extension));
        auto data = p.Data(l.code, l.extension, l.params);
        ASSERT_EQ(data.size(), l.fields);
        // Only the listed prefix is compared, and an empty string there skips that field; the size
        // check above covers the whole reply.
        for (size_t i = 0; i < l.expected.size(); ++i)
            if (!l.expected[i].empty()) {
                EXPECT_EQ(data[i], l.expected[i]) << "field " << i + 1;
            }
    }
    // The clock reply is a date of eight digits and a time of six.
    auto clock = p.Data(0x0502);
    EXPECT_TRUE(AllDigits(clock[0]) && clock[0].size() == 8) << clock[0];
    EXPECT_TRUE(AllDigits(clock[1]) && clock[1].size() == 6) << clock[1];
    auto day = p.Data(0x080A);
    EXPECT_EQ(day[0], clock[0]);  // the fiscal day opened today
}

TEST(Queries, RefuseWhatTheyCannotAnswer) {
    struct Case {
        uint16_t code, extension;
        std::vector<std::string> params;
        uint16_t returnCode;
    };
    const Case cases[] = {
        {0x0904, 0, {"1"}, kRcWrongState},        // no coupon open
        {0x0902, 0, {"21"}, kRcPaymentNotFound},  // beyond the twenty positions
        {0x0902, 1, {"21"}, 0x0E15},
        {0x0902, 2, {"21"}, 0x0E17},
        {0x0902, 0, {"x"}, kRcNumericField},
        {0x0902, 3, {"1"}, kRcInvalidExtension},
        {0x0907, 1, {}, kRcInvalidExtension},
        {0x0907, 0, {"1"}, kRcTooManyFields},
        {0x0904, 0, {}, kRcMissingFields},
        {0x0550, 0, {std::string(21, 'O')}, 0x0504},
    };
    // All cases share one printer, which has no coupon open until the end.
    Printer p;
    for (const auto& c : cases)
        EXPECT_EQ(CodeText(p.Run(c.code, c.extension, c.params).returnCode), CodeText(c.returnCode))
            << CodeText(c.code) << "/" << CodeText(c.extension);
    // Opening a coupon with no items turns the item query's answer from kRcWrongState into 0907.
    ASSERT_EQ(p.Run(0x0A01, 0, {"", ""}).returnCode, kRcOk);
    EXPECT_EQ(CodeText(p.Run(0x0904, 0, {"1"}).returnCode), "0907");  // "Item nao encontrado"
}

// --- profiles ---------------------------------------------------------------------------------

// The generation class the library derives from characters 3 and 4 of the serial number.
int ClassOfSerial(const std::string& serial) {
    // Characters 3 and 4 are read as decimal: 01 to 03 give class 1, 04 to 07 class 2, 08 to 10
    // class 3, 11 and 12 class 4, and anything else, non-digits included, class 3; the serial
    // TV121500000000000402 reads 12, so class 4.
    auto n = ParseDecimal(serial.substr(2, 2), 99);
    if (!n) return 3;
    if (*n >= 1 && *n <= 3) return 1;
    if (*n >= 4 && *n <= 7) return 2;
    if (*n >= 8 && *n <= 10) return 3;
    if (*n >= 11 && *n <= 12) return 4;
    return 3;
}

// The model-to-generation table, compared exactly.
int GenerationOfModel(const std::string& model) {
    // Models not listed fall back to generation 3.
    const std::pair<const char*, int> table[] = {
        {"QX-K21 LM", 1},      {"QX-K28 LM", 1},     {"QX-R5000 LM", 1},  {"QX-K21 LMII", 2},
        {"QX-K28 LMII", 2},    {"QX-R5000 LMII", 2}, {"QX-K21 LMIII", 3}, {"QX-K28 LMIII", 3},
        {"QX-R5000 LMIII", 3}, {"QX-K600G", 4},      {"QX-K700G", 4}};
    for (const auto& [name, generation] : table)
        if (model == name) return generation;
    return 3;
}

// Statistic n stands in data field n, except that statistic 15 comes ahead of 9..14; the
// DKR/ECF answer keeps the number order.
TEST(Queries, StatisticsComeInTheReplysSlotOrder) {
    Printer p;
    p.state().Set("statistics", "101,102,103,104,105,106,107,108,109,110,111,112,113,114,115");
    p.state().Set("dip_switches", "0101");
    // Fifteen distinct values show where each statistic lands; dip_switches follows them at index
    // 15.
    const std::vector<std::string> native = p.Data(0x090B);
    ASSERT_EQ(native.size(), 18u);
    const std::vector<std::string> expected = {"101", "102", "103", "104", "105", "106",
                                               "107", "108", "115", "109", "110", "111",
                                               "112", "113", "114", "0101"};
    EXPECT_EQ(std::vector<std::string>(native.begin(), native.begin() + 16), expected);
}

TEST(Profiles, EachPlaysTheClassAndGenerationItClaims) {
    // Indexed by class and by generation, 1 to 4; the check at the end requires every one of them
    // to be played by some profile.
    bool classSeen[5] = {}, generationSeen[5] = {};
    for (const auto& profile : Profiles()) {
        SCOPED_TRACE(profile.name);
        Printer p;
        std::string error;
        ASSERT_TRUE(ApplyProfile(profile.name, p.state(), &error)) << error;
        // The identification reply gives the serial in field 1, the model in field 4, the version
        // in field 6 and the build in field 9; the text fields are trimmed before they are
        // compared.
        auto data = p.Data(0x0402, 0x0000);
        ASSERT_EQ(data.size(), 9u);
        const std::string serial = Trim(data[0]);
        const std::string model = Trim(data[3]);
        EXPECT_EQ(serial.size(), 20u);
        // Each profile's serial and model must give, by the rules above, the class and generation
        // that the profile lists.
        EXPECT_EQ(ClassOfSerial(serial), profile.generationClass);
        EXPECT_EQ(GenerationOfModel(model), profile.generation);
        EXPECT_EQ(Trim(data[5]), profile.sbVersion);
        EXPECT_EQ(data[8], profile.firmwareBuild);
        EXPECT_EQ(p.Data(0x090B)[17], profile.firmwareBuild);  // reply field 23
        classSeen[profile.generationClass] = true;
        generationSeen[profile.generation] = true;
    }
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(classSeen[i] && generationSeen[i]) << i;
}

TEST(Profiles, ABuildAfterTheNameMovesTheFirmwareAcrossItsThresholds) {
    Printer p;
    std::string error;
    // A name followed by @ and a build keeps the profile's model but reports that build.
    ASSERT_TRUE(ApplyProfile("k28-lmii@243", p.state(), &error)) << error;
    EXPECT_EQ(p.Data(0x0402, 0x0001)[3], "243");
    EXPECT_EQ(Trim(p.Data(0x0402)[3]), "QX-K28 LMII");
    // Below build 300 the rounding/truncation query is unknown to the printer.
    EXPECT_EQ(p.Run(0x0586, 0).returnCode, kRcInvalidCommand);
    // Raising the build to 300 makes the same query answer.
    ASSERT_TRUE(ApplyProfile("k28-lmii@300", p.state(), &error)) << error;
    EXPECT_EQ(p.Run(0x0586, 0).returnCode, kRcOk);

    // An unknown name, builds out of range either way, a build that is not a number and an empty
    // name all fail with a message and leave the state at its defaults.
    for (const char* bad : {"nosuch", "k600g@50", "k600g@5000", "k600g@abc", "@310"}) {
        PrinterState untouched;
        EXPECT_FALSE(ApplyProfile(bad, untouched, &error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(untouched.Get("model"), PrinterState().Get("model"));
    }
}

// The program plays the profile named in its state file, and keeps playing it after a restart.
TEST(Profiles, TheProgramPlaysTheProfileOfItsStateFile) {
    // mkdtemp replaces the X's to make a folder for this run; the folder is removed after the
    // process goes out of scope.
    char pattern[] = "/tmp/emu-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    {
        e2e::EmulatorProcess process(pattern);
        e2e::EmulatorOptions options;
        // The profile in the state file wins over a model edited by hand: on start the program
        // writes model, serial and firmware build from k700g@501.
        options.state["profile"] = "k700g@501";
        options.state["model"] = "EDITED BY HAND";
        ASSERT_TRUE(process.Start(options)) << process.error();
        process.Stop();
        auto state = process.ReadState();
        EXPECT_EQ(state["model"], "QX-K700G");
        EXPECT_EQ(state["serial"], "TV121500000000000402");
        EXPECT_EQ(state["firmware_build"], "501");
        EXPECT_EQ(state["profile"], "k700g@501");
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace emulator
