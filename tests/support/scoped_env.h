#pragma once
// Sets (or, given a null value, removes) an environment variable for the object's lifetime and
// puts back what was there before, so that no test leaks its settings into the next.

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = getenv(name_.c_str())) old_ = old;
        if (value) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(std::string name, const std::string& value)
        : ScopedEnv(std::move(name), value.c_str()) {}
    ~ScopedEnv() { Restore(); }

    ScopedEnv(ScopedEnv&& other) noexcept
        : name_(std::move(other.name_)), old_(std::move(other.old_)), active_(other.active_) {
        other.active_ = false;
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ScopedEnv& operator=(ScopedEnv&&) = delete;

private:
    void Restore() {
        if (!active_) return;
        active_ = false;
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> old_;
    bool active_ = true;
};

}  // namespace testsupport
