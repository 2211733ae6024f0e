// Native group 13: commands written by the application as one text line. Only the line with its
// reply as text is here so far; the paper feed and cut and the line without a reply come with the
// peripheral operations.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

// The line is copied at most this long before it is taken apart.
constexpr size_t kRawLineCopyChars = 4096;

// "CODE|EXT|P1|P2..." without its tabs and line feeds, split at every '|' with empty fields kept.
std::vector<std::string> SplitRawLine(const std::string& line) {
    std::string copy = line.substr(0, kRawLineCopyChars);
    std::erase_if(copy, [](char c) { return c == '\t' || c == '\n'; });
    std::vector<std::string> fields(1);
    for (char c : copy) {
        if (c == '|') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Index 4: the line sent with its parameters as raw text; the reply's data fields appended to
// slot 0, each followed by '|' (an empty field as one blank), never past the reply capacity.
TransportStatus BuildRawLineWithReply(PrinterLink& link, const CommandParams* p,
                                      CommandReply* reply) {
    if (p == nullptr || p->text.empty()) return status::kNullData;
    const std::vector<std::string> fields = SplitRawLine(p->text[0]);
    // A code without an extension is no command: nothing goes out.
    if (fields.size() < 2) return status::kNullData;
    const std::vector<std::string> params(fields.begin() + 2, fields.end());
    TransportStatus r = ExchangeNative(link, fields[0], fields[1], params);
    if (r != status::kSuccess || reply == nullptr) return r;
    r = ReadNativeStatusWords(link, *reply);
    if (reply->slots.empty()) reply->slots.resize(1);
    std::string& text = reply->slots[0];
    const int32_t count = link.CountReplyFields();
    for (int32_t field = kStatusThreshold + 1; field <= count; ++field) {
        std::string value;
        r = link.GetReplyFieldText(field, value);
        if (r != status::kSuccess) return r;
        const std::string_view shown = value.empty() ? std::string_view(" ") : value;
        if (text.size() + shown.size() + 1 > kReplyDataCapacity - 1) return status::kTooLong;
        text.append(shown);
        text.push_back('|');
    }
    return r;
}

constexpr NativeEntry kMechanicsCommands[] = {
    {catalogue::kNativeRawLineWithReply, BuildRawLineWithReply},
};

}  // namespace

std::span<const NativeEntry> NativeMechanicsCommands() { return kMechanicsCommands; }

}  // namespace printerlink
