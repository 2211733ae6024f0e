#include "core/error_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace core {
namespace {

// Searched from the top; the first row whose code matches gives the message. "050A" and "050D"
// share their message, as the printer documents them.
constexpr ErrorTextRow kRows[] = {
    // group 00
    {"0000", "Resultado sem erro"},
    {"0001", "Erro interno"},
    {"0002", "Erro de iniciacao do equipamento"},
    {"0003", "Erro de processo interno"},
    // group 01
    {"0101", "Comando invalido para o estado atual"},
    {"0102", "Comando invalido para o documento atual"},
    {"0106", "Comando aceito apenas fora de intervencao"},
    {"0107", "Comando aceito apenas dentro de intervencao"},
    {"0108", "Comando invalido durante processo de scan"},
    {"0109", "Excesso de intervencoes"},
    // group 02
    {"0201", "Comando com frame invalido"},
    {"0202", "Comando invalido"},
    {"0203", "Campos em excesso"},
    {"0204", "Campos em falta"},
    {"0205", "Campo nao opcional"},
    {"0206", "Campo alfanumerico invalido"},
    {"0207", "Campo alfabetico invalido"},
    {"0208", "Campo numerico invalido"},
    {"0209", "Campo binario invalido"},
    {"020A", "Campo imprimivel invalido"},
    {"020B", "Campo hexadecimal invalido"},
    {"020C", "Campo data invalido"},
    {"020D", "Campo hora invalido"},
    {"020E", "Campo com atributos de impressao invalidos"},
    {"020F", "Campo booleano invalido"},
    {"0210", "Campo com tamanho invalido"},
    {"0211", "Extensao de comando invalida"},
    {"0212", "Codigo de barra nao permitido"},
    {"0213", "Atributos de impressao nao permitidos"},
    {"0214", "Atributos de impressao invalidos"},
    {"0215", "Codigo de barras incorretamente definido"},
    {"0217", "Comando invalido para a porta selecionada"},
    // group 03
    {"0301", "Erro de hardware"},
    {"0302", "Impressora nao esta pronta"},
    {"0303", "Erro de Impressao"},
    {"0304", "Falta de papel"},
    {"0305", "Pouco papel disponivel"},
    {"0306", "Erro em carga ou expulsao do papel"},
    {"0307", "Caracteristica nao suportada pela impressora"},
    {"0308", "Erro de display"},
    {"0309", "Sequencia de scan invalida"},
    {"030A", "Numero de area de recorte invalido"},
    {"030B", "Scanner nao preparado"},
    {"030C", "Qualidade de Logotipo nao suportada pela impressora"},
    {"030E", "Erro de leitura do microcodigo"},
    // group 04
    {"0401", "Numero de serie invalido"},
    {"0402", "Requer dados de fiscalizacao ja configurados"},
    // group 05
    {"0501", "Data / Hora nao configurada"},
    {"0502", "Data invalida"},
    {"0503", "Data em intervalo invalido"},
    {"0504", "Nome operador invalido"},
    {"0505", "Numero de caixa invalido"},
    {"0508", "Dados de Cabecalho ou rodape invalidos"},
    {"0509", "Excesso de fiscalizacao"},
    {"050A", "Meio de pagamento ja definido"},
    {"050C", "Numero maximo de meios de pagamento ja definidos"},
    {"050D", "Meio de pagamento ja definido"},
    {"050E", "Meio de pagamento invalido"},
    {"050F", "Descricao do meio de pagamento invalido"},
    {"0510", "Valor maximo de desconto invalido"},
    {"0513", "Logotipo do usuario invalido"},
    {"0514", "Sequencia de logotipo invalido"},
    {"0515", "Configuracao de display invalida"},
    {"0516", "Dados do MICR invalidos"},
    {"0517", "Campo de endereco invalido"},
    {"0518", "Nome da loja nao definido"},
    {"0519", "Dados fiscais nao definidos"},
    {"051A", "Numero sequencial do ECF invalido"},
    {"051B", "Simbologia do GT invalida, devem ser todos diferentes"},
    {"051C", "Numero de CNPJ invalido"},
    {"051D", "Senha de fiscalizacao invalida"},
    {"051E", "Ultimo documento deve ser uma reducao Z"},
    {"051F", "Simbolo da moeda igual ao atualmente cadastrado"},
    {"0520", "Identificacao da aliquota nao cadastrada"},
    {"0521", "Aliquota nao cadastrada"},
    // group 06
    {"0601", "Memoria de Fita-detalhe esgotada"},
    {"0605", "Numero de serie invalido para a Memoria de Fita-detalhe"},
    {"0606", "Memoria de Fita-detalhe nao iniciada"},
    {"0607", "Memoria de Fita-detalhe nao pode estar iniciada"},
    {"0608", "Numero de serie da Memoria de Fita-detalhe nao confere"},
    {"0609", "Erro Interno na Memoria de Fita-detalhe"},
    // group 07
    {"0701", "Valor invalido para o numero do registro"},
    {"0702", "Valor invalido para o numero do item"},
    {"0703", "Intervalo invalido para a leitura da MFD"},
    {"0704", "Numero de usuario invalido para MFD"},
    // group 08
    {"0801", "Comando invalido com jornada fiscal fechada"},
    {"0802", "Comando invalido com jornada fiscal aberta"},
    {"0803", "Memoria Fiscal esgotada"},
    {"0804", "Jornada fiscal deve ser fechada"},
    {"0805", "Nao ha meios de pagamento definidos"},
    {"0806", "Excesso de meios de pagamento utilizados na jornada fiscal"},
    {"0807", "Jornada fiscal sem movimento de vendas"},
    {"0808", "Intervalo de jornada fiscal invalido"},
    {"0809", "Existem mais dados para serem lidos"},
    {"080A", "Nao existem mais dados para serem lidos"},
    {"080B", "Nao pode abrir jornada fiscal"},
    {"080C", "Nao pode fechar jornada fiscal"},
    {"080D", "Limite maximo do periodo fiscal atingido"},
    {"080E", "Limite maximo do periodo fiscal nao atingido"},
    {"080F", "Abertura da jornada fiscal nao permitida"},
    // group 09
    {"0901", "Valor muito grande"},
    {"0902", "Valor muito pequeno"},
    {"0903", "Itens em excesso"},
    {"0904", "Aliquotas em excesso"},
    {"0905", "Desconto ou acrescimos em excesso"},
    {"0906", "Meios de pagamento em excesso"},
    {"0907", "Item nao encontrado"},
    {"0908", "Meio de pagamento nao encontrado"},
    {"0909", "Total nulo"},
    {"090C", "Tipo de pagamento nao definido"},
    {"090F", "Aliquota nao encontrada"},
    {"0910", "Aliquota invalida"},
    {"0911", "Excesso de meios de pagamento com CDC"},
    {"0912", "Meio de pagamento com CDC ja emitido"},
    {"0913", "Meio de pagamento com CDC ainda nao emitido"},
    {"0914", "Leitura da Memoria Fiscal  intervalo CRZ invalido"},
    {"0915", "Leitura da Memoria Fiscal  intervalo de data invalido"},
    // group 0A
    {"0A01", "Operacao nao permitida apos desconto / acrescimo"},
    {"0A02", "Operacao nao permitida apos registro de pagamentos"},
    {"0A03", "Tipo de item invalido"},
    {"0A04", "Linha de descricao em branco"},
    {"0A05", "Quantidade muito pequena"},
    {"0A06", "Quantidade muito grande"},
    {"0A07", "Total do item com valor muito alto"},
    {"0A08", "Operacao nao permitida antes do registro de pagamentos"},
    {"0A09", "Registro de pagamento incompleto"},
    {"0A0A", "Registro de pagamento finalizado"},
    {"0A0B", "Valor pago invalido"},
    {"0A0C", "Valor de desconto ou acrescimo nao permitido"},
    {"0A0E", "Valor nao pode ser zero"},
    {"0A0F", "Operacao nao permitida antes do registro de itens"},
    {"0A11", "Cancelamento de desconto e acrescimo somente para item atual"},
    {"0A12", "Nao foi possivel cancelar ultimo Cupom Fiscal"},
    {"0A13", "Ultimo Cupom Fiscal nao encontrado"},
    {"0A14", "Ultimo Comprovante Nao-Fiscal nao encontrado"},
    {"0A15", "Cancelamento de CDC necessaria"},
    {"0A16", "Numero de item em Cupom Fiscal invalido"},
    {"0A17", "Operacao somente permitida apos subtotalizacao"},
    {"0A18", "Operacao somente permitida durante a venda de itens"},
    {"0A19", "Operacao nao permitida em item com desconto ou acrescimo"},
    {"0A1A", "Digitos de quantidade invalidos"},
    {"0A1B", "Digitos de valor unitario invalido"},
    {"0A1C", "Nao ha desconto ou acrescimo a cancelar"},
    {"0A1D", "Nao ha item para cancelar"},
    {"0A1E", "Desconto ou acrescimo somente no item atual"},
    {"0A1F", "Desconto ou acrescimo ja efetuado"},
    {"0A20", "Desconto ou acrescimo nulo nao permitido"},
    {"0A21", "Valor unitario invalido"},
    {"0A22", "Quantidade invalida"},
    {"0A23", "Codigo de item invalido"},
    {"0A24", "Descricao invalida"},
    {"0A25", "Operacao de desconto ou acrescimo nao permitida"},
    {"0A26", "Mensagem promocional ja impressa"},
    {"0A27", "Mensagem promocional nao pode ser impressa"},
    {"0A28", "Dados do consumidor ja impresso"},
    {"0A29", "Dados do consumidor somente no fim do documento"},
    {"0A2A", "Dados do consumidor somente no inicio do documento"},
    {"0A2B", "Comando Invalido para o item"},
    // group 0E
    {"0E01", "Numero de linhas em documento excedido"},
    {"0E02", "Numero do relatorio invalido"},
    {"0E03", "Operacao nao permitida apos registro de itens"},
    {"0E04", "Registro de valor nulo nao permitido"},
    {"0E05", "Nao ha desconto a cancelar"},
    {"0E06", "Nao ha acrescimo a cancelar"},
    {"0E07", "Operacao somente permitida apos subtotalizacao"},
    {"0E08", "Operacao somente permitida durante registro de itens"},
    {"0E09", "Operacao nao-fiscal invalida"},
    {"0E0A", "Ultimo comprovante Nao-Fiscal nao encontrado"},
    {"0E0B", "Meio de pagamento nao encontrado"},
    {"0E0C", "Nao foi possivel imprimir nova via"},
    {"0E0D", "Nao foi possivel realizar reimpressao"},
    {"0E0E", "Nao foi possivel imprimir nova parcela"},
    {"0E0F", "Nao ha mais parcelas a imprimir"},
    {"0E10", "Registro de item Nao-Fiscal invalido"},
    {"0E11", "Desconto ou acrescimo ja efetuado"},
    {"0E12", "Valor de desconto ou acrescimo invalido"},
    {"0E13", "Nao foi possivel cancelar o item"},
    {"0E14", "Itens em excesso"},
    {"0E15", "Operacao Nao-Fiscal nao cadastrada"},
    {"0E16", "Excesso de relatorios / operacoes nao-fiscais cadastradas"},
    {"0E17", "Relatorio nao encontrado"},
    {"0E18", "Comando nao permitido"},
    {"0E19", "Comando nao permitido em operacoes nao-fiscais"},
    {"0E1A", "Comando permitido apenas em operacoes nao-fiscais"},
    {"0E1B", "Numero de parcelas invalido para a emissao de CCD"},
    {"0E1C", "Operacao nao fiscal ja cadastrada"},
    {"0E1D", "Relatorio gerencial ja cadastrado"},
    {"0E1E", "Relatorio Gerencial Invalido"},
    // group 30
    {"3001", "Configuracao de cheque nao registrada"},
    {"3002", "Configuracao de cheque nao encontrada"},
    {"3003", "Valor do cheque ja impresso"},
    {"3004", "Nominal ao cheque ja impresso"},
    {"3005", "Linhas adicionais no cheque ja impresso"},
    {"3006", "Autenticacao ja impressa"},
    {"3007", "Numero maximo de autenticacoes ja impresso"},
    // group FF
    {"FFFF", "Erro desconhecido"},
};

static_assert(std::size(kRows) == 196);

constexpr bool AllMessagesFit() {
    for (const auto& row : kRows) {
        if (row.message.size() > ErrorTextTable::kMaxMessageLength) return false;
    }
    return true;
}
static_assert(AllMessagesFit());

}  // namespace

std::string_view ErrorTextTable::Lookup(std::string_view codeText) {
    std::array<char, 4> key{};
    const std::size_t n = std::min<std::size_t>(codeText.size(), key.size());
    if (n < key.size()) return kDefaultMessage;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = codeText[i];
        key[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view wanted(key.data(), key.size());
    for (const auto& row : kRows) {
        if (row.code == wanted) return row.message;
    }
    return kDefaultMessage;
}

void ErrorTextTable::Lookup(std::string_view codeText, char* message, std::size_t capacity) {
    if (message == nullptr || capacity == 0) return;
    const std::string_view text = Lookup(codeText);
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

std::string_view ErrorTextTable::LookupCode(unsigned code) {
    if (code > 0xFFFF) return kDefaultMessage;  // not a 16-bit return code
    char text[16];
    std::snprintf(text, sizeof text, "%04X", code);
    return Lookup(text);
}

std::span<const ErrorTextRow> ErrorTextTable::Rows() { return kRows; }

}  // namespace core
