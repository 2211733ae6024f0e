#pragma once
// The printer's fiscal memory: the records written at fiscalisation, by every reduction Z and by
// every day opening, in the layouts of docs/image-formats.md. The records are kept as their own
// record stream in the attachment "mf" of the printer's state (a file beside the state file); a
// printer whose memory is still empty is fiscalised on first use.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "memory_format.h"
#include "printer_state.h"

namespace emulator {

// Record types.
constexpr uint32_t kMfIdentification = 0x17;
constexpr uint32_t kMfBasicSoftware = 0x18;
constexpr uint32_t kMfTaxRate = 0x1A;
constexpr uint32_t kMfDetailDevice = 0x1B;
constexpr uint32_t kMfUser = 0x1C;
constexpr uint32_t kMfGrandTotalCoding = 0x1D;
constexpr uint32_t kMfCurrency = 0x1F;
constexpr uint32_t kMfReductionZ = 0x22;
constexpr uint32_t kMfPartialTotaliser = 0x23;
constexpr uint32_t kMfNonFiscalTotaliser = 0x24;
constexpr uint32_t kMfPaymentTotal = 0x25;
constexpr uint32_t kMfTaxRateList = 0x26;
constexpr uint32_t kMfDayOpening = 0x27;

struct MfRecord {
    uint32_t type = 0;
    uint32_t day = 0;  // EJDayNumber of the event
    uint32_t seconds = 0;
    std::string data;
};

std::string EncodeMfRecord(const MfRecord& record);
// The records of a stream, up to its end or its first malformed record.
std::vector<MfRecord> ParseMfRecords(std::string_view stream);

// The figures of a reduction Z as its records keep them.
struct ReductionFigures {
    uint32_t crz = 0, coo = 0, cro = 0, user = 0;
    uint16_t movementDay = kBlankDay;
    int64_t gross = 0, grandTotal = 0;
    char issDiscount = 'N';
    uint32_t gnf = 0, ccf = 0, cfc = 0, grg = 0, cdc = 0;
    Moment emitted;
    // Totaliser code ("01T1800", "F1", "Can-T", ...) and amount; written in this order.
    std::vector<std::pair<std::string, int64_t>> partials;
    struct NonFiscal {
        std::string name;
        int64_t amount = 0;
        uint32_t count = 0;
    };
    std::vector<NonFiscal> nonFiscal;
    std::vector<std::pair<std::string, int64_t>> payments;  // name, amount
    std::vector<std::pair<char, uint16_t>> taxRates;        // kind 'T'/'S', hundredths
};

class FiscalMemory {
public:
    // Reads the memory of the state; an empty memory is fiscalised first.
    explicit FiscalMemory(PrinterState& state);

    const std::vector<MfRecord>& records() const { return records_; }
    // Record n (1-based); record 0 is the stream header; past the end, type 0.
    MfRecord Record(uint32_t number, Moment now) const;
    // The stream header (kind '1') that the memory keeps as its record 0.
    std::string Header(Moment now) const;
    // The closing data of a download in block form.
    std::string ClosingData() const;

    void Append(const MfRecord& record);
    void AppendReduction(const ReductionFigures& z);
    void AppendDayOpening(uint32_t crz, uint32_t coo, Moment when);

    // The reductions of the memory: CRZ to its figures (partials, payments and the like are not
    // read back).
    std::vector<ReductionFigures> Reductions() const;
    uint32_t LastCrz() const;

private:
    void Fiscalise();
    void Store();

    PrinterState& state_;
    std::vector<MfRecord> records_;
};

// The fiscal-memory reading text in parts (one per answer), for a range of reductions by CRZ
// (byDate false) or by movement day; simplified leaves out the users.
std::vector<std::string> FiscalMemoryReadingParts(const PrinterState& state,
                                                  const FiscalMemory& memory, bool byDate,
                                                  uint32_t from, uint32_t to, bool simplified);

// "1.234,56"
std::string GroupedAmount(int64_t cents);

}  // namespace emulator
