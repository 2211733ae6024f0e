#include "queries/statistics_queries.h"

#include <algorithm>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

constexpr size_t kDipSwitchStatistic = 16;
constexpr size_t kValueWidth = 9;

}  // namespace

int StatisticsQueries::ReadStatistics(CommandReply& reply) {
    CommandParams params;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeStatistics, params, reply);
    return NativeOutcome(r, reply, false);
}

int StatisticsQueries::Values(const char* operation, std::string* out,
                              std::initializer_list<size_t> numbers) {
    if (RequireOutputs(session_, {out}) != 0) return kResultFailed;
    std::vector<std::string> fields;
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "12", answer); r != 0) return r;
        fields = core::SplitSkippingEmpty(answer);
        if (fields.size() < std::max(numbers)) return ReplyOutOfShape(session_, operation);
    } else {
        CommandReply reply;
        if (ReadStatistics(reply) != 0) return kResultFailed;
        if (RequireSlots(session_, reply, std::max(numbers), operation) != 0) return kResultFailed;
        fields = reply.slots;
    }
    std::string text;
    for (size_t number : numbers) {
        const long value = DecimalValue(fields[number - 1]);
        if (value < 0 || !AppendMoney(text, std::to_string(value), kValueWidth))
            return ReplyOutOfShape(session_, operation);
    }
    *out = text;
    return 0;
}

int StatisticsQueries::GetDipSwitchState(char* state) {
    if (RequireOutputs(session_, {state}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetDipSwitchState");
    CommandReply reply;
    if (ReadStatistics(reply) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, kDipSwitchStatistic, "GetDipSwitchState") != 0)
        return kResultFailed;
    const std::string& text = Slot(reply, kDipSwitchStatistic - 1);
    *state = text.empty() ? '\0' : text[0];
    return 0;
}

}  // namespace queries
