#pragma once
// Portuguese messages for the printer's 16-bit return codes, looked up by their four-character
// hexadecimal text (the form in which the application and the status query hand them over).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace core {

struct ErrorTextRow {
    std::string_view code;     // four upper-case hexadecimal characters
    std::string_view message;  // at most kMaxMessageLength characters
};

class ErrorTextTable {
public:
    static constexpr std::string_view kDefaultMessage = "Erro nao existente na tabela.";
    // The longest message in the table; a caller's buffer needs one more byte for the terminator.
    static constexpr std::size_t kMaxMessageLength = 60;

    // The message of a code text. Only its first four characters count, and lower-case letters
    // match; a text that names no row (also one shorter than four characters) gives the default.
    static std::string_view Lookup(std::string_view codeText);
    // The same into a caller's buffer of the given capacity, always zero-terminated (the message
    // is cut when the buffer is smaller than kMaxMessageLength + 1). Nothing is written when the
    // buffer is null or its capacity is 0.
    static void Lookup(std::string_view codeText, char* message, std::size_t capacity);
    // The message of a numeric return code (its "%04X" text); above 0xFFFF the default.
    static std::string_view LookupCode(unsigned code);

    // The rows in search order.
    static std::span<const ErrorTextRow> Rows();
};

}  // namespace core
