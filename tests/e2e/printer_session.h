#pragma once
// An end-to-end fixture with a printer at hand: the emulator on COM1 (no USB), the library
// loaded by name with a configuration of its own (day log on, PortAuto off) and the port open;
// and the readings most tests take of the printer through the exported functions.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "support/next_date.h"

namespace e2e {

// The data of every block that the USB printer sent for a block command of the second set since
// the frame log's mark, joined: each reply is SOH, sequence, command, extension, five status
// bytes, the data length (two bytes, little-endian), the data ending with its item's '|', and the
// sum.
inline std::string DkrBlocksSent(const EmulatorProcess& emulator, uint8_t command) {
    std::string joined;
    for (const LoggedFrame& f : emulator.Sent("USB")) {
        if (f.kind != "dkr" || f.bytes.size() < 12) continue;
        if (static_cast<uint8_t>(f.bytes[2]) != command) continue;
        const size_t length = static_cast<uint8_t>(f.bytes[9]) +
                              static_cast<size_t>(static_cast<uint8_t>(f.bytes[10])) * 256;
        if (length == 0 || f.bytes.size() < 11 + length) continue;
        joined += f.bytes.substr(11, length - 1);
    }
    return joined;
}

class PrinterSession : public EmulatorTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        return o;
    }

    // More elements of the library's FISCAL configuration section, read when it loads; the store
    // reads the elements in their file order, so these are the ones listed before "Log" (CAT52,
    // EAD).
    virtual std::string ExtraConfiguration() const { return ""; }
    // Elements listed after "PortAuto" (BlockRegister, SetLocaleParcial).
    virtual std::string LaterConfiguration() const { return ""; }
    // The port opened at the start: COM1, or 0 for the USB printer.
    virtual int PortNumber() const { return 1; }
    // Whether the USB printer is classified at the start (by a first call that needs it).
    virtual bool ClassifyAtStart() const { return true; }

    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        data_ = workDir() + "/DataFiles";
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version>" << ExtraConfiguration()
            << "<Log>1</Log><Path>" << data_ << "/</Path>"
            << "<PortAuto>0</PortAuto>" << LaterConfiguration() << "</FISCAL></TAVRO>";
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, PortNumber()), 0);
        // The first call that needs the printer classifies it by its serial number; on the USB
        // printer that call is made here, so a test's traffic is its own.
        if (PortNumber() == 0 && ClassifyAtStart()) {
            static char answer[36863];
            ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("99", "01", answer), 0);
        }
    }

    void TearDown() override {
        if (handle_) {
            LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            dlclose(handle_);
        }
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    // A file of the test's own folder.
    std::string Path(const std::string& name) const { return workDir() + "/" + name; }

    // A coupon of one item at the given price (cents) and tax, paid and closed (in cash unless
    // another payment is named).
    void SellCoupon(const char* price = "1000", const char* tax = "F", const char* payment = "01") {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", price, 2, tax, 1),
            0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)(payment, price, 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    }

    // The printer's clock at 08:00 of the day after its last reduction Z, its daylight saving as
    // it was: a printer opens no document on the date of the reduction that closed its day.
    void MoveToTheNextDate() {
        const std::string next = testsupport::NextDateDdMmYyyy(State("last_z_date"));
        ASSERT_FALSE(next.empty()) << "no reduction Z yet";
        const int daylight = State("daylight_saving") == "1" ? 1 : 0;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)(next.c_str(), "080000", daylight), 0);
    }

    // CountersText: fourteen "%06d" counters (1 COO, 2 CRZ, 8 CCF).
    std::string Counters() {
        char out[128] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Contadores)(out), 0);
        return out;
    }
    int Counter(int number) {
        const std::string counters = Counters();
        return std::atoi(counters.substr(static_cast<size_t>(number - 1) * 6, 6).c_str());
    }
    int Coo() { return Counter(1); }
    int Crz() { return Counter(2); }

    // StatusText: five "%04x" words (parameter error, result, printer, fiscal, return code).
    std::string Status() {
        char out[64] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(out), 0);
        return out;
    }

    // The return code the last call left, read back through the status-bits query.
    std::string LastReturnCode() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        return code;
    }

    // One key of the emulator's state file ("" when absent).
    std::string State(const std::string& key) {
        const auto state = emulator().ReadState();
        auto it = state.find(key);
        return it == state.end() ? std::string() : it->second;
    }

    std::string data_;
    void* handle_ = nullptr;
};

}  // namespace e2e
