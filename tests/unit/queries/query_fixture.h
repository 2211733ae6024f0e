#pragma once
// A session of the test's own with a scripted native printer on COM1: the queries run on it as
// they run in the library, and the test reads what the printer received.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"
#include "unit/link/command_test_printer.h"
#include "unit/queries/scripted_session.h"

namespace queries::test {

using printerlink::fakeprinter::Answer;
using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::FakePrinterPort;
using printerlink::fakeprinter::ReceivedCommand;

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempDir::Make("tavro-queries");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        printer_ = std::make_shared<FakePrinter>();
        printer_->script = [this](const ReceivedCommand& c) {
            auto it = answers.find(c.code);
            return it != answers.end() ? it->second : Answer::Ok();
        };
        session_ = ScriptedPrinterSession(dir_, clock_, printer_);
        printerlink::PortParams params;
        params.port = 1;
        params.speed = 115200;
        ASSERT_EQ(ToResult(session_->connection.OpenPort(params)), 0);
    }

    void TearDown() override {
        session_.reset();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    session::InterfaceCore& Session() { return *session_; }
    std::vector<std::string> Codes() const { return printer_->Codes(); }
    void ClearReceived() { printer_->received.clear(); }
    const std::vector<ReceivedCommand>& Received() const { return printer_->received; }

    static Answer Reply(std::vector<std::string> data, uint16_t printerStatus = 0,
                        uint16_t fiscalStatus = 0, uint16_t returnCode = 0) {
        Answer a = Answer::Native(returnCode, std::move(data));
        a.printerStatus = printerStatus;
        a.fiscalStatus = fiscalStatus;
        return a;
    }

    // Replaces the answers by code with a script of the test's own.
    void SetScript(std::function<Answer(const ReceivedCommand&)> script) {
        printer_->script = std::move(script);
    }

    // The answer to each command code; any other command is answered without data.
    std::map<std::string, Answer> answers;
    platform::FakeClock clock_;

private:
    platform::ScopedClock clockGuard_{clock_};
    std::filesystem::path dir_, oldCwd_;
    std::shared_ptr<FakePrinter> printer_;
    std::unique_ptr<session::InterfaceCore> session_;
};

}  // namespace queries::test
