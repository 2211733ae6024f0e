#include "profiles.h"

#include "bytes.h"

namespace emulator {

const std::vector<Profile>& Profiles() {
    // Serial numbers: "TV", the two digits that give the class (1..3 class 1, 4..7 class 2,
    // 8..10 class 3, 11..12 class 4, anything else class 3), then sixteen more characters.
    static const std::vector<Profile> kProfiles = {
        {"r5000-lm", "QX-R5000 LM", "TV011500000000000101", "279", "01.00.03", 1, 1},
        {"k21-lm", "QX-K21 LM", "TV021500000000000102", "279", "01.00.03", 1, 1},
        {"k28-lm", "QX-K28 LM", "TV031500000000000103", "279", "01.00.03", 1, 1},
        {"k21-lmii", "QX-K21 LMII", "TV041500000000000201", "298", "02.01.00", 2, 2},
        {"k28-lmii", "QX-K28 LMII", "TV051500000000000202", "298", "02.01.00", 2, 2},
        {"r5000-lmii", "QX-R5000 LMII", "TV071500000000000203", "298", "02.01.00", 2, 2},
        {"k21-lmiii", "QX-K21 LMIII", "TV081500000000000301", "310", "01.00.00", 3, 3},
        {"k28-lmiii", "QX-K28 LMIII", "TV081500000000001234", "310", "01.00.00", 3, 3},
        {"r5000-lmiii", "QX-R5000 LMIII", "TV101500000000000303", "310", "01.00.00", 3, 3},
        {"k600g", "QX-K600G", "TV111500000000000401", "500", "04.00.00", 4, 4},
        {"k700g", "QX-K700G", "TV121500000000000402", "500", "04.00.00", 4, 4},
        // A model the generation table does not list, and serial numbers whose class digits
        // are out of range or no number at all: all of them play generation 3.
        {"unlisted", "QX-T9 SERIE", "TV131500000000000901", "310", "01.00.00", 3, 3},
        {"serial-00", "QX-K28 LMIII", "TV001500000000000902", "310", "01.00.00", 3, 3},
        {"serial-letters", "QX-K28 LMIII", "TVAB1500000000000903", "310", "01.00.00", 3, 3},
    };
    return kProfiles;
}

bool ApplyProfile(const std::string& spec, PrinterState& state, std::string* error) {
    std::string name = spec;
    std::string build;
    size_t at = spec.find('@');
    if (at != std::string::npos) {
        name = spec.substr(0, at);
        build = spec.substr(at + 1);
        if (build.size() != 3 || !ParseDecimal(build, 999)) {
            if (error)
                *error = "profile " + spec + ": the firmware build after '@' takes three digits";
            return false;
        }
    }
    for (const auto& p : Profiles()) {
        if (name != p.name) continue;
        state.Set("model", p.model);
        state.Set("serial", p.serial);
        state.Set("firmware_build", build.empty() ? p.firmwareBuild : build);
        state.Set("sb_version", p.sbVersion);
        return true;
    }
    if (error) {
        *error = "unknown profile " + name + " (known:";
        for (const auto& p : Profiles()) *error += std::string(" ") + p.name;
        *error += ")";
    }
    return false;
}

}  // namespace emulator
