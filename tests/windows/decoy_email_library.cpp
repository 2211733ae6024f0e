// A decoy under the e-mail library's file name, put in the application's current folder: the DLL
// must never load it (only the one beside the DLL). Loading it leaves "decoy-loaded" in the
// current folder; a call would append "decoy" to the fake's record file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (std::FILE* f = std::fopen("decoy-loaded", "wb")) std::fclose(f);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) unsigned char __stdcall EnviarEmail(const char*, int, const char*,
                                                                     const char*, unsigned char,
                                                                     const char*, const char*,
                                                                     const char*, const char*,
                                                                     const char*, int) {
    const char* path = std::getenv("TAVRO_FAKE_EMAIL_RECORD");
    if (path != nullptr && *path != '\0') {
        if (std::FILE* out = std::fopen(path, "ab")) {
            std::fputs("decoy\n", out);
            std::fclose(out);
        }
    }
    return 1;
}
