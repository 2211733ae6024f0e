#include "salesjournal/journal_generator.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "core/safe_names.h"
#include "core/text_helpers.h"
#include "downloads/decoder_shims.h"
#include "images/image_header.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "taxfiles/coupon_lines.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "taxfiles/fiscal_memory_record_sink.h"
#include "taxfiles/reduction_totalisers.h"
#include "taxfiles/report_output_mux.h"
#include "taxfiles/tax_dates.h"

namespace jobs {

using namespace journal;

namespace {

constexpr const char* kGeneratedText = "ARQUIVO COTEPE GERADO COM SUCESSO";
constexpr const char* kTotalsDifferText =
    "ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z";
constexpr const char* kIncompleteText =
    "Arquivo COTEPE n\xE3o gerado devido a falta de Informa\xE7\xF5"
    "es da Jornada Completa";
// The documents the journal could not record whole, by COO; a document it could not tell.
constexpr const char* kIncompleteDocumentsText = "DOCUMENTOS INCOMPLETOS NA JORNADA: COO";
constexpr const char* kUntoldDocumentText = " NAO IDENTIFICADO";
// A partial totaliser of the reduction that the day's coupons do not give: its code, the
// reduction's amount and the journal's.
constexpr const char* kFigureDiffersText = "TOTALIZADOR DIFERENTE DA REDU\xC7\xC3O Z:";
// The outputs or their renames failed: the files are not there, and the log says so.
constexpr const char* kOutputsFailedText =
    "Arquivo COTEPE n\xE3o gerado. Falha ao gravar os arquivos";

// The layout whose splitter reads a bare fiscal-memory record stream.
constexpr int32_t kRecordStreamLayout = 2;

// Room for this many items of one coupon is taken before the walk: a run that cannot have it does
// not start.
constexpr size_t kSintegraBufferItems = 1000;

int32_t I32(const std::string& r, size_t at) {
    return static_cast<int32_t>(ReadU32(r.data() + at));
}

int64_t I64(const std::string& r, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(r[at + i]);
    return static_cast<int64_t>(v);
}

// A fixed-width text field up to its first zero byte.
std::string Text(const std::string& r, size_t at, size_t width) {
    return std::string(r.data() + at, strnlen(r.data() + at, width));
}
std::string Text(const char* header, Field field) {
    return std::string(header + field.offset, strnlen(header + field.offset, field.size));
}

// A decimal counter or amount text of the header; leading blanks and zeros allowed, 0 for none.
int64_t Number(std::string_view text) {
    int64_t value = 0;
    bool negative = false;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The journal's tax code as the writers name it: the seven characters of a rate ("01T1800"), or
// the letters of the other kinds ("F1", "FS1"), without the blank and zeros that pad them.
std::string TaxCode(const std::string& item) {
    std::string code = Text(item, 157, 7);
    if (!code.empty() && (code[0] == 'F' || code[0] == 'I' || code[0] == 'N')) {
        const size_t blank = code.find(' ');
        if (blank != std::string::npos) code.resize(blank);
    }
    return code;
}

// Sums and products of amounts read back from a journal file: a file whose amounts do not fit
// gives the nearest bound, never an overflow.
int64_t Add(int64_t a, int64_t b) { return taxfiles::SaturatingAdd(a, b); }
int64_t Multiply(int64_t a, int64_t b) {
    int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

bool EightDigits(std::string_view text) {
    if (text.size() < 8) return false;
    for (size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

char CodeCharacter(int value) { return static_cast<char>(value < 10 ? '0' + value : value + 55); }

// A reduction Z as a tax file reports it: the printer's serial and the CRZ.
struct FileReduction {
    std::string serial;
    int64_t crz = 0;
};

std::string TrimmedRight(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return std::string(text.substr(0, end));
}

// The reductions a day file of ours reports: COTEPE's E12, PAF-ECF's R02, SINTEGRA's 60M. None
// for a file that cannot be read (or is no file).
std::vector<FileReduction> ReductionsInFile(const std::string& path) {
    std::vector<FileReduction> found;
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return found;
    auto take = [&](std::string_view line) {
        size_t serialAt = 0, crzAt = 0;
        if (line.rfind("E12", 0) == 0 || line.rfind("R02", 0) == 0) {
            serialAt = 3;
            crzAt = 46;
        } else if (line.rfind("60M", 0) == 0) {
            serialAt = 11;
            crzAt = 48;
        } else {
            return;
        }
        if (line.size() < crzAt + 6) return;
        const std::string_view crz = line.substr(crzAt, 6);
        if (!std::all_of(crz.begin(), crz.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        found.push_back({TrimmedRight(line.substr(serialAt, 20)), Number(crz)});
    };
    std::string pending;
    char chunk[65536];
    for (int64_t n; (n = file.Read(chunk, sizeof chunk)) > 0;) {
        pending.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            take(std::string_view(pending).substr(start, end - start));
        pending.erase(0, start);
    }
    take(pending);
    return found;
}

// The name an earlier reduction's file keeps beside the new one: its CRZ before the ".txt"
// ending ("Sintegra_06052015_CRZ000012.txt", "TV012345.65F_CRZ000012").
void AsideNameOf(const std::string& name, int64_t crz, std::string& stem, std::string& ending) {
    const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
    const bool txt = dot != std::string::npos &&
                     (name.compare(dot, 4, ".txt") == 0 || name.compare(dot, 4, ".TXT") == 0);
    stem = txt ? name.substr(0, dot) : name;
    ending = txt ? name.substr(dot) : "";
    char text[24];
    std::snprintf(text, sizeof text, "_CRZ%06lld", static_cast<long long>(crz % 1000000));
    stem += text;
}

// The parts of a journal record, by the layout's offsets.
struct Document {
    int32_t ccf, gnf, coo;
    std::string date;
    int64_t subtotal, discount;
    char discountKind;
    int64_t increase;
    char increaseKind;
    int64_t finalTotal;
    char status;
    int64_t cancelledIncrease;
    char order;
    std::string consumerName;
    int64_t consumerTaxId;

    explicit Document(const std::string& r)
        : ccf(I32(r, 0)),
          gnf(I32(r, 4)),
          coo(I32(r, 8)),
          date(Text(r, 12, 8)),
          subtotal(I64(r, 20)),
          discount(I64(r, 28)),
          discountKind(r[36]),
          increase(I64(r, 37)),
          increaseKind(r[45]),
          finalTotal(I64(r, 46)),
          status(r[54]),
          cancelledIncrease(I64(r, 55)),
          order(r[63]),
          consumerName(Text(r, 64, 40)),
          consumerTaxId(Number(Text(r, 104, 14))) {}

    static char Kind(char kind) { return kind == 'V' || kind == 'P' ? kind : 'V'; }

    taxfiles::CouponValues Values(int64_t counter) const {
        taxfiles::CouponValues v;
        v.counter = counter;
        v.coo = coo;
        v.date = date;
        v.subtotal = subtotal;
        v.discount = discount;
        v.discountKind = Kind(discountKind);
        v.increase = increase;
        v.increaseKind = Kind(increaseKind);
        v.netTotal = finalTotal;
        v.cancelled = status == 'S' ? 'S' : 'N';
        v.cancelledIncrease = cancelledIncrease;
        v.adjustmentOrder = order == 'D' || order == 'A' ? order : 0;
        v.consumerName = consumerName;
        v.consumerTaxId = consumerTaxId;
        return v;
    }
};

struct Item {
    int32_t number;
    std::string code, description;
    int32_t quantity;
    std::string unit;
    int64_t unitPrice, discount, increase, total;
    std::string taxCode;
    char status;
    int32_t cancelledQuantity;
    int64_t cancelledValue, cancelledIncrease;
    char rounding, quantityDecimals, priceDecimals;

    explicit Item(const std::string& r)
        : number(I32(r, 0)),
          code(Text(r, 4, 14)),
          description(Text(r, 18, 100)),
          quantity(I32(r, 118)),
          unit(Text(r, 122, 3)),
          unitPrice(I64(r, 125)),
          discount(I64(r, 133)),
          increase(I64(r, 141)),
          total(I64(r, 149)),
          taxCode(TaxCode(r)),
          status(r[164]),
          cancelledQuantity(I32(r, 165)),
          cancelledValue(I64(r, 169)),
          cancelledIncrease(I64(r, 177)),
          rounding(r[185]),
          quantityDecimals(r[186]),
          priceDecimals(r[187]) {}

    static int Decimals(char c) { return c == '3' ? 3 : 2; }
    // Whether part of the item's quantity was cancelled: its cancelled value is then that part's,
    // taken off its total (whether or not the rest was cancelled after).
    bool PartlyCancelled() const { return cancelledQuantity > 0 && cancelledQuantity < quantity; }
    // The item's gross value as the reduction counts it: its total as sold (the printer's
    // rounding or truncation of quantity times unit price) plus its increases, whatever was
    // discounted or cancelled of it since. What a partial cancellation took off was never sold
    // as the reduction counts it: the printer sold the quantity that remains.
    int64_t GrossValue() const {
        return Add(Add(Add(total, discount), PartlyCancelled() ? 0 : cancelledValue),
                   cancelledIncrease);
    }
};

struct Payment {
    std::string name;
    int64_t amount;
    char status;
    int64_t reversed;
    explicit Payment(const std::string& r)
        : name(Text(r, 0, 15)), amount(I64(r, 15)), status(r[23]), reversed(I64(r, 24)) {}
};

struct Event {
    int32_t coo, gnf, grg, cdc, crz;
    std::string denomination, date, time;
    explicit Event(const std::string& r)
        : coo(I32(r, 0)),
          gnf(I32(r, 4)),
          grg(I32(r, 8)),
          cdc(I32(r, 12)),
          crz(I32(r, 16)),
          denomination(r.substr(20, 2)),
          date(r.substr(22, 8)),
          time(r.substr(30, 6)) {}
};

}  // namespace

int DayNumberFromDate(std::string_view ddmmyyyy) {
    if (ddmmyyyy.size() < 8) return -1;
    return core::DaysSince2000(ddmmyyyy);
}

std::string CotepeFileName(std::string_view serial, std::string_view ymd) {
    if (serial.size() < 5 || !EightDigits(ymd)) return {};
    const int year = (ymd[2] - '0') * 10 + (ymd[3] - '0');
    const int month = (ymd[4] - '0') * 10 + (ymd[5] - '0');
    const int day = (ymd[6] - '0') * 10 + (ymd[7] - '0');
    std::string name = "TV0";
    name += serial.substr(serial.size() - 5);
    // Only letters and digits may come from the serial into a file name.
    for (size_t i = 3; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return {};
        }
    }
    name += '.';
    name += CodeCharacter(day);
    name += CodeCharacter(month);
    name += CodeCharacter(year);
    return name;
}

std::string PafFileName(std::string_view nationalCode, std::string_view serial,
                        std::string_view ymd) {
    if (!EightDigits(ymd)) return {};
    std::string name;
    if (!nationalCode.empty()) {
        name = std::string(nationalCode);
        name += serial.size() > 14 ? serial.substr(serial.size() - 14) : serial;
    } else {
        name = std::string(serial.substr(0, 20));
    }
    // The code and the serial come from the printer or a journal file into a file name.
    if (!core::IsSafeFileNameComponent(name)) return {};
    name += ymd.substr(6, 2);
    name += ymd.substr(4, 2);
    name += ymd.substr(0, 4);
    return name + ".txt";
}

std::string SintegraFileName(std::string_view ymd) {
    if (!EightDigits(ymd)) return {};
    std::string name = "Sintegra_";
    name += ymd.substr(6, 2);
    name += ymd.substr(4, 2);
    name += ymd.substr(0, 4);
    return name + ".txt";
}

void JournalFileGenerator::SetNationalCode(std::string_view code) {
    if (!code.empty()) nationalCode_ = std::string(code.substr(0, 6));
}

void JournalFileGenerator::SetSoftwareVersionDate(std::string_view date, std::string_view time) {
    if (date.size() == 8) softwareDate_ = taxfiles::YmdFromDmy(date);
    if (time.size() == 6) softwareTime_ = std::string(time);
}

void JournalFileGenerator::SetUserRegistration(std::string_view date, std::string_view time,
                                               std::string_view cro) {
    if (date.size() == 8) registrationDate_ = taxfiles::YmdFromDmy(date);
    if (time.size() == 6) registrationTime_ = std::string(time);
    if (cro.size() == 6) registrationCro_ = std::string(cro);
}

void JournalFileGenerator::SetSintegraData(const taxfiles::SintegraEstablishment& e) {
    auto cut = [](const std::string& text, size_t width) { return text.substr(0, width); };
    sintegraData_ = {cut(e.name, 35),       cut(e.street, 34),    cut(e.number, 5),
                     cut(e.complement, 22), cut(e.district, 15),  cut(e.city, 30),
                     cut(e.state, 2),       cut(e.postalCode, 8), cut(e.fax, 10),
                     cut(e.phone, 12),      cut(e.contact, 28)};
}

void JournalFileGenerator::AppendLog(const std::string& folder, const std::string& text) {
    // A log that cannot be opened is skipped: the outcome stays in the files and the result.
    journal_.AppendToGenerationLog(folder, text);
}

// What one generation carries from step to step.
struct JournalFileGenerator::Run {
    std::string image;
    bool cat52 = false, paf = false, sintegra = false, rj = false, archive = false;

    std::array<char, kHeaderSize> header{};
    std::string serial;  // the 20 characters of the header
    taxfiles::EcfIdentity id;
    std::string dayDate;  // YYYYMMDD
    std::string dmy;      // DDMMYYYY
    uint32_t expectedCrz = 0;
    int dayNumber = 0;
    int64_t crz = 0;
    taxfiles::RecordKey key;

    // The coupon whose SINTEGRA items wait for its end (its items, the lines made of them and
    // the storage of the rule that makes them).
    taxfiles::CouponValues sinCoupon;
    std::vector<taxfiles::CouponItemValues> sinItems;
    std::vector<taxfiles::SintegraItem> sinLines;
    taxfiles::CouponLineScratch sinScratch;
    bool holdingSin = false;

    // The walk over the log: the document the records belong to, the last item's COO and the
    // gross sale rebuilt from the records.
    Document current{std::string(kDocumentSize, '\0')};
    int64_t previousItemCoo = -1;
    int64_t rebuilt = 0;
    // The partial totalisers of the reduction as the day's coupons give them.
    taxfiles::DayTotalisers totalisers;
    // The reduction's codes of the totalisers the items name by their rates' letters.
    taxfiles::ReductionCodes reductionCodes;

    // The run's own scratch folder inside the journal's work folder: two processes generating
    // at once never read each other's record files or outputs.
    std::optional<platform::TemporaryFolder> scratch;
    std::string work, base;   // the run's scratch folder and the outputs' base name in it
    std::string lastCrzText;  // the CRZ of the last reduction total, "%06d"
};

int JournalFileGenerator::GenerateFiles(const std::string& image, bool cat52, bool pafEcf,
                                        bool sintegra, bool rjSser16, bool archive) {
    outcome_ = GenerationOutcome::NotRun;
    sealVerified_ = false;
    keptCotepe_.clear();
    keptPaf_.clear();
    keptSintegra_.clear();
    headerGrossSale_ = 0;
    rebuiltGrossSale_ = 0;
    incompleteLine_.clear();
    figureLines_.clear();
    lastError_.clear();

    Run run;
    run.image = image;
    run.cat52 = cat52;
    run.paf = pafEcf;
    run.sintegra = sintegra;
    run.rj = rjSser16;
    run.archive = archive;
    run.totalisers = taxfiles::DayTotalisers(issDiscount_);
    if (sintegra) {
        try {
            run.sinItems.reserve(kSintegraBufferItems);
        } catch (const std::bad_alloc&) {
            outcome_ = GenerationOutcome::NoMemory;
            lastError_ = "no memory for the SINTEGRA items";
            return 1;
        }
    }
    // The journal stays held (and locked) for the whole generation.
    if (journal_.Open() != JournalStatus::Ok) {
        outcome_ = GenerationOutcome::Incomplete;
        lastError_ = "the journal cannot be opened: " + journal_.LastError();
        return 1;
    }
    const int result = Generate(run);
    journal_.Close();
    return result;
}

int JournalFileGenerator::Generate(Run& run) {
    run.header = journal_.Header();
    const char* h = run.header.data();
    if (!CheckJournalWhole(run) || !ReadDayHeader(run)) return 1;

    journal_.CommitDocument();

    taxfiles::ReportOutputMux mux(generationClass_);
    bool failed = !OpenOutputs(run, mux);
    if (!run.rj && !failed && !NoteDayReduction(run, mux)) failed = true;
    if (run.rj) {
        mux.SetSinEcfIdentity(run.serial, Text(h, kEcfNumberField), Text(h, kCnpjField),
                              Text(h, kIeField));
    }
    WriteReductionTotals(run, mux);
    // Every file names a rate's totaliser as the reduction does (E15 as E13, the comparison as
    // the fiscal memory); a day without the reduction's totalisers keeps the journal's codes.
    if (const auto* reduction = run.rj ? nullptr : mux.FiscalMemoryReductionOf(run.crz))
        run.reductionCodes = taxfiles::ReductionCodes(reduction->totals);
    if (!WriteLogRecords(run, mux)) failed = true;
    WriteIdentification(run, mux);
    CompareFigures(run, mux);

    if (failed) mux.MarkRunFailed();
    if (mux.Close(run.base, "", "") != 0) failed = true;
    return Conclude(run, PublishOutputs(run, !failed));
}

// A journal whose first reduction event names another CRZ than the day expects cannot give a
// day's files: it is logged as corrupt and archived. One that could not record a document whole
// still gives them, from every document as recorded; the documents it names go in the log.
bool JournalFileGenerator::CheckJournalWhole(Run& run) {
    const char* h = run.header.data();
    sealVerified_ = journal_.VerifySeal();

    int64_t firstReductionCrz = 0;
    bool seenReduction = false;
    std::vector<int32_t> incomplete;
    journal_.WalkLog([&](const JournalLogEntry& e) {
        if (e.tag != kTagEvent) return true;
        const Event event(e.record);
        if (event.denomination == "RZ" && !seenReduction) {
            firstReductionCrz = event.crz;
            seenReduction = true;
        } else if (event.denomination == kIncompleteDocumentEvent &&
                   std::find(incomplete.begin(), incomplete.end(), event.coo) == incomplete.end()) {
            incomplete.push_back(event.coo);
        }
        return true;
    });
    run.expectedCrz = ReadU32(h + kExpectedCrzOffset);
    if ((seenReduction ? firstReductionCrz : 0) != static_cast<int64_t>(run.expectedCrz)) {
        AppendLog(journal_.BaseFolder(), std::string(kCorruptJournalLogLine) + "\n");
        journal_.ArchiveJournal();
        outcome_ = GenerationOutcome::Corrupt;
        lastError_ = "the journal is corrupt";
        return false;
    }
    if (ReadU32(h + kIncompleteFlagOffset) != 0 || !incomplete.empty()) {
        // A flag without a named document: a journal of an earlier version, or a mark whose
        // name found no room.
        incompleteLine_ = kIncompleteDocumentsText;
        std::sort(incomplete.begin(), incomplete.end());
        for (int32_t coo : incomplete) {
            if (coo <= 0) continue;
            char text[16];
            std::snprintf(text, sizeof text, " %06d", static_cast<int>(coo));
            incompleteLine_ += text;
        }
        if (incompleteLine_ == kIncompleteDocumentsText ||
            std::find(incomplete.begin(), incomplete.end(), 0) != incomplete.end())
            incompleteLine_ += kUntoldDocumentText;
    }

    return true;
}

// The day, the printer and the reduction as the header gives them; false (logged, archived when
// asked) for a journal without a day date or a run without the fiscal-memory image it needs.
bool JournalFileGenerator::ReadDayHeader(Run& run) {
    const char* h = run.header.data();
    run.dayDate = Text(h, Field{kDayDateField.offset, 8});
    if (run.dayDate.size() != 8 || (run.image.empty() && !run.rj)) {
        AppendLog(journal_.PrinterFolder(), std::string(kIncompleteText) + "\n");
        if (run.archive) journal_.ArchiveJournal();
        outcome_ = GenerationOutcome::Incomplete;
        lastError_ = run.dayDate.size() != 8 ? "the journal holds no day date"
                                             : "no fiscal-memory image was given";
        return false;
    }

    run.serial = std::string(h + kSerialField.offset, strnlen(h + kSerialField.offset, 20));
    const unsigned char letter = static_cast<unsigned char>(h[kAdditionalMemoryField.offset]);
    run.id.serial = run.serial;
    run.id.mfLetter = letter == ' ' || letter == 0 ? 0 : static_cast<char>(letter + 64);
    run.id.model = Text(h, Field{kModelField.offset, 20});
    run.dmy = run.dayDate.substr(6, 2) + run.dayDate.substr(4, 2) + run.dayDate.substr(0, 4);
    run.dayNumber = DayNumberFromDate(run.dmy);
    run.crz = Number(Text(h, kCrzField));
    run.key = {run.dayNumber, run.crz};

    return true;
}

// The multiplexer set for this day's files and opened on the work folder's base name.
bool JournalFileGenerator::OpenOutputs(Run& run, taxfiles::ReportOutputMux& mux) {
    mux.SetRange(run.crz, run.crz, 1);
    mux.SetCotepeMode(run.cat52 ? 3 : run.rj ? 2 : 0);
    mux.SetPafEnabled(run.paf);
    mux.SetEspMask(0);
    mux.SetXmlMask(0);
    mux.SetSintegraSpedMask(run.sintegra ? 0x0F : 0);
    // The software house as the journal's PAF-ECF block holds it (it outlives the process that
    // was given it).
    taxfiles::PafSoftwareHouse house;
    journal_.Update([&](JournalView& view, JournalChange&) {
        const std::string block = view.Read(kPafOffset, kPafSize);
        for (size_t i = 0; i < house.size() && block.size() == kPafSize; ++i) {
            house[i] = Text(block, kPafFields[i].offset, kPafFields[i].size);
        }
        return false;  // read only
    });
    mux.SetPafSoftwareHouse(house);
    mux.SetCtpEcfIdentity(run.serial, run.id.mfLetter, run.id.model);
    mux.SetPafEcfIdentity(run.serial, run.id.mfLetter, run.id.model);
    // What killed runs left there goes first.
    platform::SettleLeftoversIn(journal_.WorkFolder());
    run.scratch.emplace(journal_.WorkFolder());
    if (!run.scratch->Made()) {
        lastError_ = "no scratch folder can be made in " + journal_.WorkFolder();
        return false;
    }
    run.work = run.scratch->Path();
    run.base = platform::JoinPath(run.work, kWorkBaseName);
    const bool opened = mux.Open(run.base, run.work) == 0;
    mux.SetSinEstablishment(sintegraData_, run.dmy, run.dmy);

    return opened;
}

// The day's reduction from the fiscal-memory image.
bool JournalFileGenerator::NoteDayReduction(Run& run, taxfiles::ReportOutputMux& mux) {
    const char* h = run.header.data();
    // Each image is split by the splitter of its own form: an image behind a stream header
    // by its layout's (a generation-3 or 4 image read as a generation-1/2 one gives no
    // records or wrong ones); a bare record stream, as the incremental download writes for
    // every generation, by the record-stream splitter of generations 1 and 2.
    images::ImageHeaderInfo info;
    std::string why;
    if (images::ReadImageHeader(run.image, info) != 0 ||
        info.memoryKind != images::kFiscalMemoryImage || info.layout == 0) {
        lastError_ = "the fiscal-memory image " + run.image + " cannot be read: " + info.failure;
        return false;
    }
    const int32_t layout = info.boardTag.empty() ? kRecordStreamLayout : info.layout;
    if (SplitMfImage(run.image, run.work, layout, &why) != 0) {
        lastError_ = "the fiscal-memory image cannot be split: " + why;
        return false;
    }
    mux.SetSinEcfIdentity(run.serial, Text(h, kEcfNumberField), Text(h, kCnpjField),
                          Text(h, kIeField));
    // Only the day's reduction is noted: the journal says where it is written.
    taxfiles::FiscalMemoryRecordSink memory(mux, "TDM", {false});
    DecoderShims shims;
    SetBuilderRange(shims, 0, static_cast<int32_t>(run.crz), static_cast<int32_t>(run.crz));
    if (BuildMfTaxRecords(memory, shims, run.work, run.image, layout) != 0) {
        lastError_ = "the fiscal-memory records cannot be read";
        return false;
    }
    return true;
}

// The reduction's own record and its non-fiscal and payment totals.
void JournalFileGenerator::WriteReductionTotals(Run& run, taxfiles::ReportOutputMux& mux) {
    const char* h = run.header.data();
    // The day's first COO is its first document's, whatever its kind: a day need not open with a
    // reading X, and a coupon reaches the log only when the next document opens, after the
    // reports printed meanwhile, so the log's order is not the COOs'.
    int64_t firstCoo = 0;
    journal_.WalkLog([&](const JournalLogEntry& e) {
        int64_t coo = 0;
        if (e.tag == kTagCoupon || e.tag == kTagOtherDocument) coo = I32(e.record, kDocCoo);
        if (e.tag == kTagEvent) coo = I32(e.record, 0);
        if (coo > 0 && (firstCoo == 0 || coo < firstCoo)) firstCoo = coo;
        return true;
    });
    headerGrossSale_ = Number(Text(h, kGrossSaleField));
    // The reduction's CRO is the one its fiscal-memory record keeps, where the day's reduction
    // was read: a printer's counter query may answer another (0 before any intervention, where
    // the reduction records 1), and the memory's path writes the record's.
    const auto* fromMemory = mux.FiscalMemoryReductionOf(run.crz);
    const int64_t cro = fromMemory != nullptr ? fromMemory->values.cro : Number(Text(h, kCroField));
    mux.OnSinReductionZ({run.dayNumber, firstCoo, Number(Text(h, kCooField)), run.crz, cro,
                         headerGrossSale_, Number(Text(h, kGrandTotalField))});

    // The reduction's non-fiscal and payment totals; a kind the fiscal memory already gave for
    // this reduction is not given twice.
    char crzText[16];
    for (char tag : {kTagNonFiscalTotal, kTagPaymentTotal}) {
        std::vector<std::string> totals;
        journal_.ReadTotals(tag, &totals);
        const bool memoryHasThem =
            fromMemory != nullptr &&
            !(tag == kTagNonFiscalTotal ? fromMemory->nonFiscalTotals : fromMemory->paymentTotals)
                 .empty();
        for (const std::string& t : totals) {
            const int32_t totalCrz = I32(t, 0);
            std::snprintf(crzText, sizeof crzText, "%06d", totalCrz);
            run.lastCrzText = crzText;
            if (memoryHasThem) continue;
            const taxfiles::ReductionNamedTotal total{totalCrz, Text(t, 4, 15), I64(t, 19)};
            if (tag == kTagNonFiscalTotal) {
                mux.OnCtpReductionNonFiscalTotal(run.key, run.id, total);
            } else {
                mux.OnCtpReductionPaymentTotal(run.key, run.id, total);
            }
        }
    }
}

// The SINTEGRA items of the coupon just ended, made by the rule the printer's memory follows too.
void JournalFileGenerator::WriteHeldSintegraItems(Run& run, taxfiles::ReportOutputMux& mux) {
    if (!run.holdingSin) return;
    run.holdingSin = false;
    taxfiles::SintegraItemsOf(run.sinCoupon, run.sinItems, run.dayNumber, run.crz, issDiscount_,
                              run.sinLines, run.sinScratch);
    for (const taxfiles::SintegraItem& line : run.sinLines) mux.OnSinCouponItem(line);
    run.sinItems.clear();
}

// The log, record by record; false when it cannot be read to its end.
bool JournalFileGenerator::WriteLogRecords(Run& run, taxfiles::ReportOutputMux& mux) {
    LogStep last = LogStep::End;
    journal_.WalkLog(
        [&](const JournalLogEntry& e) {
            switch (e.tag) {
                case kTagCoupon:
                    WriteCoupon(run, mux, e.record);
                    break;
                case kTagCouponItem:
                    WriteCouponItem(run, mux, e.record);
                    break;
                case kTagOtherDocument:
                    WriteNonFiscalDocument(run, mux, e.record);
                    break;
                case kTagOtherItem:
                    WriteNonFiscalItem(run, mux, e.record);
                    break;
                case kTagPayment:
                    WritePayment(run, mux, e.record);
                    break;
                case kTagEvent:
                    // The mark of an incomplete document is no document.
                    if (Event(e.record).denomination != kIncompleteDocumentEvent)
                        WriteEvent(run, mux, e.record);
                    break;
                default:
                    break;
            }
            return true;
        },
        &last);
    const bool whole = last != LogStep::Torn && last != LogStep::ReadFailed;
    if (!whole) {
        lastError_ = "the journal's log cannot be read to its end";
    }
    if (run.sintegra) WriteHeldSintegraItems(run, mux);
    mux.FlushCtpCouponItems();
    mux.FlushCtpNonFiscalItems();
    mux.FlushPafCouponItems();
    rebuiltGrossSale_ = run.rebuilt;

    return whole;
}

// A coupon: its start in the COTEPE and PAF-ECF files; its subtotal increase counts in the
// rebuilt gross sale (the amount the printer applied; a percentage of the subtotal only in a
// journal written before the amount was recorded).
void JournalFileGenerator::WriteCoupon(Run& run, taxfiles::ReportOutputMux& mux,
                                       const std::string& record) {
    if (run.sintegra) WriteHeldSintegraItems(run, mux);
    run.current = Document(record);
    const taxfiles::CouponValues v = run.current.Values(run.current.ccf);
    if (run.sintegra) {
        run.sinCoupon = v;
        run.holdingSin = true;
    }
    mux.OnCtpCouponStart(run.key, run.id, v);
    mux.OnPafCouponStart(run.key, run.id, v);
    mux.FlushCtpCoupon();
    mux.FlushPafCoupon();
    run.totalisers.AddCoupon(v);
    run.rebuilt = Add(run.rebuilt, run.current.cancelledIncrease);
    run.rebuilt =
        Add(run.rebuilt, Document::Kind(run.current.increaseKind) == 'V'
                             ? run.current.increase
                             : Multiply(run.current.subtotal, run.current.increase) / 10000);
}

// A coupon item: in the COTEPE and PAF-ECF files, and in SINTEGRA once its coupon has ended.
void JournalFileGenerator::WriteCouponItem(Run& run, taxfiles::ReportOutputMux& mux,
                                           const std::string& record) {
    Item item(record);
    item.taxCode = run.reductionCodes.Of(item.taxCode);
    if (run.previousItemCoo != run.current.coo) {
        mux.FlushCtpCouponItems();
        mux.FlushPafCouponItems();
    }
    run.previousItemCoo = run.current.coo;
    taxfiles::CouponItemValues v;
    v.coo = run.current.coo;
    v.ccf = run.current.ccf;
    v.itemNumber = item.number;
    v.code = item.code;
    v.description = item.description;
    v.quantity = item.quantity;
    v.unit = item.unit;
    v.unitPrice = item.unitPrice;
    v.discount = item.discount;
    v.increase = item.increase;
    v.total = item.total;
    v.totalizer = item.taxCode;
    v.status = item.status;
    v.cancelledQuantity = item.cancelledQuantity;
    v.cancelledValue = item.cancelledValue;
    v.cancelledIncrease = item.cancelledIncrease;
    v.rounded = item.rounding == 'A';
    v.quantityDecimals = Item::Decimals(item.quantityDecimals);
    v.priceDecimals = Item::Decimals(item.priceDecimals);
    // An item cancelled whole is its mark alone, as the journal records it: what cancellations of
    // part of it took off before stays its cancelled quantity and value.
    mux.OnCtpCouponItem(run.key, run.id, v);
    // The journal keeps a partly cancelled item's total after the cancellation; the rule shared
    // with the printer's memory takes it before, as the printer's tape gives it.
    taxfiles::CouponItemValues ruled = v;
    if (ruled.status == 'P') ruled.total = Add(ruled.total, ruled.cancelledValue);
    run.totalisers.AddItem(ruled);
    if (run.sintegra) {
        // An item the log gives outside its coupon's records stands as a coupon of its own.
        if (!run.holdingSin || run.sinCoupon.coo != run.current.coo) {
            WriteHeldSintegraItems(run, mux);
            run.sinCoupon = run.current.Values(run.current.ccf);
            run.holdingSin = true;
        }
        run.sinItems.push_back(ruled);
    }
    v.rounded = false;  // PAF-ECF always names truncation
    mux.OnPafCouponItem(run.key, run.id, v);
    run.rebuilt = Add(run.rebuilt, item.GrossValue());
}

// A non-fiscal document: its start in the COTEPE file.
void JournalFileGenerator::WriteNonFiscalDocument(Run& run, taxfiles::ReportOutputMux& mux,
                                                  const std::string& record) {
    run.current = Document(record);
    mux.OnCtpNonFiscalVoucherStart(run.key, run.id, run.current.Values(run.current.gnf));
    mux.FlushCtpNonFiscalVoucher();
}

// A non-fiscal item, in the COTEPE file.
void JournalFileGenerator::WriteNonFiscalItem(Run& run, taxfiles::ReportOutputMux& mux,
                                              const std::string& record) {
    const Item item(record);
    if (run.previousItemCoo != run.current.coo) mux.FlushCtpNonFiscalItems();
    run.previousItemCoo = run.current.coo;
    taxfiles::NonFiscalItemValues v;
    v.coo = run.current.coo;
    v.gnf = run.current.gnf;
    v.itemNumber = item.number;
    v.description = item.description;
    v.value = item.unitPrice;
    v.discount = item.discount;
    v.increase = item.increase;
    v.total = item.total;
    v.status = item.status;
    v.cancelledIncrease = item.cancelledIncrease;
    mux.OnCtpNonFiscalItem(run.key, run.id, v);
}

// A payment of the current document; PAF-ECF has those of coupons only.
void JournalFileGenerator::WritePayment(Run& run, taxfiles::ReportOutputMux& mux,
                                        const std::string& record) {
    const Payment p(record);
    taxfiles::PaymentValues v;
    v.coo = run.current.coo;
    v.ccf = run.current.ccf;
    v.gnf = run.current.gnf;
    v.name = p.name;
    v.amount = p.amount;
    v.reversed = p.status == 'S' || p.status == 'P' ? p.status : 'N';
    v.reversedAmount = p.reversed;
    mux.OnCtpPayment(run.key, run.id, v);
    mux.FlushCtpPayments();
    if (run.current.ccf != 0) {
        mux.OnPafPayment(run.key, run.id, v);
        mux.FlushPafPayments();
    }
}

// Another document (readings, reductions, reports).
void JournalFileGenerator::WriteEvent(Run& run, taxfiles::ReportOutputMux& mux,
                                      const std::string& record) {
    const Event ev(record);
    taxfiles::OtherDocumentValues v{ev.coo, ev.gnf,          ev.grg,  ev.cdc,
                                    ev.crz, ev.denomination, ev.date, ev.time};
    mux.OnCtpOtherDocument(run.key, run.id, v);
    mux.OnPafOtherDocument(run.key, run.id, v);
}

// Each partial totaliser of the reduction (every rate, F, I, N, ISS, cancellations, discounts,
// increases) against what the day's coupons give it; a fiscal memory that lists none of them for
// the reduction (or none given, for the RJ file) leaves the gross sale alone to judge.
void JournalFileGenerator::CompareFigures(Run& run, taxfiles::ReportOutputMux& mux) {
    const auto* reduction = run.rj ? nullptr : mux.FiscalMemoryReductionOf(run.crz);
    if (reduction == nullptr || reduction->totals.empty()) return;
    for (const taxfiles::TotaliserDifference& d :
         taxfiles::CompareWithReduction(run.totalisers.Sums(), reduction->totals)) {
        char line[160];
        std::snprintf(line, sizeof line, "%s %-7.7s  %14.14" PRId64 "    %14.14" PRId64,
                      kFigureDiffersText, d.code.c_str(), d.reduction, d.day);
        figureLines_.push_back(line);
    }
}

// Identification of the printer and its user, the counters and the day's closing records.
void JournalFileGenerator::WriteIdentification(Run& run, taxfiles::ReportOutputMux& mux) {
    const char* h = run.header.data();
    const std::string& dayDate = run.dayDate;
    if (!run.rj) mux.OnCtpClearPeriod(1);
    mux.OnCtpPeriodBounds(taxfiles::RecordKey{run.dayNumber, run.expectedCrz}, dayDate,
                          run.expectedCrz);
    taxfiles::EcfIdentification ident;
    ident.identity = run.id;
    ident.ecfType = Text(h, kEcfTypeField);
    ident.brand = Text(h, kBrandField);
    ident.softwareVersion = Text(h, kSoftwareVersionField);
    ident.softwareDate = softwareDate_;
    ident.softwareTime = softwareTime_;
    ident.ecfNumber = Text(h, kEcfNumberField);
    ident.cnpj = Text(h, kCnpjField);
    ident.ie = Text(h, kIeField);
    ident.sourceKind = run.rj ? "MFD" : "TDM";
    mux.OnCtpEcfIdentification(ident);
    taxfiles::EcfIdentification pafIdent = ident;
    pafIdent.softwareDate.clear();
    pafIdent.softwareTime.clear();
    mux.OnPafEcfIdentification(pafIdent);
    taxfiles::CurrentUserValues user;
    user.serial = run.serial;
    user.mfNumber = run.id.mfLetter == 0 ? 0 : run.id.mfLetter - 64;
    user.model = run.id.model;
    user.cnpj = ident.cnpj;
    user.ie = ident.ie;
    user.name = Text(h, kUserNameField);
    user.address = Text(h, kUserAddressField);
    user.date = registrationDate_;
    user.time = registrationTime_;
    user.cro = registrationCro_;
    user.grandTotal = Text(h, kGrandTotalField);
    user.userNumber = Text(h, kUserNumberField);
    mux.OnCtpCurrentUser(user);

    if (!run.rj) {
        const JournalDayCounters& c = journal_.DayCounters();
        mux.OnCtpCurrentCounters({c.crz, c.cro, c.coo, c.gnf, c.ccf, c.cvc, c.cbp, c.grg, c.cmv,
                                  c.cfd, c.grandTotal, c.date, c.time});
    }
    if (run.lastCrzText.empty()) {
        char crzText[16];
        std::snprintf(crzText, sizeof crzText, "%06d", static_cast<int>(run.crz));
        run.lastCrzText = crzText;
    }
    mux.OnCtpReductionSeen(run.key, run.lastCrzText, dayDate);
    mux.OnPafReductionSeen(run.key, run.lastCrzText, dayDate);
    mux.OnSinDaySummary();
    mux.OnSinDayItems();
}

// Only this run's outputs reach their final names, and only when every one was written; true
// when they all did.
bool JournalFileGenerator::PublishOutputs(Run& run, bool written) {
    bool failed = !written;
    struct Rename {
        std::string from, to;
        std::string* kept;
    };
    std::vector<Rename> renames;
    const std::string& dayDate = run.dayDate;
    const std::string cotepeName = CotepeFileName(run.serial, dayDate);
    if (run.rj) {
        renames.push_back({taxfiles::ReportOutputMux::CotepeName(run.base),
                           cotepeName.empty() ? "" : cotepeName + ".TXT", &keptCotepe_});
    } else if (run.cat52) {
        renames.push_back(
            {taxfiles::ReportOutputMux::CotepeName(run.base), cotepeName, &keptCotepe_});
    }
    if (run.paf) {
        renames.push_back({taxfiles::ReportOutputMux::PafName(run.base),
                           PafFileName(nationalCode_, run.serial, dayDate), &keptPaf_});
    }
    if (run.sintegra) {
        renames.push_back({taxfiles::ReportOutputMux::SintegraName(run.base),
                           SintegraFileName(dayDate), &keptSintegra_});
    }
    // A file of another reduction under a name this day's file takes (a second reduction on one
    // date, a clock set back) is kept under a name of its own; the same reduction's is replaced.
    for (const Rename& r : renames) {
        if (failed || r.to.empty()) break;
        if (!KeepOtherReductionsFile(run, journal_.BaseFolder() + r.to)) failed = true;
    }
    for (const Rename& r : renames) {
        if (failed) break;
        if (r.to.empty()) {
            lastError_ = "the serial or the day date cannot name the file " + r.from;
            failed = true;
            break;
        }
        const std::string target = journal_.BaseFolder() + r.to;
        if (!platform::RenameFile(r.from, target)) {
            lastError_ = "cannot rename " + r.from + " to " + target;
            failed = true;
            break;
        }
        *r.kept = target;
    }
    // What a failed run left in the work folder goes; earlier days' files stay as they were.
    for (const Rename& r : renames) {
        if (platform::PathExists(r.from)) platform::RemoveFile(r.from);
    }
    const std::string folder = journal_.BaseFolder();
    platform::SyncToDisk(folder.empty() ? "." : folder, true);

    if (run.archive) journal_.ArchiveJournal();
    return !failed;
}

// True when the target holds no file of another reduction, or held one and it now has a name of
// its own (logged in the generation log and the day log).
bool JournalFileGenerator::KeepOtherReductionsFile(const Run& run, const std::string& target) {
    if (platform::EntryKindOf(target) != platform::EntryKind::kFile) return true;
    const std::string serial = TrimmedRight(run.serial);
    const std::vector<FileReduction> reductions = ReductionsInFile(target);
    const auto other = std::find_if(reductions.begin(), reductions.end(), [&](const auto& z) {
        return z.crz != run.crz || z.serial != serial;
    });
    if (other == reductions.end()) return true;
    const std::string name = platform::FileName(target);
    std::string stem, ending;
    AsideNameOf(name, other->crz, stem, ending);
    const std::string aside =
        MoveEntryAside(target, stem + ending, stem, ending, platform::GetClock().Now());
    char crzs[64];
    std::snprintf(crzs, sizeof crzs, "CRZ %06lld", static_cast<long long>(other->crz % 1000000));
    if (aside.empty()) {
        lastError_ = "the file " + target + " of the reduction " + crzs +
                     " cannot be kept under another name";
        AppendLog(journal_.PrinterFolder(), "Arquivo " + name + " da Redu\xE7\xE3o Z " + crzs +
                                                " mantido: n\xE3o pode ser renomeado\n");
        journal_.Notice("arquivo " + name + " da reducao Z " + crzs +
                        " mantido: nao pode ser renomeado; arquivos do dia nao gravados");
        return false;
    }
    char day[32];
    std::snprintf(day, sizeof day, "CRZ %06lld", static_cast<long long>(run.crz % 1000000));
    AppendLog(journal_.PrinterFolder(),
              "Arquivo " + name + " da Redu\xE7\xE3o Z " + crzs + " preservado como " + aside +
                  "; o nome passa ao arquivo da Redu\xE7\xE3o Z " + day + " de mesma data\n");
    journal_.Notice("arquivo " + name + " da reducao Z " + crzs + " preservado como " + aside +
                    "; o nome passa ao arquivo da reducao Z " + day + " de mesma data");
    return true;
}

// The outcome and its line in the generation log.
int JournalFileGenerator::Conclude(const Run& run, bool published) {
    if (!published) {
        AppendLog(journal_.PrinterFolder(), std::string(kOutputsFailedText) + "\n");
        outcome_ = GenerationOutcome::OutputsFailed;
        if (lastError_.empty()) lastError_ = "the files could not be written";
        return 1;
    }
    const std::string& dayDate = run.dayDate;
    char line[160];
    std::snprintf(line, sizeof line, "%20.20s  %8.8s         ", run.serial.c_str(),
                  dayDate.c_str());
    char totals[80];
    std::snprintf(totals, sizeof totals, "%14.14" PRId64 "    %14.14" PRId64 "\n\n\n",
                  headerGrossSale_, rebuiltGrossSale_);
    // A journal that misses a sale (a process stopped between the printer's reply and its record)
    // makes files short of the reduction: they are made, and the log says they do not agree.
    // So does one whose discount, cancellation or split into totalisers is not the reduction's
    // (a reply lost after the printer took it): each such totaliser gets its own line.
    const bool agree = headerGrossSale_ == rebuiltGrossSale_ && figureLines_.empty();
    std::string figures;
    for (const std::string& f : figureLines_) figures += f + "\n";
    AppendLog(journal_.PrinterFolder(),
              std::string(agree ? kGeneratedText : kTotalsDifferText) + "\n" + line + totals +
                  figures + (incompleteLine_.empty() ? "" : incompleteLine_ + "\n"));
    outcome_ = agree ? GenerationOutcome::Generated : GenerationOutcome::TotalsDiffer;
    return 0;
}

}  // namespace jobs
