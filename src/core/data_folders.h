#pragma once
// The data-folder tree: every file the library keeps lives below the DataFiles base (the
// configuration's Path), with "Temp/", one folder per printer named by its serial number, and
// "Temp/" below that. The base is kept as the user wrote it, with or without the separator at its
// end; the folder texts derived from it end with the separator and names are appended directly.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct InterfaceConfig;
class ConfigStore;

// Folder texts are 1,025-byte fields: at most this many characters.
constexpr size_t kFolderTextMax = 1024;

// Called pstTavroPaths in the log texts.
struct DataFolderPaths {
    std::string szDataFilesPath;              // the DataFiles base
    std::string szTempFilesTavroPath;         // base + "Temp/"
    std::string szTavroPrinterPath;           // base + serial number + "/"
    std::string szTempFilesTavroPrinterPath;  // printer folder + "Temp/"
};

using LogLineFn = std::function<void(const std::string& line)>;
// The connected printer's serial number; 0 on success, else the query's failure.
using SerialNumberFn = std::function<int(std::string& serial)>;

// Creates the folder and any missing parents. 0 when the folder exists (or was created) and a file
// can be created in it, 1 otherwise (also for an empty text or one longer than kFolderTextMax).
// The writability probe uses a fresh name of its own, so no file of the user's is touched.
int iCreatePath(const std::string& folder);

// The candidates tried, in order, when the configured base cannot be used.
struct DataFolderFallbacks {
    std::vector<std::string> candidates;
};
// "/var/lib/tavro/InterfaceTavro/DataFiles/", the host program's folder +
// "/Tavro/InterfaceTavro/DataFiles/", and "/". The two fixed ones are placed below fixedRoot
// (empty: the machine's root); an empty host path stands for the running executable.
DataFolderFallbacks DefaultDataFolderFallbacks(const std::string& fixedRoot = {},
                                               const std::string& hostExecutablePath = {});

// Chooses the DataFiles base at load: Path, unchanged, when iCreatePath accepts it; else the first
// fallback that it accepts. An empty Path (nothing configured) then becomes that fallback and is
// saved (key 11). A configured Path that cannot be used (an unmounted share, say) is used in no
// save: the fallback serves this load only and config.configuredPath keeps the user's text for
// every save. When none is accepted Path stays. True when a base was accepted. reason (optional)
// receives a line for the log when the configured base was passed over, "; "-joined to what it
// already holds.
bool ResolveDataFilesBase(InterfaceConfig& config, ConfigStore& store,
                          std::string* reason = nullptr);
bool ResolveDataFilesBase(InterfaceConfig& config, ConfigStore& store,
                          const DataFolderFallbacks& fallbacks, std::string* reason = nullptr);

// The folder name of a serial number: trailing blanks and NULs dropped, and then only letters,
// digits, '-' and '_'. False when nothing usable is left.
bool SerialFolderName(std::string_view serial, std::string& name);

// Fills the record from the base and the serial number and creates its three derived folders,
// logging each step. 0 all three exist, 1 a failure (an unusable serial number and texts longer
// than kFolderTextMax included).
int BuildPaths(const std::string& base, const std::string& serial, DataFolderPaths& paths,
               const LogLineFn& log = {});
// Asks for the serial number and builds the paths for it; the query's failure is returned as is.
int BuildPathsForConnectedPrinter(const std::string& base, const SerialNumberFn& readSerial,
                                  DataFolderPaths& paths, const LogLineFn& log = {});

// Fills the per-printer folder text when it begins with '#' (unresolved): base + serial + "/",
// created with iCreatePath (its result is not used). An unreadable or unusable serial number
// leaves '#'. True when the folder text is resolved afterwards.
bool ResolvePrinterFolder(std::string& printerFolder, const std::string& base,
                          const SerialNumberFn& readSerial);

// The full path of a data file: an absolute name stays as it is; otherwise mode 0 puts it below the
// base and any other mode below "./". Empty when the result would be longer than kFolderTextMax.
std::string MakeDataFilePath(const std::string& base, std::string_view name, int mode);

}  // namespace core
