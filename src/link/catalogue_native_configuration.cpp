// Native group 7: the printer's configuration.

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

std::optional<std::string_view> ExtPreset(int32_t variant) {
    return variant == 0 ? "0000" : "0001";
}

// A missing block leaves the request empty: no field at all.
TransportStatus SendOrEmpty(PrinterLink& link, const NativeCommandShape& shape,
                            const CommandParams* p) {
    if (p == nullptr) {
        link.BeginRequest();
        if (TransportStatus r = link.Exchange(); r != status::kSuccess) return r;
        return link.GetLastStatus();
    }
    return SendNative(link, shape, p);
}

constexpr NativeCommandShape kLineSpacing{"0750", ExtPreset, 1, NullBlock::kDefault, "", {}};

TransportStatus BuildLineSpacing(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendOrEmpty(link, kLineSpacing, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadNativeStatusWords(link, *reply);
}

constexpr NativeEntry kConfigurationCommands[] = {
    {catalogue::kNativeLineSpacing, BuildLineSpacing},
};

}  // namespace

std::span<const NativeEntry> NativeConfigurationCommands() { return kConfigurationCommands; }

}  // namespace printerlink
