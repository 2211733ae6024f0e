/*
 * Accepts a path component only when it is a non-empty run of ASCII letters, digits, '-' and '_',
 * so '.', '/' and '\' never pass.
 */
#include "core/safe_names.h"

namespace core {

bool IsSafeFileNameComponent(std::string_view text) {
    if (text.empty()) return false;
    for (char ch : text) {
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                        (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace core
