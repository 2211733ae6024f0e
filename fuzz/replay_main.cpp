// The seeds of a fuzz target run once each, without the fuzzing engine: the test build replays
// every target's corpus with the compiler and library it tests, so that a change that breaks a
// parser on a committed seed fails `./run test` without a second build of the library. Arguments
// that start with '-' are the engine's options and are ignored, so that one replay script serves
// both builds. A seed that the target rejects ends the program as the engine would (abort or a
// sanitizer's report); a seed that cannot be read fails it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read the seed %s\n", argv[i]);
            return 1;
        }
        const std::vector<char> seed{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
        // An empty seed is still a call, with a valid pointer, as the engine makes it.
        static const uint8_t kNothing = 0;
        LLVMFuzzerTestOneInput(
            seed.empty() ? &kNothing : reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        ++replayed;
    }
    std::fprintf(stderr, "%d seeds replayed\n", replayed);
    return 0;
}
