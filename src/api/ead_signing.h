#pragma once
// The file signer as the entry points and the session's seams use it: with the key files that the
// loaded configuration names (the DataFiles base by default), its failures told to the day log.

#include <string>

#include "session/interface_core.h"
#include "taxfiles/ead_signer.h"

namespace api {

inline taxfiles::EadSigner EadSignerFor(session::InterfaceCore& core) {
    std::string base;
    core.GetDataFilesBase(base);
    return taxfiles::EadSigner(taxfiles::EadKeyFilesFromConfig(core.config, base),
                               [&core](const std::string& line) { core.Log(line); });
}

}  // namespace api
