#pragma once
// A pseudo-terminal standing in for a printer device. The master stays open for the whole run;
// the slave path is published as a symbolic link (DIR/COMn or the USB device path), which the
// host opens and closes as often as it likes.
//
// A pseudo-terminal has no modem lines (TIOCMGET fails on it), so "cable out" cannot be shown
// through it; see README.md for what the emulator offers instead.

#include <string>
#include <string_view>

namespace emulator {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Opens the master in raw mode and publishes the slave at linkPath (an existing symbolic
    // link there is replaced; any other file is left alone and the call fails).
    bool Open(const std::string& linkPath, std::string* error);
    void Close();  // closes the master and removes the link when it still points to our slave

    int fd() const { return master_; }
    const std::string& slavePath() const { return slave_; }
    const std::string& linkPath() const { return link_; }

    // Raw mode (no echo, no line editing, no translation), 8 data bits.
    void ApplyRawMode();
    // Throws away what we wrote and the host never read, so that a host opening the device
    // again does not read replies meant for an earlier session.
    void DiscardUnreadOutput();

    // A descriptor that becomes readable when someone opens the slave (inotify), or -1 when
    // the system offers none; the caller then looks at the master on a timer.
    int openWatchFd() const { return openWatch_; }
    // Forgets the openings seen so far; true when there was one.
    bool DrainOpenWatch();

    // Bytes written to the master and not yet accepted by it (the host is slow to read).
    std::string& pendingWrite() { return pendingWrite_; }
    // Writes as much of pendingWrite() as the master takes; false on a hard error.
    bool FlushPending();

private:
    int master_ = -1;
    int openWatch_ = -1;
    std::string slave_;
    std::string link_;
    std::string pendingWrite_;
};

}  // namespace emulator
