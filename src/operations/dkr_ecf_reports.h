#pragma once
// The readings, reports and printer control of a printer of the second command set (DKR/ECF):
// reading X, reduction Z, fiscal-memory report, the reduction's transfer report, the detail-memory
// reprint, and the drawer, paper cut and reading interruption.

#include <string>

#include "session/interface_core.h"

namespace operations {

class DkrEcfReports {
public:
    explicit DkrEcfReports(session::InterfaceCore& session) : session_(session) {}

    // Mode 0 prints; mode 1 also gathers the reading's text, block by block, into out.
    int ReadingX(int mode, std::string* out);
    int ReductionZ(const char* date, const char* time, int mode, std::string* out);
    // output 1 gathers the text as the reading X does. A refused argument is named by its place
    // in the caller's call: the kind's is `kindArgument`, the format and the range's bounds the
    // ones after it, and the output the one before it (none when the kind comes first).
    int FiscalMemoryReport(int output, int kind, int format, const char* from, const char* to,
                           std::string* out, int kindArgument = 2);
    int PrintRtdReductionReport(const char* text);
    int ReprintDetailMemory(int kind, const char* from, const char* to);

    int OpenCashDrawer();
    int CutPaper();
    int InterruptReading();

private:
    // Sends a report command with the context given; with out, gathers every block's text.
    int RunReport(int index, std::vector<std::string> texts, int context, std::string* out);
    int RunControl(int index);

    session::InterfaceCore& session_;
};

}  // namespace operations
