#pragma once
// Command-line flags of the emulator.

#include <string>
#include <vector>

namespace emulator {

struct Options {
    std::string deviceDir;
    std::vector<int> comPorts;  // each published as deviceDir/COMn
    std::string usbPath;
    std::string usbProtocol;  // "", "dkr" or "native"; "" keeps the state file's choice
    std::string stateFile;
    std::string profile;  // "NAME" or "NAME@BUILD"; also kept as the state key "profile"
    std::string controlFile;
    std::string logFile;
    std::string readyFile;
    int readyFd = -1;
    std::vector<std::string> faults;  // "key=value" lines, the base of the fault switches
    bool lenient = false;             // answer what a real printer would refuse
    int64_t baud = -1;         // pace the replies to this line rate; -1: the state key line_baud
    int64_t fillMfdKib = 0;    // play coupons at start until the detail tape holds this much
    int64_t frozenClock = -1;  // the host clock as this moment (epoch seconds), standing still
    bool help = false;
};

// false with a message on a bad command line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
const char* UsageText();

}  // namespace emulator
