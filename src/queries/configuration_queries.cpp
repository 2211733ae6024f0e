#include "queries/configuration_queries.h"

#include "core/config_store.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

int ConfigurationQueries::ConfigureLineSpacing(const char* value, int preset) {
    session::InterfaceCore& s = session_;
    s.validator.Reset();
    if (s.validator.Check(1, value, core::kCheckPresent) != 0) {
        s.SetLastError(s.validator.ErrorCode(), 0, 0, 0, 0);
        return kResultFailed;
    }
    if (!s.connection.UsesNativeProtocol()) return DkrEcfBranchMissing(s, "ConfigureLineSpacing");
    CommandParams params;
    params.variant = preset == 1 ? 1 : 0;
    params.text = {value};
    CommandReply reply;
    return NativeOutcome(
        RunNativeCommand(s, cat::kNativeConfigurationGroup, cat::kNativeLineSpacing, params, reply),
        reply, false);
}

int ConfigurationQueries::GetAutoReductionZMode(int* mode) {
    if (RequireOutputs(session_, {mode}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        *mode = 0;
        return 0;
    }
    CommandParams params;
    CommandReply reply;
    const int r = NativeOutcome(RunNativeCommand(session_, cat::kNativeQueryGroup,
                                                 cat::kNativeAutoReductionZState, params, reply),
                                reply, false);
    if (r != 0) return r;
    *mode = reply.flag;
    return 0;
}

// The segmented detail-tape keeper's consistency check that precedes the command belongs to the
// file jobs; until they exist there is nothing to check.
int ConfigurationQueries::ConfigureAutoReductionZ(int on) {
    session::InterfaceCore& s = session_;
    CommandParams params;
    params.variant = on == 1 ? 1 : 0;
    CommandReply reply;
    const int r = NativeOutcome(
        RunNativeCommand(s, cat::kNativeReportGroup, cat::kNativeAutoReductionZ, params, reply),
        reply, false);
    if (r != 0) return r;
    s.config.RZ_Automatica = static_cast<uint8_t>(params.variant);
    s.configStore.SaveKey(s.config, core::kConfigKeyRZ_Automatica);
    return 0;
}

}  // namespace queries
