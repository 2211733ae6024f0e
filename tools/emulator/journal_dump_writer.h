#pragma once
// The emulator's writer of saved generation-1/2 journal dumps: a printer's electronic journal of
// one or more business days, laid out as the journal store of docs/image-formats.md. It shares no
// code with the library's reader, so that the reader is tested on data it did not make.

#include <cstdint>
#include <string>
#include <string_view>

namespace emulator {

struct JournalDumpOptions {
    std::string out;
    int generation = 2;  // 1 or 2
    int journal = 1;     // 1..15
    std::string serial = "TV000000000000000123";
    int day = 5, month = 1, year = 2026;  // the first business day
    int days = 1;
    int couponsPerDay = 6;
    int itemsPerCoupon = 3;
    int longCouponItems = 40;  // the first coupon of a day; enough to span pages
    uint64_t targetBytes = 0;  // when set: as many days as make the dump this large
};

struct JournalDumpSummary {
    uint32_t firstNumber = 0;
    uint32_t lastNumber = 0;
    int firstDay = 0;  // days since 01/01/2000
    int lastDay = 0;
    uint32_t documents = 0;
    uint64_t bytes = 0;
};

// Writes the dump; false with a reason on a bad option or a failed write.
bool WriteJournalDump(const JournalDumpOptions& options, JournalDumpSummary& summary,
                      std::string& error);

// The journal of a generation-1/2 printer holding the documents of a detail-tape document stream
// (detail_tape_memory.h), as the bytes of its dump: the header unit, the record units, the
// stored-text units.
std::string LiveJournal(int generation, const std::string& serial, std::string_view stream);

}  // namespace emulator

// tavro-emulator journal-dump --out FILE [--generation 1|2] [--journal N] [--serial TEXT]
//     [--date DDMMYYYY] [--days N] [--coupons N] [--items N] [--long-items N] [--size-mib N]
// argv[0] is "journal-dump". Prints one summary line; 0 written, 1 write failed, 2 bad arguments.
int RunJournalDumpCommand(int argc, char** argv);
