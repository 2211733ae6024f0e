/*
 * Runs the automatic tax-file job, either right after a reduction (RunAutoFileJob) or for a day
 * left pending (GeneratePendingDay), and records each stage in the day log.
 * SessionAutoFileJobPrinter forwards every printer request to the session's query and reading
 * classes. Both entry points read the printer, set the day's counters and reduction header on the
 * journal, then call PrepareGeneration, which must come before GenerateAndLog: it downloads the
 * incremental fiscal-memory image and loads identity data into the generator. cotepeFile_ is
 * cleared at the start of each run and set by Generate, so Mail and Copy only see a file that this
 * run produced.
 */
#include "filejobs/auto_file_job.h"

#include <cstdio>
#include <cstring>

#include "core/printer_text.h"
#include "downloads/fiscal_memory_downloads.h"
#include "operations/fiscal_memory_readings.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"
#include "salesjournal/journal_records.h"
#include "session/interface_core.h"
#include "taxfiles/tax_dates.h"

namespace jobs {

namespace {

// The day log's lines (host code page).
constexpr const char* kStartLine =
    "INICIO DA FUN\xC7\xC3O DE GERA\xC7\xC3O DA CAT52 AUTOM\xC1TICA.";
constexpr const char* kReadsLine = "Leituras Iniciais executadas com sucesso.";
constexpr const char* kDownloadLine = "Inicio do download do bin\xE1rio da MF Incremental.";
constexpr const char* kDownloadedLine = "Download efetuado com sucesso.";
constexpr const char* kFinalPhaseLine = "Fase final de gera\xE7\xE3o do arquivo iniciada.";
constexpr const char* kGeneratedLine = "Arquivo gerado com sucesso.";
constexpr const char* kNotGeneratedLine = "Arquivo n\xE3o gerado.";
constexpr const char* kTotalsDifferLine =
    "Arquivo gerado com totais diferentes da Redu\xE7\xE3o Z: jornada %lld, Redu\xE7\xE3o Z %lld.";
constexpr const char* kNoLibraryLine =
    "ERRO AO CARREGAR A DLL PARA ENVIO DE EMAIL. EMAIL N\xC3O ENVIADO.";
constexpr const char* kNoFunctionLine =
    "ERRO AO CARREGAR A FUN\xC7\xC3O PARA ENVIO DE EMAIL. EMAIL N\xC3O ENVIADO.";
constexpr const char* kMailSentLine = "EMAIL DA CAT52 ENVIADO COM SUCESSO.";
constexpr const char* kMailFailedLine =
    "ERRO AO ENVIAR O EMAIL CONTENDO O ARQUIVO DA CAT52 AUTOM\xC1TICO.";
constexpr const char* kMailLogLine = "POR FAVOR VERIFIQUE O ARQUIVO log_mail.txt.";
constexpr const char* kNoMailLine =
    "FLAG DE ENVIO DE EMAIL IGUAL A FALSE, ARQUIVO N\xC3O SER\xC1 ENVIADO.";
constexpr const char* kNothingToMailLine =
    "NENHUM ARQUIVO GERADO NESTA EXECU\xC7\xC3O. EMAIL N\xC3O ENVIADO.";
constexpr const char* kNothingToCopyLine =
    "NENHUM ARQUIVO GERADO NESTA EXECU\xC7\xC3O. ARQUIVO N\xC3O COPIADO.";
constexpr const char* kCopiedLine = "ARQUIVO COPIADO COM SUCESSO NO CAMINHO: ";
constexpr const char* kCopyFailedLine = "ERRO AO COPIAR O ARQUIVO NA PASTA: ";

constexpr const char* kIncrementalImage = "temp_mf_inc.bin";

#if defined(_WIN32)
#define TAVRO_EMAIL_CALL __stdcall
#else
#define TAVRO_EMAIL_CALL
#endif
using SendMailFn = unsigned char(TAVRO_EMAIL_CALL*)(const char* server, int port, const char* user,
                                                    const char* password, unsigned char auth,
                                                    const char* attachment, const char* from,
                                                    const char* to, const char* subject,
                                                    const char* body, int reserved);

// The counter n (from 1) of the counters text.
std::string CounterText(const std::string& counters, int n) {
    // Counters are consecutive 6-character fields, so n=3 reads characters 6 to 11 and n=10 needs
    // at least 60 characters; a counter past the end of the text reads as "000000".
    const size_t at = static_cast<size_t>(n - 1) * 6;
    return counters.size() >= at + 6 ? counters.substr(at, 6) : std::string("000000");
}

// Non-digits are skipped rather than rejected, so "12a3" gives 123 and an empty text gives 0;
// values above INT32_MAX saturate there instead of wrapping.
int32_t Decimal(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// Keeps the first n bytes; a shorter text comes back unchanged.
std::string Cut(std::string text, size_t n) {
    if (text.size() > n) text.resize(n);
    return text;
}

}  // namespace

// The constructor joins this name with the module's own folder, so the library is looked up beside
// this module.
const char* EmailLibraryFileName() {
#if defined(_WIN32)
    return "InterfaceTavroEmail.dll";
#else
    return "libInterfaceTavroEmail.so";
#endif
}

// ---- the session's printer ----------------------------------------------------------------------

int SessionAutoFileJobPrinter::Clock(std::string& dateTime) {
    return queries::StatusQueries(session_).GetRealTimeClock(&dateTime);
}
int SessionAutoFileJobPrinter::GrossSale(std::string& text) {
    return queries::TotalsQueries(session_).GetGrossSaleFromReport(&text);
}
int SessionAutoFileJobPrinter::GrandTotal(std::string& text) {
    return queries::TotalsQueries(session_).GetGrandTotal(&text);
}
int SessionAutoFileJobPrinter::Counters(std::string& text) {
    return queries::StatusQueries(session_).GetCounters(&text);
}
int SessionAutoFileJobPrinter::IssDiscount(std::string& text) {
    return queries::OwnerQueries(session_).GetIssDiscount(&text);
}
int SessionAutoFileJobPrinter::Paths(core::DataFolderPaths& paths) {
    return session_.BuildPathsForConnectedPrinter(paths);
}
int SessionAutoFileJobPrinter::DownloadIncrementalFiscalMemory(const std::string& path) {
    return FiscalMemoryDownloads(session_).DownloadIncrementalFiscalMemory(path);
}
int SessionAutoFileJobPrinter::NationalCode(std::string& code) {
    return queries::IdentityQueries(session_).GetEcfNationalCode(&code, nullptr);
}
int SessionAutoFileJobPrinter::SoftwareVersion(std::string& version, std::string& date,
                                               std::string& time) {
    return operations::FiscalMemoryReadings(session_).GetBasicSoftwareVersion(&version, &date,
                                                                              &time);
}
int SessionAutoFileJobPrinter::UserRegistration(std::string& date, std::string& time,
                                                std::string& cro) {
    return operations::FiscalMemoryReadings(session_).ReadUserRegistrationFromFmReport(&date, &time,
                                                                                       &cro);
}
int SessionAutoFileJobPrinter::PrinterData(std::string& text) {
    return queries::IdentityQueries(session_).GetPrinterData(&text);
}
int SessionAutoFileJobPrinter::GenerationClass(int& generationClass) {
    return queries::IdentityQueries(session_).GetSerialGenerationClass(&generationClass);
}
int SessionAutoFileJobPrinter::SignFile(const std::string& path) {
    // With no signing function installed, returns 1 without signing; otherwise returns the signing
    // function's result.
    if (!session_.fileSigning.signFile) return 1;
    return session_.fileSigning.signFile(1, path);
}

// The establishment's fields are the first eleven entries of the session's SINTEGRA data, in
// order.
taxfiles::SintegraEstablishment SessionAutoFileJobPrinter::SintegraData() {
    const auto& t = session_.taxFileData.sintegra;
    return {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]};
}

// ---- the job ------------------------------------------------------------------------------------

AutoFileJob::AutoFileJob(SalesJournal& journal, AutoFileJobPrinter& printer,
                         const core::InterfaceConfig& config, LogFn log)
    : journal_(journal),
      printer_(printer),
      config_(config),
      log_(std::move(log)),
      generator_(journal),
      emailLibraryPath_(platform::JoinPath(platform::OwnModuleFolder(), EmailLibraryFileName())) {}

// The job does anything only when at least one of the four file kinds is enabled.
bool AutoFileJob::ProgrammeOn() const {
    return config_.CAT52 != 0 || config_.PAFECF != 0 || config_.SINTEGRA != 0 ||
           config_.RJ_SSER_16 != 0;
}

int AutoFileJob::PrepareGeneration(const core::DataFolderPaths& paths,
                                   const std::string& issDiscount, std::string* imagePath) {
    // A journal never pointed at its folders (no call prepared it yet) takes the printer's.
    if (journal_.JournalPath().empty()) {
        // The paths are set only when the journal has none, so paths the caller set earlier are
        // kept.
        journal_.SetPaths(paths.szDataFilesPath, paths.szTavroPrinterPath,
                          paths.szTempFilesTavroPrinterPath, journal::kJournalFileName);
    }
    *imagePath = platform::JoinPath(paths.szTempFilesTavroPrinterPath, kIncrementalImage);
    Log(kDownloadLine);
    // A failed download returns its code before any generator field is set, so the generator keeps
    // whatever it held before.
    if (int r = printer_.DownloadIncrementalFiscalMemory(*imagePath); r != 0) return r;
    Log(kDownloadedLine);

    // Each read goes on whether it succeeded or not: a field it could not fill stays empty.
    std::string code;
    printer_.NationalCode(code);
    generator_.SetNationalCode(code);
    std::string version, date, time;
    printer_.SoftwareVersion(version, date, time);
    generator_.SetSoftwareVersionDate(date, time);
    std::string regDate, regTime, regCro;
    printer_.UserRegistration(regDate, regTime, regCro);
    generator_.SetUserRegistration(regDate, regTime, regCro);
    // The flag is 1 only when the text starts with 'S'; an empty or unread text gives 0.
    generator_.SetIssDiscountFlag(!issDiscount.empty() && issDiscount[0] == 'S' ? 1 : 0);
    int generationClass = 2;
    // Reset to 2 on failure as well, because a failing call may still have written into
    // generationClass.
    if (printer_.GenerationClass(generationClass) != 0) generationClass = 2;
    generator_.SetGenerationClass(generationClass);
    generator_.SetNoZip(config_.NaoCompactarLog != 0);
    generator_.SetSintegraData(printer_.SintegraData());
    return 0;
}

AutoFileJob::Generation AutoFileJob::Generate(const std::string& imagePath) {
    const bool cat52 = config_.CAT52 != 0, paf = config_.PAFECF != 0,
               sintegra = config_.SINTEGRA != 0, rj = config_.RJ_SSER_16 != 0;
    if (rj && (paf || sintegra)) {
        // The RJ file alone first, signed while the journal's seal holds; then the PAF-ECF and
        // SINTEGRA files, after which the journal is archived.
        const int first = generator_.GenerateFiles(imagePath, false, false, false, true, false);
        // Read before the second pass, because that pass replaces the generator's outcome.
        const bool firstAgrees = generator_.Outcome() != GenerationOutcome::TotalsDiffer;
        const std::string rjFile = generator_.KeptCotepeName();
        // Signing happens only between the two passes, and only when the first pass succeeded and
        // the seal check returned exactly 1.
        if (first == 0 && generator_.SealVerified() == 1) printer_.SignFile(rjFile);
        const int second = generator_.GenerateFiles(imagePath, false, paf, sintegra, false, true);
        // The RJ file stays the file to mail and copy even when the second pass fails, although
        // the result is then NotMade.
        cotepeFile_ = first == 0 ? rjFile : std::string();
        if (first != 0 || second != 0) return Generation::NotMade;
        // If either pass found totals that differ from the reduction, the whole run counts as
        // TotalsDiffer.
        return firstAgrees && generator_.Outcome() != GenerationOutcome::TotalsDiffer
                   ? Generation::Made
                   : Generation::TotalsDiffer;
    }
    // Without the RJ/PAF-ECF/SINTEGRA combination, a single pass makes every enabled file.
    const int result = generator_.GenerateFiles(imagePath, cat52, paf, sintegra, rj, true);
    cotepeFile_ = result == 0 ? generator_.KeptCotepeName() : std::string();
    if (result != 0) return Generation::NotMade;
    return generator_.Outcome() == GenerationOutcome::TotalsDiffer ? Generation::TotalsDiffer
                                                                   : Generation::Made;
}

AutoFileJob::Generation AutoFileJob::GenerateAndLog(const std::string& imagePath) {
    const Generation generation = Generate(imagePath);
    // Made from every document as recorded: the day log names the ones the journal missed.
    if (generation != Generation::NotMade && !generator_.IncompleteDocumentsLine().empty())
        Log(generator_.IncompleteDocumentsLine());
    switch (generation) {
        case Generation::Made:
            Log(kGeneratedLine);
            break;
        case Generation::TotalsDiffer: {
            // snprintf cuts the line at 255 characters when the figures make it longer.
            char line[256];
            std::snprintf(line, sizeof line, kTotalsDifferLine,
                          static_cast<long long>(generator_.RebuiltGrossSale()),
                          static_cast<long long>(generator_.HeaderGrossSale()));
            Log(line);
            for (const std::string& figure : generator_.DifferingFigureLines()) Log(figure);
            break;
        }
        case Generation::NotMade:
            Log(kNotGeneratedLine);
            if (!generator_.LastError().empty()) Log(generator_.LastError());
            break;
    }
    return generation;
}

int AutoFileJob::RunAutoFileJob(ReductionRecordTexts record) {
    // When the programme is off, returns 0 without writing anything to the day log.
    if (!ProgrammeOn()) return 0;
    // Only a file this run made is mailed or copied.
    cotepeFile_.clear();
    Log(kStartLine);
    std::string clock, grossSale;
    const int clockRead = printer_.Clock(clock);
    const int grossRead = printer_.GrossSale(grossSale);
    // The clock must hold at least 14 characters: the first 8 are the date and the next 6 the
    // time. A failed read returns 1 after the start line is already in the log.
    if (clockRead != 0 || grossRead != 0 || clock.size() < 14) return 1;
    Log(kReadsLine);
    std::string iss;
    printer_.IssDiscount(iss);
    const std::string clockDate = taxfiles::YmdFromDmy(clock.substr(0, 8));
    const std::string clockTime = clock.substr(8, 6);

    // Three counters are fixed at "000000"; the date and time come from the printer's clock, not
    // from the reduction record.
    JournalDayCounters counters{record.crz,        record.cro, record.coo, record.gnf, record.ccf,
                                "000000",          "000000",   record.grg, "000000",   record.cfd,
                                record.grandTotal, clockDate,  clockTime};
    generator_.SetDayCounters(counters);
    // The definitive reduction event replaces the one recorded before the Z command.
    JournalRecords(journal_).RecordEvent({Decimal(record.coo), 0, 0, 0, Decimal(record.crz), "RZ",
                                          taxfiles::YmdFromDmy(record.date), record.time});
    journal_.SetReductionHeaderData(record.grandTotal, record.cro, grossSale, record.crz);

    core::DataFolderPaths paths;
    if (int r = printer_.Paths(paths); r != 0) return r;
    std::string image;
    if (int r = PrepareGeneration(paths, iss, &image); r != 0) return r;
    Log(kFinalPhaseLine);
    const Generation generation = GenerateAndLog(image);

    // Mailing and copying run whatever the generation outcome; with no file made, each of them
    // only logs that nothing was sent or copied.
    if (config_.emailPresent != 0) {
        Mail(cotepeFile_, record.date);
    } else {
        Log(kNoMailLine);
    }
    if (config_.copiaRedePresent != 0) Copy(cotepeFile_);
    // NotMade still returns 0; only differing totals change the result.
    return generation == Generation::TotalsDiffer ? kTotalsDiffer : 0;
}

int AutoFileJob::GeneratePendingDay() {
    cotepeFile_.clear();
    std::string iss, counters;
    // Only failures to read the ISS discount or the counters stop the day; the reads below are
    // tolerated.
    if (int r = printer_.IssDiscount(iss); r != 0) return r;
    if (int r = printer_.Counters(counters); r != 0) return r;
    // The clock, the gross sale and the grand total are taken as read: a value that could not be
    // read stays empty in the day's header.
    std::string clock, grossSale, grandTotal;
    // A short clock text is treated as unread, so the day's date and time stay empty.
    if (printer_.Clock(clock) != 0 || clock.size() < 14) clock.clear();
    printer_.GrossSale(grossSale);
    printer_.GrandTotal(grandTotal);
    core::DataFolderPaths paths;
    if (int r = printer_.Paths(paths); r != 0) return r;
    std::string image;
    if (int r = PrepareGeneration(paths, iss, &image); r != 0) return r;

    // The day's reduction is the one its opening expected; the printer's counter is taken only for
    // a journal that was never told (it is the same while one reduction came after the day).
    JournalRecords::Day day;
    JournalRecords(journal_).ReadDay(&day);
    char expected[16];
    // Keeps the last six digits, so 1234567 becomes "234567"; a value of 0 means the journal was
    // never told, and the printer's second counter is used instead.
    std::snprintf(expected, sizeof expected, "%06u", day.expectedCrz % 1000000u);
    const std::string crz = day.expectedCrz != 0 ? std::string(expected) : CounterText(counters, 2);
    const std::string cro = CounterText(counters, 3);
    journal_.SetReductionHeaderData(grandTotal, cro, grossSale, crz);
    // The counters are taken from the printer's counters text by position, with the same three
    // fields fixed at "000000" as in RunAutoFileJob.
    generator_.SetDayCounters(
        {crz, cro, CounterText(counters, 1), CounterText(counters, 4), CounterText(counters, 8),
         "000000", "000000", CounterText(counters, 7), "000000", CounterText(counters, 10),
         grandTotal, clock.empty() ? "" : taxfiles::YmdFromDmy(clock.substr(0, 8)),
         clock.empty() ? "" : clock.substr(8, 6)});
    // Files that do not agree with the printer are told in the log; the new day opens all the
    // same.
    GenerateAndLog(image);
    // Returns 0 whether or not files were made, so the caller goes on to open the new day.
    return 0;
}

void AutoFileJob::Mail(const std::string& file, const std::string& reductionDate) {
    if (file.empty()) {
        Log(kNothingToMailLine);
        return;
    }
    // Loaded once and kept: the library is not released after the call.
    platform::DynamicLibrary& library = emailLibrary_;
    // The library is opened on the first mail and kept open for later calls; a failed open is
    // tried again on the next call.
    if (!library.IsOpen() && !library.Open(emailLibraryPath_)) {
        Log(kNoLibraryLine);
        return;
    }
    const auto send = reinterpret_cast<SendMailFn>(library.Symbol("EnviarEmail"));
    if (send == nullptr) {
        Log(kNoFunctionLine);
        return;
    }
    std::string data;
    printer_.PrinterData(data);
    // The result of PrinterData is ignored, so the serial can be empty; it is limited to 20
    // characters.
    const std::string serial = Cut(data, 20);
    char date[16];
    // Takes characters 0–1, 2–3 and 6–7, so "12345678" becomes "12/34/78"; a text shorter than 4
    // or 8 characters leaves those parts empty.
    std::snprintf(date, sizeof date, "%.2s/%.2s/%.2s", reductionDate.c_str(),
                  reductionDate.size() >= 4 ? reductionDate.c_str() + 2 : "",
                  reductionDate.size() >= 8 ? reductionDate.c_str() + 6 : "");
    // Subject and body are cut to their buffers (128 and 1024 characters) by snprintf.
    char subject[129];
    std::snprintf(subject, sizeof subject, "Arquivo CAT52 - %.20s - %s", serial.c_str(), date);
    char body[1025];
    std::snprintf(body, sizeof body,
                  "Segue em anexo o arquivo da CAT52 relativo ao ECF de n\xFAmero de s\xE9rie: "
                  "%.20s, referente a jornada do dia: %s",
                  serial.c_str(), date);
    // The SMTP settings come straight from the configuration; a non-zero result means sent, and
    // zero logs both failure lines.
    const unsigned char sent =
        send(config_.ServidorSMTP.c_str(), config_.emailPort, config_.UserNameLogin.c_str(),
             config_.Senha.c_str(), config_.RequerAutenticacao != 0 ? 1 : 0, file.c_str(),
             config_.EmailFrom.c_str(), config_.EmailTo.c_str(), subject, body, 0);
    if (sent != 0) {
        Log(kMailSentLine);
    } else {
        Log(kMailFailedLine);
        Log(kMailLogLine);
    }
}

void AutoFileJob::Copy(const std::string& file) {
    if (file.empty()) {
        Log(kNothingToCopyLine);
        return;
    }
    core::DataFolderPaths paths;
    // The result of Paths is ignored; with an empty base folder, only the file's own name is used.
    printer_.Paths(paths);
    // The file's name relative to the base folder, under the network folder.
    std::string relative = file;
    const std::string& base = paths.szDataFilesPath;
    // With base "/data" and file "/data/x/f.txt", relative becomes "/x/f.txt", and the loop below
    // removes the leading separator, leaving "x/f.txt".
    if (!base.empty() && file.compare(0, base.size(), base) == 0) {
        relative = file.substr(base.size());
    } else {
        relative = platform::FileName(file);
    }
    while (!relative.empty() && relative[0] == platform::kPathSeparator) relative.erase(0, 1);
    // The destination is the configured network folder, "/", then the relative name, cut to 1024
    // characters.
    const std::string destination = Cut(config_.CAMINHO + "/" + relative, 1024);
    // Only a result of 1 counts as copied; the destination path is logged after either line.
    Log(core::CopyFileStreams(file, destination) == 1 ? kCopiedLine : kCopyFailedLine);
    Log(destination);
}

}  // namespace jobs
