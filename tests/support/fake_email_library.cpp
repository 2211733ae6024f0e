// A stand-in for the sibling e-mail library, built for the tests under the real one's file name:
// each call of EnviarEmail appends its eleven arguments, one "n=value" line each and an empty line
// after them, to the file that $TAVRO_FAKE_EMAIL_RECORD names, and answers $TAVRO_FAKE_EMAIL_RESULT
// (1, "sent", when unset). Without a record file it sends nothing and answers 0.

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#define FAKE_EMAIL_API extern "C" __declspec(dllexport)
#define FAKE_EMAIL_CALL __stdcall
#else
#define FAKE_EMAIL_API extern "C" __attribute__((visibility("default")))
#define FAKE_EMAIL_CALL
#endif

FAKE_EMAIL_API unsigned char FAKE_EMAIL_CALL EnviarEmail(const char* server, int port,
                                                         const char* user, const char* password,
                                                         unsigned char authentication,
                                                         const char* attachment, const char* from,
                                                         const char* to, const char* subject,
                                                         const char* body, int reserved) {
    const char* path = std::getenv("TAVRO_FAKE_EMAIL_RECORD");
    if (path == nullptr || *path == '\0') return 0;
    std::FILE* out = std::fopen(path, "ab");
    if (out == nullptr) return 0;
    auto text = [](const char* s) { return s == nullptr ? "(null)" : s; };
    std::fprintf(out, "1=%s\n2=%d\n3=%s\n4=%s\n5=%u\n6=%s\n7=%s\n8=%s\n9=%s\n10=%s\n11=%d\n\n",
                 text(server), port, text(user), text(password), authentication, text(attachment),
                 text(from), text(to), text(subject), text(body), reserved);
    std::fclose(out);
    const char* result = std::getenv("TAVRO_FAKE_EMAIL_RESULT");
    return static_cast<unsigned char>(result == nullptr ? 1 : std::atoi(result));
}
