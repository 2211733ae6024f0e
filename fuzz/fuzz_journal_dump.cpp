// Saved journal dumps are outside input: any bytes given as a dump must give pages or a clear
// refusal, within a bounded number of pages. The first input byte chooses the generation and
// whether the unit check values are made right first, so that mutations reach the record reader.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "journal/ej_interface_12.h"
#include "support/temp_dir.h"

namespace {

// The dump file lives in a folder of the run's own, which goes when the run ends.
const std::string& TempPath() {
    static testsupport::TempDir folder("tavro-fuzz-journal");
    static const std::string path = folder.File("dump.bin");
    return path;
}

void FixChecks(std::vector<uint8_t>& bytes) {
    for (size_t base = 0; base + 528 <= bytes.size(); base += 528) {
        const uint16_t check = journal::EJCheckValue(bytes.data() + base, 512);
        bytes[base + 525] = static_cast<uint8_t>(check);
        bytes[base + 526] = static_cast<uint8_t>(check >> 8);
    }
}

// Runs a request to its last page; a run that does not end is a fault.
template <class Ask>
void Drain(Ask ask) {
    for (int page = 0; page < 20000; ++page)
        if (!ask(page == 0)) return;
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (mode & 1) FixChecks(bytes);
    const std::string path = TempPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    const uint32_t generation = (mode & 2) ? 1 : 2;
    journal::EJInterface_12 ej;
    if (generation == 1)
        ej.OpenGen1Dump(path);
    else
        ej.OpenGen2Dump(path);
    ej.SelectGeneration(generation);
    const uint8_t journalNumber = ej.ReadJournalNumber();

    journal::EJRangeRequest r;
    r.first = (mode & 4) ? 0 : 1;
    r.last = 0x7FFFFF;
    r.journal = journalNumber;
    r.keyKind = journal::kKeyNumbers;
    r.newPage = 1;
    r.fromStart = (mode & 8) ? 1 : 0;
    Drain([&](bool first) {
        r.firstPage = first;
        journal::EJPageReply reply;
        if (ej.QueryRange(r, reply) != 0) return false;
        if (reply.length > journal::EJInterface_12::kPageLimit) std::abort();
        return reply.status != 0;
    });

    journal::EJDateRangeRequest d;
    d.firstDay = 0;
    d.lastDay = journal::kLastDay;
    d.journal = journalNumber;
    d.producePage = 1;
    d.reportRange = (mode & 16) ? 1 : 0;
    Drain([&](bool first) {
        d.firstPage = first;
        journal::EJRangeReply reply;
        if (ej.QueryDateRange(d, reply) != 0) return false;
        if (reply.length > journal::EJInterface_12::kPageLimit) std::abort();
        return reply.status != 0;
    });
    ej.Close();
    return 0;
}
