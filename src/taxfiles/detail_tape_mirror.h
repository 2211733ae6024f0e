#pragma once
// The document mirror of a detail-tape run: the multiplexer opens, closes or gives it up as one of
// its outputs, and the documents the decoder reads come in through the record sink (which hands
// each on as it reads it). The text is made by the mirror renderer; this side only picks each
// document's kind and writes the text, complete under its name or not at all.

#include <memory>
#include <string>

#include "detailtape/document_sink.h"
#include "mirror/document_mirror_text.h"
#include "taxfiles/atomic_output_file.h"
#include "taxfiles/mirror_sink.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {

class DetailTapeMirror : public MirrorSink, public detailtape::DocumentSink {
public:
    bool Open(const std::string& path, const std::string& workFolder, int kindMask) override;
    bool Close() override;
    void Discard() override;

    void OnDocumentStart(const detailtape::DocumentHead& head) override;
    void OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) override;
    void OnDocumentEnd(const detailtape::DocumentHead&, const detailtape::DocumentEnd&) override;
    void OnFailure(std::string_view) override {}

    // The mask bit of a document type; 0 for none.
    static int KindOf(uint16_t type);

private:
    bool Drain();

    AtomicOutputFile file_;
    std::unique_ptr<mirror::DocumentMirrorText> text_;
    bool writeFailed_ = false;
    // The heading's texts of the document under way: the date kept while the day stays (the
    // YYYYMMDD it was made of in dateOf_).
    DateTextOfDay ymdOf_;
    std::string dateOf_, date_, time_;
};

}  // namespace taxfiles
