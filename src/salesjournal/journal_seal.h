#pragma once
// The seal of the sales journal: a 256-byte companion file that hides the journal's SHA-1 digest,
// combined with a secret mask, among filler bytes, so that the library can tell whether anything
// but itself changed the journal. Also the names under which a finished journal is archived.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file.h"

namespace jobs {

using Sha1Digest = std::array<uint8_t, 20>;
// The secret combined with the digest. A setting: the library holds it in memory only, never
// writes it back to the configuration and never logs it.
using JournalIntegrityMask = std::array<uint8_t, 20>;
const JournalIntegrityMask& DefaultJournalIntegrityMask();

inline constexpr size_t kSealSize = 256;
inline constexpr size_t kSealDigestOffset = 150;
using JournalSealBytes = std::array<uint8_t, kSealSize>;

// Standard SHA-1 (64-bit message length), fed in pieces of any size.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void Update(const void* data, size_t n);
    Sha1Digest Finish();

private:
    void* context_;
};

Sha1Digest Sha1Of(std::string_view data);
// HMAC-SHA1 of the data under the mask: a tag that only a holder of the mask can make.
Sha1Digest KeyedTagOf(const JournalIntegrityMask& mask, std::string_view data);
// Compares two tags in a time that does not depend on where they differ.
bool SameTag(const Sha1Digest& a, const uint8_t* b);
// The digest of the whole file; false (out unchanged) when it cannot be opened or read.
bool Sha1OfFile(const std::string& path, Sha1Digest* out);
// The digest of an open file from offset 0 to its end (the file position is left at the end).
bool Sha1OfStream(platform::File& file, Sha1Digest* out);

// Filler bytes that differ from seal to seal: the readers look only at the digest.
void SealFiller(uint8_t* buffer, size_t count, uint32_t seed);

// The seal of a journal with that digest.
JournalSealBytes BuildSeal(const Sha1Digest& digest, const JournalIntegrityMask& mask,
                           uint32_t fillerSeed);

enum class SealCheck {
    Matches,
    Differs,    // the seal holds another digest
    Missing,    // no seal file
    Malformed,  // not a seal: the wrong size, or unreadable
};
// Compares the seal file with a digest. The file is outside input: only a file of exactly
// 256 bytes is read.
SealCheck CheckSeal(const std::string& sealPath, const Sha1Digest& digest,
                    const JournalIntegrityMask& mask);
// Replaces the seal file by rename; false (the old seal left in place) when that fails.
bool WriteSeal(const std::string& sealPath, const JournalSealBytes& seal);

// The name of the archive of a journal in the per-printer folder: "TVDAT", the last five
// characters of the 20-character serial, one character each for day, month and two-digit year
// (below 10 the digit, from 10 the letter 'A' onwards), ".zip"; with no day date,
// "TVDAT_ERRO_YYYYMMDD.ZIP" of the local date now. Empty when the serial or the date is unusable
// in a file name.
std::string JournalArchiveName(std::string_view serial, std::string_view dayDate,
                               const platform::LocalTime& now);

}  // namespace jobs
