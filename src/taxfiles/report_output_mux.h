#pragma once
// The report multiplexer of one file run: a job creates it, configures which outputs the run
// writes, opens them, feeds it one call per decoded record and closes it. Each call is gated by
// the outputs' modes and masks and by the run's range filter, then handed to the writers: the
// COTEPE file ("_CTP.txt"), the PAF-ECF file ("_PAF.txt"), the document mirror ("_ESP.txt"), the
// XML export ("_.xml"), SINTEGRA ("_SIN.txt") and SPED block C ("_SPED.txt"). Every output is
// assembled from scratch files at the close and appears under its name complete or not at all;
// a run a decoder marked failed leaves no output.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "detailtape/tax_rate_table.h"
#include "taxfiles/cotepe_writer.h"
#include "taxfiles/coupon_lines.h"
#include "taxfiles/mirror_sink.h"
#include "taxfiles/paf_writer.h"
#include "taxfiles/range_filter.h"
#include "taxfiles/record_feed.h"
#include "taxfiles/sintegra_writer.h"
#include "taxfiles/sped_writer.h"
#include "taxfiles/subtotal_sharing.h"
#include "taxfiles/tax_records.h"
#include "taxfiles/xml_export_writer.h"

namespace taxfiles {

class ReportOutputMux {
public:
    // Generation code 3 gives the writers room for 3,500 reductions, 4 for 3,650, any other
    // 3,000. A multiplexer of code 4 starts taking the memory fed as cut to the range (see
    // SetFeedCutToRange).
    explicit ReportOutputMux(int generationCode);
    ~ReportOutputMux();
    ReportOutputMux(const ReportOutputMux&) = delete;
    ReportOutputMux& operator=(const ReportOutputMux&) = delete;

    int ReductionCapacity() const { return reductionCapacity_; }

    // ---- Configuration (before Open) ----
    // Kind 0: day numbers since 2000-01-01; 1: numbers (CRZ or COO as the decoder keys them);
    // 2: everything. The COTEPE and PAF-ECF writers get the range too (dates as YYYYMMDD).
    void SetRange(int64_t first, int64_t last, int kind);
    // Whether the memory fed from here on holds the range and nothing else. A generation-4
    // printer's own range reading does: its records pass the filter unasked, as it cut them. Any
    // memory that holds more (an image file, a whole memory, a converted dump) is filtered, of
    // every generation. Earlier generations' readings are filtered whatever this says.
    void SetFeedCutToRange(bool cut) { filter_.SetOpen(cut && printerCutsRanges_); }
    // 0 off, 1 fiscal memory, 2 detail tape, 3 both, 4 reduction-Z range, 5 fiscal memory
    // (extended). Returns 0.
    int SetCotepeMode(int mode);
    // Low byte: the mirror's document kinds.
    void SetEspMask(int mask) { espMask_ = mask & 0xFF; }
    // 0xFFFF: no XML export; 0x8000: every document kind; otherwise the second byte is the mask.
    void SetXmlMask(int value) { xmlMask_ = value; }
    // Low byte: SINTEGRA records; second byte: the SPED profile.
    void SetSintegraSpedMask(int value) { sintegraSpedMask_ = value; }
    void SetCtpNineDigitCounters(bool on) {
        cotepeFeed_.Sync();
        cotepe_.SetNineDigitCounters(on);
    }
    void SetCtpSkipFillers(bool on) {
        cotepeFeed_.Sync();
        cotepe_.SetSkipFillers(on);
    }
    void SetPafEnabled(bool on) { pafEnabled_ = on; }
    void SetPafSoftwareHouse(const PafSoftwareHouse& house) {
        pafFeed_.Sync();
        paf_.SetSoftwareHouse(house);
    }
    // The eleven establishment texts and the first and last range texts (DDMMYYYY dates).
    void SetSinEstablishment(const SintegraEstablishment& values, const std::string& firstText,
                             const std::string& lastText) {
        sinFeed_.Sync();
        sintegra_.SetEstablishment(values, firstText, lastText);
    }
    // The four values and the model text of the SPED configuration.
    void SetSpedParameters(const SpedParameters& parameters) { sped_.SetParameters(parameters); }
    // The renderer of the document mirror; without one the run writes no mirror.
    void SetMirrorSink(std::unique_ptr<MirrorSink> sink) { mirror_ = std::move(sink); }

    // ---- Identity ----
    // Serial (20 characters), additional-MF letter and model (20) of the COTEPE file and of its
    // records still to be written.
    void SetCtpEcfIdentity(const std::string& serial, char mfLetter, const std::string& model);
    // The same for the PAF-ECF file, while PAF-ECF is on.
    void SetPafEcfIdentity(const std::string& serial, char mfLetter, const std::string& model);

    // Serial, the establishment's number of the printer, CNPJ and state registration of the
    // SINTEGRA file (CNPJ and registration keep their first 14 letters and digits).
    void SetSinEcfIdentity(const std::string& serial, const std::string& ecfNumber,
                           const std::string& cnpj, const std::string& ie) {
        // The lines before it keep the identity they were given.
        sinFeed_.Sync();
        sintegra_.SetIdentity(serial, ecfNumber, cnpj, ie);
        sinSerial_ = serial;
        sinEcfNumber_ = ecfNumber;
        sinCnpj_ = cnpj;
        sinIe_ = ie;
    }

    // The printer as an image names it (a detail tape's header: its serial; a fiscal memory's
    // identification: serial, letter and model): each text it gives replaces that part of every
    // output's identity (COTEPE, PAF-ECF, SINTEGRA, SPED's C400 and the XML export), whatever the
    // identity setters gave, since the files report that image; the parts it leaves empty keep
    // the setters' values.
    void OnImageIdentity(const EcfIdentity& identity);
    // The grand total of the last reduction the fiscal memory of the run holds, "%018lld"; empty
    // without one.
    std::string LastFiscalMemoryGrandTotal() const;
    // The identity the outputs name (the COTEPE file's). Only this thread changes it, after the
    // COTEPE records before the change reached their writer.
    const EcfIdentity& Identity() const { return cotepe_.Identity(); }

    // ---- The fiscal memory of a run that reads both images ----
    // A reduction Z of the fiscal memory, with the totals the fiscal memory keeps of it: a detail
    // tape decoded in the same run takes from it what the tape does not record (the CRO, the
    // user, the emission), and the relation of reductions (E12, R02) and their totals (E13, R03,
    // and SPED's C420) of the reductions that the tape meets inside the run's range.
    struct FiscalMemoryReduction {
        EcfIdentity id;
        ReductionValues values;
        int64_t grandTotal = 0;
        std::vector<ReductionTotalValues> totals;
        std::vector<ReductionNamedTotal> nonFiscalTotals, paymentTotals;
    };
    // Kept whatever the range and the outputs (a later detail tape applies them).
    void NoteFiscalMemoryReduction(const EcfIdentity& id, const ReductionValues& values,
                                   int64_t grandTotal);
    // A total of the reduction noted with that CRZ: partial (E13), non-fiscal (E17), payment (E18).
    void NoteFiscalMemoryTotal(const ReductionTotalValues& total);
    void NoteFiscalMemoryNonFiscalTotal(const ReductionNamedTotal& total);
    void NoteFiscalMemoryPaymentTotal(const ReductionNamedTotal& total);
    // The reduction of a CRZ, null when the fiscal memory of the run has none.
    const FiscalMemoryReduction* FiscalMemoryReductionOf(int64_t crz) const;
    // The reduction whose own document has that COO, null when there is none.
    const FiscalMemoryReduction* FiscalMemoryReductionAtCoo(int64_t coo) const;
    // The printer's tax table as the fiscal memory's reductions name it, for the detail tape of
    // generations 1 and 2 (jobs::DecodeDetailTape).
    detailtape::TaxRateTable& TaxRates() { return taxRates_; }
    const detailtape::TaxRateTable& TaxRates() const { return taxRates_; }

    // ---- Opening and closing ----
    // Opens every enabled output under the base name followed by its ending; scratch files go to
    // the work folder. 0 when every enabled output could be started, 1 otherwise.
    int Open(const std::string& baseName, const std::string& workFolder);
    // Finishes every open output and puts it under its name. The two texts become the COTEPE
    // period when the run gave none (two dates YYYYMMDD or two reduction counters). A run marked
    // failed has every output given up. 0 when every output was written, 1 otherwise.
    int Close(const std::string& baseName, const std::string& firstText,
              const std::string& lastText);
    // A decoder met a broken image: the run's outputs are given up at the close.
    void MarkRunFailed() { runFailed_ = true; }
    bool RunFailed() const { return runFailed_; }

    // Whether the run's range filter lets a record of the key through.
    bool InRange(const RecordKey& key) const { return filter_.Passes(key.dayNumber, key.number); }

    // The names Open gives the outputs of a base name.
    static std::string CotepeName(const std::string& base) { return base + "_CTP.txt"; }
    static std::string PafName(const std::string& base) { return base + "_PAF.txt"; }
    static std::string MirrorName(const std::string& base) { return base + "_ESP.txt"; }
    static std::string XmlName(const std::string& base) { return base + "_.xml"; }
    static std::string SintegraName(const std::string& base) { return base + "_SIN.txt"; }
    static std::string SpedName(const std::string& base) { return base + "_SPED.txt"; }
    // The outputs a file job signs with the EAD line after the close, those the data-file job
    // signs: the COTEPE file and the mirror. The XML export is never signed (the line after its
    // root element would leave it no XML); PAF-ECF, SINTEGRA and SPED are signed, when at all, by
    // the application that hands them on.
    static std::vector<std::string> SignedNames(const std::string& base) {
        return {CotepeName(base), MirrorName(base)};
    }

    // ---- COTEPE records ----
    // E11, unless the mode is 0 or 2.
    void OnCtpCurrentCounters(const CurrentCounterTexts& texts);
    // E02: every non-empty text replaces the stored field.
    void OnCtpCurrentUser(const CurrentUserValues& values);
    // E01, when the source kind fits the mode ("MF" with 1 or 5, "MFD" with 2, "RZ " with 4) or
    // the mode is 3.
    void OnCtpEcfIdentification(const EcfIdentification& values);
    // The E01 and R01 period: the first and the last date and number given inside the range.
    void OnCtpPeriodBounds(int dayNumber, const std::string& date, int64_t number) {
        OnCtpPeriodBounds(RecordKey{dayNumber, number}, date, number);
    }
    // The same for a document whose range key may be its COO: the key meets the filter, while E01
    // counts the period in reductions, so it is given the document's CRZ.
    void OnCtpPeriodBounds(const RecordKey& key, const std::string& date, int64_t crz);
    // Forgets the period's dates, and its numbers unless flag is 1 in mode 4.
    void OnCtpClearPeriod(int flag);
    // A reduction a detail tape met, known there by its CRZ and movement date: E12 and its E13
    // as the fiscal memory of the run holds them; nothing when the run has no fiscal memory (the
    // detail-tape file's record set is E01, E02 and E14 to E21).
    void OnCtpReductionSeen(const RecordKey& key, const std::string& crzText,
                            const std::string& movementDate);
    // E12 and E13 as the fiscal memory holds them.
    void OnCtpReduction(const RecordKey& key, const EcfIdentity& id, const ReductionValues& values);
    void OnCtpReductionTotal(const RecordKey& key, const EcfIdentity& id,
                             const ReductionTotalValues& values);
    // E17 and E18.
    void OnCtpReductionNonFiscalTotal(const RecordKey& key, const EcfIdentity& id,
                                      const ReductionNamedTotal& values);
    void OnCtpReductionPaymentTotal(const RecordKey& key, const EcfIdentity& id,
                                    const ReductionNamedTotal& values);
    // E14 and its items E15, held until their flushes.
    void OnCtpCouponStart(const RecordKey& key, const EcfIdentity& id, const CouponValues& values);
    void FlushCtpCoupon();
    void OnCtpCouponItem(const RecordKey& key, const EcfIdentity& id,
                         const CouponItemValues& values);
    void FlushCtpCouponItems();
    // One coupon whole (its values, items and payments), made once and read by every output's
    // worker (COTEPE, PAF-ECF, the XML export, SPED), so that a coupon is not copied once per
    // output. A block is refilled once every worker it was handed to has read it, so its storage
    // is kept.
    struct CouponBlock {
        CouponValues coupon;
        std::vector<CouponItemValues> items;
        std::vector<PaymentValues> payments;
        // The coupon's day and reduction, for SINTEGRA's items.
        int dayNumber = 0;
        int64_t crz = 0;
        // Whether a subtotal discount reached the service and substitution items that day, as
        // the day's reduction in the fiscal memory records the setting.
        bool issDiscount = false;
        std::atomic<int> readers{0};  // the workers still to read it; 0: free
    };
    // An empty block to fill with the next coupon and give to OnCoupon (one at a time: the next
    // call may hand out the same block when this one was not given).
    CouponBlock& NextCouponBlock();
    // The coupon as the calls one by one give it: OnCtpCouponStart, FlushCtpCoupon,
    // OnPafCouponStart, FlushPafCoupon, OnCtpCouponItem and OnPafCouponItem per item,
    // FlushCtpCouponItems, FlushPafCouponItems, then per payment OnCtpPayment, FlushCtpPayments
    // and, with a CCF, OnPafPayment, FlushPafPayments; and OnSinCouponItem for each item, as
    // SINTEGRA sees it (SintegraItemsOf), made on SINTEGRA's worker.
    void OnCoupon(const RecordKey& key, const EcfIdentity& id, CouponBlock& block);
    // SINTEGRA's 60I items of a coupon, by the rule every path follows (coupon_lines.h).
    static void SintegraItemsOf(const CouponBlock& block, std::vector<SintegraItem>& items,
                                CouponLineScratch& scratch);
    // E16.
    void OnCtpOtherDocument(const RecordKey& key, const EcfIdentity& id,
                            const OtherDocumentValues& values);
    // E19 and its items E20 (the voucher's counter is its GNF).
    void OnCtpNonFiscalVoucherStart(const RecordKey& key, const EcfIdentity& id,
                                    const CouponValues& values);
    void FlushCtpNonFiscalVoucher();
    void OnCtpNonFiscalItem(const RecordKey& key, const EcfIdentity& id,
                            const NonFiscalItemValues& values);
    void FlushCtpNonFiscalItems();
    // E21.
    void OnCtpPayment(const RecordKey& key, const EcfIdentity& id, const PaymentValues& values);
    void FlushCtpPayments();

    // ---- PAF-ECF records ----
    // R01 (the state registration included).
    void OnPafEcfIdentification(const EcfIdentification& values);
    // R02 and its R03 the same way.
    void OnPafReductionSeen(const RecordKey& key, const std::string& crzText,
                            const std::string& movementDate);
    void OnPafReduction(const RecordKey& key, const EcfIdentity& id, const ReductionValues& values);
    void OnPafReductionTotal(const RecordKey& key, const EcfIdentity& id,
                             const ReductionTotalValues& values);
    void OnPafCouponStart(const RecordKey& key, const EcfIdentity& id, const CouponValues& values);
    void FlushPafCoupon();
    void OnPafCouponItem(const RecordKey& key, const EcfIdentity& id,
                         const CouponItemValues& values);
    void FlushPafCouponItems();
    void OnPafOtherDocument(const RecordKey& key, const EcfIdentity& id,
                            const OtherDocumentValues& values);
    void OnPafPayment(const RecordKey& key, const EcfIdentity& id, const PaymentValues& values);
    void FlushPafPayments();

    // ---- SINTEGRA records (filtered by day under range kind 0, by CRZ under kind 1) ----
    // 60M, with the mask's bit 0x01; the writer hears of the reduction whatever the mask, since a
    // day's other records are written only with its reduction.
    void OnSinReductionZ(const SintegraReduction& values) {
        OnSinReductionZ({values.dayNumber, values.crz}, values);
    }
    // 60I into the day's item file and the day's tables, while the mask is not 0. 0; the item is
    // handed to the writer on a worker, and a failure to keep it fails the close.
    int OnSinCouponItem(const SintegraItem& item) {
        return OnSinCouponItem({item.dayNumber, item.crz}, item);
    }
    // The same filtered by the key of the document they come from: a detail-tape run keyed by
    // COO keeps a COO range's coupons, not the reductions whose counters fall in it.
    void OnSinReductionZ(const RecordKey& key, const SintegraReduction& values);
    int OnSinCouponItem(const RecordKey& key, const SintegraItem& item);
    // The day's 60A (bit 0x02) and 60D (bit 0x04) lines, when the run holds the day's reduction.
    void OnSinDaySummary();
    // The day's 60I lines into the file (bit 0x08), when the run holds the day's reduction.
    void OnSinDayItems();

private:
    bool SpedOn() const { return sped_.IsOpen(); }
    bool XmlOn() const { return xmlOpen_; }
    // The document kinds of the XML export (0 when it is off).
    int XmlKinds() const;
    bool XmlTakes(int kind) const { return XmlOn() && (xml_.Kinds() & kind) != 0; }
    bool SinOn() const { return sintegra_.IsOpen(); }
    int SinMask() const { return sintegraSpedMask_ & 0xFF; }
    bool CotepeOn() const { return cotepe_.IsOpen(); }
    // The detail-tape records of the COTEPE file: modes 2, 3 and 4.
    bool CotepeDocuments() const;
    bool PafOn() const { return paf_.IsOpen(); }
    void DiscardAll();

    int reductionCapacity_ = 3000;
    RangeFilter filter_;
    // A generation whose printer's range readings hold the range alone.
    bool printerCutsRanges_ = false;
    int cotepeMode_ = 0;
    int espMask_ = 0;
    int xmlMask_ = 0xFFFF;
    int sintegraSpedMask_ = 0;
    bool pafEnabled_ = false;
    bool runFailed_ = false;
    // An enabled output could not be started: the close reports the run incomplete.
    bool openFailed_ = false;
    // The coupon blocks, handed out in turn from nextCouponBlock_ (the oldest); declared before
    // the feeds, whose workers read them.
    std::vector<std::unique_ptr<CouponBlock>> couponBlocks_;
    std::size_t nextCouponBlock_ = 0;
    CotepeWriter cotepe_;
    // COTEPE's records reach it on a worker, and PAF-ECF's theirs: the documents, the
    // reductions and their totals, the period bounds, each with its flushes in order. What the
    // other outputs read of them (the identity, COTEPE's user number at the close) and what
    // changes them otherwise waits for the records before it.
    struct DocumentRecord {
        enum class Kind {
            kCoupon,
            kFlushCoupon,
            kItem,
            kWholeCoupon,  // a coupon, its items and payments with their flushes
            kFlushItems,
            kOtherDocument,
            kVoucher,  // COTEPE only, as the non-fiscal kinds and the named totals
            kFlushVoucher,
            kNonFiscalItem,
            kFlushNonFiscalItems,
            kPayment,
            kFlushPayments,
            kReduction,
            kReductionTotal,
            kNonFiscalTotal,
            kPaymentTotal,
            kReductionSeen,  // the fiscal memory's reduction, unless the file has it already
            kPeriodBounds
        } kind = Kind::kCoupon;
        // The printer's identity travels only when it differs from the one posted before it
        // (newId); the worker keeps the current one, so the strings are not copied per record.
        bool newId = false;
        EcfIdentity id;
        CouponValues coupon;
        CouponItemValues item;
        CouponBlock* block = nullptr;  // read, then released by the worker
        OtherDocumentValues other;
        NonFiscalItemValues nonFiscalItem;
        PaymentValues payment;
        ReductionValues reduction;
        ReductionTotalValues total;
        ReductionNamedTotal named;
        // kReductionSeen: the reduction's totals, and whether its named totals are written too.
        std::vector<ReductionTotalValues> totals;
        std::vector<ReductionNamedTotal> nonFiscalTotals, paymentTotals;
        bool documents = false;
        // kPeriodBounds: the date and the number.
        std::string date;
        int64_t number = 0;
    };
    // Lets go of the coupon block of a record that a batch cut short by a throw leaves unapplied:
    // a block nobody reads again would never be refilled.
    template <typename Record>
    static void LetGo(const Record& record) {
        if (record.kind == Record::Kind::kWholeCoupon)
            record.block->readers.fetch_sub(1, std::memory_order_release);
    }
    // The identity last posted to a feed (on the caller) and the one its worker holds.
    struct FeedIdentity {
        EcfIdentity posted, current;
        bool known = false;
        // The period bounds last posted: the same bounds again change nothing in the writer.
        std::string boundsDate;
        int64_t boundsNumber = 0;
        bool boundsKnown = false;
    };
    FeedIdentity cotepeId_, pafId_;
    RecordFeed<DocumentRecord> cotepeFeed_{[this](const DocumentRecord& r) { FeedCotepe(r); },
                                           &LetGo<DocumentRecord>};
    void FeedCotepe(const DocumentRecord& record);
    PafWriter paf_;
    SintegraWriter sintegra_;
    SpedWriter sped_;
    // SPED's records reach it on a worker (it shares nothing with the other outputs).
    struct SpedRecord {
        enum class Kind { kDocument, kItem, kWholeCoupon, kReduction } kind = Kind::kDocument;
        CouponValues document;
        CouponItemValues item;
        CouponBlock* block = nullptr;
        SintegraReduction reduction;
    };
    RecordFeed<SpedRecord> spedFeed_{[this](const SpedRecord& r) { FeedSped(r); },
                                     &LetGo<SpedRecord>};
    void FeedSped(const SpedRecord& record);
    // The XML export's the same way.
    struct XmlRecord {
        enum class Kind {
            kCoupon,
            kItem,
            kWholeCoupon,  // with its items and payments; the coupon itself when withCoupon
            kOtherDocument,
            kNonFiscalVoucher,
            kNonFiscalItem,
            kPayment
        } kind = Kind::kCoupon;
        CouponValues coupon;
        CouponItemValues item;
        CouponBlock* block = nullptr;
        bool withCoupon = false;
        OtherDocumentValues other;
        NonFiscalItemValues nonFiscalItem;
        PaymentValues payment;
    };
    RecordFeed<XmlRecord> xmlFeed_{[this](const XmlRecord& r) { FeedXml(r); }, &LetGo<XmlRecord>};
    void FeedXml(const XmlRecord& record);
    // Whether the XML export is open, kept here: its writer is busy on the worker.
    bool xmlOpen_ = false;
    // SINTEGRA's the same way.
    struct SinRecord {
        enum class Kind {
            kReduction,
            kItem,
            kWholeCoupon,  // the items of the coupon
            kDaySummary,
            kDayItems
        } kind = Kind::kReduction;
        SintegraReduction reduction;
        SintegraItem item;
        CouponBlock* block = nullptr;
        bool first = false, second = false;  // the flags of the call
    };
    RecordFeed<SinRecord> sinFeed_{[this](const SinRecord& r) { FeedSintegra(r); },
                                   &LetGo<SinRecord>};
    void FeedSintegra(const SinRecord& record);
    // A coupon's SINTEGRA items and their shares, on SINTEGRA's worker (storage kept).
    std::vector<SintegraItem> sinItems_;
    CouponLineScratch sinScratch_;
    // PAF-ECF's the same way.
    RecordFeed<DocumentRecord> pafFeed_{[this](const DocumentRecord& r) { FeedPaf(r); },
                                        &LetGo<DocumentRecord>};
    void FeedPaf(const DocumentRecord& record);
    // Fills the next record of a feed, of that kind, with the values (and the identity the
    // record names).
    template <typename Record, typename Values>
    static void Post(RecordFeed<Record>& feed, typename Record::Kind kind, Values Record::*slot,
                     const Values& values) {
        Record& record = feed.Next();
        record.kind = kind;
        record.*slot = values;
        feed.Done();
    }
    template <typename Values>
    void Post(RecordFeed<DocumentRecord>& feed, DocumentRecord::Kind kind, const EcfIdentity& id,
              Values DocumentRecord::*slot, const Values& values) {
        DocumentRecord& record = feed.Next();
        record.kind = kind;
        StampIdentity(feed, record, id);
        record.*slot = values;
        feed.Done();
    }
    // Marks the record with the identity, copying it only when it is not the feed's current one.
    void StampIdentity(const RecordFeed<DocumentRecord>& feed, DocumentRecord& record,
                       const EcfIdentity& id);
    // A record of a kind without values (a flush).
    template <typename Record>
    static void Post(RecordFeed<Record>& feed, typename Record::Kind kind) {
        Record& record = feed.Next();
        record.kind = kind;
        // A slot is reused: an earlier record's identity must not become the current one.
        if constexpr (std::is_same_v<Record, DocumentRecord>) record.newId = false;
        feed.Done();
    }
    XmlExportWriter xml_;
    std::string sinSerial_, sinEcfNumber_, sinCnpj_, sinIe_;
    std::map<int64_t, FiscalMemoryReduction> fiscalReductions_;
    std::map<int64_t, int64_t> fiscalReductionCrzAtCoo_;
    detailtape::TaxRateTable taxRates_;
    std::unique_ptr<MirrorSink> mirror_;
    bool mirrorOpen_ = false;
};

}  // namespace taxfiles
