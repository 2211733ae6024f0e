#pragma once
// An end-to-end fixture with a printer of the second command set: the emulator's USB printer
// speaking DKR/ECF (no serial port), the library loaded by name with port 0 open, the first call
// of the load made (it classifies the printer) and the frame log cleared after it; and the
// readings of what the printer received.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {

class DkrEcfUsbSession : public PrinterSession {
protected:
    // State keys of the printer before its first start.
    virtual std::map<std::string, std::string> PrinterState() const { return {}; }

    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 0;
        o.usbProtocol = "dkr";
        o.state = PrinterState();
        return o;
    }
    int PortNumber() const override { return 0; }

    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        emulator().ClearFrames();
    }

    // The DKR/ECF requests the printer received: command byte in hex, then the parameter bytes.
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received("USB")) {
            if (f.kind != "dkr" || f.bytes.size() < 7) continue;
            char code[4];
            std::snprintf(code, sizeof code, "%02X", static_cast<unsigned char>(f.bytes[2]));
            out.push_back(std::string(code) + " " + f.bytes.substr(6, f.bytes.size() - 7));
        }
        return out;
    }
    size_t Enquiries() {
        size_t n = 0;
        for (const LoggedFrame& f : emulator().Received("USB")) n += f.kind == "enq";
        return n;
    }
};

}  // namespace e2e
