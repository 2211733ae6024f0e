// Entry points of the printer's peripherals and utilities: raw command lines, paper, the check
// station and authentication, the cash drawer, the customer display, the image scanner, the
// symbol reader on its own port and the firmware transfer.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/frame.h"
#include "api/text_output.h"
#include "link/command_catalogue.h"
#include "operations/check_station.h"
#include "operations/image_scanner.h"
#include "operations/printer_utilities.h"
#include "operations/raw_commands.h"
#include "operations/symbol_reader.h"
#include "queries/status_queries.h"

using api::CopyOut;
using api::Core;
using operations::CheckStation;

namespace {

// Frame A around one check-station or drawer operation.
template <class Op>
int Station(const char* name, const auto& args, Op op) {
    // Each call builds a new CheckStation over the process core and runs the caller's operation on
    // it inside the A/B frame. The operation's integer becomes the entry point's result. Any state
    // kept between calls cannot live in this temporary object.
    return api::RunFrameAB(name, args, 1, [&] { return op(CheckStation(Core())); });
}

// Frame D: the printer's decimal places are read (once per load) before the check is printed.
template <class Op>
int CheckFrame(const char* name, const auto& args, Op op) {
    // RunFrameD gets two steps: the decimal-places query first, then the check operation. Only the
    // query's return code reaches the frame. The places text it fills is local and is dropped when
    // the lambda returns.
    return api::RunFrameD(
        name, args,
        [] {
            std::string places;
            return queries::StatusQueries(Core()).GetDecimalPlacesCached(&places);
        },
        [&] { return op(CheckStation(Core())); });
}

// The argument of the raw-line entry points: the application's line, shown as it was given,
// except that a line carrying a signing key shows the mask in place of the key, as the named key
// entry points do. Built only when logged, inside the frame's guard.
struct RawLineArgument {
    // The application's pointer, borrowed for the call only and never copied or freed here. It may
    // be null, and LogArgs keeps that case apart.
    const char* line;
};

// This overload is chosen for RawLineArgument, so raw lines are logged through the catalogue's
// masking rather than as plain text.
void LogArgs(const RawLineArgument& argument) {
    // When the core does not log lines, this returns before RawLineAsLogged runs, so no masking
    // work is done.
    if (!Core().LogsLines()) return;
    const std::string shown =
        argument.line != nullptr ? printerlink::catalogue::RawLineAsLogged(argument.line) : "";
    api::LogLine(core::ArgumentLine(api::Style::Standard,
                                    argument.line != nullptr ? shown.c_str() : nullptr));
}

}  // namespace

// ---- raw command lines (frame E)

TAVRO_API int TAVRO_CALL TAVRO_Send_From_File(const char* commandLine) {
    // Text form of the raw command. The frame's result is SendRawCommand's return code unchanged.
    return api::RunFrameE(api::logged::TAVRO_Send_From_File, RawLineArgument{commandLine}, [&] {
        return operations::RawCommands(Core()).SendRawCommand(commandLine);
    });
}

// Same frame and logged argument as the text form; only the RawCommands method differs.
TAVRO_API int TAVRO_CALL TAVRO_Send_From_File_Bin(const char* commandLine) {
    return api::RunFrameE(api::logged::TAVRO_Send_From_File_Bin, RawLineArgument{commandLine}, [&] {
        return operations::RawCommands(Core()).SendRawBinaryCommand(commandLine);
    });
}

// Raw command with a reply. The reply buffer is also handed to the frame through Outs.
TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEX(const char* commandLine, char* replyOut) {
    return api::RunFrameE(
        api::logged::TAVRO_Send_From_FileEX, RawLineArgument{commandLine},
        [&] {
            // The reply is asked for only when the caller gave a buffer, so a null replyOut means
            // no reply is collected at all.
            std::string reply;
            const int r = operations::RawCommands(Core()).SendRawCommandWithReply(
                commandLine, replyOut != nullptr ? &reply : nullptr);
            // On a non-zero result the lambda leaves the caller's reply buffer as it was.
            if (r == 0) CopyOut(replyOut, reply);
            return r;
        },
        api::Outs(replyOut));
}

// Raw command returning both a status and a reply. Each is requested only if its buffer is
// non-null.
TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEXX(const char* commandLine, char* statusOut,
                                                 char* replyOut) {
    return api::RunFrameE(
        api::logged::TAVRO_Send_From_FileEXX, RawLineArgument{commandLine},
        [&] {
            std::string status, reply;
            const int r = operations::RawCommands(Core()).SendRawCommandWithStatus(
                commandLine, statusOut != nullptr ? &status : nullptr,
                replyOut != nullptr ? &reply : nullptr);
            // The status is copied back whatever the result, so a failed command still reports its
            // status. The reply is copied only on success (r == 0).
            CopyOut(statusOut, status);
            if (r == 0) CopyOut(replyOut, reply);
            return r;
        },
        api::Outs(replyOut));
}

// ---- paper (frame A)

TAVRO_API int TAVRO_CALL TAVRO_Impressora_Cortar_Papel() {
    // No arguments are logged. CutPaper's code is the result.
    return api::RunFrameAB(api::logged::TAVRO_Impressora_Cortar_Papel, api::NoArgs, 1,
                           [&] { return operations::PrinterUtilities(Core()).CutPaper(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Impressora_Avancar_Papel(int lineCount) {
    // lineCount goes to FeedPaper unchanged. Any range check belongs to FeedPaper.
    return api::RunFrameAB(api::logged::TAVRO_Impressora_Avancar_Papel, api::NoArgs, 1, [&] {
        return operations::PrinterUtilities(Core()).FeedPaper(lineCount);
    });
}

// ---- check station, authentication and drawer

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Moeda(const char* singularName,
                                                       const char* pluralName) {
    // Both currency names are logged and passed through as given, including null pointers.
    return Station(
        api::logged::TAVRO_Cheque_Configurar_Moeda, api::Args(singularName, pluralName),
        [&](CheckStation c) { return c.ConfigureCheckCurrency(singularName, pluralName); });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Parametros1(
    const char* bank, const char* position1, const char* position2, const char* position3,
    const char* position4, const char* position5, const char* position6) {
    return Station(
        api::logged::TAVRO_Cheque_Configurar_Parametros1,
        api::Args(bank, position1, position2, position3, position4, position5, position6),
        [&](CheckStation c) {
            // The six positions are packed in call order into one brace list, so position1 is the
            // first element. Reordering the parameters would change the meaning.
            return c.ConfigureCheckParameters1(
                bank, {position1, position2, position3, position4, position5, position6});
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Parametros2(
    const char* bank, const char* position1, const char* position2, const char* position3,
    const char* position4, const char* position5, const char* position6, const char* position7,
    const char* position8, const char* position9) {
    return Station(api::logged::TAVRO_Cheque_Configurar_Parametros2,
                   api::Args(bank, position1, position2, position3, position4, position5, position6,
                             position7, position8, position9),
                   [&](CheckStation c) {
                       // Same scheme as the first parameter set, with nine positions in call
                       // order.
                       return c.ConfigureCheckParameters2(
                           bank, {position1, position2, position3, position4, position5, position6,
                                  position7, position8, position9});
                   });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Imprimir(const char* bank, const char* amount, int amountMode,
                                               const char* payee, const char* city,
                                               const char* dateText, const char* extraText) {
    // Goes through CheckFrame, so the decimal-places query runs before PrintCheck.
    return CheckFrame(
        api::logged::TAVRO_Cheque_Imprimir,
        api::Args(bank, amount, amountMode, payee, city, dateText, extraText), [&](CheckStation c) {
            return c.PrintCheck(bank, amount, amountMode, payee, city, dateText, extraText);
        });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_ImprimirEX(const char* bank, const char* amount,
                                                 int amountMode, const char* payee,
                                                 const char* city, const char* dateText,
                                                 const char* extraText) {
    // Same arguments and frame as TAVRO_Cheque_Imprimir; only the CheckStation method differs
    // (PrintCheckFromLayoutFile).
    return CheckFrame(api::logged::TAVRO_Cheque_ImprimirEX,
                      api::Args(bank, amount, amountMode, payee, city, dateText, extraText),
                      [&](CheckStation c) {
                          return c.PrintCheckFromLayoutFile(bank, amount, amountMode, payee, city,
                                                            dateText, extraText);
                      });
}

// No text or station is given. PrepareCheckPaper's code is returned.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Preparar_Endosso() {
    return Station(api::logged::TAVRO_Cheque_Preparar_Endosso, api::NoArgs,
                   [](CheckStation c) { return c.PrepareCheckPaper(); });
}

// Does the same SelectCheckStation call as TAVRO_Cheque_Endosso_Estacao; only the logged name
// differs.
TAVRO_API int TAVRO_CALL TAVRO_Endosso_Estacao_Cheque(const char* firstText, const char* secondText,
                                                      int station) {
    return Station(
        api::logged::TAVRO_Endosso_Estacao_Cheque, api::Args(firstText, secondText, station),
        [&](CheckStation c) { return c.SelectCheckStation(firstText, secondText, station); });
}

// Twin of TAVRO_Endosso_Estacao_Cheque. Keep the two in step when changing either.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_Estacao(const char* firstText, const char* secondText,
                                                      int station) {
    return Station(
        api::logged::TAVRO_Cheque_Endosso_Estacao, api::Args(firstText, secondText, station),
        [&](CheckStation c) { return c.SelectCheckStation(firstText, secondText, station); });
}

// Prints the extra line and ejects through PrintOnCheckStationAndEject.
// TAVRO_Cheque_Endosso_EstacaoEX makes the identical call.
TAVRO_API int TAVRO_CALL TAVRO_Endosso_Estacao_ChequeEX(const char* firstText,
                                                        const char* secondText, int station,
                                                        const char* line) {
    return Station(api::logged::TAVRO_Endosso_Estacao_ChequeEX,
                   api::Args(firstText, secondText, station, line), [&](CheckStation c) {
                       return c.PrintOnCheckStationAndEject(firstText, secondText, station, line);
                   });
}

// Twin of TAVRO_Endosso_Estacao_ChequeEX under another logged name.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_EstacaoEX(const char* firstText,
                                                        const char* secondText, int station,
                                                        const char* line) {
    return Station(api::logged::TAVRO_Cheque_Endosso_EstacaoEX,
                   api::Args(firstText, secondText, station, line), [&](CheckStation c) {
                       return c.PrintOnCheckStationAndEject(firstText, secondText, station, line);
                   });
}

// Unlike the EX forms, this one lets the caller choose how the check is ejected.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_EstacaoCFG(const char* firstText,
                                                         const char* secondText, int station,
                                                         const char* line, int ejectMode) {
    return Station(api::logged::TAVRO_Cheque_Endosso_EstacaoCFG,
                   api::Args(firstText, secondText, station, line, ejectMode), [&](CheckStation c) {
                       // Uses the general PrintEndorsementLines with no second line (nullptr) and
                       // the caller's ejectMode, where the EX forms call
                       // PrintOnCheckStationAndEject.
                       return c.PrintEndorsementLines(firstText, secondText, station, line, nullptr,
                                                      ejectMode);
                   });
}

// One line of text to the check station; the text is logged as an argument.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Imprimir_Endosso(const char* text) {
    return Station(api::logged::TAVRO_Cheque_Imprimir_Endosso, api::Args(text),
                   [&](CheckStation c) { return c.PrintCheckTextLine(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Ejetar_Endosso() {
    return Station(api::logged::TAVRO_Cheque_Ejetar_Endosso, api::NoArgs,
                   [](CheckStation c) { return c.EjectCheck(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Cancelar_Impressao() {
    return Station(api::logged::TAVRO_Cheque_Cancelar_Impressao, api::NoArgs,
                   [](CheckStation c) { return c.CancelCheckPrinting(); });
}

// The MICR text holds at most 255 characters and its terminator.
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Ler_MICR(char* micrOut) {
    // The buffer is emptied before the frame runs. The caller then sees an empty string whenever
    // no MICR text is copied, whether the frame or the read fails.
    if (micrOut != nullptr) micrOut[0] = '\0';
    return api::RunFrameAB(
        api::logged::TAVRO_Cheque_Ler_MICR, api::NoArgs, 1,
        [&] {
            std::string text;
            // The text is read only when the caller gave a buffer; with a null micrOut the read
            // gets nullptr.
            const int r = CheckStation(Core()).ReadCheckMicr(micrOut != nullptr ? &text : nullptr);
            // The text is copied out only when the read returned 0.
            if (r == 0) CopyOut(micrOut, text);
            return r;
        },
        api::Outs(micrOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Cheque_Set_Path(const char* folder) {
    // Runs in frame E, not through Station, so no check-station frame is opened for a folder
    // change.
    return api::RunFrameE(api::logged::TAVRO_Cheque_Set_Path, api::Args(folder),
                          [&] { return CheckStation(Core()).SetCheckLayoutFolder(folder); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Aut_Bitmap(int enable, const char* bitmap,
                                                 const char* secondField) {
    // enable reaches ConfigureAuthenticationBitmap but is not among the logged arguments.
    return Station(api::logged::TAVRO_Config_Aut_Bitmap, api::Args(bitmap, secondField),
                   [&](CheckStation c) {
                       return c.ConfigureAuthenticationBitmap(enable, bitmap, secondField);
                   });
}

TAVRO_API int TAVRO_CALL TAVRO_Gaveta_Abrir(char drawer) {
    // The drawer is passed as a character, as the application gave it.
    return Station(api::logged::TAVRO_Gaveta_Abrir, api::Args(drawer),
                   [&](CheckStation c) { return c.OpenCashDrawer(drawer); });
}

TAVRO_API int TAVRO_CALL TAVRO_Impressora_Abrir_Gaveta() {
    // Always opens drawer '1', the same call TAVRO_Gaveta_Abrir makes with '1'.
    return Station(api::logged::TAVRO_Impressora_Abrir_Gaveta, api::NoArgs,
                   [](CheckStation c) { return c.OpenCashDrawer('1'); });
}

TAVRO_API int TAVRO_CALL TAVRO_Gaveta_Obter_Estado(int* openOut) {
    // GetCashDrawerState writes into openOut directly. The frame gets the same pointer through
    // FlagAt for its outputs.
    return api::RunFrameAB(
        api::logged::TAVRO_Gaveta_Obter_Estado, api::NoArgs, 1,
        [&] { return CheckStation(Core()).GetCashDrawerState(openOut); },
        api::Outs(api::FlagAt(openOut)));
}

TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Imprimir(const char* text) {
    return Station(api::logged::TAVRO_Autenticar_Imprimir, api::Args(text),
                   [&](CheckStation c) { return c.Authenticate(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_Autenticar_ImprimirEX(const char* text) {
    return Station(api::logged::TAVRO_Autenticar_ImprimirEX, api::Args(text),
                   [&](CheckStation c) { return c.AuthenticateAndWait(text); });
}

// The installment's value (its payment, or with a kind of 1 or more its arrears) and eject byte
// from the configuration's table; an installment outside the table prints "0" and ejects as the
// table's entries do by default.
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Imprimir_Parcela(const char* firstText,
                                                           const char* secondText, int installment,
                                                           int kind) {
    // Example: installment 3 with kind 0 prints PARCELA[2].PAGAMENTO, and with kind 2 it prints
    // PARCELA[2].ATRASO. Installment 0, a negative one or one above kInstalmentCount keeps the
    // default-built entry and value 0.
    return Station(api::logged::TAVRO_Autenticar_Imprimir_Parcela,
                   api::Args(firstText, secondText, installment, kind), [&](CheckStation c) {
                       // The entry starts default-built, so its EXPULSAR is the eject used when
                       // the installment is out of range.
                       core::InstalmentEntry entry;
                       int value = 0;
                       if (installment >= 1 && installment <= core::kInstalmentCount) {
                           // Installments count from 1 while the table counts from 0, so
                           // installment 1 reads index 0. The range check above keeps the index
                           // inside the table.
                           entry = Core().config.PARCELA[static_cast<size_t>(installment - 1)];
                           // Any kind below 1, including negatives, selects PAGAMENTO.
                           value = kind < 1 ? entry.PAGAMENTO : entry.ATRASO;
                       }
                       // valueText outlives the call below, so the c_str pointer stays valid while
                       // PrintEndorsementLines uses it.
                       const std::string valueText = std::to_string(value);
                       // Fixed "5" and the value text fill the first two texts, station 1. The
                       // caller's two texts take the line positions, and the entry's eject byte is
                       // the eject mode.
                       return c.PrintEndorsementLines("5", valueText.c_str(), 1, firstText,
                                                      secondText, entry.EXPULSAR);
                   });
}

// Reprints through ReprintAuthentication; no text is needed.
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Reimprimir() {
    return Station(api::logged::TAVRO_Autenticar_Reimprimir, api::NoArgs,
                   [](CheckStation c) { return c.ReprintAuthentication(); });
}

// Waiting variant of the reprint, as TAVRO_Autenticar_ImprimirEX is of TAVRO_Autenticar_Imprimir.
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_ReimprimirEX() {
    return Station(api::logged::TAVRO_Autenticar_ReimprimirEX, api::NoArgs,
                   [](CheckStation c) { return c.ReprintAuthenticationAndWait(); });
}

// ---- customer display (frame A)

TAVRO_API int TAVRO_CALL TAVRO_Display_Enviar_Texto(const char* text) {
    // Each display call builds a fresh PrinterUtilities over the core and returns its code
    // unchanged.
    return api::RunFrameAB(api::logged::TAVRO_Display_Enviar_Texto, api::Args(text), 1,
                           [&] { return operations::PrinterUtilities(Core()).DisplayText(text); });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Cursor(int mode, int column, int row) {
    // mode, column and row are logged and passed in that order.
    return api::RunFrameAB(api::logged::TAVRO_Display_Cursor, api::Args(mode, column, row), 1, [&] {
        return operations::PrinterUtilities(Core()).DisplaySetCursor(mode, column, row);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Apagar_Texto(int mode) {
    // The clear mode is logged and passed through unchanged.
    return api::RunFrameAB(api::logged::TAVRO_Display_Apagar_Texto, api::Args(mode), 1,
                           [&] { return operations::PrinterUtilities(Core()).DisplayClear(mode); });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Configurar(int setting1, int setting2, int setting3) {
    // The three settings keep their positions from the call to ConfigureDisplay.
    return api::RunFrameAB(api::logged::TAVRO_Display_Configurar,
                           api::Args(setting1, setting2, setting3), 1, [&] {
                               return operations::PrinterUtilities(Core()).ConfigureDisplay(
                                   setting1, setting2, setting3);
                           });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Inicializar(int mode) {
    // Initialization mode is passed through; checking its value is left to InitializeDisplay.
    return api::RunFrameAB(api::logged::TAVRO_Display_Inicializar, api::Args(mode), 1, [&] {
        return operations::PrinterUtilities(Core()).InitializeDisplay(mode);
    });
}

// ---- firmware transfer (frame H: no call frame, nothing logged)

namespace {

// The block the operation read, copied into the caller's block buffer (2,048 bytes at most).
int FirmwareBlock(unsigned char* out, const std::function<int(std::vector<uint8_t>*)>& op) {
    // Runs outside any call frame and logs nothing. The operation's code is returned as is.
    return api::RunUnlogged([&] {
        std::vector<uint8_t> data;
        // Block data is requested only when there is an output buffer.
        const int r = op(out != nullptr ? &data : nullptr);
        // Bytes are copied only on success with a non-empty block. The caller's buffer must hold
        // every byte the operation returns, because the whole vector is copied.
        if (r == 0 && out != nullptr && !data.empty()) std::memcpy(out, data.data(), data.size());
        return r;
    });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Inicia_Download_Firmware_DS() {
    // Starts the transfer. The block and finish calls below are made on the same core afterwards.
    return api::RunUnlogged(
        [] { return operations::PrinterUtilities(Core()).StartFirmwareDownload(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware(const char* blockNumber, unsigned char* blockOut) {
    // The block number is passed on as text, without parsing here.
    return FirmwareBlock(blockOut, [&](std::vector<uint8_t>* data) {
        return operations::PrinterUtilities(Core()).DownloadFirmwareBlock(blockNumber, data);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware_DS(unsigned char* dataOut) {
    // The final data of the transfer is copied out the same way as a block.
    return FirmwareBlock(dataOut, [](std::vector<uint8_t>* data) {
        return operations::PrinterUtilities(Core()).FinishFirmwareDownload(data);
    });
}

// ---- symbol reader on its own port (frame H, nothing logged)

namespace {

template <class Op>
int Reader(Op op) {
    // A new SymbolReader is built over the core for every entry point and run unlogged.
    return api::RunUnlogged([&] { return op(operations::SymbolReader(Core())); });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Open_Scanner_Port(int speed, int port, int dataBits, int parity,
                                                 int stopBits) {
    // The five port settings are passed in the order the entry point takes them.
    return Reader([&](operations::SymbolReader r) {
        return r.OpenPort(speed, port, dataBits, parity, stopBits);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Close_Scanner_Port() {
    // ClosePort returns nothing, so this entry point always reports 0.
    return Reader([](operations::SymbolReader r) {
        r.ClosePort();
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Set_Printer_Type(int frameType) {
    // SetFrameLength takes the caller's frameType as is; the result is always 0.
    return Reader([&](operations::SymbolReader r) {
        r.SetFrameLength(frameType);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Initialize_Aztec_Interface() {
    // Initialization gives no code back, so 0 is returned regardless.
    return Reader([](operations::SymbolReader r) {
        r.Initialize();
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Is_Scanner_Data_Available() {
    // The reader's yes/no answer becomes 1 or 0.
    return Reader([](operations::SymbolReader r) { return r.IsDataAvailable() ? 1 : 0; });
}

TAVRO_API int TAVRO_CALL TAVRO_Read_Aztec_Symbol() {
    // ReadFrame's outcome is not reported; this always returns 0.
    return Reader([](operations::SymbolReader r) {
        r.ReadFrame();
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Decode_Symbol(int* partIndexOut) {
    // DecodeFrameHeader's code is the result, and the part index goes through partIndexOut.
    return Reader([&](operations::SymbolReader r) { return r.DecodeFrameHeader(partIndexOut); });
}

TAVRO_API int TAVRO_CALL TAVRO_Update_Output_Buffer() {
    // StoreFramePart reports nothing back; the result is always 0.
    return Reader([](operations::SymbolReader r) {
        r.StoreFramePart();
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Is_Read_Completed() {
    // IsReadComplete's integer is returned unchanged.
    return Reader([](operations::SymbolReader r) { return r.IsReadComplete(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Get_Output_Buffer(unsigned char* dataOut, int* lengthOut) {
    // GetAssembled writes the data and its length into the caller's pointers; the entry point
    // itself always returns 0.
    return Reader([&](operations::SymbolReader r) {
        r.GetAssembled(dataOut, lengthOut);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Empty_Symbol_Read_Buffer() {
    // Clears the frame; 0 is returned regardless.
    return Reader([](operations::SymbolReader r) {
        r.ClearFrame();
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Reset_Symbols_Read() {
    // Resets the symbols read; always returns 0.
    return Reader([](operations::SymbolReader r) {
        r.ResetSymbolsRead();
        return 0;
    });
}

// ---- image scanner (frame G, nothing logged)

namespace {

template <class Op>
int Scanner(Op op) {
    // Two layers wrap the call: the unlogged runner outside, frame G inside. A fresh ImageScanner
    // is built over the core for each call.
    return api::RunUnlogged(
        [&] { return api::RunFrameG([&] { return op(operations::ImageScanner(Core())); }); });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Iniciar(int mode, unsigned char* slot1Out,
                                               unsigned char* slot2Out, unsigned char* slot3Out,
                                               unsigned char* slot4Out, unsigned char* slot5Out,
                                               unsigned char* slot6Out, unsigned char* slot7Out,
                                               unsigned char* slot8Out, unsigned char* slot9Out,
                                               unsigned char* slot10Out, unsigned char* slot11Out) {
    return Scanner([&](operations::ImageScanner s) {
        // The eleven output slots go in call order as one list, so slot1Out is the first element.
        return s.Start(mode, {slot1Out, slot2Out, slot3Out, slot4Out, slot5Out, slot6Out, slot7Out,
                              slot8Out, slot9Out, slot10Out, slot11Out});
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Continuar(unsigned char* dataOut, unsigned char* itemOut) {
    // Continue writes through both buffers; its code is the result.
    return Scanner([&](operations::ImageScanner s) { return s.Continue(dataOut, itemOut); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Finalizar() {
    // Ends the scan through End, with no arguments.
    return Scanner([](operations::ImageScanner s) { return s.End(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Cancelar() {
    // Cancels through Cancel; its code is returned unchanged.
    return Scanner([](operations::ImageScanner s) { return s.Cancel(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Pre_Scan(int* firstValueOut, int* secondValueOut) {
    // Both values come back through the caller's pointers.
    return Scanner(
        [&](operations::ImageScanner s) { return s.PreScan(firstValueOut, secondValueOut); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Configurar_Area(int left, int top, int right, int bottom) {
    // The area's four edges are passed as left, top, right, bottom.
    return Scanner([&](operations::ImageScanner s) { return s.SetArea(left, top, right, bottom); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Obter_Area(int* leftOut, int* topOut, int* rightOut,
                                                  int* bottomOut) {
    return Scanner([&](operations::ImageScanner s) {
        // GetArea fills the four edge pointers in the same order SetArea takes them.
        return s.GetArea(leftOut, topOut, rightOut, bottomOut);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Configurar_Recorte(int area, int left, int top, int right,
                                                          int bottom) {
    // area picks which crop is set; the edges follow in the same order as SetArea.
    return Scanner(
        [&](operations::ImageScanner s) { return s.SetCrop(area, left, top, right, bottom); });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Obter_Recorte(int area, int* leftOut, int* topOut,
                                                     int* rightOut, int* bottomOut) {
    return Scanner([&](operations::ImageScanner s) {
        // Reads back the crop that SetCrop stores for the same area number.
        return s.GetCrop(area, leftOut, topOut, rightOut, bottomOut);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Scanner_Apagar_Recorte(int area) {
    // Only the area number is needed to clear its crop.
    return Scanner([&](operations::ImageScanner s) { return s.ClearCrop(area); });
}
