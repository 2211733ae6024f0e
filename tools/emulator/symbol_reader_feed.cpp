/*
 * Reads the frames file whole into memory, opens a pseudo-terminal at the link path and, once the
 * host has opened it, writes the frames in chunks of `--chunk` bytes with an optional pause
 * between them. A SIGTERM or SIGINT handler sets one shared stop flag, which every loop here
 * polls: the write loop, the wait for the open and the idle loop that keeps the port up after the
 * frames are sent. An empty frames file skips both the wait and the writes, so the port stays open
 * but silent until the stop.
 */
#include "symbol_reader_feed.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pty_port.h"

namespace emulator {
namespace {

// Written only by the signal handler; volatile sig_atomic_t lets the polling loops see the change.
volatile sig_atomic_t gStop = 0;

void OnStop(int) { gStop = 1; }

// The host opens the port, sets its line and purges it: the first bytes wait until that is done.
constexpr auto kSettleAfterOpen = std::chrono::milliseconds(300);
constexpr auto kIdleStep = std::chrono::milliseconds(20);

// Polls in 100 ms steps so a stop is noticed even while the port takes no bytes, and advances past
// partial writes; a stop in the middle returns true with bytes still unsent.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0 && !gStop) {
        pollfd p{fd, POLLOUT, 0};
        // On a poll timeout revents stays 0, so the loop polls again rather than writing.
        if (::poll(&p, 1, 100) < 0 && errno != EINTR) return false;
        if ((p.revents & POLLOUT) == 0) continue;
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// With a watch descriptor it polls until DrainOpenWatch reports the open; when the port has no
// watch descriptor (negative), it only sleeps for the settle time.
void WaitForOpen(PtyPort& port) {
    while (!gStop) {
        if (port.openWatchFd() < 0) {
            std::this_thread::sleep_for(kSettleAfterOpen);
            return;
        }
        pollfd p{port.openWatchFd(), POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && port.DrainOpenWatch()) return;
    }
}

}  // namespace

int RunSymbolReaderCommand(int argc, char** argv) {
    std::string link, framesPath;
    size_t chunk = 512;
    long pauseMs = 0;
    int readyFd = -1;
    // Flags are read in flag-value pairs; a last flag with no value after it is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--link") {
            link = value;
        } else if (flag == "--frames") {
            framesPath = value;
        } else if (flag == "--chunk") {
            chunk = std::strtoul(value, nullptr, 10);
        } else if (flag == "--pause-ms") {
            pauseMs = std::strtol(value, nullptr, 10);
        } else if (flag == "--ready-fd") {
            readyFd = std::atoi(value);
        } else {
            std::fprintf(stderr, "symbol-reader: unknown flag %s\n", flag.c_str());
            return 2;
        }
    }
    // A chunk of 0 would keep the write loop at offset 0 forever.
    if (link.empty() || framesPath.empty() || chunk == 0) {
        std::fprintf(stderr, "symbol-reader: --link and --frames are needed, --chunk above 0\n");
        return 2;
    }
    std::ifstream in(framesPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "symbol-reader: cannot read %s\n", framesPath.c_str());
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string frames = content.str();

    // sa_flags stays 0, so no SA_RESTART: a signal makes a blocked poll or write fail with EINTR,
    // and WriteAll retries on EINTR.
    struct sigaction action {};
    action.sa_handler = OnStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    PtyPort port;
    std::string error;
    if (!port.Open(link, &error)) {
        std::fprintf(stderr, "symbol-reader: %s\n", error.c_str());
        return 1;
    }
    // Readiness is reported only after the port exists, and the descriptor is closed so a reader
    // waiting on it also sees end-of-file.
    if (readyFd >= 0) {
        const std::string ready = "ready\n";
        ssize_t ignored = ::write(readyFd, ready.data(), ready.size());
        (void)ignored;
        ::close(readyFd);
    }
    if (!frames.empty()) {
        WaitForOpen(port);
        // Without a watch descriptor the settle time is waited twice, 600 ms in all, before the
        // first chunk.
        std::this_thread::sleep_for(kSettleAfterOpen);
        for (size_t at = 0; at < frames.size() && !gStop; at += chunk) {
            if (!WriteAll(port.fd(), frames.data() + at, std::min(chunk, frames.size() - at)))
                break;
            if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    while (!gStop) std::this_thread::sleep_for(kIdleStep);
    port.Close();
    return 0;
}

}  // namespace emulator
