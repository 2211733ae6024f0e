#pragma once
// The printer's small utilities beside the documents: paper feed and cut, the customer display
// and the transfer of the printer's firmware image in blocks. Each is one command, judged by the
// strict rule (0 only when the run and the printer's return code are both 0) or, for the paper,
// the printing rule (a printing error, 28, passes through).

#include <cstdint>
#include <string>
#include <vector>

#include "link/printer_command.h"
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

    // InterfaceCore::DisplayText: DD02 with the text as given (no cut, no code-page change).
    int DisplayText(const char* text);
    // InterfaceCore::DisplaySetCursor: DD10 with "%d" of the column and the row (a 0 goes out as
    // an empty text); the mode picks the extension.
    int DisplaySetCursor(int mode, int column, int row);
    int DisplayClear(int mode);
    // InterfaceCore::ConfigureDisplay: DD20 for each setting of 16 or less (taken as unsigned),
    // variant 0, 1, 2 by its place; the first refusal ends it.
    int ConfigureDisplay(int setting0, int setting1, int setting2);
    int InitializeDisplay(int mode);

    // The firmware image's data a 0220 reply carries: at most a block buffer of this size.
    static constexpr size_t kFirmwareBlockBytes = 2048;
    // InterfaceCore::StartFirmwareDownload, DownloadFirmwareBlock, FinishFirmwareDownload: the
    // image read in blocks; a block's bytes (as many as its count slot says, never more than
    // the reply holds or kFirmwareBlockBytes) go to data, which the caller sizes for a block.
    int StartFirmwareDownload();
    int DownloadFirmwareBlock(const char* block, std::vector<uint8_t>* data);
    int FinishFirmwareDownload(std::vector<uint8_t>* data);

private:
    int RunStrict(int32_t group, int32_t index, printerlink::CommandParams params,
                  printerlink::CommandReply* reply = nullptr);
    int FirmwareStep(int32_t variant, const std::string& text, std::vector<uint8_t>* data);

    session::InterfaceCore& session_;
};

}  // namespace operations
