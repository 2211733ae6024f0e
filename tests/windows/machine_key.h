#pragma once
// The library's registry key, emptied before a test program starts: the programs of one Wine
// prefix share it, and the unit tests leave their own values there (ports, folders, switches).
#include <windows.h>

#include <cstdio>

inline bool ClearMachineKey() {
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                      &parent) != ERROR_SUCCESS) {
        return true;  // no key yet
    }
    const LSTATUS rc = RegDeleteTreeA(parent, "InterfaceTavro");
    RegCloseKey(parent);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
        fprintf(stderr, "cannot empty the library's registry key: %ld\n", static_cast<long>(rc));
        return false;
    }
    return true;
}
