#include "downloads/fiscal_memory_mirror.h"

#include <algorithm>
#include <string_view>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "downloads/decoder_shims.h"
#include "fiscalmemory/mf_report_builder.h"
#include "images/image_header.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "queries/query_support.h"

namespace jobs {

namespace {

constexpr int kResultFailed = 1;
// The first day a fiscal memory can hold: a range starting on 1 January 2000 starts the day after.
constexpr std::string_view kFirstDayOfTheEra = "01012000";
constexpr std::string_view kFirstDayWithReadings = "02012000";

// A serial number without the blanks and NULs that pad it to 20 characters.
std::string_view Trimmed(std::string_view serial) {
    const size_t end = serial.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view() : serial.substr(0, end + 1);
}

int32_t Clamped(long value) {
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int FiscalMemoryMirror::ReductionCapacity(int32_t layout) {
    if (layout == 3) return 3500;
    if (layout == 4) return 3650;
    return 3000;
}

const char* FiscalMemoryMirror::RefusalReason(int word) {
    switch (word) {
        case kImageNotUsableWord:
            return "the image header cannot be read";
        case kRangeNotValidWord:
            return "the range is not valid";
        case kUnusablePathWord:
            // Longer than a folder text may be.
            return "the output path cannot be completed in the data folder";
        default:
            return nullptr;
    }
}

int FiscalMemoryMirror::ParameterError(int word) {
    return ParameterError(core::Refusal::Fixed(word, RefusalReason(word)));
}

int FiscalMemoryMirror::ParameterError(const core::Refusal& refusal) {
    session_.Refuse(refusal);
    return kResultFailed;
}

int FiscalMemoryMirror::Failed(const std::string& line) {
    session_.Log(line);
    session_.SetLastError(0, kResultFailed, 0, 0, 0);
    return kResultFailed;
}

int FiscalMemoryMirror::GetFiscalMemoryReadingMirror(const char* imagePath, const char* outputBase,
                                                     const char* readingKind, const char* rangeKind,
                                                     const char* first, const char* last) {
    // The image: only a fiscal-memory image of a printer of ours is read. A sales-journal file is
    // refused here rather than handed to the sales journal, which the mirror never needs.
    images::ImageHeaderInfo header;
    if (imagePath == nullptr || images::ReadImageHeader(imagePath, header) != 0 ||
        header.memoryKind != images::kFiscalMemoryImage) {
        return ParameterError(kImageNotUsableWord);
    }

    const char* texts[] = {outputBase, readingKind, rangeKind, first, last};
    for (size_t i = 0; i < std::size(texts); ++i) {
        if (texts[i] == nullptr)
            return ParameterError(
                core::Refusal::OfArgument(core::kArgumentMissing, static_cast<int>(i) + 2));
    }

    fiscalmemory::MfReadingRange range;
    range.kind = Clamped(queries::DecimalValue(rangeKind));
    if (range.kind == 0) {
        const std::string_view from =
            std::string_view(first) == kFirstDayOfTheEra ? kFirstDayWithReadings : first;
        range.first = core::DaysSince2000(from);
        range.last = core::DaysSince2000(last);
        if (range.first < 0 || range.last > kLastDayNumber || range.last < range.first)
            return ParameterError(kRangeNotValidWord);
    } else if (range.kind == 1) {
        const long from = queries::DecimalValue(first);
        long to = queries::DecimalValue(last);
        if (from < 1 || to < from) return ParameterError(kRangeNotValidWord);
        // The detected printer's limit holds for its own memory only; an image of another printer
        // holds what its layout holds.
        const bool ownPrinter =
            session_.generationClassLimit != 0 && !Trimmed(header.serialNumber).empty() &&
            Trimmed(header.serialNumber) == Trimmed(session_.generationClassSerial);
        const long capacity =
            ownPrinter ? session_.generationClassLimit : ReductionCapacity(header.layout);
        to = std::min(to, capacity);
        range.first = Clamped(from);
        range.last = Clamped(to);
    } else {
        return ParameterError(kRangeNotValidWord);
    }

    std::string base;
    if (int r = session_.MakeDataFilePath(base, outputBase, 1); r != 0) return r;
    if (base.empty()) return ParameterError(kUnusablePathWord);
    const std::string mirror = base + kNameInsert + kMirrorSuffix;

    core::DataFolderPaths paths;
    if (int r = session_.BuildPaths(header.serialNumber, paths); r != 0) {
        session_.SetLastError(0, r, 0, 0, 0);
        return r;
    }
    // The record files go to a folder of this run: another process's run never reads them.
    const platform::TemporaryFolder scratch(paths.szTempFilesTavroPrinterPath);
    if (!scratch.Made()) return Failed("Espelho LMF: pasta de trabalho nao criada");
    const std::string& workFolder = scratch.Path();
    std::string why;
    if (SplitMfImage(imagePath, workFolder, header.layout, &why) != 0)
        return Failed("Espelho LMF: imagem da MF nao lida: " + why);

    // Written and signed under a name of this run's own beside the mirror, so two runs never
    // write or sign each other's; what killed runs left in the folder goes first.
    const std::string mirrorFolder = platform::ParentFolder(mirror);
    platform::SettleLeftoversIn(mirrorFolder.empty() ? "." : mirrorFolder);
    std::string staging;
    if (platform::File reserved = platform::CreateTemporaryBeside(mirror, staging); !reserved)
        return Failed("Espelho LMF: espelho nao gravado: " + mirror);
    fiscalmemory::MfReadingTextFile text(staging);
    BuildMfReadingMirror(text, workFolder, Clamped(queries::DecimalValue(readingKind)), range,
                         header.layout);
    if (text.Finish() != 0) {
        platform::RemoveFile(staging);
        return Failed("Espelho LMF: espelho nao gravado: " + text.Failure());
    }

    if (session_.config.EAD) {
        const auto& sign = session_.fileSigning.signFile;
        if (!sign || sign(1, staging) != 0) {
            platform::RemoveFile(staging);
            return Failed("Espelho LMF: assinatura EAD nao realizada: " + mirror);
        }
    }
    if (!platform::RenameFile(staging, mirror)) {
        platform::RemoveFile(staging);
        return Failed("Espelho LMF: espelho nao gravado: " + mirror);
    }
    return 0;
}

}  // namespace jobs
