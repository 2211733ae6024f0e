#pragma once
// The document dumper of generations III and IV, written once over a trait set per generation
// (DUMP_III/source, DUMP_IV/source): it reads the journal storage of the dump open in its
// interface and writes the documents of a range as the generation's detail-tape document stream,
// page by page through the interface's field writer.
//
// A traits type gives: Interface (the generation's interface class), Generation (the traits type
// of the generation itself, which the dumper's body is written over), kGeneration, kBoardTag,
// kRevision, kCodeShift and kEndCode (the stream's template codes), kNumberCycle (generation III:
// the stream's COO is the journal's number modulo it; 0 none), kAreas (generation IV: the
// journal in two areas) and kReferenceCapacity (the text-reference table's entries).
//
// While it walks the journal the dumper replays the printer's state into the working state
// (EJWorkingState): a range's first page first replays, without output, the documents from the
// start of the fiscal day that holds its first number, and every document written is applied once,
// when it is started (a document cut by a full page and produced again is not applied again).
// What a document applies: counter 25 its number, counter 1 its CRZ, its document counter into
// 18 (coupon), 19 (non-fiscal voucher), 20 (management report) or 21 (card voucher); a day start
// clears totals 1..20 and 28..50 and its figures (0x0180) set total 55, the grand total; an item
// (0x0101) adds its total to its tax code's entry of the tax table (EJWorkingState::AddToTaxTotal,
// total n for entry n); a coupon's total
// (0x0130) adds its gross to 28, its total to 29 and 55; a cancellation (0x0140) adds to 30, a
// non-fiscal item (0x0150) to 31. Every read of the journal is tried up to 9 times, each try from
// the second raising the reader's retry statistic (counter 0x33).
//
// A long range's documents are built ahead in batches on a few worker threads, each reading the
// dump through a storage of its own; the page's thread writes their fields in order and applies
// each batch's documents to the state, in their order, as it is done with it (a worker has summed
// their additions: a thread of its own for the state cost more in waking it than it saved). A
// document a worker cannot build whole is built again on the page's thread, the sequential way,
// so failures, retries and texts are those of the sequential build.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "journal/ej_configuration_section.h"
#include "journal/ej_document_dumper.h"
#include "journal/ej_engine.h"
#include "journal/ej_field_lengths.h"
#include "journal/ej_journal_storage.h"
#include "journal/ej_ordered_pipeline.h"
#include "journal/ej_records.h"
#include "journal/ej_working_state.h"

namespace journal {

// DDMMYYYY of a journal day ("00000000" for none).
std::string EJStreamDateText(EJDayNumber day);
// A number as the zero-padded decimal field of a stream header.
std::string EJStreamNumberText(uint64_t value, size_t width);

// What the dumper uses of the interface it writes through. The dumper's body reaches its
// interface through this view, so that it is compiled once per generation
// (EJDocumentDumperGen34Body, instantiated in the library) and not again for every interface
// class: the tests attach it to interfaces of many page sizes.
class EJDumperHost {
public:
    // An end-table entry's text, valid until the next call.
    using TextOf = std::function<std::string_view(uint16_t)>;

    virtual EJPageCursor& Cursor() = 0;
    // The bytes a page may hold.
    virtual uint32_t PageLimit() const = 0;
    virtual EJDumpFile& File() = 0;
    virtual uint32_t OpenCount() const = 0;
    virtual const std::string& OpenedPath() const = 0;
    virtual bool WriteField(const void* head, uint16_t headLength, const void* tail,
                            size_t tailLength, uint8_t flags) = 0;
    virtual bool WriteFields(const uint8_t* bytes, const uint16_t* lengths, size_t count,
                             uint8_t flags) = 0;
    virtual int LookUpTextReference(uint16_t number, uint16_t& code) = 0;
    virtual bool TextReferencesFromEmpty() const = 0;
    // The page's bytes, up to the cursor's length.
    virtual uint8_t* PageBytes() = 0;
    virtual bool TextReferences() const = 0;
    virtual bool TextReferencesWanted() const = 0;
    virtual void ResetTextReferences() = 0;
    virtual void SetTextReferencesWanted(bool on) = 0;
    virtual void SetTextReferencesActive(bool on) = 0;
    virtual EJConfigurationState& ConfigurationState() = 0;
    virtual int EmitConfigurationSection(uint8_t writeNothing) = 0;
    virtual bool EmitStoredTextTable(const TextOf& text) = 0;
    virtual bool EmitTextReferenceTable(const TextOf& text) = 0;
    virtual int QueryRange(EJRangeRequestIII& request, EJPageReply& reply) = 0;

protected:
    ~EJDumperHost() = default;
};

// The view of one interface class.
template <class Interface>
class EJDumperHostOf : public EJDumperHost {
public:
    explicit EJDumperHostOf(Interface& ej) : ej_(ej) {}

    EJPageCursor& Cursor() override { return ej_.Page(); }
    uint32_t PageLimit() const override { return Interface::kPageLimit; }
    EJDumpFile& File() override { return ej_.File(); }
    uint32_t OpenCount() const override { return ej_.OpenCount(); }
    const std::string& OpenedPath() const override { return ej_.OpenedPath(); }
    bool WriteField(const void* head, uint16_t headLength, const void* tail, size_t tailLength,
                    uint8_t flags) override {
        return ej_.WriteField(head, headLength, tail, tailLength, flags);
    }
    bool WriteFields(const uint8_t* bytes, const uint16_t* lengths, size_t count,
                     uint8_t flags) override {
        return ej_.WriteFields(bytes, lengths, count, flags);
    }
    int LookUpTextReference(uint16_t number, uint16_t& code) override {
        return ej_.LookUpTextReference(number, code);
    }
    bool TextReferencesFromEmpty() const override { return ej_.TextReferencesFromEmpty(); }
    uint8_t* PageBytes() override { return ej_.Page().buffer.data(); }
    bool TextReferences() const override { return ej_.TextReferences(); }
    bool TextReferencesWanted() const override { return ej_.TextReferencesWanted(); }
    void ResetTextReferences() override { ej_.ResetTextReferences(); }
    void SetTextReferencesWanted(bool on) override { ej_.SetTextReferencesWanted(on); }
    void SetTextReferencesActive(bool on) override { ej_.SetTextReferencesActive(on); }
    EJConfigurationState& ConfigurationState() override { return ej_.ConfigurationState(); }
    int EmitConfigurationSection(uint8_t writeNothing) override {
        return ej_.EmitConfigurationSection(writeNothing);
    }
    bool EmitStoredTextTable(const TextOf& text) override { return ej_.EmitStoredTextTable(text); }
    bool EmitTextReferenceTable(const TextOf& text) override {
        return ej_.EmitTextReferenceTable(text);
    }
    int QueryRange(EJRangeRequestIII& request, EJPageReply& reply) override {
        return ej_.QueryRange(request, reply);
    }

private:
    Interface& ej_;
};

// The dumper's body over a generation's traits (Interface aside).
template <class Traits>
class EJDocumentDumperGen34Body : public EJDocumentDumper {
public:
    explicit EJDocumentDumperGen34Body(EJDumperHost& ej) : ej_(ej) {}

    const std::string& Failure() const override { return failure_; }
    // A range left before its last page stops its workers when the dump is closed (not only at
    // the next range or with the dumper, which may live as long as the process).
    void Closing() override { EndPipeline(); }

    // The working state the replay keeps (the shadow copy is the working one during a range).
    // In the middle of a range built ahead, the documents started so far are applied first.
    EJWorkingState& State() {
        if (pipeline_) ApplyHeldDocuments(pipeline_->started);
        return state_;
    }
    // (Without applying the documents started in the batch the page holds.)
    const EJWorkingState& State() const { return state_; }
    // false once a replay walk has met the journal's start (its opening documents lie behind).
    bool JournalOpen() const { return journalOpen_; }
    // Additions to a total that it could not hold (each answered 0x901; the total kept).
    uint32_t TotalOverflows() const { return overflows_; }
    // Makes reads of the journal fail while `fault` answers true (tests of the retries).
    // How documents are built ahead of the page: `documents` to a batch, on up to `workers`
    // threads (0: each built when the page needs it). Ranges of two batches and more are built
    // ahead. Tests set small batches to cross many batches.
    void SetBuildAhead(uint32_t documents, size_t workers) {
        EndPipeline();
        buildDocuments_ = documents < 1 ? 1 : documents;
        buildWorkers_ = workers;
    }
    // true while the range under way is built ahead.
    bool BuildingAhead() const { return pipeline_ != nullptr; }
    // Documents of the last range built ahead that a worker built whole (the others were built
    // on the page's thread).
    uint64_t BuiltWholeAhead() const { return builtWholeAhead_; }
    // Batches made by the ranges ended so far (1 MiB each): kept from range to range, so that a
    // later range makes none unless it has more at once.
    uint64_t BatchesMade() const { return batchesMade_; }
    void SetReadFault(std::function<bool()> fault) {
        EndPipeline();
        readFault_ = static_cast<bool>(fault);
        storage_.SetReadFault(std::move(fault));
    }

    uint8_t ReadJournalNumber() override {
        if (!Ready()) return 0;
        // The dump does not change while it is open: its journal number is read once.
        if (journalNumber_ >= 0) return static_cast<uint8_t>(journalNumber_);
        journalNumber_ = 0;
        EJStoredDocument d;
        if (!ReadDocument(kEJIdentificationPosition, d)) {
            // Generation IV takes the first journal when the identification is there but its
            // number record cannot be read.
            uint16_t type = 0;
            if (Traits::kGeneration == 4 &&
                Retry([&] { return storage_.ReadDocumentType(kEJIdentificationPosition, type); }) &&
                type == kIdentificationType) {
                journalNumber_ = 1;
                return 1;
            }
            return Broken();
        }
        if (d.type != kIdentificationType) return 0;
        // The identification's head record holds the journal number at byte 18.
        uint8_t body[kIdentificationBody];
        if (!ReadIdentificationBody(d, body)) return Broken();
        journalNumber_ = body[18];
        return body[18];
    }

    // The first number and the last one on the journal's line of numbers (0 and 0 when none).
    void GetDocumentNumberRange(uint32_t& first, uint32_t& last) override {
        first = last = 0;
        if (!ReadNumbers()) return;
        first = firstNumber_;
        last = lastNumber_;
    }

    // Generation IV keeps each number as the printer printed it, and its COO began again at 1
    // after 999,999: in a journal that passed it, a number up to the last one printed after the
    // new start stands one cycle on. One between that and the journal's first number is none of
    // its documents: it stays, before the journal. Generation III numbers run on by themselves.
    void PlaceOnNumberLine(uint32_t& first, uint32_t& last) override {
        if (Traits::kNumberCycle != 0 || !ReadNumbers() || cycleOn_ >= storage_.Documents()) return;
        const uint32_t lastPrinted = lastNumber_ - kEJCooCycle;
        for (uint32_t* n : {&first, &last})
            if (*n != 0 && *n <= lastPrinted) *n = EJNumberLine(*n, true);
    }

    // Generation IV: the first numbers of the two areas, and the first and last numbers over both
    // (0 when an area holds no document).
    void FindFirstDocumentNumber(uint32_t& area1, uint32_t& area2) {
        area1 = area2 = 0;
        if (!Ready()) return;
        const uint32_t split = storage_.FirstAreaDocuments();
        EJStoredDocument d;
        if (split > kEJFirstDocumentPosition && ReadDocument(kEJFirstDocumentPosition, d))
            area1 = d.number;
        const uint32_t second = split < kEJFirstDocumentPosition ? kEJFirstDocumentPosition : split;
        if (second < storage_.Documents() && ReadDocument(second, d)) area2 = d.number;
    }
    void FindDocumentNumberRange(uint32_t& first, uint32_t& last) {
        GetDocumentNumberRange(first, last);
    }
    // Generation IV: the free share of the journal memory, in hundredths of a percent.
    uint32_t GetFreeSpace() {
        uint32_t capacity = 0;
        uint32_t used = 0;
        GetReaderPositions(capacity, used);
        return EJFreeSpaceHundredths(used, capacity);
    }
    // Generation IV: the journal memory's capacity and used bytes as the reader sees them, each
    // lowered by the reserved head of the memory when above it.
    void GetReaderPositions(uint32_t& capacity, uint32_t& used) {
        capacity = used = 0;
        if (!Ready()) return;
        capacity = storage_.Capacity();
        used = storage_.Used();
        if (capacity > kReservedHead) capacity -= kReservedHead;
        if (used > kReservedHead) used -= kReservedHead;
    }

    bool ResolveCooCycle(uint8_t journal, uint32_t& first, uint32_t& last, EJDayNumber referenceDay,
                         uint8_t keyKind) override {
        (void)journal;
        (void)keyKind;
        if (Traits::kNumberCycle == 0 || !Ready()) return false;
        for (uint32_t offset = 0; first + offset < kCycleLimit; offset += Traits::kNumberCycle) {
            uint32_t at = 0;
            if (!LowerBound([&] { return storage_.LowerBoundNumber(first + offset); }, at)) break;
            EJStoredDocument d;
            if (at >= storage_.Documents() || !ReadDocument(at, d)) break;
            if (d.number != first + offset || d.day < referenceDay) continue;
            first += offset;
            last += offset;
            return true;
        }
        return false;
    }

    void BuildStreamHeader(uint32_t first, uint32_t last, uint16_t firstReduction,
                           uint16_t lastReduction, const EJDayNumber* firstDay,
                           const EJDayNumber* lastDay, uint8_t headerKind, uint8_t* page,
                           uint32_t& length) override {
        (void)firstReduction;
        (void)lastReduction;
        (void)firstDay;
        (void)lastDay;
        EJStreamHeaderFields f;
        if (Ready() && storage_.HasStreamHeader()) f = ParseEJStreamHeader(storage_.StreamHeader());
        f.boardTag = Traits::kBoardTag;
        f.revision = EJStreamNumberText(Traits::kRevision, 3);
        // The range the pages hold: the documents found for the numbers.
        EJStoredDocument a;
        EJStoredDocument b;
        const bool found = Ready() && RangePositions(first, last, from_, to_) &&
                           ReadDocument(from_, a) && ReadDocument(to_, b);
        if (!storage_.HasStreamHeader()) {
            f.serial = IdentityText(kEJSerialRecord);
            f.secondIdentity = IdentityText(kEJDeviceSerialRecord);
            f.firmware = IdentityFirmware();
            if (found) {
                f.date = EJStreamDateText(b.day);
                f.time = "235959";
            }
        }
        f.firstNumber = EJStreamNumberText(found ? StreamNumber(a.number) : 0, 7);
        f.lastNumber = EJStreamNumberText(found ? StreamNumber(b.number) : 0, 7);
        f.firstReduction = EJStreamNumberText(found ? a.crz : 0, 4);
        f.lastReduction = EJStreamNumberText(found ? b.crz : 0, 4);
        f.firstDate = found ? EJStreamDateText(a.day) : "00000000";
        f.lastDate = found ? EJStreamDateText(b.day) : "00000000";
        f.headerKind = std::string(1, static_cast<char>('0' + headerKind));
        const EJStreamHeader header = BuildEJStreamHeader(f);
        std::memcpy(page, header.data(), header.size());
        length = static_cast<uint32_t>(header.size());
        rangeSet_ = found;
    }

    uint8_t ProducePage(uint32_t first, uint32_t last, uint8_t journal, uint8_t firstPage,
                        uint8_t fromStart) override {
        (void)journal;
        EJPageCursor& page = ej_.Cursor();
        if (!Ready()) return 0;
        if (firstPage) {
            if (!rangeSet_) {
                if (first == 0 && fromStart) first = 1;
                if (!RangePositions(first, last, from_, to_)) return 0;
            }
            rangeSet_ = false;
            page.currentDocument = from_;
            page.fieldsDelivered = 0;
            // The range is served on the shadow copy, its counters and totals rebuilt from the
            // start of the fiscal day that holds its first document.
            state_.SetShadow(true);
            state_.ResetWorkingState(false);
            applied_ = kNoPosition;
            if (!fromStart && !Replay(journal, from_)) return Finish(0);
            // Texts of the range may be written as references when the request wants them.
            ej_.ResetTextReferences();
            ej_.SetTextReferencesWanted(ej_.TextReferences());
            ej_.SetTextReferencesActive(true);
            tailLoaded_ = false;
            for (std::string& text : tableTexts_) text.clear();
            StartPipeline();
        }
        // The documents one after the other; a full page ends the pass inside one, which the
        // next page produces again from its start, skipping what was delivered.
        while (page.currentDocument <= to_) {
            const int r = pipeline_ ? WriteBuiltDocument(page.currentDocument)
                                    : WriteDocument(page.currentDocument);
            if (r == kPageFull) return 1;
            if (r == kBrokenDocument) return Finish(0);
            ++page.currentDocument;
            page.fieldsDelivered = 0;
            page.fieldsCounted = 0;
        }
        // After the documents: the configuration section as the replay left the state, the
        // stored-text table (long texts are written whole as their lines: always empty) and the
        // text-reference table. A page that
        // starts with them marks itself as going on, so that the mark the join drops is not
        // theirs.
        if (page.length == 0 && page.fieldsDelivered == 0) page.resumed = true;
        if (pipeline_) ApplyHeldDocuments(pipeline_->batch.documents.size());
        const auto noText = [](uint16_t) { return std::string_view(); };
        const auto lineText = [this](uint16_t number) { return TableText(number); };
        // The state is final once the documents are done: a tail that goes on over pages shows it
        // as its first page took it.
        if (!tailLoaded_) {
            LoadConfigurationState(ej_.ConfigurationState());
            tailLoaded_ = true;
        }
        if (ej_.EmitConfigurationSection(0) == 1 || ej_.EmitStoredTextTable(noText) ||
            ej_.EmitTextReferenceTable(lineText))
            return 1;
        return Finish(0);
    }

    // A text of the text-reference table with its terminator. A table that goes on over pages
    // names each of its texts again on every page: each is read once a range.
    std::string_view TableText(uint16_t number) {
        if (number >= tableTexts_.size()) tableTexts_.resize(size_t{number} + 1);
        std::string& kept = tableTexts_[number];
        if (!kept.empty()) return kept;
        char text[kEJStoredTextMax];
        size_t n = 0;
        // Read once already for its line: failing now, the dump cannot be read (0x8A).
        if (!storage_.ReadStoredText(number, text, sizeof text, n)) {
            Broken();
            return std::string_view("", 1);
        }
        return kept.assign(text, n).append(1, '\0');
    }

    // What the configuration section shows of the working state: its totals, counters, the day
    // pair, the tax table the items filled and the identification.
    void LoadConfigurationState(EJConfigurationState& out) const {
        const EJWorkingCopy& w = state_.Working();
        out.totals = w.totals;
        out.besideTotal55 = w.besideTotal55;
        out.counters = w.counters.counters;
        out.day = w.day79D;
        out.seconds = w.seconds79D;
        out.taxes.clear();
        w.totaliserCodes.ForEach([&](size_t n, const uint8_t* entry) {
            if (entry[0] == 0) return 0;
            EJTaxTableEntry tax;
            tax.kindText.assign(reinterpret_cast<const char*>(entry),
                                strnlen(reinterpret_cast<const char*>(entry), 4));
            tax.rate = static_cast<uint32_t>(entry[4] | entry[5] << 8);
            EJDecimal amount;
            if (w.totals.GetTotal(static_cast<int>(n), amount)) tax.amount = amount.Value();
            out.taxes.push_back(std::move(tax));
            return 0;
        });
        out.taxFirstCount = out.taxes.size();
        out.taxSecondCount = 0;
        out.identificationText = w.identification.identity[0];
        out.identityFlag = w.identification.identityRead;
        out.identity = w.identification.identity[0];
        out.configurationField = w.configuration.field5;
        out.lines = w.configuration.lines;
        out.storedCode.assign(w.configuration.storedCode.data(),
                              strnlen(w.configuration.storedCode.data(), 10));
        out.options = w.configuration.options;
        if constexpr (Traits::kGeneration == 4) {
            out.identificationLine1 = w.identification.identity[1];
            out.identificationLine2 = w.identification.identity[2];
            for (size_t i = 0; i < out.extraFlags.size(); ++i) {
                out.extraFlags[i][0] = w.identification.extraFlags[i][0] != 0;
                out.extraFlags[i][1] = w.identification.extraFlags[i][1] != 0;
            }
        }
    }

    // ---- The record reader: every access tried up to 9 times. ----

    // Seeks the reader to the document at a position (generation IV: of area 1 or 2) and reads
    // its start record: its type; the storage keeps no attribute byte (0). false when there is no
    // such document (`end` when the position lies beyond the journal) or it cannot be read.
    bool LocateDocument(uint8_t journal, uint32_t position, uint16_t& type, uint8_t& attribute,
                        bool& end) {
        attribute = 0;
        end = false;
        reader_ = {};
        if (!Ready()) return false;
        if (position >= storage_.Documents()) {
            end = true;
            return false;
        }
        if (Traits::kAreas && (journal == 1 || journal == 2) &&
            (position < storage_.FirstAreaDocuments()) != (journal == 1))
            return false;
        uint16_t t = 0;
        if (!Retry([&] { return storage_.ReadDocumentType(position, t); })) return false;
        type = t;
        reader_.position = position;
        reader_.located = true;
        return true;
    }

    // The located document's day and its link to the previous dated document; answers its
    // number (0 when it cannot be read, the outs then unchanged).
    uint32_t PositionDocument(uint16_t type, EJDayNumber& day, uint32_t& link, uint8_t journal) {
        (void)type;
        (void)journal;
        EJStoredDocument d;
        if (!reader_.located || !ReadDocument(reader_.position, d)) return 0;
        day = d.day;
        link = d.link;
        reader_.at = d.records;
        reader_.end = d.end;
        reader_.record = {};
        return d.number;
    }

    // The reader after the journal's last record, or at its first.
    void SeekJournalEnd() {
        reader_ = {};
        if (!Ready() || storage_.Documents() == 0) return;
        EJStoredDocument d;
        if (!ReadDocument(storage_.Documents() - 1, d)) return;
        reader_ = {d.position, d.end, d.end, {}, true};
    }
    void SeekJournalStart() {
        reader_ = {};
        EJStoredDocument d;
        if (!Ready() || storage_.Documents() == 0 || !ReadDocument(kEJIdentificationPosition, d))
            return;
        // The first record: the identification's head.
        reader_ = {d.position, d.records - 4 - kIdentificationBody, d.end, {}, true};
    }

    // The current record's code and length: 0 read; kReaderEnd (the end flag set) past the
    // document's last record; 1 when it cannot be read (code and length unchanged).
    int ReadRecordHeader(uint16_t& code, uint16_t& length, bool& end) {
        if (!reader_.located || reader_.end == 0) return 1;
        if (reader_.at >= reader_.end) {
            end = true;
            return kReaderEnd;
        }
        EJStorageRecord r;
        uint64_t at = reader_.at;
        if (!Retry([&] {
                at = reader_.at;
                return storage_.ReadRecord(at, reader_.end, r);
            }))
            return 1;
        reader_.record = r;
        reader_.at = r.body;  // the body is read or skipped next
        code = r.code;
        length = r.length;
        return 0;
    }
    // n bytes of the current record's body (n at most its length), the reader then after it.
    int ReadRecordBody(void* buffer, size_t n) {
        if (reader_.at != reader_.record.body || reader_.record.body == 0) return 1;
        if (!Retry([&] { return storage_.ReadBody(reader_.record, buffer, n); })) return 1;
        reader_.at = reader_.record.body + reader_.record.length;
        return 0;
    }
    int SkipRecordBody() {
        if (reader_.at != reader_.record.body || reader_.record.body == 0) return 1;
        reader_.at = reader_.record.body + reader_.record.length;
        return 0;
    }

    // A stored line text (at most 61 bytes) by its number; `end` when the journal holds fewer
    // texts. A number at or beyond the family's table of stored texts is refused, as one the
    // journal does not hold.
    bool ReadStoredTextByNumber(uint16_t number, char* buffer, size_t capacity, size_t& length,
                                bool& end) {
        length = 0;
        return Ready() && StoredText(number, buffer, capacity, length, end);
    }

    // A stored long text (at most 512 bytes) by its three-byte key (low byte first); answers 1
    // when read, 0 otherwise.
    int ReadStoredTextByKey(const uint8_t* key, char (&buffer)[kEJLongTextMax], size_t& length) {
        length = 0;
        if (!Ready()) return 0;
        const uint32_t k = uint32_t{key[0]} | uint32_t{key[1]} << 8 | uint32_t{key[2]} << 16;
        return Retry([&] { return storage_.ReadLongText(k, buffer, sizeof buffer, length); }) ? 1
                                                                                              : 0;
    }

    // ---- Where the replay starts. ----

    // Walks back from `from` to `lower` for the document the state replay starts at: the
    // reduction that closed the day before (its day start's day pair stored as record 0x79D), a
    // detail-tape reading within the limit, or the journal start (1). Limit 0: none. false when
    // no start is found (the walk ran below `lower`, or a reduction has no day start).
    bool FindReplayStart(uint8_t journal, uint32_t& start, uint32_t limit, uint32_t lower,
                         uint32_t from) {
        bool readingTaken = false;
        uint32_t pos = from;
        // Each step lowers the position, so the walk ends.
        while (true) {
            if (pos < lower || pos >= storage_.Documents()) return readingTaken;
            uint16_t type = 0;
            uint8_t attribute = 0;
            bool end = false;
            if (!LocateDocument(AreaOf(journal, pos), pos, type, attribute, end))
                return readingTaken;
            EJDayNumber day = 0;
            uint32_t link = 0;
            const bool within = limit == 0 || pos <= limit;
            switch (type) {
                case kReductionType: {
                    if (PositionDocument(type, day, link, journal) == 0) return readingTaken;
                    if (!within) {
                        if (link == 0 || link >= pos) return readingTaken;
                        pos = link;
                        continue;
                    }
                    state_.SetCounter(31, pos);
                    state_.SetCounter(30, pos);
                    EJStoredDocument dayStart;
                    if (!DayStartOf(journal, pos, link, dayStart)) return readingTaken;
                    if (Traits::kAreas) {
                        EmitDayNumberRecord(dayStart.day, dayStart.seconds);
                    } else {
                        state_.SetRecord79D(dayStart.day, dayStart.seconds);
                    }
                    if (!readingTaken) start = pos;
                    return true;
                }
                case kDayStartType:
                case 5:
                case 10:
                    if (PositionDocument(type, day, link, journal) == 0) return readingTaken;
                    if (!StepBack(pos, link)) return readingTaken;
                    continue;
                case kReadingType:
                    if (PositionDocument(type, day, link, journal) == 0) return readingTaken;
                    if (within && !readingTaken) {
                        readingTaken = true;
                        start = pos;
                        state_.SetCounter(32, pos);
                    }
                    if (!StepBack(pos, link)) return readingTaken;
                    continue;
                case kJournalStartType:
                    journalOpen_ = false;
                    start = kEJJournalStartPosition;
                    return true;
                default:
                    if (pos == 0) return readingTaken;
                    --pos;
            }
        }
    }

    // Generation IV: when the document at pos is a management report or a voucher cancellation
    // (types 6 and 9), the nearest document of type 1, 2 or 8 before it; otherwise pos.
    bool FindDocumentStart(uint8_t journal, uint32_t pos, uint32_t& start) {
        uint16_t type = 0;
        uint8_t attribute = 0;
        bool end = false;
        if (!LocateDocument(AreaOf(journal, pos), pos, type, attribute, end)) return false;
        start = pos;
        if (type != 6 && type != 9) return true;
        for (uint32_t p = pos; p > kEJFirstDocumentPosition;) {
            --p;
            if (!LocateDocument(AreaOf(journal, p), p, type, attribute, end)) return false;
            if (type == 1 || type == 2 || type == kDayStartType) {
                start = p;
                return true;
            }
        }
        return true;
    }

    // Generation IV: the day of the day start met by the replay walk, as the state's day record.
    void EmitDayNumberRecord(EJDayNumber day, uint32_t seconds) {
        state_.SetRecord79D(day, seconds);
    }

    // The identity texts of the identification: the printer's serial number (20 characters) and
    // its detail-tape device's (19).
    void ReadIdentityTexts(std::string& out20, std::string& out19) {
        out20 = IdentityText(kEJSerialRecord).substr(0, 20);
        out19 = IdentityText(kEJDeviceSerialRecord).substr(0, 19);
    }

    int RunDateRange(const EJDateRangeRequestIII& request, bool report, uint32_t& first,
                     uint32_t& last) override {
        const int refused = report ? kEJReportFailure : 0;
        const EJDayNumber d1 = request.firstDay;
        const EJDayNumber d2 = request.lastDay;
        if (d2 < d1) return report ? kEJReportFailure : kEJDaysReversed;
        const bool cached = cache_.valid && cache_.firstDay == d1 && cache_.lastDay == d2 &&
                            cache_.produce == request.producePage && request.firstPage != 1;
        if (!cached) {
            cache_ = {};
            if (!Ready()) return kEJJournalUnreadable;
            const uint32_t documents = storage_.Documents();
            if (documents <= kEJFirstDocumentPosition) return refused ? refused : kEJEmptyJournal;
            EJStoredDocument f;
            EJStoredDocument l;
            if (!ReadDocument(kEJFirstDocumentPosition, f) || !ReadDocument(documents - 1, l)) {
                Broken();
                return kEJJournalUnreadable;
            }
            // The last document's day stands for today: a dump is read long after it was made.
            if (d2 < f.day || d1 > l.day) return refused ? refused : kEJRangeNotServable;
            uint32_t from = 0;
            uint32_t after = documents;
            if (!LowerBound([&] { return storage_.LowerBoundDay(d1); }, from) ||
                (d2 < kLastDay &&
                 !LowerBound([&] { return storage_.LowerBoundDay(d2 + 1); }, after)) ||
                !failure_.empty()) {
                Broken();
                return kEJJournalUnreadable;
            }
            EJStoredDocument a;
            EJStoredDocument b;
            if (from >= after || !ReadDocument(from, a) || !ReadDocument(after - 1, b))
                return refused ? refused : kEJRangeNotServable;
            if (!ReadNumbers()) return kEJJournalUnreadable;
            cache_ = {true, d1, d2, request.producePage, LineNumber(a), LineNumber(b)};
        }
        if (report) {
            first = cache_.first;
            last = cache_.last;
        }
        if (!report && request.producePage == 0) return kEJOk;
        EJRangeRequestIII r;
        r.first = cache_.first;
        r.last = cache_.last;
        r.firstDay = d1;
        r.lastDay = d2;
        r.journal = request.journal;
        r.keyKind = kKeyDates;
        r.newPage = request.producePage;
        r.firstPage = request.firstPage;
        r.textReferences = request.textReferences;
        EJPageReply page;
        const int result = ej_.QueryRange(r, page);
        if (result != kEJOk) cache_ = {};
        return result;
    }

private:
    static constexpr uint16_t kIdentificationType = 12;
    static constexpr size_t kIdentificationBody = 21;
    static constexpr size_t kDocumentHead = 18;
    static constexpr uint32_t kReservedHead = 0x4B000;
    static constexpr uint32_t kCycleLimit = 8000000;
    // The largest document rebuilt: far above any the printers print, and the most memory the
    // dumper takes for one.
    static constexpr uint64_t kLargestDocument = 1 << 20;
    static constexpr uint16_t kStreamLine = 0x0170;
    // A printed line that names a text-reference entry: 0x1E and the entry's code.
    static constexpr uint8_t kReferenceMark = 0x1E;
    static constexpr uint8_t kReferenceSize = 3;
    // A stored line written as a reference to its entry: the code's place in the field.
    static constexpr size_t kReferenceCodeAt = 5;
    // A line that starts with a control byte is always written whole: the end table could not
    // tell its entry from the table's total.
    static bool Nameable(const char* text, size_t textLength) {
        return textLength > 0 && static_cast<uint8_t>(text[0]) >= 0x20;
    }
    // A field's head of up to 8 bytes, its low byte first, stored at once: the field writers
    // read it back in wider pieces, and a read over several narrower stores waits until they are
    // written through (a stall per field where a head was put together byte by byte).
    static void PutHead(uint8_t* field, uint64_t head) {
        if constexpr (std::endian::native == std::endian::big) head = __builtin_bswap64(head);
        std::memcpy(field, &head, sizeof head);
    }
    // A printed line's head (its text follows).
    static uint64_t LineHead(size_t textLength) {
        return RecordHead(kStreamLine, static_cast<uint8_t>(textLength + 1)) |
               uint64_t{static_cast<uint8_t>(textLength)} << 24;
    }
    // A record's code (shifted as the family's stream has it) and u8 length.
    static uint64_t RecordHead(uint32_t code, uint8_t length) {
        return static_cast<uint16_t>(code + Traits::kCodeShift) | uint64_t{length} << 16;
    }
    // A stored line written as a reference to the entry of that code (8 bytes, 7 of the field).
    static uint64_t ReferenceField(uint16_t code) {
        return RecordHead(kStreamLine, 1 + kReferenceSize) | uint64_t{kReferenceSize} << 24 |
               uint64_t{kReferenceMark} << 32 | uint64_t{code} << 8 * kReferenceCodeAt;
    }
    static constexpr int kDocumentDone = 0;
    static constexpr int kPageFull = 1;
    static constexpr int kBrokenDocument = 2;
    static constexpr int kTries = 9;
    static constexpr int kReaderEnd = 8;
    static constexpr uint32_t kNoPosition = UINT32_MAX;
    static constexpr uint16_t kReductionType = 3;
    static constexpr uint16_t kCouponType = 2;
    static constexpr uint16_t kDayStartType = 8;
    static constexpr uint16_t kReadingType = 11;
    static constexpr uint16_t kJournalStartType = 13;
    static constexpr uint16_t kIdentificationExtraRecord = 0x7AF;
    static constexpr uint16_t kItemRecord = 0x0101;
    static constexpr uint16_t kTotalRecord = 0x0130;
    static constexpr uint16_t kCancellationRecord = 0x0140;
    static constexpr uint16_t kNonFiscalRecord = 0x0150;
    static constexpr uint16_t kFiguresRecord = 0x0180;

    struct ReaderPlace {
        uint32_t position = 0;
        uint64_t at = 0;
        uint64_t end = 0;
        EJStorageRecord record;
        bool located = false;
    };

    struct DateCache {
        bool valid = false;
        EJDayNumber firstDay = 0;
        EJDayNumber lastDay = 0;
        uint8_t produce = 0;
        uint32_t first = 0;
        uint32_t last = 0;
    };

    // The storage of the dump the interface has open, read again after every new opening.
    bool Ready() {
        if (!ej_.File().IsOpen()) {
            EndPipeline();
            return false;
        }
        if (openedAt_ != ej_.OpenCount() || !storage_.IsOpen()) {
            EndPipeline();
            openedAt_ = ej_.OpenCount();
            failure_.clear();
            cache_ = {};
            rangeSet_ = false;
            // The last opening's range ends here: a follow-up now walks no documents of it.
            from_ = to_ = 0;
            journalNumber_ = -1;
            numbersRead_ = false;
            applied_ = kNoPosition;
            reader_ = {};
            journalOpen_ = true;
            state_ = EJWorkingState(Traits::kGeneration);
            if (!Retry([&] { return storage_.Open(ej_.File(), Traits::kGeneration); })) {
                failure_ = storage_.Failure();
                return false;
            }
            LoadIdentification();
        }
        return failure_.empty();
    }

    // A stored line text, the storage open.
    bool StoredText(uint16_t number, char* buffer, size_t capacity, size_t& length, bool& end) {
        end = number >= storage_.StoredTexts();
        return StoredTextHeld(number, failure_) &&
               Retry([&] { return storage_.ReadStoredText(number, buffer, capacity, length); });
    }
    static bool StoredTextHeld(uint16_t number, std::string& failure) {
        if (number < Traits::kReferenceCapacity) return true;
        failure = "journal storage: stored text " + std::to_string(number) +
                  " is beyond the table of " + std::to_string(Traits::kReferenceCapacity);
        return false;
    }

    // A new rebuild: the main copy's identification from the journal's identification document.
    void LoadIdentification() {
        std::string serial;
        std::string device;
        ReadIdentityTexts(serial, device);
        EJStoredDocument d;
        const bool dated = ReadDocument(kEJIdentificationPosition, d);
        if (Traits::kGeneration == 3) {
            state_.SetIdentityTexts(serial, device);
        } else {
            EJIdentificationBlock source;
            source.identity[0] = serial;
            source.identity[1] = device;
            state_.SetIdentification(source, dated ? d.day : 0, dated ? d.seconds : 0);
            std::vector<uint8_t> body;
            EJRecord7AF parsed;
            if (IdentityRecord(kIdentificationExtraRecord, body) &&
                EJWorkingState::ParseRecord7AF(body.data(), body.size(), parsed))
                state_.StoreRecord7AF(parsed);
        }
        // Reading the identification is no damage the queries must report.
        storage_.ClearFailure();
    }

    // Tries a read of the journal up to 9 times; every try from the second raises the retry
    // statistic.
    template <class Read>
    bool Retry(Read&& read) {
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            if (attempt > 1) state_.IncrementCounter(EJWorkingState::kRetryCounter);
            storage_.ClearFailure();
            if (read()) return true;
        }
        return false;
    }
    bool ReadDocument(uint32_t position, EJStoredDocument& d) {
        return Retry([&] { return storage_.ReadDocument(position, d); });
    }
    template <class Search>
    bool LowerBound(Search&& search, uint32_t& at) {
        return Retry([&] {
            at = search();
            return storage_.Failure().empty();
        });
    }

    // The walk's step from a dated document: to the earlier document its link names, else to the
    // one before it; false below position 0.
    static bool StepBack(uint32_t& pos, uint32_t link) {
        if (link != 0 && link < pos) {
            pos = link;
            return true;
        }
        if (pos == 0) return false;
        --pos;
        return true;
    }

    uint8_t AreaOf(uint8_t journal, uint32_t position) const {
        if (!Traits::kAreas) return journal;
        return position < storage_.FirstAreaDocuments() ? 1 : 2;
    }

    // The day start of the reduction at `pos`: the one its link names, else the nearest before
    // it (a reduction met first: none).
    bool DayStartOf(uint8_t journal, uint32_t pos, uint32_t link, EJStoredDocument& dayStart) {
        uint16_t type = 0;
        uint8_t attribute = 0;
        bool end = false;
        if (link != 0 && link < pos &&
            LocateDocument(AreaOf(journal, link), link, type, attribute, end) &&
            type == kDayStartType)
            return ReadDocument(link, dayStart);
        for (uint32_t p = pos; p > kEJFirstDocumentPosition;) {
            --p;
            if (!LocateDocument(AreaOf(journal, p), p, type, attribute, end)) return false;
            if (type == kReductionType) return false;
            if (type == kDayStartType) return ReadDocument(p, dayStart);
        }
        return false;
    }

    // Replays, without output, the documents from the replay start up to the one before `from`.
    bool Replay(uint8_t journal, uint32_t from) {
        if (from <= kEJFirstDocumentPosition) return true;
        uint32_t start = from;
        if (!FindReplayStart(journal, start, 0, kEJJournalStartPosition, from - 1)) {
            // A document the walk could not read is damage; a day without its start is not.
            if (!failure_.empty()) return false;
            if (!storage_.Failure().empty()) {
                Broken();
                return false;
            }
            start = from;  // nothing to replay
        }
        if (start < kEJFirstDocumentPosition) start = kEJFirstDocumentPosition;
        state_.Working().counters.replayStart = start;
        state_.Working().counters.replayEnd = from;
        for (uint32_t p = start; p < from; ++p) {
            if (!ReplayDocument(journal, p)) {
                if (failure_.empty()) Broken();
                return false;
            }
        }
        return true;
    }

    // One document applied to the state through the record reader.
    bool ReplayDocument(uint8_t journal, uint32_t position) {
        uint16_t type = 0;
        uint8_t attribute = 0;
        bool end = false;
        if (!LocateDocument(AreaOf(journal, position), position, type, attribute, end))
            return false;
        EJStoredDocument d;
        if (!ReadDocument(position, d)) return false;
        EJDayNumber day = 0;
        uint32_t link = 0;
        if (PositionDocument(type, day, link, journal) == 0 && d.number != 0) return false;
        ApplyHead(d);
        applied_ = position;
        uint8_t body[255];
        while (true) {
            uint16_t code = 0;
            uint16_t length = 0;
            const int r = ReadRecordHeader(code, length, end);
            if (r == kReaderEnd) return true;
            if (r != 0) return false;
            if (Applied(code) && length <= sizeof body) {
                if (ReadRecordBody(body, length) != 0) return false;
                ApplyRecord(d.type, code, body, length);
            } else if (SkipRecordBody() != 0) {
                return false;
            }
        }
    }

    // ---- What a document does to the state. ----

    static bool Applied(uint16_t code) {
        return code == kItemRecord || code == kTotalRecord || code == kCancellationRecord ||
               code == kNonFiscalRecord || code == kFiguresRecord;
    }
    // A document's head and its records (walked in memory; a record cut short ends the walk).
    void ApplyDocument(const EJStoredDocument& d, const uint8_t* p, const uint8_t* end) {
        ApplyHead(d);
        StateChanges(d, p, end, *this);
    }
    // The records' StateChange, in their order.
    template <class To>
    static void StateChanges(const EJStoredDocument& d, const uint8_t* p, const uint8_t* end,
                             To& to) {
        for (const uint8_t* q = p; end - q >= 4;) {
            const size_t n = static_cast<size_t>(q[2] | q[3] << 8);
            if (static_cast<size_t>(end - q - 4) < n) break;
            StateChange(d.type, static_cast<uint16_t>(q[0] | q[1] << 8), q + 4, n, to);
            q += 4 + n;
        }
    }
    void ApplyHead(const EJStoredDocument& d) {
        state_.SetCounter(25, d.number);
        if (d.crz != 0) state_.SetCounter(1, d.crz);
        int counter = 0;
        switch (d.type) {
            case 2:
                counter = 18;
                break;
            case 5:
                counter = 19;
                break;
            case 6:
                counter = 20;
                break;
            case 7:
                counter = 21;
                break;
            case kDayStartType:
                state_.ClearTotals();
                state_.ClearTaxTotals();
                break;
            default:
                break;
        }
        if (counter != 0 && d.counter != 0) state_.SetCounter(counter, d.counter);
    }
    static int64_t Amount(const uint8_t* p) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
        return static_cast<int64_t>(v);
    }
    void ApplyRecord(uint16_t type, uint16_t code, const uint8_t* body, size_t n) {
        StateChange(type, code, body, n, *this);
    }
    // What a record does to the state, told to `to`: Tax(code, amount) for an item's amount to
    // its 7-byte tax code, Add(id, amount) to a total, GrandTotal(amount) for the day start's
    // grand total.
    template <class To>
    static void StateChange(uint16_t type, uint16_t code, const uint8_t* body, size_t n, To& to) {
        switch (code) {
            case kItemRecord:
                // Item number, code, description, quantity, unit, price, tax code, total.
                if (n >= 78) to.Tax(reinterpret_cast<const char*>(body + 63), Amount(body + 70));
                return;
            case kTotalRecord:
                // A coupon's: a receipt's total is no sale.
                if (n < 16 || type != kCouponType) return;
                to.Add(28, Amount(body + 8));
                to.Add(29, Amount(body));
                to.Add(55, Amount(body));
                return;
            case kCancellationRecord:
                if (n >= 12) to.Add(30, Amount(body + 4));
                return;
            case kNonFiscalRecord:
                if (n >= 24) to.Add(31, Amount(body + 16));
                return;
            case kFiguresRecord:
                // The day start carries the grand total the day begins with.
                if (type == kDayStartType && n >= 18) to.GrandTotal(Amount(body + 10));
                return;
            default:
                return;
        }
    }
    void Tax(const char* code, int64_t amount) { state_.AddToTaxTotal(code, 7, amount); }
    template <class Amount>
    void Add(int id, const Amount& amount) {
        if (state_.AddToTotal(id, amount) == EJTotals::kTotalOverflow) ++overflows_;
    }
    void GrandTotal(int64_t amount) {
        if (state_.SetTotal(55, amount) == EJTotals::kTotalOverflow) ++overflows_;
    }

    uint8_t Finish(uint8_t status) {
        // The last page of a range: the main copy is current again.
        if (status == 0) {
            EndPipeline();
            state_.SetShadow(false);
        }
        return status;
    }

    uint8_t Broken() {
        NoteBroken(storage_, failure_);
        return 0;
    }
    // The storage's reason for a read that failed.
    static void NoteBroken(const EJJournalStorage& storage, std::string& failure) {
        failure = storage.Failure().empty() ? "journal storage cannot be read" : storage.Failure();
    }

    static uint32_t StreamNumber(uint32_t number) {
        return Traits::kNumberCycle != 0 ? number % Traits::kNumberCycle : number;
    }

    // The journal's first and last numbers, and where its COO began again (generation IV: the
    // first position numbered below the first document; Documents() when the numbers rise
    // throughout, as they do in a journal whose last number is not below its first, one of less
    // than a cycle's documents). false when the journal holds no document or cannot be read.
    bool ReadNumbers() {
        if (!Ready() || storage_.Documents() <= kEJFirstDocumentPosition) return false;
        if (numbersRead_) return true;
        EJStoredDocument a;
        EJStoredDocument b;
        if (!ReadDocument(kEJFirstDocumentPosition, a) ||
            !ReadDocument(storage_.Documents() - 1, b)) {
            Broken();
            return false;
        }
        cycleOn_ = storage_.Documents();
        if (Traits::kNumberCycle == 0 && b.number < a.number &&
            !LowerBound([&] { return storage_.FirstNumberedBelow(a.number); }, cycleOn_)) {
            Broken();
            return false;
        }
        firstNumber_ = a.number;
        lastNumber_ = LineNumber(b);
        numbersRead_ = true;
        return true;
    }
    // A document's number on the journal's line of numbers (ReadNumbers first).
    uint32_t LineNumber(const EJStoredDocument& d) const {
        return EJNumberLine(d.number, d.position >= cycleOn_);
    }

    // The positions of the first and last documents whose numbers lie in [first, last] (on the
    // journal's line of numbers).
    bool RangePositions(uint32_t first, uint32_t last, uint32_t& from, uint32_t& to) {
        if (!ReadNumbers()) return false;
        uint32_t after = storage_.Documents();
        if (!LowerBound([&] { return storage_.LowerBoundNumber(first, cycleOn_); }, from) ||
            (last != UINT32_MAX &&
             !LowerBound([&] { return storage_.LowerBoundNumber(last + 1, cycleOn_); }, after))) {
            Broken();
            return false;
        }
        if (from >= after) return false;
        to = after - 1;
        return true;
    }

    // The body of one record of the identification (the first of its code), at most `most`
    // bytes; false when the identification holds none.
    bool IdentityRecord(uint16_t code, std::vector<uint8_t>& body, size_t most = 255) {
        body.clear();
        EJStoredDocument d;
        if (!ReadDocument(kEJIdentificationPosition, d)) return false;
        uint64_t at = d.records;
        EJStorageRecord r;
        // The document's end is no failed read: it is not tried again.
        while (at + 4 <= d.end && Retry([&] {
                   uint64_t next = at;
                   if (!storage_.ReadRecord(next, d.end, r)) return false;
                   at = next;
                   return true;
               })) {
            if (r.code != code) continue;
            body.resize(r.length < most ? r.length : most);
            return Retry([&] { return storage_.ReadBody(r, body.data(), body.size()); });
        }
        return false;
    }
    std::string IdentityText(uint16_t code) {
        std::vector<uint8_t> body;
        if (!IdentityRecord(code, body, 63)) return std::string();
        const char* text = reinterpret_cast<const char*>(body.data());
        return std::string(text, strnlen(text, body.size()));
    }
    std::string IdentityFirmware() {
        EJStoredDocument d;
        uint8_t body[kIdentificationBody];
        if (!ReadDocument(kEJIdentificationPosition, d) || !ReadIdentificationBody(d, body))
            return std::string();
        return std::string(reinterpret_cast<const char*>(body + 10), 8);
    }
    // The identification's head record (0x754), which ReadDocument found just before its records.
    bool ReadIdentificationBody(const EJStoredDocument& d, uint8_t (&body)[kIdentificationBody]) {
        return Retry([&] {
            uint64_t at = d.records - 4 - kIdentificationBody;
            EJStorageRecord r;
            return storage_.ReadRecord(at, d.end, r) && storage_.ReadBody(r, body, sizeof body);
        });
    }

    static void Put16(uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void Put32(uint8_t* p, uint32_t v) {
        Put16(p, v);
        Put16(p + 2, v >> 16);
    }
    // A document's head field: type, number, day, seconds, reduction and counter.
    static void PutDocumentHead(uint8_t* p, const EJStoredDocument& d) {
        Put16(p, d.type);
        Put32(p + 2, StreamNumber(d.number));
        Put16(p + 6, d.day);
        Put32(p + 8, d.seconds);
        Put16(p + 12, d.crz);
        Put32(p + 14, d.counter);
    }

    // What a document's build reads the journal through and where it says why it failed: the
    // dumper's own storage with every read tried up to 9 times (the retry statistic counting), or
    // a worker's storage with each read tried once (a document a worker cannot build whole is
    // built again by the dumper, whose failure and statistic are then those of the sequential
    // build).
    struct DocumentAccess {
        EJJournalStorage& storage;
        std::string& failure;
        std::vector<uint8_t>& records;  // the records of the document, when not viewed in place
        char (&longText)[kEJLongTextMax];
        EJDocumentDumperGen34Body* retrying;  // nullptr: one try
    };
    template <class Read>
    static bool Attempt(DocumentAccess& a, Read&& read) {
        if (a.retrying != nullptr) return a.retrying->Retry(read);
        a.storage.ClearFailure();
        return read();
    }

    // Writes the fields of a document built by BuildDocument into the page, and applies the
    // document to the state once, after its head (a document cut by a full page and produced
    // again is not applied again).
    struct PageSink {
        EJDocumentDumperGen34Body& dumper;
        uint32_t position;
        bool Field(const void* head, uint16_t headLength, const void* tail, size_t tailLength) {
            return dumper.ej_.WriteField(head, headLength, tail, tailLength, 1);
        }
        bool DocumentHead(const EJStoredDocument& d) {
            uint8_t field[kDocumentHead];
            PutDocumentHead(field, d);
            return Field(field, kDocumentHead, nullptr, 0);
        }
        void Apply(const EJStoredDocument& d, const uint8_t* p, const uint8_t* end) {
            if (dumper.applied_ == position) return;
            dumper.applied_ = position;
            dumper.ApplyDocument(d, p, end);
        }
        // A stored line: a reference to its text-reference entry when the table names it, else
        // the text whole.
        bool StoredLine(uint16_t number, const char* text, size_t textLength) {
            uint8_t field[8];
            uint16_t reference = 0;
            const bool named = Nameable(text, textLength) &&
                               dumper.ej_.LookUpTextReference(number, reference) == 1;
            if (named && reference == 0) return false;  // wanted, not active: nothing written
            if (named) {
                PutHead(field, ReferenceField(reference));
                return Field(field, 4 + kReferenceSize, nullptr, 0);
            }
            PutHead(field, LineHead(textLength));
            return Field(field, 4, text, textLength);
        }
    };

    int WriteDocument(uint32_t position) {
        DocumentAccess access{storage_, failure_, records_, longText_, this};
        PageSink sink{*this, position};
        return BuildDocument(access, position, sink);
    }

    // ---- Documents built ahead on worker threads. ----
    // A long range's documents are built in batches on a few workers, each reading the dump
    // through a storage of its own; the page takes each built document's fields in their order
    // and applies it to the state there, as the sequential build does. A document a worker could
    // not build whole (a read failed, a damaged record, its batch grown past its bytes) is built
    // again on the page's thread, so that its failure, retries and statistic are those of the
    // sequential build.
    static constexpr size_t kBatchBytes = size_t{1} << 20;
    // Batches a range has at once besides those built ahead: the page's, and the one it gives
    // back as it takes the next. With these kept from range to range, no batch is made anew.
    static constexpr size_t kHeldBatches = 2;
    static constexpr size_t Ahead(size_t workers) { return 2 * workers + 1; }

    // A field that is a stored line: written as a reference on the page when the range wants
    // references. Where the batch holds references already (Pipeline::references), only the
    // lines written as references are listed, each waiting for its code.
    struct BuiltLine {
        uint32_t field = 0;   // its field, counted in the batch
        uint32_t at = 0;      // its bytes in the batch
        uint16_t number = 0;  // its text's number
    };
    // The additions of a run of whole documents, summed on the worker: where no partial sum can
    // leave a total's digits, the page's thread adds each sum once rather than every record's
    // amount (the thread a range waits on). Day starts, which clear and set totals, end a run
    // and are applied as they are.
    static constexpr int kSummedTotals[] = {28, 29, 30, 31, 55};
    static constexpr size_t kSummed = std::size(kSummedTotals);
    struct TaxSum {
        char code[7];
        int64_t sum;
    };
    struct StateSums {
        uint32_t first = 0;  // the run's documents, [first, end)
        uint32_t end = 0;
        bool exact = true;  // false: a magnitude too large to sum, applied record by record
        int64_t sum[kSummed] = {};
        uint64_t magnitude[kSummed] = {};  // of the amounts summed, whatever their signs
        // Its tax codes' sums in the batch's `taxes`, in the order of their first items.
        uint32_t firstTax = 0;
        uint32_t taxes = 0;
        uint64_t taxMagnitude = 0;  // of every tax code's amounts
    };
    struct BuiltDocument {
        bool whole = false;
        EJStoredDocument d;
        uint32_t applied = 0;  // the records that change the state, in the batch's `applied`
        uint32_t appliedLength = 0;
        uint32_t firstField = 0;
        uint32_t fields = 0;
        uint32_t at = 0;  // the bytes of its first field in the batch
        uint32_t firstLine = 0;
    };
    struct BuiltBatch {
        std::vector<BuiltDocument> documents;
        // The fields' lengths: their bytes lie one after the other, from the document's `at`.
        EJFieldLengths lengths;
        std::vector<BuiltLine> lines;
        // The fields' bytes one after the other, filled up to `used`; kBatchBytes once made.
        std::unique_ptr<uint8_t[]> bytes;
        size_t used = 0;
        std::vector<uint8_t> applied;
        uint32_t whole = 0;  // documents built whole
        // Where every document is whole: the additions of each run of documents between day
        // starts, summed (see SumBatch).
        bool summed = false;
        std::vector<StateSums> runs;
        std::vector<TaxSum> taxes;
    };
    static constexpr size_t kStageBytes = 8192;
    // The fields of the batch from `flushed` on, not yet in the batch's bytes.
    struct BuildStage {
        size_t flushed = 0;
        alignas(64) uint8_t bytes[kStageBytes];
        void Flush(BuiltBatch& batch) {
            std::memcpy(batch.bytes.get() + flushed, bytes, batch.used - flushed);
            flushed = batch.used;
        }
    };
    // A worker's own reading of the dump, opened at its first batch.
    struct BuildContext {
        EJDumpFile file;
        EJJournalStorage storage;
        bool opened = false;
        bool usable = false;
        std::vector<uint8_t> records;
        char longText[kEJLongTextMax] = {};
        std::string failure;
        BuildStage stage;
    };
    // Keeps a worker's fields and the document's records in the batch. The fields are gathered
    // in the worker's small stage, which stays in its cache, and go into the batch a stage at a
    // time: written there field by field, the batch's memory, last read by the page's thread,
    // costs several times what the fields do.
    struct BatchSink {
        BuiltBatch& batch;
        BuiltDocument& document;
        BuildStage& stage;
        // Named lines as references, each with its text's code where the page has given it
        // already (`codes`, by text number), else left to the page.
        const bool references;
        const std::atomic<uint16_t>* codes;
        bool over = false;  // the batch holds its bytes: the document is built on the page
        // Answers true (as a full page would) when the batch cannot hold the field. (A field is
        // at most a record's 255 bytes and its head; one beyond a stage would be built on the page
        // too.)
        [[gnu::always_inline]] bool Field(const void* head, uint16_t headLength, const void* tail,
                                          size_t tailLength) {
            uint8_t* at = Reserve(headLength + tailLength);
            if (at == nullptr) return true;
            EJCopyField(at, head, headLength);
            EJCopyField(at + headLength, tail, tailLength);
            return false;
        }
        // Put straight into the stage: made on the stack from narrow stores, the head's wide
        // copy would wait for them all (no store forwards to a load it only partly covers).
        bool DocumentHead(const EJStoredDocument& d) {
            uint8_t* at = Reserve(kDocumentHead);
            if (at == nullptr) return true;
            PutDocumentHead(at, d);
            return false;
        }
        // Room for a field of n bytes in the stage, counted in the batch; nullptr when the
        // batch cannot hold it.
        [[gnu::always_inline]] uint8_t* Reserve(size_t n) {
            if (over || n > kStageBytes || n > kBatchBytes - batch.used) {
                over = true;
                return nullptr;
            }
            if (n > kStageBytes - (batch.used - stage.flushed)) stage.Flush(batch);
            uint8_t* at = stage.bytes + (batch.used - stage.flushed);
            batch.used += n;
            batch.lengths.push_back(static_cast<uint16_t>(n));
            ++document.fields;
            return at;
        }
        // Only the records that change the state are kept, as ApplyDocument walks them.
        void Apply(const EJStoredDocument& d, const uint8_t* p, const uint8_t* end) {
            document.d = d;
            document.applied = static_cast<uint32_t>(batch.applied.size());
            for (const uint8_t* q = p; end - q >= 4;) {
                const size_t n = static_cast<size_t>(q[2] | q[3] << 8);
                if (static_cast<size_t>(end - q - 4) < n) break;
                if (Applied(static_cast<uint16_t>(q[0] | q[1] << 8)))
                    batch.applied.insert(batch.applied.end(), q, q + 4 + n);
                q += 4 + n;
            }
            document.appliedLength = static_cast<uint32_t>(batch.applied.size()) - document.applied;
        }
        // A stored line is kept whole (its text after a 4-byte head) and written as a reference
        // on the page when the range wants references; or, where every named line is sure of a
        // code, kept as its reference: with its code where the text has one already (a code never
        // changes once given), else with the text's number in place of the code.
        bool StoredLine(uint16_t number, const char* text, size_t textLength) {
            uint8_t head[8];
            const uint32_t at = static_cast<uint32_t>(batch.used);
            const bool reference = references && Nameable(text, textLength);
            if (reference) {
                const uint16_t code = codes[number].load(std::memory_order_relaxed);
                PutHead(head, ReferenceField(code != 0 ? code : number));
                if (Field(head, 4 + kReferenceSize, nullptr, 0)) return true;
                if (code != 0) return false;
            } else {
                PutHead(head, LineHead(textLength));
                if (Field(head, 4, text, textLength)) return true;
            }
            if (reference || !references)
                batch.lines.push_back(
                    {static_cast<uint32_t>(batch.lengths.size() - 1), at, number});
            return false;
        }
    };

    struct Pipeline {
        Pipeline(uint32_t from, uint32_t to, uint32_t documents, bool references, std::string path,
                 std::string layout, std::shared_ptr<const std::vector<uint8_t>> texts,
                 size_t workers, std::vector<std::unique_ptr<BuildContext>> warm,
                 std::vector<BuiltBatch> warmBatches)
            : from(from),
              to(to),
              documents(documents),
              references(references),
              path(std::move(path)),
              layout(std::move(layout)),
              texts(std::move(texts)),
              contexts(Lanes(std::move(warm), workers + 1)),
              pool(
                  [this](uint64_t k, size_t lane, BuiltBatch spare) {
                      BuildBatch(*this, *contexts[lane], k, spare);
                      return spare;
                  },
                  workers, Ahead(workers), EJOrderedPipeline<BuiltBatch>::StartThread,
                  std::move(warmBatches), kHeldBatches) {}
        static std::vector<std::unique_ptr<BuildContext>> Lanes(
            std::vector<std::unique_ptr<BuildContext>> warm, size_t lanes) {
            warm.resize(lanes);
            for (auto& c : warm)
                if (!c) c = std::make_unique<BuildContext>();
            return warm;
        }
        const uint32_t from;
        const uint32_t to;
        const uint32_t documents;               // a batch's
        mutable std::atomic<uint64_t> made{0};  // batches given their bytes in the range
        // The range's references start from an empty table with room for every text a line may
        // name (its numbers lie below the capacity): each named line gets a code, the next entry
        // at its first sight, so the workers build it as its reference and the page puts the code
        // in, in the stream's order.
        const bool references;
        // The codes given so far in the range, by text number (0 none yet): a code never changes
        // once given, so only a text's first line asks the table, which gives it the next entry;
        // a worker puts a code given already straight into its line.
        const std::unique_ptr<std::atomic<uint16_t>[]> codes =
            std::make_unique<std::atomic<uint16_t>[]>(references ? Traits::kReferenceCapacity : 0);
        const std::string path;
        const std::string layout;  // the dumper's storage: a worker's must be the same
        // Its stored texts, read once for every lane (or none: each reads its own).
        const std::shared_ptr<const std::vector<uint8_t>> texts;
        // One a lane; outlive the pool's threads.
        std::vector<std::unique_ptr<BuildContext>> contexts;
        EJOrderedPipeline<BuiltBatch> pool;
        uint64_t taken = 0;  // batches taken so far; the one held is taken - 1
        BuiltBatch batch;
        uint32_t appliedFrom = 0;  // the held batch's first document not yet applied
        uint32_t started = 0;      // the held batch's documents whose heads the page holds
    };

    // On a worker: the documents of batch k, each whole or marked to be built on the page.
    static void BuildBatch(const Pipeline& pipe, BuildContext& c, uint64_t k, BuiltBatch& batch) {
        batch.documents.clear();
        batch.lengths.clear();
        batch.lines.clear();
        batch.used = 0;
        c.stage.flushed = 0;
        batch.applied.clear();
        batch.whole = 0;
        batch.summed = false;
        batch.runs.clear();
        batch.taxes.clear();
        // Batches past the range are asked for by workers running ahead of its end: none to build.
        if (k > (pipe.to - pipe.from) / pipe.documents) return;
        if (!batch.bytes) {
            batch.bytes.reset(new uint8_t[kBatchBytes]);
            pipe.made.fetch_add(1, std::memory_order_relaxed);
        }
        if (!c.opened) {
            c.opened = true;
            c.usable = c.file.Open(pipe.path) && c.storage.Open(c.file, Traits::kGeneration) &&
                       c.storage.Layout() == pipe.layout;
            if (c.usable) c.storage.ShareTexts(pipe.texts);
        }
        const uint32_t first = pipe.from + static_cast<uint32_t>(k) * pipe.documents;
        const uint32_t last = std::min(pipe.to, first + (pipe.documents - 1));
        if (c.usable) c.storage.LoadDocuments(first, last);
        for (uint32_t position = first; position <= last; ++position) {
            BuiltDocument& document = batch.documents.emplace_back();
            if (!c.usable) continue;
            const size_t fields = batch.lengths.size();
            const size_t lines = batch.lines.size();
            const size_t applied = batch.applied.size();
            document.firstField = static_cast<uint32_t>(fields);
            document.firstLine = static_cast<uint32_t>(lines);
            document.at = static_cast<uint32_t>(batch.used);
            DocumentAccess access{c.storage, c.failure, c.records, c.longText, nullptr};
            BatchSink sink{batch, document, c.stage, pipe.references, pipe.codes.get()};
            document.whole = BuildDocument(access, position, sink) == kDocumentDone && !sink.over;
            batch.whole += document.whole;
            if (!document.whole) {
                // Everything the document left in the batch goes, the records it keeps for the
                // state too (it may fail before it has any: the batch's count, not its own).
                batch.lengths.resize(fields);
                batch.lines.resize(lines);
                batch.used = document.at;
                c.stage.flushed = std::min(c.stage.flushed, batch.used);
                batch.applied.resize(applied);
                document.fields = 0;
            }
        }
        c.stage.Flush(batch);
        SumBatch(batch);
    }

    // Sums a run's additions on a worker. Magnitudes stay below 2^61 (no total's digits reach
    // it), so that no sum wraps; a larger one leaves the run to be applied record by record.
    struct SumSink {
        static constexpr uint64_t kBound = uint64_t{1} << 61;
        BuiltBatch& batch;
        StateSums& run;
        void Count(int64_t& sum, uint64_t& magnitude, int64_t amount) {
            const uint64_t m =
                amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
            if (m >= kBound || magnitude >= kBound - m) {
                run.exact = false;
                return;
            }
            magnitude += m;
            sum += amount;
        }
        void Add(int id, int64_t amount) {
            size_t k = 0;
            while (k < kSummed && kSummedTotals[k] != id) ++k;
            if (k == kSummed) {
                run.exact = false;  // a total not summed: the run goes record by record
                return;
            }
            Count(run.sum[k], run.magnitude[k], amount);
        }
        void Tax(const char* code, int64_t amount) {
            TaxSum* t = batch.taxes.data() + run.firstTax;
            TaxSum* const end = t + run.taxes;
            while (t != end && std::memcmp(t->code, code, sizeof t->code) != 0) ++t;
            if (t == end) {
                t = &batch.taxes.emplace_back();
                std::memcpy(t->code, code, sizeof t->code);
                t->sum = 0;
                ++run.taxes;
            }
            Count(t->sum, run.taxMagnitude, amount);
        }
        void GrandTotal(int64_t) { run.exact = false; }  // a day start's: not in a run
    };

    // On a worker: the additions of a batch whose documents are all whole, summed by runs.
    static void SumBatch(BuiltBatch& batch) {
        batch.summed = batch.whole == batch.documents.size();
        if (!batch.summed) return;
        StateSums* run = nullptr;
        for (uint32_t i = 0; i < batch.documents.size(); ++i) {
            const BuiltDocument& document = batch.documents[i];
            if (document.d.type == kDayStartType) {
                run = nullptr;
                continue;
            }
            if (run == nullptr) {
                run = &batch.runs.emplace_back();
                run->first = i;
                run->firstTax = static_cast<uint32_t>(batch.taxes.size());
            }
            run->end = i + 1;
            SumSink sink{batch, *run};
            const uint8_t* applied = batch.applied.data() + document.applied;
            StateChanges(document.d, applied, applied + document.appliedLength, sink);
        }
    }

    // Built ahead when the range is long, reads are not being failed on purpose and a worker can
    // be had.
    void StartPipeline() {
        EndPipeline();
        if (readFault_ || buildWorkers_ == 0 || to_ < from_ ||
            to_ - from_ + 1 < 2 * buildDocuments_)
            return;
        const unsigned cores = std::thread::hardware_concurrency();
        // One core is the page's.
        const size_t workers = std::min<size_t>(buildWorkers_, cores > 1 ? cores - 1 : 0);
        if (workers == 0) return;
        builtWholeAhead_ = 0;
        pipeline_ =
            std::make_unique<Pipeline>(from_, to_, buildDocuments_, ej_.TextReferencesFromEmpty(),
                                       ej_.OpenedPath(), storage_.Layout(), storage_.AllTexts(),
                                       workers, std::move(warmContexts_), std::move(warmBatches_));
        warmContexts_.clear();
        warmBatches_.clear();
    }

    // Applies the whole documents of a built batch from the `from`th to the one before `upTo`,
    // in their order.
    void ApplyBuilt(const BuiltBatch& batch, size_t from, size_t upTo) {
        if (from == 0 && upTo >= batch.documents.size() && batch.summed) {
            ApplySummed(batch);
            return;
        }
        for (size_t i = from; i < upTo && i < batch.documents.size(); ++i)
            ApplyBuiltDocument(batch, i);
    }
    void ApplyBuiltDocument(const BuiltBatch& batch, size_t i) {
        const BuiltDocument& document = batch.documents[i];
        if (!document.whole) return;
        const uint8_t* applied = batch.applied.data() + document.applied;
        ApplyDocument(document.d, applied, applied + document.appliedLength);
    }
    // A whole batch by its runs' sums; the day starts between them, and a run whose sums could
    // leave a total's digits on the way, document by document.
    void ApplySummed(const BuiltBatch& batch) {
        size_t next = 0;
        for (const StateSums& run : batch.runs) {
            for (; next < run.first; ++next) ApplyBuiltDocument(batch, next);
            if (!AddSums(batch, run))
                for (; next < run.end; ++next) ApplyBuiltDocument(batch, next);
            next = run.end;
        }
        for (; next < batch.documents.size(); ++next) ApplyBuiltDocument(batch, next);
    }
    // The run's heads and sums, where each total holds every partial sum (none is then refused
    // and the sum is what the additions one by one give); false, with nothing changed, otherwise.
    bool AddSums(const BuiltBatch& batch, const StateSums& run) {
        if (!run.exact) return false;
        for (size_t k = 0; k < kSummed; ++k)
            if (run.magnitude[k] != 0 && !state_.TotalHolds(kSummedTotals[k], run.magnitude[k]))
                return false;
        if (run.taxMagnitude != 0 && !state_.TaxTotalsHold(run.taxMagnitude)) return false;
        for (size_t i = run.first; i < run.end; ++i) ApplyHead(batch.documents[i].d);
        for (size_t k = 0; k < kSummed; ++k)
            if (run.magnitude[k] != 0) Add(kSummedTotals[k], run.sum[k]);
        for (size_t t = run.firstTax; t < run.firstTax + run.taxes; ++t)
            Tax(batch.taxes[t].code, batch.taxes[t].sum);
        return true;
    }

    // Stops the range's threads. Their memory is kept for the next range (fresh memory costs a
    // fault a page); the workers' files are closed, as the dump may be closed next.
    void EndPipeline() {
        if (!pipeline_) return;
        Pipeline& pipe = *pipeline_;
        // A range ended early keeps, as the sequential build does, the documents it started.
        ApplyHeldDocuments(pipe.started);
        pipe.pool.Stop();
        batchesMade_ += pipe.made.load();
        warmBatches_ = pipe.pool.TakeSpares();
        warmBatches_.push_back(std::move(pipe.batch));
        const size_t kept = Ahead(pipe.contexts.size() - 1) + kHeldBatches;
        if (warmBatches_.size() > kept) warmBatches_.resize(kept);
        for (auto& c : pipe.contexts) {
            if (c->opened) c->file.Close();
            c->opened = c->usable = false;
        }
        warmContexts_ = std::move(pipe.contexts);
        pipeline_.reset();
    }

    // The held batch's documents before the `upTo`th applied.
    void ApplyHeldDocuments(size_t upTo) {
        Pipeline& pipe = *pipeline_;
        if (pipe.appliedFrom >= upTo) return;
        ApplyBuilt(pipe.batch, pipe.appliedFrom, upTo);
        pipe.appliedFrom = static_cast<uint32_t>(upTo);
    }

    // The document at `position` from its batch, or built here when no worker built it whole.
    int WriteBuiltDocument(uint32_t position) {
        Pipeline& pipe = *pipeline_;
        if (position < pipe.from || position > pipe.to || pipe.to != to_) {
            ApplyHeldDocuments(pipe.started);
            return WriteDocument(position);
        }
        const uint64_t k = (position - pipe.from) / pipe.documents;
        // Batches come in order, each taken once (a document cut by a page stays in the batch
        // held); a position behind the batch held is built here.
        if (pipe.taken > k + 1) {
            ApplyHeldDocuments(pipe.started);
            return WriteDocument(position);
        }
        while (pipe.taken <= k) {
            // The documents of the batch done with not applied yet go to the state, and the batch
            // back for a later one (before the first, the page holds none: an empty one would
            // come back to a worker without its bytes).
            if (pipe.taken > 0) {
                ApplyHeldDocuments(pipe.batch.documents.size());
                pipe.pool.GiveBack(std::move(pipe.batch));
            }
            pipe.batch = pipe.pool.Take();
            builtWholeAhead_ += pipe.batch.whole;
            pipe.appliedFrom = pipe.started = 0;
            ++pipe.taken;
        }
        const BuiltBatch& batch = pipe.batch;
        const uint32_t index = static_cast<uint32_t>(position - pipe.from - k * pipe.documents);
        const BuiltDocument& document = batch.documents[index];
        if (!document.whole) {
            // Built and applied here, after the documents before it.
            ApplyHeldDocuments(index);
            pipe.appliedFrom = pipe.started = index + 1;
            return WriteDocument(position);
        }
        // Without references, or with their codes left to the page, every field goes as it was
        // built, and the whole documents that follow it in the batch with it: their fields lie
        // one after the other.
        if (!ej_.TextReferencesWanted() || pipe.references) return WriteBuiltRun(index, position);
        const uint16_t* length = batch.lengths.data() + document.firstField;
        const uint8_t* bytes = batch.bytes.get() + document.at;
        PageSink sink{*this, position};
        // The head, then its fields; the document is applied to the state once the page is done
        // with its batch.
        if (sink.Field(bytes, length[0], nullptr, 0)) return kPageFull;
        pipe.started = std::max(pipe.started, index + 1);
        const BuiltLine* line = batch.lines.data() + document.firstLine;
        const BuiltLine* const lines = batch.lines.data() + batch.lines.size();
        bytes += length[0];
        for (uint32_t i = 1; i < document.fields; bytes += length[i++]) {
            const bool stored = line != lines && line->field == document.firstField + i;
            const bool full =
                stored ? sink.StoredLine(line->number, reinterpret_cast<const char*>(bytes + 4),
                                         length[i] - 4u)
                       : sink.Field(bytes, length[i], nullptr, 0);
            if (stored) ++line;
            if (full) return kPageFull;
        }
        return kDocumentDone;
    }

    // The whole documents of the held batch from the `index`th (at `position`) up to the first
    // that is not whole or lies past the range, written as one run of fields. The page is left
    // as the documents written one by one would leave it: at the document the page was cut in,
    // with the fields it delivered of it, or at the run's last document when all went.
    int WriteBuiltRun(uint32_t index, uint32_t position) {
        Pipeline& pipe = *pipeline_;
        const BuiltBatch& batch = pipe.batch;
        const BuiltDocument& first = batch.documents[index];
        // A run need not reach beyond what the page has room for (after what it delivered of the
        // first document): the next one starts where it ended.
        EJPageCursor& page = ej_.Cursor();
        const size_t firstBytes =
            (index + 1 < batch.documents.size() ? batch.documents[index + 1].at : batch.used) -
            first.at;
        const size_t reach =
            firstBytes + (page.length < ej_.PageLimit() ? ej_.PageLimit() - page.length : 0);
        uint32_t last = index;
        while (last + 1 < batch.documents.size() && batch.documents[last + 1].whole &&
               position + (last + 1 - index) <= to_ &&
               batch.documents[last + 1].at - first.at < reach)
            ++last;
        const BuiltDocument& end = batch.documents[last];
        const size_t fields = end.firstField + end.fields - first.firstField;
        const uint32_t delivered = page.fieldsDelivered;
        const uint32_t counted = page.fieldsCounted;
        const bool full = ej_.WriteFields(batch.bytes.get() + first.at,
                                          batch.lengths.data() + first.firstField, fields, 1);
        if (pipe.references) CodeReferences(first, fields, delivered, counted, full);
        if (!full) {
            pipe.started = std::max(pipe.started, last + 1);
            page.currentDocument = position + (last - index);
            return kDocumentDone;
        }
        // Full: the fields delivered so far, counted from the first document's start, fall on
        // the documents in their order.
        uint32_t within = page.fieldsDelivered;
        uint32_t cut = index;
        while (cut < last && within >= batch.documents[cut].fields)
            within -= batch.documents[cut++].fields;
        pipe.started = std::max(pipe.started, cut + (within > 0 ? 1 : 0));
        page.currentDocument = position + (cut - index);
        page.fieldsDelivered = page.fieldsCounted = within;
        return kPageFull;
    }

    // After a run of `fields` fields from the document `first` went to the page (the cursor's
    // counts were `delivered` and `counted` before): each named line the page took, and the one
    // it was full at, asks for its code in the stream's order, as written one by one; the code
    // goes into the lines written.
    void CodeReferences(const BuiltDocument& first, size_t fields, uint32_t delivered,
                        uint32_t counted, bool full) {
        const BuiltBatch& batch = pipeline_->batch;
        const EJPageCursor& page = ej_.Cursor();
        // Fields skipped as delivered before, then those written; where the page took nothing
        // (output off) every field counts as gone, as the writer answers.
        const size_t written = page.fieldsDelivered - delivered;
        const size_t skipped = page.fieldsCounted - counted - written;
        const size_t asked = full ? std::min(fields, skipped + written + 1) : fields;
        // One past the written fields' bytes in the batch: the documents passed whole by their
        // places (their fields lie one after the other), the last one's fields by their lengths.
        size_t through = skipped + written;
        const BuiltDocument* d = &first;
        const BuiltDocument* const lastDocument = &batch.documents.back();
        while (through > 0 && through >= d->fields && d != lastDocument) through -= (d++)->fields;
        uint64_t end = d->at;
        const uint16_t* length = batch.lengths.data() + d->firstField;
        for (size_t i = 0; i < through; ++i) end += length[i];
        const uint32_t writtenFrom = static_cast<uint32_t>(first.firstField + skipped);
        const uint32_t writtenTo = static_cast<uint32_t>(first.firstField + skipped + written);
        uint8_t* bytes = ej_.PageBytes();
        std::atomic<uint16_t>* const codes = pipeline_->codes.get();
        for (const BuiltLine* line = batch.lines.data() + first.firstLine;
             line != batch.lines.data() + batch.lines.size() &&
             line->field < first.firstField + asked;
             ++line) {
            uint16_t code = codes[line->number].load(std::memory_order_relaxed);
            if (code == 0) {
                ej_.LookUpTextReference(line->number, code);
                codes[line->number].store(code, std::memory_order_relaxed);
            }
            if (line->field < writtenFrom || line->field >= writtenTo) continue;
            Put16(bytes + (page.length - (end - line->at)) + kReferenceCodeAt, code);
        }
    }

    // One document as the stream holds it: its head, each record a field, its end record, each
    // handed to the sink (which answers page full), and the document's records for the state.
    template <class Sink>
    static int BuildDocument(DocumentAccess& a, uint32_t position, Sink& sink) {
        EJStoredDocument d;
        if (!Attempt(a, [&] { return a.storage.ReadDocument(position, d); })) {
            NoteBroken(a.storage, a.failure);
            return kBrokenDocument;
        }
        if (sink.DocumentHead(d)) return kPageFull;
        uint8_t field[8];
        const auto where = [position] {
            return "document at position " + std::to_string(position);
        };
        // The document's records are read in one piece and walked in memory.
        const uint64_t size = d.end - d.records;
        if (size > kLargestDocument) {
            a.failure = "journal storage: " + where() + " holds " + std::to_string(size) +
                        " bytes, more than a document can";
            return kBrokenDocument;
        }
        const uint8_t* p = a.storage.View(d.records, static_cast<size_t>(size));
        if (p == nullptr) {
            a.records.resize(static_cast<size_t>(size));
            if (!Attempt(a, [&] {
                    return a.storage.Read(d.records, a.records.data(), a.records.size());
                })) {
                NoteBroken(a.storage, a.failure);
                return kBrokenDocument;
            }
            p = a.records.data();
        }
        const uint8_t* const end = p + size;
        sink.Apply(d, p, end);
        while (true) {
            if (end - p < 4 || end - p - 4 < (p[2] | p[3] << 8)) {
                a.failure = "journal storage: " + where() + " ends before its end record";
                return kBrokenDocument;
            }
            const uint16_t code = static_cast<uint16_t>(p[0] | p[1] << 8);
            const uint16_t length = static_cast<uint16_t>(p[2] | p[3] << 8);
            const uint8_t* body = p + 4;
            p = body + length;
            if (code == kEJEndDataRecord) {
                if (length < 6) {
                    a.failure = "journal storage: " + where() + ": its end record is short";
                    return kBrokenDocument;
                }
                uint64_t end = 0;
                for (int i = 5; i >= 0; --i) end = end << 8 | body[i];
                PutHead(field, static_cast<uint16_t>(Traits::kEndCode) | end << 16);
                return sink.Field(field, 8, nullptr, 0) ? kPageFull : kDocumentDone;
            }
            if (code == kEJStoredLinesRecord) {
                // A run of printed lines kept once: each line a printed line of its own.
                size_t textLength = 0;
                const uint32_t key = length < 3 ? 0
                                                : uint32_t{body[0]} | uint32_t{body[1]} << 8 |
                                                      uint32_t{body[2]} << 16;
                if (length < 3 || !Attempt(a, [&] {
                        return a.storage.ReadLongText(key, a.longText, sizeof a.longText,
                                                      textLength);
                    })) {
                    if (a.failure.empty()) NoteBroken(a.storage, a.failure);
                    a.failure += " (" + where() + ")";
                    return kBrokenDocument;
                }
                for (size_t at = 0; at < textLength;) {
                    const size_t line = static_cast<uint8_t>(a.longText[at]);
                    if (line > textLength - at - 1 || line > 254) {
                        a.failure = "journal storage: " + where() + ": a line of its long text " +
                                    "runs past it";
                        return kBrokenDocument;
                    }
                    PutHead(field, LineHead(line));
                    if (sink.Field(field, 4, a.longText + at + 1, line)) return kPageFull;
                    at += 1 + line;
                }
                continue;
            }
            if (code == kEJStoredLineRecord) {
                const char* text = nullptr;
                size_t textLength = 0;
                const uint16_t number =
                    length < 2 ? 0 : static_cast<uint16_t>(body[0] | body[1] << 8);
                if (length < 2 || !StoredTextHeld(number, a.failure) ||
                    !Attempt(a, [&] { return a.storage.StoredText(number, text, textLength); })) {
                    if (a.failure.empty()) NoteBroken(a.storage, a.failure);
                    a.failure += " (" + where() + ")";
                    return kBrokenDocument;
                }
                if (sink.StoredLine(number, text, textLength)) return kPageFull;
                continue;
            }
            // The stream's u8 length carries at most 255 bytes of a record.
            if (length > 255) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", code);
                a.failure = "journal storage: " + where() + ": record " + hex + " of " +
                            std::to_string(length) + " bytes cannot be carried";
                return kBrokenDocument;
            }
            PutHead(field, RecordHead(code, static_cast<uint8_t>(length)));
            if (sink.Field(field, 3, body, length)) return kPageFull;
        }
    }

    EJDumperHost& ej_;
    EJJournalStorage storage_;
    EJWorkingState state_{Traits::kGeneration};
    ReaderPlace reader_;
    uint32_t applied_ = kNoPosition;  // the document last applied to the state
    bool journalOpen_ = true;
    uint32_t overflows_ = 0;        // additions a total could not hold (0x901)
    std::vector<uint8_t> records_;  // the records of the document being written
    char longText_[kEJLongTextMax] = {};
    bool tailLoaded_ = false;  // the range's configuration section holds the final state
    uint64_t builtWholeAhead_ = 0;
    uint64_t batchesMade_ = 0;
    // The text-reference table's texts read so far in the range, by number (with terminator).
    std::vector<std::string> tableTexts_;
    std::string failure_;
    uint32_t openedAt_ = 0;
    DateCache cache_;
    bool rangeSet_ = false;
    int journalNumber_ = -1;  // -1 until read
    bool numbersRead_ = false;
    uint32_t firstNumber_ = 0;
    uint32_t lastNumber_ = 0;
    uint32_t cycleOn_ = UINT32_MAX;  // where the COO began again (ReadNumbers)
    uint32_t from_ = 0;
    uint32_t to_ = 0;
    bool readFault_ = false;
    uint32_t buildDocuments_ = 256;  // documents of a batch built ahead
    size_t buildWorkers_ = 7;
    // What the last range's threads worked in, for the next one.
    std::vector<std::unique_ptr<BuildContext>> warmContexts_;
    std::vector<BuiltBatch> warmBatches_;
    // Last: its workers are stopped before anything else goes.
    std::unique_ptr<Pipeline> pipeline_;
};

// The dumper of an interface class: the generation's body, writing through the view of the
// interface it was made for (a base, so that the view is there before the body and outlives it).
template <class Traits>
class EJDocumentDumperGen34 final : private EJDumperHostOf<typename Traits::Interface>,
                                    public EJDocumentDumperGen34Body<typename Traits::Generation> {
public:
    using Interface = typename Traits::Interface;
    explicit EJDocumentDumperGen34(Interface& ej)
        : EJDumperHostOf<Interface>(ej),
          EJDocumentDumperGen34Body<typename Traits::Generation>(
              static_cast<EJDumperHost&>(*this)) {}
};

}  // namespace journal
