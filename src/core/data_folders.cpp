#include "core/data_folders.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "core/config_store.h"
#include "core/safe_names.h"
#include "platform/fs.h"
#include "platform/host.h"

namespace core {
namespace {

// Each retry works on a shorter text, but a path that keeps failing in odd ways (a component that
// vanishes between two calls) must still end.
constexpr int kMaxCreateDepth = 512;

// error receives the errno of the step that failed (0 when the text itself was refused).
int CreatePath(const std::string& folder, int depth, int& error) {
    error = 0;
    if (folder.empty() || folder.size() > kFolderTextMax || depth > kMaxCreateDepth) return 1;
    int rc = platform::MakeDirectory(folder);
    if (rc == 0) return 0;
    if (rc == EEXIST) {
        // A probe of our own name: a fixed one such as "temp.txt" would truncate and then delete
        // the day log's buffer or a user's file.
        if (platform::CanCreateFileIn(folder)) return 0;
        error = errno;
        return 1;
    }
    error = rc;
    if (rc != ENOENT) return 1;
    size_t cut = folder.find_last_of(platform::kPathSeparators);
    if (cut == std::string::npos || cut == 0) return 1;
    if (CreatePath(folder.substr(0, cut), depth + 1, error) != 0) return 1;
    return CreatePath(folder, depth + 1, error);
}

std::string WhyUnusable(const std::string& folder, int error) {
    if (folder.empty()) return "vazio";
    if (folder.size() > kFolderTextMax) return "mais de 1024 caracteres";
    if (error == 0) return "nao pode ser criada";
    return std::strerror(error);
}

void AddReason(std::string* reason, const std::string& text) {
    if (reason == nullptr) return;
    if (!reason->empty()) *reason += "; ";
    *reason += text;
}

void LogLine(const LogLineFn& log, const std::string& line) {
    if (log) log(line);
}

}  // namespace

int iCreatePath(const std::string& folder) {
    int error = 0;
    return CreatePath(folder, 0, error);
}

DataFolderFallbacks DefaultDataFolderFallbacks(const std::string& fixedRoot,
                                               const std::string& hostExecutablePath) {
    const std::string host = platform::ParentFolder(
        hostExecutablePath.empty() ? platform::HostExecutablePath() : hostExecutablePath);
    DataFolderFallbacks f;
    f.candidates = platform::DataFilesFallbacks(fixedRoot, host);
    return f;
}

bool ResolveDataFilesBase(InterfaceConfig& config, ConfigStore& store, std::string* reason) {
    return ResolveDataFilesBase(config, store, DefaultDataFolderFallbacks(), reason);
}

bool ResolveDataFilesBase(InterfaceConfig& config, ConfigStore& store,
                          const DataFolderFallbacks& fallbacks, std::string* reason) {
    int error = 0;
    if (CreatePath(config.Path, 0, error) == 0) return true;
    const bool configured = !config.Path.empty();
    const std::string why = WhyUnusable(config.Path, error);
    for (const std::string& candidate : fallbacks.candidates) {
        if (iCreatePath(candidate) != 0) continue;
        if (!configured) {
            config.Path = candidate;
            config.configuredPath.reset();
            if (!store.SaveKey(config, kConfigKeyPath)) {
                AddReason(reason, "Pasta de dados " + candidate + " nao gravada na configuracao");
            }
            return true;
        }
        // A share that is not mounted yet must not lose the user's setting for good: the
        // fallback serves this load, and every save keeps writing the configured text.
        if (!config.configuredPath) config.configuredPath = config.Path;
        AddReason(reason, "Pasta de dados " + config.Path + " inutilizavel (" + why + "); usando " +
                              candidate + " nesta carga, sem alterar a configuracao");
        config.Path = candidate;
        return true;
    }
    AddReason(reason, configured ? "Pasta de dados " + config.Path + " inutilizavel (" + why +
                                       ") e nenhuma alternativa pode ser criada"
                                 : std::string("Nenhuma pasta de dados pode ser criada"));
    return false;
}

bool SerialFolderName(std::string_view serial, std::string& name) {
    while (!serial.empty() && (serial.back() == ' ' || serial.back() == '\0'))
        serial.remove_suffix(1);
    if (!IsSafeFileNameComponent(serial)) return false;
    name = std::string(serial);
    return true;
}

int BuildPaths(const std::string& base, const std::string& serial, DataFolderPaths& paths,
               const LogLineFn& log) {
    std::string name;
    if (!SerialFolderName(serial, name)) {
        LogLine(log, "ERRO: NUMERO DE SERIE INVALIDO PARA O CAMINHO:");
        LogLine(log, serial);
        return 1;
    }
    const std::string root = platform::WithTrailingSeparator(base);
    paths.szDataFilesPath = root;
    const std::string temp = std::string("Temp") + platform::kPathSeparator;
    paths.szTempFilesTavroPath = root + temp;
    paths.szTavroPrinterPath = root + name + platform::kPathSeparator;
    paths.szTempFilesTavroPrinterPath = paths.szTavroPrinterPath + temp;
    if (paths.szTempFilesTavroPrinterPath.size() > kFolderTextMax) {
        LogLine(log, "ERRO: CAMINHO MAIOR QUE 1024 CARACTERES:");
        LogLine(log, paths.szTempFilesTavroPrinterPath);
        return 1;
    }
    struct Step {
        const char* title;
        const std::string* folder;
    };
    const Step steps[] = {
        {"EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTempFilesTavroPath), PARA O "
         "CAMINHO:",
         &paths.szTempFilesTavroPath},
        {"EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTavroPrinterPath), PARA O "
         "CAMINHO:",
         &paths.szTavroPrinterPath},
        {"EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTempFilesTavroPrinterPath), PARA "
         "O CAMINHO:",
         &paths.szTempFilesTavroPrinterPath},
    };
    for (const Step& step : steps) {
        LogLine(log, step.title);
        LogLine(log, *step.folder);
        int r = iCreatePath(*step.folder);
        if (r != 0) {
            LogLine(log, "ERRO AO EXECUTAR A FUN\xC7\xC3O - FUN\xC7\xC3O ABORTADA");
            LogLine(log, std::to_string(r));
            return 1;
        }
    }
    return 0;
}

int BuildPathsForConnectedPrinter(const std::string& base, const SerialNumberFn& readSerial,
                                  DataFolderPaths& paths, const LogLineFn& log) {
    if (!readSerial) return 1;
    std::string serial;
    int r = readSerial(serial);
    if (r != 0) return r;
    return BuildPaths(base, serial, paths, log);
}

bool ResolvePrinterFolder(std::string& printerFolder, const std::string& base,
                          const SerialNumberFn& readSerial) {
    if (!printerFolder.empty() && printerFolder[0] != '#') return true;
    std::string serial;
    std::string name;
    if (!readSerial || readSerial(serial) != 0 || !SerialFolderName(serial, name)) {
        printerFolder = "#";
        return false;
    }
    std::string folder = platform::WithTrailingSeparator(base) + name + platform::kPathSeparator;
    if (folder.size() > kFolderTextMax) {
        printerFolder = "#";
        return false;
    }
    printerFolder = folder;
    iCreatePath(printerFolder);
    return true;
}

std::string MakeDataFilePath(const std::string& base, std::string_view name, int mode) {
    std::string out;
    if (platform::IsAbsolutePath(name)) {
        out = std::string(name);
    } else if (mode == 0) {
        out = platform::WithTrailingSeparator(base) + std::string(name);
    } else {
        out = "./" + std::string(name);
    }
    if (out.size() > kFolderTextMax) out.clear();
    return out;
}

}  // namespace core
