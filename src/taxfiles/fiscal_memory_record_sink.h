#pragma once
// Hands what a fiscal-memory report builder reads to the report multiplexer: the printer's
// identification, software version and current user become E01/E02 and R01, each reduction Z
// becomes E12, R02, 60M and C405, its totals E13, R03, E17 and E18, the period the E01 bounds,
// and a builder that cannot read its record files marks the run failed. Every reduction, its totals
// and the tax rates they name are also kept in the multiplexer for a detail tape of the same run.

#include <string>

#include "fiscalmemory/mf_report_sink.h"
#include "taxfiles/report_output_mux.h"

namespace taxfiles {

struct FiscalMemoryRecordOptions {
    // The reductions' own records (E12, E13, E17, E18, R02, R03, the period of E01 and R01,
    // SINTEGRA's 60M and SPED's C405). Off in a run whose detail tape is decoded after the fiscal
    // memory: the reductions are then only kept in the multiplexer, and each is written where the
    // tape meets it inside the run's range (the tape's range keys are the run's), its 60M with
    // its day's lines and its counters from here.
    bool reductionRecords = true;
};

class FiscalMemoryRecordSink : public fiscalmemory::MfReportSink {
public:
    // The source kind names the file's origin in E01 ("MF", or "TDM" for a run of both memories).
    FiscalMemoryRecordSink(ReportOutputMux& mux, std::string sourceKind,
                           FiscalMemoryRecordOptions options = {})
        : mux_(mux), sourceKind_(std::move(sourceKind)), options_(options) {}

    void OnIdentification(const fiscalmemory::MfIdentification& identification) override;
    void OnCurrentUser(const fiscalmemory::MfUser& user) override;
    void OnSoftwareVersion(const fiscalmemory::MfSoftwareVersion& version) override;
    void OnReductionZ(const fiscalmemory::MfReductionZ& reduction) override;
    void OnPartialTotal(const fiscalmemory::MfPartialTotal& total) override;
    void OnNonFiscalTotal(const fiscalmemory::MfNonFiscalTotal& total) override;
    void OnPaymentTotal(const fiscalmemory::MfPaymentTotal& total) override;
    void OnPeriodBounds(const fiscalmemory::MfPeriodBounds& bounds) override;
    void OnFailure(std::string_view why) override;

private:
    void HandIdentification();
    RecordKey KeyOf(uint16_t crz) const { return {reductionDay_, crz}; }

    ReportOutputMux& mux_;
    std::string sourceKind_;
    FiscalMemoryRecordOptions options_;
    EcfIdentification identification_;
    int reductionUser_ = -1;
    int reductionDay_ = 0;
    int64_t lastCoo_ = 0;
};

}  // namespace taxfiles
