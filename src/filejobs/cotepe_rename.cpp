/*
 * Builds a file name from the printer's serial number field and clock, then renames
 * "<base>_CTP.txt" to it in the base's folder. CotepeRenameTarget only builds the name;
 * RenameCotepeFile reads the clock and printer data through the session, builds the name, checks
 * the source and target, and renames.
 */
#include "filejobs/cotepe_rename.h"

#include <cstdio>

#include "platform/fs.h"
#include "queries/identity_queries.h"
#include "queries/status_queries.h"
#include "session/interface_core.h"

namespace jobs {

namespace {

constexpr std::size_t kSerialFieldWidth = 20;

bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_' || c == '.';
}

bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Values of 10 and up map to letters through ASCII: 10 + 55 is 'A', and 25 gives 'P'.
char CodeCharacter(int value) { return static_cast<char>(value < 10 ? '0' + value : value + 55); }

}  // namespace

std::string CotepeRenameTarget(int memoryKind, int style, const std::string& serialField,
                               const std::string& clock) {
    // The 14-digit check keeps every substring below made of digits and keeps each pair read by
    // value() between 0 and 99.
    if (serialField.size() < kSerialFieldWidth || clock.size() < 14 ||
        !AllDigits(clock.substr(0, 14))) {
        return {};
    }
    const std::string serial = serialField.substr(0, kSerialFieldWidth);
    std::string name;
    if (style == 0) {
        static const char* const kTags[] = {"", "MF", "MFD", "TDM"};
        name = memoryKind >= 1 && memoryKind <= 3 ? kTags[memoryKind] : "";
        // Clock "05032026142030", serial ending "123456" and memoryKind 1 give
        // "MF123456_20260305_142030.txt".
        name += serial.substr(kSerialFieldWidth - 6) + "_" + clock.substr(4, 4) +
                clock.substr(2, 2) + clock.substr(0, 2) + "_" + clock.substr(8, 6) + ".txt";
    } else if (style == 1) {
        auto value = [&](std::size_t at) { return (clock[at] - '0') * 10 + (clock[at + 1] - '0'); };
        name = "TV0" + serial.substr(kSerialFieldWidth - 5) + ".";
        name += CodeCharacter(value(0));
        name += CodeCharacter(value(2));
        name += CodeCharacter(value(6));
    } else {
        return {};
    }
    // The check also covers the serial characters, so a '/' or a space in the printer's answer
    // gives "" rather than a path.
    for (char c : name) {
        if (!IsNameCharacter(c)) return {};
    }
    return name;
}

int CotepeFileRename::RenameCotepeFile(const char* base, int memoryKind, int style) {
    std::string clock;
    // Both printer queries run before the style and base are checked, so an unknown style still
    // costs the two queries.
    if (int r = queries::StatusQueries(session_).GetRealTimeClock(&clock); r != 0) return r;
    std::string printerData;
    if (int r = queries::IdentityQueries(session_).GetPrinterData(&printerData); r != 0) return r;
    if (style != 0 && style != 1) return 1;
    if (!base) return 1;
    const std::string name = CotepeRenameTarget(memoryKind, style, printerData, clock);
    if (name.empty()) {
        session_.Log(
            "COTEPE file not renamed: the printer's serial number or clock makes no "
            "file name");
        return 1;
    }
    const std::string baseText = base;
    const std::string from = baseText + "_CTP.txt";
    // Without a separator the target has no folder, so it lands in the current folder, while the
    // source is still "<base>_CTP.txt" as given.
    const std::size_t cut = baseText.find_last_of(platform::kPathSeparators);
    const std::string to =
        (cut == std::string::npos ? std::string() : baseText.substr(0, cut + 1)) + name;
    if (!platform::IsRegularFile(from)) return 1;
    // A file of the new name is never replaced: a second renaming of the same day fails instead.
    if (platform::PathExists(to)) {
        session_.Log("COTEPE file not renamed: " + to + " exists");
        return 1;
    }
    return platform::RenameFile(from, to) ? 0 : 1;
}

}  // namespace jobs
