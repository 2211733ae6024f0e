#include "link/command_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/native_frame.h"

namespace printerlink {
namespace builder {
namespace {

constexpr int32_t kStatusThreshold = 5;      // native replies with more fields carry data
constexpr int32_t kDkrEcfItemThreshold = 9;  // DKR/ECF replies with more fields carry items
constexpr int32_t kFieldTypeByte = 1;
constexpr int32_t kFieldTypeWord = 2;

// The exchange is synchronous: the transport is idle again when it returns, so the outcome can
// be taken at once.
TransportStatus ExchangeBuilt(PrinterLink& link) {
    if (TransportStatus r = link.Exchange(); r != status::kSuccess) return r;
    return link.GetLastStatus();
}

TransportStatus AddText(PrinterLink& link, const std::string& text, uint8_t more) {
    return link.AddField(text.data(), static_cast<uint32_t>(text.size()), kFieldRaw, more);
}

TransportStatus AddHex(PrinterLink& link, std::string_view hex, uint8_t more) {
    return link.AddField(hex.data(), static_cast<uint32_t>(hex.size()), kFieldHexText,
                                 more);
}

TransportStatus ReadWord(PrinterLink& link, int32_t field, uint16_t& out) {
    uint16_t value = 0;
    int32_t length = 0;
    TransportStatus r =
        link.GetReplyField(&value, sizeof value, length, field, kFieldTypeWord);
    if (r == status::kSuccess) out = value;
    return r;
}

TransportStatus ReadByteField(PrinterLink& link, int32_t field, uint8_t& out) {
    uint8_t value = 0;
    int32_t length = 0;
    TransportStatus r =
        link.GetReplyField(&value, sizeof value, length, field, kFieldTypeByte);
    out = value;
    return r;
}

}  // namespace

TransportStatus ExchangeNative(PrinterLink& link, std::string_view code, std::optional<std::string_view> extension,
                               std::span<const std::string> params) {
    link.BeginRequest();
    const bool fieldsFollowCode = extension.has_value() || !params.empty();
    if (TransportStatus r = AddHex(link, code, fieldsFollowCode ? 1 : 0); r != status::kSuccess) return r;
    if (extension) {
        if (TransportStatus r = AddHex(link, *extension, params.empty() ? 0 : 1); r != status::kSuccess)
            return r;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const uint8_t more = i + 1 < params.size() ? 1 : 0;
        if (TransportStatus r = AddText(link, params[i], more); r != status::kSuccess) return r;
    }
    return ExchangeBuilt(link);
}

TransportStatus ExchangeDkrEcf(PrinterLink& link, std::string_view code, std::string_view extension,
                               std::span<const std::string> params) {
    link.BeginRequest();
    if (TransportStatus r = AddHex(link, code, 0); r != status::kSuccess) return r;
    if (TransportStatus r = AddHex(link, extension, 0); r != status::kSuccess) return r;
    for (const std::string& p : params) {
        if (TransportStatus r = AddText(link, p, 1); r != status::kSuccess) return r;
    }
    return ExchangeBuilt(link);
}

TransportStatus ReadNativeStatusWords(PrinterLink& link, CommandReply& reply) {
    TransportStatus r = ReadWord(link, 1, reply.printerStatus);
    TransportStatus r2 = ReadWord(link, 2, reply.fiscalStatus);
    TransportStatus r4 = ReadWord(link, 4, reply.returnCode);
    if (r != status::kSuccess) return r;
    if (r2 != status::kSuccess) return r2;
    return r4;
}

TransportStatus ReadTextField(PrinterLink& link, int32_t field, int32_t width, std::string& out) {
    std::string text;
    TransportStatus r = link.GetReplyFieldText(field, text);
    if (r != status::kSuccess) return r;
    const size_t limit = width > 0 ? static_cast<size_t>(width) - 1 : kReplyDataCapacity - 1;
    if (text.size() > limit) text.resize(limit);
    out = std::move(text);
    return status::kSuccess;
}

TransportStatus ReadSlots(PrinterLink& link, std::span<const SlotLayout> slots, std::vector<std::string>& out) {
    const int32_t count = link.CountReplyFields();
    TransportStatus last = status::kSuccess;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].field > count) break;
        if (out.size() <= i) out.resize(i + 1);
        last = ReadTextField(link, slots[i].field, slots[i].width, out[i]);
    }
    return last;
}

TransportStatus ReadDkrEcfStatus(PrinterLink& link, DkrEcfReply& reply) {
    uint8_t byte = 0;
    TransportStatus last = status::kSuccess;
    // Fields 4..7 first, then the error class of field 3, as the printer's record lists them.
    for (int32_t field = 4; field <= 7; ++field) {
        last = ReadByteField(link, field, byte);
        reply.raw[static_cast<size_t>(field - 3)] = byte;
    }
    last = ReadByteField(link, 3, byte);
    reply.raw[0] = byte;
    ApplyDkrEcfStatusMapping(reply);
    return last;
}

}  // namespace builder

namespace {

using builder::SlotLayout;

// ---- native builders ----------------------------------------------------------------------

// What a native builder does with a null parameter block.
enum class NullBlock {
    kDefault,    // the fixed default extension and one empty field per parameter
    kCodeAlone,  // the command code only
    kRefuse,     // nothing is sent: kNullData
};

using ExtensionRule = std::optional<std::string_view> (*)(int32_t variant);

// The common native command: fixed code, extension by variant, a fixed number of parameters
// and a slot list read from the fields present.
struct NativeCommandShape {
    std::string_view code;
    ExtensionRule extension;
    size_t paramCount;
    NullBlock nullBlock;
    std::string_view nullExtension;
    std::span<const SlotLayout> slots;
};

std::optional<std::string_view> ExtAlways0000(int32_t) { return "0000"; }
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

// Sends the command as its shape and the block say; the exchange's outcome.
TransportStatus SendNative(PrinterLink& link, const NativeCommandShape& shape, const CommandParams* params) {
    if (params == nullptr) {
        switch (shape.nullBlock) {
            case NullBlock::kRefuse:
                return status::kNullData;
            case NullBlock::kCodeAlone:
                return builder::ExchangeNative(link, shape.code, std::nullopt, {});
            case NullBlock::kDefault: {
                const std::vector<std::string> empty(shape.paramCount);
                return builder::ExchangeNative(link, shape.code, shape.nullExtension, empty);
            }
        }
    }
    std::vector<std::string> texts(shape.paramCount);
    for (size_t i = 0; i < shape.paramCount && i < params->text.size(); ++i)
        texts[i] = params->text[i];
    return builder::ExchangeNative(link, shape.code, shape.extension(params->variant), texts);
}

TransportStatus RunNative(PrinterLink& link, const NativeCommandShape& shape, const CommandParams* params,
                          CommandReply* reply) {
    TransportStatus r = SendNative(link, shape, params);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = builder::ReadNativeStatusWords(link, *reply);
    if (link.CountReplyFields() > builder::kStatusThreshold && !shape.slots.empty()) {
        r = builder::ReadSlots(link, shape.slots, reply->slots);
    }
    return r;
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
    r = builder::ReadNativeStatusWords(link, *reply);
    if (link.CountReplyFields() > builder::kStatusThreshold) {
        if (reply->slots.empty()) reply->slots.resize(1);
        r = builder::ReadTextField(link, 23, 4, reply->slots[0]);
    }
    return r;
}

// 090E detail-memory block. Variant 3: status words only. Variant 4: the whole block cleared,
// field 7 into the first slot. Variants 1 and 2: data block (field 6, or 0xFF bytes when the
// field is empty), a text slot of 7 (field 8) and one character (field 7's first).
TransportStatus BuildDetailMemoryBlock(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, kDetailMemoryBlock, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = builder::ReadNativeStatusWords(link, *reply);
    const int32_t variant = p != nullptr ? p->variant : 0;
    const int32_t count = link.CountReplyFields();
    if (variant == 4 && count > builder::kStatusThreshold) {
        *reply = CommandReply{};
        reply->slots.resize(1);
        return builder::ReadTextField(link, 7, 0, reply->slots[0]);
    }
    if ((variant == 1 || variant == 2) && count > builder::kStatusThreshold) {
        if (reply->slots.size() < 3) reply->slots.resize(3);
        r = builder::ReadTextField(link, 6, 0, reply->slots[0]);
        if (r == status::kSuccess && reply->slots[0].empty()) {
            reply->slots[0].assign(kReplyDataCapacity, '\xFF');
        }
        if (count >= 8) r = builder::ReadTextField(link, 8, 7, reply->slots[1]);
        if (count >= 7) {
            std::string character;
            r = builder::ReadTextField(link, 7, 2, character);
            reply->slots[2] = character;
        }
    }
    return r;
}

// ---- DKR/ECF builders ---------------------------------------------------------------------

std::vector<std::string> ParamsOrEmpty(const DkrEcfParams* params, size_t count) {
    std::vector<std::string> texts(count);
    if (params != nullptr) {
        for (size_t i = 0; i < count && i < params->text.size(); ++i) texts[i] = params->text[i];
    }
    return texts;
}

// 1A data query: p[0] the index, p[1] the selector. The items are joined with '|'; the status
// query (index 99, selector 2) answers binary words, written as four hexadecimal digits each.
TransportStatus BuildDataQuery(PrinterLink& link, const DkrEcfParams* params, DkrEcfReply* reply) {
    const std::vector<std::string> texts = ParamsOrEmpty(params, 2);
    TransportStatus r = builder::ExchangeDkrEcf(link, "1A", "00", texts);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = builder::ReadDkrEcfStatus(link, *reply);
    const bool statusQuery = std::atoi(texts[0].c_str()) == 99 && std::atoi(texts[1].c_str()) == 2;
    const int32_t count = link.CountReplyFields();
    if (count <= builder::kDkrEcfItemThreshold) return r;
    std::string joined;
    for (int32_t item = 10; item <= count; ++item) {
        std::string text;
        if (statusQuery) {
            uint16_t word = 0;
            r = builder::ReadWord(link, item, word);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", word);
            text = hex;
        } else {
            r = link.GetReplyFieldText(item, text);
        }
        if (item > 10) joined += '|';
        joined += text;
    }
    if (joined.size() > kReplyDataCapacity - 1) joined.resize(kReplyDataCapacity - 1);
    reply->data = std::move(joined);
    return r;
}

// ---- group tables -------------------------------------------------------------------------

template <typename Builder>
struct Entry {
    int32_t index;
    Builder builder;
};

// A group's commands and what an index it does not list gives (nothing is sent).
template <typename Builder>
struct GroupTable {
    std::span<const Entry<Builder>> entries;
    int32_t unlistedResult;
};

template <typename Builder, typename Params, typename Reply>
int32_t Dispatch(PrinterLink& link, const GroupTable<Builder>& table, int32_t index,
                 const Params* params, Reply* reply) {
    auto it = std::find_if(table.entries.begin(), table.entries.end(),
                           [index](const Entry<Builder>& e) { return e.index == index; });
    if (it == table.entries.end()) return table.unlistedResult;
    return ToResult(it->builder(link, params, reply));
}

using NativeEntry = Entry<NativeBuilder>;
using DkrEcfEntry = Entry<DkrEcfBuilder>;

// The builders of the other native groups and of the other DKR/ECF commands join these tables as
// they are written.
constexpr NativeEntry kQueryCommands[] = {
    {catalogue::kNativePrinterData, BuildPrinterData},
    {catalogue::kNativeStatus, BuildStatus},
    {catalogue::kNativeFirmwareBuild, BuildFirmwareBuild},
    {catalogue::kNativeDetailMemoryBlock, BuildDetailMemoryBlock},
    {catalogue::kNativeKeyBlock, BuildKeyBlock},
};
constexpr DkrEcfEntry kDataCommands[] = {
    {catalogue::kDkrEcfDataQuery, BuildDataQuery},
};

constexpr GroupTable<NativeBuilder> kNativeFiscalCoupon{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeNonFiscal{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeReport{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeQuery{kQueryCommands, 0};
constexpr GroupTable<NativeBuilder> kNativeConfiguration{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeGroup9{{}, 1};
constexpr GroupTable<NativeBuilder> kNativeCheckStation{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeDisplay{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeScanner{{}, 0};
constexpr GroupTable<NativeBuilder> kNativeMechanics{{}, 1};

constexpr GroupTable<DkrEcfBuilder> kDkrEcfFiscalCoupon{{}, 0};
constexpr GroupTable<DkrEcfBuilder> kDkrEcfNonFiscal{{}, 0};
constexpr GroupTable<DkrEcfBuilder> kDkrEcfReport{{}, 0};
constexpr GroupTable<DkrEcfBuilder> kDkrEcfConfiguration{{}, 0};
constexpr GroupTable<DkrEcfBuilder> kDkrEcfPrinterControl{{}, 1};
constexpr GroupTable<DkrEcfBuilder> kDkrEcfData{kDataCommands, 0};

}  // namespace

namespace NativeCommandSet {

int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeFiscalCoupon, i, p, r);
}
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeNonFiscal, i, p, r);
}
int32_t DispatchReportCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeReport, i, p, r);
}
int32_t DispatchQueryCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeQuery, i, p, r);
}
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeConfiguration, i, p, r);
}
int32_t DispatchGroup9Command(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeGroup9, i, p, r);
}
int32_t DispatchCheckStationCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeCheckStation, i, p, r);
}
int32_t DispatchDisplayCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeDisplay, i, p, r);
}
int32_t DispatchScannerCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeScanner, i, p, r);
}
int32_t DispatchMechanicsCommand(PrinterLink& link, int32_t i, const CommandParams* p, CommandReply* r) {
    return Dispatch(link, kNativeMechanics, i, p, r);
}

NativeDispatcher DispatcherOfGroup(int32_t group) {
    switch (group) {
        case 1:
            return DispatchFiscalCouponCommand;
        case 2:
        case 4:
            return DispatchNonFiscalCommand;
        case 3:
            return DispatchReportCommand;
        case 6:
            return DispatchQueryCommand;
        case 7:
            return DispatchConfigurationCommand;
        case 9:
            return DispatchGroup9Command;
        case 10:
            return DispatchCheckStationCommand;
        case 11:
            return DispatchDisplayCommand;
        case 12:
            return DispatchScannerCommand;
        case 13:
            return DispatchMechanicsCommand;
        default:
            return nullptr;
    }
}

}  // namespace NativeCommandSet

namespace DkrEcfCommandSet {

int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfFiscalCoupon, i, p, r);
}
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfNonFiscal, i, p, r);
}
int32_t DispatchReportCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfReport, i, p, r);
}
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfConfiguration, i, p, r);
}
int32_t DispatchPrinterControlCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfPrinterControl, i, p, r);
}
int32_t DispatchDataCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, kDkrEcfData, i, p, r);
}

DkrEcfDispatcher DispatcherOfGroup(int32_t group) {
    switch (group) {
        case 1:
            return DispatchFiscalCouponCommand;
        case 2:
            return DispatchNonFiscalCommand;
        case 3:
            return DispatchReportCommand;
        case 5:
            return DispatchConfigurationCommand;
        case 6:
            return DispatchPrinterControlCommand;
        case 8:
            return DispatchDataCommand;
        default:
            return nullptr;
    }
}

}  // namespace DkrEcfCommandSet
}  // namespace printerlink
