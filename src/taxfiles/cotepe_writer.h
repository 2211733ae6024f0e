#pragma once
// The Ato COTEPE/ICMS 17/04 file: E01 and E02 first, then the records of each type in type order
// (every E14 before the first E15, as the validators require), each record type kept in a scratch
// file of its own until the close assembles the file. Records that depend on what a run learns last
// (the period of E01, the current user, the relation of reductions) are written at the close.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/document_records.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/held_records.h"
#include "taxfiles/spool_set.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

class CotepeWriter {
public:
    // Modes: 1 fiscal memory, 2 detail tape, 3 both, 4 reduction-Z image, 5 fiscal memory
    // (extended). The mode chooses the record types that get a blank record when a run has none.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    // The long E14: nine-digit CCF and COO.
    void SetNineDigitCounters(bool on) { longE14_ = on; }
    void SetSkipFillers(bool on) { skipFillers_ = on; }
    // The requested range, the last source of the E01 period: kind 0 with dates (YYYYMMDD),
    // kind 1 with reduction counters.
    void SetRange(int kind, const std::string& first, const std::string& last);
    // The identity of the file and of every record given without one.
    void SetIdentity(const EcfIdentity& identity) { identity_ = identity; }
    const EcfIdentity& Identity() const { return identity_; }

    bool Open(const std::string& outputPath, const std::string& workFolder);
    bool IsOpen() const { return open_; }

    void SetIdentification(const EcfIdentification& values);
    void UpdateCurrentUser(const CurrentUserValues& values);
    // The user number that records of the current user carry (1 until a user number is known).
    int CurrentUserNumber() const;
    void SetCurrentCounters(const CurrentCounterTexts& texts);

    // The relation of reductions, one entry per CRZ (a later entry for the same CRZ replaces the
    // earlier one), written in CRZ order at the close.
    // One entry per CRZ: a later one for the same CRZ replaces the earlier.
    void AddReduction(const EcfIdentity& id, const ReductionValues& values);
    bool HasReduction(int64_t crz) const { return reductions_.count(crz) != 0; }
    void AddReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values);
    void AddNonFiscalTotal(const EcfIdentity& id, const ReductionNamedTotal& values);
    void AddPaymentTotal(const EcfIdentity& id, const ReductionNamedTotal& values);
    void AddOtherDocument(const EcfIdentity& id, const OtherDocumentValues& values);

    // Documents arrive in parts; each part is held until its flush writes it.
    void SetPendingCoupon(const EcfIdentity& id, const CouponValues& values);
    void FlushCoupon();
    void AddPendingItem(const EcfIdentity& id, const CouponItemValues& values);
    void FlushItems();
    void SetPendingNonFiscalVoucher(const EcfIdentity& id, const CouponValues& values);
    void FlushNonFiscalVoucher();
    void AddPendingNonFiscalItem(const EcfIdentity& id, const NonFiscalItemValues& values);
    void FlushNonFiscalItems();
    void AddPendingPayment(const EcfIdentity& id, const PaymentValues& values);
    void FlushPayments();

    // The period of E01: the first and the last date and number given.
    void NotePeriodBounds(const std::string& date, int64_t number);
    // Forgets the period's dates, and its numbers unless keepNumbers.
    void ClearPeriod(bool keepNumbers);

    // Writes what is still pending, assembles the file and puts it under its name. The two texts
    // become the E01 period when no period dates were given: two dates YYYYMMDD, or two reduction
    // counters. False when the file could not be written (nothing then appears under its name).
    bool Close(const std::string& firstText, const std::string& lastText);
    // Gives the run up: scratch files removed, nothing under the output's name.
    void Discard();

private:
    const EcfIdentity& Resolve(const EcfIdentity& given) const;
    // Spools the record just built in record_ with the records of its type.
    void Spool(int type);
    std::string IdentificationRecord(const std::string& firstText,
                                     const std::string& lastText) const;
    std::string CurrentUserRecord() const;
    std::string CountersRecord() const;
    void WriteReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values);
    bool WantsFiller(int type) const;
    bool WriteLine(std::string_view body);
    bool WriteType(int type);

    int mode_ = 0;
    bool longE14_ = false;
    bool skipFillers_ = false;
    bool open_ = false;
    EcfIdentity identity_;
    std::string outputPath_;
    AtomicOutputFile output_;
    SpoolSet spools_;

    std::optional<EcfIdentification> identification_;
    CurrentUserValues user_;
    std::optional<CurrentCounterTexts> counters_;
    std::map<int64_t, Held<ReductionValues>> reductions_;
    ReductionTotalsInOrder reductionTotals_;

    // The one record every spooled line is built in.
    FixedWidthRecord record_;

    HeldRecords<CouponValues> pendingCoupon_;
    HeldRecords<CouponItemValues> pendingItems_;
    HeldRecords<CouponValues> pendingVoucher_;
    HeldRecords<NonFiscalItemValues> pendingVoucherItems_;
    HeldRecords<PaymentValues> pendingPayments_;

    std::string firstDate_, lastDate_;
    std::optional<int64_t> firstNumber_, lastNumber_;
    int rangeKind_ = 2;
    std::string rangeFirst_, rangeLast_;
};

}  // namespace taxfiles
