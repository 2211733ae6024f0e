// A file handed to the signature check is outside input, and so is one handed to the signer: any
// bytes must be checked without harm, and whatever is signed must check afterwards with its
// content kept in front of the line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "support/rsa_test_key.h"
#include "support/temp_dir.h"
#include "taxfiles/ead_signer.h"

namespace {

// The key files live in a folder of the run's own, which goes when the run ends (libFuzzer
// leaves through exit(), so static objects are destroyed).
struct Workspace {
    testsupport::TempDir folder{"tavro-fuzz-ead"};
    Workspace() {
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        Write(folder.File(taxfiles::kDefaultEadPrivateKeyFile), key.privatePem);
        Write(folder.File(taxfiles::kDefaultEadPublicKeyFile), key.publicPem);
    }
    static void Write(const std::string& path, const std::string& content) {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) abort();
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
};

const std::string& Folder() {
    static Workspace workspace;
    return workspace.folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    const std::string path = platform::JoinPath(folder, "file.txt");
    const std::string content(reinterpret_cast<const char*>(data), size);
    Workspace::Write(path, content);

    taxfiles::EadSigner signer(taxfiles::EadKeyFilesFromConfig(core::InterfaceConfig{}, folder));
    signer.VerifyFile(1, path);

    if (signer.SignFile(1, path) != 0) abort();
    std::string signedFile;
    if (!platform::ReadWholeFile(path, signedFile)) abort();
    if (signedFile.compare(0, content.size(), content) != 0) abort();
    if (signedFile.size() < content.size() + taxfiles::kEadLineLength) abort();
    if (signer.VerifyFile(1, path) != 0) abort();
    return 0;
}
