#pragma once
// The journal engine: reads a saved journal dump the way the printer's firmware reads its flash
// memory, in units of 528 bytes (512 data bytes and 16 spare bytes), through a cache of windows
// for the far part of the file. The dump is outside input: it is opened read-only, never created
// or written, and every read is bounded by the file's size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "journal/ej_record_store.h"
#include "platform/file.h"

namespace journal {

// Engine results.
constexpr int kEngineDone = 0;
constexpr int kEngineNotFound = 1;
constexpr int kEngineSecondMemory = 2;
constexpr int kEngineCut = 3;
constexpr int kEngineBadMode = 4;
constexpr int kEngineNoDevice = 0x42;
constexpr int kEngineError = 0x8A;

struct EJDeviceGeometry {
    uint8_t maker;
    uint8_t device;
    uint16_t pageData;
    uint16_t pageSpare;
    uint16_t pagesPerBlock;
    uint16_t blocks;
};

// The device table; the row {0xFF, 0xFF, ...} ends it.
extern const EJDeviceGeometry kEJDeviceTable[];
// The row the engine works with (maker 0xEC, device 0xF1); nullptr when the table has none.
const EJDeviceGeometry* FindEJDevice(uint8_t maker, uint8_t device);

// Byte position of a unit: its data area, or its spare area.
uint64_t EJUnitPosition(const EJDeviceGeometry& device, uint32_t unit, bool spare);

// The read-only file layer with its window cache.
class EJDumpFile {
public:
    static constexpr int kWindows = 24;
    static constexpr size_t kWindowSize = 1056528;    // 2,001 units
    static constexpr uint64_t kDirectLimit = 950401;  // nearer positions are read directly
    static constexpr uint64_t kCentredLimit = 16000001;
    // A read at least this long that starts where the last one ended is read directly.
    static constexpr size_t kWalkRead = 4096;

    EJDumpFile() = default;
    ~EJDumpFile() { Close(); }
    EJDumpFile(const EJDumpFile&) = delete;
    EJDumpFile& operator=(const EJDumpFile&) = delete;

    // Opens the dump "rb": a dump is never created, truncated or written.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // 0 closed, 1 nothing was open or closing failed.
    int Close();
    uint64_t Size() const { return size_; }

    // Reads n bytes at the position register (cached) and advances it. False when the bytes lie
    // beyond the end of the file or the read fails; nothing is copied past the buffer then.
    bool Read(uint8_t* buffer, size_t n);
    bool ReadAt(uint64_t position, uint8_t* buffer, size_t n) {
        position_ = position;
        return Read(buffer, n);
    }
    bool ReadUncached(uint8_t* buffer, size_t n);
    void SetPosition(uint64_t position) { position_ = position; }
    uint64_t Position() const { return position_; }
    // The register from address bytes, taken as one big-endian number.
    void SetPositionFromBytes(const uint8_t* bytes, size_t n);

    // For tests: which window (0..23) served the last cached read, -1 for a direct read.
    int LastWindow() const { return lastWindow_; }
    int WindowsInUse() const { return windowsInUse_; }
    void EmptyCache();

private:
    struct Window {
        std::unique_ptr<uint8_t[]> data;
        uint64_t first = 0;
        uint64_t end = 0;  // one past the last byte held
    };
    bool ReadDirect(uint64_t position, uint8_t* buffer, size_t n);

    platform::File file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    Window windows_[kWindows];
    int windowsInUse_ = 0;
    int lastLoaded_ = -1;
    int lastWindow_ = -1;
    uint64_t walkEnd_ = UINT64_MAX;  // where the last read ended
};

// The generation-2 journal engine.
class EJEngine {
public:
    static constexpr size_t kPathField = 521;  // the path field held a 520-character path

    // Keeps the path as a string; a path that would not have fitted the field is refused.
    bool SetDumpPath(const std::string& path);
    const std::string& DumpPath() const { return path_; }
    // Opens the dump, identifies the device and reads the record store's header. Answers the
    // status: 0 ready, 0x42 no device row, 0x8A the dump cannot be read (sub-code and text say
    // why).
    int Init();
    int Close();
    // Every read straight from the file, none through the windows: for a reader that walks a
    // part of the dump once and then jumps far ahead (a window would be read for each part).
    void SetReadsDirect(bool direct) { direct_ = direct; }
    uint8_t Status() const { return status_; }
    uint8_t SubCode() const { return subCode_; }

    EJRecordStore& Store() { return store_; }
    EJDumpFile& File() { return file_; }

private:
    std::string path_;
    EJDumpFile file_;
    EJRecordStore store_;
    uint8_t status_ = 0xFF;
    uint8_t subCode_ = 0;
    uint16_t indexPosition_ = 0xFFFF;
    const EJDeviceGeometry* device_ = nullptr;
    bool direct_ = false;
};

// The generation-1 back end: the same record store, its units read directly at unit x 528.
class EJGen1Store {
public:
    static constexpr size_t kPathField = 1025;

    EJGen1Store() = default;
    // The record store reads through this object's file: it stays where it is.
    EJGen1Store(const EJGen1Store&) = delete;
    EJGen1Store& operator=(const EJGen1Store&) = delete;

    bool SetDumpPath(const std::string& path);
    const std::string& DumpPath() const { return path_; }
    // Opens the dump "rb" and reads its header; 0 ready, 0x8A not readable.
    int Init();
    // 0 closed, 1 nothing open.
    int Close();
    EJRecordStore& Store() { return store_; }

    // The 16-bit check of a unit's 512 data bytes (seeded 0xFFFF), stored low byte first.
    static uint16_t CheckValue(const uint8_t* data, size_t n);

private:
    std::string path_;
    platform::File file_;
    uint64_t size_ = 0;
    EJRecordStore store_;
};

}  // namespace journal
