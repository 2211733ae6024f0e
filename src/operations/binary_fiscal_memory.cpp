// The fiscal-memory reading in binary form (0911).

#include "operations/binary_fiscal_memory.h"

#include <cstring>

#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
namespace catalogue = printerlink::catalogue;

namespace {

constexpr const char* kOperation = "GetBinaryFiscalMemoryReport";

// The slots the 0911 builder fills: the record form's type, second value, first value, length and
// data; the closing data's length and data in the last two.
constexpr size_t kTypeSlot = 0;
constexpr size_t kSecondValueSlot = 1;
constexpr size_t kFirstValueSlot = 2;
constexpr size_t kLengthSlot = 3;
constexpr size_t kDataSlot = 4;
constexpr size_t kSlots = 5;

// A slot that the builder wrote from a number field: its decimal text.
bool SlotNumber(const CommandReply& reply, size_t slot, uint32_t limit, uint32_t& value) {
    // Accepts only 1 to 10 decimal digits. Ten digits can pass 32 bits, so the value is built in
    // 64 bits and held against the limit: "4294967296" is refused when the limit is UINT32_MAX.
    const std::string& text = queries::Slot(reply, slot);
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > limit) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// The validator is reset first, so a refusal left from an earlier call does not carry over. A
// refused flag text goes to the session as the refusal of argument 1.
int BinaryFiscalMemory::FlagRefused(const char* flagText) {
    session::InterfaceCore& s = session_;
    s.validator.Reset();
    if (s.validator.Check(1, flagText, core::kCheckNotEmpty) == 0) return 0;
    s.Refuse(s.validator.Refused());
    return queries::kResultFailed;
}

int BinaryFiscalMemory::Read(const char* flagText, int32_t variant, FiscalMemoryRecord& record) {
    session::InterfaceCore& s = session_;
    if (FlagRefused(flagText) != 0) return queries::kResultFailed;
    // Under the DKR/ECF protocol the reading stops here, and its result comes from
    // DkrEcfBranchMissing.
    if (!s.connection.UsesNativeProtocol()) return queries::DkrEcfBranchMissing(s, kOperation);
    const CommandParams params{variant, {flagText}};
    CommandReply reply;
    const int run = queries::RunNativeCommand(s, catalogue::kNativeReportGroup,
                                              catalogue::kNativeRawFiscalMemory, params, reply);
    // A refusal carries no record: taking its empty fields would read as the memory's end.
    if (run != 0 || reply.returnCode != 0) return queries::kResultFailed;
    // The start step returns nothing, so its reply fields are never read and the record keeps what
    // it held.
    if (variant == static_cast<int32_t>(FiscalMemoryBlockStep::kStart)) return 0;
    // Fewer than five slots means the reply does not carry the fields the record form needs.
    if (reply.slots.size() < kSlots) return queries::ReplyOutOfShape(s, kOperation);
    const std::string& data = reply.slots[kDataSlot];
    uint32_t length = 0;
    // The closing data has only a length and data, with the length up to 65535. The record's type
    // and values are left untouched.
    if (variant == static_cast<int32_t>(FiscalMemoryBlockStep::kClosing)) {
        if (!SlotNumber(reply, kLengthSlot, UINT16_MAX, length) || length > data.size())
            return queries::ReplyOutOfShape(s, kOperation);
        // Copies the first length bytes only; any bytes the slot holds beyond the length are
        // dropped.
        record.data.assign(data, 0, length);
        return 0;
    }
    uint32_t type = 0, first = 0, second = 0;
    // The second value may use all 32 bits, but the type and the first value only 16. The length
    // is held to kMaxRecordData, the most the exported form promises to write into the caller's
    // data buffer.
    if (!SlotNumber(reply, kTypeSlot, UINT16_MAX, type) ||
        !SlotNumber(reply, kFirstValueSlot, UINT16_MAX, first) ||
        !SlotNumber(reply, kSecondValueSlot, UINT32_MAX, second) ||
        !SlotNumber(reply, kLengthSlot, kMaxRecordData, length) || length > data.size())
        return queries::ReplyOutOfShape(s, kOperation);
    record.type = static_cast<uint16_t>(type);
    record.firstValue = first;
    record.secondValue = second;
    record.data.assign(data, 0, length);
    return 0;
}

int BinaryFiscalMemory::GetBinaryFiscalMemoryReport(const char* flagText, uint16_t* status,
                                                    uint32_t* first, uint32_t* second,
                                                    uint16_t* length, uint8_t* data) {
    // The flag text is argument 1; the outputs follow as 2..6.
    if (FlagRefused(flagText) != 0 ||
        queries::RequireOutputs(session_, {flagText, status, first, second, length, data}) != 0)
        return queries::kResultFailed;
    // The exported form reaches only the record step, never the start or closing step.
    FiscalMemoryRecord record;
    const int r = Read(flagText, static_cast<int32_t>(FiscalMemoryBlockStep::kRecord), record);
    if (r != 0) return r;
    *status = record.type;
    *first = record.firstValue;
    *second = record.secondValue;
    *length = static_cast<uint16_t>(record.data.size());
    // Copies at most kMaxRecordData bytes, because Read refused any longer length. The same bound
    // lets the uint16_t length above hold the size exactly.
    std::memcpy(data, record.data.data(), record.data.size());
    return 0;
}

int BinaryFiscalMemory::GetBinaryFiscalMemoryReport(const std::string& flagText,
                                                    FiscalMemoryRecord& record) {
    // The string forms skip RequireOutputs, since they have no output pointers to check.
    return Read(flagText.c_str(), static_cast<int32_t>(FiscalMemoryBlockStep::kRecord), record);
}

int BinaryFiscalMemory::GetBinaryFiscalMemoryBlock(const std::string& flagText,
                                                   FiscalMemoryBlockStep step,
                                                   FiscalMemoryRecord& record) {
    return Read(flagText.c_str(), static_cast<int32_t>(step), record);
}

}  // namespace operations
