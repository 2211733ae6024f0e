// The process-wide objects, all in this one translation unit so that they are built in the order
// the library needs at load and torn down in reverse at unload.

#include "api/frame.h"
#include "link/printer_link.h"

namespace {

// The printer's serial and USB transports come first, so that they outlive InterfaceCore.
struct TransportsFirst {
    TransportsFirst() {
        printerlink::PrinterLink::PrinterSerialTransport();
        printerlink::PrinterLink::PrinterUsbTransport();
    }
} g_transports;

core::InterfaceCore g_core;

}  // namespace

namespace api {
core::InterfaceCore& Core() { return g_core; }
}  // namespace api
