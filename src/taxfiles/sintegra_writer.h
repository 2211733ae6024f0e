#pragma once
// The SINTEGRA file (Convênio ICMS 57/95): fixed lines of 126 characters, record 10 and 11 first,
// the type-60 records of each day in the order the run gives them, the monthly 60R and the
// product records 75 after them, and the totals of record 90 last. Records 10, 11 and 90 are in
// every file; the mask chooses the 60 and 75 records. The type-60 records go to the file as they
// come, after room for records 10 and 11, which are written into it at the close. The items of a
// day are kept in a scratch file until the day's items are asked for, and summed per product and
// per tax label for the day's 60D and 60A records. A day's totals are written only with its
// reduction (60M): a day whose reduction the run left out (a COO range that cuts the day) keeps the
// 60I lines of the range's coupons and their products' 75, but has no 60A or 60D, and its items
// are not in 60R, which sums the 60D lines of its month.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/spool_set.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

class SintegraWriter {
public:
    // Record bits: 0x01 60M, 0x02 60A, 0x04 60D, 0x08 60I, 0x20 record 75, 0x40 60R. Records 10,
    // 11 and 90 are always written: 0x10, which once asked for records 10 and 11, is taken and
    // changes nothing.
    static constexpr int k60M = 0x01, k60A = 0x02, k60D = 0x04, k60I = 0x08, kHeader = 0x10,
                         k75 = 0x20, k60R = 0x40;

    void SetMask(int mask) { mask_ = mask & 0xFF; }
    // The establishment and the period: DDMMYYYY texts (the period of record 10 and of record 75);
    // texts of another form leave the period to the dates of the records written.
    void SetEstablishment(const SintegraEstablishment& values, const std::string& first,
                          const std::string& last);
    // Serial, the establishment's number of the printer, CNPJ and state registration (both cut to
    // their first 14 letters and digits).
    void SetIdentity(const std::string& serial, const std::string& ecfNumber,
                     const std::string& cnpj, const std::string& ie);

    bool Open(const std::string& outputPath, const std::string& workFolder);
    bool IsOpen() const { return open_; }

    // A reduction of the run: its day is reported. Its 60M line only when write60M.
    void AddReductionZ(const SintegraReduction& values, bool write60M = true);
    // Writes the item's 60I to the day's item file and adds it to the day's tables; 0, or 1 when
    // the scratch file could not be written.
    int AddCouponItem(const SintegraItem& item);
    // The end of the day of the items given since the last day: when the day has its reduction, its
    // 60A (per tax label) and 60D (per product and label) lines as asked, and its items go to the
    // month's 60R; its products go to 75; the tables start again.
    void WriteDaySummary(bool analytic, bool products);
    // The day's 60I lines, moved from the item file into the file when asked; dropped otherwise.
    void WriteDayItems(bool write = true);

    bool Close();
    void Discard();

private:
    struct ProductDay {
        int64_t quantity = 0;
        int64_t value = 0;
        int64_t base = 0;
        int64_t tax = 0;
    };
    struct Product {
        std::string description;
        std::string unit;
        std::string taxLabel;
    };

    // The date text of a day number, kept for the records of the same day that follow.
    const std::string& DateOf(int dayNumber);
    void NoteDate(const std::string& date);
    // Finishes the line built in record_ and writes it to the file's body.
    bool Body();
    std::string HeaderRecord() const;
    std::string ComplementRecord() const;
    std::string TotalsRecord(int64_t sixties, int64_t products, int64_t lines) const;

    int mask_ = 0;
    bool open_ = false;
    SintegraEstablishment establishment_;
    std::string periodFirst_, periodLast_;
    std::string firstDate_, lastDate_;
    std::string serial_, ecfNumber_, cnpj_, ie_;
    AtomicOutputFile output_;
    // The bytes left at the start of the file for records 10 and 11 (0 without them).
    std::size_t headerRoom_ = 0;
    SpoolSet spools_;
    // The one record every line is built in.
    FixedWidthRecord record_;
    int dateDay_ = -1;
    std::string dateText_;
    int64_t sixtyLines_ = 0;
    int dayNumber_ = -1;
    // The days whose reduction the run holds, and whether one came since the last day's end.
    std::set<int> reducedDays_;
    bool reducedSinceDayEnd_ = false;
    std::map<std::string, int64_t> dayLabels_;
    std::map<std::pair<std::string, std::string>, ProductDay> dayProducts_;
    // Month (YYYYMM), product code and tax label of 60R.
    std::map<std::pair<std::string, std::pair<std::string, std::string>>, ProductDay> months_;
    std::map<std::string, Product> products_;
    // The products of the day under way, for 75 at the day's end.
    std::map<std::string, Product> dayProductInfo_;
};

}  // namespace taxfiles
