#pragma once
// The printer emulator as a child process of a benchmark: COM1 published in a temporary folder,
// its frame log and state file beside it, readiness reported on a pipe.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef TAVRO_EMULATOR_PATH
#define TAVRO_EMULATOR_PATH ""
#endif

namespace bench {

// The processor time of the calling thread, user and system. The thread clock counts up to the
// moment it is read; getrusage() may lag until the thread next sleeps, which would charge the
// frame-log scan before a measured call to the call itself.
inline double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One of the emulator's devices opened raw, as a bare client talks to it; -1 when it does not open.
inline int OpenRawDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// tavro-emulator publishing COM1 in a temporary folder; it reports readiness on a pipe.
class EmulatorChild {
public:
    ~EmulatorChild() { Stop(); }

    // `extra`: further flags as the emulator takes them ("--baud", "115200").
    bool Start(std::string& error, const std::vector<std::string>& extra = {}) {
        char pattern[] = "/tmp/tavro-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "mkdtemp failed";
            return false;
        }
        folder_ = pattern;
        const std::string program = TAVRO_EMULATOR_PATH;
        if (program.empty()) {
            error = "built without the emulator";
            return false;
        }
        const std::string deviceDir = DeviceDir();
        // No state file: the printer's state stays in memory, so no flush of it to the disk
        // stands in the measured round trips.
        std::vector<std::string> args = {program, "--device-dir", deviceDir,     "--com",
                                         "1",     "--control",    ControlPath(), "--ready-fd",
                                         "3",     "--log",        LogPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = "pipe failed";
            return false;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
            ::dup2(fds[1], 3);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string said;
        bool ready = false;
        while (pid_ > 0 && !ready) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            char buffer[256];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, static_cast<size_t>(got));
            ready = said.find("ready\n") != std::string::npos;
        }
        ::close(fds[0]);
        if (!ready) error = "the emulator did not come up";
        return ready;
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
            folder_.clear();
        }
    }

    const std::string& Folder() const { return folder_; }
    std::string DeviceDir() const { return folder_ + "/dev"; }
    std::string ControlPath() const { return folder_ + "/control"; }
    std::string LogPath() const { return folder_ + "/frames.log"; }

    // Request frames the printer has received so far, of either command set ("IN ... native" and
    // "IN ... dkr" lines of its frame log).
    long RequestsReceived() const {
        std::ifstream in(LogPath());
        long n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("IN ", 0) == 0 && (line.find(" native ") != std::string::npos ||
                                              line.find(" dkr ") != std::string::npos))
                ++n;
        return n;
    }

    // Replaces the fault switches (read before the next frame; a new generation re-arms equal
    // switches, so every call counts afresh).
    bool SetFaults(const std::string& lines) {
        const std::string temp = ControlPath() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << "generation=" << ++generation_ << "\n" << lines;
            if (!out) return false;
        }
        return std::rename(temp.c_str(), ControlPath().c_str()) == 0;
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    int generation_ = 0;
};

// An entry point of the loaded library by its name (nullptr when it is missing).
template <class Fn>
Fn* LibraryExport(void* library, const char* name) {
    return reinterpret_cast<Fn*>(::dlsym(library, name));
}

// The shared library of `libraryDir` loaded by name in a working folder of the emulator's own,
// with its configuration (no day log: the figures are the library's work, not the log's file
// writes), and COM1 opened through its port entry point. nullptr with error when a step failed.
inline void* OpenLibraryOnEmulator(const EmulatorChild& emulator, const std::string& libraryDir,
                                   std::string& error) {
    const std::string work = emulator.Folder() + "/work";
    std::filesystem::create_directories(work + "/DataFiles");
    std::ofstream(work + "/InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << work
        << "/DataFiles/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
    if (::chdir(work.c_str()) != 0) {
        error = "chdir failed";
        return nullptr;
    }
    ::setenv("TAVRO_DEVICE_DIR", emulator.DeviceDir().c_str(), 1);
    ::setenv("TAVRO_REGISTRY_FILE", (work + "/InterfaceTavro.reg").c_str(), 1);
    void* library = ::dlopen((libraryDir + "/libInterfaceTavro.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = ::dlerror();
        return nullptr;
    }
    using OpenPort = int(int, int);
    auto* openPort = reinterpret_cast<OpenPort*>(::dlsym(library, "TAVRO_Serial_Abrir_Porta"));
    if (openPort == nullptr || openPort(115200, 1) != 0) {
        error = "the port did not open";
        ::dlclose(library);
        return nullptr;
    }
    return library;
}

// A benchmark program's main against the emulator: the emulator started, the library opened on
// it (published through `emulatorOut` and `libraryOut` for the benchmarks), the benchmarks run,
// then the port closed and everything stopped. The program's exit status.
inline int RunBenchmarksOnEmulator(int argc, char** argv, const char* program,
                                   const std::string& libraryDir, EmulatorChild*& emulatorOut,
                                   void*& libraryOut, const std::vector<std::string>& extra = {}) {
    benchmark::Initialize(&argc, argv);
    EmulatorChild emulator;
    std::string error;
    void* library =
        emulator.Start(error, extra) ? OpenLibraryOnEmulator(emulator, libraryDir, error) : nullptr;
    if (library == nullptr) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    emulatorOut = &emulator;
    libraryOut = library;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using ClosePort = int();
    if (auto* closePort =
            reinterpret_cast<ClosePort*>(::dlsym(library, "TAVRO_Serial_Fechar_Porta")))
        closePort();
    ::dlclose(library);
    emulatorOut = nullptr;
    libraryOut = nullptr;
    emulator.Stop();
    return 0;
}

}  // namespace bench
