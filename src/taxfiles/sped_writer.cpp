/*
 * Builds the ECF block of a SPED file. It writes a C400 line for the equipment, then for each
 * reduction a C405 line with its C420 totalisers and C425 items, the C460 documents and C470 items
 * that fall in it, and its C490 analytic lines. During the run, AddDocument and AddItem spool
 * finished C460 and C470 lines to "docs", and each finished document spools its items' adjusted
 * sums, in a '|'-separated form of its own, to "sums". Close first drains "sums" into tables per
 * CRZ, then drains "docs", opening each reduction's block as its documents arrive. Reductions and
 * their totals must be given before Close, and a document's items must follow its AddDocument.
 */
#include "taxfiles/sped_writer.h"

#include <algorithm>
#include <array>

#include "core/text_helpers.h"
#include "taxfiles/coupon_lines.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/number_text.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// The documents' lines, and apart from them each item's sums for its day.
const std::string kDocuments = "docs";
const std::string kSums = "sums";

// Blanks, the separator and control bytes count here; the cast keeps bytes above 0x7F, which are
// negative as a signed char, from counting as control bytes.
bool IsFieldBlank(char c) { return c == ' ' || c == '|' || static_cast<unsigned char>(c) < 0x20; }

// A field of a SPED line: no '|' and no control characters inside (they become blanks), no
// blanks at its end, cut to at most `most` characters.
void AppendClean(std::string& out, std::string_view text,
                 std::size_t most = std::string_view::npos) {
    // Trailing blanks are dropped before the cut, then inner ones become spaces: "AB|C |" gives
    // "AB C", and with most 2 it gives "AB".
    std::size_t end = text.size();
    while (end > 0 && IsFieldBlank(text[end - 1])) --end;
    for (char c : text.substr(0, std::min(end, most))) out.push_back(IsFieldBlank(c) ? ' ' : c);
}

std::string Clean(std::string_view text, std::size_t most = std::string_view::npos) {
    std::string out;
    AppendClean(out, text, most);
    return out;
}

std::string DdMmYyyy(const std::string& yyyymmdd) {
    // YYYYMMDD becomes DDMMYYYY, and a text that IsDateText rejects gives an empty field.
    if (!IsDateText(yyyymmdd)) return {};
    return yyyymmdd.substr(6, 2) + yyyymmdd.substr(4, 2) + yyyymmdd.substr(0, 4);
}

// A number field of the layout holds at most `digits` digits and no sign: a value it cannot hold
// leaves the field empty rather than print wider, or print another number.
bool Fits(int64_t value, int digits) { return value >= 0 && value < core::PowerOfTen(digits); }

// A code of exactly that many digits, zero-filled.
std::string Padded(int64_t value, int digits) {
    std::string text;
    // A value that does not fit gives an empty text: 60 in three digits gives "060", and 1000
    // gives "".
    if (Fits(value, digits)) AppendZeroFilled(text, static_cast<uint64_t>(value), digits);
    return text;
}

// A number of at most that many digits.
void AppendBounded(std::string& out, int64_t value, int digits) {
    // A negative value, or one wider than the field, adds nothing and leaves the field empty.
    if (Fits(value, digits)) AppendNumber(out, value);
}

std::string Bounded(int64_t value, int digits) {
    std::string text;
    AppendBounded(text, value, digits);
    return text;
}

// The widths of the number fields the layout bounds.
constexpr int kCashRegisterDigits = 3;  // C400 ECF_CX
constexpr int kCstDigits = 3;           // C470 and C490 CST_ICMS
constexpr int kCfopDigits = 4;          // C470 and C490 CFOP
constexpr int kCroDigits = 3;           // C405 CRO
constexpr int kCrzDigits = 6;           // C405 CRZ
constexpr int kCooDigits = 9;           // C405 NUM_COO_FIN, C460 NUM_DOC
constexpr int kTaxIdDigits = 14;        // C460 CPF_CNPJ

// The fields of a '|'-separated line (the first and last '|' enclose them): the first N of them
// into fields, and the count of all.
template <std::size_t N>
std::size_t Fields(std::string_view line, std::array<std::string_view, N>& fields) {
    // Text before the first '|' or after the last is not a field: "|C460|2D|00|123|" gives the
    // four fields C460, 2D, 00 and 123, and a line with no '|' gives 0.
    std::size_t count = 0;
    std::size_t start = line.find('|');
    if (start == std::string_view::npos) return 0;
    // One pass over the short line: a search per field costs more than the fields' bytes.
    for (std::size_t end = start + 1; end < line.size(); ++end) {
        if (line[end] != '|') continue;
        // Fields beyond N are counted but not kept, so callers compare the count with N before
        // they read the fields.
        if (count < N) fields[count] = line.substr(start + 1, end - start - 1);
        ++count;
        start = end;
    }
    return count;
}

// The entry of a key, made when missing.
template <typename Map>
typename Map::mapped_type& Entry(Map& map, std::string_view key) {
    // The lookup takes the string_view as it is, which needs a map with a comparison that accepts
    // it; a std::string is built only for a new key.
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), typename Map::mapped_type{}).first;
    return it->second;
}

void AppendAmount(std::string& out, int64_t value, int decimals) {
    // Amounts are written as fixed point with a comma before the decimal places.
    AppendFixedPoint(out, Magnitude(value), decimals, ',');
}

}  // namespace

std::string SpedWriter::Amount(int64_t value, int decimals) {
    std::string text;
    AppendAmount(text, value, decimals);
    return text;
}

void SpedWriter::SetParameters(const SpedParameters& parameters) {
    parameters_ = parameters;
    // The taxed CST and the CFOP are formatted once here; a value wider than three or four digits
    // gives an empty text, so every line that uses it gets an empty field.
    taxedCstText_ = Padded(parameters.taxedCst, kCstDigits);
    cfopText_ = Padded(parameters.cfop, kCfopDigits);
}

// "01T1800" taxed at 18.00 %, "F1" substitution, "I1" exempt, "N1" not taxed; ISS totalisers
// ("01S0500", "FS1", ...) are not ICMS.
SpedWriter::ItemTax SpedWriter::TaxOf(std::string_view totaliser) const {
    ItemTax tax;
    // A taxed ICMS totaliser has 'T' at index 2 and four rate digits after it: "01T1800" gives
    // rate 1800, in hundredths of a percent, with the configured taxed CST.
    if (totaliser.size() >= 7 && totaliser[2] == 'T' && IsAllDigits(totaliser.substr(3, 4))) {
        tax.icms = true;
        tax.cst = taxedCstText_;
        tax.rated = true;
        tax.rate = static_cast<int>(NumberOfDigits(totaliser.substr(3, 4)));
    } else if (!totaliser.empty() && totaliser.size() <= 2) {
        switch (totaliser[0]) {
            case 'F':
                tax.cst = "060";
                break;
            case 'I':
                tax.cst = "040";
                break;
            case 'N':
                tax.cst = "041";
                break;
            default:
                break;
        }
        // An item is ICMS only if its letter gave a CST.
        tax.icms = !tax.cst.empty();
    }
    return tax;
}

void SpedWriter::AppendAnalyticKey(std::string& out, const ItemTax& tax) const {
    out += tax.cst;
    out += '|';
    out += cfopText_;
    out += '|';
    // The key is CST|CFOP|rate, and only taxed totalisers write a rate, so substituted, exempt and
    // non-taxed items share one key for each CST.
    if (tax.rated) AppendAmount(out, tax.rate, 2);
}

void SpedWriter::SetEquipment(const std::string& model, const std::string& serial,
                              const std::string& ecfNumber) {
    model_ = model;
    serial_ = serial;
    ecfNumber_ = ecfNumber;
}

bool SpedWriter::Open(const std::string& outputPath, const std::string& workFolder) {
    Discard();
    // The output file is opened only at Close; Open keeps its path and starts the scratch spools.
    outputPath_ = outputPath;
    const bool started = spools_.Start(outputPath, workFolder);
    reductions_.clear();
    reductionTotals_.clear();
    // The cached reduction pointer is cleared together with the reductions it points into.
    lastFound_ = nullptr;
    currentCoo_ = -1;
    holding_ = false;
    heldCount_ = 0;
    open_ = true;
    return started;
}

std::string SpedWriter::Model() const {
    // This model code goes on the C400 and C460 lines: the configured code cut to two characters,
    // or "2D" when none is set.
    return parameters_.model.empty() ? "2D" : parameters_.model.substr(0, 2);
}

// Reductions are keyed by CRZ, so a later one with the same CRZ replaces the earlier; WriteDays
// walks them in key order.
void SpedWriter::AddReduction(const SintegraReduction& values) { reductions_[values.crz] = values; }

void SpedWriter::SetReductionTotals(int64_t crz, const std::vector<ReductionTotalValues>& totals) {
    // When present, the reduction's own totaliser amounts are stated in its C420 lines in place of
    // the documents' sums.
    reductionTotals_[crz] = CouponTotalisersOf(totals);
}

void SpedWriter::AddDocument(const CouponValues& v) {
    if (!open_) return;
    // The previous document's held items become sums before this document's state replaces theirs.
    FinishDocument();
    currentCoo_ = v.coo;
    currentCancelled_ = v.cancelled == 'S';
    currentCancelledIncrease_ = v.cancelledIncrease;
    holding_ = true;
    // This document's items are counted from zero, while the held vector keeps its slots for
    // reuse.
    heldCount_ = 0;
    adjustments_ = {};
    adjustments_.discount = {v.discount, v.discountKind};
    adjustments_.increase = {v.increase, v.increaseKind};
    adjustments_.order = v.adjustmentOrder;
    line_ = "|C460|";
    line_ += Model();
    // A cancelled document is written with status 02 and only its model, status and COO; its other
    // fields stay empty.
    line_ += currentCancelled_ ? "|02|" : "|00|";
    AppendBounded(line_, v.coo, kCooDigits);
    if (currentCancelled_) {
        line_ += "|||||||\r\n";
    } else {
        line_ += '|';
        line_ += DdMmYyyy(v.date);
        line_ += '|';
        AppendAmount(line_, v.netTotal, 2);
        line_ += "|||";
        // A consumer ID of zero or less, or one longer than 14 digits, leaves the field empty.
        if (v.consumerTaxId > 0) AppendBounded(line_, v.consumerTaxId, kTaxIdDigits);
        line_ += '|';
        AppendClean(line_, v.consumerName, 60);
        line_ += "|\r\n";
    }
    // The C460 line goes to the documents spool whole, with its line end; WriteDays later decides
    // which reduction it falls under.
    spools_.Append(kDocuments, line_);
}

void SpedWriter::AddItem(const CouponItemValues& item) {
    // Items are taken only while their own document is held, so an item with another COO, or one
    // that comes after Close, is dropped.
    if (!open_ || !holding_ || item.coo != currentCoo_) return;
    const bool cancelled = item.status == 'S';
    const int64_t quantity = Thousandths(item.quantity, item.quantityDecimals);
    // A new slot is made only when the held vector is full; the slots of earlier documents are
    // overwritten in place.
    if (heldCount_ == held_.size()) held_.emplace_back();
    HeldItem& held = held_[heldCount_++];
    // The item's totalising part is copied first, then the cleaned texts and the net quantity are
    // set on top of it.
    static_cast<TotalisedItem&>(held) = TotalisedItemOf(item);
    held.totaliser.clear();
    AppendClean(held.totaliser, item.totalizer);
    held.code.clear();
    AppendClean(held.code, item.code, 60);
    held.unit.clear();
    AppendClean(held.unit, item.unit, 6);
    // The held quantity is in thousandths and net of the cancelled quantity, for the C425 sums;
    // the C470 line shows both quantities.
    held.quantity = quantity - Thousandths(item.cancelledQuantity, item.quantityDecimals);
    const ItemTax tax = TaxOf(held.totaliser);
    // Every item is held for the totalising, but only a standing ICMS item of a standing document
    // gets a C470 line.
    if (cancelled || currentCancelled_ || !tax.icms) return;
    line_ = "|C470|";
    line_ += held.code;
    line_ += '|';
    AppendAmount(line_, quantity, 3);
    line_ += '|';
    if (item.cancelledQuantity > 0) {
        AppendAmount(line_, Thousandths(item.cancelledQuantity, item.quantityDecimals), 3);
    }
    line_ += '|';
    line_ += held.unit;
    line_ += '|';
    AppendAmount(line_, item.total, 2);
    line_ += '|';
    AppendAnalyticKey(line_, tax);
    line_ += "|||\r\n";
    spools_.Append(kDocuments, line_);
}

void SpedWriter::SumsLine(char kind, std::string_view totaliser, const HeldItem* item,
                          int64_t value, int64_t tax) {
    // The sums line has eight fields: COO, kind ('I' for item, 'T' for totaliser), totaliser,
    // code, net quantity, unit, value and tax; a 'T' line has an empty code, a quantity of 0 and
    // an empty unit.
    line_ = "|";
    AppendNumber(line_, currentCoo_);
    line_ += '|';
    line_ += kind;
    line_ += '|';
    line_ += totaliser;
    line_ += '|';
    if (item != nullptr) {
        line_ += item->code;
        line_ += '|';
        AppendNumber(line_, item->quantity);
        line_ += '|';
        line_ += item->unit;
    } else {
        line_ += "|0|";
    }
    line_ += '|';
    AppendNumber(line_, value);
    line_ += '|';
    AppendNumber(line_, tax);
    line_ += "|\r\n";
    spools_.Append(kSums, line_);
}

void SpedWriter::FinishDocument() {
    if (!holding_) return;
    holding_ = false;
    // The held items and the document's adjustments are totalised into totals_, whose shares and
    // values are read below by the same index as held_.
    TotaliseCoupon(held_, heldCount_, currentCancelled_, currentCancelledIncrease_, adjustments_,
                   totals_);
    // A cancelled document gives no item sums, though its named totals below are still spooled.
    for (std::size_t i = 0; i < heldCount_ && !currentCancelled_; ++i) {
        const HeldItem& held = held_[i];
        if (!held.standing || held.totaliser.empty()) continue;
        const SharedItem& shared = totals_.shares[i];
        const int64_t value = totals_.Value(i);
        const ItemTax tax = TaxOf(held.totaliser);
        // An item with an adjusted share keeps the tax worked out for it; any other takes value
        // times rate over 10000, so a value of 1000 at rate 1800 gives 180.
        const int64_t taxAmount = shared.adjusted ? shared.taxAmount : value * tax.rate / 10000;
        // Only rated totalisers carry tax; substituted, exempt and non-taxed items are summed with
        // a tax of 0.
        SumsLine('I', held.totaliser, &held, value, tax.rated ? taxAmount : 0);
    }
    for (int n = 0; n < kNamedTotaliserCount; ++n) {
        // Only named totalisers with a non-zero amount get a 'T' line.
        if (totals_.named[n] != 0)
            SumsLine('T', kNamedTotaliserCodes[n], nullptr, totals_.named[n], 0);
    }
    heldCount_ = 0;
}

bool SpedWriter::Line(const std::vector<std::string>& fields) {
    // Each field is followed by '|' after an opening '|', and the line ends with CR LF, as the
    // spooled lines do.
    std::string line = "|";
    for (const auto& f : fields) line += f + "|";
    return output_.Write(line + "\r\n");
}

const SintegraReduction* SpedWriter::ReductionOf(int64_t coo) const {
    // Documents come in COO order: most look-ups hit the reduction the last one found.
    if (lastFound_ != nullptr && coo >= lastFound_->firstCoo && coo <= lastFound_->coo) {
        return lastFound_;
    }
    // On a miss every reduction is tried; a COO that falls in none of them gives null, and its
    // lines are left out of the file.
    for (const auto& [crz, r] : reductions_) {
        if (coo >= r.firstCoo && coo <= r.coo) return lastFound_ = &r;
    }
    return nullptr;
}

bool SpedWriter::SumDays(std::map<int64_t, Day>& days) {
    // One pass over the items' sums: each item's COO finds its reduction.
    LastSums last;
    // Each chunk is split into lines, and each line is added to the day of its COO's reduction.
    return spools_.DrainChunks(kSums, [&](std::span<char> lines) {
        return SpoolSet::ForEachLine(lines, [&](std::span<char> line) {
            SumLine(days, last, {line.data(), line.size()});
            return true;
        });
    });
}

void SpedWriter::SumLine(std::map<int64_t, Day>& days, LastSums& last, std::string_view line) {
    std::array<std::string_view, 8> f;
    // A line with fewer than eight fields is skipped, as is a line whose COO falls in no
    // reduction.
    if (Fields(line, f) < f.size()) return;
    const SintegraReduction* r = ReductionOf(NumberOfDigits(f[0]));
    if (r == nullptr) return;
    // Lines come by document, a day's after another's, and a document's items mostly on one
    // totaliser: the day and the totaliser of the line before are taken again without a look-up.
    if (last.day == nullptr || last.crz != r->crz) {
        // A new reduction resets the cache, so no pointer from the previous day is used on this
        // one.
        last = LastSums{};
        last.crz = r->crz;
        last.day = &days[r->crz];
    }
    Day& day = *last.day;
    const std::string_view totaliser = f[2];
    const int64_t value = NumberOfDigits(f[6]);
    if (last.totaliser == nullptr || last.totaliserCode != totaliser) {
        last.totaliserCode.assign(totaliser);
        // A change of totaliser reloads its entry and its tax, and drops the analytic entry, whose
        // key depends on that tax.
        last.totaliser = &Entry(day.totalisers, totaliser);
        last.tax = TaxOf(totaliser);
        last.analytic = nullptr;
    }
    Totaliser& t = *last.totaliser;
    // Both 'I' and 'T' lines add to the totaliser's amount; only 'I' lines go on to the item and
    // analytic sums.
    t.value += value;
    if (f[1] != "I") return;
    auto& summary = Entry(t.items, f[3]);
    summary.quantity += NumberOfDigits(f[4]);
    // A code keeps the unit of its last line.
    summary.unit = f[5];
    summary.value += value;
    const ItemTax& tax = last.tax;
    if (tax.icms) {
        if (last.analytic == nullptr) {
            key_.clear();
            AppendAnalyticKey(key_, tax);
            last.analytic = &Entry(day.analytic, key_);
        }
        Analytic& a = *last.analytic;
        a.operation += value;
        // Base and tax are summed only at a positive rate; any other ICMS item adds to the
        // operation value alone.
        if (tax.rate > 0) {
            a.base += value;
            a.tax += NumberOfDigits(f[7]);
        }
    }
}

bool SpedWriter::WriteDays(const std::map<int64_t, Day>& days) {
    // A reduction with no summed lines uses this empty day, yet it still gets its C405 line and,
    // from its own figures, its C420 lines.
    static const Day kEmpty;
    auto next = reductions_.begin();
    auto opened = reductions_.end();
    bool ok = true;
    // closeDay writes the C490 lines of the reduction opened last, after its documents.
    auto closeDay = [&]() {
        if (opened == reductions_.end()) return;
        const auto found = days.find(opened->first);
        const Day& day = found == days.end() ? kEmpty : found->second;
        for (const auto& [key, a] : day.analytic) {
            ok = ok && Line({"C490", key, Amount(a.operation, 2), Amount(a.base, 2),
                             Amount(a.tax, 2), ""});
        }
    };
    // openDay writes the next reduction's C405 line with its C420 and C425 lines, then makes that
    // reduction the opened one.
    auto openDay = [&]() {
        const SintegraReduction& r = next->second;
        const auto found = days.find(r.crz);
        const Day& day = found == days.end() ? kEmpty : found->second;
        ok = ok &&
             Line({"C405", DdMmYyyy(DateTextFromDayNumber(r.dayNumber)), Bounded(r.cro, kCroDigits),
                   Bounded(r.crz, kCrzDigits), Bounded(r.coo, kCooDigits), Amount(r.grandTotal, 2),
                   Amount(r.grossSale, 2)});
        auto state = [&](const std::string& code, int64_t value, const Totaliser* sold) {
            ok = ok && Line({"C420", code, Amount(value, 2), "", ""});
            if (sold == nullptr) return;
            for (const auto& [item, s] : sold->items) {
                ok = ok && Line({"C425", item, Amount(s.quantity, 3), s.unit, Amount(s.value, 2),
                                 "", ""});
            }
        };
        const auto own = reductionTotals_.find(r.crz);
        if (own == reductionTotals_.end()) {
            for (const auto& [code, t] : day.totalisers) state(code, t.value, &t);
        } else {
            // The reduction's own figures, every totaliser with an amount and every one the day's
            // items were sold on; the documents' sums stay the comparison's.
            std::map<std::string, const Totaliser*> stated;
            for (const auto& [code, amount] : own->second)
                if (amount != 0) stated.emplace(code, nullptr);
            // Day codes are mapped through TotaliserCode to match the reduction's codes, and their
            // C425 items come from the day's sums.
            for (const auto& [code, t] : day.totalisers) stated[TotaliserCode(code)] = &t;
            for (const auto& [code, sold] : stated) {
                const auto z = own->second.find(code);
                state(code, z == own->second.end() ? 0 : z->second, sold);
            }
        }
        opened = next++;
    };
    // Opens every reduction up to the one of the CRZ given (all that are left for -1).
    auto advanceTo = [&](int64_t crz) {
        // Each reduction up to the CRZ is closed and opened in turn, so reductions without
        // documents still get their block, in key order.
        while (next != reductions_.end() && (crz < 0 || next->first <= crz)) {
            closeDay();
            openDay();
        }
    };
    bool placing = false;
    ok = ok && spools_.Drain(kDocuments, [&](std::string& line) {
        if (line.compare(0, 6, "|C460|") == 0) {
            std::array<std::string_view, 4> f;
            const SintegraReduction* r =
                Fields(line, f) >= f.size() ? ReductionOf(NumberOfDigits(f[3])) : nullptr;
            // A document is placed only if its COO falls in a reduction no earlier than the one
            // opened; otherwise it and the C470 lines after it are not written.
            placing = r != nullptr && (opened == reductions_.end() || r->crz >= opened->first);
            if (placing) advanceTo(r->crz);
        }
        // Lines before the first C460, and the lines of documents that were not placed, are
        // consumed without being written.
        return !placing || output_.Write(line);
    });
    // After the documents, every reduction left is opened, and the last one is closed.
    advanceTo(-1);
    closeDay();
    return ok;
}

bool SpedWriter::Close() {
    if (!open_) return false;
    // The last document is still held, and it must become sums before the sums spool is read.
    FinishDocument();
    // The output opens only now, and only if no spool write failed.
    bool ok = !spools_.Failed() && output_.Open(outputPath_);
    ok = ok && Line({"C400", Model(), Clean(model_, 20), Clean(serial_, 21),
                     Bounded(parameters_.cashRegister != 0 ? parameters_.cashRegister
                                                           : NumberOfDigits(ecfNumber_),
                             kCashRegisterDigits)});
    std::map<int64_t, Day> days;
    // SumDays must run first, because WriteDays reads the day tables it fills while writing the
    // documents.
    ok = ok && SumDays(days) && WriteDays(days);
    ok = ok && output_.Commit();
    // The scratch spools are removed and the writer is closed whether or not the close succeeded.
    Discard();
    return ok;
}

void SpedWriter::Discard() {
    output_.Discard();
    spools_.RemoveAll();
    open_ = false;
}

}  // namespace taxfiles
