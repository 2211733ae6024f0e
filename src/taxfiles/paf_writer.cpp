/*
 * Builds the PAF-ECF file. Reductions are kept in a map by CRZ, and totals go through
 * ReductionTotalsInOrder. Coupons, items and payments are held until their flush, and other
 * documents are spooled as soon as they come. Records reach a spool only between Open and Close.
 * Close flushes what is still held, then writes R01 and the R02 lines in ascending CRZ. It drains
 * the spools of R03 to R07 in that order into an AtomicOutputFile and commits it. Discard then
 * clears the run.
 */
#include "taxfiles/paf_writer.h"

#include "taxfiles/document_records.h"
#include "taxfiles/fixed_width_record.h"

namespace taxfiles {

void PafWriter::SetRange(int kind, const std::string& first, const std::string& last) {
    rangeKind_ = kind;
    rangeFirst_ = first;
    rangeLast_ = last;
}

bool PafWriter::Open(const std::string& outputPath, const std::string& workFolder) {
    // Clears any earlier run before starting. open_ is set whatever Start returns, and that result
    // is only returned to the caller.
    Discard();
    outputPath_ = outputPath;
    const bool started = spools_.Start(outputPath, workFolder);
    open_ = true;
    return started;
}

const EcfIdentity& PafWriter::Resolve(const EcfIdentity& given) const {
    // An empty serial means the record came without an identity, so the one given to SetIdentity
    // is used.
    return given.serial.empty() ? identity_ : given;
}

void PafWriter::Spool(const char* type) {
    // EndLine puts the CR LF on record_, so Body is the whole spooled line. While the writer is
    // closed, the record is built and then dropped.
    if (open_) spools_.Append(type, record_.EndLine().Body());
}

void PafWriter::AddReduction(const EcfIdentity& id, const ReductionValues& values) {
    // operator[] replaces an earlier reduction with the same CRZ. The map's order later gives R02
    // in ascending CRZ.
    reductions_[values.crz] = {id, values};
}

void PafWriter::AddReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values) {
    reductionTotals_.Add(id, values, [this](const EcfIdentity& i, const ReductionTotalValues& v) {
        WriteReductionTotal(i, v);
    });
}

void PafWriter::WriteReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values) {
    ReductionTotalRecord(record_, "R03", Resolve(id), values);
    Spool("R03");
}

void PafWriter::AddOtherDocument(const EcfIdentity& id, const OtherDocumentValues& values) {
    OtherDocumentRecord(record_, "R06", Resolve(id), values, false);
    Spool("R06");
}

void PafWriter::SetPendingCoupon(const EcfIdentity& id, const CouponValues& values) {
    // Only the last coupon set is held, so a coupon not flushed before the next one is lost.
    pendingCoupon_.Replace(id, values);
}

void PafWriter::FlushCoupon() {
    for (const auto& coupon : pendingCoupon_) {
        CouponRecord(record_, "R04", Resolve(coupon.id), coupon.values, 6, false);
        Spool("R04");
    }
    pendingCoupon_.Clear();
}

void PafWriter::AddPendingItem(const EcfIdentity& id, const CouponItemValues& values) {
    pendingItems_.Add(id, values);
}

void PafWriter::FlushItems() {
    for (const auto& item : pendingItems_) {
        CouponItemRecord(record_, "R05", Resolve(item.id), item.values, true);
        Spool("R05");
    }
    pendingItems_.Clear();
}

void PafWriter::AddPendingPayment(const EcfIdentity& id, const PaymentValues& values) {
    pendingPayments_.Add(id, values);
}

void PafWriter::FlushPayments() {
    for (const auto& payment : pendingPayments_) {
        PaymentRecord(record_, "R07", Resolve(payment.id), payment.values);
        Spool("R07");
    }
    pendingPayments_.Clear();
}

std::string PafWriter::IdentificationRecord(const std::string& firstText,
                                            const std::string& lastText) const {
    const EcfIdentification e = identification_.value_or(EcfIdentification{});
    const EcfIdentity id = Resolve(e.identity);
    std::string firstDate = firstDate_, lastDate = lastDate_;
    // Dates noted through NotePeriodDate win. Otherwise both texts must have the form of a date.
    // Otherwise a range of kind 0 gives its bounds. If none of these applies, the fields become
    // zeros through Date.
    if (firstDate.empty() && IsDateText(firstText) && IsDateText(lastText)) {
        firstDate = firstText;
        lastDate = lastText;
    } else if (firstDate.empty() && rangeKind_ == 0) {
        firstDate = rangeFirst_;
        lastDate = rangeLast_;
    }
    FixedWidthRecord r("R01");
    r.Text(id.serial, 20).Flag(id.mfLetter).Text(e.ecfType, 7).Text(e.brand, 20);
    r.Text(id.model, 20).Text(e.softwareVersion, 10);
    // A run that was given no installation date leaves the field blank: zeros are no date.
    if (e.softwareDate.empty())
        r.Blanks(8);
    else
        r.Date(e.softwareDate);
    r.Time(e.softwareTime).Digits(e.ecfNumber, 3).Digits(e.cnpj, 14).Text(e.ie, 14);
    r.Digits(house_[0], 14).Text(house_[1], 14).Text(house_[2], 14).Text(house_[3], 40);
    r.Text(house_[4], 40).Text(house_[5], 10).Text(house_[6], 32);
    r.Date(firstDate).Date(lastDate).Text(house_[7], 4);
    return r.Body();
}

void PafWriter::NotePeriodDate(const std::string& date) {
    if (!IsDateText(date)) return;
    // Eight-digit YYYYMMDD texts compare as strings in the same order as the dates they name.
    if (firstDate_.empty() || date < firstDate_) firstDate_ = date;
    if (lastDate_.empty() || date > lastDate_) lastDate_ = date;
}

bool PafWriter::WriteLine(std::string_view body) {
    return output_.Write(body) && output_.Write("\r\n");
}

bool PafWriter::Close(const std::string& firstText, const std::string& lastText) {
    if (!open_) return false;
    // The held coupon, items and payments and the totals still in order are spooled first, so the
    // drains below include them.
    FlushCoupon();
    FlushItems();
    FlushPayments();
    reductionTotals_.Flush(
        [this](const EcfIdentity& i, const ReductionTotalValues& v) { WriteReductionTotal(i, v); });
    // The && chain stops writing at the first failure, but Discard still runs, so an uncommitted
    // file is given up.
    bool ok = !spools_.Failed() && output_.Open(outputPath_);
    ok = ok && WriteLine(IdentificationRecord(firstText, lastText));
    for (const auto& [crz, held] : reductions_) {
        ReductionRecord(record_, "R02", Resolve(held.id), held.values);
        std::string line = record_.Body();
        // userNumber_ is read only here and in the drains, so the number set last applies to every
        // record, including those built before it was set.
        ResolveCurrentUser(line, userNumber_);
        ok = ok && WriteLine(line);
    }
    for (const char* type : {"R03", "R04", "R05", "R06", "R07"}) {
        ok = ok && spools_.DrainChunks(type, WithCurrentUser(output_, userNumber_));
    }
    ok = ok && output_.Commit();
    Discard();
    return ok;
}

void PafWriter::Discard() {
    // Flushing through an empty callback drops the totals still held without writing them.
    reductionTotals_.Flush([](const EcfIdentity&, const ReductionTotalValues&) {});
    output_.Discard();
    spools_.RemoveAll();
    firstDate_.clear();
    lastDate_.clear();
    reductions_.clear();
    open_ = false;
}

}  // namespace taxfiles
