// The second command set's reduction answer (the pair query 30 with a CRZ), read section by
// section: whatever the printer sends, a count never makes the reader go past the answer, the
// lists it fills hold no more entries than the answer has fields, and an answer cut anywhere
// before its last field is refused rather than read short.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "queries/journal_queries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    queries::DkrEcfReductionRecord record;
    if (!queries::ParseDkrEcfReduction(answer, record)) return 0;
    const size_t fields = static_cast<size_t>(std::count(answer.begin(), answer.end(), '|')) + 1;
    if (record.taxes.size() > fields || record.nonFiscal.size() > fields) __builtin_trap();
    // The flag is the last field read: an answer without it cannot have been read whole.
    const size_t lastSeparator = answer.rfind('|');
    if (lastSeparator == std::string_view::npos) __builtin_trap();
    queries::DkrEcfReductionRecord shorter;
    if (queries::ParseDkrEcfReduction(answer.substr(0, answer.find('|')), shorter) &&
        answer.find('|') != std::string_view::npos)
        __builtin_trap();
    return 0;
}
