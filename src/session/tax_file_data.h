#pragma once
// The establishment and software-house texts that the tax files carry and the printer does not
// know: set by the tax-file data entry points, read by the data-file job for each run. Empty at
// load; they live for the process.

#include <array>
#include <cstdint>
#include <string>

namespace session {

struct TaxFileData {
    // SINTEGRA records 10 and 11, in the storage order: company name 35, street 34, number 5,
    // complement 22, district 15, city 30, state 2, postal code 8, fax 10, phone 12, contact 28.
    std::array<std::string, 11> sintegra;
    // SPED: four numbers and a two-character text.
    std::array<int32_t, 4> spedNumbers{};
    std::string spedText;
    // PAF-ECF R01's software house: eight texts of 14, 14, 14, 40, 40, 10, 32 and 4 characters.
    std::array<std::string, 8> paf;
};

}  // namespace session
