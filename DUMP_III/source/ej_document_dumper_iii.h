#pragma once
// The document dumper of generation-III journals: the one dumper of src/journal with this
// generation's traits.

#include "DUMP_III/source/tavro_ej_interface_iii.h"
#include "journal/ej_document_dumper_gen34.h"

namespace journal {

struct EJTraitsIII {
    using Interface = EJInterface_III;
    using Generation = EJTraitsIII;
    static constexpr int kGeneration = 3;
    static constexpr const char* kBoardTag = "ZEKTA";
    static constexpr uint16_t kRevision = 310;
    static constexpr uint16_t kCodeShift = 0;
    static constexpr uint16_t kEndCode = 0xFFFE;
    // The journal numbers its documents on across the cycles of the six-digit COO.
    static constexpr uint32_t kNumberCycle = 1000000;
    static constexpr size_t kReferenceCapacity = Interface::kReferenceCapacity;
    static constexpr bool kAreas = false;
};

// The body is compiled once, in the library (ej_document_dumper_iii.cpp).
extern template class EJDocumentDumperGen34Body<EJTraitsIII>;
using EJDocumentDumper_III = EJDocumentDumperGen34<EJTraitsIII>;

}  // namespace journal
