/*
 * Reads a joined image stream into documents: a 108-byte header whose first 32 bytes hold a
 * space-padded key, then documents back to back until the bytes run out. Each document is a
 * two-byte type, a variable-width number, a day and seconds, then coded records up to an end
 * record. Callers pass pages through JoinPages before handing the bytes to ParseStream. Multi-byte
 * fields are little-endian. Any truncation stops parsing with ok false and an error naming the
 * field and offset.
 */
#pragma once
// Reads back a rebuilt generation-1/2 detail-tape image stream (layout in docs/image-formats.md)
// into documents, so that tests can compare what the pages carry with what the journal holds.

#include <cstdint>
#include <string>
#include <vector>

namespace journal::testing {

struct StreamDocument {
    uint16_t type = 0;
    uint32_t number = 0;
    uint16_t day = 0;
    uint32_t seconds = 0;
    std::vector<std::string> lines;    // texts of the line records
    std::vector<uint16_t> otherCodes;  // other records, in order
    uint16_t endCode = 0;
    uint16_t endDay = 0;
    uint32_t endSeconds = 0;
};

struct ParsedStream {
    std::string key;  // the range key at the start of the header
    std::vector<StreamDocument> documents;
    bool ok = false;
    std::string error;
};

// Joins pages, dropping the two-byte resume mark at the start of a continuation page.
inline std::vector<uint8_t> JoinPages(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> out;
    for (const auto& p : pages) {
        size_t from = 0;
        // Only a page starting with 0xFF 0xFF loses two bytes; any other page, including one
        // shorter than two bytes, is copied whole.
        if (p.size() >= 2 && p[0] == 0xFF && p[1] == 0xFF) from = 2;
        out.insert(out.end(), p.begin() + static_cast<long>(from), p.end());
    }
    return out;
}

inline ParsedStream ParseStream(const std::vector<uint8_t>& s) {
    ParsedStream r;
    size_t at = 0;
    // u16 and u32 read without bounds checks, so every read below is guarded by need first.
    auto need = [&](size_t n) { return at + n <= s.size(); };
    auto u16 = [&]() {
        // Little-endian: bytes 0x34 0x12 give 0x1234.
        uint16_t v = static_cast<uint16_t>(s[at] | s[at + 1] << 8);
        at += 2;
        return v;
    };
    auto u32 = [&]() {
        uint32_t v = static_cast<uint32_t>(s[at]) | static_cast<uint32_t>(s[at + 1]) << 8 |
                     static_cast<uint32_t>(s[at + 2]) << 16 |
                     static_cast<uint32_t>(s[at + 3]) << 24;
        at += 4;
        return v;
    };
    auto fail = [&](const std::string& why) {
        r.error = why + " at " + std::to_string(at);
        // Returns a copy of r with ok still false, keeping the documents parsed so far.
        return r;
    };
    if (s.size() < 108) return fail("no header");
    r.key.assign(reinterpret_cast<const char*>(s.data()), 32);
    // Trailing spaces go; an all-space key becomes empty, since npos + 1 wraps to 0.
    r.key.erase(r.key.find_last_not_of(' ') + 1);
    at = 108;
    // A document cut off by the end of the stream fails rather than being dropped.
    while (at < s.size()) {
        StreamDocument d;
        if (!need(2)) return fail("type");
        d.type = u16();
        if (!need(1)) return fail("number");
        const uint8_t b = s[at];
        // The top two bits pick the width: 0x45 gives 5 in one byte; 0x81 0x02 gives 0x102 in two
        // bytes. 0xF0 takes the next three bytes, and any other lead byte forms the high part with
        // two more bytes, so 0xC1 0x00 0x02 gives 0x10002.
        if ((b & 0xC0) == 0x40) {
            d.number = b & 0x3F;
            at += 1;
        } else if ((b & 0xC0) == 0x80) {
            if (!need(2)) return fail("number");
            d.number = (b - 0x80u) << 8 | s[at + 1];
            at += 2;
        } else if (b == 0xF0) {
            if (!need(4)) return fail("number");
            d.number = s[at + 1] << 16 | s[at + 2] << 8 | s[at + 3];
            at += 4;
        } else {
            if (!need(3)) return fail("number");
            d.number = (b - 0xC0u) << 16 | s[at + 1] << 8 | s[at + 2];
            at += 3;
        }
        if (!need(6)) return fail("head");
        d.day = u16();
        d.seconds = u32();
        for (;;) {
            if (!need(2)) return fail("record code");
            const uint16_t code = u16();
            // An end code closes the document and carries its own day and seconds.
            if ((code >= 0x491 && code <= 0x49D)) {
                if (!need(6)) return fail("end");
                d.endCode = code;
                d.endDay = u16();
                d.endSeconds = u32();
                break;
            }
            // Line records skip one byte, then take text up to a NUL; a text with no NUL before
            // the end fails.
            if (code >= 0x7C8 && code <= 0x860) {
                if (!need(1)) return fail("breaks");
                ++at;
                std::string text;
                while (at < s.size() && s[at] != 0) text += static_cast<char>(s[at++]);
                if (at >= s.size()) return fail("line");
                ++at;
                d.lines.push_back(text);
                continue;
            }
            d.otherCodes.push_back(code);
            // 0x745 has a fixed 10-byte body with no length byte; every other code has a one-byte
            // length and a body that is skipped unread.
            if (code == 0x745) {
                if (!need(10)) return fail("0x745");
                at += 10;
                continue;
            }
            if (!need(1)) return fail("length");
            const size_t n = s[at++];
            if (!need(n)) return fail("body");
            at += n;
        }
        r.documents.push_back(d);
    }
    r.ok = true;
    return r;
}

}  // namespace journal::testing
