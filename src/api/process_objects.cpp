// The process-wide objects, all in this one translation unit so that they are built in the order
// the library needs at load and torn down in reverse at unload.

#include "api/frame.h"

namespace {
core::InterfaceCore g_core;
}  // namespace

namespace api {
core::InterfaceCore& Core() { return g_core; }
}  // namespace api
