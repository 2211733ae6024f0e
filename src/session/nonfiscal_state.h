#pragma once
// What the non-fiscal documents keep between calls: the running total of the receipt (the
// printer's answer to a subtotal adjustment), the count of blank lines printed in a row, and the
// seams to the steps other subsystems own. An empty seam is a step that is not available yet and
// is skipped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace session {

// A sales-journal event of a non-fiscal document: "CN" receipt, "NC" cancelled receipt, "CC"
// card voucher, "RG" management report. The four numbers are those the journal stores with the
// event (COO, then the counters the event names: GNF, GRG, CDC).
struct NonFiscalJournalEvent {
    std::string code;
    int64_t coo = 0;
    int64_t first = 0;
    int64_t second = 0;
    int64_t third = 0;
    int64_t fourth = 0;
    std::string date;  // YYYYMMDD
    std::string time;  // HHMMSS
};

// The last DKR/ECF card-voucher opening, which a new installment repeats with the fourth number
// one higher. The payment is the number the opening sent (after the payment-order table).
struct LastCardVoucherParameters {
    static constexpr std::size_t kIdChars = 14;
    static constexpr std::size_t kNameChars = 30;
    static constexpr std::size_t kAddressChars = 79;

    int32_t payment = 0;
    int32_t second = 0;
    int32_t third = 0;
    int32_t fourth = 0;
    std::string id;
    std::string name;
    std::string address;
};

struct NonFiscalState {
    // Set from a successful subtotal adjustment; 0 again at every opening, close and
    // cancellation, so that one receipt's total never shows in the next.
    int64_t runningTotal = 0;
    // Blank lines printed in a row, for printers that refuse a long run of them.
    int blankLines = 0;
    LastCardVoucherParameters lastCardVoucher;

    // ---- seams to other subsystems (empty until they are wired)
    // Appends one event to the sales journal (the records that the receipt shares with the
    // coupon go through CouponState::journal); never fails towards the document.
    std::function<void(const NonFiscalJournalEvent& event)> journalEvent;
    // The segmented detail-tape copy's check before a management report on older firmware.
    std::function<void()> spreadBackupDayOpeningCheck;
};

}  // namespace session
