#pragma once
// The printer's small utilities beside the documents: paper feed and cut, the customer display
// and the transfer of the printer's firmware image in blocks. Each is one command, judged by the
// strict rule (0 only when the run and the printer's return code are both 0) or, for the paper,
// the printing rule (a printing error, 28, passes through).

#include <string>

#include "session/interface_core.h"

namespace operations {

class PrinterUtilities {
public:
    explicit PrinterUtilities(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::CutPaper: 0702. The second command set's cut is not available yet.
    int CutPaper();
    // InterfaceCore::FeedPaper: 0701 with "%d" of the lines taken as an unsigned number modulo
    // 100; on the second command set the data query's pair (35, lines), whose result it returns.
    int FeedPaper(int lines);

private:
    session::InterfaceCore& session_;
};

}  // namespace operations
