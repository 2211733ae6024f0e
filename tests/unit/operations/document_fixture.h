#pragma once
// A session whose port reaches the fake printer, for the tests of the document operations, with
// the printer facts the operations read answered by a scripted set of lookups.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "operations/coupon_lookups.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"
#include "unit/link/command_test_printer.h"

namespace operations::testing_support {

using printerlink::fakeprinter::Answer;
using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::FakePrinterBench;
using printerlink::fakeprinter::FakePrinterPort;
using printerlink::fakeprinter::ReceivedCommand;

// Printer facts as the test sets them; every query answers 0 unless its result is set.
struct ScriptedLookups : CouponLookups {
    std::string status = "00000000000000000000";
    std::string counters = std::string(84, '0');
    std::string date = "20260309", time = "143000";
    std::string lastDocument = std::string(30, '0');
    std::string ticket = std::string(56, '0');
    int firmware = 300;
    std::string vatTable;
    std::string paymentTable;
    std::string grossSubtotal = "0000000001000";
    std::string userData = std::string(40, '1');
    std::string store = "001";
    std::map<std::string, int> results;  // a query's name -> its result
    std::vector<std::string> asked;
    int itemFlagClears = 0;

    int Answer(const char* name) {
        asked.push_back(name);
        auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }
    int Status(std::string& out) override { return Fill("Status", out, status); }
    int StatusBits(std::string&, std::string&, std::string&) override {
        return Answer("StatusBits");
    }
    int Counters(std::string& out) override { return Fill("Counters", out, counters); }
    int PrinterDateTime(std::string& d, std::string& t) override {
        int r = Answer("PrinterDateTime");
        if (r == 0) d = date, t = time;
        return r;
    }
    int LastDocumentInfo(std::string& out) override {
        return Fill("LastDocumentInfo", out, lastDocument);
    }
    int TicketStatus(std::string& out) override { return Fill("TicketStatus", out, ticket); }
    int Firmware(int& number) override {
        int r = Answer("Firmware");
        if (r == 0) number = firmware;
        return r;
    }
    int DecimalPlaces(std::string& out) override {
        return Fill("DecimalPlaces", out, std::string("003002"));
    }
    int VatTable(std::string& out) override { return Fill("VatTable", out, vatTable); }
    int PaymentTable(std::string& out) override { return Fill("PaymentTable", out, paymentTable); }
    int GrossSaleSubtotal(std::string& out) override {
        return Fill("GrossSaleSubtotal", out, grossSubtotal);
    }
    int UserData(std::string& out) override { return Fill("UserData", out, userData); }
    int EcfStoreNumber(std::string& out) override { return Fill("EcfStoreNumber", out, store); }
    void ClearItemInformationFlag() override { ++itemFlagClears; }

private:
    int Fill(const char* name, std::string& out, const std::string& value) {
        int r = Answer(name);
        if (r == 0) out = value;
        return r;
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempDir::Make("tavro-document");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        printer = bench.Add(1);
        session::Environment env;
        env.clock = &bench.clock_;
        env.hostExecutablePath = (dir_ / "host" / "pos").string();
        env.fixedFolderRoot = (dir_ / "root").string();
        env.registryFile = (dir_ / "reg.txt").string();
        env.ports.serial = [p = printer](int port, printerlink::TransportStatus&) {
            return std::make_unique<FakePrinterPort>(p, port);
        };
        core_ = std::make_unique<session::InterfaceCore>(std::move(env));
        core_->link.SetProtocolVariant(0);
        printerlink::PortParams port;
        port.port = 1;
        port.speed = 9600;
        ASSERT_EQ(printerlink::ToResult(core_->link.Open(port)), 0);
    }

    void TearDown() override {
        core_.reset();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    session::InterfaceCore& Core() { return *core_; }
    const std::filesystem::path& Dir() const { return dir_; }
    std::vector<std::string> Codes() const { return printer->Codes(); }
    const ReceivedCommand& Last() const { return printer->received.back(); }
    // Fiscal-file programme on with a journal that keeps what it is given.
    void RecordJournal() {
        Core().config.CAT52 = 1;
        Core().coupon.journal = [this](const session::CouponJournalRecord& r) {
            journal.push_back(r);
        };
    }

    FakePrinterBench bench;
    std::shared_ptr<FakePrinter> printer;
    ScriptedLookups lookups;
    std::vector<session::CouponJournalRecord> journal;

private:
    std::filesystem::path dir_, oldCwd_;
    std::unique_ptr<session::InterfaceCore> core_;
};

}  // namespace operations::testing_support
