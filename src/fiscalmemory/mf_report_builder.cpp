/*
 * Turns the record files of a split fiscal-memory image into two outputs. BuildTaxRecords sends
 * typed callbacks to an MfReportSink, and BuildReadingMirror produces a 56-column reading text;
 * there are also lookups over the reductions file and a serial-number scan of a raw image. Each
 * record file is reached through RecordFilePath and read with MfRecordStream. ReductionWalk joins
 * the reductions with their totals files by keeping one record of look-ahead per totals file. Both
 * builds delete the work folder's record files on every return, success or failure.
 * MfReadingTextFile is a sink that buffers reading lines into a staged file that only Finish
 * commits.
 */
#include "fiscalmemory/mf_report_builder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

#include "fiscalmemory/mf_image_splitter.h"
#include "fiscalmemory/mf_record_stream.h"
#include "fiscalmemory/mf_records.h"
#include "platform/fs.h"

namespace fiscalmemory {

namespace {

using Step = MfRecordStream::Step;

// The line helper cuts every reading line to this width. Right-aligned rows fill it exactly:
// "VENDA BRUTA:" is 12 characters plus 44 = 56.
constexpr size_t kLineWidth = 56;
// Numbers passed to RecordFilePath, each picking one record file of the split in the work folder.
constexpr int kIdentificationFile = 1;
constexpr int kUserFile = 2;
constexpr int kVersionFile = 3;
constexpr int kCodingFile = 4;
constexpr int kReductionFile = 7;
constexpr int kPartialFile = 8;
constexpr int kNonFiscalFile = 9;
constexpr int kPaymentFile = 10;

// Texts of the reading in code page 850.
const std::string kTitle =
    "LEITURA MEM\xE0"
    "RIA FISCAL";
const std::string kSoftwareTitle =
    "SOFTWARE B\xB5"
    "SICO";
const std::string kUsersTitle =
    "USU\xB5"
    "RIOS";
const std::string kReductionsTitle =
    "REDU\x80\xE4"
    "ES DI\xB5"
    "RIAS";
const std::string kNoReductions =
    "SEM REDU\x80\xE5"
    "ES NO PER\xD6"
    "ODO";
const std::string kReductionCount =
    "TOTAL DE REDU\x80\xE5"
    "ES: ";
const std::string kEmission =
    " EMISS\xC7"
    "O: ";
const std::string kUserWord =
    "USU\xB5"
    "RIO";
const std::string kDashes(kLineWidth, '-');

// Pads both sides to kLineWidth, with the odd blank going to the right. A 9-character text gets 23
// blanks before it and 24 after; a text of 56 or more characters is cut to 56.
std::string Centred(const std::string& text) {
    if (text.size() >= kLineWidth) return text.substr(0, kLineWidth);
    const size_t left = (kLineWidth - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(kLineWidth - left - text.size(), ' ');
}

// A text from an image printed on a line: control characters (a line feed among them) would
// break the line, so they print as blanks.
std::string Printable(std::string text) {
    for (char& c : text) {
        // DEL (0x7F) is blanked along with the C0 controls; bytes above 0x7F are kept for the code
        // page.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return text;
}

// Zero-padded decimal of at least width digits (the reading prints tens of thousands of them).
std::string Digits(uint64_t value, int width) {
    // 24 characters hold the 20 digits of the largest uint64 with room for padding. The do-loop
    // writes at least one digit, so 0 gives "0". Digits(7, 3) gives "007", but Digits(12345, 2)
    // gives "12345": nothing is cut, which is why callers reduce values with % first.
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < width && p > text) *--p = '0';
    return std::string(p, end);
}

// A text already at or above width is returned whole, never cut.
std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Walks one record file to its end; false (with why) when it cannot be read whole.
bool ForEachRecord(const std::string& path, const std::function<bool(const MfRawRecord&)>& visit,
                   std::string& why) {
    MfRecordStream stream;
    // Open's failure reason is kept as it is; only read errors get the path prefixed below.
    if (!stream.Open(path, 0, MfRecordStream::Form::kRecordFile)) {
        why = stream.Failure();
        return false;
    }
    MfRawRecord record;
    for (;;) {
        const Step step = stream.Next(record);
        if (step == Step::kEnd) return true;
        if (step == Step::kError) {
            why = path + ": " + stream.Failure();
            return false;
        }
        // A visit returning false ends the walk as a success. This is how the callers read just
        // the first record of a file.
        if (!visit(record)) return true;
    }
}

// Walks a record file decoding each record into T; a record too short for its layout ends the
// walk and clears `decoded`. `use` returns false to stop early.
template <class T, class Use>
bool EachDecoded(const std::string& path, bool (*decode)(const MfRawRecord&, T&), bool& decoded,
                 Use&& use, std::string& why) {
    return ForEachRecord(
        path,
        [&](const MfRawRecord& raw) {
            T value;
            // A decode failure returns false, which ForEachRecord treats as a normal stop. Only
            // `decoded` tells the caller that the walk was cut short.
            if (!decode(raw, value)) {
                decoded = false;
                return false;
            }
            return use(value);
        },
        why);
}

std::string ShortRecord(const MfRawRecord& record) {
    return "record of type " + std::to_string(record.type) + " shorter than its layout";
}

}  // namespace

// Day 0 is 01/01/2000. 36524 is the last day of 2099, since 100 years with 25 leap years make
// 36525 days; later days print a zero date. Example: day 59 stays in 2000 (366 days); January
// takes 31, leaving 28; leap February has 29, so the result is 29/02/2000.
std::string FormatDayNumber(uint32_t day) {
    if (day > 36524) return "00/00/0000";
    int year = 2000;
    for (;;) {
        const uint32_t length = year % 4 == 0 ? 366 : 365;  // 2000..2099: every fourth year
        if (day < length) break;
        day -= length;
        ++year;
    }
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (; month < 12; ++month) {
        const uint32_t length = kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (day < length) break;
        day -= length;
    }
    return Digits(day + 1, 2) + "/" + Digits(static_cast<uint64_t>(month + 1), 2) + "/" +
           Digits(static_cast<uint64_t>(year), 4);
}

std::string FormatSecondsOfDay(uint32_t seconds) {
    // 3725 seconds gives 01:02:05. Hours are taken % 100, so a value beyond a day still prints two
    // digits.
    return Digits(seconds / 3600 % 100, 2) + ":" + Digits(seconds / 60 % 60, 2) + ":" +
           Digits(seconds % 60, 2);
}

// Cents become dot-grouped units with a comma before the cents. 123456789 gives "1.234.567,89" and
// -5 gives "-0,05".
std::string FormatAmount(int64_t amount) {
    const bool negative = amount < 0;
    // The magnitude as unsigned, so that the most negative value has one too.
    const uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(amount) + 1 : static_cast<uint64_t>(amount);
    const std::string units = std::to_string(magnitude / 100);
    std::string grouped;
    for (size_t i = 0; i < units.size(); ++i) {
        // A dot goes before each index whose count of remaining digits is a multiple of three. For
        // "1234567" that is i = 1 and i = 4.
        if (i > 0 && (units.size() - i) % 3 == 0) grouped.push_back('.');
        grouped.push_back(units[i]);
    }
    return (negative ? "-" : "") + grouped + "," + Digits(magnitude % 100, 2);
}

// The reductions of the record files with their totals, side by side: each totals file is read
// one record ahead, and its records are matched to the reduction by CRZ (the printer writes them
// after their reduction, in order).
class MfReportBuilder::ReductionWalk {
public:
    // Without totals only the reductions' file is read (the reading text shows no totals).
    bool Open(const std::string& folder, bool withTotals, std::string& why) {
        // Index 0 is always the reductions' stream; indexes 1..3 are the totals streams in this
        // order.
        const int files[] = {kReductionFile, kPartialFile, kNonFiscalFile, kPaymentFile};
        streamCount_ = withTotals ? 4 : 1;
        for (size_t i = 0; i < streamCount_; ++i) {
            const std::string path = RecordFilePath(folder, files[i]);
            if (!streams_[i].Open(path, 0, MfRecordStream::Form::kRecordFile)) {
                why = streams_[i].Failure();
                return false;
            }
        }
        // Primes the look-ahead, so each totals stream holds its first record before any reduction
        // is read.
        for (size_t i = 1; i < streamCount_; ++i) {
            if (!Advance(i, why)) return false;
        }
        return true;
    }

    // The next reduction: false at the end (why empty) or on an unreadable file (why set).
    // Totals of the reduction are handed to onTotal when take is true, skipped otherwise.
    bool Next(MfRawRecord& reduction, const std::function<bool(const MfRawRecord&)>& take,
              const std::function<void(const MfRawRecord&)>& onTotal, std::string& why) {
        const Step step = streams_[0].Next(reduction);
        if (step == Step::kEnd) return false;
        if (step == Step::kError) {
            why = streams_[0].Failure();
            return false;
        }
        if (reduction.length < 2) {
            why = ShortRecord(reduction);
            return false;
        }
        // The CRZ is read from the raw first two bytes, where DecodeReductionZ also takes it. This
        // lets totals be passed over even when take rejects or cannot decode the reduction.
        const uint16_t crz = static_cast<uint16_t>(reduction.data[0] | reduction.data[1] << 8);
        const bool taken = take(reduction);
        for (size_t i = 1; i < streamCount_; ++i) {
            // Totals of earlier reductions that never came (a damaged memory) are passed over.
            while (ahead_[i] && aheadCrz_[i] <= crz) {
                if (aheadCrz_[i] == crz && taken) onTotal(record_[i]);
                if (!Advance(i, why)) return false;
            }
        }
        return true;
    }

private:
    // Loads the next record of totals stream i into record_[i]. At the end ahead_[i] turns false,
    // which stops Next's loop for that stream.
    bool Advance(size_t i, std::string& why) {
        const Step step = streams_[i].Next(record_[i]);
        ahead_[i] = step == Step::kRecord;
        if (step == Step::kError) {
            why = streams_[i].Failure();
            return false;
        }
        if (ahead_[i] && !TotalRecordCrz(record_[i], aheadCrz_[i])) {
            why = ShortRecord(record_[i]);
            return false;
        }
        return true;
    }

    // Only the first streamCount_ entries of each array are opened and used.
    size_t streamCount_ = 4;
    std::array<MfRecordStream, 4> streams_;
    std::array<MfRawRecord, 4> record_;
    // ahead_[i] is true while record_[i] holds a total not yet matched; aheadCrz_[i] is that
    // record's CRZ.
    std::array<bool, 4> ahead_ = {};
    std::array<uint16_t, 4> aheadCrz_ = {};
};

// The range is inclusive at both ends and applies to CRZ values. The call always returns 0.
int MfReportBuilder::SetRange(int32_t first, int32_t last) {
    rangeOn_ = true;
    first_ = first;
    last_ = last;
    return 0;
}

bool MfReportBuilder::InBuilderRange(uint16_t crz) const {
    // The 16-bit CRZ is compared with 32-bit bounds, so a negative first_ admits every CRZ up to
    // last_.
    return !rangeOn_ || (crz >= first_ && crz <= last_);
}

// Records the reason, tells the sink, deletes the record files and returns 1.
int MfReportBuilder::Fail(const std::string& folder, std::string why) {
    failure_ = std::move(why);
    if (sink_) sink_->OnFailure(failure_);
    fiscalmemory::DeleteRecordFiles(folder);
    return 1;
}

int MfReportBuilder::BuildTaxRecords(const std::string& workFolder) {
    failure_.clear();
    MfReportSink nothing;
    // Without a sink, the callbacks go to a local default MfReportSink.
    MfReportSink& sink = sink_ ? *sink_ : nothing;
    std::string why;

    // Collects short-record failures from callbacks that cannot carry a reason. It is checked
    // after the walks and reported with a generic message.
    bool decoded = true;
    // Decodes only a file's first record. An empty file calls nothing and still succeeds.
    auto firstOnly = [&](int file, const std::function<bool(const MfRawRecord&)>& decode) {
        return ForEachRecord(
            RecordFilePath(workFolder, file),
            [&](const MfRawRecord& record) {
                if (!decode(record)) decoded = false;
                return false;
            },
            why);
    };
    if (!firstOnly(kIdentificationFile, [&](const MfRawRecord& record) {
            MfIdentification identification;
            if (!DecodeIdentification(record, identification)) return false;
            sink.OnIdentification(identification);
            return true;
        })) {
        return Fail(workFolder, why);
    }

    // The user registered last is the current one: find it, then hand it over first.
    uint32_t lastUserRecord = 0;
    if (!ForEachRecord(
            RecordFilePath(workFolder, kUserFile),
            [&](const MfRawRecord& record) {
                if (record.type == kUserRegistration) ++lastUserRecord;
                return true;
            },
            why)) {
        return Fail(workFolder, why);
    }
    // Pass 0 hands over only the last registration, as OnCurrentUser; pass 1 hands over the rest
    // in file order, as OnFormerUser. With three registrations, the third goes first, then the
    // first and second. With none, both passes are skipped.
    for (int pass = 0; pass < 2 && lastUserRecord > 0; ++pass) {
        uint32_t n = 0;
        if (!ForEachRecord(
                RecordFilePath(workFolder, kUserFile),
                [&](const MfRawRecord& record) {
                    if (record.type != kUserRegistration) return true;
                    ++n;
                    const bool current = n == lastUserRecord;
                    // Skips the records that belong to the other pass.
                    if (current != (pass == 0)) return true;
                    MfUser user;
                    if (!DecodeUser(record, user)) {
                        decoded = false;
                        return false;
                    }
                    current ? sink.OnCurrentUser(user) : sink.OnFormerUser(user);
                    return true;
                },
                why)) {
            return Fail(workFolder, why);
        }
    }
    if (!EachDecoded(
            RecordFilePath(workFolder, kVersionFile), DecodeSoftwareVersion, decoded,
            [&](const MfSoftwareVersion& version) {
                sink.OnSoftwareVersion(version);
                return true;
            },
            why)) {
        return Fail(workFolder, why);
    }
    if (!firstOnly(kCodingFile, [&](const MfRawRecord& record) {
            std::string letters;
            if (!DecodeGrandTotalCoding(record, letters)) return false;
            sink.OnGrandTotalCoding(letters);
            return true;
        })) {
        return Fail(workFolder, why);
    }
    if (!decoded) return Fail(workFolder, "a fiscal-memory record shorter than its layout");

    ReductionWalk walk;
    if (!walk.Open(workFolder, true, why)) return Fail(workFolder, why);
    MfRawRecord record;
    MfPeriodBounds bounds;
    bool any = false;
    // take decodes the reduction and returns false for one outside the builder range, so that
    // reduction's totals are passed over.
    while (walk.Next(
        record,
        [&](const MfRawRecord& raw) {
            MfReductionZ reduction;
            if (!DecodeReductionZ(raw, reduction)) {
                decoded = false;
                return false;
            }
            if (!InBuilderRange(reduction.crz)) return false;
            sink.OnReductionZ(reduction);
            // The first reduction in range fixes the first* fields and each later one overwrites
            // the last* fields. The bounds thus span the first and last in-range reductions in
            // file order.
            if (!any) {
                bounds.firstDay = reduction.when.day;
                bounds.firstCoo = reduction.coo;
                bounds.firstCrz = reduction.crz;
            }
            bounds.lastDay = reduction.when.day;
            bounds.lastCoo = reduction.coo;
            bounds.lastCrz = reduction.crz;
            any = true;
            return true;
        },
        [&](const MfRawRecord& raw) {
            // Records of any other type in the totals files are ignored.
            bool ok = true;
            if (raw.type == kPartialTotal) {
                MfPartialTotal total;
                if ((ok = DecodePartialTotal(raw, total))) sink.OnPartialTotal(total);
            } else if (raw.type == kNonFiscalTotal) {
                MfNonFiscalTotal total;
                if ((ok = DecodeNonFiscalTotal(raw, total))) sink.OnNonFiscalTotal(total);
            } else if (raw.type == kPaymentTotal) {
                MfPaymentTotal total;
                if ((ok = DecodePaymentTotal(raw, total))) sink.OnPaymentTotal(total);
            }
            if (!ok) decoded = false;
        },
        why)) {
        // Next keeps returning true after a short record, so the loop is left as soon as `decoded`
        // is cleared.
        if (!decoded) break;
    }
    // why is set only when Next met an unreadable file; an empty why means the loop ended at the
    // reductions' end or broke on `decoded`.
    if (!why.empty()) return Fail(workFolder, why);
    if (!decoded) return Fail(workFolder, "a fiscal-memory record shorter than its layout");
    // Without an in-range reduction, the bounds are never sent.
    if (any) sink.OnPeriodBounds(bounds);
    fiscalmemory::DeleteRecordFiles(workFolder);
    return 0;
}

int MfReportBuilder::BuildReadingMirror(const std::string& workFolder, int32_t readingKind,
                                        const MfReadingRange& range) {
    failure_.clear();
    MfReportSink nothing;
    MfReportSink& sink = sink_ ? *sink_ : nothing;
    std::string why;
    bool decoded = true;

    // Kind 0 filters by event day and kind 1 by CRZ. Any other kind yields key -1, which keeps
    // every reduction that passes the builder range.
    auto inRange = [&](const MfReductionZ& reduction) {
        if (!InBuilderRange(reduction.crz)) return false;
        const int64_t key = range.kind == 0   ? static_cast<int64_t>(reduction.when.day)
                            : range.kind == 1 ? static_cast<int64_t>(reduction.crz)
                                              : -1;
        return key < 0 || (key >= range.first && key <= range.last);
    };

    // The range line: the range asked for, or the reductions the image holds.
    std::string rangeLine;
    if (range.kind == 0) {
        rangeLine = "DATA INICIAL: " + FormatDayNumber(static_cast<uint32_t>(range.first)) +
                    "  DATA FINAL: " + FormatDayNumber(static_cast<uint32_t>(range.last));
    } else {
        uint32_t firstCrz = static_cast<uint32_t>(range.first);
        uint32_t lastCrz = static_cast<uint32_t>(range.last);
        // For other kinds, a pass ahead of the reading finds the CRZs of the first and last
        // reductions that pass inRange. If none passes, both print as 0000.
        if (range.kind != 1) {
            firstCrz = lastCrz = 0;
            bool seen = false;
            if (!ForEachRecord(
                    RecordFilePath(workFolder, kReductionFile),
                    [&](const MfRawRecord& raw) {
                        MfReductionZ reduction;
                        if (!DecodeReductionZ(raw, reduction)) {
                            decoded = false;
                            return false;
                        }
                        if (!inRange(reduction)) return true;
                        if (!seen) firstCrz = reduction.crz;
                        lastCrz = reduction.crz;
                        seen = true;
                        return true;
                    },
                    why)) {
                return Fail(workFolder, why);
            }
        }
        // % 10000 keeps four digits, so CRZ 12345 prints as 2345.
        rangeLine = "CRZ INICIAL: " + Digits(firstCrz % 10000, 4) +
                    "  CRZ FINAL: " + Digits(lastCrz % 10000, 4);
    }

    auto line = [&](const std::string& text) {
        // Every line goes through here and is cut to 56 characters.
        sink.OnReadingLine(std::string_view(text).substr(0, kLineWidth));
    };

    // Identification.
    MfIdentification identification;
    // Only the first identification record is decoded.
    if (!ForEachRecord(
            RecordFilePath(workFolder, kIdentificationFile),
            [&](const MfRawRecord& raw) {
                if (!DecodeIdentification(raw, identification)) decoded = false;
                return false;
            },
            why)) {
        return Fail(workFolder, why);
    }
    if (!decoded) return Fail(workFolder, "identification record shorter than its layout");
    line(Centred(kTitle));
    line(rangeLine);
    line(kDashes);
    line("FAB:" + Printable(identification.serial));
    line("MODELO: " + Printable(identification.model));
    line("MARCA: " + Printable(identification.brand));
    line("TIPO: " + Printable(identification.ecfType));
    line("MF ADICIONAL: " + Printable(std::string(1, identification.additionalMemory)));
    line(kDashes);

    // Basic-software versions, oldest first.
    line(Centred(kSoftwareTitle));
    if (!EachDecoded(
            RecordFilePath(workFolder, kVersionFile), DecodeSoftwareVersion, decoded,
            [&](const MfSoftwareVersion& version) {
                // Each version row is indented by 28 blanks and shows the version, then its day
                // and time.
                line(std::string(28, ' ') + Printable(version.version) + " " +
                     FormatDayNumber(version.when.day) + " " +
                     FormatSecondsOfDay(version.when.seconds));
                return true;
            },
            why)) {
        return Fail(workFolder, why);
    }

    // Users: in the second form the part is left out; joining the parts then leaves one empty
    // line before the reductions, as it does when no user row follows the users' title.
    bool userRows = false;
    // Bit 0x02 of readingKind leaves the users' part out.
    if ((readingKind & 0x02) == 0) {
        line(Centred(kUsersTitle));
        if (!ForEachRecord(
                RecordFilePath(workFolder, kUserFile),
                [&](const MfRawRecord& raw) {
                    if (raw.type != kUserRegistration) return true;
                    MfUser user;
                    if (!DecodeUser(raw, user)) {
                        decoded = false;
                        return false;
                    }
                    line(kUserWord + std::string(9, ' ') + Digits(user.number % 1000, 3) +
                         " CRO:" + Digits(user.cro % 10000, 4) + std::string(9, ' ') +
                         FormatDayNumber(user.when.day) + " " +
                         FormatSecondsOfDay(user.when.seconds));
                    userRows = true;
                    return true;
                },
                why)) {
            return Fail(workFolder, why);
        }
    }
    if (!userRows) line("");
    if (!decoded) return Fail(workFolder, "a fiscal-memory record shorter than its layout");

    // Reductions.
    line(Centred(kReductionsTitle));
    ReductionWalk walk;
    // No totals are read, so the walk opens only the reductions' file.
    if (!walk.Open(workFolder, false, why)) return Fail(workFolder, why);
    MfRawRecord raw;
    uint32_t count = 0;
    while (walk.Next(
        raw,
        [&](const MfRawRecord& record) {
            MfReductionZ reduction;
            if (!DecodeReductionZ(record, reduction)) {
                decoded = false;
                return false;
            }
            if (!inRange(reduction)) return false;
            ++count;
            // Each in-range reduction prints four lines. Counters are reduced to their column
            // width, so COO 1234567 prints as 234567.
            line("CRZ:" + Digits(reduction.crz % 10000, 4) + " COO:" +
                 Digits(reduction.coo % 1000000, 6) + " CRO:" + Digits(reduction.cro % 10000, 4) +
                 " " + kUserWord + ":" + Digits(reduction.user % 100, 2));
            line("MOVIMENTO: " + FormatDayNumber(reduction.movementDay) + kEmission +
                 FormatDayNumber(reduction.when.day) + " " +
                 FormatSecondsOfDay(reduction.when.seconds));
            line("VENDA BRUTA:" + RightAligned(FormatAmount(reduction.grossSale), 44));
            // "GT:" is 3 characters plus 53, so this line also fills all 56.
            line("GT:" + RightAligned(FormatAmount(reduction.grandTotal), 53));
            return true;
        },
        [](const MfRawRecord&) {}, why)) {
        if (!decoded) break;
    }
    if (!why.empty()) return Fail(workFolder, why);
    if (!decoded) return Fail(workFolder, "reduction record shorter than its layout");
    if (count == 0) line(kNoReductions);
    line(kDashes);
    // The count wraps at 10000, like the CRZ column.
    line(kReductionCount + Digits(count % 10000, 4));
    fiscalmemory::DeleteRecordFiles(workFolder);
    return 0;
}

void MfReportBuilder::FindLastReduction(int32_t day, bool sameDayCounts, int32_t& coo,
                                        int32_t& crz) const {
    // With no qualifying reduction, the results stay coo 1 and crz 0.
    coo = 1;
    crz = 0;
    std::string why;
    ForEachRecord(
        RecordFilePath(folder_, kReductionFile),
        [&](const MfRawRecord& raw) {
            MfReductionZ reduction;
            // A short record ends the scan quietly. Read errors are ignored too, and whatever was
            // found so far is kept.
            if (!DecodeReductionZ(raw, reduction)) return false;
            const int64_t dated = reduction.when.day;
            // Later qualifying reductions overwrite earlier ones, so the result is the last one in
            // file order. Example, with day 100: a reduction dated 100 counts only for
            // FindLastReductionUpTo.
            if (dated < day || (sameDayCounts && dated == day)) {
                coo = static_cast<int32_t>(reduction.coo);
                crz = reduction.crz;
            }
            return true;
        },
        why);
}

void MfReportBuilder::FindLastReductionBefore(int32_t day, int32_t& coo, int32_t& crz) const {
    FindLastReduction(day, false, coo, crz);
}

void MfReportBuilder::FindLastReductionUpTo(int32_t day, int32_t& coo, int32_t& crz) const {
    FindLastReduction(day, true, coo, crz);
}

void MfReportBuilder::FindReductionCoo(int32_t crz, int32_t& coo) const {
    // Stays 999999 when no reduction has that CRZ. The scan stops at the first match.
    coo = 999999;
    std::string why;
    ForEachRecord(
        RecordFilePath(folder_, kReductionFile),
        [&](const MfRawRecord& raw) {
            MfReductionZ reduction;
            if (!DecodeReductionZ(raw, reduction)) return false;
            if (reduction.crz != crz) return true;
            coo = static_cast<int32_t>(reduction.coo);
            return false;
        },
        why);
}

void MfReportBuilder::DeleteRecordFiles() const {
    if (!folder_.empty()) fiscalmemory::DeleteRecordFiles(folder_);
}

int MfReportBuilder::ReadSerialNumber(const std::string& imagePath, std::string& serial,
                                      std::string& model) {
    failure_.clear();
    // Images of generations 3 and 4 carry their stream header in front of the records.
    uint64_t offset = 0;
    {
        // Peeks at the first five bytes. If the file cannot be opened, is shorter, or shows
        // neither tag, the offset stays 0 and the stream's Open reports any open failure.
        platform::File file = platform::File::Open(imagePath, platform::File::Mode::Read);
        char tag[5];
        if (file && file.ReadExactly(tag, sizeof tag) &&
            (std::memcmp(tag, "ZEKTA", 5) == 0 || std::memcmp(tag, "PRD-C", 5) == 0)) {
            offset = kGen3RecordsOffset;
        }
    }
    MfRecordStream stream;
    if (!stream.Open(imagePath, offset, MfRecordStream::Form::kImage)) {
        failure_ = stream.Failure();
        return 1;
    }
    MfRawRecord record;
    for (;;) {
        const Step step = stream.Next(record);
        if (step != Step::kRecord) {
            failure_ = step == Step::kEnd ? "no identification record" : stream.Failure();
            return 1;
        }
        // Records of other types are skipped until the first identification record.
        if (record.type != kIdentification) continue;
        MfIdentification identification;
        if (!DecodeIdentification(record, identification)) {
            failure_ = ShortRecord(record);
            return 1;
        }
        char text[24];
        // "%20.20s" right-aligns the serial in 20 characters and cuts it at 20, so "ABC" becomes
        // 17 blanks then ABC. text holds those 20 characters plus the NUL.
        std::snprintf(text, sizeof text, "%20.20s", identification.serial.c_str());
        serial = text;
        model = identification.model;
        return 0;
    }
}

// ---- MfReadingTextFile

MfReadingTextFile::MfReadingTextFile(std::string path) : path_(path), file_(std::move(path)) {}

// A reading not finished leaves nothing: the staged file is abandoned with this object.
MfReadingTextFile::~MfReadingTextFile() = default;

// The first call calls Begin on file_; later calls write the buffered lines. After any failure
// every call returns false and writes nothing. The buffer is cleared even when the write fails.
bool MfReadingTextFile::Flush() {
    if (failed_) return false;
    if (!opened_) {
        opened_ = true;
        if (!file_.Begin()) {
            failed_ = true;
            failure_ = "cannot create a work file beside " + path_;
            return false;
        }
    }
    if (!buffer_.empty() && !file_.Write(buffer_)) {
        failed_ = true;
        failure_ = "cannot write " + path_;
    }
    buffer_.clear();
    return !failed_;
}

void MfReadingTextFile::OnReadingLine(std::string_view line) {
    buffer_.append(line);
    buffer_.push_back('\n');
    // The 64 KiB threshold bounds memory. A failed flush is only recorded here, and Finish reports
    // it.
    if (buffer_.size() >= 64 * 1024) Flush();
}

void MfReadingTextFile::OnFailure(std::string_view why) {
    // Only the first reason is kept; later failures just keep failed_ set.
    if (!failed_) failure_ = std::string(why);
    failed_ = true;
}

int MfReadingTextFile::Finish() {
    // A repeated call returns the first result without writing again.
    if (finished_) return failed_ ? 1 : 0;
    finished_ = true;
    // The final flush calls Begin even when no line was written, so an empty reading is still
    // committed. Any failure calls Abandon on file_.
    if (!Flush() || !file_.Commit()) {
        if (!failed_) failure_ = "cannot write " + path_;
        failed_ = true;
        file_.Abandon();
        return 1;
    }
    return 0;
}

}  // namespace fiscalmemory
