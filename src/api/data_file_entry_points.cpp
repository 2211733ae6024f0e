// Entry points of the data-file job (the tax files of a range from the printer's memories or from
// image files, and the memories saved as image files) and of the texts the tax files carry
// besides the memories: SINTEGRA's establishment, SPED's parameters, PAF-ECF's software house.

#include <array>

#include "api/frame.h"
#include "api/sales_journal_object.h"
#include "jobs/data_file_job.h"
#include "jobs/tax_file_data.h"

using api::Core;

namespace {

// The job as the process runs it: a saved sales journal given as the detail tape is not processed
// yet (it needs the sales journal's own tax-file generator).
jobs::DataFileJob Job() { return jobs::DataFileJob(Core()); }

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_MF_MFD(const char* rangeStart, const char* rangeEnd,
                                                  int rangeKind, int mirrorMask, int cotepeKind,
                                                  int sintegraSpedMask, const char* outputBase) {
    return api::RunFrameAB(api::logged::TAVRO_Obter_Dados_MF_MFD,
                           api::Args(rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                     sintegraSpedMask, outputBase),
                           1, [&] {
                               return api::InCLocale([&] {
                                   return Job().RunDataFileJob(
                                       rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                       sintegraSpedMask, outputBase, nullptr);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_MF_MFD_Progresso(
    const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind,
    int sintegraSpedMask, const char* outputBase, char* progressOut) {
    return api::RunFrameAB(api::logged::TAVRO_Obter_Dados_MF_MFD_Progresso,
                           api::Args(rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                     sintegraSpedMask, outputBase),
                           1, [&] {
                               return api::InCLocale([&] {
                                   return Job().RunDataFileJob(
                                       rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                       sintegraSpedMask, outputBase, progressOut);
                               });
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Arquivos_MF_MFD(
    const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind,
    int sintegraSpedMask, const char* outputBase, const char* fiscalMemoryFile,
    const char* detailTapeFile) {
    return api::RunFrameE(api::logged::TAVRO_Obter_Dados_Arquivos_MF_MFD,
                          api::Args(rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                    sintegraSpedMask, outputBase, fiscalMemoryFile, detailTapeFile),
                          [&] {
                              return api::InCLocale([&] {
                                  return Job().GetDataFiles(rangeStart, rangeEnd, rangeKind,
                                                            mirrorMask, cotepeKind,
                                                            sintegraSpedMask, outputBase,
                                                            fiscalMemoryFile, detailTapeFile);
                              });
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivos_Binarios(const char* rangeStart, const char* rangeEnd,
                                                       int rangeKind, const char* fiscalMemoryFile,
                                                       const char* detailTapeFile) {
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Arquivos_Binarios,
        api::Args(rangeStart, rangeEnd, rangeKind, fiscalMemoryFile, detailTapeFile), 1, [&] {
            return api::InCLocale([&] {
                return Job().GetBinaryFiles(rangeStart, rangeEnd, rangeKind, fiscalMemoryFile,
                                            detailTapeFile);
            });
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_Sintegra(const char* companyName, const char* street,
                                                     const char* streetNumber,
                                                     const char* complement, const char* district,
                                                     const char* city, const char* postalCode,
                                                     const char* stateCode, const char* fax,
                                                     const char* phone, const char* contactName) {
    return api::Guarded([&] {
        api::LogName(api::logged::TAVRO_Config_Dados_Sintegra);
        api::LogArgs(api::Args(companyName, street, streetNumber, complement, district, city,
                               postalCode, stateCode, fax, phone, contactName));
        const std::array<const char*, 11> texts = {companyName, street, streetNumber, complement,
                                                   district,    city,   postalCode,   stateCode,
                                                   fax,         phone,  contactName};
        for (const char* text : texts) {
            if (text == nullptr) return 1;
        }
        const int r = jobs::StoreSintegraData(Core(), texts);
        api::LogLine(core::ResultLine(r));
        Core().EndCall(r);
        // The check's result is in the log and the call's end; the application gets 0.
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_SPED(const char* spedValue1, const char* spedValue2,
                                                 const char* spedValue3, const char* spedValue4,
                                                 const char* spedFlag) {
    return api::Guarded([&] {
        api::LogName(api::logged::TAVRO_Config_Dados_SPED);
        api::LogArgs(api::Args(spedValue1, spedValue2, spedValue3, spedValue4));
        jobs::StoreSpedData(Core(), spedValue1, spedValue2, spedValue3, spedValue4, spedFlag);
        api::LogLine(core::ResultLine(0));
        Core().EndCall(0);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_PAFECF(const char* pafField1, const char* pafField2,
                                                   const char* pafField3, const char* pafField4,
                                                   const char* pafField5, const char* pafField6,
                                                   const char* pafField7, const char* pafField8) {
    api::RunFrameE(api::logged::TAVRO_Config_Dados_PAFECF,
                   api::Args(pafField1, pafField2, pafField3, pafField4, pafField5, pafField6,
                             pafField7, pafField8),
                   [&] {
                       return jobs::ConfigurePafEcfData(
                           Core(),
                           {pafField1, pafField2, pafField3, pafField4, pafField5, pafField6,
                            pafField7, pafField8},
                           &api::SalesJournalObject());
                   });
    // The operation's result is in the log and the call's end; the application gets 0.
    return 0;
}
