/*
 * Builds, once per process, the fixed-text tables of three journal families and hands out the one
 * a generation asks for. FamilyTexts lays out each family's texts in order: the shared first
 * texts, the family's own, the common labels, generation IV's extra labels, the numbered names and
 * then filler line names. Along the way it puts the blank text and, for IV, the consumer label at
 * their fixed indexes. EJFixedTextTable packs the finished list into one block with 16-bit
 * offsets. EJFixedTexts builds its three tables together on its first call and only reads them
 * afterwards.
 */
#include "journal/ej_fixed_texts.h"

#include <cstdio>
#include <stdexcept>

namespace journal {
namespace {

// The first texts of every family.
const char* const kFirstTexts[] = {"",  " ", "(", ")", "[", "]", "+", "-",    "x",    "/",    "%",
                                   "-", ".", ",", "*", "-", "=", ":", "DATA", "HORA", "CNPJ:"};

// What each family prints next: generation III the document counters' labels, generation IV a
// line-drawing character (CP850 0xC4) and its short column heads. Then, at 0x1B, the currency
// symbol the configuration's 4-byte field starts from and, at 0x1C, its first message line.
const char* const kFamilyTextsIII[] = {
    "CCF:", "GNF:", "GRG:", "CDC:", "CRO:", "CER:", "R$", "OBRIGADO PELA PREFERENCIA"};
// Both family arrays hold eight texts, so a family's own texts always take indexes 21 to 28 after
// the 21 first texts (0 to 20). That is why the currency symbol, the seventh of them, lands at 21
// + 6 = 27 (0x1B) and the message line at 28 (0x1C) in either generation.
const char* const kFamilyTextsIV[] = {"\xC4", "TIPO", "CRZ", "CFC",
                                      "COO",  "HOR",  "R$",  "OBRIGADO PELA PREFERENCIA"};

// The labels both families print: documents, their lines, readings, reductions and settings.
const char* const kLabels[] = {
    "CUPOM FISCAL",
    "CUPOM FISCAL CANCELADO",
    "COMPROVANTE NAO FISCAL",
    "COMPROVANTE NAO FISCAL CANCELADO",
    "COMPROVANTE CREDITO OU DEBITO",
    "ESTORNO DE COMPROVANTE DE CREDITO OU DEBITO",
    "RELATORIO GERENCIAL",
    "LEITURA X",
    "REDUCAO Z",
    "LEITURA DA MEMORIA FISCAL",
    "LEITURA DA MEMORIA FISCAL COMPLETA",
    "LEITURA DA MEMORIA FISCAL SIMPLIFICADA",
    "LEITURA DA MEMORIA DE FITA-DETALHE",
    "ABERTURA DO DIA",
    "FIM DO DIA",
    "INTERVENCAO TECNICA",
    "ITEM",
    "CODIGO",
    "DESCRICAO",
    "QTD",
    "UN",
    "VL UNIT(R$)",
    "ST",
    "VL ITEM(R$)",
    "TOTAL R$",
    "SUBTOTAL R$",
    "TOTAL",
    "SUBTOTAL",
    "DESCONTO",
    "ACRESCIMO",
    "DESCONTO ITEM",
    "ACRESCIMO ITEM",
    "DESCONTO SUBTOTAL",
    "ACRESCIMO SUBTOTAL",
    "CANCELAMENTO",
    "CANCELAMENTO ITEM",
    "CANCELAMENTO DESCONTO",
    "CANCELAMENTO ACRESCIMO",
    "CANCELAMENTO DE CUPOM",
    "CANCELAMENTO ICMS",
    "CANCELAMENTO ISSQN",
    "CANCELAMENTO NAO FISCAL",
    "TROCO",
    "TROCO R$",
    "VALOR RECEBIDO",
    "VALOR PAGO R$",
    "DINHEIRO",
    "CHEQUE",
    "CARTAO",
    "CARTAO CREDITO",
    "CARTAO DEBITO",
    "TICKET",
    "CONVENIO",
    "CREDIARIO",
    "VALE",
    "OUTROS",
    "CONSUMIDOR",
    "CPF/CNPJ CONSUMIDOR:",
    "NOME:",
    "ENDERECO:",
    "CPF:",
    "IE:",
    "IM:",
    "CCF:",
    "GNF:",
    "GRG:",
    "CDC:",
    "CRO:",
    "CER:",
    "CRZ:",
    "COO:",
    "COO INICIAL:",
    "COO FINAL:",
    "CRZ INICIAL:",
    "CRZ FINAL:",
    "ECF:",
    "ECF-IF",
    "Lj:",
    "OPR:",
    "FAB:",
    "MF",
    "MFD",
    "BR",
    "VERSAO SB:",
    "VERSAO:",
    "MARCA:",
    "MODELO:",
    "TIPO ECF:",
    "NUMERO DE FABRICACAO:",
    "NUMERO DO USUARIO:",
    "DATA DO MOVIMENTO:",
    "MOVIMENTO DO DIA:",
    "PERIODO:",
    "DATA INICIAL:",
    "DATA FINAL:",
    "DATA DE EMISSAO:",
    "HORA DE EMISSAO:",
    "CONTADORES",
    "CONTADOR DE REINICIO DE OPERACAO",
    "CONTADOR DE REDUCAO Z",
    "CONTADOR DE ORDEM DE OPERACAO",
    "CONTADOR GERAL NAO FISCAL",
    "CONTADOR DE CUPOM FISCAL",
    "CONTADOR GERAL DE RELATORIO GERENCIAL",
    "CONTADOR DE FITA-DETALHE EMITIDA",
    "CONTADOR DE OPERACAO NAO FISCAL CANCELADA",
    "CONTADOR DE COMPROVANTE DE CREDITO OU DEBITO",
    "CONTADOR DE CUPOM FISCAL CANCELADO",
    "CONTADOR DE ESTORNO",
    "TOTALIZADORES",
    "TOTALIZADORES FISCAIS",
    "TOTALIZADORES NAO FISCAIS",
    "TOTALIZADOR GERAL",
    "TOTALIZADOR GERAL:",
    "TOTALIZADORES PARCIAIS",
    "VENDA BRUTA DIARIA:",
    "VENDA LIQUIDA:",
    "VENDA BRUTA",
    "VENDA LIQUIDA",
    "DESCONTO ICMS:",
    "DESCONTO ISSQN:",
    "ACRESCIMO ICMS:",
    "ACRESCIMO ISSQN:",
    "ICMS",
    "ISSQN",
    "ICMS:",
    "ISSQN:",
    "SUBSTITUICAO TRIBUTARIA",
    "ISENTO",
    "NAO INCIDENCIA",
    "SUBSTITUICAO TRIBUTARIA ISSQN",
    "ISENTO ISSQN",
    "NAO INCIDENCIA ISSQN",
    "ALIQUOTA",
    "ALIQUOTAS",
    "BASE DE CALCULO",
    "IMPOSTO DEBITADO",
    "VALOR ACUMULADO",
    "TOTAL ICMS:",
    "TOTAL ISSQN:",
    "TOTAL ICMS",
    "TOTAL ISSQN",
    "SEM MOVIMENTO",
    "SEM MOVIMENTO FISCAL",
    "NENHUM",
    "NENHUMA",
    "MEIOS DE PAGAMENTO",
    "MEIO DE PAGAMENTO",
    "FORMA DE PAGAMENTO",
    "FORMAS DE PAGAMENTO",
    "COMPROVANTES NAO FISCAIS",
    "OPERACOES NAO FISCAIS",
    "RELATORIOS GERENCIAIS",
    "SANGRIA",
    "SUPRIMENTO",
    "FUNDO DE TROCO",
    "RECEBIMENTO",
    "PAGAMENTO",
    "ESTORNO",
    "ESTORNO DE MEIO DE PAGAMENTO",
    "PARCELA",
    "PARCELAS",
    "VALOR",
    "VALOR TOTAL",
    "QUANTIDADE",
    "UNIDADE",
    "PRECO",
    "PRECO UNITARIO",
    "CONTADOR",
    "NUMERO",
    "N.",
    "No.",
    "SERIE",
    "DOCUMENTO",
    "DOCUMENTO VINCULADO",
    "DOCUMENTOS",
    "DIA",
    "MES",
    "ANO",
    "HOJE",
    "SEGUNDA-FEIRA",
    "TERCA-FEIRA",
    "QUARTA-FEIRA",
    "QUINTA-FEIRA",
    "SEXTA-FEIRA",
    "SABADO",
    "DOMINGO",
    "JANEIRO",
    "FEVEREIRO",
    "MARCO",
    "ABRIL",
    "MAIO",
    "JUNHO",
    "JULHO",
    "AGOSTO",
    "SETEMBRO",
    "OUTUBRO",
    "NOVEMBRO",
    "DEZEMBRO",
    "HORARIO DE VERAO",
    "INICIO",
    "FIM",
    "TERMINO",
    "SIM",
    "NAO",
    "S",
    "N",
    "T",
    "F",
    "I",
    "TOTALIZADOR",
    "TOTALIZADOR NAO FISCAL",
    "TOTAL DO DIA",
    "TOTAL DO PERIODO",
    "TOTAL DE ITENS",
    "ITENS CANCELADOS",
    "ITENS VENDIDOS",
    "ACUMULADO",
    "GRANDE TOTAL",
    "OPERADOR",
    "CAIXA",
    "LOJA",
    "USUARIO",
    "PROPRIETARIO",
    "CONTRIBUINTE",
    "EMPRESA",
    "RAZAO SOCIAL",
    "NOME FANTASIA",
    "INSCRICAO ESTADUAL",
    "INSCRICAO MUNICIPAL",
    "MENSAGEM",
    "MENSAGEM PROMOCIONAL",
    "OBSERVACAO",
    "AUTENTICACAO",
    "AUTENTICACAO DE DOCUMENTO",
    "CHEQUE NOMINAL A",
    "PAGUE POR ESTE CHEQUE",
    "FAVORECIDO",
    "BANCO",
    "AGENCIA",
    "CONTA",
    "CIDADE",
    "DATA:",
    "HORA:",
    "REIMPRESSAO",
    "SEGUNDA VIA",
    "VIA DO CLIENTE",
    "VIA DO ESTABELECIMENTO",
    "NAO E DOCUMENTO FISCAL",
    "NAO TEM VALOR FISCAL",
    "DOCUMENTO FISCAL",
    "FITA-DETALHE",
    "MEMORIA FISCAL",
    "MEMORIA DE FITA-DETALHE",
    "ESGOTADA",
    "QUASE ESGOTADA",
    "FIM DE PAPEL",
    "POUCO PAPEL",
    "TAMPA ABERTA",
    "ERRO",
    "FALHA",
    "ATENCAO",
    "AGUARDE",
    "IMPRIMINDO",
    "REDUCAO Z AUTOMATICA",
    "REDUCAO Z PENDENTE",
    "DIA FECHADO",
    "LIMITE DE REDUCOES",
    "CARGA DE TABELA",
    "TABELA DE ALIQUOTAS",
    "PROGRAMACAO DE ALIQUOTA",
    "PROGRAMACAO DE TOTALIZADOR",
    "PROGRAMACAO DE RELATORIO",
    "DADOS DO USUARIO",
    "DADOS DO ECF",
    "SIMBOLO DA MOEDA",
    "ARREDONDAMENTO",
    "TRUNCAMENTO",
    "CASAS DECIMAIS",
};

// The labels generation IV adds: its later documents, tax notes and reports.
const char* const kLabelsIV[] = {
    "MD-5:",
    "PAF-ECF",
    "CFC:",
    "CNF:",
    "CCD:",
    "DAV",
    "DAV-OS",
    "PRE-VENDA",
    "ORCAMENTO",
    "MESA",
    "CONTA DE CLIENTE",
    "CONFERENCIA DE MESA",
    "COMANDA",
    "TRANSFERENCIA DE MESA",
    "VENDA DE COMBUSTIVEL",
    "ABASTECIMENTO",
    "BICO",
    "TANQUE",
    "BOMBA",
    "ENCERRANTE INICIAL",
    "ENCERRANTE FINAL",
    "LITROS",
    "AFERICAO",
    "TOTAL APROXIMADO DE TRIBUTOS",
    "VALOR APROXIMADO DOS TRIBUTOS",
    "TRIBUTOS INCIDENTES",
    "LEI FEDERAL 12.741/2012",
    "FONTE: IBPT",
    "FEDERAL",
    "ESTADUAL",
    "MUNICIPAL",
    "IDENTIFICACAO DO CONSUMIDOR",
    "CONSUMIDOR NAO IDENTIFICADO",
    "CONSULTE PELA CHAVE DE ACESSO",
    "CHAVE DE ACESSO",
    "PROTOCOLO DE AUTORIZACAO",
    "EMISSAO EM CONTINGENCIA",
    "MODO DE CONTINGENCIA",
    "IDENTIFICACAO DO PAF-ECF",
    "LAUDO",
    "CNPJ DO DESENVOLVEDOR",
    "NOME DO APLICATIVO",
    "VERSAO DO APLICATIVO",
    "ARQUIVO",
    "ARQUIVO AUTENTICADO",
    "ESTOQUE",
    "MOVIMENTO POR ECF",
    "MEIOS DE PAGAMENTO DO DIA",
    "IDENTIFICACAO DO ECF",
    "PARAMETROS DE CONFIGURACAO",
    "TABELA DE INDICE TECNICO DE PRODUCAO",
    "VENDAS DO PERIODO",
    "REGISTROS DO PAF-ECF",
    "TOTAL GERAL",
    "TOTAL DE DESCONTOS",
    "TOTAL DE ACRESCIMOS",
    "TOTAL DE CANCELAMENTOS",
    "TOTAL DO CUPOM",
    "TOTAL LIQUIDO",
    "QTDE",
    "VL DESC",
    "VL ACRES",
    "VL CANC",
    "TIPO:",
    "COD",
    "DESC",
    "UNID",
    "TRIB",
    "ALIQ",
    "VALOR ICMS",
    "VALOR ISSQN",
    "COOI",
    "COOF",
    "CRO",
    "CER",
    "DATA/HORA",
    "HORA INICIAL",
    "HORA FINAL",
    "PERIODO SOLICITADO",
    "INICIAL",
    "FINAL",
    "POR DATA",
    "POR CRZ",
    "POR COO",
    "COMPLETA",
    "SIMPLIFICADA",
    "ESPELHO",
    "SEGMENTO",
    "SEGMENTO INICIAL",
    "SEGMENTO FINAL",
    "TRANSMISSAO",
    "ENVIO",
    "RETORNO",
    "SENHA",
    "CHAVE PUBLICA",
    "ASSINATURA",
    "CERTIFICADO",
    "VALIDADE",
    "LACRE",
};

// Numbered names: the totalisers of the tax table (ICMS "T", ISSQN "S"), payment means,
// non-fiscal totalisers, management reports, departments, and header and footer lines, which
// fill the family to its count.
struct NumberedNames {
    // A printf format fed the 1-based index of the name: "%02dT" with 7 gives "07T", and "MEIO
    // PAG. %02d" with 5 gives "MEIO PAG. 05".
    const char* format;
    int countIII;
    int countIV;
};
// Every name of one format is added before the next format starts. Generation III takes 20 names
// of each of the six formats, 120 in all. Generation IV takes 30 for four formats and 20 for the
// other two, 160 in all.
constexpr NumberedNames kNumbered[] = {
    {"%02dT", 20, 30},    {"%02dS", 20, 30},   {"MEIO PAG. %02d", 20, 20},
    {"CNF %02d", 20, 30}, {"RG %02d", 20, 30}, {"DEPTO %02d", 20, 20},
};
// Filler names "LINHA 01", "LINHA 02" and so on are the last texts of a family; they run past 99
// as "LINHA 100" if the count asks for that many.
constexpr const char* kLineNames = "LINHA %02d";

// Texts at fixed places: a blank configuration line at 0x109 and, in generation IV, the label
// that a long consumer text follows at 333.
constexpr size_t kBlankLine = kEJBlankLineText;
// Both places are final indexes in the table. add checks the table's size before every push, so an
// earlier insertion already counts when a later place is reached.
constexpr size_t kConsumerLabel = 333;
constexpr const char* kConsumerLabelText = "CONSUMIDOR: ";

// A generation below 3 gets only the 21 first texts. A generation of 3 or above builds the larger
// layout, and only 4 takes the IV texts and the consumer label.
std::vector<std::string> FamilyTexts(int generation) {
    std::vector<std::string> texts(std::begin(kFirstTexts), std::end(kFirstTexts));
    if (generation < 3) return texts;
    const bool iv = generation == 4;
    // The target sizes are 456 texts for III and 608 for IV; the filler lines make up whatever the
    // fixed lists leave short.
    const size_t count = iv ? 608 : 456;
    // Before each push, add fills a fixed place the next text would otherwise take. When the table
    // holds exactly 265 texts, an empty text goes in at index 265 and the text itself goes to 266.
    // For IV the same happens at 333 with the consumer label.
    const auto add = [&](std::string text) {
        if (texts.size() == kBlankLine) texts.emplace_back();
        if (iv && texts.size() == kConsumerLabel) texts.emplace_back(kConsumerLabelText);
        texts.push_back(std::move(text));
    };
    for (const char* t : iv ? kFamilyTextsIV : kFamilyTextsIII) add(t);
    for (const char* t : kLabels) add(t);
    if (iv) {
        for (const char* t : kLabelsIV) add(t);
    }
    // The longest formatted name, "MEIO PAG. " with two digits, is 12 characters, well inside 24;
    // snprintf would cut anything longer and still terminate it.
    char name[24];
    for (const NumberedNames& n : kNumbered) {
        for (int i = 1; i <= (iv ? n.countIV : n.countIII); ++i) {
            std::snprintf(name, sizeof name, n.format, i);
            add(name);
        }
    }
    // The loop stops once the table holds at least count texts. An add that also fills a fixed
    // place grows the table by two at once.
    for (int i = 1; texts.size() < count; ++i) {
        std::snprintf(name, sizeof name, kLineNames, i);
        add(name);
    }
    return texts;
}

}  // namespace

// Offsets are narrowed to 16 bits as they are taken. The check after the loop throws if the block
// passes 65535 bytes, so every table that is constructed has exact offsets. Appending c_str()
// stores a text only up to its first NUL, which is also where a reader's view of it ends.
EJFixedTextTable::EJFixedTextTable(const std::vector<std::string>& texts) {
    offsets_.reserve(texts.size());
    for (const std::string& text : texts) {
        offsets_.push_back(static_cast<uint16_t>(block_.size()));
        block_.append(text.c_str());
        block_.push_back('\0');
    }
    if (block_.size() > UINT16_MAX) throw std::length_error("fixed texts beyond u16 offsets");
}

// The length is not stored: the view runs from the text's offset up to the terminator the
// constructor appended. An index at or past Count() gives an empty view instead of reading outside
// the block.
std::string_view EJFixedTextTable::Text(size_t n) const {
    if (n >= offsets_.size()) return {};
    return std::string_view(block_.c_str() + offsets_[n]);
}

// An index beyond the table sets the line to the empty text.
void EJFixedTextTable::Get(size_t n, EJTextLine& line) const { SetTextLine(line, Text(n)); }

// All three tables are built on the first call, whatever generation it asks for, and C++ makes
// that first-call initialization safe across threads. Generations other than 3 and 4, including 0,
// 1, 2 and unknown values, get the 21-text older table.
const EJFixedTextTable& EJFixedTexts(int generation) {
    static const EJFixedTextTable kOlder(FamilyTexts(2));
    static const EJFixedTextTable kIII(FamilyTexts(3));
    static const EJFixedTextTable kIV(FamilyTexts(4));
    return generation == 4 ? kIV : generation == 3 ? kIII : kOlder;
}

}  // namespace journal
