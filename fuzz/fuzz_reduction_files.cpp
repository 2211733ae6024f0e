// Files of the per-printer folder that the library reads back after a crash or a later call:
// the text mirror of a reduction Z ("RZ_ESP.txt"), from which "LReductionData.dat" is rebuilt,
// and the pending-process marker ("process.txt"). Both are outside input once on the disk.
//
// First input byte, bit 0 clear: the rest is a mirror; whatever it holds, reading it must end,
// and the last-reduction line built from what it gave must have the file's one width.
// Bit 0 set: the rest is "process.txt"; reading the marker gives 0..3, and resuming hands the
// printer no more text than the marker holds after its kind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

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
    const std::string path = platform::JoinPath(s.core->printerFolder, "process.txt");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(rest.data(), 1, rest.size(), f);
        std::fclose(f);
    }
    const int kind = s.core->ReadProcessMarker();
    if (kind < 0 || kind > 3) std::abort();
    s.printedCalled = false;
    s.core->ResumeProcess();
    if (s.printedCalled && (rest.empty() || rest[0] != '3' || s.printed >= rest.size()))
        std::abort();
    return 0;
}
