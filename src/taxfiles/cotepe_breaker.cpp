#include "taxfiles/cotepe_breaker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/fs.h"
#include "platform/staged_file.h"
#include "taxfiles/cotepe_layout.h"

namespace taxfiles {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteChunk = 256 * 1024;
// The header records every part receives are kept in memory; a real file has a few dozen.
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;
// The input ranges noted for the parts: a file as the writer makes it needs a few per part (one
// per record type); a file scattered beyond this is refused rather than held in memory.
constexpr std::size_t kMaxRuns = 4 * 1024 * 1024;
// A file up to this size is held in memory for the run; a larger one is read in chunks.
constexpr uint64_t kDefaultInMemoryLimit = 64 * 1024 * 1024;
constexpr std::size_t kDefaultPartChunk = 1024 * 1024;

constexpr std::size_t kE01HeadWidth = 115;
constexpr std::size_t kE01TailOffset = 143;
constexpr std::size_t kE01TailWidth = 25;
constexpr std::size_t kIdentityOffset = 3;
constexpr std::size_t kIdentityWidth = 41;
constexpr std::size_t kSerialWidth = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A fixed-width number field: digits only.
bool ReadNumber(std::string_view line, std::size_t offset, std::size_t width, int64_t& value) {
    value = 0;
    for (std::size_t i = offset; i < offset + width; ++i) {
        if (!IsDigit(line[i])) return false;
        value = value * 10 + (line[i] - '0');
    }
    return true;
}

// The shortest line that holds every field the split reads of a record type.
std::size_t NeededLength(int type) {
    switch (type) {
        case 1:
            return kE01TailOffset;
        case 2:
            return kIdentityOffset + kIdentityWidth;
        case 12:
            return 72;
        case 13:
        case 15:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return 52;
        case 14:
            return 66;
        case 16:
            return 84;
        default:
            return 3;
    }
}

std::string SixDigits(int value) {
    char text[16];
    snprintf(text, sizeof text, "%.6d", value);
    return text;
}

// One character of a COTEPE part name for a day, month or two-digit year: its digit below 10,
// else a letter from 'A' for 10.
char NameCharacter(int value) {
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_';
}

int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Line reader

CotepeLineReader::CotepeLineReader(Source source)
    : source_(std::move(source)), buffer_(kReadChunk) {}

bool CotepeLineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        bufferOffset_ += begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (atEnd_ || failed_ || end_ == buffer_.size()) return false;
    const int64_t n = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 || static_cast<uint64_t>(n) > buffer_.size() - end_) {
        failed_ = true;
        return false;
    }
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
}

CotepeLineReader::Status CotepeLineReader::Next(std::string_view& line, uint64_t& offset,
                                                uint64_t& rawLength) {
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', avail));
        std::size_t raw = 0;
        if (newline) {
            raw = static_cast<std::size_t>(newline - start) + 1;
        } else if (avail > kMaxLine + 2) {
            return Status::TooLong;
        } else if (Fill()) {
            continue;
        } else if (failed_) {
            return Status::ReadError;
        } else if (end_ == begin_) {
            return Status::End;
        } else {
            raw = end_ - begin_;  // the last line, without a line end
        }
        start = buffer_.data() + begin_;
        std::size_t length = raw;
        while (length > 0 && (start[length - 1] == '\n' || start[length - 1] == '\r')) --length;
        if (length > kMaxLine) return Status::TooLong;
        line = std::string_view(start, length);
        offset = bufferOffset_ + begin_;
        rawLength = raw;
        begin_ += raw;
        ++lineNumber_;
        return Status::Line;
    }
}

// ---------------------------------------------------------------------------------------------
// Fields of a line

bool ParseCotepeLine(std::string_view line, CotepeLine& out, std::string& reason) {
    out = CotepeLine{};
    if (line.empty()) return true;
    if (line.size() < 3) {
        reason = "a line too short for a record type";
        return false;
    }
    if (line[0] != 'E') {
        reason = "a record type outside E01..E21";
        return false;
    }
    if (line[1] == 'A' && line[2] == 'D') {
        out.kind = CotepeLine::Kind::Ead;
        return true;
    }
    if (!IsDigit(line[1]) || !IsDigit(line[2]) || TwoDigits(line, 1) < 1 ||
        TwoDigits(line, 1) > kLastCotepeRecordType) {
        reason = "a record type outside E01..E21";
        return false;
    }
    out.kind = CotepeLine::Kind::Record;
    out.type = TwoDigits(line, 1);
    if (line.size() < NeededLength(out.type)) {
        reason = "an E" + std::string(line.substr(1, 2)) + " record too short for its fields";
        return false;
    }
    bool numbers = true;
    switch (out.type) {
        case 1:
            out.memoryKind = line.substr(112, 3);
            break;
        case 2:
            out.identity = line.substr(kIdentityOffset, kIdentityWidth);
            break;
        case 12:
            numbers = ReadNumber(line, 46, 6, out.crz) && ReadNumber(line, 52, 6, out.coo);
            out.date = line.substr(64, 8);
            out.serial = line.substr(kIdentityOffset, kSerialWidth);
            break;
        case 13:
        case 17:
        case 18:
            numbers = ReadNumber(line, 46, 6, out.crz);
            break;
        case 14:
            numbers = ReadNumber(line, 52, 6, out.coo);
            out.date = line.substr(58, 8);
            break;
        case 15:
        case 19:
        case 20:
        case 21:
            numbers = ReadNumber(line, 46, 6, out.coo);
            break;
        case 16:
            numbers = ReadNumber(line, 46, 6, out.coo);
            out.denomination = line.substr(74, 2);
            out.date = line.substr(76, 8);
            if (numbers && out.denomination == "RZ") numbers = ReadNumber(line, 68, 6, out.crz);
            break;
        default:
            break;
    }
    if (!numbers) {
        reason =
            "an E" + std::string(line.substr(1, 2)) + " record whose CRZ or COO is not a number";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The split

CotepeBreaker::CotepeBreaker()
    : inMemoryLimit_(kDefaultInMemoryLimit), partChunk_(kDefaultPartChunk) {}

void CotepeBreaker::SetReadLimits(uint64_t inMemoryLimit, std::size_t partChunk) {
    inMemoryLimit_ = inMemoryLimit;
    // A chunk holds at least one whole line with its line end.
    partChunk_ = std::max(partChunk, CotepeLineReader::kMaxLine + 3);
}

int CotepeBreaker::Fail(const std::string& reason) {
    failure_ = reason;
    if (log_) log_("COTEPE file not split: " + reason);
    input_.Close();
    written_.clear();
    content_ = std::string();
    chunk_ = std::vector<char>();
    return 1;
}

bool CotepeBreaker::Refuse(const std::string& reason) {
    Fail(reason);
    return false;
}

int CotepeBreaker::Run(const std::string& inputPath) {
    parts_.assign(kPartSlots, Part{});
    existing_.clear();
    byFirstCoo_.clear();
    rangesDirty_ = true;
    rangesDisjoint_ = true;
    lastFound_ = 0;
    runCount_ = 0;
    namesOfRun_.clear();
    written_.clear();
    failure_.clear();
    header_.clear();
    headerBytes_ = 0;
    headerOpen_ = true;
    mfd_ = false;
    e01Head_.clear();
    e01Tail_.clear();
    identity_.clear();
    inputPath_ = inputPath;

    if (inputPath.empty()) return Fail("no input path");
    if (inputPath.size() >= 1024) return Fail("the path is 1,024 characters or longer");
    // Parts a killed run had recorded are put in place first; its temporary files go.
    const std::string inputFolder = platform::ParentFolder(inputPath);
    platform::SettleLeftoversIn(inputFolder.empty() ? "." : inputFolder);
    input_ = platform::File::Open(inputPath, platform::File::Mode::Read);
    if (!input_) {
        return Fail("cannot open " + inputPath + ": " + std::strerror(input_.Error()));
    }

    // An absolute path keeps its folder; a relative one is taken from the current folder, and its
    // stem is the whole path given.
    std::string name = inputPath;
    if (platform::IsAbsolutePath(inputPath)) {
        folder_ = platform::WithTrailingSeparator(platform::ParentFolder(inputPath));
        name = platform::FileName(inputPath);
    } else {
        folder_ = std::string(".") + platform::kPathSeparator;
        // Parts named in the COTEPE manner go to the current folder.
        platform::SettleLeftoversIn(".");
    }
    const std::size_t nameStart = name.find_last_of(platform::kPathSeparators);
    const std::size_t dot = name.find_last_of('.');
    stem_ = (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
                ? name
                : name.substr(0, dot + 1);

    // A file of moderate size is read once into memory; a larger one is read again from the disk,
    // run by run, when the parts are written.
    content_.clear();
    inMemory_ = false;
    const int64_t size = input_.Size();
    if (size >= 0 && static_cast<uint64_t>(size) <= inMemoryLimit_) {
        content_.resize(static_cast<std::size_t>(size));
        if (!input_.ReadExactly(content_.data(), content_.size())) {
            return Fail("reading " + inputPath + " failed");
        }
        inMemory_ = true;
    } else {
        chunk_.resize(partChunk_);
    }
    std::size_t consumed = 0;
    auto source = [this, &consumed](char* buffer, std::size_t n) -> int64_t {
        if (!inMemory_) return input_.Read(buffer, n);
        const std::size_t take = std::min(n, content_.size() - consumed);
        std::memcpy(buffer, content_.data() + consumed, take);
        consumed += take;
        return static_cast<int64_t>(take);
    };
    CotepeLineReader reader(source);
    if (!ReadHead(reader)) return 1;
    if (mfd_) {
        // The reductions Z of a detail-tape file are its "RZ" E16 records: they are read first,
        // so that the documents before them find their day.
        if (!ScanReductions(reader)) return 1;
        for (int index = 1; index < kPartSlots; ++index) {
            if (parts_[index].firstCoo != 0 && !CreatePart(index)) return 1;
        }
        consumed = 0;
        if (!inMemory_ && !input_.Seek(0)) return Fail("cannot read " + inputPath + " again");
        CotepeLineReader again(source);
        if (!ReadHead(again) || !SplitLines(again)) return 1;
    } else if (!SplitLines(reader)) {
        return 1;
    }
    const bool written = WriteParts();
    content_ = std::string();
    chunk_ = std::vector<char>();
    if (!written) return 1;
    input_.Close();
    return 0;
}

CotepeBreaker::NextLine CotepeBreaker::ReadParsedLine(CotepeLineReader& reader,
                                                      std::string_view& line, uint64_t& offset,
                                                      uint64_t& raw, CotepeLine& parsed) {
    const CotepeLineReader::Status status = reader.Next(line, offset, raw);
    if (status == CotepeLineReader::Status::End) return NextLine::kEnd;
    if (status == CotepeLineReader::Status::TooLong) {
        Refuse("line " + std::to_string(reader.LineNumber() + 1) +
               " is longer than 1,024 characters");
        return NextLine::kRefused;
    }
    if (status == CotepeLineReader::Status::ReadError) {
        Refuse("reading " + inputPath_ + " failed");
        return NextLine::kRefused;
    }
    std::string reason;
    if (!ParseCotepeLine(line, parsed, reason)) {
        Refuse("line " + std::to_string(reader.LineNumber()) + ": " + reason);
        return NextLine::kRefused;
    }
    return NextLine::kLine;
}

bool CotepeBreaker::ReadHead(CotepeLineReader& reader) {
    std::string_view line;
    uint64_t offset = 0, raw = 0;
    for (int wanted = 1; wanted <= 2;) {
        CotepeLine parsed;
        const NextLine next = ReadParsedLine(reader, line, offset, raw, parsed);
        if (next == NextLine::kRefused) return false;
        if (next == NextLine::kEnd) {
            return Refuse("the file ends before its E0" + std::to_string(wanted) + " record");
        }
        if (parsed.kind == CotepeLine::Kind::Empty) continue;
        if (parsed.kind != CotepeLine::Kind::Record || parsed.type != wanted) {
            return Refuse("line " + std::to_string(reader.LineNumber()) + " is not the E0" +
                          std::to_string(wanted) + " record the file must have there");
        }
        if (wanted == 1) {
            if (parsed.memoryKind == "MF ") {
                return Refuse("a fiscal-memory (MF) file is not split");
            }
            if (mode_ != 0 && (parsed.memoryKind == "MFD")) {
                return Refuse("COTEPE naming does not split an MF or MFD file");
            }
            mfd_ = parsed.memoryKind == "MFD";
            e01Head_ = std::string(line.substr(0, kE01HeadWidth));
            e01Tail_ = std::string(line.substr(kE01TailOffset, kE01TailWidth));
        } else if (header_.empty()) {
            // The second reading of a detail-tape file passes its head again.
            identity_ = std::string(parsed.identity);
            header_.emplace_back(line);
            headerBytes_ = line.size();
            if (mfd_) headerOpen_ = false;
        }
        ++wanted;
    }
    return true;
}

bool CotepeBreaker::ScanReductions(CotepeLineReader& reader) {
    std::string_view line;
    uint64_t offset = 0, raw = 0;
    for (;;) {
        CotepeLine parsed;
        const NextLine next = ReadParsedLine(reader, line, offset, raw, parsed);
        if (next != NextLine::kLine) return next == NextLine::kEnd;
        if (parsed.kind != CotepeLine::Kind::Record || parsed.type != 16 ||
            parsed.denomination != "RZ") {
            continue;
        }
        if (parsed.crz < 1 || parsed.crz >= kPartSlots) {
            return Refuse("line " + std::to_string(reader.LineNumber()) + ": CRZ " +
                          std::to_string(parsed.crz) + " is outside 1..4999");
        }
        Part& part = parts_[static_cast<std::size_t>(parsed.crz)];
        part.firstCoo = parts_[static_cast<std::size_t>(parsed.crz - 1)].lastCoo + 1;
        part.lastCoo = parsed.coo;
        part.date.clear();
    }
}

bool CotepeBreaker::SplitLines(CotepeLineReader& reader) {
    std::string_view line;
    uint64_t offset = 0, raw = 0;
    for (;;) {
        CotepeLine parsed;
        const NextLine next = ReadParsedLine(reader, line, offset, raw, parsed);
        if (next != NextLine::kLine) return next == NextLine::kEnd;
        if (parsed.kind != CotepeLine::Kind::Record) continue;  // empty lines, the EAD line
        int target = 0;
        switch (parsed.type) {
            case 1:
            case 2:
                return Refuse("line " + std::to_string(reader.LineNumber()) + ": a second E0" +
                              std::to_string(parsed.type) + " record");
            case 12:
                headerOpen_ = false;
                if (!RegisterReduction(parsed.crz, parsed.coo, parsed.date, parsed.serial)) {
                    return false;
                }
                target = static_cast<int>(parsed.crz);
                break;
            case 13:
            case 17:
            case 18:
                if (parsed.crz >= 1 && parsed.crz < kPartSlots &&
                    parts_[static_cast<std::size_t>(parsed.crz)].exists) {
                    target = static_cast<int>(parsed.crz);
                }
                break;
            case 14:
                headerOpen_ = false;
                if (mfd_) {
                    ForEachPartHolding(parsed.coo, [&](Part& part) {
                        if (part.e14Date.empty()) part.e14Date = std::string(parsed.date);
                    });
                }
                target = FindPart(parsed.coo);
                break;
            case 16:
                if (mfd_ && parsed.denomination == "LX") {
                    ForEachPartHolding(parsed.coo, [&](Part& part) {
                        if (part.lxDate.empty()) part.lxDate = std::string(parsed.date);
                    });
                }
                // A reduction Z's own record joins the day it closes.
                target = FindPart(parsed.denomination == "RZ" ? parsed.coo - 1 : parsed.coo);
                break;
            case 15:
            case 19:
            case 20:
            case 21:
                target = FindPart(parsed.coo);
                break;
            default:  // E03..E11: header records, taken until the first day's records
                if (headerOpen_) {
                    headerBytes_ += line.size();
                    if (headerBytes_ > kMaxHeaderBytes) {
                        return Refuse("the header records exceed 1 MiB");
                    }
                    header_.emplace_back(line);
                }
                break;
        }
        if (target != 0) {
            Append(target, offset, raw);
            if (runCount_ > kMaxRuns) {
                return Refuse("the day records are scattered over too many places");
            }
        }
    }
}

bool CotepeBreaker::RegisterReduction(int64_t crz, int64_t coo, std::string_view date,
                                      std::string_view serial) {
    if (crz < 1 || crz >= kPartSlots) {
        return Refuse("E12 of CRZ " + std::to_string(crz) + ": CRZ outside 1..4999");
    }
    Part& part = parts_[static_cast<std::size_t>(crz)];
    part.firstCoo = parts_[static_cast<std::size_t>(crz - 1)].lastCoo + 1;
    part.lastCoo = coo;
    part.date = std::string(date);
    part.serial = std::string(serial);
    return CreatePart(static_cast<int>(crz));
}

bool CotepeBreaker::CreatePart(int index) {
    Part& part = parts_[static_cast<std::size_t>(index)];
    if (!part.exists) {
        part.exists = true;
        existing_.insert(std::upper_bound(existing_.begin(), existing_.end(), index), index);
    }
    runCount_ -= std::min(runCount_, part.runs.size());
    part.runs.clear();
    part.e14Date.clear();
    part.lxDate.clear();
    rangesDirty_ = true;
    return NamePart(index);
}

bool CotepeBreaker::NamePart(int index) {
    Part& part = parts_[static_cast<std::size_t>(index)];
    if (!part.name.empty()) namesOfRun_.erase(part.name);
    if (mode_ == 0) {
        const std::string digits = SixDigits(index);
        part.name = folder_ + stem_ + "_" + digits.substr(digits.size() - 4) + ".txt";
        namesOfRun_.insert(part.name);
        return true;
    }
    // The COTEPE name comes from the file's data: the serial number's last five characters and
    // the day, each checked to make a plain file-name character.
    const std::string& date = part.date;
    const bool dateDigits = date.size() == 8 && std::all_of(date.begin(), date.end(),
                                                            [](char c) { return IsDigit(c); });
    if (!dateDigits || part.serial.size() < 5) {
        return Refuse("E12 of CRZ " + std::to_string(index) +
                      ": no date or serial number for the COTEPE name");
    }
    std::string name12 = "TV0" + part.serial.substr(part.serial.size() - 5) + ".";
    name12 += NameCharacter(TwoDigits(date, 6));
    name12 += NameCharacter(TwoDigits(date, 4));
    name12 += NameCharacter(TwoDigits(date, 2));
    for (std::size_t i = 0; i < name12.size(); ++i) {
        if (i != 8 && !IsNameCharacter(name12[i])) {
            return Refuse("E12 of CRZ " + std::to_string(index) +
                          ": the serial number or date gives " + "the COTEPE name \"" + name12 +
                          "\", not a plain file name");
        }
    }
    if (name12 == lastCotepeName_) {
        ++repeat_;
    } else {
        repeat_ = 0;
        lastCotepeName_ = name12;
    }
    // Two parts of one run never share a name, even when their days are not in order.
    for (;;) {
        std::string name = folder_ + name12;
        if (repeat_ != 0) {
            char suffix[16];
            snprintf(suffix, sizeof suffix, "_%2.2d", repeat_);
            name += suffix;
        }
        if (namesOfRun_.insert(name).second) {
            part.name = name;
            return true;
        }
        ++repeat_;
    }
}

void CotepeBreaker::SortRanges() {
    rangesDirty_ = false;
    byFirstCoo_.clear();
    for (int index : existing_) {
        const Part& part = parts_[static_cast<std::size_t>(index)];
        if (part.firstCoo <= part.lastCoo) byFirstCoo_.push_back(index);
    }
    std::stable_sort(byFirstCoo_.begin(), byFirstCoo_.end(), [this](int a, int b) {
        return parts_[static_cast<std::size_t>(a)].firstCoo <
               parts_[static_cast<std::size_t>(b)].firstCoo;
    });
    rangesDisjoint_ = true;
    for (std::size_t i = 1; i < byFirstCoo_.size(); ++i) {
        if (parts_[static_cast<std::size_t>(byFirstCoo_[i])].firstCoo <=
            parts_[static_cast<std::size_t>(byFirstCoo_[i - 1])].lastCoo) {
            rangesDisjoint_ = false;
        }
    }
    lastFound_ = 0;
}

int CotepeBreaker::FindPart(int64_t coo) {
    if (rangesDirty_) SortRanges();
    auto holds = [&](int index) {
        const Part& part = parts_[static_cast<std::size_t>(index)];
        return part.firstCoo <= coo && coo < part.lastCoo;
    };
    if (!rangesDisjoint_) {
        // Overlapping ranges: the lowest index wins, as the ranges are searched from 1 upward.
        for (int index : existing_) {
            if (holds(index)) return index;
        }
        return 0;
    }
    // Disjoint ranges: at most one part can hold the COO, and consecutive records mostly fall in
    // the same day.
    if (lastFound_ != 0 && holds(lastFound_)) return lastFound_;
    auto it = std::upper_bound(
        byFirstCoo_.begin(), byFirstCoo_.end(), coo,
        [this](int64_t c, int i) { return c < parts_[static_cast<std::size_t>(i)].firstCoo; });
    if (it == byFirstCoo_.begin()) return 0;
    const int index = *(it - 1);
    if (!holds(index)) return 0;
    lastFound_ = index;
    return index;
}

void CotepeBreaker::ForEachPartHolding(int64_t coo, const std::function<void(Part&)>& fn) {
    if (rangesDirty_) SortRanges();
    auto holds = [&](const Part& part) { return part.firstCoo <= coo && coo <= part.lastCoo; };
    if (!rangesDisjoint_) {
        for (int index : existing_) {
            Part& part = parts_[static_cast<std::size_t>(index)];
            if (holds(part)) fn(part);
        }
        return;
    }
    auto it = std::upper_bound(
        byFirstCoo_.begin(), byFirstCoo_.end(), coo,
        [this](int64_t c, int i) { return c < parts_[static_cast<std::size_t>(i)].firstCoo; });
    if (it == byFirstCoo_.begin()) return;
    Part& part = parts_[static_cast<std::size_t>(*(it - 1))];
    if (holds(part)) fn(part);
}

void CotepeBreaker::Append(int index, uint64_t offset, uint64_t length) {
    std::vector<Span>& runs = parts_[static_cast<std::size_t>(index)].runs;
    if (!runs.empty() && runs.back().offset + runs.back().length == offset) {
        runs.back().length += length;
        return;
    }
    runs.push_back({offset, length});
    ++runCount_;
}

void CotepeBreaker::WriteBlankRecords(std::string& out, int fromType, int toType) const {
    for (int type = fromType; type <= toType; ++type) {
        const std::string tail = CotepeBlankTemplate(type);
        if (tail.empty()) continue;
        out += CotepeTypeName(type);
        out += identity_;
        out += tail;
        out += "\r\n";
    }
}

bool CotepeBreaker::WritePart(const Part& part, int index, platform::File& out) {
    if (!out) return false;
    std::string text;
    text.reserve(kWriteChunk + 4096);
    bool ok = true;
    auto flush = [&](bool always) {
        if (ok && (always || text.size() >= kWriteChunk)) {
            ok = out.Write(text);
            text.clear();
        }
    };

    const std::string number = SixDigits(index);
    text += e01Head_;
    text += number;
    text += number;
    text += part.date.empty() ? std::string(16, ' ') : part.date + part.date;
    text += e01Tail_;
    text += "\r\n";
    text += header_.front();
    text += "\r\n";

    // Every type between two records that the part lacks gets its blank record.
    int lastType = mfd_ ? 14 : 4;
    auto put = [&](std::string_view line) {
        const int type = TwoDigits(line, 1);
        if (type != lastType && type != lastType + 1)
            WriteBlankRecords(text, lastType + 1, type - 1);
        lastType = type;
        text += line;
        text += "\r\n";
        flush(false);
    };
    for (std::size_t i = 1; i < header_.size(); ++i) put(header_[i]);
    // The lines of a run were checked when the run was noted: here they are only cut apart.
    auto putLines = [&](std::string_view bytes) {
        while (!bytes.empty()) {
            std::size_t end = bytes.find('\n');
            std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.remove_suffix(1);
            }
            if (line.size() >= 3) put(line);
        }
    };
    for (const Span& run : part.runs) {
        if (inMemory_) {
            putLines(std::string_view(content_).substr(run.offset, run.length));
            continue;
        }
        // Read in chunks of whole lines; a line cut by a chunk's end is read again with the next.
        for (uint64_t position = run.offset, end = run.offset + run.length; position < end;) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<uint64_t>(chunk_.size(), end - position));
            if (!input_.ReadAt(position, chunk_.data(), take)) return false;
            std::string_view bytes(chunk_.data(), take);
            if (position + take < end) {
                const std::size_t last = bytes.rfind('\n');
                if (last == std::string_view::npos) return false;
                bytes = bytes.substr(0, last + 1);
            }
            putLines(bytes);
            position += bytes.size();
        }
        if (!ok) break;
    }
    WriteBlankRecords(text, lastType + 1, kLastCotepeRecordType);
    flush(true);
    // The disk is asked to take the part now; the flush before the renames then finds it there.
    if (ok) out.StartWriteBack(0, static_cast<uint64_t>(out.Size() < 0 ? 0 : out.Size()));
    ok = out.Close() && ok;
    return ok;
}

bool CotepeBreaker::WriteParts() {
    // Each part is written under a fresh temporary name of this run, so two splits of one file at
    // once never write into each other's parts.
    std::vector<platform::StagedName> done;
    auto removeTemporaries = [&] {
        for (const platform::StagedName& file : done) platform::RemoveFile(file.temporary);
    };
    for (int index : existing_) {
        Part& part = parts_[static_cast<std::size_t>(index)];
        // A detail-tape day is dated by its first coupon, else by its reading X.
        if (mfd_) part.date = !part.e14Date.empty() ? part.e14Date : part.lxDate;
        std::string temporary;
        platform::File out = platform::CreateTemporaryBeside(part.name, temporary);
        const bool ok = WritePart(part, index, out);
        if (!temporary.empty()) done.push_back({temporary, part.name});
        if (!ok) {
            removeTemporaries();
            return Refuse("cannot write the part " + part.name);
        }
    }
    // The parts replace those of an earlier run together or not at all, also across a kill.
    const int e = platform::PublishFileSet(done);
    if (e == EINPROGRESS) return Refuse("the parts are put in place by the next run");
    if (e != 0) {
        removeTemporaries();
        return Refuse("cannot put the parts in place: " + std::string(std::strerror(e)));
    }
    for (const platform::StagedName& file : done) written_.push_back(file.target);
    return true;
}

}  // namespace taxfiles
