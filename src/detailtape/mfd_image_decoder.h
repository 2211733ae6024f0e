#pragma once
// The detail-tape decoder of generations 1 and 2: the image is the detail-tape stream that the
// journal rebuilds from a printer's journal (a range key and the printer's identity, then per
// document its type, number, date, its records and its end record), each document handed to the
// sink as the generation-3/4 decoders hand theirs.

#include <string>

#include "detailtape/document_sink.h"
#include "detailtape/tax_rate_table.h"

namespace detailtape {

class MfdImageDecoder {
public:
    explicit MfdImageDecoder(DocumentSink& sink) : sink_(sink) {}

    // The printer's tax table: each item's tax code ("T01") is handed over as the totaliser code
    // of its rate ("01T1800"), so that every output names the same rate. Without one (or for a
    // position it lacks) the code goes as it is, trailing blanks dropped. The table must outlive
    // Decode.
    void SetTaxRates(const TaxRateTable* rates) { rates_ = rates; }

    // keyByCoo 1: the range filter sees each document's COO; 0: its CRZ. 0 when the whole image
    // was decoded; 1 when it is broken (the sink was told why).
    int Decode(const std::string& imagePath, int keyByCoo);
    // The 20-character serial of the image's header; 0 when found.
    static int ScanSerialNumber(const std::string& imagePath, std::string& serial);

    const std::string& Failure() const { return failure_; }

    // A document holds at most this many records; more is a broken image.
    static constexpr size_t kMaxRecords = 100000;

private:
    DocumentSink& sink_;
    const TaxRateTable* rates_ = nullptr;
    std::string failure_;
};

}  // namespace detailtape
