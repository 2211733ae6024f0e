#pragma once
// The journal-dump interface of generation-IV printers: 33,824-byte pages, two journal areas, and
// no follow-up page after a last one.

#include "journal/ej_dump_interface.h"
#include "journal/ej_fixed_texts.h"
#include "journal/ej_print_line.h"

namespace journal {

struct EJJournalArea {
    uint64_t start = 0;
    uint64_t end = 0;
};

class EJInterface_IV : public EJDumpInterface<33824, 33952, true> {
public:
    int QueryDateRange(const EJDateRangeRequestIV& request, EJPageReply& reply) {
        return QueryDateRangeInto(request, reply);
    }
    // Source of the journal: 0 plain file, 1 a segmented download read through two areas, 2 a
    // file given by the caller. Passed on to the engine before the query.
    void SetSourceMode(uint8_t mode) { sourceMode_ = mode; }
    uint8_t SourceMode() const { return sourceMode_; }
    void SetFirstArea(uint64_t start, uint64_t end) { areas_[0] = {start, end}; }
    void SetSecondArea(uint64_t start, uint64_t end) { areas_[1] = {start, end}; }
    const EJJournalArea& Area(int n) const { return areas_[n == 2 ? 1 : 0]; }
    static void GetComponentVersion(uint8_t& major, uint8_t& minor, uint8_t& patch) {
        major = 1;
        minor = 0;
        patch = 1;
    }
    static uint16_t GetComponentRevision() { return 500; }
    // A long text after fixed text 333, the label it is printed beside: what does not fit the
    // label's line goes into the second.
    static void SplitTextAfterLabel(std::string_view text, std::string& line1, std::string& line2) {
        EJSplitTextAfterLabel(text, EJFixedTexts(4).Text(kTextLabel).size(), line1, line2);
    }
    static constexpr uint16_t kTextLabel = 333;

private:
    uint8_t sourceMode_ = 0;
    EJJournalArea areas_[2];
};

}  // namespace journal
