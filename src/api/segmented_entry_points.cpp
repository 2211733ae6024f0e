// The segmented detail-tape keeper's entry points: the switch and the stream adjustment.

#include "api/frame.h"
#include "api/segmented_keeper.h"

namespace api {

// One keeper for the process, built on first use; WireSegmentedKeeper and every entry point below
// reach the same object through this accessor.
jobs::SpreadBackup& SegmentedKeeper() {
    static jobs::SpreadBackup keeper;
    return keeper;
}

void WireSegmentedKeeper() {
    // Static so the printer outlives the pointer Attach keeps; it is built once over the session
    // core, on the first call.
    static jobs::SessionSpreadBackupPrinter printer(Core());
    // The keeper starts switched on exactly when the configuration's SpreadDownload is nonzero.
    SegmentedKeeper().Attach(&printer, Core().config.SpreadDownload != 0);
    jobs::WireSpreadBackup(Core(), SegmentedKeeper());
}

}  // namespace api

namespace {

// The keeper's switch is set before the core's; the call's result is the core's alone, whatever
// the keeper did.
int SwitchSegmentedDownload(int enable) {
    api::SegmentedKeeper().SetEnabled(enable != 0);
    return api::Core().SwitchSegmentedDownload(enable);
}

}  // namespace

// This entry point and the configuration one below run the same switch through the same frame,
// differing only in the logged name.
TAVRO_API int TAVRO_CALL TAVRO_Download_Segmentado_MFD(int enable) {
    return api::RunFrameAB(api::logged::TAVRO_Download_Segmentado_MFD, api::Args(enable), 1,
                           [&] { return SwitchSegmentedDownload(enable); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Download_Segmentado_MFD(int enable) {
    return api::RunFrameAB(api::logged::TAVRO_Config_Download_Segmentado_MFD, api::Args(enable), 1,
                           [&] { return SwitchSegmentedDownload(enable); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Ajusta_Binario_Segmentado() {
    return api::RunFrameAB(api::logged::TAVRO_Config_Ajusta_Binario_Segmentado, api::NoArgs, 1,
                           [&] { return api::SegmentedKeeper().AdjustStreamLayout(); });
}
