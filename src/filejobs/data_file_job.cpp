// The data-file job: validation, the two downloads, the processing into the report multiplexer,
// the signatures, and the runs that chain them.

#include "filejobs/data_file_job.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/argument_validator.h"
#include "core/call_log.h"
#include "core/text_helpers.h"
#include "downloads/decoder_shims.h"
#include "downloads/detail_tape_downloads.h"
#include "downloads/fiscal_memory_downloads.h"
#include "downloads/journal_dump_reader.h"
#include "downloads/progress_meter.h"
#include "filejobs/spread_backup.h"
#include "operations/coupon_lookups.h"
#include "operations/detail_memory_readings.h"
#include "operations/fiscal_memory_readings.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "queries/configuration_queries.h"
#include "queries/dkr_ecf_data.h"
#include "queries/identity_queries.h"
#include "queries/journal_queries.h"
#include "queries/query_support.h"
#include "queries/statistics_queries.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"
#include "salesjournal/journal_wiring.h"
#include "taxfiles/detail_tape_mirror.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "taxfiles/fiscal_memory_record_sink.h"
#include "taxfiles/report_output_mux.h"
#include "taxfiles/tax_dates.h"

namespace jobs {

using namespace datafilejob;
using taxfiles::ReportOutputMux;

namespace {

constexpr int kFailed = 1;
constexpr const char* kMfImage = "temp_mf.bin";
constexpr const char* kMfdImage = "temp_mfd.bin";
constexpr const char* kIncrementalImage = "temp_mf_inc.bin";
constexpr const char* kConvertedDump = "temp_serial.bin";
constexpr const char* kReadingWorkFile = "SerialAux.txt";
// The stream header's kind of a detail memory the printer keeps in parts.
constexpr const char* kPartitionedHeaderKind = "8";
// Printer builds up to this one cannot give the memories.
constexpr int kOldestBuild = 114;
// The COTEPE kinds a caller may add to: extended layouts from 20, PAF-ECF from 8.
constexpr int kExtendedFrom = 20;
constexpr int kPafFrom = 8;
constexpr int kCotepeExtendedRun = 5;
constexpr const char* kExtendedSuffix = "_Ampliado";
// The whole memory as a date range.
// The range texts of the record: a date DDMMYYYY, or a counter.
constexpr size_t kRangeTextChars = 8;
constexpr const char* kWholeMemoryFirst = "01012000";
constexpr const char* kWholeMemoryLast = "01012038";
// The reading's stream header: first and last COO, seven digits each.
constexpr size_t kReadingFirstCooAt = 69;
constexpr size_t kReadingLastCooAt = 76;
// The caller's progress text holds "%d" of 0..9999 and its terminator; a range read to its end
// shows 95.00 %.
constexpr size_t kProgressTextBytes = 5;
constexpr int kRangeReadToItsEnd = 9500;
constexpr int kModeBufferThirdSet = 6;
// The journal data: the first date, and the flag that follows the six counters.
constexpr size_t kJournalFirstFlagAt = 64;
// The last-reduction data: the COO of the reduction.
constexpr size_t kLastReductionCooAt = 20;
// The journal totals of a reduction: its COO and the grand total at it.
constexpr size_t kJournalTotalsCooAt = 4;
constexpr size_t kJournalTotalsGrandTotalAt = 278;
// The last-document information: the tag of the tagged reading.
constexpr size_t kLastDocumentTagAt = 2;
constexpr size_t kTagChars = 8;

// The second set's image types of a range kind (dates, CRZ, COO, whole memory), for the job's own
// downloads and the caller's binaries alike: the fiscal memory by dates (which the download turns
// into a range of records, a reduction's record being its CRZ), by CRZ, by COO or whole; the
// detail tape by dates, CRZ, COO or whole. The job meets the whole memory only as the date range
// it becomes, and none of its outputs that need the fiscal memory takes a COO range.
struct DkrEcfImageTypes {
    int memory;
    int detail;
};
DkrEcfImageTypes DkrEcfImageTypesOf(int rangeKind) {
    constexpr std::array<DkrEcfImageTypes, 4> kOfKind = {{{1, 1}, {2, 2}, {0, 3}, {3, 4}}};
    return kOfKind[static_cast<size_t>(std::clamp(rangeKind, 0, 3))];
}

const char* const kLogDownload = "INICIANDO O DOWNLOAD DOS BINARIOS DA MEM\xD3RIAS";
const char* const kLogDownloadFailed = "ERRO AO EFETUAR O DOWNLOAD";
const char* const kLogSecondAttempt =
    "INICIANDO O DOWNLOAD DOS BINARIOS DA MEM\xD3RIAS - SEGUNDA TENTATIVA";
const char* const kLogProcessing = "INICIANDO O PROCESSAMENTO DOS BINARIOS";
const char* const kLogProcessed = "PROCESSAMENTO FINALIZADO";
const char* const kLogForcedDump =
    "INICIANDO O DOWNLOAD DOS BINARIOS DA MEM\xD3RIAS PELA SEGUNDA VEZ - FOR\xC7"
    "ANDO SERIAL";
const char* const kLogSecondProcessingFailed =
    "ERRO AO PROCESSAR OS BIN\xC1RIOS NA SEGUNDA TENTATIVA";
const char* const kLogSecondDownloadFailed = "ERRO AO GERAR OS BIN\xC1RIOS NA SEGUNDA TENTATIVA";

// Why an image the caller gave is refused, as the day log says it.
const char* RefusalText(images::ImageRefusal refusal) {
    using images::ImageRefusal;
    switch (refusal) {
        case ImageRefusal::kNoName:
            return "nenhum arquivo indicado";
        case ImageRefusal::kMissing:
            return "arquivo nao encontrado";
        case ImageRefusal::kFolder:
            return "e uma pasta, nao um arquivo";
        case ImageRefusal::kNotRegularFile:
            return "nao e um arquivo comum (FIFO ou dispositivo)";
        case ImageRefusal::kUnreadable:
            return "arquivo nao pode ser lido";
        case ImageRefusal::kEmpty:
            return "arquivo vazio";
        case ImageRefusal::kNotRecognised:
            return "conteudo nao reconhecido como imagem da MF ou da MFD";
        case ImageRefusal::kHeaderCutShort:
            return "cabecalho incompleto";
        case ImageRefusal::kSerialNotUsable:
            return "numero de serie ausente ou invalido";
        case ImageRefusal::kDumpNameNotAccepted:
            return "dump da MFD cujo nome nao termina em _0.MFD";
        case ImageRefusal::kSalesJournalNotUsable:
            return "arquivo de vendas ilegivel ou de outra impressora";
        case ImageRefusal::kNone:
            break;
    }
    return "arquivo recusado";
}

// The output suffixes of one set, as the multiplexer names them.
std::vector<std::string> SetNames(const std::string& base) {
    return {ReportOutputMux::CotepeName(base),   ReportOutputMux::PafName(base),
            ReportOutputMux::SintegraName(base), ReportOutputMux::SpedName(base),
            ReportOutputMux::XmlName(base),      ReportOutputMux::MirrorName(base)};
}

int64_t NumberAt(const std::string& text, size_t at, size_t chars) {
    if (text.size() < at + chars) return -1;
    return queries::DecimalValue(std::string_view(text).substr(at, chars));
}

// Counter n (1..14) of the record's fourteen "%06d" counters.
std::string Counter(const DataFileJobRecord& r, int n) {
    const size_t at = static_cast<size_t>(n - 1) * 6;
    return r.counters.size() >= at + 6 ? r.counters.substr(at, 6) : std::string(6, '0');
}

// DDMMYYYY rearranged as YYYYMMDD.
std::string YearFirst(const std::string& date) {
    if (date.size() < 8) return date;
    return date.substr(4, 4) + date.substr(2, 2) + date.substr(0, 2);
}

int RangeFilterKind(int32_t rangeKind) {
    return rangeKind == 0 ? taxfiles::RangeFilter::kDays : taxfiles::RangeFilter::kNumbers;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(std::string_view text) {
    const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The COTEPE file's source kind of a fiscal memory read in a run: the file of the fiscal memory
// (kinds 1 and 5) is an "MF" file, of the detail tape (2) an "MFD" one, of both a "TDM".
const char* FiscalMemorySourceKind(const DataFileJobRecord& r) {
    switch (r.cotepeKind) {
        case 1:
        case kCotepeExtendedRun:
            return "MF";
        case 2:
            return "MFD";
        default:
            return r.needMfd ? "TDM" : "MF";
    }
}

// What the printer says of itself and of its owner, as the files name them; the queries keep the
// session's last error (they are not the job's outcome) and a failed one leaves its part empty.
void ReadPrinterNames(session::InterfaceCore& s, DataFileJobRecord& r) {
    const JournalOwnerData owner = ReadPrinterOwnerData(s);
    std::string version, date, time;
    const core::LastErrorRecord saved = s.lastError;
    const bool software =
        operations::FiscalMemoryReadings(s).GetBasicSoftwareVersion(&version, &date, &time) == 0;
    s.lastError = saved;
    taxfiles::EcfIdentification& p = r.printer;
    p.identity.serial = Trimmed(owner.serial);
    p.identity.model = owner.model;
    p.ecfType = owner.ecfType;
    p.brand = owner.brand;
    p.softwareVersion = Trimmed(software ? Trimmed(version) : owner.softwareVersion);
    if (software) {
        p.softwareDate = taxfiles::YmdFromDmy(Trimmed(date));
        p.softwareTime = Trimmed(time);
    }
    p.ecfNumber = owner.ecfNumber;
    p.cnpj = owner.cnpj;
    p.ie = owner.ie;
    taxfiles::CurrentUserValues& u = r.printerUser;
    u.model = owner.model;
    u.cnpj = owner.cnpj;
    u.ie = owner.ie;
    u.name = Trimmed(owner.userName);
    u.address = Trimmed(owner.userAddress);
    if (owner.registrationDate != "00000000") u.date = owner.registrationDate;
    u.userNumber = owner.userNumber;
}

// The printer's last reduction Z: its COO and the grand total at it, from the reduction's totals
// the printer keeps; left at zeros when it has made none or cannot say (the query is not the
// job's outcome, so the session's last error stays).
void ReadPrinterLastReduction(session::InterfaceCore& s, DataFileJobRecord& r) {
    const int64_t crz = queries::DecimalValue(Counter(r, 2));
    if (crz <= 0 || crz > 9999) return;
    std::string totals;
    const core::LastErrorRecord saved = s.lastError;
    if (queries::JournalQueries(s).GetJournalTotals('T', std::to_string(crz).c_str(), &totals) ==
        0) {
        const int64_t coo = NumberAt(totals, kJournalTotalsCooAt, 6);
        const int64_t grandTotal = NumberAt(totals, kJournalTotalsGrandTotalAt, 17);
        if (coo > 0 && grandTotal >= 0) r.printerLastReduction = {coo, grandTotal};
    }
    s.lastError = saved;
}

// The rate rows of the printer's tax-table text ("%2.2s%04d" and the total, 23 characters a row,
// the rates first in table order), as the generation-1/2 journal names them: "T01" is the first.
detailtape::TaxRateTable RatesOfTaxTable(std::string_view table) {
    constexpr size_t kRowChars = 23;
    detailtape::TaxRateTable rates;
    int position = 0;
    for (size_t row = 0; row + 6 <= table.size(); row += kRowChars) {
        const char kind = table[row];
        if (kind != 'T' && kind != 'S') continue;
        rates.Add(++position, kind,
                  static_cast<int>(queries::DecimalValue(table.substr(row + 2, 4))));
    }
    return rates;
}

// The printer's names into a run that reads no fiscal memory: the identity setters, the owner of
// E02 and of SINTEGRA's record 10, and E01/R01 through the tape's identification.
void NamePrinter(ReportOutputMux& mux, const DataFileJobRecord& r,
                 taxfiles::DetailTapeRecordOptions& options) {
    const taxfiles::EcfIdentification& p = r.printer;
    if (p.identity.serial.empty() && p.identity.model.empty() && p.cnpj.empty()) return;
    mux.SetCtpEcfIdentity(p.identity.serial, 0, p.identity.model);
    mux.SetPafEcfIdentity(p.identity.serial, 0, p.identity.model);
    mux.SetSinEcfIdentity(p.identity.serial, p.ecfNumber, p.cnpj, p.ie);
    mux.OnCtpCurrentUser(r.printerUser);
    options.printer = p;
    options.printer.identity = {};
}

}  // namespace

DownloadCosts EstimateDownloadCosts(bool overSerial, int firmware, int64_t n, int64_t s) {
    DownloadCosts c;
    if (!overSerial) {
        c.ranged = n * 60 / 6000;
        c.wholeDump = (s - 11266) * 200 / (524288 - 11266) + 21 - s * 21 / 524288;
    } else if (firmware >= queries::firmware::kNewerDocuments) {
        c.ranged = n * 60 / 1600;
        c.wholeDump = (s - 11266) * 1222 / (524288 - 11266) + 21 - s * 21 / 524288;
    } else {
        c.ranged = n * 60 / 1000;
        c.wholeDump = (s - 6500) * 900 / (131072 - 6500) + 20 - s * 20 / 131072;
    }
    return c;
}

const char* datafilejob::RefusalReason(int word) {
    switch (word) {
        case kFirstDateInvalid:
            return "the first date of the range is not a valid date";
        case kLastDateInvalid:
            return "the last date of the range is not a valid date up to 2037, or the printer's "
                   "build is too old for the download";
        case kFirstTextEmpty:
            return "the first of the range is empty";
        case kLastTextEmpty:
            return "the last of the range is empty";
        case kLastBelowFirst:
            return "the last of the range is below the first";
        case kRangeKindInvalid:
            return "the range kind is none of 0 to 3";
        case kCotepeKindInvalid:
            return "the COTEPE kind is one no file is made for";
        case kOutputUnusable:
            return "an output file can be neither opened nor created";
        case kOutputNotForRange:
            return "an output asked for takes no range of this kind";
        case kImageNotUsable:
            return "an image file given or downloaded cannot be used";
        case kDownloadedTapeUnreadable:
            return "the downloaded detail-tape image has no readable header";
        case kFirstNumberInvalid:
            return "the first number of the range is out of range";
        case kLastNumberInvalid:
            return "the last number of the range is out of range";
        default:
            return nullptr;
    }
}

int DataFileJob::ParameterError(int word) {
    session_.Refuse(core::Refusal::Fixed(word, RefusalReason(word)));
    return kFailed;
}

int DataFileJob::Failed(const std::string& line) {
    session_.Log(line);
    session_.SetLastError(0, kFailed, 0, 0, 0);
    return kFailed;
}

void DataFileJob::FillRecord(DataFileJobRecord& r, const char* first, const char* last,
                             int rangeKind, int espXmlMask, int cotepeKind, int sintegraSpedMask,
                             const char* outputBase) {
    // The range is read whole by the validation: a bound cut to a width would be another bound
    // ("000000020" cut to eight characters is 2).
    r.firstText = first != nullptr ? first : "";
    r.lastText = last != nullptr ? last : "";
    r.rangeKind = rangeKind;
    r.espXmlMask = espXmlMask;
    r.sintegraSpedMask = sintegraSpedMask;
    r.outputBase = outputBase != nullptr ? outputBase : "";
    r.cotepeKind = cotepeKind;
    if (r.cotepeKind >= kExtendedFrom) {
        r.cotepeKind -= kExtendedFrom;
        r.extended = 1;
    }
}

// ---- validation ---------------------------------------------------------------------------------

int DataFileJob::ImageRefused(const char* memory, const std::string& path, const char* why) {
    session_.Log(std::string("Obter Dados MF MFD: arquivo da ") + memory + " recusado (" +
                 core::Escaped(path) + "): " + why);
    return ParameterError(kImageNotUsable);
}

int DataFileJob::ValidateGivenFiles(DataFileJobRecord& r) {
    if (r.needMf) {
        if (ReadImageHeader(session_, r.mfPath, r.mfHeader) != 0)
            return ImageRefused("MF", r.mfPath, RefusalText(r.mfHeader.refusal));
        if (r.mfHeader.memoryKind != images::kFiscalMemoryImage)
            return ImageRefused("MF", r.mfPath, "nao e uma imagem da MF");
    }
    if (!r.needMfd) return 0;
    if (ReadImageHeader(session_, r.mfdPath, r.mfdHeader) != 0)
        return ImageRefused("MFD", r.mfdPath, RefusalText(r.mfdHeader.refusal));
    switch (r.mfdHeader.memoryKind) {
        case images::kDetailTapeImage:
            if (r.needMf) {
                const bool layoutsMustAgree = r.mfdHeader.layout == 3 || r.mfHeader.layout == 4;
                if (layoutsMustAgree && r.mfdHeader.layout != r.mfHeader.layout)
                    return ImageRefused("MFD", r.mfdPath, "geracao diferente da imagem da MF");
                if (Trimmed(r.mfdHeader.serialNumber) != Trimmed(r.mfHeader.serialNumber))
                    return ImageRefused("MFD", r.mfdPath,
                                        "numero de serie diferente do da imagem da MF");
            }
            return 0;
        case images::kJournalDumpToConvert:
            r.wholeDump = 1;
            return 0;
        case images::kSalesJournalFile:
            return 0;
        case images::kSegmentedDetailTapeFile:
            if (SpreadBackup().ReadDayTrailer(r.mfdPath, r.grandTotal, r.counters, r.dateTime) != 0)
                return ImageRefused("MFD", r.mfdPath, "arquivo segmentado sem o fechamento do dia");
            return 0;
        case images::kDetailTapeImageAlone:
            if (r.needMf)
                return ImageRefused("MFD", r.mfdPath, "imagem da MFD que nao acompanha a da MF");
            return 0;
        case images::kFiscalMemoryImage:
            return ImageRefused("MFD", r.mfdPath, "e uma imagem da MF, nao da MFD");
        default:
            return ImageRefused("MFD", r.mfdPath, "tipo de imagem nao aceito");
    }
}

int DataFileJob::ValidateRange(DataFileJobRecord& r) {
    if (r.rangeKind >= 0 && r.rangeKind <= 2) {
        if (r.firstText.empty()) return ParameterError(kFirstTextEmpty);
        if (r.lastText.empty()) return ParameterError(kLastTextEmpty);
    }
    switch (r.rangeKind) {
        case 0:
            // A day the calendar does not have ("32032026", "29022026") is no date.
            r.firstNumber =
                core::IsCalendarDate(r.firstText) ? core::DaysSince2000(r.firstText) : -1;
            r.lastNumber = core::IsCalendarDate(r.lastText) ? core::DaysSince2000(r.lastText) : -1;
            if (r.firstNumber < 0) return ParameterError(kFirstDateInvalid);
            if (r.lastNumber < 0 || r.lastNumber > kLastDayNumber)
                return ParameterError(kLastDateInvalid);
            break;
        case 1:
        case 2: {
            // Only digits count as a number: "abc" is refused, never read as 0. A first number
            // past the highest leaves the range empty; it is never read as a lower one. Each is
            // read whole, and goes on in the record's eight characters without the zeros that
            // lead it beyond them.
            const auto read = [](std::string& text) -> int64_t {
                const int64_t value =
                    AllDigits(text) ? core::LeadingDecimalNumber(text).value_or(-1) : -1;
                if (const auto digits = core::DigitsInField(text, kRangeTextChars)) text = *digits;
                return value;
            };
            const int64_t first = read(r.firstText);
            const int64_t last = read(r.lastText);
            const int64_t lowest = r.rangeKind == 1 ? 0 : 1;
            const int64_t highest = r.rangeKind == 1 ? 9999 : 999999;
            if (first < 0) return ParameterError(kFirstNumberInvalid);
            if (last < lowest || last > highest) return ParameterError(kLastNumberInvalid);
            r.firstNumber = static_cast<int32_t>(std::min<int64_t>(first, highest + 1));
            r.lastNumber = static_cast<int32_t>(last);
            break;
        }
        case 3:
            r.rangeKind = 0;
            r.firstText = kWholeMemoryFirst;
            r.lastText = kWholeMemoryLast;
            r.firstNumber = 0;
            r.lastNumber = kLastDayNumber;
            // A download of the whole memory; a detail tape given as a file is converted only when
            // it is a journal dump, whatever range it is asked for.
            if (!r.filesGiven) r.wholeDump = 1;
            return 0;
        default:
            return ParameterError(kRangeKindInvalid);
    }
    if (r.lastNumber < r.firstNumber) return ParameterError(kLastBelowFirst);
    return 0;
}

int DataFileJob::ValidateDataFileJob(DataFileJobRecord& r) {
    session::InterfaceCore& s = session_;
    r.counters = std::string(84, '0');
    r.grandTotal = std::string(18, '0');
    const platform::LocalTime now = s.Clock().Now();
    r.dateTime = queries::Format("%02d%02d%04d%02d%02d%02d", now.day, now.month, now.year, now.hour,
                                 now.minute, now.second);

    if (r.cotepeKind > 0) {
        if (r.rangeKind == 2) return ParameterError(kOutputNotForRange);
        if (r.cotepeKind >= kPafFrom) {
            r.pafOutput = 1;
            r.needMf = 1;
            r.needMfd = 1;
            r.cotepeKind -= kPafFrom;
        }
        switch (r.cotepeKind) {
            case 0:
                break;
            case 1:
                r.needMf = 1;
                break;
            case 2:
                r.needMfd = 1;
                break;
            case 3:
            case 5:
                r.needMf = 1;
                r.needMfd = 1;
                break;
            case 4:
                r.needMfd = 1;
                r.filesGiven = 1;
                break;
            case 6:
            case 7:
                return ParameterError(kCotepeKindInvalid);
            default:
                // Kinds beyond those a caller can mean: no COTEPE file rather than a guess.
                return ParameterError(kCotepeKindInvalid);
        }
    }
    if (r.espXmlMask > 0) r.needMfd = 1;
    if (r.sintegraSpedMask > 0) {
        if (r.rangeKind != 0 && r.rangeKind != 3) return ParameterError(kOutputNotForRange);
        r.needMfd = 1;
    }

    if (r.filesGiven) {
        if (int e = ValidateGivenFiles(r); e != 0) return e;
    }

    if (int e = ValidateRange(r); e != 0) return e;

    struct Output {
        bool on;
        const char* suffix;
    } outputs[] = {{r.espXmlMask > 0, "_ESP.txt"},
                   {r.cotepeKind > 0, "_CTP.txt"},
                   {r.sintegraSpedMask > 0, "_SIN.txt"},
                   {((r.sintegraSpedMask >> 8) & 0xFF) != 0, "_SPED.txt"},
                   {r.pafOutput != 0, "_PAF.txt"}};
    for (const Output& o : outputs) {
        if (o.on && !core::CanReadOrCreateFile(r.outputBase + o.suffix))
            return ParameterError(kOutputUnusable);
    }

    // No output may replace one of the images it is made from (a tape image named "_ESP.txt").
    if (r.filesGiven) {
        std::vector<std::string> names = SetNames(r.outputBase);
        if (r.cotepeKind == kCotepeExtendedRun) {
            for (std::string& name : SetNames(r.outputBase + kExtendedSuffix))
                names.push_back(std::move(name));
        }
        for (const std::string& name : names) {
            if (IsSameFile(name, r.mfPath) || IsSameFile(name, r.mfdPath))
                return ParameterError(kOutputUnusable);
        }
    }

    // The printer is asked only once the request itself holds: a refused request sends nothing.
    if (!r.filesGiven) {
        int answered = 0;
        if (int e = queries::IdentityQueries(s).GetFirmwareBuild(&r.firmwareBuild, &answered);
            e != 0)
            return kFailed;
        r.blockCapability = answered;
    }
    return 0;
}

// ---- download -----------------------------------------------------------------------------------

int DataFileJob::CountRangeDocuments(DataFileJobRecord& r, int firmware, int64_t& documents) {
    session::InterfaceCore& s = session_;
    const std::string& work = r.folders.szTempFilesTavroPrinterPath;
    if (firmware < queries::firmware::kNewerDocuments) {
        // The fiscal memory's reductions: the last before the first day and the last up to the
        // last day bound the range's documents.
        const std::string image = platform::JoinPath(work, kIncrementalImage);
        if (int e = FiscalMemoryDownloads(s).DownloadIncrementalFiscalMemory(image); e != 0)
            return e;
        images::ImageHeaderInfo header;
        // The run's record files go to a folder of its own.
        const platform::TemporaryFolder scratch(work);
        if (!scratch.Made() || ReadImageHeader(s, image, header) != 0 ||
            SplitMfImage(image, scratch.Path(), header.layout) != 0)
            return kFailed;
        SetMfFolder(scratch.Path());
        int32_t firstCoo = 0, lastCoo = 0, crz = 0;
        FindLastReductionBefore(r.firstNumber, firstCoo, crz);
        FindLastReductionUpTo(r.lastNumber, lastCoo, crz);
        DeleteMfRecordFiles();
        documents = static_cast<int64_t>(lastCoo) - firstCoo;
        return 0;
    }
    // The range's first reading: its stream header names the first and the last COO.
    operations::DetailMemoryReadings readings(s);
    std::vector<uint8_t> block(operations::kDetailMemoryPartMax);
    int32_t length = 0, more = 0;
    const std::string workFile = platform::JoinPath(work, kReadingWorkFile);
    operations::DetailMemoryOutput out;
    out.hexFile = workFile.c_str();
    out.buffer = block.data();
    out.capacity = block.size();
    out.offset = &length;
    out.more = &more;
    const char* first = r.firstText.c_str();
    const char* last = r.lastText.c_str();
    int e = 0;
    if (r.rangeKind == 0)
        e = readings.ReadDetailMemoryByDate(first, last, kModeBufferThirdSet, 1, out);
    else if (r.rangeKind == 1)
        e = readings.ReadDetailMemoryByReductionCounter(first, last, kModeBufferThirdSet, 1, out);
    else
        e = readings.ReadDetailMemory(first, last, kModeBufferThirdSet, 1, out);
    if (e != 0) return kFailed;
    const std::string head(reinterpret_cast<const char*>(block.data()),
                           static_cast<size_t>(std::clamp<int32_t>(length, 0, 128)));
    const int64_t from = NumberAt(head, kReadingFirstCooAt, 7);
    const int64_t to = NumberAt(head, kReadingLastCooAt, 7);
    if (from < 0 || to < 0) return queries::ReplyOutOfShape(s, "DownloadMemoryImages");
    documents = to - from;
    return 0;
}

int DataFileJob::DownloadDetailTape(DataFileJobRecord& r, int firmware, char* progress,
                                    const std::string& tag) {
    session::InterfaceCore& s = session_;
    if (!s.connection.UsesNativeProtocol()) return DownloadDkrEcfDetailTape(r, progress);
    if (r.firstAttempt) {
        r.wholeDump = 0;
    } else if (r.rangeKind == 0 || firmware >= queries::firmware::kNewerDocuments) {
        r.wholeDump = 0;
        int64_t n = 0;
        if (int e = CountRangeDocuments(r, firmware, n); e != 0) return e;
        std::string stats;
        if (queries::StatisticsQueries(s).GetJournalMemoryStats(&stats) != 0) return kFailed;
        const int64_t statistic = NumberAt(stats, 9, 9);
        const DownloadCosts costs = EstimateDownloadCosts(
            s.connection.state.connectedOverSerial != 0, firmware, n, statistic);
        s.Log(queries::Format("DownloadMemoryImages: %lld documentos, custo %lld / %lld",
                              static_cast<long long>(n), static_cast<long long>(costs.ranged),
                              static_cast<long long>(costs.wholeDump)));
        if (costs.DumpIsCheaper()) r.wholeDump = 1;
    }

    DetailTapeDownloads downloads(s);
    r.mfdCutToRange = r.wholeDump ? 0 : 1;
    if (r.wholeDump) {
        FrameTraceOff quiet(s);
        if (downloads.DownloadMfdDumpFile(r.mfdPath.c_str(), progress) != 0) return kFailed;
    } else {
        DetailTapeDownloads::RangeRequest request;
        request.first = r.firstText;
        request.last = r.lastText;
        request.letter = r.rangeKind == 0   ? kRangeByDate
                         : r.rangeKind == 1 ? kRangeByReduction
                                            : kRangeByCoo;
        request.outputPath = r.mfdPath;
        request.workFolder = r.folders.szTempFilesTavroPrinterPath;
        request.progress = progress;
        if (request.letter == kRangeByCoo) {
            int tagged = 0;
            if (queries::IdentityQueries(s).SupportsTaggedJournalReport(&tagged) != 0)
                return kFailed;
            if (tagged == 1) {
                std::string info;
                if (queries::StatusQueries(s).GetLastDocumentInfo(&info) != 0) return kFailed;
                request.tag = info.size() >= kLastDocumentTagAt + kTagChars
                                  ? info.substr(kLastDocumentTagAt, kTagChars)
                                  : std::string();
            } else {
                request.tag = tag;
            }
        }
        if (downloads.DownloadMfdRange(request) != 0) return kFailed;
    }
    r.mfdHeader = images::ImageHeaderInfo{};
    if (ReadImageHeader(s, r.mfdPath, r.mfdHeader) != 0)
        return ParameterError(kDownloadedTapeUnreadable);
    return 0;
}

int DataFileJob::DownloadDkrEcfDetailTape(DataFileJobRecord& r, char* progress) {
    session::InterfaceCore& s = session_;
    // The second set reads ranges alone: no whole-memory dump, no cost estimate.
    if (r.rangeKind < 0 || r.rangeKind > 2) return Failed("DownloadMemoryImages: faixa invalida");
    queries::DkrEcfData data(s);
    // Progress against the range from the stream header (the first block), one step per block.
    // The printer's blocks have their own size, not one a document as the native pages, so the
    // steps are no measure of the range: they never show more than the range read to its end
    // (9500), and the last block shows exactly that, as the native range download ends.
    StepProgressMeter steps;
    bool header = true;
    auto show = [&](int value) {
        if (progress == nullptr) return;
        const std::string text = std::to_string(std::clamp(value, 0, kRangeReadToItsEnd));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, progress);
    };
    auto onBlock = [&](std::string_view block) {
        if (!header) {
            char value[kProgressTextBytes] = {};
            show(std::min(steps.Step(value), kRangeReadToItsEnd));
            return;
        }
        header = false;
        const std::string head(block.substr(0, kReadingLastCooAt + 7));
        auto coo = [&](size_t at) {
            return static_cast<int32_t>(std::max<int64_t>(0, NumberAt(head, at, 7)));
        };
        steps.SetRange(coo(kReadingFirstCooAt), coo(kReadingLastCooAt));
    };
    if (data.GetJournalMemoryBinary(DkrEcfImageTypesOf(r.rangeKind).detail, r.firstText.c_str(),
                                    r.lastText.c_str(), r.mfdPath.c_str(), onBlock) != 0)
        return kFailed;
    show(kRangeReadToItsEnd);
    // A printer that keeps the memory in parts wrote the range into the first part file.
    r.mfdPath = data.DetailImageFile();
    r.mfdHeader = images::ImageHeaderInfo{};
    if (ReadImageHeader(s, r.mfdPath, r.mfdHeader) != 0)
        return ParameterError(kDownloadedTapeUnreadable);
    // A generation-4 printer hands its memory in parts as a journal dump: processing converts
    // it, as it does a dump the caller gives.
    r.wholeDump = r.mfdHeader.memoryKind == images::kJournalDumpToConvert ? 1 : 0;
    r.mfdCutToRange = r.wholeDump ? 0 : 1;
    return 0;
}

int DataFileJob::DownloadMemoryImages(DataFileJobRecord& r, char* progress,
                                      const std::string& tag) {
    session::InterfaceCore& s = session_;
    if (int e = s.BuildPathsForConnectedPrinter(r.folders); e != 0) return e;
    int firmware = 0;
    if (operations::SessionCouponLookups(s).Firmware(firmware) != 0) return kFailed;
    if (firmware <= kOldestBuild) return ParameterError(kLastDateInvalid);

    if (r.needMf) {
        FiscalMemoryDownloads memory(s);
        const bool blocks = r.blockCapability == 1 && firmware >= queries::firmware::kImageFilePath;
        // The second set has no record-by-record form: its memory always comes in blocks.
        const int e = !s.connection.UsesNativeProtocol()
                          ? queries::DkrEcfData(s).GetFiscalMemoryBinary(
                                DkrEcfImageTypesOf(r.rangeKind).memory, r.firstText.c_str(),
                                r.lastText.c_str(), r.mfPath.c_str())
                      : blocks ? memory.WriteFiscalMemoryBlocks(r.mfPath)
                               : memory.WriteFiscalMemoryRecords(r.mfPath);
        if (e != 0) return kFailed;
        r.mfHeader = images::ImageHeaderInfo{};
        if (ReadImageHeader(s, r.mfPath, r.mfHeader) != 0) return ParameterError(kImageNotUsable);
        r.mfDownloaded = 1;
        // The second set reads the range asked; the native block and record forms the whole
        // memory.
        r.mfCutToRange = s.connection.UsesNativeProtocol() ? 0 : 1;
    }
    if (r.needMfd) {
        if (int e = DownloadDetailTape(r, firmware, progress, tag); e != 0) return e;
    }

    const platform::LocalTime now = s.Clock().Now();
    r.dateTime = queries::Format("%02d%02d%04d%02d%02d%02d", now.day, now.month, now.year, now.hour,
                                 now.minute, now.second);
    if (queries::StatusQueries(s).GetCounters(&r.counters) != 0) return kFailed;
    if (queries::TotalsQueries(s).GetGrandTotal(&r.grandTotal) != 0) return kFailed;
    // A run that makes tax files from the tape alone learns the owner from the printer; the mirror
    // alone (the reduction's, after each Z) names no owner and asks nothing more.
    const bool taxFiles = r.cotepeKind > 0 || r.sintegraSpedMask > 0 || (r.espXmlMask >> 8) != 0;
    if (!r.outputBase.empty() && taxFiles && r.needMfd && !r.needMf) {
        ReadPrinterNames(s, r);
        if (r.mfdHeader.layout == 1 || r.mfdHeader.layout == 2) {
            std::string table;
            const core::LastErrorRecord saved = s.lastError;
            if (queries::TableQueries(s).GetVatTable(&table) == 0)
                r.printerRates = RatesOfTaxTable(table);
            s.lastError = saved;
            ReadPrinterLastReduction(s, r);
        }
    }
    return 0;
}

// ---- processing ---------------------------------------------------------------------------------

int DataFileJob::ProcessFromSalesJournal(DataFileJobRecord& r) {
    if (!salesJournal_) {
        session_.Log("ProcessMemoryImages: o arquivo de vendas nao pode ser processado");
        session_.SetLastError(0, kFailed, 0, 0, 0x0202);
        return kFailed;
    }
    SalesJournalFiles written;
    if (salesJournal_(r, written) != 0) return kFailed;
    const std::pair<const std::string*, std::string> moves[] = {
        {&written.cotepe, ReportOutputMux::CotepeName(r.outputBase)},
        {&written.paf, ReportOutputMux::PafName(r.outputBase)},
        {&written.sintegra, ReportOutputMux::SintegraName(r.outputBase)}};
    for (const auto& [from, to] : moves) {
        if (from->empty() || !platform::PathExists(*from)) continue;
        if (!platform::RenameFile(*from, to))
            return Failed("ProcessMemoryImages: arquivo nao renomeado: " + to);
    }
    return 0;
}

int DataFileJob::ProcessMemoryImages(DataFileJobRecord& r) {
    session::InterfaceCore& s = session_;
    const std::string& work = r.folders.szTempFilesTavroPrinterPath;
    if (r.needMfd && r.mfdHeader.memoryKind == images::kSalesJournalFile)
        return ProcessFromSalesJournal(r);

    if (r.needMfd && r.wholeDump) {
        int32_t kind = r.rangeKind;
        std::string firstOut, lastOut;
        DetailTapeDownloads::RangeRequest request;
        request.first = r.firstText;
        request.last = r.lastText;
        request.letter = kRangeFromSavedDump;
        request.dumpPath = r.mfdPath;
        request.outputPath = platform::JoinPath(work, kConvertedDump);
        request.workFolder = work;
        request.rangeKind = &kind;
        request.firstOut = &firstOut;
        request.lastOut = &lastOut;
        if (int e = DetailTapeDownloads(s).DownloadMfdRange(request); e != 0) return e;
        r.mfdPath = request.outputPath;
    }

    // E11: CRZ, CRO, COO, GNF, CCF, CVC, CBP, GRG, CMV, CFD, grand total, date, time.
    const std::string date = r.dateTime.size() >= 14 ? YearFirst(r.dateTime.substr(0, 8)) : "";
    const std::string time = r.dateTime.size() >= 14 ? r.dateTime.substr(8, 6) : "";
    const taxfiles::CurrentCounterTexts counters = {
        Counter(r, 2), Counter(r, 3), Counter(r, 1), Counter(r, 4), Counter(r, 8),
        "000000",      "000000",      Counter(r, 7), "000000",      Counter(r, 10),
        r.grandTotal,  date,          time};

    // The run's record and spool files go to a folder of its own: two runs on one printer never
    // read each other's records.
    const platform::TemporaryFolder scratch(work);
    if (!scratch.Made())
        return Failed("ProcessMemoryImages: pasta de trabalho nao criada em " + work);
    const int32_t layout = r.needMf ? r.mfHeader.layout : r.mfdHeader.layout;
    ReportOutputMux mux(layout);
    mux.SetRange(r.firstNumber, r.lastNumber, RangeFilterKind(r.rangeKind));
    mux.SetCotepeMode(r.cotepeKind);
    mux.SetEspMask(r.espXmlMask);
    mux.SetXmlMask(r.espXmlMask);
    mux.SetSintegraSpedMask(r.sintegraSpedMask);
    mux.SetCtpNineDigitCounters(r.extended != 0);
    mux.SetCtpSkipFillers(s.config.BlockRegister != 0);
    if (r.pafOutput) {
        mux.SetPafEnabled(true);
        mux.SetPafSoftwareHouse(s.taxFileData.paf);
    }
    taxfiles::DetailTapeRecordOptions options;
    if ((r.espXmlMask & 0xFF) != 0) {
        auto mirror = std::make_unique<taxfiles::DetailTapeMirror>();
        options.mirror = mirror.get();
        mux.SetMirrorSink(std::move(mirror));
    }
    if (mux.Open(r.outputBase, scratch.Path()) != 0)
        return Failed("ProcessMemoryImages: arquivos de saida nao abertos: " + r.outputBase);
    const auto& sin = s.taxFileData.sintegra;
    taxfiles::SintegraEstablishment establishment{sin[0], sin[1], sin[2], sin[3], sin[4], sin[5],
                                                  sin[6], sin[7], sin[8], sin[9], sin[10]};
    mux.SetSinEstablishment(establishment, r.firstText, r.lastText);
    taxfiles::SpedParameters sped;
    sped.cashRegister = s.taxFileData.spedNumbers[0];
    sped.taxedCst = s.taxFileData.spedNumbers[1];
    sped.cfop = s.taxFileData.spedNumbers[2];
    sped.monthlySummary = s.taxFileData.spedNumbers[3];
    sped.model = s.taxFileData.spedText;
    mux.SetSpedParameters(sped);
    if (!r.needMf) NamePrinter(mux, r, options);
    options.printerLastReduction = r.printerLastReduction;

    int result = 0;
    std::string why;
    if (r.needMf) {
        result = SplitMfImage(r.mfPath, scratch.Path(), r.mfHeader.layout, &why);
        if (result == 0) {
            mux.SetFeedCutToRange(r.mfCutToRange != 0);
            taxfiles::FiscalMemoryRecordSink memory(mux, FiscalMemorySourceKind(r),
                                                    {r.needMfd == 0});
            result = BuildMfTaxRecords(memory, {}, scratch.Path(), r.mfPath, r.mfHeader.layout);
        }
        if (result == 0 && r.mfHeader.layout >= 1 && r.mfHeader.layout <= 3)
            mux.OnCtpCurrentCounters(counters);
        if (result != 0) s.Log("ProcessMemoryImages: imagem da MF nao lida: " + why);
    }
    if (result == 0) {
        if (r.needMfd) {
            mux.OnCtpClearPeriod(0);
            mux.SetFeedCutToRange(r.mfdCutToRange != 0);
            // With the fiscal memory read first, the printer is identified by it; its reductions
            // are written where the tape meets them, 60M and C405 among them.
            options.identification = r.needMf == 0;
            taxfiles::DetailTapeRecordSink sink(mux, options);
            if (DecodeDetailTape(&sink, r.mfdPath, r.rangeKind == 1 ? 0 : 1, r.mfdHeader.layout,
                                 &why,
                                 r.needMf                  ? &mux.TaxRates()
                                 : !r.printerRates.Empty() ? &r.printerRates
                                                           : nullptr) != 0) {
                s.Log("ProcessMemoryImages: imagem da MFD nao lida: " + why);
                mux.MarkRunFailed();
                result = kFailed;
            } else if (r.mfdHeader.headerKind == kPartitionedHeaderKind && sink.Documents() == 0) {
                // Header kind 8 names a memory kept in parts, which holds the range's documents:
                // a file of that kind with none is not such a memory (another image's header).
                s.Log("ProcessMemoryImages: imagem da MFD de cabecalho tipo 8 sem documentos: " +
                      r.mfdPath);
                mux.MarkRunFailed();
                result = ParameterError(kImageNotUsable);
            }
        }
        // The grand total the printer gave; on given files the fiscal memory's last one, which
        // the job's zeros must not replace.
        taxfiles::CurrentUserValues user;
        user.grandTotal = r.filesGiven ? mux.LastFiscalMemoryGrandTotal() : r.grandTotal;
        mux.OnCtpCurrentUser(user);
        std::string periodFirst, periodLast;
        if (!r.firstText.empty() && !r.lastText.empty()) {
            periodFirst = r.rangeKind == 1 ? r.firstText.substr(0, 4) : YearFirst(r.firstText);
            periodLast = r.rangeKind == 1 ? r.lastText.substr(0, 4) : YearFirst(r.lastText);
        }
        if (mux.Close(r.outputBase, periodFirst, periodLast) != 0 && result == 0)
            result = Failed("ProcessMemoryImages: arquivos de saida nao gravados: " + r.outputBase);
        if (r.needMfd && r.wholeDump && r.mfdHeader.layout != 3 && r.mfdHeader.layout != 4)
            platform::RemoveFile(platform::JoinPath(work, kConvertedDump));
    } else {
        mux.MarkRunFailed();
        mux.Close(r.outputBase, "", "");
    }
    if (result != 0 && s.lastError.parameterError == 0 && s.lastError.libraryResult == 0)
        s.SetLastError(0, kFailed, 0, 0, 0);
    return result;
}

int DataFileJob::SignOutputFile(const std::string& path, const std::string& keyText) {
    if (!keyText.empty()) return kFailed;
    const auto& sign = session_.fileSigning.signFile;
    if (!sign) return kFailed;
    return sign(1, path);
}

int DataFileJob::SignSet(const DataFileJobRecord& r, const std::string& stagingBase) {
    session::InterfaceCore& s = session_;
    if (!s.config.EAD) return 0;
    if (r.cotepeKind > 0 && !s.config.BlockRegister) {
        const std::string cotepe = ReportOutputMux::CotepeName(stagingBase);
        if (SignOutputFile(cotepe, "") != 0)
            return Failed("Obter Dados MF MFD: assinatura EAD nao realizada: " +
                          ReportOutputMux::CotepeName(r.outputBase));
    }
    if (r.espXmlMask > 0) {
        const std::string mirror = ReportOutputMux::MirrorName(stagingBase);
        if (platform::PathExists(mirror) && SignOutputFile(mirror, "") != 0)
            return Failed("Obter Dados MF MFD: assinatura EAD nao realizada: " +
                          ReportOutputMux::MirrorName(r.outputBase));
    }
    return 0;
}

int DataFileJob::StageSet(DataFileJobRecord& r, bool noMovement, StagedSet& set) {
    const std::string finalBase = r.outputBase;
    // What killed runs left beside the base and in the work folder goes first: a set they had
    // recorded is finished, their staged and scratch files are removed.
    const std::string outputFolder = platform::ParentFolder(finalBase);
    platform::SettleLeftoversIn(outputFolder.empty() ? "." : outputFolder);
    if (!r.folders.szTempFilesTavroPrinterPath.empty())
        platform::SettleLeftoversIn(r.folders.szTempFilesTavroPrinterPath);
    // A fresh name beside the caller's base: the set is written and signed under it.
    std::string stagingBase;
    if (platform::File reserved = platform::CreateTemporaryBeside(finalBase, stagingBase);
        !reserved)
        return ParameterError(kOutputUnusable);
    set = StagedSet{finalBase, stagingBase};

    r.outputBase = stagingBase;
    int result = ProcessMemoryImages(r);
    r.outputBase = finalBase;
    if (result == 0 && noMovement) {
        if (!platform::WriteFileAtomically(ReportOutputMux::MirrorName(stagingBase),
                                           kNoMovementText))
            result = Failed("Obter Dados MF MFD: espelho nao gravado");
    }
    if (result == 0) result = SignSet(r, stagingBase);
    if (result != 0) DropSets({set});
    return result;
}

// The extended set follows the first one, unsigned; it fails the run when it fails, and then
// neither set replaces the files of an earlier run.
int DataFileJob::StageExtendedSet(const DataFileJobRecord& first, uint8_t needMfd,
                                  std::vector<StagedSet>& sets) {
    session::InterfaceCore& s = session_;
    DataFileJobRecord extended = first;
    extended.cotepeKind = kCotepeExtendedRun;
    extended.espXmlMask = 0;
    extended.sintegraSpedMask = 0;
    extended.pafOutput = 0;
    extended.needMfd = needMfd;
    extended.outputBase = first.outputBase + kExtendedSuffix;
    const uint8_t ead = s.config.EAD;
    s.config.EAD = 0;
    sets.emplace_back();
    const int result = StageSet(extended, false, sets.back());
    s.config.EAD = ead;
    if (result != 0) DropSets({sets.front()});
    return result;
}

void DataFileJob::DropSets(const std::vector<StagedSet>& sets) {
    for (const StagedSet& set : sets) {
        for (const std::string& name : SetNames(set.stagingBase)) platform::RemoveFile(name);
        platform::RemoveFile(set.stagingBase);
    }
}

int DataFileJob::PublishSets(const std::vector<StagedSet>& sets) {
    std::vector<platform::StagedName> files;
    for (const StagedSet& set : sets) {
        const std::vector<std::string> staged = SetNames(set.stagingBase);
        const std::vector<std::string> finals = SetNames(set.finalBase);
        for (size_t i = 0; i < staged.size(); ++i) {
            if (platform::PathExists(staged[i])) files.push_back({staged[i], finals[i]});
        }
    }
    // Every name of every set is checked before the first rename, and the sets are recorded
    // before it: a kill while they are renamed is finished by the next run there.
    const int e = platform::PublishFileSet(files);
    if (e == EINPROGRESS)
        return Failed("Obter Dados MF MFD: arquivos nao gravados; a proxima execucao conclui");
    if (e != 0) {
        DropSets(sets);
        return Failed("Obter Dados MF MFD: arquivos nao gravados: " + sets.front().finalBase);
    }
    for (const StagedSet& set : sets) platform::RemoveFile(set.stagingBase);
    return 0;
}

// ---- the runs -----------------------------------------------------------------------------------

int DataFileJob::SecondAttempt(DataFileJobRecord& r, char* progress, bool& noMovement) {
    session::InterfaceCore& s = session_;
    DataFileJobRecord second;
    second.outputBase = r.outputBase;
    second.firmwareBuild = r.firmwareBuild;
    second.blockCapability = r.blockCapability;
    second.mfdPath = r.mfdPath;
    second.folders = r.folders;
    second.needMf = 0;
    second.needMfd = r.needMfd;
    second.rangeKind = 2;
    second.counters = std::string(84, '0');
    second.grandTotal = std::string(18, '0');

    std::string counters;
    if (queries::StatusQueries(s).GetCounters(&counters) != 0) return kFailed;
    const std::string current = counters.substr(0, 6);
    second.firstText = current;
    second.lastText = current;

    std::string tag;
    std::string journal;
    if (queries::StatusQueries(s).GetJournalData(&journal) == 0 &&
        journal.size() > kJournalFirstFlagAt && journal[kJournalFirstFlagAt] == '1' &&
        r.espXmlMask > 0 && r.cotepeKind == 0 && r.rangeKind == 0) {
        const std::string journalDate = journal.substr(0, 8);
        if (r.firstText == journalDate && r.lastText == journalDate) {
            std::string lastZ;
            if (queries::JournalQueries(s).GetLastReductionZData(&lastZ, 0) == 0 &&
                lastZ.size() >= kLastReductionCooAt + 6) {
                const std::string zCoo = lastZ.substr(kLastReductionCooAt, 6);
                second.firstText = zCoo == current
                                       ? zCoo
                                       : queries::Format("%06ld", queries::DecimalValue(zCoo) + 1);
            }
            tag = r.firstText;
        } else if (s.connection.state.firmwareNumber > queries::firmware::kNoMovementMessage) {
            noMovement = true;
        }
    }
    second.firstNumber = static_cast<int32_t>(queries::DecimalValue(second.firstText));
    second.lastNumber = static_cast<int32_t>(queries::DecimalValue(second.lastText));

    s.Log(kLogSecondAttempt);
    const int e = DownloadMemoryImages(second, progress, tag);
    r.mfdHeader = second.mfdHeader;
    r.mfdPath = second.mfdPath;
    r.wholeDump = second.wholeDump;
    r.mfdCutToRange = second.mfdCutToRange;
    if (e == 0) {
        r.counters = second.counters;
        r.grandTotal = second.grandTotal;
        r.dateTime = second.dateTime;
    }
    return e;
}

int DataFileJob::RunDataFileJob(const char* first, const char* last, int rangeKind, int espXmlMask,
                                int cotepeKind, int sintegraSpedMask, const char* outputBase,
                                char* progress) {
    session::InterfaceCore& s = session_;
    s.connection.state.postCommandDumpReset = 0;
    DataFileJobRecord r;
    FillRecord(r, first, last, rangeKind, espXmlMask, cotepeKind, sintegraSpedMask, outputBase);
    if (int e = ValidateDataFileJob(r); e != 0) return e;
    if (int e = s.BuildPathsForConnectedPrinter(r.folders); e != 0) return e;
    const std::string& work = r.folders.szTempFilesTavroPrinterPath;
    r.mfPath = platform::JoinPath(work, kMfImage);
    r.mfdPath = platform::JoinPath(work, kMfdImage);

    s.Log(kLogDownload);
    r.firstAttempt = 1;
    bool noMovement = false;
    int downloaded = DownloadMemoryImages(r, progress, "");
    if (downloaded != 0) {
        s.Log(kLogDownloadFailed);
        downloaded = SecondAttempt(r, progress, noMovement);
        // The fiscal memory is not read again by the second attempt: a run that needs it and did
        // not get it now fails rather than report from an image an earlier run left.
        if (downloaded == 0 && r.needMf && !r.mfDownloaded) {
            s.Log("Obter Dados MF MFD: a imagem da MF nao foi obtida nesta execucao");
            s.Refuse(core::Refusal::Fixed(kImageNotUsable, RefusalReason(kImageNotUsable)));
            downloaded = kFailed;
        }
    }
    if (downloaded != 0) return downloaded;

    const int askedKind = r.cotepeKind;
    if (askedKind == kCotepeExtendedRun) r.cotepeKind = 1;
    std::vector<StagedSet> sets(1);
    s.Log(kLogProcessing);
    int result = StageSet(r, noMovement, sets.front());
    s.Log(kLogProcessed);
    if (result != 0 && r.wholeDump) {
        s.Log(kLogForcedDump);
        r.firstAttempt = 1;
        if (DownloadMemoryImages(r, progress, "") == 0) {
            s.Log(kLogProcessing);
            result = StageSet(r, noMovement, sets.front());
            s.Log(kLogProcessed);
            if (result != 0) s.Log(kLogSecondProcessingFailed);
        } else {
            s.Log(kLogSecondDownloadFailed);
        }
    }

    if (askedKind == kCotepeExtendedRun && result == 0)
        result = StageExtendedSet(r, r.needMfd, sets);
    if (result == 0) result = PublishSets(sets);

    if (result == 0) {
        queries::StatusQueries status(s);
        status.SaveCommandReturnCode();
        queries::ConfigurationQueries(s).ArmPostCommandDumpReset();
        status.RestoreCommandReturnCode();
    }
    return result;
}

int DataFileJob::GetDataFiles(const char* first, const char* last, int rangeKind, int espXmlMask,
                              int cotepeKind, int sintegraSpedMask, const char* outputBase,
                              const char* mfPath, const char* mfdPath) {
    session::InterfaceCore& s = session_;
    DataFileJobRecord r;
    FillRecord(r, first, last, rangeKind, espXmlMask, cotepeKind, sintegraSpedMask, outputBase);
    r.mfPath = mfPath != nullptr ? mfPath : "";
    r.mfdPath = mfdPath != nullptr ? mfdPath : "";
    r.filesGiven = 1;
    if (int e = ValidateDataFileJob(r); e != 0) return e;
    std::string serial = r.needMf ? r.mfHeader.serialNumber : r.mfdHeader.serialNumber;
    // A generation-1/2 range image may name no serial number: the fiscal-memory image given
    // beside it names the printer.
    images::ImageHeaderInfo other;
    if (Trimmed(serial).empty() && !r.needMf && !r.mfPath.empty() &&
        ReadImageHeader(s, r.mfPath, other) == 0 && other.memoryKind == images::kFiscalMemoryImage)
        serial = other.serialNumber;
    if (int e = s.BuildPaths(serial, r.folders); e != 0) {
        s.SetLastError(0, e, 0, 0, 0);
        return e;
    }

    const int askedKind = r.cotepeKind;
    const uint8_t needMfd = r.needMfd;
    if (askedKind == kCotepeExtendedRun) {
        r.cotepeKind = 1;
        r.needMfd = r.espXmlMask > 0 || r.sintegraSpedMask > 0 || r.pafOutput ? needMfd : 0;
    }
    std::vector<StagedSet> sets(1);
    int result = StageSet(r, false, sets.front());
    if (askedKind == kCotepeExtendedRun && result == 0) result = StageExtendedSet(r, 1, sets);
    if (result == 0) result = PublishSets(sets);
    return result;
}

int DataFileJob::GetDkrEcfBinaryFiles(const DataFileJobRecord& r, const char* mfPath,
                                      const char* mfdPath) {
    const DkrEcfImageTypes types = DkrEcfImageTypesOf(r.rangeKind);
    queries::DkrEcfData data(session_);
    // A failed download ends the run with its failure: the second image does not hide it.
    if (mfPath != nullptr && *mfPath != '\0') {
        if (int e = data.GetFiscalMemoryBinary(types.memory, r.firstText.c_str(),
                                               r.lastText.c_str(), mfPath);
            e != 0)
            return e;
    }
    if (mfdPath != nullptr && *mfdPath != '\0')
        return data.GetJournalMemoryBinary(types.detail, r.firstText.c_str(), r.lastText.c_str(),
                                           mfdPath);
    return 0;
}

int DataFileJob::GetBinaryFiles(const char* first, const char* last, int rangeKind,
                                const char* mfPath, const char* mfdPath) {
    session::InterfaceCore& s = session_;
    s.connection.state.postCommandDumpReset = 0;
    DataFileJobRecord r;
    FillRecord(r, first, last, rangeKind, 0, 0, 0, "");
    // The validation turns the whole memory (kind 3) into a date range; the printer's image
    // types and range texts are those the caller gave.
    const DataFileJobRecord asked = r;
    int result = ValidateDataFileJob(r);
    if (result == 0) {
        if (!s.connection.UsesNativeProtocol()) {
            result = GetDkrEcfBinaryFiles(asked, mfPath, mfdPath);
        } else {
            r.mfPath = mfPath != nullptr ? mfPath : "";
            r.mfdPath = mfdPath != nullptr ? mfdPath : "";
            r.needMf = r.mfPath.empty() ? 0 : 1;
            r.needMfd = r.mfdPath.empty() ? 0 : 1;
            s.Log(kLogDownload);
            result = DownloadMemoryImages(r, nullptr, "");
        }
    }
    // The re-arming's own queries keep the command's return code; a failed run keeps every word
    // of its failure (a refused request's parameter-error word above all), so the status query
    // shows why it failed.
    const core::LastErrorRecord failure = s.lastError;
    queries::StatusQueries status(s);
    status.SaveCommandReturnCode();
    queries::ConfigurationQueries(s).ArmPostCommandDumpReset();
    status.RestoreCommandReturnCode();
    if (result != 0) s.lastError = failure;
    return result;
}

}  // namespace jobs
