// Entry points of the data-file job (the tax files of a range from the printer's memories or from
// image files, and the memories saved as image files) and of the texts the tax files carry
// besides the memories: SINTEGRA's establishment, SPED's parameters, PAF-ECF's software house.

#include <array>

#include "api/frame.h"
#include "api/sales_journal_object.h"
#include "jobs/data_file_job.h"
#include "jobs/saved_journal_files.h"
#include "jobs/tax_file_data.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"

using api::Core;

namespace {

// A saved sales journal given as the detail tape: its files from a private copy, with the
// printer's generation class and ISS-discount setting when the printer is at hand and the
// application's SINTEGRA establishment. The journal's queries are not the job's outcome.
int FilesFromSavedJournal(const jobs::DataFileJobRecord& record, jobs::SalesJournalFiles& written) {
    // The printer queries below and the job itself both work through the core that Core() returns,
    // so whatever they leave in its lastError is what the caller later sees.
    session::InterfaceCore& core = Core();
    jobs::SavedJournalContext context;
    // The printer is queried only when filesGiven is 0. When files are given, generationClass and
    // issDiscount keep the values SavedJournalContext starts with.
    if (record.filesGiven == 0) {
        // The two queries may overwrite lastError. This copy is put back after them, so a failed
        // query leaves no trace in the error the caller reads.
        const core::LastErrorRecord kept = core.lastError;
        int generationClass = 0;
        // A class is taken only when the query returns 0 and the class is nonzero. A failed query
        // or a class of 0 leaves the context's own value in place.
        if (queries::IdentityQueries(core).GetSerialGenerationClass(&generationClass) == 0 &&
            generationClass != 0) {
            context.generationClass = generationClass;
        }
        std::string iss;
        // This is true only for a successful query whose text starts with 'S'. For example, "S"
        // gives true, while "N", an empty text or a failed query give false. The emptiness test
        // comes before iss[0] is looked at.
        context.issDiscount =
            queries::OwnerQueries(core).GetIssDiscount(&iss) == 0 && !iss.empty() && iss[0] == 'S';
        core.lastError = kept;
    }
    const auto& t = core.taxFileData.sintegra;
    // Eleven texts, indexes 0 to 10, are copied in stored order. That is the same count as the
    // eleven texts TAVRO_Config_Dados_Sintegra takes.
    context.sintegra = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]};
    std::string why;
    // On a nonzero result the reason left in why is logged under the ProcessMemoryImages name. On
    // success why is not used.
    const int result = jobs::GenerateFromSavedJournal(record, context, written, &why);
    if (result != 0) core.Log("ProcessMemoryImages: " + why);
    // The next call points the process's journal at the connected printer's again.
    core.connection.state.connectionChanged = 1;
    // The flag is set before returning on failure and success alike, so even a failed run leaves
    // the next call to point the journal back.
    return result;
}

// The job as the process runs it.
jobs::DataFileJob Job() { return jobs::DataFileJob(Core(), FilesFromSavedJournal); }

}  // namespace

// Reads the range from the printer in frame AB, with 1 as the frame's third argument, and writes
// the tax files under outputBase. No progress text is kept, since nullptr goes where the
// _Progresso variant passes its buffer.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_MF_MFD(const char* rangeStart, const char* rangeEnd,
                                                  int rangeKind, int mirrorMask, int cotepeKind,
                                                  int sintegraSpedMask, const char* outputBase) {
    return api::RunFrameAB(api::logged::TAVRO_Obter_Dados_MF_MFD,
                           api::Args(rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                     sintegraSpedMask, outputBase),
                           1, [&] {
                               return api::InCLocale([&] {
                                   // A new job is built for each call, carrying
                                   // FilesFromSavedJournal for a saved journal given as the detail
                                   // tape.
                                   return Job().RunDataFileJob(
                                       rangeStart, rangeEnd, rangeKind, mirrorMask, cotepeKind,
                                       sintegraSpedMask, outputBase, nullptr);
                               });
                           });
}

// Same run as TAVRO_Obter_Dados_MF_MFD, but progressOut is handed to the job. progressOut is not
// among the logged arguments.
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

// Builds the tax files from the fiscal-memory and detail-tape image files through GetDataFiles, in
// frame E rather than AB. All nine arguments are logged.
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

// Saves the range's memories as the two image files. No mirror, COTEPE or SINTEGRA/SPED choices
// apply, so GetBinaryFiles takes only the range and the file names.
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
        // The array order is the order StoreSintegraData receives the texts in, company name first
        // and contact name last.
        const std::array<const char*, 11> texts = {companyName, street, streetNumber, complement,
                                                   district,    city,   postalCode,   stateCode,
                                                   fax,         phone,  contactName};
        for (const char* text : texts) {
            // A single null text ends the call with 1 before anything is stored. This early return
            // skips the result line and EndCall, unlike the path below.
            if (text == nullptr) return 1;
        }
        const int r = jobs::StoreSintegraData(Core(), texts);
        api::LogLine(core::ResultLine(r));
        Core().EndCall(r);
        // The check's result is in the log and the call's end; the application gets 0.
        return 0;
    });
}

// Unlike the SINTEGRA entry point, no null check is made here, and StoreSpedData's result is
// returned to the application as well as logged.
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_SPED(const char* spedValue1, const char* spedValue2,
                                                 const char* spedValue3, const char* spedValue4,
                                                 const char* spedFlag) {
    return api::Guarded([&] {
        api::LogName(api::logged::TAVRO_Config_Dados_SPED);
        // spedFlag is passed to StoreSpedData but is not among the logged arguments.
        api::LogArgs(api::Args(spedValue1, spedValue2, spedValue3, spedValue4));
        const int r =
            jobs::StoreSpedData(Core(), spedValue1, spedValue2, spedValue3, spedValue4, spedFlag);
        api::LogLine(core::ResultLine(r));
        Core().EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_PAFECF(const char* pafField1, const char* pafField2,
                                                   const char* pafField3, const char* pafField4,
                                                   const char* pafField5, const char* pafField6,
                                                   const char* pafField7, const char* pafField8) {
    // RunFrameE's return value is dropped, so a failing ConfigurePafEcfData cannot change what
    // this entry point returns.
    api::RunFrameE(api::logged::TAVRO_Config_Dados_PAFECF,
                   api::Args(pafField1, pafField2, pafField3, pafField4, pafField5, pafField6,
                             pafField7, pafField8),
                   [&] {
                       // The eight fields go as one braced list in argument order, with the sales
                       // journal object passed by address.
                       return jobs::ConfigurePafEcfData(
                           Core(),
                           {pafField1, pafField2, pafField3, pafField4, pafField5, pafField6,
                            pafField7, pafField8},
                           &api::SalesJournalObject());
                   });
    // The operation's result is in the log and the call's end; the application gets 0.
    return 0;
}
