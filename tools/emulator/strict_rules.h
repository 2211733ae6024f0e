#pragma once
// What a real printer would not take from the host. Each check answers with the reason of the
// refusal (the text that follows "REFUSED: " in the frame log), or an empty text when the
// request is acceptable. The link session refuses with the answer a printer gives a bad frame:
// a lone NAK in the native set, the NAK form ("frame invalid") in the DKR/ECF set.

#include <cstdint>
#include <string>
#include <string_view>

namespace emulator {

// A native request unit as received: ACK, STX, sequence byte, payload, ETX, four checksum
// characters. Refused: no ACK in front; a sequence byte outside 0x81..0xFF; a framing byte
// inside the payload without ESC in front (FS, the field separator, and ESC itself excepted).
std::string NativeFrameFault(std::string_view unit);

// The parameter bytes of a DKR/ECF request: each parameter ends with '|', so a non-empty
// parameter area must too.
std::string DkrParameterFault(std::string_view rawParams);

// The sequence bytes of one link, as the printer judges them.
//
// A request under the sequence byte of the last request taken is a resend. A resend must be
// byte for byte the frame taken before, and is accepted only while the printer has reason to
// think that its answer did not arrive well: a reply of this opening of the device was spoiled,
// withheld or delayed (a fault switch, a lone NAK from the host), or the resend comes a second or
// more after the request (the host waited in vain). Otherwise the host has had its answer and a
// repeated sequence byte is a fault.
//
// Native set: any sequence byte other than the last one taken starts a new request (the host
// may skip values). DKR/ECF set: once the host has synchronised (a SYN answered), every new
// frame must carry the byte after the one the printer holds, which is the last SYN answer or
// the last frame taken.
class SequenceGuard {
public:
    static constexpr uint64_t kHostGaveUpMs = 1000;

    std::string JudgeNative(uint8_t sequence, std::string_view frame, uint64_t nowMs) const;
    // `held` is the printer's DKR/ECF sequence byte (the one a SYN would answer).
    std::string JudgeDkr(uint8_t sequence, uint8_t held, std::string_view frame,
                         uint64_t nowMs) const;

    // A request was taken (carried out or refused by a fault switch, not refused as malformed).
    void TookNative(uint8_t sequence, std::string_view frame, uint64_t nowMs);
    void TookDkr(uint8_t sequence, std::string_view frame, uint64_t nowMs);
    // A SYN was answered: from now on DKR/ECF frames must follow the printer's byte.
    void Synchronised() { dkrSynchronised_ = true; }
    // Something on the way back may not have arrived well.
    void AnswerInDoubt() { answerInDoubt_ = true; }
    // The host opened or closed the device: the native counter may start anywhere.
    void NewOpening();

private:
    struct Taken {
        bool known = false;
        uint8_t sequence = 0;
        std::string frame;
        uint64_t atMs = 0;
    };
    std::string JudgeResend(const Taken& last, uint8_t sequence, std::string_view frame,
                            uint64_t nowMs) const;

    Taken native_;
    Taken dkr_;
    bool dkrSynchronised_ = false;
    bool answerInDoubt_ = false;
};

}  // namespace emulator
