#pragma once
// What the fiscal-coupon operations keep between calls: consumer data waiting for the opening
// (DKR/ECF printers take it with the opening command), the bar-code settings of the sale-message
// lines, the message text a DKR/ECF printer receives at the close, the application lines printed
// at every close, and the seams to the steps other subsystems own (sales journal, non-fiscal
// documents, segmented detail-tape copy). An empty seam is a step that is not available: the
// journal and backup steps are skipped, the non-fiscal steps fail.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/nonfiscal_state.h"

namespace session {

// Consumer data kept for the next opening on a DKR/ECF printer.
struct PendingConsumerData {
    static constexpr std::size_t kIdChars = 20;
    static constexpr std::size_t kNameChars = 30;
    // Address line 1 (40) + blank + address line 2 (39) would be 80 characters: the field holds
    // 79, so the joined text is cut there.
    static constexpr std::size_t kAddressChars = 79;

    std::string id;
    std::string name;
    std::string address;
    bool pending = false;

    void Clear() { *this = PendingConsumerData{}; }
};

// One sale-message line printed as a bar code: the parameters of the printer's bar-code command.
struct SaleMessageBarcode {
    bool armed = false;
    int type = 0;
    int height = 0;
    int width = 0;
    int hriPosition = 0;
    int font = 0;
};

// Application lines printed at every close, each kept as 42 characters padded with blanks.
struct AutoApplicationMessages {
    static constexpr std::size_t kLineChars = 42;
    bool printAtClose = false;
    std::string line1;
    std::string line2;
};

// A sales-journal entry of the coupon, as the journal subsystem will take it.
struct CouponJournalRecord {
    enum class Kind {
        kOpenDocument,  // coo, ccf, date, crz
        kConsumer,      // name, id, coo, mode (number), forNextDocument
        kItem,  // number, code, description, quantity, unit, price (value), taxCode as sent,
                // mark: 'A'/'T' or 0 for the printer's own setting, decimals: quantity * 10 + price
        kItemDiscount,      // number (0: last item), value (-1: cancelled), mark
        kItemIncrease,      // as kItemDiscount
        kItemCancel,        // number, quantity, decimals
        kSubtotal,          // value
        kSubtotalDiscount,  // value (-1: cancelled), mark; subtotalBefore with mark 'P'
        kSubtotalIncrease,  // as kSubtotalDiscount
        kPayment,           // name, value
        // A document's closing records, written in one step: closing, and with
        // closing.checkIdentity the coo and ccf the slots must hold, resetConsumer with
        // closing.markClosed.
        kClosing,
    };
    // What a close, a payment that ends the document or a cancellation records.
    struct Closing {
        std::optional<int64_t> subtotal;
        std::optional<int64_t> finalTotal;
        bool checkIdentity = false;  // the document closed is coo/ccf
        bool markClosed = false;     // closed by a cancellation or by its payment
        // A receipt's event of its end ("CN", "NC"), in the same step as the rest.
        std::optional<NonFiscalJournalEvent> event;
    };
    Kind kind = Kind::kOpenDocument;
    int64_t number = 0;
    int64_t value = 0;
    int64_t coo = 0;
    int64_t ccf = 0;
    int64_t crz = -1;  // the printer's CRZ when the document opened (-1: not read)
    int64_t quantity = 0;
    // A coupon's subtotal adjustment given as a percentage: the subtotal read just before the
    // command (-1: not read), set against what the coupon comes to after it.
    int64_t subtotalBefore = -1;
    int decimals = 0;
    char mark = 0;
    bool resetConsumer = false;
    bool forNextDocument = false;  // consumer data given while no document was open
    bool nonFiscal = false;        // written by a non-fiscal document's operation
    std::string code;
    std::string description;
    std::string unit;
    std::string taxCode;
    std::string name;
    std::string id;
    std::string date;
    std::string text;
    Closing closing;
};

// A command whose answer never came: the printer may have carried it out or not. What it would
// have recorded had the answer come: `records` of the document in the slots (a receipt's item,
// adjustment, cancellation or payment), or, for a command that prints a document of its own,
// `printsDocument` with the denomination of that document's event (`event`; empty when the
// printer's last document says which). The journal holds it until it follows the printer next,
// and takes it only where the printer's state shows the command carried out.
struct UnansweredCommand {
    std::vector<CouponJournalRecord> records;
    bool printsDocument = false;
    std::string event;
};

struct CouponState {
    static constexpr std::size_t kBarcodeSlots = 8;
    // A DKR/ECF printer receives the sale message with the closing command.
    static constexpr std::size_t kDkrEcfMessageCapacity = 0x9000 - 1;

    PendingConsumerData pendingConsumer;
    std::array<SaleMessageBarcode, kBarcodeSlots> barcodes{};
    std::string dkrEcfMessage;
    AutoApplicationMessages autoMessages;

    // ---- seams to other subsystems (empty until they are wired)
    // Appends one record to the sales journal; never fails towards the coupon.
    std::function<void(const CouponJournalRecord& record)> journal;
    // Before a document command, a reading, the reduction Z and the day opening while the journal
    // is kept: the journal takes the printer's day and open document, and completes the end of
    // the one it holds, when it may have missed them (the first command of a connection, or one
    // after an exchange that went unanswered); never fails towards the command.
    std::function<void()> journalFollowPrinter;
    // A command of a document the journal keeps went unanswered (see UnansweredCommand).
    std::function<void(const UnansweredCommand& command)> journalUnanswered;
    // Brings the segmented detail-tape copy up to date after a close or a cancellation; the
    // argument says which layout the printer's firmware uses (true: stream layout).
    std::function<void(bool streamLayout)> syncSpreadBackup;
    // The card voucher of a COO ("%06d") and the closing of the non-fiscal receipt it opened:
    // the automatic cancellation clears them out of its way.
    std::function<int(const std::string& coo)> cancelCardVoucher;
    std::function<int(int flag)> closeNonFiscalReceipt;
};

}  // namespace session
