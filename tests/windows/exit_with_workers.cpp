// Ends the process while a pipeline's workers wait in the module given: the system ends them
// before it unloads the module, whose end must not wait for them.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) return 3;
    const auto leave = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "LeaveWorkersWaiting")));
    if (leave == nullptr || leave() != 2) return 4;
    return 0;
}
