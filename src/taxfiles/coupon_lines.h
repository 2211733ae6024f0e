#pragma once
// A coupon becomes the figures of its file lines here, whichever memory it was read from: the
// sales journal (jobs::JournalFileGenerator) and the printer's detail tape (DetailTapeRecordSink)
// both hand their coupons to these functions, and the reduction's totalisers that the journal's
// comparison and SPED's C420 sum (TotaliseCoupon) are the same figures, so that a day's files
// cannot differ between the two memories nor from the printer's reduction Z. The reduction Z is
// the rule: a sale that did not happen (an item cancelled whole, or any item of a cancelled
// coupon) is a cancellation at what it was sold for, its increases included, and was granted no
// discount.

#include <cstdint>
#include <string>
#include <vector>

#include "taxfiles/reduction_totalisers.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

// SINTEGRA's tax label and tax amount of an item of the tax code and total ("1800" and total x
// rate / 10,000 for a 'T' rate; "ISS", "F", "I", "N" or empty with 0 otherwise).
void SintegraTaxOf(const std::string& taxCode, int64_t total, std::string& label, int64_t& amount);

// A quantity of so many decimals in thousandths, as SINTEGRA and SPED count it.
int64_t Thousandths(int64_t quantity, int decimals);

// An item cancelled whole (status 'S') is the mark alone, on every path: its quantity and total
// are what stood of it when it was cancelled, and its cancelled quantity and value are what
// cancellations of part of it took off before (none: 0), so that E15/R05 add up. What it was sold
// for, before its own discount and increase, is then what the reduction cancelled.
int64_t CancelledSaleOf(const CouponItemValues& item);

// What an item puts into its coupon's subtotal: nothing for an item cancelled whole, otherwise its
// net less what was cancelled of it.
int64_t SubtotalShareOf(const CouponItemValues& item);

// A payment moved to another method after its document's close is taken back from the first
// payment of its method whose rest (what earlier moves left of it) covers it: whole ('S') once
// nothing of that payment is left, in part ('P') while some is; 0 when this payment cannot cover
// it (the next one of the method is tried). Two moves that take a payment back between them leave
// it taken back whole, as the printer counts it.
char PaymentReversalMark(int64_t paid, int64_t reversed, int64_t moved);

// Storage the functions below keep between coupons.
struct CouponLineScratch {
    std::vector<TotalisedItem> held;
    CouponTotals totals;
};

// SINTEGRA's 60I items of a coupon: what was sold of each item after the coupon's subtotal
// adjustments are shared out (each under its tax label), and each sale that did not happen under
// "CANC" at the value the reduction's CAN-T counts it, with no discount; the subtotal increase
// taken back goes with the first item. The values are those TotaliseCoupon gives the reduction's
// totalisers. issDiscount: whether a discount may reach the service and substitution items.
void SintegraItemsOf(const CouponValues& coupon, const std::vector<CouponItemValues>& items,
                     int dayNumber, int64_t crz, bool issDiscount, std::vector<SintegraItem>& out,
                     CouponLineScratch& scratch);

}  // namespace taxfiles
