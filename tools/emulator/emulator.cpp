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

// Prints one start-up failure the way every one is printed.
void Complain(const std::string& what) {
    std::fprintf(stderr, "tavro-emulator: %s\n", what.c_str());
}

// The printer's state as a run starts: the state file, the profile, the filled detail tape;
// written at once, so that a new printer's state file shows every key from the start. Returns the
// process's exit code on a failure, 0 otherwise.
int LoadPrinter(const Options& options, const CommandTable& table, PrinterState& state) {
    std::string error;
    if (!options.stateFile.empty() && !state.Load(options.stateFile, &error)) {
        Complain(error);
        return 1;
    }
    // A profile given on the command line stays the printer's; one named in the state file is
    // played again at every start, over the identity keys.
    if (!options.profile.empty()) state.Set("profile", options.profile);
    if (!state.Get("profile").empty() && !ApplyProfile(state.Get("profile"), state, &error)) {
        Complain(error);
        return 2;
    }
    // The flag, or the state key for the test fixtures that only write state keys; a tape that
    // holds the size already is left as it is.
    const int64_t fillKib =
        options.fillMfdKib > 0 ? options.fillMfdKib : state.GetInt("fill_mfd_kib");
    if (fillKib > 0 && !FillDetailTape(table, state, EpochSeconds(),
                                       static_cast<size_t>(fillKib) * 1024, &error)) {
        Complain(error);
        return 1;
    }
    if (!options.stateFile.empty() && !state.Save(options.stateFile, &error)) {
        Complain(error);
        return 1;
    }
    return 0;
}

// One run of the emulator: the published ports, and the loop that serves them until a signal.
class EmulatorRun {
public:
    EmulatorRun(const Options& options, const CommandTable& table, PrinterState& state,
                FrameLog& log, FaultSwitches& faults)
        : options_(options), table_(table), state_(state), log_(log), faults_(faults) {}
    ~EmulatorRun() {
        if (signalFd_ >= 0) ::close(signalFd_);
    }

    // The pseudo-terminals of every COM port asked for and of the USB path.
    bool PublishPorts() {
        if (!options_.comPorts.empty() && !MakeFolders(options_.deviceDir)) {
            Complain("cannot create " + options_.deviceDir);
            return false;
        }
        for (int n : options_.comPorts) {
            const std::string name = "COM" + std::to_string(n);
            if (!Publish(options_.deviceDir + "/" + name, PortKind::Serial, name)) return false;
        }
        return options_.usbPath.empty() || Publish(options_.usbPath, PortKind::Usb, "USB");
    }

    // The ready file and descriptor name each published port's slave path.
    bool AnnounceReady() {
        std::string readyText = "ready\n";
        for (const auto& l : links_)
            readyText += l->session->portName() + "=" + l->port.slavePath() + "\n";
        if (!options_.readyFile.empty() && !WriteReadyFile(options_.readyFile, readyText)) {
            Complain("cannot write " + options_.readyFile);
            return false;
        }
        if (options_.readyFd >= 0) {
            ssize_t ignored = ::write(options_.readyFd, readyText.data(), readyText.size());
            (void)ignored;
            ::close(options_.readyFd);
        }
        if (options_.lenient)
            log_.Note("-", "lenient: requests a printer would refuse are answered");
        std::fprintf(stderr, "tavro-emulator: ready\n");
        return true;
    }

    // Signals arrive through a descriptor so that the loop stays the only place that acts.
    void CatchSignals() {
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGINT);
        sigaddset(&mask, SIGTERM);
        sigaddset(&mask, SIGHUP);
        sigprocmask(SIG_BLOCK, &mask, nullptr);
        signalFd_ = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
        ::signal(SIGPIPE, SIG_IGN);
    }

    void Serve() {
        while (running_) {
            uint64_t now = MonotonicMs();
            SendDueReplies(now);
            SaveStateIfChanged();
            const int timeout = BuildPollSet(now);
            int ready = ::poll(fds_.data(), fds_.size(), timeout);
            if (ready < 0 && errno != EINTR) {
                Complain(std::string("poll: ") + std::strerror(errno));
                break;
            }
            now = MonotonicMs();
            if (ready > 0) HandleEvents(now);
            LookAtClosedDevices(now);
        }
        std::string ignored;
        if (state_.dirty() && !options_.stateFile.empty())
            state_.Save(options_.stateFile, &ignored);
        for (auto& l : links_) l->port.Close();
        log_.Note("-", "stopped");
    }

private:
    bool Publish(const std::string& path, PortKind kind, const std::string& name) {
        if (!MakeFolders(ParentOf(path))) {
            Complain("cannot create the folder of " + path);
            return false;
        }
        auto link = std::make_unique<Link>();
        std::string error;
        if (!link->port.Open(path, &error)) {
            Complain(error);
            return false;
        }
        link->session = std::make_unique<LinkSession>(kind, name, table_, state_, faults_, log_);
        // The flag holds for this run only; the state file's choice stays as it is.
        const std::string usbProtocol =
            options_.usbProtocol.empty() ? state_.Get("usb_protocol") : options_.usbProtocol;
        if (kind == PortKind::Usb) link->session->SetDkrEnabled(usbProtocol != "native");
        link->session->SetStrict(!options_.lenient);
        link->session->SetLineRate(options_.baud >= 0 ? options_.baud : state_.GetInt("line_baud"));
        log_.Note(name, "published " + path + " -> " + link->port.slavePath());
        links_.push_back(std::move(link));
        return true;
    }

    // Replies that fall due go out; nobody reads a closed device, so they are dropped there.
    void SendDueReplies(uint64_t now) {
        for (auto& l : links_) {
            for (auto& t : l->session->TakeDue(now)) {
                if (l->hungUp) {
                    log_.Note(l->session->portName(),
                              "device closed; " + t.kind + " reply not sent");
                    continue;
                }
                log_.Frame("OUT", l->session->portName(), t.kind, t.bytes);
                l->port.pendingWrite() += t.bytes;
            }
            if (!l->hungUp && !l->port.FlushPending()) {
                log_.Note(l->session->portName(),
                          std::string("write failed: ") + std::strerror(errno));
                l->port.pendingWrite().clear();
            }
        }
    }

    void SaveStateIfChanged() {
        if (!state_.dirty() || options_.stateFile.empty()) return;
        std::string error;
        if (!state_.Save(options_.stateFile, &error)) Complain(error);
        state_.ClearDirty();
    }

    // The descriptors to wait on (the signals, each open device, the open watch of each closed
    // one) and how long: until the next reply falls due, or the next look at a closed device
    // that has no open watch; -1 for no limit.
    int BuildPollSet(uint64_t now) {
        fds_.clear();
        fdLinks_.clear();
        watchFor_.clear();
        int timeout = -1;
        if (signalFd_ >= 0) Watch(signalFd_, POLLIN, nullptr, nullptr);
        for (auto& l : links_) {
            if (l->hungUp && l->port.openWatchFd() >= 0) {
                Watch(l->port.openWatchFd(), POLLIN, nullptr, l.get());
            } else if (l->hungUp) {
                timeout = timeout < 0 ? kReopenCheckMs : std::min(timeout, kReopenCheckMs);
            } else {
                short events = POLLIN;
                if (!l->port.pendingWrite().empty()) events |= POLLOUT;
                Watch(l->port.fd(), events, l.get(), nullptr);
            }
            if (auto due = l->session->NextDueMs()) {
                int wait =
                    *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, 60000));
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
        }
        return timeout;
    }

    void Watch(int fd, short events, Link* device, Link* openWatchOf) {
        fds_.push_back(pollfd{fd, events, 0});
        fdLinks_.push_back(device);
        watchFor_.push_back(openWatchOf);
    }

    void HandleEvents(uint64_t now) {
        for (size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i].revents == 0) continue;
            Link* l = fdLinks_[i];
            if (watchFor_[i]) {
                watchFor_[i]->port.DrainOpenWatch();
                watchFor_[i]->reopenSeen = true;
                continue;
            }
            if (!l) {
                signalfd_siginfo info;
                while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                    running_ = false;
                continue;
            }
            bool closed = (fds_[i].revents & (POLLHUP | POLLERR)) != 0;
            if ((fds_[i].revents & POLLIN) && ReadInput(*l, now)) closed = true;
            if (closed) {
                l->hungUp = true;
                l->session->Disconnected();
                l->port.DiscardUnreadOutput();
                l->port.DrainOpenWatch();  // our own opening in the line above included
                l->reopenSeen = true;      // an opening drained with it is found by looking now
                log_.Note(l->session->portName(), "host closed the device");
            }
        }
    }

    // A closed device is looked at again: no hang-up any more means the host opened it.
    void LookAtClosedDevices(uint64_t now) {
        for (auto& l : links_) {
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
                log_.Note(l->session->portName(), "host opened the device");
            }
        }
    }

    const Options& options_;
    const CommandTable& table_;
    PrinterState& state_;
    FrameLog& log_;
    FaultSwitches& faults_;
    int signalFd_ = -1;
    bool running_ = true;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<pollfd> fds_;
    std::vector<Link*> fdLinks_;   // the device each descriptor reads, or null
    std::vector<Link*> watchFor_;  // the link whose open watch each descriptor is, or null
};

}  // namespace

int RunEmulator(const Options& options) {
    g_frozenClock = options.frozenClock;
    PrinterState state;
    const CommandTable table = CommandTable::Standard();
    if (int failed = LoadPrinter(options, table, state)) return failed;

    FrameLog log;
    if (!options.logFile.empty() && !log.Open(options.logFile)) {
        Complain("cannot open log " + options.logFile + ": " + std::strerror(errno));
        return 1;
    }
    FaultSwitches faults;
    std::string base;
    for (const auto& f : options.faults) base += f + "\n";
    for (const auto& e : faults.SetBase(base)) {
        Complain("--fault: " + e);
        return 2;
    }
    faults.SetControlFile(options.controlFile);

    EmulatorRun run(options, table, state, log, faults);
    run.CatchSignals();
    if (!run.PublishPorts() || !run.AnnounceReady()) return 1;
    run.Serve();
    return 0;
}

}  // namespace emulator
