// DKR/ECF groups 3 (readings and reports), 5 (configuration) and 6 (printer control), and the
// block command that the readings and the data downloads of group 8 share.

#include <string>
#include <vector>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace builder {

// Both the readings of group 3 and the block downloads of group 8 go through here; only the code,
// the texts and the block source differ between them.
TransportStatus RunDkrEcfBlock(PrinterLink& link, std::string_view code, std::string_view extension,
                               std::span<const std::string> texts, const DkrEcfParams* params,
                               DkrEcfReply* reply, BlockSource source) {
    // A null block counts as a new command, so a caller that passes no block always sends the
    // command and never fetches a follow-up block.
    const bool newCommand = params == nullptr || params->newCommand != 0;
    TransportStatus r =
        newCommand ? ExchangeDkrEcf(link, code, extension, texts) : link.RequestNextDkrEcfBlock();
    // On a failed exchange, or with no reply to fill, nothing is read and the reply keeps whatever
    // it held.
    if (r != status::kSuccess || reply == nullptr) return r;
    // This status result is returned only when the reply has nine fields or fewer; otherwise the
    // text read below replaces it, so the outcome returned is that of the last read.
    r = ReadDkrEcfStatus(link, *reply);
    std::string block;
    // With nine fields or fewer the block stays empty, which leaves data empty and dataLength 0
    // while more is still set from the printer.
    if (link.CountReplyFields() > kDkrEcfItemThreshold) {
        r = link.GetReplyFieldText(source == BlockSource::kDataPart ? 9 : 10, block);
    }
    // The data part ends with the '|' of its last item; an item read alone has none, and its
    // last byte is data.
    if (!block.empty() && block.back() == '|') block.pop_back();
    // Longer blocks are cut to kReplyDataCapacity - 1 bytes, and dataLength counts the bytes kept,
    // not those received.
    if (block.size() > kReplyDataCapacity - 1) block.resize(kReplyDataCapacity - 1);
    reply->dataLength = static_cast<int32_t>(block.size());
    reply->data = std::move(block);
    // While this is 'S', the rest is fetched by calling again with the block's new-command flag
    // set to 0.
    reply->more = link.IsDkrEcfMoreDataPending() != 0 ? 'S' : 'N';
    return r;
}

// Every status-only command goes out with extension "00"; any items in the reply are left unread
// here, so callers such as the reduction Z read them afterwards.
TransportStatus RunDkrEcfStatusOnly(PrinterLink& link, std::string_view code,
                                    std::span<const std::string> texts, DkrEcfReply* reply) {
    TransportStatus r = ExchangeDkrEcf(link, code, "00", texts);
    if (r != status::kSuccess || reply == nullptr) return r;
    return ReadDkrEcfStatus(link, *reply);
}

}  // namespace builder

namespace {

using namespace builder;

// ---- group 3 ------------------------------------------------------------------------------

TransportStatus BuildReadingX(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    return RunDkrEcfBlock(link, "14", "00", ParamsOrEmpty(p, 1), p, r, BlockSource::kFirstItem);
}

TransportStatus BuildReductionZ(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    TransportStatus result = RunDkrEcfStatusOnly(link, "15", ParamsOrEmpty(p, 3), r);
    // The slot is read only when there is a reply and it carries items beyond the status fields;
    // otherwise the status-only outcome stands.
    if (r == nullptr || link.CountReplyFields() <= kDkrEcfItemThreshold) return result;
    // Item 10 goes whole into the first slot: a width of 0 runs to the end of the reply block.
    static constexpr SlotLayout kSlot[] = {{10, 0}};
    return ReadSlots(link, kSlot, r->slots);
}

// Five texts, then the same block flow as the reading X, with its data taken from item 10.
TransportStatus BuildFiscalMemoryReport(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    return RunDkrEcfBlock(link, "16", "00", ParamsOrEmpty(p, 5), p, r, BlockSource::kFirstItem);
}

// The code is a template argument, so it must be a named constant char array such as k23; Count
// texts are taken from the block, and 0 sends none.
template <const char* Code, size_t Count>
TransportStatus BuildStatusOnly(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    return RunDkrEcfStatusOnly(link, Code, ParamsOrEmpty(p, Count), r);
}

constexpr char k23[] = "23", k64[] = "64";

// Each entry pairs a catalogue index with its builder; command_catalogue.cpp dispatches to this
// table.
constexpr DkrEcfEntry kReportCommands[] = {
    {catalogue::kDkrEcfReadingX, BuildReadingX},
    {catalogue::kDkrEcfReductionZ, BuildReductionZ},
    {catalogue::kDkrEcfFiscalMemoryReport, BuildFiscalMemoryReport},
    {catalogue::kDkrEcfTransferReport, BuildStatusOnly<k23, 1>},
    {catalogue::kDkrEcfDetailReprint, BuildStatusOnly<k64, 3>},
};

// ---- group 5 ------------------------------------------------------------------------------

TransportStatus BuildQuery9938(PrinterLink& link, const DkrEcfParams*, DkrEcfReply* r) {
    // The block is ignored: the index 99 and selector 38 always go out under code 1A, and only the
    // status is read, unlike the group 8 data query.
    const std::string texts[] = {"99", "38"};
    TransportStatus result = ExchangeDkrEcf(link, "1A", "00", texts);
    if (result != status::kSuccess || r == nullptr) return result;
    return ReadDkrEcfStatus(link, *r);
}

constexpr char k18[] = "18", k50[] = "50", k51[] = "51", k52[] = "52", k53[] = "53", k54[] = "54",
               k55[] = "55", k56[] = "56", k59[] = "59", k5A[] = "5A", k5B[] = "5B", k5C[] = "5C",
               k5D[] = "5D", k5E[] = "5E", k5F[] = "5F", k62[] = "62", k65[] = "65", k95[] = "95",
               k9A[] = "9A", k9B[] = "9B", k46[] = "46", k47[] = "47";

// The two ways of leaving intervention share code 47 and differ only in sending no texts or six.
constexpr DkrEcfEntry kConfigurationCommands[] = {
    {catalogue::kDkrEcfConfigQuery9938, BuildQuery9938},
    {catalogue::kDkrEcfConfigAppMessage, BuildStatusOnly<k18, 1>},
    {catalogue::kDkrEcfConfigDaylightSaving, BuildStatusOnly<k50, 1>},
    {catalogue::kDkrEcfConfigTaxRate, BuildStatusOnly<k51, 3>},
    {catalogue::kDkrEcfConfigEnableFinancial, BuildStatusOnly<k52, 6>},
    {catalogue::kDkrEcfConfigDisableFinancial, BuildStatusOnly<k53, 6>},
    {catalogue::kDkrEcfConfigPayment, BuildStatusOnly<k54, 3>},
    {catalogue::kDkrEcfConfigNonFiscalTotalizer, BuildStatusOnly<k55, 3>},
    {catalogue::kDkrEcfConfigManagerReport, BuildStatusOnly<k56, 2>},
    {catalogue::kDkrEcfConfigPublicKey, BuildStatusOnly<k59, 2>},
    {catalogue::kDkrEcfConfigTransferAddress, BuildStatusOnly<k5A, 1>},
    {catalogue::kDkrEcfConfigStore, BuildStatusOnly<k5B, 1>},
    {catalogue::kDkrEcfConfigEcfNumber, BuildStatusOnly<k5C, 1>},
    {catalogue::kDkrEcfConfigUserInformation, BuildStatusOnly<k5D, 3>},
    {catalogue::kDkrEcfConfigAuthorisedDocuments, BuildStatusOnly<k5E, 1>},
    {catalogue::kDkrEcfConfigCnpjIeIm, BuildStatusOnly<k5F, 7>},
    {catalogue::kDkrEcfConfigCurrencySymbol, BuildStatusOnly<k62, 1>},
    {catalogue::kDkrEcfConfigClock, BuildStatusOnly<k65, 3>},
    {catalogue::kDkrEcfConfigConsumerFooter, BuildStatusOnly<k95, 3>},
    {catalogue::kDkrEcfConfigOperator, BuildStatusOnly<k9A, 1>},
    {catalogue::kDkrEcfConfigGrandTotalCoding, BuildStatusOnly<k9B, 1>},
    {catalogue::kDkrEcfEnterIntervention, BuildStatusOnly<k46, 4>},
    {catalogue::kDkrEcfLeaveIntervention, BuildStatusOnly<k47, 0>},
    {catalogue::kDkrEcfLeaveInterventionWithData, BuildStatusOnly<k47, 6>},
};

// ---- group 6 ------------------------------------------------------------------------------

constexpr char k06[] = "06", k0B[] = "0B", k19[] = "19";

// None of these sends texts, so any block passed in is not read.
constexpr DkrEcfEntry kPrinterControlCommands[] = {
    {catalogue::kDkrEcfOpenDrawer, BuildStatusOnly<k06, 0>},
    {catalogue::kDkrEcfCutPaper, BuildStatusOnly<k0B, 0>},
    {catalogue::kDkrEcfInterruptReading, BuildStatusOnly<k19, 0>},
};

}  // namespace

// Each returns a view over a static table, so the span stays valid for the program's lifetime.
std::span<const DkrEcfEntry> DkrEcfReportCommands() { return kReportCommands; }
std::span<const DkrEcfEntry> DkrEcfConfigurationCommands() { return kConfigurationCommands; }
std::span<const DkrEcfEntry> DkrEcfPrinterControlCommands() { return kPrinterControlCommands; }

}  // namespace printerlink
