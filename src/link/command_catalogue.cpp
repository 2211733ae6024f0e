/*
 * Turns a group and index into a printer exchange and reads the reply. DispatcherOfGroup picks a
 * group's dispatcher. Dispatch finds the builder listed for the index and turns its status into a
 * result with ToResult. Builders send with SendNative or ExchangeNative: BeginRequest, the code
 * and optional extension as hex fields, the parameters as text fields, then a synchronous
 * Exchange. Only after that may ReadNativeStatusWords, ReadTextField and ReadSlots take reply
 * fields, since they read the reply of the last exchange.
 */
#include "link/command_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/catalogue_builders.h"
#include "link/native_frame.h"

namespace printerlink {
namespace builder {
namespace {

// The exchange is synchronous: the transport is idle again when it returns, so the outcome can
// be taken at once.
TransportStatus ExchangeBuilt(PrinterLink& link) {
    // A transport failure is returned as is; otherwise the result is the link's last status, so a
    // delivered exchange can still report the printer's error.
    if (TransportStatus r = link.Exchange(); r != status::kSuccess) return r;
    return link.GetLastStatus();
}

// The text's length is passed explicitly, so the field carries exactly text.size() bytes.
TransportStatus AddText(PrinterLink& link, const std::string& text, uint8_t more,
                        int32_t kind = kFieldRaw) {
    return link.AddField(text.data(), static_cast<uint32_t>(text.size()), kind, more);
}

TransportStatus AddHex(PrinterLink& link, std::string_view hex, uint8_t more) {
    return link.AddField(hex.data(), static_cast<uint32_t>(hex.size()), kFieldHexText, more);
}

}  // namespace

// On failure out keeps its previous value; only a successful read overwrites it.
TransportStatus ReadWord(PrinterLink& link, int32_t field, uint16_t& out) {
    uint16_t value = 0;
    int32_t length = 0;
    TransportStatus r = link.GetReplyField(&value, sizeof value, length, field, kFieldTypeWord);
    if (r == status::kSuccess) out = value;
    return r;
}

// Unlike ReadWord, out is assigned even when the read fails, taking whatever value holds after the
// call (it starts at 0).
TransportStatus ReadByteField(PrinterLink& link, int32_t field, uint8_t& out) {
    uint8_t value = 0;
    int32_t length = 0;
    TransportStatus r = link.GetReplyField(&value, sizeof value, length, field, kFieldTypeByte);
    out = value;
    return r;
}

TransportStatus ExchangeNative(PrinterLink& link, std::string_view code,
                               std::optional<std::string_view> extension,
                               std::span<const std::string> params) {
    return ExchangeNativeAs(link, code, extension, params, kFieldRaw);
}

TransportStatus ExchangeNativeAs(PrinterLink& link, std::string_view code,
                                 std::optional<std::string_view> extension,
                                 std::span<const std::string> params, int32_t paramKind,
                                 bool secret) {
    link.BeginRequest();
    if (secret) link.MarkRequestSecret();
    // Each field's more flag says whether another field follows, so only the last field gets 0.
    // For "0910" with extension "0001" and four parameters the flags are 1, 1, 1, 1, 1, 0; the
    // code alone goes with 0.
    const bool fieldsFollowCode = extension.has_value() || !params.empty();
    if (TransportStatus r = AddHex(link, code, fieldsFollowCode ? 1 : 0); r != status::kSuccess)
        return r;
    // A nullopt extension sends no field at all, which is how the extension functions below omit
    // it.
    if (extension) {
        if (TransportStatus r = AddHex(link, *extension, params.empty() ? 0 : 1);
            r != status::kSuccess)
            return r;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const uint8_t more = i + 1 < params.size() ? 1 : 0;
        if (TransportStatus r = AddText(link, params[i], more, paramKind); r != status::kSuccess)
            return r;
    }
    return ExchangeBuilt(link);
}

// Unlike ExchangeNativeAs, the code and the extension both go with a more flag of 0, and every
// parameter, the last included, with 1. The extension is always sent and parameters go as raw
// fields.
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

// All three words are read even when an earlier read fails. The first failure in the order 1, 2, 4
// is returned. Field 3 is not read here.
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
    // width counts a terminator: width 512 keeps at most 511 characters. A width of 0 or less
    // falls back to kReplyDataCapacity - 1.
    const size_t limit = width > 0 ? static_cast<size_t>(width) - 1 : kReplyDataCapacity - 1;
    if (text.size() > limit) text.resize(limit);
    out = std::move(text);
    return status::kSuccess;
}

// Slots are read in order and the loop stops at the first slot whose field lies past the reply's
// field count, so later slots stay untouched. out only grows. Only the last read's status is
// returned, so an earlier failure can be masked. With layout {{6, 5}} and a reply of 5 fields
// nothing is read and success is returned.
TransportStatus ReadSlots(PrinterLink& link, std::span<const SlotLayout> slots,
                          std::vector<std::string>& out) {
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
    // The mapping runs whether or not the reads succeeded, and the returned status is that of the
    // field 3 read alone.
    ApplyDkrEcfStatusMapping(reply);
    return last;
}

std::optional<std::string_view> ExtAlways0000(int32_t) { return "0000"; }

std::optional<std::string_view> ExtOneIfVariant1(int32_t variant) {
    return variant == 1 ? "0001" : "0000";
}
std::optional<std::string_view> ExtOneIfVariant2(int32_t variant) {
    return variant == 2 ? "0001" : "0000";
}

// Variants 1 to 8 map to "0000" to "0007", so variant 3 gives "0002". Any other variant yields
// nullopt and the command goes without an extension field.
std::optional<std::string_view> ExtAdjustment(int32_t variant) {
    static constexpr std::string_view kWords[] = {"0000", "0001", "0002", "0003",
                                                  "0004", "0005", "0006", "0007"};
    if (variant < 1 || variant > 8) return std::nullopt;
    return kWords[variant - 1];
}

std::optional<std::string_view> ExtCancellation(int32_t variant) {
    // Variants 1 to 5 give "0000" to "0004", but variant 6 gives "0008".
    static constexpr std::string_view kWords[] = {"0000", "0001", "0002", "0003", "0004", "0008"};
    if (variant < 1 || variant > 6) return std::nullopt;
    return kWords[variant - 1];
}

std::optional<std::string_view> ExtAdjustmentByNumber(int32_t variant) {
    // Variant 3 gives "0010" and variant 4 gives "0011"; outside 1 to 4 no extension is sent.
    static constexpr std::string_view kWords[] = {"0000", "0001", "0010", "0011"};
    if (variant < 1 || variant > 4) return std::nullopt;
    return kWords[variant - 1];
}

TransportStatus SendNative(PrinterLink& link, const NativeCommandShape& shape,
                           const CommandParams* params) {
    // Without parameters the shape's nullBlock decides. kRefuse returns kNullData and sends
    // nothing. kCodeAlone sends the code with no further field. kDefault sends nullExtension
    // followed by paramCount empty texts.
    if (params == nullptr) {
        switch (shape.nullBlock) {
            case NullBlock::kRefuse:
                return status::kNullData;
            case NullBlock::kCodeAlone:
                return ExchangeNative(link, shape.code, std::nullopt, {});
            case NullBlock::kDefault: {
                const std::vector<std::string> empty(shape.paramCount);
                return ExchangeNative(link, shape.code, shape.nullExtension, empty);
            }
        }
    }
    // Exactly paramCount texts are always sent: with paramCount 2, three given texts lose the
    // third, and one given text leaves the second empty.
    std::vector<std::string> texts(shape.paramCount);
    for (size_t i = 0; i < shape.paramCount && i < params->text.size(); ++i)
        texts[i] = params->text[i];
    return ExchangeNative(link, shape.code, shape.extension(params->variant), texts);
}

TransportStatus RunNative(PrinterLink& link, const NativeCommandShape& shape,
                          const CommandParams* params, CommandReply* reply) {
    // Status words are read only when the send succeeded and a reply was given.
    TransportStatus r = SendNative(link, shape, params);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    // Slots are read only when the reply has more fields than kStatusThreshold and the shape lists
    // slots. Their status then replaces the status-word result.
    if (link.CountReplyFields() > kStatusThreshold && !shape.slots.empty()) {
        r = ReadSlots(link, shape.slots, reply->slots);
    }
    return r;
}

// Always returns count strings, filled from params up to count; a null params gives all empty
// strings.
std::vector<std::string> ParamsOrEmpty(const DkrEcfParams* params, size_t count) {
    std::vector<std::string> texts(count);
    if (params != nullptr) {
        for (size_t i = 0; i < count && i < params->text.size(); ++i) texts[i] = params->text[i];
    }
    return texts;
}

}  // namespace builder

namespace {

// ---- group tables -------------------------------------------------------------------------

// A group's commands and what an index it does not list gives (nothing is sent).
template <typename Builder>
struct GroupTable {
    // Looked up by index; the first entry with a matching index wins.
    std::span<const CatalogueEntry<Builder>> entries;
    // Returned unchanged when the index is not listed, without calling any builder or touching the
    // link.
    int32_t unlistedResult;
};

template <typename Builder, typename Params, typename Reply>
int32_t Dispatch(PrinterLink& link, const GroupTable<Builder>& table, int32_t index,
                 const Params* params, Reply* reply) {
    // Linear search over the group's entries; the tables are small and unsorted.
    auto it = std::find_if(table.entries.begin(), table.entries.end(),
                           [index](const CatalogueEntry<Builder>& e) { return e.index == index; });
    if (it == table.entries.end()) return table.unlistedResult;
    return ToResult(it->builder(link, params, reply));
}

}  // namespace

namespace NativeCommandSet {

int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                                    CommandReply* r) {
    // The table is built on each call from the group's span, with 0 for an unlisted index.
    return Dispatch(link, GroupTable<NativeBuilder>{NativeFiscalCouponCommands(), 0}, i, p, r);
}
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                                 CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeNonFiscalCommands(), 0}, i, p, r);
}
int32_t DispatchReportCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                              CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeReportCommands(), 0}, i, p, r);
}
int32_t DispatchQueryCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                             CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeQueryCommands(), 0}, i, p, r);
}
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                                     CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeConfigurationCommands(), 0}, i, p, r);
}
int32_t DispatchGroup9Command(PrinterLink& link, int32_t i, const CommandParams* p,
                              CommandReply* r) {
    // Group 9 answers 1 for an unlisted index, where most groups answer 0.
    return Dispatch(link, GroupTable<NativeBuilder>{NativeGroup9Commands(), 1}, i, p, r);
}
int32_t DispatchCheckStationCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                                    CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeCheckStationCommands(), 0}, i, p, r);
}
int32_t DispatchDisplayCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                               CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeDisplayCommands(), 0}, i, p, r);
}
int32_t DispatchScannerCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                               CommandReply* r) {
    return Dispatch(link, GroupTable<NativeBuilder>{NativeScannerCommands(), 0}, i, p, r);
}
int32_t DispatchMechanicsCommand(PrinterLink& link, int32_t i, const CommandParams* p,
                                 CommandReply* r) {
    // The mechanics group also answers 1 for an unlisted index.
    return Dispatch(link, GroupTable<NativeBuilder>{NativeMechanicsCommands(), 1}, i, p, r);
}

NativeDispatcher DispatcherOfGroup(int32_t group) {
    // Groups 2 and 4 share the non-fiscal table. Groups 5 and 8 and any other unlisted number give
    // nullptr, which callers must check before calling.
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

int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p,
                                    DkrEcfReply* r) {
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfFiscalCouponCommands(), 0}, i, p, r);
}
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p,
                                 DkrEcfReply* r) {
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfNonFiscalCommands(), 0}, i, p, r);
}
int32_t DispatchReportCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfReportCommands(), 0}, i, p, r);
}
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p,
                                     DkrEcfReply* r) {
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfConfigurationCommands(), 0}, i, p, r);
}
int32_t DispatchPrinterControlCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p,
                                      DkrEcfReply* r) {
    // Printer control answers 1 for an unlisted index; the other DkrEcf groups answer 0.
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfPrinterControlCommands(), 1}, i, p, r);
}
int32_t DispatchDataCommand(PrinterLink& link, int32_t i, const DkrEcfParams* p, DkrEcfReply* r) {
    return Dispatch(link, GroupTable<DkrEcfBuilder>{DkrEcfDataCommands(), 0}, i, p, r);
}

DkrEcfDispatcher DispatcherOfGroup(int32_t group) {
    // Only groups 1, 2, 3, 5, 6 and 8 have dispatchers here; any other group gives nullptr.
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
