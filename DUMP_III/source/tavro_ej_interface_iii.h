#pragma once
// The journal-dump interface of generation-III printers.

#include "journal/ej_dump_interface.h"

namespace journal {

class EJInterface_III : public EJDumpInterface<4256, 4384, false> {
public:
    int QueryDateRange(const EJDateRangeRequestIII& request, EJRangeReply& reply) {
        return QueryDateRangeInto(request, reply);
    }
    static void GetComponentVersion(uint8_t& major, uint8_t& minor, uint8_t& patch) {
        major = 1;
        minor = 0;
        patch = 1;
    }
    static uint16_t GetComponentRevision() { return 310; }
};

}  // namespace journal
