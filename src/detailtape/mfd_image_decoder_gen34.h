#pragma once
// The detail-tape decoders of generations 3 and 4: range images and whole-memory dumps of the
// document stream, each document handed to the sink.

#include <string>

#include "detailtape/document_sink.h"
#include "detailtape/document_stream_reader.h"

namespace detailtape {

class MfdImageDecoderGen3 {
public:
    explicit MfdImageDecoderGen3(DocumentSink& sink) : sink_(sink) {}
    // keyByCoo 1: the range filter sees each document's COO; 0: its CRZ. 0 when the whole image
    // was decoded; 1 when it is broken (the sink was told why).
    int Decode(const std::string& imagePath, int keyByCoo) {
        return ReadDocumentStream(imagePath, keyByCoo, kGeneration3Codes, sink_, &failure_);
    }
    // Why the last decode failed.
    const std::string& Failure() const { return failure_; }

private:
    DocumentSink& sink_;
    std::string failure_;
};

class MfdImageDecoderGen4 {
public:
    explicit MfdImageDecoderGen4(DocumentSink& sink) : sink_(sink) {}
    int Decode(const std::string& imagePath, int keyByCoo) {
        return ReadDocumentStream(imagePath, keyByCoo, kGeneration4Codes, sink_, &failure_);
    }
    // Why the last decode failed.
    const std::string& Failure() const { return failure_; }

private:
    DocumentSink& sink_;
    std::string failure_;
};

}  // namespace detailtape
