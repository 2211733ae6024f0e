// Native groups 2 and 4: the non-fiscal documents.

#include "link/catalogue_builders.h"

namespace printerlink {
namespace {

using namespace builder;

constexpr SlotLayout kDocumentStatusSlots[] = {{6, 8},  {7, 14}, {8, 14}, {9, 5}, {10, 5},
                                               {11, 5}, {12, 4}, {13, 4}, {14, 0}};
constexpr NativeCommandShape kDocumentStatus{"0E0B", ExtAlways0000,       0, NullBlock::kCodeAlone,
                                             "",     kDocumentStatusSlots};

TransportStatus BuildDocumentStatus(PrinterLink& link, const CommandParams* p, CommandReply* r) {
    return RunNative(link, kDocumentStatus, p, r);
}

constexpr NativeEntry kNonFiscalCommands[] = {
    {catalogue::kNativeNonFiscalStatus, BuildDocumentStatus},
};

}  // namespace

std::span<const NativeEntry> NativeNonFiscalCommands() { return kNonFiscalCommands; }

}  // namespace printerlink
