#pragma once
// What the printer remembers between runs: identity, firmware, status words, counters, clock
// offset and whatever later commands add. Kept as "key=value" lines so that a person can read
// and edit it, and so that keys this build does not know survive a save.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace emulator {

class PrinterState {
public:
    PrinterState();  // every known key at its default

    // Reads the file over the defaults. A missing file is not an error (a new printer);
    // false only when the file exists and cannot be read. Lines without '=' and comment
    // lines ('#') are ignored.
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes every key, sorted, to a temporary file beside the target, flushes it and renames it
    // over the target, so that a crash leaves the old or the new state.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    std::string Get(std::string_view key) const;  // "" when absent
    int64_t GetInt(std::string_view key, int64_t fallback = 0) const;
    uint16_t GetHexWord(std::string_view key, uint16_t fallback = 0) const;
    // Line breaks in a value would split the line in the file; they are replaced by blanks.
    void Set(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int64_t value);

    // The fourteen document counters in the printer's reply order (1 COO, 2 CRZ).
    static constexpr int kCounterCount = 14;
    int64_t Counter(int number) const;  // 1-based
    void SetCounter(int number, int64_t value);

    // Binary memories kept beside the state file as "PATH.NAME" (the fiscal memory "mf", the
    // detail-tape memory "mfd"). Load reads them only with an existing state file, so that a
    // new printer never inherits the memories of a removed one; Save writes those that changed.
    const std::string& Attachment(std::string_view name) const;
    // For writing: marks the attachment changed and the state dirty.
    std::string& MutableAttachment(std::string_view name);

    // Values kept for this run only (a download's position, a rendered dump): never saved, and
    // changing them does not make the state dirty.
    std::string& Scratch(std::string_view key) { return scratch_[std::string(key)]; }

    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }
    const std::map<std::string, std::string, std::less<>>& values() const { return values_; }

private:
    struct Attached {
        std::string bytes;
        bool changed = false;  // since the last Save
    };
    std::map<std::string, std::string, std::less<>> values_;
    mutable std::map<std::string, Attached, std::less<>> attachments_;
    std::map<std::string, std::string, std::less<>> scratch_;
    bool dirty_ = false;
};

}  // namespace emulator
