#pragma once
// What the builders of every catalogue file share: the entry of a group table, the common native
// command shape with its sender and runner, and the reply-field readers. Internal to the link: the
// rest of the library reaches commands through PrinterCommand.
//
// Each command group's builders live in a file of their own (catalogue_<set>_<group>.cpp) and are
// listed in that file's table; command_catalogue.cpp dispatches to the tables.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_catalogue.h"

namespace printerlink {

template <typename Builder>
struct CatalogueEntry {
    int32_t index;
    Builder builder;
};
using NativeEntry = CatalogueEntry<NativeBuilder>;
using DkrEcfEntry = CatalogueEntry<DkrEcfBuilder>;

// The commands of each catalogue file.
std::span<const NativeEntry> NativeFiscalCouponCommands();    // group 1
std::span<const NativeEntry> NativeNonFiscalCommands();       // groups 2 and 4
std::span<const NativeEntry> NativeReportCommands();          // group 3
std::span<const NativeEntry> NativeQueryCommands();           // group 6
std::span<const NativeEntry> NativeConfigurationCommands();   // group 7
std::span<const NativeEntry> NativeGroup9Commands();          // group 9
std::span<const NativeEntry> NativeCheckStationCommands();    // group 10
std::span<const NativeEntry> NativeDisplayCommands();         // group 11
std::span<const NativeEntry> NativeScannerCommands();         // group 12
std::span<const NativeEntry> NativeMechanicsCommands();       // group 13
std::span<const DkrEcfEntry> DkrEcfFiscalCouponCommands();    // group 1
std::span<const DkrEcfEntry> DkrEcfNonFiscalCommands();       // group 2
std::span<const DkrEcfEntry> DkrEcfReportCommands();          // group 3
std::span<const DkrEcfEntry> DkrEcfConfigurationCommands();   // group 5
std::span<const DkrEcfEntry> DkrEcfPrinterControlCommands();  // group 6
std::span<const DkrEcfEntry> DkrEcfDataCommands();            // group 8

namespace builder {

inline constexpr int32_t kStatusThreshold = 5;      // native replies with more fields carry data
inline constexpr int32_t kDkrEcfItemThreshold = 9;  // DKR/ECF replies with more fields carry items
inline constexpr int32_t kFieldTypeByte = 1;
inline constexpr int32_t kFieldTypeWord = 2;

// One reply field as a 16-bit word or a byte.
TransportStatus ReadWord(PrinterLink& link, int32_t field, uint16_t& out);
TransportStatus ReadByteField(PrinterLink& link, int32_t field, uint8_t& out);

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

std::optional<std::string_view> ExtAlways0000(int32_t variant);
// The rules several catalogues share: "0001" for variant 1, or for variant 2 (else "0000");
// the eight discount/surcharge kinds 1..8 as "0000".."0007"; the cancellations 1..5 as
// "0000".."0004" and 6 as "0008"; the four adjustments by item number as "0000", "0001",
// "0010", "0011". Outside those ranges no extension field is sent.
std::optional<std::string_view> ExtOneIfVariant1(int32_t variant);
std::optional<std::string_view> ExtOneIfVariant2(int32_t variant);
std::optional<std::string_view> ExtAdjustment(int32_t variant);
std::optional<std::string_view> ExtCancellation(int32_t variant);
std::optional<std::string_view> ExtAdjustmentByNumber(int32_t variant);

// Sends the command as its shape and the block say; the exchange's outcome.
TransportStatus SendNative(PrinterLink& link, const NativeCommandShape& shape,
                           const CommandParams* params);
// Sends, then reads the status words and, when the reply carries data, the shape's slots.
TransportStatus RunNative(PrinterLink& link, const NativeCommandShape& shape,
                          const CommandParams* params, CommandReply* reply);

// The first count texts of a DKR/ECF block, empty where the block has none (or is null).
std::vector<std::string> ParamsOrEmpty(const DkrEcfParams* params, size_t count);

// Where a block command's block comes from: the reply's whole data part (field 9), or its first
// data item (item 10: the reading X and the fiscal-memory report).
enum class BlockSource { kDataPart, kFirstItem };

// A DKR/ECF block command. With the block's new-command flag 0 nothing is sent: the next block
// of the answer in progress is fetched by enquiry. Otherwise the command goes out with texts.
// The reply block gets the status, the block's bytes without the '|' that ends them, their
// count, and more = 'S' while the printer announces further blocks.
TransportStatus RunDkrEcfBlock(PrinterLink& link, std::string_view code, std::string_view extension,
                               std::span<const std::string> texts, const DkrEcfParams* params,
                               DkrEcfReply* reply, BlockSource source);

// A DKR/ECF command that answers with its status only.
TransportStatus RunDkrEcfStatusOnly(PrinterLink& link, std::string_view code,
                                    std::span<const std::string> texts, DkrEcfReply* reply);

}  // namespace builder
}  // namespace printerlink
