/*
 * Implements the byte layer shared by the memory images: a little-endian writer, a bounds-checked
 * reader whose failure sticks, and conversions between epoch seconds, DDMMYYYY/HHMMSS texts and
 * day numbers from 1 January 2000. Day numbers pass through a civil-date round trip, so impossible
 * dates and days outside 2000..2099 become kBlankDay. StreamHeader joins fixed-width fields whose
 * widths add up to 5+8+6+20+19+8+3+7+7+4+4+8+8+1 = 108.
 */
#include "memory_format.h"

#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "profiles.h"

namespace emulator {

namespace {

// Days from 1 January 1970 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March so that the leap day falls last. For example, 1 January 2000
    // becomes y = 1999 and doy = 306, giving era 4 and doe 146037, which yields 584388 + 146037 -
    // 719468 = 10957.
    y -= m <= 2 ? 1 : 0;
    // Floor division, so that years before 0 land in the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // 719468 moves day 0 from 1970-01-01 to 0000-03-01, the start of the March-based era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February of the following civil
    // year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

const int64_t kDay2000 = DaysFromCivil(2000, 1, 1);
// 36524 is the last day of 2099 counted from 2000. kBlankDay (36600) lies above it, so DateText
// writes zeros for it.
constexpr int64_t kLastDay = 36524;  // 31 December 2099

uint16_t DayNumber(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1 || d > 31) return kBlankDay;
    int cy = 0, cm = 0, cd = 0;
    const int64_t days = DaysFromCivil(y, m, d);
    CivilFromDays(days, cy, cm, cd);
    // 31/02/2025 converts to the day of 3 March, and the round trip shows the mismatch.
    if (cy != y || cm != m || cd != d) return kBlankDay;  // 31/02 and the like
    const int64_t n = days - kDay2000;
    return n < 0 || n > kLastDay ? kBlankDay : static_cast<uint16_t>(n);
}

// Zero-pads to width and keeps only the last width digits, so Digits(12345, 3) gives "345".
std::string Digits(uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
    std::string s = text;
    return s.size() > static_cast<size_t>(width) ? s.substr(s.size() - width) : s;
}

}  // namespace

// Each writer appends the lowest byte first. U32 keeps only the low four bytes of its argument,
// and I64 writes the two's-complement bytes.
ByteWriter& ByteWriter::U8(uint32_t v) {
    out_.push_back(static_cast<char>(v & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::U32(uint64_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::I64(int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::Text(std::string_view text, size_t width) {
    const std::string_view cut = text.substr(0, width);
    out_.append(cut);
    // cut is never longer than width, so the padding count cannot go negative.
    out_.append(width - cut.size(), '\0');
    return *this;
}

ByteWriter& ByteWriter::Raw(std::string_view bytes) {
    out_.append(bytes);
    return *this;
}

// Checks without advancing. After one failure every later read answers 0 or empty and leaves at_
// where it was.
bool ByteReader::Take(size_t width) {
    if (failed_ || at_ + width > bytes_.size()) {
        failed_ = true;
        return false;
    }
    return true;
}

uint32_t ByteReader::U8() {
    if (!Take(1)) return 0;
    return static_cast<unsigned char>(bytes_[at_++]);
}

uint32_t ByteReader::U16() {
    if (!Take(2)) return 0;
    uint32_t v = static_cast<unsigned char>(bytes_[at_]) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + 1])) << 8);
    at_ += 2;
    return v;
}

uint32_t ByteReader::U32() {
    if (!Take(4)) return 0;
    uint32_t v = 0;
    // The loop runs from the last byte down, so the first byte ends up lowest.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += 4;
    return v;
}

int64_t ByteReader::I64() {
    if (!Take(8)) return 0;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += 8;
    return static_cast<int64_t>(v);
}

std::string ByteReader::Text(size_t width) {
    std::string_view raw = Raw(width);
    // Without a NUL, find gives npos and the whole width is kept.
    return std::string(raw.substr(0, raw.find('\0')));
}

std::string_view ByteReader::Raw(size_t width) {
    if (!Take(width)) return {};
    std::string_view v = bytes_.substr(at_, width);
    at_ += width;
    return v;
}

void ByteReader::Skip(size_t width) {
    if (Take(width)) at_ += width;
}

Moment MomentOf(int64_t epochSeconds) {
    const time_t t = static_cast<time_t>(epochSeconds);
    struct tm local {};
    // Uses the process's local time zone. A date outside the day range still keeps its seconds,
    // with day set to kBlankDay.
    localtime_r(&t, &local);
    Moment m;
    m.day = DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    m.seconds = static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return m;
}

uint16_t DayOf(std::string_view ddmmyyyy) {
    if (ddmmyyyy.size() != 8) return kBlankDay;
    auto v = ParseDecimal(ddmmyyyy, 99999999);
    if (!v) return kBlankDay;
    // For "05012026" the value 5012026 splits into year 2026, month 1 and day 5.
    return DayNumber(static_cast<int>(*v % 10000), static_cast<int>(*v / 10000 % 100),
                     static_cast<int>(*v / 1000000));
}

Moment MomentOf(std::string_view ddmmyyyy, std::string_view hhmmss) {
    Moment m;
    m.day = DayOf(ddmmyyyy);
    auto t = hhmmss.size() == 6 ? ParseDecimal(hhmmss, 235959) : std::nullopt;
    // Only an exact six-character text counts, so "134502" gives 48302. Anything else leaves
    // seconds at 0.
    if (t) m.seconds = static_cast<uint32_t>(*t / 10000 * 3600 + *t / 100 % 100 * 60 + *t % 100);
    return m;
}

std::string DateText(uint16_t day, bool slashes) {
    if (day > kLastDay) return slashes ? "00/00/0000" : "00000000";
    int y = 0, m = 0, d = 0;
    CivilFromDays(kDay2000 + day, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, slashes ? "%02d/%02d/%04d" : "%02d%02d%04d", d, m, y);
    return text;
}

std::string TimeText(uint32_t seconds, bool colons) {
    char text[16];
    // Hours are reduced modulo 100 so the field stays two digits wide.
    std::snprintf(text, sizeof text, colons ? "%02u:%02u:%02u" : "%02u%02u%02u",
                  seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}

int GenerationOf(const PrinterState& state) {
    const std::string model = state.Get("model");
    for (const Profile& p : Profiles())
        if (model == p.model) return p.generation;
    // A model that matches no profile is taken as generation 3.
    return 3;
}

int FirmwareBuildOf(const PrinterState& state) {
    return static_cast<int>(state.GetInt("firmware_build", 0));
}

std::string DeviceSerialOf(const PrinterState& state) {
    const std::string own = state.Get("mfd_serial");
    // Cut to 19 characters, the width of the header's device field.
    if (!own.empty()) return own.substr(0, 19);
    // "MF" and the printer's number without its first two letters: one device per printer.
    const std::string serial = Trim(state.Get("serial"));
    // A serial of two characters or fewer is used whole after "MF".
    return ("MF" + (serial.size() > 2 ? serial.substr(2) : serial)).substr(0, 19);
}

std::string StreamHeader(const PrinterState& state, int generation, char kind,
                         const ImageRange& range, Moment made) {
    std::string h;
    // Generation 4 and above take one five-byte tag, and earlier generations take the other.
    h += generation >= 4 ? "PRD-C" : "ZEKTA";
    h += DateText(made.day, false);
    h += TimeText(made.seconds, false);
    h += PadRight(Trim(state.Get("serial")), 20);
    h += PadRight(DeviceSerialOf(state), 19);
    h += PadRight(state.Get("sb_version"), 8);
    h += Digits(static_cast<uint64_t>(FirmwareBuildOf(state)), 3);
    h += Digits(range.firstCoo, 7);
    h += Digits(range.lastCoo, 7);
    h += Digits(range.firstCrz, 4);
    h += Digits(range.lastCrz, 4);
    h += DateText(range.firstDay, false);
    h += DateText(range.lastDay, false);
    h.push_back(kind);
    return h;
}

}  // namespace emulator
