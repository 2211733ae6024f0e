#pragma once
// The ECF records of block C of the SPED fiscal file (EFD ICMS/IPI): C400 for the printer, then
// per reduction Z its C405 with the partial totalisers (C420, each with its item summary C425),
// the documents of the day (C460 with their items C470) and the analytic record C490. Lines are
// fields between '|', amounts with a decimal comma, dates DDMMYYYY, each line ended by CR LF.
//
// Documents arrive before or after the reduction that closes their day, so they are kept in a
// scratch file in the order they come (COO order) and placed under their reduction by its COO
// range when the file is assembled; a document inside no reduction's range is left out. Each
// document's sums for its day's totals go to a scratch file of their own, read once at the close.
//
// The partial totalisers (C420) are the reduction Z's own, as its fiscal memory holds them (the
// E13 records of the same run), each with the day's items sold on it (C425); a day whose reduction
// the run does not read states them as the day's coupons give them (reduction_totalisers.h).
// C490 states the value of the operation of the coupons that stand: increases in, discounts out.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/reduction_totalisers.h"
#include "taxfiles/spool_set.h"
#include "taxfiles/subtotal_sharing.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

// The four values and the text the application configures for SPED: the cash-register number of
// the printer (C400), the tax situation code (CST) of taxed items, the CFOP of the sales, a value
// kept for the monthly summary, and the document model code (two characters; "2D" when empty).
struct SpedParameters {
    int cashRegister = 0;
    int taxedCst = 0;
    int cfop = 5102;
    int monthlySummary = 0;
    std::string model;
};

class SpedWriter {
public:
    SpedWriter() { SetParameters({}); }
    void SetParameters(const SpedParameters& parameters);
    // The printer of C400.
    void SetEquipment(const std::string& model, const std::string& serial,
                      const std::string& ecfNumber);

    bool Open(const std::string& outputPath, const std::string& workFolder);
    bool IsOpen() const { return open_; }

    void AddReduction(const SintegraReduction& values);
    // The partial totalisers of the reduction of that CRZ as the fiscal memory holds them: its
    // C420 states these rather than the sums of its documents.
    void SetReductionTotals(int64_t crz, const std::vector<ReductionTotalValues>& totals);
    // A fiscal coupon; its items follow it. Its sums are taken when the next document comes or
    // at the close.
    void AddDocument(const CouponValues& values);
    void AddItem(const CouponItemValues& item);

    bool Close();
    void Discard();

    // "1234,56" for 123456 with two decimals; no sign, no thousands separator.
    static std::string Amount(int64_t value, int decimals);

private:
    struct Totaliser {
        int64_t value = 0;
        // Item code -> quantity (thousandths), unit, value.
        struct Summary {
            int64_t quantity = 0;
            std::string unit;
            int64_t value = 0;
        };
        std::map<std::string, Summary, std::less<>> items;
    };
    struct Analytic {
        int64_t operation = 0;
        int64_t base = 0;
        int64_t tax = 0;
    };
    struct Day {
        std::map<std::string, Totaliser, std::less<>> totalisers;
        std::map<std::string, Analytic, std::less<>> analytic;  // "CST|CFOP|rate"
    };
    // What the partial totaliser of an item says about its tax.
    struct ItemTax {
        bool icms = false;  // an ICMS item: C470 and C490
        std::string_view cst;
        bool rated = false;  // a taxed totaliser, with its rate
        int rate = 0;        // hundredths of a percent
    };
    ItemTax TaxOf(std::string_view totaliser) const;
    // "CST|CFOP|rate" of an ICMS item, after the text already in out.
    void AppendAnalyticKey(std::string& out, const ItemTax& tax) const;

    // What the sums of a document need of one of its items.
    struct HeldItem : TotalisedItem {
        std::string code, unit;
        int64_t quantity = 0;  // thousandths, what was cancelled of it taken off
    };
    // The sums of the document under way into the sums' scratch file.
    void FinishDocument();
    // One sums line: kind 'I' an item on its totaliser (with its item summary and analytic sums),
    // 'T' an amount on a totaliser alone.
    void SumsLine(char kind, std::string_view totaliser, const HeldItem* item, int64_t value,
                  int64_t tax);

    bool Line(const std::vector<std::string>& fields);
    std::string Model() const;
    // Sums of the documents of each reduction; the reductions' keys are their CRZ.
    bool SumDays(std::map<int64_t, Day>& days);
    // The day and the totaliser the last sums line went to (entries of a map stay where they
    // are), with the totaliser's tax and analytic entry once an item line needed it.
    struct LastSums {
        int64_t crz = 0;
        Day* day = nullptr;
        std::string totaliserCode;
        Totaliser* totaliser = nullptr;
        ItemTax tax;
        Analytic* analytic = nullptr;
    };
    // Adds an item's sums line to its day (a line of another form is passed over).
    void SumLine(std::map<int64_t, Day>& days, LastSums& last, std::string_view line);
    bool WriteDays(const std::map<int64_t, Day>& days);
    const SintegraReduction* ReductionOf(int64_t coo) const;

    SpedParameters parameters_;
    // The parameters' CST of taxed items (three digits) and CFOP (four), as the lines show them.
    std::string taxedCstText_, cfopText_;
    std::string model_, serial_, ecfNumber_;
    // The line under construction (its storage kept from line to line) and an analytic key.
    std::string line_, key_;
    bool open_ = false;
    std::string outputPath_;
    AtomicOutputFile output_;
    SpoolSet spools_;
    std::map<int64_t, SintegraReduction> reductions_;
    // CRZ -> the reduction's own coupon totalisers (CouponTotalisersOf).
    std::map<int64_t, std::map<std::string, int64_t>> reductionTotals_;
    mutable const SintegraReduction* lastFound_ = nullptr;
    int64_t currentCoo_ = -1;
    bool currentCancelled_ = false;
    // A subtotal increase the coupon took back on its own: a cancellation of the coupon's tax.
    int64_t currentCancelledIncrease_ = 0;
    // The document under way: its subtotal adjustments and its items, until its sums are taken.
    bool holding_ = false;
    SubtotalAdjustments adjustments_;
    std::vector<HeldItem> held_;
    std::size_t heldCount_ = 0;
    CouponTotals totals_;
};

}  // namespace taxfiles
