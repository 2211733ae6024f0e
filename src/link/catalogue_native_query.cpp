// Native group 6: the information queries.

#include <string>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

std::optional<std::string_view> ExtPrinterData(int32_t variant) {
    return variant == 1 ? "0000" : "0001";
}
std::optional<std::string_view> ExtDetailMemoryBlock(int32_t variant) {
    switch (variant) {
        case 1:
            return "0000";
        case 2:
            return "0001";
        case 3:
            return "0002";
        case 4:
            return "0003";
        default:
            return std::nullopt;
    }
}

constexpr SlotLayout kPrinterDataSlotList[] = {{6, 24},  {7, 24}, {8, 24}, {9, 24}, {10, 24},
                                               {11, 16}, {12, 8}, {13, 8}, {14, 0}};
constexpr SlotLayout kKeyBlockSlotList[] = {{7, 0}};

constexpr NativeCommandShape kPrinterData{"0402", ExtPrinterData,      0, NullBlock::kDefault,
                                          "0000", kPrinterDataSlotList};
constexpr NativeCommandShape kStatus{"0001", ExtAlways0000, 0, NullBlock::kDefault, "0000", {}};
constexpr NativeCommandShape kFirmwareBuild{"090B", ExtAlways0000, 0, NullBlock::kDefault, "0000",
                                            {}};
constexpr NativeCommandShape kKeyBlock{"0522", ExtAlways0000,    0, NullBlock::kDefault,
                                       "0000", kKeyBlockSlotList};
constexpr NativeCommandShape kDetailMemoryBlock{
    "090E", ExtDetailMemoryBlock, 1, NullBlock::kCodeAlone, "", {}};

TransportStatus BuildPrinterData(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kPrinterData, p, r);
}
TransportStatus BuildStatus(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kStatus, p, r);
}
TransportStatus BuildKeyBlock(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kKeyBlock, p, r);
}

// 090B firmware build: only field 23, its first three characters.
TransportStatus BuildFirmwareBuild(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, kFirmwareBuild, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    if (link.CountReplyFields() > kStatusThreshold) {
        if (reply->slots.empty()) reply->slots.resize(1);
        r = ReadTextField(link, 23, 4, reply->slots[0]);
    }
    return r;
}

// 090E detail-memory block. Variant 3: status words only. Variant 4: the whole block cleared,
// field 7 into the first slot. Variants 1 and 2: data block (field 6, or 0xFF bytes when the
// field is empty), a text slot of 7 (field 8) and one character (field 7's first).
TransportStatus BuildDetailMemoryBlock(PrinterLink& link, const CommandParams* p,
                                       CommandReply* reply) {
    TransportStatus r = SendNative(link, kDetailMemoryBlock, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    const int32_t variant = p != nullptr ? p->variant : 0;
    const int32_t count = link.CountReplyFields();
    if (variant == 4 && count > kStatusThreshold) {
        *reply = CommandReply{};
        reply->slots.resize(1);
        return ReadTextField(link, 7, 0, reply->slots[0]);
    }
    if ((variant == 1 || variant == 2) && count > kStatusThreshold) {
        if (reply->slots.size() < 3) reply->slots.resize(3);
        r = ReadTextField(link, 6, 0, reply->slots[0]);
        if (r == status::kSuccess && reply->slots[0].empty()) {
            reply->slots[0].assign(kReplyDataCapacity, '\xFF');
        }
        if (count >= 8) r = ReadTextField(link, 8, 7, reply->slots[1]);
        if (count >= 7) {
            std::string character;
            r = ReadTextField(link, 7, 2, character);
            reply->slots[2] = character;
        }
    }
    return r;
}

constexpr NativeEntry kQueryCommands[] = {
    {catalogue::kNativePrinterData, BuildPrinterData},
    {catalogue::kNativeStatus, BuildStatus},
    {catalogue::kNativeFirmwareBuild, BuildFirmwareBuild},
    {catalogue::kNativeDetailMemoryBlock, BuildDetailMemoryBlock},
    {catalogue::kNativeKeyBlock, BuildKeyBlock},
};

}  // namespace

std::span<const NativeEntry> NativeQueryCommands() { return kQueryCommands; }

}  // namespace printerlink
