// The second command set's status answer as the data query joins it (hexadecimal words separated
// by '|'): whatever the printer sends, the three words stay 16-bit values, a code is read only
// from a third field, and an answer without two fields is refused, never read as zeros.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "queries/status_queries.h"

namespace {

void Check(std::string_view answer, size_t codeChars) {
    const auto words = queries::ParseDkrEcfStatusWords(answer, codeChars);
    const std::string_view read = answer.substr(0, 32);
    const size_t separators = static_cast<size_t>(std::count(read.begin(), read.end(), '|'));
    if (words.has_value() != (separators >= 1)) __builtin_trap();
    if (!words) return;
    const auto inWord = [](int32_t v) { return v >= 0 && v <= 0xFFFF; };
    if (!inWord(words->printerStatus) || !inWord(words->fiscalStatus)) __builtin_trap();
    if (words->returnCode.has_value() != (separators >= 2)) __builtin_trap();
    if (words->returnCode && !inWord(*words->returnCode)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    Check(answer, std::string::npos);
    Check(answer, 4);
    return 0;
}
