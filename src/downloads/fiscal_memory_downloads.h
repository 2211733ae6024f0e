#pragma once
// The fiscal-memory downloads: the whole memory into an image file, record by record (record
// form) or as a block transfer (block form, with the printer's closing data), the incremental
// download that appends only the records an image does not hold yet, and the count of the
// memory's records by type.
//
// An image file on disk is either the previous complete image or the new complete one: every
// download writes beside the target and renames onto it only when the memory was read to its end
// (the incremental one copies the image it extends first). A failed record answer ends a
// download with that answer's result and leaves the target as it was. On a generation-2 printer
// every download zeroes the stray bytes that printer leaves in its records, so one memory gives
// one image whichever download wrote it.

#include <cstdint>
#include <optional>
#include <string>

#include "operations/binary_fiscal_memory.h"
#include "session/interface_core.h"

namespace platform {
class StagedFile;
}

namespace jobs {

class FiscalMemoryDownloads {
public:
    // The most records a download asks for.
    static constexpr int kMaxRecords = 4000;
    // The record types the count reports, in the order of its output.
    static constexpr uint16_t kCountedTypes[] = {0x17, 0x1C, 0x22, 0x18, 0x1D, 0x1F,
                                                 0x1B, 0x1E, 0x1A, 0x20, 0x23, 0x24,
                                                 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};

    explicit FiscalMemoryDownloads(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::SaveFiscalMemoryBinary: the whole memory into the file the path names
    // (completed as a data-file path), in the form the printer's firmware and build take.
    int SaveFiscalMemoryBinary(const char* path);
    // InterfaceCore::WriteFiscalMemoryRecords: record form; a generation-3 image starts with the
    // stream header of record 0.
    int WriteFiscalMemoryRecords(const std::string& path);
    // InterfaceCore::WriteFiscalMemoryBlocks: block form; generations 3 and 4 start with the
    // stream header, and the closing data ends the image.
    int WriteFiscalMemoryBlocks(const std::string& path);
    // InterfaceCore::DownloadIncrementalFiscalMemory: appends to the image the records after the
    // ones it holds (counted behind its stream header when it has one, else from its first
    // byte; a block image's closing data is dropped); an image that cannot be read is replaced by
    // the whole memory's records.
    int DownloadIncrementalFiscalMemory(const std::string& path);
    // InterfaceCore::CountFiscalMemoryRecords: 18 counts "%04d", in kCountedTypes order.
    int CountFiscalMemoryRecords(std::string* counts);

private:
    // The image's records: how many, and where the last of them ends.
    struct HeldRecords {
        int count = 0;
        uint64_t end = 0;
    };
    std::optional<HeldRecords> RecordsHeld(const std::string& path);
    int Firmware(int& number);
    // The block capability of the build (firmware 288 and later), or the query's result.
    int BlockCapability(int firmware, bool& capable);
    // The file could not be made or written: the last-error record cleared, result 1.
    int FileFailed(const char* what, const std::string& path);
    bool WriteRecord(platform::StagedFile& file, const operations::FiscalMemoryRecord& record);

    session::InterfaceCore& session_;
};

}  // namespace jobs
