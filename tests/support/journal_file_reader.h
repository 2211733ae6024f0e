#pragma once
// A reader of the sales journal's layout written for the tests on its own, from the file's
// documented offsets (not the library's constants): it walks the header, the slots, the two
// total regions and the log, so that a test compares what is on disk with a table of the day.

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace journaltest {

inline uint32_t U32At(const std::string& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The text of a field up to its first zero byte (bytes past the end read as zero).
inline std::string TextAt(const std::string& b, size_t at, size_t width) {
    std::string out;
    for (size_t i = 0; i < width && at + i < b.size() && b[at + i] != '\0'; ++i) out += b[at + i];
    return out;
}

inline std::string RawAt(const std::string& b, size_t at, size_t width) {
    std::string out(width, '\0');
    for (size_t i = 0; i < width && at + i < b.size(); ++i) out[i] = b[at + i];
    return out;
}

struct LogRecord {
    char tag;
    std::string record;
};

struct JournalFile {
    bool present = false;
    std::string bytes;
    // Header.
    std::string magic, serial, ecfType, brand, model, softwareVersion, ecfNumber, cnpj, ie,
        userName, userAddress, registrationDate, zeroCounter, grandTotal, cro, userNumber, dayDate,
        grossSale, crz, coo, gnf, ccf, cvc, cbp, grg, cmv, cfd, counterDate, counterTime, version;
    uint32_t logEnd = 0, itemPosition = 0, paymentPosition = 0, incomplete = 0, expectedCrz = 0;
    std::vector<std::string> paf;  // the eight texts
    // Slots.
    std::string document;                                     // 190 bytes
    std::vector<std::string> items;                           // the used item slots, in order
    std::vector<std::string> payments;                        // the used payment slots
    std::vector<std::string> nonFiscalTotals, paymentTotals;  // 27-byte records
    // Log.
    std::vector<LogRecord> log;
    std::vector<char> unknownBytes;
    bool torn = false;
};

inline size_t RecordSize(char tag) {
    switch (tag) {
        case 'M':
        case 'S':
            return 190;
        case 'A':
        case 'P':
            return 188;
        case 'L':
            return 32;
        case 'T':
            return 36;
        case 'E':
        case 'U':
            return 27;
        default:
            return 0;
    }
}

inline JournalFile ReadJournalFile(const std::string& path) {
    JournalFile j;
    std::ifstream in(path, std::ios::binary);
    if (!in) return j;
    j.present = true;
    j.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string& b = j.bytes;
    j.magic = TextAt(b, 0, 8);
    j.serial = TextAt(b, 8, 21);
    j.ecfType = TextAt(b, 30, 7);
    j.brand = TextAt(b, 37, 20);
    j.model = TextAt(b, 57, 20);
    j.softwareVersion = TextAt(b, 77, 10);
    j.ecfNumber = TextAt(b, 87, 4);
    j.cnpj = TextAt(b, 91, 15);
    j.ie = TextAt(b, 106, 15);
    j.userName = TextAt(b, 121, 40);
    j.userAddress = TextAt(b, 161, 80);
    j.registrationDate = TextAt(b, 281, 9);
    j.zeroCounter = TextAt(b, 290, 7);
    j.grandTotal = TextAt(b, 297, 19);
    j.cro = TextAt(b, 316, 7);
    j.userNumber = TextAt(b, 323, 3);
    j.dayDate = TextAt(b, 326, 9);
    j.grossSale = TextAt(b, 335, 25);
    j.crz = TextAt(b, 360, 7);
    j.coo = TextAt(b, 367, 7);
    j.gnf = TextAt(b, 374, 7);
    j.ccf = TextAt(b, 381, 7);
    j.cvc = TextAt(b, 388, 7);
    j.cbp = TextAt(b, 395, 7);
    j.grg = TextAt(b, 402, 7);
    j.cmv = TextAt(b, 409, 7);
    j.cfd = TextAt(b, 416, 7);
    j.counterDate = TextAt(b, 423, 9);
    j.counterTime = TextAt(b, 432, 7);
    j.logEnd = U32At(b, 439);
    j.itemPosition = U32At(b, 443);
    j.paymentPosition = U32At(b, 447);
    j.version = TextAt(b, 451, 9);
    j.incomplete = U32At(b, 460);
    j.expectedCrz = U32At(b, 464);
    const size_t pafOffsets[8] = {0, 15, 30, 45, 86, 127, 138, 171};
    const size_t pafWidths[8] = {14, 14, 14, 40, 40, 10, 32, 4};
    for (int i = 0; i < 8; ++i) j.paf.push_back(TextAt(b, 468 + pafOffsets[i], pafWidths[i] + 1));
    j.document = RawAt(b, 644, 190);
    // A slot holds an item when it carries a number or a description.
    for (size_t n = 0; n < 1000; ++n) {
        const std::string item = RawAt(b, 834 + n * 188, 188);
        if (U32At(item, 0) == 0 && item[18] == '\0') continue;
        j.items.push_back(item);
    }
    for (size_t n = 0; n < 21; ++n) {
        const std::string payment = RawAt(b, 188834 + n * 32, 32);
        if (payment[0] == '\0') break;
        j.payments.push_back(payment);
    }
    for (size_t n = 0; n < 21 && RawAt(b, 189506 + n * 28, 1)[0] == 'E'; ++n) {
        j.nonFiscalTotals.push_back(RawAt(b, 189506 + n * 28 + 1, 27));
    }
    for (size_t n = 0; n < 21 && RawAt(b, 190094 + n * 28, 1)[0] == 'U'; ++n) {
        j.paymentTotals.push_back(RawAt(b, 190094 + n * 28 + 1, 27));
    }
    size_t at = 190682;
    while (at < b.size() && b[at] != '\0') {
        const char tag = b[at];
        const size_t size = RecordSize(tag);
        if (size == 0) {
            j.unknownBytes.push_back(tag);
            ++at;
            continue;
        }
        if (at + 1 + size > b.size()) {
            j.torn = true;
            break;
        }
        j.log.push_back({tag, b.substr(at + 1, size)});
        at += 1 + size;
    }
    return j;
}

inline std::string Sha1Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The digest a seal file holds once the mask is taken off (hex), or "" when it is no seal.
inline std::string UnmaskedSealHex(const std::string& sealPath, const unsigned char* mask) {
    std::ifstream in(sealPath, std::ios::binary);
    if (!in) return {};
    std::string seal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (seal.size() != 256) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 20; ++i) {
        const unsigned char v = static_cast<unsigned char>(seal[150 + i]) ^ mask[i];
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

}  // namespace journaltest
