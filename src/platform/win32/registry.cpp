#include "platform/registry.h"

#include <windows.h>

#include "platform/registry_system.h"

namespace platform {
namespace {

// Both builds use the 32-bit view of the key, so that the 32-bit and the 64-bit DLL share it.
constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr char kDefaultKey[] = "HKLM\\SOFTWARE\\TAVRO\\InterfaceTavro";

// "HKLM\..." or "HKCU\..." (a key of the current user, for tests) as a root and a subkey.
bool SplitKey(const std::string& text, HKEY& root, std::string& subkey) {
    const auto starts = [&](const char* prefix) {
        return text.compare(0, strlen(prefix), prefix) == 0;
    };
    if (starts("HKLM\\")) {
        root = HKEY_LOCAL_MACHINE;
        subkey = text.substr(5);
    } else if (starts("HKCU\\")) {
        root = HKEY_CURRENT_USER;
        subkey = text.substr(5);
    } else {
        return false;
    }
    return !subkey.empty();
}

class OpenKey {
public:
    OpenKey(const std::string& text, bool forWriting) {
        HKEY root = nullptr;
        std::string subkey;
        if (!SplitKey(text, root, subkey)) return;
        if (forWriting) {
            if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE | KEY_QUERY_VALUE | kView, nullptr, &key_,
                                nullptr) != ERROR_SUCCESS) {
                key_ = nullptr;
            }
        } else if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE | kView, &key_) !=
                   ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~OpenKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A value's data as the registry holds it, turned into our two types; false for other types.
bool Decode(DWORD type, const std::string& data, RegistryValue& value) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            value.type = RegistryType::Text;
            const size_t end = data.find('\0');
            value.text = end == std::string::npos ? data : data.substr(0, end);
            value.number = 0;
            return true;
        }
        case REG_DWORD: {
            if (data.size() != 4) return false;
            uint32_t bits = 0;
            memcpy(&bits, data.data(), 4);
            value.type = RegistryType::Number;
            value.text.clear();
            value.number = static_cast<int32_t>(bits);
            return true;
        }
        default:
            return false;
    }
}

bool QueryValue(HKEY key, const std::string& name, RegistryValue& value) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    // The value may grow between the two calls: ask again with the larger size.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string data(size, '\0');
        DWORD got = size;
        const LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &got);
        if (rc == ERROR_SUCCESS) {
            data.resize(got);
            return Decode(type, data, value);
        }
        if (rc != ERROR_MORE_DATA) return false;
        size = got;
    }
    return false;
}

bool SetValue(HKEY key, const RegistryEntry& entry) {
    if (entry.name.empty()) return false;
    if (entry.value.type == RegistryType::Number) {
        const DWORD bits = static_cast<DWORD>(static_cast<uint32_t>(entry.value.number));
        return RegSetValueExA(key, entry.name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&bits), sizeof bits) == ERROR_SUCCESS;
    }
    // A text is stored up to its first NUL, with the terminating NUL the type asks for.
    const std::string text = entry.value.text.substr(0, entry.value.text.find('\0'));
    return RegSetValueExA(key, entry.name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

namespace registrysystem {

bool SameName(std::string_view a, std::string_view b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

bool WriteValues(const std::string& keyText, const std::vector<RegistryEntry>& values) {
    if (values.empty()) return true;
    for (const RegistryEntry& v : values) {
        if (v.name.empty()) return false;
    }
    // Writing below HKLM needs administrator rights: without them the key does not open and the
    // save fails, as a save to an unwritable file does.
    OpenKey key(keyText, true);
    if (key.get() == nullptr) return false;
    bool ok = true;
    for (const RegistryEntry& v : values) ok = SetValue(key.get(), v) && ok;
    return ok;
}

}  // namespace registrysystem

std::string RegistryFilePath() { return kDefaultKey; }

std::vector<RegistryEntry> RegistryKey::ReadAll() const {
    std::vector<RegistryEntry> entries;
    OpenKey key(File(), false);
    if (key.get() == nullptr) return entries;
    for (DWORD index = 0;; ++index) {
        char name[16384];  // the longest value name the registry allows, and its NUL
        DWORD length = sizeof name;
        const LONG rc =
            RegEnumValueA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        RegistryEntry entry;
        entry.name.assign(name, length);
        if (QueryValue(key.get(), entry.name, entry.value)) entries.push_back(std::move(entry));
    }
    return entries;
}

bool RegistryKey::Read(std::string_view name, RegistryValue& value) const {
    OpenKey key(File(), false);
    return key.get() != nullptr && QueryValue(key.get(), std::string(name), value);
}

// The registry bounds its values itself; there is no file to grow past a key's size.
bool RegistryKey::Oversized() const { return false; }

// The key is written value by value through the registry: there is no file to rewrite.
void SetRegistryFileWriterForTest(RegistryFileWriter) {}

}  // namespace platform
