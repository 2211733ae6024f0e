// The file signature through the exported functions: signing with the caller's key, checking a
// signed file with the configured public key, and the printer's key block signed with the
// configured key. The signing needs no printer, but these entry points run in the printer frame.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/printer_session.h"
#include "support/rsa_test_key.h"

namespace e2e {
namespace {

using testsupport::OpenWithPublicKey;
using testsupport::Unhex;

constexpr const char* kPrinterKeyBlock = "0123456789ABCDEF00112233445566FF";

class FileSignature : public PrinterSession {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterSession::EmulatorSetup();
        o.state["ds_key"] = kPrinterKeyBlock;
        return o;
    }

    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        // The configuration names no key file: the default names in the DataFiles base.
        WriteFile(data_ + "/ead_publica.pem", key_.publicPem);
        file_ = workDir() + "/ARQUIVO_CTP.txt";
    }

    int SignWithKey(const char* path, const char* modulus, const char* exponent) {
        return LOAD_EXPORT(TAVRO_Display_Antiga)(path, nullptr, nullptr, modulus, exponent,
                                                 nullptr);
    }
    int Verify(int mode, const char* path) {
        return LOAD_EXPORT(TAVRO_Verificar_Assinatura_Digital)(mode, path);
    }

    const testsupport::RsaTestKey& key_ = testsupport::SharedRsaTestKey();
    std::string file_;
};

TEST_F(FileSignature, SignedWithTheCallersKeyAndCheckedWithTheConfiguredPublicKey) {
    WriteFile(file_, "E01 registro\r\nE02 registro");
    ASSERT_EQ(SignWithKey(file_.c_str(), key_.modulusHex.c_str(), key_.privateExponentHex.c_str()),
              0);
    const std::string signedFile = ReadFile(file_);
    ASSERT_EQ(signedFile.size(), 26 + 2 + 259u);
    EXPECT_EQ(signedFile.substr(0, 28), "E01 registro\r\nE02 registro\r\n");
    EXPECT_EQ(signedFile.substr(28, 3), "EAD");
    EXPECT_EQ(Verify(1, file_.c_str()), 0);

    // Every name of the check answers the same.
    using VerifyFn = decltype(TAVRO_Verificar_Assinatura_Digital);
    for (const char* name : {"TAVRO_VerificarAssinaturaDigital", "TAVRO_Verify_Digital_Signature"})
        EXPECT_EQ(Export<VerifyFn>(name)(1, file_.c_str()), 0) << name;

    struct Case {
        const char* name;
        int mode;
        std::string content;
    } cases[] = {
        {"another mode", 0, signedFile},
        {"mode 2", 2, signedFile},
        {"a changed byte", 1, "E01 registrO" + signedFile.substr(12)},
        {"a line break behind the line", 1, signedFile + "\r\n"},
        {"no line", 1, "E01 registro\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(file_, c.content);
        EXPECT_EQ(Verify(c.mode, file_.c_str()), 1) << c.name;
    }
    EXPECT_EQ(Verify(1, (workDir() + "/nenhum.txt").c_str()), 1);
    EXPECT_EQ(Verify(1, nullptr), 1);

    // Without the public key nothing can be checked.
    WriteFile(file_, signedFile);
    std::filesystem::remove(data_ + "/ead_publica.pem");
    EXPECT_EQ(Verify(1, file_.c_str()), 1);
}

TEST_F(FileSignature, ABadKeyLeavesTheFileAsItWasAndTheKeyOutOfTheLog) {
    const std::string& n = key_.modulusHex;
    const std::string& d = key_.privateExponentHex;
    const std::string longD = d + "0";
    struct Case {
        const char* name;
        const char* path;
        const char* modulus;
        const char* exponent;
    } cases[] = {
        {"short modulus", file_.c_str(), n.c_str() + 1, d.c_str()},
        {"long exponent", file_.c_str(), n.c_str(), longD.c_str()},
        {"no modulus", file_.c_str(), nullptr, d.c_str()},
        {"no exponent", file_.c_str(), n.c_str(), nullptr},
        {"no path", nullptr, n.c_str(), d.c_str()},
        {"not hexadecimal", file_.c_str(), "xyz", d.c_str()},
    };
    for (const Case& c : cases) {
        WriteFile(file_, "E01");
        EXPECT_EQ(SignWithKey(c.path, c.modulus, c.exponent), 1) << c.name;
        EXPECT_EQ(ReadFile(file_), "E01") << c.name;
    }
    // The other name signs the same way.
    using SignFn = decltype(TAVRO_Display_Antiga);
    ASSERT_EQ(Export<SignFn>("TAVRO_Display_OLD")(file_.c_str(), nullptr, nullptr, n.c_str(),
                                                  d.c_str(), nullptr),
              0);
    EXPECT_EQ(Verify(1, file_.c_str()), 0);

    // The calls write no call-log lines, and the private exponent appears nowhere in the log.
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(data_)) {
        if (entry.path().filename().string().rfind("tvlog_", 0) == 0) log += ReadFile(entry.path());
    }
    EXPECT_EQ(log.find("TAVRO_Display_Antiga"), std::string::npos);
    EXPECT_EQ(log.find("TAVRO_Verificar_Assinatura_Digital"), std::string::npos);
    EXPECT_EQ(log.find(d.substr(0, 32)), std::string::npos);
    EXPECT_NE(log.find("256 digitos hexadecimais"), std::string::npos) << log;
}

TEST_F(FileSignature, PrinterKeyBlockIsSignedWithTheConfiguredKey) {
    char out[300] = "unchanged";
    // No key file for the printer's block: a failure that leaves the output alone.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Get_DS_Key)(out), 1);
    EXPECT_STREQ(out, "unchanged");

    WriteFile(data_ + "/ds_privada.pem", key_.privatePem);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Get_DS_Key)(out), 0);
    const std::string text = out;
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::string block = Unhex(kPrinterKeyBlock);
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(OpenWithPublicKey(key_.publicPem, Unhex(text)),
              std::string(1, '\x10') + block + std::string(111, ' '));
}

}  // namespace
}  // namespace e2e
