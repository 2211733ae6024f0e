/*
 * Keeps a 266-byte little-endian file in the printer's folder that maps each payment's running
 * number to its order among the card-linked payments. Load reads the file and Decode pads it and
 * clamps it. Register loads the table, counts the payment, appends an entry for a card-linked one
 * and saves the whole record. Reset writes a fresh record that holds only the reset text, and
 * Lookup scans the valid entries. No method keeps the record between calls, so each one rereads or
 * rewrites the file, and any failure returns 1.
 */
#include "operations/payment_order_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/call_log.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace operations {

namespace {

constexpr char kFileName[] = "ptable.bin";
// The entries fill 31 × 8 = 248 bytes (0xF8). The counter follows at 248, the count at 252 and the
// reset text at 256 to 265, for kFileBytes = 266.
constexpr std::size_t kCounterOffset = 0xF8;
constexpr std::size_t kCountOffset = 0xFC;
constexpr std::size_t kResetTextOffset = 0x100;

// Writes the low byte first whatever the host order, so 1 becomes 01 00 00 00. A negative value
// keeps its bit pattern through the cast.
void PutLe32(std::string& out, std::size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

int32_t GetLe32(const std::string& in, std::size_t at) {
    return static_cast<int32_t>(core::Le32(reinterpret_cast<const uint8_t*>(in.data() + at)));
}

}  // namespace

// Entry i takes bytes 8i to 8i+7, key first, so entry 2 sits at 16 to 23. The reset text is copied
// as exactly 10 chars, with no terminator.
std::string PaymentOrderTable::Record::Encode() const {
    std::string out(kFileBytes, '\0');
    for (std::size_t i = 0; i < kEntries; ++i) {
        PutLe32(out, i * 8, entries[i].key);
        PutLe32(out, i * 8 + 4, entries[i].value);
    }
    PutLe32(out, kCounterOffset, counter);
    PutLe32(out, kCountOffset, count);
    std::memcpy(out.data() + kResetTextOffset, resetText.data(), kResetTextChars);
    return out;
}

PaymentOrderTable::Record PaymentOrderTable::Record::Decode(const std::string& bytes) {
    // Longer input is cut and shorter input is zero-padded, so an empty file decodes as an empty
    // table with counter 0, and every GetLe32 offset stays in range.
    std::string full = bytes.substr(0, kFileBytes);
    full.resize(kFileBytes, '\0');
    Record r;
    for (std::size_t i = 0; i < kEntries; ++i) {
        r.entries[i].key = GetLe32(full, i * 8);
        r.entries[i].value = GetLe32(full, i * 8 + 4);
    }
    r.counter = GetLe32(full, kCounterOffset);
    // A damaged count would index past the entries.
    r.count = std::max<int32_t>(0, std::min<int32_t>(GetLe32(full, kCountOffset), kEntries));
    std::memcpy(r.resetText.data(), full.data() + kResetTextOffset, kResetTextChars);
    return r;
}

std::string PaymentOrderTable::Path() {
    if (!session_.ResolvePrinterFolder()) return {};
    return platform::JoinPath(session_.printerFolder, kFileName);
}

void PaymentOrderTable::LogOpenFailure(const std::string& path) {
    session_.Log("ERRO AO ABRIR O ARQUIVO");
    session_.Log(core::Escaped(path));
}

int PaymentOrderTable::Load(Record& record) {
    const std::string path = Path();
    platform::File f =
        path.empty() ? platform::File() : platform::File::Open(path, platform::File::Mode::Read);
    if (!f) {
        LogOpenFailure(path);
        return 1;
    }
    // A short file leaves n below kFileBytes, and Decode pads the rest.
    std::string bytes(kFileBytes, '\0');
    const int64_t n = f.Read(bytes.data(), bytes.size());
    if (n < 0) {
        LogOpenFailure(path);
        return 1;
    }
    bytes.resize(static_cast<std::size_t>(n));
    record = Record::Decode(bytes);
    return 0;
}

int PaymentOrderTable::Save(const Record& record) {
    const std::string path = Path();
    // Written whole or not at all: a failed write leaves the old table.
    if (path.empty() || !platform::WriteFileAtomically(path, record.Encode())) {
        LogOpenFailure(path);
        return 1;
    }
    return 0;
}

// Does not load first, so the old table is lost. The number is printed in decimal and cut to 10
// chars: 123 gives "123" followed by seven zeros. Counter and count start at 0, so the next
// payment is number 1.
int PaymentOrderTable::Reset(int number) {
    Record record;
    char text[kResetTextChars + 1] = {};
    std::snprintf(text, sizeof text, "%d", number);
    std::memcpy(record.resetText.data(), text, kResetTextChars);
    return Save(record);
}

int PaymentOrderTable::Register(int paymentMethod) {
    Record record;
    if (Load(record) != 0) return 1;
    ++record.counter;
    // A missing check counts no payment as card-linked. Only a result of 0 counts.
    const bool cardLinked = isCardPaymentMethod_ && isCardPaymentMethod_(paymentMethod) == 0;
    if (cardLinked) {
        // Payments 1 (cash), 2 (card) and 3 (card) give the entries {2,1} and {3,2}. When the
        // table is full, the counter still advances and the record is still saved.
        if (record.count < static_cast<int32_t>(kEntries)) {
            record.entries[static_cast<std::size_t>(record.count)] = {record.counter,
                                                                      record.count + 1};
            ++record.count;
        } else {
            char line[96];
            std::snprintf(line, sizeof line,
                          "Tabela de pagamentos cheia: pagamento %d nao registrado",
                          static_cast<int>(record.counter));
            session_.Log(line);
        }
    }
    return Save(record);
}

// Only the first count entries are searched, and the first matching key wins. A load failure and
// an absent key both return 1.
int PaymentOrderTable::Lookup(int key, int& value) {
    Record record;
    if (Load(record) != 0) return 1;
    for (int32_t i = 0; i < record.count; ++i) {
        if (record.entries[static_cast<std::size_t>(i)].key == key) {
            value = record.entries[static_cast<std::size_t>(i)].value;
            return 0;
        }
    }
    return 1;
}

}  // namespace operations
