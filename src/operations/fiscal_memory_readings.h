#pragma once
// The readings of the fiscal memory as text (0910) and the reading X saved to a file (0802): the
// report loops that follow the printer's "more text" flag part by part, the identification footer
// one firmware adds, the saved reading per COO and its merge into a mirror file, and the single
// facts read out of the report's text (basic-software version, user registration).
//
// Texts written to files are assembled whole and then replace the target at once (temporary file
// beside it, renamed), so a reading that fails half way leaves the previous file as it was. With
// the EAD switch on, a file that cannot be signed makes the reading fail.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace operations {

// Bits of the fiscal-memory reading's mode.
namespace fmmode {
inline constexpr int kByDate = 0x01;      // the limits are dates (else reduction counters)
inline constexpr int kSecondForm = 0x02;  // the second report form
inline constexpr int kPrint = 0x04;       // printed on the printer
inline constexpr int kToBuffer = 0x08;    // the text into the caller's buffer
inline constexpr int kToFile = 0x10;      // the text into a file
}  // namespace fmmode

// The parameter-error word of a text that does not fit the caller's buffer.
inline constexpr int kBufferTooSmall = 0x0707;
inline constexpr core::Refusal kBufferTooSmallRefusal =
    core::Refusal::Fixed(kBufferTooSmall, "the output buffer is too small for the answer");
// The second command set's fiscal-memory report text: 0x9000 bytes with the terminator.
inline constexpr size_t kDkrEcfReportTextMax = 0x9000 - 1;

class FiscalMemoryReadings {
public:
    explicit FiscalMemoryReadings(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::PrintFiscalMemoryReport: from and to (dates DDMMYYYY or reduction counters by
    // the mode), the mode bits above. With kToBuffer the whole text goes to `text` and its length
    // to `length`, provided it fits a buffer of bufferSize bytes with its terminator; with kToFile
    // it replaces `file`.
    int PrintFiscalMemoryReport(const char* from, const char* to, int mode, std::string* text,
                                const char* file, int* length, int bufferSize);
    // InterfaceCore::SaveReadingX: the reading X's text into the file.
    int SaveReadingX(const char* file);
    // InterfaceCore::SaveFiscalMemoryReportForMirror: the reading in text form into
    // "LMF/<COO>.txt" of the printer's folder, for modes 4 to 7.
    int SaveFiscalMemoryReportForMirror(const char* from, const char* to, int mode);
    // InterfaceCore::MergeSavedFiscalMemoryReportIntoMirror: each fiscal-memory reading header
    // of the mirror replaced by the reading saved for its document's COO; the signature line
    // dropped.
    int MergeSavedFiscalMemoryReportIntoMirror(const char* mirrorFile);

    // InterfaceCore::ReadBasicSoftwareVersionsFromFmReport: "nn.nn.nn", DDMMYYYY, HHMMSS.
    int ReadBasicSoftwareVersionsFromFmReport(std::string* version, std::string* date,
                                              std::string* time);
    // InterfaceCore::ReadUserRegistrationFromFmReport: DDMMYYYY, HHMMSS and "000" + the user
    // number of the last user row before the reductions.
    int ReadUserRegistrationFromFmReport(std::string* date, std::string* time, std::string* user);
    // InterfaceCore::GetBasicSoftwareVersion: the cached version, date and time ("%8.8s",
    // "%8.8s", "%6.6s"), read from the report once.
    int GetBasicSoftwareVersion(std::string* version, std::string* date, std::string* time);

    // The identification footer of the fiscal-memory reading on firmware 269: the coded grand
    // total replaces each digit d by the code's letter at position d.
    static std::string CodedGrandTotal(const std::string& grandTotal, const std::string& code);

private:
    // PrintFiscalMemoryReport on a printer of the second command set.
    int DkrEcfFiscalMemoryReport(const char* from, const char* to, int mode, std::string* text,
                                 const char* file, int* length, int bufferSize);
    // What a part of the report asks of the loop after it was looked at.
    enum class Next { kMore, kStop };
    using PartFn = std::function<Next(const std::string& text)>;

    // One 0910 part; the run's result and the reply's words stored.
    // The bounds of a reading's range as they go to the printer; false with the refusal in the
    // validator.
    bool ReadRange(const char* from, const char* to, std::string& fromText, std::string& toText);
    int RunMemoryReport(int32_t variant, const std::string& from, const std::string& to,
                        printerlink::CommandReply& reply);
    // The readers' loop: parts in the printer's code page, each examined while the printer
    // answers cleanly; 0 when the report ran to its end or the reader stopped it.
    int ReadReportText(const PartFn& examine);
    // The printed reading's follow-ups: the counters or the journal's "MF" event, then the
    // segmented copy.
    int AfterPrintedReading(int firmware);
    // The footer's lines 4 to 7 and the queries behind them, with the grand-total code.
    int IdentificationLines(std::string& lines, std::string& code);
    int FiscalMemoryFooter(std::string& footer);
    int ReadingXFooter(std::string& footer);
    // Replaces the file with the text and signs it when the EAD switch asks.
    int WriteReadingFile(const std::string& path, const std::string& text);
    int ArgumentFailed();

    session::InterfaceCore& session_;
};

}  // namespace operations
