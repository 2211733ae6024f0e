#pragma once
// Whether POSIX access rights bind this test process: not for root, and not on Windows, where a
// file has no such rights and takes its folder's access rules.

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace testsupport {

inline bool AccessRightsBind() {
#if defined(_WIN32)
    return false;
#else
    return geteuid() != 0;
#endif
}

}  // namespace testsupport
