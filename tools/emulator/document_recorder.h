#pragma once
// What a command leaves in the printer's memories. The table runs every native command between
// a recorder's construction (which keeps what the command may consume: the open coupon or
// receipt, the day's totals) and Finish (which, when the command was taken, writes the fiscal
// memory's records of a reduction Z or a day opening and the document the command printed into
// the detail-tape memory). The commands themselves stay free of memory bookkeeping.

#include <cstdint>
#include <memory>

#include "commands.h"

namespace emulator {

class DocumentRecorder {
public:
    DocumentRecorder(CommandContext& context, const NativeRequest& request);
    ~DocumentRecorder();
    void Finish(const NativeResult& result);

private:
    struct Before;
    class Finishing;  // Finish's steps
    CommandContext& context_;
    const NativeRequest& request_;
    std::unique_ptr<Before> before_;
    // A recorder made while another one is recording (a command of the second set that runs its
    // native twin) records nothing: the outer one writes the memories once.
    bool nested_ = false;
};

}  // namespace emulator
