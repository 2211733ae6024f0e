#pragma once
// The serial number of a generation-1/2 detail-tape image ("MFD00x"): the text at offset 32 of
// the stream's 108-byte header. The decoders of these images grow beside it.

#include <string>

namespace detailtape {

// 0 with the serial ("%20.20s" of the field up to its first NUL, blank padding kept); 1 when the
// file cannot be read, is shorter than the header, does not start with "MFD00" or its serial field
// is blank.
int ScanMfdSerialNumber(const std::string& imagePath, std::string& serial);

}  // namespace detailtape
