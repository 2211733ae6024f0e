// The registry stand-in is a text file anyone with the user's rights can edit: whatever it holds,
// reading it and setting a value in it must end cleanly, and a value just set must read back as
// set (the rewrite keeps every other line as it was and never lets a line of the file pose as the
// new value). The first input byte splits the rest: that many bytes name the value, the next
// 16 bytes (at most) are its text, the remainder is the file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "support/temp_dir.h"

namespace {

const std::string& FilePath() {
    static testsupport::TempDir folder("tavro-fuzz-registry");
    static const std::string path = folder.File("InterfaceTavro.reg");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nameLength = std::min<size_t>(data[0] % 24, input.size());
    const std::string name = input.substr(0, nameLength);
    const std::string text = input.substr(nameLength, 16);
    const std::string file = input.substr(std::min(input.size(), nameLength + 16));

    const std::string& path = FilePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    const platform::RegistryKey key(path);
    key.ReadAll();
    platform::RegistryValue value;
    key.Read(name, value);
    key.Oversized();
    // A text value cuts at its first zero byte only where the store's own writer cuts it; the
    // file keeps any other byte escaped.
    if (key.WriteText(name, text)) {
        platform::RegistryValue back;
        if (!key.Read(name, back) || back.type != platform::RegistryType::Text || back.text != text)
            std::abort();
    }
    if (key.WriteNumber(name, static_cast<int32_t>(size) - 77)) {
        platform::RegistryValue back;
        if (!key.Read(name, back) || back.type != platform::RegistryType::Number ||
            back.number != static_cast<int32_t>(size) - 77)
            std::abort();
    }
    return 0;
}
