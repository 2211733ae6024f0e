// The COTEPE file's entry points: splitting a file into its days (no printer, no call frame:
// the entry points only log and end the call) and renaming the file a data-file run wrote.

#include "api/cotepe_breaker_object.h"
#include "api/frame.h"
#include "filejobs/cotepe_rename.h"

using api::Core;

namespace {

int Split(const char* fileName, int namingMode) {
    taxfiles::CotepeBreaker& breaker = api::CotepeBreakerObject();
    breaker.SetMode(namingMode);
    return breaker.Run(fileName ? fileName : "");
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Separar_AtoCOTEPE(const char* fileName) {
    return api::RunFrameE(api::logged::TAVRO_Separar_AtoCOTEPE, api::Args(fileName),
                          [&] { return Split(fileName, 0); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_Separado(const char* fileName) {
    return api::RunFrameE(api::logged::TAVRO_Obter_AtoCOTEPE_Separado, api::Args(fileName),
                          [&] { return Split(fileName, 0); });
}

// Logs only the file name.
TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_Separado_EX(const char* fileName, int namingMode) {
    return api::RunFrameE(api::logged::TAVRO_Obter_AtoCOTEPE_Separado_EX, api::Args(fileName),
                          [&] { return Split(fileName, namingMode); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_SeparadoEX(const char* fileName, int namingMode) {
    return api::RunFrameE(api::logged::TAVRO_Obter_AtoCOTEPE_SeparadoEX,
                          api::Args(fileName, namingMode),
                          [&] { return Split(fileName, namingMode); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Renomeia_Ato_Cotepe(const char* baseName, int memoryKind,
                                                          int namingStyle) {
    return api::RunFrameF(api::logged::TAVRO_Config_Renomeia_Ato_Cotepe,
                          api::Args(baseName, memoryKind, namingStyle), 0, [&] {
                              return jobs::CotepeFileRename(Core()).RenameCotepeFile(
                                  baseName, memoryKind, namingStyle);
                          });
}
