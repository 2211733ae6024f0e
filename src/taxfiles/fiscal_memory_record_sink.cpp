/*
 * Turns the events read from a fiscal memory into record values and hands them to mux_, the COTEPE
 * and PAF-ECF outputs alike. Identification, current user and software version each fill part of
 * one shared identification_, which is handed on whole after every piece. A reduction Z sets the
 * user number and COO that its partial totals and the next reduction use, so partial totals must
 * arrive after their own reduction. The Note calls always run, while records are only written when
 * options_.reductionRecords is set.
 */
#include "taxfiles/fiscal_memory_record_sink.h"

#include <cstdio>

#include "taxfiles/fixed_width_record.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

namespace {

// The hours are taken modulo 100 so the text stays six digits; 45296 seconds gives "123456".
std::string TimeText(uint32_t secondsOfDay) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u%02u%02u", secondsOfDay / 3600 % 100,
                  secondsOfDay / 60 % 60, secondsOfDay % 60);
    return text;
}

std::string DateText(uint32_t day) { return DateTextFromDayNumber(static_cast<int>(day)); }

}  // namespace

void FiscalMemoryRecordSink::HandIdentification() {
    identification_.sourceKind = sourceKind_;
    mux_.OnCtpEcfIdentification(identification_);
    mux_.OnPafEcfIdentification(identification_);
}

void FiscalMemoryRecordSink::OnIdentification(const fiscalmemory::MfIdentification& id) {
    identification_.identity.serial = id.serial;
    identification_.identity.model = id.model;
    // A blank additional-memory letter is stored as 0.
    identification_.identity.mfLetter = id.additionalMemory == ' ' ? 0 : id.additionalMemory;
    identification_.brand = id.brand;
    identification_.ecfType = id.ecfType;
    mux_.OnImageIdentity(identification_.identity);
    // Every identification piece hands the whole record on again, so the outputs always hold the
    // latest of all the pieces received so far.
    HandIdentification();
}

void FiscalMemoryRecordSink::OnCurrentUser(const fiscalmemory::MfUser& user) {
    identification_.cnpj = user.cnpj;
    // The registration as the memory prints it may not fit its 14 characters with its dots.
    const std::string ie = FirstAlphanumerics(user.ie, 14);
    identification_.ie = ie;
    HandIdentification();
    CurrentUserValues values;
    values.serial = identification_.identity.serial;
    values.model = identification_.identity.model;
    values.cnpj = user.cnpj;
    values.ie = ie;
    values.date = DateText(user.when.day);
    values.time = TimeText(user.when.seconds);
    values.cro = std::to_string(user.cro);
    values.grandTotal = std::to_string(user.grandTotal);
    values.userNumber = std::to_string(user.number);
    mux_.OnCtpCurrentUser(values);
}

void FiscalMemoryRecordSink::OnSoftwareVersion(const fiscalmemory::MfSoftwareVersion& version) {
    identification_.softwareVersion = version.version;
    identification_.softwareDate = DateText(version.when.day);
    identification_.softwareTime = TimeText(version.when.seconds);
    HandIdentification();
}

void FiscalMemoryRecordSink::OnReductionZ(const fiscalmemory::MfReductionZ& r) {
    // Kept for the partial totals that follow this reduction, which carry no user number of their
    // own.
    reductionUser_ = r.user;
    reductionDay_ = r.movementDay;
    ReductionValues values;
    values.userNumber = r.user;
    values.crz = r.crz;
    values.coo = r.coo;
    values.cro = r.cro;
    values.movementDate = DateText(r.movementDay);
    values.issueDate = DateText(r.when.day);
    values.issueTime = TimeText(r.when.seconds);
    values.grossSale = r.grossSale;
    values.issDiscount = r.issDiscount;
    mux_.NoteFiscalMemoryReduction(identification_.identity, values, r.grandTotal);
    // The reduction is noted before this check, so the mux sees it even when no records are
    // written.
    if (!options_.reductionRecords) return;
    const RecordKey key = KeyOf(r.crz);
    mux_.OnCtpReduction(key, identification_.identity, values);
    mux_.OnPafReduction(key, identification_.identity, values);
    // The first COO of a day follows the last reduction's; the first reduction read starts at
    // its own COO when none came before it.
    const int64_t firstCoo = lastCoo_ > 0 && lastCoo_ < r.coo ? lastCoo_ + 1 : r.coo;
    // With lastCoo_ 120 and a COO of 150 the day runs from 121 to 150; with lastCoo_ 0, or 150 or
    // more, it starts at 150.
    mux_.OnSinReductionZ({r.movementDay, firstCoo, r.coo, r.crz, r.cro, r.grossSale, r.grandTotal});
    lastCoo_ = r.coo;
}

void FiscalMemoryRecordSink::OnPartialTotal(const fiscalmemory::MfPartialTotal& total) {
    // Uses the user of the last reduction read, not one carried by the total itself.
    const ReductionTotalValues values{reductionUser_, total.crz, total.code, total.amount};
    mux_.NoteFiscalMemoryTotal(values);
    if (!options_.reductionRecords) return;
    mux_.OnCtpReductionTotal(KeyOf(total.crz), identification_.identity, values);
    mux_.OnPafReductionTotal(KeyOf(total.crz), identification_.identity, values);
}

void FiscalMemoryRecordSink::OnNonFiscalTotal(const fiscalmemory::MfNonFiscalTotal& total) {
    const ReductionNamedTotal values{total.crz, total.name, total.amount};
    mux_.NoteFiscalMemoryNonFiscalTotal(values);
    if (options_.reductionRecords) {
        mux_.OnCtpReductionNonFiscalTotal(KeyOf(total.crz), identification_.identity, values);
    }
}

void FiscalMemoryRecordSink::OnPaymentTotal(const fiscalmemory::MfPaymentTotal& total) {
    const ReductionNamedTotal values{total.crz, total.name, total.amount};
    mux_.NoteFiscalMemoryPaymentTotal(values);
    if (options_.reductionRecords) {
        mux_.OnCtpReductionPaymentTotal(KeyOf(total.crz), identification_.identity, values);
    }
}

void FiscalMemoryRecordSink::OnPeriodBounds(const fiscalmemory::MfPeriodBounds& bounds) {
    if (!options_.reductionRecords) return;
    // The first and last bounds are handed on as two separate calls, each with its day number,
    // date text and CRZ.
    mux_.OnCtpPeriodBounds(static_cast<int>(bounds.firstDay), DateText(bounds.firstDay),
                           bounds.firstCrz);
    mux_.OnCtpPeriodBounds(static_cast<int>(bounds.lastDay), DateText(bounds.lastDay),
                           bounds.lastCrz);
}

// The failure text is dropped; the run is only marked as failed.
void FiscalMemoryRecordSink::OnFailure(std::string_view) { mux_.MarkRunFailed(); }

}  // namespace taxfiles
