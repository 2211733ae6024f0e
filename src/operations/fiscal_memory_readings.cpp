// The fiscal-memory reading as text, the reading X saved to a file, the saved readings per COO
// and their merge into a mirror, and the facts read out of the reading's text.

#include "operations/fiscal_memory_readings.h"

#include <cctype>

#include "core/call_log.h"
#include "core/code_page.h"
#include "core/safe_names.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/coupon_lookups.h"
#include "operations/dkr_ecf_reports.h"
#include "operations/document_steps.h"
#include "operations/reports.h"
#include "platform/fs.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
using queries::kResultFailed;
using queries::Slot;
namespace catalogue = printerlink::catalogue;

namespace {

// 0910 variants by mode & 7: the first part, and the following parts (printing has none).
constexpr int32_t kFirstVariant[8] = {4, 2, 10, 8, 1, 0, 7, 6};
constexpr int32_t kFollowingVariant[4] = {5, 3, 11, 9};
// The widest bound of a reading's range: a date DDMMYYYY, or a reduction counter.
constexpr std::size_t kRangeBoundChars = 8;
// The readers ask for the whole memory by reduction counters.
constexpr int32_t kReaderFirstVariant = 4;
constexpr int32_t kReaderFollowingVariant = 5;
const std::string kReaderLimit = "1";

// 0802 variants of the saved reading X: its first part and the following ones.
constexpr int32_t kReadingXFirstVariant = 1;
constexpr int32_t kReadingXFollowingVariant = 3;
constexpr size_t kReadingXTextSlot = 1;

// A printer that never stops saying "more follows" must not keep a reading going for ever; far
// more parts than a full fiscal memory gives.
constexpr int kMaxParts = 100000;

constexpr int kStreamLayoutFirmware = 300;
constexpr int kFirmware269 = queries::firmware::kReport269;

constexpr size_t kLineChars = 56;
const std::string kRule(kLineChars, '-');

// Printer data: five fields of 20, then the basic-software version of 8.
constexpr size_t kPrinterDataSerialAt = 0;
constexpr size_t kPrinterDataDetailSerialAt = 20;
constexpr size_t kPrinterDataFifthFieldAt = 60;
constexpr size_t kPrinterDataVersionAt = 100;
constexpr size_t kPrinterDataChars = 108;
// CountersText: counter 1 the COO; the reductions made and the coupons not issued.
constexpr size_t kCounterChars = 6;
constexpr size_t kReductionsMadeAt = 8;
constexpr size_t kNotIssuedAt = 68;
constexpr size_t kCountersChars = 84;
constexpr int kReductionsAvailable = 3000;
// The two operating times, eight characters each.
constexpr size_t kOperatingTimeChars = 8;

// Mirror files: lines of at most 56 characters and their line feed; the document's COO.
constexpr size_t kMirrorLineRead = 57;
constexpr size_t kCooLabelAt = 46;
constexpr size_t kCooAt = 50;
// The reading header: 17 blanks, "LEITURA MEM", the letter in either code page, the rest.
constexpr size_t kHeaderLetterAt = 28;
const std::string kHeaderStart = std::string(17, ' ') + "LEITURA MEM";
const std::string kHeaderEnd = "RIA FISCAL" + std::string(17, ' ');
constexpr int kSavedReadingRules = 3;

// The basic-software section's last line, read from the end of its part:
// "nn.nn.nn DD/MM/YYYY HH:MM:SS" and the line feed.
constexpr size_t kVersionFromEnd = 29;
constexpr size_t kVersionChars = 8;
constexpr size_t kDateFromEnd = 20;
constexpr size_t kTimeFromEnd = 9;
// A user row: the number, the registration date and time.
constexpr size_t kFirstRowAt = 57;
constexpr size_t kLaterRowAt = 1;
constexpr size_t kUserAt = 16;
constexpr size_t kUserChars = 3;
constexpr size_t kRowDateAt = 37;
constexpr size_t kRowTimeAt = 48;
constexpr size_t kRowChars = 56;

std::string Translated(const std::string& text) { return queries::FromPrinterCodePage(text); }

// A title of the report as the printer sends it, in its code page.
std::string PrinterTitle(std::string hostText) {
    core::CodePageTable toPrinter;
    toPrinter.Translate(hostText);
    return hostText;
}

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "DD/MM/YYYY" at `at` as DDMMYYYY and "HH:MM:SS" at `timeAt` as HHMMSS; false when a part is
// not digits.
bool DateTimeAt(const std::string& text, size_t at, size_t timeAt, std::string& date,
                std::string& time) {
    date = text.substr(at, 2) + text.substr(at + 3, 2) + text.substr(at + 6, 4);
    time = text.substr(timeAt, 2) + text.substr(timeAt + 3, 2) + text.substr(timeAt + 6, 2);
    return AllDigits(date) && AllDigits(time);
}

std::string LettersAndDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The next line of a text file as a fixed-size line reader sees it: up to and including the line
// feed, at most `limit` characters.
std::string NextLine(const std::string& content, size_t& pos, size_t limit) {
    const size_t end = content.find('\n', pos);
    size_t n = end == std::string::npos ? content.size() - pos : end - pos + 1;
    if (n > limit) n = limit;
    std::string line = content.substr(pos, n);
    pos += n;
    return line;
}

bool IsReadingHeader(const std::string& line) {
    return line.size() >= kHeaderLetterAt + 1 + kHeaderEnd.size() &&
           StartsWith(line, kHeaderStart) &&
           line.compare(kHeaderLetterAt + 1, kHeaderEnd.size(), kHeaderEnd) == 0;
}

bool IsRule(const std::string& line) { return StartsWith(line, kRule); }

// The saved reading from its header up to, not including, its third rule; empty when the file
// holds no reading header.
std::string SavedReadingBody(const std::string& saved) {
    std::string body;
    bool inReading = false;
    int rules = 0;
    size_t pos = 0;
    while (pos < saved.size()) {
        const std::string line = NextLine(saved, pos, kMirrorLineRead);
        if (!inReading) {
            if (!IsReadingHeader(line)) continue;
            inReading = true;
        }
        if (IsRule(line) && ++rules == kSavedReadingRules) break;
        body += line;
    }
    return body;
}

}  // namespace

// ---- shared steps -------------------------------------------------------------------------------

int FiscalMemoryReadings::ArgumentFailed() {
    session_.Refuse(session_.validator.Refused());
    return kResultFailed;
}

bool FiscalMemoryReadings::ReadRange(const char* from, const char* to, std::string& fromText,
                                     std::string& toText) {
    // The range is of dates or reduction counters: digits, or a date with its slashes; any other
    // text ("abc", "1|00", 300 digits) is refused before the printer is asked anything.
    core::ArgumentValidator& v = session_.validator;
    const int filled = core::kCheckPresent | core::kCheckNotEmpty;
    return v.Check(1, from, filled) == 0 && v.Check(2, to, filled) == 0 &&
           v.CheckRangeBound(1, from, kRangeBoundChars, true, fromText) == 0 &&
           v.CheckRangeBound(2, to, kRangeBoundChars, true, toText) == 0;
}

int FiscalMemoryReadings::RunMemoryReport(int32_t variant, const std::string& from,
                                          const std::string& to, CommandReply& reply) {
    CommandParams params{variant, {from, to}};
    return queries::RunNativeCommand(session_, catalogue::kNativeReportGroup,
                                     catalogue::kNativeFiscalMemoryReport, params, reply);
}

int FiscalMemoryReadings::WriteReadingFile(const std::string& path, const std::string& text) {
    if (!platform::WriteFileAtomically(path, text)) {
        session_.Log("Leitura: arquivo nao gravado: " + core::Escaped(path));
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    return 0;
}

// ---- fiscal-memory reading --------------------------------------------------------------------

std::string FiscalMemoryReadings::CodedGrandTotal(const std::string& grandTotal,
                                                  const std::string& code) {
    std::string coded = grandTotal;
    for (char& c : coded) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        const size_t d = static_cast<size_t>(c - '0');
        if (d < code.size()) c = code[d];
    }
    return coded;
}

int FiscalMemoryReadings::IdentificationLines(std::string& lines, std::string& code) {
    queries::IdentityQueries identity(session_);
    queries::OwnerQueries owner(session_);
    queries::TotalsQueries totals(session_);
    std::string printerData, operatorName, clock, numbers, grandTotal;
    if (identity.GetPrinterData(&printerData) != 0 || owner.GetOperator(&operatorName) != 0 ||
        queries::StatusQueries(session_).GetRealTimeClock(&clock) != 0 ||
        owner.GetEcfStoreNumber(&numbers) != 0 || totals.GetGrandTotal(&grandTotal) != 0 ||
        totals.GetGrandTotalCode(&code) != 0)
        return kResultFailed;
    if (printerData.size() < kPrinterDataChars || clock.size() < 14 || numbers.size() < 7 ||
        code.size() < 10)
        return queries::ReplyOutOfShape(session_, "PrintFiscalMemoryReport");
    const std::string ecf = LettersAndDigits(numbers.substr(0, 3));
    const std::string store = LettersAndDigits(numbers.substr(3, 4));

    lines = queries::LeftAligned("TAVRO", 20) + std::string(16, ' ') +
            printerData.substr(kPrinterDataFifthFieldAt, 20) + "\n";
    lines += "ECF-IF VERS\xC3O:" + printerData.substr(kPrinterDataVersionAt, 8) + " ";
    if (!ecf.empty()) lines += "ECF:" + ecf;
    lines += std::string(19, ' ');
    if (!store.empty()) lines += "LJ:" + store;
    if (!operatorName.empty()) lines += "\nOPR:" + operatorName;
    lines += "\n";
    lines += CodedGrandTotal(grandTotal, code) + std::string(19, ' ') + clock.substr(0, 2) + "/" +
             clock.substr(2, 2) + "/" + clock.substr(4, 4) + " " + clock.substr(8, 2) + ":" +
             clock.substr(10, 2) + ":" + clock.substr(12, 2) + "\n";
    lines += "FAB:" + printerData.substr(kPrinterDataSerialAt, 20) + std::string(30, ' ') + "BR\n";
    return 0;
}

int FiscalMemoryReadings::FiscalMemoryFooter(std::string& footer) {
    std::string identification, code;
    if (int r = IdentificationLines(identification, code); r != 0) return r;
    footer = "CODIFICA\xC7\xC3O GT:" + std::string(41, ' ') + "\n";
    for (size_t d = 0; d < 10; ++d) {
        if (d > 0) footer += ", ";
        footer += std::to_string(d) + "=" + code[d];
    }
    footer += "\n" + kRule + "\n" + identification;
    return 0;
}

int FiscalMemoryReadings::AfterPrintedReading(int firmware) {
    ReportOperations reports(session_);
    if (int r = reports.RecordPrintedReading("MF"); r != 0) return r;
    reports.SyncSpreadBackup(firmware);
    return 0;
}

int FiscalMemoryReadings::DkrEcfFiscalMemoryReport(const char* from, const char* to, int mode,
                                                   std::string* text, const char* file, int* length,
                                                   int bufferSize) {
    // The report's kind and format by the two low mode bits: 0 (1, 2), 1 (1, 1), 2 (2, 2),
    // 3 (2, 1).
    const int kind = (mode & 0x02) != 0 ? 2 : 1;
    const int format = (mode & 0x01) != 0 ? 1 : 2;
    DkrEcfReports reports(session_);
    if ((mode & fmmode::kPrint) != 0)
        return reports.FiscalMemoryReport(0, kind, format, from, to, nullptr);
    std::string all;
    if (int r = reports.FiscalMemoryReport(1, kind, format, from, to, &all); r != 0) return r;
    // The printer's report holds at most this much text.
    if (all.size() > kDkrEcfReportTextMax) all.resize(kDkrEcfReportTextMax);
    if ((mode & fmmode::kToBuffer) != 0) {
        // The buffer's size counts the terminator, as on the native printer: a size of n
        // takes n - 1 characters of the reading.
        *text = bufferSize <= 0 ? all : all.substr(0, static_cast<size_t>(bufferSize) - 1);
        *length = static_cast<int>(all.size());
    }
    if ((mode & fmmode::kToFile) != 0) return WriteReadingFile(file, all);
    return 0;
}

int FiscalMemoryReadings::PrintFiscalMemoryReport(const char* from, const char* to, int mode,
                                                  std::string* text, const char* file, int* length,
                                                  int bufferSize) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    std::string fromText, toText;
    if (!ReadRange(from, to, fromText, toText) || v.Check(5, file, core::kCheckPresent) ||
        ((mode & fmmode::kToFile) && v.Check(5, file, core::kCheckNotEmpty)))
        return ArgumentFailed();
    const bool printing = (mode & fmmode::kPrint) != 0;
    const bool toBuffer = !printing && (mode & fmmode::kToBuffer) != 0;
    const bool toFile = !printing && (mode & fmmode::kToFile) != 0;
    // The text's buffer (argument 4) and its length (argument 6) are needed only for the buffer.
    if (toBuffer && (text == nullptr || length == nullptr)) {
        session_.Refuse(
            core::Refusal::OfArgument(core::kArgumentMissing, (text == nullptr ? 4 : 6)));
        return kResultFailed;
    }
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfFiscalMemoryReport(fromText.c_str(), toText.c_str(), mode, text, file, length,
                                        bufferSize);

    // A printed reading is a document of the day: the printer's last one moves on. Its text
    // leaves the last document as it was, and the post-reduction job reads it so.
    if (printing) FollowPrinterFirst(session_);
    int firmware = 0;
    if (int r = SessionCouponLookups(session_).Firmware(firmware); r != 0) return r;
    ReportOperations reports(session_);
    if (printing && firmware < kStreamLayoutFirmware)
        reports.SpreadBackup(session::SpreadBackupStep::kCheckAtDayOpening);

    CommandReply reply;
    const uint64_t unsettled = session_.unsettledExchanges;
    const int run = RunMemoryReport(kFirstVariant[mode & 7], fromText, toText, reply);
    // Any refusal is the reading's failure, whatever its return code.
    if (run != 0 || reply.returnCode != 0) {
        if (printing) NoteUnansweredDocument(session_, unsettled, "MF");
        return kResultFailed;
    }
    if (printing) return AfterPrintedReading(firmware);

    const size_t capacity = bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
    auto tooLong = [&](size_t chars) { return toBuffer && chars + 1 > capacity; };
    std::string all = Translated(Slot(reply, 0));
    if (tooLong(all.size())) {
        session_.Refuse(kBufferTooSmallRefusal);
        return kResultFailed;
    }
    bool last = firmware == kFirmware269 && StartsWith(all, "MFD:");
    for (int part = 1; reply.flag == 1 && !last; ++part) {
        if (part >= kMaxParts) return queries::ReplyOutOfShape(session_, "PrintFiscalMemoryReport");
        reply = CommandReply{};
        const int next = RunMemoryReport(kFollowingVariant[mode & 3], fromText, toText, reply);
        if (next != 0 || reply.returnCode != 0) return kResultFailed;
        const std::string piece = Translated(Slot(reply, 0));
        all += piece;
        if (tooLong(all.size())) {
            session_.Refuse(kBufferTooSmallRefusal);
            return kResultFailed;
        }
        last = firmware == kFirmware269 && StartsWith(piece, "MFD:");
    }

    std::string footer;
    if (firmware == kFirmware269) {
        if (int r = FiscalMemoryFooter(footer); r != 0) return r;
    }
    if (toFile) {
        const std::string path = file;
        if (int r = WriteReadingFile(path, all + footer); r != 0) return r;
        if (session_.config.EAD) {
            const auto& sign = session_.fileSigning.signFile;
            if (!sign) {
                session_.Log("Leitura MF: assinatura EAD nao disponivel: " + core::Escaped(path));
                session_.SetLastError(0, kResultFailed, 0, 0, queries::kReturnCodeNotSupported);
                return kResultFailed;
            }
            if (sign(1, path) != 0) {
                session_.Log("Leitura MF: assinatura EAD nao realizada: " + core::Escaped(path));
                session_.SetLastError(0, kResultFailed, 0, 0, 0);
                return kResultFailed;
            }
        }
    }
    if (toBuffer) {
        *length = static_cast<int>(all.size());
        *text = std::move(all);
    }
    return 0;
}

// ---- reading X saved to a file ----------------------------------------------------------------

int FiscalMemoryReadings::ReadingXFooter(std::string& footer) {
    std::string counters, times, printerData, identification, code;
    if (queries::StatusQueries(session_).GetCounters(&counters) != 0 ||
        queries::OwnerQueries(session_).GetOperatingTimes(&times) != 0 ||
        queries::IdentityQueries(session_).GetPrinterData(&printerData) != 0)
        return kResultFailed;
    if (int r = IdentificationLines(identification, code); r != 0) return r;
    if (counters.size() < kCountersChars || printerData.size() < kPrinterDataChars ||
        times.size() < 2 * kOperatingTimeChars)
        return queries::ReplyOutOfShape(session_, "SaveReadingX");
    const long made = queries::DecimalValue(counters.substr(kReductionsMadeAt, 4));
    footer = "Comprovante N\xE3o Emitido:" + std::string(28, ' ') +
             counters.substr(kNotIssuedAt, 4) + "\n";
    footer += "Tempo Emitindo Doc. Fiscal:" + std::string(21, ' ') +
              times.substr(0, kOperatingTimeChars) + "\n";
    footer += "Tempo Operacional:" + std::string(30, ' ') +
              times.substr(kOperatingTimeChars, kOperatingTimeChars) + "\n";
    footer +=
        "Qtd. Redu\xE7\xF5"
        "es Restantes:" +
        std::string(28, ' ') +
        queries::Format("%4.4d", static_cast<int>(kReductionsAvailable - made)) + "\n";
    footer += "N\xFAmero s\xE9rie MFD:" + std::string(19, ' ') +
              printerData.substr(kPrinterDataDetailSerialAt, 20) + "\n";
    footer += kRule + "\n" + identification;
    return 0;
}

int FiscalMemoryReadings::SaveReadingX(const char* file) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    std::string path;
    if (v.Check(1, file, core::kCheckPresent | core::kCheckNotEmpty, path)) return ArgumentFailed();
    if (!session_.connection.UsesNativeProtocol()) {
        // The reading's text as the printer gives it: no footer, no signature.
        std::string text;
        if (int r = DkrEcfReports(session_).ReadingX(1, &text); r != 0) return r;
        return WriteReadingFile(path, text);
    }
    // The printer prints the reading it gives: its last document moves on.
    FollowPrinterFirst(session_);
    int firmware = 0;
    if (int r = SessionCouponLookups(session_).Firmware(firmware); r != 0) return r;

    int32_t variant = kReadingXFirstVariant;
    std::string all;
    bool more = true;
    for (int part = 0; more; ++part) {
        if (part >= kMaxParts) return queries::ReplyOutOfShape(session_, "SaveReadingX");
        CommandParams params{variant, {}};
        CommandReply reply;
        const int run = queries::RunNativeCommand(session_, catalogue::kNativeReportGroup,
                                                  catalogue::kNativeReadingX, params, reply);
        if (run != 0 || reply.returnCode != 0) return kResultFailed;
        const std::string piece = Translated(Slot(reply, kReadingXTextSlot));
        all += piece;
        more =
            reply.flag == 1 && !(firmware == kFirmware269 && Contains(piece, "MEIOS DE PAGAMENTO"));
        variant = kReadingXFollowingVariant;
    }
    if (firmware == kFirmware269) {
        std::string footer;
        if (int r = ReadingXFooter(footer); r != 0) return r;
        all += footer;
    }
    return WriteReadingFile(path, all);
}

// ---- saved readings and the mirror ------------------------------------------------------------

int FiscalMemoryReadings::SaveFiscalMemoryReportForMirror(const char* from, const char* to,
                                                          int mode) {
    // Only the modes that name a form of the reading by the printer's own numbering.
    if (mode < 4 || mode > 7) {
        session_.Refuse(
            core::Refusal::OfArgument(kArgumentBadNumber * 256 + 3, core::kArgumentBadNumber, 3));
        return kResultFailed;
    }
    // The range is read before the counters are asked for the file's name.
    session_.validator.Reset();
    std::string fromText, toText;
    if (!ReadRange(from, to, fromText, toText)) return ArgumentFailed();
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("LMF: pasta da impressora nao encontrada");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    const std::string folder = platform::JoinPath(session_.printerFolder, "LMF");
    if (!platform::MakeDirectories(folder)) {
        session_.Log("LMF: pasta nao criada: " + folder);
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    std::string counters;
    if (int r = queries::StatusQueries(session_).GetCounters(&counters); r != 0) return r;
    const std::string coo = counters.substr(0, kCounterChars);
    if (coo.size() < kCounterChars || !core::IsSafeFileNameComponent(coo))
        return queries::ReplyOutOfShape(session_, "SaveFiscalMemoryReportForMirror");
    const std::string path = platform::JoinPath(folder, coo + ".txt");
    return PrintFiscalMemoryReport(from, to, fmmode::kToFile | (mode & 3), nullptr, path.c_str(),
                                   nullptr, 0);
}

int FiscalMemoryReadings::MergeSavedFiscalMemoryReportIntoMirror(const char* mirrorFile) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    std::string mirror;
    if (v.Check(1, mirrorFile, core::kCheckPresent | core::kCheckNotEmpty, mirror))
        return ArgumentFailed();
    session_.Log("Arq.espelho.informado " + mirror);
    std::string content;
    if (!session_.ResolvePrinterFolder() || !platform::ReadWholeFile(mirror, content)) {
        session_.Log("Arq.espelho.nao.aberto " + mirror);
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    const std::string folder = platform::JoinPath(session_.printerFolder, "LMF");

    std::string merged;
    std::string coo;
    size_t pos = 0;
    while (pos < content.size()) {
        const std::string line = NextLine(content, pos, kMirrorLineRead);
        if (StartsWith(line, "EAD")) break;
        if (line.size() >= kCooAt + kCounterChars && line.compare(kCooLabelAt, 4, "COO:") == 0)
            coo = line.substr(kCooAt, kCounterChars);
        if (!IsReadingHeader(line)) {
            merged += line;
            continue;
        }
        // A COO read from the mirror names a file only when it cannot leave the folder.
        const bool safe = core::IsSafeFileNameComponent(coo);
        const std::string saved = platform::JoinPath(folder, (safe ? coo : "?") + ".txt");
        session_.Log("Arq.LMF.procurado " + saved);
        std::string savedContent, body;
        if (safe && platform::ReadWholeFile(saved, savedContent))
            body = SavedReadingBody(savedContent);
        if (body.empty()) {
            session_.Log("Arq.LMF.procurado.nao.encontrado");
            merged += line;
            continue;
        }
        session_.Log("Arq.LMF.procurado.encontrado.com.sucesso");
        merged += body;
    }
    // The new mirror replaces the old one only once it is complete.
    return WriteReadingFile(mirror, merged);
}

// ---- facts read from the reading's text -------------------------------------------------------

int FiscalMemoryReadings::ReadReportText(const PartFn& examine) {
    int32_t variant = kReaderFirstVariant;
    for (int part = 0; part < kMaxParts; ++part) {
        CommandReply reply;
        const int run = RunMemoryReport(variant, kReaderLimit, kReaderLimit, reply);
        if (run != 0) return run;
        if (reply.returnCode != 0) return kResultFailed;
        // The last part is looked at too: a section that ends the report is still found.
        if (examine(Slot(reply, 0)) == Next::kStop || reply.flag != 1) return 0;
        variant = kReaderFollowingVariant;
    }
    return queries::ReplyOutOfShape(session_, "FiscalMemoryReportText");
}

int FiscalMemoryReadings::ReadBasicSoftwareVersionsFromFmReport(std::string* version,
                                                                std::string* date,
                                                                std::string* time) {
    if (queries::RequireOutputs(session_, {version, date, time}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        // (99, "37"): the number of entries, then version, date and time per entry; the last
        // entry's values stand.
        std::string answer;
        if (int r = session_.connection.DkrEcfGetData(99, "37", answer); r != 0) return r;
        const std::vector<std::string> fields = core::SeparatedFields(answer + "|", '|');
        const long entries = fields.empty() ? 0 : queries::DecimalValue(fields[0]);
        if (entries < 1 || fields.size() < 1 + 3 * static_cast<size_t>(entries))
            return queries::ReplyOutOfShape(session_, "ReadBasicSoftwareVersionsFromFmReport");
        const size_t last = 1 + 3 * (static_cast<size_t>(entries) - 1);
        const std::string& digits = fields[last];
        *version = queries::Format("%.2s.%.2s.%.2s", digits.substr(0, 2).c_str(),
                                   digits.size() > 2 ? digits.substr(2, 2).c_str() : "",
                                   digits.size() > 4 ? digits.substr(4, 2).c_str() : "");
        *date = fields[last + 1];
        *time = fields[last + 2];
        return 0;
    }
    const std::string title = PrinterTitle("SOFTWARE B\xC1SICO");
    bool found = false, shaped = false;
    std::string v, d, t;
    const int r = ReadReportText([&](const std::string& text) {
        if (!Contains(text, title)) return Next::kMore;
        found = true;
        size_t n = text.size();
        if (n >= 2 && text[n - 2] == 'V') --n;
        if (n < kVersionFromEnd) return Next::kStop;
        v = text.substr(n - kVersionFromEnd, kVersionChars);
        shaped = DateTimeAt(text, n - kDateFromEnd, n - kTimeFromEnd, d, t);
        return Next::kStop;
    });
    if (r != 0) return r;
    if (!found || !shaped)
        return queries::ReplyOutOfShape(session_, "ReadBasicSoftwareVersionsFromFmReport");
    *version = v;
    *date = d;
    *time = t;
    return 0;
}

int FiscalMemoryReadings::ReadUserRegistrationFromFmReport(std::string* date, std::string* time,
                                                           std::string* user) {
    if (queries::RequireOutputs(session_, {date, time, user}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "ReadUserRegistrationFromFmReport");
    const std::string usersTitle = PrinterTitle("USU\xC1RIOS");
    const std::string reductionsTitle = PrinterTitle(
        "REDU\xC7\xF5"
        "ES DI\xC1RIAS");
    bool inUsers = false, found = false, shaped = true;
    std::string d, t, u;
    const int r = ReadReportText([&](const std::string& text) {
        size_t at = kLaterRowAt;
        if (!inUsers) {
            if (!Contains(text, usersTitle)) return Next::kMore;
            inUsers = true;
            at = kFirstRowAt;
        } else if (Contains(text, reductionsTitle)) {
            return Next::kStop;
        }
        if (text.size() < at + kRowChars ||
            !DateTimeAt(text, at + kRowDateAt, at + kRowTimeAt, d, t)) {
            shaped = false;
            return Next::kStop;
        }
        u = "000" + text.substr(at + kUserAt, kUserChars);
        found = true;
        return Next::kMore;
    });
    if (r != 0) return r;
    if (!found || !shaped)
        return queries::ReplyOutOfShape(session_, "ReadUserRegistrationFromFmReport");
    *date = d;
    *time = t;
    *user = u;
    return 0;
}

int FiscalMemoryReadings::GetBasicSoftwareVersion(std::string* version, std::string* date,
                                                  std::string* time) {
    if (queries::RequireOutputs(session_, {version, date, time}) != 0) return kResultFailed;
    session::PrinterCaches& c = session_.caches;
    auto unread = [](const std::string& s) { return s.empty() || s[0] == '#'; };
    if (unread(c.basicSoftwareVersion) || unread(c.basicSoftwareDate) ||
        unread(c.basicSoftwareTime)) {
        std::string v, d, t;
        if (int r = ReadBasicSoftwareVersionsFromFmReport(&v, &d, &t); r != 0) {
            c.basicSoftwareVersion = c.basicSoftwareDate = c.basicSoftwareTime = "#";
            return r;
        }
        c.basicSoftwareVersion = v;
        c.basicSoftwareDate = d;
        c.basicSoftwareTime = t;
    }
    *version = queries::RightAligned(c.basicSoftwareVersion, 8);
    *date = queries::RightAligned(c.basicSoftwareDate, 8);
    *time = queries::RightAligned(c.basicSoftwareTime, 6);
    return 0;
}

}  // namespace operations
