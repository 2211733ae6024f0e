#pragma once
// Sets (or, given a null value, removes) an environment variable for the object's lifetime and
// puts back what was there before, so that no test leaks its settings into the next.

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

namespace envdetail {
// Windows has no setenv: _putenv_s sets a variable, and an empty value removes it.
inline void Set(const std::string& name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name.c_str(), value);
#else
    setenv(name.c_str(), value, 1);
#endif
}
inline void Unset(const std::string& name) {
#if defined(_WIN32)
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
}
}  // namespace envdetail

class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = getenv(name_.c_str())) old_ = old;
        if (value) {
            envdetail::Set(name_, value);
        } else {
            envdetail::Unset(name_);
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
            envdetail::Set(name_, old_->c_str());
        } else {
            envdetail::Unset(name_);
        }
    }

    std::string name_;
    std::optional<std::string> old_;
    bool active_ = true;
};

}  // namespace testsupport
