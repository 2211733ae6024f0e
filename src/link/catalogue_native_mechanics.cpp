// Native group 13: the paper feed and cut, and any native command written by the application as
// one text line, "CODE|EXT|P1|P2...".
//
// A line is outside input: it is taken apart on a copy (the caller's text is never written), it
// is one command at most, and a line that does not name a command whole (code and extension of
// four hexadecimal digits each) or that is longer than the builder takes sends nothing rather
// than something else than was written.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/call_log.h"
#include "link/catalogue_builders.h"
#include "link/native_frame.h"

namespace printerlink {
namespace {

using namespace builder;

constexpr NativeCommandShape kPaperFeed{"0701", ExtAlways0000, 1, NullBlock::kCodeAlone, "", {}};
constexpr NativeCommandShape kPaperCut{"0702", ExtAlways0000, 0, NullBlock::kCodeAlone, "", {}};

template <const NativeCommandShape& Shape>
TransportStatus Run(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    return RunNative(link, Shape, p, reply);
}

bool IsCommandWord(std::string_view text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// A line taken apart: a comment, or the code, the extension and the parameters in order.
struct RawLine {
    bool comment = false;
    std::vector<std::string> fields;
};

// The line without its tabs and line feeds, split at every '|' with empty fields kept. A line
// longer than kRawLineMaxChars, or one whose first two fields are not command words, is refused.
TransportStatus ParseRawLine(const CommandParams* p, RawLine& out) {
    if (p == nullptr || p->text.empty()) return status::kNullData;
    const std::string& line = p->text[0];
    if (line.size() > catalogue::kRawLineMaxChars) return status::kTooLong;
    std::string copy = line;
    std::erase_if(copy, [](char c) { return c == '\t' || c == '\n'; });
    if (!copy.empty() && (copy.front() == '/' || copy.front() == ';')) {
        out.comment = true;
        return status::kSuccess;
    }
    out.fields.assign(1, std::string());
    for (char c : copy) {
        if (c == '|') {
            out.fields.emplace_back();
        } else {
            out.fields.back() += c;
        }
    }
    // A code without an extension is no command.
    if (out.fields.size() < 2) return status::kNullData;
    if (!IsCommandWord(out.fields[0]) || !IsCommandWord(out.fields[1])) return status::kBadHexDigit;
    return status::kSuccess;
}

// Sends the parsed line: raw text parameters for variant 0, hexadecimal byte text for any other.
// A comment sends nothing and succeeds.
TransportStatus SendRawLine(PrinterLink& link, const CommandParams* p, bool& sent) {
    sent = false;
    RawLine line;
    if (TransportStatus r = ParseRawLine(p, line); r != status::kSuccess || line.comment) return r;
    const int32_t kind = p->variant == 0 ? kFieldRaw : kFieldHexText;
    const std::vector<std::string> params(line.fields.begin() + 2, line.fields.end());
    sent = true;
    return ExchangeNativeAs(link, line.fields[0], line.fields[1], params, kind,
                            catalogue::RawLineCarriesKey(p->text[0]));
}

// Index 3: the line with the status words of its reply.
TransportStatus BuildRawLine(PrinterLink& link, const CommandParams* p, CommandReply* reply) {
    bool sent = false;
    TransportStatus r = SendRawLine(link, p, sent);
    if (r != status::kSuccess || !sent || reply == nullptr) return r;
    return ReadNativeStatusWords(link, *reply);
}

// Index 4: the line as index 3 sends it; the reply's data fields appended to
// slot 0, each followed by '|' (an empty field as one blank), never past the reply capacity.
TransportStatus BuildRawLineWithReply(PrinterLink& link, const CommandParams* p,
                                      CommandReply* reply) {
    bool sent = false;
    TransportStatus r = SendRawLine(link, p, sent);
    if (r != status::kSuccess || !sent || reply == nullptr) return r;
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
    {catalogue::kNativePaperFeed, Run<kPaperFeed>},
    {catalogue::kNativePaperCut, Run<kPaperCut>},
    {catalogue::kNativeRawLine, BuildRawLine},
    {catalogue::kNativeRawLineWithReply, BuildRawLineWithReply},
};

// A field as the builder reads it, and, so that no spelling of a key command slips into a log,
// without the blanks around it.
std::string FieldForKeyCheck(std::string_view field) {
    std::string out;
    for (char c : field) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) out += c;
    }
    return out;
}

}  // namespace

std::span<const NativeEntry> NativeMechanicsCommands() { return kMechanicsCommands; }

namespace catalogue {

bool RawLineCarriesKey(std::string_view line) {
    const std::string code = FieldForKeyCheck(line.substr(0, line.find('|')));
    return code == "0521" || code == "0525";
}

std::string RawLineAsLogged(std::string_view line) {
    const size_t codeEnd = line.find('|');
    if (!RawLineCarriesKey(line) || codeEnd == std::string_view::npos) return std::string(line);
    size_t kept = codeEnd + 1;
    const size_t extensionEnd = line.find('|', kept);
    if (extensionEnd != std::string_view::npos &&
        IsCommandWord(FieldForKeyCheck(line.substr(kept, extensionEnd - kept))))
        kept = extensionEnd + 1;
    std::string shown(line.substr(0, kept));
    if (kept < line.size()) shown += core::kMaskedSecret;
    return shown;
}

}  // namespace catalogue

}  // namespace printerlink
