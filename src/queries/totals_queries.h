#pragma once
// Money totals of the fiscal day. Outputs as in status_queries.h.

#include <string>

#include "session/interface_core.h"

namespace queries {

class TotalsQueries {
public:
    explicit TotalsQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetDailyGrossSale: the three fields of 090C, at most 14, 14 and 13
    // characters. 28 passes.
    int GetDailyGrossSale(std::string* first, std::string* second, std::string* third);

private:
    session::InterfaceCore& session_;
};

}  // namespace queries
