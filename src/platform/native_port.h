#pragma once
// The byte stream the real devices are built on: a non-blocking file descriptor waited on with
// poll() on POSIX systems, an overlapped handle waited on with events on Windows.

#if defined(_WIN32)
#include "platform/win32/handle_port.h"
namespace platform {
using NativePort = HandlePort;
}
#else
#include "platform/fd_port.h"
namespace platform {
using NativePort = FdPort;
}
#endif
