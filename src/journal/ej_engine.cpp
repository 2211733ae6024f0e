#include "journal/ej_engine.h"

#include <algorithm>
#include <cstring>

namespace journal {

const EJDeviceGeometry kEJDeviceTable[] = {
    {0x98, 0x79, 512, 16, 32, 8192},  {0x98, 0xF1, 2048, 64, 64, 1024},
    {0x98, 0xDA, 2048, 64, 64, 2048}, {0xEC, 0xF1, 2048, 64, 64, 1024},
    {0x20, 0xF1, 2048, 64, 64, 1024}, {0xAD, 0xF1, 2048, 64, 64, 1024},
    {0x2C, 0xDA, 2048, 64, 64, 2048}, {0xFF, 0xFF, 0, 0, 0, 0},
};

const EJDeviceGeometry* FindEJDevice(uint8_t maker, uint8_t device) {
    for (const EJDeviceGeometry* row = kEJDeviceTable; !(row->maker == 0xFF && row->device == 0xFF);
         ++row)
        if (row->maker == maker && row->device == device) return row;
    return nullptr;
}

uint64_t EJUnitPosition(const EJDeviceGeometry& device, uint32_t unit, bool spare) {
    if (device.pageData == 512) return unit;
    return static_cast<uint64_t>(unit) * 528 + (spare ? 512 : 0);
}

// ---------------------------------------------------------------------------------------------

bool EJDumpFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    file_ = platform::File::Open(path, platform::File::Mode::Read);
    if (!file_) return false;
    const int64_t size = file_.Size();
    if (size < 0) {
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(size);
    EmptyCache();
    position_ = 0;
    walkEnd_ = UINT64_MAX;
    return true;
}

int EJDumpFile::Close() {
    if (!file_) return 1;
    const bool closed = file_.Close();
    for (Window& w : windows_) {
        w.data.reset();
        w.first = w.end = 0;
    }
    windowsInUse_ = 0;
    lastLoaded_ = -1;
    return closed ? 0 : 1;
}

void EJDumpFile::EmptyCache() {
    for (Window& w : windows_) w.first = w.end = 0;
    windowsInUse_ = 0;
    lastLoaded_ = -1;
}

void EJDumpFile::SetPositionFromBytes(const uint8_t* bytes, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && i < 8; ++i) v = v << 8 | bytes[i];
    position_ = v;
}

bool EJDumpFile::ReadDirect(uint64_t position, uint8_t* buffer, size_t n) {
    if (!file_ || position > size_ || n > size_ - position) return false;
    if (n == 0) return true;
    return file_.ReadAt(position, buffer, n);
}

bool EJDumpFile::ReadUncached(uint8_t* buffer, size_t n) {
    const bool ok = ReadDirect(position_, buffer, n);
    if (ok) position_ += n;
    return ok;
}

bool EJDumpFile::Read(uint8_t* buffer, size_t n) {
    const uint64_t p = position_;
    if (!file_ || p > size_ || n > size_ - p) return false;
    lastWindow_ = -1;
    const uint64_t walkEnd = walkEnd_;
    walkEnd_ = UINT64_MAX;
    for (int i = 0; i < windowsInUse_; ++i) {
        const Window& w = windows_[i];
        if (p >= w.first && p + n <= w.end) {
            std::memcpy(buffer, w.data.get() + (p - w.first), n);
            lastWindow_ = i;
            position_ += n;
            walkEnd_ = p + n;
            return true;
        }
    }
    // Near the start, and for a read of many bytes that goes on where the last one ended (a walk
    // going forward, which does not come back), the file is read directly: a window is a
    // megabyte of memory to fill.
    if (p < kDirectLimit || (n >= kWalkRead && p == walkEnd)) {
        if (!ReadDirect(p, buffer, n)) return false;
        position_ += n;
        walkEnd_ = p + n;
        return true;
    }
    // A window is centred on the position, far into the dump it holds mostly what lies before
    // it (walks there go back); a read that runs past the end of the last window loaded, or
    // starts just after it, is a walk going forward and gets the window that starts at it, so
    // that every byte of the walk is read once.
    const Window& last = windows_[lastLoaded_ < 0 ? 0 : lastLoaded_];
    const bool forward =
        lastLoaded_ >= 0 && p >= last.first && p + n > last.end && p < last.end + kWindowSize;
    const int slot = (lastLoaded_ + 1) % kWindows;
    Window& w = windows_[slot];
    const uint64_t first = forward ? p : p < kCentredLimit ? p - 528000 : p - 950400;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - first));
    // Not cleared: only the bytes read from the file are ever handed out.
    if (!w.data) w.data.reset(new uint8_t[kWindowSize]);
    w.first = w.end = 0;
    if (!ReadDirect(first, w.data.get(), want)) return false;
    w.first = first;
    w.end = first + want;
    lastLoaded_ = slot;
    windowsInUse_ = std::min(windowsInUse_ + 1, kWindows);
    if (p + n > w.end) {
        // The bytes run past the window: read them from the file.
        if (!ReadDirect(p, buffer, n)) return false;
    } else {
        std::memcpy(buffer, w.data.get() + (p - first), n);
        lastWindow_ = slot;
    }
    position_ += n;
    walkEnd_ = p + n;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool EJEngine::SetDumpPath(const std::string& path) {
    if (path.size() >= kPathField) return false;
    path_ = path;
    return true;
}

int EJEngine::Init() {
    status_ = 0;
    subCode_ = 0;
    indexPosition_ = 0xFFFF;
    store_.Close();
    device_ = FindEJDevice(0xEC, 0xF1);
    if (device_ == nullptr) return status_ = kEngineNoDevice;
    if (!file_.IsOpen() && !file_.Open(path_)) {
        subCode_ = 0x63;
        return status_ = kEngineError;
    }
    EJDumpFile* file = &file_;
    // A search's probes are a few bytes each, far apart: read directly, they fill no window.
    const EJRecordStore::Reader direct = [file](uint64_t pos, uint8_t* buf, size_t n) {
        file->SetPosition(pos);
        return file->ReadUncached(buf, n);
    };
    const int r = store_.Open(
        direct_
            ? direct
            : [file](uint64_t pos, uint8_t* buf, size_t n) { return file->ReadAt(pos, buf, n); },
        file_.Size(), 2, direct);
    if (r != kStoreDone) {
        subCode_ = 0x6F;
        return status_ = kEngineError;
    }
    return status_;
}

int EJEngine::Close() {
    store_.Close();
    status_ = 0xFF;
    return file_.Close();
}

// ---------------------------------------------------------------------------------------------

bool EJGen1Store::SetDumpPath(const std::string& path) {
    if (path.size() >= kPathField) return false;
    path_ = path;
    return true;
}

uint16_t EJGen1Store::CheckValue(const uint8_t* data, size_t n) { return EJCheckValue(data, n); }

int EJGen1Store::Init() {
    Close();
    if (path_.empty()) return kStoreCorrupt;
    file_ = platform::File::Open(path_, platform::File::Mode::Read);
    if (!file_) return kStoreCorrupt;
    const int64_t fileSize = file_.Size();
    if (fileSize < 0) {
        Close();
        return kStoreCorrupt;
    }
    size_ = static_cast<uint64_t>(fileSize);
    platform::File* file = &file_;
    const uint64_t size = size_;
    return store_.Open(
        [file, size](uint64_t pos, uint8_t* buf, size_t n) {
            if (pos > size || n > size - pos) return false;
            return file->ReadAt(pos, buf, n);
        },
        size_, 1);
}

int EJGen1Store::Close() {
    store_.Close();
    if (!file_) return 1;
    return file_.Close() ? 0 : 1;
}

}  // namespace journal
