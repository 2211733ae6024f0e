// Entry points that configure the printer: tables, owner texts, operator, logo, spacing, paper
// cut, serial speed, signing key, fiscalisation data, clock, daylight saving and automatic Z.

#include <cstring>
#include <string>

#include "api/frame.h"
#include "api/text_output.h"
#include "queries/configuration_queries.h"
#include "queries/identity_queries.h"

using api::CopyOut;
using api::Core;

namespace {

// Each call builds a new ConfigurationQueries on the process-wide session core. Entry points share
// only that core, never a queries object.
queries::ConfigurationQueries Configuration() { return queries::ConfigurationQueries(Core()); }

// The signing key never reaches the day file: its argument line shows the mask instead.
constexpr const char* kMaskedKey = core::kMaskedSecret;

// The text outputs an operation fills, copied to the caller's buffers once it succeeded.
struct TextOutputs {
    // One slot per reply field. Six covers TAVRO_Confirm_FiscalizeEX, and TAVRO_Set_DS_KeyEX fills
    // only the first five. The slots live on the lambda's stack, so a reply only reaches the
    // caller through the copy that follows a successful operation.
    std::string text[6];
    // A slot is handed to the operation only when the caller supplied the matching buffer. With
    // outs[2] == nullptr, For(nullptr, 2) yields nullptr, so the operation gets no place to put
    // the third field and text[2] stays empty.
    std::string* For(char* out, int i) { return out != nullptr ? &text[i] : nullptr; }
};

// The delete entry points: the result line only when the call began, and no duration line.
template <class Op>
int DeleteFrame(const char* name, const char* position, Op op) {
    // Name and position are logged before BeginCall(1), so a refused call still leaves its name
    // and argument line. ReleaseCall pairs only with a successful BeginCall. No EndCall is made on
    // either path here, unlike the hand-written Guarded frames further down.
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(name);
        api::LogArgs(api::Args(position));
        int r = c.BeginCall(1);
        // A failed BeginCall returns its code at once, skipping the operation, ReleaseCall and the
        // result line.
        if (r != 0) return r;
        r = op();
        c.ReleaseCall();
        // The result line is written after the call is released, so it holds the operation's own
        // code.
        api::LogLine(core::ResultLine(r));
        return r;
    });
}

}  // namespace

// The rate text and isService are logged as given. Many other flags in this file go through AsFlag
// first.
TAVRO_API int TAVRO_CALL TAVRO_Config_Aliquota(const char* rate, int isService) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Aliquota, api::Args(rate, isService), 1,
                           [&] { return Configuration().AddVat(rate, isService); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Relatorio_Gerencial(const char* description) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Relatorio_Gerencial, api::Args(description), 1,
                           [&] { return Configuration().AddManagerReport(description); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Forma_Pagamento(int linked, const char* paymentNumber,
                                                      const char* description) {
    // linked is logged through AsFlag but passed unchanged to AddPaymentMethod, so the operation
    // sees the caller's exact integer.
    return api::RunFrameAB(
        api::logged::TAVRO_Config_Forma_Pagamento,
        api::Args(api::AsFlag(linked), paymentNumber, description), 1,
        [&] { return Configuration().AddPaymentMethod(linked, paymentNumber, description); });
}

// Differs from TAVRO_Config_Forma_Pagamento only by having no paymentNumber. The position is left
// to AddPaymentNextFree.
TAVRO_API int TAVRO_CALL TAVRO_Config_Forma_PagamentoEX(int linked, const char* description) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Forma_PagamentoEX,
                           api::Args(api::AsFlag(linked), description), 1,
                           [&] { return Configuration().AddPaymentNextFree(linked, description); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Totalizador_NaoFiscal(const char* description,
                                                            int* numberOut) {
    // numberOut is written by AddNonFiscalTotalizer and also handed to the frame through
    // Outs(NumberAt(numberOut)), which RunFrameAB receives after the operation.
    return api::RunFrameAB(
        api::logged::TAVRO_Config_Totalizador_NaoFiscal, api::Args(description), 1,
        [&] { return Configuration().AddNonFiscalTotalizer(description, numberOut); },
        api::Outs(api::NumberAt(numberOut)));
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Corte_Papel(int enable) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Corte_Papel, api::Args(api::AsFlag(enable)), 1,
                           [&] { return Configuration().SetPaperCut(enable); });
}

// The work-around depends on daylight saving: it is armed again once the change went through.
TAVRO_API int TAVRO_CALL TAVRO_Config_Horario_Verao() {
    // Hand-written frame. It takes no arguments, so only the name is logged before BeginCall.
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Config_Horario_Verao);
        int r = c.BeginCall(1);
        if (r == 0) {
            queries::ConfigurationQueries configuration(c);
            r = configuration.ToggleDaylightSaving();
            // The arming runs only when the toggle returned 0. Its own return value is dropped, so
            // r stays the toggle's result.
            if (r == 0) configuration.ArmPostCommandDumpReset();
            // ReleaseCall sits inside the branch because it pairs with the successful BeginCall.
            c.ReleaseCall();
        }
        api::LogLine(core::ResultLine(r));
        // EndCall runs on every path, with the BeginCall failure code when the call never began.
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Espaco_Entre_Documentos(const char* lineCount) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Espaco_Entre_Documentos, api::Args(lineCount),
                           1, [&] { return Configuration().SetDocumentSpacing(lineCount); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Espaco_Entre_Linhas(const char* spacing) {
    // ConfigureLineSpacing gets a fixed 0 as its second argument, and the caller has no way to set
    // it.
    return api::RunFrameAB(api::logged::TAVRO_Config_Espaco_Entre_Linhas, api::Args(spacing), 1,
                           [&] { return Configuration().ConfigureLineSpacing(spacing, 0); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Logotipo(const char* bitmap, int hexCharCount,
                                               const char* text) {
    // Only the logged copy of the bitmap passes through Cut with 64. ConfigureLogoBitmap receives
    // the full bitmap and the caller's hexCharCount.
    return api::RunFrameAB(
        api::logged::TAVRO_Config_Logotipo, api::Args(api::Cut(bitmap, 64), hexCharCount, text), 1,
        [&] { return Configuration().ConfigureLogoBitmap(bitmap, hexCharCount, text); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Logotipo(int enable) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Habilita_Logotipo,
                           api::Args(api::AsFlag(enable)), 1,
                           [&] { return Configuration().EnableLogo(enable); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_LogotipoEX(int mode) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Habilita_LogotipoEX, api::Args(mode), 1,
                           [&] { return Configuration().EnableLogoMode(mode); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_ReducaoZ_Automatica(int enable) {
    return api::RunFrameAB(api::logged::TAVRO_Config_ReducaoZ_Automatica,
                           api::Args(api::AsFlag(enable)), 1,
                           [&] { return Configuration().ConfigureAutoReductionZ(enable); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Operador(const char* operatorName) {
    // The compare argument is fixed at 0, the same value TAVRO_Config_OperadorEX uses on firmware
    // below 244.
    return api::RunFrameAB(api::logged::TAVRO_Config_Operador, api::Args(operatorName), 1,
                           [&] { return Configuration().ConfigureOperator(operatorName, 0); });
}

// Older firmware has no way to compare: the flag counts from firmware 244.
TAVRO_API int TAVRO_CALL TAVRO_Config_OperadorEX(const char* operatorName, int onlyWhenChanged) {
    return api::Guarded([&] {
        // The threshold is compared against the session's cached firmwareNumber below.
        constexpr int kCompareFirmware = 244;
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Config_OperadorEX);
        api::LogArgs(api::Args(operatorName, onlyWhenChanged));
        int r = c.BeginCall(1);
        if (r == 0) {
            // A cached firmwareNumber of -1 makes the entry point read the number first. When that
            // read returns 1, the call is released and 1 is returned at once, with no result line
            // and no EndCall.
            if (c.connection.state.firmwareNumber == -1 &&
                queries::IdentityQueries(c).ReadFirmwareNumber() == 1) {
                c.ReleaseCall();
                return 1;
            }
            // Worked example: firmware 243 with onlyWhenChanged 1 gives compare 0, and firmware
            // 244 with onlyWhenChanged 1 passes the 1 through. On older firmware the caller's
            // request is quietly dropped rather than refused.
            const int compare =
                c.connection.state.firmwareNumber < kCompareFirmware ? 0 : onlyWhenChanged;
            // Configuration() builds its queries on Core(), the same core held as c, so the
            // firmware read above and this operation share one session.
            r = Configuration().ConfigureOperator(operatorName, compare);
            c.ReleaseCall();
        }
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Serial_Impressora(const char* speed) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Serial_Impressora, api::Args(speed), 1,
                           [&] { return Configuration().SetPrinterBaudRate(speed); });
}

TAVRO_API int TAVRO_CALL TAVRO_Ajustar_Relogio(const char* dateText, const char* timeText,
                                               int daylightSaving) {
    // Frame E takes no number argument, unlike RunFrameAB and RunFrameF. daylightSaving is logged
    // as a flag but passed raw to SetClock.
    return api::RunFrameE(api::logged::TAVRO_Ajustar_Relogio,
                          api::Args(dateText, timeText, api::AsFlag(daylightSaving)), [&] {
                              return Configuration().SetClock(dateText, timeText, daylightSaving);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_Set_DS_Key(const char* key) {
    // The argument line carries kMaskedKey in place of key, while SetDsKey receives the real key.
    return api::RunFrameE(api::logged::TAVRO_Set_DS_Key, api::Args(kMaskedKey),
                          [&] { return Configuration().SetDsKey(key); });
}

TAVRO_API int TAVRO_CALL TAVRO_Set_DS_KeyEX(const char* key, char* replyField1Out,
                                            char* replyField2Out, char* replyField3Out,
                                            char* replyField4Out, char* replyField5Out) {
    return api::RunFrameE(
        api::logged::TAVRO_Set_DS_KeyEX, api::Args(kMaskedKey),
        [&] {
            // The array lets the copy loop pair caller buffer i with slot i by index.
            char* outs[] = {replyField1Out, replyField2Out, replyField3Out, replyField4Out,
                            replyField5Out};
            TextOutputs t;
            // Each slot pointer is null exactly when its caller buffer is null, so the operation
            // can tell which reply fields are wanted.
            const int r = Configuration().SetDsKeyWithReply(key, t.For(outs[0], 0),
                                                            t.For(outs[1], 1), t.For(outs[2], 2),
                                                            t.For(outs[3], 3), t.For(outs[4], 4));
            // Replies are copied only after a success. On failure the lambda copies nothing into
            // the caller's buffers.
            if (r == 0) {
                for (int i = 0; i < 5; ++i) CopyOut(outs[i], t.text[i]);
            }
            return r;
        },
        api::Outs(replyField1Out, replyField2Out, replyField3Out, replyField4Out, replyField5Out));
}

TAVRO_API int TAVRO_CALL TAVRO_Enable_DS_Key(const char* key) {
    // As with TAVRO_Set_DS_Key, only the mask is logged and the real key goes to the operation.
    return api::RunFrameE(api::logged::TAVRO_Enable_DS_Key, api::Args(kMaskedKey),
                          [&] { return Configuration().EnableDsKey(key); });
}

TAVRO_API int TAVRO_CALL TAVRO_Set_Currency_Symbol(const char* symbol) {
    // Frame F with 1, the same numeric argument most RunFrameAB calls here pass.
    return api::RunFrameF(api::logged::TAVRO_Set_Currency_Symbol, api::Args(symbol), 1,
                          [&] { return Configuration().SetCurrencySymbol(symbol); });
}

TAVRO_API int TAVRO_CALL TAVRO_Set_New_MFD() {
    // NoArgs, so only the name and result reach the log.
    return api::RunFrameE(api::logged::TAVRO_Set_New_MFD, api::NoArgs,
                          [&] { return Configuration().StartNewJournalMemory(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Confirm_Fiscalize() {
    return api::RunFrameE(api::logged::TAVRO_Confirm_Fiscalize, api::NoArgs,
                          [&] { return Configuration().ConfirmFiscalization(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Confirm_FiscalizeEX(char* replyField1Out, char* replyField2Out,
                                                   char* replyField3Out, char* replyField4Out,
                                                   char* replyField5Out, char* replyField6Out) {
    return api::RunFrameE(
        api::logged::TAVRO_Confirm_FiscalizeEX, api::NoArgs,
        [&] {
            char* outs[] = {replyField1Out, replyField2Out, replyField3Out,
                            replyField4Out, replyField5Out, replyField6Out};
            TextOutputs t;
            // Same slot pattern as TAVRO_Set_DS_KeyEX, with all six slots of TextOutputs in use.
            const int r = Configuration().ConfirmFiscalizationWithReply(
                t.For(outs[0], 0), t.For(outs[1], 1), t.For(outs[2], 2), t.For(outs[3], 3),
                t.For(outs[4], 4), t.For(outs[5], 5));
            // All six buffers are copied only when the confirmation returned 0.
            if (r == 0) {
                for (int i = 0; i < 6; ++i) CopyOut(outs[i], t.text[i]);
            }
            return r;
        },
        api::Outs(replyField1Out, replyField2Out, replyField3Out, replyField4Out, replyField5Out,
                  replyField6Out));
}

TAVRO_API int TAVRO_CALL TAVRO_Fiscalize(const char* field1, const char* field2, const char* field3,
                                         const char* field4, const char* field5,
                                         const char* field6) {
    // All six fields are logged as given and passed in order. TAVRO_FiscalizeEX differs only in
    // calling SetFiscalizationDataByGeneration.
    return api::RunFrameF(api::logged::TAVRO_Fiscalize,
                          api::Args(field1, field2, field3, field4, field5, field6), 1, [&] {
                              return Configuration().SetFiscalizationData(field1, field2, field3,
                                                                          field4, field5, field6);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_FiscalizeEX(const char* field1, const char* field2,
                                           const char* field3, const char* field4,
                                           const char* field5, const char* field6) {
    return api::RunFrameF(api::logged::TAVRO_FiscalizeEX,
                          api::Args(field1, field2, field3, field4, field5, field6), 1, [&] {
                              return Configuration().SetFiscalizationDataByGeneration(
                                  field1, field2, field3, field4, field5, field6);
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_Enable_Fiscalize(const char* text) {
    return api::RunFrameF(api::logged::TAVRO_Enable_Fiscalize, api::Args(text), 1,
                          [&] { return Configuration().EnableFiscalization(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_IM(const char* municipalRegistration) {
    return api::RunFrameF(api::logged::TAVRO_Config_IM, api::Args(municipalRegistration), 1, [&] {
        return Configuration().AddMunicipalRegistration(municipalRegistration);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Decimal_Places(const char* quantityDecimals,
                                                     const char* priceDecimals) {
    return api::RunFrameF(
        api::logged::TAVRO_Config_Decimal_Places, api::Args(quantityDecimals, priceDecimals), 1,
        [&] { return Configuration().SetDecimalPlaces(quantityDecimals, priceDecimals); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Round_Trunc_Manufact(const char* roundingMode,
                                                           const char* manufacturing) {
    return api::RunFrameF(
        api::logged::TAVRO_Config_Round_Trunc_Manufact, api::Args(roundingMode, manufacturing), 1,
        [&] { return Configuration().SetRoundTruncManufacturing(roundingMode, manufacturing); });
}

TAVRO_API int TAVRO_CALL TAVRO_Configurar_Usuario(const char* clicheLine1, const char* clicheLine2,
                                                  const char* clicheLine3, const char* clicheLine4,
                                                  const char* extraText1, const char* extraText2) {
    return api::RunFrameF(
        api::logged::TAVRO_Configurar_Usuario,
        api::Args(clicheLine1, clicheLine2, clicheLine3, clicheLine4, extraText1, extraText2), 1,
        [&] {
            // An empty string is inserted after the fourth cliche line. The caller's six texts
            // thus fill seven positions, with the fifth always blank and the two extra texts in
            // the sixth and seventh.
            return Configuration().ConfigureUserTexts(clicheLine1, clicheLine2, clicheLine3,
                                                      clicheLine4, "", extraText1, extraText2);
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Delete_Vat(const char* position) {
    // VAT and manager-report deletes use the local DeleteFrame. Payment and non-fiscal deletes
    // below use RunFrameF instead.
    return DeleteFrame(api::logged::TAVRO_Delete_Vat, position,
                       [&] { return Configuration().DeleteVat(position); });
}

TAVRO_API int TAVRO_CALL TAVRO_Delete_Manager_Report(const char* position) {
    return DeleteFrame(api::logged::TAVRO_Delete_Manager_Report, position,
                       [&] { return Configuration().DeleteManagerReport(position); });
}

TAVRO_API int TAVRO_CALL TAVRO_Delete_Payment(const char* position) {
    // Frame F here, unlike the DeleteFrame used for VAT and manager reports.
    return api::RunFrameF(api::logged::TAVRO_Delete_Payment, api::Args(position), 1,
                          [&] { return Configuration().DeletePayment(position); });
}

TAVRO_API int TAVRO_CALL TAVRO_Delete_Non_Fiscal(const char* position) {
    return api::RunFrameF(api::logged::TAVRO_Delete_Non_Fiscal, api::Args(position), 1,
                          [&] { return Configuration().DeleteNonFiscalTotalizer(position); });
}

TAVRO_API int TAVRO_CALL TAVRO_Configurar_Desconto_ISS(int allow) {
    // allow is logged as a flag but passed raw to SetIssDiscount.
    return api::RunFrameF(api::logged::TAVRO_Configurar_Desconto_ISS, api::Args(api::AsFlag(allow)),
                          1, [&] { return Configuration().SetIssDiscount(allow); });
}
