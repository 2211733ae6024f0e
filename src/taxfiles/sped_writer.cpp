#include "taxfiles/sped_writer.h"

#include <algorithm>
#include <cstdio>

#include "taxfiles/fixed_width_record.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

const std::string kDocuments = "docs";
// A line of the document scratch file that carries an item's sums, not a record of the file.
constexpr char kSumsMark = '#';

// A field of a SPED line: no '|' and no control characters inside.
std::string Clean(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '|' || static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string DdMmYyyy(const std::string& yyyymmdd) {
    if (!IsDateText(yyyymmdd)) return {};
    return yyyymmdd.substr(6, 2) + yyyymmdd.substr(4, 2) + yyyymmdd.substr(0, 4);
}

std::string Padded(int value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    return text;
}

int64_t Thousandths(int64_t quantity, int decimals) {
    if (decimals < 0 || decimals > 3) return quantity;
    for (int d = decimals; d < 3; ++d) quantity *= 10;
    return quantity;
}

// The fields of a '|'-separated line; the first and last '|' enclose them.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = line.find('|');
    while (start != std::string::npos) {
        const std::size_t end = line.find('|', start + 1);
        if (end == std::string::npos) break;
        fields.push_back(line.substr(start + 1, end - start - 1));
        start = end;
    }
    return fields;
}

struct ItemTax {
    bool icms = false;  // an ICMS item: C470 and C490
    std::string cst;
    int rate = 0;  // hundredths of a percent
    std::string rateText;
};

// What the partial totaliser of an item says about its tax: "01T1800" taxed at 18.00 %, "F1"
// substitution, "I1" exempt, "N1" not taxed; ISS totalisers ("01S0500", "FS1", ...) are not ICMS.
ItemTax TaxOf(const std::string& totaliser, int taxedCst) {
    ItemTax tax;
    if (totaliser.size() >= 7 && totaliser[2] == 'T' && IsAllDigits(totaliser.substr(3, 4))) {
        tax.icms = true;
        tax.cst = Padded(taxedCst, 3);
        tax.rate = static_cast<int>(NumberOfDigits(totaliser.substr(3, 4)));
        tax.rateText = SpedWriter::Amount(tax.rate, 2);
    } else if (!totaliser.empty() && totaliser.size() <= 2) {
        static const std::map<char, const char*> kCst = {{'F', "060"}, {'I', "040"}, {'N', "041"}};
        const auto it = kCst.find(totaliser[0]);
        if (it != kCst.end()) {
            tax.icms = true;
            tax.cst = it->second;
        }
    }
    return tax;
}

}  // namespace

std::string SpedWriter::Amount(int64_t value, int decimals) {
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (decimals <= 0) return digits;
    if (digits.size() <= static_cast<std::size_t>(decimals)) {
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ",");
    return digits;
}

void SpedWriter::SetEquipment(const std::string& model, const std::string& serial,
                              const std::string& ecfNumber) {
    model_ = model;
    serial_ = serial;
    ecfNumber_ = ecfNumber;
}

bool SpedWriter::Open(const std::string& outputPath, const std::string& workFolder) {
    Discard();
    outputPath_ = outputPath;
    const bool started = spools_.Start(outputPath, workFolder);
    reductions_.clear();
    lastFound_ = nullptr;
    currentCoo_ = -1;
    open_ = true;
    return started;
}

std::string SpedWriter::Model() const {
    return parameters_.model.empty() ? "2D" : parameters_.model.substr(0, 2);
}

void SpedWriter::AddReduction(const SintegraReduction& values) { reductions_[values.crz] = values; }

void SpedWriter::AddDocument(const CouponValues& v) {
    if (!open_) return;
    currentCoo_ = v.coo;
    currentCancelled_ = v.cancelled == 'S';
    std::vector<std::string> fields = {"C460", Model(), currentCancelled_ ? "02" : "00",
                                       std::to_string(v.coo)};
    if (currentCancelled_) {
        fields.insert(fields.end(), 6, "");
    } else {
        fields.push_back(DdMmYyyy(v.date));
        fields.push_back(Amount(v.netTotal, 2));
        fields.push_back("");
        fields.push_back("");
        fields.push_back(v.consumerTaxId > 0 ? std::to_string(v.consumerTaxId) : "");
        fields.push_back(Clean(v.consumerName).substr(0, 60));
    }
    std::string line = "|";
    for (const auto& f : fields) line += f + "|";
    spools_.Append(kDocuments, line + "\r\n");
}

void SpedWriter::AddItem(const CouponItemValues& item) {
    if (!open_ || item.coo != currentCoo_ || currentCancelled_) return;
    const std::string code = Clean(item.code).substr(0, 60);
    const std::string unit = Clean(item.unit).substr(0, 6);
    const bool cancelled = item.status == 'S';
    const int64_t quantity = Thousandths(item.quantity, item.quantityDecimals);
    // The sums of the item, read back when the days are summed.
    std::string sums = std::string(1, kSumsMark) + "|" + std::to_string(item.coo) + "|" +
                       Clean(item.totalizer) + "|" + code + "|" + std::to_string(quantity) + "|" +
                       unit + "|" + std::to_string(item.total) + "|" + (cancelled ? "S" : "N") +
                       "|\r\n";
    spools_.Append(kDocuments, sums);
    const ItemTax tax = TaxOf(item.totalizer, parameters_.taxedCst);
    if (cancelled || !tax.icms) return;
    std::string line = "|C470|" + code + "|" + Amount(quantity, 3) + "|" +
                       (item.cancelledQuantity > 0
                            ? Amount(Thousandths(item.cancelledQuantity, item.quantityDecimals), 3)
                            : "") +
                       "|" + unit + "|" + Amount(item.total, 2) + "|" + tax.cst + "|" +
                       Padded(parameters_.cfop, 4) + "|" + tax.rateText + "|||\r\n";
    spools_.Append(kDocuments, line);
}

bool SpedWriter::Line(const std::vector<std::string>& fields) {
    std::string line = "|";
    for (const auto& f : fields) line += f + "|";
    return output_.Write(line + "\r\n");
}

const SintegraReduction* SpedWriter::ReductionOf(int64_t coo) const {
    // Documents come in COO order: most look-ups hit the reduction the last one found.
    if (lastFound_ != nullptr && coo >= lastFound_->firstCoo && coo <= lastFound_->coo) {
        return lastFound_;
    }
    for (const auto& [crz, r] : reductions_) {
        if (coo >= r.firstCoo && coo <= r.coo) return lastFound_ = &r;
    }
    return nullptr;
}

bool SpedWriter::SumDays(std::map<int64_t, Day>& days) {
    // One pass over the scratch file: each document's COO finds its reduction.
    return spools_.Replay(kDocuments, [&](std::string& line) {
        if (line.empty() || line[0] != kSumsMark) return true;
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 7) return true;
        const SintegraReduction* r = ReductionOf(NumberOfDigits(f[0]));
        if (r == nullptr) return true;
        Day& day = days[r->crz];
        const std::string& totaliser = f[1];
        const int64_t value = NumberOfDigits(f[5]);
        if (f[6] == "S") {
            day.totalisers["CAN-T"].value += value;
            return true;
        }
        if (!totaliser.empty()) {
            Totaliser& t = day.totalisers[totaliser];
            t.value += value;
            auto& summary = t.items[f[2]];
            summary.quantity += NumberOfDigits(f[3]);
            summary.unit = f[4];
            summary.value += value;
        }
        const ItemTax tax = TaxOf(totaliser, parameters_.taxedCst);
        if (tax.icms) {
            Analytic& a =
                day.analytic[tax.cst + "|" + Padded(parameters_.cfop, 4) + "|" + tax.rateText];
            a.operation += value;
            if (tax.rate > 0) {
                a.base += value;
                a.tax += value * tax.rate / 10000;
            }
        }
        return true;
    });
}

bool SpedWriter::WriteDays(const std::map<int64_t, Day>& days) {
    static const Day kEmpty;
    auto next = reductions_.begin();
    auto opened = reductions_.end();
    bool ok = true;
    auto closeDay = [&]() {
        if (opened == reductions_.end()) return;
        const auto found = days.find(opened->first);
        const Day& day = found == days.end() ? kEmpty : found->second;
        for (const auto& [key, a] : day.analytic) {
            ok = ok && Line({"C490", key, Amount(a.operation, 2), Amount(a.base, 2),
                             Amount(a.tax, 2), ""});
        }
    };
    auto openDay = [&]() {
        const SintegraReduction& r = next->second;
        const auto found = days.find(r.crz);
        const Day& day = found == days.end() ? kEmpty : found->second;
        ok = ok && Line({"C405", DdMmYyyy(DateTextFromDayNumber(r.dayNumber)),
                         std::to_string(r.cro), std::to_string(r.crz), std::to_string(r.coo),
                         Amount(r.grandTotal, 2), Amount(r.grossSale, 2)});
        for (const auto& [code, t] : day.totalisers) {
            ok = ok && Line({"C420", code, Amount(t.value, 2), "", ""});
            for (const auto& [item, s] : t.items) {
                ok = ok && Line({"C425", item, Amount(s.quantity, 3), s.unit, Amount(s.value, 2),
                                 "", ""});
            }
        }
        opened = next++;
    };
    // Opens every reduction up to the one of the CRZ given (all that are left for -1).
    auto advanceTo = [&](int64_t crz) {
        while (next != reductions_.end() && (crz < 0 || next->first <= crz)) {
            closeDay();
            openDay();
        }
    };
    bool placing = false;
    ok = ok && spools_.Drain(kDocuments, [&](std::string& line) {
        if (line.empty() || line[0] == kSumsMark) return true;
        if (line.compare(0, 6, "|C460|") == 0) {
            const std::vector<std::string> f = Fields(line);
            const SintegraReduction* r = f.size() > 3 ? ReductionOf(NumberOfDigits(f[3])) : nullptr;
            placing = r != nullptr && (opened == reductions_.end() || r->crz >= opened->first);
            if (placing) advanceTo(r->crz);
        }
        return !placing || output_.Write(line);
    });
    advanceTo(-1);
    closeDay();
    return ok;
}

bool SpedWriter::Close() {
    if (!open_) return false;
    bool ok = !spools_.Failed() && output_.Open(outputPath_);
    ok = ok && Line({"C400", Model(), Clean(model_).substr(0, 20), Clean(serial_).substr(0, 21),
                     std::to_string(parameters_.cashRegister != 0 ? parameters_.cashRegister
                                                                  : NumberOfDigits(ecfNumber_))});
    std::map<int64_t, Day> days;
    ok = ok && SumDays(days) && WriteDays(days);
    ok = ok && output_.Commit();
    Discard();
    return ok;
}

void SpedWriter::Discard() {
    output_.Discard();
    spools_.RemoveAll();
    open_ = false;
}

}  // namespace taxfiles
