/*
 * Installs callbacks on the session that forward its own printer steps to the query classes. Each
 * callback captures the session by reference and builds a fresh query object on every call. The
 * callbacks therefore hold no state apart from the session they are bound to.
 */
#include "queries/wiring.h"

#include "queries/configuration_queries.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/status_queries.h"

namespace queries {

void WireQueries(session::InterfaceCore& session) {
    session.SetPrinterStatusQuery([&session](std::string& statusText) {
        return StatusQueries(session).GetPrinterStatus(&statusText);
    });
    // Arming the post-command work-around after a port opening reads the daylight-saving mode.
    session.connection.SetDaylightSavingQuery([&session](int& mode) {
        return ConfigurationQueries(session).GetDaylightSavingMode(&mode);
    });
    // These hooks take references for their outputs and pass pointers to them into the query
    // methods.
    session::PrinterHooks& hooks = session.hooks;
    hooks.readSerialNumber = [&session](std::string& serial) {
        return IdentityQueries(session).GetSerialNumber(&serial);
    };
    hooks.configureLineSpacing = [&session](const std::string& spacing) {
        return ConfigurationQueries(session).ConfigureLineSpacing(spacing.c_str(), 1);
    };
    hooks.getAutoReductionZMode = [&session](int& mode) {
        return ConfigurationQueries(session).GetAutoReductionZMode(&mode);
    };
    hooks.getCommandLog = [&session](std::string& log, std::string& size) {
        return OwnerQueries(session).GetCommandLog(&log, &size);
    };
    hooks.configureAutoReductionZ = [&session](int on) {
        return ConfigurationQueries(session).ConfigureAutoReductionZ(on);
    };
}

}  // namespace queries
