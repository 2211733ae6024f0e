#pragma once
// What the printer keeps about its owner and its settings: user data, ECF and store numbers,
// decimal places, rounding or truncation. Outputs as in status_queries.h.

#include <string>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace queries {

class OwnerQueries {
public:
    explicit OwnerQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetUserData: "%18.18s" CNPJ, "%15.15s" IE, "%15.15s" IM. 28 passes.
    int GetUserData(std::string* userData);
    // InterfaceCore::GetEcfStoreNumber: "%3.3s" ECF number and "%4.4s" store number. 28 passes.
    int GetEcfStoreNumber(std::string* numbers);
    // InterfaceCore::GetDecimalPlaces: "%03d%03d" of the quantity and price decimals, which the
    // cache keeps for GetDecimalPlacesCached. 28 passes.
    int GetDecimalPlaces(std::string* decimals);
    // InterfaceCore::GetRoundTruncManufacturing: two one-character texts; a printer that does not
    // know the command answers "N", "N".
    int GetRoundTruncManufacturing(std::string* rounding, std::string* manufacturing);
    // InterfaceCore::GetRoundTruncManufacturingCached: the same, asked of the printer once.
    int GetRoundTruncManufacturingCached(std::string* rounding, std::string* manufacturing);

private:
    // The user-data reply, through the reply cache.
    int ReadUserData(printerlink::CommandReply& reply);

    session::InterfaceCore& session_;
};

}  // namespace queries
