/*
 * Reads data and memory images from the printer. Single answers come from the connection's data
 * query. Multi-block downloads go through RunBlocks, which repeats one command while the printer
 * marks more data and hands each block to a sink. Each download checks its type, range bounds and
 * file name before any traffic, stages its output file, writes every block into it, and commits
 * only after the last block. A fiscal-memory download by dates is first turned into a record range
 * by reading each record's date. A detail-memory image may be spread over three part files. The
 * table and look-up helpers read answers split into non-empty fields, in fixed-size groups.
 */
#include "queries/dkr_ecf_data.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "platform/staged_file.h"
#include "queries/query_support.h"

namespace queries {
namespace {

using printerlink::DkrEcfParams;
using printerlink::DkrEcfReply;
namespace catalogue = printerlink::catalogue;

// The image types each download takes.
constexpr int kMaxImageType = 3;
constexpr int kMaxDetailImageType = 4;
constexpr int kFiscalMemoryByDates = 1;
constexpr int kFiscalMemoryByRecords = 2;
constexpr int kMaxCommandSetNumber = 999;
// The image type is the downloads' first argument, the range's bounds the second and third.
constexpr int kTypeArgument = 1;
// The first block of a partitioned detail-memory image ends with this byte.
constexpr char kPartitionedMark = '8';

// Each table row is 36 characters (2+4+14+15+1), the same length as the filler row, which stands
// in for each row the answer lacks.
constexpr size_t kNonFiscalRows = 30;
constexpr std::string_view kNonFiscalFillRow = "  000000000000000000                ";

// What a failed argument check of a download stores: kind and argument number.
int ArgumentFailed(session::InterfaceCore& session, int kind, int argument) {
    session.Refuse(core::Refusal::OfArgument(kind, argument), kResultFailed);
    return kResultFailed;
}

// The widest bound of a range the block commands take: a date DDMMYYYY or a counter of up to
// nine digits.
constexpr std::size_t kRangeBoundChars = 9;

// Start and end of a range (arguments 2 and 3), each a date or a counter in digits alone, as they
// go to the printer; a text that is neither is refused before anything is sent (on the wire "1|00"
// would end the field early, and "abc" or "-500" name no range). An empty bound stays empty: the
// whole memory's download takes none.
int ReadRange(session::InterfaceCore& session, const char* start, const char* end,
              std::string& first, std::string& last) {
    core::ArgumentValidator& v = session.validator;
    const auto bound = [&](int argument, const char* text, std::string& out) {
        // An empty string is accepted as an empty bound without the validator. A null pointer goes
        // to CheckRangeBound like any other text.
        if (text != nullptr && *text == '\0') {
            out.clear();
            return 0;
        }
        return v.CheckRangeBound(argument, text, kRangeBoundChars, false, out);
    };
    // The start is checked first, so when both bounds are bad, argument 2 is the one reported from
    // the validator's stored kind and number.
    if (bound(2, start, first) != 0 || bound(3, end, last) != 0)
        return ArgumentFailed(session, v.Kind(), v.ArgumentNumber());
    return 0;
}

std::unique_ptr<platform::StagedFile> BeginFile(const std::string& name) {
    auto file = std::make_unique<platform::StagedFile>(name);
    // A file that cannot be begun gives null, which callers turn into kResultFailed before any
    // printer traffic.
    if (!file->Begin()) return nullptr;
    return file;
}

// Writes a whole text file under the name, or leaves the name as it was.
bool WriteWholeFile(const char* name, std::string_view text) {
    if (name == nullptr) return false;
    platform::StagedFile file(name);
    // Short-circuit order: Commit runs only after Begin and Write both succeeded.
    return file.Begin() && file.Write(text) && file.Commit();
}

}  // namespace

// ---- data queries ------------------------------------------------------------------------------

int DkrEcfData::GetData(int index, const char* selector, std::string* out) {
    session_.validator.Reset();
    // Only out is required; a null selector is sent as an empty one.
    if (out == nullptr) return ArgumentFailed(session_, core::kArgumentMissing, 3);
    return session_.connection.DkrEcfGetData(index, selector != nullptr ? selector : "", *out);
}

int DkrEcfData::GetDataPair(int a, int b, std::string& out) {
    DkrEcfParams params;
    // The second text is "a&b" cut to 16 characters, so a 3 and b 12 give "3&12".
    params.text = {"99", Format("%d&%d", a, b).substr(0, 16)};
    DkrEcfReply reply;
    const int r = RunDkrEcfCommand(session_, catalogue::kDkrEcfDataGroup,
                                   catalogue::kDkrEcfDataQuery, params, reply);
    if (r != 0 || reply.returnCode != 0) return kResultFailed;
    out = FromPrinterCodePage(std::move(reply.data));
    return 0;
}

// ---- block downloads ---------------------------------------------------------------------------

template <class Sink>
int DkrEcfData::RunBlocks(int32_t index, std::vector<std::string> texts, Sink&& sink) {
    DkrEcfParams params;
    params.text = std::move(texts);
    // newCommand is 1 only on the first request. Each later request sends 0 and asks for the next
    // block of the same download.
    params.newCommand = 1;
    for (;;) {
        DkrEcfReply reply;
        const int r = RunDkrEcfCommand(session_, catalogue::kDkrEcfDataGroup, index, params, reply);
        if (r != 0 || reply.returnCode != 0) return kResultFailed;
        // The block is the smaller of the bytes received and the declared length: 512 bytes
        // received with dataLength 500 give a 500-byte block.
        const size_t length = std::min(reply.data.size(), static_cast<size_t>(reply.dataLength));
        // A sink that returns false, such as on a failed write, ends the download with
        // kResultFailed.
        if (!sink(std::string_view(reply.data.data(), length))) return kResultFailed;
        // Any value other than 'S' ends the loop with success, after the current block has gone to
        // the sink.
        if (reply.more != 'S') return 0;
        params.newCommand = 0;
    }
}

int DkrEcfData::GetBasicSoftwareBinary(const char* file) {
    if (file == nullptr) return ArgumentFailed(session_, core::kArgumentMissing, 1);
    auto out = BeginFile(file);
    if (!out) return kResultFailed;
    const int r = RunBlocks(catalogue::kDkrEcfBasicSoftwareImage, {},
                            [&](std::string_view block) { return out->Write(block); });
    if (r != 0) return r;
    // The file is committed only after every block was written; any earlier return leaves it
    // uncommitted.
    return out->Commit() ? 0 : kResultFailed;
}

int DkrEcfData::GetRangedImage(int32_t index, int maxType, int type, const char* start,
                               const char* end, const char* file) {
    session_.validator.Reset();
    // The type must be in 0..maxType inclusive; with kMaxImageType 3, a type of 4 is refused as
    // argument 1.
    if (type < 0 || type > maxType)
        return ArgumentFailed(session_, core::kArgumentBadNumber, kTypeArgument);
    std::string first, last;
    // Checks run in argument order (type, range, file), so the first bad argument is the one
    // reported.
    if (int r = ReadRange(session_, start, end, first, last); r != 0) return r;
    if (file == nullptr) return ArgumentFailed(session_, core::kArgumentMissing, 4);
    auto out = BeginFile(file);
    if (!out) return kResultFailed;
    const int r = RunBlocks(index, {std::to_string(type), first, last},
                            [&](std::string_view block) { return out->Write(block); });
    if (r != 0) return r;
    return out->Commit() ? 0 : kResultFailed;
}

int DkrEcfData::GetTransferDataBinary(int type, const char* start, const char* end,
                                      const char* file) {
    return GetRangedImage(catalogue::kDkrEcfTransferDataImage, kMaxImageType, type, start, end,
                          file);
}

int DkrEcfData::GetCouponXml(int type, const char* start, const char* end, const char* file) {
    return GetRangedImage(catalogue::kDkrEcfCouponXml, kMaxImageType, type, start, end, file);
}

int DkrEcfData::RecordDay(long record, int& day) {
    std::string answer;
    // Asks query 17 for the given record.
    if (int r = session_.connection.DkrEcfGetData(17, std::to_string(record), answer); r != 0)
        return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    if (fields.size() < 2) return ReplyOutOfShape(session_, "DkrEcfGetFiscalMemoryBinary");
    // The first eight characters of the record's second field become a day count, so record dates
    // compare as integers.
    day = core::DaysSince2000(std::string_view(fields[1]).substr(0, 8));
    return 0;
}

int DkrEcfData::RecordRangeOfDates(const std::string& start, const std::string& end, long& first,
                                   long& last) {
    const int startDay = core::DaysSince2000(start);
    const int endDay = core::DaysSince2000(end);
    std::string answer;
    if (int r = session_.connection.DkrEcfGetData(1, "4", answer); r != 0) return r;
    // The count is the decimal value past the answer's first two characters; an answer of two
    // characters or fewer counts as no records.
    const long count = answer.size() > 2 ? DecimalValue(std::string_view(answer).substr(2)) : 0;
    first = 0;
    last = 0;
    // With no records, or with the whole memory before the start, the range stays 0..0.
    if (count < 1) return 0;
    int day = 0;
    if (int r = RecordDay(count, day); r != 0) return r;
    if (day < startDay) return 0;  // the whole memory lies before the range

    long record = 1;
    // Days [10,20,30,40] with start 20 and end 30: record 2 sets first to 2, and record 3 (day 30)
    // breaks. The second walk then sets last to 3 and stops at record 4, giving 2..3.
    for (; record <= count; ++record) {
        if (int r = RecordDay(record, day); r != 0) return r;
        // When record 1 is already on or after the start, the range begins at 1 even though the
        // loop breaks at once.
        if (record == 1 && startDay <= day) first = 1;
        if (day > startDay) break;
        // first keeps the last record dated on or before the start, so a start falling between two
        // records begins with the earlier one.
        first = record;
    }
    // The second walk resumes at the record that ended the first, reading it again. It moves last
    // forward while records are dated on or before the end.
    last = first;
    for (; record <= count; ++record) {
        if (int r = RecordDay(record, day); r != 0) return r;
        if (day > endDay) break;
        last = record;
    }
    return 0;
}

int DkrEcfData::GetFiscalMemoryBinary(int type, const char* start, const char* end,
                                      const char* file) {
    // Only the by-dates type is converted here; every other type goes to the ranged download with
    // its bounds unchanged.
    if (type != kFiscalMemoryByDates)
        return GetRangedImage(catalogue::kDkrEcfFiscalMemoryImage, kMaxImageType, type, start, end,
                              file);
    session_.validator.Reset();
    std::string startDate, endDate;
    if (int r = ReadRange(session_, start, end, startDate, endDate); r != 0) return r;
    if (file == nullptr) return ArgumentFailed(session_, core::kArgumentMissing, 4);
    // The file comes first: a name that cannot be written costs no printer traffic.
    auto out = BeginFile(file);
    if (!out) return kResultFailed;
    long first = 0, last = 0;
    if (int r = RecordRangeOfDates(startDate, endDate, first, last); r != 0) return r;
    // The image is fetched by records with the found numbers, for example "2", "2", "3". A range
    // found empty sends "0" and "0".
    const int r = RunBlocks(
        catalogue::kDkrEcfFiscalMemoryImage,
        {std::to_string(kFiscalMemoryByRecords), std::to_string(first), std::to_string(last)},
        [&](std::string_view block) { return out->Write(block); });
    if (r != 0) return r;
    return out->Commit() ? 0 : kResultFailed;
}

int DkrEcfData::GetJournalMemoryBinary(int type, const char* start, const char* end,
                                       const char* file,
                                       const std::function<void(std::string_view)>& onBlock) {
    session_.validator.Reset();
    if (type < 0 || type > kMaxDetailImageType)
        return ArgumentFailed(session_, core::kArgumentBadNumber, kTypeArgument);
    std::string first, last;
    if (int r = ReadRange(session_, start, end, first, last); r != 0) return r;
    // The part files are named from the name less its four-character extension.
    if (file == nullptr || std::string_view(file).size() < 4)
        return ArgumentFailed(session_, core::kArgumentUnusableFile, 4);
    const std::string base = std::string(file).substr(0, std::string_view(file).size() - 4);

    std::vector<std::unique_ptr<platform::StagedFile>> parts;
    bool partitioned = false;
    uint64_t total = 0;
    auto sink = [&](std::string_view block) {
        // The files are opened at the first block, because that block decides whether the image is
        // partitioned. An empty first block counts as not partitioned.
        if (parts.empty()) {
            partitioned = !block.empty() && block.back() == kPartitionedMark;
            if (partitioned) {
                for (const char* suffix : {"_0.MFD", "_1.MFD", "_2.MFD"}) {
                    parts.push_back(BeginFile(base + suffix));
                    // A part that cannot be begun makes the sink fail, which ends the download
                    // with kResultFailed.
                    if (!parts.back()) return false;
                }
            } else {
                parts.push_back(BeginFile(file));
                if (!parts.back()) return false;
            }
        }
        size_t part = 0;
        // Blocks are spread only for type kMaxDetailImageType with a positive firstPartBytes_. The
        // bytes written before a block choose its part, capped at 2: with 1000, a block starting
        // at byte 2500 goes to part 2. Otherwise every block goes to part 0, and the other parts
        // are still committed empty.
        if (partitioned && type == kMaxDetailImageType && firstPartBytes_ > 0)
            part = static_cast<size_t>(std::min<uint64_t>(total / firstPartBytes_, 2));
        total += block.size();
        if (!parts[part]->Write(block)) return false;
        // onBlock sees each block only after it has been written to its file.
        if (onBlock) onBlock(block);
        return true;
    };
    const int r =
        RunBlocks(catalogue::kDkrEcfDetailMemoryImage, {std::to_string(type), first, last}, sink);
    if (r != 0) return r;
    // Parts are committed in order; a failure at one returns at once and leaves the later ones
    // uncommitted.
    for (auto& part : parts) {
        if (!part->Commit()) return kResultFailed;
    }
    // Set only after every part was committed: the first part when partitioned, else the given
    // name.
    detailImageFile_ = partitioned ? base + "_0.MFD" : std::string(file);
    return 0;
}

// ---- version, NFC-e, tables and look-ups -------------------------------------------------------

int DkrEcfData::GetCommandSetVersion(int number, std::string* first, std::string* second) {
    // The number must be in 0..999 inclusive; anything else is refused as argument 1 before any
    // traffic.
    if (number < 0 || number > kMaxCommandSetNumber)
        return ArgumentFailed(session_, core::kArgumentBadNumber, 1);
    DkrEcfParams params;
    params.text = {std::to_string(number)};
    DkrEcfReply reply;
    const int r = RunDkrEcfCommand(session_, catalogue::kDkrEcfDataGroup,
                                   catalogue::kDkrEcfCommandSetVersion, params, reply);
    if (r != 0 || reply.returnCode != 0) return kResultFailed;
    // Fewer than two answer slots is reported as an answer out of shape, and neither output is
    // written.
    if (reply.slots.size() < 2) return ReplyOutOfShape(session_, "DkrEcfGetCommandSetVersion");
    core::CopyToOptionalOutput(reply.slots[0], first);
    core::CopyToOptionalOutput(reply.slots[1], second);
    return 0;
}

int DkrEcfData::GetNfceXml(const char* firstFile, const char* secondFile) {
    std::string text;
    // A failure of the first query, or of its file write, does not stop the second. Only the
    // second query's result is returned, and a null name writes nothing.
    if (session_.connection.DkrEcfGetData(99, "57", text) == 0) WriteWholeFile(firstFile, text);
    text.clear();
    const int r = session_.connection.DkrEcfGetData(99, "55", text);
    if (r == 0) WriteWholeFile(secondFile, text);
    return r;
}

int DkrEcfData::GetNonFiscalTable(std::string& out) {
    std::string answer;
    if (int r = session_.connection.DkrEcfGetData(99, "27", answer); r != 0) return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    std::string table;
    // A group the answer does not hold whole is left out rather than read into the next row.
    for (size_t g = 0; g + 5 <= fields.size() && g / 5 < kNonFiscalRows; g += 5) {
        // substr keeps an overlong number from widening its row, so 123 gives "12". The 14-digit
        // value is cut the same way.
        table += Format("%02ld", DecimalValue(fields[g])).substr(0, 2);
        table += LeftAligned(fields[g + 1], 4);
        table +=
            Format("%014lld", static_cast<long long>(DecimalValue64(fields[g + 2]))).substr(0, 14);
        table += LeftAligned(fields[g + 3], 15);
        table += LeftAligned(fields[g + 4], 1);
    }
    while (table.size() < kNonFiscalRows * kNonFiscalFillRow.size()) table += kNonFiscalFillRow;
    out = std::move(table);
    return 0;
}

int DkrEcfData::FindTaxRateCode(std::string_view rate, std::string& out) {
    std::string answer;
    if (int r = session_.connection.DkrEcfGetData(5, "0", answer); r != 0) return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    const long wanted = DecimalValue(rate);
    // The answer is read in groups of four. The third field, with its '.' removed, is compared as
    // a number, so "18.00" matches a wanted "1800".
    for (size_t g = 0; g + 4 <= fields.size(); g += 4) {
        std::string printerRate = fields[g + 2];
        printerRate.erase(std::remove(printerRate.begin(), printerRate.end(), '.'),
                          printerRate.end());
        if (DecimalValue(printerRate) == wanted) {
            // The code is the group's second field followed by its first; the first matching group
            // wins.
            out = fields[g + 1] + fields[g];
            return 0;
        }
    }
    // With no match, out is left as it was.
    return kResultFailed;
}

int DkrEcfData::FindPaymentMethod(std::string_view description, std::string& out) {
    std::string answer;
    if (int r = session_.connection.DkrEcfGetData(14, "0", answer); r != 0) return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    // out is emptied first, so no match still returns 0 with an empty out; only an exact match on
    // the second field counts.
    out.clear();
    for (size_t g = 0; g + 3 <= fields.size(); g += 3) {
        if (fields[g + 1] == description) {
            out = fields[g];
            break;
        }
    }
    return 0;
}

void DkrEcfData::BuildMinasLegalLine(std::string& text) {
    std::string clock, cnpj, subtotal;
    auto& c = session_.connection;
    // If any of the three queries fails, text is left unchanged.
    if (c.DkrEcfGetData(9, "0", clock) != 0 || c.DkrEcfGetData(15, "08", cnpj) != 0 ||
        c.DkrEcfGetData(99, "22", subtotal) != 0)
        return;
    cnpj.erase(std::remove_if(cnpj.begin(), cnpj.end(),
                              [](char ch) { return ch == '.' || ch == '/' || ch == '-'; }),
               cnpj.end());
    // At most eight characters each of cnpj and clock are used, then the subtotal divided by 100
    // with the remainder dropped, so 12345 gives 123.
    text += Format("MINAS LEGAL: %.8s%.8s%ld", cnpj.c_str(), clock.c_str(),
                   DecimalValue(subtotal) / 100);
}

void DkrEcfData::BuildCupomManiaLine(std::string& text) {
    std::string ie, clock, day, ecf;
    auto& c = session_.connection;
    if (c.DkrEcfGetData(15, "09", ie) != 0 || c.DkrEcfGetData(9, "0", clock) != 0 ||
        c.DkrEcfGetData(1, "01", day) != 0 || c.DkrEcfGetData(15, "05", ecf) != 0)
        return;
    // Padding clock to at least eight characters keeps substr(6, 2) in range; a short answer is
    // padded with '\0' characters.
    clock.resize(std::max<size_t>(clock.size(), 8));
    // The date is clock characters 0..3 and 6..7, so "01022024" gives "010224".
    const std::string date = clock.substr(0, 4) + clock.substr(6, 2);
    // The coupon is up to six characters from position 5, or empty when day has five characters or
    // fewer.
    const std::string coupon = day.size() > 5 ? day.substr(5, 6) : std::string();
    // "PR\xCAMIOS": the host code page's E with circumflex.
    text += Format("CUPOM MANIA, CONCORRA A PR\xCAMIOS\nENVIE SMS P/ 6789: %.8s%.6s%.6s%.03s",
                   ie.c_str(), date.c_str(), coupon.c_str(), ecf.c_str());
}

}  // namespace queries
