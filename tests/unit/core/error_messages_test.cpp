#include "core/error_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace core {
namespace {

TEST(ErrorTextTableTest, LookupNormalisesAndCutsTheCode) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"0A02", "Operacao nao permitida apos registro de pagamentos"},
        {"0a02", "Operacao nao permitida apos registro de pagamentos"},
        {"0A02XYZ", "Operacao nao permitida apos registro de pagamentos"},
        {"ffff", "Erro desconhecido"},
        {"0000", "Resultado sem erro"},
        {"0e1e", "Relatorio Gerencial Invalido"},
        {"3007", "Numero maximo de autenticacoes ja impresso"},
        {"050A", "Meio de pagamento ja definido"},
        {"050D", "Meio de pagamento ja definido"},
        {"0914", "Leitura da Memoria Fiscal  intervalo CRZ invalido"},
        {"0915", "Leitura da Memoria Fiscal  intervalo de data invalido"},
        {"0004", "Erro nao existente na tabela."},
        {"12", "Erro nao existente na tabela."},
        {"", "Erro nao existente na tabela."},
        {"0A0", "Erro nao existente na tabela."},
        {" 0A02", "Erro nao existente na tabela."},
        {"0216", "Erro nao existente na tabela."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorTextTable::Lookup(c.code), c.message) << "code " << c.code;
    }
}

TEST(ErrorTextTableTest, TableHasAllRowsWithUniqueCodesAndBoundedMessages) {
    const auto rows = ErrorTextTable::Rows();
    ASSERT_EQ(rows.size(), 196u);
    std::set<std::string_view> codes;
    std::size_t longest = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.code.size(), 4u);
        for (char c : row.code)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << row.code;
        EXPECT_TRUE(codes.insert(row.code).second) << "duplicate " << row.code;
        EXPECT_FALSE(row.message.empty());
        longest = std::max(longest, row.message.size());
        // Every row is reachable through the lookup.
        EXPECT_EQ(ErrorTextTable::Lookup(row.code), row.message);
    }
    EXPECT_EQ(longest, ErrorTextTable::kMaxMessageLength);
    // Rows per group, in the printer's grouping.
    std::map<std::string, int> perGroup;
    for (const auto& row : rows) ++perGroup[std::string(row.code.substr(0, 2))];
    const std::map<std::string, int> expected = {
        {"00", 4}, {"01", 6},  {"02", 22}, {"03", 13}, {"04", 2},  {"05", 28}, {"06", 6},
        {"07", 4}, {"08", 15}, {"09", 17}, {"0A", 41}, {"0E", 30}, {"30", 7},  {"FF", 1}};
    EXPECT_EQ(perGroup, expected);
}

TEST(ErrorTextTableTest, BufferFormIsBoundedAndTerminated) {
    char big[ErrorTextTable::kMaxMessageLength + 1];
    ErrorTextTable::Lookup("0914", big, sizeof big);
    EXPECT_STREQ(big, "Leitura da Memoria Fiscal  intervalo CRZ invalido");

    char small[8];
    std::fill(std::begin(small), std::end(small), 'x');
    ErrorTextTable::Lookup("0001", small, 6);
    EXPECT_STREQ(small, "Erro ");
    EXPECT_EQ(small[6], 'x');  // nothing written past the capacity

    ErrorTextTable::Lookup("0001", nullptr, 10);  // no destination: nothing happens
    char one = 'x';
    ErrorTextTable::Lookup("0001", &one, 0);
    EXPECT_EQ(one, 'x');
}

TEST(ErrorTextTableTest, NumericCodeLookup) {
    EXPECT_EQ(ErrorTextTable::LookupCode(0x0A02),
              "Operacao nao permitida apos registro de pagamentos");
    EXPECT_EQ(ErrorTextTable::LookupCode(0xFFFF), "Erro desconhecido");
    EXPECT_EQ(ErrorTextTable::LookupCode(0x10000), ErrorTextTable::kDefaultMessage);
    EXPECT_EQ(ErrorTextTable::LookupCode(4), ErrorTextTable::kDefaultMessage);
}

}  // namespace
}  // namespace core
