#pragma once
// The library's session built in the test's own process and connected to an emulator's COM1, for
// what no entry point reaches on its own (the detail-tape range downloads) and for the unit tests
// that drive a printer without loading the shared library. The session keeps its configuration,
// data folders and registry stand-in in a folder of the caller's; the emulator's device folder is
// in the environment while the session lives, and the process's current folder is the session's.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "operations/wiring.h"
#include "queries/wiring.h"
#include "session/interface_core.h"
#include "support/scoped_env.h"

namespace testsupport {

class SessionOnEmulator {
public:
    SessionOnEmulator(const std::string& deviceDir, const std::string& folder)
        : deviceDir_("TAVRO_DEVICE_DIR", deviceDir) {
        const std::string work = folder + "/session";
        std::filesystem::create_directories(work);
        std::ofstream(work + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << folder
            << "/session-data/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
        savedFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(work);
        session::Environment env;
        env.hostExecutablePath = work + "/pos";
        env.fixedFolderRoot = folder + "/session-root";
        env.registryFile = folder + "/session.reg";
        core_ = std::make_unique<session::InterfaceCore>(std::move(env));
        queries::WireQueries(*core_);
        operations::WireOperations(*core_);
        opened_ = core_->connection.OpenPortSequence(115200, 1);
    }

    ~SessionOnEmulator() {
        if (opened_ == 0) core_->connection.ClosePort();
        core_.reset();
        std::filesystem::current_path(savedFolder_);
    }

    SessionOnEmulator(const SessionOnEmulator&) = delete;
    SessionOnEmulator& operator=(const SessionOnEmulator&) = delete;

    // 0 when the port opened and the printer answered.
    int Opened() const { return opened_; }
    session::InterfaceCore& Core() { return *core_; }

    // One operation inside the call frame, as an entry point runs it.
    template <class Op>
    int Call(Op&& op) {
        int r = core_->BeginCall(1);
        if (r != 0) return r;
        r = op();
        core_->ReleaseCall();
        return r;
    }

private:
    ScopedEnv deviceDir_;
    std::filesystem::path savedFolder_;
    std::unique_ptr<session::InterfaceCore> core_;
    int opened_ = 1;
};

}  // namespace testsupport
