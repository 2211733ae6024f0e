#pragma once
// The one object through which every printer command goes. An operation loads it with the
// command group, the index inside the group, a parameter block and a reply block (all four, every
// time), then runs it with Execute (native command set) or ExecuteDkrEcf (DKR/ECF set). The group
// dispatcher picks the command's builder from the catalogue; the builder sends the request
// through the command object's printer link and copies the reply's status words and data into the
// reply block.
//
// The native run also repeats a command that the printer refused as a bad frame, and, while the
// post-command work-around is armed, follows every native command with two detail-memory
// commands.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/dkr_ecf_status.h"
#include "link/transport_status.h"

namespace printerlink {

class PrinterLink;

// Capacity of the data area of a DKR/ECF reply block and of the native data blocks (36,863
// bytes including the terminating zero of the original record).
inline constexpr std::size_t kReplyDataCapacity = 36863;

// Parameter block of a native command.
struct CommandParams {
    // Picks the command's extension word (per command in the catalogue).
    int32_t variant = 0;
    // The text parameters in the command's order; text[0] is the first. Each goes out as one
    // raw field, unconverted.
    std::vector<std::string> text;
};

// Reply block of a native command.
struct CommandReply {
    uint16_t printerStatus = 0;  // reply field 1
    uint16_t fiscalStatus = 0;   // reply field 2
    uint16_t returnCode = 0;     // reply field 4: the printer's return code (0 no error)
    // The data fields 6, 7, ... in the command's slots, each cut to its slot width less one
    // character. Slots that the reply does not reach keep what the operation put there.
    std::vector<std::string> slots;
    // Commands that answer with one 'S'/'N' character: 1 for 'S', else 0.
    int32_t flag = 0;
};

// Parameter block of a DKR/ECF command.
struct DkrEcfParams {
    std::vector<std::string> text;  // text[0] is the first parameter
    // Block commands: 1 sends the command, 0 asks for the next block of the answer in progress.
    uint8_t newCommand = 1;
};

// Reply block of a DKR/ECF command.
struct DkrEcfReply {
    // The five one-byte status fields as byte values: error class (reply field 3), error
    // subcode (field 4), field 5, field 6, status flags (field 7).
    DkrEcfRawStatus raw{};
    // Native-style words derived from raw.
    uint16_t printerStatus = 0;
    uint16_t fiscalStatus = 0;
    uint16_t returnCode = 0;
    // The command's text slots, from data item 10 on, each cut to its slot width.
    std::vector<std::string> slots;
    // The data query's joined items, or a block command's block data.
    std::string data;
    char more = 'N';         // block commands: 'S' while further blocks follow
    int32_t dataLength = 0;  // block commands: bytes in data
};

// Context codes of ExecuteDkrEcf.
inline constexpr int32_t kDkrEcfContextNone = -1;  // keep the stored context
inline constexpr int32_t kDkrEcfContextOther = 0;
inline constexpr int32_t kDkrEcfContextNonFiscalReceipt = 10;
inline constexpr int32_t kDkrEcfContextReadingX = 14;
inline constexpr int32_t kDkrEcfContextReductionZ = 15;
inline constexpr int32_t kDkrEcfContextFiscalMemoryReport = 16;

// The printer's return code for "Comando com frame invalido": the native run repeats it.
inline constexpr uint16_t kReturnCodeBadFrame = 0x0201;
// Tries of a native command in all while the printer answers with a bad-frame refusal.
inline constexpr int kBadFrameTries = 3;

class PrinterCommand {
public:
    // The link's protocol variant of the native command set and frame.
    static constexpr int32_t kNativeProtocolVariant = 0;
    // The result of a run that sent nothing: a group without dispatcher, or a command of the
    // other set than the link speaks.
    static constexpr int32_t kNotRunHere = 1;

    explicit PrinterCommand(PrinterLink& link) : link_(link) {}
    PrinterCommand(const PrinterCommand&) = delete;
    PrinterCommand& operator=(const PrinterCommand&) = delete;

    int32_t SetGroup(int32_t group) {
        group_ = group;
        return 0;
    }
    int32_t SetIndex(int32_t index) {
        index_ = index;
        return 0;
    }
    // A block of either set; the one given replaces whatever block was loaded before.
    int32_t SetParams(const CommandParams* params) {
        params_ = params;
        dkrParams_ = nullptr;
        return 0;
    }
    int32_t SetParams(const DkrEcfParams* params) {
        dkrParams_ = params;
        params_ = nullptr;
        return 0;
    }
    int32_t SetReply(CommandReply* reply) {
        reply_ = reply;
        dkrReply_ = nullptr;
        return 0;
    }
    int32_t SetReply(DkrEcfReply* reply) {
        dkrReply_ = reply;
        reply_ = nullptr;
        return 0;
    }

    // Runs the loaded native command: 0 or a TransportStatus; 1 for a group without dispatcher,
    // and 1 without sending anything while the link speaks the DKR/ECF set.
    int32_t Execute();
    // Runs the loaded DKR/ECF command. A context code of 0 or more is stored as the last DKR/ECF
    // context; a negative one keeps it.
    int32_t ExecuteDkrEcf(int32_t context);

    // Binds the post-command work-around flag (a byte of the owner, 0 until armed).
    void BindPostCommandDumpResetFlag(const uint8_t* flag) { postCommandDumpReset_ = flag; }

    int32_t Group() const { return group_; }
    int32_t Index() const { return index_; }
    int32_t LastDkrEcfContext() const { return lastDkrEcfContext_; }
    // Puts back the context a look-up of the status query's own replaced: the status reports on
    // the application's last command however often it is asked.
    void RestoreDkrEcfContext(int32_t context) { lastDkrEcfContext_ = context; }
    // DKR/ECF commands dispatched so far.
    int64_t DkrEcfRuns() const { return dkrEcfRuns_; }
    PrinterLink& Link() { return link_; }

private:
    // One native run of the loaded command with the bad-frame repetition; withPair adds the
    // work-around's pair after each try while it is armed.
    int32_t ExecuteNative(bool withPair);
    int32_t DispatchLoadedNative();
    // Command 090E twice, as the work-around asks, each run on its own with its own repetition.
    void RunPostCommandPair();

    PrinterLink& link_;
    int32_t group_ = 0;
    int32_t index_ = 0;
    const CommandParams* params_ = nullptr;
    const DkrEcfParams* dkrParams_ = nullptr;
    CommandReply* reply_ = nullptr;
    DkrEcfReply* dkrReply_ = nullptr;
    const uint8_t* postCommandDumpReset_ = nullptr;
    int32_t lastDkrEcfContext_ = 0;
    int64_t dkrEcfRuns_ = 0;
    // The work-around's own blocks; their content is not used.
    CommandParams pairParams_;
    CommandReply pairReply_;
};

}  // namespace printerlink
