// DKR/ECF group 8: the data query, the read path of every DKR/ECF query.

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

constexpr DkrEcfEntry kDataCommands[] = {
    {catalogue::kDkrEcfDataQuery, BuildDataQuery},
};

}  // namespace

std::span<const DkrEcfEntry> DkrEcfDataCommands() { return kDataCommands; }

}  // namespace printerlink
