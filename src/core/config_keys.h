#pragma once
// The numbers of the configuration keys, as ConfigStore::SaveKey takes them: the one place they
// are defined, for the store and for every layer that asks for a key to be saved.

#include <string_view>

namespace core {

// Save-one-key numbers of ConfigStore::SaveKey.
enum ConfigKey : int {
    kConfigKeyLog = 1,
    kConfigKeyHorariodeVerao = 2,
    kConfigKeySpreadDownload = 3,
    kConfigKeySINTEGRA = 4,
    kConfigKeyEAD = 5,
    kConfigKeyCAT52 = 6,
    kConfigKeyRJ_SSER_16 = 7,
    kConfigKeyRJ_CupomMania = 8,
    kConfigKeyMG_MinasLegal = 9,
    kConfigKeyPAFECF = 10,
    kConfigKeyPath = 11,
    kConfigKeyRZ_Automatica = 12,
    kConfigKeySpeed = 13,
    kConfigKeyPort = 14,
    kConfigKeyNaoCompactarLog = 15,
    kConfigKeyFlagTV = 16,
    kConfigKeyPortAuto = 17,
    kConfigKeyEmulaCMC7 = 18,
    kConfigKeyTrocaTabelaPgto = 19,
    kConfigKeySetLocaleParcial = 20,
};

// The key files of the file signature, as FISCAL elements and registry values: a file name or
// path (a relative one, or none, is looked for in the DataFiles base). They are only read: no
// entry point changes them, a load never writes them back and the configuration dump leaves them
// out. The keys themselves never reach the configuration or the log.
inline constexpr const char* kConfigEadPrivateKey = "EAD_ChavePrivada";
inline constexpr const char* kConfigEadPublicKey = "EAD_ChavePublica";
inline constexpr const char* kConfigPrinterBlockKey = "DS_ChavePrivada";
// The secret the sales journal's seal is combined with (forty hexadecimal digits), read the same
// way: never written back, never dumped, never logged. Without it the library's own applies.
inline constexpr const char* kConfigJournalIntegrityMask = "JournalIntegrityMask";

// Whether a setting's value is a secret: the e-mail password, the seal mask and the two private
// keys. Its value may go back to the application that asks for it, but a log line shows
// kMaskedSecret in its place. Names compare without regard to ASCII case, as the registry's value
// names do, and without the blanks, tabs and line ends around them.
bool IsSecretSetting(std::string_view name);

}  // namespace core
