#include "taxfiles/ead_signer.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/text_helpers.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"

namespace taxfiles {
namespace {

constexpr size_t kDigestSize = 16;
constexpr size_t kHexDigits = 2 * kEadBlockSize;
constexpr uint8_t kFiller = 0x20;
constexpr unsigned kPublicExponent = 65537;
constexpr size_t kCopyChunk = 64 * 1024;

// libcrypto objects owned by the scope that made them. A secret pushed into parameters from a
// secure number lands in a block of its own, which OSSL_PARAM_free wipes.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

void FreeBio(BIO* p) { BIO_free(p); }

using Pkey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PkeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Bignum = Owned<BIGNUM, BN_clear_free>;
using Bio = Owned<BIO, FreeBio>;
using ParamBuild = Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using Params = Owned<OSSL_PARAM, OSSL_PARAM_free>;
using Decoder = Owned<OSSL_DECODER_CTX, OSSL_DECODER_CTX_free>;

using Block = std::array<uint8_t, kEadBlockSize>;

// Text that held key material is wiped before its memory goes back.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    ~SecretText() {
        if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
    }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    std::string& Get() { return text_; }

private:
    std::string text_;
};

// Which failure the OpenSSL error queue holds is of no use to the caller, who gets a line of
// its own; the queue is emptied so that it cannot be taken for a later call's.
void ForgetOpenSslErrors() { ERR_clear_error(); }

// A passphrase-protected key is refused rather than asked for on a terminal.
int NoPassphrase(char*, int, int, void*) { return -1; }

bool IsUsableKey(EVP_PKEY* key) {
    return key != nullptr && EVP_PKEY_is_a(key, "RSA") &&
           EVP_PKEY_get_size(key) == static_cast<int>(kEadBlockSize);
}

enum class KeyPart { Private, Public };

// Reads an RSA key of 1,024 bits from a PEM file. why tells what was wrong.
Pkey LoadKey(const std::string& path, KeyPart part, std::string& why) {
    if (!platform::IsRegularFile(path)) {
        why = "arquivo de chave nao encontrado";
        return nullptr;
    }
    SecretText pem;
    if (!platform::ReadWholeFile(path, pem.Get())) {
        why = "arquivo de chave nao pode ser lido";
        return nullptr;
    }
    Bio bio(BIO_new_mem_buf(pem.Get().data(), static_cast<int>(pem.Get().size())));
    EVP_PKEY* raw = nullptr;
    if (bio && part == KeyPart::Private) {
        raw = PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr);
    } else if (bio) {
        // "PUBLIC KEY" and "RSA PUBLIC KEY" alike; a public key holds no secret to ask for.
        Decoder decoder(OSSL_DECODER_CTX_new_for_pkey(&raw, "PEM", nullptr, "RSA",
                                                      EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
        if (decoder) OSSL_DECODER_from_bio(decoder.get(), bio.get());
    }
    Pkey key(raw);
    ForgetOpenSslErrors();
    if (!key) {
        why = part == KeyPart::Private
                  ? "arquivo sem chave privada PEM legivel (ou protegida por senha)"
                  : "arquivo sem chave publica PEM legivel";
        return nullptr;
    }
    if (!IsUsableKey(key.get())) {
        why = "a chave nao e RSA de 1024 bits";
        return nullptr;
    }
    return key;
}

// Exactly `digits` hexadecimal digits.
bool IsHexText(std::string_view text, size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text) {
        if (!core::IsHexDigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// secret: a private value, kept in a number that is wiped wherever it is copied.
Bignum HexNumber(std::string_view hex, bool secret) {
    SecretText text(hex);
    Bignum number(secret ? BN_secure_new() : BN_new());
    BIGNUM* raw = number.get();
    if (!raw || BN_hex2bn(&raw, text.Get().c_str()) != static_cast<int>(hex.size())) {
        ForgetOpenSslErrors();
        return nullptr;
    }
    return number;
}

// The caller's key: modulus and private exponent, with the public exponent 65537.
Pkey KeyFromHex(std::string_view modulusHex, std::string_view exponentHex) {
    Bignum n = HexNumber(modulusHex, false);
    Bignum d = HexNumber(exponentHex, true);
    Bignum e(BN_new());
    if (!n || !d || !e || !BN_set_word(e.get(), kPublicExponent)) return nullptr;
    ParamBuild build(OSSL_PARAM_BLD_new());
    if (!build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get())) {
        ForgetOpenSslErrors();
        return nullptr;
    }
    Params params(OSSL_PARAM_BLD_to_param(build.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) <= 0) {
        EVP_PKEY_free(raw);
        ForgetOpenSslErrors();
        return nullptr;
    }
    Pkey key(raw);
    return IsUsableKey(key.get()) ? std::move(key) : nullptr;
}

// The raw RSA private-key operation on one block (no padding).
bool RawPrivate(EVP_PKEY* key, const Block& block, Block& signature) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    size_t length = signature.size();
    const bool ok =
        ctx && EVP_PKEY_sign_init(ctx.get()) > 0 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) > 0 &&
        EVP_PKEY_sign(ctx.get(), signature.data(), &length, block.data(), block.size()) > 0 &&
        length == signature.size();
    ForgetOpenSslErrors();
    return ok;
}

// The raw RSA public-key operation on one block: the signed block back.
bool RawPublic(EVP_PKEY* key, const Block& signature, Block& block) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    size_t length = block.size();
    const bool ok = ctx && EVP_PKEY_verify_recover_init(ctx.get()) > 0 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) > 0 &&
                    EVP_PKEY_verify_recover(ctx.get(), block.data(), &length, signature.data(),
                                            signature.size()) > 0 &&
                    length == block.size();
    ForgetOpenSslErrors();
    return ok;
}

std::string UpperHex(const Block& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * bytes.size());
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// The 128-byte block of a length byte, the data and blank filler.
Block LengthDataFiller(std::string_view data) {
    Block block;
    block.fill(kFiller);
    block[0] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), block.begin() + 1);
    return block;
}

class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) > 0;
    }
    void Update(const void* data, size_t n) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, n) > 0;
    }
    // The 16 digest bytes, or nothing when the digest could not be made.
    std::string Final() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        ok_ = ok_ && EVP_DigestFinal_ex(ctx_.get(), out, &length) > 0 && length == kDigestSize;
        ForgetOpenSslErrors();
        return ok_ ? std::string(reinterpret_cast<char*>(out), length) : std::string();
    }

private:
    MdCtx ctx_;
    bool ok_ = false;
};

}  // namespace

EadKeyFiles EadKeyFilesFromConfig(const core::InterfaceConfig& config,
                                  const std::string& dataFilesBase) {
    auto place = [&](const std::string& configured, const char* defaultName) {
        const std::string& name = configured.empty() ? std::string(defaultName) : configured;
        return platform::IsAbsolutePath(name) ? name : platform::JoinPath(dataFilesBase, name);
    };
    return {place(config.EAD_ChavePrivada, kDefaultEadPrivateKeyFile),
            place(config.EAD_ChavePublica, kDefaultEadPublicKeyFile),
            place(config.DS_ChavePrivada, kDefaultPrinterBlockKeyFile)};
}

EadSigner::EadSigner(EadKeyFiles keys, LogFn log) : keys_(std::move(keys)), log_(std::move(log)) {}

void EadSigner::Log(const std::string& line) const {
    if (log_) log_(line);
}

namespace {

using SignBlockFn = std::function<bool(const Block& block, Block& signature)>;

// Copies the file beside itself with the CR LF it may lack, digests what it copies, signs the
// digest's block and puts the copy with its EAD line in the file's place. Any failure removes the
// copy and leaves the file untouched; why says what failed.
bool AppendEadLine(const std::string& path, const SignBlockFn& sign, std::string& why) {
    platform::File in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) {
        why = "arquivo nao pode ser aberto";
        return false;
    }
    // A copy beside the file, put in its place only when complete, so that a crash leaves the
    // old file or the signed one, never a half-written line.
    platform::StagedFile copy(path);
    if (!copy.Begin()) {
        why = "copia de trabalho nao pode ser criada";
        return false;
    }
    Md5 md5;
    std::string buffer(kCopyChunk, '\0');
    char last = 0;
    bool empty = true;
    for (;;) {
        const int64_t n = in.Read(buffer.data(), buffer.size());
        if (n < 0) {
            why = "arquivo nao pode ser lido";
            return false;
        }
        if (n == 0) break;
        const auto count = static_cast<size_t>(n);
        md5.Update(buffer.data(), count);
        if (!copy.Write(std::string_view(buffer.data(), count))) {
            why = "copia de trabalho nao pode ser gravada";
            return false;
        }
        last = buffer[count - 1];
        empty = false;
    }
    in.Close();
    // The line break that ends the last line belongs to the signed content.
    if (!empty && last != '\r' && last != '\n') {
        static constexpr char kCrLf[] = "\r\n";
        md5.Update(kCrLf, 2);
        if (!copy.Write(std::string_view(kCrLf, 2))) {
            why = "copia de trabalho nao pode ser gravada";
            return false;
        }
    }
    const std::string digest = md5.Final();
    if (digest.empty()) {
        why = "resumo MD5 nao pode ser calculado";
        return false;
    }
    Block signature{};
    if (!sign(LengthDataFiller(digest), signature)) {
        why = "operacao RSA recusada";
        return false;
    }
    const std::string line = "EAD" + UpperHex(signature);
    if (!copy.Write(line) || !copy.Commit()) {
        why = "arquivo assinado nao pode ser gravado";
        return false;
    }
    return true;
}

}  // namespace

int EadSigner::SignFile(int enable, const std::string& path) {
    if (enable != 1) return 0;
    std::string why;
    Pkey key = LoadKey(keys_.privateKey, KeyPart::Private, why);
    if (!key) {
        Log("ERRO: EAD: arquivo " + path + " nao assinado: chave privada " + keys_.privateKey +
            ": " + why);
        return 1;
    }
    auto sign = [&](const Block& block, Block& signature) {
        return RawPrivate(key.get(), block, signature);
    };
    if (!AppendEadLine(path, sign, why)) {
        Log("ERRO: EAD: arquivo " + path + " nao assinado: " + why);
        return 1;
    }
    return 0;
}

int EadSigner::SignFileWithKey(const std::string& path, std::string_view modulusHex,
                               std::string_view privateExponentHex) {
    if (!IsHexText(modulusHex, kHexDigits) || !IsHexText(privateExponentHex, kHexDigits)) {
        Log("ERRO: EAD: arquivo " + path +
            " nao assinado: modulo e expoente devem ter 256 digitos hexadecimais");
        return 1;
    }
    Pkey key = KeyFromHex(modulusHex, privateExponentHex);
    if (!key) {
        Log("ERRO: EAD: arquivo " + path + " nao assinado: chave RSA informada invalida");
        return 1;
    }
    auto sign = [&](const Block& block, Block& signature) {
        return RawPrivate(key.get(), block, signature);
    };
    std::string why;
    if (!AppendEadLine(path, sign, why)) {
        Log("ERRO: EAD: arquivo " + path + " nao assinado: " + why);
        return 1;
    }
    return 0;
}

int EadSigner::VerifyFile(int mode, const std::string& path) {
    if (mode != 1) return 1;
    platform::File in = platform::File::Open(path, platform::File::Mode::Read);
    if (!in) return 1;
    const int64_t size = in.Size();
    if (size < static_cast<int64_t>(kEadLineLength)) return 1;
    const auto signedLength = static_cast<uint64_t>(size) - kEadLineLength;
    std::string line(kEadLineLength, '\0');
    if (!in.ReadAt(signedLength, line.data(), line.size())) return 1;
    if (line.compare(0, 3, "EAD") != 0 || !IsHexText(std::string_view(line).substr(3), kHexDigits))
        return 1;
    Block signature;
    for (size_t i = 0; i < signature.size(); ++i)
        signature[i] = core::HexPairToByte(line[3 + 2 * i], line[4 + 2 * i]);

    Md5 md5;
    std::string buffer(kCopyChunk, '\0');
    for (uint64_t left = signedLength; left > 0;) {
        const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
        if (!in.ReadExactly(buffer.data(), want)) return 1;
        md5.Update(buffer.data(), want);
        left -= want;
    }
    const std::string digest = md5.Final();
    if (digest.empty()) return 1;

    std::string why;
    Pkey key = LoadKey(keys_.publicKey, KeyPart::Public, why);
    if (!key) {
        Log("ERRO: EAD: assinatura de " + path + " nao verificada: chave publica " +
            keys_.publicKey + ": " + why);
        return 1;
    }
    Block recovered{};
    if (!RawPublic(key.get(), signature, recovered)) return 1;
    // The filler is free: only the length byte and the digest are the signer's word.
    if (recovered[0] != kDigestSize) return 1;
    return std::equal(digest.begin(), digest.end(), recovered.begin() + 1,
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })
               ? 0
               : 1;
}

int EadSigner::SignPrinterBlock(std::string_view keyBlock, std::string& out) {
    while (!keyBlock.empty() && (keyBlock.front() == ' ' || keyBlock.front() == '\0'))
        keyBlock.remove_prefix(1);
    while (!keyBlock.empty() && (keyBlock.back() == ' ' || keyBlock.back() == '\0'))
        keyBlock.remove_suffix(1);
    const size_t bytes = keyBlock.size() / 2;
    if (keyBlock.size() % 2 != 0 || bytes < 1 || bytes >= kEadBlockSize ||
        !IsHexText(keyBlock, keyBlock.size())) {
        Log("ERRO: EAD: bloco de chave da impressora invalido (" + std::to_string(keyBlock.size()) +
            " caracteres)");
        return 1;
    }
    std::string data;
    for (size_t i = 0; i < bytes; ++i)
        data.push_back(
            static_cast<char>(core::HexPairToByte(keyBlock[2 * i], keyBlock[2 * i + 1])));
    std::string why;
    Pkey key = LoadKey(keys_.printerBlockKey, KeyPart::Private, why);
    if (!key) {
        Log("ERRO: EAD: bloco de chave da impressora nao assinado: chave " + keys_.printerBlockKey +
            ": " + why);
        return 1;
    }
    Block signature{};
    if (!RawPrivate(key.get(), LengthDataFiller(data), signature)) {
        Log("ERRO: EAD: bloco de chave da impressora nao assinado: operacao RSA recusada");
        return 1;
    }
    out = UpperHex(signature);
    return 0;
}

}  // namespace taxfiles
