// Native group 3: the readings and reports.

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

std::optional<std::string_view> ExtOnOff(int32_t variant) {
    switch (variant) {
        case 0:
            return "0000";
        case 1:
            return "0001";
        default:
            return std::nullopt;
    }
}

constexpr NativeCommandShape kAutoReductionZ{"0803", ExtOnOff, 0, NullBlock::kDefault, "0000", {}};

TransportStatus BuildAutoReductionZ(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kAutoReductionZ, p, r);
}

constexpr NativeEntry kReportCommands[] = {
    {catalogue::kNativeAutoReductionZ, BuildAutoReductionZ},
};

}  // namespace

std::span<const NativeEntry> NativeReportCommands() { return kReportCommands; }

}  // namespace printerlink
