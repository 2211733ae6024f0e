#include "queries/reduction_mirror_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "queries/query_support.h"

namespace queries {

namespace {

using Record = session::LastReductionRecord;

enum class Section { kHeading, kCounters, kIcms, kIssqn, kNonFiscalRows, kNonFiscalTotals, kEnd };

bool Has(std::string_view line, std::string_view label) {
    return line.find(label) != std::string_view::npos;
}

std::string At(std::string_view line, size_t column, size_t width) {
    if (column >= line.size()) return {};
    return std::string(line.substr(column, width));
}

// The number of the digits at the column, leading blanks skipped, as far as they are digits.
int64_t IntegerAt(std::string_view line, size_t column, size_t width) {
    std::string_view field = column < line.size() ? line.substr(column, width) : std::string_view();
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        if (value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

int64_t Cents(std::string_view line, size_t integerAt, size_t integerWidth) {
    constexpr size_t kCentsAt = 54;
    const int64_t whole = IntegerAt(line, integerAt, integerWidth);
    if (whole > INT64_MAX / 100 - 100) return 0;
    return whole * 100 + IntegerAt(line, kCentsAt, 2);
}

// The amounts of the mirror's totals lines (A) and of its fixed tax rows (B).
int64_t AmountA(std::string_view line) { return Cents(line, 37, 16); }
int64_t AmountB(std::string_view line) { return Cents(line, 38, 15); }

std::string Digits(int64_t value, int width) {
    return Format("%0*lld", width, static_cast<long long>(value));
}

// "T18,00" / "S05,00" at the line's start: the kind letter and the four rate digits.
bool RateRow(std::string_view line, char kind, Record::TaxRow& row) {
    if (line.size() < 6 || line[0] != kind || line[3] != ',') return false;
    row.code = std::string(line.substr(0, 3)) + std::string(line.substr(4, 2));
    row.total = Digits(IntegerAt(line, 17, 15) * 100 + IntegerAt(line, 33, 2), 17);
    return true;
}

struct Reader {
    explicit Reader(Record& r) : record(r) {}
    Record& record;
    Section section = Section::kHeading;
    std::vector<Record::TaxRow> icms;  // rate rows, then the fixed rows F, I, N
    std::vector<Record::TaxRow> icmsFixed;
    std::vector<Record::TaxRow> issqn;
    std::vector<Record::TaxRow> issqnFixed;
    size_t nonFiscal = 0;
    bool reduction = false;

    void Counters(std::string_view l) {
        if (Has(l, std::string(26, ' ') + "ICMS")) {
            section = Section::kIcms;
        } else if (Has(l, "MOVIMENTO DO DIA:")) {
            record.movementDate = At(l, 18, 2) + At(l, 21, 2) + At(l, 24, 4);
        } else if (Has(l, "Geral de Opera") && Has(l, "o-Fiscal:")) {
            record.gnf = At(l, 50, 6);
        } else if (Has(l, "Contador de Rein") && Has(l, "cio de Opera")) {
            record.cro = "000" + At(l, 53, 3);
        } else if (Has(l, "Contador de Redu") && Has(l, "es Z:")) {
            record.crz = "00" + At(l, 52, 4);
        } else if (Has(l, "Contador de Cupom Fiscal:")) {
            record.ccf = At(l, 50, 6);
        } else if (Has(l, "Contador de Fita-Detalhe:")) {
            record.cfd = At(l, 50, 6);
        } else if (Has(l, "Comprovante de Cr") && Has(l, "bito:")) {
            record.cdc = "00" + At(l, 52, 4);
        } else if (Has(l, "Geral de Relat") && Has(l, "rio Gerencial:")) {
            record.grg = At(l, 50, 6);
        } else if (Has(l, "Geral Oper. N") && Has(l, "o-Fiscal Canc.:")) {
            record.cancelledNonFiscal = "00" + At(l, 52, 4);
        } else if (Has(l, "Cupom Fiscal Cancelado:")) {
            record.cancelledCoupons = "00" + At(l, 52, 4);
        } else if (Has(l, "TOTALIZADOR GERAL:")) {
            record.grandTotal = Digits(AmountA(l), 18);
        } else if (Has(l, "CANCELAMENTO ICMS:")) {
            record.cancellations[Record::kIcms] = Digits(AmountA(l), 17);
        } else if (Has(l, "DESCONTO ICMS:")) {
            record.discounts[Record::kIcms] = Digits(AmountA(l), 17);
        } else if (Has(l, "CANCELAMENTO ISSQN:")) {
            record.cancellations[Record::kIssqn] = Digits(AmountA(l), 17);
        } else if (Has(l, "DESCONTO ISSQN:")) {
            record.discounts[Record::kIssqn] = Digits(AmountA(l), 17);
        } else if (Has(l, "SCIMO ICMS:")) {
            record.increases[Record::kIcms] = Digits(AmountA(l), 17);
        } else if (Has(l, "SCIMO ISSQN:")) {
            record.increases[Record::kIssqn] = Digits(AmountA(l), 17);
        }
    }

    bool NonFiscalHeading(std::string_view l) {
        if (!Has(l, std::string(15, ' ') + "TOTALIZADORES N")) return false;
        section = Section::kNonFiscalRows;
        return true;
    }

    void TaxRows(std::string_view l) {
        Record::TaxRow row;
        if (NonFiscalHeading(l)) return;
        if (section == Section::kIcms) {
            if (Has(l, std::string(25, ' ') + "ISSQN")) {
                section = Section::kIssqn;
            } else if (RateRow(l, 'T', row)) {
                icms.push_back(row);
            } else if (l.size() > 1 && l[0] != 'T' && l[1] == '1') {
                row.code = std::string(1, l[0]) + "    ";
                row.total = Digits(AmountB(l), 17);
                icmsFixed.push_back(row);
            }
        } else if (RateRow(l, 'S', row)) {
            issqn.push_back(row);
        } else if (l.size() > 2 && l[1] == 'S' && l[2] == '1') {
            row.code = std::string(l.substr(0, 2)) + "   ";
            row.total = Digits(AmountB(l), 17);
            issqnFixed.push_back(row);
        }
    }

    void NonFiscalRows(std::string_view l) {
        if (Has(l, "Total Oper N")) {
            section = Section::kNonFiscalTotals;
        } else if (l.size() > 1 && std::isdigit(static_cast<unsigned char>(l[1])) &&
                   nonFiscal < Record::kNonFiscalRows) {
            Record::NonFiscalRow& row = record.nonFiscalRows[nonFiscal++];
            row.present = true;
            row.name = At(l, 5, 15);
            row.count = At(l, 31, 4);
            row.total = Digits(IntegerAt(l, 42, 11) * 100 + IntegerAt(l, 54, 2), 13);
        }
    }

    void NonFiscalTotals(std::string_view l) {
        if (Has(l, "CANC N") && Has(l, "O-FISC")) {
            record.cancellations[Record::kNonFiscal] = Digits(AmountA(l), 17);
        } else if (Has(l, "DESC N") && Has(l, "O-FISC")) {
            record.discounts[Record::kNonFiscal] = Digits(AmountA(l), 17);
        } else if (Has(l, "ACRE N") && Has(l, "O-FISC")) {
            record.increases[Record::kNonFiscal] = Digits(AmountA(l), 17);
        } else if (Has(l, "Comprovante N") && Has(l, "o Emitido:")) {
            record.notIssued = "00" + At(l, 52, 4);
        } else if (Has(l, "rie MFD:")) {
            section = Section::kEnd;
        }
    }

    void End(std::string_view l) {
        for (size_t p : {size_t{37}, size_t{36}}) {
            if (l.size() > p + 18 && l[p + 13] == ':' && l[p + 16] == ':') {
                record.date = At(l, p, 2) + At(l, p + 3, 2) + At(l, p + 6, 4);
                record.time = At(l, p + 11, 2) + At(l, p + 14, 2) + At(l, p + 17, 2);
                return;
            }
        }
        if (Has(l, "FAB:TV") && Has(l, " BR")) record.serial = At(l, 4, Record::kSerialWidth);
    }

    void Line(std::string_view l) {
        switch (section) {
            case Section::kHeading:
                if (Has(l, " COO:")) {
                    record.coo = At(l, 50, 6);
                    record.firstCounter = "000000";
                } else if (Has(l, "REDU") && Has(l, "O Z")) {
                    section = Section::kCounters;
                    reduction = true;
                }
                break;
            case Section::kCounters:
                Counters(l);
                break;
            case Section::kIcms:
            case Section::kIssqn:
                TaxRows(l);
                break;
            case Section::kNonFiscalRows:
                NonFiscalRows(l);
                break;
            case Section::kNonFiscalTotals:
                NonFiscalTotals(l);
                break;
            case Section::kEnd:
                End(l);
                break;
        }
    }

    // The rows in the file's order: ICMS rates, ISSQN rates, F, I, N, FS, IS, NS, then blanks.
    void PlaceTaxRows() {
        std::vector<Record::TaxRow> rows = icms;
        rows.insert(rows.end(), issqn.begin(), issqn.end());
        record.rateRows = static_cast<int>(std::min<size_t>(rows.size(), 18));
        rows.insert(rows.end(), icmsFixed.begin(), icmsFixed.end());
        if (issqnFixed.empty()) {
            for (const char* code : {"FS   ", "IS   ", "NS   "})
                rows.push_back({code, std::string(Record::kTotalWidth, '0')});
        }
        rows.insert(rows.end(), issqnFixed.begin(), issqnFixed.end());
        for (size_t i = 0; i < rows.size() && i < Record::kTaxRows; ++i)
            record.taxRows[i] = rows[i];
    }
};

}  // namespace

bool ReadReductionMirror(std::string_view text, Record& record) {
    record = {};
    Reader reader(record);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.size() > kMirrorLineMax) {
            end = kMirrorLineMax - 1;
            line = text.substr(0, kMirrorLineMax);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        reader.Line(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    for (auto* group : {&record.cancellations, &record.discounts, &record.increases}) {
        std::string& issqn = (*group)[Record::kIssqn];
        if (issqn.empty()) issqn = std::string(Record::kTotalWidth, '0');
    }
    reader.PlaceTaxRows();
    return reader.reduction;
}

}  // namespace queries
