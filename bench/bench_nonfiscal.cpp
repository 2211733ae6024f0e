// Library work and printer exchanges of the non-fiscal documents against an in-memory printer:
// a receipt of many items (one exchange per item is the floor) and a long management-report text
// (0E32 carries fifteen lines per exchange, where one line per command would take one each).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "operations/nonfiscal_operations.h"
#include "tests/unit/link/command_test_printer.h"

namespace {

using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::FakePrinterBench;
using printerlink::fakeprinter::FakePrinterPort;

// A session whose serial port reaches the in-memory printer, with the firmware already known.
struct Session {
    // Builds the session's environment under the given folder, wires its serial factory to the
    // in-memory printer, then opens port 1 at 115200; ok is true only when the open's result maps
    // to 0.
    explicit Session(const std::string& folder) {
        printer = bench.Add(1);
        session::Environment env;
        env.clock = &bench.clock_;
        env.hostExecutablePath = folder + "/host/pos";
        env.fixedFolderRoot = folder + "/root";
        env.registryFile = folder + "/reg.txt";
        // The lambda holds its own copy of the shared pointer, so each port the core opens talks
        // to the same printer whose received list the benchmarks read.
        env.ports.serial = [p = printer](int port, printerlink::TransportStatus&) {
            return std::make_unique<FakePrinterPort>(p, port);
        };
        core = std::make_unique<session::InterfaceCore>(std::move(env));
        core->link.SetProtocolVariant(0);
        printerlink::PortParams port;
        port.port = 1;
        port.speed = 115200;
        ok = printerlink::ToResult(core->link.Open(port)) == 0;
        core->connection.state.firmwareNumber = 310;
    }

    // Members are built and destroyed in declaration order, so bench is built before core and
    // outlives it, since core's environment keeps a pointer to bench's clock.
    FakePrinterBench bench;
    std::shared_ptr<FakePrinter> printer;
    std::unique_ptr<session::InterfaceCore> core;
    bool ok = false;
};

// mkdtemp fills in the six X's; if it fails, the session falls back to /tmp itself.
std::string ScratchFolder() {
    char tmpl[] = "/tmp/tavro-bench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    return made != nullptr ? made : "/tmp";
}

void BM_NonFiscalReceiptItems(benchmark::State& state) {
    Session s(ScratchFolder());
    if (!s.ok) {
        state.SkipWithError("the in-memory printer did not open");
        return;
    }
    operations::SessionCouponLookups lookups(*s.core);
    operations::SessionNonFiscalLookups facts(*s.core);
    operations::NonFiscalOperations ops(*s.core, lookups, facts);
    const int64_t items = state.range(0);
    std::size_t exchanges = 0;
    for (auto _ : state) {
        // Clearing before each receipt means exchanges holds the last iteration's count only; for
        // example, 103 requests over 100 items would report 1.03 exchanges per item.
        s.printer->received.clear();
        ops.OpenNonFiscalReceipt("", "", "", "", 0, "", "");
        for (int64_t i = 0; i < items; ++i) ops.SellNonFiscalItem("03", "150", 2);
        ops.AddNonFiscalPayment("01", "15000", 2, "", "");
        ops.CloseNonFiscalReceipt(0);
        exchanges = s.printer->received.size();
    }
    state.counters["exchanges_per_item"] = double(exchanges) / double(items);
}
BENCHMARK(BM_NonFiscalReceiptItems)->Arg(100);

void BM_ManagementReportLines(benchmark::State& state) {
    Session s(ScratchFolder());
    if (!s.ok) {
        state.SkipWithError("the in-memory printer did not open");
        return;
    }
    operations::SessionCouponLookups lookups(*s.core);
    operations::SessionNonFiscalLookups facts(*s.core);
    operations::NonFiscalOperations ops(*s.core, lookups, facts);
    const int64_t lines = state.range(0);
    std::string text;
    // Each line ends in CRLF; with 1000 lines at fifteen per exchange, the floor is 67 exchanges,
    // about 0.067 per line.
    for (int64_t i = 0; i < lines; ++i) text += "linha " + std::to_string(i) + " do relatorio\r\n";
    std::size_t exchanges = 0;
    for (auto _ : state) {
        s.printer->received.clear();
        ops.PrintNonFiscalText(text.c_str());
        exchanges = s.printer->received.size();
    }
    state.counters["exchanges_per_line"] = double(exchanges) / double(lines);
    // Counts report lines over all iterations, so the reported rate is lines per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
}
BENCHMARK(BM_ManagementReportLines)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
