#include "document_recorder.h"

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

std::vector<std::pair<int, int64_t>> ParseNonFiscalItems(const std::string& rows) {
    std::vector<std::pair<int, int64_t>> items;
    for (const std::string& row : Split(rows, ';')) {
        auto parts = Split(row, ':');
        if (parts.size() < 5 || parts[4] == "1") continue;
        const int64_t amount = static_cast<int64_t>(ParseDecimal(parts[1], INT64_MAX).value_or(0)) -
                               static_cast<int64_t>(ParseDecimal(parts[2], INT64_MAX).value_or(0)) +
                               static_cast<int64_t>(ParseDecimal(parts[3], INT64_MAX).value_or(0));
        items.emplace_back(static_cast<int>(ParseDecimal(parts[0], 99).value_or(0)), amount);
    }
    return items;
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
    std::string nfItems;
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
    b.nfItems = s.Get("nf_items");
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

void DocumentRecorder::Finish(const NativeResult& result) {
    if (nested_ || result.returnCode != kRcOk) return;
    PrinterState& s = context_.state;
    const Before& b = *before_;
    const Moment now = MomentOf(PrinterEpochSeconds(context_));
    const int64_t coo = s.Counter(kCounterCoo);
    const int64_t crz = s.Counter(kCounterCrz);
    const uint16_t code = request_.code;

    // Events the fiscal memory keeps that print nothing: a tax rate programmed, the clock set,
    // daylight saving switched.
    if (code == 0x0540 && !result.data.empty() && !request_.params.empty()) {
        std::string data;
        ByteWriter(data)
            .U8(static_cast<uint32_t>(ParseDecimal(Trim(result.data[0]), 99).value_or(0)))
            .Text(request_.extension == 0x0001 ? "S" : "T", 1)
            .U16(static_cast<uint32_t>(ParseDecimal(Trim(request_.params[0]), 9999).value_or(0)));
        FiscalMemory(s).Append(MfRecord{kMfTaxRate, now.day, now.seconds, data});
    }
    if (code == 0x0501) {
        const Moment before = MomentOf(b.printerEpoch);
        std::string data;
        ByteWriter(data).U16(before.day).U32(before.seconds);
        FiscalMemory(s).Append(MfRecord{kMfClockChange, now.day, now.seconds, data});
    }
    if (b.daylightSaving != (s.GetInt("daylight_saving") != 0)) {
        std::string data;
        ByteWriter(data).Text(b.daylightSaving ? "N" : "S", 1).U8(0);
        FiscalMemory(s).Append(MfRecord{kMfDaylightSaving, now.day, now.seconds, data});
    }

    // Lines the report commands hand back after their first fields.
    auto reportLines = [&](TapeDocument& d, size_t skip) {
        for (size_t i = skip; i < result.data.size(); ++i) d.Line(result.data[i]);
    };
    auto document = [&](uint16_t type, uint32_t counter) {
        TapeDocument d;
        d.type = type;
        d.coo = static_cast<uint32_t>(coo);
        d.start = now;
        d.end = now;
        d.crz = static_cast<uint16_t>(s.Counter(kCounterCrz) + 1);
        d.counter = counter;
        return d;
    };

    if (crz > b.crz) {
        // A reduction Z: its records in the fiscal memory, its report in the detail tape.
        FiscalState fiscal(s, PrinterEpochSeconds(context_));
        ReductionFigures z;
        z.crz = static_cast<uint32_t>(crz);
        z.coo = static_cast<uint32_t>(coo);
        z.cro = static_cast<uint32_t>(std::max<int64_t>(1, s.Counter(kCounterCro)));
        z.user = static_cast<uint32_t>(s.GetInt("user_number", 1));
        z.movementDay = b.dayOpen ? DayOf(b.dayOpenDate) : now.day;
        if (z.movementDay == kBlankDay) z.movementDay = now.day;
        z.gross = b.dayTotals.count("gross") ? b.dayTotals.at("gross") : 0;
        z.grandTotal = fiscal.GrandTotal();
        z.issDiscount = s.Get("iss_discount") == "S" ? 'S' : 'N';
        z.gnf = static_cast<uint32_t>(s.Counter(kCounterGnf));
        z.ccf = static_cast<uint32_t>(s.Counter(kCounterCcf));
        z.cfc = static_cast<uint32_t>(s.Counter(kCounterCancelledCoupons));
        z.grg = static_cast<uint32_t>(s.Counter(kCounterGrg));
        z.cdc = static_cast<uint32_t>(s.Counter(kCounterCdc));
        z.emitted = now;
        for (const TaxRate& rate : b.taxRates) {
            auto it = b.taxTotals.find(rate.code);
            z.partials.emplace_back(TotaliserCode(rate.code, b.taxRates),
                                    it == b.taxTotals.end() ? 0 : it->second);
        }
        for (const auto& [name, amount] : b.taxTotals) {
            if (amount == 0 || (name.size() == 2 && (name[0] == 'T' || name[0] == 'S') &&
                                name[1] >= 'a' && name[1] <= 'z'))
                continue;
            z.partials.emplace_back(TotaliserCode(name, b.taxRates), amount);
        }
        const std::pair<const char*, const char*> named[] = {
            {"voids_icms", "Can-T"}, {"voids_iss", "Can-S"},    {"discounts_icms", "DT"},
            {"discounts_iss", "DS"}, {"surcharges_icms", "AT"}, {"surcharges_iss", "AS"}};
        for (const auto& [key, totaliser] : named) {
            auto it = b.dayTotals.find(key);
            if (it != b.dayTotals.end() && it->second != 0)
                z.partials.emplace_back(totaliser, it->second);
        }
        for (const std::string& row : Split(s.Get("mf_nonfiscal_day"), ';')) {
            auto parts = Split(row, ':');
            if (parts.size() != 3) continue;
            const int number = static_cast<int>(ParseDecimal(parts[0], 99).value_or(0));
            z.nonFiscal.push_back(
                {NameAt(s, "nonfiscal_table", number),
                 static_cast<int64_t>(ParseDecimal(parts[1], INT64_MAX).value_or(0)),
                 static_cast<uint32_t>(ParseDecimal(parts[2], 999999).value_or(0))});
        }
        s.Set("mf_nonfiscal_day", "");
        for (const PaymentMethod& m : b.payments) {
            auto it = b.paymentTotals.find(m.number);
            if (it != b.paymentTotals.end() && it->second != 0)
                z.payments.emplace_back(m.name, it->second);
        }
        for (const TaxRate& rate : b.taxRates)
            z.taxRates.emplace_back(rate.code[0], static_cast<uint16_t>(rate.rate));
        FiscalMemory(s).AppendReduction(z);

        TapeDocument d = document(kTapeReductionZ, 0);
        d.crz = static_cast<uint16_t>(crz);
        reportLines(d, 1);
        std::string figures;
        ByteWriter(figures).U16(static_cast<uint32_t>(crz)).I64(z.gross).I64(z.grandTotal);
        d.Record(kTapeFigures, figures);
        AppendTapeDocument(s, d);
        return;
    }

    if (!b.dayOpen && s.GetInt("day_open") != 0) {
        FiscalMemory(s).AppendDayOpening(static_cast<uint32_t>(crz + 1),
                                         static_cast<uint32_t>(s.GetInt("day_first_coo")), now);
    }
    const bool cancels = (code == 0x0A18 || code == 0x0E18) && request_.extension == 0x0008;
    const bool closes = code == 0x0A06 || code == 0x0E06 || cancels;
    if (WritesItsOwnDocument(code) || OpensADocument(request_) || (!closes && coo == b.coo)) return;

    const LastDocument last = FiscalState(s, PrinterEpochSeconds(context_)).lastDocument();
    if (code == 0x0802 || code == 0x0805) {
        TapeDocument d = document(code == 0x0802 ? kTapeReadingX : kTapeDayStart, 0);
        if (code == 0x0805) d.Line("ABERTURA DO DIA");
        reportLines(d, 2);
        std::string figures;
        FiscalState fiscal(s, PrinterEpochSeconds(context_));
        ByteWriter(figures)
            .U16(static_cast<uint32_t>(crz))
            .I64(fiscal.DayTotal("gross"))
            .I64(fiscal.GrandTotal());
        d.Record(kTapeFigures, figures);
        AppendTapeDocument(s, d);
        return;
    }

    if (code == 0x0A06 || (code == 0x0A18 && b.coupon.open)) {
        // The coupon as it stood before the command: items, adjustments, payments.
        const Coupon& c = b.coupon;
        if (!c.open) return;
        TapeDocument d = document(kTapeCoupon, static_cast<uint32_t>(c.ccf));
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
        for (const CouponItem& it : c.items) {
            std::string body;
            ByteWriter(body)
                .U16(static_cast<uint32_t>(it.number))
                .Text(it.code, 14)
                .Text(it.description, 29)
                .I64(it.quantity)
                .Text(it.unit, 2)
                .I64(it.unitPrice)
                .Text(TotaliserCode(it.tax, b.taxRates), 7)
                .I64(it.total)
                .U16(0);
            d.Record(kTapeItem, body);
            d.Line(Fmt("%03lld ", it.number) + PadRight(it.description, 30) +
                   PadLeft(Cents(it.total), 22));
            if (it.discount != 0 || it.surcharge != 0) {
                const bool discount = it.discount != 0;
                std::string adj;
                ByteWriter(adj)
                    .U16(static_cast<uint32_t>(it.number))
                    .Text(discount ? "D" : "A", 1)
                    .I64(discount ? it.discount : it.surcharge);
                d.Record(kTapeItemAdjustment, adj);
                d.Line((discount ? "DESCONTO ITEM " : "ACRESCIMO ITEM ") +
                       Fmt("%03lld", it.number) +
                       PadLeft(Cents(discount ? it.discount : it.surcharge), 38));
            }
            if (it.cancelledSurcharge != 0) {
                // An increase taken back on its own: the reduction counts it as a cancellation.
                std::string adj;
                ByteWriter(adj)
                    .U16(static_cast<uint32_t>(it.number))
                    .Text("C", 1)
                    .I64(it.cancelledSurcharge);
                d.Record(kTapeItemAdjustment, adj);
                d.Line("CANCELAMENTO ACRESCIMO ITEM " + Fmt("%03lld", it.number) +
                       PadLeft(Cents(it.cancelledSurcharge), 25));
            }
            if (it.cancelled) {
                std::string cancelled;
                ByteWriter(cancelled).U16(static_cast<uint32_t>(it.number)).I64(it.total);
                d.Record(kTapeItemCancelled, cancelled);
                d.Line("CANCELAMENTO ITEM " + Fmt("%03lld", it.number) +
                       PadLeft(Cents(it.total), 35));
            }
        }
        if (c.SubtotalAdjusted()) {
            const bool discount = c.subtotalDiscount != 0;
            std::string adj;
            ByteWriter(adj)
                .Text(discount ? "D" : "A", 1)
                .I64(discount ? c.subtotalDiscount : c.subtotalSurcharge);
            d.Record(kTapeSubtotalAdjustment, adj);
        }
        if (c.cancelledSubtotalSurcharge != 0) {
            std::string adj;
            ByteWriter(adj).Text("C", 1).I64(c.cancelledSubtotalSurcharge);
            d.Record(kTapeSubtotalAdjustment, adj);
            d.Line("CANCELAMENTO ACRESCIMO SUBTOTAL" +
                   PadLeft(Cents(c.cancelledSubtotalSurcharge), 25));
        }
        std::string total;
        ByteWriter(total).I64(c.Due()).I64(c.Gross());
        d.Record(kTapeTotal, total);
        d.Line("TOTAL R$" + PadLeft(Cents(c.Due()), 48));
        for (const CouponPayment& p : c.payments) {
            std::string name;
            for (const PaymentMethod& m : b.payments)
                if (m.number == p.method) name = m.name;
            std::string body;
            ByteWriter(body).Text(name, 15).I64(p.amount).Text("N", 1).I64(0);
            d.Record(kTapePayment, body);
            d.Line(PadRight(name, 30) + PadLeft(Cents(p.amount), 26));
        }
        if (c.Change() > 0) {
            std::string change;
            ByteWriter(change).I64(c.Change());
            d.Record(kTapeChange, change);
            d.Line("TROCO R$" + PadLeft(Cents(c.Change()), 48));
        }
        if (code == 0x0A18) {
            std::string body;
            ByteWriter(body).U32(static_cast<uint32_t>(c.coo)).I64(c.Due());
            d.Record(kTapeCancellation, body);
            d.Line(PadLeft("CUPOM FISCAL CANCELADO", 39));
        }
        AppendTapeDocument(s, d);
        return;
    }

    if (cancels && coo != b.coo) {
        // The cancellation of the last coupon or receipt: a document of its own.
        auto lastCoupon = Split(b.lastCoupon, ',');
        const bool coupon = code == 0x0A18;
        TapeDocument d = document(coupon ? kTapeCouponCancellation : kTapeNonFiscalCancellation, 0);
        const uint32_t cancelled =
            coupon && !lastCoupon.empty()
                ? static_cast<uint32_t>(ParseDecimal(lastCoupon[0], 999999).value_or(0))
                : static_cast<uint32_t>(b.coo);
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
        AppendTapeDocument(s, d);
        return;
    }

    // The non-fiscal documents, by the type the printer now reports as its last document.
    uint16_t type = kTapeNonFiscal;
    uint32_t counter = static_cast<uint32_t>(s.Counter(kCounterGnf));
    if (last.type == kDocManagementReport) {
        type = kTapeManagementReport;
        counter = static_cast<uint32_t>(s.Counter(kCounterGrg));
    } else if (last.type == kDocCardVoucher || last.type == kDocCardVoucherCopy) {
        type = kTapeCardVoucher;
        counter = static_cast<uint32_t>(s.Counter(kCounterCdc));
    } else if (last.type == kDocCancelledReceipt) {
        type = kTapeNonFiscalCancellation;
    }
    TapeDocument d = document(type, counter);
    d.Line(type == kTapeManagementReport ? PadLeft("RELATORIO GERENCIAL", 37)
           : type == kTapeCardVoucher    ? PadLeft("COMPROVANTE DE CREDITO OU DEBITO", 44)
                                         : PadLeft("COMPROVANTE NAO FISCAL", 39));
    if (type == kTapeNonFiscal || type == kTapeNonFiscalCancellation) {
        const bool counts = type == kTapeNonFiscal;
        std::map<int, std::pair<int64_t, uint32_t>> day;
        for (const std::string& row : Split(s.Get("mf_nonfiscal_day"), ';')) {
            auto parts = Split(row, ':');
            if (parts.size() != 3) continue;
            auto& entry = day[static_cast<int>(ParseDecimal(parts[0], 99).value_or(0))];
            entry.first = static_cast<int64_t>(ParseDecimal(parts[1], INT64_MAX).value_or(0));
            entry.second = static_cast<uint32_t>(ParseDecimal(parts[2], 999999).value_or(0));
        }
        for (const auto& [totaliser, amount] : ParseNonFiscalItems(b.nfItems)) {
            const std::string name = NameAt(s, "nonfiscal_table", totaliser);
            std::string body;
            ByteWriter(body).U8(static_cast<uint32_t>(totaliser)).Text(name, 15).I64(amount);
            d.Record(kTapeNonFiscalItem, body);
            d.Line(PadRight(name, 30) + PadLeft(Cents(amount), 26));
            if (!counts) continue;
            day[totaliser].first += amount;
            day[totaliser].second += 1;
        }
        std::string rows;
        for (const auto& [totaliser, entry] : day)
            rows += (rows.empty() ? "" : ";") + std::to_string(totaliser) + ":" +
                    std::to_string(entry.first) + ":" + std::to_string(entry.second);
        if (counts) s.Set("mf_nonfiscal_day", rows);
        d.Line("TOTAL R$" + PadLeft(Cents(last.value), 48));
    }
    AppendTapeDocument(s, d);
}

}  // namespace emulator
