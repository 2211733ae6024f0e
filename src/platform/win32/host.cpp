/*
 * Answers Windows-specific questions for the platform layer: the paths of the running executable
 * and of the module holding this code, pinning that module, and whether process shutdown is under
 * way. It also loads libraries by absolute path and wraps two window calls. ModulePath and
 * SystemMessage are the shared helpers: ModulePath finds module file names, and SystemMessage
 * turns an error code into the text DynamicLibrary keeps in error_.
 */
#include "platform/host.h"

#include <windows.h>

#include "platform/fs.h"

namespace platform {
namespace {

// GetModuleFileNameA fills the whole buffer when it truncates, so only n < size proves the name
// fits. The buffer then doubles from MAX_PATH (260, 520, 1040, ...) until it does. A null module
// names the executable.
std::string ModulePath(HMODULE module) {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return buffer.substr(0, n);
        if (buffer.size() >= 32768) return {};  // longer than any Windows path
        buffer.resize(buffer.size() * 2);
    }
}

// The system's text ends in a line break, which is trimmed before the code is appended in
// parentheses. A code with no system text yields only " (code)".
std::string SystemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
        out.pop_back();
    }
    return out + " (" + std::to_string(error) + ")";
}

}  // namespace

std::string HostExecutablePath() { return ModulePath(nullptr); }

std::string OwnModuleFolder() {
    // The module that holds this very function: the DLL, or the program linking the library.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&OwnModuleFolder), &self)) {
        return {};
    }
    return ParentFolder(ModulePath(self));
}

// The PIN flag keeps the module loaded until the process ends, whatever FreeLibrary calls follow;
// the result says whether pinning succeeded.
bool KeepModuleLoaded() {
    HMODULE self = nullptr;
    return GetModuleHandleExA(
               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
               reinterpret_cast<LPCSTR>(&KeepModuleLoaded), &self) != 0;
}

bool ProcessEnding() {
    // The system's own answer; its other threads are ended before the libraries are unloaded.
    using InProgress = BOOLEAN(NTAPI*)();
    // Looked up once; when ntdll lacks the export the pointer stays null and the answer is always
    // false.
    static const auto inProgress = reinterpret_cast<InProgress>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
    return inProgress != nullptr && inProgress() != 0;
}

DynamicLibrary::~DynamicLibrary() { Close(); }

// Closing first means a failed Open leaves no library loaded; error_ is set only on failure.
bool DynamicLibrary::Open(const std::string& path) {
    Close();
    if (!IsAbsolutePath(path)) {
        error_ = "not an absolute path: " + path;
        return false;
    }
    // Its own dependencies are looked for beside it, not in the current folder.
    handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle_) {
        error_ = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

// Null both when nothing is loaded and when the name is not exported.
void* DynamicLibrary::Symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void DynamicLibrary::Close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

int BlockInput(int on) { return ::BlockInput(on != 0 ? TRUE : FALSE) ? 1 : 0; }

int UpdateWindow(const void* windowHandle) {
    return ::UpdateWindow(static_cast<HWND>(const_cast<void*>(windowHandle))) ? 1 : 0;
}

}  // namespace platform
