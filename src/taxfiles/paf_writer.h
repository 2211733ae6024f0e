#pragma once
// The PAF-ECF file of the ECF's records (R01 to R07): R01 first, then each record type in type
// order. The document records are those of the COTEPE file under their own type names, so both
// files always agree on a document.

#include <array>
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

// The software house of R01, in the order the application configures it: CNPJ (14), state
// registration (14), municipal registration (14), company name (40), the PAF-ECF's commercial
// name (40), its version (10), the MD5 of its list of authenticated files (32) and the version of
// the requirements it was certified under (4).
using PafSoftwareHouse = std::array<std::string, 8>;

class PafWriter {
public:
    void SetSoftwareHouse(const PafSoftwareHouse& house) { house_ = house; }
    // The requested range; with kind 0 its dates (YYYYMMDD) are the period R01 names.
    void SetRange(int kind, const std::string& first, const std::string& last);
    void SetIdentity(const EcfIdentity& identity) { identity_ = identity; }
    const EcfIdentity& Identity() const { return identity_; }
    // The user number of the records of the current user (1 until set).
    void SetCurrentUserNumber(int number) { userNumber_ = number; }

    bool Open(const std::string& outputPath, const std::string& workFolder);
    bool IsOpen() const { return open_; }

    void SetIdentification(const EcfIdentification& values) { identification_ = values; }
    // One entry per CRZ: a later one for the same CRZ replaces the earlier.
    void AddReduction(const EcfIdentity& id, const ReductionValues& values);
    bool HasReduction(int64_t crz) const { return reductions_.count(crz) != 0; }
    void AddReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values);
    void AddOtherDocument(const EcfIdentity& id, const OtherDocumentValues& values);
    void SetPendingCoupon(const EcfIdentity& id, const CouponValues& values);
    void FlushCoupon();
    void AddPendingItem(const EcfIdentity& id, const CouponItemValues& values);
    void FlushItems();
    void AddPendingPayment(const EcfIdentity& id, const PaymentValues& values);
    void FlushPayments();

    // The period of R01: the first and the last date given, as E01 takes its period.
    void NotePeriodDate(const std::string& date);

    // Writes what is still pending and puts the file under its name. The R01 period is the dates
    // seen; else the two texts, when they are dates YYYYMMDD; else the dates of a range by date.
    bool Close(const std::string& firstText, const std::string& lastText);
    void Discard();

private:
    const EcfIdentity& Resolve(const EcfIdentity& given) const;
    // Spools the record just built in record_ with the records of its type.
    void Spool(const char* type);
    std::string IdentificationRecord(const std::string& firstText,
                                     const std::string& lastText) const;
    void WriteReductionTotal(const EcfIdentity& id, const ReductionTotalValues& values);
    bool WriteLine(std::string_view body);

    bool open_ = false;
    int userNumber_ = 1;
    EcfIdentity identity_;
    PafSoftwareHouse house_;
    std::optional<EcfIdentification> identification_;
    std::string outputPath_;
    AtomicOutputFile output_;
    SpoolSet spools_;
    std::map<int64_t, Held<ReductionValues>> reductions_;
    ReductionTotalsInOrder reductionTotals_;
    // The one record every spooled line is built in.
    FixedWidthRecord record_;
    HeldRecords<CouponValues> pendingCoupon_;
    HeldRecords<CouponItemValues> pendingItems_;
    HeldRecords<PaymentValues> pendingPayments_;
    int rangeKind_ = 2;
    std::string rangeFirst_, rangeLast_;
    std::string firstDate_, lastDate_;
};

}  // namespace taxfiles
