#pragma once
// Values from the printer, a file or the caller that become part of a path (serial numbers, COO
// numbers, names) must not be able to leave the data folders.

#include <string_view>

namespace core {

// Only letters, digits, '-' and '_'; not empty.
bool IsSafeFileNameComponent(std::string_view text);

}  // namespace core
