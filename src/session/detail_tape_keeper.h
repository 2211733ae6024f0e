#pragma once
// The segmented detail-tape keeper's part in the configuration commands: a consistency check
// before a table changes on an older firmware, and the record of the change once the printer took
// it. The keeper itself comes with the file jobs; until it is wired each step is empty and skipped.

#include <functional>

namespace session {

struct DetailTapeKeeper {
    // The open-of-day consistency check; its result is not the command's.
    std::function<int()> checkAtDayOpening;
    // Records a change the printer accepted: the range layout below firmware 300, the stream
    // layout from 300 on.
    std::function<void(int firmwareNumber)> syncLayout;

    void CheckAtDayOpening() const {
        if (checkAtDayOpening) checkAtDayOpening();
    }
    void SyncLayout(int firmwareNumber) const {
        if (syncLayout) syncLayout(firmwareNumber);
    }
};

}  // namespace session
