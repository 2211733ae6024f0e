#pragma once
// Fiscal-memory images written byte by byte from docs/image-formats.md ("The image header",
// "Fiscal-memory images"), for the readers' tests, fuzz seeds and the benchmark. Nothing here
// uses the library's own readers, so a misreading of the layout cannot hide on both sides.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

class MfImageBuilder {
public:
    // ---- the record stream
    MfImageBuilder& Record(uint32_t type, uint32_t day, uint32_t seconds, std::string_view data) {
        Le(type, 4);
        Le(day, 4);
        Le(seconds, 4);
        Le(data.size(), 2);
        stream_.append(data);
        return *this;
    }

    MfImageBuilder& Identification(std::string_view serial, std::string_view model,
                                   std::string_view brand = "TAVRO", char letter = ' ',
                                   uint32_t day = 9500, uint32_t seconds = 36000) {
        std::string d = Text(serial, 20) + Text(model, 20) + Text(brand, 20) + Text("ECF-IF", 7);
        d.push_back(letter);
        return Record(0x17, day, seconds, d);
    }
    MfImageBuilder& User(uint16_t number, std::string_view cnpj, uint16_t cro, int64_t grandTotal,
                         uint32_t day, uint32_t seconds) {
        std::string d = Num(number, 2) + Text(cnpj, 20) + Text("IE" + std::string(cnpj), 20) +
                        Text("IM", 20) + Num(cro, 2) + Num(static_cast<uint64_t>(grandTotal), 8);
        return Record(0x1C, day, seconds, d);
    }
    MfImageBuilder& Version(std::string_view version, uint32_t day, uint32_t seconds) {
        return Record(0x18, day, seconds, Text(version, 8));
    }
    MfImageBuilder& Coding(std::string_view letters) {
        return Record(0x1D, 9500, 36000, Text(letters, 10));
    }
    struct Z {
        uint16_t crz = 1;
        uint32_t coo = 1;
        uint16_t cro = 1;
        uint16_t user = 1;
        uint16_t movementDay = 9500;
        int64_t gross = 0;
        int64_t grandTotal = 0;
        uint32_t day = 9500;
        uint32_t seconds = 72000;
    };
    MfImageBuilder& Reduction(const Z& z) {
        std::string d = Num(z.crz, 2) + Num(z.coo, 4) + Num(z.cro, 2) + Num(z.user, 2) +
                        Num(z.movementDay, 2) + Num(static_cast<uint64_t>(z.gross), 8) +
                        Num(static_cast<uint64_t>(z.grandTotal), 8) + "N" + Num(3, 4) + Num(12, 4) +
                        Num(1, 4) + Num(0, 4) + Num(0, 4) + Num(0, 2);
        return Record(0x22, z.day, z.seconds, d);
    }
    MfImageBuilder& Partial(uint16_t crz, std::string_view code, int64_t amount) {
        return Record(0x23, 9500, 72000, Num(crz, 2) + Text(code, 7) + Num(amount, 8));
    }
    MfImageBuilder& NonFiscal(uint16_t crz, std::string_view name, int64_t amount, uint16_t n) {
        return Record(0x24, 9500, 72000, Num(crz, 2) + Text(name, 15) + Num(amount, 8) + Num(n, 2));
    }
    MfImageBuilder& Payment(uint16_t crz, std::string_view name, int64_t amount) {
        return Record(0x25, 9500, 72000, Num(crz, 2) + Text(name, 15) + Num(amount, 8));
    }
    MfImageBuilder& TaxRates(uint16_t crz) {
        return Record(0x26, 9500, 72000, Num(crz, 2) + Num(1, 1) + "T" + Num(1800, 2));
    }
    MfImageBuilder& DayOpening(uint16_t crz, uint32_t coo, uint32_t day) {
        return Record(0x27, day, 28800, Num(crz, 2) + Num(coo, 4));
    }

    const std::string& Stream() const { return stream_; }

    // ---- images
    // Generations 1 and 2: the records alone.
    std::string Gen12() const { return stream_; }
    // Generation 3: the stream header (kind '1') and the records.
    std::string Gen3(std::string_view serial) const {
        return StreamHeader("ZEKTA", serial, '1') + stream_;
    }
    // Generation 4: the header, the records and the closing data.
    std::string Gen4(std::string_view serial, int records = 0) const {
        return StreamHeader("PRD-C", serial, '1') + stream_ +
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mf serial=\"" +
               std::string(serial) + "\" records=\"" + std::to_string(records) +
               "\" crz=\"0001\"/>";
    }

    // The 108-byte stream header with its fields in order.
    static std::string StreamHeader(std::string_view tag, std::string_view serial, char kind) {
        std::string h = Pad(tag, 5) + "14122026" + "101500" + Pad(serial, 20) +
                        Pad("DEV0000000000000001", 19) + "01.00.04" + "305" + "0000001" +
                        "0000123" + "0001" + "0002" + "01122026" + "13122026";
        h.push_back(kind);
        return h;
    }

    static std::string Text(std::string_view text, size_t width) {
        std::string out(text.substr(0, width));
        out.resize(width, '\0');
        return out;
    }
    static std::string Pad(std::string_view text, size_t width) {
        std::string out(text.substr(0, width));
        out.resize(width, ' ');
        return out;
    }
    static std::string Num(uint64_t value, int width) {
        std::string out;
        for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        return out;
    }

private:
    void Le(uint64_t value, int width) { stream_ += Num(value, width); }
    std::string stream_;
};

inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
