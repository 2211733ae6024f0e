// The job after a reduction Z and its twin at a day opening that finds an earlier day: on a
// journal day whose reduction the job closes, with a scripted printer and the test build of the
// e-mail library (it records each call's arguments): which files each programme set makes, the
// RJ file's signature by the seal, the mail and the network copy of this run's file only, the log
// that tells the outcome as it was and never an e-mail setting.

#include "filejobs/auto_file_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/scoped_env.h"
#include "unit/jobs/journal_day_fixture.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace {

using journalday::JournalDay;
using journalday::kSerial;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

// Each read fills a fixed value and returns its result field, which stays 0 unless a test sets a
// fault; downloads and signing are recorded so tests can check what the job asked for and which
// path it used.
struct ScriptedPrinter : jobs::AutoFileJobPrinter {
    explicit ScriptedPrinter(JournalDay& d) : day(d) {}
    JournalDay& day;
    int clockResult = 0, grossResult = 0, pathsResult = 0, downloadResult = 0, issResult = 0,
        countersResult = 0;
    std::string image;
    std::vector<std::string> downloads, signedFiles;

    // The E11 check below finds this reading with its parts in a different order, showing the day
    // is closed with the clock's reading.
    int Clock(std::string& t) override {
        t = "07052015083000";
        return clockResult;
    }
    // A field rather than a constant, so cases can make the reduction's gross differ from what the
    // journal adds up to.
    std::string grossSale = "4700";
    int GrossSale(std::string& t) override {
        t = grossSale;
        return grossResult;
    }
    int GrandTotal(std::string& t) override {
        t = "000000000000012345";
        return 0;
    }
    // The string is filled even when countersResult reports a failure; only the result tells the
    // job the read failed.
    int Counters(std::string& t) override {
        // COO, CRZ, CRO, GNF, CDC, -, GRG, CCF, -, CFD, and four more.
        t = "000104000013000001000007000000000000000000000051000000000003" + std::string(24, '0');
        return countersResult;
    }
    int IssDiscount(std::string& t) override {
        t = "N";
        return issResult;
    }
    // All folders point inside the fixture's temporary folder: generated files land under Base,
    // and the download and the journal live in Work.
    int Paths(core::DataFolderPaths& p) override {
        p.szDataFilesPath = day.Base();
        p.szTempFilesTavroPath = day.Base() + "Temp/";
        p.szTavroPrinterPath = day.Printer();
        p.szTempFilesTavroPrinterPath = day.Work();
        return pathsResult;
    }
    // The image is written only on success, so a failed download leaves no file for the job to
    // read.
    int DownloadIncrementalFiscalMemory(const std::string& path) override {
        downloads.push_back(path);
        if (downloadResult == 0) testsupport::WriteFileBytes(path, image);
        return downloadResult;
    }
    int NationalCode(std::string& code) override {
        code = "123456";
        return 0;
    }
    int SoftwareVersion(std::string& v, std::string& d, std::string& t) override {
        v = "01.00.04";
        d = "01012015";
        t = "120000";
        return 0;
    }
    int UserRegistration(std::string& d, std::string& t, std::string& cro) override {
        d = "01012015";
        t = "100000";
        cro = "000001";
        return 0;
    }
    int PrinterData(std::string& t) override {
        t = std::string(kSerial) + "TAVRO               ";
        return 0;
    }
    int GenerationClass(int& c) override {
        c = 2;
        return 0;
    }
    // Recording the path lets a test tell whether the job asked for a signature, and on which
    // file.
    int SignFile(const std::string& path) override {
        signedFiles.push_back(path);
        return 0;
    }
};

// Settings that must never reach the log.
constexpr const char* kServer = "smtp.exemplo.com.br";
constexpr const char* kUser = "usuario.fiscal";
constexpr const char* kPassword = "s3nh4-secreta";
constexpr const char* kFrom = "loja@exemplo.com.br";
constexpr const char* kTo = "contador@exemplo.com.br";

// The members are constructed in declaration order and the order matters: printer binds to day,
// job takes day's journal, printer, config and a lambda that writes to log, and recordEnv reads
// mailRecord, so each must be declared after what it uses.
struct JobRun {
    JournalDay day;
    ScriptedPrinter printer{day};
    core::InterfaceConfig config;
    std::vector<std::string> log;
    // The test build of the mail library writes each call's arguments to this file as numbered
    // "n=value" lines; the file exists only if a mail was attempted.
    std::string mailRecord = day.dir.Path() + "/mail-record.txt";
    std::string network = day.dir.Path() + "/network";
    testsupport::ScopedEnv recordEnv{"TAVRO_FAKE_EMAIL_RECORD", mailRecord.c_str()};
    // "1" makes the test library report the mail as sent; the failure test sets "0" to make it
    // report otherwise.
    testsupport::ScopedEnv resultEnv{"TAVRO_FAKE_EMAIL_RESULT", "1"};
    // The lambda captures this, so every line the job logs ends up in this run's log vector.
    jobs::AutoFileJob job{day.journal, printer, config,
                          [this](const std::string& line) { log.push_back(line); }};

    // By default the fixture does not close the day itself, so the job must close it; the network
    // folder is created so that the copy has somewhere to go.
    JobRun() {
        day.closeDay = false;
        printer.image = day.ImageBytes();
        job.SetEmailLibraryPath(TAVRO_FAKE_EMAIL_LIBRARY);
        platform::MakeDirectories(network);
    }
    void Programmes(bool cat52, bool paf, bool sintegra, bool rj) {
        config.CAT52 = cat52;
        config.PAFECF = paf;
        config.SINTEGRA = sintegra;
        config.RJ_SSER_16 = rj;
    }
    // These are the values that must never appear in the log; the test after the first run
    // searches for each of them.
    void MailAndCopy() {
        config.emailPresent = 1;
        config.ServidorSMTP = kServer;
        config.emailPort = 587;
        config.UserNameLogin = kUser;
        config.Senha = kPassword;
        config.RequerAutenticacao = 1;
        config.EmailFrom = kFrom;
        config.EmailTo = kTo;
        config.copiaRedePresent = 1;
        config.CAMINHO = network;
    }
    // Only the date varies from test to test. The other arguments carry the same counters the
    // scripted printer reports, so the closed day agrees with the printer.
    int Run(const char* reductionDate = "06052015") {
        return job.RunAutoFileJob({reductionDate, "183000", "000104", "000013", "000001", "000007",
                                   "000000", "000051", "000000", "000000000000012345"});
    }
    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::string AllLog() const {
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        return all;
    }
};

TEST(AutoFileJob, AfterTheReductionTheCotepeFileIsMadeMailedAndCopiedAndTheLogSaysSo) {
    JobRun run;
    run.day.Write();
    run.Programmes(true, false, false, false);
    run.MailAndCopy();
    ASSERT_EQ(run.Run(), 0) << run.AllLog();
    const std::string file = run.day.Base() + "TV012345.65F";
    ASSERT_TRUE(platform::IsRegularFile(file)) << run.AllLog();
    // The fiscal memory is downloaded once, to a fixed name in the work folder.
    EXPECT_EQ(run.printer.downloads, std::vector<std::string>{run.day.Work() + "temp_mf_inc.bin"});

    // The day was closed in the journal before the files: its reduction from the record, its
    // counters at the clock's reading.
    const auto lines = ReadRecords(file);
    const auto e11 = RecordsOfType(lines, "E11");
    ASSERT_EQ(e11.size(), 1u);
    // The counters passed to Run reappear in E11 in a different order: the second and third
    // arguments come first, then the first, the fourth and the eighth.
    EXPECT_NE(e11[0].find("000013000001000104000007000051"), std::string::npos) << e11[0];
    EXPECT_NE(e11[0].find("20150507083000"), std::string::npos) << e11[0];
    EXPECT_EQ(RecordsOfType(lines, "E12").size(), 1u);

    const std::vector<std::string> expected = {
        "INICIO DA FUN\xC7\xC3O DE GERA\xC7\xC3O DA CAT52 AUTOM\xC1TICA.",
        "Leituras Iniciais executadas com sucesso.",
        "Inicio do download do bin\xE1rio da MF Incremental.",
        "Download efetuado com sucesso.",
        "Fase final de gera\xE7\xE3o do arquivo iniciada.",
        "Arquivo gerado com sucesso.",
        "EMAIL DA CAT52 ENVIADO COM SUCESSO.",
        "ARQUIVO COPIADO COM SUCESSO NO CAMINHO: ",
        run.network + "/TV012345.65F",
    };
    // The whole log is compared in order; the network path is logged as its own entry right after
    // the copy line.
    EXPECT_EQ(run.log, expected);

    // One mail, its eleven arguments in order.
    EXPECT_EQ(FileContent(run.mailRecord),
              std::string("1=smtp.exemplo.com.br\n2=587\n3=usuario.fiscal\n4=s3nh4-secreta\n5=1\n"
                          "6=") +
                  file +
                  "\n7=loja@exemplo.com.br\n8=contador@exemplo.com.br\n"
                  "9=Arquivo CAT52 - TV0123456789ABC12345 - 06/05/15\n"
                  "10=Segue em anexo o arquivo da CAT52 relativo ao ECF de n\xFAmero de s\xE9rie: "
                  "TV0123456789ABC12345, referente a jornada do dia: 06/05/15\n11=0\n\n");
    EXPECT_EQ(FileContent(run.network + "/TV012345.65F"), FileContent(file));

    const std::string all = run.AllLog();
    // The log may hold neither the server, the user name, the password nor either mail address.
    for (const char* secret : {kServer, kUser, kPassword, kFrom, kTo}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    }
}

// A journal short of the reduction (a sale the printer registered whose record never reached
// the journal): the files are made, but the job's line and result, and the generation's line in
// "temp_ctp.log", say that they do not agree with the reduction.
TEST(AutoFileJob, FilesWhoseTotalsAreNotTheReductionsAreMadeAndSaidSo) {
    // Each case gives the reduction's gross from the printer and the journal's discount. A
    // difference in either makes the result kTotalsDiffer, yet the file is still made; in the
    // third case the gross agrees, so only the DT figure line shows where the two disagree.
    const struct {
        const char* name;
        const char* reductionGross;
        int result;
        const char* jobLine;
        const char* generationLine;
        int64_t journalDiscount = 400;  // the printer's is 4.00
        const char* figureLine = nullptr;
    } cases[] = {
        {"the journal holds every sale", "4700", 0, "Arquivo gerado com sucesso.",
         "ARQUIVO COTEPE GERADO COM SUCESSO\n"},
        {"a sale of 1.00 missing from the journal", "4800", jobs::AutoFileJob::kTotalsDiffer,
         "Arquivo gerado com totais diferentes da Redu\xE7\xE3o Z: jornada 4700, Redu\xE7\xE3o Z "
         "4800.",
         "ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n"},
        {"a subtotal discount of 4.00 the journal holds as 1.00", "4700",
         jobs::AutoFileJob::kTotalsDiffer,
         "Arquivo gerado com totais diferentes da Redu\xE7\xE3o Z: jornada 4700, Redu\xE7\xE3o Z "
         "4700.",
         "ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n", 100,
         "TOTALIZADOR DIFERENTE DA REDU\xC7\xC3O Z: DT       00000000000400    00000000000100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.discount = c.journalDiscount;
        run.day.Write();
        run.Programmes(true, false, false, false);
        run.printer.grossSale = c.reductionGross;
        EXPECT_EQ(run.Run(), c.result) << run.AllLog();
        EXPECT_TRUE(platform::IsRegularFile(run.day.Base() + "TV012345.65F"));
        EXPECT_TRUE(run.Logged(c.jobLine)) << run.AllLog();
        const std::string log = FileContent(run.day.Printer() + "temp_ctp.log");
        EXPECT_NE(log.find(c.generationLine), std::string::npos) << log;
        // The expected line must be the first generation line in the log, so a run that logs both
        // the success line and the mismatch line fails here.
        EXPECT_EQ(log.find("ARQUIVO COTEPE GERADO"), log.find(c.generationLine)) << log;
        if (c.figureLine != nullptr) {
            EXPECT_TRUE(run.Logged(c.figureLine)) << run.AllLog();
            // The figure line is written both to the job's log and to temp_ctp.log.
            EXPECT_NE(log.find(std::string(c.figureLine) + "\n"), std::string::npos) << log;
        }
    }
}

TEST(AutoFileJob, EachProgrammeSetMakesItsFilesAndOnlyThisRunsCotepeFileIsSent) {
    struct Case {
        const char* name;
        bool cat52, paf, sintegra, rj;
        std::vector<std::string> files;
        const char* mailed;  // the attachment, or null for no mail
    } cases[] = {
        {"SINTEGRA alone: no COTEPE file, nothing to send",
         false,
         false,
         true,
         false,
         {"Sintegra_06052015.txt"},
         nullptr},
        {"PAF-ECF and CAT52",
         true,
         true,
         false,
         false,
         {"TV012345.65F", "123456456789ABC1234506052015.txt"},
         "TV012345.65F"},
        {"RJ SSER 16 with PAF-ECF: the RJ file goes",
         false,
         true,
         false,
         true,
         {"TV012345.65F.TXT", "123456456789ABC1234506052015.txt"},
         "TV012345.65F.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.Write();
        // A file of an earlier run stands in the base folder: it is never sent again.
        testsupport::WriteFileBytes(run.day.Base() + "TV012345.55F", "E01 of another day\r\n");
        run.Programmes(c.cat52, c.paf, c.sintegra, c.rj);
        run.MailAndCopy();
        ASSERT_EQ(run.Run(), 0);
        for (const std::string& f : c.files) {
            EXPECT_TRUE(platform::IsRegularFile(run.day.Base() + f)) << f << "\n" << run.AllLog();
        }
        EXPECT_TRUE(run.Logged("Arquivo gerado com sucesso.")) << run.AllLog();
        // Without a COTEPE file there is nothing to send, so no mail is attempted and the network
        // folder stays empty, and the log gives one line for each of those two steps.
        if (c.mailed == nullptr) {
            EXPECT_FALSE(platform::PathExists(run.mailRecord));
            EXPECT_TRUE(
                run.Logged("NENHUM ARQUIVO GERADO NESTA EXECU\xC7\xC3O. EMAIL N\xC3O ENVIADO."));
            EXPECT_TRUE(
                run.Logged("NENHUM ARQUIVO GERADO NESTA EXECU\xC7\xC3O. ARQUIVO N\xC3O COPIADO."));
            EXPECT_TRUE(platform::FolderEntries(run.network).empty());
        } else {
            EXPECT_NE(FileContent(run.mailRecord).find("\n6=" + run.day.Base() + c.mailed + "\n"),
                      std::string::npos);
            // The network folder holds only this run's attachment, never the earlier file.
            EXPECT_EQ(platform::FolderEntries(run.network), std::vector<std::string>{c.mailed});
        }
    }
}

TEST(AutoFileJob, TheRjFileIsSignedOnlyWhenItsJournalsSealHeldAndPafEcfOrSintegraIsOn) {
    struct Case {
        const char* name;
        bool paf;
        bool breakSeal;
        bool signedRj;
    } cases[] = {
        {"RJ and PAF-ECF, good seal", true, false, true},
        {"RJ and PAF-ECF, broken seal", true, true, false},
        {"RJ alone", false, false, false},
    };
    // With RJ on, the RJ file is made in every case, but it goes to SignFile only when PAF-ECF is
    // also on and the journal still matches its seal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.Write();
        if (c.breakSeal) {
            // Another program changes a byte no operation writes: the journal no longer matches
            // its seal, whatever this process writes into it afterwards.
            std::fstream journal(run.day.Work() + "temp_ctp.dat",
                                 std::ios::in | std::ios::out | std::ios::binary);
            journal.seekp(250);
            journal.put('X');
        }
        run.Programmes(false, c.paf, false, true);
        ASSERT_EQ(run.Run(), 0);
        const std::string rj = run.day.Base() + "TV012345.65F.TXT";
        EXPECT_TRUE(platform::IsRegularFile(rj)) << run.AllLog();
        EXPECT_EQ(run.printer.signedFiles,
                  c.signedRj ? std::vector<std::string>{rj} : std::vector<std::string>{});
        // MailAndCopy is not called here, so mail stays off and the log says so.
        EXPECT_TRUE(
            run.Logged("FLAG DE ENVIO DE EMAIL IGUAL A FALSE, ARQUIVO N\xC3O SER\xC1 "
                       "ENVIADO."));
        // The journal is archived after the last generation.
        EXPECT_FALSE(platform::PathExists(run.day.Work() + "temp_ctp.dat"));
    }
}

// A failed clock or gross-sale read stops the job before the day is closed and returns 1 rather
// than the printer's code. A failed folders or download read comes after the close and returns the
// printer's own code, with the day already closed.
TEST(AutoFileJob, ReadsThatFailStopTheJobWithTheirResult) {
    struct Case {
        const char* name;
        std::function<void(ScriptedPrinter&)> fault;
        int result;
        bool dayClosed;  // the journal holds the reduction's counters
    } cases[] = {
        {"the clock", [](ScriptedPrinter& p) { p.clockResult = 7; }, 1, false},
        {"the gross sale", [](ScriptedPrinter& p) { p.grossResult = 7; }, 1, false},
        {"the folders", [](ScriptedPrinter& p) { p.pathsResult = 9; }, 9, true},
        {"the download", [](ScriptedPrinter& p) { p.downloadResult = 11; }, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.Write();
        run.Programmes(true, false, false, false);
        run.MailAndCopy();
        c.fault(run.printer);
        EXPECT_EQ(run.Run(), c.result);
        EXPECT_FALSE(platform::PathExists(run.day.Base() + "TV012345.65F"));
        EXPECT_FALSE(platform::PathExists(run.mailRecord));
        EXPECT_FALSE(run.Logged("Arquivo gerado com sucesso."));
        ASSERT_EQ(run.day.journal.LoadPositions(), jobs::JournalStatus::Ok);
        // The field read from the journal header is empty while the day is open and holds the
        // reduction's counter once the job has closed it.
        const std::string crz(run.day.journal.Header().data() + 360);
        EXPECT_EQ(crz, c.dayClosed ? "000013" : "");
    }
}

TEST(AutoFileJob, AGenerationThatMadeNoFileIsLoggedSoAndNothingIsSent) {
    JobRun run;
    run.day.Write();
    // The download succeeds but its bytes are not an image, so generation makes no file; the job
    // still returns 0 and logs that no file was made.
    run.printer.image = "not a fiscal-memory image";
    run.Programmes(true, false, false, false);
    run.MailAndCopy();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.Logged("Arquivo gerado com sucesso."));
    EXPECT_TRUE(run.Logged("Arquivo n\xE3o gerado.")) << run.AllLog();
    EXPECT_FALSE(platform::PathExists(run.mailRecord));
    EXPECT_TRUE(platform::FolderEntries(run.network).empty());
}

TEST(AutoFileJob, AMailThatCannotGoIsLoggedAndTheCopyStillRuns) {
    struct Case {
        const char* name;
        std::string library;
        const char* result;
        std::vector<std::string> lines;
    } cases[] = {
        {"no library in our folder",
         "/nonexistent/libInterfaceTavroEmail.so",
         "1",
         {"ERRO AO CARREGAR A DLL PARA ENVIO DE EMAIL. EMAIL N\xC3O ENVIADO."}},
        {"the library says it was not sent",
         TAVRO_FAKE_EMAIL_LIBRARY,
         "0",
         {"ERRO AO ENVIAR O EMAIL CONTENDO O ARQUIVO DA CAT52 AUTOM\xC1TICO.",
          "POR FAVOR VERIFIQUE O ARQUIVO log_mail.txt."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.Write();
        run.Programmes(true, false, false, false);
        run.MailAndCopy();
        run.job.SetEmailLibraryPath(c.library);
        // This ScopedEnv overrides the run's own result variable for this run only, switching the
        // test library between reporting success and failure.
        testsupport::ScopedEnv result("TAVRO_FAKE_EMAIL_RESULT", c.result);
        EXPECT_EQ(run.Run(), 0);
        for (const std::string& line : c.lines) EXPECT_TRUE(run.Logged(line)) << run.AllLog();
        // A mail that fails, or a library that fails to load, does not keep the network copy from
        // running.
        EXPECT_TRUE(run.Logged("ARQUIVO COPIADO COM SUCESSO NO CAMINHO: "));
    }
}

// The library is taken only by a full path: a bare name (which the system would look for along
// its search paths) and a relative one (from whatever the current folder is) are refused even with
// the library standing right there, and no mail goes.
TEST(AutoFileJob, TheMailLibraryIsNeverLoadedByABareOrRelativeName) {
    const char* names[] = {"libInterfaceTavroEmail.so", "./libInterfaceTavroEmail.so",
                           "sub/../libInterfaceTavroEmail.so"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        JobRun run;
        // The library is copied into the temporary folder and the process moves there, so each
        // bare or relative name would find it if names like these were accepted.
        const std::string folder = run.day.dir.Path();
        ASSERT_TRUE(platform::MakeDirectories(folder + "/sub"));
        std::string library;
        ASSERT_TRUE(platform::ReadWholeFile(TAVRO_FAKE_EMAIL_LIBRARY, library));
        ASSERT_TRUE(platform::WriteFileAtomically(folder + "/libInterfaceTavroEmail.so", library));
        const std::string before = platform::CurrentDirectory();
        ASSERT_EQ(chdir(folder.c_str()), 0);
        run.day.Write();
        run.Programmes(true, false, false, false);
        run.MailAndCopy();
        run.job.SetEmailLibraryPath(name);
        EXPECT_EQ(run.Run(), 0);
        // The working folder is restored before the checks that follow, so a failed check cannot
        // leave later tests running in the temporary folder.
        ASSERT_EQ(chdir(before.c_str()), 0);
        EXPECT_TRUE(run.Logged("ERRO AO CARREGAR A DLL PARA ENVIO DE EMAIL. EMAIL N\xC3O ENVIADO."))
            << run.AllLog();
        EXPECT_FALSE(platform::PathExists(run.mailRecord));
        EXPECT_TRUE(run.Logged("ARQUIVO COPIADO COM SUCESSO NO CAMINHO: "));
    }
}

// The mail's date is made of the reduction date's day, month and year as far as they are there:
// a date cut short or too long shapes neither the subject nor the body past its own characters.
TEST(AutoFileJob, AMalformedReductionDateGivesTheMailOnlyWhatItHolds) {
    // The date is cut into day, month and year as far as its characters go. "0" gives "0//": a
    // partial day, then empty month and year. Seven characters still give an empty year, while
    // characters beyond the eighth are ignored.
    const struct Case {
        const char* date;
        const char* shown;
    } cases[] = {
        {"06052015", "06/05/15"},
        {"", "//"},
        {"0", "0//"},
        {"060", "06//"},
        {"0605", "06/05/"},
        {"0605201", "06/05/"},
        {"060520", "06/05/"},
        {"06052015999", "06/05/15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        JobRun run;
        run.day.Write();
        run.Programmes(true, false, false, false);
        run.MailAndCopy();
        EXPECT_EQ(run.Run(c.date), 0);
        const std::string record = FileContent(run.mailRecord);
        const std::string shown = c.shown;
        EXPECT_NE(record.find("\n9=Arquivo CAT52 - TV0123456789ABC12345 - " + shown + "\n"),
                  std::string::npos)
            << record;
        EXPECT_NE(record.find(", referente a jornada do dia: " + shown + "\n11=0\n"),
                  std::string::npos)
            << record;
    }
}

// With no programme set the job does nothing at all: no log line, no download, and the journal is
// left in place.
TEST(AutoFileJob, NoProgrammeNoWork) {
    JobRun run;
    run.day.Write();
    run.MailAndCopy();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.log.empty());
    EXPECT_TRUE(run.printer.downloads.empty());
    EXPECT_TRUE(platform::PathExists(run.day.Work() + "temp_ctp.dat"));
}

// ---- the day opening that finds an earlier day still in the journal

TEST(PendingDay, TheEarlierDayIsClosedWithThePrintersCountersAndItsFilesMade) {
    JobRun run;
    // With the fixture closing the day itself, GeneratePendingDay goes straight on to making the
    // files.
    run.day.closeDay = true;  // its reduction event was recorded before the Z
    run.day.Write();
    run.Programmes(true, false, true, false);
    ASSERT_EQ(run.job.GeneratePendingDay(), 0);
    const std::string file = run.day.Base() + "TV012345.65F";
    ASSERT_TRUE(platform::IsRegularFile(file)) << run.AllLog();
    EXPECT_TRUE(platform::IsRegularFile(run.day.Base() + "Sintegra_06052015.txt"));
    const auto e11 = RecordsOfType(ReadRecords(file), "E11");
    ASSERT_EQ(e11.size(), 1u);
    // CRZ, CRO, COO, GNF, CCF, CVC, CBP, GRG, CMV, CFD as the printer counts them now.
    EXPECT_NE(e11[0].find("000013000001000104000007000051000000000000000000000000000003"),
              std::string::npos)
        << e11[0];
    EXPECT_TRUE(run.Logged("Arquivo gerado com sucesso."));
    // As after a reduction, the journal is archived once the files are made.
    EXPECT_FALSE(platform::PathExists(run.day.Work() + "temp_ctp.dat"));
}

// Unlike the reduction path, every failed read here returns the printer's own code, makes no file
// and leaves the journal in place for a later try.
TEST(PendingDay, AReadThatFailsStopsTheOpeningWithItsResult) {
    struct Case {
        const char* name;
        std::function<void(ScriptedPrinter&)> fault;
        int result;
    } cases[] = {
        {"the ISS-discount setting", [](ScriptedPrinter& p) { p.issResult = 5; }, 5},
        {"the counters", [](ScriptedPrinter& p) { p.countersResult = 6; }, 6},
        {"the folders", [](ScriptedPrinter& p) { p.pathsResult = 9; }, 9},
        {"the download", [](ScriptedPrinter& p) { p.downloadResult = 11; }, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.day.closeDay = true;
        run.day.Write();
        run.Programmes(true, false, false, false);
        c.fault(run.printer);
        EXPECT_EQ(run.job.GeneratePendingDay(), c.result);
        EXPECT_FALSE(platform::PathExists(run.day.Base() + "TV012345.65F"));
        EXPECT_TRUE(platform::PathExists(run.day.Work() + "temp_ctp.dat"));
    }
}

}  // namespace
