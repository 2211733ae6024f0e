#pragma once
// Requests and replies of the journal-dump interfaces, results of their queries, and the
// 108-byte header that starts a rebuilt detail-tape image stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "journal/ej_dates.h"

namespace journal {

// The first and the last sizeof(T) bytes of n (at least that many), read before written.
template <class T>
[[gnu::always_inline]] inline void EJCopyEnds(uint8_t* d, const uint8_t* s, size_t n) {
    T a;
    T b;
    std::memcpy(&a, s, sizeof a);
    std::memcpy(&b, s + n - sizeof b, sizeof b);
    std::memcpy(d, &a, sizeof a);
    std::memcpy(d + n - sizeof b, &b, sizeof b);
}

// Copies the few bytes of a field (mostly a handful, at most a page): copied inline, as the
// rebuilt streams copy their fields by the million and a call per field costs more than its bytes.
[[gnu::always_inline]] inline void EJCopyField(void* to, const void* from, size_t n) {
    struct Bytes16 {
        uint8_t b[16];
    };
    struct Bytes32 {
        uint8_t b[32];
    };
    auto* d = static_cast<uint8_t*>(to);
    const auto* s = static_cast<const uint8_t*>(from);
    if (n > 64) {
        std::memcpy(d, s, n);
    } else if (n > 32) {
        EJCopyEnds<Bytes32>(d, s, n);
    } else if (n >= 16) {
        EJCopyEnds<Bytes16>(d, s, n);
    } else if (n >= 8) {
        EJCopyEnds<uint64_t>(d, s, n);
    } else if (n > 4) {
        EJCopyEnds<uint32_t>(d, s, n);
    } else {
        // Byte by byte: a field's head is mostly made of single bytes just stored.
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

// Query results.
constexpr int kEJOk = 0;
constexpr int kEJDaysReversed = 0x20C;
constexpr int kEJEmptyJournal = 0x604;
constexpr int kEJRangeNotServable = 0x703;
constexpr int kEJJournalMismatch = 0x704;
constexpr int kEJAfterLastPage = 0x80A;
constexpr int kEJReportFailure = 0xFFFF;
// The dump could not be read (damaged, truncated or not a journal); the interface's LastError()
// says where.
constexpr int kEJJournalUnreadable = 0x8A;

// Key kinds of a range request.
constexpr uint8_t kKeyReductions = 0;
constexpr uint8_t kKeyDates = 1;
constexpr uint8_t kKeyNumbers = 2;

#pragma pack(push, 1)
// Generation 1/2 number-range request (22 bytes).
struct EJRangeRequest {
    uint32_t first = 0;
    uint32_t last = 0;
    uint16_t firstReduction = 0;
    uint16_t lastReduction = 0;
    EJDayNumber firstDay = 0;
    EJDayNumber lastDay = 0;
    uint8_t journal = 0;
    uint8_t keyKind = 0;
    uint8_t newPage = 0;
    uint8_t firstPage = 0;
    uint8_t fromStart = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(EJRangeRequest) == 22);

// Generation III and IV number-range request (26 bytes).
struct EJRangeRequestIII {
    uint32_t first = 0;
    uint32_t last = 0;
    uint16_t firstReduction = 0;
    uint16_t lastReduction = 0;
    EJDayNumber firstDay = 0;
    EJDayNumber lastDay = 0;
    EJDayNumber referenceDay = 0;
    uint8_t journal = 0;
    uint8_t keyKind = 0;
    uint8_t newPage = 0;
    uint8_t firstPage = 0;
    uint8_t fromStart = 0;
    uint8_t spare = 0;
    uint8_t numberCycleMode = 0;  // generation III only
    uint8_t textReferences = 0;
};
static_assert(sizeof(EJRangeRequestIII) == 26);
using EJRangeRequestIV = EJRangeRequestIII;

// Generation 1/2 date-range request (9 bytes).
struct EJDateRangeRequest {
    EJDayNumber firstDay = 0;
    EJDayNumber lastDay = 0;
    uint8_t journal = 0;
    uint8_t producePage = 0;
    uint8_t firstPage = 0;
    uint8_t reportRange = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(EJDateRangeRequest) == 9);

// Generation III and IV date-range request (10 bytes): the text-references byte takes the place
// after the spare byte.
struct EJDateRangeRequestIII {
    EJDayNumber firstDay = 0;
    EJDayNumber lastDay = 0;
    uint8_t journal = 0;
    uint8_t producePage = 0;
    uint8_t firstPage = 0;
    uint8_t reportRange = 0;
    uint8_t spare = 0;
    uint8_t textReferences = 0;
};
static_assert(sizeof(EJDateRangeRequestIII) == 10);
using EJDateRangeRequestIV = EJDateRangeRequestIII;
#pragma pack(pop)

// The page is handed out as a pointer and a length: it points into the interface object and stays
// valid until the next call on the same object.
struct EJPageReply {
    uint8_t status = 0;  // 1 more pages follow, 0 last page
    const uint8_t* page = nullptr;
    uint32_t length = 0;
};

struct EJRangeReply {
    uint8_t status = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    const uint8_t* page = nullptr;
    uint32_t length = 0;
};

// The 108-byte header of a detail-tape image stream: fourteen text fields of fixed width, each
// blank-padded (a longer text is cut).
struct EJStreamHeaderFields {
    std::string boardTag;        // 5
    std::string date;            // 8, DDMMYYYY
    std::string time;            // 6, HHMMSS
    std::string serial;          // 20
    std::string secondIdentity;  // 19
    std::string firmware;        // 8
    std::string revision;        // 3
    std::string firstNumber;     // 7
    std::string lastNumber;      // 7
    std::string firstReduction;  // 4
    std::string lastReduction;   // 4
    std::string firstDate;       // 8
    std::string lastDate;        // 8
    std::string headerKind;      // 1
};
constexpr size_t kEJStreamHeaderSize = 108;
using EJStreamHeader = std::array<uint8_t, kEJStreamHeaderSize>;
EJStreamHeader BuildEJStreamHeader(const EJStreamHeaderFields& fields);
EJStreamHeaderFields ParseEJStreamHeader(const uint8_t* header);

// Configuration section of the generation-III/IV stream, shared by both dumpers:
// the entries of the tax-table record 0x747 (the name table's two counts added, never more than
// the record holds: 20 in generation III, 60 in generation IV) ...
size_t TaxTableRecordEntries(size_t firstCount, size_t secondCount, bool generationIV);
// ... and the body of record 0x79C: the identity text (at most 20 characters), with its
// terminator only when it fills the 20 (the record's length bounds the others).
std::string IdentityRecordBody(std::string_view identity);

}  // namespace journal
