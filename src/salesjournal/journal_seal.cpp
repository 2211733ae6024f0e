/*
 * Computes SHA-1 digests of the journal and HMAC-SHA1 tags through OpenSSL, builds and checks the
 * 256-byte seal file, and names the journal's archives. BuildSeal fills bytes 0 to 149 and 170 to
 * 255 with SealFiller output and stores the digest XORed with the mask at 150 to 169. CheckSeal
 * reads back only a file of exactly that size and compares only those twenty bytes, so the filler
 * never affects its result. WriteSeal hands the bytes to the durable file replacement, and
 * JournalArchiveName validates the serial and date before it builds a name.
 */
#include "salesjournal/journal_seal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/durable_files.h"

namespace jobs {
namespace {

// Size of each read in Sha1OfStream; Update accepts pieces of any length, so this sets only the
// buffer size.
constexpr size_t kDigestPiece = 64 * 1024;

// The generator of the filler: the classic linear congruential one, 15 bits per value.
struct FillerGenerator {
    uint32_t state = 1;
    // Each value is bits 16 to 30 of the new state, and the cast keeps only the low eight of
    // those.
    uint8_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<uint8_t>((state >> 16) & 0x7FFF);
    }
};

bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_';
}

// Values 0 to 9 give digits and 10 upward give letters, since 10 + 55 is 'A'; for example, 15
// gives 'F'.
char DateCharacter(int value) { return static_cast<char>(value < 10 ? '0' + value : value + 55); }

// Reads text[at] and text[at + 1] unchecked, so the caller must bound them; JournalArchiveName
// first requires eight characters.
bool TwoDigits(std::string_view text, size_t at, int* value) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

}  // namespace

const JournalIntegrityMask& DefaultJournalIntegrityMask() {
    static constexpr JournalIntegrityMask kMask = {0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x72, 0x4B,
                                                   0xD8, 0x27, 0x8E, 0x13, 0xB5, 0x6C, 0xF0,
                                                   0x49, 0xA3, 0x1D, 0xC7, 0x84, 0x3E};
    return kMask;
}

Sha1::Sha1() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha1(), nullptr);
}

Sha1::~Sha1() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha1::Update(const void* data, size_t n) {
    if (n > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, n);
}

Sha1Digest Sha1::Finish() {
    Sha1Digest digest{};
    unsigned int length = 0;
    // The length output is ignored: SHA-1 writes exactly the 20 bytes the digest array holds.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length);
    return digest;
}

Sha1Digest Sha1Of(std::string_view data) {
    Sha1 sha;
    sha.Update(data.data(), data.size());
    return sha.Finish();
}

Sha1Digest KeyedTagOf(const JournalIntegrityMask& mask, std::string_view data) {
    Sha1Digest tag{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), mask.data(), static_cast<int>(mask.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), tag.data(), &length);
    return tag;
}

bool SameTag(const Sha1Digest& a, const uint8_t* b) {
    return CRYPTO_memcmp(a.data(), b, a.size()) == 0;
}

// Seeking to 0 makes the digest cover the whole file whatever the position was; a failed seek or
// read returns before *out is touched.
bool Sha1OfStream(platform::File& file, Sha1Digest* out) {
    if (!file.Seek(0)) return false;
    Sha1 sha;
    std::vector<char> piece(kDigestPiece);
    for (;;) {
        const int64_t n = file.Read(piece.data(), piece.size());
        if (n < 0) return false;
        if (n == 0) break;
        sha.Update(piece.data(), static_cast<size_t>(n));
    }
    *out = sha.Finish();
    return true;
}

bool Sha1OfFile(const std::string& path, Sha1Digest* out) {
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return false;
    return Sha1OfStream(file, out);
}

void SealFiller(uint8_t* buffer, size_t count, uint32_t seed) {
    uint8_t seedBytes[4] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8),
                            static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 24)};
    const Sha1Digest spread =
        Sha1Of(std::string_view(reinterpret_cast<const char*>(seedBytes), sizeof seedBytes));
    // The buffer is cut into ten segments, each reseeded from two digest bytes: 150 bytes give
    // segments of 15, and 86 give segments of 9 with a shorter last one. The count 0 takes 1 only
    // to avoid dividing by zero, since the loop then does nothing.
    const size_t segment = count == 0 ? 1 : (count + 9) / 10;
    FillerGenerator generator;
    for (size_t j = 0; j < count; ++j) {
        if (j % segment == 0) {
            // The modulo keeps i in 0..9, so the indexes stay within 0..19 of the 20-byte digest.
            const size_t i = (j / segment) % 10;
            generator.state = static_cast<uint32_t>(spread[2 * i] << 8 | spread[2 * i + 1]);
        }
        buffer[j] = generator.Next();
    }
}

JournalSealBytes BuildSeal(const Sha1Digest& digest, const JournalIntegrityMask& mask,
                           uint32_t fillerSeed) {
    JournalSealBytes seal{};
    SealFiller(seal.data(), kSealDigestOffset, fillerSeed);
    for (size_t i = 0; i < digest.size(); ++i) seal[kSealDigestOffset + i] = digest[i] ^ mask[i];
    const size_t tail = kSealDigestOffset + digest.size();
    // The tail after the digest, 86 bytes, gets a different seed so that it does not repeat the
    // head's filler.
    SealFiller(seal.data() + tail, kSealSize - tail, fillerSeed ^ 0x9E3779B9u);
    return seal;
}

SealCheck CheckSeal(const std::string& sealPath, const Sha1Digest& digest,
                    const JournalIntegrityMask& mask) {
    platform::File file = platform::File::Open(sealPath, platform::File::Mode::Read);
    // Only a file that does not exist counts as Missing; any other open failure is Malformed.
    if (!file) return file.Error() == ENOENT ? SealCheck::Missing : SealCheck::Malformed;
    // One byte more than a seal: a longer file is told apart without reading it whole.
    uint8_t bytes[kSealSize + 1];
    size_t got = 0;
    // Reads up to 257 bytes: a 256-byte file ends at end of file, and any longer one reaches 257
    // and fails the size check without being read whole.
    while (got < sizeof bytes) {
        const int64_t n = file.Read(bytes + got, sizeof bytes - got);
        if (n < 0) return SealCheck::Malformed;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != kSealSize) return SealCheck::Malformed;
    for (size_t i = 0; i < digest.size(); ++i) {
        if (bytes[kSealDigestOffset + i] != static_cast<uint8_t>(digest[i] ^ mask[i])) {
            return SealCheck::Differs;
        }
    }
    return SealCheck::Matches;
}

bool WriteSeal(const std::string& sealPath, const JournalSealBytes& seal) {
    return platform::ReplaceFileDurably(
               sealPath,
               std::string_view(reinterpret_cast<const char*>(seal.data()), seal.size())) == 0;
}

std::string JournalArchiveName(std::string_view serial, std::string_view dayDate,
                               const platform::LocalTime& now) {
    if (dayDate.empty()) {
        char name[40];
        // The modulos keep each field at its printed width, so the name fits the 40-byte buffer.
        std::snprintf(name, sizeof name, "TVDAT_ERRO_%04d%02d%02d.ZIP", now.year % 10000,
                      now.month % 100, now.day % 100);
        return name;
    }
    // An empty return tells the caller the name cannot be made.
    if (serial.size() < 5 || dayDate.size() != 8) return {};
    const std::string_view lastFive = serial.substr(serial.size() - 5);
    for (char c : lastFive) {
        if (!IsNameCharacter(c)) return {};
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // The year comes from characters 2 and 3 of YYYYMMDD, its last two digits; the checks keep day
    // and month within the 1 to 35 range DateCharacter covers.
    if (!TwoDigits(dayDate, 2, &year) || !TwoDigits(dayDate, 4, &month) ||
        !TwoDigits(dayDate, 6, &day) || month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    std::string name = "TVDAT";
    name += lastFive;
    name += DateCharacter(day);
    name += DateCharacter(month);
    name += DateCharacter(year);
    name += ".zip";
    return name;
}

}  // namespace jobs
