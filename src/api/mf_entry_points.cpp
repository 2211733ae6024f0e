// Entry points of the fiscal-memory downloads: the binary reading of one record, the whole memory
// into an image file, and the count of the memory's records; and the fiscal-memory reading mirror
// made from an image file on disk.

#include <cstring>
#include <string>

#include "api/frame.h"
#include "downloads/fiscal_memory_downloads.h"
#include "downloads/fiscal_memory_mirror.h"
#include "operations/binary_fiscal_memory.h"

using api::Core;

namespace {

jobs::FiscalMemoryDownloads Downloads() { return jobs::FiscalMemoryDownloads(Core()); }

}  // namespace

// Frame G: no log lines. The data buffer receives at most the 512 bytes of a record.
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MF_Binaria(const char* flagText, unsigned short* statusOut,
                                                  unsigned int* firstValueOut,
                                                  unsigned int* secondValueOut,
                                                  unsigned short* dataLengthOut,
                                                  unsigned char* dataOut) {
    return api::RunFrameG([&] {
        return operations::BinaryFiscalMemory(Core()).GetBinaryFiscalMemoryReport(
            flagText, statusOut, firstValueOut, secondValueOut, dataLengthOut, dataOut);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Salvar_Binario_MF(const char* fileName) {
    return api::RunFrameAB(api::logged::TAVRO_Salvar_Binario_MF, api::Args(fileName), 1,
                           [&] { return Downloads().SaveFiscalMemoryBinary(fileName); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MF(const char* fileName) {
    return api::RunFrameAB(api::logged::TAVRO_Obter_Arquivo_Binario_MF, api::Args(fileName), 1,
                           [&] { return Downloads().SaveFiscalMemoryBinary(fileName); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Binario_MF(const char* fileName) {
    return api::RunFrameAB(api::logged::TAVRO_Obter_Binario_MF, api::Args(fileName), 1,
                           [&] { return Downloads().SaveFiscalMemoryBinary(fileName); });
}

// The output receives the 72 characters of the counts and its terminator only on success; the
// result line shows them then (a failure leaves the caller's buffer as it was, unread).
TAVRO_API int TAVRO_CALL TAVRO_Obter_Quantidade_Registros_da_MF(char* countsOut) {
    std::string counts;
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Quantidade_Registros_da_MF, api::NoArgs, 1,
        [&] {
            const int r =
                Downloads().CountFiscalMemoryRecords(countsOut != nullptr ? &counts : nullptr);
            if (r == 0)
                std::memcpy(countsOut, counts.c_str(), counts.size() + 1);
            else
                counts.clear();
            return r;
        },
        [&](api::CallLogLine& line) {
            if (!counts.empty()) line.Items(counts.c_str());
        });
}

// Frame E: the mirror is made from a file on disk, so no printer frame runs around it.
TAVRO_API int TAVRO_CALL TAVRO_Obter_Espelho_LMF(const char* imageFile, const char* outputBase,
                                                 const char* readingKind, const char* rangeKind,
                                                 const char* rangeStart, const char* rangeEnd) {
    return api::RunFrameE(
        api::logged::TAVRO_Obter_Espelho_LMF,
        api::Args(imageFile, outputBase, readingKind, rangeKind, rangeStart, rangeEnd), [&] {
            return jobs::FiscalMemoryMirror(Core()).GetFiscalMemoryReadingMirror(
                imageFile, outputBase, readingKind, rangeKind, rangeStart, rangeEnd);
        });
}
