#pragma once
// Counts the rewrites of the registry stand-in while it lives, passing each on to the real
// writer, or failing every one of them.

#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/registry.h"

namespace platform {

class CountingRegistryWriter {
public:
    explicit CountingRegistryWriter(bool succeed = true) {
        SetRegistryFileWriterForTest(
            [this, succeed](const std::string& path, std::string_view content) {
                ++writes;
                return succeed && WriteFileAtomically(path, content);
            });
    }
    ~CountingRegistryWriter() { SetRegistryFileWriterForTest({}); }
    CountingRegistryWriter(const CountingRegistryWriter&) = delete;
    CountingRegistryWriter& operator=(const CountingRegistryWriter&) = delete;

    int writes = 0;
};

}  // namespace platform
