#pragma once
// The SINTEGRA file (Convênio ICMS 57/95): fixed lines of 126 characters, record 10 and 11 first,
// the type-60 records of each day in the order the run gives them, the monthly 60R and the
// product records 75 after them, and the totals of record 90 last. The type-60 records go to the
// file as they come, after room for records 10 and 11, which are written into it at the close.
// The items of a day are kept in a scratch file until the day's items are asked for, and summed
// per product and per tax label for the day's 60D and 60A records.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/spool_set.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

class SintegraWriter {
public:
    // Record bits: 0x01 60M, 0x02 60A, 0x04 60D, 0x08 60I, 0x10 records 10 and 11, 0x20 record 75,
    // 0x40 60R. Record 90 is always written.
    static constexpr int k60M = 0x01, k60A = 0x02, k60D = 0x04, k60I = 0x08, kHeader = 0x10,
                         k75 = 0x20, k60R = 0x40;

    // Before Open: the mask's records 10 and 11 take their room at the start of the file.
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

    void AddReductionZ(const SintegraReduction& values);
    // Writes the item's 60I to the day's item file and adds it to the day's and the month's
    // tables; 0, or 1 when the scratch file could not be written.
    int AddCouponItem(const SintegraItem& item);
    // The day's 60A (per tax label) and 60D (per product and label) lines; the tables start again.
    void WriteDaySummary(bool analytic, bool products);
    // The day's 60I lines, moved from the item file into the file.
    void WriteDayItems();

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
    std::map<std::string, int64_t> dayLabels_;
    std::map<std::pair<std::string, std::string>, ProductDay> dayProducts_;
    // Month (YYYYMM), product code and tax label of 60R.
    std::map<std::pair<std::string, std::pair<std::string, std::string>>, ProductDay> months_;
    std::map<std::string, Product> products_;
};

}  // namespace taxfiles
