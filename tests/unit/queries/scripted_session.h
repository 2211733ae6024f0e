#pragma once
// A session of its own folder with a scripted native printer on COM1 (no USB): its configuration
// file there (day log off, the data folder "data/" inside), the clock given. The query tests and
// the fuzz target of the printer's texts build theirs with it.

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "unit/link/command_test_printer.h"

namespace queries::test {

inline std::unique_ptr<session::InterfaceCore> ScriptedPrinterSession(
    const std::filesystem::path& dir, platform::Clock& clock,
    std::shared_ptr<printerlink::fakeprinter::FakePrinter> printer) {
    std::ofstream(dir / "InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << (dir / "data").string()
        << "/</Path></FISCAL></TAVRO>";
    session::Environment env;
    env.clock = &clock;
    env.hostExecutablePath = (dir / "pos").string();
    env.fixedFolderRoot = (dir / "root").string();
    env.registryFile = (dir / "reg.txt").string();
    env.ports.serial =
        [printer](int port,
                  printerlink::TransportStatus& status) -> std::unique_ptr<platform::BytePort> {
        if (port != 1) {
            status = printerlink::status::kNoSuchPort;
            return nullptr;
        }
        return std::make_unique<printerlink::fakeprinter::FakePrinterPort>(printer, port);
    };
    env.ports.usb = [] { return std::unique_ptr<platform::BytePort>(); };
    return std::make_unique<session::InterfaceCore>(std::move(env));
}

}  // namespace queries::test
