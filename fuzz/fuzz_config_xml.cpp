// "InterfaceTavro.xml" is outside input: any file a user or an installer leaves there must load
// without harm, and a save must never write past the record or leave a broken file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/config_store.h"
#include "platform/fs.h"

namespace {

std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/tavro-fuzz-config-XXXXXX";
        std::string f = mkdtemp(tmpl);
        setenv("TAVRO_REGISTRY_FILE", (f + "/reg.txt").c_str(), 1);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    const std::string path = platform::JoinPath(folder, "InterfaceTavro.xml");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    core::ConfigStore store;
    store.SetSearchFolders(folder, folder, folder);
    core::InterfaceConfig config;
    store.Load(config);
    core::FormatConfigDump(config);
    store.SaveKey(config, core::kConfigKeyLog);
    store.SaveKey(config, core::kConfigKeyPath);
    return 0;
}
