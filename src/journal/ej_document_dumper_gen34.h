#pragma once
// The document dumper of generations III and IV, written once over a trait set per generation
// (DUMP_III/source, DUMP_IV/source): it reads the journal storage of the dump open in its
// interface and writes the documents of a range as the generation's detail-tape document stream,
// page by page through the interface's field writer.
//
// A traits type gives: Interface (the generation's interface class), kGeneration, kBoardTag,
// kRevision, kCodeShift and kEndCode (the stream's template codes), kNumberCycle (generation III:
// the stream's COO is the journal's number modulo it; 0 none), kAreas (generation IV: the
// journal in two areas) and kReferenceCapacity (the text-reference table's entries).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "journal/ej_document_dumper.h"
#include "journal/ej_journal_storage.h"
#include "journal/ej_records.h"
#include "journal/ej_working_state.h"

namespace journal {

// DDMMYYYY of a journal day ("00000000" for none).
std::string EJStreamDateText(EJDayNumber day);
// A number as the zero-padded decimal field of a stream header.
std::string EJStreamNumberText(uint64_t value, size_t width);

template <class Traits>
class EJDocumentDumperGen34 final : public EJDocumentDumper {
public:
    using Interface = typename Traits::Interface;
    explicit EJDocumentDumperGen34(Interface& ej) : ej_(ej) {}

    const std::string& Failure() const override { return failure_; }

    uint8_t ReadJournalNumber() override {
        if (!Ready()) return 0;
        // The dump does not change while it is open: its journal number is read once.
        if (journalNumber_ >= 0) return static_cast<uint8_t>(journalNumber_);
        journalNumber_ = 0;
        EJStoredDocument d;
        if (!storage_.ReadDocument(kEJIdentificationPosition, d)) {
            // Generation IV takes the first journal when the identification is there but its
            // number record cannot be read.
            uint16_t type = 0;
            if (Traits::kGeneration == 4 &&
                storage_.ReadDocumentType(kEJIdentificationPosition, type) &&
                type == kIdentificationType) {
                journalNumber_ = 1;
                return 1;
            }
            return Broken();
        }
        if (d.type != kIdentificationType) return 0;
        // The identification's head record holds the journal number at byte 18.
        uint64_t at = d.records - 4 - kIdentificationBody;
        EJStorageRecord r;
        uint8_t body[kIdentificationBody];
        if (!storage_.ReadRecord(at, d.end, r) || !storage_.ReadBody(r, body, sizeof body))
            return Broken();
        journalNumber_ = body[18];
        return body[18];
    }

    void GetDocumentNumberRange(uint32_t& first, uint32_t& last) override {
        first = last = 0;
        if (!Ready() || storage_.Documents() <= kEJFirstDocumentPosition) return;
        if (!numbersRead_) {
            EJStoredDocument a;
            EJStoredDocument b;
            if (!storage_.ReadDocument(kEJFirstDocumentPosition, a) ||
                !storage_.ReadDocument(storage_.Documents() - 1, b)) {
                Broken();
                return;
            }
            firstNumber_ = a.number;
            lastNumber_ = b.number;
            numbersRead_ = true;
        }
        first = firstNumber_;
        last = lastNumber_;
    }

    // Generation IV: the first numbers of the two areas, and the first and last numbers over both
    // (0 when an area holds no document).
    void FindFirstDocumentNumber(uint32_t& area1, uint32_t& area2) {
        area1 = area2 = 0;
        if (!Ready()) return;
        const uint32_t split = storage_.FirstAreaDocuments();
        EJStoredDocument d;
        if (split > kEJFirstDocumentPosition && storage_.ReadDocument(kEJFirstDocumentPosition, d))
            area1 = d.number;
        const uint32_t second = split < kEJFirstDocumentPosition ? kEJFirstDocumentPosition : split;
        if (second < storage_.Documents() && storage_.ReadDocument(second, d)) area2 = d.number;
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
            const uint32_t at = storage_.LowerBoundNumber(first + offset);
            EJStoredDocument d;
            if (at >= storage_.Documents() || !storage_.ReadDocument(at, d)) break;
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
                           storage_.ReadDocument(from_, a) && storage_.ReadDocument(to_, b);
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
        auto& page = ej_.Page();
        if (!Ready()) return 0;
        if (firstPage) {
            if (!rangeSet_) {
                if (first == 0 && fromStart) first = 1;
                if (!RangePositions(first, last, from_, to_)) return 0;
            }
            rangeSet_ = false;
            page.currentDocument = from_;
            page.fieldsDelivered = 0;
            // Texts of the range may be written as references when the request wants them.
            ej_.ResetTextReferences();
            ej_.SetTextReferencesWanted(ej_.TextReferences());
            ej_.SetTextReferencesActive(true);
        }
        // The documents one after the other; a full page ends the pass inside one, which the
        // next page produces again from its start, skipping what was delivered.
        while (page.currentDocument <= to_) {
            const int r = WriteDocument(page.currentDocument);
            if (r == kPageFull) return 1;
            if (r == kBrokenDocument) return 0;
            ++page.currentDocument;
            page.fieldsDelivered = 0;
            page.fieldsCounted = 0;
        }
        // After the documents: the configuration section, the stored-text table (the storage
        // holds no stored long texts: always empty) and the text-reference table. A page that
        // starts with them marks itself as going on, so that the mark the join drops is not
        // theirs.
        if (page.length == 0 && page.fieldsDelivered == 0) page.resumed = true;
        const auto noText = [](uint16_t) { return std::string(); };
        const auto lineText = [this](uint16_t number) {
            char text[kEJStoredTextMax];
            size_t n = 0;
            // Read once already for its line: failing now, the dump cannot be read (0x8A).
            if (!storage_.ReadStoredText(number, text, sizeof text, n)) {
                Broken();
                n = 0;
            }
            return std::string(text, n) + '\0';
        };
        if (ej_.EmitConfigurationSection(0) == 1 || ej_.EmitStoredTextTable(noText) ||
            ej_.EmitTextReferenceTable(lineText))
            return 1;
        return 0;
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
            if (!storage_.ReadDocument(kEJFirstDocumentPosition, f) ||
                !storage_.ReadDocument(documents - 1, l)) {
                Broken();
                return kEJJournalUnreadable;
            }
            // The last document's day stands for today: a dump is read long after it was made.
            if (d2 < f.day || d1 > l.day) return refused ? refused : kEJRangeNotServable;
            const uint32_t from = storage_.LowerBoundDay(d1);
            const uint32_t after = d2 >= kLastDay ? documents : storage_.LowerBoundDay(d2 + 1);
            if (!failure_.empty() || !storage_.Failure().empty()) {
                Broken();
                return kEJJournalUnreadable;
            }
            EJStoredDocument a;
            EJStoredDocument b;
            if (from >= after || !storage_.ReadDocument(from, a) ||
                !storage_.ReadDocument(after - 1, b))
                return refused ? refused : kEJRangeNotServable;
            cache_ = {true, d1, d2, request.producePage, a.number, b.number};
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
    static constexpr int kDocumentDone = 0;
    static constexpr int kPageFull = 1;
    static constexpr int kBrokenDocument = 2;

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
        if (!ej_.File().IsOpen()) return false;
        if (openedAt_ != ej_.OpenCount() || !storage_.IsOpen()) {
            openedAt_ = ej_.OpenCount();
            failure_.clear();
            cache_ = {};
            rangeSet_ = false;
            journalNumber_ = -1;
            numbersRead_ = false;
            if (!storage_.Open(ej_.File(), Traits::kGeneration)) {
                failure_ = storage_.Failure();
                return false;
            }
        }
        return failure_.empty();
    }

    uint8_t Broken() {
        failure_ =
            storage_.Failure().empty() ? "journal storage cannot be read" : storage_.Failure();
        return 0;
    }

    uint32_t StreamNumber(uint32_t number) const {
        return Traits::kNumberCycle != 0 ? number % Traits::kNumberCycle : number;
    }

    // The positions of the first and last documents whose numbers lie in [first, last].
    bool RangePositions(uint32_t first, uint32_t last, uint32_t& from, uint32_t& to) {
        from = storage_.LowerBoundNumber(first);
        const uint32_t after =
            last == UINT32_MAX ? storage_.Documents() : storage_.LowerBoundNumber(last + 1);
        if (!storage_.Failure().empty()) {
            Broken();
            return false;
        }
        if (from >= after) return false;
        to = after - 1;
        return true;
    }

    std::string IdentityText(uint16_t code) {
        EJStoredDocument d;
        if (!storage_.ReadDocument(kEJIdentificationPosition, d)) return std::string();
        uint64_t at = d.records;
        EJStorageRecord r;
        while (storage_.ReadRecord(at, d.end, r)) {
            if (r.code != code) continue;
            char text[64] = {};
            const size_t n = r.length < sizeof text - 1 ? r.length : sizeof text - 1;
            if (!storage_.ReadBody(r, text, n)) break;
            return std::string(text, strnlen(text, n));
        }
        return std::string();
    }
    std::string IdentityFirmware() {
        EJStoredDocument d;
        if (!storage_.ReadDocument(kEJIdentificationPosition, d)) return std::string();
        uint64_t at = d.records - 4 - kIdentificationBody;
        EJStorageRecord r;
        uint8_t body[kIdentificationBody];
        if (!storage_.ReadRecord(at, d.end, r) || !storage_.ReadBody(r, body, sizeof body))
            return std::string();
        return std::string(reinterpret_cast<const char*>(body + 10), 8);
    }

    static void Put16(uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void Put32(uint8_t* p, uint32_t v) {
        Put16(p, v);
        Put16(p + 2, v >> 16);
    }

    // One document as the stream holds it: its head, each record a field, its end record.
    int WriteDocument(uint32_t position) {
        EJStoredDocument d;
        if (!storage_.ReadDocument(position, d)) {
            Broken();
            return kBrokenDocument;
        }
        uint8_t field[3 + 255];
        Put16(field, d.type);
        Put32(field + 2, StreamNumber(d.number));
        Put16(field + 6, d.day);
        Put32(field + 8, d.seconds);
        Put16(field + 12, d.crz);
        Put32(field + 14, d.counter);
        if (ej_.WriteField(field, kDocumentHead, 1)) return kPageFull;
        const auto where = [position] {
            return "document at position " + std::to_string(position);
        };
        // The document's records are read in one piece and walked in memory.
        const uint64_t size = d.end - d.records;
        if (size > kLargestDocument) {
            failure_ = "journal storage: " + where() + " holds " + std::to_string(size) +
                       " bytes, more than a document can";
            return kBrokenDocument;
        }
        const uint8_t* p = storage_.View(d.records, static_cast<size_t>(size));
        if (p == nullptr) {
            records_.resize(static_cast<size_t>(size));
            if (!storage_.Read(d.records, records_.data(), records_.size())) {
                Broken();
                return kBrokenDocument;
            }
            p = records_.data();
        }
        const uint8_t* const end = p + size;
        while (true) {
            if (end - p < 4 || end - p - 4 < (p[2] | p[3] << 8)) {
                failure_ = "journal storage: " + where() + " ends before its end record";
                return kBrokenDocument;
            }
            const uint16_t code = static_cast<uint16_t>(p[0] | p[1] << 8);
            const uint16_t length = static_cast<uint16_t>(p[2] | p[3] << 8);
            const uint8_t* body = p + 4;
            p = body + length;
            size_t n = 0;
            const void* tail = nullptr;  // the field's bytes after its head
            size_t tailLength = 0;
            if (code == kEJEndDataRecord) {
                if (length < 6) {
                    failure_ = "journal storage: " + where() + ": its end record is short";
                    return kBrokenDocument;
                }
                Put16(field, Traits::kEndCode);
                std::memcpy(field + 2, body, 6);
                return ej_.WriteField(field, 8, 1) ? kPageFull : kDocumentDone;
            }
            if (code == kEJStoredLineRecord) {
                const char* text = nullptr;
                size_t textLength = 0;
                const uint16_t number =
                    length < 2 ? 0 : static_cast<uint16_t>(body[0] | body[1] << 8);
                if (length < 2 || !storage_.StoredText(number, text, textLength)) {
                    Broken();
                    failure_ += " (" + where() + ")";
                    return kBrokenDocument;
                }
                Put16(field, kStreamLine + Traits::kCodeShift);
                // A line that starts with a control byte is always written whole: the end table
                // could not tell its entry from the table's total.
                uint16_t reference = 0;
                const bool named = textLength > 0 && static_cast<uint8_t>(text[0]) >= 0x20 &&
                                   ej_.LookUpTextReference(number, reference) == 1;
                if (named && reference == 0) continue;  // wanted, not active: nothing written
                if (named) {
                    field[2] = 1 + kReferenceSize;
                    field[3] = kReferenceSize;
                    field[4] = kReferenceMark;
                    Put16(field + 5, reference);
                    n = 4 + kReferenceSize;
                } else {
                    field[2] = static_cast<uint8_t>(textLength + 1);
                    field[3] = static_cast<uint8_t>(textLength);
                    tail = text;
                    tailLength = textLength;
                    n = 4;
                }
            } else {
                // The stream's u8 length carries at most 255 bytes of a record.
                if (length > 255) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%04X", code);
                    failure_ = "journal storage: " + where() + ": record " + hex + " of " +
                               std::to_string(length) + " bytes cannot be carried";
                    return kBrokenDocument;
                }
                Put16(field, static_cast<uint32_t>(code + Traits::kCodeShift));
                field[2] = static_cast<uint8_t>(length);
                tail = body;
                tailLength = length;
                n = 3;
            }
            if (ej_.WriteField(field, static_cast<uint16_t>(n), tail, tailLength, 1))
                return kPageFull;
        }
    }

    Interface& ej_;
    EJJournalStorage storage_;
    std::vector<uint8_t> records_;  // the records of the document being written
    std::string failure_;
    uint32_t openedAt_ = 0;
    DateCache cache_;
    bool rangeSet_ = false;
    int journalNumber_ = -1;  // -1 until read
    bool numbersRead_ = false;
    uint32_t firstNumber_ = 0;
    uint32_t lastNumber_ = 0;
    uint32_t from_ = 0;
    uint32_t to_ = 0;
};

}  // namespace journal
