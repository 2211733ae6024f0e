#pragma once
// The document station of the "QX-R5000" line (authentication slips, bank checks printed from
// their layout, endorsement lines, eject, the MICR line) and the cash drawer that every printer
// has.
//
// Outcome of a step: the run's result and the reply's three words are stored; a step succeeds
// when the run and the printer's return code are both 0, and a failed step makes the operation
// return 1 (a printing error, 28, included). Waits for the station (the busy bit 0x80 of the
// printer status) and for the drawer run on the session's clock, polling with a pause between
// polls.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace operations {

class CheckStation {
public:
    explicit CheckStation(session::InterfaceCore& session) : session_(session) {}

    // Return codes stored by the operations themselves.
    static constexpr int kReturnCodeWrongModel = 0x0307;
    static constexpr int kReturnCodeFiscalStatusGate = 0x0102;
    static constexpr int kReturnCodeStillBusy = 0x3009;
    static constexpr int kReturnCodeLayout = 0x3002;
    static constexpr int kReturnCodeMicrStartRefused = 0x0306;
    static constexpr int kReturnCodeMicrEmulated = 0x0310;
    static constexpr int kReturnCodeMicrNotReady = 0x030E;
    static constexpr int kParameterBadStation = 0x0211;
    static constexpr core::Refusal kBadStationRefusal = core::Refusal::Fixed(
        kParameterBadStation, "the station is neither 0 (receipt) nor 1 (check)");
    // The MICR text of the 0724 reply: at most 255 characters.
    static constexpr size_t kMicrChars = 255;

    // InterfaceCore::RequireSlipModel: 0 when the model name starts with "QX-R5000"; else return
    // code 0x307 and 1; a failed model query ends with its result.
    int RequireSlipModel();

    int Authenticate(const char* text);
    int AuthenticateAndWait(const char* text);
    int ReprintAuthentication();
    int ReprintAuthenticationAndWait();
    int ConfigureAuthenticationBitmap(int enable, const char* bitmap, const char* second);

    // The drawer character selects nothing: both kicks always go out.
    int OpenCashDrawer(char drawer);
    int GetCashDrawerState(int* open);

    int ConfigureCheckCurrency(const char* singular, const char* plural);
    int ConfigureCheckParameters1(const char* bank, const std::array<const char*, 6>& positions);
    int ConfigureCheckParameters2(const char* bank, const std::array<const char*, 9>& positions);
    int PrintCheck(const char* bank, const char* amount, int mode, const char* payee,
                   const char* city, const char* date, const char* extra);
    // The check with the positions of "poscheque.dat" (the requested bank, else bank 1), shifted
    // by the city's length.
    int PrintCheckFromLayoutFile(const char* bank, const char* amount, int mode, const char* payee,
                                 const char* city, const char* date, const char* extra);
    int SetCheckLayoutFolder(const char* folder);

    int PrepareCheckPaper();
    int SelectCheckStation(const char* a, const char* b, int station);
    int PrintOnCheckStationAndEject(const char* a, const char* b, int station, const char* line);
    // line2 null: one line only.
    int PrintEndorsementLines(const char* a, const char* b, int station, const char* line1,
                              const char* line2, int ejectMode);
    int PrintCheckTextLine(const char* text);
    int EjectCheck();
    int EjectCheckWithoutParameter();
    int CancelCheckPrinting();
    void ReleaseCheckStation();
    // The MICR text, at most kMicrChars characters.
    int ReadCheckMicr(std::string* out);

private:
    // Runs a group-10 command with its outcome stored; 0 or 1 by the step rule.
    int Station(int32_t index, int32_t variant, std::vector<std::string> texts,
                printerlink::CommandReply* reply = nullptr);
    // The status query's text; its failure is the operation's result.
    int StatusText(std::string& text);
    // The status query; with cancelBusy the check printing cancelled while the station is busy
    // (character 11 above '7'), whose failure is the result; with releaseHeld the station
    // released while it holds a document ('6').
    int SettleStation(bool cancelBusy, bool releaseHeld, std::string* text = nullptr);
    int FirmwareNumber(int& number);
    // Polls 0001 until the busy bit clears or ten seconds pass; then cancels and stores 0x3009.
    // withPauses adds the two-second pauses of the authentication wait.
    int WaitWhileBusy(bool withPauses);
    int AuthenticationStep(int32_t variant, const std::string& text, bool wait);
    // EE18 (positions present) or EE1A (positions not empty) with the bank first.
    int ConfigureCheckParameters(int32_t index, int32_t variant, const char* bank,
                                 std::span<const char* const> positions, int positionCheck);
    int ArgumentFailed();
    // The arguments of a check print: bank and amount numbers of 0 up to 2,147,483,647 (their
    // leading digits count), the four texts present. 0 with the bank and amount, or the first
    // failure stored and 1.
    int CheckPrintArguments(const char* bank, const char* amount, const char* payee,
                            const char* city, const char* date, const char* extra,
                            int32_t& bankNumber, int32_t& value);
    int BadStation();
    std::string ToPrinter(const char* text, size_t width);
    int SecondCommandSet(const char* operation);

    session::InterfaceCore& session_;
};

}  // namespace operations
