// Entry points that read the printer's status, counters, dates, open document and identity.

#include <cstring>

#include "api/frame.h"
#include "api/text_output.h"
#include "core/error_messages.h"
#include "operations/fiscal_memory_readings.h"
#include "queries/configuration_queries.h"
#include "queries/identity_queries.h"
#include "queries/journal_queries.h"
#include "queries/owner_queries.h"
#include "queries/statistics_queries.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"

using api::CopyOut;
using api::Core;

namespace {

// Writes a terminator at byte zero so the caller's buffer reads as empty text even when the call
// fails before anything is copied. A null pointer is left alone, and no byte past the first is
// touched.
void EmptyFirst(char* out) {
    if (out != nullptr) out[0] = '\0';
}

// Frame A around a query with one text output; op gets the text to fill, null when the caller gave
// no buffer.
template <class Op>
int OneTextQueryKept(const char* name, char* out, Op op) {
    // The lambda's return value is the operation result that RunFrameAB gets back. The caller's
    // buffer also goes to the frame through api::Outs, beside the logged name, api::NoArgs and 1.
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            std::string text;
            // The query fills a local string, not the caller's buffer. When the caller gave no
            // buffer, op gets null, so the query is not asked to produce text that has nowhere to
            // go.
            const int r = op(out != nullptr ? &text : nullptr);
            // Only a zero result reaches the caller's buffer. On failure the buffer keeps what it
            // held before: the caller's earlier text in this Kept form, or the empty text that
            // OneTextQuery wrote.
            if (r == 0) CopyOut(out, text);
            return r;
        },
        api::Outs(out));
}

// The same with the output emptied first.
template <class Op>
int OneTextQuery(const char* name, char* out, Op op) {
    // Emptying happens before the frame runs. A call that fails at any point, including before
    // BeginCall succeeds, therefore leaves empty text rather than the caller's old content.
    EmptyFirst(out);
    return OneTextQueryKept(name, out, op);
}

// Frame A around a query with two text outputs.
template <class Op>
int TwoTextQuery(const char* name, char* first, char* second, Op op) {
    // Works like OneTextQueryKept, with two buffers and neither of them emptied beforehand.
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            std::string a, b;
            // Each output gets its own local string or null independently, so a caller may pass a
            // buffer for only one of the two.
            const int r = op(first != nullptr ? &a : nullptr, second != nullptr ? &b : nullptr);
            // Both buffers are written together and only on success. If op fills one string and
            // then fails, neither buffer changes.
            if (r == 0) {
                CopyOut(first, a);
                CopyOut(second, b);
            }
            return r;
        },
        api::Outs(first, second));
}

// Each helper builds a new query object around Core() on every use. No query object outlives the
// entry point that made it; anything shared between calls lives in what Core() returns.
queries::StatusQueries Status() { return queries::StatusQueries(Core()); }
queries::IdentityQueries Identity() { return queries::IdentityQueries(Core()); }
queries::OwnerQueries Owner() { return queries::OwnerQueries(Core()); }
queries::TotalsQueries Totals() { return queries::TotalsQueries(Core()); }
queries::TableQueries Tables() { return queries::TableQueries(Core()); }
queries::StatisticsQueries Statistics() { return queries::StatisticsQueries(Core()); }
queries::JournalQueries Journal() { return queries::JournalQueries(Core()); }

// The text pointer an operation fills, null when the caller gave no buffer.
std::string* Into(const char* out, std::string& text) { return out != nullptr ? &text : nullptr; }

// Frame A around the journal totals of a reduction.
int JournalTotalsQuery(const char* name, char taxKind, const char* reductionCounter,
                       char* totalsOut) {
    // Unlike the argument-less queries, the tax kind and reduction counter reach the frame through
    // api::Args.
    return api::RunFrameAB(
        name, api::Args(taxKind, reductionCounter), 1,
        [&] {
            std::string text;
            // taxKind and reductionCounter are handed to the journal query unchanged. Into gives
            // it null when the caller passed no totals buffer.
            const int r =
                Journal().GetJournalTotals(taxKind, reductionCounter, Into(totalsOut, text));
            // The totals reach the caller only on success; on failure totalsOut is left as the
            // caller had it.
            if (r == 0) CopyOut(totalsOut, text);
            return r;
        },
        api::Outs(totalsOut));
}

// Frame A around the last reduction's data, plain (0) or wide (1).
int LastReductionQuery(const char* name, char* dataOut, int wide) {
    // wide is forwarded as GetLastReductionZData's second parameter. For example,
    // TAVRO_Obter_Dados_Ultima_RZ passes 0 and TAVRO_Obter_Dados_Ultima_RZEX passes 1; nothing
    // else differs but the logged name.
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            std::string text;
            const int r = Journal().GetLastReductionZData(Into(dataOut, text), wide);
            if (r == 0) CopyOut(dataOut, text);
            return r;
        },
        api::Outs(dataOut));
}

}  // namespace

// Uses the emptying form, so a failed status read hands back empty text.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Impressora(char* statusOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Estado_Impressora, statusOut,
                        [](std::string* out) { return Status().GetPrinterStatus(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ImpressoraEX(char* printerStatusOut,
                                                         char* fiscalStatusOut, char* returnCodeOut,
                                                         char* messageOut) {
    // This entry point spells out its own steps instead of using a frame helper. The message
    // output must be filled even when BeginCall or the status query fails, and it must be shown in
    // the log line on every path.
    return api::Guarded([&] {
        // All four outputs start empty. After a failure the buffers read as empty text, and the
        // message lookup below sees an empty return code whenever the query did not write one.
        EmptyFirst(printerStatusOut);
        EmptyFirst(fiscalStatusOut);
        EmptyFirst(returnCodeOut);
        EmptyFirst(messageOut);
        // c serves BeginCall, ReleaseCall and EndCall. ReleaseCall runs only when BeginCall
        // returned 0, while EndCall runs on every path.
        session::InterfaceCore& c = Core();
        // The name is logged before BeginCall, so it is recorded even when the call cannot begin.
        api::LogName(api::logged::TAVRO_Obter_Estado_ImpressoraEX);
        int r = c.BeginCall(1);
        if (r == 0) {
            std::string printer, fiscal, code;
            // The three bit texts come from one query. A null caller buffer becomes a null
            // pointer, so that part is not requested.
            r = Status().GetPrinterStatusBits(printerStatusOut ? &printer : nullptr,
                                              fiscalStatusOut ? &fiscal : nullptr,
                                              returnCodeOut ? &code : nullptr);
            // The three texts are copied only on success; on failure the buffers keep the empty
            // text written above.
            if (r == 0) {
                CopyOut(printerStatusOut, printer);
                CopyOut(fiscalStatusOut, fiscal);
                CopyOut(returnCodeOut, code);
            }
            c.ReleaseCall();
        }
        // The message is looked up whatever happened, for whatever return code stands there.
        if (messageOut != nullptr) {
            // The return code is read back from the caller's own buffer, not from r. It holds the
            // copied code after a success, or empty text otherwise. The size passed is
            // kMaxMessageLength + 1, one byte more than the longest message, for the terminator.
            core::ErrorTextTable::Lookup(
                returnCodeOut ? std::string_view(returnCodeOut) : std::string_view(), messageOut,
                core::ErrorTextTable::kMaxMessageLength + 1);
        }
        // The log line carries r, which is the BeginCall failure or the status query result. The
        // message lookup does not alter it.
        api::CallLogLine line = core::ResultLine(r);
        // The three bit outputs are marked as written only when r is 0.
        for (const char* out : {printerStatusOut, fiscalStatusOut, returnCodeOut})
            api::ShowOutput(line, out, r == 0);
        // The message is always marked as written and is cut to kMaxMessageLength characters for
        // the log line.
        api::ShowOutput(
            line, api::Cut(messageOut, static_cast<int>(core::ErrorTextTable::kMaxMessageLength)),
            true);
        api::LogLine(line);
        // EndCall gets the same r that is returned. The lambda has a single exit, so EndCall runs
        // whether or not BeginCall succeeded.
        c.EndCall(r);
        return r;
    });
}

// Emptying form: a failed counters read leaves countersOut empty.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Contadores(char* countersOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Contadores, countersOut,
                        [](std::string* out) { return Status().GetCounters(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Hora_Relogio(char* dateTimeOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Hora_Relogio, dateTimeOut,
                        [](std::string* out) { return Status().GetRealTimeClock(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Informacao_Ultimo_Documento(char* documentInfoOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Informacao_Ultimo_Documento, documentInfoOut,
                        [](std::string* out) { return Status().GetLastDocumentInfo(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Jornada(char* dayDataOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Dados_Jornada, dayDataOut,
                        [](std::string* out) { return Status().GetJournalData(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Data_Hora_Jornada(char* dateTimeOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Data_Hora_Jornada, dateTimeOut,
                        [](std::string* out) { return Status().GetJournalDateTime(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Cupom(char* couponStateOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Estado_Cupom, couponStateOut,
                        [](std::string* out) { return Status().GetTicketStatus(out); });
}

// Written out instead of through OneTextQuery because the item number must reach the frame through
// api::Args. The buffer is still emptied before the frame, as in OneTextQuery.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Informacao_Item(const char* itemNumber, char* itemInfoOut) {
    EmptyFirst(itemInfoOut);
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Informacao_Item, api::Args(itemNumber), 1,
        [&] {
            std::string text;
            const int r =
                Status().GetItemInformation(itemNumber, itemInfoOut != nullptr ? &text : nullptr);
            if (r == 0) CopyOut(itemInfoOut, text);
            return r;
        },
        api::Outs(itemInfoOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_Ultimo_Item(char* itemNumberOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Numero_Ultimo_Item, itemNumberOut,
                        [](std::string* out) { return Status().GetLastItemNumber(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Impressora(char* printerDataOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Dados_Impressora, printerDataOut,
                        [](std::string* out) { return Identity().GetPrinterData(out); });
}

// The national code and the file name come from one identity query. Both are copied only when it
// succeeds, and neither buffer is emptied first.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Codigo_Nacional_ECF(char* codeOut, char* fileNameOut) {
    return TwoTextQuery(api::logged::TAVRO_Obter_Codigo_Nacional_ECF, codeOut, fileNameOut,
                        [](std::string* code, std::string* fileName) {
                            return Identity().GetEcfNationalCode(code, fileName);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Arredonda_Trunca_Fabricacao(char* roundingOut,
                                                                 char* manufacturingOut) {
    return TwoTextQuery(api::logged::TAVRO_Obter_Arredonda_Trunca_Fabricacao, roundingOut,
                        manufacturingOut, [](std::string* rounding, std::string* manufacturing) {
                            // Builds the owner query directly; this is the same object that
                            // Owner() returns.
                            return queries::OwnerQueries(Core()).GetRoundTruncManufacturing(
                                rounding, manufacturing);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ReducaoZ_Automatica(int* enabledOut) {
    // The int output goes straight to the configuration query with no local copy, and the frame
    // sees it through api::FlagAt. Whatever the query writes into *enabledOut stays there even
    // when r is nonzero.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Estado_ReducaoZ_Automatica, api::NoArgs, 1,
        [&] { return queries::ConfigurationQueries(Core()).GetAutoReductionZMode(enabledOut); },
        api::Outs(api::FlagAt(enabledOut)));
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Horario_Verao(int* enabledOut) {
    // Same shape as the automatic-reduction flag: the query writes the caller's int directly.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Estado_Horario_Verao, api::NoArgs, 1,
        [&] { return queries::ConfigurationQueries(Core()).GetDaylightSavingMode(enabledOut); },
        api::Outs(api::FlagAt(enabledOut)));
}

// ---- totals, tables, owner data and statistics

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Usuario(char* userDataOut) {
    // Emptying form: a failed read leaves empty text.
    return OneTextQuery(api::logged::TAVRO_Obter_Dados_Usuario, userDataOut,
                        [](std::string* out) { return Owner().GetUserData(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_Usuario(char* userNumberOut) {
    // Non-emptying form: if the user-number read fails, userNumberOut keeps the caller's earlier
    // text instead of becoming empty.
    return OneTextQueryKept(api::logged::TAVRO_Obter_Numero_Usuario, userNumberOut,
                            [](std::string* out) { return Owner().GetUserNumber(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Aliquotas(char* taxTableOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Tabela_Aliquotas, taxTableOut,
                        [](std::string* out) { return Tables().GetVatTable(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Valores_Cupom(char* valuesOut) {
    // Non-emptying, like the user number: a failed ticket-values read leaves the caller's text as
    // it was.
    return OneTextQueryKept(api::logged::TAVRO_Obter_Valores_Cupom, valuesOut,
                            [](std::string* out) { return Totals().GetTicketValues(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Liquida_ICMS(char* amountOut) {
    // Emptying form. The net sale text reaches amountOut only when the query returns 0.
    return OneTextQuery(api::logged::TAVRO_Obter_Venda_Liquida_ICMS, amountOut,
                        [](std::string* out) { return Totals().GetIcmsNetSale(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Liquida_ISSQN(char* amountOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Venda_Liquida_ISSQN, amountOut,
                        [](std::string* out) { return Totals().GetIssqnNetSale(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_ICMS(char* amountOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_ICMS, amountOut,
                        [](std::string* out) { return Totals().GetIcmsTotal(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_ISSQN(char* amountOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_ISSQN, amountOut,
                        [](std::string* out) { return Totals().GetIssqnTotal(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Pagamentos(char* paymentTableOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Tabela_Pagamentos, paymentTableOut,
                        [](std::string* out) { return Tables().GetPaymentTable(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_NaoFiscais(char* totalizerTableOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Tabela_NaoFiscais, totalizerTableOut,
                        [](std::string* out) { return Tables().GetNonFiscalTotalizerTable(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Relatorios_Gerenciais(char* reportTableOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Tabela_Relatorios_Gerenciais, reportTableOut,
                        [](std::string* out) { return Tables().GetManagerReportTable(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Cancelado(char* amountsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Cancelado, amountsOut,
                        [](std::string* out) { return Totals().GetVoidTotals(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Aliquotas(char* amountsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Aliquotas, amountsOut,
                        [](std::string* out) { return Totals().GetVatTotals(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Bruto(char* amountOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Bruto, amountOut,
                        [](std::string* out) { return Totals().GetGrossAmount(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Descontos(char* amountsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Descontos, amountsOut,
                        [](std::string* out) { return Totals().GetDiscountTotals(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Acrescimos(char* amountsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Acrescimos, amountsOut,
                        [](std::string* out) { return Totals().GetIncreaseTotals(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Cliche_Usuario(char* clicheOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Cliche_Usuario, clicheOut,
                        [](std::string* out) { return Owner().GetUserCliche(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Cliche_UsuarioEX(char* clicheOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Cliche_UsuarioEX, clicheOut,
                        [](std::string* out) { return Owner().GetUserClicheWide(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_ECF_Loja(char* numbersOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Numero_ECF_Loja, numbersOut,
                        [](std::string* out) { return Owner().GetEcfStoreNumber(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Simbolo_Moeda(char* symbolOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Simbolo_Moeda, symbolOut,
                        [](std::string* out) { return Owner().GetCurrencySymbol(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Desconto_Iss(char* settingOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Desconto_Iss, settingOut,
                        [](std::string* out) { return Owner().GetIssDiscount(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Casas_Decimais(char* decimalsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Casas_Decimais, decimalsOut,
                        [](std::string* out) { return Owner().GetDecimalPlaces(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_GT(char* grandTotalOut) {
    // Emptying form. The grand total text is copied only on a zero result.
    return OneTextQuery(api::logged::TAVRO_Obter_GT, grandTotalOut,
                        [](std::string* out) { return Totals().GetGrandTotal(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas(char* countOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Linhas_Impressas, countOut,
                        [](std::string* out) { return Statistics().GetLinesPrinted(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_RG(char* countOut) {
    // The manager-report line count follows the same emptying form as the other line counters.
    return OneTextQuery(
        api::logged::TAVRO_Obter_Linhas_Impressas_RG, countOut,
        [](std::string* out) { return Statistics().GetManagerReportLinesPrinted(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_CCD(char* countOut) {
    return OneTextQuery(
        api::logged::TAVRO_Obter_Linhas_Impressas_CCD, countOut,
        [](std::string* out) { return Statistics().GetCardVoucherLinesPrinted(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_Vendas(char* countOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Linhas_Impressas_Vendas, countOut,
                        [](std::string* out) { return Statistics().GetSaleMessagesPrinted(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_Pagamentos(char* countOut) {
    return OneTextQuery(
        api::logged::TAVRO_Obter_Linhas_Impressas_Pagamentos, countOut,
        [](std::string* out) { return Statistics().GetPaymentMessagesPrinted(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Itens_Vendidos(char* countOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Itens_Vendidos, countOut,
                        [](std::string* out) { return Statistics().GetTotalItemsSold(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Memoria_Fiscal(char* statsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Estado_Memoria_Fiscal, statsOut,
                        [](std::string* out) { return Statistics().GetFiscalMemoryStats(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_MFD(char* statsOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Estado_MFD, statsOut,
                        [](std::string* out) { return Statistics().GetJournalMemoryStats(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Leituras_X_Impressas(char* countOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Total_Leituras_X_Impressas, countOut,
                        [](std::string* out) { return Statistics().GetReportXCount(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Caracteres_Linha(char* countOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Caracteres_Linha, countOut,
                        [](std::string* out) { return Owner().GetCharsPerLine(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Operador(char* operatorOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Operador, operatorOut,
                        [](std::string* out) { return Owner().GetOperator(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Troco(char* amountOut) {
    // Non-emptying form: a failed change-total read keeps the caller's text.
    return OneTextQueryKept(api::logged::TAVRO_Obter_Total_Troco, amountOut,
                            [](std::string* out) { return Totals().GetTotalChange(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Codigo_GT(char* codeOut) {
    // Non-emptying form, like the change total.
    return OneTextQueryKept(api::logged::TAVRO_Obter_Codigo_GT, codeOut,
                            [](std::string* out) { return Totals().GetGrandTotalCode(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Aliquotas_Cupom(char* taxTableOut, char* icmsTotalOut,
                                                            char* issqnTotalOut) {
    // Three outputs from one table query, each independently null when the caller gave no buffer.
    // None of them is emptied first.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Tabela_Aliquotas_Cupom, api::NoArgs, 1,
        [&] {
            std::string table, icms, issqn;
            const int r = Tables().GetTicketVatTable(
                Into(taxTableOut, table), Into(icmsTotalOut, icms), Into(issqnTotalOut, issqn));
            // All three buffers are written together and only on success.
            if (r == 0) {
                CopyOut(taxTableOut, table);
                CopyOut(icmsTotalOut, icms);
                CopyOut(issqnTotalOut, issqn);
            }
            return r;
        },
        api::Outs(taxTableOut, icmsTotalOut, issqnTotalOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Jornada(char taxKind, char* reductionCounter,
                                                   char* totalsOut) {
    // The plain form passes the caller's tax kind and counter to the shared journal-totals helper.
    return JournalTotalsQuery(api::logged::TAVRO_Obter_Total_Jornada, taxKind, reductionCounter,
                              totalsOut);
}

// The same as the plain form: the kind the caller gives is the kind asked for.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_JornadaEX(char taxKind, char* reductionCounter,
                                                     char* totalsOut) {
    // The tax kind goes through unchanged, so this form differs from the plain one only in the
    // name it logs.
    return JournalTotalsQuery(api::logged::TAVRO_Obter_Total_JornadaEX, taxKind, reductionCounter,
                              totalsOut);
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Ultima_RZ(char* reductionDataOut) {
    // Plain reduction data: wide is 0.
    return LastReductionQuery(api::logged::TAVRO_Obter_Dados_Ultima_RZ, reductionDataOut, 0);
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Ultima_RZEX(char* reductionDataOut) {
    // Wide reduction data: wide is 1.
    return LastReductionQuery(api::logged::TAVRO_Obter_Dados_Ultima_RZEX, reductionDataOut, 1);
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Corte_Papel(int* enabledOut) {
    // The paper-cut flag is written by the owner query directly into the caller's int, as with the
    // other flag queries.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Estado_Corte_Papel, api::NoArgs, 1,
        [&] { return Owner().GetPaperCutStatus(enabledOut); }, api::Outs(api::FlagAt(enabledOut)));
}

// Frame E: the printer is asked on the connection as it stands.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Microchaves(char* stateOut) {
    // stateOut goes straight to the query. It is not emptied first, and no output list reaches the
    // frame, so nothing is marked as written for it.
    return api::RunFrameE(api::logged::TAVRO_Obter_Estado_Microchaves, api::NoArgs,
                          [&] { return Statistics().GetDipSwitchState(stateOut); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Log_Comandos(char* logOut, char* lengthOut) {
    // Both buffers are emptied before frame E runs, so a failure leaves empty text in each.
    EmptyFirst(logOut);
    EmptyFirst(lengthOut);
    return api::RunFrameE(
        api::logged::TAVRO_Obter_Log_Comandos, api::NoArgs,
        [&] {
            std::string log, length;
            // The log and its length come from one owner query; either may be skipped by passing a
            // null buffer.
            const int r = Owner().GetCommandLog(Into(logOut, log), Into(lengthOut, length));
            // The log and its length are copied together only on success, so the two buffers never
            // disagree about which call filled them.
            if (r == 0) {
                CopyOut(logOut, log);
                CopyOut(lengthOut, length);
            }
            return r;
        },
        api::Outs(logOut, lengthOut));
}

// Frame G: no log lines.
TAVRO_API int TAVRO_CALL TAVRO_Get_DS_Key(char* keyOut) {
    // No LogName, LogLine or EndCall here. When BeginCall fails, its code is returned at once, and
    // ReleaseCall is not reached.
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(1);
        if (r != 0) return r;
        std::string text;
        // The key text is copied only on a zero result; otherwise keyOut is left untouched, since
        // it is never emptied.
        r = Owner().GetDsKey(Into(keyOut, text));
        if (r == 0) CopyOut(keyOut, text);
        c.ReleaseCall();
        return r;
    });
}

// Frame X: a firmware that cannot be read ends the call without its result line.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Bruta(char* grossSaleOut, char* secondTotalOut) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Obter_Venda_Bruta);
        // These flags tell ShowOutput which buffers hold output from this call. Both stay false
        // when BeginCall fails.
        bool wroteFirst = false, wroteSecond = false;
        int r = c.BeginCall(1);
        if (r == 0) {
            // When firmwareNumber is -1, ReadFirmwareNumber is tried before the gross-sale query.
            // The && skips that read whenever the number is anything else.
            if (c.connection.state.firmwareNumber == -1 && Identity().ReadFirmwareNumber() != 0) {
                c.ReleaseCall();
                // This early exit releases the call but skips the result line, LogLine and
                // EndCall, unlike the path below.
                return 1;
            }
            std::string first, second;
            // GetGrossSale can fill first even when it then returns nonzero; that is why the flag
            // below does not depend on r alone.
            r = Totals().GetGrossSale(Into(grossSaleOut, first), Into(secondTotalOut, second));
            // What the first step wrote stands even when the second fails.
            wroteFirst = !first.empty() || r == 0;
            // For example, if the first step yields text and the second fails, first is non-empty.
            // grossSaleOut then gets that text while r stays nonzero. If first is empty and r is
            // nonzero, the buffer is left as the caller had it.
            if (wroteFirst) CopyOut(grossSaleOut, first);
            // Below firmware 244 a reading without the last reduction reports nothing: the
            // second output is then written empty, never left as the caller had it.
            wroteSecond = r == 0;
            if (wroteSecond) CopyOut(secondTotalOut, second);
            c.ReleaseCall();
        }
        // r here is either BeginCall's failure or GetGrossSale's result.
        api::CallLogLine line = core::ResultLine(r);
        api::ShowOutput(line, grossSaleOut, wroteFirst);
        api::ShowOutput(line, secondTotalOut, wroteSecond);
        api::LogLine(line);
        // EndCall runs on this path even when BeginCall failed; only the firmware-read exit above
        // skips it.
        c.EndCall(r);
        return r;
    });
}

// The system answers this one with a refusal and nothing in the day file: there is no such file
// to hand out through it.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_MFD(const void*, const void*, const void*,
                                                 const void*) {
    // The four parameters are unnamed and never read. The call returns 1 without touching the
    // interface core or logging anything.
    return 1;
}

// Frame G: no log lines.
TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware_Build(char* buildOut, int* keyBlockOut) {
    // Frame G again: no log lines and no EndCall. A failed BeginCall returns its code directly.
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(1);
        if (r != 0) return r;
        std::string build;
        // answered starts at 0 and is handed to the caller only after a successful query.
        int answered = 0;
        // Null caller pointers become null query pointers, so either part can be skipped.
        r = Identity().GetFirmwareBuild(buildOut != nullptr ? &build : nullptr,
                                        keyBlockOut != nullptr ? &answered : nullptr);
        if (r == 0) {
            // The build text and the key-block value are written together, only when r is 0.
            CopyOut(buildOut, build);
            *keyBlockOut = answered;
        }
        c.ReleaseCall();
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_SWBasico(char* versionOut, char* dateOut) {
    return TwoTextQuery(api::logged::TAVRO_Obter_Versao_SWBasico, versionOut, dateOut,
                        [](std::string* version, std::string* date) {
                            // GetBasicSoftwareVersion is always given a time string here. This
                            // two-output form keeps the time in a local that is dropped, so only
                            // the version and date reach the caller.
                            std::string time;
                            return operations::FiscalMemoryReadings(Core()).GetBasicSoftwareVersion(
                                version, date, &time);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_SWBasicoEX(char* versionOut, char* dateOut,
                                                       char* timeOut) {
    // The EX form returns the time as well. Each of the three outputs is independently null when
    // the caller gave no buffer, and none is emptied first.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Versao_SWBasicoEX, api::NoArgs, 1,
        [&] {
            std::string version, date, time;
            const int r = operations::FiscalMemoryReadings(Core()).GetBasicSoftwareVersion(
                Into(versionOut, version), Into(dateOut, date), Into(timeOut, time));
            // All three texts are copied together, only on success.
            if (r == 0) {
                CopyOut(versionOut, version);
                CopyOut(dateOut, date);
                CopyOut(timeOut, time);
            }
            return r;
        },
        api::Outs(versionOut, dateOut, timeOut));
}
