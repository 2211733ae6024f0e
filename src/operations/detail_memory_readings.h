#pragma once
// The detail-memory readings: the printer's journal of printed documents read for a COO range, a
// date range or a reduction-counter range, one part at a time. A reading prints the range, writes
// a part as hexadecimal text into a file, or copies its bytes into the caller's buffer; the
// detail-tape downloads walk the buffer forms part by part. The journal report of the last
// document is the request the downloads send when they end, so that the printer leaves its
// journal reading state.
//
// Modes: 0 print; 1 hexadecimal text into a file ("%02x " per byte); 2 bytes into the buffer;
// 3 file and buffer; 4 buffer, second variant set (COO and tagged forms; the date and counter
// forms send it as a print); 6 buffer, third variant set (not in the tagged form). Any other mode
// is a print: nothing is written to a file or the buffer for it.
//
// Request type 1 asks for the first part of a range, any other value for the next part.

#include <cstddef>
#include <cstdint>
#include <string>

#include "session/interface_core.h"

namespace operations {

// The most bytes one part can carry: the reply's data field as the command layer keeps it.
inline constexpr std::size_t kDetailMemoryPartMax = 36862;

// Where one reading puts its output. The buffer's room is `capacity` bytes; the entry points
// pass kDetailMemoryPartMax, the downloads their own buffer's size.
struct DetailMemoryOutput {
    const char* hexFile = nullptr;  // modes 1 and 3
    uint8_t* buffer = nullptr;      // modes 2, 3, 4, 6
    std::size_t capacity = kDetailMemoryPartMax;
    int32_t* offset = nullptr;  // in/out: bytes copied; -1 when a date reading reached its end
    int32_t* more = nullptr;    // out: 1 while the printer has more of the range
};

class DetailMemoryReadings {
public:
    explicit DetailMemoryReadings(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::ReadDetailMemory (0940): COO range.
    int ReadDetailMemory(const char* firstCoo, const char* lastCoo, int mode, int requestType,
                         const DetailMemoryOutput& out);
    // InterfaceCore::ReadDetailMemoryTagged (0941): COO range with the tag as third field.
    int ReadDetailMemoryTagged(const char* firstCoo, const char* lastCoo, const char* tag, int mode,
                               int requestType, const DetailMemoryOutput& out);
    // InterfaceCore::ReadDetailMemoryByDate (0942): dates in any accepted form, sent DDMMYYYY.
    // A range the printer says is over (0x0915, 0x0703) sets the offset to -1 and gives 1.
    int ReadDetailMemoryByDate(const char* firstDate, const char* lastDate, int mode,
                               int requestType, const DetailMemoryOutput& out);
    // InterfaceCore::ReadDetailMemoryByReductionCounter (0943).
    int ReadDetailMemoryByReductionCounter(const char* firstCrz, const char* lastCrz, int mode,
                                           int requestType, const DetailMemoryOutput& out);

    // InterfaceCore::RequestJournalReportOfLastDocument: from firmware 292 on, on a printer whose
    // build answered the key-block query, 0940 for the last document (COO n-1 .. n). 0 when
    // nothing was to be sent.
    int RequestJournalReportOfLastDocument();

private:
    enum class Form { kByCoo, kTagged, kByDate, kByReductionCounter };
    int Read(Form form, const char* first, const char* last, const char* tag, int mode,
             int requestType, const DetailMemoryOutput& out);
    int Variant(Form form, int mode, int requestType, int firmware) const;

    session::InterfaceCore& session_;
};

}  // namespace operations
