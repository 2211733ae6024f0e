/*
 * Builds a session whose USB port reaches a scripted fake printer, inside a temporary folder that
 * becomes the working directory for each test. The printer's script looks up data queries (code
 * "1A") in the data map by their first two parameters, and every other command code in answers. A
 * test fills these maps before calling a query and may change them between calls. SetUp must end
 * with the port open, and TearDown destroys the session before restoring the directory and
 * deleting the folder.
 */
#pragma once
// A session of the test's own with a scripted printer of the second command set on USB: data
// queries are answered by (index, selector), every other command by its code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"
#include "unit/link/command_test_printer.h"

namespace queries::test {

using printerlink::fakeprinter::Answer;
using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::FakePrinterPort;
using printerlink::fakeprinter::ReceivedCommand;

class DkrEcfSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempDir::Make("tavro-dkr");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        // The configuration file is written into the new working directory before the session is
        // built; its data Path points at a "data" folder inside the temporary one, ending with a
        // slash.
        std::ofstream(dir_ / "InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << (dir_ / "data").string()
            << "/</Path></FISCAL></TAVRO>";
        printer_ = std::make_shared<FakePrinter>();
        printer_->port = 0;
        printer_->dkrEcf = true;
        // The lambda captures this and reads data, answers and refusal on each command, so edits a
        // test makes after SetUp apply to the next query. A listed pair answers as a block, an
        // unlisted pair gets refusal, and an unknown code gets an empty block.
        printer_->script = [this](const ReceivedCommand& c) {
            if (c.code == "1A" && c.params.size() >= 2) {
                auto it = data.find({c.params[0], c.params[1]});
                if (it != data.end()) return Answer::Block(it->second, true);
                return refusal;
            }
            auto it = answers.find(c.code);
            return it != answers.end() ? it->second : Answer::Block("", true);
        };
        session::Environment env;
        env.clock = &clock_;
        env.hostExecutablePath = (dir_ / "pos").string();
        env.fixedFolderRoot = (dir_ / "root").string();
        env.registryFile = (dir_ / "reg.txt").string();
        // Serial opening fails with kNoSuchPort, so only the USB factory can give the session a
        // port.
        env.ports.serial = [](int, printerlink::TransportStatus& status) {
            status = printerlink::status::kNoSuchPort;
            return std::unique_ptr<platform::BytePort>();
        };
        env.ports.usb = [this]() -> std::unique_ptr<platform::BytePort> {
            return std::make_unique<FakePrinterPort>(printer_, 0);
        };
        session_ = std::make_unique<session::InterfaceCore>(std::move(env));
        session_->connection.SetProtocolVariant(1);
        printerlink::PortParams params;
        params.port = 0;
        ASSERT_EQ(ToResult(session_->connection.OpenPort(params)), 0);
    }

    void TearDown() override {
        // The session is released first, so it is gone before the working directory is restored
        // and its folder removed.
        session_.reset();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    session::InterfaceCore& Session() { return *session_; }
    FakePrinter& Printer() { return *printer_; }
    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Data-query answers by (index, selector); a pair not listed gets the refusal.
    std::map<std::pair<std::string, std::string>, std::string> data;
    // The answer to each other command code.
    std::map<std::string, Answer> answers;
    // A refusal of class 2 (the printer's "command not run").
    Answer refusal = Answer::Dkr({2, 1, 0, 0, 0});
    platform::FakeClock clock_;

private:
    // clockGuard_ is initialised from clock_, which is declared earlier and so already
    // constructed; because the guard is declared later, it is also destroyed before the clock.
    platform::ScopedClock clockGuard_{clock_};
    std::filesystem::path dir_, oldCwd_;
    std::shared_ptr<FakePrinter> printer_;
    std::unique_ptr<session::InterfaceCore> session_;
};

}  // namespace queries::test
