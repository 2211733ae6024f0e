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

    // One step's outcome: a failure clears the three printer words.
    void SetLastResult(int result, int printerStatusWord, int fiscalStatusWord,
                       int commandReturnCode) {
        parameterError = 0;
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
        parameterError = parameterErrorWord;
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
    void Clear() { *this = LastErrorRecord{}; }
};

}  // namespace core
