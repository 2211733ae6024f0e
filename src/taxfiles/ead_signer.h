#pragma once
// The EAD signature of generated files: the last line of a signed file is "EAD" followed by 256
// upper-case hexadecimal digits, a 1,024-bit RSA signature of the file's MD5 digest.
//
// What is signed is the public EAD block: 128 bytes holding the digest's length (0x10), the 16
// digest bytes, most significant first, and 111 blanks of filler. It is put through the RSA
// private-key operation as it stands, without any padding scheme, so that anyone holding the
// public key gets the block back with the raw public-key operation and compares the digest:
//
//     openssl pkeyutl -verifyrecover -pubin -inkey public.pem -pkeyopt rsa_padding_mode:none
//
// The keys are settings, never code: PEM files that the configuration names (config_keys.h),
// by default in the DataFiles base. Key material is never logged, and a file that cannot be
// signed stays exactly as it was.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/config_store.h"

namespace taxfiles {

// "EAD" and 256 hexadecimal digits.
inline constexpr size_t kEadLineLength = 259;
inline constexpr size_t kEadBlockSize = 128;  // a 1,024-bit key

// Where the signer finds its keys: PEM files.
struct EadKeyFiles {
    std::string privateKey;       // signs files
    std::string publicKey;        // checks signed files
    std::string printerBlockKey;  // signs the printer's key block
};

// The file names used when the configuration names none.
inline constexpr const char* kDefaultEadPrivateKeyFile = "ead_privada.pem";
inline constexpr const char* kDefaultEadPublicKeyFile = "ead_publica.pem";
inline constexpr const char* kDefaultPrinterBlockKeyFile = "ds_privada.pem";

// The key files the configuration names; a name that is empty or relative is taken in the
// DataFiles base folder.
EadKeyFiles EadKeyFilesFromConfig(const core::InterfaceConfig& config,
                                  const std::string& dataFilesBase);

class EadSigner {
public:
    // Told why a signature could not be made or checked: one line for the day log, naming files
    // but never showing key material.
    using LogFn = std::function<void(const std::string& line)>;

    explicit EadSigner(EadKeyFiles keys, LogFn log = {});

    // With enable 1: appends the EAD line made with the configured private key, after a CR LF
    // when the file's last byte is neither CR nor LF. 0 when the file is signed; 1 when it could
    // not be (no usable key, the file cannot be read or rewritten), the file unchanged. Any other
    // enable leaves the file alone and gives 0.
    int SignFile(int enable, const std::string& path);

    // The same with the caller's key: the modulus and the private exponent as exactly 256
    // hexadecimal digits each (the public exponent is 65537). 1, the file unchanged, for key
    // texts of another form or a key the block does not fit.
    int SignFileWithKey(const std::string& path, std::string_view modulusHex,
                        std::string_view privateExponentHex);

    // With mode 1: 0 when the file's last 259 bytes are an EAD line whose signature, opened with
    // the configured public key, gives the EAD block of the MD5 digest of everything before it.
    // 1 otherwise (another mode, a file that cannot be read, no line, a mismatch, no key).
    int VerifyFile(int mode, const std::string& path);

    // The printer's key block (hexadecimal text, 1 to 127 bytes; blanks around it are ignored)
    // signed with the printer-block key: the block's length, its bytes and blanks of filler make
    // the 128 bytes that go through the raw private-key operation. out gets 256 upper-case
    // hexadecimal digits. 0, or 1 with out untouched.
    int SignPrinterBlock(std::string_view keyBlock, std::string& out);

private:
    void Log(const std::string& line) const;

    EadKeyFiles keys_;
    LogFn log_;
};

}  // namespace taxfiles
