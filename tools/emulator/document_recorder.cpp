#include "document_recorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "bytes.h"
#include "detail_tape_memory.h"
#include "fiscal_memory.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {

namespace {

constexpr int kCounterCro = 3;

// Commands that print their document themselves (the memory readings) and those that only open
// one, which the recorder leaves alone.
bool WritesItsOwnDocument(uint16_t code) {
    return code == 0x0910 || (code >= 0x0940 && code <= 0x0943);
}

bool OpensADocument(const NativeRequest& r) {
    if (r.code == 0x0A01 || r.code == 0x0E01) return true;
    // Card voucher: 0000/0010 open one, which 0E06 closes.
    return r.code == 0x0E30 && (r.extension & 0x000F) == 0;
}

std::string Fmt(const char* format, long long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Cents(int64_t value) { return GroupedAmount(value); }

// The tax-file code of a totaliser of the day: "01T1800" for a programmed rate (its position in
// the table), "F1", "I1", "N1" (and their ISS forms) for the others.
std::string TotaliserCode(const std::string& code, const std::vector<TaxRate>& rates) {
    for (size_t i = 0; i < rates.size(); ++i) {
        if (rates[i].code != code) continue;
        return Fmt("%02lld", static_cast<long long>(i + 1)) + code.substr(0, 1) +
               Fmt("%04lld", rates[i].rate);
    }
    return code + "1";
}

std::string NameAt(const PrinterState& state, const char* table, int number) {
    auto names = Split(state.Get(table), ',');
    if (number < 1 || static_cast<size_t>(number) > names.size()) return std::string();
    std::string name = DecodeField(Trim(names[static_cast<size_t>(number - 1)]));
    if (!name.empty() && name.back() == '*') name.pop_back();
    return name;
}

}  // namespace

struct DocumentRecorder::Before {
    int64_t coo = 0, crz = 0;
    int64_t printerEpoch = 0;
    bool daylightSaving = false;
    bool dayOpen = false;
    std::string dayOpenDate;
    Coupon coupon;
    std::vector<TaxRate> taxRates;
    std::vector<PaymentMethod> payments;
    std::map<std::string, int64_t> taxTotals;
    std::map<std::string, int64_t> dayTotals;
    std::map<int, int64_t> paymentTotals;
    // The receipt open before the command: what closing or cancelling it prints.
    std::vector<NonFiscalItem> receiptItems;
    int64_t receiptDiscount = 0, receiptSurcharge = 0, receiptPercent = 0;
    int64_t receiptCancelledSurcharge = 0;
    int64_t receiptDue = 0, receiptPaid = 0;
    std::vector<NonFiscalPayment> receiptPayments;
    std::string lastCoupon;
};

namespace {
// Recorders alive on this thread.
thread_local int t_recording = 0;
}  // namespace

DocumentRecorder::DocumentRecorder(CommandContext& context, const NativeRequest& request)
    : context_(context), request_(request), before_(std::make_unique<Before>()) {
    nested_ = t_recording++ > 0;
    PrinterState& s = context.state;
    Before& b = *before_;
    b.coo = s.Counter(kCounterCoo);
    b.crz = s.Counter(kCounterCrz);
    b.printerEpoch = PrinterEpochSeconds(context);
    b.daylightSaving = s.GetInt("daylight_saving") != 0;
    b.dayOpen = s.GetInt("day_open") != 0;
    b.dayOpenDate = s.Get("day_open_date");
    {
        const NonFiscalState receipt(s, b.printerEpoch);
        b.receiptItems = receipt.items();
        b.receiptDiscount = receipt.subtotalDiscount();
        b.receiptSurcharge = receipt.subtotalSurcharge();
        b.receiptPercent = receipt.subtotalPercent();
        b.receiptCancelledSurcharge = receipt.cancelledSubtotalSurcharge();
        b.receiptDue = receipt.Due();
        b.receiptPaid = receipt.Paid();
        b.receiptPayments = receipt.payments();
    }
    b.lastCoupon = s.Get("last_coupon");
    const uint16_t code = request.code;
    if (code == 0x0A06 || code == 0x0A18 || code == 0x0801) {
        FiscalState fiscal(s, PrinterEpochSeconds(context));
        b.coupon = fiscal.coupon();
        b.taxRates = fiscal.taxRates();
        b.payments = fiscal.paymentMethods();
        b.taxTotals = fiscal.DayTaxTotals();
        for (const char* name : {"gross", "voids_icms", "voids_iss", "discounts_icms",
                                 "discounts_iss", "surcharges_icms", "surcharges_iss"})
            b.dayTotals[name] = fiscal.DayTotal(name);
        for (const PaymentMethod& m : b.payments)
            b.paymentTotals[m.number] = fiscal.PaymentDayTotal(m.number);
    }
}

DocumentRecorder::~DocumentRecorder() { --t_recording; }

namespace {

// An item's own discount and increase, each a record and the line it printed (an item may have
// both).
void RecordItemAdjustments(TapeDocument& d, int64_t number, int64_t discount, int64_t surcharge) {
    for (const bool isDiscount : {true, false}) {
        const int64_t amount = isDiscount ? discount : surcharge;
        if (amount == 0) continue;
        std::string adj;
        ByteWriter(adj)
            .U16(static_cast<uint32_t>(number))
            .Text(isDiscount ? "D" : "A", 1)
            .I64(amount);
        d.Record(kTapeItemAdjustment, adj);
        d.Line((isDiscount ? "DESCONTO ITEM " : "ACRESCIMO ITEM ") + Fmt("%03lld", number) +
               PadLeft(Cents(amount), 38));
    }
}

// An item's increase taken back on its own (a coupon's reduction counts it as a cancellation).
void RecordSurchargeTakenBack(TapeDocument& d, int64_t number, int64_t amount) {
    if (amount == 0) return;
    std::string adj;
    ByteWriter(adj).U16(static_cast<uint32_t>(number)).Text("C", 1).I64(amount);
    d.Record(kTapeItemAdjustment, adj);
    d.Line("CANCELAMENTO ACRESCIMO ITEM " + Fmt("%03lld", number) + PadLeft(Cents(amount), 25));
}

// An item cancelled, at the amount it was sold for.
void RecordItemCancelled(TapeDocument& d, int64_t number, int64_t amount) {
    std::string cancelled;
    ByteWriter(cancelled).U16(static_cast<uint32_t>(number)).I64(amount);
    d.Record(kTapeItemCancelled, cancelled);
    d.Line("CANCELAMENTO ITEM " + Fmt("%03lld", number) + PadLeft(Cents(amount), 35));
}

// The lines of one sold item in a coupon: the item, its own discount and increase, an increase
// taken back and the item's cancellation, each as a record and as the line it printed.
void RecordItem(TapeDocument& d, const CouponItem& it, const std::vector<TaxRate>& rates) {
    std::string body;
    ByteWriter(body)
        .U16(static_cast<uint32_t>(it.number))
        .Text(it.code, 14)
        .Text(it.description, 29)
        .I64(it.quantity)
        .Text(it.unit, 2)
        .I64(it.unitPrice)
        .Text(TotaliserCode(it.tax, rates), 7)
        .I64(it.total)
        .U16(0);
    d.Record(kTapeItem, body);
    d.Line(Fmt("%03lld ", it.number) + PadRight(it.description, 30) + PadLeft(Cents(it.total), 22));
    RecordItemAdjustments(d, it.number, it.discount, it.surcharge);
    RecordSurchargeTakenBack(d, it.number, it.cancelledSurcharge);
    if (it.cancelled) RecordItemCancelled(d, it.number, it.total);
}

// The subtotal's discount or increase (which prints nothing of its own) with the percentage it
// was given as (0 for an amount), and an increase on it taken back.
void RecordSubtotalAdjustments(TapeDocument& d, int64_t discount, int64_t surcharge,
                               int64_t percent, int64_t cancelledSurcharge) {
    if (discount != 0 || surcharge != 0) {
        std::string adj;
        ByteWriter(adj)
            .Text(discount != 0 ? "D" : "A", 1)
            .I64(discount != 0 ? discount : surcharge)
            // A receipt's surcharge takes a percentage of up to thirteen digits; the field has four
            // bytes.
            .U32(static_cast<uint32_t>(std::min<int64_t>(percent, UINT32_MAX)));
        d.Record(kTapeSubtotalAdjustment, adj);
    }
    if (cancelledSurcharge != 0) {
        std::string adj;
        ByteWriter(adj).Text("C", 1).I64(cancelledSurcharge);
        d.Record(kTapeSubtotalAdjustment, adj);
        d.Line("CANCELAMENTO ACRESCIMO SUBTOTAL" + PadLeft(Cents(cancelledSurcharge), 25));
    }
}

void RecordPayment(TapeDocument& d, const std::string& name, int64_t amount) {
    std::string body;
    ByteWriter(body).Text(name, 15).I64(amount).Text("N", 1).I64(0);
    d.Record(kTapePayment, body);
    d.Line(PadRight(name, 30) + PadLeft(Cents(amount), 26));
}

// A document's total and its gross (what a coupon's and a receipt's hold differs: see 0x0130 in
// docs/image-formats.md).
void RecordTotal(TapeDocument& d, int64_t due, int64_t gross) {
    std::string total;
    ByteWriter(total).I64(due).I64(gross);
    d.Record(kTapeTotal, total);
    d.Line("TOTAL R$" + PadLeft(Cents(due), 48));
}

void RecordChange(TapeDocument& d, int64_t change) {
    if (change <= 0) return;
    std::string body;
    ByteWriter(body).I64(change);
    d.Record(kTapeChange, body);
    d.Line("TROCO R$" + PadLeft(Cents(change), 48));
}

// The coupon's total, its payments by the names of their methods, and the change given.
void RecordTotalAndPayments(TapeDocument& d, const Coupon& c,
                            const std::vector<PaymentMethod>& methods) {
    RecordTotal(d, c.Due(), c.Gross());
    for (const CouponPayment& p : c.payments) {
        std::string name;
        for (const PaymentMethod& m : methods)
            if (m.number == p.method) name = m.name;
        RecordPayment(d, name, p.amount);
    }
    RecordChange(d, c.Change());
}

// The day's non-fiscal totalisers as "mf_nonfiscal_day" keeps them, "number:amount:count" rows
// between semicolons: what the next reduction Z reports.
using NonFiscalDay = std::map<int, std::pair<int64_t, uint32_t>>;

NonFiscalDay ReadNonFiscalDay(const PrinterState& s) {
    NonFiscalDay day;
    for (const std::string& row : Split(s.Get("mf_nonfiscal_day"), ';')) {
        auto parts = Split(row, ':');
        if (parts.size() != 3) continue;
        auto& entry = day[static_cast<int>(ParseDecimal(parts[0], 99).value_or(0))];
        entry.first = static_cast<int64_t>(ParseDecimal(parts[1], INT64_MAX).value_or(0));
        entry.second = static_cast<uint32_t>(ParseDecimal(parts[2], 999999).value_or(0));
    }
    return day;
}

std::string NonFiscalDayRows(const NonFiscalDay& day) {
    std::string rows;
    for (const auto& [totaliser, entry] : day)
        rows += (rows.empty() ? "" : ";") + std::to_string(totaliser) + ":" +
                std::to_string(entry.first) + ":" + std::to_string(entry.second);
    return rows;
}

}  // namespace

// One taken command's finish: the state as the command left it, beside what the recorder kept
// before it ran; each step writes one kind of record.
class DocumentRecorder::Finishing {
public:
    Finishing(CommandContext& context, const NativeRequest& request, const Before& before,
              const NativeResult& result)
        : context_(context),
          s_(context.state),
          b_(before),
          request_(request),
          result_(result),
          code_(request.code),
          now_(MomentOf(PrinterEpochSeconds(context))),
          coo_(s_.Counter(kCounterCoo)),
          crz_(s_.Counter(kCounterCrz)),
          cancels_((code_ == 0x0A18 || code_ == 0x0E18) && request.extension == 0x0008) {}

    // Events the fiscal memory keeps that print nothing: a tax rate programmed, the clock set,
    // daylight saving switched.
    void RecordSilentEvents() {
        if (code_ == 0x0540 && !result_.data.empty() && !request_.params.empty()) {
            std::string data;
            ByteWriter(data)
                .U8(static_cast<uint32_t>(ParseDecimal(Trim(result_.data[0]), 99).value_or(0)))
                .Text(request_.extension == 0x0001 ? "S" : "T", 1)
                .U16(static_cast<uint32_t>(
                    ParseDecimal(Trim(request_.params[0]), 9999).value_or(0)));
            FiscalMemory(s_).Append(MfRecord{kMfTaxRate, now_.day, now_.seconds, data});
        }
        if (code_ == 0x0501) {
            const Moment before = MomentOf(b_.printerEpoch);
            std::string data;
            ByteWriter(data).U16(before.day).U32(before.seconds);
            FiscalMemory(s_).Append(MfRecord{kMfClockChange, now_.day, now_.seconds, data});
        }
        if (b_.daylightSaving != (s_.GetInt("daylight_saving") != 0)) {
            std::string data;
            ByteWriter(data).Text(b_.daylightSaving ? "N" : "S", 1).U8(0);
            FiscalMemory(s_).Append(MfRecord{kMfDaylightSaving, now_.day, now_.seconds, data});
        }
    }

    bool ReducedTheDay() const { return crz_ > b_.crz; }

    // A reduction Z: its records in the fiscal memory, its report in the detail tape.
    void RecordReduction() {
        const ReductionFigures z = Reduction();
        FiscalMemory(s_).AppendReduction(z);
        TapeDocument d = Document(kTapeReductionZ, 0);
        d.crz = static_cast<uint16_t>(crz_);
        ReportLines(d, 1);
        std::string figures;
        ByteWriter(figures).U16(static_cast<uint32_t>(crz_)).I64(z.gross).I64(z.grandTotal);
        d.Record(kTapeFigures, figures);
        AppendTapeDocument(s_, d);
    }

    // The fiscal memory notes the day's first document when the command opened the day.
    void RecordDayOpening() {
        if (b_.dayOpen || s_.GetInt("day_open") == 0) return;
        FiscalMemory(s_).AppendDayOpening(static_cast<uint32_t>(crz_ + 1),
                                          static_cast<uint32_t>(s_.GetInt("day_first_coo")), now_);
    }

    // The commands whose document the recorder writes: one that closed a document (or cancelled
    // one) or took a COO of its own, but not the readings, which print theirs themselves, nor
    // those that only open one.
    bool LeftADocument() const {
        const bool closes = code_ == 0x0A06 || code_ == 0x0E06 || cancels_;
        return !WritesItsOwnDocument(code_) && !OpensADocument(request_) &&
               (closes || coo_ != b_.coo);
    }

    // The document the command printed, by its kind.
    void RecordDocument() {
        const LastDocument last = FiscalState(s_, PrinterEpochSeconds(context_)).lastDocument();
        if (code_ == 0x0802 || code_ == 0x0805) {
            RecordReadingOrDayStart();
        } else if (code_ == 0x0A06 || (code_ == 0x0A18 && b_.coupon.open)) {
            RecordCoupon();
        } else if (code_ == 0x0E10) {
            RecordPaymentMove();
        } else if (cancels_ && coo_ != b_.coo) {
            RecordCancellation(last);
        } else {
            RecordNonFiscal(last);
        }
    }

private:
    // A detail-tape document of the command's COO, at this moment, in the day to come.
    TapeDocument Document(uint16_t type, uint32_t counter) const {
        TapeDocument d;
        d.type = type;
        d.coo = static_cast<uint32_t>(coo_);
        d.start = now_;
        d.end = now_;
        d.crz = static_cast<uint16_t>(s_.Counter(kCounterCrz) + 1);
        d.counter = counter;
        return d;
    }

    // Lines the report commands hand back after their first fields.
    void ReportLines(TapeDocument& d, size_t skip) const {
        for (size_t i = skip; i < result_.data.size(); ++i) d.Line(result_.data[i]);
    }

    // The figures of the reduction: the day's totals as they stood before the command cleared
    // them, the counters as it left them.
    ReductionFigures Reduction() {
        FiscalState fiscal(s_, PrinterEpochSeconds(context_));
        ReductionFigures z;
        z.crz = static_cast<uint32_t>(crz_);
        z.coo = static_cast<uint32_t>(coo_);
        z.cro = static_cast<uint32_t>(std::max<int64_t>(1, s_.Counter(kCounterCro)));
        z.user = static_cast<uint32_t>(s_.GetInt("user_number", 1));
        z.movementDay = b_.dayOpen ? DayOf(b_.dayOpenDate) : now_.day;
        if (z.movementDay == kBlankDay) z.movementDay = now_.day;
        z.gross = b_.dayTotals.count("gross") ? b_.dayTotals.at("gross") : 0;
        z.grandTotal = fiscal.GrandTotal();
        z.issDiscount = s_.Get("iss_discount") == "S" ? 'S' : 'N';
        z.gnf = static_cast<uint32_t>(s_.Counter(kCounterGnf));
        z.ccf = static_cast<uint32_t>(s_.Counter(kCounterCcf));
        z.cfc = static_cast<uint32_t>(s_.Counter(kCounterCancelledCoupons));
        z.grg = static_cast<uint32_t>(s_.Counter(kCounterGrg));
        z.cdc = static_cast<uint32_t>(s_.Counter(kCounterCdc));
        z.emitted = now_;
        AddPartials(z);
        AddNonFiscalTotals(z);
        for (const PaymentMethod& m : b_.payments) {
            auto it = b_.paymentTotals.find(m.number);
            if (it != b_.paymentTotals.end() && it->second != 0)
                z.payments.emplace_back(m.name, it->second);
        }
        for (const TaxRate& rate : b_.taxRates)
            z.taxRates.emplace_back(rate.code[0], static_cast<uint16_t>(rate.rate));
        return z;
    }

    // The partial totalisers: every programmed rate (even at zero), then the other totals that
    // moved (the programmed rates, "Ta".. and "Sa"..., are listed already), then the day's
    // cancellations, discounts and increases.
    void AddPartials(ReductionFigures& z) const {
        for (const TaxRate& rate : b_.taxRates) {
            auto it = b_.taxTotals.find(rate.code);
            z.partials.emplace_back(TotaliserCode(rate.code, b_.taxRates),
                                    it == b_.taxTotals.end() ? 0 : it->second);
        }
        for (const auto& [name, amount] : b_.taxTotals) {
            if (amount == 0 || (name.size() == 2 && (name[0] == 'T' || name[0] == 'S') &&
                                name[1] >= 'a' && name[1] <= 'z'))
                continue;
            z.partials.emplace_back(TotaliserCode(name, b_.taxRates), amount);
        }
        const std::pair<const char*, const char*> named[] = {
            {"voids_icms", "Can-T"}, {"voids_iss", "Can-S"},    {"discounts_icms", "DT"},
            {"discounts_iss", "DS"}, {"surcharges_icms", "AT"}, {"surcharges_iss", "AS"}};
        for (const auto& [key, totaliser] : named) {
            auto it = b_.dayTotals.find(key);
            if (it != b_.dayTotals.end() && it->second != 0)
                z.partials.emplace_back(totaliser, it->second);
        }
    }

    // The day's non-fiscal totalisers by name, in the order the day kept them; the reduction
    // ends their day.
    void AddNonFiscalTotals(ReductionFigures& z) {
        for (const std::string& row : Split(s_.Get("mf_nonfiscal_day"), ';')) {
            auto parts = Split(row, ':');
            if (parts.size() != 3) continue;
            const int number = static_cast<int>(ParseDecimal(parts[0], 99).value_or(0));
            z.nonFiscal.push_back(
                {NameAt(s_, "nonfiscal_table", number),
                 static_cast<int64_t>(ParseDecimal(parts[1], INT64_MAX).value_or(0)),
                 static_cast<uint32_t>(ParseDecimal(parts[2], 999999).value_or(0))});
        }
        s_.Set("mf_nonfiscal_day", "");
    }

    // A reading X or the day's start: the report's lines and the day's figures.
    void RecordReadingOrDayStart() {
        TapeDocument d = Document(code_ == 0x0802 ? kTapeReadingX : kTapeDayStart, 0);
        if (code_ == 0x0805) d.Line("ABERTURA DO DIA");
        ReportLines(d, 2);
        std::string figures;
        FiscalState fiscal(s_, PrinterEpochSeconds(context_));
        ByteWriter(figures)
            .U16(static_cast<uint32_t>(crz_))
            .I64(fiscal.DayTotal("gross"))
            .I64(fiscal.GrandTotal());
        d.Record(kTapeFigures, figures);
        AppendTapeDocument(s_, d);
    }

    // The coupon as it stood before the command: items, adjustments, payments; and, when the
    // command cancelled it open, its cancellation.
    void RecordCoupon() {
        const Coupon& c = b_.coupon;
        if (!c.open) return;
        TapeDocument d = Document(kTapeCoupon, static_cast<uint32_t>(c.ccf));
        d.coo = static_cast<uint32_t>(c.coo);
        d.Line(PadLeft("CUPOM FISCAL", 34));
        if (c.consumerGiven) {
            std::string body;
            ByteWriter(body)
                .Text(c.consumerId, 20)
                .Text(c.consumerName, 30)
                .Text(c.consumerAddress, 79);
            d.Record(kTapeConsumer, body);
            d.Line("CPF/CNPJ CONSUMIDOR: " + c.consumerId);
        }
        for (const CouponItem& it : c.items) RecordItem(d, it, b_.taxRates);
        RecordSubtotalAdjustments(d, c.subtotalDiscount, c.subtotalSurcharge, c.subtotalPercent,
                                  c.cancelledSubtotalSurcharge);
        RecordTotalAndPayments(d, c, b_.payments);
        if (code_ == 0x0A18) {
            std::string body;
            ByteWriter(body).U32(static_cast<uint32_t>(c.coo)).I64(c.Due());
            d.Record(kTapeCancellation, body);
            d.Line(PadLeft("CUPOM FISCAL CANCELADO", 39));
        }
        AppendTapeDocument(s_, d);
    }

    // The cancellation of the last coupon or receipt: a document of its own, naming the one it
    // cancelled and its value.
    void RecordCancellation(const LastDocument& last) {
        auto lastCoupon = Split(b_.lastCoupon, ',');
        const bool coupon = code_ == 0x0A18;
        TapeDocument d = Document(coupon ? kTapeCouponCancellation : kTapeNonFiscalCancellation, 0);
        const uint32_t cancelled =
            coupon && !lastCoupon.empty()
                ? static_cast<uint32_t>(ParseDecimal(lastCoupon[0], 999999).value_or(0))
                : static_cast<uint32_t>(b_.coo);
        const int64_t amount =
            coupon && lastCoupon.size() > 2
                ? static_cast<int64_t>(ParseDecimal(lastCoupon[2], INT64_MAX).value_or(0))
                : last.value;
        std::string body;
        ByteWriter(body).U32(cancelled).I64(amount);
        d.Record(kTapeCancellation, body);
        d.Line(coupon ? "CANCELAMENTO DE CUPOM FISCAL" : "CANCELAMENTO DE COMPROVANTE");
        d.Line("COO DO DOCUMENTO CANCELADO: " + Fmt("%06lld", cancelled));
        d.Line("VALOR R$" + PadLeft(Cents(amount), 48));
        AppendTapeDocument(s_, d);
    }

    // The non-fiscal documents, by the type the printer now reports as its last document.
    void RecordNonFiscal(const LastDocument& last) {
        uint16_t type = kTapeNonFiscal;
        uint32_t counter = static_cast<uint32_t>(s_.Counter(kCounterGnf));
        if (last.type == kDocManagementReport) {
            type = kTapeManagementReport;
            counter = static_cast<uint32_t>(s_.Counter(kCounterGrg));
        } else if (last.type == kDocCardVoucher || last.type == kDocCardVoucherCopy) {
            type = kTapeCardVoucher;
            counter = static_cast<uint32_t>(s_.Counter(kCounterCdc));
        } else if (last.type == kDocCancelledReceipt) {
            type = kTapeNonFiscalCancellation;
        }
        TapeDocument d = Document(type, counter);
        d.Line(type == kTapeManagementReport ? PadLeft("RELATORIO GERENCIAL", 37)
               : type == kTapeCardVoucher    ? PadLeft("COMPROVANTE DE CREDITO OU DEBITO", 44)
                                             : PadLeft("COMPROVANTE NAO FISCAL", 39));
        if (type == kTapeNonFiscal || type == kTapeNonFiscalCancellation)
            RecordReceipt(d, type == kTapeNonFiscal);
        AppendTapeDocument(s_, d);
    }

    // A receipt as the printer printed it: each item at its value, with its own adjustments and
    // cancellation, the subtotal's adjustment, the total, the payments and the change. A receipt
    // that was not cancelled adds its items to the day's non-fiscal totalisers.
    void RecordReceipt(TapeDocument& d, bool counts) {
        NonFiscalDay day = ReadNonFiscalDay(s_);
        int64_t number = 0, gross = 0;
        for (const NonFiscalItem& item : b_.receiptItems) {
            ++number;
            const std::string name = NameAt(s_, "nonfiscal_table", item.totalizer);
            std::string body;
            ByteWriter(body)
                .U8(static_cast<uint32_t>(item.totalizer))
                .Text(name, 15)
                .I64(item.amount);
            d.Record(kTapeNonFiscalItem, body);
            d.Line(PadRight(name, 30) + PadLeft(Cents(item.amount), 26));
            RecordItemAdjustments(d, number, item.discount, item.surcharge);
            RecordSurchargeTakenBack(d, number, item.cancelledSurcharge);
            if (item.cancelled) {
                RecordItemCancelled(d, number, item.amount);
                continue;
            }
            gross += item.amount;
            if (!counts) continue;
            day[item.totalizer].first += item.Net();
            day[item.totalizer].second += 1;
        }
        if (counts) s_.Set("mf_nonfiscal_day", NonFiscalDayRows(day));
        RecordSubtotalAdjustments(d, b_.receiptDiscount, b_.receiptSurcharge, b_.receiptPercent,
                                  b_.receiptCancelledSurcharge);
        RecordTotal(d, b_.receiptDue, gross);
        for (const NonFiscalPayment& p : b_.receiptPayments)
            RecordPayment(d, NameAt(s_, "payment_table", p.method), p.amount);
        RecordChange(d, b_.receiptPaid - b_.receiptDue);
    }

    // A payment of the last receipt moved to another method: a non-fiscal document of its own
    // that names the receipt.
    void RecordPaymentMove() {
        const PaymentMove move = LastPaymentMove(s_);
        TapeDocument d = Document(kTapeNonFiscal, static_cast<uint32_t>(s_.Counter(kCounterGnf)));
        const std::string from = NameAt(s_, "payment_table", move.from);
        const std::string to = NameAt(s_, "payment_table", move.to);
        d.Line(PadLeft("COMPROVANTE NAO FISCAL", 39));
        d.Line(PadLeft("ESTORNO DE MEIO DE PAGAMENTO", 42));
        std::string body;
        ByteWriter(body)
            .U32(static_cast<uint32_t>(move.receiptCoo))
            .Text(from, 15)
            .Text(to, 15)
            .I64(move.amount);
        d.Record(kTapePaymentMove, body);
        d.Line("COO DO DOCUMENTO: " + Fmt("%06lld", move.receiptCoo));
        d.Line(PadRight(from, 30) + PadLeft("-" + Cents(move.amount), 26));
        d.Line(PadRight(to, 30) + PadLeft(Cents(move.amount), 26));
        AppendTapeDocument(s_, d);
    }

    CommandContext& context_;
    PrinterState& s_;
    const Before& b_;
    const NativeRequest& request_;
    const NativeResult& result_;
    const uint16_t code_;
    const Moment now_;
    const int64_t coo_, crz_;
    // The cancellation of the last coupon or receipt, which closes a document of its own.
    const bool cancels_;
};

void DocumentRecorder::Finish(const NativeResult& result) {
    if (nested_ || result.returnCode != kRcOk) return;
    Finishing finishing(context_, request_, *before_, result);
    finishing.RecordSilentEvents();
    if (finishing.ReducedTheDay()) {
        finishing.RecordReduction();
        return;
    }
    finishing.RecordDayOpening();
    if (finishing.LeftADocument()) finishing.RecordDocument();
}

}  // namespace emulator
