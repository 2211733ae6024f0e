#pragma once
// Printer status, counters, dates, the open document and the reply cache. Each family of
// operations is one class over the session, built where it is needed (it holds nothing but the
// session), so InterfaceCore stays the shared state and the call frame.
//
// Outputs are std::string pointers: a null pointer is a missing output (parameter-error word
// kind 1 and the argument's number). On failure the outputs stay as they were.

#include <optional>
#include <string>
#include <string_view>

#include "session/interface_core.h"

namespace queries {

// The second set's status answer: printer status, fiscal status and, when the printer names it,
// the command return code, each a hexadecimal field of 16 bits.
struct DkrEcfStatusWords {
    int32_t printerStatus = 0;
    int32_t fiscalStatus = 0;
    std::optional<int32_t> returnCode;
};
// Reads the joined answer (items separated by '|', the last one's separator dropped); at most
// codeChars characters of the code field. Nothing when fewer than two fields come.
std::optional<DkrEcfStatusWords> ParseDkrEcfStatusWords(std::string_view answer,
                                                        size_t codeChars = std::string::npos);

class StatusQueries {
public:
    explicit StatusQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetPrinterStatus: StatusText, the five words of the last-error record
    // "%04x" each (parameter-error word, library result, printer status, fiscal status, return
    // code). Native: 0001; the last-error record keeps the return code of the command before, and
    // in long-command mode the printing-error rules refresh it. 28 passes.
    int GetPrinterStatus(std::string* statusText);
    // InterfaceCore::GetPrinterStatusBits: the two status words as 16 '0'/'1' characters each,
    // bit 15 first, and "%04x" of the return code.
    int GetPrinterStatusBits(std::string* printerBits, std::string* fiscalBits,
                             std::string* returnCode);
    // InterfaceCore::GetCounters: CountersText, fourteen counters "%06d" (1 the COO, 2 the CRZ).
    int GetCounters(std::string* countersText);
    // InterfaceCore::GetRealTimeClock: DDMMYYYYHHMMSS.
    int GetRealTimeClock(std::string* dateTime);
    // InterfaceCore::GetPrinterDateTime: YYYYMMDD and HHMMSS from the clock.
    int GetPrinterDateTime(std::string* date, std::string* time);
    // InterfaceCore::GetLastDocumentInfo: "%02d%08ld%06ld%014ld" of type, date, time and value.
    int GetLastDocumentInfo(std::string* info);
    // InterfaceCore::GetLastDocumentDateTime: the last document's date YYYYMMDD and time HHMMSS.
    int GetLastDocumentDateTime(std::string* date, std::string* time);
    // InterfaceCore::GetJournalData: 67 characters (two dates and times, six counters, three
    // flags).
    int GetJournalData(std::string* data);
    // InterfaceCore::GetJournalDateTime: the fiscal day's opening, DDMMYYYYHHMMSS. On the second
    // set, when the printer does not answer it, the issue time of the day's first document, read
    // from its mirror ("ESPELHO_ESP.txt" in the per-printer Temp folder, left there).
    int GetJournalDateTime(std::string* dateTime);
    // InterfaceCore::GetTicketStatus: the open document's kind and, for an open coupon or
    // non-fiscal document, eleven slots (56 characters); "00".."04" otherwise.
    int GetTicketStatus(std::string* status);
    // InterfaceCore::GetItemInformation: one item of the open coupon; the second set's rate
    // position in the tax code is shown as the first set's rate letter ("T1" as "Ta").
    int GetItemInformation(const char* itemNumber, std::string* info);
    // InterfaceCore::GetLastItemNumber: "%03d".
    int GetLastItemNumber(std::string* number);

    // InterfaceCore::SaveCommandReturnCode / RestoreCommandReturnCode: around a status probe in
    // the middle of an operation, so that the caller sees its own command's return code.
    void SaveCommandReturnCode();
    void RestoreCommandReturnCode();
    // InterfaceCore::CheckPrintingErrorAfterReport: in long-command mode a report that failed on
    // paper or mechanics while the printer reports the error becomes 28.
    int CheckPrintingErrorAfterReport(int result);

    // InterfaceCore::GetCachedReply / PutCachedReply: the ten-second cache of the printer-data,
    // user-data and counters replies (keys 6, 2, 16). 0 hit, 1 miss.
    int GetCachedReply(int key, printerlink::CommandReply& reply);
    void PutCachedReply(int key, const printerlink::CommandReply& reply);

    // InterfaceCore::GetDecimalPlacesCached: "%03d%03d", read from the printer until one reading
    // succeeds.
    int GetDecimalPlacesCached(std::string* decimals);

private:
    // The status command and the outcome it stores; the rules of long-command mode applied.
    // codeChars: how much of the second set's code field is read.
    int QueryStatusWords(size_t codeChars = std::string::npos);
    // The second set's status query: its three words, the code mapped by the last context.
    int QueryDkrEcfStatusWords(size_t codeChars);
    // InterfaceCore::MapDkrEcfErrorCode: the code as the native set's callers know it.
    int MapDkrEcfErrorCode(int returnCode);
    int SendQuery(int32_t index, int32_t variant, printerlink::CommandReply& reply,
                  const std::string* text = nullptr);
    // The second set's branches.
    int DkrEcfTicketStatus(std::string* status);
    int DkrEcfItemInformation(int32_t itemNumber, std::string* info);
    int DkrEcfJournalDateTime(std::string* dateTime);
    // The date (DDMMYYYY) and time (HHMMSS) of the day's first document, from its mirror.
    int FirstDocumentOfDayDateTime(std::string& date, std::string& time);

    session::InterfaceCore& session_;
};

}  // namespace queries
