/*
 * Collects the records of one COTEPE file during a run and assembles the file at Close. Each Add
 * call builds its line in the shared record_ and spools it under its type name. Coupon, item,
 * voucher, voucher-item and payment parts wait in HeldRecords until their Flush spools them, while
 * reductions and counters stay in memory. Close flushes whatever is still held, writes E01 and
 * E02, then types 3 to 21 in order from memory, spool or a blank filler, and commits. Open must
 * come before the Adds, since Spool drops records while the writer is not open.
 */
#include "taxfiles/cotepe_writer.h"

#include "core/version.h"
#include "taxfiles/cotepe_layout.h"
#include "taxfiles/document_records.h"
#include "taxfiles/fixed_width_record.h"

namespace taxfiles {

namespace {

// The layout version the field tables follow (the 6-digit-counter tables of Ato COTEPE 08/07).
constexpr const char* kLayoutVersion = "AC1704 01.00.00";

// A field changes only when a non-empty value arrives, so a partial update never blanks what an
// earlier one set.
void Replace(std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
}

}  // namespace

void CotepeWriter::SetRange(int kind, const std::string& first, const std::string& last) {
    rangeKind_ = kind;
    rangeFirst_ = first;
    rangeLast_ = last;
}

bool CotepeWriter::Open(const std::string& outputPath, const std::string& workFolder) {
    // Clears any earlier run's spools and uncommitted output, so reopening starts from nothing.
    Discard();
    outputPath_ = outputPath;
    const bool started = spools_.Start(outputPath, workFolder);
    open_ = true;
    return started;
}

// A record given with an empty serial takes the file's identity whole; otherwise the given
// identity stands as it is, model and letter included.
const EcfIdentity& CotepeWriter::Resolve(const EcfIdentity& given) const {
    return given.serial.empty() ? identity_ : given;
}

void CotepeWriter::Spool(int type) {
    // While the writer is not open, the record just built is dropped rather than spooled.
    if (open_) spools_.Append(CotepeTypeName(type), record_.EndLine().Body());
}

void CotepeWriter::SetIdentification(const EcfIdentification& values) { identification_ = values; }

// Fields from several sources merge: each changes only on a non-empty text, and the fiscal memory
// number only on a non-zero value.
void CotepeWriter::UpdateCurrentUser(const CurrentUserValues& v) {
    Replace(user_.serial, v.serial);
    if (v.mfNumber != 0) user_.mfNumber = v.mfNumber;
    Replace(user_.model, v.model);
    Replace(user_.cnpj, v.cnpj);
    Replace(user_.ie, v.ie);
    Replace(user_.name, v.name);
    Replace(user_.address, v.address);
    Replace(user_.date, v.date);
    Replace(user_.time, v.time);
    Replace(user_.cro, v.cro);
    Replace(user_.grandTotal, v.grandTotal);
    Replace(user_.userNumber, v.userNumber);
}

int CotepeWriter::CurrentUserNumber() const {
    // Any number outside 1..99 falls back to 1, which keeps it within the two digits it takes at
    // the end of E02.
    const int64_t number = NumberOfDigits(user_.userNumber);
    return number > 0 && number < 100 ? static_cast<int>(number) : 1;
}

void CotepeWriter::SetCurrentCounters(const CurrentCounterTexts& texts) { counters_ = texts; }

void CotepeWriter::AddReduction(const EcfIdentity& id, const ReductionValues& values) {
    // Keyed by CRZ, so a repeated CRZ overwrites the earlier entry and the map yields CRZ order
    // when E12 is written.
    reductions_[values.crz] = {id, values};
}

void CotepeWriter::AddReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values) {
    // ReductionTotalsInOrder decides when a total is handed to the callback; whatever it still
    // holds is spooled by Close's Flush.
    reductionTotals_.Add(id, values, [this](const EcfIdentity& i, const ReductionTotalValues& v) {
        WriteReductionTotal(i, v);
    });
}

void CotepeWriter::WriteReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values) {
    ReductionTotalRecord(record_, "E13", Resolve(id), values);
    Spool(13);
}

void CotepeWriter::AddNonFiscalTotal(const EcfIdentity& id, const ReductionNamedTotal& values) {
    NamedTotalRecord(record_, "E17", Resolve(id), values);
    Spool(17);
}

void CotepeWriter::AddPaymentTotal(const EcfIdentity& id, const ReductionNamedTotal& values) {
    NamedTotalRecord(record_, "E18", Resolve(id), values);
    Spool(18);
}

void CotepeWriter::AddOtherDocument(const EcfIdentity& id, const OtherDocumentValues& values) {
    OtherDocumentRecord(record_, "E16", Resolve(id), values, true);
    Spool(16);
}

void CotepeWriter::SetPendingCoupon(const EcfIdentity& id, const CouponValues& values) {
    pendingCoupon_.Replace(id, values);
}

// With the long layout, the coupon's counters take 9 digits instead of 6; the holder is then
// cleared, so a second flush writes nothing twice.
void CotepeWriter::FlushCoupon() {
    for (const auto& coupon : pendingCoupon_) {
        CouponRecord(record_, "E14", Resolve(coupon.id), coupon.values, longE14_ ? 9 : 6, false);
        Spool(14);
    }
    pendingCoupon_.Clear();
}

void CotepeWriter::AddPendingItem(const EcfIdentity& id, const CouponItemValues& values) {
    pendingItems_.Add(id, values);
}

void CotepeWriter::FlushItems() {
    for (const auto& item : pendingItems_) {
        CouponItemRecord(record_, "E15", Resolve(item.id), item.values, false);
        Spool(15);
    }
    pendingItems_.Clear();
}

void CotepeWriter::SetPendingNonFiscalVoucher(const EcfIdentity& id, const CouponValues& values) {
    pendingVoucher_.Replace(id, values);
}

void CotepeWriter::FlushNonFiscalVoucher() {
    for (const auto& voucher : pendingVoucher_) {
        // E19 uses the coupon builder with 6-digit counters always and the last argument true,
        // where E14 passes false.
        CouponRecord(record_, "E19", Resolve(voucher.id), voucher.values, 6, true);
        Spool(19);
    }
    pendingVoucher_.Clear();
}

void CotepeWriter::AddPendingNonFiscalItem(const EcfIdentity& id,
                                           const NonFiscalItemValues& values) {
    pendingVoucherItems_.Add(id, values);
}

void CotepeWriter::FlushNonFiscalItems() {
    for (const auto& item : pendingVoucherItems_) {
        NonFiscalItemRecord(record_, "E20", Resolve(item.id), item.values);
        Spool(20);
    }
    pendingVoucherItems_.Clear();
}

void CotepeWriter::AddPendingPayment(const EcfIdentity& id, const PaymentValues& values) {
    pendingPayments_.Add(id, values);
}

void CotepeWriter::FlushPayments() {
    for (const auto& payment : pendingPayments_) {
        PaymentRecord(record_, "E21", Resolve(payment.id), payment.values);
        Spool(21);
    }
    pendingPayments_.Clear();
}

// A text that is not a date leaves the date bounds alone. The first valid date is kept, and the
// last is replaced on each call. Numbers always count, the first one only once.
void CotepeWriter::NotePeriodBounds(const std::string& date, int64_t number) {
    if (IsDateText(date)) {
        if (firstDate_.empty()) firstDate_ = date;
        lastDate_ = date;
    }
    if (!firstNumber_) firstNumber_ = number;
    lastNumber_ = number;
}

// With keepNumbers, the number bounds survive while the dates are forgotten.
void CotepeWriter::ClearPeriod(bool keepNumbers) {
    firstDate_.clear();
    lastDate_.clear();
    if (keepNumbers) return;
    firstNumber_.reset();
    lastNumber_.reset();
}

// The period comes from the noted dates and numbers first, then from the two texts, then from the
// range. Example: no number noted and texts "000012" and "000015" give 12 and 15.
std::string CotepeWriter::IdentificationRecord(const std::string& firstText,
                                               const std::string& lastText) const {
    const EcfIdentification e = identification_.value_or(EcfIdentification{});
    const EcfIdentity id = Resolve(e.identity);
    std::string firstDate = firstDate_;
    std::string lastDate = lastDate_;
    int64_t firstNumber = firstNumber_.value_or(0);
    int64_t lastNumber = lastNumber_.value_or(0);
    const bool textsGiven = !firstText.empty() && !lastText.empty();
    if (firstDate.empty() && textsGiven && IsDateText(firstText) && IsDateText(lastText)) {
        firstDate = firstText;
        lastDate = lastText;
    } else if (!firstNumber_ && textsGiven && IsAllDigits(firstText) && IsAllDigits(lastText)) {
        firstNumber = NumberOfDigits(firstText);
        lastNumber = NumberOfDigits(lastText);
    }
    if (firstDate.empty() && rangeKind_ == 0) {
        firstDate = rangeFirst_;
        lastDate = rangeLast_;
    }
    // Range counters are used only when no number was noted and the texts gave none.
    if (!firstNumber_ && firstNumber == 0 && rangeKind_ == 1) {
        firstNumber = NumberOfDigits(rangeFirst_);
        lastNumber = NumberOfDigits(rangeLast_);
    }
    FixedWidthRecord r("E01");
    // The order and widths of these calls are the E01 layout; moving one shifts every field after
    // it.
    r.Text(id.serial, 20).Flag(id.mfLetter).Text(e.ecfType, 7).Text(e.brand, 20);
    r.Text(id.model, 20).Text(e.softwareVersion, 10).Date(e.softwareDate).Time(e.softwareTime);
    // When the identification has no CNPJ, the current user's is used.
    r.Digits(e.ecfNumber, 3).Digits(e.cnpj.empty() ? user_.cnpj : e.cnpj, 14);
    r.Text(e.sourceKind, 3).Number(firstNumber, 6).Number(lastNumber, 6);
    r.Date(firstDate).Date(lastDate);
    r.Text(core::LibraryVersionText(), 8).Text(kLayoutVersion, 15);
    return r.Body();
}

std::string CotepeWriter::CurrentUserRecord() const {
    EcfIdentity id = identity_;
    if (!user_.serial.empty()) id.serial = user_.serial;
    if (!user_.model.empty()) id.model = user_.model;
    // Fiscal memory number 1 gives letter 'A' (0x40 + 1).
    if (user_.mfNumber != 0) id.mfLetter = static_cast<char>(0x40 + user_.mfNumber);
    const std::string cnpj =
        user_.cnpj.empty() && identification_ ? identification_->cnpj : user_.cnpj;
    FixedWidthRecord r;
    KeyBlock(r, "E02", id)
        .Digits(cnpj, 14)
        .Text(user_.ie, 14)
        .Text(user_.name, 40)
        .Text(user_.address, 120);
    r.Date(user_.date).Time(user_.time).Digits(user_.cro, 6).Digits(user_.grandTotal, 18);
    r.Number(CurrentUserNumber(), 2);
    return r.Body();
}

std::string CotepeWriter::CountersRecord() const {
    FixedWidthRecord r;
    KeyBlock(r, "E11", identity_);
    // counters_ must hold a value here; WriteType calls this only when it does. Ten 6-digit
    // counters come first, then the 18-digit field, the date and the time.
    for (int i = 0; i < 10; ++i) r.Digits((*counters_)[i], 6);
    r.Digits((*counters_)[10], 18).Date((*counters_)[11]).Time((*counters_)[12]);
    return r.Body();
}

// Blanks are written only for the types the mode covers; for example, mode 4 gives E14..E16 only,
// and any unknown mode gives none.
bool CotepeWriter::WantsFiller(int type) const {
    if (skipFillers_) return false;
    switch (mode_) {
        case 1:
        case 5:
            return type >= 4 && type <= 13;
        case 2:
            return type >= 14 && type <= 21;
        case 3:
            return type >= 4 && type <= 21;
        case 4:
            return type >= 14 && type <= 16;
        default:
            return false;
    }
}

// Each record ends with CR LF; the result is false if either write fails.
bool CotepeWriter::WriteLine(std::string_view body) {
    return output_.Write(body) && output_.Write("\r\n");
}

// Each type has one source: 11 from the counters, 12 from the reductions, any other type from its
// spool. A blank record is written only when that source gave no line.
bool CotepeWriter::WriteType(int type) {
    bool any = false;
    bool ok = true;
    if (type == 11 && counters_) {
        any = true;
        ok = WriteLine(CountersRecord());
    } else if (type == 12) {
        for (const auto& [crz, held] : reductions_) {
            // record_ is rebuilt for each reduction, and the current user number is put into the
            // line before it is written; after a failure, the ok && stops further writes.
            ReductionRecord(record_, "E12", Resolve(held.id), held.values);
            std::string line = record_.Body();
            ResolveCurrentUser(line, CurrentUserNumber());
            any = true;
            ok = ok && WriteLine(line);
        }
    } else if (spools_.Has(CotepeTypeName(type))) {
        any = true;
        ok = spools_.DrainChunks(CotepeTypeName(type),
                                 WithCurrentUser(output_, CurrentUserNumber()));
    }
    if (ok && !any && WantsFiller(type)) ok = WriteLine(CotepeBlankRecord(type, identity_));
    return ok;
}

// The flushes must run before the output opens, so that every held part reaches its spool first.
bool CotepeWriter::Close(const std::string& firstText, const std::string& lastText) {
    if (!open_) return false;
    FlushCoupon();
    FlushItems();
    FlushNonFiscalVoucher();
    FlushNonFiscalItems();
    FlushPayments();
    reductionTotals_.Flush(
        [this](const EcfIdentity& i, const ReductionTotalValues& v) { WriteReductionTotal(i, v); });
    // A failed spool stops the close before the output is opened.
    bool ok = !spools_.Failed() && output_.Open(outputPath_);
    ok = ok && WriteLine(IdentificationRecord(firstText, lastText));
    ok = ok && WriteLine(CurrentUserRecord());
    // The loop stops at the first type that fails to write.
    for (int type = 3; ok && type <= 21; ++type) ok = WriteType(type);
    // Commit is reached only if every write succeeded; the Discard after it removes the scratch
    // files either way.
    ok = ok && output_.Commit();
    Discard();
    return ok;
}

void CotepeWriter::Discard() {
    // A no-op callback drops the held totals without spooling them.
    reductionTotals_.Flush([](const EcfIdentity&, const ReductionTotalValues&) {});
    output_.Discard();
    spools_.RemoveAll();
    open_ = false;
}

}  // namespace taxfiles
