#pragma once
// The fiscal-memory record stream of an image (type, two values, length, data) and the payload of
// each record type. Images come from outside, so every length is checked before a byte is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fiscalmemory/mf_report_sink.h"

namespace fiscalmemory {

enum MfRecordType : uint32_t {
    kIdentification = 0x17,
    kSoftwareVersion = 0x18,
    kTaxRateProgrammed = 0x1A,
    kDetailTapeDevice = 0x1B,
    kUserRegistration = 0x1C,
    kGrandTotalCoding = 0x1D,
    kTechnicalIntervention = 0x1E,
    kCurrencySymbol = 0x1F,
    kDetailTapeCopy = 0x20,
    kReductionZ = 0x22,
    kPartialTotal = 0x23,
    kNonFiscalTotal = 0x24,
    kPaymentTotal = 0x25,
    kTaxRateList = 0x26,
    kDayOpening = 0x27,
    kDaylightSaving = 0x28,
    kClockChange = 0x29,
    kUserErased = 0x2A,
};

constexpr size_t kRecordHeadSize = 14;  // type u32, two u32 values, length u16
constexpr size_t kMaxRecordData = 512;
// The stream header in front of the records of generations 3 and 4.
constexpr uint64_t kGen3RecordsOffset = 0x6C;
// Where a record would start, these bytes open the closing data: the records end there.
constexpr std::string_view kClosingDataMark = "<?xml";

bool IsKnownRecordType(uint32_t type);

struct MfRawRecord {
    uint32_t type = 0;
    uint32_t first = 0;   // the event's day
    uint32_t second = 0;  // the event's seconds of the day
    uint16_t length = 0;
    uint8_t data[kMaxRecordData] = {};
};

// Payload decoders: false when the data is shorter than the record type's layout (a longer one is
// accepted: some printers leave stray bytes at its end).
bool DecodeIdentification(const MfRawRecord& record, MfIdentification& out);
bool DecodeUser(const MfRawRecord& record, MfUser& out);
bool DecodeSoftwareVersion(const MfRawRecord& record, MfSoftwareVersion& out);
bool DecodeGrandTotalCoding(const MfRawRecord& record, std::string& letters);
bool DecodeReductionZ(const MfRawRecord& record, MfReductionZ& out);
bool DecodePartialTotal(const MfRawRecord& record, MfPartialTotal& out);
bool DecodeNonFiscalTotal(const MfRawRecord& record, MfNonFiscalTotal& out);
bool DecodePaymentTotal(const MfRawRecord& record, MfPaymentTotal& out);
// The reduction counter of a reduction-Z total record (0x23..0x26); false when too short.
bool TotalRecordCrz(const MfRawRecord& record, uint16_t& crz);

// A NUL-padded text field: the characters before the first NUL, at most width.
std::string FieldText(const uint8_t* data, size_t width);

}  // namespace fiscalmemory
