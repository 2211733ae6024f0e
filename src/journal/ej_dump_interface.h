#pragma once
// The outer frame shared by the journal-dump interfaces of generations III and IV: the dump file,
// the page state with its field writer, and the range requests as far as they do not depend on
// the generation's document dumper, which is attached to the interface.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "journal/ej_configuration_section.h"
#include "journal/ej_document_dumper.h"
#include "journal/ej_engine.h"
#include "journal/ej_fixed_texts.h"
#include "journal/ej_print_line.h"
#include "journal/ej_records.h"
#include "journal/ej_working_state.h"

namespace journal {

// Page state and field writer of one family (limit: the bytes a page may hold).
template <uint32_t kLimit, uint32_t kBuffer>
struct EJPageState : EJPageCursor {
    static_assert(kBuffer >= kLimit + 2);
    std::array<uint8_t, kBuffer> buffer{};
    uint32_t written = 0;  // bytes of the buffer that may be other than zero

    void Clear() {
        currentDocument = fieldsDelivered = fieldsCounted = length = 0;
        full = resumed = false;
        status = 0;
        buffer.fill(0);
        written = 0;
    }

    // A new page over the last one. The buffer beyond the page's bytes stays zero as if it were
    // cleared whole; only what the last page wrote is cleared, by Settle() once the page is made
    // (a page writes every byte up to its length).
    void Restart() {
        written = std::max(written, length);
        length = 0;
        full = false;
    }
    void Settle() {
        written = std::max(written, length);
        if (written > length) std::memset(buffer.data() + length, 0, written - length);
        written = length;
    }

    // Skips the fields already delivered, puts the resume mark before the first new one and
    // appends; the mark and the field go in together or not at all. Answers page full. A field
    // may come in two pieces (its head and its bytes), written one after the other.
    bool Write(const void* data, size_t n, bool markSkips = true) {
        return Write(data, n, nullptr, 0, markSkips);
    }
    bool Write(const void* head, size_t headLength, const void* tail, size_t tailLength,
               bool markSkips) {
        if (full) return true;
        if (fieldsCounted < fieldsDelivered) {
            ++fieldsCounted;
            if (markSkips) resumed = true;
            return false;
        }
        const size_t n = headLength + tailLength;
        const size_t need = n + (resumed ? 2 : 0);
        if (length + need > kLimit) {
            full = true;
            return true;
        }
        if (resumed) {
            buffer[length++] = 0xFF;
            buffer[length++] = 0xFF;
            resumed = false;
        }
        EJCopyField(buffer.data() + length, head, headLength);
        EJCopyField(buffer.data() + length + headLength, tail, tailLength);
        length += static_cast<uint32_t>(n);
        ++fieldsDelivered;
        ++fieldsCounted;
        return false;
    }
    // Fields lying one after the other (lengths[i] bytes each, none empty), written as Write
    // would write them one by one, the run that fits copied at once.
    bool WriteRun(const uint8_t* bytes, const uint16_t* lengths, size_t count, bool markSkips) {
        if (full) return true;
        size_t i = 0;
        while (i < count && fieldsCounted < fieldsDelivered) {
            ++fieldsCounted;
            if (markSkips) resumed = true;
            bytes += lengths[i++];
        }
        if (i == count) return false;
        if (resumed) {
            if (length + lengths[i] + 2u > kLimit) {
                full = true;
                return true;
            }
            buffer[length++] = 0xFF;
            buffer[length++] = 0xFF;
            resumed = false;
        }
        // Four fields at a time while they fit: their sums do not wait on one another.
        const size_t room = kLimit - length;
        size_t run = 0;
        const size_t first = i;
        for (; i + 4 <= count; i += 4) {
            const size_t four =
                size_t{lengths[i]} + lengths[i + 1] + (size_t{lengths[i + 2]} + lengths[i + 3]);
            if (run + four > room) break;
            run += four;
        }
        while (i < count && run + lengths[i] <= room) run += lengths[i++];
        std::memcpy(buffer.data() + length, bytes, run);
        length += static_cast<uint32_t>(run);
        fieldsDelivered += static_cast<uint32_t>(i - first);
        fieldsCounted += static_cast<uint32_t>(i - first);
        if (i == count) return false;
        full = true;
        return true;
    }
};

template <uint32_t kLimit, uint32_t kBuffer, bool kGenerationIV>
class EJDumpInterface {
public:
    static constexpr uint32_t kPageLimit = kLimit;

    void AttachDumper(EJDocumentDumper* dumper) { dumper_ = dumper; }
    EJDocumentDumper* Dumper() const { return dumper_; }

    // The path is kept for the engine, which opens the journal read-only at initialisation.
    int OpenDump(const std::string& path) {
        pathRefused_ = path.size() >= EJEngine::kPathField;
        path_ = pathRefused_ ? std::string() : path;
        return 0;
    }
    // 0 opened; otherwise the dump cannot be read (LastError() says why).
    int InitEngine() {
        lastError_.clear();
        if (pathRefused_) {
            lastError_ = "journal dump path too long";
            return kEJJournalUnreadable;
        }
        if (!file_.IsOpen()) {
            if (!file_.Open(path_)) {
                lastError_ = "journal dump cannot be opened";
                return kEJJournalUnreadable;
            }
            openedPath_ = path_;
            ++openCount_;
            ForgetRanges();
        }
        return 0;
    }
    // Counts the openings, so that a dumper knows when the file it read is another.
    uint32_t OpenCount() const { return openCount_; }
    // The path of the dump open now (a later OpenDump names the next one).
    const std::string& OpenedPath() const { return openedPath_; }
    int Close() {
        if (dumper_ != nullptr) dumper_->Closing();
        return file_.Close();
    }
    EJDumpFile& File() { return file_; }
    const std::string& LastError() const { return lastError_; }

    // Field writer of the dumpers: nothing unless output is on, bit 0 of the flags is set and the
    // length is not 0 (generation IV: nor while the keep-state flag is set).
    bool WriteField(const void* data, uint16_t n, uint8_t flags) {
        return WriteField(data, n, nullptr, 0, flags);
    }
    // A field of two pieces: its head, then its bytes.
    bool WriteField(const void* head, uint16_t headLength, const void* tail, size_t tailLength,
                    uint8_t flags) {
        if (!outputOn_ || (flags & 1) == 0 || headLength + tailLength == 0) return page_.full;
        if (kGenerationIV && keepState_) return page_.full;
        return page_.Write(head, headLength, tail, tailLength, !(kGenerationIV && keepState_));
    }
    // Fields lying one after the other, as WriteField would write them one by one.
    bool WriteFields(const uint8_t* bytes, const uint16_t* lengths, size_t count, uint8_t flags) {
        if (!outputOn_ || (flags & 1) == 0) return page_.full;
        if (kGenerationIV && keepState_) return page_.full;
        return page_.WriteRun(bytes, lengths, count, true);
    }
    void SetKeepState(bool on) { keepState_ = on; }
    bool KeepState() const { return keepState_; }
    bool OutputOn() const { return outputOn_; }
    bool TextReferences() const { return textReferences_; }
    EJPageState<kLimit, kBuffer>& Page() { return page_; }
    // Generation IV: the journal's first and last numbers kept with the first page.
    uint32_t JournalFirst() const { return journalFirst_; }
    uint32_t JournalLast() const { return journalLast_; }

    // ---- print lines ------------------------------------------------------------------------
    // The margin shift lowers every placement column while it is on (ej_print_line.h); each
    // placement answers the line breaks its stored bytes hold.
    void SetMarginShift(uint8_t count, bool on) { margin_.Set(count, on); }
    void ResetMarginShift() { margin_.Reset(); }
    int PlaceText(std::string& line, const uint8_t* text, size_t n, size_t column) const {
        return EJPlaceText(line, margin_.Column(column), text, n);
    }
    int PlacePackedNumber(std::string& line, const uint8_t* packed, size_t n, size_t column) const {
        return EJPlacePackedNumber(line, margin_.Column(column), packed, n);
    }
    int PlacePackedNumberWithSuffix(std::string& line, const uint8_t* packed, size_t n, char suffix,
                                    size_t column) const {
        return EJPlacePackedNumberWithSuffix(line, margin_.Column(column), packed, n, suffix);
    }

    // ---- print texts ------------------------------------------------------------------------
    // Fixed text n of the family (456 texts, generation IV 608); empty beyond.
    static void GetFixedText(uint16_t n, EJTextLine& line) {
        EJFixedTexts(kGenerationIV ? 4 : 3).Get(n, line);
    }

    // ---- text references and the end tables ----------------------------------------------
    // The stored-text table holds up to 4,500 entries; the text-reference table 4,500 lines
    // (generation IV 4,000). Generation IV leaves both, and the two flags, alone while it keeps
    // its state.
    static constexpr size_t kStoredTextCapacity = 4500;
    static constexpr size_t kReferenceCapacity = kGenerationIV ? 4000 : 4500;

    // 0: the caller writes the text whole; 1 with code 0: nothing is written for it (references
    // wanted, not yet active); 1 and the code of the text's entry otherwise.
    int LookUpTextReference(uint16_t number, uint16_t& code) {
        return references_.LookUp(number, code);
    }
    void ResetTextReferences() {
        if (KeepsReferences()) return;
        storedTexts_.Reset();
        references_.Reset();
    }
    void SetTextReferencesWanted(bool on) {
        if (KeepsReferences()) return;
        storedTexts_.SetWanted(on);
        references_.SetWanted(on);
    }
    void SetTextReferencesActive(bool on) {
        if (KeepsReferences()) return;
        storedTexts_.SetActive(on);
        references_.SetActive(on);
    }
    size_t TextReferenceCount() const { return references_.Count(); }
    // Wanted and active with no entry yet: every text number below the capacity will get a code.
    bool TextReferencesFromEmpty() const {
        return references_.Wanted() && references_.Active() && references_.Count() == 0;
    }
    // false: every text is written whole (LookUpTextReference answers 0).
    bool TextReferencesWanted() const { return references_.Wanted(); }
    // The two end tables through the field writer (true when the page is full); text(number)
    // gives an entry's text with its terminator.
    template <class Text>
    bool EmitStoredTextTable(Text&& text) {
        return storedTexts_.EmitTable(TableWriter(), text);
    }
    template <class Text>
    bool EmitTextReferenceTable(Text&& text) {
        return references_.EmitTable(TableWriter(), text);
    }

    // ---- configuration section -------------------------------------------------------------
    // The state the section shows: the replay of the working state keeps it (all zero until a
    // replay fills it).
    EJConfigurationState& ConfigurationState() {
        sectionShown_ = -1;  // it may change: its fields are made again
        return configuration_;
    }
    // 1 when the page became full inside the section (it goes on on the next page), 0 when it was
    // written whole; with writeNothing the section is its two marks.
    int EmitConfigurationSection(uint8_t writeNothing) {
        // A section that goes on over pages is written from the same fields on each.
        const int shown = writeNothing == 1 ? 1 : 0;
        if (sectionShown_ != shown) {
            sectionFields_ =
                EJConfigurationFields(kGenerationIV ? 4 : 3, configuration_, shown == 1);
            sectionShown_ = shown;
        }
        return EJEmitConfigurationFields(sectionFields_, TableWriter());
    }

    int QueryRange(EJRangeRequestIII& R, EJPageReply& P) {
        if (kGenerationIV && R.firstPage == 0 && numberPageStatus_ == 0) return kEJAfterLastPage;
        const uint8_t journal = dumper_ ? dumper_->ReadJournalNumber() : 0;
        if (dumper_ == nullptr) lastError_ = "no document dumper for this journal generation";
        if (Unreadable()) return kEJJournalUnreadable;
        if (R.journal == 0 || R.journal > 15 || R.journal != journal) return kEJJournalMismatch;
        if (R.first == 0 && R.firstPage == 1 && R.fromStart == 0) return kEJRangeNotServable;
        // The request is a packed record whose numbers may sit unaligned: the dumper gets them
        // through aligned copies.
        uint32_t first = R.first;
        uint32_t last = R.last;
        // A range across the printer's COO starting again is reversed only as printed.
        if (kGenerationIV) dumper_->PlaceOnNumberLine(first, last);
        R.first = first;
        R.last = last;
        if (Unreadable()) return kEJJournalUnreadable;
        if (R.first > R.last) return kEJRangeNotServable;
        if (!kGenerationIV && R.numberCycleMode == 1) {
            const bool resolved =
                dumper_->ResolveCooCycle(R.journal, first, last, R.referenceDay, R.keyKind);
            R.first = first;
            R.last = last;
            if (!resolved) return kEJRangeNotServable;
        }
        uint32_t f = 0;
        uint32_t l = 0;
        dumper_->GetDocumentNumberRange(f, l);
        if (Unreadable()) return kEJJournalUnreadable;
        if (f == 0 && l != 0) f = 1;
        if (!kGenerationIV && R.numberCycleMode != 1) f %= 1000000;
        if (!(f <= R.first || f <= R.last || (R.first == 0 && R.fromStart)))
            return kEJRangeNotServable;
        if (l < R.first && l < R.last) {
            if (R.fromStart == 1 && R.first == R.last) {
                R.first = R.last = l;
            } else {
                return kEJRangeNotServable;
            }
        }
        if (R.first < f && (R.first != 0 || R.fromStart == 0)) R.first = f;
        if (l < R.last) R.last = l;
        if (f == 0 && l == 0) return kEJEmptyJournal;

        outputOn_ = true;
        inProgress_ = true;
        textReferences_ = R.textReferences != 0;
        if (R.newPage) {
            if (R.firstPage) {
                page_.Clear();
                const bool days = R.keyKind == kKeyDates;
                const uint16_t red1 = R.keyKind == kKeyReductions ? R.firstReduction : 0;
                const uint16_t red2 = R.keyKind == kKeyReductions ? R.lastReduction : 0;
                uint32_t length = 0;
                dumper_->BuildStreamHeader(
                    R.first, R.last, red1, red2, days ? &R.firstDay : nullptr,
                    days ? &R.lastDay : nullptr, 2, page_.buffer.data(), length);
                page_.length = length > kLimit ? kLimit : length;
                if (kGenerationIV) {
                    journalFirst_ = f;
                    journalLast_ = l;
                }
            } else {
                page_.Restart();
            }
        }
        page_.full = false;
        page_.fieldsCounted = 0;  // every pass replays the current document from its start
        uint8_t status = dumper_->ProducePage(R.first, R.last, R.journal, R.firstPage, R.fromStart);
        page_.Settle();
        if (Unreadable()) {
            outputOn_ = inProgress_ = textReferences_ = false;
            if (kGenerationIV) numberPageStatus_ = 0;
            return kEJJournalUnreadable;
        }
        if (page_.length == 0) status = 0;
        page_.status = status;
        P.status = status;
        P.page = page_.buffer.data();
        P.length = page_.length;
        lastPage_ = P;
        if (kGenerationIV) numberPageStatus_ = status;
        outputOn_ = inProgress_ = textReferences_ = false;
        return kEJOk;
    }

    // Generation III answers with an EJRangeReply; generation IV with the page alone.
    template <class Reply>
    int QueryDateRangeInto(const EJDateRangeRequestIII& D, Reply& E) {
        if (kGenerationIV && D.firstPage == 0 && datePageStatus_ == 0) return kEJAfterLastPage;
        const uint8_t journal = dumper_ ? dumper_->ReadJournalNumber() : 0;
        if (dumper_ == nullptr) lastError_ = "no document dumper for this journal generation";
        if (Unreadable()) return kEJJournalUnreadable;
        if (D.journal == 0 || D.journal > 15 || D.journal != journal) return kEJJournalMismatch;
        uint32_t first = 0;
        uint32_t last = 0;
        lastPage_ = EJPageReply{};
        int r = dumper_->RunDateRange(D, D.reportRange == 1, first, last);
        if (Unreadable()) r = kEJJournalUnreadable;
        if (r == kEJOk && D.producePage == 1) {
            E.status = lastPage_.status;
            E.page = lastPage_.page;
            E.length = lastPage_.length;
            if constexpr (requires { E.first; }) {
                if (D.reportRange == 1) {
                    E.first = first;
                    E.last = last;
                }
            }
            if (kGenerationIV) datePageStatus_ = lastPage_.status;
        }
        return r;
    }

protected:
    bool KeepsReferences() const { return kGenerationIV && keepState_; }
    static EJConfigurationState NewConfigurationState() {
        EJConfigurationState state;
        state.totals = EJTotals(kGenerationIV ? 4 : 3);
        return state;
    }
    auto TableWriter() {
        return [this](const void* data, size_t n) {
            return WriteField(data, static_cast<uint16_t>(n), 1);
        };
    }

    // A range of the last opening, failed or left before its last page, is nothing to follow up
    // in the dump opened now: its page, its references and its page statuses go, as a new
    // interface has none (the dumper forgets its side when it sees the opening count change).
    void ForgetRanges() {
        page_.Clear();
        storedTexts_ = {};
        references_ = {};
        numberPageStatus_ = datePageStatus_ = 0;
    }

    // A dump the dumper could not read: its reason becomes the interface's.
    bool Unreadable() {
        if (dumper_ == nullptr || dumper_->Failure().empty()) return false;
        lastError_ = dumper_->Failure();
        return true;
    }

    EJDocumentDumper* dumper_ = nullptr;
    uint32_t openCount_ = 0;
    std::string path_;
    std::string openedPath_;
    bool pathRefused_ = false;
    EJDumpFile file_;
    std::string lastError_;
    EJPageState<kLimit, kBuffer> page_;
    EJPageReply lastPage_;
    bool outputOn_ = false;
    bool inProgress_ = false;
    bool textReferences_ = false;
    bool keepState_ = false;
    uint32_t journalFirst_ = 0;
    uint32_t journalLast_ = 0;
    EJTextReferences<kStoredTextCapacity> storedTexts_;
    EJTextReferences<kReferenceCapacity> references_;
    EJConfigurationState configuration_ = NewConfigurationState();
    // The section's fields as last made from configuration_ (-1 none; 1 with writeNothing).
    std::vector<std::string> sectionFields_;
    int sectionShown_ = -1;
    EJMarginShift margin_;
    // Generation IV: status of the last page of a number request and of a date request.
    uint8_t numberPageStatus_ = 0;
    uint8_t datePageStatus_ = 0;
};

}  // namespace journal
