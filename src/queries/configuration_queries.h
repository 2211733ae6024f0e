#pragma once
// The printer's configuration: its tables (tax rates, payment methods, non-fiscal totalisers,
// management reports), owner texts, operator, logo, spacing, paper cut, serial speed, signing key,
// fiscalisation data, clock, daylight saving and automatic reduction Z.
//
// Every command returns 0 when the run and the printer's return code are both 0, else 1, after
// storing the outcome as the last result; a failed argument check stores its parameter-error word
// and returns 1 before any traffic. Texts are cut to the printer's field before the code-page
// conversion, so the printer never receives more than its field. On a DKR/ECF link, where none of
// these commands is built, each stores the not-supported word and returns 1 before any traffic
// (the automatic-Z mode reads as off there).

#include <string>
#include <vector>

#include "session/interface_core.h"

namespace queries {

class ConfigurationQueries {
public:
    explicit ConfigurationQueries(session::InterfaceCore& session) : session_(session) {}

    // ---- tables (configuration_tables.cpp). Each is bracketed by the detail-tape keeper.
    // InterfaceCore::AddVat: 0540, kind 2 for ISS. The tax cache goes stale whatever the outcome.
    int AddVat(const char* rate, int iss);
    // InterfaceCore::AddManagerReport: 0570.
    int AddManagerReport(const char* description);
    // InterfaceCore::AddPaymentMethod: 050C, kind 1 when linked; the payment cache goes stale once
    // the printer took it.
    int AddPaymentMethod(int linked, const char* number, const char* description);
    // InterfaceCore::AddPaymentNextFree: the first blank row of the payment table. A full table
    // stores the printer's own "payment table full" code and fails.
    int AddPaymentNextFree(int linked, const char* description);
    // InterfaceCore::AddNonFiscalTotalizer: 0572; the printer's number of the new totaliser.
    int AddNonFiscalTotalizer(const char* description, int* number);
    // InterfaceCore::DeleteVat, DeleteManagerReport, DeletePayment, DeleteNonFiscalTotalizer.
    int DeleteVat(const char* position);
    int DeleteManagerReport(const char* position);
    int DeletePayment(const char* position);
    int DeleteNonFiscalTotalizer(const char* position);
    // InterfaceCore::ConfigureOperator: 0550; with compare not 0 nothing is sent when the printer's
    // operator is the same already.
    int ConfigureOperator(const char* name, int compare);

    // ---- settings (configuration_queries.cpp)
    // InterfaceCore::ConfigureLineSpacing: 0750 with the spacing text; preset 1 is the call
    // frame's setting from FlagTV.
    int ConfigureLineSpacing(const char* value, int preset);
    // InterfaceCore::SetDocumentSpacing: 0752.
    int SetDocumentSpacing(const char* value);
    // InterfaceCore::ConfigureUserTexts: 0504 with seven texts; the four header lines are cut to
    // 56 characters on a generation-3 printer and to 40 on every other. The fifth is the
    // library's own (the entry point gives ""): t6 and t7 are the caller's fifth and sixth.
    int ConfigureUserTexts(const char* t1, const char* t2, const char* t3, const char* t4,
                           const char* t5, const char* t6, const char* t7);
    // InterfaceCore::ConfigureLogoBitmap: 0520, bitmap of count hexadecimal characters.
    int ConfigureLogoBitmap(const char* bitmap, int count, const char* text);
    // InterfaceCore::EnableLogo and EnableLogoMode: 0591 with the firmware's kind.
    int EnableLogo(int on);
    int EnableLogoMode(int mode);
    // InterfaceCore::SetCurrencySymbol: 0580.
    int SetCurrencySymbol(const char* symbol);
    // InterfaceCore::SetDecimalPlaces: 0508; the decimal places kept for the coupon go stale.
    int SetDecimalPlaces(const char* quantity, const char* price);
    // InterfaceCore::SetRoundTruncManufacturing: 0509, kind 0 when the first text begins with 'T'.
    int SetRoundTruncManufacturing(const char* roundTrunc, const char* manufacturing);
    // InterfaceCore::SetPaperCut: 0754.
    int SetPaperCut(int on);
    // InterfaceCore::SetIssDiscount: 0512.
    int SetIssDiscount(int value);
    // InterfaceCore::SetPrinterBaudRate: 000A; only the five speeds the printer knows.
    int SetPrinterBaudRate(const char* speed);
    // InterfaceCore::SetDsKey and SetDsKeyWithReply: 0521; the reply's five fields on a
    // generation-3 printer whose answer is not empty.
    int SetDsKey(const char* key);
    int SetDsKeyWithReply(const char* key, std::string* o1, std::string* o2, std::string* o3,
                          std::string* o4, std::string* o5);
    // InterfaceCore::EnableDsKey: 0525; the key is required on generations 2 and 3.
    int EnableDsKey(const char* key);
    // InterfaceCore::StartNewJournalMemory: 0412.
    int StartNewJournalMemory();
    // InterfaceCore::ConfirmFiscalization and its form with the reply's six fields: 0505.
    int ConfirmFiscalization();
    int ConfirmFiscalizationWithReply(std::string* o1, std::string* o2, std::string* o3,
                                      std::string* o4, std::string* o5, std::string* o6);
    // InterfaceCore::SetFiscalizationData and its by-generation form: 0503.
    int SetFiscalizationData(const char* t1, const char* t2, const char* t3, const char* t4,
                             const char* t5, const char* t6);
    int SetFiscalizationDataByGeneration(const char* t1, const char* t2, const char* t3,
                                         const char* t4, const char* t5, const char* t6);
    // InterfaceCore::EnableFiscalization: 0506. AddMunicipalRegistration: 050A.
    int EnableFiscalization(const char* text);
    int AddMunicipalRegistration(const char* registration);

    // ---- clock, daylight saving, automatic reduction Z
    // InterfaceCore::SetClock: 0501, kind 1 when flag is not 0. A printer of the second command set
    // has its own clock command: that branch is not here yet.
    int SetClock(const char* date, const char* time, int flag);
    // InterfaceCore::GetDaylightSavingMode: 1 when the printer's daylight saving is on.
    int GetDaylightSavingMode(int* mode);
    // InterfaceCore::ToggleDaylightSaving: 0510, then HorariodeVerao follows what the printer says.
    int ToggleDaylightSaving();
    // InterfaceCore::ArmPostCommandDumpReset: arms the firmware 300..310 work-around.
    int ArmPostCommandDumpReset();
    // InterfaceCore::GetAutoReductionZMode: 1 when the printer reduces automatically. A printer of
    // the second command set has no such mode: 0 without an exchange.
    int GetAutoReductionZMode(int* mode);
    // InterfaceCore::ConfigureAutoReductionZ: sets the printer and, once it accepted, the
    // configuration's RZ_Automatica. Never sent to a printer of the second command set.
    int ConfigureAutoReductionZ(int on);

private:
    // Runs a group-7 command and gives its outcome.
    int RunConfiguration(int index, const printerlink::CommandParams& params,
                         printerlink::CommandReply& reply);
    int RunConfiguration(int index, const printerlink::CommandParams& params);
    // Every text present, the first missing one stored as its parameter-error word; the texts
    // are the caller's arguments from `firstArgument` on, in order.
    bool TextsPresent(std::initializer_list<const char*> texts, int firstArgument = 1);
    // Number texts, counted from argument 1 as TextsPresent counts them, read as every number
    // the caller gives (ReadCallerNumber): true with each one's leading digits as the caller wrote
    // them ("001" stays "001"), or false with the first that is no number stored as the error.
    bool NumberTexts(std::initializer_list<const char*> texts, std::vector<std::string>& digits);
    // 0 on a link of the native set. On a DKR/ECF link, where this operation's commands are not
    // built, the not-supported word is stored and 1 given before anything is sent.
    int NativeLinkOnly(const char* operation);
    // The kept owner-data reply no longer stands for the printer's.
    void ForgetUserData();
    // FirmwareNumber, read once; 0 or the reading's result.
    int EnsureFirmwareNumber();
    // A text cut to width and converted to the printer's code page.
    std::string ForPrinter(const char* text, size_t width);
    // The keeper's bracket around a table command.
    int RunTableCommand(int group, int index, const printerlink::CommandParams& params,
                        printerlink::CommandReply& reply);

    session::InterfaceCore& session_;
};

}  // namespace queries
