#pragma once
// A folder of the test's own under the system's temporary folder ($TMPDIR, else /tmp), removed
// with everything in it when the object goes. A folder that cannot be made throws, so that a
// test fails at once instead of writing into a path that does not exist.

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(std::string_view prefix = "tavro-test") : path_(Make(prefix)) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // A name inside the folder (nothing is created).
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Makes a new folder named from `prefix` and gives its path; the caller removes it. For the
    // fixtures that keep the folder's lifetime themselves.
    static std::string Make(std::string_view prefix) {
        std::string made;
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
#if defined(_WIN32)
        // No mkdtemp: a fresh name from the clock and a counter, made only when it is new.
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            std::string candidate =
                pattern.substr(0, pattern.size() - 6) +
                std::to_string((static_cast<unsigned long long>(now) ^ (++counter * 2654435761u)) %
                               1000000000u);
            if (std::filesystem::create_directory(candidate, ec)) made = candidate;
        }
        if (made.empty()) {
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        }
#else
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " +
                                     std::strerror(errno));
        }
        made = buffer.data();
#endif
        return made;
    }

private:
    std::string path_;
};

}  // namespace testsupport
