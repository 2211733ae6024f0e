// The parts of the registry that are the same on every system; the system's own reading and
// writing is in registry_system.h.

#include <utility>

#include "platform/registry.h"
#include "platform/registry_system.h"

namespace platform {

bool RegistryKey::WriteText(std::string_view name, std::string_view text) const {
    RegistryEntry entry{std::string(name), {}};
    entry.value.type = RegistryType::Text;
    entry.value.text = std::string(text);
    return registrysystem::WriteValues(File(), {entry});
}

bool RegistryKey::WriteNumber(std::string_view name, int32_t number) const {
    RegistryEntry entry{std::string(name), {}};
    entry.value.type = RegistryType::Number;
    entry.value.number = number;
    return registrysystem::WriteValues(File(), {entry});
}

std::vector<RegistryEntry> ReadAllRegistryValues() { return RegistryKey().ReadAll(); }

bool ReadRegistryValue(std::string_view name, RegistryValue& value) {
    return RegistryKey().Read(name, value);
}

bool WriteRegistryText(std::string_view name, std::string_view text) {
    return RegistryKey().WriteText(name, text);
}

bool WriteRegistryNumber(std::string_view name, int32_t number) {
    return RegistryKey().WriteNumber(name, number);
}

void RegistryBatch::Set(std::string_view name, RegistryValue value) {
    for (RegistryEntry& e : values_) {
        if (registrysystem::SameName(e.name, name)) {
            e.value = std::move(value);
            return;
        }
    }
    values_.push_back(RegistryEntry{std::string(name), std::move(value)});
}

void RegistryBatch::SetText(std::string_view name, std::string_view text) {
    RegistryValue value;
    value.type = RegistryType::Text;
    value.text = std::string(text);
    Set(name, std::move(value));
}

void RegistryBatch::SetNumber(std::string_view name, int32_t number) {
    RegistryValue value;
    value.type = RegistryType::Number;
    value.number = number;
    Set(name, std::move(value));
}

bool RegistryBatch::Commit() {
    std::vector<RegistryEntry> values;
    values.swap(values_);
    if (values.empty()) return true;
    return registrysystem::WriteValues(key_.File(), values);
}

}  // namespace platform
