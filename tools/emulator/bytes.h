#pragma once
// Small byte and text helpers shared by the emulator's pieces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

// Upper-case hexadecimal without separators ("0602A1").
std::string ToHex(std::string_view bytes);
// Accepts upper or lower case; nullopt on an odd length or a non-hexadecimal character.
std::optional<std::string> FromHex(std::string_view hex);
// A number written in hexadecimal ("0304", "ff"); nullopt when it is not one or exceeds the bound.
std::optional<uint32_t> ParseHexNumber(std::string_view text, uint32_t max);
// A decimal number without sign; nullopt when it is not one or exceeds the bound.
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max);

std::string Trim(std::string_view text);
std::vector<std::string> Split(std::string_view text, char separator);
// Pads with blanks or cuts to exactly `width` characters.
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);

}  // namespace emulator
