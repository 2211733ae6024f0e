#include "emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "faults.h"
#include "frame_log.h"
#include "link_session.h"
#include "memory_fill.h"
#include "printer_state.h"
#include "profiles.h"
#include "pty_port.h"

namespace emulator {

namespace {

// A closed pseudo-terminal reports a hang-up on every poll, so its master leaves the poll set
// until the host opens it again; an inotify watch on the slave says when. Without one, the
// master is looked at this often.
constexpr int kReopenCheckMs = 5;

uint64_t MonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Set by --frozen-clock: two runs of the same day see the same printer moments.
int64_t g_frozenClock = -1;

int64_t EpochSeconds() {
    if (g_frozenClock >= 0) return g_frozenClock;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return true;
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size()) partial.push_back(path[i]);
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool WriteReadyFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

struct Link {
    PtyPort port;
    std::unique_ptr<LinkSession> session;
    bool hungUp = false;
    bool reopenSeen = false;  // the open watch fired while the device was closed
};

// Reads everything the host wrote and feeds it to the session; true when the read shows that
// the host has closed the device.
bool ReadInput(Link& link, uint64_t nowMs) {
    char buffer[4096];
    while (true) {
        // The host may close and open the device again faster than a hang-up shows; the open
        // watch still says so, before any byte of the new opening is read.
        if (link.port.DrainOpenWatch()) link.session->HostOpened();
        ssize_t n = ::read(link.port.fd(), buffer, sizeof buffer);
        if (n > 0) {
            link.session->Feed(std::string_view(buffer, static_cast<size_t>(n)), nowMs,
                               EpochSeconds());
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EIO;
    }
}

}  // namespace

int RunEmulator(const Options& options) {
    g_frozenClock = options.frozenClock;
    PrinterState state;
    std::string error;
    if (!options.stateFile.empty() && !state.Load(options.stateFile, &error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
        return 1;
    }
    // A profile given on the command line stays the printer's; one named in the state file is
    // played again at every start, over the identity keys.
    if (!options.profile.empty()) state.Set("profile", options.profile);
    if (!state.Get("profile").empty() && !ApplyProfile(state.Get("profile"), state, &error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
        return 2;
    }
    const CommandTable table = CommandTable::Standard();
    // The flag, or the state key for the test fixtures that only write state keys; a tape that
    // holds the size already is left as it is.
    const int64_t fillKib =
        options.fillMfdKib > 0 ? options.fillMfdKib : state.GetInt("fill_mfd_kib");
    if (fillKib > 0 && !FillDetailTape(table, state, EpochSeconds(),
                                       static_cast<size_t>(fillKib) * 1024, &error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
        return 1;
    }
    // Written at once, so that a new printer's state file shows every key from the start.
    if (!options.stateFile.empty() && !state.Save(options.stateFile, &error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
        return 1;
    }
    // The flag holds for this run only; the state file's choice stays as it is.
    const std::string usbProtocol =
        options.usbProtocol.empty() ? state.Get("usb_protocol") : options.usbProtocol;

    FrameLog log;
    if (!options.logFile.empty() && !log.Open(options.logFile)) {
        std::fprintf(stderr, "tavro-emulator: cannot open log %s: %s\n", options.logFile.c_str(),
                     std::strerror(errno));
        return 1;
    }

    FaultSwitches faults;
    std::string base;
    for (const auto& f : options.faults) base += f + "\n";
    for (const auto& e : faults.SetBase(base)) {
        std::fprintf(stderr, "tavro-emulator: --fault: %s\n", e.c_str());
        return 2;
    }
    faults.SetControlFile(options.controlFile);

    // Signals arrive through a descriptor so that the loop stays the only place that acts.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    int signalFd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<std::unique_ptr<Link>> links;
    auto publish = [&](const std::string& path, PortKind kind, const std::string& name) -> bool {
        if (!MakeFolders(ParentOf(path))) {
            std::fprintf(stderr, "tavro-emulator: cannot create the folder of %s\n", path.c_str());
            return false;
        }
        auto link = std::make_unique<Link>();
        if (!link->port.Open(path, &error)) {
            std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
            return false;
        }
        link->session = std::make_unique<LinkSession>(kind, name, table, state, faults, log);
        if (kind == PortKind::Usb) link->session->SetDkrEnabled(usbProtocol != "native");
        link->session->SetStrict(!options.lenient);
        link->session->SetLineRate(options.baud >= 0 ? options.baud : state.GetInt("line_baud"));
        log.Note(name, "published " + path + " -> " + link->port.slavePath());
        links.push_back(std::move(link));
        return true;
    };
    if (!options.comPorts.empty() && !MakeFolders(options.deviceDir)) {
        std::fprintf(stderr, "tavro-emulator: cannot create %s\n", options.deviceDir.c_str());
        return 1;
    }
    for (int n : options.comPorts) {
        const std::string name = "COM" + std::to_string(n);
        if (!publish(options.deviceDir + "/" + name, PortKind::Serial, name)) return 1;
    }
    if (!options.usbPath.empty() && !publish(options.usbPath, PortKind::Usb, "USB")) return 1;

    std::string readyText = "ready\n";
    for (const auto& l : links)
        readyText += l->session->portName() + "=" + l->port.slavePath() + "\n";
    if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, readyText)) {
        std::fprintf(stderr, "tavro-emulator: cannot write %s\n", options.readyFile.c_str());
        return 1;
    }
    if (options.readyFd >= 0) {
        ssize_t ignored = ::write(options.readyFd, readyText.data(), readyText.size());
        (void)ignored;
        ::close(options.readyFd);
    }
    if (options.lenient) log.Note("-", "lenient: requests a printer would refuse are answered");
    std::fprintf(stderr, "tavro-emulator: ready\n");

    bool running = true;
    std::vector<pollfd> fds;
    std::vector<Link*> fdLinks;
    std::vector<Link*> watchFor;  // the link whose open watch each descriptor is, or null
    while (running) {
        uint64_t now = MonotonicMs();
        // Replies that fall due go out; nobody reads a closed device, so they are dropped there.
        for (auto& l : links) {
            for (auto& t : l->session->TakeDue(now)) {
                if (l->hungUp) {
                    log.Note(l->session->portName(),
                             "device closed; " + t.kind + " reply not sent");
                    continue;
                }
                log.Frame("OUT", l->session->portName(), t.kind, t.bytes);
                l->port.pendingWrite() += t.bytes;
            }
            if (!l->hungUp && !l->port.FlushPending()) {
                log.Note(l->session->portName(),
                         std::string("write failed: ") + std::strerror(errno));
                l->port.pendingWrite().clear();
            }
        }
        if (state.dirty() && !options.stateFile.empty()) {
            if (!state.Save(options.stateFile, &error))
                std::fprintf(stderr, "tavro-emulator: %s\n", error.c_str());
            state.ClearDirty();
        }

        fds.clear();
        fdLinks.clear();
        watchFor.clear();
        int timeout = -1;
        if (signalFd >= 0) {
            fds.push_back(pollfd{signalFd, POLLIN, 0});
            fdLinks.push_back(nullptr);
            watchFor.push_back(nullptr);
        }
        for (auto& l : links) {
            if (l->hungUp && l->port.openWatchFd() >= 0) {
                fds.push_back(pollfd{l->port.openWatchFd(), POLLIN, 0});
                fdLinks.push_back(nullptr);
                watchFor.push_back(l.get());
            } else if (l->hungUp) {
                timeout = timeout < 0 ? kReopenCheckMs : std::min(timeout, kReopenCheckMs);
            } else {
                short events = POLLIN;
                if (!l->port.pendingWrite().empty()) events |= POLLOUT;
                fds.push_back(pollfd{l->port.fd(), events, 0});
                fdLinks.push_back(l.get());
                watchFor.push_back(nullptr);
            }
            if (auto due = l->session->NextDueMs()) {
                int wait =
                    *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, 60000));
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
        }
        int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "tavro-emulator: poll: %s\n", std::strerror(errno));
            break;
        }
        now = MonotonicMs();
        for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Link* l = fdLinks[i];
            if (watchFor[i]) {
                watchFor[i]->port.DrainOpenWatch();
                watchFor[i]->reopenSeen = true;
                continue;
            }
            if (!l) {
                signalfd_siginfo info;
                while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                    running = false;
                continue;
            }
            bool closed = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
            if ((fds[i].revents & POLLIN) && ReadInput(*l, now)) closed = true;
            if (closed) {
                l->hungUp = true;
                l->session->Disconnected();
                l->port.DiscardUnreadOutput();
                l->port.DrainOpenWatch();  // our own opening in the line above included
                l->reopenSeen = true;      // an opening drained with it is found by looking now
                log.Note(l->session->portName(), "host closed the device");
            }
        }
        // A closed device is looked at again: no hang-up any more means the host opened it.
        for (auto& l : links) {
            if (!l->hungUp) continue;
            if (l->port.openWatchFd() >= 0 && !l->reopenSeen) continue;
            l->reopenSeen = false;
            pollfd probe{l->port.fd(), POLLIN, 0};
            if (::poll(&probe, 1, 0) < 0) continue;
            if (probe.revents & POLLIN) {
                // The host opened, wrote and closed again between two looks: the printer got
                // the bytes, but nobody is there to read an answer.
                ReadInput(*l, now);
                if (probe.revents & POLLHUP) l->session->Disconnected();
            }
            if (!(probe.revents & POLLHUP)) {
                l->hungUp = false;
                l->session->HostOpened();
                // A USB printer is a plain byte stream: whatever the host left set, no line
                // discipline may touch the bytes.
                if (l->session->portName() == "USB") l->port.ApplyRawMode();
                log.Note(l->session->portName(), "host opened the device");
            }
        }
    }

    if (state.dirty() && !options.stateFile.empty()) state.Save(options.stateFile, &error);
    for (auto& l : links) l->port.Close();
    log.Note("-", "stopped");
    if (signalFd >= 0) ::close(signalFd);
    return 0;
}

}  // namespace emulator
