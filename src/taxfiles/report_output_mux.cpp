/*
 * Routes the events of a reading run to up to six outputs: COTEPE, PAF-ECF, SINTEGRA, SPED, XML
 * and an optional mirror. Each of the first five has its own record feed, and FeedCotepe, FeedPaf,
 * FeedSintegra, FeedSped and FeedXml apply that feed's records to its writer. The On… handlers
 * filter each event by range and by the output's mode or mask, then post records. Handlers that
 * change a writer directly first sync its feed, so records already posted are applied under the
 * old state. A whole coupon goes out as one CouponBlock shared by every feed that takes it,
 * counted in readers and released by BlockReading.
 */
#include "taxfiles/report_output_mux.h"

#include <cstdio>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

#include "taxfiles/detail_tape_record_sink.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// Each part the image gives replaces the one held.
void Fill(EcfIdentity& held, const EcfIdentity& given) {
    // An empty serial or model, or a zero letter, leaves the held part as it is; serial and model
    // are cut to 20 characters, as SetCtpEcfIdentity cuts them.
    if (!given.serial.empty()) held.serial = given.serial.substr(0, 20);
    if (given.mfLetter != 0) held.mfLetter = given.mfLetter;
    if (!given.model.empty()) held.model = given.model.substr(0, 20);
}

// Runs every task, the first on the calling thread and the others each on a thread of its own,
// and returns once all are done: true when every one returned true. A task that throws counts as
// failed; a thread that cannot be started leaves its task to the calling thread.
bool RunTogether(const std::vector<std::function<bool()>>& tasks) {
    // Each result is a char rather than a vector<bool> bit, because bits packed into one word
    // would be written by several threads at once; each thread writes only its own byte.
    std::vector<char> results(tasks.size(), 0);
    auto run = [&tasks, &results](std::size_t i) {
        try {
            results[i] = tasks[i]() ? 1 : 0;
        } catch (...) {
            results[i] = 0;
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> inline_;
    // Indices start at 1 because task 0 runs on the calling thread while the others run.
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        try {
            // std::thread's constructor throws std::system_error when no thread can be started;
            // such a task is then run inline after task 0.
            threads.emplace_back(run, i);
        } catch (...) {
            inline_.push_back(i);
        }
    }
    // Results are read only after every thread has been joined, so each write to results is seen.
    // An empty task list returns true.
    if (!tasks.empty()) run(0);
    for (std::size_t i : inline_) run(i);
    for (std::thread& t : threads) t.join();
    for (char r : results) {
        if (r == 0) return false;
    }
    return true;
}

// A coupon block's reader lets go of it once done, whether or not its writer threw.
class BlockReading {
public:
    explicit BlockReading(ReportOutputMux::CouponBlock* block) : block_(block) {}
    // Release ordering pairs with the acquire load in NextCouponBlock: everything the worker read
    // of the block happens before the producer clears and refills it.
    ~BlockReading() { block_->readers.fetch_sub(1, std::memory_order_release); }
    BlockReading(const BlockReading&) = delete;
    BlockReading& operator=(const BlockReading&) = delete;

private:
    ReportOutputMux::CouponBlock* block_;
};

// Hands a record of the COTEPE or the PAF-ECF feed to its writer; the kinds only COTEPE has
// never reach PAF-ECF.
template <typename Writer, typename Record>
void ApplyDocumentRecord(Writer& writer, const EcfIdentity& id, const Record& r) {
    // Known at compile time, so if constexpr drops the COTEPE-only calls for the PAF writer, which
    // then need not have those methods.
    constexpr bool kCotepe = std::is_same_v<Writer, CotepeWriter>;
    using Kind = typename Record::Kind;
    switch (r.kind) {
        case Kind::kCoupon:
            writer.SetPendingCoupon(id, r.coupon);
            break;
        case Kind::kFlushCoupon:
            writer.FlushCoupon();
            break;
        case Kind::kItem:
            writer.AddPendingItem(id, r.item);
            break;
        // Replays the same order that separate coupon records would take: coupon set and flushed,
        // then its items and one flush, then each payment flushed on its own.
        case Kind::kWholeCoupon: {
            // Releases the block even when a writer call below throws.
            const BlockReading reading(r.block);
            const auto& c = *r.block;
            writer.SetPendingCoupon(id, c.coupon);
            writer.FlushCoupon();
            for (const CouponItemValues& item : c.items) writer.AddPendingItem(id, item);
            writer.FlushItems();
            // PAF-ECF's R07 belongs to a coupon: a payment without a CCF has none.
            if (kCotepe || c.coupon.counter != 0) {
                for (const PaymentValues& payment : c.payments) {
                    writer.AddPendingPayment(id, payment);
                    writer.FlushPayments();
                }
            }
            break;
        }
        case Kind::kFlushItems:
            writer.FlushItems();
            break;
        case Kind::kOtherDocument:
            writer.AddOtherDocument(id, r.other);
            break;
        case Kind::kPayment:
            writer.AddPendingPayment(id, r.payment);
            break;
        case Kind::kFlushPayments:
            writer.FlushPayments();
            break;
        case Kind::kReduction:
            writer.AddReduction(id, r.reduction);
            break;
        case Kind::kReductionTotal:
            writer.AddReductionTotal(id, r.total);
            break;
        case Kind::kReductionSeen:
            // A reduction the fiscal memory's own records already gave is written once.
            if (writer.HasReduction(r.reduction.crz)) break;
            writer.AddReduction(id, r.reduction);
            for (const ReductionTotalValues& total : r.totals) writer.AddReductionTotal(id, total);
            // Only COTEPE keeps a reduction's non-fiscal and payment totals, and only when the
            // record was posted in a documents mode (CotepeDocuments at post time).
            if constexpr (kCotepe) {
                if (!r.documents) break;
                for (const ReductionNamedTotal& t : r.nonFiscalTotals)
                    writer.AddNonFiscalTotal(id, t);
                for (const ReductionNamedTotal& t : r.paymentTotals) writer.AddPaymentTotal(id, t);
            }
            break;
        case Kind::kPeriodBounds:
            // COTEPE notes both the date and the reduction number; PAF-ECF takes the date alone.
            if constexpr (kCotepe) {
                writer.NotePeriodBounds(r.date, r.number);
            } else {
                writer.NotePeriodDate(r.date);
            }
            break;
        case Kind::kVoucher:
            if constexpr (kCotepe) writer.SetPendingNonFiscalVoucher(id, r.coupon);
            break;
        case Kind::kFlushVoucher:
            if constexpr (kCotepe) writer.FlushNonFiscalVoucher();
            break;
        case Kind::kNonFiscalItem:
            if constexpr (kCotepe) writer.AddPendingNonFiscalItem(id, r.nonFiscalItem);
            break;
        case Kind::kFlushNonFiscalItems:
            if constexpr (kCotepe) writer.FlushNonFiscalItems();
            break;
        case Kind::kNonFiscalTotal:
            if constexpr (kCotepe) writer.AddNonFiscalTotal(id, r.named);
            break;
        case Kind::kPaymentTotal:
            if constexpr (kCotepe) writer.AddPaymentTotal(id, r.named);
            break;
    }
}

}  // namespace

// Only codes 3 and 4 change the capacity; code 4 also makes the printer and the feed cut to the
// range. Any other code keeps the values as they were initialised.
ReportOutputMux::ReportOutputMux(int generationCode) {
    if (generationCode == 3) reductionCapacity_ = 3500;
    if (generationCode == 4) {
        reductionCapacity_ = 3650;
        printerCutsRanges_ = true;
        SetFeedCutToRange(true);
    }
}

// A mux destroyed without Close drops what its feeds and writers still hold.
ReportOutputMux::~ReportOutputMux() { DiscardAll(); }

// A range of days reaches the writers as date text; any other kind as decimal text, so first 5 and
// last 9 give "5" and "9". The filter is set for every output, but only COTEPE and PAF-ECF are
// told the texts.
void ReportOutputMux::SetRange(int64_t first, int64_t last, int kind) {
    filter_.Set(first, last, kind);
    std::string firstText = std::to_string(first);
    std::string lastText = std::to_string(last);
    if (kind == RangeFilter::kDays) {
        firstText = DateTextFromDayNumber(static_cast<int>(first));
        lastText = DateTextFromDayNumber(static_cast<int>(last));
    }
    // Syncing each feed before its writer's range changes lets the records already posted reach
    // the writer first.
    cotepeFeed_.Sync();
    cotepe_.SetRange(kind, firstText, lastText);
    pafFeed_.Sync();
    paf_.SetRange(kind, firstText, lastText);
}

// Always returns 0.
int ReportOutputMux::SetCotepeMode(int mode) {
    cotepeMode_ = mode;
    cotepeFeed_.Sync();
    cotepe_.SetMode(mode);
    return 0;
}

void ReportOutputMux::SetCtpEcfIdentity(const std::string& serial, char mfLetter,
                                        const std::string& model) {
    // The records before it keep the identity they were given.
    cotepeFeed_.Sync();
    // XML then copies COTEPE's identity as stored, so both files name the printer the same way.
    cotepe_.SetIdentity({serial.substr(0, 20), mfLetter, model.substr(0, 20)});
    xmlFeed_.Sync();
    xml_.SetIdentity(cotepe_.Identity());
}

void ReportOutputMux::SetPafEcfIdentity(const std::string& serial, char mfLetter,
                                        const std::string& model) {
    // With PAF-ECF disabled, its identity is not changed.
    if (!pafEnabled_) return;
    pafFeed_.Sync();
    paf_.SetIdentity({serial.substr(0, 20), mfLetter, model.substr(0, 20)});
}

// The image's non-empty parts are merged into each writer's held identity, so parts the image
// lacks stay as before. XML takes COTEPE's merged result.
void ReportOutputMux::OnImageIdentity(const EcfIdentity& identity) {
    cotepeFeed_.Sync();
    EcfIdentity ctp = cotepe_.Identity();
    Fill(ctp, identity);
    cotepe_.SetIdentity(ctp);
    pafFeed_.Sync();
    EcfIdentity paf = paf_.Identity();
    Fill(paf, identity);
    paf_.SetIdentity(paf);
    // The documents before it keep the identity they were given.
    xmlFeed_.Sync();
    xml_.SetIdentity(ctp);
    // SINTEGRA only hears of a new serial; the serial is kept in sinSerial_, which Close also
    // prefers for SPED's equipment.
    if (!identity.serial.empty()) {
        sinSerial_ = identity.serial.substr(0, 20);
        sinFeed_.Sync();
        sintegra_.SetIdentity(sinSerial_, sinEcfNumber_, sinCnpj_, sinIe_);
    }
}

void ReportOutputMux::NoteFiscalMemoryReduction(const EcfIdentity& id,
                                                const ReductionValues& values, int64_t grandTotal) {
    // Keyed by CRZ: a second reduction with the same CRZ replaces the first and drops its totals,
    // so totals noted after it must belong to it.
    FiscalMemoryReduction& z = fiscalReductions_[values.crz];
    z.id = id;
    z.values = values;
    z.grandTotal = grandTotal;
    z.totals.clear();
    z.nonFiscalTotals.clear();
    z.paymentTotals.clear();
    // Lets FiscalMemoryReductionAtCoo find the reduction by the COO it was printed at.
    fiscalReductionCrzAtCoo_[values.coo] = values.crz;
}

void ReportOutputMux::NoteFiscalMemoryTotal(const ReductionTotalValues& total) {
    auto it = fiscalReductions_.find(total.crz);
    // A total whose CRZ was never noted is dropped, but its totaliser still teaches taxRates_.
    if (it != fiscalReductions_.end()) it->second.totals.push_back(total);
    taxRates_.Learn(total.totalizer);
}

void ReportOutputMux::NoteFiscalMemoryNonFiscalTotal(const ReductionNamedTotal& total) {
    auto it = fiscalReductions_.find(total.crz);
    if (it != fiscalReductions_.end()) it->second.nonFiscalTotals.push_back(total);
}

void ReportOutputMux::NoteFiscalMemoryPaymentTotal(const ReductionNamedTotal& total) {
    auto it = fiscalReductions_.find(total.crz);
    if (it != fiscalReductions_.end()) it->second.paymentTotals.push_back(total);
}

std::string ReportOutputMux::LastFiscalMemoryGrandTotal() const {
    // With no reduction noted the result is empty. Otherwise it is the grand total of the highest
    // CRZ (the map is ordered), zero-padded to 18 digits: 1234 gives "000000000000001234".
    if (fiscalReductions_.empty()) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%018lld",
                  static_cast<long long>(fiscalReductions_.rbegin()->second.grandTotal));
    return text;
}

const ReportOutputMux::FiscalMemoryReduction* ReportOutputMux::FiscalMemoryReductionOf(
    int64_t crz) const {
    auto it = fiscalReductions_.find(crz);
    return it == fiscalReductions_.end() ? nullptr : &it->second;
}

const ReportOutputMux::FiscalMemoryReduction* ReportOutputMux::FiscalMemoryReductionAtCoo(
    int64_t coo) const {
    auto it = fiscalReductionCrzAtCoo_.find(coo);
    // Null when the COO is unknown, or when its CRZ has no entry in fiscalReductions_.
    return it == fiscalReductionCrzAtCoo_.end() ? nullptr : FiscalMemoryReductionOf(it->second);
}

int ReportOutputMux::Open(const std::string& baseName, const std::string& workFolder) {
    // Discarding first means nothing from an earlier run reaches the new files.
    DiscardAll();
    runFailed_ = false;
    bool ok = true;
    // Each open is called before && ok is evaluated, so every enabled writer is opened even after
    // another has failed.
    if (cotepeMode_ != 0) ok = cotepe_.Open(CotepeName(baseName), workFolder) && ok;
    if (pafEnabled_) ok = paf_.Open(PafName(baseName), workFolder) && ok;
    // SPED is enabled by bits 8 to 15 of sintegraSpedMask_.
    if (((sintegraSpedMask_ >> 8) & 0xFF) != 0) {
        ok = sped_.Open(SpedName(baseName), workFolder) && ok;
    }
    if (XmlKinds() != 0) {
        xml_.SetKinds(XmlKinds());
        xml_.SetIdentity(cotepe_.Identity());
        xmlOpen_ = xml_.Open(XmlName(baseName));
        ok = xmlOpen_ && ok;
    }
    if (SinMask() != 0) {
        sintegra_.SetMask(SinMask());
        ok = sintegra_.Open(SintegraName(baseName), workFolder) && ok;
    }
    if (espMask_ != 0 && mirror_) {
        mirrorOpen_ = mirror_->Open(MirrorName(baseName), workFolder, espMask_);
        ok = mirrorOpen_ && ok;
    }
    // A failed open is remembered, and Close then reports failure even when every close succeeds.
    openFailed_ = !ok;
    return ok ? 0 : 1;
}

int ReportOutputMux::Close(const std::string& baseName, const std::string& firstText,
                           const std::string& lastText) {
    // A run that failed keeps nothing: every output is discarded.
    if (runFailed_) {
        DiscardAll();
        return 1;
    }
    // What one output takes from another is handed over first; from then on the outputs share
    // nothing, and each is assembled, flushed and named on a thread of its own.
    bool fed = !XmlOn() || xmlFeed_.Sync();
    // Each Sync is called before && fed is evaluated, so every feed is drained even after another
    // has failed.
    fed = (!CotepeOn() || cotepeFeed_.Sync()) && fed;
    if (PafOn()) {
        fed = pafFeed_.Sync() && fed;
        // Taken only after COTEPE's feed has been synced, so the user number reflects every COTEPE
        // record.
        paf_.SetCurrentUserNumber(cotepe_.CurrentUserNumber());
    }
    fed = (!SinOn() || sinFeed_.Sync()) && fed;
    if (SpedOn()) {
        fed = spedFeed_.Sync() && fed;
        const EcfIdentity& id = cotepe_.Identity();
        // The serial the image gave wins over COTEPE's identity serial.
        sped_.SetEquipment(id.model, sinSerial_.empty() ? id.serial : sinSerial_, sinEcfNumber_);
        // C420 states each reduction's totalisers as E13 does, from the fiscal memory.
        for (const auto& [crz, z] : fiscalReductions_) sped_.SetReductionTotals(crz, z.totals);
    }
    std::vector<std::function<bool()>> closes;
    // Capturing firstText and lastText by reference is sound because RunTogether joins every
    // thread before Close returns.
    if (CotepeOn()) closes.emplace_back([&] { return cotepe_.Close(firstText, lastText); });
    if (PafOn()) closes.emplace_back([&] { return paf_.Close(firstText, lastText); });
    if (SinOn()) closes.emplace_back([this] { return sintegra_.Close(); });
    if (SpedOn()) closes.emplace_back([this] { return sped_.Close(); });
    if (XmlOn()) closes.emplace_back([this] { return xml_.Close(); });
    if (mirrorOpen_) closes.emplace_back([this] { return mirror_->Close(); });
    // RunTogether comes first in the expression, so the writers are closed even when a feed failed
    // or an open failed.
    const bool ok = RunTogether(closes) && fed && !openFailed_;
    mirrorOpen_ = false;
    xmlOpen_ = false;
    return ok ? 0 : 1;
}

void ReportOutputMux::StampIdentity(const RecordFeed<DocumentRecord>& feed, DocumentRecord& record,
                                    const EcfIdentity& id) {
    // Any feed other than cotepeFeed_ uses the PAF-ECF identity memory.
    FeedIdentity& ids = &feed == &cotepeFeed_ ? cotepeId_ : pafId_;
    // A record carries an identity only when it differs from the last one posted on its feed, or
    // when none has been posted since DiscardAll cleared known.
    record.newId = !ids.known || !(ids.posted == id);
    if (!record.newId) return;
    record.id = id;
    ids.posted = id;
    ids.known = true;
}

void ReportOutputMux::FeedCotepe(const DocumentRecord& record) {
    // The feed's reader keeps the last identity carried, and records without one are written under
    // it.
    if (record.newId) cotepeId_.current = record.id;
    ApplyDocumentRecord(cotepe_, cotepeId_.current, record);
}

void ReportOutputMux::FeedSped(const SpedRecord& record) {
    switch (record.kind) {
        case SpedRecord::Kind::kDocument:
            sped_.AddDocument(record.document);
            break;
        case SpedRecord::Kind::kItem:
            sped_.AddItem(record.item);
            break;
        // SPED takes the coupon and its items from the block; its payments are not passed on.
        case SpedRecord::Kind::kWholeCoupon: {
            const BlockReading reading(record.block);
            sped_.AddDocument(record.block->coupon);
            for (const CouponItemValues& item : record.block->items) sped_.AddItem(item);
            break;
        }
        case SpedRecord::Kind::kReduction:
            sped_.AddReduction(record.reduction);
            break;
    }
}

void ReportOutputMux::FeedXml(const XmlRecord& record) {
    switch (record.kind) {
        case XmlRecord::Kind::kCoupon:
            xml_.AddCoupon(record.coupon);
            break;
        case XmlRecord::Kind::kItem:
            xml_.AddItem(record.item);
            break;
        case XmlRecord::Kind::kWholeCoupon: {
            const BlockReading reading(record.block);
            // Whether XML writes the coupon itself was decided when the record was posted; items
            // and payments always go through.
            if (record.withCoupon) xml_.AddCoupon(record.block->coupon);
            for (const CouponItemValues& item : record.block->items) xml_.AddItem(item);
            for (const PaymentValues& payment : record.block->payments) xml_.AddPayment(payment);
            break;
        }
        case XmlRecord::Kind::kOtherDocument:
            xml_.AddOtherDocument(record.other);
            break;
        case XmlRecord::Kind::kNonFiscalVoucher:
            xml_.AddNonFiscalVoucher(record.coupon);
            break;
        case XmlRecord::Kind::kNonFiscalItem:
            xml_.AddNonFiscalItem(record.nonFiscalItem);
            break;
        case XmlRecord::Kind::kPayment:
            xml_.AddPayment(record.payment);
            break;
    }
}

void ReportOutputMux::FeedSintegra(const SinRecord& record) {
    switch (record.kind) {
        case SinRecord::Kind::kReduction:
            sintegra_.AddReductionZ(record.reduction, record.first);
            break;
        case SinRecord::Kind::kItem:
            sintegra_.AddCouponItem(record.item);
            break;
        case SinRecord::Kind::kWholeCoupon: {
            const BlockReading reading(record.block);
            // sinItems_ and sinScratch_ are reused from one coupon to the next; the block's coupon
            // becomes SINTEGRA item lines before they are added.
            SintegraItemsOf(*record.block, sinItems_, sinScratch_);
            for (const SintegraItem& item : sinItems_) sintegra_.AddCouponItem(item);
            break;
        }
        case SinRecord::Kind::kDaySummary:
            sintegra_.WriteDaySummary(record.first, record.second);
            break;
        case SinRecord::Kind::kDayItems:
            sintegra_.WriteDayItems(record.first);
            break;
    }
}

void ReportOutputMux::FeedPaf(const DocumentRecord& record) {
    if (record.newId) pafId_.current = record.id;
    ApplyDocumentRecord(paf_, pafId_.current, record);
}

void ReportOutputMux::DiscardAll() {
    // Each feed is reset before its writer discards, so no record that is still held reaches a
    // writer afterwards.
    cotepeFeed_.Reset();
    cotepe_.Discard();
    pafFeed_.Reset();
    paf_.Discard();
    // Forgetting the posted identities and bounds makes the first records of the next run carry
    // them again.
    cotepeId_.known = cotepeId_.boundsKnown = false;
    pafId_.known = pafId_.boundsKnown = false;
    sinFeed_.Reset();
    sintegra_.Discard();
    spedFeed_.Reset();
    sped_.Discard();
    xmlFeed_.Reset();
    xml_.Discard();
    xmlOpen_ = false;
    // The mirror is discarded only when it was opened.
    if (mirrorOpen_) mirror_->Discard();
    mirrorOpen_ = false;
}

int ReportOutputMux::XmlKinds() const {
    // 0xFFFF turns XML off and 0x8000 takes every kind; otherwise the kinds are the high byte, so
    // 0x0500 gives 0x05.
    if (xmlMask_ == 0xFFFF) return 0;
    if (xmlMask_ == 0x8000) return 0xFF;
    return (xmlMask_ >> 8) & 0xFF;
}

bool ReportOutputMux::CotepeDocuments() const {
    // Coupons, items, payments, vouchers and the reductions' named totals reach COTEPE only in
    // modes 2 to 4.
    return CotepeOn() && cotepeMode_ >= 2 && cotepeMode_ <= 4;
}

// ---- COTEPE ----

void ReportOutputMux::OnCtpCurrentCounters(const CurrentCounterTexts& texts) {
    // Mode 2 ignores the current counters.
    if (!CotepeOn() || cotepeMode_ == 2) return;
    cotepeFeed_.Sync();
    cotepe_.SetCurrentCounters(texts);
}

void ReportOutputMux::OnCtpCurrentUser(const CurrentUserValues& values) {
    if (CotepeOn()) {
        cotepeFeed_.Sync();
        cotepe_.UpdateCurrentUser(values);
    }
    // The user the fiscal memory or the printer names owns the printer in every file: SINTEGRA's
    // record 10 names the same CNPJ and IE as E02.
    if (!values.cnpj.empty() || !values.ie.empty()) {
        // The serial and ECF number stay as held; an empty CNPJ or IE keeps the one held.
        SetSinEcfIdentity(sinSerial_, sinEcfNumber_, values.cnpj.empty() ? sinCnpj_ : values.cnpj,
                          values.ie.empty() ? sinIe_ : values.ie);
    }
}

void ReportOutputMux::OnCtpEcfIdentification(const EcfIdentification& values) {
    if (!CotepeOn()) return;
    const std::string& kind = values.sourceKind;
    // Mode 3 takes any source. A source of kind "MF" is taken in modes 1 and 5, "MFD" in mode 2,
    // and "RZ " (with its blank) in mode 4; mode 2 with "MF", for example, is ignored.
    const bool fits = cotepeMode_ == 3 ||
                      (kind == "MF" && (cotepeMode_ == 1 || cotepeMode_ == 5)) ||
                      (kind == "MFD" && cotepeMode_ == 2) || (kind == "RZ " && cotepeMode_ == 4);
    if (!fits) return;
    cotepeFeed_.Sync();
    cotepe_.SetIdentification(values);
}

void ReportOutputMux::OnCtpPeriodBounds(const RecordKey& key, const std::string& date,
                                        int64_t crz) {
    if (!InRange(key)) return;
    for (auto* feed : {CotepeOn() ? &cotepeFeed_ : nullptr, PafOn() ? &pafFeed_ : nullptr}) {
        if (feed == nullptr) continue;
        // Most documents of a day repeat the bounds of the one before.
        FeedIdentity& last = feed == &cotepeFeed_ ? cotepeId_ : pafId_;
        // Only a change of CRZ or date posts a record. OnCtpClearPeriod forgets COTEPE's bounds,
        // so the next bounds are posted even if unchanged.
        if (last.boundsKnown && last.boundsNumber == crz && last.boundsDate == date) continue;
        last.boundsKnown = true;
        last.boundsNumber = crz;
        last.boundsDate = date;
        DocumentRecord& record = feed->Next();
        record.kind = DocumentRecord::Kind::kPeriodBounds;
        // Bounds carry no identity and leave the feed's posted identity alone.
        record.newId = false;
        record.date = date;
        record.number = crz;
        feed->Done();
    }
}

void ReportOutputMux::OnCtpClearPeriod(int flag) {
    cotepeFeed_.Sync();
    cotepeId_.boundsKnown = false;
    // Only flag 1 in mode 4 is passed on as true.
    cotepe_.ClearPeriod(flag == 1 && cotepeMode_ == 4);
}

void ReportOutputMux::OnCtpReductionSeen(const RecordKey& key, const std::string& crzText,
                                         const std::string&) {
    if (!CotepeOn() || !InRange(key)) return;
    // A CRZ the fiscal memory never gave posts nothing.
    const FiscalMemoryReduction* z = FiscalMemoryReductionOf(NumberOfDigits(crzText));
    if (z == nullptr) return;
    DocumentRecord& record = cotepeFeed_.Next();
    record.kind = DocumentRecord::Kind::kReductionSeen;
    // Written under the identity noted with the fiscal-memory reduction, not the identity of the
    // document in hand.
    StampIdentity(cotepeFeed_, record, z->id);
    record.reduction = z->values;
    record.totals = z->totals;
    // The non-fiscal and payment totals are copied only when COTEPE will write them.
    record.documents = CotepeDocuments();
    if (record.documents) {
        record.nonFiscalTotals = z->nonFiscalTotals;
        record.paymentTotals = z->paymentTotals;
    }
    cotepeFeed_.Done();
}

void ReportOutputMux::OnCtpReduction(const RecordKey& key, const EcfIdentity& id,
                                     const ReductionValues& values) {
    if (CotepeOn() && InRange(key)) {
        Post(cotepeFeed_, DocumentRecord::Kind::kReduction, id, &DocumentRecord::reduction, values);
    }
}

void ReportOutputMux::OnCtpReductionTotal(const RecordKey& key, const EcfIdentity& id,
                                          const ReductionTotalValues& values) {
    if (CotepeOn() && InRange(key)) {
        Post(cotepeFeed_, DocumentRecord::Kind::kReductionTotal, id, &DocumentRecord::total,
             values);
    }
}

void ReportOutputMux::OnCtpReductionNonFiscalTotal(const RecordKey& key, const EcfIdentity& id,
                                                   const ReductionNamedTotal& values) {
    if (CotepeDocuments() && InRange(key)) {
        Post(cotepeFeed_, DocumentRecord::Kind::kNonFiscalTotal, id, &DocumentRecord::named,
             values);
    }
}

void ReportOutputMux::OnCtpReductionPaymentTotal(const RecordKey& key, const EcfIdentity& id,
                                                 const ReductionNamedTotal& values) {
    if (CotepeDocuments() && InRange(key)) {
        Post(cotepeFeed_, DocumentRecord::Kind::kPaymentTotal, id, &DocumentRecord::named, values);
    }
}

void ReportOutputMux::OnCtpCouponStart(const RecordKey& key, const EcfIdentity& id,
                                       const CouponValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kCoupon, id, &DocumentRecord::coupon, values);
    }
    if (XmlTakes(XmlExportWriter::kCoupon) ||
        (values.cancelled == 'S' && XmlTakes(XmlExportWriter::kCancellation))) {
        Post(xmlFeed_, XmlRecord::Kind::kCoupon, &XmlRecord::coupon, values);
    }
    if (SpedOn()) Post(spedFeed_, SpedRecord::Kind::kDocument, &SpedRecord::document, values);
}

void ReportOutputMux::FlushCtpCoupon() {
    if (CotepeDocuments()) Post(cotepeFeed_, DocumentRecord::Kind::kFlushCoupon);
}

void ReportOutputMux::OnCtpCouponItem(const RecordKey& key, const EcfIdentity& id,
                                      const CouponItemValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kItem, id, &DocumentRecord::item, values);
    }
    if (XmlOn()) Post(xmlFeed_, XmlRecord::Kind::kItem, &XmlRecord::item, values);
    if (SpedOn()) Post(spedFeed_, SpedRecord::Kind::kItem, &SpedRecord::item, values);
}

ReportOutputMux::CouponBlock& ReportOutputMux::NextCouponBlock() {
    // Blocks go out in turn, so the next one is the oldest: while a worker still reads it, a new
    // block goes in before it (the ring grows to what the feeds hold at once).
    if (couponBlocks_.empty() ||
        couponBlocks_[nextCouponBlock_]->readers.load(std::memory_order_acquire) != 0) {
        couponBlocks_.insert(couponBlocks_.begin() + static_cast<std::ptrdiff_t>(nextCouponBlock_),
                             std::make_unique<CouponBlock>());
    }
    CouponBlock& block = *couponBlocks_[nextCouponBlock_];
    nextCouponBlock_ = (nextCouponBlock_ + 1) % couponBlocks_.size();
    // Items and payments are cleared; the caller fills the rest before OnCoupon.
    block.items.clear();
    block.payments.clear();
    block.issDiscount = false;
    return block;
}

void ReportOutputMux::OnCoupon(const RecordKey& key, const EcfIdentity& id, CouponBlock& block) {
    // Out of the range, the flushes alone would reach the writers, with nothing held to flush.
    if (!InRange(key)) return;
    const bool cotepe = CotepeDocuments(), xml = XmlOn(), sped = SpedOn(), paf = PafOn();
    // SINTEGRA skips a coupon without items.
    const bool sin = SinOn() && !block.items.empty();
    // Every reader is counted before the first one is handed the block.
    block.readers.store(int{cotepe} + int{xml} + int{sped} + int{paf} + int{sin},
                        std::memory_order_relaxed);
    CouponBlock* const whole = &block;
    if (cotepe) {
        Post(cotepeFeed_, DocumentRecord::Kind::kWholeCoupon, id, &DocumentRecord::block, whole);
    }
    if (xml) {
        XmlRecord& record = xmlFeed_.Next();
        record.kind = XmlRecord::Kind::kWholeCoupon;
        record.block = whole;
        record.withCoupon =
            XmlTakes(XmlExportWriter::kCoupon) ||
            (block.coupon.cancelled == 'S' && XmlTakes(XmlExportWriter::kCancellation));
        xmlFeed_.Done();
    }
    if (sped) Post(spedFeed_, SpedRecord::Kind::kWholeCoupon, &SpedRecord::block, whole);
    // PAF-ECF takes the whole coupon whenever it is on, whatever COTEPE's mode.
    if (paf) Post(pafFeed_, DocumentRecord::Kind::kWholeCoupon, id, &DocumentRecord::block, whole);
    if (sin) Post(sinFeed_, SinRecord::Kind::kWholeCoupon, &SinRecord::block, whole);
}

void ReportOutputMux::SintegraItemsOf(const CouponBlock& block, std::vector<SintegraItem>& items,
                                      CouponLineScratch& scratch) {
    // Passes the block's day number, CRZ and ISS discount flag on with its coupon and items.
    taxfiles::SintegraItemsOf(block.coupon, block.items, block.dayNumber, block.crz,
                              block.issDiscount, items, scratch);
}

void ReportOutputMux::FlushCtpCouponItems() {
    if (CotepeDocuments()) Post(cotepeFeed_, DocumentRecord::Kind::kFlushItems);
}

void ReportOutputMux::OnCtpOtherDocument(const RecordKey& key, const EcfIdentity& id,
                                         const OtherDocumentValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kOtherDocument, id, &DocumentRecord::other, values);
    }
    // The document's denomination decides which XML kind it counts as.
    if (XmlTakes(XmlExportWriter::KindOfDenomination(values.denomination))) {
        Post(xmlFeed_, XmlRecord::Kind::kOtherDocument, &XmlRecord::other, values);
    }
}

void ReportOutputMux::OnCtpNonFiscalVoucherStart(const RecordKey& key, const EcfIdentity& id,
                                                 const CouponValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kVoucher, id, &DocumentRecord::coupon, values);
    }
    if (XmlTakes(XmlExportWriter::kNonFiscalVoucher)) {
        Post(xmlFeed_, XmlRecord::Kind::kNonFiscalVoucher, &XmlRecord::coupon, values);
    }
}

void ReportOutputMux::FlushCtpNonFiscalVoucher() {
    if (CotepeDocuments()) Post(cotepeFeed_, DocumentRecord::Kind::kFlushVoucher);
}

void ReportOutputMux::OnCtpNonFiscalItem(const RecordKey& key, const EcfIdentity& id,
                                         const NonFiscalItemValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kNonFiscalItem, id, &DocumentRecord::nonFiscalItem,
             values);
    }
    if (XmlOn()) {
        Post(xmlFeed_, XmlRecord::Kind::kNonFiscalItem, &XmlRecord::nonFiscalItem, values);
    }
}

void ReportOutputMux::FlushCtpNonFiscalItems() {
    if (CotepeDocuments()) Post(cotepeFeed_, DocumentRecord::Kind::kFlushNonFiscalItems);
}

void ReportOutputMux::OnCtpPayment(const RecordKey& key, const EcfIdentity& id,
                                   const PaymentValues& values) {
    if (!InRange(key)) return;
    if (CotepeDocuments()) {
        Post(cotepeFeed_, DocumentRecord::Kind::kPayment, id, &DocumentRecord::payment, values);
    }
    if (XmlOn()) Post(xmlFeed_, XmlRecord::Kind::kPayment, &XmlRecord::payment, values);
}

void ReportOutputMux::FlushCtpPayments() {
    if (CotepeDocuments()) Post(cotepeFeed_, DocumentRecord::Kind::kFlushPayments);
}

// ---- SINTEGRA ----

void ReportOutputMux::OnSinReductionZ(const RecordKey& key, const SintegraReduction& values) {
    if (!InRange(key)) return;
    // The writer hears of every reduction of the run: a day is reported only with its own.
    if (SinOn()) {
        SinRecord& record = sinFeed_.Next();
        record.kind = SinRecord::Kind::kReduction;
        record.reduction = values;
        // The reduction's first flag carries whether the mask asks for 60M.
        record.first = (SinMask() & SintegraWriter::k60M) != 0;
        sinFeed_.Done();
    }
    // SPED also takes every reduction in range.
    if (SpedOn()) Post(spedFeed_, SpedRecord::Kind::kReduction, &SpedRecord::reduction, values);
}

int ReportOutputMux::OnSinCouponItem(const RecordKey& key, const SintegraItem& item) {
    // Always returns 0, whether or not the item was posted.
    if (!SinOn() || !InRange(key)) return 0;
    Post(sinFeed_, SinRecord::Kind::kItem, &SinRecord::item, item);
    return 0;
}

void ReportOutputMux::OnSinDaySummary() {
    // The day ends for the writer whatever the mask: its items reach 60R and 75 from here.
    const int mask = SinMask();
    if (SinOn()) {
        SinRecord& record = sinFeed_.Next();
        record.kind = SinRecord::Kind::kDaySummary;
        // The writer is told through the record's two flags whether the mask asks for 60A and 60D.
        record.first = (mask & SintegraWriter::k60A) != 0;
        record.second = (mask & SintegraWriter::k60D) != 0;
        sinFeed_.Done();
    }
}

void ReportOutputMux::OnSinDayItems() {
    if (!SinOn()) return;
    SinRecord& record = sinFeed_.Next();
    record.kind = SinRecord::Kind::kDayItems;
    // Carries whether the mask asks for 60I.
    record.first = (SinMask() & SintegraWriter::k60I) != 0;
    sinFeed_.Done();
}

// ---- PAF-ECF ----

void ReportOutputMux::OnPafEcfIdentification(const EcfIdentification& values) {
    if (!PafOn()) return;
    pafFeed_.Sync();
    paf_.SetIdentification(values);
}

void ReportOutputMux::OnPafReductionSeen(const RecordKey& key, const std::string& crzText,
                                         const std::string&) {
    // Unlike COTEPE, no non-fiscal or payment totals are copied and documents is left unset; the
    // PAF-ECF branch of ApplyDocumentRecord never reads them.
    if (!PafOn() || !InRange(key)) return;
    const FiscalMemoryReduction* z = FiscalMemoryReductionOf(NumberOfDigits(crzText));
    if (z == nullptr) return;
    DocumentRecord& record = pafFeed_.Next();
    record.kind = DocumentRecord::Kind::kReductionSeen;
    StampIdentity(pafFeed_, record, z->id);
    record.reduction = z->values;
    record.totals = z->totals;
    pafFeed_.Done();
}

void ReportOutputMux::OnPafReduction(const RecordKey& key, const EcfIdentity& id,
                                     const ReductionValues& values) {
    // PAF-ECF records depend only on PafOn and the range, not on COTEPE's mode.
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kReduction, id, &DocumentRecord::reduction, values);
}

void ReportOutputMux::OnPafReductionTotal(const RecordKey& key, const EcfIdentity& id,
                                          const ReductionTotalValues& values) {
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kReductionTotal, id, &DocumentRecord::total, values);
}

void ReportOutputMux::OnPafCouponStart(const RecordKey& key, const EcfIdentity& id,
                                       const CouponValues& values) {
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kCoupon, id, &DocumentRecord::coupon, values);
}

void ReportOutputMux::FlushPafCoupon() {
    // Flushes are posted without a range check; the handlers that fill them are the ones that
    // filter.
    if (PafOn()) Post(pafFeed_, DocumentRecord::Kind::kFlushCoupon);
}

void ReportOutputMux::OnPafCouponItem(const RecordKey& key, const EcfIdentity& id,
                                      const CouponItemValues& values) {
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kItem, id, &DocumentRecord::item, values);
}

void ReportOutputMux::FlushPafCouponItems() {
    if (PafOn()) Post(pafFeed_, DocumentRecord::Kind::kFlushItems);
}

void ReportOutputMux::OnPafOtherDocument(const RecordKey& key, const EcfIdentity& id,
                                         const OtherDocumentValues& values) {
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kOtherDocument, id, &DocumentRecord::other, values);
}

void ReportOutputMux::OnPafPayment(const RecordKey& key, const EcfIdentity& id,
                                   const PaymentValues& values) {
    if (PafOn() && InRange(key))
        Post(pafFeed_, DocumentRecord::Kind::kPayment, id, &DocumentRecord::payment, values);
}

void ReportOutputMux::FlushPafPayments() {
    if (PafOn()) Post(pafFeed_, DocumentRecord::Kind::kFlushPayments);
}

}  // namespace taxfiles
