/*
 * Builds a saved journal dump byte by byte. The recording calls append records to one stream in
 * call order and note the offset and key where each document starts, and texts are collected on
 * the side. Build then lays all of it out as 528-byte units: a header unit, the stream cut into
 * 512-byte pieces, each with a 16-byte spare area describing its contents, and then text units
 * holding eight texts each. Each unit ends in a check over its first 512 bytes. Tests can change
 * the raw stream before Build and write the result with Save.
 */
#pragma once
// A small builder of saved generation-1/2 journal dumps for the tests, written from the layout in
// docs/image-formats.md (not from the library's reader), with hooks to damage what it writes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace journal::testing {

class DumpBuilder {
public:
    // generation 1 selects the first 8-byte header tag, and any other value selects the second. A
    // nonzero journal sets bit 23 of every document key. The serial goes into the header and into
    // the identification document.
    explicit DumpBuilder(int generation = 2, uint8_t journal = 1,
                         std::string serial = "TV0000000000000000042")
        : generation_(generation), journal_(journal), serial_(std::move(serial)) {}

    // Each record is its code, low byte first, then one length byte and the body. The length byte
    // keeps only the low 8 bits of the size, and the bodies built here are at most 61 bytes.
    void Record(uint16_t code, const std::vector<uint8_t>& body) {
        stream_.push_back(static_cast<uint8_t>(code));
        stream_.push_back(static_cast<uint8_t>(code >> 8));
        stream_.push_back(static_cast<uint8_t>(body.size()));
        stream_.insert(stream_.end(), body.begin(), body.end());
    }

    // The start record and the head record of a document (a head cut to headLength bytes stands
    // for a damaged one).
    void Start(uint16_t type, uint32_t number, uint16_t day, uint32_t seconds, uint32_t link = 0,
               uint16_t crz = 0, size_t headLength = 15) {
        // The offset is noted before the type record is written, so it points at the document's
        // first record. Build places these offsets in each unit's spare area.
        starts_.push_back({stream_.size(), Key(number)});
        Record(type, {});
        // The full head is 15 bytes: a 3-byte key (high byte first), day and seconds (low byte
        // first), a 3-byte link (high byte first), crz (low byte first) and a zero. For example,
        // headLength 10 keeps the key, day, seconds and only the link's first byte.
        std::vector<uint8_t> head = KeyBytes(number);
        Put16(head, day);
        Put32(head, seconds);
        head.push_back(static_cast<uint8_t>(link >> 16));
        head.push_back(static_cast<uint8_t>(link >> 8));
        head.push_back(static_cast<uint8_t>(link));
        Put16(head, crz);
        head.push_back(0);
        head.resize(std::min(head.size(), headLength));
        Record(0x740, head);
    }

    void Identification(uint16_t day, uint32_t seconds) {
        // Writes two documents, both numbered 0. The first is type 12 with the eight fw
        // characters, a zero, the journal byte and the serial as zero-ended text. The second is
        // type 13 with a single two-byte record.
        starts_.push_back({stream_.size(), Key(0)});
        Record(12, {});
        std::vector<uint8_t> head = KeyBytes(0);
        Put16(head, day);
        Put32(head, seconds);
        const char fw[8] = {'0', '2', '.', '1', '3', '.', '0', '0'};
        head.insert(head.end(), fw, fw + 8);
        head.push_back(0);
        head.push_back(journal_);
        Record(0x754, head);
        Record(0x75B, Text(serial_));
        End(day, seconds);
        Start(13, 0, day, seconds);
        Record(0x757, {1, 0});
        End(day, seconds);
    }

    void End(uint16_t day, uint32_t seconds) {
        // The end record holds day and seconds in the same byte order the head uses.
        std::vector<uint8_t> body;
        Put16(body, day);
        Put32(body, seconds);
        Record(0x484, body);
    }

    // A T0 line record (text at column 0).
    void Line(const std::string& text) {
        // Writes 61 zeroed bytes with the text cut at 60, so the body always ends in at least one
        // zero.
        std::vector<uint8_t> body(61, 0);
        std::memcpy(body.data(), text.data(), std::min<size_t>(text.size(), 60));
        Record(0x7CA, body);
    }

    uint16_t AddText(const std::string& text) {
        // Returns the text's index. Build writes the texts in this order, eight per unit.
        texts_.push_back(text);
        return static_cast<uint16_t>(texts_.size() - 1);
    }

    // A whole day: the day start, `coupons` coupons of `items` items, the reduction.
    uint32_t Day(uint32_t next, uint16_t day, int coupons, int items, uint16_t crz,
                 uint32_t previousReduction) {
        // Example: with next 10 and 2 coupons, the day start is 10 at 28800 s, the coupons are 11
        // and 12 at 28860 and 28920, and the reduction is 13 at 28980, linked back to 10. The call
        // returns 14.
        const uint32_t dayStart = next;
        uint32_t t = 8 * 3600;
        Start(8, next++, day, t, previousReduction);
        Line("ABERTURA DO DIA");
        End(day, t);
        for (int c = 0; c < coupons; ++c) {
            t += 60;
            Start(2, next++, day, t);
            Line("CUPOM FISCAL");
            for (int i = 0; i < items; ++i) Line("ITEM " + std::to_string(i + 1) + " PRODUTO");
            End(day, t);
        }
        t += 60;
        Start(3, next++, day, t, dayStart, crz);
        Line("REDUCAO Z");
        End(day, t);
        return next;
    }

    std::vector<uint8_t> Build() const {
        // The header unit starts as 528 bytes of 0xFF. It gets the tag, fixed bytes 8 to 10, the
        // generation at 11, the unit and text counts (low byte first) at 12 and 16, and the serial
        // zero-padded into bytes 20 to 39.
        std::vector<uint8_t> file(528, 0xFF);
        std::memcpy(file.data(), generation_ == 1 ? "C_1.00TV" : "2.13TAVR", 8);
        file[8] = 1;
        file[9] = 0xEC;
        file[10] = 0xF1;
        file[11] = static_cast<uint8_t>(generation_);
        // Rounds up: a 1000-byte stream needs (1000+511)/512 = 2 data units, and the second uses
        // 488 bytes. An empty stream gives no data units.
        const uint32_t units = static_cast<uint32_t>((stream_.size() + 511) / 512);
        Set32(file, 12, units);
        Set32(file, 16, static_cast<uint32_t>(texts_.size()));
        std::memset(file.data() + 20, 0, 20);
        std::memcpy(file.data() + 20, serial_.data(), std::min<size_t>(serial_.size(), 20));
        SetCheck(file, 0);
        for (uint32_t u = 1; u <= units; ++u) {
            const size_t base = file.size();
            file.resize(base + 528, 0xFF);
            const size_t from = (u - 1) * 512;
            const size_t used = std::min<size_t>(512, stream_.size() - from);
            std::memcpy(file.data() + base, stream_.data() + from, used);
            // The spare area holds 0x5A, the unit number (from 1) in three bytes high first, and
            // the used length low first. It then holds the key and offset of the first document
            // starting here and the offset of the last one. In a unit with no start, bytes 6 to 12
            // stay 0xFF.
            uint8_t* spare = file.data() + base + 512;
            spare[0] = 0x5A;
            spare[1] = static_cast<uint8_t>(u >> 16);
            spare[2] = static_cast<uint8_t>(u >> 8);
            spare[3] = static_cast<uint8_t>(u);
            spare[4] = static_cast<uint8_t>(used);
            spare[5] = static_cast<uint8_t>(used >> 8);
            bool any = false;
            for (const auto& s : starts_) {
                // Only starts inside this unit's 512-byte window count, and the stored offsets are
                // relative to the unit.
                if (s.offset < from || s.offset >= from + used) continue;
                const uint16_t off = static_cast<uint16_t>(s.offset - from);
                if (!any) {
                    spare[6] = static_cast<uint8_t>(s.key >> 16);
                    spare[7] = static_cast<uint8_t>(s.key >> 8);
                    spare[8] = static_cast<uint8_t>(s.key);
                    spare[9] = static_cast<uint8_t>(off);
                    spare[10] = static_cast<uint8_t>(off >> 8);
                    any = true;
                }
                // This is overwritten on every match, so it ends up holding the last start in the
                // unit.
                spare[11] = static_cast<uint8_t>(off);
                spare[12] = static_cast<uint8_t>(off >> 8);
            }
            SetCheck(file, base);
        }
        for (size_t t = 0; t < texts_.size(); t += 8) {
            const size_t base = file.size();
            // A text unit's number is its position in the file, with the header as unit 0. For
            // example, after 2 data units the first text unit is 3.
            const uint32_t u = static_cast<uint32_t>(base / 528);
            file.resize(base + 528, 0xFF);
            for (size_t k = t; k < texts_.size() && k < t + 8; ++k) {
                // Each 64-byte slot holds a length byte and then the text, cut at 61 bytes and
                // zero-padded. Slots after the last text keep 0xFF.
                uint8_t* slot = file.data() + base + (k - t) * 64;
                const size_t n = std::min<size_t>(texts_[k].size(), 61);
                slot[0] = static_cast<uint8_t>(n);
                std::memset(slot + 1, 0, 61);
                std::memcpy(slot + 1, texts_[k].data(), n);
            }
            uint8_t* spare = file.data() + base + 512;
            spare[0] = 0x54;
            spare[1] = static_cast<uint8_t>(u >> 16);
            spare[2] = static_cast<uint8_t>(u >> 8);
            spare[3] = static_cast<uint8_t>(u);
            spare[4] = 0;
            spare[5] = 2;
            SetCheck(file, base);
        }
        return file;
    }

    static void SetCheck(std::vector<uint8_t>& file, size_t base) {
        // Computes a CRC-16 with polynomial 0x1021 and start value 0xFFFF, most significant bit
        // first, over the 512 data bytes only. It is stored low byte first at 525 and 526, inside
        // the spare area.
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < 512; ++i) {
            crc ^= static_cast<uint16_t>(file[base + i] << 8);
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        file[base + 525] = static_cast<uint8_t>(crc);
        file[base + 526] = static_cast<uint8_t>(crc >> 8);
    }

    static bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
        // Returns false if the file cannot be opened, if fewer bytes are written than given, or if
        // closing fails. Once opened, the file is always closed.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }

    // Changing bytes through this reference changes what Build writes. The recorded start offsets
    // do not move.
    std::vector<uint8_t>& Stream() { return stream_; }

private:
    struct DocStart {
        size_t offset;
        uint32_t key;
    };
    // Example: journal 1 and number 5 give key 0x800005, and journal 0 gives 0x000005.
    uint32_t Key(uint32_t number) const { return (journal_ ? 0x800000u : 0u) | number; }
    std::vector<uint8_t> KeyBytes(uint32_t number) const {
        const uint32_t k = Key(number);
        return {static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 8),
                static_cast<uint8_t>(k)};
    }
    static std::vector<uint8_t> Text(const std::string& s) {
        std::vector<uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }
    static void Put16(std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    static void Put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
    static void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    }

    int generation_;
    uint8_t journal_;
    std::string serial_;
    std::vector<uint8_t> stream_;
    std::vector<DocStart> starts_;
    std::vector<std::string> texts_;
};

}  // namespace journal::testing
