/*
 * Turns "key=value" lines into fault switches and hands each reply transmission a FaultPlan.
 * SetBase keeps the flag lines and applies them over a reset. Refresh reads the control file
 * again, and only when the file's presence or content has changed does it reset and apply the base
 * and then the file, so a file line overrides a base line for the same key and every count
 * restarts. TakeForReply checks match and skip, then consumes each switch once for the
 * transmission. SplitBytesNow reads split_writes without consuming it.
 */
#include "faults.h"

#include <fstream>
#include <sstream>
#include <type_traits>

#include "bytes.h"

namespace emulator {

namespace {

// Order matters: it is the index of each switch in switches_.
enum SwitchIndex {
    kDrop,
    kNak,
    kBadChecksum,
    kWrongSequence,
    kGarbage,
    kAckEnquiry,
    kInterim,
    kStallMs,
    // From kInterim on, kSynReply and kEnquiryShort excepted, a switch takes a parameter rather
    // than a count; the counted flag in kSwitches says which.
    kReturnCode,
    kDkrStatus,
    kPrinterStatus,
    kFiscalStatus,
    kSynReply,
    kEnquiryShort,
    kSplitWrites,
};

// One row per switch, found by comparing key in order; counted decides whether Apply reads the
// value as a count or "always", or as a parameter with an optional "/N".
struct SwitchInfo {
    const char* key;
    bool counted;  // the value is a count, not a parameter
};

// Rows must follow SwitchIndex order, since Apply stores into switches_ at the row's position; the
// static_assert below checks only the row count.
constexpr SwitchInfo kSwitches[] = {
    {"drop", true},
    {"nak", true},
    {"bad_checksum", true},
    {"wrong_sequence", true},
    {"garbage", true},
    {"ack_enquiry", true},
    {"interim", false},
    {"stall_ms", false},
    {"return_code", false},
    {"dkr_status", false},
    {"printer_status", false},
    {"fiscal_status", false},
    {"syn_reply", true},
    {"enquiry_short", true},
    {"split_writes", false},
};

// Needs exactly five comma-separated parts, each a hexadecimal number no greater than 0xFF after
// trimming; any other part count, or a part that does not parse, gives nullopt.
std::optional<DkrStatus> ParseDkrStatus(std::string_view text) {
    auto parts = Split(text, ',');
    if (parts.size() != 5) return std::nullopt;
    uint8_t bytes[5];
    for (size_t i = 0; i < 5; ++i) {
        auto v = ParseHexNumber(Trim(parts[i]), 0xFF);
        if (!v) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(*v);
    }
    return DkrStatus{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
}

// Uses the same limits with which TakeForReply later parses the stored value, so its dereferences
// always find a value; split_writes also refuses 0, because 0 means the reply goes out whole.
bool ValidParameter(int index, std::string_view value) {
    switch (index) {
        case kInterim:
            return ParseDecimal(value, 1000).has_value();
        case kStallMs:
            return ParseDecimal(value, 600000).has_value();
        case kSplitWrites: {
            auto bytes = ParseDecimal(value, 36863);
            return bytes && *bytes > 0;
        }
        case kReturnCode:
        case kPrinterStatus:
        case kFiscalStatus:
            return ParseHexNumber(value, 0xFFFF).has_value();
        case kDkrStatus:
            return ParseDkrStatus(value).has_value();
        default:
            return false;
    }
}

}  // namespace

// kSwitchCount, declared in the header, sizes switches_; this ties it to the table's row count.
static_assert(sizeof(kSwitches) / sizeof(kSwitches[0]) == 15, "switch table and storage differ");

// Restores the header defaults but keeps base_, the control path and the last control content, so
// Refresh can still compare and SetBase can reapply.
void FaultSwitches::Reset() {
    for (auto& s : switches_) s = Switch{};
    match_.clear();
    skip_ = 0;
    interimIntervalMs_ = 100;
    splitIntervalMs_ = 40;
    garbageByte_ = 0x3F;
    modemLines_ = ModemLines::Up;
}

FaultSwitches::Switch* FaultSwitches::Find(std::string_view key) {
    for (int i = 0; i < kSwitchCount; ++i)
        if (key == kSwitches[i].key) return &switches_[i];
    return nullptr;
}

// Lines apply in order, so a later line for the same key wins. A bad line is reported and skipped,
// and its switch keeps its earlier state. match upper-cases only a-f, so "090e" matches "090E".
std::vector<std::string> FaultSwitches::Apply(const std::string& lines) {
    std::vector<std::string> errors;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errors.push_back("not key=value: " + line);
            continue;
        }
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (key == "generation") continue;  // lets a writer force a re-read with equal switches
        if (key == "match") {
            match_ = value;
            for (char& c : match_)
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            continue;
        }
        // A decimal setting within 0..max; a bad value is reported and leaves it as it was.
        const auto decimal = [&](auto& target, uint64_t max) {
            if (auto v = ParseDecimal(value, max))
                target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
            else
                errors.push_back("bad value: " + line);
        };
        if (key == "skip") {
            decimal(skip_, 1000000);
            continue;
        }
        if (key == "interim_interval_ms") {
            decimal(interimIntervalMs_, 2000);
            continue;
        }
        if (key == "split_interval_ms") {
            decimal(splitIntervalMs_, 2000);
            continue;
        }
        if (key == "garbage_byte") {
            auto v = ParseHexNumber(value, 0xFF);
            if (v)
                garbageByte_ = static_cast<unsigned char>(*v);
            else
                errors.push_back("bad value: " + line);
            continue;
        }
        if (key == "modem_lines") {
            if (value == "up")
                modemLines_ = ModemLines::Up;
            else if (value == "down")
                modemLines_ = ModemLines::Down;
            else
                errors.push_back("bad value: " + line);
            continue;
        }
        int index = -1;
        for (int i = 0; i < kSwitchCount; ++i)
            if (key == kSwitches[i].key) index = i;
        if (index < 0) {
            errors.push_back("unknown key: " + key);
            continue;
        }
        // A fresh Switch is off with remaining -1, so a parameter without "/N" applies to every
        // transmission.
        Switch s;
        if (kSwitches[index].counted) {
            // "always" gives -1, which Consume never counts down; a count N turns the switch on
            // for N transmissions, and 0 turns it off.
            if (value == "always") {
                s.on = true;
                s.remaining = -1;
            } else if (auto n = ParseDecimal(value, 1000000)) {
                s.on = *n > 0;
                s.remaining = static_cast<int64_t>(*n);
            } else {
                errors.push_back("bad count: " + line);
                continue;
            }
        } else {
            // For "stall_ms=3000/1" the parameter is "3000" and remaining is 1; with "/0", the
            // s.on = s.remaining != 0 below keeps it off.
            std::string param = value;
            size_t slash = value.find('/');
            if (slash != std::string::npos) {
                param = Trim(value.substr(0, slash));
                auto n = ParseDecimal(Trim(value.substr(slash + 1)), 1000000);
                if (!n) {
                    errors.push_back("bad count: " + line);
                    continue;
                }
                s.remaining = static_cast<int64_t>(*n);
            }
            // An empty value or "off" turns the switch off whatever the count, and an earlier
            // parameter is dropped with the replaced Switch.
            if (param.empty() || param == "off") {
                s.on = false;
            } else if (!ValidParameter(index, param)) {
                errors.push_back("bad value: " + line);
                continue;
            } else {
                s.on = s.remaining != 0;
                s.value = param;
            }
        }
        switches_[index] = s;
    }
    return errors;
}

std::vector<std::string> FaultSwitches::SetBase(const std::string& lines) {
    base_ = lines;
    Reset();
    return Apply(base_);
}

std::vector<std::string> FaultSwitches::Refresh() {
    if (controlPath_.empty()) return {};
    std::ifstream in(controlPath_, std::ios::binary);
    std::string content;
    bool present = static_cast<bool>(in);
    if (present) {
        std::ostringstream text;
        text << in.rdbuf();
        content = text.str();
    }
    // An unchanged file leaves the switches alone, so counts go on. haveControl_ tells a missing
    // file from an empty one, so removing an empty file still triggers a rebuild, which reports
    // the base's errors again.
    if (present == haveControl_ && content == lastControl_) return {};
    haveControl_ = present;
    lastControl_ = content;
    Reset();
    std::vector<std::string> errors = Apply(base_);
    std::vector<std::string> more = Apply(content);
    errors.insert(errors.end(), more.begin(), more.end());
    return errors;
}

// True while the switch is on; a positive count is decremented and goes off at zero, so drop=2
// fires on two calls and then stops.
bool FaultSwitches::Consume(Switch& s) {
    if (!s.on) return false;
    if (s.remaining > 0 && --s.remaining == 0) s.on = false;
    return true;
}

// Does not call Consume, so the SYN answer uses up no split_writes count; the value was checked by
// ValidParameter.
int FaultSwitches::SplitBytesNow() const {
    const Switch& s = switches_[kSplitWrites];
    return s.on ? static_cast<int>(*ParseDecimal(s.value, 36863)) : 0;
}

// The intervals and the garbage byte are copied even when match or skip leave the switches
// untouched. A transmission for another command is neither affected nor counted, and skip counts
// down only matched transmissions.
FaultPlan FaultSwitches::TakeForReply(std::string_view command, bool enquiry) {
    FaultPlan plan;
    plan.interimIntervalMs = interimIntervalMs_;
    plan.splitIntervalMs = splitIntervalMs_;
    plan.garbageByte = garbageByte_;
    if (!match_.empty() && match_ != command) return plan;
    if (skip_ > 0) {
        --skip_;
        return plan;
    }
    // Each switch is consumed on its own, so drop=1 and nak=1 both fire on the same transmission.
    plan.drop = Consume(switches_[kDrop]);
    plan.nak = Consume(switches_[kNak]);
    plan.badChecksum = Consume(switches_[kBadChecksum]);
    plan.wrongSequence = Consume(switches_[kWrongSequence]);
    plan.garbage = Consume(switches_[kGarbage]);
    plan.ackEnquiry = Consume(switches_[kAckEnquiry]);
    plan.synReply = Consume(switches_[kSynReply]);
    // enquiry_short is consumed only for an enquiry's reply, so its count waits for one.
    if (enquiry) plan.enquiryShort = Consume(switches_[kEnquiryShort]);
    if (Consume(switches_[kSplitWrites]))
        plan.splitBytes = static_cast<int>(*ParseDecimal(switches_[kSplitWrites].value, 36863));
    if (Consume(switches_[kInterim]))
        plan.interimFrames = static_cast<int>(*ParseDecimal(switches_[kInterim].value, 1000));
    if (Consume(switches_[kStallMs]))
        plan.stallMs = static_cast<int>(*ParseDecimal(switches_[kStallMs].value, 600000));
    if (Consume(switches_[kReturnCode]))
        plan.returnCode =
            static_cast<uint16_t>(*ParseHexNumber(switches_[kReturnCode].value, 0xFFFF));
    if (Consume(switches_[kDkrStatus]))
        plan.dkrStatus = ParseDkrStatus(switches_[kDkrStatus].value);
    if (Consume(switches_[kPrinterStatus]))
        plan.printerStatus =
            static_cast<uint16_t>(*ParseHexNumber(switches_[kPrinterStatus].value, 0xFFFF));
    if (Consume(switches_[kFiscalStatus]))
        plan.fiscalStatus =
            static_cast<uint16_t>(*ParseHexNumber(switches_[kFiscalStatus].value, 0xFFFF));
    return plan;
}

}  // namespace emulator
