#pragma once
// What the journal-dump interfaces of generations III and IV use of their document dumpers: the
// dumpers read the journal's records and write the rebuilt stream through the interface's field
// writer. The dumpers themselves come with their own generation's sources.

#include <cstdint>
#include <string>

#include "journal/ej_dates.h"
#include "journal/ej_records.h"

namespace journal {

// Where a page stands: the part of an interface's page state that a dumper moves while it walks
// a range, alike for every page size.
struct EJPageCursor {
    uint32_t currentDocument = 0;
    uint32_t fieldsDelivered = 0;
    uint32_t fieldsCounted = 0;
    uint32_t length = 0;
    bool full = false;
    uint8_t status = 0;
    bool resumed = false;
};

class EJDocumentDumper {
public:
    virtual ~EJDocumentDumper() = default;

    // The dump's journal number (1..15), 0 when it has none.
    virtual uint8_t ReadJournalNumber() = 0;
    // The numbers of the journal's first and last documents (0 when none): generation III the
    // first record after the opening documents and the last record, top bits cleared; generation
    // IV over both journal areas, the last on the journal's line of numbers (PlaceOnNumberLine).
    virtual void GetDocumentNumberRange(uint32_t& first, uint32_t& last) = 0;
    // Numbers as the printer printed them placed on the journal's line of numbers, which runs on
    // across the COO's new starts (generation IV; generation III numbers run on by themselves).
    virtual void PlaceOnNumberLine(uint32_t& first, uint32_t& last) {
        (void)first;
        (void)last;
    }
    // Generation III: numbers given within a cycle of 1,000,000 made absolute against the
    // reference day; false when no cycle matches.
    virtual bool ResolveCooCycle(uint8_t journal, uint32_t& first, uint32_t& last,
                                 EJDayNumber referenceDay, uint8_t keyKind) = 0;
    // Writes the 108-byte stream header at the page start and sets the page length to it.
    // firstDay and lastDay are null for the key kinds that carry no days.
    virtual void BuildStreamHeader(uint32_t first, uint32_t last, uint16_t firstReduction,
                                   uint16_t lastReduction, const EJDayNumber* firstDay,
                                   const EJDayNumber* lastDay, uint8_t headerKind, uint8_t* page,
                                   uint32_t& length) = 0;
    // Produces one page through the interface's field writer; 1 more pages follow, 0 last page.
    virtual uint8_t ProducePage(uint32_t first, uint32_t last, uint8_t journal, uint8_t firstPage,
                                uint8_t fromStart) = 0;
    // The date handler: resolves the days to positions (with its own cache) and runs the
    // interface's number-range request; the report variant answers the positions found.
    virtual int RunDateRange(const EJDateRangeRequestIII& request, bool report, uint32_t& first,
                             uint32_t& last) = 0;
    // The interface closes its dump: what the dumper keeps running for a range ends now.
    virtual void Closing() {}
    // Why the dump could not be read ("" while it could): the query then answers 0x8A.
    virtual const std::string& Failure() const {
        static const std::string kNone;
        return kNone;
    }
};

}  // namespace journal
