// DKR/ECF group 8: the data query, the read path of every DKR/ECF query, and the downloads in
// blocks.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// 1A data query: p[0] the index, p[1] the selector. The items are joined with '|'; the status
// query (index 99, selector 2) answers binary words, written as four hexadecimal digits each.
TransportStatus BuildDataQuery(PrinterLink& link, const DkrEcfParams* params, DkrEcfReply* reply) {
    const std::vector<std::string> texts = ParamsOrEmpty(params, 2);
    TransportStatus r = ExchangeDkrEcf(link, "1A", "00", texts);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadDkrEcfStatus(link, *reply);
    const bool statusQuery = std::atoi(texts[0].c_str()) == 99 && std::atoi(texts[1].c_str()) == 2;
    const int32_t count = link.CountReplyFields();
    if (count <= kDkrEcfItemThreshold) return r;
    std::string joined;
    for (int32_t item = 10; item <= count; ++item) {
        std::string text;
        if (statusQuery) {
            uint16_t word = 0;
            r = ReadWord(link, item, word);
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

// 66, the basic-software image: the new-command flag is its only parameter.
TransportStatus BuildBasicSoftwareImage(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    return RunDkrEcfBlock(link, "66", "00", {}, p, r, BlockSource::kDataPart);
}

// 67, 68, 69 and 96: the type, the range start and the range end.
template <const char* Code>
TransportStatus BuildRangedImage(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    return RunDkrEcfBlock(link, Code, "00", ParamsOrEmpty(p, 3), p, r, BlockSource::kDataPart);
}
constexpr char k67[] = "67", k68[] = "68", k69[] = "69", k96[] = "96";

// 93, the command-set version: a slot of four characters and the rest.
TransportStatus BuildCommandSetVersion(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    TransportStatus result = ExchangeDkrEcf(link, "93", "00", ParamsOrEmpty(p, 1));
    if (result != status::kSuccess || r == nullptr) return result;
    result = ReadDkrEcfStatus(link, *r);
    if (link.CountReplyFields() <= kDkrEcfItemThreshold) return result;
    static constexpr SlotLayout kSlots[] = {{10, 5}, {11, 0}};
    return ReadSlots(link, kSlots, r->slots);
}

// FF with extension 06: read as a block, but the status bytes only give the three words, the
// data part is read whatever the field count, and an empty one reads as erased memory.
TransportStatus BuildBlockFF(PrinterLink& link, const DkrEcfParams* p, DkrEcfReply* r) {
    const bool newCommand = p == nullptr || p->newCommand != 0;
    TransportStatus result =
        newCommand ? ExchangeDkrEcf(link, "FF", "06", {}) : link.RequestNextDkrEcfBlock();
    if (result != status::kSuccess || r == nullptr) return result;
    DkrEcfReply status;
    result = ReadDkrEcfStatus(link, status);
    r->printerStatus = status.printerStatus;
    r->fiscalStatus = status.fiscalStatus;
    r->returnCode = status.returnCode;
    r->more = link.IsDkrEcfMoreDataPending() != 0 ? 'S' : 'N';
    std::string block;
    result = link.GetReplyFieldText(9, block);
    if (block.empty()) {
        r->data.assign(kReplyDataCapacity, '\xFF');
        r->dataLength = 0;
        return result;
    }
    if (block.back() == '|') block.pop_back();
    if (block.size() > kReplyDataCapacity - 1) block.resize(kReplyDataCapacity - 1);
    r->dataLength = static_cast<int32_t>(block.size());
    r->data = std::move(block);
    return result;
}

constexpr DkrEcfEntry kDataCommands[] = {
    {catalogue::kDkrEcfDataQuery, BuildDataQuery},
    {catalogue::kDkrEcfBasicSoftwareImage, BuildBasicSoftwareImage},
    {catalogue::kDkrEcfFiscalMemoryImage, BuildRangedImage<k67>},
    {catalogue::kDkrEcfDetailMemoryImage, BuildRangedImage<k68>},
    {catalogue::kDkrEcfTransferDataImage, BuildRangedImage<k69>},
    {catalogue::kDkrEcfCommandSetVersion, BuildCommandSetVersion},
    {catalogue::kDkrEcfCouponXml, BuildRangedImage<k96>},
    {catalogue::kDkrEcfBlockFF, BuildBlockFF},
};

}  // namespace

std::span<const DkrEcfEntry> DkrEcfDataCommands() { return kDataCommands; }

}  // namespace printerlink
