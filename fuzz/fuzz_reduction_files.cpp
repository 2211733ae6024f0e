// Files of the per-printer folder that the library reads back after a crash or a later call:
// the text mirror of a reduction Z ("RZ_ESP.txt"), from which "LReductionData.dat" is rebuilt,
// the pending-process marker ("process.txt"), and the fiscal-memory readings saved beside a
// mirror ("LMF/<COO>.txt") that are merged into it. All are outside input once on the disk.
//
// First input byte, low two bits: 0 the rest is a mirror; whatever it holds, reading it must end,
// and the last-reduction line built from what it gave must have the file's one width.
// 1: the rest is "process.txt"; reading the marker gives 0..3, and resuming hands the printer no
// more text than the marker holds after its kind.
// 2 or 3: the rest is a mirror file, then after "\n#--\n" the saved reading "LMF/000012.txt";
// merging the saved reading into the mirror must end, and never grow the mirror by more than the
// saved reading for each of the mirror's lines.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "operations/fiscal_memory_readings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "queries/last_reduction_file.h"
#include "queries/reduction_mirror_reader.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kSerial = "TV051500000000000202";

struct Session {
    testsupport::TempDir dir{"tavro-fuzz-reduction"};
    platform::FakeClock clock;
    std::unique_ptr<session::InterfaceCore> core;
    size_t printed = 0;
    bool printedCalled = false;

    Session() {
        std::ofstream(dir.Path() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << dir.Path()
            << "/data/</Path></FISCAL></TAVRO>";
        session::Environment env;
        env.clock = &clock;
        env.hostExecutablePath = dir.Path() + "/pos";
        env.fixedFolderRoot = dir.Path() + "/root";
        env.registryFile = dir.Path() + "/reg.txt";
        session::PrinterHooks hooks;
        hooks.readSerialNumber = [](std::string& serial) {
            serial = kSerial;
            return 0;
        };
        hooks.printNonFiscalText = [this](const std::string& text) {
            printedCalled = true;
            printed = text.size();
            return 0;
        };
        core = std::make_unique<session::InterfaceCore>(std::move(env), std::move(hooks));
    }
};

void WriteBytes(const std::string& path, std::string_view bytes) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty piece of the input may have no data pointer at all, which fwrite must not get.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

Session& TheSession() {
    static Session session;
    return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        session::LastReductionRecord record;
        queries::ReadReductionMirror(rest, record);
        if (queries::LastReductionFile::Line(record).size() != queries::lrfile::kLength)
            std::abort();
        return 0;
    }
    Session& s = TheSession();
    if (!s.core->ResolvePrinterFolder()) return 0;
    if ((data[0] & 2) != 0) {
        const size_t split = rest.find("\n#--\n");
        const std::string_view mirror = rest.substr(0, split);
        const std::string_view saved =
            split == std::string_view::npos ? std::string_view() : rest.substr(split + 5);
        const std::string mirrorPath = s.dir.Path() + "/RZ_ESP.txt";
        const std::string lmf = platform::JoinPath(s.core->printerFolder, "LMF");
        platform::MakeDirectories(lmf);
        WriteBytes(mirrorPath, mirror);
        WriteBytes(platform::JoinPath(lmf, "000012.txt"), saved);
        operations::FiscalMemoryReadings(*s.core).MergeSavedFiscalMemoryReportIntoMirror(
            mirrorPath.c_str());
        const int64_t merged = platform::FileSize(mirrorPath);
        const int64_t lines = static_cast<int64_t>(std::count(mirror.begin(), mirror.end(), '\n'));
        if (merged >
            static_cast<int64_t>(mirror.size()) + (lines + 1) * static_cast<int64_t>(saved.size()))
            std::abort();
        return 0;
    }
    WriteBytes(platform::JoinPath(s.core->printerFolder, "process.txt"), rest);
    const int kind = s.core->ReadProcessMarker();
    if (kind < 0 || kind > 3) std::abort();
    s.printedCalled = false;
    s.core->ResumeProcess();
    if (s.printedCalled && (rest.empty() || rest[0] != '3' || s.printed >= rest.size()))
        std::abort();
    return 0;
}
