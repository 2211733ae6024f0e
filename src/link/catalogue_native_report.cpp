// Native group 3: the readings and reports. Several of these commands answer with report lines
// or in parts: their builders gather the lines into one text slot and set the reply's flag while
// the printer has more to send.

#include <cstdint>
#include <string>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// ---- extension rules --------------------------------------------------------------------------

// One variant and the extension word it sends.
struct VariantWord {
    int32_t variant;
    std::string_view word;
};

// The extension rule of a table: the variant's word, or no extension field for a variant the
// table does not list.
template <const auto& kTable>
std::optional<std::string_view> ExtFrom(int32_t variant) {
    for (const VariantWord& row : kTable)
        if (row.variant == variant) return row.word;
    return std::nullopt;
}

constexpr VariantWord kOnOffWords[] = {{0, "0000"}, {1, "0001"}};
constexpr VariantWord kReadingXWords[] = {{0, "0000"}, {1, "0001"}, {3, "0003"}};
constexpr VariantWord kRawFiscalMemoryWords[] = {{0, "0000"}, {1, "0001"}, {2, "0002"}};
constexpr VariantWord kDetailMemoryWords[] = {{0, "0000"},  {1, "0001"},  {2, "0002"}, {3, "0003"},
                                              {10, "0011"}, {11, "0012"}, {12, "0013"}};
constexpr VariantWord kDetailMemoryByDateWords[] = {{0, "0000"}, {1, "0001"},  {3, "0003"},
                                                    {4, "0011"}, {5, "0013"},  {8, "0031"},
                                                    {9, "0033"}, {10, "0021"}, {12, "0023"}};
constexpr VariantWord kDetailMemoryByCrzWords[] = {
    {0, "0000"}, {1, "0001"}, {3, "0003"}, {10, "0011"}, {12, "0013"}};
constexpr VariantWord kTaggedDetailMemoryWords[] = {
    {0, "0000"}, {1, "0001"}, {2, "0002"}, {3, "0003"}};
constexpr VariantWord kReductionZWords[] = {{0, "0000"}, {1, "0001"}, {2, "0002"},
                                            {3, "0003"}, {4, "0004"}, {5, "0005"}};

// The reduction Z sends "0000" for a variant it does not know.
std::optional<std::string_view> ExtReductionZ(int32_t variant) {
    return ExtFrom<kReductionZWords>(variant).value_or("0000");
}

// 0910: each variant's extension word and whether the two limits are dates (the first two of the
// four fields) or numbers (the last two).
struct MemoryReportVariant {
    std::string_view extension;  // empty: the code alone
    bool datesFirst;
};

constexpr MemoryReportVariant kMemoryReportVariants[] = {
    {"0001", false}, {"0000", true},  {"0009", false}, {"000D", false}, {"0008", true},
    {"000C", true},  {"0003", false}, {"0002", true},  {"000B", false}, {"000F", false},
    {"000A", true},  {"000E", true},  {"0019", false}, {"001D", false}, {"0018", true},
    {"001C", true},  {"", false},     {"", false},     {"001B", false}, {"001F", false},
    {"001A", true},  {"001E", true},
};

// The simplified readings: the printer's own title line is replaced by one centred under the
// reading's title.
bool IsSimplifiedMemoryReport(int32_t variant) {
    return variant == 8 || variant == 10 || variant == 18 || variant == 20;
}

// ---- reply layouts ------------------------------------------------------------------------------

constexpr size_t kReadingTextArea = 10240;
constexpr size_t kReadingFieldChars = 511;
constexpr size_t kMemoryReportTextArea = kReplyDataCapacity;
constexpr size_t kMemoryReportLineChars = 1023;
constexpr int32_t kFirstDataField = 6;
constexpr int32_t kFieldTypeWide = 6;  // a decimal number in four bytes

constexpr SlotLayout kField6[] = {{6, 0}};
constexpr SlotLayout kReadingXSlots[] = {{6, 5}};

// Appends "<line>\n" to the text slot when it still fits in the area (its terminator counted).
void AppendLine(std::string& area, size_t capacity, const std::string& line) {
    if (area.size() + line.size() + 1 > capacity - 1) return;
    area += line;
    area += '\n';
}

std::string& SlotAt(CommandReply& reply, size_t index) {
    if (reply.slots.size() <= index) reply.slots.resize(index + 1);
    return reply.slots[index];
}

// One 'S'/'N' field as the reply's more-data flag.
TransportStatus ReadMoreFlag(PrinterLink& link, int32_t field, CommandReply& reply) {
    uint8_t c = 0;
    TransportStatus r = ReadByteField(link, field, c);
    reply.flag = c == 'S' ? 1 : 0;
    return r;
}

// Sends the command and reads the status words; false when there is nothing further to read.
bool SentAndRead(TransportStatus& r, PrinterLink& link, CommandReply* reply) {
    if (r != status::kSuccess || reply == nullptr) return false;
    r = ReadNativeStatusWords(link, *reply);
    return true;
}

// ---- shapes -------------------------------------------------------------------------------------

constexpr NativeCommandShape kReadingX{
    "0802", ExtFrom<kReadingXWords>, 0, NullBlock::kDefault, "0000", {}};
constexpr NativeCommandShape kReductionZ{"0801", ExtReductionZ, 2, NullBlock::kCodeAlone,
                                         "",     kField6};
constexpr NativeCommandShape kRawFiscalMemory{
    "0911", ExtFrom<kRawFiscalMemoryWords>, 1, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kDetailMemory{
    "0940", ExtFrom<kDetailMemoryWords>, 2, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kDetailMemoryByDate{
    "0942", ExtFrom<kDetailMemoryByDateWords>, 2, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kOpenDay{"0805", ExtAlways0000, 0, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kDetailMemoryByCrz{
    "0943", ExtFrom<kDetailMemoryByCrzWords>, 2, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kTaggedDetailMemory{
    "0941", ExtFrom<kTaggedDetailMemoryWords>, 3, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kAutoReductionZ{
    "0803", ExtFrom<kOnOffWords>, 0, NullBlock::kDefault, "0000", {}};

// ---- builders -----------------------------------------------------------------------------------

// 0802: slot 0 field 6, slot 1 the report's lines (fields 8 on), the flag from field 7.
TransportStatus BuildReadingX(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, kReadingX, p);
    if (!SentAndRead(r, link, reply)) return r;
    const int32_t count = link.CountReplyFields();
    if (count <= kStatusThreshold) return r;
    r = ReadSlots(link, kReadingXSlots, reply->slots);
    if (count >= 7) r = ReadMoreFlag(link, 7, *reply);
    std::string& area = SlotAt(*reply, 1);
    for (int32_t field = 8; field <= count; ++field) {
        std::string line;
        r = ReadTextField(link, field, static_cast<int32_t>(kReadingFieldChars + 1), line);
        AppendLine(area, kReadingTextArea, line);
    }
    return r;
}

TransportStatus BuildReductionZ(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kReductionZ, p, r);
}

// 0910: the four limit fields in the variant's order; the lines into slot 0, the last field as
// the flag.
TransportStatus BuildMemoryReport(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r = status::kSuccess;
    const int32_t variant = p == nullptr ? -1 : p->variant;
    const bool known = variant >= 0 &&
                       static_cast<size_t>(variant) < std::size(kMemoryReportVariants) &&
                       !kMemoryReportVariants[variant].extension.empty();
    if (!known) {
        r = ExchangeNative(link, "0910", std::nullopt, {});
    } else {
        const MemoryReportVariant& v = kMemoryReportVariants[variant];
        const std::string from = p->text.size() > 0 ? p->text[0] : std::string();
        const std::string to = p->text.size() > 1 ? p->text[1] : std::string();
        const std::string fields[4] = {
            v.datesFirst ? from : std::string(), v.datesFirst ? to : std::string(),
            v.datesFirst ? std::string() : from, v.datesFirst ? std::string() : to};
        r = ExchangeNative(link, "0910", v.extension, fields);
    }
    if (!SentAndRead(r, link, reply)) return r;
    const int32_t count = link.CountReplyFields();
    if (count <= kStatusThreshold) return r;
    const bool simplified = IsSimplifiedMemoryReport(variant);
    std::string& area = SlotAt(*reply, 0);
    for (int32_t field = kFirstDataField; field < count; ++field) {
        std::string line;
        r = ReadTextField(link, field, static_cast<int32_t>(kMemoryReportLineChars + 1), line);
        if (simplified) {
            if (line.find("SIMPLIFICADA") != std::string::npos) {
                line.clear();
            } else if (line.find("LEITURA") != std::string::npos) {
                line += "\n                     SIMPLIFICADA                       ";
            }
        }
        AppendLine(area, kMemoryReportTextArea, line);
    }
    if (count >= kFirstDataField) r = ReadMoreFlag(link, count, *reply);
    return r;
}

// A number field as its decimal text.
TransportStatus ReadNumberSlot(PrinterLink& link, int32_t field, bool wide, std::string& out) {
    if (!wide) {
        uint16_t value = 0;
        TransportStatus r = ReadWord(link, field, value);
        out = std::to_string(value);
        return r;
    }
    uint32_t value = 0;
    int32_t length = 0;
    TransportStatus r = link.GetReplyField(&value, sizeof value, length, field, kFieldTypeWide);
    out = std::to_string(value);
    return r;
}

// 0911: variant 0 fills slots 0..4 with fields 6, 8, 7, 9 and the text of field 10; variant 2
// puts field 6 into slot 3 and field 7 into the text slot; variant 1 answers status words only.
TransportStatus BuildRawFiscalMemory(PrinterLink& link, const CommandParams* p,
                                     CommandReply* reply) {
    TransportStatus r = SendNative(link, kRawFiscalMemory, p);
    if (!SentAndRead(r, link, reply)) return r;
    const int32_t variant = p == nullptr ? -1 : p->variant;
    if (link.CountReplyFields() <= kStatusThreshold) return r;
    if (reply->slots.size() < 5) reply->slots.resize(5);
    if (variant == 0) {
        r = ReadNumberSlot(link, 6, false, reply->slots[0]);
        if (r == status::kSuccess) r = ReadNumberSlot(link, 8, true, reply->slots[1]);
        if (r == status::kSuccess) r = ReadNumberSlot(link, 7, false, reply->slots[2]);
        if (r == status::kSuccess) r = ReadNumberSlot(link, 9, false, reply->slots[3]);
        if (r == status::kSuccess) r = ReadTextField(link, 10, 0, reply->slots[4]);
    } else if (variant == 2) {
        r = ReadNumberSlot(link, 6, false, reply->slots[3]);
        if (r == status::kSuccess) r = ReadTextField(link, 7, 0, reply->slots[4]);
    }
    return r;
}

// 0940..0943: field 6 the flag, field 7 a number (its low 16 bits) into slot 0, field 8 the
// part's text into slot 1. Read whatever the reply's field count: a part without them is no part.
TransportStatus RunJournalPart(PrinterLink& link, const NativeCommandShape& shape,
                               const CommandParams* p, CommandReply* reply) {
    TransportStatus r = SendNative(link, shape, p);
    if (!SentAndRead(r, link, reply)) return r;
    if (reply->slots.size() < 2) reply->slots.resize(2);
    r = ReadMoreFlag(link, 6, *reply);
    uint32_t number = 0;
    int32_t length = 0;
    TransportStatus rn = link.GetReplyField(&number, sizeof number, length, 7, kFieldTypeWide);
    reply->slots[0] = std::to_string(number & 0xFFFFu);
    TransportStatus rt = ReadTextField(link, 8, 0, reply->slots[1]);
    if (r != status::kSuccess) return r;
    if (rn != status::kSuccess) return rn;
    return rt;
}

TransportStatus BuildDetailMemory(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunJournalPart(link, kDetailMemory, p, r);
}
TransportStatus BuildDetailMemoryByDate(PrinterLink& link, const CommandParams* p,
                                        CommandReply* r) {
    return RunJournalPart(link, kDetailMemoryByDate, p, r);
}
TransportStatus BuildDetailMemoryByCrz(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunJournalPart(link, kDetailMemoryByCrz, p, r);
}
TransportStatus BuildTaggedDetailMemory(PrinterLink& link, const CommandParams* p,
                                        CommandReply* r) {
    return RunJournalPart(link, kTaggedDetailMemory, p, r);
}

TransportStatus BuildOpenDay(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kOpenDay, p, r);
}

TransportStatus BuildAutoReductionZ(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kAutoReductionZ, p, r);
}

constexpr NativeEntry kReportCommands[] = {
    {catalogue::kNativeReadingX, BuildReadingX},
    {catalogue::kNativeReductionZ, BuildReductionZ},
    {catalogue::kNativeFiscalMemoryReport, BuildMemoryReport},
    {catalogue::kNativeRawFiscalMemory, BuildRawFiscalMemory},
    {catalogue::kNativeDetailMemoryReport, BuildDetailMemory},
    {catalogue::kNativeDetailMemoryByDate, BuildDetailMemoryByDate},
    {catalogue::kNativeOpenDay, BuildOpenDay},
    {catalogue::kNativeDetailMemoryByCrz, BuildDetailMemoryByCrz},
    {catalogue::kNativeTaggedDetailMemory, BuildTaggedDetailMemory},
    {catalogue::kNativeAutoReductionZ, BuildAutoReductionZ},
};

}  // namespace

std::span<const NativeEntry> NativeReportCommands() { return kReportCommands; }

}  // namespace printerlink
