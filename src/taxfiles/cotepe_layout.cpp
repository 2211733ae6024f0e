/*
 * Builds blank COTEPE records. CotepeBlankTemplate gives, for each record type, the run of zero
 * and space fill that follows the 44-character key block. CotepeRecordWidth adds the key block to
 * that fill, except for the fixed widths of E01, E02 and the long E14. CotepeBlankRecord prefixes
 * the fill with the KeyBlock body for the type's name and the identity.
 */
#include "taxfiles/cotepe_layout.h"

#include <initializer_list>

#include "taxfiles/document_records.h"
#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

constexpr std::size_t kKeyBlockWidth = 44;

struct Run {
    char c;
    int n;
};

// Appends each run's character n times, in order; for example {{Z, 2}, {B, 3}} gives "00" followed
// by three spaces.
std::string Runs(std::initializer_list<Run> runs) {
    std::string text;
    for (const Run& run : runs) text.append(static_cast<std::size_t>(run.n), run.c);
    return text;
}

constexpr char Z = '0';
constexpr char B = ' ';

}  // namespace

// Types 14 and 19 share one fill, as do 17 and 18; types 1 to 3 and any type outside 4 to 21 give
// an empty string.
std::string CotepeBlankTemplate(int type) {
    switch (type) {
        case 4:
            return Runs({{Z, 2}, {B, 14}, {Z, 14}, {B, 14}, {Z, 24}});
        case 5:
            return Runs({{Z, 14}, {B, 24}});
        case 6:
            return Runs({{Z, 14}, {B, 18}});
        case 7:
            return Runs({{B, 18}});
        case 8:
            return Runs({{Z, 14}, {B, 20}});
        case 9:
            return Runs({{Z, 6}, {B, 15}});
        case 10:
            return Runs({{Z, 6}, {B, 8}, {Z, 26}});
        case 11:
            return Runs({{Z, 78}, {B, 14}});
        case 12:
            return Runs({{Z, 20}, {B, 22}, {Z, 14}, {B, 1}});
        case 13:
            return Runs({{Z, 8}, {B, 7}, {Z, 13}});
        case 14:
        case 19:
            return Runs({{Z, 14},
                         {B, 8},
                         {Z, 27},
                         {B, 1},
                         {Z, 13},
                         {B, 1},
                         {Z, 14},
                         {B, 1},
                         {Z, 13},
                         {B, 41},
                         {Z, 14}});
        case 15:
            return Runs(
                {{Z, 17}, {B, 114}, {Z, 7}, {B, 3}, {Z, 38}, {B, 8}, {Z, 33}, {B, 1}, {Z, 2}});
        case 16:
            return Runs({{Z, 30}, {B, 16}});
        case 17:
        case 18:
            return Runs({{Z, 8}, {B, 15}, {Z, 13}});
        case 20:
            return Runs({{Z, 17}, {B, 15}, {Z, 52}, {B, 1}, {Z, 13}});
        case 21:
            return Runs({{Z, 20}, {B, 15}, {Z, 13}, {B, 1}, {Z, 13}});
        default:
            return {};
    }
}

// E14 is 197 wide in its long form and otherwise 44 + 147 = 191; a type with no template gives 0.
std::size_t CotepeRecordWidth(int type, bool longE14) {
    if (type == 1) return 166;
    if (type == 2) return 272;
    if (type == 14 && longE14) return 197;
    const std::size_t tail = CotepeBlankTemplate(type).size();
    return tail == 0 ? 0 : kKeyBlockWidth + tail;
}

std::string CotepeTypeName(int type) {
    std::string name = "E";
    // Zero-filled to two digits, so type 7 becomes "E07".
    AppendZeroFilled(name, static_cast<uint64_t>(type), 2);
    return name;
}

std::string CotepeBlankRecord(int type, const EcfIdentity& identity) {
    const std::string tail = CotepeBlankTemplate(type);
    // A type without a template yields no record at all, not a bare key block.
    if (tail.empty()) return {};
    FixedWidthRecord record;
    return KeyBlock(record, CotepeTypeName(type), identity).Body() + tail;
}

}  // namespace taxfiles
