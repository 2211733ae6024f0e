/*
 * Writes a SINTEGRA file from a run of reductions and coupon items, given in day order. Open
 * leaves blank room at the file's start. AddReductionZ can write a 60M line straight to the file.
 * AddCouponItem spools each 60I line to a scratch set and adds the item to the day's tables of tax
 * labels, products and product facts. WriteDaySummary turns those tables into 60A and 60D lines,
 * folds them into monthly and run-wide tables and clears them, and WriteDayItems then moves the
 * spooled 60I lines to the file or drops them. Close writes 60R, 75 and 90, puts records 10 and 11
 * into the reserved room and commits.
 */
#include "taxfiles/sintegra_writer.h"

#include <algorithm>
#include <cctype>

#include "taxfiles/fixed_width_record.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// Every line is this many characters before its end; Finished pads to it, and the header room and
// record 90 are sized from it.
constexpr std::size_t kLineWidth = 126;
// Name of the scratch spool that holds the 60I lines of the day under way.
const std::string kDayItems = "60I";
// The ECF's fiscal coupon in the model code table.
constexpr const char* kCouponModel = "2D";

// A tax label made of a rate's four digits is a taxed item: its total is the base of the tax.
bool IsRateLabel(const std::string& label) { return label.size() == 4 && IsAllDigits(label); }

// The label of an item that was sold, not cancelled: the one that tells a product's rate.
bool IsStandingLabel(const std::string& label) { return label != "CANC"; }

// Blank-fills the record to the line's width and ends the line: its body is then the whole line.
const std::string& Finished(FixedWidthRecord& record) {
    // The min keeps the count from wrapping when a record already reaches the width, so such a
    // record gets no blanks.
    record.Blanks(kLineWidth - std::min(kLineWidth, record.Size()));
    return record.EndLine().Body();
}

// A last line without its '\n' still counts: "a\nb" gives 1 + 1 = 2, "a\nb\n" gives 2, and an
// empty text gives 0.
int64_t LineCount(std::string_view lines) {
    const auto ends = std::count(lines.begin(), lines.end(), '\n');
    return ends + (lines.empty() || lines.back() == '\n' ? 0 : 1);
}

}  // namespace

void SintegraWriter::SetEstablishment(const SintegraEstablishment& values, const std::string& first,
                                      const std::string& last) {
    establishment_ = values;
    periodFirst_ = YmdFromDmy(first);
    periodLast_ = YmdFromDmy(last);
    // If either end fails to convert, both are cleared, so records 10 and 75 take the earliest and
    // latest noted dates rather than half of a given period.
    if (periodFirst_.empty() || periodLast_.empty()) periodFirst_ = periodLast_ = "";
}

void SintegraWriter::SetIdentity(const std::string& serial, const std::string& ecfNumber,
                                 const std::string& cnpj, const std::string& ie) {
    serial_ = serial;
    ecfNumber_ = ecfNumber;
    cnpj_ = FirstAlphanumerics(cnpj, 14);
    ie_ = FirstAlphanumerics(ie, 14);
}

bool SintegraWriter::Open(const std::string& outputPath, const std::string& workFolder) {
    // Dropping any earlier run first removes its scratch files and its unfinished output before
    // the new ones start.
    Discard();
    const bool started = spools_.Start(outputPath, workFolder) && output_.Open(outputPath);
    // Records 10 and 11 take their period from the whole run: their room comes first, their
    // text at the close.
    headerRoom_ = 2 * (kLineWidth + 2);
    // The room is two lines of the width plus two for each line's end, written as blanks only when
    // both the spools and the output started; Close overwrites exactly these bytes.
    if (started) output_.Write(std::string(headerRoom_, ' '));
    // Every count and table of an earlier run is reset, so the writer can be opened again after
    // Close or Discard.
    sixtyLines_ = 0;
    dayNumber_ = -1;
    reducedDays_.clear();
    reducedSinceDayEnd_ = false;
    dayProductInfo_.clear();
    firstDate_.clear();
    lastDate_.clear();
    dayLabels_.clear();
    dayProducts_.clear();
    months_.clear();
    products_.clear();
    open_ = true;
    return started;
}

const std::string& SintegraWriter::DateOf(int dayNumber) {
    // Records of one day reuse the cached text, and dateDay_ starts at -1, so the first call for
    // any other day number converts.
    if (dayNumber != dateDay_) {
        dateText_ = DateTextFromDayNumber(dayNumber);
        dateDay_ = dayNumber;
    }
    return dateText_;
}

void SintegraWriter::NoteDate(const std::string& date) {
    if (date.empty()) return;
    // The dates are YYYYMMDD texts, so comparing the strings orders them by day; an empty text
    // means no date was seen yet.
    if (firstDate_.empty() || date < firstDate_) firstDate_ = date;
    if (lastDate_.empty() || date > lastDate_) lastDate_ = date;
}

bool SintegraWriter::Body() {
    if (!open_) return false;
    // Every line written through Body is a type-60 line (60M, 60A or 60D), so this count feeds
    // record 90; it grows before the write, whatever the write returns.
    ++sixtyLines_;
    return output_.Write(Finished(record_));
}

void SintegraWriter::AddReductionZ(const SintegraReduction& v, bool write60M) {
    // The day is marked as reduced even when its 60M is not written, so WriteDaySummary still
    // reports the day's 60A and 60D lines.
    reducedDays_.insert(v.dayNumber);
    reducedSinceDayEnd_ = true;
    if (!write60M) return;
    const std::string& date = DateOf(v.dayNumber);
    NoteDate(date);
    FixedWidthRecord& r = record_.Restart("60");
    r.Text("M", 1).Date(date).Text(serial_, 20).Digits(ecfNumber_, 3).Text(kCouponModel, 2);
    r.Number(v.firstCoo, 6).Number(v.coo, 6).Number(v.crz, 6).Number(v.cro, 3);
    r.Number(v.grossSale, 16).Number(v.grandTotal, 16);
    Body();
}

int SintegraWriter::AddCouponItem(const SintegraItem& item) {
    if (!open_) return 1;
    const std::string& date = DateOf(item.dayNumber);
    NoteDate(date);
    // Only an item whose label is a four-digit rate has a tax base: a total of 1000 under "1800"
    // gives a base of 1000, and the same total under "F1" gives 0.
    const int64_t base = IsRateLabel(item.taxLabel) ? item.total : 0;
    FixedWidthRecord& r = record_.Restart("60");
    r.Text("I", 1).Date(date).Text(serial_, 20).Text(kCouponModel, 2).Number(item.coo, 6);
    r.Number(item.position, 3).Text(item.code, 14).Number(item.quantity, 13);
    r.Number(item.total, 13).Number(base, 12).Text(item.taxLabel, 4).Number(item.taxAmount, 12);
    // The 60I line goes to the spool and not to the file, so the caller chooses when, or whether,
    // it reaches the file; if the spool rejects it, the day's tables are left unchanged.
    if (!spools_.Append(kDayItems, Finished(r))) return 1;

    // The day of the last item added is the day that WriteDaySummary reports.
    dayNumber_ = item.dayNumber;
    // The label table holds the 60A sums: item totals per label, discounts under "DESC" and
    // cancelled increases under "CANC".
    dayLabels_[item.taxLabel] += item.total;
    if (item.discount > 0) dayLabels_["DESC"] += item.discount;
    if (item.cancelledIncrease > 0) dayLabels_["CANC"] += item.cancelledIncrease;
    // Sums are kept per pair of code and label, so one code sold under two labels gives two 60D
    // lines.
    ProductDay& product = dayProducts_[{item.code, item.taxLabel}];
    product.quantity += item.quantity;
    product.value += item.total;
    product.base += base;
    product.tax += item.taxAmount;
    // A product's rate comes from an item that stands: a cancelled one is labelled "CANC".
    auto known = dayProductInfo_.find(item.code);
    // The first item of a code fixes its description and unit; only a "CANC" label can be replaced
    // later, and then by the first standing label.
    if (known == dayProductInfo_.end()) {
        dayProductInfo_.emplace(item.code, Product{item.description, item.unit, item.taxLabel});
    } else if (!IsStandingLabel(known->second.taxLabel) && IsStandingLabel(item.taxLabel)) {
        known->second.taxLabel = item.taxLabel;
    }
    return 0;
}

void SintegraWriter::WriteDaySummary(bool analytic, bool products) {
    // A day is reported under its reduction: without it (a range that cut the day) it is left
    // out, as its 60M is.
    const bool stands = reducedSinceDayEnd_ || reducedDays_.count(dayNumber_) != 0;
    // The flag is cleared at every day's end, so a reduction counts only for the next summary;
    // reducedDays_ still lets a later summary of the same day number stand.
    reducedSinceDayEnd_ = false;
    const std::string date = DateOf(dayNumber_);
    if (stands && analytic) {
        for (const auto& [label, value] : dayLabels_) {
            if (label.empty()) continue;  // an item of no known totaliser
            FixedWidthRecord& r = record_.Restart("60");
            r.Text("A", 1).Date(date).Text(serial_, 20).Text(label, 4).Number(value, 12);
            Body();
        }
    }
    if (stands && products) {
        for (const auto& [key, sum] : dayProducts_) {
            FixedWidthRecord& r = record_.Restart("60");
            r.Text("D", 1).Date(date).Text(serial_, 20).Text(key.first, 14);
            r.Number(sum.quantity, 13).Number(sum.value, 16).Number(sum.base, 16);
            r.Text(key.second, 4).Number(sum.tax, 13);
            Body();
        }
    }
    if (stands) {
        // The first six characters of the YYYYMMDD date are the month key of 60R.
        const std::string month = date.substr(0, 6);
        for (const auto& [key, sum] : dayProducts_) {
            // Tax is not carried into the monthly sums, because the 60R line has no tax field.
            ProductDay& m = months_[{month, key}];
            m.quantity += sum.quantity;
            m.value += sum.value;
            m.base += sum.base;
        }
    }
    // Every product of a 60I line has its 75.
    for (auto& [code, info] : dayProductInfo_) {
        // Products reach the run's list whether or not the day stands, under the same rule as in
        // AddCouponItem: the first entry stays, and only a "CANC" label gives way to a standing
        // one.
        auto known = products_.find(code);
        if (known == products_.end()) {
            products_.emplace(code, std::move(info));
        } else if (!IsStandingLabel(known->second.taxLabel) && IsStandingLabel(info.taxLabel)) {
            known->second.taxLabel = info.taxLabel;
        }
    }
    // Clearing the tables starts the next day; dayNumber_ keeps the last day until an item of the
    // next day arrives.
    dayLabels_.clear();
    dayProducts_.clear();
    dayProductInfo_.clear();
}

void SintegraWriter::WriteDayItems(bool write) {
    const bool keep = write;
    // Each spooled chunk is either written to the file and counted for record 90, or, when write
    // is false, passed over so that it is dropped; a closed writer stops the drain.
    spools_.DrainChunks(kDayItems, [this, keep](std::span<char> lines) {
        if (!open_) return false;
        if (!keep) return true;
        const std::string_view text(lines.data(), lines.size());
        sixtyLines_ += LineCount(text);
        return output_.Write(text);
    });
}

std::string SintegraWriter::HeaderRecord() const {
    // A given period wins; without one, the dates noted from the written records bound record 10.
    const std::string& first = periodFirst_.empty() ? firstDate_ : periodFirst_;
    const std::string& last = periodLast_.empty() ? lastDate_ : periodLast_;
    FixedWidthRecord r("10");
    r.Digits(cnpj_, 14).Text(ie_, 14).Text(establishment_.name, 35);
    r.Text(establishment_.city, 30).Text(establishment_.state, 2).Digits(establishment_.fax, 10);
    r.Date(first).Date(last);
    // Structure of the Convênio 57/95 as amended, every kind of operation, a normal file.
    r.Text("3", 1).Text("3", 1).Text("1", 1);
    return Finished(r);
}

std::string SintegraWriter::ComplementRecord() const {
    FixedWidthRecord r("11");
    r.Text(establishment_.street, 34).Digits(establishment_.number, 5);
    r.Text(establishment_.complement, 22).Text(establishment_.district, 15);
    r.Digits(establishment_.postalCode, 8).Text(establishment_.contact, 28);
    r.Digits(establishment_.phone, 12);
    return Finished(r);
}

std::string SintegraWriter::TotalsRecord(int64_t sixties, int64_t products, int64_t lines) const {
    FixedWidthRecord r("90");
    r.Digits(cnpj_, 14).Text(ie_, 14);
    // A type's count appears only when lines of that type were written; type 99, with the line
    // total, is always present.
    if (sixties > 0) r.Number(60, 2).Number(sixties, 8);
    if (products > 0) r.Number(75, 2).Number(products, 8);
    r.Number(99, 2).Number(lines, 8);
    // Blanks fill to one short of the width, so the digit 1 is the line's last character; the
    // record is therefore ended with Line and not padded by Finished.
    r.Blanks(kLineWidth - 1 - r.Size()).Number(1, 1);
    return r.Line();
}

bool SintegraWriter::Close() {
    if (!open_) return false;
    // A failed spool or an output that is not open makes the close fail, and the short-circuits
    // skip every write below.
    bool ok = !spools_.Failed() && output_.IsOpen();
    int64_t lines = 3;  // records 10, 11 and 90
    const std::string header = HeaderRecord() + ComplementRecord();
    // The header must fill exactly the room that Open reserved, or it would leave blanks or run
    // into the first 60 line, so a size mismatch fails the close.
    ok = ok && header.size() == headerRoom_ && output_.Overwrite(0, header);
    // The 60R lines add to this count, which already holds the 60M, 60A, 60D and 60I lines.
    int64_t sixties = sixtyLines_;
    if ((mask_ & k60R) != 0) {
        for (const auto& [key, sum] : months_) {
            const std::string& month = key.first;  // YYYYMM, written MMYYYY
            FixedWidthRecord r("60");
            r.Text("R", 1).Text(month.substr(4, 2) + month.substr(0, 4), 6);
            r.Text(key.second.first, 14).Number(sum.quantity, 13).Number(sum.value, 16);
            r.Number(sum.base, 16).Text(key.second.second, 4);
            ok = ok && output_.Write(Finished(r));
            ++sixties;
        }
    }
    int64_t productLines = 0;
    if ((mask_ & k75) != 0) {
        const std::string& first = periodFirst_.empty() ? firstDate_ : periodFirst_;
        const std::string& last = periodLast_.empty() ? lastDate_ : periodLast_;
        for (const auto& [code, product] : products_) {
            FixedWidthRecord r("75");
            r.Date(first).Date(last).Text(code, 14).Blanks(8).Text(product.description, 53);
            r.Text(product.unit, 6).Zeros(5);
            // The rate column takes the label's digits as a number, so "1800" gives 1800; a label
            // that is not a rate, such as "CANC", gives 0.
            r.Number(IsRateLabel(product.taxLabel) ? NumberOfDigits(product.taxLabel) : 0, 4);
            r.Zeros(5).Zeros(13);
            ok = ok && output_.Write(Finished(r));
            ++productLines;
        }
    }
    // The total counts records 10 and 11, every 60 and 75 line, and record 90 itself.
    lines += sixties + productLines;
    ok = ok && output_.Write(TotalsRecord(sixties, productLines, lines));
    ok = ok && output_.Commit();
    // Discard runs on success and on failure alike: the scratch files are removed and the writer
    // is left closed.
    Discard();
    return ok;
}

void SintegraWriter::Discard() {
    output_.Discard();
    spools_.RemoveAll();
    open_ = false;
}

}  // namespace taxfiles
