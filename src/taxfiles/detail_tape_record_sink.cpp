#include "taxfiles/detail_tape_record_sink.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "taxfiles/coupon_lines.h"
#include "taxfiles/subtotal_sharing.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

std::string TimeText(uint32_t secondsOfDay) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u%02u%02u", secondsOfDay / 3600 % 100,
                  secondsOfDay / 60 % 60, secondsOfDay % 60);
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

int64_t DigitsOf(const std::string& text) {
    int64_t value = 0;
    int digits = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (++digits > 18) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The denomination of E16 and R06 of a document type; empty for the documents that have none.
const char* DenominationOf(uint16_t type) {
    switch (type) {
        case detailtape::kReadingX:
        case detailtape::kDayStart:  // the day opened by its reading
            return "LX";
        case detailtape::kReductionZ:
            return "RZ";
        case detailtape::kManagementReport:
            return "RG";
        case detailtape::kCardVoucher:
            return "CC";
        case detailtape::kNonFiscalVoucher:
            return "CN";
        case detailtape::kNonFiscalCancellation:
            return "NC";
        case detailtape::kFiscalMemoryReading:
            return "MF";
        default:
            return "";
    }
}

}  // namespace

RecordKey DetailTapeRecordSink::Key() const { return {pending_->head.day, pending_->head.key}; }

bool DetailTapeRecordSink::Room(size_t size) {
    if (size < kMaxEntries) return true;
    OnFailure("document COO " + std::to_string(pending_->head.coo) + " holds more than " +
              std::to_string(kMaxEntries) + " entries");
    return false;
}

void DetailTapeRecordSink::OnImage(const detailtape::ImageIdentity& identity) {
    // The header names the printer by its serial: every output takes it, its other parts come
    // from the fiscal memory of the run or the identity setters.
    EcfIdentity printer;
    printer.serial = Trimmed(identity.serial);
    mux_.OnImageIdentity(printer);
    if (!options_.identification) return;
    EcfIdentification values = options_.printer;
    // The printer's version goes with its installation date; the tape's stands alone.
    if (values.softwareVersion.empty()) values.softwareVersion = Trimmed(identity.firmwareVersion);
    values.sourceKind = "MFD";
    mux_.OnCtpEcfIdentification(values);
    mux_.OnPafEcfIdentification(values);
}

void DetailTapeRecordSink::Pending::Restart() {
    Pending fresh;
    items.clear();
    nonFiscal.clear();
    payments.clear();
    fresh.items.swap(items);
    fresh.nonFiscal.swap(nonFiscal);
    fresh.payments.swap(payments);
    *this = std::move(fresh);
}

int64_t DetailTapeRecordSink::NonFiscalEntry::Net() const {
    return SaturatingAdd(SaturatingAdd(item.amount, increase), -std::max(discount, -INT64_MAX));
}

bool DetailTapeRecordSink::HoldingAReceipt() const {
    return holding_ && held_->head.type == detailtape::kNonFiscalVoucher;
}

DetailTapeRecordSink::NonFiscalEntry* DetailTapeRecordSink::ReceiptItem(uint16_t number) {
    const bool receipt = pending_->head.type == detailtape::kNonFiscalVoucher ||
                         pending_->head.type == detailtape::kNonFiscalCancellation;
    if (!receipt || number == 0 || number > pending_->nonFiscal.size()) return nullptr;
    return &pending_->nonFiscal[number - 1u];
}

void DetailTapeRecordSink::OnDocumentStart(const detailtape::DocumentHead& head) {
    ++started_;
    // A coupon or receipt held back is settled by the document after it: only a cancellation
    // can still change it, and a receipt also a voucher that moves one of its payments (which
    // that voucher's end tells).
    if (head.type != detailtape::kCouponCancellation &&
        head.type != detailtape::kNonFiscalCancellation &&
        !(head.type == detailtape::kNonFiscalVoucher && HoldingAReceipt()))
        FlushHeldCoupon();
    pending_->Restart();
    pending_->head = head;
    // The mirror holds the documents of the run's range, as every other output does.
    mirrorThis_ = options_.mirror != nullptr && mux_.InRange(Key());
    if (mirrorThis_ && !failed_) options_.mirror->OnDocumentStart(head);
}

void DetailTapeRecordSink::OnPrintedLine(const detailtape::DocumentHead& head,
                                         std::string_view line) {
    if (mirrorThis_ && !failed_) options_.mirror->OnPrintedLine(head, line);
}

void DetailTapeRecordSink::OnItem(const detailtape::DocumentHead&,
                                  const detailtape::SoldItem& item) {
    if (failed_ || !Room(pending_->items.size())) return;
    pending_->items.push_back({item});
}

void DetailTapeRecordSink::OnItemCancellation(const detailtape::DocumentHead&,
                                              const detailtape::ItemCancellation& c) {
    if (c.amount < 0) return;  // no cancellation takes off less than nothing
    if (NonFiscalEntry* entry = ReceiptItem(c.number)) {
        entry->cancelled = true;
        return;
    }
    for (Item& item : pending_->items) {
        if (item.sold.number != c.number || item.cancelledWhole) continue;
        // A cancellation that reaches what was left of the item cancels it whole; one short of
        // that takes off part of it.
        const int64_t cancelled = SaturatingAdd(item.cancelled, c.amount);
        if (cancelled >= item.sold.total) {
            item.cancelledWhole = true;
        } else {
            item.cancelled = cancelled;
        }
    }
}

void DetailTapeRecordSink::OnItemAdjustment(const detailtape::DocumentHead&,
                                            const detailtape::ItemAdjustment& a) {
    if (NonFiscalEntry* entry = ReceiptItem(a.number)) {
        (a.kind == 'A'   ? entry->increase
         : a.kind == 'C' ? entry->cancelledIncrease
                         : entry->discount) += a.amount;
        return;
    }
    for (Item& item : pending_->items) {
        if (item.sold.number != a.number) continue;
        (a.kind == 'A'   ? item.increase
         : a.kind == 'C' ? item.cancelledIncrease
                         : item.discount) += a.amount;
    }
}

void DetailTapeRecordSink::OnSubtotalAdjustment(const detailtape::DocumentHead&,
                                                const detailtape::SubtotalAdjustment& a) {
    if (a.kind == 'C') {
        pending_->cancelledSubtotalIncrease += a.amount;
        return;
    }
    (a.kind == 'A' ? pending_->subtotalIncrease : pending_->subtotalDiscount) += a.amount;
    (a.kind == 'A' ? pending_->subtotalIncreasePercentage : pending_->subtotalDiscountPercentage) =
        a.percentage;
    if (pending_->adjustmentOrder == 0) pending_->adjustmentOrder = a.kind == 'A' ? 'A' : 'D';
}

void DetailTapeRecordSink::OnPayment(const detailtape::DocumentHead&,
                                     const detailtape::Payment& p) {
    if (failed_ || !Room(pending_->payments.size())) return;
    pending_->payments.push_back(p);
}

void DetailTapeRecordSink::OnPaymentMove(const detailtape::DocumentHead&,
                                         const detailtape::PaymentMove& m) {
    pending_->movesAPayment = true;
    // A tape that keeps no payment of the receipt keeps none of the move either.
    if (failed_ || !HoldingAReceipt() || held_->head.coo != m.coo || held_->payments.empty())
        return;
    // The amount leaves the first payment of the method that covers it, and reaches the other
    // method as a payment of its own, as the journal keeps the move.
    for (detailtape::Payment& p : held_->payments) {
        const char mark = PaymentReversalMark(p.amount, p.reversedAmount, m.amount);
        if (Trimmed(p.name) != Trimmed(m.from) || mark == 0) continue;
        p.reversed = mark;
        p.reversedAmount = SaturatingAdd(p.reversedAmount, m.amount);
        break;
    }
    if (!Room(held_->payments.size())) return;
    held_->payments.push_back({m.to, m.amount, 'N', 0});
}

void DetailTapeRecordSink::OnTotal(const detailtape::DocumentHead&,
                                   const detailtape::DocumentTotal& t) {
    pending_->total = t;
    pending_->hasTotal = true;
}

void DetailTapeRecordSink::OnCancellation(const detailtape::DocumentHead& head,
                                          const detailtape::Cancellation& c) {
    if (head.type == detailtape::kCouponCancellation ||
        head.type == detailtape::kNonFiscalCancellation)
        pending_->cancelsAnother = true;
    if (head.type == detailtape::kCouponCancellation && holding_ &&
        held_->head.type == detailtape::kFiscalCoupon && held_->head.coo == c.coo) {
        held_->cancelled = true;
        return;
    }
    // A receipt cancelled by the document after it: the receipt is cancelled, its items as they
    // were; the cancellation carries the receipt's GNF.
    if (head.type == detailtape::kNonFiscalCancellation && holding_ &&
        held_->head.type == detailtape::kNonFiscalVoucher && held_->head.coo == c.coo) {
        held_->cancelledAfter = true;
        cancelledReceiptGnf_ = held_->head.counter;
        return;
    }
    pending_->cancelled = true;
}

void DetailTapeRecordSink::OnNonFiscalItem(const detailtape::DocumentHead&,
                                           const detailtape::NonFiscalItem& n) {
    if (failed_ || !Room(pending_->nonFiscal.size())) return;
    pending_->nonFiscal.push_back({n});
}

void DetailTapeRecordSink::OnConsumer(const detailtape::DocumentHead&,
                                      const detailtape::Consumer& c) {
    pending_->consumer = c;
}

void DetailTapeRecordSink::OnReductionFigures(const detailtape::DocumentHead&,
                                              const detailtape::ReductionFigures& f) {
    pending_->figures = f;
    pending_->hasFigures = true;
}

void DetailTapeRecordSink::OnDocumentEnd(const detailtape::DocumentHead& head,
                                         const detailtape::DocumentEnd& end) {
    if (failed_) return;
    if (mirrorThis_) options_.mirror->OnDocumentEnd(head, end);
    // The voucher of a moved payment leaves the receipt it moved held.
    if (!pending_->movesAPayment) FlushHeldCoupon();
    const std::string date = dateOf_(head.day);
    mux_.OnCtpPeriodBounds(RecordKey{head.day, head.key}, date, head.crz);
    if (head.type == detailtape::kDayStart || dayFirstCoo_ == 0) dayFirstCoo_ = head.coo;
    // The day's opening keeps the grand total the day starts from (generations 1 and 2 keep it
    // nowhere else).
    if (head.type == detailtape::kDayStart && pending_->hasFigures)
        openingGrandTotal_ = pending_->figures.grandTotal;
    switch (head.type) {
        case detailtape::kFiscalCoupon:
            // A closed coupon may still be cancelled by the next document, which names it: its
            // records wait for that document, so that they say whether it stands.
            if (!pending_->cancelled) {
                std::swap(held_, pending_);
                holding_ = true;
                break;
            }
            Coupon();
            break;
        case detailtape::kNonFiscalVoucher:
            // A receipt is a document of the day's relation ("CN") once it ends, as the journal
            // lists it, and so is the voucher of a payment moved, which is no receipt of its
            // own. A receipt's own lines wait for the next documents, which may cancel it or move
            // a payment of it.
            OtherDocument(end);
            if (pending_->movesAPayment) break;
            if (!pending_->cancelled) {
                std::swap(held_, pending_);
                holding_ = true;
                break;
            }
            NonFiscalVoucher();
            break;
        case detailtape::kNonFiscalCancellation:
            // One that names no earlier document is the receipt itself, cancelled while it was
            // open (its items and GNF are the receipt's): the receipt and its "NC" line.
            if (!pending_->cancelsAnother) {
                pending_->cancelled = true;
                NonFiscalVoucher();
                OtherDocument(end);
                break;
            }
            OtherDocument(end);
            break;
        case detailtape::kReductionZ:
            OtherDocument(end);
            Reduction();
            break;
        default:
            OtherDocument(end);
            break;
    }
    pending_->Restart();
}

void DetailTapeRecordSink::OnImageEnd() {
    if (!failed_) FlushHeldCoupon();
}

void DetailTapeRecordSink::FlushHeldCoupon() {
    if (!holding_) return;
    holding_ = false;
    std::swap(pending_, held_);
    if (pending_->head.type == detailtape::kNonFiscalVoucher) {
        NonFiscalVoucher();
    } else {
        Coupon();
    }
    std::swap(pending_, held_);
}

void DetailTapeRecordSink::Coupon() {
    const detailtape::DocumentHead& head = pending_->head;
    const RecordKey key = Key();
    const std::string date = dateOf_(head.day);
    // The coupon is made once, into the block every output's worker reads.
    ReportOutputMux::CouponBlock& block = mux_.NextCouponBlock();
    CouponValues& coupon = block.coupon;
    coupon = CouponValues{};
    coupon.counter = head.counter;
    coupon.coo = head.coo;
    coupon.date = date;
    coupon.discount = pending_->subtotalDiscount;
    coupon.increase = pending_->subtotalIncrease;
    coupon.cancelled = pending_->cancelled ? 'S' : 'N';
    coupon.cancelledIncrease = pending_->cancelledSubtotalIncrease;
    coupon.adjustmentOrder = pending_->adjustmentOrder;
    coupon.consumerName = pending_->consumer.name;
    coupon.consumerTaxId = DigitsOf(pending_->consumer.id);

    // SINTEGRA's items are made from the block on its worker (ReportOutputMux::OnCoupon).
    block.dayNumber = head.day;
    block.crz = head.crz;
    const auto* reduction = mux_.FiscalMemoryReductionOf(head.crz);
    block.issDiscount = reduction != nullptr && reduction->values.issDiscount == 'S';
    for (const Item& item : pending_->items) {
        const detailtape::SoldItem& sold = item.sold;
        CouponItemValues& values = block.items.emplace_back();
        values.coo = head.coo;
        values.ccf = head.counter;
        values.itemNumber = sold.number;
        values.code = sold.code;
        values.description = sold.description;
        values.quantity = sold.quantity;
        values.unit = sold.unit;
        values.unitPrice = sold.unitPrice;
        values.discount = item.discount;
        values.increase = item.increase;
        values.total = sold.total - item.discount + item.increase;
        values.totalizer = sold.taxCode;
        values.status = item.cancelledWhole ? 'S' : item.cancelled != 0 ? 'P' : 'N';
        // Cancelled whole, the item is its mark as the journal keeps it (CancelledSaleOf): what
        // stood of it, and what parts cancelled before took off.
        if (item.cancelledWhole) values.total = SaturatingAdd(values.total, -item.cancelled);
        values.cancelledValue = item.cancelled;
        values.cancelledIncrease = item.cancelledIncrease;
        values.quantityDecimals = 3;
        values.priceDecimals = 2;
    }
    // The subtotal is what the items that stand come to.
    int64_t itemsNet = 0;
    for (const CouponItemValues& values : block.items) itemsNet += SubtotalShareOf(values);
    coupon.subtotal = itemsNet;
    coupon.netTotal = pending_->hasTotal
                          ? pending_->total.total
                          : itemsNet - pending_->subtotalDiscount + pending_->subtotalIncrease;
    for (const auto& p : pending_->payments)
        block.payments.push_back(PaymentOf(p, head.counter, 0));
    mux_.OnCoupon(key, identity_, block);
}

void DetailTapeRecordSink::NonFiscalVoucher() {
    const detailtape::DocumentHead& head = pending_->head;
    const RecordKey key = Key();
    int64_t sum = 0;
    for (const NonFiscalEntry& entry : pending_->nonFiscal)
        if (!entry.cancelled) sum = SaturatingAdd(sum, entry.Net());
    CouponValues voucher;
    voucher.counter = head.counter;
    voucher.coo = head.coo;
    voucher.date = dateOf_(head.day);
    voucher.subtotal = sum;
    // The receipt's subtotal adjustments and total, where its memory keeps them: an adjustment
    // given as a percentage is that percentage, as a receipt's record keeps it (a coupon's is the
    // amount the printer applied, which its items share).
    voucher.discount = pending_->subtotalDiscount;
    voucher.increase = pending_->subtotalIncrease;
    if (pending_->subtotalDiscountPercentage != 0) {
        voucher.discount = pending_->subtotalDiscountPercentage;
        voucher.discountKind = 'P';
    }
    if (pending_->subtotalIncreasePercentage != 0) {
        voucher.increase = pending_->subtotalIncreasePercentage;
        voucher.increaseKind = 'P';
    }
    voucher.cancelledIncrease = pending_->cancelledSubtotalIncrease;
    voucher.adjustmentOrder = pending_->adjustmentOrder;
    voucher.netTotal = pending_->hasTotal
                           ? pending_->total.total
                           : SaturatingAdd(SaturatingAdd(sum, pending_->subtotalIncrease),
                                           -std::max(pending_->subtotalDiscount, -INT64_MAX));
    voucher.cancelled = pending_->cancelled || pending_->cancelledAfter ? 'S' : 'N';
    mux_.OnCtpNonFiscalVoucherStart(key, identity_, voucher);
    mux_.FlushCtpNonFiscalVoucher();
    int number = 0;
    for (const NonFiscalEntry& entry : pending_->nonFiscal) {
        // A cancelled receipt's items stand as they were sold, as the journal keeps them; an item
        // cancelled is marked.
        NonFiscalItemValues values;
        values.coo = head.coo;
        values.gnf = head.counter;
        values.itemNumber = ++number;
        values.description = entry.item.name;
        values.value = entry.item.amount;
        values.discount = entry.discount;
        values.increase = entry.increase;
        values.total = entry.Net();
        values.status = entry.cancelled ? 'S' : 'N';
        values.cancelledIncrease = entry.cancelledIncrease;
        mux_.OnCtpNonFiscalItem(key, identity_, values);
    }
    mux_.FlushCtpNonFiscalItems();
    VoucherPayments(head.counter);
}

PaymentValues DetailTapeRecordSink::PaymentOf(const detailtape::Payment& p, int64_t ccf,
                                              int64_t gnf) const {
    PaymentValues values;
    values.coo = pending_->head.coo;
    values.ccf = ccf;
    values.gnf = gnf;
    values.name = p.name;
    values.amount = p.amount;
    values.reversed = p.reversed == 'S' || p.reversed == 'P' ? p.reversed : 'N';
    values.reversedAmount = p.reversedAmount;
    return values;
}

void DetailTapeRecordSink::VoucherPayments(int64_t gnf) {
    // PAF-ECF has no record of a voucher's payments (R07 belongs to a coupon).
    const RecordKey key = Key();
    for (const auto& p : pending_->payments) {
        mux_.OnCtpPayment(key, identity_, PaymentOf(p, 0, gnf));
        mux_.FlushCtpPayments();
    }
}

void DetailTapeRecordSink::OtherDocument(const detailtape::DocumentEnd& end) {
    const detailtape::DocumentHead& head = pending_->head;
    const char* denomination = DenominationOf(head.type);
    if (*denomination == '\0') return;
    OtherDocumentValues values;
    values.coo = head.coo;
    if (head.type == detailtape::kNonFiscalCancellation ||
        head.type == detailtape::kNonFiscalVoucher)
        values.gnf = head.counter;
    if (head.type == detailtape::kNonFiscalCancellation && values.gnf == 0)
        values.gnf = cancelledReceiptGnf_;
    if (head.type == detailtape::kManagementReport) values.grg = head.counter;
    if (head.type == detailtape::kCardVoucher) values.cdc = head.counter;
    // Only a reduction's own line names a reduction: every other document's CRZ is 0, as the
    // journal keeps it.
    values.crz = head.type == detailtape::kReductionZ ? ReductionCrz() : 0;
    values.denomination = denomination;
    values.date = dateOf_(end.day);
    values.time = TimeText(end.seconds);
    mux_.OnCtpOtherDocument(Key(), identity_, values);
    mux_.OnPafOtherDocument(Key(), identity_, values);
}

void DetailTapeRecordSink::Reduction() {
    const detailtape::DocumentHead& head = pending_->head;
    const auto* known = mux_.FiscalMemoryReductionAtCoo(head.coo);
    const int64_t crz = ReductionCrz();
    char crzText[16];
    std::snprintf(crzText, sizeof crzText, "%06lld", static_cast<long long>(crz));
    const std::string movement = dateOf_(head.day);
    mux_.OnCtpReductionSeen(Key(), crzText, movement);
    mux_.OnPafReductionSeen(Key(), crzText, movement);
    const std::optional<int64_t> grandTotal = GrandTotalAtReduction(known);
    // The next day starts from this reduction's grand total.
    openingGrandTotal_ = grandTotal;
    if (options_.sintegraReductions && pending_->hasFigures) {
        // The tape keeps no CRO: the fiscal memory of the run gives it; without one, zeros.
        SintegraReduction z{head.day,
                            dayFirstCoo_,
                            head.coo,
                            crz,
                            0,
                            pending_->figures.grossSale,
                            grandTotal.value_or(0)};
        if (known != nullptr) z.cro = known->values.cro;
        mux_.OnSinReductionZ(Key(), z);
    }
    mux_.OnSinDaySummary();
    mux_.OnSinDayItems();
    dayFirstCoo_ = 0;
}

int64_t DetailTapeRecordSink::ReductionCrz() const {
    // The fiscal memory's reduction closed by this document is found by its COO.
    if (const auto* known = mux_.FiscalMemoryReductionAtCoo(pending_->head.coo))
        return known->values.crz;
    return pending_->hasFigures ? pending_->figures.crz : pending_->head.crz;
}

std::optional<int64_t> DetailTapeRecordSink::GrandTotalAtReduction(
    const ReportOutputMux::FiscalMemoryReduction* known) const {
    if (!pending_->hasFigures) return std::nullopt;
    const detailtape::ReductionFigures& figures = pending_->figures;
    // Generations 3 and 4 keep it in the reduction itself.
    if (figures.grandTotal != 0) return figures.grandTotal;
    if (known != nullptr) return known->grandTotal;
    // The journal of generations 1 and 2 keeps the grand total only where a day opens: the
    // reduction's is that plus the day's gross sale, which is what the day added to it.
    int64_t sum = 0;
    if (openingGrandTotal_ && !__builtin_add_overflow(*openingGrandTotal_, figures.grossSale, &sum))
        return sum;
    const auto& printer = options_.printerLastReduction;
    if (printer.coo != 0 && printer.coo == pending_->head.coo) return printer.grandTotal;
    return std::nullopt;
}

void DetailTapeRecordSink::OnFailure(std::string_view why) {
    if (failed_) return;
    failed_ = true;
    failure_ = why;
    holding_ = false;
    mux_.MarkRunFailed();
    if (options_.mirror != nullptr) options_.mirror->OnFailure(why);
}

}  // namespace taxfiles
