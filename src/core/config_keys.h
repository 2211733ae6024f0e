#pragma once
// The numbers of the configuration keys, as ConfigStore::SaveKey takes them: the one place they
// are defined, for the store and for every layer that asks for a key to be saved.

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

}  // namespace core
