// Entry points of the printer's peripherals and utilities: raw command lines, paper, the check
// station and authentication, the cash drawer, the customer display, the image scanner, the
// symbol reader on its own port and the firmware transfer.

#include <cstring>
#include <string>

#include "api/frame.h"
#include "api/text_output.h"
#include "operations/printer_utilities.h"
#include "operations/raw_commands.h"

using api::CopyOut;
using api::Core;

// ---- raw command lines (frame E)

TAVRO_API int TAVRO_CALL TAVRO_Send_From_File(const char* commandLine) {
    return api::RunFrameE(api::logged::TAVRO_Send_From_File, api::Args(commandLine), [&] {
        return operations::RawCommands(Core()).SendRawCommand(commandLine);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Send_From_File_Bin(const char* commandLine) {
    return api::RunFrameE(api::logged::TAVRO_Send_From_File_Bin, api::Args(commandLine), [&] {
        return operations::RawCommands(Core()).SendRawBinaryCommand(commandLine);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEX(const char* commandLine, char* replyOut) {
    return api::RunFrameE(
        api::logged::TAVRO_Send_From_FileEX, api::Args(commandLine),
        [&] {
            std::string reply;
            const int r = operations::RawCommands(Core()).SendRawCommandWithReply(
                commandLine, replyOut != nullptr ? &reply : nullptr);
            if (r == 0) CopyOut(replyOut, reply);
            return r;
        },
        api::Outs(replyOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEXX(const char* commandLine, char* statusOut,
                                                 char* replyOut) {
    return api::RunFrameE(
        api::logged::TAVRO_Send_From_FileEXX, api::Args(commandLine),
        [&] {
            std::string status, reply;
            const int r = operations::RawCommands(Core()).SendRawCommandWithStatus(
                commandLine, statusOut != nullptr ? &status : nullptr,
                replyOut != nullptr ? &reply : nullptr);
            CopyOut(statusOut, status);
            if (r == 0) CopyOut(replyOut, reply);
            return r;
        },
        api::Outs(replyOut));
}

// ---- paper (frame A)

TAVRO_API int TAVRO_CALL TAVRO_Impressora_Cortar_Papel() {
    return api::RunFrameAB(api::logged::TAVRO_Impressora_Cortar_Papel, api::NoArgs, 1,
                           [&] { return operations::PrinterUtilities(Core()).CutPaper(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Impressora_Avancar_Papel(int lineCount) {
    return api::RunFrameAB(api::logged::TAVRO_Impressora_Avancar_Papel, api::NoArgs, 1, [&] {
        return operations::PrinterUtilities(Core()).FeedPaper(lineCount);
    });
}
