#include "queries/configuration_queries.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

std::vector<std::string> PrinterData(const std::string& serial, const std::string& model) {
    return {serial, "F2", "F3", model, "F5", "01.00.05"};
}

TEST(ModelGenerationTable, ExactNamesGiveTheirGeneration) {
    struct Case {
        const char* model;
        int generation;
    } cases[] = {{"QX-K21 LM", 1},    {"QX-R5000 LMII", 2}, {"QX-K28 LMIII", 3}, {"QX-K700G", 4},
                 {"qx-k28 lmiii", 3}, {"QX-K28 LMIII ", 3}, {"OTHER", 3},        {"QX-K600G", 4}};
    for (const Case& c : cases) EXPECT_EQ(GenerationOfModel(c.model), c.generation) << c.model;
}

TEST(NationalEcfCodeTable, PairsOutsideTheTableGiveZeros) {
    struct Case {
        int firmware;
        const char* model;
        const char* code;
    } cases[] = {{279, "QX-R5000 LM", "150104"}, {298, "QX-R5000 LM", "000000"},
                 {298, "QX-K21 LMII", "150407"}, {500, "OTHER", "000000"},
                 {500, "QX-K700G", "151001"},    {311, "QX-K21 LMIII", "000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(NationalEcfCodeOf(c.firmware, c.model), c.code) << c.firmware << c.model;
}

TEST_F(QueryTest, PrinterDataIsReusedForTenSecondsAndForgottenWhenThePortIsClosed) {
    answers["0402"] = Reply(PrinterData("BE090500000000000001", "  QX-K28 LMIII  "));
    IdentityQueries q(Session());
    std::string data, serial, model;
    ASSERT_EQ(q.GetPrinterData(&data), 0);
    EXPECT_EQ(data.size(), 108u);
    ASSERT_EQ(q.GetSerialNumber(&serial), 0);
    EXPECT_EQ(serial, "BE090500000000000001");
    clock_.Advance(9000);
    ASSERT_EQ(q.GetModelName(&model), 0);
    EXPECT_EQ(model, "QX-K28 LMIII");
    EXPECT_EQ(q.GetFiscalGeneration(), 3);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0402"}));
    clock_.Advance(1000);
    ASSERT_EQ(q.GetPrinterData(&data), 0);
    EXPECT_EQ(Codes().size(), 2u);

    // Another printer may answer after the port entry points closed the port.
    Session().connection.ClosePortReporting();
    printerlink::PortParams params;
    params.port = 1;
    params.speed = 115200;
    ASSERT_EQ(ToResult(Session().connection.OpenPort(params)), 0);
    answers["0402"] = Reply(PrinterData("BE110500000000000002", "QX-K700G"));
    ASSERT_EQ(q.GetModelName(&model), 0);
    EXPECT_EQ(model, "QX-K700G");
    int generationClass = 0;
    ASSERT_EQ(q.GetSerialGenerationClass(&generationClass), 0);
    EXPECT_EQ(generationClass, 4);
}

TEST_F(QueryTest, NationalCodeAndItsFileName) {
    answers["0402"] = Reply(PrinterData("BE090500000000000001", "QX-K28 LMIII"));
    answers["090B"] = Reply(std::vector<std::string>(18, "0"));
    answers["0502"] = Reply({"31122026", "235959"});
    Session().connection.state.firmwareNumber = 310;
    std::string code, name;
    ASSERT_EQ(IdentityQueries(Session()).GetEcfNationalCode(&code, &name), 0);
    EXPECT_EQ(code, "150702");
    EXPECT_EQ(name,
              "150702"
              "00000000000001"
              "31"
              "12"
              "2026"
              ".txt");  // the serial's last 14
}

TEST_F(QueryTest, FirmwareNumberIsReadFromTheBuild) {
    std::vector<std::string> fields(18, "");
    fields[17] = "310xyz";  // field 23
    answers["090B"] = Reply(fields);
    answers["0522"] = Reply({}, 0, 0, 0x0202);  // refused: still a build, key block not answered
    std::string build;
    int answered = 1;
    ASSERT_EQ(IdentityQueries(Session()).GetFirmwareBuild(&build, &answered), 0);
    EXPECT_EQ(build, "310");
    EXPECT_EQ(answered, 0);
    ASSERT_EQ(IdentityQueries(Session()).ReadFirmwareNumber(), 0);
    EXPECT_EQ(Session().connection.state.firmwareNumber, 310);
}

TEST_F(QueryTest, OwnerDataInTheirFixedWidths) {
    std::vector<std::string> user(12, "");
    user[5] = "12.345.678/0001-99";
    user[6] = "1 2.3.4-5/6.7.8.9.0.1.2";
    user[7] = "IM 77";
    user[8] = "001";
    user[9] = "000123";
    answers["0507"] = Reply(user);
    OwnerQueries q(Session());
    std::string data, numbers;
    ASSERT_EQ(q.GetUserData(&data), 0);
    // The IE slot holds 20 characters; without blanks, its first punctuation goes until 15 remain.
    EXPECT_EQ(data,
              "12.345.678/0001-99"
              "123456.7.8.9.0."
              "           IM77");
    ASSERT_EQ(q.GetEcfStoreNumber(&numbers), 0);
    EXPECT_EQ(numbers, "0010001");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0507"}));  // the second comes from the cache
}

TEST_F(QueryTest, RoundingSettingOfAPrinterWithoutTheCommand) {
    answers["0586"] = Reply({}, 0, 0, 0x0202);
    std::string a, b;
    ASSERT_EQ(OwnerQueries(Session()).GetRoundTruncManufacturingCached(&a, &b), 0);
    EXPECT_EQ(a + b, "NN");
    EXPECT_EQ(Session().lastError.returnCode, 0);
    ASSERT_EQ(OwnerQueries(Session()).GetRoundTruncManufacturingCached(&a, &b), 0);
    EXPECT_EQ(Codes().size(), 1u);
}

TEST_F(QueryTest, VatTableRowsThenTheSixSummaries) {
    answers["0542"] = Reply({"Ta", "1800", "12345", "Sb", "500", "7"});
    std::vector<std::string> totals(21, "0");
    totals[15] = "111";
    totals[20] = "666";
    answers["0906"] = Reply(totals);
    TableQueries q(Session());
    std::string table;
    ASSERT_EQ(q.GetVatTableCached(&table), 0);
    EXPECT_EQ(table,
              "Ta1800"
              "00000000000012345"
              "Sb0500"
              "00000000000000007"
              "F     00000000000000111"
              "I     00000000000000000"
              "N     00000000000000000"
              "FS    00000000000000000"
              "IS    00000000000000000"
              "NS    00000000000000666");
    ClearReceived();
    ASSERT_EQ(q.GetVatTableCached(&table), 0);
    EXPECT_TRUE(Codes().empty());
}

// A refused entry after the first has no row; the numbers of the others stay theirs.
TEST_F(QueryTest, PaymentTableSkipsARefusedEntry) {
    int entry = 0;
    TableQueries q(Session());
    std::string table;
    auto scripted = [&entry](const ReceivedCommand& c) {
        if (c.code != "0902") return Answer::Ok();
        ++entry;
        if (entry == 5) return Answer::Native(0x0203);
        return Reply({entry == 1 ? "DINHEIRO" : "", "100", "0", entry == 1 ? "1" : "0"});
    };
    SetScript(scripted);
    ASSERT_EQ(q.GetPaymentTable(&table), 0);
    ASSERT_EQ(table.size(), 19u * 44u);
    EXPECT_EQ(table.substr(0, 44),
              "01DINHEIRO       0000000000100"
              "0000000000000S");
    EXPECT_EQ(table.substr(4 * 44, 2), "06");
    EXPECT_EQ(table.substr(44 + 43, 1), "N");
}

// At most 14, 14 and 13 characters; shorter fields stay as they are.
TEST_F(QueryTest, DailyGrossSaleCutsItsFields) {
    answers["090C"] = Reply({std::string(20, '1'), std::string(20, '2'), std::string(20, '3')});
    std::string a, b, c;
    ASSERT_EQ(TotalsQueries(Session()).GetDailyGrossSale(&a, &b, &c), 0);
    EXPECT_EQ(a, std::string(14, '1'));
    EXPECT_EQ(b, std::string(14, '2'));
    EXPECT_EQ(c, std::string(13, '3'));
    EXPECT_EQ(Received().back().extension, "0000");
    answers["090C"] = Reply({"1", "22", "333"});
    ASSERT_EQ(TotalsQueries(Session()).GetDailyGrossSale(&a, &b, &c), 0);
    EXPECT_EQ(a + "|" + b + "|" + c, "1|22|333");
}

TEST_F(QueryTest, AutomaticZIsReadAndSetWithTheConfiguration) {
    answers["0804"] = Reply({"S"});
    ConfigurationQueries q(Session());
    int mode = 0;
    ASSERT_EQ(q.GetAutoReductionZMode(&mode), 0);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(q.ConfigureAutoReductionZ(1), 0);
    EXPECT_EQ(Session().config.RZ_Automatica, 1);
    EXPECT_EQ(Received().back().code, "0803");
    EXPECT_EQ(Received().back().extension, "0001");
    answers["0803"] = Reply({}, 0, 0, 0x0202);
    EXPECT_EQ(q.ConfigureAutoReductionZ(0), 1);
    EXPECT_EQ(Session().config.RZ_Automatica, 1);  // kept until the printer accepts
    ASSERT_EQ(q.ConfigureLineSpacing("36", 1), 0);
    EXPECT_EQ(Received().back().params, (std::vector<std::string>{"36"}));
}

}  // namespace
}  // namespace queries::test
