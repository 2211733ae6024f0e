#pragma once
// What the fiscal-memory report builders hand over while they read an image's record files. The
// tax-file multiplexer implements it to write its records; MfReadingTextFile writes the reading
// text alone. Every callback has an empty default, so a sink takes only what it writes.

#include <cstdint>
#include <string>
#include <string_view>

namespace fiscalmemory {

// Every record keeps the date (EJDayNumber) and time (EJSecondsOfDay) of its event.
struct MfEventTime {
    uint32_t day = 0;
    uint32_t seconds = 0;
};

struct MfIdentification {
    MfEventTime when;
    std::string serial;  // texts without their NUL padding
    std::string model;
    std::string brand;
    std::string ecfType;
    char additionalMemory = ' ';  // blank: none
};

struct MfUser {
    MfEventTime when;
    uint16_t number = 0;
    std::string cnpj;
    std::string ie;
    std::string im;
    uint16_t cro = 0;
    int64_t grandTotal = 0;
};

struct MfSoftwareVersion {
    MfEventTime when;
    std::string version;  // "nn.nn.nn"
};

struct MfReductionZ {
    MfEventTime when;  // the emission
    uint16_t crz = 0;
    uint32_t coo = 0;
    uint16_t cro = 0;
    uint16_t user = 0;
    uint16_t movementDay = 0;
    int64_t grossSale = 0;
    int64_t grandTotal = 0;
    char issDiscount = 'N';
    uint32_t gnf = 0;
    uint32_t ccf = 0;
    uint32_t cfc = 0;
    uint32_t grg = 0;
    uint32_t cdc = 0;
};

struct MfPartialTotal {
    uint16_t crz = 0;
    std::string code;  // "01T1800", "F1", "Can-T", ...
    int64_t amount = 0;
};

struct MfNonFiscalTotal {
    uint16_t crz = 0;
    std::string name;
    int64_t amount = 0;
    uint16_t count = 0;
};

struct MfPaymentTotal {
    uint16_t crz = 0;
    std::string name;
    int64_t amount = 0;
};

// The reductions a run covered: first and last emission day, COO and CRZ.
struct MfPeriodBounds {
    uint32_t firstDay = 0;
    uint32_t lastDay = 0;
    uint32_t firstCoo = 0;
    uint32_t lastCoo = 0;
    uint16_t firstCrz = 0;
    uint16_t lastCrz = 0;
};

// A range of the reading: kind 0 day numbers since 2000-01-01 (the reduction's date), kind 1
// reduction counters, any other kind everything.
struct MfReadingRange {
    int32_t kind = 2;
    int32_t first = 0;
    int32_t last = 0;
};

class MfReportSink {
public:
    virtual ~MfReportSink() = default;

    virtual void OnIdentification(const MfIdentification& identification) {}
    // The user registered last, then every earlier one.
    virtual void OnCurrentUser(const MfUser& user) {}
    virtual void OnFormerUser(const MfUser& user) {}
    virtual void OnSoftwareVersion(const MfSoftwareVersion& version) {}
    virtual void OnGrandTotalCoding(std::string_view letters) {}
    // A reduction Z, then its totals; only reductions inside the builder's range.
    virtual void OnReductionZ(const MfReductionZ& reduction) {}
    virtual void OnPartialTotal(const MfPartialTotal& total) {}
    virtual void OnNonFiscalTotal(const MfNonFiscalTotal& total) {}
    virtual void OnPaymentTotal(const MfPaymentTotal& total) {}
    // After the reductions, when at least one was handed over.
    virtual void OnPeriodBounds(const MfPeriodBounds& bounds) {}
    // One line of the reading text, without its line feed.
    virtual void OnReadingLine(std::string_view line) {}
    // The record files could not be read: what was written of this run must not be kept.
    virtual void OnFailure(std::string_view why) {}
};

}  // namespace fiscalmemory
