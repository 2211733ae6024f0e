#include "platform/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/fs.h"

namespace platform {

std::string HostExecutablePath() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string OwnModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string self = info.dli_fname;
    if (!IsAbsolutePath(self)) self = JoinPath(CurrentDirectory(), self);
    return ParentFolder(self);
}

bool KeepModuleLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KeepModuleLoaded), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // Already loaded: only marked never to be unloaded; the handle is never closed.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

bool ProcessEnding() { return false; }

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    if (!IsAbsolutePath(path)) {
        error_ = "not an absolute path: " + path;
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

int BlockInput(int /*on*/) { return 1; }
int UpdateWindow(const void* /*windowHandle*/) { return 1; }

}  // namespace platform
