#pragma once
// A detail-tape image that cannot be decoded leaves "dump_mfd.txt" beside it: which image, how
// large, and why and where the decoder stopped. The file run that read the image fails and writes
// nothing, so this is what a support engineer has to look at the bytes with, without downloading
// the memory again.

#include <string>
#include <string_view>

namespace detailtape {

inline constexpr std::string_view kDiagnosticFileName = "dump_mfd.txt";

// The diagnostic's path for an image: the same folder.
std::string DiagnosticPathFor(const std::string& imagePath);

// Writes (replaces) the diagnostic of the image; false when it cannot be written, which changes
// nothing else: the decode has failed either way.
bool WriteDecodeDiagnostic(const std::string& imagePath, std::string_view why);

}  // namespace detailtape
