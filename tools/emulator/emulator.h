#pragma once
// The emulator's main loop: one thread, poll() over the pseudo-terminal masters and a signal
// descriptor, timers only for replies that fall due and for noticing that a closed device has
// been opened again.

#include "options.h"

namespace emulator {

// Runs until SIGINT or SIGTERM; returns the process exit code.
int RunEmulator(const Options& options);

}  // namespace emulator
