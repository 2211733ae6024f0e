#pragma once
// A detail-tape run with every output on, as the tests and the benchmark make it: the COTEPE
// records of the detail tape, PAF-ECF, every SINTEGRA record (60M, 60A, 60D, 60I, 60R, 75, with
// 10, 11 and 90), SPED's block C, the XML export and the mirror of every document kind.

#include <memory>

#include "taxfiles/detail_tape_mirror.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "taxfiles/report_output_mux.h"

namespace testsupport {

// Turns every output on and plugs the mirror; the record sink's options that feed that mirror.
inline taxfiles::DetailTapeRecordOptions SetEveryOutput(taxfiles::ReportOutputMux& mux) {
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    mux.SetSintegraSpedMask(0x017F);
    mux.SetXmlMask(0x8000);
    mux.SetEspMask(0xFF);
    auto mirror = std::make_unique<taxfiles::DetailTapeMirror>();
    taxfiles::DetailTapeRecordOptions options;
    options.mirror = mirror.get();
    mux.SetMirrorSink(std::move(mirror));
    return options;
}

}  // namespace testsupport
