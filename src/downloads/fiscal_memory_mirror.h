#pragma once
// The fiscal-memory reading mirror: the text of a fiscal-memory reading for a range of dates or
// reductions, made from an image file already on disk, no printer command sent. The image is
// split into record files in the work folder of the printer it came from, the reading text is
// rendered from them into "<base>DOC_ESP.txt" and, with the EAD switch on, signed.
//
// The mirror appears under its name only whole and, when it must be, signed: it is written and
// signed beside its target and renamed onto it at the end, so a failed split, reading or signature
// leaves the previous mirror (or none) in place and answers 1.

#include <cstdint>
#include <string>

#include "session/interface_core.h"

namespace jobs {

class FiscalMemoryMirror {
public:
    // Parameter-error words.
    static constexpr int kImageNotUsableWord = 0x0800;
    static constexpr int kRangeNotValidWord = 7;
    static constexpr int kUnusablePathWord = 0x0801;
    // What the day log says of each word above; nullptr for a word that is not the mirror's.
    static const char* RefusalReason(int word);
    // The last day number a date range may reach (days since 2000-01-01).
    static constexpr int kLastDayNumber = 13880;
    // What the mirror's file name adds to the completed output base.
    static constexpr const char* kNameInsert = "DOC";
    static constexpr const char* kMirrorSuffix = "_ESP.txt";

    explicit FiscalMemoryMirror(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetFiscalMemoryReadingMirror. Every argument is a text; the reading kind and
    // the range kind are decimal numbers. Range kind 0: first and last are dates DDMMYYYY; 1:
    // reduction counters. 0 when the mirror was written (also when the range holds no reduction);
    // 1 otherwise, the last-error record saying why.
    int GetFiscalMemoryReadingMirror(const char* imagePath, const char* outputBase,
                                     const char* readingKind, const char* rangeKind,
                                     const char* first, const char* last);

    // The highest reduction counter an image of the layout can hold.
    static int ReductionCapacity(int32_t layout);

private:
    int ParameterError(int word);
    int ParameterError(const core::Refusal& refusal);
    int Failed(const std::string& line);

    session::InterfaceCore& session_;
};

}  // namespace jobs
