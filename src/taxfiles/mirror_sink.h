#pragma once
// Where the report multiplexer hands the document mirror ("_ESP.txt"). The renderer that rebuilds
// each printed document as text plugs in here; until it does, a run has no mirror sink and writes
// no mirror file.

#include <string>

namespace taxfiles {

class MirrorSink {
public:
    virtual ~MirrorSink() = default;
    // The run's mirror starts: its final path, the work folder for scratch files and the mask of
    // document kinds to render (1 coupon, 2 reduction Z, 4 fiscal-memory reading, 8 reading X,
    // 0x10 management report, 0x20 card voucher, 0x40 non-fiscal voucher, 0x80 cancellations).
    virtual bool Open(const std::string& path, const std::string& workFolder, int kindMask) = 0;
    // Puts the mirror under its name; false when it could not be written.
    virtual bool Close() = 0;
    // Gives the mirror up: nothing under its name.
    virtual void Discard() = 0;
};

}  // namespace taxfiles
