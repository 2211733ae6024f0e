#pragma once
// The one reader of the detail-tape document stream that generations 3 and 4 share: it finds the
// stream in a range image or a whole-memory dump, checks the stream header, walks the documents
// and hands each record to the sink. The generations differ only in their board tag and their code
// table.

#include <cstdint>
#include <string>

#include "detailtape/document_sink.h"

namespace detailtape {

struct StreamCodes {
    int generation = 3;
    const char* boardTag = "ZEKTA";
    uint16_t codeShift = 0;  // added to every template code
    uint16_t endCode = 0xFFFE;
};

inline constexpr StreamCodes kGeneration3Codes{3, "ZEKTA", 0, 0xFFFE};
inline constexpr StreamCodes kGeneration4Codes{4, "PRD-C", 0x4000, 0xFFFD};

// 0 when every document of the image reached the sink; 1 when the image could not be read or is
// broken (the sink's OnFailure was told why, and nothing follows it; why, when given, says it too).
int ReadDocumentStream(const std::string& imagePath, int keyByCoo, const StreamCodes& codes,
                       DocumentSink& sink, std::string* why = nullptr);

}  // namespace detailtape
