#pragma once
// The library's version, written "%d.%d.%d" in the banners and answered by the version query.

#include <cstdio>
#include <string>

namespace core {

constexpr int kLibraryVersionMajor = 4;
constexpr int kLibraryVersionMinor = 1;
constexpr int kLibraryVersionPatch = 0;

inline std::string LibraryVersionText() {
    char buf[32];
    snprintf(buf, sizeof buf, "%d.%d.%d", kLibraryVersionMajor, kLibraryVersionMinor, kLibraryVersionPatch);
    return buf;
}

}  // namespace core
