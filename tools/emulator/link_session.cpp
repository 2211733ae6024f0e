/*
 * Turns the bytes a host writes to one port into replies for that host. TakeByte scans them into
 * units: native frames (STX, a sequence byte, a body with ESC escapes ending at ETX, then four
 * checksum bytes) and, on a USB port with DKR/ECF enabled, SOH frames of a declared length, lone
 * SYN and ENQ plus a counter byte. Each unit is logged, checked, run through the command table
 * against the shared printer state, and answered. Fault switches shape each answer (dropped, NAK,
 * corrupted, delayed, split, padded with interim frames). Answers wait in a due-ordered queue that
 * the caller drains with NextDueMs and TakeDue. The last reply of each protocol is kept so a NAK
 * or a repeated request can be answered again without running the command twice.
 */
#include "link_session.h"

#include <algorithm>

#include "bytes.h"

namespace emulator {

namespace {

// Valid native sequence bytes run from 0x81 to 0xFF and then wrap, so 0x90 gives 0x91 and 0xFF
// gives 0x81; any byte below 0x81 also gives 0x81.
uint8_t NextNativeSequence(uint8_t sequence) {
    return sequence >= 0xFF || sequence < 0x81 ? 0x81 : static_cast<uint8_t>(sequence + 1);
}

// The native return code a DKR/ECF status stands for, for the status query of the next command.
uint16_t NativeCodeOf(const DkrStatus& status) {
    // Maps a DKR/ECF status to a native return code, with 0xFFFF for any class or subcode not
    // listed. Class 16 rebuilds the code from field6 as the high byte and subcode as the low byte.
    // For example, field6 0x12 and subcode 0x34 give 0x1234, which undoes the split OnDkrFrame
    // makes for a forced return code.
    switch (status.errorClass) {
        case 0:
            return 0x0000;
        case 1:
            return 0x0202;
        case 2:  // the fields: binary field not valid, missing, in excess
            switch (status.subcode) {
                case 1:
                    return 0x0209;
                case 2:
                    return 0x0204;
                case 3:
                    return 0x0203;
                default:
                    return 0xFFFF;
            }
        case 3:
            return 0x0901;  // value too large
        case 15:            // the frame
            return status.subcode == 1 ? 0x0201 : status.subcode == 2 ? 0x0218 : 0xFFFF;
        case 16:
            return static_cast<uint16_t>(status.field6 << 8 | status.subcode);
        default:
            return 0xFFFF;
    }
}

}  // namespace

LinkSession::LinkSession(PortKind kind, std::string portName, const CommandTable& table,
                         PrinterState& state, FaultSwitches& faults, FrameLog& log)
    : kind_(kind),
      portName_(std::move(portName)),
      table_(table),
      state_(state),
      faults_(faults),
      log_(log) {}

// Every byte of one chunk is scanned with the same time. A unit may span chunks because the scan
// state persists between calls. Junk bytes collected within a chunk are logged together once the
// chunk is done.
void LinkSession::Feed(std::string_view bytes, uint64_t nowMs, int64_t epochSeconds) {
    for (unsigned char b : bytes) TakeByte(b, nowMs, epochSeconds);
    FlushJunk();
}

// Drops everything tied to the closed opening: a half-read unit (logged as junk), a held ACK,
// waiting multi-block frames and unsent replies. It also frees the modelled line. The stored last
// replies, the DKR sequence byte and the last return code are kept.
void LinkSession::Disconnected() {
    guard_.NewOpening();
    FlushJunk();
    if (!unit_.empty()) Abandon();
    pendingAck_ = false;
    scan_ = State::Idle;
    pendingBlocks_.clear();
    if (!outgoing_.empty()) log_.Note(portName_, "host closed the device; unsent replies dropped");
    outgoing_.clear();
    lineFreeUs_ = 0;
}

// The queue is kept sorted by due time, so the front holds the earliest.
std::optional<uint64_t> LinkSession::NextDueMs() const {
    if (outgoing_.empty()) return std::nullopt;
    return outgoing_.front().dueMs;
}

// Removes, in queue order, every transmission whose due time has come.
std::vector<Transmission> LinkSession::TakeDue(uint64_t nowMs) {
    std::vector<Transmission> due;
    while (!outgoing_.empty() && outgoing_.front().dueMs <= nowMs) {
        due.push_back(std::move(outgoing_.front()));
        outgoing_.pop_front();
    }
    return due;
}

// When a baud rate is set, the line is modelled at 10 bits per byte, and a transmission cannot
// start before the previous one has finished. The due time becomes the moment its last byte
// leaves, rounded up to whole milliseconds. Example at 9600 baud: 20 bytes due at 100 ms start at
// 100000 µs and take 20833 µs, so the line is free at 120833 µs and the transmission is due at 121
// ms.
void LinkSession::Schedule(uint64_t dueMs, std::string bytes, std::string kind) {
    if (baud_ > 0) {
        const uint64_t startUs = std::max(dueMs * 1000, lineFreeUs_);
        lineFreeUs_ = startUs + bytes.size() * 10ULL * 1000000ULL / static_cast<uint64_t>(baud_);
        dueMs = (lineFreeUs_ + 999) / 1000;
    }
    // Kept in due order; equal times keep the order of scheduling.
    auto it = outgoing_.end();
    while (it != outgoing_.begin() && std::prev(it)->dueMs > dueMs) --it;
    outgoing_.insert(it, Transmission{dueMs, std::move(bytes), std::move(kind)});
}

// Cuts the answer into pieces of splitBytes bytes, each asked for splitIntervalMs after the one
// before. For example, 10 bytes with a split of 4 and an interval of 5 give 4, 4 and 2 bytes at
// due, due+5 and due+10, before line timing. An empty answer is still scheduled once, and the
// break stops the loop when the piece size is zero.
void LinkSession::ScheduleAnswer(uint64_t dueMs, const std::string& bytes, const std::string& kind,
                                 int splitBytes, int splitIntervalMs) {
    const size_t piece = splitBytes > 0 ? static_cast<size_t>(splitBytes) : bytes.size();
    for (size_t at = 0; at < bytes.size() || at == 0; at += piece) {
        Schedule(dueMs, bytes.substr(at, piece), kind);
        dueMs += static_cast<uint64_t>(splitIntervalMs);
        if (piece == 0) break;
    }
}

void LinkSession::FlushJunk() {
    if (junk_.empty()) return;
    log_.Frame("IN", portName_, "junk", junk_);
    junk_.clear();
}

// A held ACK that no STX followed is logged on its own. An STX right after it takes the ACK into
// the native unit instead.
void LinkSession::FlushAck() {
    if (!pendingAck_) return;
    log_.Frame("IN", portName_, "ack", std::string(1, static_cast<char>(kAck)));
    pendingAck_ = false;
}

void LinkSession::Abandon() {
    if (!unit_.empty()) log_.Frame("IN", portName_, "junk", unit_);
    unit_.clear();
    scan_ = State::Idle;
}

// Inside a unit, a gap longer than kUnitTimeoutMs between bytes discards the unit. The byte that
// arrives after the gap is then read afresh in the Idle state.
void LinkSession::TakeByte(unsigned char b, uint64_t nowMs, int64_t epochSeconds) {
    if (scan_ != State::Idle && nowMs - lastByteMs_ > kUnitTimeoutMs) {
        log_.Note(portName_, "unfinished unit timed out");
        Abandon();
    }
    lastByteMs_ = nowMs;
    const bool dkr = kind_ == PortKind::Usb && dkrEnabled_;
    switch (scan_) {
        case State::Idle:
            // An ACK is held rather than logged at once, because it may open a native frame. A
            // second ACK releases the first to the log.
            if (b == kAck) {
                FlushJunk();
                FlushAck();
                pendingAck_ = true;
            } else if (b == kStx) {
                FlushJunk();
                unit_.clear();
                // An ACK just before STX becomes the first byte of the unit. OnNativeFrame removes
                // it again before parsing.
                if (pendingAck_) unit_.push_back(static_cast<char>(kAck));
                pendingAck_ = false;
                unit_.push_back(static_cast<char>(b));
                escaped_ = false;
                scan_ = State::NativeSequence;
            } else if (b == kNak) {
                FlushJunk();
                FlushAck();
                OnLoneNak(nowMs);
            } else if (dkr && b == kSoh) {
                FlushJunk();
                FlushAck();
                unit_.assign(1, static_cast<char>(b));
                scan_ = State::DkrHeader;
            } else if (dkr && b == kSyn) {
                FlushJunk();
                FlushAck();
                OnSyn(nowMs);
            } else if (dkr && b == kEnq) {
                FlushJunk();
                FlushAck();
                unit_.assign(1, static_cast<char>(b));
                scan_ = State::EnqCounter;
            } else {
                // Releasing the held ACK first keeps the log in the order the bytes arrived.
                FlushAck();
                junk_.push_back(static_cast<char>(b));
            }
            break;
        case State::NativeSequence:
            // The byte after STX is the sequence byte, never an escape or the end of the frame.
            unit_.push_back(static_cast<char>(b));
            scan_ = State::NativeBody;
            break;
        case State::NativeBody:
            unit_.push_back(static_cast<char>(b));
            // The byte after ESC is taken literally, so an escaped ETX does not end the body.
            if (escaped_) {
                escaped_ = false;
            } else if (b == kEsc) {
                escaped_ = true;
            } else if (b == kEtx) {
                checksumLeft_ = 4;
                scan_ = State::NativeChecksum;
            }
            // The limit counts every byte of the unit, including STX and a leading ACK.
            if (unit_.size() > kMaxNativeFrame) {
                log_.Note(portName_, "native frame too long");
                Abandon();
            }
            break;
        case State::NativeChecksum:
            unit_.push_back(static_cast<char>(b));
            if (--checksumLeft_ == 0) {
                scan_ = State::Idle;
                OnNativeFrame(nowMs, epochSeconds);
                unit_.clear();
            }
            break;
        case State::DkrHeader:
            unit_.push_back(static_cast<char>(b));
            // The first six bytes give the whole frame length. A frame whose length less 7 exceeds
            // kDkrMaxParams is dropped before its body is read.
            if (unit_.size() == 6) {
                dkrLength_ = DkrRequestLength(unit_);
                if (dkrLength_ - 7 > kDkrMaxParams) {
                    log_.Note(portName_, "DKR/ECF frame too long");
                    Abandon();
                } else {
                    scan_ = State::DkrBody;
                }
            }
            break;
        case State::DkrBody:
            unit_.push_back(static_cast<char>(b));
            // The frame ends exactly at the declared length; no end marker is looked for.
            if (unit_.size() == dkrLength_) {
                scan_ = State::Idle;
                OnDkrFrame(nowMs, epochSeconds);
                unit_.clear();
            }
            break;
        // ENQ is always followed by exactly one counter byte, which is passed on to OnEnquiry.
        case State::EnqCounter:
            unit_.push_back(static_cast<char>(b));
            scan_ = State::Idle;
            OnEnquiry(b, nowMs);
            unit_.clear();
            break;
    }
}

// Reloads the control file each time a unit arrives and logs its errors. With the modem lines
// down, the unit is logged but nothing answers it.
bool LinkSession::PrinterOff() {
    for (const auto& e : faults_.Refresh()) log_.Note(portName_, "control file: " + e);
    if (faults_.modemLines() != ModemLines::Down) return false;
    log_.Note(portName_, "modem lines down: printer off, no answer");
    return true;
}

// A plan that disturbs the reply in any way tells the guard the answer is in doubt before the
// reply is sent.
FaultPlan LinkSession::TakePlan(std::string_view command, bool enquiry) {
    FaultPlan plan = faults_.TakeForReply(command, enquiry);
    if (plan.drop || plan.nak || plan.badChecksum || plan.wrongSequence || plan.garbage ||
        plan.ackEnquiry || plan.synReply || plan.enquiryShort || plan.interimFrames > 0 ||
        plan.stallMs > 0) {
        guard_.AnswerInDoubt();
    }
    return plan;
}

void LinkSession::RefuseNative(const std::string& reason, uint64_t nowMs) {
    log_.Note(portName_, "REFUSED: " + reason);
    Schedule(nowMs, std::string(1, static_cast<char>(kNak)), "nak");
}

// The refusal carries class 15 subcode 1, the frame error that NativeCodeOf maps to 0x0201.
void LinkSession::RefuseDkr(const std::string& reason, const DkrRequest& request, uint64_t nowMs) {
    log_.Note(portName_, "REFUSED: " + reason);
    const DkrStatus frameInvalid{15, 1, 0, 0, 0};
    Schedule(nowMs, BuildDkrNakReply(request.command, request.extension, frameInvalid), "nak");
}

void LinkSession::OnNativeFrame(uint64_t nowMs, int64_t epochSeconds) {
    log_.Frame("IN", portName_, "native", unit_);
    if (PrinterOff()) return;
    std::string frame = unit_;
    // Removes the ACK that TakeByte took into the unit, so parsing, the guard and repeat detection
    // see the frame alone. NativeFrameFault is still given the full unit.
    if (!frame.empty() && static_cast<unsigned char>(frame[0]) == kAck) frame.erase(0, 1);
    NativeRequest request;
    NativeParse parsed = ParseNativeRequestFrame(frame, request);
    if (parsed == NativeParse::BadChecksum) {
        RefuseNative("request checksum wrong", nowMs);
        return;
    }
    if (parsed != NativeParse::Ok) {
        log_.Note(portName_, "malformed native frame ignored");
        return;
    }
    // Frame-format and sequence checks run only in strict mode; otherwise any parsed frame is
    // accepted.
    if (strict_) {
        std::string fault = NativeFrameFault(unit_);
        if (fault.empty()) fault = guard_.JudgeNative(request.sequence, frame, nowMs);
        if (!fault.empty()) {
            RefuseNative(fault, nowMs);
            return;
        }
    }
    guard_.TookNative(request.sequence, frame, nowMs);
    const std::string command = request.hasCode ? CodeText(request.code) : std::string();
    FaultPlan plan = TakePlan(command);
    // The NAK is sent after the stall. lastNative_ and the return code stay as they were, so a
    // later NAK or repeat still refers to the previous reply.
    if (plan.nak) {
        // A refused request is not carried out.
        Schedule(nowMs + static_cast<uint64_t>(plan.stallMs),
                 std::string(1, static_cast<char>(kNak)), "nak");
        return;
    }
    NativeReply reply;
    // A repetition must match the whole earlier frame, sequence byte and checksum included.
    if (lastNative_ && frame == lastNativeRequest_) {
        // The host repeats a request under the same sequence byte when it missed the reply:
        // the printer answers again without carrying the command out twice.
        log_.Note(portName_, "repetition of " + command + ": stored reply");
        reply = *lastNative_;
    } else {
        CommandContext context{state_, epochSeconds, lastReturnCode_};
        context.printerStatus = plan.printerStatus;
        context.fiscalStatus = plan.fiscalStatus;
        NativeResult result;
        // A forced return code other than kRcOk replaces running the command, so the state is left
        // untouched.
        if (plan.returnCode && *plan.returnCode != kRcOk)
            result.returnCode = *plan.returnCode;
        else
            result = table_.RunNative(context, request);
        // A long report keeps the host waiting with the printer's own interim frames.
        if (result.interimFrames > plan.interimFrames) plan.interimFrames = result.interimFrames;
        NativeReplyFields fields;
        // Status words forced by the plan take precedence over those held in the printer state.
        fields.printerStatus = plan.printerStatus.value_or(state_.GetHexWord("printer_status"));
        fields.fiscalStatus = plan.fiscalStatus.value_or(state_.GetHexWord("fiscal_status"));
        fields.returnCode = result.returnCode;
        if (request.hasCode) fields.field3 = Word(request.code);
        if (request.hasExtension) fields.field5 = Word(request.extension);
        fields.data = std::move(result.data);
        reply.sequence = request.sequence;
        reply.fields = ComposeNativeFields(fields);
        reply.command = command;
        lastNative_ = reply;
        lastNativeRequest_ = frame;
        lastReturnCode_ = result.returnCode;
    }
    lastWasDkr_ = false;
    SendNative(reply, plan, nowMs);
}

// Sends in this order: an optional garbage byte, then the interim frames at interimIntervalMs
// apart, then the reply. The ACK goes with the first frame sent. Example with two interim frames,
// interval 500, stall 0 at 1000 ms: ACK plus interim at 1000, interim at 1500, reply at 2000,
// before line timing.
void LinkSession::SendNative(const NativeReply& reply, const FaultPlan& plan, uint64_t nowMs) {
    if (plan.drop) {
        log_.Note(portName_, "reply to " + reply.command + " dropped");
        return;
    }
    if (plan.nak) {
        Schedule(nowMs + static_cast<uint64_t>(plan.stallMs),
                 std::string(1, static_cast<char>(kNak)), "nak");
        return;
    }
    uint64_t due = nowMs + static_cast<uint64_t>(plan.stallMs);
    if (plan.garbage) Schedule(due, std::string(1, static_cast<char>(plan.garbageByte)), "junk");
    const std::string ack(1, static_cast<char>(kAck));
    for (int i = 0; i < plan.interimFrames; ++i) {
        std::string frame = BuildNativeReplyFrame(kInterimSequence, reply.fields);
        Schedule(due, (i == 0 ? ack : std::string()) + frame, "interim");
        due += static_cast<uint64_t>(plan.interimIntervalMs);
    }
    uint8_t sequence = plan.wrongSequence ? NextNativeSequence(reply.sequence) : reply.sequence;
    std::string frame = Corrupt(BuildNativeReplyFrame(sequence, reply.fields), plan, true);
    ScheduleAnswer(due, (plan.interimFrames == 0 ? ack : std::string()) + frame, "native",
                   plan.splitBytes, plan.splitIntervalMs);
}

// Only acts under a badChecksum plan. A native frame has its final character flipped between '0'
// and '1' (any character other than '0' becomes '0'). A DKR frame has its last byte raised by one,
// so 0xFF wraps to 0x00.
std::string LinkSession::Corrupt(std::string frame, const FaultPlan& plan, bool native) const {
    if (!plan.badChecksum || frame.empty()) return frame;
    if (native) {
        char& last = frame.back();
        last = last == '0' ? '1' : '0';
    } else {
        frame.back() = static_cast<char>(static_cast<unsigned char>(frame.back()) + 1);
    }
    return frame;
}

// Resends the last reply of the protocol used last, under a freshly taken fault plan. With nothing
// stored, it answers with a NAK.
void LinkSession::OnLoneNak(uint64_t nowMs) {
    log_.Frame("IN", portName_, "nak", std::string(1, static_cast<char>(kNak)));
    if (PrinterOff()) return;
    // The host says that the last answer did not arrive well.
    guard_.AnswerInDoubt();
    if (lastWasDkr_ && !lastDkrReply_.empty()) {
        SendDkr(lastDkrReply_, TakePlan(lastDkrCommand_), nowMs);
    } else if (lastNative_) {
        SendNative(*lastNative_, TakePlan(lastNative_->command), nowMs);
    } else {
        log_.Note(portName_, "nothing to send again");
        Schedule(nowMs, std::string(1, static_cast<char>(kNak)), "nak");
    }
}

// Handles a complete DKR/ECF frame: it refuses frames with a bad checksum, then (in strict mode)
// faulty parameters or sequence, then runs the command and answers.
void LinkSession::OnDkrFrame(uint64_t nowMs, int64_t epochSeconds) {
    log_.Frame("IN", portName_, "dkr", unit_);
    if (PrinterOff()) return;
    DkrRequest request;
    DkrParse parsed = ParseDkrRequestFrame(unit_, request);
    if (parsed == DkrParse::Malformed) {
        log_.Note(portName_, "malformed DKR/ECF frame ignored");
        return;
    }
    const DkrStatus frameInvalid{15, 1, 0, 0, 0};
    if (parsed == DkrParse::BadChecksum) {
        RefuseDkr("request checksum wrong", request, nowMs);
        return;
    }
    if (strict_) {
        std::string fault = DkrParameterFault(request.rawParams);
        if (fault.empty()) fault = guard_.JudgeDkr(request.sequence, dkrSequence_, unit_, nowMs);
        if (!fault.empty()) {
            RefuseDkr(fault, request, nowMs);
            return;
        }
    }
    guard_.TookDkr(request.sequence, unit_, nowMs);
    // The stored sequence byte is what the guard judges the next frame against and what SYN
    // replies carry.
    dkrSequence_ = request.sequence;
    lastWasDkr_ = true;
    const std::string command = DkrCodeText(request.command);
    lastDkrCommand_ = command;
    FaultPlan plan = TakePlan(command);
    if (plan.nak) {
        Schedule(nowMs + static_cast<uint64_t>(plan.stallMs),
                 BuildDkrNakReply(request.command, request.extension, frameInvalid), "nak");
        return;
    }
    // The waiting blocks and the stored reply are cleared, so neither an ENQ nor a NAK brings back
    // an answer to the abandoned command.
    if (plan.synReply) {
        // The printer starts the sequence again instead of running the command; the host is to
        // send it once more under the byte after this one.
        pendingBlocks_.clear();
        lastDkrReply_.clear();
        ScheduleAnswer(nowMs + static_cast<uint64_t>(plan.stallMs), BuildDkrSynReply(dkrSequence_),
                       "syn", plan.splitBytes, plan.splitIntervalMs);
        return;
    }
    DkrResult result;
    // A forced return code is carried as class 16, high byte in field6 and low byte in subcode.
    // For example, 0x0901 becomes field6 0x09 and subcode 0x01.
    if (plan.returnCode && *plan.returnCode != kRcOk) {
        result.status.errorClass = 16;
        result.status.field6 = static_cast<uint8_t>(*plan.returnCode >> 8);
        result.status.subcode = static_cast<uint8_t>(*plan.returnCode & 0xFF);
    } else if (plan.dkrStatus) {
        result.status = *plan.dkrStatus;
        result.flagsFromState = false;
    } else {
        CommandContext context{state_, epochSeconds, lastReturnCode_};
        context.printerStatus = plan.printerStatus;
        context.fiscalStatus = plan.fiscalStatus;
        result = table_.RunDkr(context, request);
    }
    if (result.flagsFromState) {
        result.status.flags =
            DkrFlagsFromStatus(plan.printerStatus.value_or(state_.GetHexWord("printer_status")),
                               plan.fiscalStatus.value_or(state_.GetHexWord("fiscal_status")));
    }
    // A data query that answers leaves the last command's code for the status query to read
    // (that query is one itself); a refused one is the last command's outcome.
    if (request.command != 0x1A || result.status.errorClass != 0)
        lastReturnCode_ = NativeCodeOf(result.status);

    std::vector<std::string> blocks;
    blocks.push_back(std::move(result.data));
    for (auto& b : result.laterBlocks) blocks.push_back(std::move(b));
    std::vector<std::string> frames;
    // With three blocks the subcodes are 0x00, 0x00 and 0x01; a single block gets 0x01. An error
    // status keeps its own subcode on every block.
    for (size_t i = 0; i < blocks.size(); ++i) {
        DkrStatus status = result.status;
        // Bit 0 of the subcode byte set: no further block (only meaningful without an error).
        if (status.errorClass == 0) status.subcode = i + 1 == blocks.size() ? 0x01 : 0x00;
        frames.push_back(BuildDkrFullReply(request.sequence, request.command, request.extension,
                                           status, blocks[i]));
    }
    // Several blocks, or an ackEnquiry plan, are answered with an ACK alone; the frames wait for
    // ENQs. Clearing the stored reply stops a NAK from resending an older DKR answer.
    if (plan.ackEnquiry || frames.size() > 1) {
        pendingBlocks_.assign(frames.begin(), frames.end());
        lastDkrReply_.clear();
        if (plan.drop) {
            log_.Note(portName_, "reply to " + command + " dropped");
            return;
        }
        Schedule(nowMs + static_cast<uint64_t>(plan.stallMs),
                 std::string(1, static_cast<char>(kAck)), "ack");
        return;
    }
    // A single frame is stored for resending on a NAK or an ENQ, and sent now.
    lastDkrReply_ = frames.front();
    SendDkr(lastDkrReply_, plan, nowMs);
}

// A wrongSequence plan raises the second byte of the frame by one. A garbage byte is queued at the
// same due time, ahead of the frame.
void LinkSession::SendDkr(const std::string& frame, const FaultPlan& plan, uint64_t nowMs) {
    if (plan.drop) {
        log_.Note(portName_, "reply to " + lastDkrCommand_ + " dropped");
        return;
    }
    uint64_t due = nowMs + static_cast<uint64_t>(plan.stallMs);
    if (plan.garbage) Schedule(due, std::string(1, static_cast<char>(plan.garbageByte)), "junk");
    std::string bytes = frame;
    if (plan.wrongSequence && bytes.size() > 1)
        bytes[1] = static_cast<char>(static_cast<unsigned char>(bytes[1]) + 1);
    ScheduleAnswer(due, Corrupt(std::move(bytes), plan, false), "dkr", plan.splitBytes,
                   plan.splitIntervalMs);
}

// Always answers with the current DKR sequence byte. No fault plan is taken; only the present
// split settings of the fault switches apply.
void LinkSession::OnSyn(uint64_t nowMs) {
    log_.Frame("IN", portName_, "syn", std::string(1, static_cast<char>(kSyn)));
    if (PrinterOff()) return;
    guard_.Synchronised();
    ScheduleAnswer(nowMs, BuildDkrSynReply(dkrSequence_), "syn", faults_.SplitBytesNow(),
                   faults_.splitIntervalMs());
}

// Takes the plan for the last DKR command, marked as an enquiry.
void LinkSession::OnEnquiry(unsigned char counter, uint64_t nowMs) {
    log_.Frame("IN", portName_, "enq", unit_);
    if (PrinterOff()) return;
    FaultPlan plan = TakePlan(lastDkrCommand_, true);
    if (plan.enquiryShort) {
        // Something other than the reply: the host asks again, and the reply still waits.
        const std::string shortForm{
            static_cast<char>(kDc1), static_cast<char>(counter), 0, 0, 0, 0};
        // The short form is DC1, the counter and four zero bytes. pendingBlocks_ is left as it
        // was, so the next ENQ still gets the block.
        ScheduleAnswer(nowMs + static_cast<uint64_t>(plan.stallMs), shortForm, "dc1",
                       plan.splitBytes, plan.splitIntervalMs);
        return;
    }
    if (!pendingBlocks_.empty()) {
        // The block taken becomes the stored reply. Once the blocks run out, further ENQs keep
        // resending the last block.
        lastDkrReply_ = pendingBlocks_.front();
        pendingBlocks_.pop_front();
        SendDkr(lastDkrReply_, plan, nowMs);
    } else if (!lastDkrReply_.empty()) {
        SendDkr(lastDkrReply_, plan, nowMs);
    } else {
        log_.Note(portName_, "enquiry without a pending reply");
    }
}

}  // namespace emulator
