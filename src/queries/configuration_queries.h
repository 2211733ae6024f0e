#pragma once
// The printer settings the call frame aligns on the first printer call: line spacing and the
// automatic reduction Z.

#include <string>

#include "session/interface_core.h"

namespace queries {

class ConfigurationQueries {
public:
    explicit ConfigurationQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::ConfigureLineSpacing: 0750 with the spacing text; preset 1 is the call
    // frame's setting from FlagTV. 0, or 1 when the command failed or was refused.
    int ConfigureLineSpacing(const char* value, int preset);
    // InterfaceCore::GetAutoReductionZMode: 1 when the printer reduces automatically. A printer of
    // the second command set has no such mode: 0 without an exchange.
    int GetAutoReductionZMode(int* mode);
    // InterfaceCore::ConfigureAutoReductionZ: sets the printer and, once it accepted, the
    // configuration's RZ_Automatica.
    int ConfigureAutoReductionZ(int on);

private:
    session::InterfaceCore& session_;
};

}  // namespace queries
