#pragma once
// What the library keeps about the connected printer between calls: identity facts, the printer's
// tables, its decimal places, the ten-second cache of three frequent replies, and the few words
// the queries keep for the document operations. A text cache holds '#' as its first character
// while it is not read.
//
// All of it describes one printer. The connection steps that may reach another printer (the port
// entry points opening, detecting or closing the port) forget it through Forget(); the per-call
// close and reopen of the connect-per-call mode reach the same printer and keep it.

#include <cstdint>
#include <string>

#include "link/printer_command.h"

namespace session {

// One entry of the reply cache: the reply and the second it was stored (0: never).
struct CachedReply {
    printerlink::CommandReply reply;
    int64_t storedAt = 0;
    bool filled = false;
};

// The reply cache: keyed by the command's index in native group 6.
struct ReplyCache {
    static constexpr int kUserDataKey = 2;
    static constexpr int kPrinterDataKey = 6;
    static constexpr int kCountersKey = 16;
    // An entry younger than this many seconds is reused.
    static constexpr int64_t kFreshSeconds = 10;

    CachedReply printerData;
    CachedReply userData;
    CachedReply counters;  // a slot of its own; nothing stores into it

    CachedReply* Entry(int key) {
        switch (key) {
            case kPrinterDataKey:
                return &printerData;
            case kUserDataKey:
                return &userData;
            case kCountersKey:
                return &counters;
            default:
                return nullptr;
        }
    }
};

struct PrinterCaches {
    ReplyCache replies;

    // Identity.
    std::string modelName = "#";
    char taggedJournalSupport = '#';  // 'T' supported, 'F' not
    int roundTruncAnswered = 0;
    std::string roundTruncFirst;
    std::string roundTruncSecond;
    // The basic-software version "nn.nn.nn", its date DDMMYYYY and time HHMMSS, from the
    // fiscal-memory reading's text; all three '#' again after a failed reading.
    std::string basicSoftwareVersion = "#";
    std::string basicSoftwareDate = "#";
    std::string basicSoftwareTime = "#";

    // Tables: '#' first while stale.
    std::string vatTable = "#";
    std::string paymentTable = "#";
    std::string nonFiscalTotalizerTable = "#";

    // Decimal places: quantity and price texts, and whether they were read.
    std::string decimalPlacesQuantity = "3";
    std::string decimalPlacesPrice = "2";
    int decimalPlacesRead = 0;

    // The command return code kept around a status probe in the middle of an operation.
    int savedReturnCode = 0;
    // 0 until the item-information query has checked the open document; the coupon operations put
    // it back to 0 for each new document.
    int itemQueryOfDocumentDone = 0;

    // Forgets everything read from the printer; the saved return code stays (it is the caller's).
    void Forget() {
        const int kept = savedReturnCode;
        *this = PrinterCaches{};
        savedReturnCode = kept;
    }
};

}  // namespace session
