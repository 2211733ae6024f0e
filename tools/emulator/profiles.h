#pragma once
// Printer profiles: a model name, a serial number, a firmware build and a basic-software version
// that go together, so that a test can play each generation class (characters 3 and 4 of the
// serial number), each model generation and, with "NAME@BUILD", each firmware threshold.

#include <string>
#include <vector>

#include "printer_state.h"

namespace emulator {

struct Profile {
    const char* name;
    const char* model;
    const char* serial;  // 20 characters
    const char* firmwareBuild;
    const char* sbVersion;
    int generationClass;  // what the serial number gives
    int generation;       // what the model name gives
};

const std::vector<Profile>& Profiles();

// Writes the identity of "NAME" or "NAME@BUILD" (BUILD: three digits in place of the profile's
// firmware build) into the state. false, with the reason, for an unknown name or a bad build.
bool ApplyProfile(const std::string& spec, PrinterState& state, std::string* error);

}  // namespace emulator
