/*
 * Writes the text mirror of one COO by running the data-file job with that COO as both ends of a
 * COO range. The mirror is the only output: no COTEPE, SINTEGRA or SPED, and no progress buffer.
 * WireReductionMirror puts both writers into the session's report seams.
 */
#include "filejobs/reduction_mirror.h"

#include "filejobs/data_file_job.h"
#include "mirror/document_mirror_text.h"

namespace jobs {

namespace {

constexpr int kRangeByCoo = 2;
// The document mirror of reduction-Z documents alone; no XML export (its byte is the second).
constexpr int kReductionMirrorOnly = mirror::kMirrorReductionZ;
// Sets every bit of the mirror's byte and none of the second, so every document kind is mirrored
// and the XML export stays off.
constexpr int kEveryDocumentKind = 0xFF;

int WriteMirrorOfCoo(session::InterfaceCore& core, const std::string& coo,
                     const std::string& outputBase, int kinds) {
    return DataFileJob(core).RunDataFileJob(coo.c_str(), coo.c_str(), kRangeByCoo, kinds, 0, 0,
                                            outputBase.c_str(), nullptr);
}

}  // namespace

int WriteReductionMirror(session::InterfaceCore& core, const std::string& coo,
                         const std::string& outputBase) {
    return WriteMirrorOfCoo(core, coo, outputBase, kReductionMirrorOnly);
}

int WriteDocumentMirror(session::InterfaceCore& core, const std::string& coo,
                        const std::string& outputBase) {
    return WriteMirrorOfCoo(core, coo, outputBase, kEveryDocumentKind);
}

// The seams capture core by reference, so core must outlive them; each call builds a fresh job
// that has no sales-journal generator.
void WireReductionMirror(session::InterfaceCore& core) {
    core.reports.writeReductionMirror = [&core](const std::string& coo,
                                                const std::string& outputBase) {
        return WriteReductionMirror(core, coo, outputBase);
    };
    core.reports.writeDocumentMirror = [&core](const std::string& coo,
                                               const std::string& outputBase) {
        return WriteDocumentMirror(core, coo, outputBase);
    };
}

}  // namespace jobs
