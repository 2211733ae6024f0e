#include "taxfiles/ead_signer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/staged_file.h"
#include "support/killed_writer.h"
#include "support/rsa_test_key.h"
#include "support/temp_dir.h"

namespace taxfiles {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string Md5Of(const std::string& content) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(content.data(), content.size(), out, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(out), n);
}

using testsupport::OpenWithPublicKey;
using testsupport::Unhex;

// The block the public EAD method signs for a digest.
std::string ExpectedBlock(const std::string& digest) {
    return std::string(1, '\x10') + digest + std::string(111, ' ');
}

class EadSignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_.File(kDefaultEadPrivateKeyFile), key_.privatePem);
        WriteFile(dir_.File(kDefaultEadPublicKeyFile), key_.publicPem);
        WriteFile(dir_.File(kDefaultPrinterBlockKeyFile), key_.privatePem);
    }

    EadSigner Signer() {
        return EadSigner(EadKeyFilesFromConfig(core::InterfaceConfig{}, dir_.Path()),
                         [this](const std::string& line) { logged_.push_back(line); });
    }

    std::string Logged() const {
        std::string all;
        for (const std::string& l : logged_) all += l + "\n";
        return all;
    }

    const testsupport::RsaTestKey& key_ = testsupport::SharedRsaTestKey();
    testsupport::TempDir dir_{"tavro-ead"};
    std::vector<std::string> logged_;
};

TEST_F(EadSignerTest, SignedFileEndsWithTheLineOfItsDigestAndVerifies) {
    struct Case {
        const char* name;
        std::string content;
        std::string signedPart;  // what the digest covers
    } cases[] = {
        {"ends with CR LF", "linha 1\r\nlinha 2\r\n", "linha 1\r\nlinha 2\r\n"},
        {"ends with LF", "E01xyz\n", "E01xyz\n"},
        {"ends with CR", "E01xyz\r", "E01xyz\r"},
        {"no final line break gets CR LF first", "E01xyz", "E01xyz\r\n"},
        {"empty file: the line alone", "", ""},
        {"bytes of every value", std::string("\0\x01\xFF\x80 a", 6),
         std::string("\0\x01\xFF\x80 a\r\n", 8)},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.File("file.txt");
        WriteFile(path, c.content);
        ASSERT_EQ(Signer().SignFile(1, path), 0) << c.name << Logged();
        const std::string signedFile = ReadFile(path);
        ASSERT_EQ(signedFile.size(), c.signedPart.size() + kEadLineLength) << c.name;
        EXPECT_EQ(signedFile.substr(0, c.signedPart.size()), c.signedPart) << c.name;
        const std::string line = signedFile.substr(c.signedPart.size());
        EXPECT_EQ(line.substr(0, 3), "EAD") << c.name;
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF", 3), std::string::npos) << c.name;
        EXPECT_EQ(OpenWithPublicKey(key_.publicPem, Unhex(line.substr(3))),
                  ExpectedBlock(Md5Of(c.signedPart)))
            << c.name;
        EXPECT_EQ(Signer().VerifyFile(1, path), 0) << c.name;
        EXPECT_TRUE(platform::TemporaryFilesOf(path).empty()) << c.name;
    }
}

TEST_F(EadSignerTest, AnyChangeToASignedFileFailsVerification) {
    const std::string path = dir_.File("file.txt");
    const std::string content = "E01 primeira linha\r\nE02 segunda linha\r\n";
    WriteFile(path, content);
    ASSERT_EQ(Signer().SignFile(1, path), 0);
    const std::string good = ReadFile(path);
    const size_t line = good.size() - kEadLineLength;
    auto flipped = [&](size_t at, char to) {
        std::string s = good;
        s[at] = to;
        return s;
    };
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"first byte", flipped(0, 'X')},
        {"line break before the line", flipped(line - 1, ' ')},
        {"a signature digit", flipped(line + 3, good[line + 3] == '0' ? '1' : '0')},
        {"last signature digit", flipped(good.size() - 1, good.back() == '0' ? '1' : '0')},
        {"a byte added before the line", good.substr(0, line) + "x" + good.substr(line)},
        {"a line break after the line", good + "\r\n"},
        {"record type not EAD", flipped(line, 'X')},
        {"a signature letter that is no digit", flipped(line + 10, 'G')},
        {"the line alone", good.substr(line)},
        {"shorter than a line", good.substr(line + 1)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.content);
        EXPECT_EQ(Signer().VerifyFile(1, path), 1) << c.name;
    }
    WriteFile(path, good);
    EXPECT_EQ(Signer().VerifyFile(1, path), 0);
}

TEST_F(EadSignerTest, VerificationNeedsModeOneAFileAndThePublicKey) {
    const std::string path = dir_.File("file.txt");
    WriteFile(path, "conteudo\r\n");
    ASSERT_EQ(Signer().SignFile(1, path), 0);
    EXPECT_EQ(Signer().VerifyFile(1, path), 0);
    for (int mode : {0, 2, -1}) EXPECT_EQ(Signer().VerifyFile(mode, path), 1) << mode;
    EXPECT_EQ(Signer().VerifyFile(1, dir_.File("missing.txt")), 1);
    EXPECT_EQ(Signer().VerifyFile(1, dir_.Path()), 1);  // a folder

    // The digits the signer writes are upper case; a verifier takes either case.
    std::string lower = ReadFile(path);
    for (size_t i = lower.size() - 256; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    WriteFile(path, lower);
    EXPECT_EQ(Signer().VerifyFile(1, path), 0);

    // Another key's public half does not open the signature.
    const testsupport::RsaTestKey other = testsupport::MakeRsaTestKey();
    WriteFile(dir_.File(kDefaultEadPublicKeyFile), other.publicPem);
    EXPECT_EQ(Signer().VerifyFile(1, path), 1);

    std::filesystem::remove(dir_.File(kDefaultEadPublicKeyFile));
    logged_.clear();
    EXPECT_EQ(Signer().VerifyFile(1, path), 1);
    EXPECT_NE(Logged().find("chave publica"), std::string::npos) << Logged();
}

TEST_F(EadSignerTest, WithoutAUsablePrivateKeyTheFileStaysAsItWas) {
    const std::string keyPath = dir_.File(kDefaultEadPrivateKeyFile);
    std::string encrypted;
    {
        BIO* bio = BIO_new_mem_buf(key_.privatePem.data(), -1);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PKCS8PrivateKey(out, key, EVP_aes_128_cbc(), nullptr, 0, nullptr,
                                      const_cast<char*>("senha"));
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        encrypted.assign(data, static_cast<size_t>(n));
        BIO_free(out);
        EVP_PKEY_free(key);
    }
    std::string bigKey;
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        bigKey.assign(data, static_cast<size_t>(n));
        BIO_free(out);
        EVP_PKEY_free(key);
    }
    struct Case {
        const char* name;
        bool present;
        std::string keyFile;
    } cases[] = {
        {"no key file", false, ""},
        {"not a key", true, "-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----\n"},
        {"a public key only", true, key_.publicPem},
        {"protected by a passphrase", true, encrypted},
        {"2048 bits: no 256-digit line", true, bigKey},
    };
    const std::string path = dir_.File("file.txt");
    for (const Case& c : cases) {
        std::filesystem::remove(keyPath);
        if (c.present) WriteFile(keyPath, c.keyFile);
        WriteFile(path, "sem final de linha");
        logged_.clear();
        EXPECT_EQ(Signer().SignFile(1, path), 1) << c.name;
        EXPECT_EQ(ReadFile(path), "sem final de linha") << c.name;
        EXPECT_TRUE(platform::TemporaryFilesOf(path).empty()) << c.name;
        // Says why, naming the key file but never showing its content.
        EXPECT_NE(Logged().find("chave privada " + keyPath), std::string::npos) << Logged();
        EXPECT_EQ(Logged().find("BEGIN"), std::string::npos) << Logged();
    }
}

TEST_F(EadSignerTest, OnlyEnableOneSigns) {
    const std::string path = dir_.File("file.txt");
    for (int enable : {0, 2, -1}) {
        WriteFile(path, "abc");
        EXPECT_EQ(Signer().SignFile(enable, path), 0) << enable;
        EXPECT_EQ(ReadFile(path), "abc") << enable;
    }
}

TEST_F(EadSignerTest, AFileThatCannotBeRewrittenStaysAsItWas) {
    const std::string path = dir_.File("file.txt");
    EXPECT_EQ(Signer().SignFile(1, dir_.File("missing.txt")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.txt")));
    EXPECT_EQ(Signer().SignFile(1, dir_.Path()), 1);  // a folder: nothing to read

    // No working copy can be made beside the file.
    WriteFile(path, "abc\r\n");
    {
        platform::TemporaryFileFault fault(platform::TemporaryFileFault::Kind::kCannotCreate);
        logged_.clear();
        EXPECT_EQ(Signer().SignFile(1, path), 1);
        EXPECT_EQ(ReadFile(path), "abc\r\n");
        EXPECT_NE(Logged().find(path), std::string::npos) << Logged();
    }

    // A copy left by a signing killed half way is cleared away, never appended to.
    ASSERT_EQ(testsupport::LeaveKilledWriter(path, "restos").size(), 1u);
    EXPECT_EQ(Signer().SignFile(1, path), 0);
    EXPECT_EQ(ReadFile(path).substr(0, 5), "abc\r\n");
    EXPECT_EQ(Signer().VerifyFile(1, path), 0);
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());
}

TEST_F(EadSignerTest, CallersKeySignsWhenBothTextsAre256HexDigits) {
    const std::string& n = key_.modulusHex;
    const std::string& d = key_.privateExponentHex;
    std::string lowerD = d;
    for (char& ch : lowerD) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string path = dir_.File("file.txt");
    WriteFile(path, "E01");
    ASSERT_EQ(Signer().SignFileWithKey(path, n, lowerD), 0) << Logged();
    EXPECT_EQ(ReadFile(path).substr(0, 5), "E01\r\n");
    EXPECT_EQ(Signer().VerifyFile(1, path), 0);

    struct Case {
        const char* name;
        std::string modulus;
        std::string exponent;
    } cases[] = {
        {"modulus of 255 digits", n.substr(1), d},
        {"modulus of 257 digits", n + "1", d},
        {"exponent of 255 digits", n, d.substr(1)},
        {"exponent of 257 digits", n, d + "1"},
        {"a letter that is no digit", n.substr(0, 255) + "G", d},
        {"a blank in the exponent", n, " " + d.substr(1)},
        {"empty texts", "", ""},
        {"a modulus below 1,024 bits", "00" + n.substr(2), d},
        {"a zero modulus", std::string(256, '0'), d},
        // 0x10 at the top of the block: a modulus below it cannot take the block.
        {"a modulus smaller than the block", "0F" + std::string(254, 'F'), d},
    };
    for (const Case& c : cases) {
        WriteFile(path, "E01");
        logged_.clear();
        EXPECT_EQ(Signer().SignFileWithKey(path, c.modulus, c.exponent), 1) << c.name;
        EXPECT_EQ(ReadFile(path), "E01") << c.name;
        EXPECT_EQ(Logged().find(d), std::string::npos) << c.name;
        EXPECT_FALSE(Logged().empty()) << c.name;
    }
}

TEST_F(EadSignerTest, TheCommandLineOpensTheSignatureWithThePublicKeyAlone) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl command line is not installed";
    const std::string path = dir_.File("PAF.txt");
    const std::string content = "R01 registro\r\nR02 registro";
    WriteFile(path, content);
    ASSERT_EQ(Signer().SignFile(1, path), 0) << Logged();
    const std::string signedFile = ReadFile(path);
    WriteFile(dir_.File("signature.bin"), Unhex(signedFile.substr(signedFile.size() - 256)));
    const std::string command =
        "openssl pkeyutl -verifyrecover -pubin -inkey '" + dir_.File(kDefaultEadPublicKeyFile) +
        "' -pkeyopt rsa_padding_mode:none -in '" + dir_.File("signature.bin") + "' -out '" +
        dir_.File("block.bin") + "' 2>'" + dir_.File("openssl.err") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir_.File("openssl.err"));
    const std::string block = ReadFile(dir_.File("block.bin"));
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(block[0], '\x10');
    EXPECT_EQ(block.substr(1, 16), Md5Of(content + "\r\n"));
}

TEST_F(EadSignerTest, PrinterKeyBlockIsSignedAsHexadecimal) {
    const std::string block = "00112233445566778899AABBCCDDEEFF";
    std::string out;
    ASSERT_EQ(Signer().SignPrinterBlock(block, out), 0) << Logged();
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(OpenWithPublicKey(key_.publicPem, Unhex(out)),
              std::string(1, '\x10') + Unhex(block) + std::string(111, ' '));
    // Blanks and terminators around the block, and lower-case digits, are the same block.
    std::string again;
    ASSERT_EQ(Signer().SignPrinterBlock(" 00112233445566778899aabbccddeeff  ", again), 0);
    EXPECT_EQ(again, out);

    struct Case {
        const char* name;
        std::string block;
    } cases[] = {
        {"empty", ""},
        {"blanks only", "    "},
        {"odd number of digits", "ABC"},
        {"not hexadecimal", "ZZ"},
        {"a blank inside", "0011 2233"},
        {"128 bytes leave no room for the length", std::string(256, 'A')},
    };
    for (const Case& c : cases) {
        std::string untouched = "unchanged";
        EXPECT_EQ(Signer().SignPrinterBlock(c.block, untouched), 1) << c.name;
        EXPECT_EQ(untouched, "unchanged") << c.name;
    }
    std::string longest;
    EXPECT_EQ(Signer().SignPrinterBlock(std::string(254, 'A'), longest), 0);

    std::filesystem::remove(dir_.File(kDefaultPrinterBlockKeyFile));
    std::string untouched = "unchanged";
    logged_.clear();
    EXPECT_EQ(Signer().SignPrinterBlock(block, untouched), 1);
    EXPECT_EQ(untouched, "unchanged");
    EXPECT_NE(Logged().find(kDefaultPrinterBlockKeyFile), std::string::npos) << Logged();
}

TEST(EadKeyFiles, ConfiguredNamesAreTakenInTheDataFilesBaseUnlessAbsolute) {
    struct Case {
        const char* name;
        std::string configured;
        std::string expected;
    } cases[] = {
        {"nothing configured", "", "/dados/DataFiles/ead_privada.pem"},
        {"a bare name", "minha.pem", "/dados/DataFiles/minha.pem"},
        {"a relative path", "chaves/minha.pem", "/dados/DataFiles/chaves/minha.pem"},
        {"an absolute path", "/etc/tavro/minha.pem", "/etc/tavro/minha.pem"},
    };
    for (const Case& c : cases) {
        core::InterfaceConfig config;
        config.EAD_ChavePrivada = c.configured;
        config.EAD_ChavePublica = c.configured;
        config.DS_ChavePrivada = c.configured;
        const EadKeyFiles files = EadKeyFilesFromConfig(config, "/dados/DataFiles/");
        EXPECT_EQ(files.privateKey, c.expected) << c.name;
        if (!c.configured.empty()) {
            EXPECT_EQ(files.publicKey, c.expected) << c.name;
            EXPECT_EQ(files.printerBlockKey, c.expected) << c.name;
        }
    }
    const EadKeyFiles defaults = EadKeyFilesFromConfig(core::InterfaceConfig{}, "/d");
    EXPECT_EQ(defaults.publicKey, "/d/ead_publica.pem");
    EXPECT_EQ(defaults.printerBlockKey, "/d/ds_privada.pem");
}

}  // namespace
}  // namespace taxfiles
