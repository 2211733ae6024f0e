#pragma once
// Hands what a fiscal-memory report builder reads to the report multiplexer: the printer's
// identification, software version and current user become E01/E02 and R01, each reduction Z
// becomes E12, R02, 60M and C405, its totals E13, R03, E17 and E18, the period the E01 bounds,
// and a builder that cannot read its record files marks the run failed.

#include <string>

#include "fiscalmemory/mf_report_sink.h"
#include "taxfiles/report_output_mux.h"

namespace taxfiles {

class FiscalMemoryRecordSink : public fiscalmemory::MfReportSink {
public:
    // The source kind names the file's origin in E01 ("MF", or "TDM" for a run of both memories).
    FiscalMemoryRecordSink(ReportOutputMux& mux, std::string sourceKind)
        : mux_(mux), sourceKind_(std::move(sourceKind)) {}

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
    EcfIdentification identification_;
    int reductionUser_ = -1;
    int reductionDay_ = 0;
    int64_t lastCoo_ = 0;
};

}  // namespace taxfiles
