#pragma once
// What the registry needs of the system, with one body per system (registry.cpp,
// win32/registry.cpp); the rest of registry.h is written once, in registry_common.cpp.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform::registrysystem {

// Whether two value names name the same value (the registry ignores the case of a name).
bool SameName(std::string_view a, std::string_view b);
// Writes the values into the key (its file on POSIX systems) as one save.
bool WriteValues(const std::string& key, const std::vector<RegistryEntry>& values);

}  // namespace platform::registrysystem
