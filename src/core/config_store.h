#pragma once
// The library's own settings: "InterfaceTavro.xml" when it can be found and loaded, otherwise the
// registry key (platform/registry.h). A setting that an entry point changes is saved at once to
// the place the values came from.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_keys.h"
#include "core/data_folders.h"
#include "platform/registry.h"

namespace core {

// Texts of the configuration keep at most this many characters (1,025-byte fields).
constexpr size_t kConfigTextMax = 1024;
constexpr int kInstalmentCount = 24;
// The file format version this library writes and expects; other versions are rewritten at load.
constexpr int32_t kConfigCurrentVersion = 100;
constexpr const char* kConfigFileName = "InterfaceTavro.xml";

struct InstalmentEntry {
    int32_t PAGAMENTO = 0;
    int32_t ATRASO = 0;
    uint8_t EXPULSAR = 1;
};

// Defaults are what a missing key keeps: zero, except TrocaTabelaPgto and every EXPULSAR.
struct InterfaceConfig {
    uint8_t source = 0;  // 1 the values came from the XML file, 0 from the registry
    int32_t Version = 0;
    uint8_t CAT52 = 0;
    uint8_t EAD = 0;
    uint8_t Log = 0;
    uint8_t MG_MinasLegal = 0;
    uint8_t PAFECF = 0;
    std::string Path;  // the DataFiles base in use, as the user wrote it when it is usable
    uint8_t RJ_CupomMania = 0;
    uint8_t RJ_SSER_16 = 0;
    uint8_t SINTEGRA = 0;
    uint8_t SpreadDownload = 0;
    int32_t FlagTV = 0;
    int32_t HorariodeVerao = 0;
    int32_t Port = 0;
    uint8_t PortAuto = 0;
    uint8_t RZ_Automatica = 0;
    int32_t Speed = 0;
    uint8_t NaoCompactarLog = 0;
    uint8_t emailPresent = 0;      // the file has an EMAIL section
    uint8_t copiaRedePresent = 0;  // the file has a COPIAREDE section
    uint8_t BlockRegister = 0;
    uint8_t EmulaCMC7 = 0;
    uint8_t TrocaTabelaPgto = 1;
    uint8_t SetLocaleParcial = 0;
    std::array<InstalmentEntry, kInstalmentCount> PARCELA{};
    // EMAIL
    std::string ServidorSMTP;
    int32_t emailPort = 0;
    std::string UserNameLogin;
    std::string Senha;  // never logged
    uint8_t RequerAutenticacao = 0;
    std::string EmailFrom;
    std::string EmailTo;
    // COPIAREDE
    std::string CAMINHO;
    // The signature's key files (config_keys.h): empty when not configured.
    std::string EAD_ChavePrivada;
    std::string EAD_ChavePublica;
    std::string DS_ChavePrivada;
    // The sales journal's seal mask (config_keys.h): empty when not configured.
    std::string JournalIntegrityMask;

    // Set while Path holds a fallback base chosen for this load only, because the configured one
    // could not be used: the configured text, which every save writes in Path's place so that the
    // fallback never replaces the user's setting. Whoever sets Path for good clears it.
    std::optional<std::string> configuredPath;
};

// What a save needs of the rest of the library to make the sales journal ready after a new
// connection. Any empty member skips that preparation.
struct ConfigStoreHooks {
    std::function<bool()> connectionChanged;  // InterfaceCore's connection-changed flag
    std::function<void()> clearConnectionChanged;
    std::function<int(DataFolderPaths& paths)> buildPathsForConnectedPrinter;  // 0 on success
    // SalesJournal::SetPaths with the four folders and the journal file.
    std::function<void(const DataFolderPaths& paths, const std::string& journalPath)>
        prepareSalesJournal;
    // Told, with a line for the log, when a save of SaveKey did not reach the file or the
    // registry.
    std::function<void(const std::string& line)> saveFailed;
};

class ConfigStore {
public:
    ConfigStore() = default;
    explicit ConfigStore(ConfigStoreHooks h) : hooks(std::move(h)) {}

    // Fills the record from the XML file, else from the registry. Never fails; the returned text
    // is empty, or says why a file was passed over (malformed, truncated, no TAVRO/FISCAL) or what
    // could not be written back, so that the caller can log it.
    std::string Load(InterfaceConfig& config);

    // 1 when a file loaded and has TAVRO/FISCAL, else 0. reasons (optional) collects why files
    // were passed over.
    int ReadXml(InterfaceConfig& config, std::vector<std::string>* reasons = nullptr);
    // Rewrites the existing elements of the file in the host program's folder; creates none (a
    // file read from another folder is never written). False, and why (optional), when the file
    // there cannot be loaded, has no TAVRO/FISCAL or cannot be written.
    bool WriteXml(const InterfaceConfig& config, std::string* why = nullptr);
    // Reads the registry values and writes back the missing ones (all but BlockRegister), all in
    // one rewrite of the file. False when that write failed.
    bool ReadRegistry(InterfaceConfig& config);
    // Writes one key's registry value; numbers outside 1..20 write nothing (and count as done).
    bool WriteRegistryKey(const InterfaceConfig& config, int key);
    // Persists one key where the values came from, then prepares the sales journal when pending.
    // A save that fails is told to hooks.saveFailed; false then.
    bool SaveKey(InterfaceConfig& config, int key);
    // The second half of SaveKey: with a fiscal-file programme on and the connection-changed flag
    // set, builds the connected printer's folders, hands them to the sales journal and clears the
    // flag (a failed build leaves it set).
    void AfterSave(const InterfaceConfig& config);

    // The folders searched for the file: the host program's folder, the current folder and the
    // root. Empty texts restore the defaults; an empty folder in the list is skipped.
    void SetSearchFolders(std::string hostFolder, std::string currentFolder,
                          std::string rootFolder);
    // The folder the file is written to (the first of the search folders).
    std::string HostFolder() const;

    // The registry stand-in the values are read from and saved to (empty: the one the environment
    // names).
    void SetRegistryFile(std::string file) { registry_ = platform::RegistryKey(std::move(file)); }
    const platform::RegistryKey& Registry() const { return registry_; }

    ConfigStoreHooks hooks;

private:
    std::vector<std::string> SearchFolders() const;

    std::vector<std::string> folders_;
    platform::RegistryKey registry_;
};

// The registry values of the key, for the entry points that read and write arbitrary values.
// kind 2 or 3: a number, given back as its decimal text; any other kind: a text (cut to 1,024
// characters). A value stored with the other type is converted. 0 read, 1 missing.
int ReadRegistryValue(const platform::RegistryKey& key, std::string_view name, std::string& out,
                      int kind);
// The log line that says why the key cannot be used (its file is past the size a key can have),
// or empty when it can.
std::string RegistryProblem(const platform::RegistryKey& key);
// kind 2 or 3: the text's decimal value as a 32-bit number; any other kind: the text. Always 0.
int WriteRegistryValue(const platform::RegistryKey& key, std::string_view name,
                       std::string_view text, int kind);

// The readable dump of the record, one log line (several physical lines); the e-mail password is
// shown as a mask.
std::string FormatConfigDump(const InterfaceConfig& config);
// Writes the dump through writeLine when Log is not 0.
void DumpConfigToLog(const InterfaceConfig& config,
                     const std::function<void(const std::string& line)>& writeLine);

// Decimal value of a configuration text as the C library's atoi reads it (leading blanks, a sign,
// digits up to the first other character), clamped to 32 bits.
int32_t ConfigDecimalValue(std::string_view text);

}  // namespace core
