// Saved journal dumps are outside input: any bytes given as a dump must give pages or a clear
// refusal, within a bounded number of pages. The first input byte chooses the generation and
// whether the unit check values are made right first, so that mutations reach the record reader;
// with bit 5 set the bytes are a generation-III (bit 6 clear) or IV journal dump for the document
// dumpers instead (bit 1 then asks the number range for text references; the date range always
// asks, as the downloads do). With bit 7 set a generation-1/2 dump is also read with its documents
// rebuilt ahead on worker threads, which must give the same pages, results and texts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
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

// A generation-III or IV dump through its dumper: number ranges (from the start and from the
// middle, which replays the day before it), the record reader, and a date range to their ends.
template <class Interface, class Dumper, class DateReply>
void DrainGeneration34(uint8_t mode, const std::string& path) {
    auto ej = std::make_unique<Interface>();
    Dumper dumper(*ej);
    ej->AttachDumper(&dumper);
    // Small batches built ahead on two workers: the dumps here hold a few documents.
    if (mode & 128) dumper.SetBuildAhead(2, 2);
    ej->OpenDump(path);
    if (ej->InitEngine() != 0) return;
    const uint8_t journalNumber = dumper.ReadJournalNumber();
    journal::EJRangeRequestIII r;
    r.first = (mode & 4) ? 0 : 1;
    r.last = 0x7FFFFFFF;
    r.journal = journalNumber;
    r.keyKind = journal::kKeyNumbers;
    r.newPage = 1;
    r.fromStart = (mode & 8) ? 1 : 0;
    r.numberCycleMode = (mode & 16) ? 1 : 0;
    r.textReferences = (mode & 2) ? 1 : 0;
    const auto drainRange = [&] {
        Drain([&](bool first) {
            r.firstPage = first;
            journal::EJPageReply reply;
            if (ej->QueryRange(r, reply) != 0) return false;
            if (reply.length > Interface::kPageLimit) std::abort();
            return reply.status != 0;
        });
    };
    drainRange();
    // From the middle of the journal: the first page replays the day before it.
    uint32_t f = 0;
    uint32_t l = 0;
    dumper.GetDocumentNumberRange(f, l);
    r.first = f + (l - f) / 2;
    r.last = l;
    r.fromStart = 0;
    drainRange();
    // The record reader over the first documents.
    for (uint32_t position = 0; position < 8; ++position) {
        uint16_t type = 0;
        uint8_t attribute = 0;
        bool end = false;
        if (!dumper.LocateDocument(journalNumber, position, type, attribute, end)) break;
        journal::EJDayNumber day = 0;
        uint32_t link = 0;
        dumper.PositionDocument(type, day, link, journalNumber);
        uint8_t body[256];
        uint16_t code = 0;
        uint16_t length = 0;
        for (int i = 0; i < 4096 && dumper.ReadRecordHeader(code, length, end) == 0; ++i) {
            if (length <= sizeof body ? dumper.ReadRecordBody(body, length) != 0
                                      : dumper.SkipRecordBody() != 0)
                break;
        }
    }
    journal::EJDateRangeRequestIII d;
    d.firstDay = 0;
    d.lastDay = journal::kLastDay;
    d.journal = journalNumber;
    d.producePage = 1;
    d.reportRange = (mode & 16) ? 1 : 0;
    d.textReferences = 1;
    Drain([&](bool first) {
        d.firstPage = first;
        DateReply reply;
        if (ej->QueryDateRange(d, reply) != 0) return false;
        if (reply.length > Interface::kPageLimit) std::abort();
        return reply.status != 0;
    });
    ej->Close();
}

// Every page of a number range and a date range; answers what a caller sees (results, pages,
// texts) as one string.
std::string DrainGeneration12(uint8_t mode, const std::string& path, uint32_t generation,
                              const journal::EJInterface_12::RebuildAhead& ahead) {
    std::string seen;
    journal::EJInterface_12 ej;
    ej.SetRebuildAhead(ahead);
    if (generation == 1)
        ej.OpenGen1Dump(path);
    else
        ej.OpenGen2Dump(path);
    ej.SelectGeneration(generation);
    const uint8_t journalNumber = ej.ReadJournalNumber();
    const auto note = [&](int result, uint8_t status, const uint8_t* page, uint32_t length) {
        seen += std::to_string(result) + "/" + std::to_string(status) + "/" + ej.LastError() + ":";
        if (page != nullptr) seen.append(reinterpret_cast<const char*>(page), length);
    };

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
        const int result = ej.QueryRange(r, reply);
        note(result, reply.status, result == 0 ? reply.page : nullptr, reply.length);
        if (result != 0) return false;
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
        const int result = ej.QueryDateRange(d, reply);
        note(result, reply.status, result == 0 ? reply.page : nullptr, reply.length);
        if (result != 0) return false;
        if (reply.length > journal::EJInterface_12::kPageLimit) std::abort();
        return reply.status != 0;
    });
    ej.Close();
    seen += std::to_string(ej.Counters().Get(journal::EJCounters::kReduction)) + "/" +
            std::to_string(ej.Counters().Get(journal::EJCounters::kRetries));
    return seen;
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
    // A dump of nothing has no data pointer at all, which fwrite must not get.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    if (mode & 32) {
        if (mode & 64) {
            DrainGeneration34<journal::EJInterface_IV, journal::EJDocumentDumper_IV,
                              journal::EJPageReply>(mode, path);
        } else {
            DrainGeneration34<journal::EJInterface_III, journal::EJDocumentDumper_III,
                              journal::EJRangeReply>(mode, path);
        }
        return 0;
    }

    const uint32_t generation = (mode & 2) ? 1 : 2;
    const std::string inTurn = DrainGeneration12(mode, path, generation, {});
    // With bit 7 set the documents are rebuilt ahead too, on small batches from the first
    // document on: every page, result and text must be those of the walk in turn.
    if (mode & 128) {
        const journal::EJInterface_12::RebuildAhead ahead{2, 1, 3, 0};
        if (DrainGeneration12(mode, path, generation, ahead) != inTurn) std::abort();
    }
    return 0;
}
