#pragma once
// The record writers of the sales journal: what the document, report and day operations record
// in "temp_ctp.dat" (the current document in its slots, its items and payments, the day's events
// in the log, the reduction's totals in their regions). Each writer reads the slot it changes,
// changes it and stores the change as one atomic step of the journal; a writer never fails
// towards the document operation that called it, it only says whether the journal took the record.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "salesjournal/sales_journal.h"

namespace jobs {

// An item as the sale commands give it.
struct JournalItem {
    int32_t number = 0;  // from the printer; 0 takes the next free slot (non-fiscal items)
    std::string code;
    std::string description;
    int64_t quantity = 0;  // at the quantity decimals
    std::string unit;
    int64_t unitPrice = 0;      // at the price decimals
    std::string taxCode;        // seven characters, as JournalTaxCode makes it
    char rounding = 'T';        // 'A' rounds half to even, 'T' truncates
    char quantityDecimals = 0;  // '2' or '3' (0 for a non-fiscal item)
    char priceDecimals = 0;
    // The item's total as the printer made it; where not given, quantity x price at the rounding.
    std::optional<int64_t> total;
};

// quantity x price at their decimals, in hundredths: 'T' truncates, any other mode rounds half to
// even. False when the product does not fit.
bool JournalItemTotal(int64_t quantity, int64_t price, char rounding, char quantityDecimals,
                      char priceDecimals, int64_t* total);
// Whether quantity x price at their decimals comes to whole hundredths, so that no rounding or
// truncation of the printer's can change it (false as well when the product does not fit).
bool JournalItemTotalIsWhole(int64_t quantity, int64_t price, char quantityDecimals,
                             char priceDecimals);

// A report or a document other than a coupon or receipt.
struct JournalEvent {
    int32_t coo = 0;
    int32_t gnf = 0;
    int32_t grg = 0;
    int32_t cdc = 0;
    int32_t crz = 0;
    std::string denomination;  // "LX", "MF", "RZ", "CC", "RG", "CN", "NC"
    std::string date;          // YYYYMMDD
    std::string time;          // HHMMSS
};

// What a document's close, the payment that ends it or its cancellation records of it. Every part
// given reaches the journal in one step, so that no stop between them leaves a document half
// closed (a cancelled coupon that reads as a sale).
struct JournalClosing {
    std::optional<int64_t> subtotal;    // stored unless the document has one already
    std::optional<int64_t> finalTotal;  // likewise
    // The slots must hold this document (COO, and the CCF when given, else the GNF); when they
    // hold another, that document is marked incomplete and nothing is written into the other's
    // slots.
    bool checkIdentity = false;
    int32_t coo = 0, ccf = 0, gnf = 0;
    bool markClosed = false;  // status 'S'
    // With markClosed: what SetDocumentConsumer with mode 4 does.
    bool clearConsumerGivenInMode3 = false;
    // A receipt's event of its end ("CN", "NC"), appended in the same step. When the slots cannot
    // take the rest (another document there, an earlier record lost) the event is still logged:
    // it stands for itself.
    std::optional<JournalEvent> event;
};

// The kinds of a subtotal adjustment and of an item adjustment.
inline constexpr char kAdjustAmount = 'V';
inline constexpr char kAdjustPercent = 'P';
inline constexpr char kItemAdjustPercent = '%';

// The tax code text an item carries in the journal, from the code sent to the printer ("Ta",
// "Sb", "F", "IS", ...) and the printer's tax table (rows of 23 characters: two of code, four of
// rate): "%2.2d%c%4.4s" of position, 'T' or 'S' and rate for a table rate, "FS1 " and the like
// for FS, IS, NS, "F1 " and the like for F, I, N, each padded with zero bytes to seven.
std::string JournalTaxCode(std::string_view codeSent, std::string_view taxTable);

// The text "temp_ctp.log" receives when a journal without a day date already holds a document.
inline constexpr std::string_view kIncompleteDayLogLine =
    "Arquivo COTEPE n\xe3o gerado devido a falta de Informa\xe7\xf5"
    "es da Jornada Completa";

// The kind of document a record is written for, checked against the slot before it is written.
enum class DocumentKind {
    Any,
    NonFiscal,  // a non-fiscal document (COO set, no CCF) must be in the slot
};

class JournalRecords {
public:
    explicit JournalRecords(SalesJournal& journal) : journal_(journal) {}

    // The records that follow are for a document of this kind (Any until said otherwise).
    void SetDocumentKind(DocumentKind kind) { kind_ = kind; }
    // True from a record of the current document that was not stored (a full disk, a journal
    // that cannot be opened) or found the slots holding another document, until the next
    // document opens: its later records are not written, and that document is marked incomplete
    // (the day's flag, and an event naming its COO), so that the day's files, made from every
    // other document as recorded, say which document they may miss.
    bool DocumentLost() const { return documentLost_; }

    // --- the current document
    // Commits the previous document, then starts this one in the slot (it keeps the consumer
    // data waiting for it).
    JournalStatus OpenDocument(int32_t coo, int32_t ccf, int32_t gnf, std::string_view date);
    // Consumer data of the open document: mode 1 clears it, mode 4 clears it when it was given in
    // mode 3, modes 2 and 3 store it.
    JournalStatus SetDocumentConsumer(std::string_view name, std::string_view taxId, int32_t coo,
                                      int32_t mode);
    // The same for the document that will carry that COO.
    JournalStatus SetNextDocumentConsumer(std::string_view name, std::string_view taxId,
                                          int32_t coo, int32_t mode);
    JournalStatus RecordItem(const JournalItem& item);
    // Item 0 is the last item written; a value of zero or below cancels the adjustment; kind '%'
    // is in hundredths of a percent of the item total, truncated (a receipt's: its printer takes
    // it so; a coupon's adjustment is given as the amount its printer applied), any other an
    // amount.
    JournalStatus RecordItemDiscount(int32_t item, int64_t value, char kind);
    JournalStatus RecordItemIncrease(int32_t item, int64_t value, char kind);
    // A quantity of zero or below cancels the whole item; otherwise that quantity (at the given
    // decimals) of it, the item left at `remaining` (the printer's total of what remains, where
    // known) or else at its total less the cancelled quantity's share.
    JournalStatus RecordItemCancel(int32_t item, int64_t quantity, int decimals,
                                   std::optional<int64_t> remaining = std::nullopt);
    // The closing records of the document, in one step.
    JournalStatus CloseDocument(const JournalClosing& closing);
    // The first value of a document stays.
    JournalStatus SetDocumentSubtotal(int64_t amount);
    JournalStatus SetDocumentFinalTotal(int64_t amount);
    // Kind 'V' an amount, 'P' hundredths of a percent (a receipt's; a coupon's adjustment is given
    // as the amount its printer applied); a value of zero or below cancels.
    JournalStatus RecordSubtotalDiscount(int64_t value, char kind);
    JournalStatus RecordSubtotalIncrease(int64_t value, char kind);
    // The document's status 'S'; with the flag, also what SetDocumentConsumer with mode 4 does,
    // in the same step.
    JournalStatus MarkDocumentClosed(bool clearConsumerGivenInMode3 = false);
    // Marks that document incomplete when the slot does not hold it.
    JournalStatus CheckCancelledDocument(int32_t coo, int32_t ccf, int32_t gnf);
    JournalStatus RecordPayment(std::string_view method, int64_t amount);
    JournalStatus RecordPaymentReversal(std::string_view method, int64_t amount);
    JournalStatus CommitDocument() { return journal_.CommitDocument(); }
    // What a discount or increase record does to the figures of an item or of the subtotal: the
    // one rule the records apply, and a check of records not written yet (a receipt's catch-up)
    // with them.
    struct ItemAdjustmentFigures {
        int64_t total = 0;  // after its discount and increase
        int64_t discount = 0;
        int64_t increase = 0;
        int64_t cancelledIncrease = 0;  // increases taken back
    };
    // False when a figure would not fit 64 bits: the item is then left as it was.
    static bool AdjustItemFigures(bool discount, int64_t value, char kind,
                                  ItemAdjustmentFigures* item);
    struct SubtotalFigures {
        int64_t subtotal = 0;
        int64_t discount = 0;  // as given: an amount, or hundredths of a percent
        char discountKind = ' ';
        int64_t increase = 0;
        char increaseKind = ' ';
        char order = ' ';               // 'D' or 'A', the adjustment given first
        int64_t cancelledIncrease = 0;  // the increase taken back
    };
    static void AdjustSubtotalFigures(bool discount, int64_t value, char kind,
                                      SubtotalFigures* document);
    // The document in the slots as recorded, to be set against the printer's.
    struct SlotItem : ItemAdjustmentFigures {
        int32_t number = 0;
        char status = 'N';     // 'S' cancelled, 'P' partly cancelled
        int64_t quantity = 0;  // as sold
        int64_t unitPrice = 0;
        char rounding = 'T';
        char quantityDecimals = 0;
        char priceDecimals = 0;
    };
    struct SlotDocument : SubtotalFigures {
        std::vector<SlotItem> items;  // the slots written, in order
        struct Payment {
            std::string name;  // fifteen characters, as recorded
            int64_t amount = 0;
        };
        std::vector<Payment> payments;  // the payment slots written, in order
    };
    // False when the slots cannot be read.
    bool ReadSlotDocument(SlotDocument* document);
    // What the document in the slots comes to as recorded: its items' totals (a cancelled item's
    // left out), less its subtotal discount, plus its subtotal increase. False when the slots
    // cannot be read.
    bool RecordedDue(int64_t* due);
    // What a document so recorded comes to.
    static int64_t DueOf(const SlotDocument& document);
    // The document in the slots misses a part that cannot be told from the printer: it is marked
    // incomplete, its later records still written.
    void MarkSlotDocumentIncomplete() { MarkIncomplete(SlotCoo()); }
    // A document of that COO that the journal holds no record of, printed while the printer
    // cannot tell it any more: the day is marked as missing it.
    void MarkDocumentIncomplete(int32_t coo) { MarkIncomplete(coo); }

    // True when the log holds an event of that COO and denomination (false also when the log
    // cannot be read).
    bool HasEvent(int32_t coo, std::string_view denomination);
    // True when the journal holds any record of that COO: the document in the slots, a document
    // or an event of the log (true also when the journal cannot be read: nothing is taken then).
    bool HoldsCoo(int32_t coo);

    // --- the log and the reduction's totals
    // Appends the event; an "RZ" replaces the day's earlier "RZ" (a Z repeated after a failure).
    JournalStatus RecordEvent(const JournalEvent& event);
    // Takes the event back while it is the log's last record (a reduction the printer refused);
    // nothing changes otherwise.
    JournalStatus WithdrawEvent(const JournalEvent& event);
    JournalStatus RecordNonFiscalTotal(int32_t crz, std::string_view name, int64_t amount);
    JournalStatus RecordPaymentTotal(int32_t crz, std::string_view name, int64_t amount);

    // --- the day
    struct Day {
        std::string date;          // YYYYMMDD; empty while no day is recorded
        uint32_t expectedCrz = 0;  // the CRZ of the day's reduction Z (0: no opening told it)
        int32_t slotCoo = 0;       // the document in the slots (0: none)
        int32_t slotCcf = 0;       // its CCF (a coupon) and GNF (a receipt)
        int32_t slotGnf = 0;
        int64_t slotSubtotal = 0;  // its subtotal and final total (0: not recorded)
        int64_t slotFinalTotal = 0;
        char slotStatus = 0;    // 'N' recorded, 'S' closed by a cancellation
        int32_t slotItems = 0;  // the items written into the slots
        uint32_t logEnd = 0;
        // Anything recorded: a day date, a document or a log record.
        bool HoldsAnything() const;
    };
    JournalStatus ReadDay(Day* day);
    // At day opening: a journal that holds a document but no day date cannot make the day's
    // files; it is archived with a line in "temp_ctp.log". *pending is true when the journal
    // holds an earlier day (another date) whose files were not made yet.
    JournalStatus CheckPendingDay(std::string_view date, bool force, bool* pending);

private:
    using Builder = std::function<bool(JournalView&, JournalChange&)>;
    // Every change to the current document's slots goes through here (see DocumentLost).
    JournalStatus ChangeSlots(const Builder& build);
    // Marks the document of that COO (0: one that cannot be told) incomplete: the day's flag and
    // an event naming it, in one step. A mark that cannot be written now (a full disk) sets the
    // flag alone if it can, and is written with the next record the journal takes.
    void MarkIncomplete(int32_t coo);
    void WritePendingIncompleteMark();
    // The mark, as part of a change; the day log names the document once the mark is stored
    // (TellMarked).
    void PutIncompleteMark(JournalChange& change, int32_t coo);
    void TellMarked(int32_t coo);
    // The COO of the document in the slots (0: none, or not read).
    int32_t SlotCoo();
    JournalStatus SetIncompleteFlag();
    JournalStatus ChangeDocument(const std::function<bool(std::string& document)>& edit,
                                 bool forNextDocument = false);
    JournalStatus SetConsumer(bool pending, std::string_view name, std::string_view taxId,
                              int32_t coo, int32_t mode);
    JournalStatus AdjustItem(bool discount, int32_t item, int64_t value, char kind);
    JournalStatus AdjustSubtotal(bool discount, int64_t value, char kind);
    JournalStatus RecordTotal(char tag, int32_t crz, std::string_view name, int64_t amount);

    SalesJournal& journal_;
    DocumentKind kind_ = DocumentKind::Any;
    bool documentLost_ = false;
    // Documents whose mark waits for room in the journal.
    std::vector<int32_t> pendingMarks_;
    // The document a change being built marks (-1: none).
    int32_t markedInChange_ = -1;
};

}  // namespace jobs
