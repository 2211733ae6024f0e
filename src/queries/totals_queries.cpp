#include "queries/totals_queries.h"

#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace queries {

int TotalsQueries::GetDailyGrossSale(std::string* first, std::string* second, std::string* third) {
    if (RequireOutputs(session_, {first, second, third}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetDailyGrossSale");
    printerlink::CommandParams params;
    params.variant = 1;
    printerlink::CommandReply reply;
    const int r = NativeOutcome(
        RunNativeCommand(session_, printerlink::catalogue::kNativeQueryGroup,
                         printerlink::catalogue::kNativeDailyGrossSale, params, reply),
        reply, true);
    if (r != 0) return r;
    *first = Slot(reply, 0).substr(0, 14);
    *second = Slot(reply, 1).substr(0, 14);
    *third = Slot(reply, 2).substr(0, 13);
    return 0;
}

}  // namespace queries
