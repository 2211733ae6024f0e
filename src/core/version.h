#pragma once
// The library's version, written "%d.%d.%d" in the banners and answered by the version query.
// It is set once, as the project version in CMakeLists.txt, which generates tavro_version.h.

#include <cstdio>
#include <string>

#include "tavro_version.h"

namespace core {

constexpr int kLibraryVersionMajor = TAVRO_VERSION_MAJOR;
constexpr int kLibraryVersionMinor = TAVRO_VERSION_MINOR;
constexpr int kLibraryVersionPatch = TAVRO_VERSION_PATCH;

inline std::string LibraryVersionText() {
    char buf[32];
    snprintf(buf, sizeof buf, "%d.%d.%d", kLibraryVersionMajor, kLibraryVersionMinor,
             kLibraryVersionPatch);
    return buf;
}

}  // namespace core
