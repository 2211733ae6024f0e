/*
 * Builds the fixed-width records that the report outputs are written from: reductions and their
 * totals, coupons, items, non-fiscal items, other documents and payments. Every builder restarts
 * the record through KeyBlock, then writes the user field, then its own fields in a fixed order
 * and width. A builder without a user number writes the placeholder mark instead, which
 * WithCurrentUser replaces line by line as spooled chunks reach the output file.
 */
#include "taxfiles/document_records.h"

#include <algorithm>
#include <string>

#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

constexpr std::size_t kSerialWidth = 20;
constexpr std::size_t kModelWidth = 20;

// A negative user number writes kCurrentUserMark, to be resolved when the line is written; any
// other number is written in two digits.
FixedWidthRecord& User(FixedWidthRecord& record, int userNumber) {
    return userNumber < 0 ? record.Raw(kCurrentUserMark) : record.Number(userNumber, 2);
}

}  // namespace

// Restarts the record with its type, then writes the printer's serial and model at 20 characters
// each, with the fiscal-memory letter between them.
FixedWidthRecord& KeyBlock(FixedWidthRecord& r, std::string_view type,
                           const EcfIdentity& identity) {
    r.Restart(type).Text(identity.serial, kSerialWidth).Flag(identity.mfLetter);
    return r.Text(identity.model, kModelWidth);
}

// Replaces the placeholder in one line with the user number, zero-filled to the mark's width; the
// line is changed only when the field holds the mark exactly.
void ResolveCurrentUser(std::span<char> line, int userNumber) {
    const std::size_t width = kCurrentUserMark.size();
    // A line too short to hold the field is left as it is.
    if (line.size() < kUserFieldOffset + width) return;
    const std::span<char> field = line.subspan(kUserFieldOffset, width);
    // Any character that differs means the line already carries a written number, so it stays
    // untouched.
    for (std::size_t i = 0; i < width; ++i) {
        if (field[i] != kCurrentUserMark[i]) return;
    }
    std::string number;
    AppendZeroFilled(number, Magnitude(userNumber), width);
    std::copy(number.begin(), number.end(), field.begin());
}

// The returned callable holds output by reference, so the file must outlive it; it resolves each
// line of the chunk in place and gives back what Write returns.
SpoolSet::PerChunk WithCurrentUser(AtomicOutputFile& output, int userNumber) {
    return [&output, userNumber](std::span<char> lines) {
        SpoolSet::ForEachLine(lines, [userNumber](std::span<char> line) {
            ResolveCurrentUser(line, userNumber);
            return true;
        });
        return output.Write({lines.data(), lines.size()});
    };
}

void ReductionRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                     const ReductionValues& v) {
    KeyBlock(r, type, id);
    User(r, v.userNumber).Number(v.crz, 6).Number(v.coo, 6).Number(v.cro, 6);
    r.Date(v.movementDate).Date(v.issueDate).Time(v.issueTime);
    r.Number(v.grossSale, 14).Flag(v.issDiscount);
}

void ReductionTotalRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                          const ReductionTotalValues& v) {
    KeyBlock(r, type, id);
    User(r, v.userNumber).Number(v.crz, 6).Text(v.totalizer, 7).Number(v.amount, 13);
}

void NamedTotalRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                      const ReductionNamedTotal& v) {
    KeyBlock(r, type, id);
    // A named total never takes a user number of its own: the placeholder is always written.
    User(r, -1).Number(v.crz, 6).Text(v.name, 15).Number(v.amount, 13);
}

// The counter and the COO share one width; cooFirst decides which of them comes first.
void CouponRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                  const CouponValues& v, std::size_t counterWidth, bool cooFirst) {
    KeyBlock(r, type, id);
    User(r, -1);
    if (cooFirst) {
        r.Number(v.coo, counterWidth).Number(v.counter, counterWidth);
    } else {
        r.Number(v.counter, counterWidth).Number(v.coo, counterWidth);
    }
    r.Date(v.date).Number(v.subtotal, 14);
    r.Number(v.discount, 13).Flag(v.discountKind);
    r.Number(v.increase, 13).Flag(v.increaseKind);
    r.Number(v.netTotal, 14).Flag(v.cancelled).Number(v.cancelledIncrease, 13);
    r.Flag(v.adjustmentOrder).Text(v.consumerName, 40).Number(v.consumerTaxId, 14);
}

void CouponItemRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                      const CouponItemValues& v, bool withProduction) {
    KeyBlock(r, type, id);
    User(r, -1).Number(v.coo, 6).Number(v.ccf, 6).Number(v.itemNumber, 3);
    r.Text(v.code, 14).Text(v.description, 100);
    r.Number(v.quantity, 7).Text(v.unit, 3).Number(v.unitPrice, 8);
    r.Number(v.discount, 8).Number(v.increase, 8).Number(v.total, 14);
    r.Text(v.totalizer, 7).Flag(v.status);
    r.Number(v.cancelledQuantity, 7).Number(v.cancelledValue, 13).Number(v.cancelledIncrease, 13);
    // A rounded item is flagged 'A'; any other is flagged 'T'.
    r.Flag(v.rounded ? 'A' : 'T');
    // The production flag is written only when withProduction is set, so the record is one
    // character shorter without it.
    if (withProduction) r.Flag(v.production);
    r.Number(v.quantityDecimals, 1).Number(v.priceDecimals, 1);
}

void NonFiscalItemRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                         const NonFiscalItemValues& v) {
    KeyBlock(r, type, id);
    User(r, -1).Number(v.coo, 6).Number(v.gnf, 6).Number(v.itemNumber, 3);
    r.Text(v.description, 15).Number(v.value, 13).Number(v.discount, 13);
    r.Number(v.increase, 13).Number(v.total, 13).Flag(v.status).Number(v.cancelledIncrease, 13);
}

void OtherDocumentRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                         const OtherDocumentValues& v, bool withCrz) {
    KeyBlock(r, type, id);
    User(r, -1).Number(v.coo, 6).Number(v.gnf, 6).Number(v.grg, 6).Number(v.cdc, 4);
    // The CRZ field is present only when withCrz is set; the denomination, date and time follow it
    // either way.
    if (withCrz) r.Number(v.crz, 6);
    r.Text(v.denomination, 2).Date(v.date).Time(v.time);
}

void PaymentRecord(FixedWidthRecord& r, std::string_view type, const EcfIdentity& id,
                   const PaymentValues& v) {
    KeyBlock(r, type, id);
    User(r, -1).Number(v.coo, 6).Number(v.ccf, 6).Number(v.gnf, 6);
    r.Text(v.name, 15).Number(v.amount, 13).Flag(v.reversed).Number(v.reversedAmount, 13);
}

}  // namespace taxfiles
