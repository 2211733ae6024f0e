#pragma once
// The outcome of the last call, as five words that the status query and the error entry points
// report back to the application.

#include <cstdint>

namespace core {

// A refusal: the parameter-error word the application reads, and what the day log says of it.
// Either the argument and what was wrong with it (a failure kind of core::ArgumentFailure, with the
// argument's number), or, for a word of a layer's own that names no argument, a short reason.
struct Refusal {
    int32_t word = 0;
    int32_t kind = 0;
    int32_t argument = 0;
    const char* reason = nullptr;  // a text of static storage

    // The word kind * 256 + argument number.
    static constexpr Refusal OfArgument(int32_t kind, int32_t argumentNumber) {
        return {kind * 256 + argumentNumber, kind, argumentNumber, nullptr};
    }
    // A word of the layer's own that still stands for one argument.
    static constexpr Refusal OfArgument(int32_t word, int32_t kind, int32_t argumentNumber) {
        return {word, kind, argumentNumber, nullptr};
    }
    // A word for one argument whose failure no kind tells: the day log says why in words.
    static constexpr Refusal Explained(int32_t word, int32_t argumentNumber, const char* reason) {
        return {word, 0, argumentNumber, reason};
    }
    // A fixed word that names no argument: the day log says why instead.
    static constexpr Refusal Fixed(int32_t word, const char* reason) {
        return {word, 0, 0, reason};
    }
};

// Why a text was refused for a field of the second command set, which takes no escape: a '|'
// would reach the printer as two fields, and one past the field as another text, cut.
inline constexpr const char* kRefusedBarInField =
    "holds a '|', which would end the printer's field early";
inline constexpr const char* kRefusedPastField = "longer than the printer's field takes";

// The parameter-error word of an outcome that was no refusal: only 0 compiles. A refusal goes
// through LastErrorRecord::Refuse, which keeps what the day log says of it, so that no refusal can
// reach the day log as a bare word.
struct NoRefusal {
    consteval NoRefusal(int word) {  // NOLINT(google-explicit-constructor): the literal 0
        if (word != 0) throw "a parameter-error word is set through Refuse";
    }
};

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
    const char* refusalReason = nullptr;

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
    void SetLastError(NoRefusal, int result, int printerStatusWord, int fiscalStatusWord,
                      int commandReturnCode) {
        SetParameterError(0);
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
    // A refused call: its word, what the day log says of it, and the library result that goes
    // with it (0 on most paths); the printer words are cleared.
    void Refuse(const Refusal& refusal, int result = 0) {
        SetParameterError(refusal.word);
        libraryResult = result;
        printerStatus = 0;
        fiscalStatus = 0;
        returnCode = 0;
        refusalKind = refusal.kind;
        refusalArgument = refusal.argument;
        refusalReason = refusal.reason;
    }
    // The refusal `earlier` held, put back as it was (the library's own exchanges since are no
    // outcome of the caller's): not stored anew.
    void KeepRefusalOf(const LastErrorRecord& earlier) {
        parameterError = earlier.parameterError;
        refusalKind = earlier.refusalKind;
        refusalArgument = earlier.refusalArgument;
        refusalReason = earlier.refusalReason;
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
        refusalReason = nullptr;
        if (word != 0) ++refusalsStored;
    }
};

}  // namespace core
