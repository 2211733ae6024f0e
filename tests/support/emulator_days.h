#pragma once
// Runs the printer emulator just long enough to play business days into its memories: it fills
// its detail tape with coupons and reductions at start, says it is ready on a pipe and is stopped;
// its state file and the memories beside it ("<state>.mf", "<state>.mfd") stay in the folder.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// The emulator the build made, else $TAVRO_EMULATOR; empty when there is none.
inline std::string EmulatorPath() {
    std::string path = TAVRO_EMULATOR_PATH;
    if (path.empty()) {
        const char* env = std::getenv("TAVRO_EMULATOR");
        if (env != nullptr) path = env;
    }
    return path;
}

// Plays until the detail tape holds fillKib KiB; the state is dir/printer.state.
inline bool PlayDays(const std::string& emulator, const TempDir& dir, int fillKib = 96) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    const std::string fill = std::to_string(fillKib);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(ready[0]);
        dup2(ready[1], 3);
        if (ready[1] != 3) close(ready[1]);  // else the pipe would never end for the reader
        const std::string state = dir.File("printer.state");
        const std::string devices = dir.File("dev");
        execl(emulator.c_str(), emulator.c_str(), "--device-dir", devices.c_str(), "--com", "1",
              "--state", state.c_str(), "--fill-mfd", fill.c_str(), "--ready-fd", "3",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = read(ready[0], buffer, sizeof buffer)) > 0) said.append(buffer, n);
    close(ready[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return said.rfind("ready", 0) == 0;
}

}  // namespace testsupport
