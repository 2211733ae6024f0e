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
    Discard();
    outputPath_ = outputPath;
    const bool started = spools_.Start(outputPath, workFolder);
    open_ = true;
    return started;
}

EcfIdentity PafWriter::Resolve(const EcfIdentity& given) const {
    return given.serial.empty() ? identity_ : given;
}

void PafWriter::Spool(const char* type, const std::string& body) {
    if (open_) spools_.Append(type, body + "\r\n");
}

void PafWriter::AddReduction(const EcfIdentity& id, const ReductionValues& values, bool onlyIfNew) {
    if (onlyIfNew && reductions_.count(values.crz) != 0) return;
    reductions_[values.crz] = {id, values};
}

void PafWriter::AddReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values) {
    Spool("R03", ReductionTotalRecord("R03", Resolve(id), values));
}

void PafWriter::AddOtherDocument(const EcfIdentity& id, const OtherDocumentValues& values) {
    Spool("R06", OtherDocumentRecord("R06", Resolve(id), values, false));
}

void PafWriter::SetPendingCoupon(const EcfIdentity& id, const CouponValues& values) {
    pendingCoupon_ = Held<CouponValues>{id, values};
}

void PafWriter::FlushCoupon() {
    if (!pendingCoupon_) return;
    Spool("R04",
          CouponRecord("R04", Resolve(pendingCoupon_->id), pendingCoupon_->values, 6, false));
    pendingCoupon_.reset();
}

void PafWriter::AddPendingItem(const EcfIdentity& id, const CouponItemValues& values) {
    pendingItems_.push_back({id, values});
}

void PafWriter::FlushItems() {
    for (const auto& item : pendingItems_) {
        Spool("R05", CouponItemRecord("R05", Resolve(item.id), item.values, true));
    }
    pendingItems_.clear();
}

void PafWriter::AddPendingPayment(const EcfIdentity& id, const PaymentValues& values) {
    pendingPayments_.push_back({id, values});
}

void PafWriter::FlushPayments() {
    for (const auto& payment : pendingPayments_) {
        Spool("R07", PaymentRecord("R07", Resolve(payment.id), payment.values));
    }
    pendingPayments_.clear();
}

std::string PafWriter::IdentificationRecord(const std::string& firstText,
                                            const std::string& lastText) const {
    const EcfIdentification e = identification_.value_or(EcfIdentification{});
    const EcfIdentity id = Resolve(e.identity);
    std::string firstDate, lastDate;
    if (rangeKind_ == 0) {
        firstDate = rangeFirst_;
        lastDate = rangeLast_;
    } else if (IsDateText(firstText) && IsDateText(lastText)) {
        firstDate = firstText;
        lastDate = lastText;
    }
    FixedWidthRecord r("R01");
    r.Text(id.serial, 20).Flag(id.mfLetter).Text(e.ecfType, 7).Text(e.brand, 20);
    r.Text(id.model, 20).Text(e.softwareVersion, 10).Date(e.softwareDate).Time(e.softwareTime);
    r.Digits(e.ecfNumber, 3).Digits(e.cnpj, 14).Text(e.ie, 14);
    r.Digits(house_[0], 14).Text(house_[1], 14).Text(house_[2], 14).Text(house_[3], 40);
    r.Text(house_[4], 40).Text(house_[5], 10).Text(house_[6], 32);
    r.Date(firstDate).Date(lastDate).Text(house_[7], 4);
    return r.Body();
}

bool PafWriter::WriteLine(const std::string& body) { return output_.Write(body + "\r\n"); }

bool PafWriter::Close(const std::string& firstText, const std::string& lastText) {
    if (!open_) return false;
    FlushCoupon();
    FlushItems();
    FlushPayments();
    bool ok = !spools_.Failed() && output_.Open(outputPath_);
    ok = ok && WriteLine(IdentificationRecord(firstText, lastText));
    for (const auto& [crz, held] : reductions_) {
        std::string line = ReductionRecord("R02", Resolve(held.id), held.values);
        ResolveCurrentUser(line, userNumber_);
        ok = ok && WriteLine(line);
    }
    for (const char* type : {"R03", "R04", "R05", "R06", "R07"}) {
        ok = ok && spools_.Drain(type, [&](std::string& line) {
            ResolveCurrentUser(line, userNumber_);
            return output_.Write(line);
        });
    }
    ok = ok && output_.Commit();
    Discard();
    return ok;
}

void PafWriter::Discard() {
    output_.Discard();
    spools_.RemoveAll();
    open_ = false;
}

}  // namespace taxfiles
