// The sales journal's files are outside input once they are on the disk: the journal
// ("temp_ctp.dat"), the change record at the start of its lock file ("temp_ctp.dat.lck") and the
// seal ("temp_jornal_info.dat"). Whatever they hold, opening the journal (which applies or drops
// the change record), walking its log, reading its totals, checking its seal and generating the
// RJ file from it must end with a status, never a crash, a hang or a read outside a buffer.
//
// The first input byte chooses how the files come to be:
//   bit 0 clear: the rest is the three files' bytes, separated by "\n#--\n";
//   bit 0 set:   the journal is written through its own operations (records of the rest: a tag
//                byte and the bytes of its record; until a "\n#--\n"), so that its seal and
//                change record are real; after the separator, pairs of a 24-bit offset and a
//                byte change the file that bits 2..3 choose (0 the journal, 1 the lock file,
//                2 the seal), as a crash or a hand at the disk would;
//   bit 1 set:   the RJ file is generated from the journal afterwards.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "salesjournal/journal_generator.h"
#include "salesjournal/sales_journal.h"
#include "salesjournal/sales_journal_layout.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kSeparator = "\n#--\n";

struct Folders {
    std::string base, printer, work;
};

// A fresh set of folders for each input: nothing of a previous run is found.
Folders FreshFolders() {
    static testsupport::TempDir root("tavro-fuzz-journal-files");
    const std::string run = root.Path() + "/run";
    std::error_code ignored;
    std::filesystem::remove_all(run, ignored);
    Folders f{run + "/", run + "/TV0123456789ABC12345/", run + "/TV0123456789ABC12345/Temp/"};
    std::filesystem::create_directories(f.work, ignored);
    return f;
}

std::vector<std::string_view> Split(std::string_view text, size_t parts) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        const size_t at = text.find(kSeparator);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + kSeparator.size());
    }
    out.push_back(text);
    out.resize(parts);
    return out;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    // An empty piece of the input may have no data pointer at all, which fwrite must not get.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Writes the journal through its operations: owner data, the day's date and each record.
void BuildJournal(const Folders& f, std::string_view records) {
    platform::FakeClock clock;
    jobs::SalesJournal journal(clock);
    if (journal.SetPaths(f.base, f.printer, f.work, "temp_ctp.dat") != jobs::JournalStatus::Ok)
        return;
    jobs::JournalOwnerData owner;
    owner.serial = "TV0123456789ABC12345";
    owner.registrationDate = "20150101";
    journal.SetOwnerData(owner);
    journal.SetDayDate("20150506");
    journal.SetDayOpeningCrz(13);
    // Each record: its tag, then as many bytes as the tag's record holds (zeros past the input).
    while (!records.empty()) {
        const char tag = records[0];
        records.remove_prefix(1);
        const size_t length = jobs::journal::RecordSizeOfTag(tag);
        if (length == 0) continue;
        std::string record(records.substr(0, length));
        record.resize(length, '\0');
        records.remove_prefix(std::min(length, records.size()));
        journal.AppendLogRecord(tag, record);
    }
}

// Changes single bytes of a file in place (never past its end).
void Spoil(const std::string& path, std::string_view pairs) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) return;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    for (size_t i = 0; i + 4 <= pairs.size() && size > 0; i += 4) {
        const long offset =
            (static_cast<uint8_t>(pairs[i]) | static_cast<uint8_t>(pairs[i + 1]) << 8 |
             static_cast<uint8_t>(pairs[i + 2]) << 16) %
            size;
        std::fseek(file, offset, SEEK_SET);
        std::fputc(static_cast<uint8_t>(pairs[i + 3]), file);
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const Folders f = FreshFolders();
    const std::string journalPath = f.work + "temp_ctp.dat";
    const std::string files[] = {journalPath, journalPath + ".lck",
                                 f.work + "temp_jornal_info.dat"};

    if ((mode & 1) == 0) {
        const auto parts = Split(rest, 3);
        for (size_t i = 0; i < 3; ++i)
            if (!parts[i].empty()) WriteBytes(files[i], parts[i]);
    } else {
        const auto parts = Split(rest, 2);
        BuildJournal(f, parts[0]);
        Spoil(files[(mode >> 2) % 3], parts[1]);
    }

    platform::FakeClock clock;
    jobs::SalesJournal journal(clock);
    journal.SetNoZip(true);
    if (journal.SetPaths(f.base, f.printer, f.work, "temp_ctp.dat") != jobs::JournalStatus::Ok)
        return 0;
    size_t visits = 0;
    journal.WalkLog([&](const jobs::JournalLogEntry& entry) {
        // A walk reads forward: never more entries than the file has bytes.
        if (++visits > (1u << 24) || entry.offset > (1u << 30)) std::abort();
        return true;
    });
    std::vector<std::string> totals;
    journal.ReadTotals('E', &totals);
    journal.ReadTotals('U', &totals);
    journal.LoadDayCountersFromHeader();
    journal.VerifySeal();
    if (mode & 2) {
        jobs::JournalFileGenerator generator(journal);
        generator.GenerateFiles("", false, false, false, true, false);
    }
    return 0;
}
