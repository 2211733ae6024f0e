// Entry points of the detail-memory readings and the detail-tape memory downloads.

#include <clocale>

#include "api/frame.h"
#include "downloads/detail_tape_downloads.h"
#include "operations/detail_memory_readings.h"

using api::Core;
using jobs::DetailTapeDownloads;
using operations::DetailMemoryOutput;
using operations::DetailMemoryReadings;

namespace {

// The memory-file calls run in the "C" locale when the configuration asks for it, and give the
// host its own locale back afterwards.
class CLocaleBracket {
public:
    // The setting is read once and kept in on_, so the destructor undoes only what the constructor
    // did even if the configuration changes in between.
    CLocaleBracket() : on_(Core().config.SetLocaleParcial != 0) {
        if (on_) std::setlocale(LC_ALL, "C");
    }
    ~CLocaleBracket() {
        // The empty locale name asks the C library for the environment's locale.
        if (on_) std::setlocale(LC_ALL, "");
    }
    // Copying is deleted so that no second bracket can run the reset again for a single switch.
    CLocaleBracket(const CLocaleBracket&) = delete;
    CLocaleBracket& operator=(const CLocaleBracket&) = delete;

private:
    bool on_;
};

// Gathers the caller's four output arguments into the single value the reading methods take, with
// no null checks here.
DetailMemoryOutput OutputOf(const char* hexFilePath, unsigned char* dataOut, int* offset,
                            int* moreDataOut) {
    DetailMemoryOutput out;
    out.hexFile = hexFilePath;
    out.buffer = dataOut;
    out.offset = offset;
    out.more = moreDataOut;
    return out;
}

// The whole-memory download of both forms: name and path logged, the result line without a
// duration line.
int DumpToFile(const char* name, const char* fileName, char* progressOut) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(name);
        api::LogArgs(api::Args(fileName));
        int r = 0;
        {
            // Frame tracing stays off from BeginCall until after ReleaseCall, and is back on
            // before the result line is logged.
            jobs::FrameTraceOff traceOff(c);
            r = c.BeginCall(1);
            // ReleaseCall runs only after a successful BeginCall; a failed one goes straight to
            // the result line with its code.
            if (r == 0) {
                {
                    // The inner scope restores the locale before ReleaseCall, so only the download
                    // itself runs in the "C" locale.
                    CLocaleBracket locale;
                    r = DetailTapeDownloads(c).DownloadMfdDumpFile(fileName, progressOut);
                }
                c.ReleaseCall();
            }
        }
        api::LogLine(core::ResultLine(r));
        return r;
    });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD(const char* firstCoo, const char* lastCoo, int mode,
                                           int requestType, const char* hexFilePath,
                                           unsigned char* dataOut, int* offset, int* moreDataOut) {
    // Frame G writes no log lines, and unlike the date form this reading runs without the locale
    // bracket.
    return api::RunFrameG([&] {
        return DetailMemoryReadings(Core()).ReadDetailMemory(
            firstCoo, lastCoo, mode, requestType,
            OutputOf(hexFilePath, dataOut, offset, moreDataOut));
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD_Data(const char* firstDate, const char* lastDate,
                                                int mode, int requestType, const char* hexFilePath,
                                                unsigned char* dataOut, int* offset,
                                                int* moreDataOut) {
    return api::RunFrameF(api::logged::TAVRO_Leitura_MFD_Data,
                          api::Args(firstDate, lastDate, mode).In(api::Style::Padded), 1, [&] {
                              // The bracket lives only inside the operation, so the frame's
                              // logging around it runs in the host's locale.
                              CLocaleBracket locale;
                              return DetailMemoryReadings(Core()).ReadDetailMemoryByDate(
                                  firstDate, lastDate, mode, requestType,
                                  OutputOf(hexFilePath, dataOut, offset, moreDataOut));
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD_CRZ(const char* firstReduction,
                                               const char* lastReduction, int mode, int requestType,
                                               const char* hexFilePath, unsigned char* dataOut,
                                               int* offset, int* moreDataOut) {
    return api::RunFrameE(
        api::logged::TAVRO_Leitura_MFD_CRZ,
        api::Args(firstReduction, lastReduction, mode).In(api::Style::Padded), [&] {
            // Frame E, with no locale bracket, unlike the date form.
            return DetailMemoryReadings(Core()).ReadDetailMemoryByReductionCounter(
                firstReduction, lastReduction, mode, requestType,
                OutputOf(hexFilePath, dataOut, offset, moreDataOut));
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Binario_MFD(char* blockAddress, unsigned char* blockOut,
                                                 int* blockSizeOut, char* moreBlocksOut) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        jobs::FrameTraceOff traceOff(c);
        // No log lines are written; a failed BeginCall returns its code at once, with no
        // ReleaseCall.
        int r = c.BeginCall(1);
        if (r != 0) return r;
        {
            // The bracket closes before ReleaseCall, so only the block read runs in the "C"
            // locale.
            CLocaleBracket locale;
            r = DetailTapeDownloads(c).ReadMfdDumpBlock(blockAddress, blockOut, blockSizeOut,
                                                        moreBlocksOut);
        }
        c.ReleaseCall();
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MFD(const char* fileName) {
    // The progress of this form goes nowhere the application sees.
    char progress[8] = {};
    return DumpToFile(api::logged::TAVRO_Obter_Arquivo_Binario_MFD, fileName, progress);
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MFD_Progresso(const char* fileName,
                                                                   char* progressOut) {
    // Both forms share DumpToFile and differ only in the logged name and where the progress goes.
    return DumpToFile(api::logged::TAVRO_Obter_Arquivo_Binario_MFD_Progresso, fileName,
                      progressOut);
}
