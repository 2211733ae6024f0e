/*
 * Decodes the payloads of raw fiscal-memory records into typed structures. Each decoder first
 * checks the record's length against its type's fixed layout. It then reads little-endian integers
 * and NUL-padded text fields at fixed offsets, and copies the two header values into the event
 * time where the type carries one.
 */
#include "fiscalmemory/mf_records.h"

#include <cstring>

#include "core/byte_order.h"

namespace fiscalmemory {

namespace {

// Builds the value from p[7] down to p[0], shifting earlier bytes up, so bytes 01 00 00 00 00 00
// 00 00 give 1. The unsigned result is reinterpreted as signed, so a top byte of 0xFF yields a
// negative amount.
int64_t Le64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return static_cast<int64_t>(value);
}

// The header's first value is the day number and the second the seconds of that day.
MfEventTime TimeOf(const MfRawRecord& record) { return {record.first, record.second}; }

}  // namespace

// True for exactly the eighteen enumerators. The gaps 0x19 and 0x21 return false, as does every
// value outside 0x17..0x2A.
bool IsKnownRecordType(uint32_t type) {
    switch (type) {
        case kIdentification:
        case kSoftwareVersion:
        case kTaxRateProgrammed:
        case kDetailTapeDevice:
        case kUserRegistration:
        case kGrandTotalCoding:
        case kTechnicalIntervention:
        case kCurrencySymbol:
        case kDetailTapeCopy:
        case kReductionZ:
        case kPartialTotal:
        case kNonFiscalTotal:
        case kPaymentTotal:
        case kTaxRateList:
        case kDayOpening:
        case kDaylightSaving:
        case kClockChange:
        case kUserErased:
            return true;
        default:
            return false;
    }
}

// memchr looks only within width, so a field with no NUL is never read past. Width 8 holding "ABC"
// then NULs gives "ABC"; eight non-NUL bytes give all eight.
std::string FieldText(const uint8_t* data, size_t width) {
    const void* nul = std::memchr(data, 0, width);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : width;
    return std::string(reinterpret_cast<const char*>(data), n);
}

bool DecodeIdentification(const MfRawRecord& record, MfIdentification& out) {
    // 68 bytes: three 20-byte texts (0..59), a 7-byte type (60..66) and the one-byte flag at 67.
    if (record.length < 68) return false;
    const uint8_t* d = record.data;
    out.when = TimeOf(record);
    out.serial = FieldText(d, 20);
    out.model = FieldText(d + 20, 20);
    out.brand = FieldText(d + 40, 20);
    out.ecfType = FieldText(d + 60, 7);
    // A zero flag byte becomes a blank, so the printed field is never a NUL character.
    out.additionalMemory = d[67] == 0 ? ' ' : static_cast<char>(d[67]);
    return true;
}

bool DecodeUser(const MfRawRecord& record, MfUser& out) {
    // 72 bytes: the layout ends with the 8-byte grand total at offsets 64..71.
    if (record.length < 72) return false;
    const uint8_t* d = record.data;
    out.when = TimeOf(record);
    out.number = core::Le16(d);
    out.cnpj = FieldText(d + 2, 20);
    out.ie = FieldText(d + 22, 20);
    out.im = FieldText(d + 42, 20);
    out.cro = core::Le16(d + 62);
    out.grandTotal = Le64(d + 64);
    return true;
}

bool DecodeSoftwareVersion(const MfRawRecord& record, MfSoftwareVersion& out) {
    if (record.length < 8) return false;
    out.when = TimeOf(record);
    out.version = FieldText(record.data, 8);
    return true;
}

bool DecodeGrandTotalCoding(const MfRawRecord& record, std::string& letters) {
    if (record.length < 10) return false;
    letters = FieldText(record.data, 10);
    return true;
}

bool DecodeReductionZ(const MfRawRecord& record, MfReductionZ& out) {
    if (record.length < 51) return false;
    const uint8_t* d = record.data;
    out.when = TimeOf(record);
    // Fields are packed with no alignment. The one-byte flag at 28 puts the following 32-bit
    // counters at the odd offsets 29, 33, 37, 41 and 45.
    out.crz = core::Le16(d);
    out.coo = core::Le32(d + 2);
    out.cro = core::Le16(d + 6);
    out.user = core::Le16(d + 8);
    out.movementDay = core::Le16(d + 10);
    out.grossSale = Le64(d + 12);
    out.grandTotal = Le64(d + 20);
    out.issDiscount = static_cast<char>(d[28]);
    out.gnf = core::Le32(d + 29);
    out.ccf = core::Le32(d + 33);
    out.cfc = core::Le32(d + 37);
    out.grg = core::Le32(d + 41);
    out.cdc = core::Le32(d + 45);
    return true;
}

bool DecodePartialTotal(const MfRawRecord& record, MfPartialTotal& out) {
    // 17 bytes: a 2-byte CRZ, a 7-byte code and an 8-byte amount.
    if (record.length < 17) return false;
    out.crz = core::Le16(record.data);
    out.code = FieldText(record.data + 2, 7);
    out.amount = Le64(record.data + 9);
    return true;
}

bool DecodeNonFiscalTotal(const MfRawRecord& record, MfNonFiscalTotal& out) {
    // 27 bytes: a 2-byte CRZ, a 15-byte name, an 8-byte amount and a 2-byte count.
    if (record.length < 27) return false;
    out.crz = core::Le16(record.data);
    out.name = FieldText(record.data + 2, 15);
    out.amount = Le64(record.data + 17);
    out.count = core::Le16(record.data + 25);
    return true;
}

bool DecodePaymentTotal(const MfRawRecord& record, MfPaymentTotal& out) {
    // 25 bytes: a 2-byte CRZ, a 15-byte name and an 8-byte amount.
    if (record.length < 25) return false;
    out.crz = core::Le16(record.data);
    out.name = FieldText(record.data + 2, 15);
    out.amount = Le64(record.data + 17);
    return true;
}

// Reads only the leading two bytes, so it serves any total record whose layout starts with the
// CRZ. The reduction walk relies on this for every totals file.
bool TotalRecordCrz(const MfRawRecord& record, uint16_t& crz) {
    if (record.length < 2) return false;
    crz = core::Le16(record.data);
    return true;
}

}  // namespace fiscalmemory
