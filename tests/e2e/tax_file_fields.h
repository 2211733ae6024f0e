#pragma once
// Small readers of tax-file lines that the end-to-end file tests share.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {

// The number in columns from..to (1-based, as the layouts count) of a record.
inline int64_t Num(const std::string& r, size_t from, size_t to) {
    return std::atoll(taxfiles::testing::Field(r, from, to).c_str());
}

inline size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline std::string Format2(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace e2e
