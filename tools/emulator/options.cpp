#include "options.h"

#include "bytes.h"

namespace emulator {

const char* UsageText() {
    return "usage: tavro-emulator [--device-dir DIR --com N]... [--usb PATH]\n"
           "                      [--usb-protocol dkr|native] [--lenient]\n"
           "                      [--state FILE] [--profile NAME[@BUILD]]\n"
           "                      [--control FILE] [--log FILE]\n"
           "                      [--ready-file FILE] [--ready-fd N] [--fault KEY=VALUE]...\n"
           "                      [--baud N] [--fill-mfd KIB] [--frozen-clock EPOCH]\n"
           "       tavro-emulator journal-dump ARGS...\n"
           "Plays a fiscal printer on pseudo-terminals; see tools/emulator/README.md.\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    options = Options{};
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag == "--lenient") {
            options.lenient = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + flag;
            return false;
        }
        std::string value = argv[++i];
        if (flag == "--device-dir") {
            options.deviceDir = value;
        } else if (flag == "--com") {
            auto n = ParseDecimal(value, 255);
            if (!n || *n < 1) {
                error = "--com takes a port number 1..255";
                return false;
            }
            options.comPorts.push_back(static_cast<int>(*n));
        } else if (flag == "--usb") {
            options.usbPath = value;
        } else if (flag == "--usb-protocol") {
            if (value != "dkr" && value != "native") {
                error = "--usb-protocol takes dkr or native";
                return false;
            }
            options.usbProtocol = value;
        } else if (flag == "--state") {
            options.stateFile = value;
        } else if (flag == "--profile") {
            options.profile = value;
        } else if (flag == "--control") {
            options.controlFile = value;
        } else if (flag == "--log") {
            options.logFile = value;
        } else if (flag == "--ready-file") {
            options.readyFile = value;
        } else if (flag == "--ready-fd") {
            auto n = ParseDecimal(value, 65535);
            if (!n) {
                error = "--ready-fd takes a descriptor number";
                return false;
            }
            options.readyFd = static_cast<int>(*n);
        } else if (flag == "--baud") {
            auto n = ParseDecimal(value, 100000000);
            if (!n) {
                error = "--baud takes a line rate in bits a second (0: unpaced)";
                return false;
            }
            options.baud = static_cast<int64_t>(*n);
        } else if (flag == "--fill-mfd") {
            auto n = ParseDecimal(value, 1024 * 1024);
            if (!n) {
                error = "--fill-mfd takes a size in KiB";
                return false;
            }
            options.fillMfdKib = static_cast<int64_t>(*n);
        } else if (flag == "--frozen-clock") {
            auto n = ParseDecimal(value, 4102444800);
            if (!n) {
                error = "--frozen-clock takes a moment in seconds since 1970";
                return false;
            }
            options.frozenClock = static_cast<int64_t>(*n);
        } else if (flag == "--fault") {
            if (value.find('=') == std::string::npos) {
                error = "--fault takes KEY=VALUE";
                return false;
            }
            options.faults.push_back(value);
        } else {
            error = "unknown flag " + flag;
            return false;
        }
    }
    if (options.help) return true;
    if (!options.comPorts.empty() && options.deviceDir.empty()) {
        error = "--com needs --device-dir";
        return false;
    }
    if (options.comPorts.empty() && options.usbPath.empty()) {
        error = "nothing to publish: give --device-dir DIR --com N and/or --usb PATH";
        return false;
    }
    return true;
}

}  // namespace emulator
