#pragma once
// A staged write cut short by kill -9: a child process begins a staged file for the target,
// writes into it and is killed before it can commit or clean up. What it leaves is what a
// crashed or killed application leaves beside a file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/staged_file.h"

namespace testsupport {

// The temporary files left for the target by a writer killed half way (empty when the child
// could not be run or made none).
inline std::vector<std::string> LeaveKilledWriter(const std::string& target,
                                                  const std::string& content = "half a file") {
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        platform::StagedFile file(target);
        if (file.Begin() && file.Write(content)) ::kill(::getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return {};
    return platform::TemporaryFilesOf(target);
}

}  // namespace testsupport
