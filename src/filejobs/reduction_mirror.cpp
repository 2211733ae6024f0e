#include "filejobs/reduction_mirror.h"

#include "filejobs/data_file_job.h"
#include "mirror/document_mirror_text.h"

namespace jobs {

namespace {

constexpr int kRangeByCoo = 2;
// The document mirror of reduction-Z documents alone; no XML export (its byte is the second).
constexpr int kReductionMirrorOnly = mirror::kMirrorReductionZ;

}  // namespace

int WriteReductionMirror(session::InterfaceCore& core, const std::string& coo,
                         const std::string& outputBase) {
    return DataFileJob(core).RunDataFileJob(coo.c_str(), coo.c_str(), kRangeByCoo,
                                            kReductionMirrorOnly, 0, 0, outputBase.c_str(),
                                            nullptr);
}

void WireReductionMirror(session::InterfaceCore& core) {
    core.reports.writeReductionMirror = [&core](const std::string& coo,
                                                const std::string& outputBase) {
        return WriteReductionMirror(core, coo, outputBase);
    };
}

}  // namespace jobs
