#pragma once
// A fresh 1,024-bit RSA key pair for the signature tests, made with libcrypto at run time (no key
// is kept in the repository): PEM texts as key files hold them, and the modulus and private
// exponent as the 256 hexadecimal digits that the caller-key entry point takes. With it, the
// check that a tax authority's verifier makes, done here on its own.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>
#include <string>

namespace testsupport {

struct RsaTestKey {
    std::string privatePem;  // "PRIVATE KEY" (PKCS#8)
    std::string publicPem;   // "PUBLIC KEY"
    std::string modulusHex;  // 256 upper-case digits
    std::string privateExponentHex;
};

namespace detail {

inline std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

inline std::string PaddedHex(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn)) throw std::runtime_error("no key parameter");
    char* hex = BN_bn2hex(bn);
    std::string text(hex);
    OPENSSL_free(hex);
    BN_clear_free(bn);
    return std::string(256 - text.size(), '0') + text;
}

}  // namespace detail

inline RsaTestKey MakeRsaTestKey() {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    if (!key) throw std::runtime_error("RSA key generation failed");
    RsaTestKey out;
    BIO* priv = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    out.privatePem = detail::BioText(priv);
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pub, key);
    out.publicPem = detail::BioText(pub);
    out.modulusHex = detail::PaddedHex(key, OSSL_PKEY_PARAM_RSA_N);
    out.privateExponentHex = detail::PaddedHex(key, OSSL_PKEY_PARAM_RSA_D);
    EVP_PKEY_free(key);
    return out;
}

// One key pair for the whole test program: making one takes a while.
inline const RsaTestKey& SharedRsaTestKey() {
    static const RsaTestKey key = MakeRsaTestKey();
    return key;
}

// The bytes that hexadecimal digits spell.
inline std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The raw public-key operation (no padding) on a signature: the block that was signed, or ""
// when the key does not open it.
inline std::string OpenWithPublicKey(const std::string& publicPem, const std::string& signature) {
    BIO* bio = BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    std::string block(128, '\0');
    size_t n = block.size();
    const bool ok =
        ctx && EVP_PKEY_verify_recover_init(ctx) > 0 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) > 0 &&
        EVP_PKEY_verify_recover(ctx, reinterpret_cast<unsigned char*>(block.data()), &n,
                                reinterpret_cast<const unsigned char*>(signature.data()),
                                signature.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? block.substr(0, n) : std::string();
}

}  // namespace testsupport
