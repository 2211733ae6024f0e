#pragma once
// The fiscal-memory reading in binary form: one record of the printer's fiscal memory per
// command 0911, as the memory downloads read it record by record. The record form asks for one
// record by its number; the block form adds the start of a transfer and its closing data.
//
// A record is never taken from a reply that does not carry it whole: a printer refusal, a reply
// without the record's fields or a data length beyond the data the reply holds (or beyond what a
// record can hold) fails the reading, so a download cannot mistake a refusal for the end of the
// memory or write a record cut short.

#include <cstdint>
#include <string>

#include "session/interface_core.h"

namespace operations {

// One record of the fiscal memory as the printer hands it out.
struct FiscalMemoryRecord {
    uint16_t type = 0;
    uint32_t firstValue = 0;   // the day number of the event the record keeps
    uint32_t secondValue = 0;  // its seconds of the day
    std::string data;          // the record's data, as many bytes as its length says
};

// The steps of the block form.
enum class FiscalMemoryBlockStep : int {
    kRecord = 0,   // one record, as the record form
    kStart = 1,    // starts the transfer; nothing is returned
    kClosing = 2,  // the closing data, in data
};

class BinaryFiscalMemory {
public:
    // The most data a record of the fiscal memory carries.
    static constexpr size_t kMaxRecordData = 512;

    explicit BinaryFiscalMemory(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetBinaryFiscalMemoryReport, as exported: the record whose number the flag
    // text gives; the type into status, the day number into first, the seconds into second, the
    // data length and at most kMaxRecordData data bytes. Every output must be given.
    int GetBinaryFiscalMemoryReport(const char* flagText, uint16_t* status, uint32_t* first,
                                    uint32_t* second, uint16_t* length, uint8_t* data);
    // The same into a record.
    int GetBinaryFiscalMemoryReport(const std::string& flagText, FiscalMemoryRecord& record);
    // InterfaceCore::GetBinaryFiscalMemoryBlock: one step of the block form; the start leaves the
    // record as it was.
    int GetBinaryFiscalMemoryBlock(const std::string& flagText, FiscalMemoryBlockStep step,
                                   FiscalMemoryRecord& record);

private:
    // The record number text: present and not empty (0x601), else 1.
    int FlagRefused(const char* flagText);
    int Read(const char* flagText, int32_t variant, FiscalMemoryRecord& record);

    session::InterfaceCore& session_;
};

}  // namespace operations
