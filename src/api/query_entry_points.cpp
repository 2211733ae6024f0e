// Entry points that read the printer's status, counters, dates, open document and identity.

#include <cstring>

#include "api/frame.h"
#include "core/error_messages.h"
#include "queries/configuration_queries.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/status_queries.h"

using api::Core;

namespace {

// The operations answer in texts of the fixed width their formats give; the caller's buffer is
// sized for that width.
void CopyOut(char* out, const std::string& text) {
    if (out == nullptr) return;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

void EmptyFirst(char* out) {
    if (out != nullptr) out[0] = '\0';
}

// Frame A around a query with one text output, emptied first; op gets the text to fill, null when
// the caller gave no buffer.
template <class Op>
int OneTextQuery(const char* name, char* out, Op op) {
    EmptyFirst(out);
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            std::string text;
            const int r = op(out != nullptr ? &text : nullptr);
            if (r == 0) CopyOut(out, text);
            return r;
        },
        api::Outs(out));
}

// Frame A around a query with two text outputs.
template <class Op>
int TwoTextQuery(const char* name, char* first, char* second, Op op) {
    return api::RunFrameAB(
        name, api::NoArgs, 1,
        [&] {
            std::string a, b;
            const int r = op(first != nullptr ? &a : nullptr, second != nullptr ? &b : nullptr);
            if (r == 0) {
                CopyOut(first, a);
                CopyOut(second, b);
            }
            return r;
        },
        api::Outs(first, second));
}

queries::StatusQueries Status() { return queries::StatusQueries(Core()); }
queries::IdentityQueries Identity() { return queries::IdentityQueries(Core()); }

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Impressora(char* statusOut) {
    return OneTextQuery(api::logged::TAVRO_Obter_Estado_Impressora, statusOut,
                        [](std::string* out) { return Status().GetPrinterStatus(out); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ImpressoraEX(char* printerStatusOut,
                                                         char* fiscalStatusOut, char* returnCodeOut,
                                                         char* messageOut) {
    return api::Guarded([&] {
        EmptyFirst(printerStatusOut);
        EmptyFirst(fiscalStatusOut);
        EmptyFirst(returnCodeOut);
        EmptyFirst(messageOut);
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Obter_Estado_ImpressoraEX);
        int r = c.BeginCall(1);
        if (r == 0) {
            std::string printer, fiscal, code;
            r = Status().GetPrinterStatusBits(printerStatusOut ? &printer : nullptr,
                                              fiscalStatusOut ? &fiscal : nullptr,
                                              returnCodeOut ? &code : nullptr);
            if (r == 0) {
                CopyOut(printerStatusOut, printer);
                CopyOut(fiscalStatusOut, fiscal);
                CopyOut(returnCodeOut, code);
            }
            c.ReleaseCall();
        }
        // The message is looked up whatever happened, for whatever return code stands there.
        if (messageOut != nullptr) {
            core::ErrorTextTable::Lookup(
                returnCodeOut ? std::string_view(returnCodeOut) : std::string_view(), messageOut,
                core::ErrorTextTable::kMaxMessageLength + 1);
        }
        api::LogLine(core::ResultLine(r, api::Style::Standard, printerStatusOut, fiscalStatusOut,
                                      returnCodeOut, messageOut));
        c.EndCall(r);
        return r;
    });
}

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
                            return queries::OwnerQueries(Core()).GetRoundTruncManufacturing(
                                rounding, manufacturing);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ReducaoZ_Automatica(int* enabledOut) {
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Estado_ReducaoZ_Automatica, api::NoArgs, 1,
        [&] { return queries::ConfigurationQueries(Core()).GetAutoReductionZMode(enabledOut); },
        [&](api::CallLogLine& line) {
            line.Items(api::AsFlag(enabledOut != nullptr ? *enabledOut : 0));
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Horario_Verao(int* enabledOut) {
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Estado_Horario_Verao, api::NoArgs, 1,
        [&] { return queries::ConfigurationQueries(Core()).GetDaylightSavingMode(enabledOut); },
        [&](api::CallLogLine& line) {
            line.Items(api::AsFlag(enabledOut != nullptr ? *enabledOut : 0));
        });
}

// The system answers this one with a refusal and nothing in the day file: there is no such file
// to hand out through it.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_MFD(const void*, const void*, const void*,
                                                 const void*) {
    return 1;
}

// Frame G: no log lines.
TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware_Build(char* buildOut, int* keyBlockOut) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        int r = c.BeginCall(1);
        if (r != 0) return r;
        std::string build;
        int answered = 0;
        r = Identity().GetFirmwareBuild(buildOut != nullptr ? &build : nullptr,
                                        keyBlockOut != nullptr ? &answered : nullptr);
        if (r == 0) {
            CopyOut(buildOut, build);
            *keyBlockOut = answered;
        }
        c.ReleaseCall();
        return r;
    });
}
