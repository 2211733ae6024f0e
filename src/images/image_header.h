#pragma once
// Which memory a downloaded or saved image holds, from which printer generation, and the text
// fields of its stream header. The layout found here picks, everywhere in the file jobs, the
// splitter, report builder and decoder that read the image, so a wrong answer here is a wrong tax
// file later: every tag is compared exactly and every read is bounded by the file.

#include <cstdint>
#include <functional>
#include <string>

namespace images {

enum ImageMemoryKind : int32_t {
    kDetailTapeImage = 0,
    kFiscalMemoryImage = 1,
    kJournalDumpToConvert = 2,
    kSalesJournalFile = 3,
    kSegmentedDetailTapeFile = 4,
    kDetailTapeImageAlone = 5,
};

enum ImageSourceKind : int32_t {
    kSourcePlain = 0,
    kSourceNumberedBlocks = 1,  // a block number before every block: laid out linearly first
    kSourceDirect = 2,
};

// Why a file was refused, for the callers that tell their users in their own words.
enum class ImageRefusal : int32_t {
    kNone = 0,
    kNoName,                 // no path given
    kMissing,                // no such file
    kFolder,                 // a folder
    kNotRegularFile,         // a FIFO, a device or a socket: never read
    kUnreadable,             // the file could not be opened or read
    kEmpty,                  // no byte in it
    kNotRecognised,          // no known tag, and no fiscal-memory record stream either
    kHeaderCutShort,         // a stream header that the file ends inside
    kSerialNotUsable,        // no serial number, or one that cannot name a folder
    kDumpNameNotAccepted,    // a generation-IV journal dump whose name does not end in "_0.MFD"
    kSalesJournalNotUsable,  // a sales journal that cannot be read, or another printer's
};

// The stream header's text fields keep their full widths (blank-padded as stored); the others are
// empty until the reader fills them.
struct ImageHeaderInfo {
    int32_t memoryKind = kDetailTapeImage;
    int32_t sourceKind = kSourcePlain;
    int32_t layout = 0;  // 1..4; 0 for a fiscal-memory image of a model not known
    uint8_t eadFlag = 0;
    std::string boardTag;         // 5
    std::string date;             // 8, DDMMYYYY
    std::string time;             // 6, HHMMSS
    std::string serialNumber;     // 20; also from the image itself for images without a header
    std::string secondIdentity;   // 19
    std::string firmwareVersion;  // 8
    std::string revision;         // 3
    std::string firstNumber;      // 7
    std::string lastNumber;       // 7
    std::string firstReduction;   // 4
    std::string lastReduction;    // 4
    std::string firstDate;        // 8
    std::string lastDate;         // 8
    std::string headerKind;       // 1
    // Why the file was refused (empty when it was identified).
    std::string failure;
    ImageRefusal refusal = ImageRefusal::kNone;
};

constexpr size_t kStreamHeaderSize = 108;
// The EAD line at a file's end: "EAD" and 256 hexadecimal digits.
constexpr size_t kEadLineSize = 259;

// What reading a header needs of the rest of the library.
struct ImageHeaderServices {
    // Points the sales journal at a journal file and gives its serial number; 0 on success. The
    // sales journal re-points itself at the connected printer's journal on the next call. Empty
    // while the library has no sales journal: such a file is then refused.
    std::function<int(const std::string& path, std::string& serial)> pointSalesJournalAt;
};

// 0 when the file was identified; 1 when the path is empty, the file cannot be read or its content
// is not usable (out.failure says why; out keeps what was filled so far).
int ReadImageHeader(const std::string& path, ImageHeaderInfo& out,
                    const ImageHeaderServices& services = {});

// The layout of a fiscal-memory image by its model name; 0 for a model not known.
int32_t LayoutOfModel(const std::string& model);

}  // namespace images
