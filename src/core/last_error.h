#pragma once
// The outcome of the last call, as five words that the status query and the error entry points
// report back to the application.

#include <cstdint>

namespace core {

struct LastErrorRecord {
    int32_t libraryResult = 0;   // 0, a transport status code, or a library result such as 28
    int32_t parameterError = 0;  // kind * 256 + argument number of a failed argument check
    int32_t fiscalStatus = 0;    // fiscal status word of the last reply (16 bits used)
    int32_t printerStatus = 0;   // printer status word of the last reply (16 bits used)
    int32_t returnCode = 0;      // the printer's 16-bit return code of the last reply

    // Not reported to the application: for the day log's line that names a refusal. How many
    // parameter-error words have been stored since load, so that a call can tell a refusal of its
    // own from a word an earlier call left, even when both are the same word; and, where the
    // layer that refused said so, the argument and what was wrong with it (a failure kind of
    // core::ArgumentFailure), which the word alone cannot always tell (0x09nn is a bad number on
    // the document path and a bad text elsewhere).
    uint32_t refusalsStored = 0;
    int32_t refusalKind = 0;
    int32_t refusalArgument = 0;

    // One step's outcome: a failure clears the three printer words.
    void SetLastResult(int result, int printerStatusWord, int fiscalStatusWord,
                       int commandReturnCode) {
        SetParameterError(0);
        libraryResult = result;
        if (result == 0) {
            printerStatus = printerStatusWord;
            fiscalStatus = fiscalStatusWord;
            returnCode = commandReturnCode;
        } else {
            printerStatus = 0;
            fiscalStatus = 0;
            returnCode = 0;
        }
    }
    void SetLastError(int parameterErrorWord, int result, int printerStatusWord,
                      int fiscalStatusWord, int commandReturnCode) {
        SetParameterError(parameterErrorWord);
        libraryResult = result;
        printerStatus = printerStatusWord;
        fiscalStatus = fiscalStatusWord;
        returnCode = commandReturnCode;
    }
    void SetLastResultAndStatus(int result, int printerStatusWord, int fiscalStatusWord) {
        libraryResult = result;
        printerStatus = printerStatusWord;
        fiscalStatus = fiscalStatusWord;
    }
    void SetCommandError(int commandReturnCode) { returnCode = commandReturnCode; }
    // A refusal for one argument: its word as the application reads it, and what the day log
    // says of it (the argument's number and the failure kind).
    void SetArgumentRefusal(int parameterErrorWord, int32_t kind, int32_t argumentNumber) {
        SetLastError(parameterErrorWord, 0, 0, 0, 0);
        refusalKind = kind;
        refusalArgument = argumentNumber;
    }
    void Clear() {
        const uint32_t stored = refusalsStored;
        *this = LastErrorRecord{};
        refusalsStored = stored;
    }

private:
    void SetParameterError(int word) {
        parameterError = word;
        refusalKind = 0;
        refusalArgument = 0;
        if (word != 0) ++refusalsStored;
    }
};

}  // namespace core
