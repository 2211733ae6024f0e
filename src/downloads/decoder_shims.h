#pragma once
// The one way the downloads and file jobs reach the image readers: each shim makes the object of
// the image's layout, runs one operation and drops it, so the jobs know neither the readers'
// construction nor which generation needs which. The reduction look-ups go to the process-wide
// generation-1/2 report builder, whose folder stays set between calls.

#include <cstdint>
#include <string>

#include "fiscalmemory/mf_report_sink.h"
#include "images/image_header.h"

namespace session {
class InterfaceCore;
}

namespace detailtape {
class DocumentSink;  // the detail-tape decoders' output, with the tax-file multiplexer
class TaxRateTable;
}  // namespace detailtape

namespace jobs {

using images::ImageHeaderInfo;

// Reads an image's header (the InterfaceCore operation): 0 when the file was identified, 1 when
// the path is empty, the file cannot be read or is not usable. A sales-journal file points the
// session's sales journal at it.
int ReadImageHeader(session::InterfaceCore& core, const std::string& path, ImageHeaderInfo& out);

// A range of reductions (CRZ) that a caller gives the report builders of its own; off until
// SetBuilderRange.
struct DecoderShims {
    int32_t first = 0;
    int32_t last = 0;
    uint8_t rangeOn = 0;
};
// Sets both bounds and turns the range on; the first argument is not used. Returns 0.
int SetBuilderRange(DecoderShims& shims, int32_t unused, int32_t first, int32_t last);

// Serial number ("%20.20s") and model of a fiscal-memory image, from its identification record;
// 0 when found.
int ReadMfSerialNumber(const std::string& imagePath, std::string& serial, std::string& model);
// Serial number of a generation-1/2 detail-tape image ("MFD00x"); 0 when found.
int ScanMfdSerialNumber(const std::string& imagePath, std::string& serial);

// Records in a fiscal-memory image of the layout; 0 when the file cannot be read, holds a record
// type not known or a record longer than 512 bytes.
int CountMfRecords(const std::string& imagePath, int32_t layout);
// Splits the image into the record files mf01.tmp.. of the folder; 0 on success, else 1 with no
// record file left and why (when given) saying why.
int SplitMfImage(const std::string& imagePath, const std::string& workFolder, int32_t layout,
                 std::string* why = nullptr);

// Reads the record files of the folder and hands the tax-file records to the sink (reductions
// filtered by the shim record's range when it is on); the record files are deleted afterwards.
// 0 when the files were read; 1 otherwise (the sink was told why).
int BuildMfTaxRecords(fiscalmemory::MfReportSink& sink, const DecoderShims& shims,
                      const std::string& workFolder, const std::string& imagePath, int32_t layout);

using fiscalmemory::MfReadingRange;
// Renders the fiscal-memory reading text from the record files into the sink's reading lines
// (reading kind bit 0x02: the second, shorter form); the record files are deleted afterwards.
// 0 when the files were read; 1 otherwise.
int BuildMfReadingMirror(fiscalmemory::MfReportSink& sink, const std::string& workFolder,
                         int32_t readingKind, const MfReadingRange& range, int32_t layout);

// The fiscal-memory reading text of an image, written to outputPath (through a temporary file
// beside it), the record files going through workFolder. 0 when the whole text was written; 1
// otherwise, with why.
int WriteMfReadingText(const std::string& imagePath, const std::string& workFolder,
                       const std::string& outputPath, int32_t readingKind,
                       const MfReadingRange& range = {}, std::string* why = nullptr);

// Decodes a detail-tape image of the layout into the sink (keyByCoo 1: documents keyed by COO,
// 0: by CRZ). 0 when the whole image was decoded; 1 otherwise, the sink told why and why saying
// it too. The tax table names the rates of generation-1/2 items (their journal keeps the rate's
// place in the table only); the other generations' items name their rates themselves.
int DecodeDetailTape(detailtape::DocumentSink* sink, const std::string& imagePath, int keyByCoo,
                     int32_t layout, std::string* why = nullptr,
                     const detailtape::TaxRateTable* taxRates = nullptr);

// ---- the process-wide generation-1/2 report builder's look-ups over its record files
void SetMfFolder(const std::string& workFolder);
// COO and CRZ of the last reduction Z dated before the day (none: COO 1, CRZ 0).
void FindLastReductionBefore(int32_t day, int32_t& coo, int32_t& crz);
// The same with the reduction dated on or before the day.
void FindLastReductionUpTo(int32_t day, int32_t& coo, int32_t& crz);
// COO of the reduction Z with that CRZ; 999999 when there is none.
void FindReductionCoo(int32_t crz, int32_t& coo);
// Removes mf01.tmp..mf11.tmp of the folder.
void DeleteMfRecordFiles();

}  // namespace jobs
