#pragma once
// The document mirror of a detail-tape run: the multiplexer opens, closes or gives it up as one of
// its outputs, and the documents the decoder reads come in through the record sink (which hands
// each on as it reads it). The text is made by the mirror renderer; this side only picks each
// document's kind and writes the text, complete under its name or not at all. The text is made
// and written on a worker of its own: the decoder only hands each document's head and lines on.

#include <memory>
#include <string>

#include "detailtape/document_sink.h"
#include "mirror/document_mirror_text.h"
#include "taxfiles/atomic_output_file.h"
#include "taxfiles/mirror_sink.h"
#include "taxfiles/record_feed.h"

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
    // What the decoder handed on, in its order: a document's start (its head), a printed line,
    // its end.
    struct Event {
        enum class Kind { kStart, kLine, kEnd } kind = Kind::kStart;
        detailtape::DocumentHead head;
        std::string line;
    };
    void Apply(const Event& event);
    bool Drain();

    AtomicOutputFile file_;
    std::unique_ptr<mirror::DocumentMirrorText> text_;
    bool writeFailed_ = false;
    // On the decoder's side: the mask, and whether the document under way is one of its kinds
    // (the lines of the others are not handed on).
    int kindMask_ = 0;
    bool takesDocument_ = false;
    // Last: it is gone (its worker done) before the text and the file it writes to.
    RecordFeed<Event> feed_{[this](const Event& event) { Apply(event); }};
};

}  // namespace taxfiles
