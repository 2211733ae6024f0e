/*
 * Builds DKR/ECF request frames and reads their replies. Build frames a payload (command byte,
 * extension byte, parameters) with a little-endian parameter length and a one-byte additive
 * checksum. DkrEcfReplyParser takes the reply one byte at a time: the lead byte selects a
 * fixed-length form, and only an SOH reply goes on to a length-counted data area and a checksum.
 * ReadField and CountFields then read fields out of the stored reply, where indices 10 and up are
 * the bar-separated items of the data area.
 */
#include "link/dkr_ecf_frame.h"

#include <algorithm>
#include <cstring>

namespace printerlink {

TransportStatus DkrEcfFrame::AddField(RequestBuffer& request, const void* data, uint32_t length,
                                      int32_t kind, uint8_t more, uint32_t payloadLimit) {
    // Fields are separated by ctl::kBar.
    return detail::AppendField(request, data, length, kind, more, payloadLimit, false, ctl::kBar);
}

TransportStatus DkrEcfFrame::Build(uint8_t sequence, std::span<const uint8_t> payload,
                                   size_t frameLimit, std::vector<uint8_t>& frame) {
    // The first two payload bytes are the command and its extension; the rest are parameters. A
    // 5-byte payload gives 3 parameters and a 10-byte frame.
    const size_t parameters = payload.size() > 2 ? payload.size() - 2 : 0;
    // SOH, sequence, command, extension, two length bytes, parameters, checksum.
    const size_t length = parameters + 7;
    // Refused when the frame would pass frameLimit or the parameter count would not fit the two
    // length bytes.
    if (length > frameLimit || payload.size() + 2 >= frameLimit || parameters > 0xFFFF) {
        return status::kTooLong;
    }
    frame.clear();
    frame.reserve(length);
    frame.push_back(ctl::kSoh);
    frame.push_back(sequence);
    // A payload shorter than two bytes gets 0 for each missing command or extension byte.
    frame.push_back(payload.size() > 0 ? payload[0] : 0);
    frame.push_back(payload.size() > 1 ? payload[1] : 0);
    // Low byte first: 300 parameters are sent as 0x2C, 0x01.
    frame.push_back(static_cast<uint8_t>(parameters & 0xFFu));
    frame.push_back(static_cast<uint8_t>(parameters >> 8));
    if (parameters > 0) frame.insert(frame.end(), payload.begin() + 2, payload.end());
    AppendChecksum(frame);
    return status::kSuccess;
}

void DkrEcfFrame::AppendChecksum(std::vector<uint8_t>& frame) {
    uint8_t sum = 0;
    // Sums every byte after the SOH, wrapping modulo 256.
    for (size_t i = 1; i < frame.size(); ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    frame.push_back(sum);
}

namespace {

// The data area of a full reply: bytes 11 .. N - 2.
std::span<const uint8_t> DataArea(std::span<const uint8_t> stored) {
    // Too short to hold even one data byte after the fixed part and checksum: no data area.
    if (stored.size() < DkrEcfFrame::kFullReplyOverhead + 1) return {};
    return stored.subspan(DkrEcfFrame::kDataOffset,
                          stored.size() - DkrEcfFrame::kFullReplyOverhead);
}

}  // namespace

int32_t DkrEcfFrame::CountFields(std::span<const uint8_t> stored) {
    // A block is read for every one of its 32 KiB: memchr() skips from separator to separator
    // where a byte-wise count would not.
    auto data = DataArea(stored);
    // Nine fixed fields plus one item per separator: a data area "A|B|" counts 11.
    int32_t count = 9;
    const uint8_t* at = data.data();
    const uint8_t* const end = at + data.size();
    while (at < end) {
        const void* bar = std::memchr(at, ctl::kBar, static_cast<size_t>(end - at));
        if (bar == nullptr) break;
        ++count;
        at = static_cast<const uint8_t*>(bar) + 1;
    }
    return count;
}

TransportStatus DkrEcfFrame::ReadField(std::span<const uint8_t> stored, int32_t index, int32_t type,
                                       ReplyField& field) {
    field = ReplyField{};
    // Bytes past the end of the reply read as 0.
    auto byteAt = [&](size_t i) -> uint8_t { return i < stored.size() ? stored[i] : 0; };

    std::vector<uint8_t> content;
    if (index == 0) {
        if (!stored.empty()) content.push_back(stored[0]);
    } else if (index >= 1 && index <= 7) {
        // A NAK reply lacks the byte that the other forms carry before these fields, so index 3 is
        // read from byte 3 instead of byte 4.
        const bool nak = !stored.empty() && stored[0] == ctl::kNak;
        content.push_back(
            byteAt(nak ? static_cast<size_t>(index) : static_cast<size_t>(index) + 1));
    } else if (index == 8) {
        // The same two bytes the parser reads as the data length.
        content.push_back(byteAt(9));
        content.push_back(byteAt(10));
    } else if (index == 9) {
        auto data = DataArea(stored);
        content.assign(data.begin(), data.end());
    } else if (index >= 10) {
        auto data = DataArea(stored);
        // Index 10 is the item before the first separator. In "AB|CD|", index 11 gives "CD" and
        // index 12 gives the empty tail.
        size_t wanted = static_cast<size_t>(index - 10);
        size_t item = 0;
        size_t start = 0;
        bool cut = false;
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] != ctl::kBar) continue;
            if (item == wanted) {
                content.assign(data.begin() + start, data.begin() + i);
                cut = true;
                break;
            }
            ++item;
            start = i + 1;
        }
        // Beyond the last item: the bytes behind the last separator.
        if (!cut) content.assign(data.begin() + std::min(start, data.size()), data.end());
    }

    auto at = [&](size_t i) -> uint32_t { return i < content.size() ? content[i] : 0u; };
    switch (type) {
        case 0:
        case 1:
            field.number = at(0);
            field.width = 1;
            field.length = 1;
            return status::kSuccess;
        case 2:
        case 3:
            // The data length is little-endian on the wire; every other field is read high
            // byte first.
            field.number = index == 8 ? at(0) + at(1) * 256u : at(0) * 256u + at(1);
            field.width = 2;
            field.length = 2;
            return status::kSuccess;
        default:
            // Any other type gets the raw content for conversion.
            return ConvertWideOrTextField(type, std::move(content), field);
    }
}

bool DkrEcfFrame::AnnouncesMoreData(std::span<const uint8_t> stored) {
    // Only an SOH reply can say so, by clearing bit 0 of byte 5.
    return stored.size() > 5 && stored[0] == ctl::kSoh && (stored[5] & 0x01) == 0;
}

// ---------------------------------------------------------------------------------------------

void DkrEcfReplyParser::Reset() {
    // Must run before each new reply: Push ignores every byte once the state is kDone.
    state_ = State::kLead;
    lead_ = 0;
    consumed_ = 0;
    fixedEnd_ = 0;
    dataLeft_ = 0;
    overflowed_ = false;
    stored_.clear();
}

void DkrEcfReplyParser::Store(uint8_t byte) {
    ++consumed_;
    // consumed_ still counts bytes it cannot keep, so the fixed-part boundary is found by count
    // and the frame is read to its end. Once set, overflow stays until Reset.
    if (overflowed_ || stored_.size() >= capacity_) {
        overflowed_ = true;
        return;
    }
    stored_.push_back(byte);
}

void DkrEcfReplyParser::PushData(std::span<const uint8_t> run) {
    // Bytes beyond what the data area still wants are left unconsumed. consumed_ and dataLeft_
    // advance by the whole accepted run even when only part of it fits.
    run = run.first(std::min(run.size(), DataWanted()));
    if (run.empty()) return;
    consumed_ += run.size();
    dataLeft_ -= run.size();
    if (dataLeft_ == 0) state_ = State::kChecksum;
    // After an overflow nothing more is stored.
    const size_t room = overflowed_ ? 0 : capacity_ - std::min(capacity_, stored_.size());
    if (run.size() > room) overflowed_ = true;
    stored_.insert(stored_.end(), run.begin(), run.begin() + std::min(room, run.size()));
}

DkrEcfReplyParser::Event DkrEcfReplyParser::Push(uint8_t byte) {
    switch (state_) {
        case State::kLead:
            lead_ = byte;
            switch (byte) {
                case ctl::kSoh:
                    fixedEnd_ = DkrEcfFrame::kDataOffset;
                    break;
                case ctl::kDc1:
                case ctl::kNak:
                    fixedEnd_ = DkrEcfFrame::kShortFormLength;
                    break;
                case ctl::kSyn:
                    fixedEnd_ = DkrEcfFrame::kSynFormLength;
                    break;
                case ctl::kAck:
                    fixedEnd_ = 1;
                    break;
                // Unknown lead byte: the reply ends at once, keeping only that byte, and consumed_
                // is not advanced.
                default:
                    state_ = State::kDone;
                    stored_.assign(1, byte);
                    return Event::kBadLead;
            }
            Store(byte);
            // An ACK is complete after its single byte.
            if (consumed_ == fixedEnd_) {
                state_ = State::kDone;
                return Event::kDone;
            }
            state_ = State::kFixed;
            return Event::kNeedMore;
        case State::kFixed:
            Store(byte);
            if (consumed_ < fixedEnd_) return Event::kNeedMore;
            // The DC1, NAK and SYN forms end with their fixed part: no data area, no checksum.
            if (lead_ != ctl::kSoh) {
                state_ = State::kDone;
                return Event::kDone;
            }
            // Little-endian data length from bytes 9 and 10, as ReadField reads index 8.
            dataLeft_ = static_cast<size_t>(stored_[9]) | (static_cast<size_t>(stored_[10]) << 8);
            // A data area too large for the capacity is flagged at once, but its bytes are still
            // read, so the stream stays aligned to the frame's end.
            if (dataLeft_ + DkrEcfFrame::kFullReplyOverhead > capacity_) {
                overflowed_ = true;
            } else {
                stored_.reserve(dataLeft_ + DkrEcfFrame::kFullReplyOverhead);
            }
            // A zero length goes straight to the checksum byte.
            state_ = dataLeft_ > 0 ? State::kData : State::kChecksum;
            return Event::kNeedMore;
        case State::kData:
            Store(byte);
            if (--dataLeft_ == 0) state_ = State::kChecksum;
            return Event::kNeedMore;
        case State::kChecksum:
            // The single checksum byte completes an SOH reply.
            Store(byte);
            state_ = State::kDone;
            return Event::kDone;
        // Bytes after the end change nothing and report kNeedMore.
        case State::kDone:
            break;
    }
    return Event::kNeedMore;
}

}  // namespace printerlink
