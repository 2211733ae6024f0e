#pragma once
// Puts the sales journal into the session's seams: the document operations' records and events,
// the readings' and reduction's events, the day opening, the preparation of the journal for the
// connected printer and the hand-over of a saved journal to the data-file job. The journal is
// written only while a fiscal-file programme (CAT52, PAFECF, SINTEGRA, RJ_SSER_16) is on; its
// records never fail the document that made them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "salesjournal/journal_records.h"
#include "salesjournal/sales_journal.h"
#include "session/coupon_state.h"
#include "session/interface_core.h"

namespace jobs {

// The setting JournalIntegrityMask: forty hexadecimal digits. False (mask unchanged) for any
// other text; the text itself is never logged.
bool ParseJournalIntegrityMask(const std::string& text, JournalIntegrityMask* mask);

// What the connected printer says of itself and of its owner (identity, CNPJ, IE, user, the
// user's registration date and number), each query that fails leaving its part empty; the
// session's last-error record is kept, since these queries are not the caller's outcome.
JournalOwnerData ReadPrinterOwnerData(session::InterfaceCore& session);

class SalesJournalWiring {
public:
    SalesJournalWiring(session::InterfaceCore& session, SalesJournal& journal)
        : session_(session), journal_(journal), records_(journal) {}
    SalesJournalWiring(const SalesJournalWiring&) = delete;
    SalesJournalWiring& operator=(const SalesJournalWiring&) = delete;

    // Fills the session's seams. The session and the journal must outlive them.
    void Wire();

    // The day opening found an earlier day in the journal whose files were not made: this makes
    // them (0 on success; a failure stops the opening with that result). Empty: the earlier day
    // stays in the journal, and the opening goes on.
    std::function<int()> generatePendingDay;

    // --- the seams' bodies (public for the tests that drive them without a printer)
    void Record(const session::CouponJournalRecord& record);
    int OpenDay(const std::string& lastDocumentDate, const std::string& lastDocumentTime);
    void Prepare(const core::DataFolderPaths& paths, const std::string& journalPath);
    // The reduction's totals before its command: the named non-fiscal totalisers of the record,
    // the named payment methods of the printer's table and the change ("TROCO").
    void RecordReductionTotals(const session::LastReductionRecord& record);

    JournalRecords& Records() { return records_; }

private:
    bool ProgrammeOn() const;
    // Runs fn with the session's last-error record kept: the journal's queries are not the
    // operation's outcome.
    template <class Fn>
    auto KeepingLastError(Fn fn) -> decltype(fn());
    void WriteRecord(const session::CouponJournalRecord& record);
    // The journal records for the printer's fiscal day only (the day whose reduction Z will be
    // printerCrz + 1): a journal that holds the records of another day (its reduction done, or a
    // day opening cut short after the printer opened the new day) has that day's files made
    // first; then the day is started as the day opening starts it. So a point-of-sale program
    // that never calls the day opening gets a journal for each day as well.
    void EnsureDay(int64_t printerCrz, const std::string& date);
    // True when the journal holds records of a day whose reduction is not printerCrz + 1.
    bool HoldsAnotherDay(int64_t printerCrz);
    // Before a document command, a reading, the reduction Z and the day opening: at the first
    // command of a connection, and after any exchange that went unanswered, the journal takes the
    // printer's day (EnsureDay) and open document, and completes the end of the one it holds.
    void FollowPrinter();
    void AdoptOpenDocument(const std::string& counters, char openKind, const std::string& date);
    void CompleteClosedDocument(const std::string& counters);
    // The document the slots hold, whose end the journal lacks while the printer's last document
    // is another (printerCoo): marked incomplete.
    void MarkEndUntold(const JournalRecords::Day& day, int32_t printerCoo);
    void CompleteOpenCouponItems(int32_t printerCoo);
    void CompleteOpenCouponChanges(int32_t printerCoo);
    void CompleteOpenCouponPayments(int32_t printerCoo, const printerlink::CommandReply& state);
    // The open coupon marked incomplete when what the printer says it comes to differs from what
    // the slots come to (a change to it the journal missed); payments it missed are taken first.
    void CheckOpenCouponDue(int32_t printerCoo);
    // The open receipt the slots hold, set against the printer's status of it (what it comes to,
    // what was paid, its items, cancelled items, payments and subtotal adjustment): the records
    // of the unanswered commands are taken when with them the slots make the printer's figures;
    // a subtotal adjustment the printer tells whole is taken from it; any other difference marks
    // the receipt incomplete.
    void CompleteOpenReceipt(int32_t printerCoo,
                             const std::vector<session::UnansweredCommand>& unanswered);
    // The printer's last document, with no document open, that the journal holds no record of (a
    // reading X, a management report, a card voucher whose answer was lost or whose program was
    // killed before recording it): its event from the printer's last-document answer. Where that
    // answer tells another document than a command left unanswered printed, the document is
    // marked incomplete.
    void CompleteUntoldDocument(const std::string& counters,
                                const std::vector<session::UnansweredCommand>& unanswered);
    // The journal's tax code and rounding of an item sold with that tax code; false when the
    // printer's tax table cannot be read (the item is then not recorded). itemQuery: the
    // printer's item query of it, when already read.
    bool TaxAndRounding(const std::string& taxCodeSent, JournalItem* item,
                        const printerlink::CommandReply* itemQuery = nullptr);
    // The printer's own total and rounding of an item it had to round or truncate (from
    // itemQuery when given, else asked).
    void TakePrintersItemTotal(JournalItem* item, const printerlink::CommandReply* itemQuery);
    // The printer's total of what remains of the open coupon's item `number` once `quantity` of
    // it is cancelled; none when the slots do not hold it whole.
    std::optional<int64_t> PrintersRemainingTotal(int32_t number, int64_t quantity, int decimals);
    bool ReadPrinterItem(int32_t number, printerlink::CommandReply* reply);
    // An adjustment of the open coupon given as a percentage, recorded at the amount the printer
    // applied (an item's from its item query; the subtotal's from the subtotal read before the
    // command against what the coupon comes to after it). What the printer does not tell now is
    // left to the catch-ups before the next document command (FollowAgain).
    JournalStatus RecordPrintersItemAdjustment(const session::CouponJournalRecord& record);
    JournalStatus RecordPrintersSubtotalAdjustment(const session::CouponJournalRecord& record);
    // The journal follows the printer again before the next document command: `what` (logged)
    // could not be recorded from the printer's answer now.
    void FollowAgain(const std::string& what);
    JournalItem ItemOf(const session::CouponJournalRecord& record);
    JournalOwnerData OwnerData();
    void Note(JournalStatus status);

    session::InterfaceCore& session_;
    SalesJournal& journal_;
    JournalRecords records_;
    // Whether the journal followed the printer, and the count of unsettled exchanges then.
    bool followed_ = false;
    uint64_t followedAt_ = 0;
    // The open coupon this process marked incomplete (marked once).
    int32_t markedCoo_ = 0;
    // The commands left unanswered since the journal last followed the printer.
    std::vector<session::UnansweredCommand> unanswered_;
};

}  // namespace jobs
