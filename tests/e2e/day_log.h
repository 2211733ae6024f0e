#pragma once
// The day log of a data folder as the tests read it: the lines of every day file, without their
// time stamps.

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/library_fixture.h"

namespace e2e {

inline std::vector<std::string> DayLogLines(const std::string& folder) {
    static const std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2}  ");
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tvlog_", 0) != 0 || entry.path().extension() != ".txt") continue;
        std::istringstream in(ReadFile(entry.path()));
        std::string line;
        while (std::getline(in, line)) lines.push_back(std::regex_replace(line, stamp, ""));
    }
    return lines;
}

}  // namespace e2e
