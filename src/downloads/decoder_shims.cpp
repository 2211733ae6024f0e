/*
 * Routes each image operation to the splitter, report builder or detail-tape decoder of the
 * image's layout. Layout 3 and 4 have their own classes, and any other value takes the base class.
 * Each operation makes its object on the stack, runs it once and drops it. The reduction look-ups
 * instead share one function-static generation-1/2 builder under a mutex, so SetMfFolder must come
 * before FindLastReduction*, FindReductionCoo or DeleteMfRecordFiles, and the folder it sets holds
 * for every later call.
 */
#include "downloads/decoder_shims.h"

#include <memory>
#include <mutex>

#include "detailtape/mfd_image_decoder.h"
#include "detailtape/mfd_image_decoder_gen34.h"
#include "detailtape/mfd_serial_scan.h"
#include "fiscalmemory/mf_image_splitter.h"
#include "fiscalmemory/mf_report_builder.h"
#include "session/interface_core.h"

namespace jobs {

namespace {

// The generation-1/2 builder that the reduction look-ups share across calls: its folder stays set
// until the next SetMfFolder.
struct ProcessBuilder {
    // Guards every use of the shared builder, so a folder change never lands between another
    // thread's look-up steps.
    std::mutex mutex;
    fiscalmemory::MfReportBuilder builder;
};

// Layouts 1, 2 and any value not known take the base splitter.
std::unique_ptr<fiscalmemory::MfImageSplitter> SplitterFor(int32_t layout) {
    if (layout == 3) return std::make_unique<fiscalmemory::MfImageSplitterGen3>();
    if (layout == 4) return std::make_unique<fiscalmemory::MfImageSplitterGen4>();
    return std::make_unique<fiscalmemory::MfImageSplitter>();
}

ProcessBuilder& Shared() {
    // A function-local static is made on first use, and the language makes that first construction
    // happen once even when threads race.
    static ProcessBuilder shared;
    return shared;
}

}  // namespace

int ReadImageHeader(session::InterfaceCore& core, const std::string& path, ImageHeaderInfo& out) {
    images::ImageHeaderServices services;
    // Only the sales-journal hook of the session is handed on, so a sales-journal file can point
    // the session's journal at itself.
    services.pointSalesJournalAt = core.imageFiles.pointSalesJournalAt;
    return images::ReadImageHeader(path, out, services);
}

// Always returns 0; the first argument is ignored and the range stays on until the shim record is
// reset by its owner.
int SetBuilderRange(DecoderShims& shims, int32_t, int32_t first, int32_t last) {
    shims.first = first;
    shims.last = last;
    shims.rangeOn = 1;
    return 0;
}

int ReadMfSerialNumber(const std::string& imagePath, std::string& serial, std::string& model) {
    // A builder of its own, not the shared one, so reading a serial leaves the shared folder as it
    // was.
    fiscalmemory::MfReportBuilder builder;
    return builder.ReadSerialNumber(imagePath, serial, model);
}

int ScanMfdSerialNumber(const std::string& imagePath, std::string& serial) {
    return detailtape::MfdImageDecoder::ScanSerialNumber(imagePath, serial);
}

int CountMfRecords(const std::string& imagePath, int32_t layout) {
    if (layout == 3) return fiscalmemory::MfImageSplitterGen3().CountRecords(imagePath);
    // A generation-4 image ends in its closing data, so an incremental download cannot append
    // to it: counted from its first byte it holds no record, and the download starts it afresh.
    return fiscalmemory::MfImageSplitter().CountRecords(imagePath);
}

int SplitMfImage(const std::string& imagePath, const std::string& workFolder, int32_t layout,
                 std::string* why) {
    const auto splitter = SplitterFor(layout);
    const int result = splitter->Split(imagePath, workFolder);
    // why is written only on failure, so a caller's earlier text survives a success.
    if (result != 0 && why != nullptr) *why = splitter->Failure();
    return result;
}

int BuildMfTaxRecords(fiscalmemory::MfReportSink& sink, const DecoderShims& shims,
                      const std::string& workFolder, const std::string& imagePath, int32_t layout) {
    if (layout == 4) {
        // Generation 4 also needs the image path itself; the other builders read the record files
        // alone.
        fiscalmemory::MfReportBuilderGen4 builder(&sink);
        // Without SetRange the builder takes every reduction.
        if (shims.rangeOn) builder.SetRange(shims.first, shims.last);
        return builder.BuildTaxRecords(workFolder, imagePath);
    }
    if (layout == 3) {
        fiscalmemory::MfReportBuilderGen3 builder(&sink);
        if (shims.rangeOn) builder.SetRange(shims.first, shims.last);
        return builder.BuildTaxRecords(workFolder);
    }
    fiscalmemory::MfReportBuilder builder(&sink);
    if (shims.rangeOn) builder.SetRange(shims.first, shims.last);
    return builder.BuildTaxRecords(workFolder);
}

int BuildMfReadingMirror(fiscalmemory::MfReportSink& sink, const std::string& workFolder,
                         int32_t readingKind, const MfReadingRange& range, int32_t layout) {
    // The range is passed with the call here, not taken from a shim record.
    if (layout == 4) {
        return fiscalmemory::MfReportBuilderGen4(&sink).BuildReadingMirror(workFolder, readingKind,
                                                                           range);
    }
    if (layout == 3) {
        return fiscalmemory::MfReportBuilderGen3(&sink).BuildReadingMirror(workFolder, readingKind,
                                                                           range);
    }
    return fiscalmemory::MfReportBuilder(&sink).BuildReadingMirror(workFolder, readingKind, range);
}

int WriteMfReadingText(const std::string& imagePath, const std::string& workFolder,
                       const std::string& outputPath, int32_t readingKind,
                       const MfReadingRange& range, std::string* why) {
    ImageHeaderInfo header;
    // The two-argument form reads the header without a session, so no sales journal is pointed at
    // the file.
    if (images::ReadImageHeader(imagePath, header) != 0) {
        if (why) *why = header.failure;
        return 1;
    }
    // Only a fiscal-memory image has records to split; a detail-tape or journal file is refused
    // before any work file is made.
    if (header.memoryKind != images::kFiscalMemoryImage) {
        if (why) *why = "not a fiscal-memory image";
        return 1;
    }
    fiscalmemory::MfReadingTextFile text(outputPath);
    const auto splitter = SplitterFor(header.layout);
    if (splitter->Split(imagePath, workFolder) != 0) {
        if (why) *why = splitter->Failure();
        return 1;
    }
    // The mirror's own result is not looked at; whether the text is whole is judged only by
    // Finish.
    BuildMfReadingMirror(text, workFolder, readingKind, range, header.layout);
    if (text.Finish() != 0) {
        if (why) *why = text.Failure();
        return 1;
    }
    return 0;
}

int DecodeDetailTape(detailtape::DocumentSink* sink, const std::string& imagePath, int keyByCoo,
                     int32_t layout, std::string* why, const detailtape::TaxRateTable* taxRates) {
    std::string failure;
    // Starting at 1 makes a null sink fail without touching any decoder.
    int result = 1;
    if (sink == nullptr) {
        failure = "no destination for the decoded documents";
    } else if (layout == 3) {
        detailtape::MfdImageDecoderGen3 decoder(*sink);
        result = decoder.Decode(imagePath, keyByCoo);
        failure = decoder.Failure();
    } else if (layout == 4) {
        detailtape::MfdImageDecoderGen4 decoder(*sink);
        result = decoder.Decode(imagePath, keyByCoo);
        failure = decoder.Failure();
    } else {
        detailtape::MfdImageDecoder decoder(*sink);
        // Only the generation-1/2 decoder takes the table; a null table is passed on as it is.
        decoder.SetTaxRates(taxRates);
        result = decoder.Decode(imagePath, keyByCoo);
        failure = decoder.Failure();
    }
    // why gets the decoder's failure text only when the decode failed.
    if (result != 0 && why != nullptr) *why = failure;
    return result;
}

void SetMfFolder(const std::string& workFolder) {
    // The folder set here stays in the shared builder for every later look-up, from any thread,
    // until the next call.
    std::lock_guard lock(Shared().mutex);
    Shared().builder.SetFolder(workFolder);
}

// Each look-up takes the lock for its whole run, so its reads of the record files use one folder
// throughout.
void FindLastReductionBefore(int32_t day, int32_t& coo, int32_t& crz) {
    std::lock_guard lock(Shared().mutex);
    Shared().builder.FindLastReductionBefore(day, coo, crz);
}

void FindLastReductionUpTo(int32_t day, int32_t& coo, int32_t& crz) {
    std::lock_guard lock(Shared().mutex);
    Shared().builder.FindLastReductionUpTo(day, coo, crz);
}

void FindReductionCoo(int32_t crz, int32_t& coo) {
    std::lock_guard lock(Shared().mutex);
    Shared().builder.FindReductionCoo(crz, coo);
}

// Deletes the record files of whatever folder the shared builder last had set.
void DeleteMfRecordFiles() {
    std::lock_guard lock(Shared().mutex);
    Shared().builder.DeleteRecordFiles();
}

}  // namespace jobs
