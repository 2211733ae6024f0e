// The file signature's own entry points: signing a file with the caller's RSA key and checking a
// signed file. Neither writes call-log lines: the first carries a private key.

#include <cstring>
#include <string_view>

#include "api/ead_signing.h"
#include "api/frame.h"

using api::Core;

namespace {

// A key text is 256 digits; reading one digit further is enough to tell a longer one, and no
// more of the caller's memory is read.
std::string_view KeyText(const char* text) {
    return std::string_view(text, strnlen(text, 2 * taxfiles::kEadBlockSize + 1));
}

}  // namespace

// Frame G; a2, a3 and a6 are not used.
TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga(const char* filePath, const void* reserved1,
                                              const void* reserved2, const char* rsaModulus,
                                              const char* rsaExponent, const void* reserved3) {
    return api::RunFrameG([&] {
        if (!filePath || !rsaModulus || !rsaExponent) return 1;
        return api::EadSignerFor(Core()).SignFileWithKey(filePath, KeyText(rsaModulus),
                                                         KeyText(rsaExponent));
    });
}

// Frame G.
TAVRO_API int TAVRO_CALL TAVRO_Verificar_Assinatura_Digital(int mode, const char* path) {
    return api::RunFrameG([&] {
        if (mode != 1 || !path) return 1;
        return api::EadSignerFor(Core()).VerifyFile(mode, path);
    });
}
