#pragma once
// What the Windows test programs that run without gtest share: the paths CTest gives them and
// their failure count.
#include <cstdio>
#include <string>

// CTest names files by their Linux paths; Wine's drive Z: is the Linux root.
inline std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char& c : path) c = c == '/' ? '\\' : c;
    }
    return path;
}

// Failed checks so far; a program's exit status says whether there was one.
inline int g_failures = 0;

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) {
        ++g_failures;
        fprintf(stderr, "FAILED: %s %s\n", what, detail.c_str());
    }
}
