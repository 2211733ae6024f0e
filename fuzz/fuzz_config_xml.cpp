// "InterfaceTavro.xml" is outside input: any file a user or an installer leaves there must load
// without harm, and a save must never write past the record or leave a broken file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/config_store.h"
#include "platform/fs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// The configuration file and the registry stand-in live in a folder of the run's own, which goes
// when the run ends (libFuzzer leaves through exit(), so static objects are destroyed).
struct Workspace {
    testsupport::TempDir folder{"tavro-fuzz-config"};
    testsupport::ScopedEnv registry{"TAVRO_REGISTRY_FILE", folder.File("reg.txt")};
};

const std::string& Folder() {
    static Workspace workspace;
    return workspace.folder.Path();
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
