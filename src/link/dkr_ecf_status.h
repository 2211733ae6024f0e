#pragma once
// The DKR/ECF printers answer with five one-byte status fields; the rest of the library judges
// every reply by the native printer status, fiscal status and return code. These mappings derive
// the three native words from the five bytes so that both command sets look alike upward.

#include <array>
#include <cstdint>

namespace printerlink {

struct DkrEcfReply;

// The five status bytes as stored in DkrEcfReply::raw: error class, error subcode, field 5,
// field 6, status flags.
using DkrEcfRawStatus = std::array<uint16_t, 5>;

uint16_t MapDkrEcfPrinterStatus(const DkrEcfRawStatus& raw);
uint16_t MapDkrEcfFiscalStatus(const DkrEcfRawStatus& raw);
uint16_t MapDkrEcfReturnCode(const DkrEcfRawStatus& raw);

// Fills fiscalStatus, printerStatus and returnCode of the reply from its raw bytes.
void ApplyDkrEcfStatusMapping(DkrEcfReply& reply);

}  // namespace printerlink
