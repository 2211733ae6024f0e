/*
 * Launches an emulator program as a child process for end-to-end tests, then lets tests read what
 * it logged and steer it through files in one folder. EmulatorProcess::Start seeds a state file,
 * forks and execs the emulator with paths inside that folder, and blocks until the emulator writes
 * "ready" on a pipe placed at descriptor 3. Tests then read the frames log through Frames,
 * Received, Sent and Refusals, which hide lines counted by ClearFrames. They change behaviour by
 * rewriting the control file with SetControl, and they poll the state file. EmulatorTest builds a
 * temp folder, starts the emulator, records environment entries and changes into the work
 * directory in SetUp, and TearDown reverses these steps after checking for unexpected refusals.
 */
#include "e2e/emulator_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/frames.h"

#ifndef TAVRO_EMULATOR_PATH
// An empty path makes Start fail with an error message instead of launching anything.
#define TAVRO_EMULATOR_PATH ""
#endif

namespace e2e {

namespace {

// This is the timeout of each poll in Start, not of the whole wait: every read that brings data
// starts a fresh poll.
constexpr int kReadyTimeoutMs = 10000;

// A file that cannot be opened yields an empty string, so the readers below treat a missing log or
// state file as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Readers of path see either the old content or the whole new content, never a half-written file,
// because the text goes to path + ".tmp" and is renamed into place.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) return false;
    }
    // The stream's scope has ended by here, so the temp file is closed before the rename.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes digit pairs until the first pair with a non-hex digit, and drops a trailing odd digit;
// for example, "41x2" gives "A".
std::string FromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// The timespec holds both the request and the time left, so an interrupted nanosleep resumes with
// the remainder and the full delay still passes.
void SleepMs(int ms) {
    struct timespec t {
        ms / 1000, (ms % 1000) * 1000000L
    };
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::string LoggedFrame::Hex() const { return ToHex(bytes); }

// Writes two upper-case digits per byte, for example bytes 0x1B 0x03 give "1B03"; FromHex reverses
// this.
std::string ToHex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// Each string parameter becomes one field of the frame, and the testsupport frame builders lay out
// the frame.
std::string NativeRequestFrame(uint8_t sequence, uint16_t code, uint16_t extension,
                               const std::vector<std::string>& params) {
    std::vector<testsupport::frames::Bytes> fields;
    for (const auto& p : params) fields.push_back(testsupport::frames::ToBytes(p));
    return testsupport::frames::ToString(
        testsupport::frames::NativeRequest(sequence, code, extension, fields));
}

std::string DkrRequestFrame(uint8_t sequence, uint8_t command, uint8_t extension,
                            const std::vector<std::string>& params) {
    std::vector<testsupport::frames::Bytes> fields;
    for (const auto& p : params) fields.push_back(testsupport::frames::ToBytes(p));
    return testsupport::frames::ToString(
        testsupport::frames::DkrRequest(sequence, command, extension, fields));
}

// Splits at each 0x1C up to the last 0x03, treats a 0x1B byte as making the next byte literal, and
// drops the first field. For example, bytes 02 s 1C 'a' 1C 'b' 1B 'c' 03 give fields "a" and "bc",
// and the result is {"bc"}.
std::vector<std::string> NativeParamsOf(std::string_view frame) {
    const std::size_t end = frame.rfind('\x03');
    std::vector<std::string> fields;
    for (std::size_t at = frame.find('\x1C'); at != std::string_view::npos && at < end;) {
        const std::size_t next = frame.find('\x1C', at + 1);
        std::string plain;
        for (std::size_t i = at + 1; i < std::min(next, end); ++i) {
            if (frame[i] == '\x1B' && i + 1 < end) ++i;
            plain += frame[i];
        }
        fields.push_back(plain);
        at = next;
    }
    if (!fields.empty()) fields.erase(fields.begin());
    return fields;
}

// Skips an optional leading 0x06, requires STX, skips the sequence byte and reads two code bytes,
// unescaping 0x1B. For example, 06 02 s 01 1B 03 1C gives "0103". The result is empty without STX
// or when 0x1C or 0x03 comes before two code bytes.
std::string NativeCommandOf(std::string_view frame) {
    size_t i = 0;
    if (i < frame.size() && frame[i] == 0x06) ++i;
    if (i >= frame.size() || frame[i] != 0x02) return "";
    i += 2;  // STX and the sequence byte
    std::string code;
    while (i < frame.size() && code.size() < 2) {
        unsigned char b = static_cast<unsigned char>(frame[i]);
        if (b == 0x1C || b == 0x03) break;
        if (b == 0x1B && i + 1 < frame.size()) b = static_cast<unsigned char>(frame[++i]);
        code.push_back(static_cast<char>(b));
        ++i;
    }
    return code.size() == 2 ? ToHex(code) : "";
}

// ---------------------------------------------------------------------------

EmulatorProcess::EmulatorProcess(std::string folder) : folder_(std::move(folder)) {}

EmulatorProcess::~EmulatorProcess() { Stop(); }

std::string EmulatorProcess::deviceDir() const { return folder_ + "/dev"; }
// The path is empty when no COM port is configured; SetComPortPresent checks comPort before it
// uses this path.
std::string EmulatorProcess::comPath() const {
    return options_.comPort > 0 ? deviceDir() + "/COM" + std::to_string(options_.comPort)
                                : std::string();
}
std::string EmulatorProcess::usbPath() const {
    // A path is returned even when USB is off, so TAVRO_USB_DEVICE always names something; Start
    // passes --usb only when USB is on.
    return options_.usb ? deviceDir() + "/usb-printer" : deviceDir() + "/no-usb-printer";
}
std::string EmulatorProcess::statePath() const { return folder_ + "/emulator.state"; }
std::string EmulatorProcess::controlPath() const { return folder_ + "/emulator.control"; }
std::string EmulatorProcess::logPath() const { return folder_ + "/frames.log"; }

bool EmulatorProcess::Start(const EmulatorOptions& options) {
    // Stopping first lets Start run on an instance that already has a child, and options_ is
    // replaced so a later Restart uses these options.
    Stop();
    options_ = options;
    error_.clear();
    const std::string program = TAVRO_EMULATOR_PATH;
    if (program.empty()) {
        error_ = "TAVRO_EMULATOR_PATH is empty: the emulator is not part of this build";
        return false;
    }
    // The seed is written only when no state file exists, so after a Restart the emulator keeps
    // the state it left behind; the key=value lines match what ReadState parses.
    if (!options_.state.empty() && !std::filesystem::exists(statePath())) {
        std::string text;
        for (const auto& [k, v] : options_.state) text += k + "=" + v + "\n";
        if (!WriteFileAtomically(statePath(), text)) {
            error_ = "cannot write " + statePath();
            return false;
        }
    }

    // "--ready-fd 3" matches the child's dup2 of the pipe's write end onto descriptor 3.
    std::vector<std::string> args = {
        program,   "--state",    statePath(), "--control",      controlPath(),       "--log",
        logPath(), "--ready-fd", "3",         "--usb-protocol", options_.usbProtocol};
    if (options_.comPort > 0) {
        args.insert(args.end(),
                    {"--device-dir", deviceDir(), "--com", std::to_string(options_.comPort)});
    }
    if (options_.usb) args.insert(args.end(), {"--usb", usbPath()});
    if (options_.lenient) args.push_back("--lenient");
    for (const auto& f : options_.faults) args.insert(args.end(), {"--fault", f});
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings held by args, which stay alive until execv in the child.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = folder_ + "/emulator.out";

    int pipeFds[2];
    // With O_CLOEXEC the emulator holds only the copy at descriptor 3, so the parent's read sees
    // end-of-file once the emulator closes it or exits.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The emulator's stdout and stderr are appended here, and this text becomes the error message
    // when the emulator exits before it is ready; if open fails, the child keeps the inherited
    // outputs.
    int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The parent's pid is taken before fork: if the parent died before prctl took effect, getppid
    // in the child differs from it and the child exits with 127.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (outFd >= 0) ::close(outFd);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The emulator ends with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(pipeFds[1], 3);  // dup2 clears close-on-exec on the copy
        if (outFd >= 0) {
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent drops its write end so that only the child holds one; otherwise the read would
    // never reach end-of-file.
    if (outFd >= 0) ::close(outFd);
    pid_ = pid;

    // The emulator writes "ready" and closes the pipe once every device path is published;
    // a pipe that closes without it means the emulator exited.
    std::string reply;
    char buffer[256];
    bool ready = false;
    // EINTR retries the step. A poll timeout or failure sets an error. A read of zero or an error
    // ends without ready. Data accumulates because "ready\n" may arrive split across reads.
    while (!ready) {
        pollfd p{pipeFds[0], POLLIN, 0};
        int n = ::poll(&p, 1, kReadyTimeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "the emulator did not report ready in time";
            break;
        }
        ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
        ready = reply.find("ready\n") != std::string::npos;
    }
    ::close(pipeFds[0]);
    if (!ready) {
        // An empty error_ means the pipe closed early, so the emulator's output explains why; Stop
        // then reaps the child.
        if (error_.empty()) error_ = "the emulator exited: " + ReadFile(outPath);
        Stop();
        return false;
    }
    if (options_.comPort > 0) {
        char target[512];
        // readlink does not terminate the buffer, so only n bytes are kept; SetComPortPresent
        // later recreates the link from this target.
        ssize_t n = ::readlink(comPath().c_str(), target, sizeof target - 1);
        comTarget_ = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
    }
    return true;
}

void EmulatorProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Polls with WNOHANG every 10 ms. After 5000 ms of sleeps it sends SIGKILL and waits blocking.
    // A waitpid error other than EINTR, such as no such child, also ends the loop.
    for (int waited = 0;; waited += 10) {
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) break;
        if (waited >= 5000) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        SleepMs(10);
    }
    // Marking no child makes later calls from TearDown or the destructor return at once.
    pid_ = -1;
}

// The state file is left in place, and Start seeds it only when it is missing, so the relaunched
// emulator continues from its last state.
bool EmulatorProcess::Restart() {
    EmulatorOptions options = options_;
    Stop();
    return Start(options);
}

// Each line is read as direction, port, kind and hex. Lines before logLinesSkipped_ are skipped,
// and any line whose first word is not IN or OUT, such as NOTE lines, is dropped.
std::vector<LoggedFrame> EmulatorProcess::Frames() const {
    std::vector<LoggedFrame> frames;
    std::istringstream in(ReadFile(logPath()));
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        if (number++ < logLinesSkipped_) continue;
        std::istringstream parts(line);
        LoggedFrame f;
        std::string hex;
        parts >> f.direction >> f.port >> f.kind >> hex;
        if (f.direction != "IN" && f.direction != "OUT") continue;
        f.bytes = FromHex(hex);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<std::string> EmulatorProcess::Refusals() const {
    return RefusalsFrom(logLinesSkipped_);
}

std::vector<std::string> EmulatorProcess::AllRefusals() const { return RefusalsFrom(0); }

// Puts each refusal on its own indented line for appending to a failure message; the text is empty
// when there is no refusal.
std::string EmulatorProcess::AllRefusalsText() const {
    std::string text;
    for (const std::string& r : AllRefusals()) text += "\n  " + r;
    return text;
}

// Keeps lines that begin with "NOTE " and contain " REFUSED: ", without the prefix; for example,
// "NOTE COM1 REFUSED: x" becomes "COM1 REFUSED: x".
std::vector<std::string> EmulatorProcess::RefusalsFrom(size_t firstLine) const {
    std::vector<std::string> refusals;
    std::istringstream in(ReadFile(logPath()));
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        if (number++ < firstLine) continue;
        if (line.rfind("NOTE ", 0) == 0 && line.find(" REFUSED: ") != std::string::npos)
            refusals.push_back(line.substr(5));
    }
    return refusals;
}

namespace {
// An empty port matches every port, and frames of kind ack or junk are left out.
std::vector<LoggedFrame> Select(const std::vector<LoggedFrame>& all, std::string_view direction,
                                std::string_view port) {
    std::vector<LoggedFrame> out;
    for (const auto& f : all) {
        if (f.direction != direction) continue;
        if (!port.empty() && f.port != port) continue;
        if (f.kind == "ack" || f.kind == "junk") continue;
        out.push_back(f);
    }
    return out;
}
}  // namespace

std::vector<LoggedFrame> EmulatorProcess::Received(std::string_view port) const {
    return Select(Frames(), "IN", port);
}

std::vector<LoggedFrame> EmulatorProcess::Sent(std::string_view port) const {
    return Select(Frames(), "OUT", port);
}

// The log file is not changed: only the current line count is stored. This hides those lines from
// Frames, Refusals and WaitForLog, while AllRefusals still reads them.
void EmulatorProcess::ClearFrames() {
    std::istringstream in(ReadFile(logPath()));
    std::string line;
    size_t count = 0;
    while (std::getline(in, line)) ++count;
    logLinesSkipped_ = count;
}

// Looks for text only in lines after logLinesSkipped_ and returns as soon as a line holds it, or
// false at the deadline. inotify IN_MODIFY events wake the wait, and a 10 ms sleep loop is used
// when inotify cannot be created.
bool EmulatorProcess::WaitForLog(std::string_view text, int timeoutMs) const {
    auto found = [&] {
        std::istringstream in(ReadFile(logPath()));
        std::string line;
        size_t number = 0;
        while (std::getline(in, line)) {
            if (number++ >= logLinesSkipped_ && line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) ::inotify_add_watch(watch, logPath().c_str(), IN_MODIFY);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool result = false;
    while (!(result = found())) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (watch < 0) {
            SleepMs(10);
            continue;
        }
        // A bounded wait also covers a change that came between the check and the wait.
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        // The descriptor is non-blocking, so draining every queued event ends with a failed read,
        // and the next poll waits for a new change.
        char drain[4096];
        while (::read(watch, drain, sizeof drain) > 0) {
        }
    }
    if (watch >= 0) ::close(watch);
    return result;
}

void EmulatorProcess::SetControl(const std::map<std::string, std::string>& switches) {
    // Each call writes a larger generation than the last, so two writes with the same switches
    // still differ. The file is replaced whole, so switches not passed are gone, and ClearControl
    // leaves only the generation line.
    std::string text = "generation=" + std::to_string(++controlGeneration_) + "\n";
    for (const auto& [k, v] : switches) text += k + "=" + v + "\n";
    WriteFileAtomically(controlPath(), text);
}

void EmulatorProcess::ClearControl() { SetControl({}); }

// The value is everything after the first '=', so it may itself contain '='. Blank lines, '#'
// lines and lines without '=' are skipped, and a later duplicate key wins.
std::map<std::string, std::string> EmulatorProcess::ReadState() const {
    std::map<std::string, std::string> values;
    std::istringstream in(ReadFile(statePath()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Re-reads every 10 ms for about two seconds until the value starts with wanted, and returns the
// last value read even without a match, so callers must compare. A missing key reads as "", and an
// empty wanted matches at once.
std::string EmulatorProcess::StateOnceItIs(const std::string& key,
                                           const std::string& wanted) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string value = ReadState()[key];
    while (value.rfind(wanted, 0) != 0 && std::chrono::steady_clock::now() < deadline) {
        ::usleep(10000);
        value = ReadState()[key];
    }
    return value;
}

// Removing unlinks the COM link. Restoring recreates it from the target saved by Start, and does
// nothing when no target was saved.
void EmulatorProcess::SetComPortPresent(bool present) {
    if (options_.comPort <= 0) return;
    if (!present) {
        ::unlink(comPath().c_str());
    } else if (!comTarget_.empty()) {
        ::unlink(comPath().c_str());
        if (::symlink(comTarget_.c_str(), comPath().c_str()) != 0) {
            ADD_FAILURE() << "cannot restore " << comPath() << ": " << std::strerror(errno);
        }
    }
}

// ---------------------------------------------------------------------------

void EmulatorTest::SetUp() {
    tempFolder_ = std::make_unique<testsupport::TempDir>("tavro-e2e");
    tempDir_ = tempFolder_->Path();
    // An ASSERT failure returns from SetUp, so later steps are skipped for a failed setup.
    ASSERT_EQ(::mkdir(workDir().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tempDir_ + "/config").c_str(), 0755), 0);

    emulator_ = std::make_unique<EmulatorProcess>(tempDir_);
    ASSERT_TRUE(emulator_->Start(EmulatorSetup())) << emulator_->error();

    // These point the code under test at the emulator's device folder, USB path, registry file and
    // a config folder inside the temp folder.
    const std::map<std::string, std::string> env = {
        {"TAVRO_DEVICE_DIR", emulator_->deviceDir()},
        {"TAVRO_USB_DEVICE", emulator_->usbPath()},
        {"TAVRO_REGISTRY_FILE", registryPath()},
        {"XDG_CONFIG_HOME", tempDir_ + "/config"},
    };
    for (const auto& [name, value] : env) env_.emplace_back(name, value);
    char cwd[4096];
    // The current directory is saved so TearDown can return to it after the chdir into the work
    // directory.
    if (::getcwd(cwd, sizeof cwd)) savedCwd_ = cwd;
    ASSERT_EQ(::chdir(workDir().c_str()), 0);
}

void EmulatorTest::TearDown() {
    // Refusals are checked over the whole log, including lines hidden by ClearFrames, and before
    // Stop, unless the test set refusalsExpected_.
    if (emulator_ && !refusalsExpected_) {
        const std::string refused = emulator_->AllRefusalsText();
        EXPECT_TRUE(refused.empty())
            << "the emulator refused requests a printer would not take:" << refused;
    }
    if (emulator_) emulator_->Stop();
    emulator_.reset();
    while (!env_.empty()) env_.pop_back();
    if (!savedCwd_.empty() && ::chdir(savedCwd_.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << savedCwd_;
    }
    // The temp folder goes last, after the emulator has stopped and the directory has been left.
    tempFolder_.reset();
}

}  // namespace e2e
