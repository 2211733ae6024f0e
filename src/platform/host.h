#pragma once
// The host process and our own module: executable path, library folder, dynamic libraries,
// and the desktop services that have no meaning on Linux.

#include <string>

namespace platform {

// The host executable's full path (/proc/self/exe).
std::string HostExecutablePath();
// The folder that holds the library's own shared object (or the executable linking it).
std::string OwnModuleFolder();
// Keeps the library's own shared object loaded until the process ends, whoever unloads it: for
// threads that outlive the calls that started them. false when it could not be kept (an
// executable linking the library is never unloaded anyway).
bool KeepModuleLoaded();
// true while the process is ending and the library's other threads may be gone without a trace
// (Windows ends them before it unloads the library; never so here).
bool ProcessEnding();

// dlopen/dlsym with the error text kept for the log.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    // Opens by full path only; a bare name would search the system's paths.
    bool Open(const std::string& path);
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Blocking keyboard and mouse input of the desktop: no such service here; reports success.
int BlockInput(int on);
// Repainting a host window: nothing to do here; reports success.
int UpdateWindow(const void* windowHandle);

}  // namespace platform
