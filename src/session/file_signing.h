#pragma once
// The signature line (EAD) that a generated file gets while the EAD switch is on. The signer
// belongs with the tax files and is put in at load; an empty seam, like a signer without its key,
// makes the operation fail: the file stays as written, but no caller is told that it carries a
// signature it does not have.

#include <functional>
#include <string>

namespace session {

struct FileSigning {
    // Appends the signature line to a finished file (enable 1 signs). 0 when the line was written.
    std::function<int(int enable, const std::string& path)> signFile;
};

}  // namespace session
