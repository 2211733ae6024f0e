#pragma once
// What the printer keeps about its owner and its settings: user data, ECF and store numbers,
// decimal places, rounding or truncation. Outputs as in status_queries.h.

#include <string>
#include <vector>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace queries {

class OwnerQueries {
public:
    explicit OwnerQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetUserData: "%18.18s" CNPJ, "%15.15s" IE, "%15.15s" IM. 28 passes.
    int GetUserData(std::string* userData);
    // InterfaceCore::GetUserNumber: "%1.1s" of the user number.
    int GetUserNumber(std::string* number);
    // InterfaceCore::GetUserCliche: the four cliché lines "%-40.40s" (160 characters).
    int GetUserCliche(std::string* cliche);
    // InterfaceCore::GetUserClicheWide: the four lines "%-56.56s" (224 characters).
    int GetUserClicheWide(std::string* cliche);
    // InterfaceCore::GetEcfStoreNumber: "%3.3s" ECF number and "%4.4s" store number. 28 passes.
    int GetEcfStoreNumber(std::string* numbers);
    // InterfaceCore::GetDecimalPlaces: "%03d%03d" of the quantity and price decimals, which the
    // cache keeps for GetDecimalPlacesCached. 28 passes.
    int GetDecimalPlaces(std::string* decimals);
    // InterfaceCore::GetCurrencySymbol: "%4.4s".
    int GetCurrencySymbol(std::string* symbol);
    // InterfaceCore::GetIssDiscount: "%1.1s" of the setting.
    int GetIssDiscount(std::string* setting);
    // InterfaceCore::GetCharsPerLine: "%03d".
    int GetCharsPerLine(std::string* chars);
    // InterfaceCore::GetOperator: at most 20 characters, in the host's code page.
    int GetOperator(std::string* name);
    // InterfaceCore::GetCommandLog: the log (at most 270 characters) and how many characters it
    // has, three digits; the second output is written when given.
    int GetCommandLog(std::string* log, std::string* length);
    // InterfaceCore::GetPaperCutStatus: 1 when the paper cut is on, else 0.
    int GetPaperCutStatus(int* enabled);
    // InterfaceCore::GetOperatingTimes: the time spent issuing fiscal documents, then the
    // operating time, as the printer writes them.
    int GetOperatingTimes(std::string* times);
    // InterfaceCore::GetDsKey: the printer's key block, signed for the caller. A refused query
    // or a failed signing is a failure.
    int GetDsKey(std::string* keyText);
    // InterfaceCore::GetRoundTruncManufacturing: two one-character texts; a printer that does not
    // know the command answers "N", "N".
    int GetRoundTruncManufacturing(std::string* rounding, std::string* manufacturing);
    // InterfaceCore::GetRoundTruncManufacturingCached: the same, asked of the printer once.
    int GetRoundTruncManufacturingCached(std::string* rounding, std::string* manufacturing);
    // The user's registration date (DDMMYYYY, as the printer keeps it) and user number: slots 11
    // and 12 of the user-data reply, through the reply cache; on the second command set fields 11
    // and 12 of the owner's answer, which lists the user data in the same order.
    int GetUserRegistration(std::string* date, std::string* number);

private:
    // The user-data reply, through the reply cache.
    int ReadUserData(printerlink::CommandReply& reply);
    // The user data in the reply's order, at least up to the user number: the reply's slots, or
    // on the second command set the fields of the owner's answer (99, "15"); 1 on failure.
    int UserFields(const char* operation, std::vector<std::string>& fields);
    // The four cliché lines, each cut and padded to width.
    int ClicheLines(const char* operation, std::string* cliche, size_t width);
    // The data query that answers the same on the second command set.
    struct DkrEcfSource {
        int index;
        const char* selector;
    };
    // A query of one text field: slot 1 of the native command's reply, or the data query's whole
    // answer; 1 on failure.
    int OneField(const char* operation, const std::string* output, int32_t index,
                 const DkrEcfSource& dkrEcf, std::string& field);

    session::InterfaceCore& session_;
};

}  // namespace queries
