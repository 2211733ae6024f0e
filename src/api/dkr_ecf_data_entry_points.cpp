// Entry points of the second command set (DKR/ECF): paper, drawer, readings and reductions,
// printer configuration, data queries, memory images and the technical modes. Every one runs in
// frame C: a printer of the native set gets 1 before anything is sent.

#include <algorithm>
#include <cstring>
#include <string>

#include "api/frame.h"
#include "operations/dkr_ecf_reports.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/dkr_ecf_data.h"
#include "queries/query_support.h"

using api::Core;
using operations::DkrEcfReports;
using queries::DkrEcfConfiguration;
using queries::DkrEcfData;

namespace {

// Output sizes the callers reserve, terminator included.
constexpr std::size_t kDataOutSize = 36863;           // a data query's answer
// 0x8FFF is 36863, the same as kDataOutSize, so a reading X keeps at most 36862 characters.
constexpr std::size_t kReadingOutSize = 0x8FFF;       // the reading X's text
// 0x9000 is 36864, one byte more than the reading X buffer.
constexpr std::size_t kMemoryReportOutSize = 0x9000;  // the fiscal-memory report's text
// This leaves room for four characters and the terminator. CopyOut cuts a longer first text to its
// first four characters.
constexpr std::size_t kVersionOutSize = 5;            // the command-set version's first text
// 30 × 36 = 1080 characters, plus the terminator, gives 1081.
constexpr std::size_t kNonFiscalTableOutSize = 1081;  // 30 rows of 36 characters

// A text into a caller's buffer of the given size, cut to fit with its terminator.
void CopyOut(char* out, const std::string& text, std::size_t size) {
    // A null buffer or a zero size writes nothing. The zero check also keeps size - 1 below from
    // wrapping around to the largest size_t.
    if (out == nullptr || size == 0) return;
    // Example: a 10-character text with size 5 copies 4 characters and puts the terminator at
    // out[4]. A 3-character text copies all 3 and ends at out[3].
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Frame C around an operation that fills one optional text output.
template <class ArgsT, class Op>
int WithTextOut(const char* name, const ArgsT& args, char* out, std::size_t size, Op op) {
    // The caller's buffer and its size reach the frame through api::Outs, with the size cast to
    // int, alongside the operation.
    return api::RunFrameC(
        name, args,
        [&] {
            std::string text;
            // The operation gets nullptr when the caller gave no buffer, and a local string
            // otherwise. Each operation decides what a missing buffer means;
            // TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais fails on it.
            const int r = op(out != nullptr ? &text : nullptr);
            // The text is copied out only on a result of 0. On any other result the caller's
            // buffer is left as it was.
            if (r == 0) CopyOut(out, text, size);
            return r;
        },
        api::Outs(api::Sized(out, static_cast<int>(size))));
}

// Each call builds a fresh helper over Core() instead of keeping one between entry points.
DkrEcfReports Reports() { return DkrEcfReports(Core()); }
DkrEcfConfiguration Config() { return DkrEcfConfiguration(Core()); }
DkrEcfData Data() { return DkrEcfData(Core()); }

}  // namespace

// ---- paper and drawer --------------------------------------------------------------------------

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Cortar_Papel() {
    // No arguments are taken or logged. The command's result is the frame's result.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Impressora_Cortar_Papel, api::NoArgs,
                          [] { return Reports().CutPaper(); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Abrir_Gaveta() {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Impressora_Abrir_Gaveta, api::NoArgs,
                          [] { return Reports().OpenCashDrawer(); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Interrompe_Leitura() {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Impressora_Interrompe_Leitura, api::NoArgs,
                          [] { return Reports().InterruptReading(); });
}

// ---- readings and reductions -------------------------------------------------------------------

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_LeituraX() {
    // This is the plain reading X: mode 0 and no text buffer, so nothing is copied back.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_LeituraX, api::NoArgs,
                          [] { return Reports().ReadingX(0, nullptr); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX(const char* mode, char* textOut) {
    // The reading's text comes back in textOut, cut to kReadingOutSize - 1 characters.
    return WithTextOut(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX, api::Args(mode),
                       textOut, kReadingOutSize, [&](std::string* text) {
                           // Each api::Numbers pair holds the text's position among the entry
                           // point's arguments and the text itself. n[k] is the k-th pair's value,
                           // and Refused() ends the call with 1 before the operation runs.
                           const api::Numbers n({{1, mode}});
                           if (n.Refused()) return 1;
                           // The parsed mode goes where the plain reading X passes 0.
                           return Reports().ReadingX(n[0], text);
                       });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_RZ(const char* dateText,
                                                          const char* timeText, const char* mode,
                                                          char* replyOut) {
    // The reduction's reply is copied with the data-query size, not the reading size.
    return WithTextOut(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_RZ,
                       api::Args(dateText, timeText, mode), replyOut, kDataOutSize,
                       [&](std::string* reply) {
                           // mode is the third argument, so its pair is numbered 3 even though it
                           // is the only text parsed.
                           const api::Numbers n({{3, mode}});
                           if (n.Refused()) return 1;
                           return Reports().ReductionZ(dateText, timeText, n[0], reply);
                       });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_RZEX(const char* dateText,
                                                            const char* timeText,
                                                            const char* mode) {
    // Same reduction as TAVRO_DKR_ECF_RelatorioFiscal_RZ, but nullptr goes where the reply string
    // would.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_RZEX,
                          api::Args(dateText, timeText, mode), [&] {
                              const api::Numbers n({{3, mode}});
                              if (n.Refused()) return 1;
                              return Reports().ReductionZ(dateText, timeText, n[0], nullptr);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF(const char* output,
                                                                  const char* kind,
                                                                  const char* format,
                                                                  const char* from, const char* to,
                                                                  char* textOut) {
    return WithTextOut(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF,
                       api::Args(output, kind, format, from, to), textOut, kMemoryReportOutSize,
                       [&](std::string* text) {
                           // output, kind and format are positions 1 to 3 and are parsed. from and
                           // to go through as texts.
                           const api::Numbers n({{1, output}, {2, kind}, {3, format}});
                           if (n.Refused()) return 1;
                           // n[0], n[1] and n[2] follow the pair order: output, kind, format.
                           return Reports().FiscalMemoryReport(n[0], n[1], n[2], from, to, text);
                       });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX(const char* kind,
                                                                    const char* format,
                                                                    const char* from,
                                                                    const char* to) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX,
                          api::Args(kind, format, from, to), [&] {
                              // With no output argument here, kind and format are positions 1 and
                              // 2.
                              const api::Numbers n({{1, kind}, {2, format}});
                              if (n.Refused()) return 1;
                              // The output is fixed at 0 and kindArgument is set to 1, which
                              // TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF leaves at its default.
                              return Reports().FiscalMemoryReport(0, n[0], n[1], from, to, nullptr,
                                                                  /*kindArgument=*/1);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Imprime_RTD_RZ(const char* text) {
    // The text passes to PrintRtdReductionReport unchecked.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_Imprime_RTD_RZ,
                          api::Args(text), [&] { return Reports().PrintRtdReductionReport(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD(const char* kind,
                                                                      const char* from,
                                                                      const char* to) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD,
                          api::Args(kind, from, to), [&] {
                              // Only kind is parsed; from and to pass as texts.
                              const api::Numbers n({{1, kind}});
                              if (n.Refused()) return 1;
                              return Reports().ReprintDetailMemory(n[0], from, to);
                          });
}

// ---- configuration -----------------------------------------------------------------------------

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Mensagem_Aplicacao(const char* message) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Mensagem_Aplicacao, api::Args(message),
                          [&] { return Config().ConfigureApplicationMessage(message); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Horario_Verao(const char* state) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Horario_Verao, api::Args(state), [&] {
        // The state text must parse as a number. A refused text returns 1 before
        // ConfigureDaylightSaving runs.
        const api::Numbers n({{1, state}});
        if (n.Refused()) return 1;
        return Config().ConfigureDaylightSaving(n[0]);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Aliquota(const char* position, const char* taxType,
                                                       const char* rate) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Aliquota,
                          api::Args(position, taxType, rate), [&] {
                              // position and rate, arguments 1 and 3, are parsed, while taxType
                              // passes as text. So n[1] is the rate, not the tax type.
                              const api::Numbers n({{1, position}, {3, rate}});
                              if (n.Refused()) return 1;
                              return Config().ConfigureTaxRate(n[0], taxType, n[1]);
                          });
}

namespace {
// This is the shared body of the enable and disable entry points. All six switch texts are parsed
// as positions 1 to 6, and only if none is refused are they copied into the int array that op
// receives.
template <class Op>
int Financial(const char* name, const char* (&s)[6], Op op) {
    return api::RunFrameC(name, api::Args(s[0], s[1], s[2], s[3], s[4], s[5]), [&] {
        const api::Numbers n({{1, s[0]}, {2, s[1]}, {3, s[2]}, {4, s[3]}, {5, s[4]}, {6, s[5]}});
        if (n.Refused()) return 1;
        int switches[6];
        // n[i] follows the pair order, which here is also the argument order, so switches[0] comes
        // from switch1.
        for (int i = 0; i < 6; ++i) switches[i] = n[static_cast<std::size_t>(i)];
        // A named object is needed because op takes a non-const reference, and such a reference
        // cannot bind to the temporary that Config() returns.
        DkrEcfConfiguration config = Config();
        return op(config, switches);
    });
}
}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_HabilitarFIN(const char* switch1, const char* switch2,
                                                           const char* switch3, const char* switch4,
                                                           const char* switch5,
                                                           const char* switch6) {
    // The texts go in argument order, which Financial relies on for the positions it parses.
    const char* s[6] = {switch1, switch2, switch3, switch4, switch5, switch6};
    return Financial(api::logged::TAVRO_DKR_ECF_Config_HabilitarFIN, s,
                     [](DkrEcfConfiguration& c, const int(&v)[6]) { return c.EnableFinancial(v); });
}

// The export table finds a definition by its first line, which must name the entry point.
// clang-format off
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_DesabilitarFIN(const char* switch1, const char* switch2,
                                                             const char* switch3, const char* switch4,
                                                             const char* switch5, const char* switch6) {
    // clang-format on
    const char* s[6] = {switch1, switch2, switch3, switch4, switch5, switch6};
    // Differs from the enable entry point only in the logged name and in calling DisableFinancial.
    return Financial(
        api::logged::TAVRO_DKR_ECF_Config_DesabilitarFIN, s,
        [](DkrEcfConfiguration& c, const int(&v)[6]) { return c.DisableFinancial(v); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Forma_Pagamento(const char* position,
                                                              const char* description,
                                                              const char* linked) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Forma_Pagamento,
                          api::Args(position, description, linked), [&] {
                              // position and linked are positions 1 and 3, and description passes
                              // as text, so n[1] is linked.
                              const api::Numbers n({{1, position}, {3, linked}});
                              if (n.Refused()) return 1;
                              return Config().ConfigurePaymentMethod(n[0], description, n[1]);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal(const char* position,
                                                                    const char* description,
                                                                    const char* totalizerType) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal,
                          api::Args(position, description, totalizerType), [&] {
                              // Only the position is parsed; description and totalizerType pass as
                              // texts.
                              const api::Numbers n({{1, position}});
                              if (n.Refused()) return 1;
                              return Config().ConfigureNonFiscalTotalizer(n[0], description,
                                                                          totalizerType);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Relatorio_Gerencial(const char* position,
                                                                  const char* description) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Relatorio_Gerencial,
                          api::Args(position, description), [&] {
                              // Only the position is parsed; the description passes as text.
                              const api::Numbers n({{1, position}});
                              if (n.Refused()) return 1;
                              return Config().ConfigureManagerReport(n[0], description);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Chave_Publica_Fisco(const char* keyPart1,
                                                                  const char* keyPart2) {
    // Both key parts pass as texts with no parsing here.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Chave_Publica_Fisco,
                          api::Args(keyPart1, keyPart2),
                          [&] { return Config().ConfigureAuthorityPublicKey(keyPart1, keyPart2); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Endereco_Transmissao_Eletronica(const char* address) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Endereco_Transmissao_Eletronica,
                          api::Args(address),
                          [&] { return Config().ConfigureTransferAddress(address); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Loja(const char* storeNumber) {
    // The store number passes as text, not parsed, unlike the counts parsed elsewhere.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Loja, api::Args(storeNumber),
                          [&] { return Config().ConfigureStore(storeNumber); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Numero_ECF(const char* ecfNumber) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Numero_ECF, api::Args(ecfNumber),
                          [&] { return Config().ConfigureEcfNumber(ecfNumber); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Informacoes_Usuario(const char* userLine1,
                                                                  const char* userLine2,
                                                                  const char* userLine3) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Config_Informacoes_Usuario,
        api::Args(userLine1, userLine2, userLine3),
        [&] { return Config().ConfigureUserInformation(userLine1, userLine2, userLine3); });
}

// clang-format off
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados(const char* countText) {
    // clang-format on
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados,
                          api::Args(countText),
                          [&] { return Config().ConfigureAuthenticationCount(countText); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_CNPJ_IE_IM(
    const char* cnpj, const char* stateRegistration, const char* municipalRegistration,
    const char* field4, const char* field5, const char* numberText, const char* field7) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_CNPJ_IE_IM,
                          api::Args(cnpj, stateRegistration, municipalRegistration, field4, field5,
                                    numberText, field7),
                          [&] {
                              // numberText, the sixth argument, is the only one parsed, so n[0]
                              // takes the sixth place in the call. The other six pass as texts.
                              const api::Numbers n({{6, numberText}});
                              if (n.Refused()) return 1;
                              return Config().ConfigureTaxIds(cnpj, stateRegistration,
                                                              municipalRegistration, field4, field5,
                                                              n[0], field7);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Simbolo_Moeda(const char* symbol) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Simbolo_Moeda, api::Args(symbol),
                          [&] { return Config().ConfigureCurrencySymbol(symbol); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Relogio(const char* dateText, const char* timeText,
                                                      const char* flag) {
    // Date, time and flag all pass as texts to ConfigureClock.
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Relogio,
                          api::Args(dateText, timeText, flag),
                          [&] { return Config().ConfigureClock(dateText, timeText, flag); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape(const char* customerId,
                                                                      const char* customerName,
                                                                      const char* customerAddress) {
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape,
        api::Args(customerId, customerName, customerAddress),
        [&] { return Config().ConfigureConsumerData(customerId, customerName, customerAddress); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Operador(const char* operatorName) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Operador, api::Args(operatorName),
                          [&] { return Config().ConfigureOperator(operatorName); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Codificacao_GT(const char* coding) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Config_Codificacao_GT, api::Args(coding),
                          [&] { return Config().ConfigureGrandTotalCoding(coding); });
}

// ---- data queries and memory images ------------------------------------------------------------

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Dados(const char* dataIndex, const char* selector,
                                                   char* dataOut) {
    // dataIndex is parsed and selector passes as text. The answer is cut to kDataOutSize - 1
    // characters.
    return WithTextOut(api::logged::TAVRO_DKR_ECF_Obter_Dados, api::Args(dataIndex, selector),
                       dataOut, kDataOutSize, [&](std::string* text) {
                           const api::Numbers n({{1, dataIndex}});
                           if (n.Refused()) return 1;
                           return Data().GetData(n[0], selector, text);
                       });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_SB(const char* fileName) {
    // No outputs are declared and the frame is told not to end the call. This is the only entry
    // point here that asks for that.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Obter_Binario_SB, api::Args(fileName),
        [&] { return Data().GetBasicSoftwareBinary(fileName); }, api::NoResults,
        /*withEndCall=*/false);
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_MF(const char* rangeType,
                                                        const char* rangeStart,
                                                        const char* rangeEnd,
                                                        const char* fileName) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Obter_Binario_MF,
                          api::Args(rangeType, rangeStart, rangeEnd, fileName), [&] {
                              // rangeType is parsed; rangeStart and rangeEnd pass as texts for the
                              // operation to read.
                              const api::Numbers n({{1, rangeType}});
                              if (n.Refused()) return 1;
                              return Data().GetFiscalMemoryBinary(n[0], rangeStart, rangeEnd,
                                                                  fileName);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_MFD(const char* rangeType,
                                                         const char* rangeStart,
                                                         const char* rangeEnd,
                                                         const char* fileName) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Obter_Binario_MFD,
                          api::Args(rangeType, rangeStart, rangeEnd, fileName), [&] {
                              const api::Numbers n({{1, rangeType}});
                              if (n.Refused()) return 1;
                              return Data().GetJournalMemoryBinary(n[0], rangeStart, rangeEnd,
                                                                   fileName);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_TDM(const char* rangeType,
                                                         const char* rangeStart,
                                                         const char* rangeEnd,
                                                         const char* fileName) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Obter_Binario_TDM,
                          api::Args(rangeType, rangeStart, rangeEnd, fileName), [&] {
                              const api::Numbers n({{1, rangeType}});
                              if (n.Refused()) return 1;
                              return Data().GetTransferDataBinary(n[0], rangeStart, rangeEnd,
                                                                  fileName);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Versao_Comandos(const char* number, char* replyData1,
                                                             char* replyData2) {
    // Two outputs of different sizes: the first text is cut to 4 characters, the second to
    // kDataOutSize - 1.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Obter_Versao_Comandos, api::Args(number),
        [&] {
            const api::Numbers n({{1, number}});
            if (n.Refused()) return 1;
            std::string first, second;
            // Each string is requested only when its buffer is given, so a caller may ask for
            // either text alone.
            const int r = Data().GetCommandSetVersion(n[0], replyData1 ? &first : nullptr,
                                                      replyData2 ? &second : nullptr);
            // Both texts are copied only on success. On failure neither buffer is touched.
            if (r == 0) {
                CopyOut(replyData1, first, kVersionOutSize);
                CopyOut(replyData2, second, kDataOutSize);
            }
            return r;
        },
        api::Outs(api::Sized(replyData1, static_cast<int>(kVersionOutSize)),
                  api::Sized(replyData2, static_cast<int>(kDataOutSize))));
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal(const char* rangeType,
                                                              const char* rangeStart,
                                                              const char* rangeEnd,
                                                              char* fileName) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal,
                          api::Args(rangeType, rangeStart, rangeEnd, fileName), [&] {
                              const api::Numbers n({{1, rangeType}});
                              if (n.Refused()) return 1;
                              // fileName, a writable char*, is handed on to GetCouponXml as given.
                              return Data().GetCouponXml(n[0], rangeStart, rangeEnd, fileName);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_XML_NFCE(const char* firstFile,
                                                      const char* secondFile) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Obter_XML_NFCE,
                          api::Args(firstFile, secondFile),
                          [&] { return Data().GetNfceXml(firstFile, secondFile); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais(char* tableOut) {
    return WithTextOut(api::logged::TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais, api::NoArgs, tableOut,
                       kNonFiscalTableOutSize, [&](std::string* table) {
                           // Unlike the other text outputs, a missing buffer is a failure here.
                           // GetNonFiscalTable is never called without a string to fill.
                           if (table == nullptr) return queries::kResultFailed;
                           // When copied out, the table is cut to 1080 characters, which is 30
                           // rows of 36.
                           return Data().GetNonFiscalTable(*table);
                       });
}

// ---- technical modes ---------------------------------------------------------------------------

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Entrar_MIL(const char* dateText, const char* timeText,
                                                  const char* flag, const char* text) {
    // All four arguments pass as texts; nothing is parsed before EnterTechnicalMode.
    return api::RunFrameC(
        api::logged::TAVRO_DKR_ECF_Entrar_MIL, api::Args(dateText, timeText, flag, text),
        [&] { return Config().EnterTechnicalMode(dateText, timeText, flag, text); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Sair_MIL() {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Sair_MIL, api::NoArgs,
                          [] { return Config().LeaveTechnicalMode(); });
}

TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Sair_MIT(const char* field1, const char* field2,
                                                const char* field3, const char* field4,
                                                const char* field5, const char* field6) {
    return api::RunFrameC(api::logged::TAVRO_DKR_ECF_Sair_MIT,
                          api::Args(field1, field2, field3, field4, field5, field6), [&] {
                              const char* const texts[6] = {field1, field2, field3,
                                                            field4, field5, field6};
                              // The six texts pass unparsed, in argument order, as one array.
                              return Config().LeaveTechnicalModeWithData(texts);
                          });
}
