// Texts that reach the library with a printer at hand: "LReductionData.dat" read back against the
// printer's serial number and CRZ, and the fiscal-memory report the printer hands over in parts,
// which the library searches for the basic-software versions and the user registrations. The file
// and the report's parts are outside input; a scripted printer answers on COM1.
//
// First input byte, bits 0..1: 0 the rest is "LReductionData.dat" (the printer's CRZ is the file's
// own when it has one, so that both the file's and the printer's paths are taken; bit 2 asks for
// the wide form); 1 and 2 the rest is the report's parts, separated by "\n#--\n", searched for the
// versions (1) or the registrations (2). Outputs come back only whole, and never longer than the
// caller's buffer.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "operations/fiscal_memory_readings.h"
#include "platform/clock.h"
#include "queries/journal_queries.h"
#include "queries/wiring.h"
#include "session/interface_core.h"
#include "support/temp_dir.h"
#include "unit/link/command_test_printer.h"
#include "unit/queries/scripted_session.h"

namespace {

using printerlink::fakeprinter::Answer;
using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::ReceivedCommand;

constexpr const char* kSerial = "TV081500000000001234";

Answer Reply(std::vector<std::string> fields) { return Answer::Native(0, std::move(fields)); }

struct Bench {
    testsupport::TempDir dir{"tavro-fuzz-printer-texts"};
    platform::FakeClock clock;
    platform::ScopedClock clockGuard{clock};
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::unique_ptr<session::InterfaceCore> core;
    std::string crz = "000012";
    std::deque<std::string> parts;

    Bench() {
        printer->script = [this](const ReceivedCommand& c) { return Script(c); };
        core = queries::test::ScriptedPrinterSession(dir.Path(), clock, printer);
        queries::WireQueries(*core);
        printerlink::PortParams params;
        params.port = 1;
        params.speed = 115200;
        if (ToResult(core->connection.OpenPort(params)) != 0) std::abort();
        core->connection.state.firmwareNumber = 300;
    }

    Answer Script(const ReceivedCommand& c) {
        if (c.code == "0402") return Reply({kSerial, "F2", "F3", "QX-K28 LMIII", "F5", "01.00.05"});
        if (c.code == "0907") {
            std::vector<std::string> counters(14, "0");
            counters[1] = crz;
            return Reply(counters);
        }
        if (c.code == "0910") {
            if (parts.empty()) return Reply({"", "N"});
            std::string part = parts.front();
            parts.pop_front();
            return Reply({part, parts.empty() ? "N" : "S"});
        }
        return Answer::Ok();
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

std::deque<std::string> Parts(std::string_view text) {
    std::deque<std::string> out;
    for (;;) {
        const size_t at = text.find("\n#--\n");
        out.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos || out.size() >= 64) break;
        text.remove_prefix(at + 5);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    Bench& b = TheBench();
    b.parts.clear();
    switch (data[0] & 3) {
        case 0: {
            if (!b.core->ResolvePrinterFolder()) return 0;
            std::ofstream(b.core->printerFolder + queries::kLastReductionFileName,
                          std::ios::binary | std::ios::trunc)
                << rest;
            b.crz = rest.size() >= 32 ? std::string(rest.substr(26, 6)) : "000012";
            std::string out;
            const int wide = (data[0] & 4) ? 1 : 0;
            // The caller's buffer holds the wide form: nothing longer may come back.
            if (queries::JournalQueries(*b.core).GetLastReductionZData(&out, wide) == 0 &&
                out.size() > 1487u)
                std::abort();
            return 0;
        }
        case 1: {
            b.parts = Parts(rest);
            std::string version, date, time;
            if (operations::FiscalMemoryReadings(*b.core).ReadBasicSoftwareVersionsFromFmReport(
                    &version, &date, &time) == 0 &&
                (version.size() != 8 || date.size() != 8 || time.size() != 6))
                std::abort();
            return 0;
        }
        default: {
            b.parts = Parts(rest);
            std::string date, time, user;
            if (operations::FiscalMemoryReadings(*b.core).ReadUserRegistrationFromFmReport(
                    &date, &time, &user) == 0 &&
                (date.size() != 8 || time.size() != 6 || user.size() != 6))
                std::abort();
            return 0;
        }
    }
}
