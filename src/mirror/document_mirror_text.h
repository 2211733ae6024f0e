#pragma once
// The text of the document mirror ("_ESP.txt"): every document the mask lets through, as the
// printer printed it, in lines of at most 56 characters ended by a line feed. Each document's block
// opens with its heading line (issue date and time, and "COO:" at column 47 with the document's
// six-digit COO from column 51), so that a later pass can find a document by its COO; its printed
// lines follow, and a line of '=' closes it. Only the text is made here: the caller writes it.

#include <cstdint>
#include <string>
#include <string_view>

namespace mirror {

// Document kinds of the mask.
enum MirrorKind : int {
    kMirrorCoupon = 0x01,
    kMirrorReductionZ = 0x02,
    kMirrorFiscalMemoryReading = 0x04,
    kMirrorReadingX = 0x08,
    kMirrorManagementReport = 0x10,
    kMirrorCardVoucher = 0x20,
    kMirrorNonFiscalVoucher = 0x40,
    kMirrorCancellation = 0x80,
};

constexpr size_t kMirrorLineWidth = 56;
constexpr size_t kCooLabelColumn = 47;  // 1-based
constexpr size_t kCooColumn = 51;

class DocumentMirrorText {
public:
    explicit DocumentMirrorText(int kindMask) : mask_(kindMask & 0xFF) {}

    // Starts a document of one kind; the date is DD/MM/YYYY and the time HH:MM:SS. False when the
    // mask leaves the kind out: the document's lines are then dropped.
    bool Begin(int kind, uint32_t coo, std::string_view date, std::string_view time);
    // A printed line: cut to 56 characters, control characters shown as blanks.
    void Line(std::string_view text);
    void End();

    // The text made since the last Take.
    std::string Take();
    size_t Pending() const { return text_.size(); }
    // The same text, to be written and then cleared: the text to come reuses its storage.
    std::string_view Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    void Put(std::string_view line);

    int mask_;
    bool inDocument_ = false;
    std::string text_;
    std::string heading_;
};

}  // namespace mirror
