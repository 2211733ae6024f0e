#pragma once
// The document dumper of generation-IV journals: the one dumper of src/journal with this
// generation's traits.

#include "DUMP_IV/source/tavro_ej_interface_iv.h"
#include "journal/ej_document_dumper_gen34.h"

namespace journal {

struct EJTraitsIV {
    using Interface = EJInterface_IV;
    using Generation = EJTraitsIV;
    static constexpr int kGeneration = 4;
    static constexpr const char* kBoardTag = "PRD-C";
    static constexpr uint16_t kRevision = 500;
    // The stream's template codes lie 0x4000 above those of generation 3.
    static constexpr uint16_t kCodeShift = 0x4000;
    static constexpr uint16_t kEndCode = 0xFFFD;
    static constexpr uint32_t kNumberCycle = 0;
    // The journal memory in two areas.
    static constexpr size_t kReferenceCapacity = Interface::kReferenceCapacity;
    static constexpr bool kAreas = true;
};

// The body is compiled once, in the library (ej_document_dumper_iv.cpp).
extern template class EJDocumentDumperGen34Body<EJTraitsIV>;
using EJDocumentDumper_IV = EJDocumentDumperGen34<EJTraitsIV>;

}  // namespace journal
