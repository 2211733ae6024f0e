#pragma once
// Hands what a detail-tape decoder reads to the report multiplexer: each fiscal coupon becomes
// E14/R04 with its items E15/R05 (and SINTEGRA 60I), its payments E21/R07; each non-fiscal voucher
// E19 with its items E20 and payments (a payment of it moved after its close reverses one and pays
// another); the other documents, the voucher of such a move among them, E16/R06; each reduction Z
// its E12/R02 and totals as the fiscal memory of the run holds them (none without one), SINTEGRA's
// 60M with that fiscal memory's CRO and the grand total at the reduction, and the day's 60A, 60D
// and 60I lines. A document is handed over at its end, when its adjustments and cancellations are
// known (a closed coupon waits for the next document, which may be its cancellation); a broken
// image marks the run failed, so that it leaves no files. The mirror gets the documents that the
// run's range holds.

#include <optional>
#include <string>
#include <vector>

#include "detailtape/document_sink.h"
#include "taxfiles/report_output_mux.h"
#include "taxfiles/subtotal_sharing.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

struct DetailTapeRecordOptions {
    // E01/R01 from the image's header (source "MFD"): off when a fiscal-memory image of the same
    // run identifies the printer.
    bool identification = true;
    // What the connected printer says of itself (type, brand, model, basic software with its
    // date and time, number, CNPJ, IE) for that identification; the tape's header names only
    // the serial and the firmware. Empty when no printer was asked.
    EcfIdentification printer;
    // SINTEGRA's 60M (and SPED's C405) from the tape's reductions: off when the fiscal memory of
    // the same run writes its own reduction records (FiscalMemoryRecordOptions).
    bool sintegraReductions = true;
    // Where the documents' printed lines go as they are read (the run's mirror); none when null.
    detailtape::DocumentSink* mirror = nullptr;
    // The printer's last reduction Z as the printer itself gives it, for a tape that keeps no
    // grand total at that reduction; COO 0 when no printer was asked.
    ReductionGrandTotal printerLastReduction;
};

class DetailTapeRecordSink : public detailtape::DocumentSink {
public:
    DetailTapeRecordSink(ReportOutputMux& mux, DetailTapeRecordOptions options = {})
        : mux_(mux), options_(options) {}
    DetailTapeRecordSink(const DetailTapeRecordSink&) = delete;
    DetailTapeRecordSink& operator=(const DetailTapeRecordSink&) = delete;

    const std::string& Failure() const { return failure_; }
    // The documents the image held (each one the decoder started, within the run's range or not).
    uint64_t Documents() const { return started_; }

    void OnImage(const detailtape::ImageIdentity& identity) override;
    void OnDocumentStart(const detailtape::DocumentHead& head) override;
    void OnItem(const detailtape::DocumentHead&, const detailtape::SoldItem& item) override;
    void OnItemCancellation(const detailtape::DocumentHead&,
                            const detailtape::ItemCancellation& c) override;
    void OnItemAdjustment(const detailtape::DocumentHead&,
                          const detailtape::ItemAdjustment& a) override;
    void OnSubtotalAdjustment(const detailtape::DocumentHead&,
                              const detailtape::SubtotalAdjustment& a) override;
    void OnPayment(const detailtape::DocumentHead&, const detailtape::Payment& p) override;
    void OnPaymentMove(const detailtape::DocumentHead&, const detailtape::PaymentMove& m) override;
    void OnTotal(const detailtape::DocumentHead&, const detailtape::DocumentTotal& t) override;
    void OnCancellation(const detailtape::DocumentHead&,
                        const detailtape::Cancellation& c) override;
    void OnNonFiscalItem(const detailtape::DocumentHead&,
                         const detailtape::NonFiscalItem& n) override;
    void OnConsumer(const detailtape::DocumentHead&, const detailtape::Consumer& c) override;
    void OnPrintedLine(const detailtape::DocumentHead& head, std::string_view line) override;
    void OnReductionFigures(const detailtape::DocumentHead&,
                            const detailtape::ReductionFigures& f) override;
    void OnDocumentEnd(const detailtape::DocumentHead& head,
                       const detailtape::DocumentEnd& end) override;
    void OnImageEnd() override;
    void OnFailure(std::string_view why) override;

    // A document holds at most this many items, non-fiscal items or payments; more is a broken
    // image (it would only make memory grow).
    static constexpr size_t kMaxEntries = 10000;

private:
    struct Item {
        detailtape::SoldItem sold;
        int64_t discount = 0, increase = 0;
        int64_t cancelled = 0;          // what cancellations of part of it took off
        bool cancelledWhole = false;    // a cancellation took what was left of it
        int64_t cancelledIncrease = 0;  // an increase taken back on its own
    };
    // An item of a receipt, numbered by its place: its value, and what its own adjustments and
    // cancellation did to it (an older tape gives the item at what it came to, with none).
    struct NonFiscalEntry {
        detailtape::NonFiscalItem item;
        int64_t discount = 0, increase = 0, cancelledIncrease = 0;
        bool cancelled = false;
        int64_t Net() const;
    };
    // What the document under way gathered.
    struct Pending {
        detailtape::DocumentHead head;
        std::vector<Item> items;
        std::vector<NonFiscalEntry> nonFiscal;
        std::vector<detailtape::Payment> payments;
        detailtape::DocumentTotal total;
        bool hasTotal = false;
        int64_t subtotalDiscount = 0, subtotalIncrease = 0;
        // The percentages they were given as (hundredths; 0 for an amount or not kept).
        uint32_t subtotalDiscountPercentage = 0, subtotalIncreasePercentage = 0;
        int64_t cancelledSubtotalIncrease = 0;  // taken back on its own
        char adjustmentOrder = 0;
        bool cancelled = false;
        // A receipt cancelled by the document after it.
        bool cancelledAfter = false;
        // A cancellation document that names the earlier document it cancels (one that names
        // none is the receipt itself, cancelled while it was open).
        bool cancelsAnother = false;
        // The voucher printed for a receipt's payment moved to another method: a document of the
        // day's relation, not a receipt; the receipt it names stays held (another move or its
        // cancellation may follow).
        bool movesAPayment = false;
        detailtape::Consumer consumer;
        bool hasFigures = false;
        detailtape::ReductionFigures figures;
        // Back to a document with nothing gathered; the lists keep their storage.
        void Restart();
    };

    RecordKey Key() const;
    bool Room(size_t size);
    void FlushHeldCoupon();
    // The held document is a receipt: a voucher after it may move one of its payments.
    bool HoldingAReceipt() const;
    // The receipt's item of that number (from 1), or null.
    NonFiscalEntry* ReceiptItem(uint16_t number);
    void Coupon();
    void NonFiscalVoucher();
    // A payment of the document under way as its records give it.
    PaymentValues PaymentOf(const detailtape::Payment& p, int64_t ccf, int64_t gnf) const;
    void VoucherPayments(int64_t gnf);
    void OtherDocument(const detailtape::DocumentEnd& end);
    void Reduction();
    // The printer's CRZ of the reduction under way: the fiscal memory's of its COO when the run
    // has one (the tapes of generations 1 and 2 count reductions from the start of their range).
    int64_t ReductionCrz() const;
    // The grand total at the reduction under way, from the first source that has it: the
    // reduction's figures, the fiscal memory of the run, the day's opening grand total plus the
    // gross sale, the printer's last reduction; none when no source has it.
    std::optional<int64_t> GrandTotalAtReduction(
        const ReportOutputMux::FiscalMemoryReduction* known) const;

    ReportOutputMux& mux_;
    DetailTapeRecordOptions options_;
    // Records go without an identity of their own: they take the outputs', which the image's
    // header, the fiscal memory of the run and the identity setters make up.
    const EcfIdentity identity_;
    // The document under way, and the last coupon or receipt closed, held while holding_ until
    // the document after it shows whether it was cancelled: two documents whose roles are swapped
    // (pointers, not contents), so that their lists keep their storage.
    Pending documents_[2];
    Pending* pending_ = &documents_[0];
    Pending* held_ = &documents_[1];
    bool holding_ = false;
    // The GNF of the receipt the last cancellation named.
    int64_t cancelledReceiptGnf_ = 0;
    // The document under way is inside the run's range: the mirror gets it.
    bool mirrorThis_ = false;
    std::string failure_;
    bool failed_ = false;
    uint64_t started_ = 0;
    DateTextOfDay dateOf_;
    // The first COO of the day under way, for 60M.
    int64_t dayFirstCoo_ = 0;
    // The grand total the day under way started from: its opening's, or the reduction's before
    // it; none while the tape has given neither.
    std::optional<int64_t> openingGrandTotal_;
};

}  // namespace taxfiles
