// Native group 6: the information queries.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// ---- extension rules --------------------------------------------------------------------------

std::optional<std::string_view> ExtPrinterData(int32_t variant) {
    // Only variant 1 gives "0000"; 0, 2 and any other value give "0001".
    return variant == 1 ? "0000" : "0001";
}
std::optional<std::string_view> ExtTableKind(int32_t variant) {
    // Variants 2 and 3 choose "0001" and "0002", and every other variant gets "0000".
    // BuildTableEntry mirrors this split when it picks the slot list for 0902.
    switch (variant) {
        case 2:
            return "0001";
        case 3:
            return "0002";
        default:
            return "0000";
    }
}
std::optional<std::string_view> ExtCommandLogTransfer(int32_t variant) {
    // Only variants 0 and 1 have a word; any other returns nullopt, so no extension field is sent.
    switch (variant) {
        case 0:
            return "0000";
        case 1:
            return "0001";
        default:
            return std::nullopt;
    }
}
std::optional<std::string_view> ExtDetailMemoryBlock(int32_t variant) {
    // Variants 1 to 4 map to the word one below, so variant 3 gives "0002". Variant 0, negatives
    // and values past 4 return nullopt.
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
// 090D: the variant carries the kind character.
std::optional<std::string_view> ExtJournalTotals(int32_t kind) {
    // The variant is compared with the character 'T': only that value gives "0000", and every
    // other value, including 0, gives "0001".
    return kind == 'T' ? "0000" : "0001";
}

// ---- slot lists (widths include the terminator of the printer's record; 2 = one character) ----

constexpr SlotLayout kUserDataSlots[] = {{6, 64},  {7, 64},  {8, 64}, {9, 64}, {10, 64}, {11, 32},
                                         {12, 21}, {13, 21}, {14, 8}, {15, 8}, {16, 16}, {17, 0}};
// Ten slots for fields 6 through 15; BuildJournalData then adds fields 16 to 18 as slots 10 to 12.
constexpr SlotLayout kJournalDataSlots[] = {{6, 16}, {7, 8},  {8, 16}, {9, 8},  {10, 8},
                                            {11, 8}, {12, 8}, {13, 8}, {14, 8}, {15, 8}};
constexpr SlotLayout kFiscalDayDataSlots[] = {{6, 0},   {7, 8},   {8, 4},  {9, 4},
                                              {10, 8},  {11, 4},  {12, 0}, {13, 16},
                                              {14, 16}, {15, 16}, {16, 4}, {17, 0}};
constexpr SlotLayout kClockSlots[] = {{6, 16}, {7, 0}};
constexpr SlotLayout kPrinterDataSlots[] = {{6, 24},  {7, 24}, {8, 24}, {9, 24}, {10, 24},
                                            {11, 16}, {12, 8}, {13, 8}, {14, 0}};
constexpr SlotLayout kOneSlot[] = {{6, 0}};
constexpr SlotLayout kDecimalPlacesSlots[] = {{6, 4}, {7, 0}};
constexpr SlotLayout kTimesSlots[] = {{6, 16}, {7, 0}};
// Twenty fields, 6 to 25, are kept to width 24, which is 23 characters each by the width note
// above; field 26 follows as the twenty-first slot.
constexpr SlotLayout kTotalsSlots[] = {{6, 24},  {7, 24},  {8, 24},  {9, 24},  {10, 24}, {11, 24},
                                       {12, 24}, {13, 24}, {14, 24}, {15, 24}, {16, 24}, {17, 24},
                                       {18, 24}, {19, 24}, {20, 24}, {21, 24}, {22, 24}, {23, 24},
                                       {24, 24}, {25, 24}, {26, 0}};
constexpr SlotLayout kCountersSlots[] = {{6, 8},  {7, 8},  {8, 8},  {9, 8},  {10, 8},
                                         {11, 8}, {12, 8}, {13, 8}, {14, 8}, {15, 8},
                                         {16, 8}, {17, 8}, {18, 8}, {19, 0}};
constexpr SlotLayout kItemSlots[] = {{6, 32}, {7, 16},  {8, 8},   {9, 16},
                                     {10, 8}, {11, 16}, {12, 16}, {13, 0}};
// Nine one-character slots (width 2) for fields 6 to 14, then field 15 read with width 0.
constexpr SlotLayout kSwitchesSlots[] = {{6, 2},  {7, 2},  {8, 2},  {9, 2},  {10, 2},
                                         {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 0}};
constexpr SlotLayout kSettingsSlots[] = {{6, 4},  {7, 4},  {8, 2},  {9, 2},  {10, 2}, {11, 2},
                                         {12, 2}, {13, 2}, {14, 2}, {15, 4}, {16, 4}, {17, 2},
                                         {18, 2}, {19, 2}, {20, 2}, {21, 0}};
// 090B: fields 15..20 come before field 14 in the reply block.
constexpr SlotLayout kStatisticsSlots[] = {
    {6, 16},  {7, 16},  {8, 16},  {9, 16},  {10, 16}, {11, 16}, {12, 16}, {13, 16}, {15, 16},
    {16, 16}, {17, 16}, {18, 16}, {19, 16}, {20, 16}, {14, 16}, {21, 2},  {22, 0}};
constexpr SlotLayout kLastDocumentSlots[] = {{6, 4}, {7, 16}, {8, 16}, {9, 0}};
constexpr SlotLayout kGrossSaleSlots[] = {{6, 15}, {7, 15}, {8, 0}};
// Twenty-five slots for fields 6 to 30. BuildJournalTotals reads the variable pairs from field 31
// into slot 25 onward, right after this list.
constexpr SlotLayout kJournalTotalsSlots[] = {
    {6, 5},   {7, 7},   {8, 7},   {9, 15},  {10, 14}, {11, 14}, {12, 14}, {13, 14}, {14, 14},
    {15, 14}, {16, 14}, {17, 14}, {18, 14}, {19, 14}, {20, 14}, {21, 14}, {22, 14}, {23, 14},
    {24, 14}, {25, 14}, {26, 14}, {27, 14}, {28, 9},  {29, 7},  {30, 0}};
// Starts at field 7, so field 6 of the reply is not read into any slot.
constexpr SlotLayout kKeyBlockSlots[] = {{7, 0}};
constexpr SlotLayout kRoundTruncSlots[] = {{6, 2}, {7, 0}};
// Field 7 lands in slot 0 and field 6 in slot 1, the same reversed order BuildFirmwareTransfer
// uses for a seven-field reply.
constexpr SlotLayout kCommandLogTransferSlots[] = {{7, 2}, {6, 0}};

// ---- shapes -------------------------------------------------------------------------------------

constexpr NativeCommandShape kUserData{"0507", ExtOneIfVariant2, 0, NullBlock::kDefault,
                                       "0000", kUserDataSlots};
constexpr NativeCommandShape kJournalData{"080A", ExtOneIfVariant2, 0, NullBlock::kDefault,
                                          "0000", kJournalDataSlots};
constexpr NativeCommandShape kFiscalDayData{"020A", ExtOneIfVariant2,   0, NullBlock::kDefault,
                                            "0000", kFiscalDayDataSlots};
constexpr NativeCommandShape kClock{"0502", ExtAlways0000, 0, NullBlock::kDefault,
                                    "0000", kClockSlots};
constexpr NativeCommandShape kPrinterData{"0402", ExtPrinterData,   0, NullBlock::kDefault,
                                          "0000", kPrinterDataSlots};
constexpr NativeCommandShape kSetOperator{"0550", ExtOneIfVariant1, 1, NullBlock::kDefault, "0000",
                                          {}};
constexpr NativeCommandShape kDecimalPlaces{"0585", ExtAlways0000,      0, NullBlock::kDefault,
                                            "0000", kDecimalPlacesSlots};
constexpr NativeCommandShape kCurrencySymbol{"0581", ExtAlways0000, 0, NullBlock::kCodeAlone,
                                             "",     kOneSlot};
constexpr NativeCommandShape kStatus{"0001", ExtAlways0000, 0, NullBlock::kDefault, "0000", {}};
constexpr NativeCommandShape kOperatingTimes{"080C", ExtAlways0000, 0, NullBlock::kRefuse,
                                             "",     kTimesSlots};
constexpr NativeCommandShape kTableInfo{"0901", ExtTableKind, 0, NullBlock::kRefuse, "", kOneSlot};
// BuildTableEntry supplies the slots for this shape, picking one of three lists by variant after
// the exchange.
constexpr NativeCommandShape kTableEntry{"0902", ExtTableKind, 1, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kTotals{"0906", ExtOneIfVariant2, 0, NullBlock::kRefuse,
                                     "",     kTotalsSlots};
constexpr NativeCommandShape kCounters{"0907", ExtAlways0000, 0, NullBlock::kRefuse,
                                       "",     kCountersSlots};
constexpr NativeCommandShape kOperator{"0551", ExtAlways0000, 0, NullBlock::kRefuse, "", kOneSlot};
constexpr NativeCommandShape kGrandTotalCode{"0561", ExtAlways0000, 0, NullBlock::kRefuse,
                                             "",     kOneSlot};
constexpr NativeCommandShape kLastItemNumber{"0903", ExtAlways0000, 0, NullBlock::kRefuse,
                                             "",     kOneSlot};
// Like kTableEntry, this shape gets its slots from the builder: BuildItemInformation reads
// kItemSlots up to the reply's last field but one.
constexpr NativeCommandShape kItemInformation{"0904", ExtAlways0000, 1, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kFirmwareTransfer{"0220", ExtTableKind, 1, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kSwitches{"0909", ExtAlways0000, 0, NullBlock::kRefuse,
                                       "",     kSwitchesSlots};
constexpr NativeCommandShape kSettings{"090A", ExtAlways0000, 0, NullBlock::kRefuse,
                                       "",     kSettingsSlots};
// kStatistics and kFirmwareBuild both send 090B. They differ in the null-block rule and in which
// fields their builders read.
constexpr NativeCommandShape kStatistics{"090B", ExtAlways0000, 0, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kCharsPerLine{"0905", ExtAlways0000, 0, NullBlock::kRefuse,
                                           "",     kOneSlot};
constexpr NativeCommandShape kLastDocument{"0908", ExtAlways0000,     0, NullBlock::kRefuse,
                                           "",     kLastDocumentSlots};
constexpr NativeCommandShape kPaperCutState{"0755", ExtAlways0000, 0, NullBlock::kCodeAlone, "",
                                            {}};
constexpr NativeCommandShape kDaylightSavingState{
    "0511", ExtAlways0000, 0, NullBlock::kDefault, "0000", {}};
constexpr NativeCommandShape kFirmwareBuild{"090B", ExtAlways0000, 0, NullBlock::kDefault, "0000",
                                            {}};
constexpr NativeCommandShape kCommandLogTransfer{
    "0221", ExtCommandLogTransfer, 0, NullBlock::kRefuse, "", kCommandLogTransferSlots};
constexpr NativeCommandShape kCounterValue{"0810", ExtAlways0000, 0, NullBlock::kDefault,
                                           "0000", kOneSlot};
constexpr NativeCommandShape kDailyGrossSale{"090C", ExtAlways0000,  0, NullBlock::kRefuse,
                                             "",     kGrossSaleSlots};
// The extension depends on the character passed as the variant, through ExtJournalTotals.
constexpr NativeCommandShape kJournalTotals{"090D", ExtJournalTotals,   1, NullBlock::kCodeAlone,
                                            "",     kJournalTotalsSlots};
constexpr NativeCommandShape kDetailMemoryBlock{
    "090E", ExtDetailMemoryBlock, 1, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kKeyBlock{"0522", ExtAlways0000, 0, NullBlock::kDefault,
                                       "0000", kKeyBlockSlots};
constexpr NativeCommandShape kIssDiscount{"0513", ExtAlways0000, 0, NullBlock::kCodeAlone,
                                          "",     kOneSlot};
constexpr NativeCommandShape kCommandLog{"0230", ExtAlways0000, 0, NullBlock::kRefuse, "", {}};
constexpr NativeCommandShape kTagSupport{"0921", ExtAlways0000, 1, NullBlock::kRefuse,
                                         "",     kOneSlot};
constexpr NativeCommandShape kRoundTrunc{"0586", ExtAlways0000,   0, NullBlock::kRefuse,
                                         "",     kRoundTruncSlots};
constexpr NativeCommandShape kAutoReductionZState{
    "0804", ExtAlways0000, 0, NullBlock::kDefault, "0000", {}};

// Width of the command-log slot, terminator included.
constexpr int32_t kCommandLogSlotWidth = 271;
// The tax-rate table's records: three fields each, into slots of 32, 32 and 38.
constexpr int32_t kTaxRateRecordWidths[] = {32, 32, 38};

// ---- builders with their own reply handling -------------------------------------------------

// Sends, then reads the status words; true when the reply carries data fields to read.
bool SendAndReadStatus(PrinterLink& link, const NativeCommandShape& shape, const CommandParams* p,
                       CommandReply* reply, TransportStatus& r) {
    // Returns false on a failed send or a null reply, with r holding that status, so callers stop
    // there without touching the reply.
    r = SendNative(link, shape, p);
    if (r != status::kSuccess || reply == nullptr) return false;
    // The return value depends on the field count alone; r keeps the result of the status-word
    // read for callers that return it.
    r = ReadNativeStatusWords(link, *reply);
    return link.CountReplyFields() > kStatusThreshold;
}

// One reply field as a flag: 1 when its first character is 'S'.
TransportStatus ReadFlagField(PrinterLink& link, int32_t field, int32_t& flag) {
    std::string text;
    // Width 2 keeps a single character, per the width note.
    TransportStatus r = ReadTextField(link, field, 2, text);
    // Any text starting with 'S' gives 1; empty text or any other first character gives 0. A
    // failed read leaves the flag unchanged.
    if (r == status::kSuccess) flag = !text.empty() && text[0] == 'S' ? 1 : 0;
    return r;
}

// The command's flag answer (field 6) into the reply's flag.
TransportStatus RunFlagQuery(PrinterLink& link, const NativeCommandShape& shape,
                             const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    // The flag is read only when data fields follow the status words. Otherwise reply->flag keeps
    // its old value and r is the status-word result.
    if (SendAndReadStatus(link, shape, p, reply, r)) r = ReadFlagField(link, 6, reply->flag);
    return r;
}

// The slots of a list from the fields present, skipping (not stopping at) a field beyond the
// reply: the list need not be in field order.
TransportStatus ReadPresentSlots(PrinterLink& link, std::span<const SlotLayout> slots,
                                 std::vector<std::string>& out) {
    const int32_t count = link.CountReplyFields();
    TransportStatus last = status::kSuccess;
    // The output is grown to the slot count but never shrunk.
    if (out.size() < slots.size()) out.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        // Missing fields are skipped rather than ending the loop, so the list may name fields in
        // any order. With sixteen fields and kStatisticsSlots, fields 15 and 16 are read, 17 to 22
        // are skipped, and 14 is still read afterwards.
        if (slots[i].field > count) continue;
        // Only the status of the last attempted read is returned; a later read's result replaces
        // an earlier failure.
        last = ReadTextField(link, slots[i].field, slots[i].width, out[i]);
    }
    return last;
}

// 0542 tax-rate table: records of three fields from field 6, each into three slots.
TransportStatus BuildTaxRates(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // 0542 replies with records of three fields; the shape carries no slots because the loop below
    // reads them.
    constexpr NativeCommandShape kTaxRates{"0542", ExtOneIfVariant2, 0, NullBlock::kDefault, "0000",
                                           {}};
    TransportStatus r;
    if (!SendAndReadStatus(link, kTaxRates, p, reply, r)) return r;
    const int32_t count = link.CountReplyFields();
    // Records start at fields 6, 9, 12 and so on while the start is below the field count, and
    // field n + k fills slot n - 6 + k. With 10 fields, the first record fills slots 0 to 2 from
    // fields 6 to 8, and the second fills slots 3 and 4 from fields 9 and 10.
    for (int32_t n = 6; n < count; n += 3) {
        for (int32_t k = 0; k < 3; ++k) {
            const size_t slot = static_cast<size_t>(n - 6 + k);
            // The slot is sized even when its field is past the reply, so in that example slot 5
            // exists but keeps its earlier contents.
            if (reply->slots.size() <= slot) reply->slots.resize(slot + 1);
            if (n + k > count) continue;
            // Each read replaces r, so the returned status is that of the last field read.
            r = ReadTextField(link, n + k, kTaxRateRecordWidths[k], reply->slots[slot]);
        }
    }
    return r;
}

// 080A journal data: ten texts, then three 'S'/'N' answers as "1"/"0" in the slots after them.
TransportStatus BuildJournalData(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kJournalData, p, reply, r)) return r;
    // The ten texts fill slots 0 to 9 in the order of kJournalDataSlots.
    r = ReadSlots(link, kJournalDataSlots, reply->slots);
    const int32_t count = link.CountReplyFields();
    // Fields 16, 17 and 18 go to slots 10, 11 and 12. The loop ends at the first field past the
    // reply, leaving the remaining slots as they were.
    for (int32_t field = 16; field <= 18 && field <= count; ++field) {
        int32_t flag = 0;
        // A failed read leaves flag at 0, so the slot becomes "0" while r carries the failure.
        r = ReadFlagField(link, field, flag);
        const size_t slot = static_cast<size_t>(field - 6);
        if (reply->slots.size() <= slot) reply->slots.resize(slot + 1);
        reply->slots[slot] = flag ? "1" : "0";
    }
    return r;
}

// 050D: its one text only when a block is given; with none, the extension alone.
TransportStatus BuildOperatorFlag(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    constexpr NativeCommandShape kShape{"050D", ExtAlways0000, 1, NullBlock::kDefault,
                                        "0000", kOneSlot};
    // With a block, the shape sends its one text; without one, the code goes out with "0000" and
    // no fields.
    TransportStatus r =
        p != nullptr ? SendNative(link, kShape, p) : ExchangeNative(link, "050D", "0000", {});
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    // The one slot is read only when data fields follow the status words; otherwise r is the
    // status-word result.
    if (link.CountReplyFields() > kStatusThreshold) r = ReadSlots(link, kOneSlot, reply->slots);
    return r;
}

// 0902: the slots depend on the table asked for.
TransportStatus BuildTableEntry(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // Variant 2 uses kNonFiscal, variant 3 uses kReports and any other variant uses kPayments, the
    // same split ExtTableKind makes for the extension word.
    static constexpr SlotLayout kNonFiscal[] = {{6, 24}, {7, 24}, {8, 0}};
    static constexpr SlotLayout kReports[] = {{6, 24}, {7, 0}};
    static constexpr SlotLayout kPayments[] = {{6, 24}, {7, 24}, {8, 24}, {9, 0}};
    TransportStatus r;
    if (!SendAndReadStatus(link, kTableEntry, p, reply, r)) return r;
    switch (p->variant) {
        case 2:
            return ReadSlots(link, kNonFiscal, reply->slots);
        case 3:
            return ReadSlots(link, kReports, reply->slots);
        default:
            return ReadSlots(link, kPayments, reply->slots);
    }
}

// 0904 item information: the fields from 6 up to the last but one.
TransportStatus BuildItemInformation(PrinterLink& link, const CommandParams* p,
                                     CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kItemInformation, p, reply, r)) return r;
    const int32_t count = link.CountReplyFields();
    // Reads only while the slot's field is below the count, so the reply's last field is never
    // read. With 10 fields, fields 6 to 9 fill slots 0 to 3.
    for (size_t i = 0; i < std::size(kItemSlots) && kItemSlots[i].field < count; ++i) {
        if (reply->slots.size() <= i) reply->slots.resize(i + 1);
        r = ReadTextField(link, kItemSlots[i].field, kItemSlots[i].width, reply->slots[i]);
    }
    return r;
}

// 0220 firmware transfer: six fields put field 6 in the data block; seven put field 7 there and
// field 6 in the slot after it.
TransportStatus BuildFirmwareTransfer(PrinterLink& link, const CommandParams* p,
                                      CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kFirmwareTransfer, p, reply, r)) return r;
    const int32_t count = link.CountReplyFields();
    // Two slots are guaranteed even when neither is filled.
    if (reply->slots.size() < 2) reply->slots.resize(2);
    // A six-field reply puts field 6 in slot 0. Any count other than 6 or 7 reads nothing and
    // returns the status-word result.
    if (count == 6) return ReadTextField(link, 6, 0, reply->slots[0]);
    if (count == 7) {
        r = ReadTextField(link, 7, 0, reply->slots[0]);
        // Field 6 is read only after the read of field 7 succeeds.
        if (r == status::kSuccess) r = ReadTextField(link, 6, 0, reply->slots[1]);
    }
    return r;
}

TransportStatus BuildStatistics(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kStatistics, p, reply, r)) return r;
    // Slots follow the order of kStatisticsSlots: fields 15 to 20 fill slots 8 to 13, and field 14
    // fills slot 14.
    return ReadPresentSlots(link, kStatisticsSlots, reply->slots);
}

// 090B firmware build: only field 23, its first three characters.
TransportStatus BuildFirmwareBuild(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kFirmwareBuild, p, reply, r)) return r;
    if (reply->slots.empty()) reply->slots.resize(1);
    // Width 4 keeps three characters plus the terminator; no other field of the 090B reply is
    // read.
    return ReadTextField(link, 23, 4, reply->slots[0]);
}

// 090D journal totals: the fixed fields, then the pairs of rate and total that follow them, as
// many as the printer sends.
TransportStatus BuildJournalTotals(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    // Pairs begin at field 31, the first field after kJournalTotalsSlots ends at field 30. Field
    // 31 therefore fills slot 25, right after the 25 fixed slots.
    constexpr int32_t kFirstPairField = 31;
    // Width 15 keeps 14 characters per pair field.
    constexpr int32_t kPairFieldWidth = 15;
    TransportStatus r;
    if (!SendAndReadStatus(link, kJournalTotals, p, reply, r)) return r;
    r = ReadSlots(link, kJournalTotalsSlots, reply->slots);
    const int32_t count = link.CountReplyFields();
    // Reads each remaining field into its own slot and stops at the first failure. A failure in
    // the fixed slots above skips the loop entirely.
    for (int32_t field = kFirstPairField; field <= count && r == status::kSuccess; ++field) {
        const size_t slot = static_cast<size_t>(field - 6);
        if (reply->slots.size() <= slot) reply->slots.resize(slot + 1);
        r = ReadTextField(link, field, kPairFieldWidth, reply->slots[slot]);
    }
    return r;
}

// 0810: field 6 as a number; its digits stay in the first slot and its value in the flag.
TransportStatus BuildCounterValue(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kCounterValue, p, reply, r)) return r;
    r = ReadSlots(link, kOneSlot, reply->slots);
    // std::atoi turns the leading digits into the flag: "00042" gives 42, and text without leading
    // digits gives 0. The flag is set only after a successful read.
    if (r == status::kSuccess && !reply->slots.empty())
        reply->flag = std::atoi(reply->slots[0].c_str());
    return r;
}

// 0230 command log: at most 270 characters, then how many were kept, as three digits.
TransportStatus BuildCommandLog(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    TransportStatus r;
    if (!SendAndReadStatus(link, kCommandLog, p, reply, r)) return r;
    if (reply->slots.size() < 2) reply->slots.resize(2);
    // Reads up to 270 characters, per kCommandLogSlotWidth.
    r = ReadTextField(link, 6, kCommandLogSlotWidth, reply->slots[0]);
    char length[8];
    // "%03d" pads to three digits, so 5 kept characters give "005" and 270 give "270"; the
    // eight-byte buffer holds either with room to spare.
    std::snprintf(length, sizeof length, "%03d", static_cast<int>(reply->slots[0].size()));
    // This is written even when the read failed, from whatever slot 0 then holds.
    reply->slots[1] = length;
    return r;
}

// 090E detail-memory block. Variant 3: status words only. Variant 4: the whole block cleared,
// field 7 into the first slot. Variants 1 and 2: data block (field 6, or 0xFF bytes when the
// field is empty), a text slot of 7 (field 8) and one character (field 7's first).
TransportStatus BuildDetailMemoryBlock(PrinterLink& link, const CommandParams* p,
                                       CommandReply* reply) {
    // Calls SendNative directly rather than SendAndReadStatus, because the variant-4 branch
    // discards the status words it reads.
    TransportStatus r = SendNative(link, kDetailMemoryBlock, p);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    // A null block counts as variant 0, so nothing past the status words is read.
    const int32_t variant = p != nullptr ? p->variant : 0;
    const int32_t count = link.CountReplyFields();
    if (variant == 4 && count > kStatusThreshold) {
        *reply = CommandReply{};
        // The reset above clears the whole reply, including the status words just read, leaving
        // one slot for field 7.
        reply->slots.resize(1);
        return ReadTextField(link, 7, 0, reply->slots[0]);
    }
    if ((variant == 1 || variant == 2) && count > kStatusThreshold) {
        // Three slots: field 6 data, field 8 text, and the first character of field 7.
        if (reply->slots.size() < 3) reply->slots.resize(3);
        r = ReadTextField(link, 6, 0, reply->slots[0]);
        if (r == status::kSuccess && reply->slots[0].empty()) {
            // An empty field 6 is replaced by kReplyDataCapacity bytes of 0xFF; a failed read
            // leaves the slot unchanged.
            reply->slots[0].assign(kReplyDataCapacity, '\xFF');
        }
        // Fields 8 and 7 are read only when the reply reaches them, with widths 7 and 2, and each
        // read replaces r.
        if (count >= 8) r = ReadTextField(link, 8, 7, reply->slots[1]);
        if (count >= 7) {
            std::string character;
            r = ReadTextField(link, 7, 2, character);
            reply->slots[2] = character;
        }
    }
    return r;
}

// The commands whose shape says everything.
template <const NativeCommandShape& Shape>
TransportStatus Run(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    // This per-file template, separate from the peripherals file's Run, binds each constexpr shape
    // into a builder with the NativeEntry signature. RunFlag does the same through RunFlagQuery.
    return RunNative(link, Shape, p, r);
}
template <const NativeCommandShape& Shape>
TransportStatus RunFlag(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunFlagQuery(link, Shape, p, r);
}

// Identifiers 4, 8, 13, 22, 23, 30 and 31 are literals rather than catalogue names. Two entries
// send 090B through different shapes and builders.
constexpr NativeEntry kQueryCommands[] = {
    {catalogue::kNativeTaxRates, BuildTaxRates},
    {catalogue::kNativeUserData, Run<kUserData>},
    {catalogue::kNativeJournalData, BuildJournalData},
    {4, Run<kFiscalDayData>},
    {catalogue::kNativeClock, Run<kClock>},
    {catalogue::kNativePrinterData, Run<kPrinterData>},
    {catalogue::kNativeSetOperator, Run<kSetOperator>},
    {8, BuildOperatorFlag},
    {catalogue::kNativeDecimalPlaces, Run<kDecimalPlaces>},
    {catalogue::kNativeCurrencySymbol, Run<kCurrencySymbol>},
    {catalogue::kNativeStatus, Run<kStatus>},
    {catalogue::kNativeOperatingTimes, Run<kOperatingTimes>},
    {13, Run<kTableInfo>},
    {catalogue::kNativeTableEntry, BuildTableEntry},
    {catalogue::kNativeTotals, Run<kTotals>},
    {catalogue::kNativeCounters, Run<kCounters>},
    {catalogue::kNativeOperator, Run<kOperator>},
    {catalogue::kNativeGrandTotalCode, Run<kGrandTotalCode>},
    {catalogue::kNativeLastItemNumber, Run<kLastItemNumber>},
    {catalogue::kNativeItemInformation, BuildItemInformation},
    {catalogue::kNativeFirmwareTransfer, BuildFirmwareTransfer},
    {22, Run<kSwitches>},
    {23, Run<kSettings>},
    {catalogue::kNativeStatistics, BuildStatistics},
    {catalogue::kNativeCharsPerLine, Run<kCharsPerLine>},
    {catalogue::kNativeLastDocument, Run<kLastDocument>},
    {catalogue::kNativePaperCutState, RunFlag<kPaperCutState>},
    {catalogue::kNativeDaylightSavingState, RunFlag<kDaylightSavingState>},
    {catalogue::kNativeFirmwareBuild, BuildFirmwareBuild},
    {30, Run<kCommandLogTransfer>},
    {31, BuildCounterValue},
    {catalogue::kNativeDailyGrossSale, Run<kDailyGrossSale>},
    {catalogue::kNativeJournalTotals, BuildJournalTotals},
    {catalogue::kNativeDetailMemoryBlock, BuildDetailMemoryBlock},
    {catalogue::kNativeKeyBlock, Run<kKeyBlock>},
    {catalogue::kNativeIssDiscount, Run<kIssDiscount>},
    {catalogue::kNativeCommandLog, BuildCommandLog},
    {catalogue::kNativeTagSupport, Run<kTagSupport>},
    {catalogue::kNativeRoundTrunc, Run<kRoundTrunc>},
    {catalogue::kNativeAutoReductionZState, RunFlag<kAutoReductionZState>},
};

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const NativeEntry> NativeQueryCommands() { return kQueryCommands; }

}  // namespace printerlink
