#pragma once
// Renaming the Ato COTEPE file a data-file run wrote ("<base>_CTP.txt") after the printer: its
// serial number, the printer's clock and the memory the file came from.

#include <string>

namespace session {
class InterfaceCore;
}

namespace jobs {

// The new file name (without folder) for a style: 0 gives the memory kind's tag ("MF" 1, "MFD"
// 2, "TDM" 3, nothing otherwise), the serial number field's last six characters, "_YYYYMMDD_
// HHMMSS.txt"; 1 gives "TV0", its last five characters, "." and one character each for day,
// month and two-digit year (a digit below 10, a letter from 'A' for 10). clock is
// DDMMYYYYHHMMSS, serialField the printer's 20-character serial number field. "" for any other
// style, and when the name would hold anything but letters, digits, '-' and '_' besides its dots
// (a serial number or clock the printer answered oddly never becomes a path).
std::string CotepeRenameTarget(int memoryKind, int style, const std::string& serialField,
                               const std::string& clock);

class CotepeFileRename {
public:
    explicit CotepeFileRename(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::RenameCotepeFile: "<base>_CTP.txt" becomes the style's name in the base's
    // folder. 1 when the style is unknown, the file is missing, a file of the new name already
    // exists (it is never replaced) or the rename fails; a failed printer reading gives its result.
    int RenameCotepeFile(const char* base, int memoryKind, int style);

private:
    session::InterfaceCore& session_;
};

}  // namespace jobs
