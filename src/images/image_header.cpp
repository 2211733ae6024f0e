/*
 * Identifies an image file by its first bytes and tells which memory, generation layout and source
 * kind it holds. It reads at most 126 bytes and notes whether the file's last 259 bytes start with
 * "EAD". It then tries the tags in a fixed order: generation 3 and 4 stream headers at offset 0 or
 * 4, older journal dumps, the sales journal, segmented files and MFD detail-tape images. Anything
 * else goes to the fiscal-memory report builder as a record stream. Every refusal goes through
 * Refuse, which records why and returns 1, keeping whatever the branch had already filled in.
 */
#include "images/image_header.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/data_folders.h"
#include "detailtape/mfd_serial_scan.h"
#include "fiscalmemory/mf_report_builder.h"
#include "platform/file.h"

namespace images {

namespace {

// The bytes looked at: a stream header behind a 4-byte block number, and a little more.
constexpr size_t kHeadBytes = 126;

// size is how many bytes the read actually gave, which can be fewer than kHeadBytes for a short
// file.
struct Head {
    char bytes[kHeadBytes] = {};
    size_t size = 0;

    // Matches only when the whole tag lies within the bytes read, so a 3-byte file never matches
    // "SFD" at offset 4.
    bool At(size_t offset, std::string_view tag) const {
        return offset + tag.size() <= size &&
               std::memcmp(bytes + offset, tag.data(), tag.size()) == 0;
    }
};

// Sets only refusal and failure; fields filled earlier stay in out.
int Refuse(ImageHeaderInfo& out, ImageRefusal refusal, std::string why) {
    out.refusal = refusal;
    out.failure = std::move(why);
    return 1;
}

// Why a file did not open, by the error the opening gave.
ImageRefusal OpenRefusal(int error) {
    // Any error other than these three, including none at all, is reported as unreadable.
    switch (error) {
        case ENOENT:
            return ImageRefusal::kMissing;
        case EISDIR:
            return ImageRefusal::kFolder;
        case EINVAL:
            return ImageRefusal::kNotRegularFile;
        default:
            return ImageRefusal::kUnreadable;
    }
}

// The 14 text fields of a stream header, one after the other.
void ReadStreamHeaderFields(const char* p, ImageHeaderInfo& out) {
    // The field order must follow kWidths. The widths add up to 108, which is kStreamHeaderSize,
    // so a header that passed the size check is never read past.
    std::string* fields[] = {&out.boardTag,       &out.date,           &out.time,
                             &out.serialNumber,   &out.secondIdentity, &out.firmwareVersion,
                             &out.revision,       &out.firstNumber,    &out.lastNumber,
                             &out.firstReduction, &out.lastReduction,  &out.firstDate,
                             &out.lastDate,       &out.headerKind};
    static constexpr size_t kWidths[] = {5, 8, 6, 20, 19, 8, 3, 7, 7, 4, 4, 8, 8, 1};
    for (size_t i = 0; i < 14; ++i) {
        // A NUL ends a field early, as the fixed-width text copy of a C string would.
        const void* nul = std::memchr(p, 0, kWidths[i]);
        // For a serial field "TV12" followed by a NUL, n is 4. p still advances the full width of
        // 20, so each field starts at its fixed offset.
        const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : kWidths[i];
        fields[i]->assign(p, n);
        p += kWidths[i];
    }
}

// A serial number that will name a folder: 20 characters, the maker's "TV" in front and nothing a
// path could be steered with.
bool UsablePrinterSerial(const std::string& serial) {
    // Only the success of the folder-name check matters; the folder name itself is thrown away.
    std::string folder;
    return serial.size() == 20 && serial.compare(0, 2, "TV") == 0 &&
           core::SerialFolderName(serial, folder);
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The match is exact and case-sensitive, so a name with trailing blanks returns 0.
int32_t LayoutOfModel(const std::string& model) {
    static const struct {
        const char* model;
        int32_t layout;
    } kModels[] = {
        {"QX-K21 LM", 1},      {"QX-K28 LM", 1},     {"QX-R5000 LM", 1},  {"QX-K21 LMII", 2},
        {"QX-K28 LMII", 2},    {"QX-R5000 LMII", 2}, {"QX-K21 LMIII", 3}, {"QX-K28 LMIII", 3},
        {"QX-R5000 LMIII", 3}, {"QX-K600G", 4},      {"QX-K700G", 4},
    };
    for (const auto& entry : kModels) {
        if (model == entry.model) return entry.layout;
    }
    return 0;
}

int ReadImageHeader(const std::string& path, ImageHeaderInfo& out,
                    const ImageHeaderServices& services) {
    if (path.empty()) return Refuse(out, ImageRefusal::kNoName, "no file named");
    Head head;
    bool eadAtEnd = false;
    {
        // The block closes the file before the tags are compared, because the sales journal, the
        // serial scan and the builder each open the path themselves.
        platform::File file = platform::File::Open(path, platform::File::Mode::Read);
        if (!file) return Refuse(out, OpenRefusal(file.Error()), "cannot open " + path);
        const int64_t size = file.Size();
        if (size < 0) return Refuse(out, ImageRefusal::kUnreadable, "cannot read " + path);
        if (size == 0) return Refuse(out, ImageRefusal::kEmpty, "empty file " + path);
        const int64_t got = file.Read(head.bytes, kHeadBytes);
        if (got < 0) return Refuse(out, ImageRefusal::kUnreadable, "cannot read " + path);
        head.size = static_cast<size_t>(got);
        char tail[3];
        // This needs a file of at least 259 bytes. It reads the 3 bytes at size − 259; a failed
        // read counts as no EAD line.
        eadAtEnd = size >= static_cast<int64_t>(kEadLineSize) &&
                   file.ReadAt(static_cast<uint64_t>(size) - kEadLineSize, tail, 3) &&
                   std::memcmp(tail, "EAD", 3) == 0;
    }
    // This is the default kind, which each branch below overrides.
    out.memoryKind = kDetailTapeImage;

    // Generations 3 and 4: the stream header, at the start or behind a block number.
    for (const auto& [tag, layout] : {std::pair<std::string_view, int32_t>{"ZEKTA", 3},
                                      std::pair<std::string_view, int32_t>{"PRD-C", 4}}) {
        // Each tag is tried at offset 0 and then at 4, behind a block number; the first match
        // wins.
        for (size_t offset : {size_t{0}, size_t{4}}) {
            if (!head.At(offset, tag)) continue;
            // The tag was found but not all 108 header bytes were read. For example, 100 bytes
            // read with the tag at offset 0 is refused; at offset 4 it needs 112 of the 126 bytes.
            if (offset + kStreamHeaderSize > head.size) {
                return Refuse(out, ImageRefusal::kHeaderCutShort, "stream header cut short");
            }
            ReadStreamHeaderFields(head.bytes + offset, out);
            out.layout = layout;
            out.eadFlag = 1;
            // headerKind is empty when a NUL ended that field at its first byte; that empty case
            // falls to the default.
            const char kind = out.headerKind.empty() ? '\0' : out.headerKind[0];
            const bool gen4 = layout == 4;
            // Kind '4' takes its source from the offset. Kinds '7' and '8' are journal dumps only
            // in generation 4; elsewhere they fall through to the default.
            switch (kind) {
                case '1':
                    out.memoryKind = kFiscalMemoryImage, out.sourceKind = kSourcePlain;
                    break;
                case '2':
                    out.memoryKind = kDetailTapeImage, out.sourceKind = kSourceNumberedBlocks;
                    break;
                case '3':
                    out.memoryKind = kDetailTapeImageAlone, out.sourceKind = kSourceNumberedBlocks;
                    break;
                case '4':
                    out.memoryKind = kJournalDumpToConvert;
                    out.sourceKind = offset == 4 ? kSourceNumberedBlocks : kSourcePlain;
                    break;
                case '7':
                case '8':
                    if (gen4) {
                        out.memoryKind = kJournalDumpToConvert;
                        out.sourceKind = kind == '7' ? kSourceNumberedBlocks : kSourceDirect;
                        break;
                    }
                    [[fallthrough]];
                default:
                    out.memoryKind = kDetailTapeImage, out.sourceKind = kSourcePlain;
                    break;
            }
            std::string folder;
            // This only checks that the header's serial can name a folder; unlike the other
            // branches, no "TV" prefix is required.
            if (!core::SerialFolderName(out.serialNumber, folder)) {
                return Refuse(out, ImageRefusal::kSerialNotUsable,
                              "serial number not usable: " + out.serialNumber);
            }
            return 0;
        }
    }

    // Journal dumps of older printers.
    if (head.At(0, "C_1.00TV")) {
        out.layout = 1, out.memoryKind = kJournalDumpToConvert, out.sourceKind = kSourcePlain;
        out.eadFlag = 0;
        return 0;
    }
    // "2.13" at offset 4, rather than a full tag at 0, marks a dump with numbered blocks.
    const bool gen2Dump = head.At(0, "2.13TAVR");
    if (gen2Dump || head.At(4, "2.13")) {
        out.layout = 2, out.memoryKind = kJournalDumpToConvert;
        out.sourceKind = gen2Dump ? kSourcePlain : kSourceNumberedBlocks;
        out.eadFlag = eadAtEnd ? 1 : 0;
        return 0;
    }
    const bool gen4Dump = head.At(0, "5.00TAVR");
    if (gen4Dump || head.At(4, "5.00")) {
        out.layout = 4, out.memoryKind = kJournalDumpToConvert;
        out.sourceKind = gen4Dump ? kSourcePlain : kSourceNumberedBlocks;
        out.eadFlag = eadAtEnd ? 1 : 0;
        // Layout and kinds are set before the name check, so a refused dump still reports them.
        if (!EndsWith(path, "_0.MFD"))
            return Refuse(out, ImageRefusal::kDumpNameNotAccepted,
                          "journal dump not named *_0.MFD");
        return 0;
    }

    // The library's own sales journal.
    if (head.At(0, "MFD_IND")) {
        out.layout = 2, out.memoryKind = kSalesJournalFile, out.sourceKind = kSourcePlain;
        out.eadFlag = 0;
        // With no sales journal service, a sales-journal file cannot be read and is refused.
        if (!services.pointSalesJournalAt)
            return Refuse(out, ImageRefusal::kSalesJournalNotUsable, "no sales journal to read it");
        std::string serial;
        if (services.pointSalesJournalAt(path, serial) != 0) {
            return Refuse(out, ImageRefusal::kSalesJournalNotUsable,
                          "sales journal refused the file");
        }
        // The serial the sales journal returns must be a 20-character "TV" serial that can name a
        // folder.
        if (!UsablePrinterSerial(serial))
            return Refuse(out, ImageRefusal::kSalesJournalNotUsable,
                          "sales journal of another printer");
        out.serialNumber = serial;
        return 0;
    }
    if (head.At(0, "SFD")) {
        out.layout = 2, out.memoryKind = kSegmentedDetailTapeFile, out.sourceKind = kSourcePlain;
        out.eadFlag = 0;
        return 0;
    }
    if (head.At(0, "MFD002") || head.At(0, "MFD001") || head.At(0, "MFD000")) {
        out.layout = 2, out.memoryKind = kDetailTapeImage, out.sourceKind = kSourcePlain;
        out.eadFlag = eadAtEnd ? 1 : 0;
        std::string serial;
        // These images have no header fields, so the serial is scanned from the file's content.
        if (detailtape::ScanMfdSerialNumber(path, serial) != 0) {
            return Refuse(out, ImageRefusal::kSerialNotUsable,
                          "detail-tape image without a serial number");
        }
        std::string folder;
        if (!core::SerialFolderName(serial, folder)) {
            return Refuse(out, ImageRefusal::kSerialNotUsable,
                          "serial number not usable: " + serial);
        }
        out.serialNumber = serial;
        return 0;
    }

    // Anything else is taken as a fiscal-memory record stream.
    fiscalmemory::MfReportBuilder builder;
    std::string serial;
    std::string model;
    if (builder.ReadSerialNumber(path, serial, model) != 0) {
        return Refuse(out, ImageRefusal::kNotRecognised,
                      "not a usable image: " + builder.Failure());
    }
    if (!UsablePrinterSerial(serial))
        return Refuse(out, ImageRefusal::kSerialNotUsable, "serial number not usable: " + serial);
    out.serialNumber = serial;
    // A model that is not known gives layout 0, but the image is still accepted.
    out.layout = LayoutOfModel(model);
    out.memoryKind = kFiscalMemoryImage, out.sourceKind = kSourcePlain;
    out.eadFlag = eadAtEnd ? 1 : 0;
    return 0;
}

}  // namespace images
