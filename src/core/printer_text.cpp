/*
 * Turns caller arguments into printer byte sequences and rewrites dump streams in place, each
 * function working only on its arguments. Text attributes and barcodes become ESC-led commands.
 * BuildBarcodeCommand checks its arguments through RefusedBarcodeArgument before writing anything,
 * and hands code-set-C data to PackCodeSetCDigits. The two promotional lines are cut from fixed
 * positions of the caller's texts through Part, so short inputs give shorter lines rather than
 * errors. WalkDumpCommandStream steps over records using the table of layouts, and stops as soon
 * as a code is unknown or a record would leave the stream.
 */
#include "core/printer_text.h"

#include <algorithm>
#include <array>

#include "core/text_helpers.h"
#include "platform/fs.h"

namespace core {
namespace {

constexpr char kEsc = 0x1B;

// The part of a text from position `from` (0-based), at most n characters; empty past the end.
std::string_view Part(std::string_view text, std::size_t from, std::size_t n) {
    if (from >= text.size()) return {};
    return text.substr(from, n);
}

}  // namespace

// The attribute accumulates over the whole text: each tag emits the full byte after its change,
// not just the changed bit. For example "<AN>x<AS>y<DN>" gives ESC 0x21 x ESC 0x23 y ESC 0x22.
void TranslateAttributeTags(std::string& text) {
    uint8_t attribute = 0x20;
    std::string out;
    out.reserve(text.size());
    const std::size_t len = text.size();
    for (std::size_t i = 0; i < len; ++i) {
        // A tag is exactly four characters. The test i + 3 < len keeps the closing '>' inside the
        // text, so a '<' among the last three characters is copied as it is.
        if (text[i] == '<' && i + 3 < len && text[i + 3] == '>') {
            const int onOff = ToUpperAscii(static_cast<unsigned char>(text[i + 1]));
            const int letter = ToUpperAscii(static_cast<unsigned char>(text[i + 2]));
            uint8_t bit = 0;
            switch (letter) {
                case 'N':
                    bit = 0x01;
                    break;
                case 'S':
                    bit = 0x02;
                    break;
                case 'L':
                    bit = 0x04;
                    break;
                case 'A':
                    bit = 0x08;
                    break;
                case 'I':
                    bit = 0x10;
                    break;
                case 'T':
                    // T covers all five bits, so AT gives 0x3F; DT goes straight back to the
                    // starting 0x20 below.
                    bit = 0x1F;
                    break;
                default:
                    break;
            }
            // A recognised letter whose first character is neither A nor D falls through, and the
            // four characters are copied unchanged.
            if (bit != 0 && (onOff == 'A' || onOff == 'D')) {
                if (onOff == 'A') {
                    attribute = static_cast<uint8_t>(attribute | bit);
                } else if (letter == 'T') {
                    attribute = 0x20;
                } else {
                    attribute = static_cast<uint8_t>(attribute & ~bit);
                }
                out.push_back(kEsc);
                out.push_back(static_cast<char>(attribute));
                // This skips the rest of the tag; the loop's own ++i then moves past the '>'.
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    text = std::move(out);
}

// Arguments are checked in position order and the first refusal wins. For example, type 300 with
// p2 0 reports position 1, not 2.
BarcodeRefusal RefusedBarcodeArgument(int type, int p2, int p3, int p4, int p5) {
    constexpr int kHeight = 2, kWidth = 3;
    const int bytes[4] = {type, p2, p3, p4};
    for (int position = 1; position <= 4; ++position) {
        const int v = bytes[position - 1];
        if (v < 0 || v > 0xFF) return {position, false};
        // Only height and width refuse zero. A zero type or p4 is allowed because
        // BuildBarcodeCommand replaces it by 'A' or '0'.
        if (v == 0 && (position == kHeight || position == kWidth)) return {position, true};
    }
    // The font goes as its digit character '0' + p5: below 0 it would be another character, down
    // to the zero byte that ends the printed line.
    if (p5 < 0 || p5 > 0xFF - '0') return {5, false};
    return {};
}

int BuildBarcodeCommand(int type, int p2, int p3, int p4, int p5, std::string_view data,
                        std::string& out, int32_t& count) {
    count = 0;
    // Refusal is checked before the empty-data case, so bad arguments with empty data still give
    // kBarcodeRefused.
    if (RefusedBarcodeArgument(type, p2, p3, p4, p5).position != 0) return kBarcodeRefused;
    if (data.empty()) return 0;
    // The type travels as its own byte, so 73 gives 'I' and takes the code-set-C path below.
    const char typeLetter = type == 0 ? 'A' : static_cast<char>(type);
    out.clear();
    out.push_back(kEsc);
    out.push_back(static_cast<char>(0x80));
    out.push_back(typeLetter);
    out.push_back(static_cast<char>(p2));
    out.push_back(static_cast<char>(p3));
    out.push_back(p4 == 0 ? '0' : static_cast<char>(p4));
    out.push_back(static_cast<char>('0' + p5));
    if (typeLetter == 'I' && data.starts_with("[C")) {
        std::string packed(data);
        int32_t packedCount = 0;
        PackCodeSetCDigits(packed, packedCount);
        out += packed;
        // count equals out.size(): the 7 command bytes plus packedCount, which is 2 for "{C" and
        // one per packed byte. "[C12345" packs to "{C" and the bytes 1, 23 and 45, so count is 7 +
        // 5 = 12.
        count = packedCount + 7;
    } else {
        // Data longer than 255 characters is cut only on this path; packed code-set-C data is
        // appended whole.
        out += data.substr(0, 255);
    }
    return static_cast<int>(out.size());
}

int PackCodeSetCDigits(std::string& text, int32_t& count) {
    if (!text.starts_with("[C")) return 0;
    const std::string digits = text.substr(2);
    std::string packed = "{C";
    count += 2;
    std::size_t i = 0;
    // With an odd number of digits the first stands alone. "[C123" gives '{' 'C' followed by the
    // bytes 1 and 23, and count grows by 4.
    if (digits.size() % 2 == 1) {
        packed.push_back(static_cast<char>(digits[0] - '0'));
        ++count;
        i = 1;
    }
    // After the odd case the remaining digits come in pairs. The test i + 1 < size reads each pair
    // as two decimal digits.
    for (; i + 1 < digits.size(); i += 2) {
        packed.push_back(static_cast<char>((digits[i] - '0') * 10 + (digits[i + 1] - '0')));
        ++count;
    }
    text = std::move(packed);
    return 0;
}

// Positions 6, 4 and 2 of YYYYMMDD give DD, MM and YY. Part returns only what is there, so a user
// data shorter than 26 characters adds nothing and the line simply ends earlier.
std::string FormatCupomManiaLine(std::string_view userData, std::string_view date,
                                 std::string_view counter, std::string_view storeNumber) {
    std::string line = "ENVIE SMS P/ 6789: ";
    line += Part(userData, 25, 8);
    line += Part(date, 6, 2);
    line += Part(date, 4, 2);
    line += Part(date, 2, 2);
    line += Part(counter, 0, 6);
    line += Part(storeNumber, 0, 3);
    return line;
}

std::string FormatMinasLegalLine(std::string_view amount, std::string_view date,
                                 std::string& userData) {
    std::string dateText;
    dateText += Part(date, 6, 2);
    dateText += Part(date, 4, 2);
    dateText += Part(date, 0, 4);

    // The positions are those of the punctuated registration number, so they are removed from the
    // right to keep the earlier ones in place.
    for (std::size_t position : {16u, 11u, 7u, 3u}) {
        // Each erase runs only when the text reaches that position, so a shorter text loses only
        // the earlier separators. "12.345" loses just its 3rd character and becomes "12345".
        if (position <= userData.size()) userData.erase(position - 1, 1);
    }
    // The cut comes after the removals, so the 14 counts the characters that remain.
    if (userData.size() > 14) userData.resize(14);

    std::string line = "MINAS LEGAL: ";
    line += userData;
    line += ' ';
    line += dateText;
    line += ' ';
    line += amount;
    return line;
}

namespace {

// One step of a record's layout: a run of fixed bytes or of zero-terminated texts.
struct LayoutStep {
    uint16_t bytes = 0;
    uint16_t texts = 0;
};

// A record's code and up to three steps, applied in order. Unused steps are zero and skip nothing.
struct RecordLayout {
    uint16_t code;
    std::array<LayoutStep, 3> steps;
};

// This is the one record whose body WalkDumpCommandStream rewrites; the first two bytes of its
// body are the day number.
constexpr uint16_t kDateRecord = 0x79D;

// Each entry's steps give its body length. For example, a 0x6BA body is 3 bytes then 20
// zero-terminated texts, and a 0x75A body is 5 texts, 1 byte, then 3 texts. A code missing from
// this table ends the walk.
constexpr RecordLayout kLayouts[] = {
    {0x6BA, {{{3, 0}, {0, 20}}}},
    {0x6BD, {{{1, 0}}}},
    {0x6BE, {{{5, 0}, {0, 20}}}},
    {0x6C0, {{{0, 20}}}},
    {0x745, {{{10, 0}}}},
    {0x746, {{{26, 0}}}},
    {0x747, {{{180, 0}}}},
    {0x755, {{{9, 0}}}},
    {0x756, {{{4, 0}}}},
    {0x758, {{{0, 1}}}},
    {0x75A, {{{0, 5}, {1, 0}, {0, 3}}}},
    {0x75B, {{{0, 1}}}},
    {0x766, {{{1, 0}}}},
    {0x769, {{{1, 0}}}},
    {0x76C, {{{1, 0}}}},
    {0x76D, {{{1, 0}}}},
    {0x77F, {{{108, 0}}}},
    {0x780, {{{120, 0}}}},
    {0x781, {{{160, 0}}}},
    {0x782, {{{40, 0}}}},
    {0x79B, {{{1, 0}}}},
    {0x79C, {{{0, 1}}}},
    {kDateRecord, {{{6, 0}}}},
    {0x863, {{{1, 0}}}},
};

// Linear search; each code appears once in the table.
const RecordLayout* FindLayout(uint16_t code) {
    for (const auto& layout : kLayouts) {
        if (layout.code == code) return &layout;
    }
    return nullptr;
}

// Reads little-endian. The caller must make sure at + 1 lies inside the span.
uint16_t ReadLe16(std::span<const uint8_t> s, std::size_t at) {
    return static_cast<uint16_t>(s[at] | (s[at + 1] << 8));
}

// Steps over one record's body; false when it would run past the end.
bool SkipLayout(std::span<const uint8_t> s, std::size_t& pos, const RecordLayout& layout) {
    for (const auto& step : layout.steps) {
        // The comparison is made against the remaining length so that pos + bytes cannot wrap; pos
        // never exceeds the size here.
        if (step.bytes > s.size() - pos) return false;
        pos += step.bytes;
        for (int t = 0; t < step.texts; ++t) {
            const auto end =
                std::find(s.begin() + static_cast<std::ptrdiff_t>(pos), s.end(), uint8_t{0});
            // A text with no terminating zero before the end counts as running past the end.
            if (end == s.end()) return false;
            pos = static_cast<std::size_t>(end - s.begin()) + 1;
        }
    }
    return true;
}

}  // namespace

void WalkDumpCommandStream(std::span<uint8_t> stream, std::string_view date) {
    if (stream.size() < 2) return;
    // An unreadable date gives -1. No unsigned 16-bit day is below -1, so the stream is then left
    // unchanged.
    const int floorDay = DaysSince2000(date);
    // A stream whose first word is 0x000B starts its records at offset 9; any other stream starts
    // at offset 2.
    std::size_t pos = ReadLe16(stream, 0) == 0x000B ? 9 : 2;
    while (pos + 2 <= stream.size()) {
        const uint16_t code = ReadLe16(stream, pos);
        pos += 2;
        // End codes stop the walk before any layout lookup.
        if ((code >= 0x47D && code <= 0x48A) || code == 0x784) return;
        const RecordLayout* layout = FindLayout(code);
        if (layout == nullptr) return;
        const std::size_t body = pos;
        // The body is stepped over before the day is read, so the two bytes at body are known to
        // lie inside the stream.
        if (!SkipLayout(stream, pos, *layout)) return;
        if (code == kDateRecord && ReadLe16(stream, body) < floorDay) {
            // The day is written back little-endian; for example, floorDay 8500 becomes the bytes
            // 0x34 0x21.
            stream[body] = static_cast<uint8_t>(floorDay & 0xFF);
            stream[body + 1] = static_cast<uint8_t>((floorDay >> 8) & 0xFF);
        }
    }
}

int CopyFileStreams(const std::string& sourcePath, const std::string& destinationPath) {
    std::string content;
    if (!platform::ReadWholeFile(sourcePath, content)) return 0;
    return platform::WriteFileAtomically(destinationPath, content) ? 1 : 0;
}

}  // namespace core
