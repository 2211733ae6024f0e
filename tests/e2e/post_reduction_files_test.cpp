// The files after a reduction Z, end to end on generations 2 and 3: a day opened, sold and closed
// through the exported names with the fiscal-file programmes on; after the Z the COTEPE, PAF-ECF
// and SINTEGRA files of the day stand in the DataFiles folder, the journal is archived, its log
// line's two gross sales agree, the COTEPE file went once to the e-mail library (the test build,
// which records its arguments) and to the network folder. With the RJ file and PAF-ECF the RJ file
// ends with an EAD line that openssl opens with the public key while the journal's seal held, and
// has none when the journal was changed behind the library's back.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "e2e/tax_file_fields.h"
#include "support/rsa_test_key.h"
#include "support/scoped_env.h"
#include "taxfiles/ead_signer.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {
namespace {

using taxfiles::testing::Field;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

// A day's entry of the generation log, from its outcome line to the next one.
std::string DaysLogEntry(const std::string& log, const std::string& serial, int day) {
    const size_t at = log.find(serial + "  202603" + Format2(day));
    if (at == std::string::npos) return "";
    const size_t begin = log.rfind("ARQUIVO COTEPE", at);
    const size_t end = log.find("ARQUIVO COTEPE", at);
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

struct Profile {
    const char* name;
    const char* serial;
};
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }

struct Programmes {
    bool cat52 = false, paf = false, sintegra = false, rj = false;
};

class PostReductionFiles : public EmulatorTest, public ::testing::WithParamInterface<Profile> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state["profile"] = GetParam().name;
        return o;
    }

    // library: the shared library to load, by name as an application does unless a test says.
    void Load(const Programmes& p, const std::string& library = "libInterfaceTavro.so") {
        WriteConfig(p);
        handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    }

    void WriteConfig(const Programmes& p) {
        data_ = workDir() + "/DataFiles";
        network_ = tempDir() + "/network";
        mailRecord_ = tempDir() + "/mail-record.txt";
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(network_);
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        publicKey_ = tempDir() + "/ead_publica.pem";
        WriteFile(data_ + "/" + taxfiles::kDefaultEadPrivateKeyFile, key.privatePem);
        WriteFile(publicKey_, key.publicPem);
        auto flag = [](bool on) { return on ? "1" : "0"; };
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><CAT52>" << flag(p.cat52)
            << "</CAT52><Log>1</Log><PAFECF>" << flag(p.paf) << "</PAFECF><Path>" << data_
            << "/</Path><RJ_SSER_16>" << flag(p.rj) << "</RJ_SSER_16><SINTEGRA>" << flag(p.sintegra)
            << "</SINTEGRA><PortAuto>0</PortAuto>"
            << "<EMAIL><ServidorSMTP>smtp.exemplo.com.br</ServidorSMTP><Port>587</Port>"
            << "<UserNameLogin>fiscal</UserNameLogin><Senha>s3nh4</Senha>"
            << "<RequerAutenticacao>1</RequerAutenticacao><EmailFrom>loja@exemplo.com.br"
            << "</EmailFrom><EmailTo>contador@exemplo.com.br</EmailTo></EMAIL>"
            << "<COPIAREDE><CAMINHO>" << network_ << "</CAMINHO></COPIAREDE>"
            << "</FISCAL></TAVRO>";
        mailEnv_.emplace("TAVRO_FAKE_EMAIL_RECORD", mailRecord_.c_str());
    }

    using PrinterStateTest = std::function<bool(std::map<std::string, std::string>&)>;

    // The printer's counter n (1 COO, 2 CRZ, 8 CCF) as its state holds it.
    static int64_t Counter(std::map<std::string, std::string>& state, int n) {
        const std::string& counters = state["counters"];
        size_t at = 0;
        for (int i = 1; i < n && at != std::string::npos; ++i) {
            at = counters.find(',', at);
            if (at != std::string::npos) ++at;
        }
        return at == std::string::npos ? -1 : std::atoll(counters.c_str() + at);
    }
    static int64_t Crz(std::map<std::string, std::string>& state) { return Counter(state, 2); }

    // A process of its own that loads the library afresh, as a point-of-sale program does, runs
    // the calls and ends (0 when they went as expected); its id, or -1.
    pid_t StartProgram(const std::function<bool()>& calls) {
        const pid_t child = fork();
        if (child == 0) {
            handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
            bool ok = handle_ != nullptr && LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1) == 0;
            ok = ok && calls();
            if (ok) LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            _exit(ok ? 0 : 1);
        }
        return child;
    }

    // Runs the calls in a process of their own that loads the library afresh, as a point-of-sale
    // program does; true when every call of `calls` went as it expected. With killWhen, the
    // process is killed (-9) once the printer's state passes that test and `delayUs` more have
    // passed (or it ends first).
    bool InProcess(const std::function<bool()>& calls, const PrinterStateTest& killWhen = {},
                   int delayUs = 0) {
        emulator().ClearFrames();
        const pid_t child = StartProgram(calls);
        if (child < 0) return false;
        if (killWhen) {
            for (int waited = 0; waited < 20000; ++waited) {
                auto state = emulator().ReadState();
                if (killWhen(state)) break;
                if (waitpid(child, nullptr, WNOHANG) == child) {
                    emulator().WaitForLog("host closed the device");
                    return true;
                }
                usleep(1000);
            }
            usleep(static_cast<useconds_t>(delayUs));
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The printer sees the program go before the next one comes, as with a real restart.
        emulator().WaitForLog("host closed the device");
        return killWhen || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Runs the calls in a process of their own, as InProcess does, and kills it (-9) once the
    // printer has answered the command (four hexadecimal digits) while the journal's lock is held:
    // the program stops between the printer's reply and its first journal record of it. The reply
    // is held back a moment, so that the lock is taken while the program waits for it.
    bool KilledAfterTheReply(const std::string& command, const std::function<bool()>& calls) {
        emulator().SetControl({{"match", command}, {"stall_ms", "800"}});
        emulator().ClearFrames();
        const pid_t child = StartProgram(calls);
        if (child < 0) return false;
        auto seen = [&](bool sent) {
            size_t received = 0;
            for (const LoggedFrame& f : emulator().Frames()) {
                if (f.direction == "IN" && f.kind == "native" &&
                    NativeCommandOf(f.bytes) == command)
                    ++received;
                if (sent && received > 0 && f.direction == "OUT" && f.kind == "native") return true;
            }
            return !sent && received > 0;
        };
        int lock = -1;
        bool answered = false;
        for (int waited = 0; waited < 20000 && waitpid(child, nullptr, WNOHANG) == 0; ++waited) {
            if (lock < 0 && seen(false)) {
                lock = open((PrinterFolder() + "Temp/temp_ctp.dat.lck").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                if (lock < 0 || flock(lock, LOCK_EX) != 0) break;
            }
            if (lock >= 0 && seen(true)) {
                answered = true;
                break;
            }
            usleep(1000);
        }
        // Time for the program to take the reply and reach the journal, where it waits.
        if (answered) usleep(300000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (lock >= 0) close(lock);
        emulator().WaitForLog("host closed the device");
        emulator().ClearControl();
        return answered;
    }

    // Each E14 (COTEPE) and 60A (SINTEGRA) of the journal's files of a day of March 2026 are the
    // ones the printer's own memories give for that day.
    void ExpectTheJournalsCouponsAreThePrinters(int day) {
        SCOPED_TRACE(testing::Message() << "day " << day);
        std::vector<std::string> lines, e12;
        ReadTheDaysFile(day, &lines, &e12);
        if (HasFatalFailure()) return;
        const std::string date = Format2(day) + "032026";
        const std::string base = tempDir() + "/printer-" + Format2(day);
        // The COTEPE file of both memories, SINTEGRA's 60M and 60A.
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(date.c_str(), date.c_str(), 0, 0, 3, 0x03,
                                                        base.c_str()),
                  0)
            << JobLines();
        // Every field but the CCF, which the printer's tape does not give on every generation.
        auto records = [](const std::vector<std::string>& all, const char* type) {
            std::multiset<std::string> out;
            for (std::string r : RecordsOfType(all, type)) {
                if (r.compare(0, 3, "E14") == 0 && r.size() > 52) r.replace(46, 6, "......");
                out.insert(r);
            }
            return out;
        };
        const auto printer = ReadRecords(base + "_CTP.txt");
        EXPECT_EQ(records(lines, "E14"), records(printer, "E14"));
        const auto journalSintegra = ReadRecords(data_ + "/Sintegra_" + date + ".txt");
        EXPECT_EQ(records(journalSintegra, "60A"), records(ReadRecords(base + "_SIN.txt"), "60A"));
        EXPECT_FALSE(records(journalSintegra, "60A").empty());
    }

    // The document lines of a day of March 2026 (E14 to E21 of the COTEPE file; R04 to R07 of the
    // PAF-ECF file) with what differs from one day to the next taken out: the COO and CRZ counted
    // from the day's reduction, the CCF, GNF, GRG and CDC from the day's least, dates and times
    // masked. Two days of the same documents give the same lines.
    std::multiset<std::string> TheDaysDocumentLines(int day) {
        SCOPED_TRACE(testing::Message() << "day " << day);
        std::vector<std::string> lines, e12;
        ReadTheDaysFile(day, &lines, &e12);
        if (HasFatalFailure()) return {};
        const std::string ending = Format2(day) + "032026.txt";
        for (const auto& entry : std::filesystem::directory_iterator(data_)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
                name.rfind("Sintegra_", 0) != 0) {
                for (const std::string& r : ReadRecords(entry.path().string())) lines.push_back(r);
            }
        }
        struct Counted {
            size_t at, width;
            // 'o' COO, 'z' CRZ, 'c' CCF, 'g' GNF, 'r' GRG, 'v' CDC, 'd' a date or time (masked)
            char kind;
        };
        const std::map<std::string, std::vector<Counted>> layouts = {
            {"E14", {{46, 6, 'c'}, {52, 6, 'o'}, {58, 8, 'd'}}},
            {"R04", {{46, 6, 'c'}, {52, 6, 'o'}, {58, 8, 'd'}}},
            {"E15", {{46, 6, 'o'}, {52, 6, 'c'}}},
            {"R05", {{46, 6, 'o'}, {52, 6, 'c'}}},
            {"E16",
             {{46, 6, 'o'}, {52, 6, 'g'}, {58, 6, 'r'}, {64, 4, 'v'}, {68, 6, 'z'}, {76, 14, 'd'}}},
            {"R06", {{46, 6, 'o'}, {52, 6, 'g'}, {58, 6, 'r'}, {64, 4, 'v'}, {70, 14, 'd'}}},
            {"E17", {{46, 6, 'z'}}},
            {"E18", {{46, 6, 'z'}}},
            {"E19", {{46, 6, 'o'}, {52, 6, 'g'}, {58, 8, 'd'}}},
            {"E20", {{46, 6, 'o'}, {52, 6, 'g'}}},
            {"E21", {{46, 6, 'o'}, {52, 6, 'c'}, {58, 6, 'g'}}},
            {"R07", {{46, 6, 'o'}, {52, 6, 'c'}, {58, 6, 'g'}}},
        };
        auto counter = [](char kind) { return kind != 'o' && kind != 'z' && kind != 'd'; };
        std::map<char, int64_t> base = {{'z', Num(e12[0], 47, 52)}, {'o', Num(e12[0], 53, 58)}};
        for (const std::string& r : lines) {
            const auto layout = layouts.find(r.substr(0, 3));
            if (layout == layouts.end()) continue;
            for (const Counted& f : layout->second) {
                if (!counter(f.kind) || r.size() < f.at + f.width) continue;
                const int64_t n = Num(r, f.at + 1, f.at + f.width);
                if (n != 0 && (!base.count(f.kind) || n < base[f.kind])) base[f.kind] = n;
            }
        }
        std::multiset<std::string> out;
        for (std::string r : lines) {
            const auto layout = layouts.find(r.substr(0, 3));
            if (layout == layouts.end() ||
                r.size() < layout->second.back().at + layout->second.back().width)
                continue;
            for (const Counted& f : layout->second) {
                if (f.kind == 'd') {
                    r.replace(f.at, f.width, std::string(f.width, '.'));
                    continue;
                }
                const int64_t n = Num(r, f.at + 1, f.at + f.width);
                const std::string counted = n == 0 ? "0" : std::to_string(n - base[f.kind]);
                r.replace(f.at, f.width, (counted + std::string(f.width, ' ')).substr(0, f.width));
            }
            out.insert(r);
        }
        return out;
    }

    // The lines of a faulted day are those of the day without the fault: each line one has and
    // the other lacks is shown.
    static void ExpectTheSameLines(const std::multiset<std::string>& faulted,
                                   const std::multiset<std::string>& clean) {
        std::vector<std::string> extra, missing;
        std::set_difference(faulted.begin(), faulted.end(), clean.begin(), clean.end(),
                            std::back_inserter(extra));
        std::set_difference(clean.begin(), clean.end(), faulted.begin(), faulted.end(),
                            std::back_inserter(missing));
        std::string shown;
        for (const std::string& r : extra) shown += "  only with the fault: " + r + "\n";
        for (const std::string& r : missing) shown += "  only without it:     " + r + "\n";
        EXPECT_TRUE(extra.empty() && missing.empty()) << shown;
    }

    // One coupon of 7.99 paid in cash.
    bool SellOne() {
        const int results[] = {
            LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0),
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA", "1000", 3, "un",
                                                  "799", 2, "F", 1),
            LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "799", 2, "", ""),
            LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0)};
        for (int r : results) {
            if (r != 0) {
                std::fprintf(stderr, "sale: %d %d %d %d\n", results[0], results[1], results[2],
                             results[3]);
                return false;
            }
        }
        return true;
    }

    // The sale, and the day's reduction (its date DDMMYYYY).
    bool SellAndReduce(const char* date) {
        if (!SellOne()) return false;
        const int r = Reduce(date);
        if (r != 0) std::fprintf(stderr, "reduction of %s: %d\n", date, r);
        return r == 0;
    }

    int Reduce(const char* date) {
        char crz[16] = {};
        return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)(date, "180000", 's', crz);
    }

    // The printer's clock on a day of March 2026 ("DD"), and that day opened when asked.
    bool StartDay(const std::string& day, bool opening) {
        return LOAD_EXPORT(TAVRO_Ajustar_Relogio)((day + "0326").c_str(), "090000", 0) == 0 &&
               (!opening || LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)() == 0);
    }

    // The COTEPE file of a day of March 2026 holds that day's reduction and its coupons of 7.99
    // sold (besides `cancelled` coupons cancelled), as the journal's gross sale does.
    void ExpectTheDaysOwnFile(int day, size_t cancelled = 0, int sold = 1) {
        SCOPED_TRACE(day);
        std::vector<std::string> lines, e12;
        ReadTheDaysFile(day, &lines, &e12);
        if (HasFatalFailure()) return;
        char date[16];
        std::snprintf(date, sizeof date, "202603%02d", day);
        EXPECT_EQ(Field(e12[0], 65, 72), date);
        const int64_t gross = 799 * sold;
        EXPECT_EQ(Num(e12[0], 87, 100), gross);
        const auto e14 = RecordsOfType(lines, "E14");
        ASSERT_EQ(e14.size(), sold + cancelled);
        int64_t net = 0;
        for (const std::string& r : e14)
            if (Field(r, 123, 123) != "S") net += Num(r, 109, 122);
        EXPECT_EQ(net, gross);
        char totals[64];
        std::snprintf(totals, sizeof totals, "%014lld    %014lld", static_cast<long long>(gross),
                      static_cast<long long>(gross));
        const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
        EXPECT_NE(log.find(Serial() + "  " + date + "         " + totals), std::string::npos)
            << log;
    }

    // The COTEPE file of a day of March 2026, which must stand, and its one reduction record.
    void ReadTheDaysFile(int day, std::vector<std::string>* lines, std::vector<std::string>* e12) {
        const char letter = static_cast<char>(day < 10 ? '0' + day : 'A' + day - 10);
        const std::string file =
            data_ + "/TV0" + Serial().substr(Serial().size() - 5) + "." + letter + "3Q";
        ASSERT_TRUE(std::filesystem::is_regular_file(file))
            << FileContent(PrinterFolder() + "temp_ctp.log")
            << FileContent(data_ + "/temp_ctp.log");
        *lines = ReadRecords(file);
        *e12 = RecordsOfType(*lines, "E12");
        ASSERT_EQ(e12->size(), 1u);
    }

    // A document's last step (the command whose answer the program never has) and the calls of
    // the document before it.
    struct DocumentEnd {
        const char* name;
        const char* command;
        std::function<bool()> before;
        std::function<int()> step;
    };
    enum class DocumentEndKind {
        kCouponClose,
        kReceiptClose,
        kReceiptCancelledAfterClose,
        kCouponCancelledAfterClose
    };
    DocumentEnd EndOf(DocumentEndKind kind) {
        auto coupon = [this] {
            return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
                   LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "2000", 3,
                                                         "un", "2350", 2, "1800", 1) == 0 &&
                   LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", "") == 0;
        };
        auto closeCoupon = [this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); };
        auto receipt = [this] {
            return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0 &&
                   LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "1500", 2) == 0 &&
                   LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", "1500", 2, "", "") == 0;
        };
        auto closeReceipt = [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0); };
        switch (kind) {
            case DocumentEndKind::kCouponClose:
                return {"the coupon's close", "0A06", coupon, closeCoupon};
            case DocumentEndKind::kReceiptClose:
                return {"the receipt's close", "0E06", receipt, closeReceipt};
            case DocumentEndKind::kReceiptCancelledAfterClose:
                return {"the closed receipt's cancellation", "0E18",
                        [=] { return receipt() && closeReceipt() == 0; },
                        [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(); }};
            case DocumentEndKind::kCouponCancelledAfterClose:
                return {"the closed coupon's cancellation", "0A18",
                        [=] { return coupon() && closeCoupon() == 0; },
                        [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(); }};
        }
        return {};
    }

    // The day's end of March 2026: a reading X first when asked, then the reduction Z.
    bool EndTheDay(const std::string& day, bool reading) {
        if (reading && LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)() != 0) return false;
        return Reduce((day + "032026").c_str()) == 0;
    }

    // SINTEGRA's 60A of a day of March 2026, by label.
    std::map<std::string, int64_t> TheDays60A(int day) {
        std::map<std::string, int64_t> labels;
        for (const std::string& r :
             RecordsOfType(ReadRecords(data_ + "/Sintegra_" + Format2(day) + "032026.txt"), "60A"))
            labels[Field(r, 32, 35)] = Num(r, 36, 47);
        return labels;
    }

    // The generation log of a day of March 2026 says its files are the Z's: made with success,
    // with no totaliser that differs and no document left incomplete.
    void ExpectTheDaysFilesAreTheZs(int day) {
        const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
        const std::string entry = DaysLogEntry(log, Serial(), day);
        EXPECT_EQ(entry.rfind("ARQUIVO COTEPE GERADO COM SUCESSO\n", 0), 0u) << log;
        EXPECT_EQ(entry.find("TOTALIZADOR"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("INCOMPLETOS"), std::string::npos) << entry;
    }

    // A document's end whose answer the program never had (lost on the line, the program going
    // on; or the program killed just after the printer's reply), and then straight to the day's
    // end: the reduction Z, a reading X and the Z, or (the reply lost) a new process's Z. Each
    // such day's document lines (E14, E16, E19, E21; R04, R06, R07) and SINTEGRA's 60A are those
    // of the day without the fault ending the same way, and the day's files are the Z's.
    // The days are played from `day` of March on; the next free day is left in it.
    void ExpectTheDaysEndCompletesALostEnd(DocumentEndKind kind, bool killed, int& day) {
        WriteConfig({.cat52 = true, .paf = true, .sintegra = true});
        const DocumentEnd end = EndOf(kind);
        std::map<bool, int> reference;  // the fault-free day, by whether a reading X ends it
        for (bool reading : {false, true}) {
            SCOPED_TRACE(testing::Message() << end.name << ", no fault" << (reading ? ", X" : ""));
            const std::string date = Format2(day);
            ASSERT_TRUE(InProcess([&] { return StartDay(date, false) && SellOne(); }));
            ASSERT_TRUE(InProcess(
                [&] { return end.before() && end.step() == 0 && EndTheDay(date, reading); }));
            ExpectTheDaysFilesAreTheZs(day);
            reference[reading] = day++;
        }
        const struct {
            const char* name;
            bool reading, newProcess;
        } endings[] = {{"then the Z", false, false},
                       {"then a reading X and the Z", true, false},
                       {"then a new process's Z", false, true}};
        for (const auto& e : endings) {
            // A killed program's day always ends in a new process.
            if (killed && e.newProcess) continue;
            SCOPED_TRACE(testing::Message()
                         << end.name << (killed ? " killed after it, " : " lost, ") << e.name);
            const std::string date = Format2(day);
            // The day begins in a process of its own, so that the command faulted is the step's.
            ASSERT_TRUE(InProcess([&] { return StartDay(date, false) && SellOne(); }));
            if (killed) {
                ASSERT_TRUE(KilledAfterTheReply(end.command, [&] {
                    if (!end.before()) return false;
                    end.step();
                    return true;
                }));
                ASSERT_TRUE(InProcess([&] { return EndTheDay(date, e.reading); }));
            } else {
                ASSERT_TRUE(InProcess([&] {
                    if (!end.before()) return false;
                    emulator().SetControl({{"match", end.command}, {"bad_checksum", "always"}});
                    const int r = end.step();
                    emulator().ClearControl();
                    return r != 0 && (e.newProcess || EndTheDay(date, e.reading));
                }));
                if (e.newProcess)
                    ASSERT_TRUE(InProcess([&] { return EndTheDay(date, e.reading); }));
            }
            ExpectTheSameLines(TheDaysDocumentLines(day),
                               TheDaysDocumentLines(reference[e.reading]));
            EXPECT_EQ(TheDays60A(day), TheDays60A(reference[e.reading]));
            ExpectTheDaysFilesAreTheZs(day);
            ++day;
        }
    }

    // A step whose answer the program never had, and the calls of its document before and after
    // it.
    using Calls = std::vector<std::function<int()>>;
    struct LostStep {
        const char* name;
        const char* command;  // the one whose answer is lost
        Calls before;
        std::function<int()> step;
        Calls after;
        bool killed = false;       // played also with the program killed after the printer's reply
        bool opensTheDay = false;  // the day has no document before the step
    };

    // Each step on a day of its own (from the 1st of March on), after a coupon: first without a
    // fault, then its answer spoiled on the line with the program going on, and, where asked, the
    // program killed just after the printer's reply and the day ended by the next one. The faulted
    // days' document lines (E14 to E21, R04 to R07) and SINTEGRA's 60A are the fault-free day's,
    // and every day's files are the Z's. The printer gets a third non-fiscal totaliser,
    // "Recebimento", for the receipts.
    void ExpectLostStepsTakenFromThePrinter(const std::vector<LostStep>& steps) {
        WriteConfig({.cat52 = true, .paf = true, .sintegra = true});
        auto all = [](const Calls& calls) {
            for (const auto& call : calls)
                if (call() != 0) return false;
            return true;
        };
        enum class Fault { kNone, kLostReply, kKilledAfterTheReply };
        int day = 1;
        for (const LostStep& s : steps) {
            const int reference = day;
            for (Fault fault : {Fault::kNone, Fault::kLostReply, Fault::kKilledAfterTheReply}) {
                if (fault == Fault::kKilledAfterTheReply && !s.killed) continue;
                SCOPED_TRACE(testing::Message()
                             << s.name << ", "
                             << (fault == Fault::kNone        ? "no fault"
                                 : fault == Fault::kLostReply ? "its answer lost"
                                                              : "killed after it"));
                const std::string date = Format2(day);
                auto rest = [&] {
                    return all(s.after) && SellAndReduce((date + "032026").c_str());
                };
                // The day begins in a process of its own, so that the command faulted is the
                // step's.
                ASSERT_TRUE(InProcess([&] {
                    int totaliser = 0;
                    return StartDay(date, false) &&
                           (day > 1 || LOAD_EXPORT(TAVRO_Config_Totalizador_NaoFiscal)(
                                           "Recebimento", &totaliser) == 0) &&
                           (s.opensTheDay || SellOne());
                }));
                if (fault == Fault::kNone) {
                    ASSERT_TRUE(
                        InProcess([&] { return all(s.before) && s.step() == 0 && rest(); }));
                } else if (fault == Fault::kLostReply) {
                    ASSERT_TRUE(InProcess([&] {
                        if (!all(s.before)) return false;
                        emulator().SetControl({{"match", s.command}, {"bad_checksum", "always"}});
                        const int r = s.step();
                        emulator().ClearControl();
                        if (r == 0) std::fprintf(stderr, "the step went as if answered\n");
                        return r != 0 && rest();
                    }));
                } else {
                    ASSERT_TRUE(KilledAfterTheReply(s.command, [&] {
                        if (!all(s.before)) return false;
                        s.step();
                        return true;
                    }));
                    ASSERT_TRUE(InProcess(rest));
                }
                ExpectTheDaysFilesAreTheZs(day);
                if (fault != Fault::kNone) {
                    ExpectTheSameLines(TheDaysDocumentLines(day), TheDaysDocumentLines(reference));
                    EXPECT_EQ(TheDays60A(day), TheDays60A(reference));
                }
                ++day;
            }
        }
    }

    void TearDown() override {
        if (handle_) {
            LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            dlclose(handle_);
        }
        mailEnv_.reset();
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    std::string Serial() const { return GetParam().serial; }
    std::string PrinterFolder() const { return data_ + "/" + Serial() + "/"; }

    // 09/03/2026: a day opened, two coupons (one with a subtotal discount), a change fund, a
    // reading X, the reduction Z. tamper runs before the Z.
    void PlayDay(const std::function<void()>& beforeZ = {}) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("090326", "090000", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "1000", 3,
                                                        "un", "2350", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA", "2000", 3,
                                                        "un", "799", 2, "F", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "10000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891910000197", "ACUCAR 1 KG", "1000", 3,
                                                        "un", "449", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7896005800010", "CAFE 500 G", "1000", 3,
                                                        "un", "1590", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("200", 2, 1, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5000", 2), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
        if (beforeZ) beforeZ();
        char crz[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("09032026", "180000", 's', crz), 0);
    }

    // The day's files are named after the serial's last five characters and 09/03/2026.
    std::string CotepeFile() const {
        return data_ + "/TV0" + Serial().substr(Serial().size() - 5) + ".93Q";
    }

    // openssl opens the EAD line's signature with the public key alone: 0x10, the MD5 of what
    // stands before the line, blank filler.
    void ExpectEadLineOpensslOpens(const std::string& path) {
        const std::string content = FileContent(path);
        ASSERT_GE(content.size(), taxfiles::kEadLineLength + 2);
        const std::string line = content.substr(content.size() - taxfiles::kEadLineLength);
        ASSERT_EQ(line.substr(0, 3), "EAD");
        std::string signature;
        for (size_t i = 3; i + 1 < line.size(); i += 2)
            signature.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        const std::string sig = tempDir() + "/ead.sig", rec = tempDir() + "/ead.rec",
                          part = tempDir() + "/ead.part", md5 = tempDir() + "/ead.md5";
        WriteFile(sig, signature);
        WriteFile(part, content.substr(0, content.size() - line.size()));
        const std::string command = "openssl pkeyutl -verifyrecover -pubin -inkey '" + publicKey_ +
                                    "' -pkeyopt rsa_padding_mode:none -in '" + sig + "' -out '" +
                                    rec + "' 2>&1 && openssl dgst -md5 -binary '" + part + "' > '" +
                                    md5 + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string block = FileContent(rec);
        ASSERT_EQ(block.size(), taxfiles::kEadBlockSize);
        EXPECT_EQ(block[0], '\x10');
        EXPECT_EQ(block.substr(1, 16), FileContent(md5));
        EXPECT_EQ(block.substr(17), std::string(taxfiles::kEadBlockSize - 17, ' '));
    }

    static void ExpectEadLineMissing(const std::string& path) {
        const std::string content = FileContent(path);
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.find("\nEAD"), std::string::npos) << path;
    }

    // The job's lines of the day log (what it did and why a file was not made).
    std::string JobLines() const {
        const std::string log = FileContent(DayLog());
        const size_t from = log.find("INICIO DA FUN");
        if (from == std::string::npos) return "no job in the day log";
        // Without the frames the link logs.
        std::string lines;
        for (size_t at = from; at < log.size();) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            if (!line.empty() && line[0] != '\t' && line.find("  LL") == std::string::npos)
                lines += line + "\n";
            at = end + 1;
        }
        return lines;
    }

    // Today's day log, as the library names it.
    std::string DayLog() const {
        time_t t = time(nullptr);
        tm parts{};
        localtime_r(&t, &parts);
        char name[32];
        std::snprintf(name, sizeof name, "/tvlog_%02d.txt", parts.tm_mday);
        return data_ + name;
    }

    std::string data_, network_, mailRecord_, publicKey_;
    std::optional<testsupport::ScopedEnv> mailEnv_;
    void* handle_ = nullptr;
};

TEST_P(PostReductionFiles, TheDaysFilesAreMadeArchivedMailedAndCopiedAfterTheReduction) {
    Load({.cat52 = true, .paf = true, .sintegra = true});
    PlayDay();
    if (HasFatalFailure()) return;

    // The last-reduction record the job was run with: one line of 1,487 characters.
    const std::string lastReduction = FileContent(PrinterFolder() + "LReductionData.dat");
    EXPECT_EQ(lastReduction.substr(0, lastReduction.find_first_of("\r\n")).size(), 1487u);

    // COTEPE: the day's documents, and the reduction the fiscal memory holds.
    const std::string cotepe = CotepeFile();
    ASSERT_TRUE(std::filesystem::is_regular_file(cotepe)) << JobLines();
    const auto lines = ReadRecords(cotepe);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 3), "E01");
    EXPECT_EQ(Field(lines[0], 4, 23), Serial());
    const auto e12 = RecordsOfType(lines, "E12");
    ASSERT_EQ(e12.size(), 1u);
    EXPECT_EQ(Field(e12[0], 65, 72), "20260309");
    const int64_t gross = Num(e12[0], 87, 100);
    // Gross sale: 23.50 + 2 x 7.99 + 4.49 + 15.90.
    EXPECT_EQ(gross, 2350 + 1598 + 449 + 1590);
    const auto e14 = RecordsOfType(lines, "E14");
    ASSERT_EQ(e14.size(), 2u);
    int64_t net = 0, paid = 0;
    for (const std::string& r : e14) net += Num(r, 109, 122);
    EXPECT_EQ(net, gross - 200);
    for (const std::string& r : RecordsOfType(lines, "E21")) paid += Num(r, 80, 92);
    EXPECT_GE(paid, net);
    ExpectEadLineMissing(cotepe);

    // PAF-ECF and SINTEGRA of the day.
    bool pafFound = false;
    for (const auto& entry : std::filesystem::directory_iterator(data_)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 12 && name.compare(name.size() - 12, 12, "09032026.txt") == 0 &&
            name.rfind("Sintegra_", 0) != 0) {
            pafFound = true;
            const auto r04 = RecordsOfType(ReadRecords(entry.path().string()), "R04");
            EXPECT_EQ(r04.size(), 2u) << name;
        }
    }
    EXPECT_TRUE(pafFound);
    const std::string sintegra = data_ + "/Sintegra_09032026.txt";
    ASSERT_TRUE(std::filesystem::is_regular_file(sintegra));
    int64_t items = 0;
    std::string content = FileContent(sintegra);
    for (size_t at = 0; at < content.size();) {
        const size_t end = content.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string l = content.substr(at, end - at);
        if (l.compare(0, 3, "60I") == 0) items += Num(l, 70, 82);
        if (l.compare(0, 3, "60M") == 0) EXPECT_EQ(Num(l, 58, 73), gross) << l;
        at = end + 2;
    }
    EXPECT_EQ(items, net) << "the items' lines after the shared discount";

    // The journal is archived, and python's zipfile reads the archive whole.
    const std::string zip =
        PrinterFolder() + "TVDAT" + Serial().substr(Serial().size() - 5) + "93Q.zip";
    ASSERT_TRUE(std::filesystem::is_regular_file(zip));
    const std::string check =
        "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.exit(z.testzip() is not None or z.namelist() != "
        "['temp_ctp.dat'])\" '" +
        zip + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_FALSE(std::filesystem::exists(PrinterFolder() + "Temp/temp_ctp.dat"));

    // The log line's two gross sales agree with each other and with the reduction.
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    char totals[64];
    std::snprintf(totals, sizeof totals, "%014lld    %014lld\n\n\n", static_cast<long long>(gross),
                  static_cast<long long>(gross));
    EXPECT_NE(log.find("ARQUIVO COTEPE GERADO COM SUCESSO\n"), std::string::npos) << log;
    EXPECT_NE(log.find(Serial() + "  20260309         " + totals), std::string::npos) << log;

    // One mail with this day's file, its subject and body; one copy in the network folder.
    const std::string serial20 = Serial();
    EXPECT_EQ(
        FileContent(mailRecord_),
        "1=smtp.exemplo.com.br\n2=587\n3=fiscal\n4=s3nh4\n5=1\n6=" + cotepe +
            "\n7=loja@exemplo.com.br\n8=contador@exemplo.com.br\n"
            "9=Arquivo CAT52 - " +
            serial20 +
            " - 09/03/26\n"
            "10=Segue em anexo o arquivo da CAT52 relativo ao ECF de n\xFAmero de s\xE9rie: " +
            serial20 + ", referente a jornada do dia: 09/03/26\n11=0\n\n");
    EXPECT_EQ(FileContent(network_ + "/" + std::filesystem::path(cotepe).filename().string()),
              FileContent(cotepe));
    // No e-mail setting reaches the day log from the job (the password from nothing at all).
    EXPECT_EQ(FileContent(DayLog()).find("s3nh4"), std::string::npos);
    const std::string job = JobLines();
    for (const char* setting :
         {"smtp.exemplo.com.br", "fiscal\n", "loja@exemplo.com.br", "contador@exemplo.com.br"}) {
        EXPECT_EQ(job.find(setting), std::string::npos) << setting;
    }
}

// The e-mail library is the one in the folder the library itself was loaded from, never one
// that the system's search for a bare name would find: a copy of the library in a folder of its
// own mails through the e-mail library beside it, and with none beside it mails nothing, though
// the e-mail library stands in the library search path (LD_LIBRARY_PATH names the build folder)
// and in the current folder.
TEST_P(PostReductionFiles, TheMailLibraryIsOnlyTheOneBesideTheLibrary) {
    const std::string folder = tempDir() + "/own";
    std::filesystem::create_directories(folder);
    const std::filesystem::path built(TAVRO_LIBRARY_DIR);
    std::filesystem::copy_file(built / "libInterfaceTavro.so", folder + "/libInterfaceTavro.so");
    std::filesystem::copy_file(built / "libInterfaceTavroEmail.so",
                               workDir() + "/libInterfaceTavroEmail.so");
    // One case per generation: the e-mail library beside the copy (generation 2), or not.
    const bool beside = std::string(GetParam().name) == "k21-lmii";
    if (beside) {
        std::filesystem::copy_file(built / "libInterfaceTavroEmail.so",
                                   folder + "/libInterfaceTavroEmail.so");
    }
    Load({.cat52 = true}, folder + "/libInterfaceTavro.so");
    PlayDay();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::is_regular_file(CotepeFile())) << JobLines();
    const std::string lines = JobLines();
    if (beside) {
        EXPECT_NE(FileContent(mailRecord_).find("\n6=" + CotepeFile() + "\n"), std::string::npos)
            << FileContent(mailRecord_);
        EXPECT_NE(lines.find("EMAIL DA CAT52 ENVIADO COM SUCESSO."), std::string::npos) << lines;
    } else {
        EXPECT_FALSE(std::filesystem::exists(mailRecord_));
        EXPECT_NE(lines.find("ERRO AO CARREGAR A DLL PARA ENVIO DE EMAIL"), std::string::npos)
            << lines;
    }
}

TEST_P(PostReductionFiles, TheRjFileIsSignedWhileTheJournalsSealHolds) {
    Load({.paf = true, .rj = true});
    PlayDay();
    if (HasFatalFailure()) return;
    const std::string rj = CotepeFile() + ".TXT";
    ASSERT_TRUE(std::filesystem::is_regular_file(rj))
        << FileContent(PrinterFolder() + "temp_ctp.log");
    ExpectEadLineOpensslOpens(rj);
    // The RJ file is the detail tape's: its documents, no relation of reductions.
    const std::string content = FileContent(rj);
    EXPECT_NE(content.find("\r\nE14"), std::string::npos);
    EXPECT_EQ(content.find("\r\nE12"), std::string::npos);
    EXPECT_NE(FileContent(mailRecord_).find("\n6=" + rj + "\n"), std::string::npos);
}

// The reduction's totals reach the RJ file: one E18 per named payment method with what the day
// kept of it, and the change as "TROCO"; the named non-fiscal totalisers in E17; each with the
// reduction's CRZ.
TEST_P(PostReductionFiles, TheRjFileCarriesTheReductionsPaymentsChangeAndNonFiscalTotals) {
    Load({.rj = true});
    PlayDay();
    if (HasFatalFailure()) return;
    const std::string rj = CotepeFile() + ".TXT";
    ASSERT_TRUE(std::filesystem::is_regular_file(rj))
        << FileContent(PrinterFolder() + "temp_ctp.log");
    const auto lines = ReadRecords(rj);
    const std::string lastReduction = FileContent(PrinterFolder() + "LReductionData.dat");
    ASSERT_GE(lastReduction.size(), 32u);
    const std::string crz = lastReduction.substr(26, 6);

    // Net sales: 23.50 + 2 x 7.99, and 4.49 + 15.90 less 2.00; paid 100.00 and 50.00.
    const int64_t net = 2350 + 1598 + 449 + 1590 - 200;
    const int64_t change = (10000 - 2350 - 1598) + (5000 - 449 - 1590 + 200);
    const auto e18 = RecordsOfType(lines, "E18");
    ASSERT_GE(e18.size(), 2u);
    int64_t kept = 0, troco = -1;
    for (const std::string& r : e18) {
        SCOPED_TRACE(r);
        ASSERT_EQ(r.size(), 80u);
        EXPECT_EQ(Field(r, 47, 52), crz);
        const std::string name = Field(r, 53, 67);
        EXPECT_NE(name.find_first_not_of(' '), std::string::npos);
        if (name == "TROCO          ") {
            troco = Num(r, 68, 80);
        } else {
            kept += Num(r, 68, 80);
        }
    }
    EXPECT_EQ(troco, change);
    EXPECT_EQ(kept, net);
    // The day's one non-fiscal operation: the change fund of 50.00 ("Suprimento"); the
    // withdrawals' totaliser ("Sangria") took nothing.
    const auto e17 = RecordsOfType(lines, "E17");
    EXPECT_FALSE(e17.empty());
    std::map<std::string, int64_t> nonFiscal;
    for (const std::string& r : e17) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Field(r, 47, 52), crz);
        EXPECT_NE(Field(r, 53, 67).find_first_not_of(' '), std::string::npos);
        nonFiscal[Field(r, 53, 67)] += Num(r, 68, 80);
    }
    EXPECT_EQ(nonFiscal["Suprimento     "], 5000);
    EXPECT_EQ(nonFiscal["Sangria        "], 0);
}

TEST_P(PostReductionFiles, TheRjFileOfAJournalChangedBehindTheLibraryIsNotSigned) {
    Load({.paf = true, .rj = true});
    PlayDay([&] {
        // Another program changes a byte no operation writes.
        std::fstream journal(PrinterFolder() + "Temp/temp_ctp.dat",
                             std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(journal.is_open());
        journal.seekp(250);
        journal.put('X');
    });
    if (HasFatalFailure()) return;
    const std::string rj = CotepeFile() + ".TXT";
    ASSERT_TRUE(std::filesystem::is_regular_file(rj))
        << FileContent(PrinterFolder() + "temp_ctp.log");
    ExpectEadLineMissing(rj);
}

// Cancelled sales count in the gross sale as registered: the log line's total rebuilt from the
// journal's items agrees with the reduction's after an item cancelled, and a coupon with a
// subtotal discount cancelled after its close.
TEST_P(PostReductionFiles, TheLogLinesTotalsAgreeAfterCancellations) {
    Load({.cat52 = true});
    PlayDay([&] {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000315507", "FEIJAO 1 KG", "3000", 3,
                                                        "un", "850", 2, "I", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7896005800010", "CAFE 500 G", "1000", 3,
                                                        "un", "1590", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("002"), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA", "1000", 3,
                                                        "un", "799", 2, "F", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("55", 2, 1, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
    });
    if (HasFatalFailure()) return;
    const std::string cotepe = CotepeFile();
    ASSERT_TRUE(std::filesystem::is_regular_file(cotepe)) << JobLines();
    const auto e12 = RecordsOfType(ReadRecords(cotepe), "E12");
    ASSERT_EQ(e12.size(), 1u);
    const long long gross = Num(e12[0], 87, 100);
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    char totals[64];
    std::snprintf(totals, sizeof totals, "%014lld    %014lld\n\n\n", gross, gross);
    EXPECT_NE(log.find(totals), std::string::npos) << log << "reduction: " << gross;
}

// Increases are part of the gross sale, also those taken back before the coupon closed: on a day
// with item and subtotal increases the log line's total rebuilt from the journal agrees with the
// printer's reduction, and the COTEPE file's gross sale is that reduction's, the day's items plus
// every increase given.
TEST_P(PostReductionFiles, TheLogLinesTotalsAgreeOnADayWithIncreases) {
    Load({.cat52 = true});
    PlayDay([&] {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000315507", "FEIJAO 1 KG", "1000", 3,
                                                        "un", "850", 2, "I", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("30", 2, 0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("55", 2, 0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        // Increases given and taken back, then another on the subtotal.
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7896005800010", "CAFE 500 G", "1000", 3,
                                                        "un", "1590", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", 2, 0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item)(0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("40", 2, 0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal)(0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("20", 2, 0, 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    });
    if (HasFatalFailure()) return;
    const std::string cotepe = CotepeFile();
    ASSERT_TRUE(std::filesystem::is_regular_file(cotepe)) << JobLines();
    const auto e12 = RecordsOfType(ReadRecords(cotepe), "E12");
    ASSERT_EQ(e12.size(), 1u);
    // PlayDay's items (23.50, 2 x 7.99, 4.49, 15.90; its discount not taken off), 8.50 with its
    // 0.30 and 0.55 increases, 15.90 with 1.00, 0.40 and 0.20 of increases.
    const long long gross = 2350 + 1598 + 449 + 1590 + (850 + 30 + 55) + (1590 + 100 + 40 + 20);
    EXPECT_EQ(Num(e12[0], 87, 100), gross) << e12[0];
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    char totals[64];
    std::snprintf(totals, sizeof totals, "%014lld    %014lld\n\n\n", gross, gross);
    EXPECT_NE(log.find(totals), std::string::npos) << log << "reduction: " << gross;
}

// A sale of a test day: code, quantity at 3 decimals, price at 2, the tax argument, the rounding
// selector, and the total the printer makes of it.
struct Sale {
    const char* code;
    const char* quantity;
    const char* price;
    const char* tax;
    int rounding;
    int64_t total;
};

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every figure of a day's files of March 2026 (folder data) is the printer's Z's: each item line
// (E15, R05, 60I) at the printer's total under one of the Z's own totaliser codes, the items of
// each code adding up to the Z's totaliser (E13), SINTEGRA's 60A to the Z's per label; the
// generation log's two gross sales the Z's, and no totaliser line.
void ExpectTheZsFigures(const std::string& data, const std::string& serial, int day,
                        const std::vector<Sale>& sales) {
    SCOPED_TRACE(testing::Message() << "day " << day);
    const std::string log = FileContent(data + "/" + serial + "/temp_ctp.log");
    const std::string entry = DaysLogEntry(log, serial, day);
    EXPECT_EQ(entry.rfind("ARQUIVO COTEPE GERADO COM SUCESSO\n", 0), 0u) << log;
    EXPECT_EQ(entry.find("TOTALIZADOR"), std::string::npos) << entry;

    const std::string dmy = Format2(day) + "032026";
    const char letter = static_cast<char>(day < 10 ? '0' + day : 'A' + day - 10);
    const auto cotepe =
        ReadRecords(data + "/TV0" + serial.substr(serial.size() - 5) + "." + letter + "3Q");
    const auto e12 = RecordsOfType(cotepe, "E12");
    ASSERT_EQ(e12.size(), 1u);
    int64_t gross = 0;
    for (const Sale& s : sales) gross += s.total;
    EXPECT_EQ(Num(e12[0], 87, 100), gross) << e12[0];
    char totals[64];
    std::snprintf(totals, sizeof totals, "%014lld    %014lld", static_cast<long long>(gross),
                  static_cast<long long>(gross));
    EXPECT_NE(entry.find(totals), std::string::npos) << entry;

    std::map<std::string, int64_t> z, items;
    for (const std::string& r : RecordsOfType(cotepe, "E13"))
        z[TrimmedRight(Field(r, 53, 59))] = Num(r, 60, 72);
    const auto e15 = RecordsOfType(cotepe, "E15");
    ASSERT_EQ(e15.size(), sales.size());
    for (size_t i = 0; i < e15.size(); ++i) {
        const std::string code = TrimmedRight(Field(e15[i], 224, 230));
        EXPECT_TRUE(z.count(code)) << "E15 names " << code << ", which no E13 does";
        EXPECT_EQ(Num(e15[i], 210, 223), sales[i].total) << e15[i];
        items[code] += Num(e15[i], 210, 223);
    }
    for (const auto& [code, amount] : z) {
        const bool rate = code.size() == 7 && (code[2] == 'T' || code[2] == 'S');
        if (rate || code == "F1" || code == "I1" || code == "N1")
            EXPECT_EQ(items[code], amount) << code;
    }
    std::vector<std::string> r05;
    for (const auto& file : std::filesystem::directory_iterator(data)) {
        const std::string name = file.path().filename().string();
        if (name.size() > 12 && name.compare(name.size() - 12, 12, dmy + ".txt") == 0 &&
            name.rfind("Sintegra_", 0) != 0)
            r05 = RecordsOfType(ReadRecords(file.path().string()), "R05");
    }
    ASSERT_EQ(r05.size(), e15.size());
    for (size_t i = 0; i < r05.size(); ++i) {
        EXPECT_EQ(Field(r05[i], 224, 230), Field(e15[i], 224, 230)) << r05[i];
        EXPECT_EQ(Num(r05[i], 210, 223), sales[i].total) << r05[i];
    }

    // SINTEGRA: each item at its total, each label at the Z's (a rate by its four digits, every
    // ISS rate under "ISS").
    const auto sintegra = ReadRecords(data + "/Sintegra_" + dmy + ".txt");
    const auto i60 = RecordsOfType(sintegra, "60I");
    ASSERT_EQ(i60.size(), sales.size());
    for (size_t i = 0; i < i60.size(); ++i)
        EXPECT_EQ(Num(i60[i], 70, 82), sales[i].total) << i60[i];
    std::map<std::string, int64_t> zLabels, fileLabels;
    for (const auto& [code, amount] : z) {
        if (amount == 0) continue;
        if (code.size() == 7 && code[2] == 'T') zLabels[code.substr(3)] += amount;
        if (code.size() == 7 && code[2] == 'S') zLabels["ISS"] += amount;
        if (code == "F1" || code == "I1" || code == "N1") zLabels[code.substr(0, 1)] += amount;
    }
    for (const std::string& r : RecordsOfType(sintegra, "60A"))
        fileLabels[TrimmedRight(Field(r, 32, 35))] = Num(r, 36, 47);
    EXPECT_EQ(fileLabels, zLabels);
}

// Days whose files are the printer's figure for figure end "GERADO COM SUCESSO" with no
// totaliser line: each file names a rate's totaliser by the Z's table row, whatever letter the
// rate has (an ISS rate, rates registered after others, two rows of one rate), and carries each
// item at the printer's total, which its own command rounds or truncates (1.333 kg at 7.77 is
// 10.35741; 0.500 at 0.25 a tie the printer rounds up), whatever the rounding setting says or
// whether the printer answers it at all.
TEST_P(PostReductionFiles, ADayTheFilesGiveWholeEndsWithNoTotaliserLine) {
    Load({.cat52 = true, .paf = true, .sintegra = true});
    const struct {
        const char* name;
        const char* registered;  // a rate registered before the day ('S' first: of ISS)
        std::vector<Sale> sales;
    } days[] = {
        {"an ISS item", nullptr, {{"1", "1000", "1000", "0500", 1, 1000}}},
        {"a rate registered out of its letter's order",
         "1500",
         {{"2", "1000", "1000", "1500", 1, 1000}, {"3", "1000", "1000", "1800", 1, 1000}}},
        {"an ISS rate registered after an ICMS one",
         "S0300",
         {{"4", "1000", "1000", "0300", 1, 1000}, {"5", "1000", "1000", "0200", 1, 1000}}},
        {"two rows of one rate",
         "1800",
         {{"6", "1000", "1000", "Tf", 1, 1000}, {"7", "2000", "1000", "Ta", 1, 2000}}},
        {"a weighed item the printer rounds", nullptr, {{"8", "1333", "777", "1800", 1, 1036}}},
        {"a weighed item the printer truncates", nullptr, {{"9", "1333", "777", "1800", 0, 1035}}},
        {"weighed items of every kind",
         nullptr,
         {{"10", "1333", "777", "F", 1, 1036},
          {"11", "500", "25", "0500", 1, 13},
          {"12", "1333", "777", "I", 0, 1035}}},
    };
    int day = 2;
    for (const auto& d : days) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(StartDay(Format2(day), false));
        if (d.registered != nullptr) {
            const bool service = d.registered[0] == 'S';
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Aliquota)(d.registered + (service ? 1 : 0),
                                                         service ? 1 : 0),
                      0);
        }
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        for (const Sale& s : d.sales) {
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(s.code, "PRODUTO", s.quantity, 3, "KG",
                                                            s.price, 2, s.tax, s.rounding),
                      0)
                << s.code;
        }
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "50000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(Reduce((Format2(day) + "032026").c_str()), 0);
        ExpectTheZsFigures(data_, Serial(), day, d.sales);
        ++day;
    }
}

// A discount the journal never heard of (given by a program with the fiscal files off) on a
// coupon the printer then closed: the printer can no longer tell it, and the day's files, short
// of it, are not passed as the Z's.
TEST_P(PostReductionFiles, ADiscountTheFilesMissIsStillTold) {
    auto sell = [this] {
        return StartDay("02", false) &&
               LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "PRODUTO", "1000", 3, "UN", "1000", 2,
                                                     "1800", 1) == 0;
    };
    auto discountAndClose = [this] {
        return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", 2, 1, 0) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "50000", 2, "", "") == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0;
    };
    WriteConfig({.cat52 = true});
    ASSERT_TRUE(InProcess(sell));
    WriteConfig({});
    ASSERT_TRUE(InProcess(discountAndClose));
    WriteConfig({.cat52 = true});
    ASSERT_TRUE(InProcess([this] { return Reduce("02032026") == 0; }));
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    const std::string entry = DaysLogEntry(log, Serial(), 2);
    EXPECT_EQ(entry.rfind("ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n", 0),
              0u)
        << log;
    EXPECT_NE(entry.find("TOTALIZADOR DIFERENTE DA REDU\xC7\xC3O Z: DT "), std::string::npos)
        << entry;
}

// The day opening after a reduction whose job could not make the files (the fiscal memory did
// not answer) makes that day's files before the new day starts.
TEST_P(PostReductionFiles, ADayOpeningFirstMakesTheFilesTheLastReductionCouldNot) {
    Load({.cat52 = true});
    PlayDay([&] { emulator().SetControl({{"match", "0911"}, {"return_code", "0101/1"}}); });
    if (HasFatalFailure()) return;
    const std::string cotepe = CotepeFile();
    ASSERT_FALSE(std::filesystem::exists(cotepe)) << JobLines();
    ASSERT_TRUE(std::filesystem::exists(PrinterFolder() + "Temp/temp_ctp.dat"));
    emulator().ClearControl();

    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("100326", "090000", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    ASSERT_TRUE(std::filesystem::is_regular_file(cotepe)) << JobLines();
    EXPECT_EQ(RecordsOfType(ReadRecords(cotepe), "E14").size(), 2u);
    EXPECT_EQ(RecordsOfType(ReadRecords(cotepe), "E12").size(), 1u);
    EXPECT_NE(
        FileContent(PrinterFolder() + "temp_ctp.log").find("ARQUIVO COTEPE GERADO COM SUCESSO"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(PrinterFolder() + "TVDAT" +
                                                 Serial().substr(Serial().size() - 5) + "93Q.zip"));
    // The new day starts a new journal.
    const std::string journal = FileContent(PrinterFolder() + "Temp/temp_ctp.dat");
    ASSERT_GE(journal.size(), 335u);
    EXPECT_EQ(journal.substr(326, 8), "20260310");
}

// A point-of-sale program that never calls the day opening (the printer opens its day at the
// first document): each day still gets its own files after its reduction.
TEST_P(PostReductionFiles, EveryDayGetsItsOwnFilesWithoutADayOpening) {
    Load({.cat52 = true});
    const struct {
        const char* clock;
        const char* reduction;
    } days[] = {{"090326", "09032026"}, {"100326", "10032026"}, {"110326", "11032026"}};
    for (const auto& d : days) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)(d.clock, "090000", 0), 0);
        ASSERT_TRUE(SellAndReduce(d.reduction));
    }
    for (int day : {9, 10, 11}) ExpectTheDaysOwnFile(day);
}

// A clock set back brings two reductions onto one date: 10/03, then 09/03, then 10/03 again. The
// second day of 10/03 gets the date's names, and the first keeps its files under names with its
// CRZ (each still holding its own reduction); both logs say so.
TEST_P(PostReductionFiles, ASecondReductionOnADateKeepsTheFirstOnesFiles) {
    Load({.cat52 = true, .paf = true, .sintegra = true});
    ASSERT_TRUE(StartDay("10", false) && SellAndReduce("10032026"));
    auto state = emulator().ReadState();
    const int64_t firstCrz = Crz(state);
    ASSERT_TRUE(StartDay("09", false) && SellAndReduce("09032026"));
    ASSERT_TRUE(StartDay("10", false) && SellOne() && SellAndReduce("10032026"));
    state = emulator().ReadState();
    const int64_t lastCrz = Crz(state);
    ASSERT_EQ(lastCrz, firstCrz + 2);

    const std::string cotepe = "TV0" + Serial().substr(Serial().size() - 5) + ".A3Q";
    char crz[16];
    std::snprintf(crz, sizeof crz, "_CRZ%06lld", static_cast<long long>(firstCrz));
    const struct {
        std::string name, kept, type;
        size_t crzFrom, grossFrom, grossTo;
    } files[] = {
        {cotepe, cotepe + crz, "E12", 47, 87, 100},
        {"Sintegra_10032026.txt", std::string("Sintegra_10032026") + crz + ".txt", "60M", 49, 58,
         73},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        for (const bool first : {true, false}) {
            const std::string path = data_ + "/" + (first ? f.kept : f.name);
            ASSERT_TRUE(std::filesystem::is_regular_file(path))
                << FileContent(PrinterFolder() + "temp_ctp.log");
            const auto records = RecordsOfType(ReadRecords(path), f.type);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(Num(records[0], f.crzFrom, f.crzFrom + 5), first ? firstCrz : lastCrz);
            EXPECT_EQ(Num(records[0], f.grossFrom, f.grossTo), first ? 799 : 2 * 799);
        }
    }
    bool pafKept = false;
    for (const auto& entry : std::filesystem::directory_iterator(data_)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 12 && name.compare(name.size() - 12, 12, "10032026.txt") == 0 &&
            name.rfind("Sintegra", 0) != 0) {
            const std::string kept = name.substr(0, name.size() - 4) + crz + ".txt";
            pafKept = std::filesystem::is_regular_file(data_ + "/" + kept);
        }
    }
    EXPECT_TRUE(pafKept);
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    EXPECT_NE(log.find("Arquivo " + cotepe + " da Redu\xE7\xE3o Z CRZ " +
                       std::string(crz).substr(4) + " preservado como " + cotepe + crz),
              std::string::npos)
        << log;
    EXPECT_NE(
        FileContent(DayLog()).find("arquivo " + cotepe + " da reducao Z CRZ " +
                                   std::string(crz).substr(4) + " preservado como " + cotepe + crz),
        std::string::npos);
}

// SINTEGRA's 60M of the journal names the day's first document as the day's first COO, whatever
// its kind, as the file of the printer's own memories does: a day that opens with a coupon and
// has its reading X later, and a day without a reading X.
TEST_P(PostReductionFiles, The60MOfTheJournalStartsAtTheDaysFirstDocument) {
    Load({.sintegra = true});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("090326", "090000", 0), 0);
    ASSERT_TRUE(SellOne());
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    ASSERT_TRUE(SellAndReduce("09032026"));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("100326", "090000", 0), 0);
    ASSERT_TRUE(SellAndReduce("10032026"));

    const std::string base = tempDir() + "/memories";
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)("09032026", "10032026", 0, 0, 0, 0x01, base.c_str()),
        0)
        << JobLines();
    const auto printers = RecordsOfType(ReadRecords(base + "_SIN.txt"), "60M");
    ASSERT_EQ(printers.size(), 2u);
    for (const std::string& day : {std::string("09032026"), std::string("10032026")}) {
        SCOPED_TRACE(day);
        const auto journals =
            RecordsOfType(ReadRecords(data_ + "/Sintegra_" + day + ".txt"), "60M");
        ASSERT_EQ(journals.size(), 1u) << JobLines();
        const std::string& journal = journals[0];
        const std::string* printer = nullptr;
        for (const std::string& m : printers)
            if (Field(m, 4, 11) == Field(journal, 4, 11)) printer = &m;
        ASSERT_NE(printer, nullptr) << journal;
        EXPECT_EQ(Field(journal, 37, 42), Field(*printer, 37, 42)) << "the day's first COO";
        EXPECT_EQ(Field(journal, 43, 48), Field(*printer, 43, 48)) << "the day's last COO";
    }
}

// A reading printed after the reduction begins the next day in the journal; that day's opening on
// the next date takes it as its own (not as an earlier day to turn into files), and both days get
// their files.
TEST_P(PostReductionFiles, AReadingAfterTheReductionBelongsToTheNextDay) {
    Load({.cat52 = true});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("090326", "090000", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    ASSERT_TRUE(SellAndReduce("09032026"));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("100326", "090000", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    ASSERT_TRUE(SellAndReduce("10032026"));
    ExpectTheDaysOwnFile(9);
    ExpectTheDaysOwnFile(10);
    EXPECT_FALSE(std::filesystem::exists(data_ + "/temp_ctp.log"))
        << FileContent(data_ + "/temp_ctp.log");
}

// A day opening killed part way (after the printer opened its day, at seeded moments of the
// journal's steps), with and without the post-reduction job of the day before killed too: the
// retried opening is refused, the day goes on without it, and every day gets its own files.
TEST_P(PostReductionFiles, ADayOpeningKilledPartWayLeavesEveryDayItsOwnFiles) {
    ExpectRefusals();
    WriteConfig({.cat52 = true});
    const struct {
        int openingDelayUs;
        int jobDelayUs;  // -1: the job of the day before runs to its end
    } cases[] = {{0, -1}, {3000, -1}, {15000, -1}, {60000, -1}, {0, 0}, {8000, 30000}};
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.openingDelayUs << "/" << c.jobDelayUs);
        const std::string first = Format2(day), second = Format2(day + 1);
        auto state = emulator().ReadState();
        const int64_t crzBefore = Crz(state);
        const PrinterStateTest reduced = [&](std::map<std::string, std::string>& s) {
            return Crz(s) > crzBefore;
        };
        ASSERT_TRUE(InProcess(
            [&] {
                return LOAD_EXPORT(TAVRO_Ajustar_Relogio)((first + "0326").c_str(), "090000", 0) ==
                           0 &&
                       LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)() == 0 &&
                       SellAndReduce((first + "032026").c_str());
            },
            c.jobDelayUs < 0 ? PrinterStateTest() : reduced, c.jobDelayUs));
        ASSERT_TRUE(InProcess(
            [&] {
                return LOAD_EXPORT(TAVRO_Ajustar_Relogio)((second + "0326").c_str(), "090000", 0) ==
                           0 &&
                       LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)() == 0;
            },
            [](std::map<std::string, std::string>& s) { return s["day_open"] == "1"; },
            c.openingDelayUs));
        // The program starts again: its opening is refused (the printer's day is open) or goes
        // through (it was killed before the printer opened the day); it sells either way.
        ASSERT_TRUE(InProcess([&] {
            LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)();
            return SellAndReduce((second + "032026").c_str());
        })) << emulator().AllRefusalsText();
        ExpectTheDaysOwnFile(day);
        ExpectTheDaysOwnFile(day + 1);
        day += 2;
    }
}

// A reduction Z whose answer the program never had (spoiled on the line, or the program killed
// once the printer had made it) is asked for again by the restarted program, which cannot know:
// the printer refuses it, and still the day that Z closed gets its files, and so does the next
// day; with and without the day opening.
TEST_P(PostReductionFiles, AReductionAskedForAgainAfterItsAnswerWasLostKeepsItsDay) {
    WriteConfig({.cat52 = true});
    const struct {
        bool killed;  // else the answer is spoiled on the line
        bool opening;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.killed ? "killed" : "spoiled") << (c.opening ? ", day opened" : ""));
        const std::string first = Format2(day), second = Format2(day + 1);
        auto state = emulator().ReadState();
        const int64_t crzBefore = Crz(state);
        if (!c.killed) emulator().SetControl({{"match", "0801"}, {"bad_checksum", "always"}});
        ASSERT_TRUE(InProcess(
            [&] {
                // Its answer spoiled, the Z fails as far as the program knows.
                return StartDay(first, c.opening) && SellOne() &&
                       (Reduce((first + "032026").c_str()) != 0 || c.killed);
            },
            c.killed ? PrinterStateTest([&](std::map<std::string, std::string>& s) {
                return Crz(s) > crzBefore;
            })
                     : PrinterStateTest()));
        emulator().ClearControl();
        state = emulator().ReadState();
        ASSERT_EQ(Crz(state), crzBefore + 1) << "the printer made the first Z";
        ASSERT_TRUE(InProcess([&] { return Reduce((first + "032026").c_str()) != 0; }))
            << "the printer refuses the Z of a day it closed";
        ASSERT_TRUE(InProcess([&] {
            return StartDay(second, c.opening) && SellAndReduce((second + "032026").c_str());
        }));
        ExpectTheDaysOwnFile(day);
        ExpectTheDaysOwnFile(day + 1);
        day += 2;
    }
}

// The post-reduction job of a day killed, then the first coupon of the next day killed once the
// printer had opened it: the restarted program cancels that coupon or sells on in it, without
// knowing that the journal never heard of it. The day before still gets its files, and so does
// the coupon's day, with and without the day opening.
TEST_P(PostReductionFiles, ACouponTheJournalNeverHeardOfCostsNoDayItsFiles) {
    WriteConfig({.cat52 = true});
    const struct {
        bool opening;
        bool cancel;  // else the restarted program sells on in the coupon
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.cancel ? "cancelled" : "sold on") << (c.opening ? ", day opened" : ""));
        const std::string first = Format2(day), second = Format2(day + 1);
        auto state = emulator().ReadState();
        const int64_t crzBefore = Crz(state);
        ASSERT_TRUE(InProcess(
            [&] { return StartDay(first, c.opening) && SellAndReduce((first + "032026").c_str()); },
            [&](std::map<std::string, std::string>& s) { return Crz(s) > crzBefore; }));
        state = emulator().ReadState();
        const int64_t ccfBefore = Counter(state, 8);
        ASSERT_TRUE(InProcess(
            [&] {
                return StartDay(second, c.opening) &&
                       LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0;
            },
            [&](std::map<std::string, std::string>& s) { return Counter(s, 8) > ccfBefore; }));
        ASSERT_TRUE(InProcess([&] {
            if (c.cancel) {
                const int r = LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
                if (r != 0) std::fprintf(stderr, "cancellation: %d\n", r);
                if (r != 0 || !SellOne()) return false;
            } else if (LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA",
                                                             "1000", 3, "un", "799", 2, "F",
                                                             1) != 0 ||
                       LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "799", 2, "", "") != 0 ||
                       LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) != 0) {
                return false;
            }
            const int r = Reduce((second + "032026").c_str());
            if (r != 0) std::fprintf(stderr, "reduction: %d\n", r);
            return r == 0;
        }));
        ExpectTheDaysOwnFile(day);
        ExpectTheDaysOwnFile(day + 1, c.cancel ? 1 : 0);
        day += 2;
    }
}

// A coupon's close whose answer the program never had (spoiled on the line; the printer closed
// the coupon): the program's next command completes the journal's coupon with the printer's
// total, and the day's files carry it, with and without the day opening.
TEST_P(PostReductionFiles, ACloseTheJournalMissedTakesItsTotalFromThePrinter) {
    Load({.cat52 = true});
    int day = 1;
    for (bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "day opened" : "no day opening");
        const std::string date = Format2(day);
        ASSERT_TRUE(StartDay(date, opening));
        emulator().SetControl({{"match", "0A06"}, {"bad_checksum", "always"}});
        ASSERT_FALSE(SellOne()) << "the close fails as far as the program knows";
        emulator().ClearControl();
        ASSERT_TRUE(SellAndReduce((date + "032026").c_str()));
        ExpectTheDaysOwnFile(day, 0, 2);
        ++day;
    }
}

// A weighed sale whose answer the program never had (spoiled on the line; the printer registered
// the item at 1.333 x 7.77 rounded, 10.36): the program's next command takes the item from the
// printer, asking its total once, and the day's files carry the printer's 10.36.
TEST_P(PostReductionFiles, ASaleTheJournalMissedIsAskedOfThePrinterOnce) {
    Load({.cat52 = true});
    ASSERT_TRUE(StartDay("01", false));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    emulator().SetControl({{"match", "0A02"}, {"bad_checksum", "always"}});
    ASSERT_NE(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "QUEIJO KG", "1333", 3, "kg",
                                                    "777", 2, "1800", 1),
              0)
        << "the sale fails as far as the program knows";
    emulator().ClearControl();
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "1036", 2, "", ""), 0);
    size_t itemQueries = 0;
    for (const LoggedFrame& f : emulator().Received())
        if (f.kind == "native" && NativeCommandOf(f.bytes) == "0904") ++itemQueries;
    // Once to take the item, once more to set its adjustments against the printer's.
    EXPECT_EQ(itemQueries, 2u);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    ASSERT_EQ(Reduce("01032026"), 0);
    std::vector<std::string> lines, e12;
    ReadTheDaysFile(1, &lines, &e12);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Num(e12[0], 87, 100), 1036);
    const auto e14 = RecordsOfType(lines, "E14");
    ASSERT_EQ(e14.size(), 1u);
    EXPECT_EQ(Num(e14[0], 109, 122), 1036);
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    EXPECT_NE(log.find("00000000001036    00000000001036"), std::string::npos) << log;
}

// A program killed once the printer had answered a coupon's close or cancellation, before the
// journal had any record of it (a cancellation of the open coupon, of the last coupon after its
// close, the automatic cancellation): the restarted program sells on, and the day's files carry
// each coupon as the printer's own memories do, the cancelled one cancelled.
TEST_P(PostReductionFiles, ACloseOrCancellationKilledAfterThePrintersReplyEndsAsThePrinters) {
    WriteConfig({.cat52 = true, .sintegra = true});
    auto open = [this] {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000315507", "FEIJAO 1 KG", "1000", 3,
                                                     "un", "850", 2, "I", 1) == 0;
    };
    const struct {
        const char* name;
        const char* command;
        bool closedFirst;  // the coupon is paid and closed before the step killed
        std::function<int()> step;
    } cases[] = {
        {"the close", "0A06", false,
         [this] {
             return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "850", 2, "", "") == 0
                        ? LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0)
                        : 1;
         }},
        {"the open coupon's cancellation", "0A18", false,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(); }},
        {"the last coupon's cancellation", "0A18", true,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(); }},
        {"the automatic cancellation of the open coupon", "0A18", false,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_CupomEX)(); }},
        {"the automatic cancellation of the last coupon", "0A18", true,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_CupomEX)(); }},
    };
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string date = Format2(day);
        // The day's first coupon in a process of its own, so that the command killed is the
        // step's.
        ASSERT_TRUE(InProcess([&] { return StartDay(date, false) && SellOne(); }));
        ASSERT_TRUE(KilledAfterTheReply(c.command, [&] {
            if (!open()) return false;
            if (c.closedFirst &&
                (LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "850", 2, "", "") != 0 ||
                 LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) != 0))
                return false;
            c.step();
            return true;
        }));
        ASSERT_TRUE(InProcess([&] { return SellAndReduce((date + "032026").c_str()); }));
        ++day;
    }
    Load({.cat52 = true, .sintegra = true});
    for (int d = 1; d < day; ++d) ExpectTheJournalsCouponsAreThePrinters(d);
}

// The last step of a coupon or a receipt, its answer lost (spoiled on the line; the program goes
// on) or the program killed just after the printer's reply: the journal completes the document
// from the printer as its ordinary close or cancellation would have written it, so that every
// E14, E16, E19 and E21 line and every R04, R06 and R07 line of the day is the one a day without
// the fault gives.
TEST_P(PostReductionFiles, ADocumentsLastStepLostOrKilledEndsAsOnADayWithoutTheFault) {
    WriteConfig({.cat52 = true, .paf = true});
    auto ok = [this](std::initializer_list<std::function<int()>> calls) {
        for (const auto& call : calls)
            if (call() != 0) return false;
        return true;
    };
    auto openCoupon = [this] {
        return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "2000", 3, "un",
                                                     "2350", 2, "1800", 1) == 0;
    };
    auto pay = [this] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "4700", 2, "", ""); };
    auto close = [this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); };
    auto openReceipt = [this, ok] {
        return ok(
            {[this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0); },
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "1500", 2); }});
    };
    auto payReceipt = [this] {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", "1500", 2, "", "");
    };
    auto closeReceipt = [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0); };
    auto cancelReceipt = [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(); };
    const struct {
        const char* name;
        const char* command;           // the one whose answer is lost
        std::function<bool()> before;  // the calls before it
        std::function<int()> step;     // the call that sends it
        std::function<bool()> after;   // what the program then does
    } steps[] = {
        {"the coupon's final payment", "0A05", openCoupon, pay, [=] { return close() == 0; }},
        {"the coupon's close", "0A06", [=] { return openCoupon() && pay() == 0; }, close, {}},
        {"the receipt's close",
         "0E06",
         [=] { return openReceipt() && payReceipt() == 0; },
         closeReceipt,
         {}},
        {"the open receipt's cancellation", "0E18", openReceipt, cancelReceipt, {}},
        {"the closed receipt's cancellation",
         "0E18",
         [=] { return openReceipt() && payReceipt() == 0 && closeReceipt() == 0; },
         cancelReceipt,
         {}},
    };
    enum class Fault { kNone, kLostReply, kKilledAfterTheReply };
    int day = 1;
    for (const auto& s : steps) {
        const int reference = day;
        for (Fault fault : {Fault::kNone, Fault::kLostReply, Fault::kKilledAfterTheReply}) {
            SCOPED_TRACE(testing::Message() << s.name << ", "
                                            << (fault == Fault::kNone        ? "no fault"
                                                : fault == Fault::kLostReply ? "its answer lost"
                                                                             : "killed after it"));
            const std::string date = Format2(day);
            auto rest = [&] {
                return (!s.after || s.after()) && SellAndReduce((date + "032026").c_str());
            };
            // The day begins in a process of its own, so that the command faulted is the step's.
            ASSERT_TRUE(InProcess([&] { return StartDay(date, false) && SellOne(); }));
            auto upToTheStep = [&] { return s.before(); };
            if (fault == Fault::kNone) {
                ASSERT_TRUE(InProcess([&] { return upToTheStep() && s.step() == 0 && rest(); }));
            } else if (fault == Fault::kLostReply) {
                ASSERT_TRUE(InProcess([&] {
                    if (!upToTheStep()) return false;
                    emulator().SetControl({{"match", s.command}, {"bad_checksum", "always"}});
                    const int r = s.step();
                    emulator().ClearControl();
                    if (r == 0) std::fprintf(stderr, "the step went as if answered\n");
                    return r != 0 && rest();
                }));
            } else {
                ASSERT_TRUE(KilledAfterTheReply(s.command, [&] {
                    if (!upToTheStep()) return false;
                    s.step();
                    return true;
                }));
                ASSERT_TRUE(InProcess(rest));
            }
            if (fault != Fault::kNone) {
                ExpectTheSameLines(TheDaysDocumentLines(day), TheDaysDocumentLines(reference));
            }
            ++day;
        }
    }
}

// A document of its own whose answer was lost (spoiled on the line; the program goes on with its
// day) or whose program was killed just after the printer's reply: a reading X, the day
// opening's reading, a change fund's, a management report's or a card voucher's close. Before the
// printer's next command the journal takes the document from the printer's last one, so that every
// document line of the day (E14 to E21, R04 to R07) and SINTEGRA's 60A are those of the day without
// the fault, and the day's files are the Z's.
TEST_P(PostReductionFiles, ADocumentsLostAnswerIsTakenFromThePrintersLastDocument) {
    ExpectLostStepsTakenFromThePrinter({
        {"a reading X",
         "0802",
         {},
         [this] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(); },
         {},
         true},
        {"the day opening",
         "0805",
         {},
         [this] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(); },
         {},
         true,
         true},
        {"a change fund's close",
         "0E06",
         {},
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5000", 2); },
         {},
         true},
        {"a management report's close",
         "0E06",
         {[this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"); },
          [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("CONFERENCIA DE CAIXA"); }},
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0); },
         {},
         true},
        {"a card voucher's close",
         "0E06",
         {[this] { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0); },
          [this] {
              return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA", "1000",
                                                           3, "un", "799", 2, "F", 1);
          },
          [this] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("03", "799", 2, "", ""); },
          [this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); },
          [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("03", "799", 2, "1"); },
          [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("VIA DO CLIENTE"); }},
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0); },
         {},
         true},
    });
}

// A change to an open document whose answer was lost (spoiled on the line; the program goes on
// with the rest of the document and its day): a receipt's item, an item's discount or increase by
// amount and by percentage, by the item's number, a subtotal increase or discount, an item
// cancelled, an item's discount taken back, a payment of part; and the whole cancellation of a
// coupon's item cut before. Before the printer's next command the journal takes from the printer
// what the step did, so that every document line of the day and SINTEGRA's 60A are those of the
// day without the fault, and the day's files are the Z's.
TEST_P(PostReductionFiles, AChangeWhoseAnswerWasLostIsTakenFromThePrinter) {
    auto openReceipt = [this] {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0);
    };
    // The receipts' own totaliser, the printer's third.
    auto receive = [this](const char* value) {
        return [this, value] { return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("03", value, 2); };
    };
    auto pay = [this](const char* value) {
        return [this, value] {
            return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", value, 2, "", "");
        };
    };
    auto close = [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0); };
    auto itemAdjustment = [this](const char* value, int discount, int percent) {
        return [=, this] {
            return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item)(value, 2, discount,
                                                                        percent);
        };
    };
    auto subtotalAdjustment = [this](const char* value, int discount, int percent) {
        return [=, this] {
            return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)(value, 2, discount,
                                                                            percent);
        };
    };
    ExpectLostStepsTakenFromThePrinter({
        {"a receipt's item",
         "0E15",
         {openReceipt},
         receive("1500"),
         {receive("1000"), pay("2500"), close}},
        {"a receipt item's discount",
         "0E16",
         {openReceipt, receive("1500")},
         itemAdjustment("100", 1, 0),
         {pay("1400"), close}},
        {"a receipt item's increase by percentage",
         "0E16",
         {openReceipt, receive("1500")},
         itemAdjustment("1000", 0, 1),
         {pay("1650"), close}},
        {"a receipt item's discount by its number",
         "0E17",
         {openReceipt, receive("1500"), receive("1000")},
         [this] {
             return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)("1", "100", 2, 1, 0);
         },
         {pay("2400"), close}},
        {"a receipt's subtotal increase",
         "0E16",
         {openReceipt, receive("1500")},
         subtotalAdjustment("100", 0, 0),
         {pay("1600"), close}},
        {"a receipt's subtotal discount by percentage",
         "0E16",
         {openReceipt, receive("1500")},
         subtotalAdjustment("1000", 1, 1),
         {pay("1350"), close}},
        {"a receipt's item cancelled",
         "0E18",
         {openReceipt, receive("1500"), receive("1000")},
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Item)("1"); },
         {pay("1000"), close}},
        {"a receipt item's discount taken back",
         "0E18",
         {openReceipt, receive("1500"), itemAdjustment("100", 1, 0)},
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item)(1); },
         {pay("1500"), close}},
        {"a receipt's payment of part",
         "0E1A",
         {openReceipt, receive("1500")},
         pay("1000"),
         {pay("500"), close}},
        {"the whole cancellation of a coupon's item cut before",
         "0A18",
         {[this] { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0); },
          [this] {
              return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "3000", 3,
                                                           "un", "1000", 2, "1800", 1);
          },
          [this] {
              return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000315507", "FEIJAO 1 KG", "1000",
                                                           3, "un", "2350", 2, "1800", 1);
          },
          [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", "1000", 3); }},
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("1"); },
         {[this] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""); },
          [this] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); }}},
    });
}

// A step that prints a document the printer's last-document answer does not tell (the
// fiscal-memory reading printed after a reading X, a payment moved between the methods of the
// last receipt), its answer lost; and a receipt's item whose program was killed just after the
// printer's reply, which the printer does not tell item by item: the day's files name that
// document incomplete, never write it as another document nor leave it out unsaid.
TEST_P(PostReductionFiles, ADocumentThePrinterNoLongerTellsIsNamedIncomplete) {
    WriteConfig({.cat52 = true, .paf = true});
    auto openReceipt = [this] {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0) == 0;
    };
    auto receive = [this](const char* value) {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", value, 2) == 0;
    };
    auto payAndClose = [this](const char* value) {
        return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", value, 2, "", "") == 0 &&
               LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0) == 0;
    };
    const struct {
        const char* name;
        const char* command;
        bool killed;   // else its answer lost
        int document;  // the document left incomplete, counted from the day's first
        std::function<bool()> before;
        std::function<int()> step;
        std::function<bool()> after;
    } steps[] = {
        {"the fiscal-memory reading printed after a reading X",
         "0910",
         false,
         3,
         [this] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)() == 0; },
         [this] {
             return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("01012000", "31122099", 0x05,
                                                                  nullptr, "", nullptr, 0);
         },
         {}},
        {"a payment of the last receipt moved to another method",
         "0E10",
         false,
         3,
         [=] { return openReceipt() && receive("1500") && payAndClose("1500"); },
         [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("01", "02", "1500", 2); },
         {}},
        {"a receipt's item, the program killed after the reply", "0E15", true, 2, openReceipt,
         [=] { return receive("1500") ? 0 : 1; },
         [=] { return receive("1000") && payAndClose("2500"); }},
    };
    int day = 1;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string date = Format2(day);
        ASSERT_TRUE(InProcess([&] { return StartDay(date, false) && SellOne(); }));
        auto state = emulator().ReadState();
        const int64_t coo = Counter(state, 1) - 1 + s.document;
        auto rest = [&] {
            return (!s.after || s.after()) && SellAndReduce((date + "032026").c_str());
        };
        if (s.killed) {
            ASSERT_TRUE(KilledAfterTheReply(s.command, [&] {
                if (!s.before()) return false;
                s.step();
                return true;
            }));
            ASSERT_TRUE(InProcess(rest));
        } else {
            ASSERT_TRUE(InProcess([&] {
                if (!s.before()) return false;
                emulator().SetControl({{"match", s.command}, {"bad_checksum", "always"}});
                const int r = s.step();
                emulator().ClearControl();
                return r != 0 && rest();
            }));
        }
        const std::string entry =
            DaysLogEntry(FileContent(PrinterFolder() + "temp_ctp.log"), Serial(), day);
        char named[80];
        std::snprintf(named, sizeof named, "DOCUMENTOS INCOMPLETOS NA JORNADA: COO %06lld\n",
                      static_cast<long long>(coo));
        EXPECT_NE(entry.find(named), std::string::npos) << entry;
        std::vector<std::string> lines, e12;
        ReadTheDaysFile(day, &lines, &e12);
        if (HasFatalFailure()) return;
        // No line writes the document the printer did not tell as another one.
        for (const std::string& r : RecordsOfType(lines, "E16"))
            EXPECT_TRUE(Num(r, 47, 52) != coo || Field(r, 75, 76) == "CN") << r;
        ++day;
    }
}

// A document's end whose answer was lost, followed straight by the day's end (no other document
// comes to complete it): the reading X or the reduction Z completes it first, in the process that
// lost the answer or in a new one.
TEST_P(PostReductionFiles, ACouponsCloseLostIsCompletedBeforeTheDaysEnd) {
    int day = 1;
    ExpectTheDaysEndCompletesALostEnd(DocumentEndKind::kCouponClose, false, day);
}

TEST_P(PostReductionFiles, AReceiptsCloseLostIsCompletedBeforeTheDaysEnd) {
    int day = 1;
    ExpectTheDaysEndCompletesALostEnd(DocumentEndKind::kReceiptClose, false, day);
}

TEST_P(PostReductionFiles, AClosedReceiptsCancellationLostIsCompletedBeforeTheDaysEnd) {
    int day = 1;
    ExpectTheDaysEndCompletesALostEnd(DocumentEndKind::kReceiptCancelledAfterClose, false, day);
}

TEST_P(PostReductionFiles, AClosedCouponsCancellationLostIsCompletedBeforeTheDaysEnd) {
    int day = 1;
    ExpectTheDaysEndCompletesALostEnd(DocumentEndKind::kCouponCancelledAfterClose, false, day);
}

// The same ends with the program killed just after the printer's reply, and the day ended by the
// restarted program.
TEST_P(PostReductionFiles, ADocumentsEndKilledAfterTheReplyIsCompletedBeforeTheDaysEnd) {
    int day = 1;
    for (DocumentEndKind kind : {DocumentEndKind::kCouponClose, DocumentEndKind::kReceiptClose,
                                 DocumentEndKind::kReceiptCancelledAfterClose,
                                 DocumentEndKind::kCouponCancelledAfterClose}) {
        ExpectTheDaysEndCompletesALostEnd(kind, true, day);
        if (HasFatalFailure()) return;
    }
}

// A coupon's close whose answer was lost, and next a reading that prints a document of its own
// (the reading X without its extras, the reading X saved to a file, the fiscal-memory reading and
// the detail-memory readings by COO and by date, each printed): the reading completes the coupon
// first, so that the day's files carry every coupon at its net and no document incomplete.
TEST_P(PostReductionFiles, AReadingPrintedAfterALostCloseFindsTheCouponCompleted) {
    Load({.cat52 = true});
    ASSERT_TRUE(StartDay("01", false));
    const std::string saved = tempDir() + "/leitura-x.txt";
    int32_t offset = 0, more = 0;
    const std::pair<const char*, std::function<int()>> readings[] = {
        {"the reading X without its extras",
         [this] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraXEX)(); }},
        {"the reading X saved",
         [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_Salvar_LeituraX)(saved.c_str()); }},
        {"the fiscal-memory reading printed",
         [this] {
             return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("01012000", "31122099", 0x05,
                                                                  nullptr, "", nullptr, 0);
         }},
        {"the detail-memory reading by COO printed",
         [&] {
             return LOAD_EXPORT(TAVRO_Leitura_MFD)("1", "999999", 0, 1, "", nullptr, &offset,
                                                   &more);
         }},
        {"the detail-memory reading by date printed",
         [&] {
             return LOAD_EXPORT(TAVRO_Leitura_MFD_Data)("01032026", "01032026", 0, 1, "", nullptr,
                                                        &offset, &more);
         }},
    };
    for (const auto& [name, reading] : readings) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "2000", 3,
                                                        "un", "2350", 2, "1800", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "4700", 2, "", ""), 0);
        emulator().SetControl({{"match", "0A06"}, {"bad_checksum", "always"}});
        EXPECT_NE(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        emulator().ClearControl();
        ASSERT_EQ(reading(), 0);
    }
    // With nothing unanswered since, the journal asks the printer nothing before the next one.
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    const auto sent = emulator().Received();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(NativeCommandOf(sent.front().bytes), "0802");
    ASSERT_EQ(Reduce("01032026"), 0);
    ExpectTheDaysFilesAreTheZs(1);
    std::vector<std::string> lines, e12;
    ReadTheDaysFile(1, &lines, &e12);
    if (HasFatalFailure()) return;
    const auto e14 = RecordsOfType(lines, "E14");
    ASSERT_EQ(e14.size(), std::size(readings));
    for (const std::string& r : e14) EXPECT_EQ(Num(r, 109, 122), 4700) << r;
}

// A payment the journal missed is taken from the printer's payment table, whose amount in the
// open coupon is read as this coupon's, only where the payments then make what the coupon's state
// says was paid: one given with change (100.00 for 47.00), its answer lost, is taken whole, as the
// day without the fault records it; a table that does not give the coupon's payments whole (a
// payment under a position the table leaves blank) marks the coupon incomplete instead.
TEST_P(PostReductionFiles, APaymentTakenFromThePrinterMustMakeWhatTheCouponWasPaid) {
    WriteConfig({.cat52 = true, .paf = true, .sintegra = true});
    auto open = [this](const std::string& date) {
        return StartDay(date, false) &&
               LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) == 0 &&
               LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000100103", "ARROZ 5 KG", "2000", 3, "un",
                                                     "2350", 2, "1800", 1) == 0;
    };
    auto pay = [this](const char* amount) {
        return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", amount, 2, "", "");
    };
    auto closeAndReduce = [this](const std::string& date) {
        return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0 && EndTheDay(date, false);
    };
    // Day 1 without the fault, day 2 with the payment's answer lost.
    for (int day : {1, 2}) {
        const std::string date = Format2(day);
        ASSERT_TRUE(InProcess([&] {
            if (!open(date)) return false;
            if (day == 2) emulator().SetControl({{"match", "0A05"}, {"bad_checksum", "always"}});
            const int paid = pay("10000");
            emulator().ClearControl();
            return (paid == 0) == (day == 1) && closeAndReduce(date);
        }));
        ExpectTheDaysFilesAreTheZs(day);
    }
    ExpectTheSameLines(TheDaysDocumentLines(2), TheDaysDocumentLines(1));

    // Day 3: 20.00 paid and recorded; the printer then holds 15.00 more under the method and 12.00
    // under a blank position of its table, which the restarted program never heard of.
    ASSERT_TRUE(InProcess([&] { return open("03") && pay("2000") == 0; }));
    emulator().Stop();
    auto state = emulator().ReadState();
    ASSERT_EQ(state["coupon_payments"], "1:2000");
    state["coupon_payments"] = "1:2000;1:1500;5:1200";
    const std::string coo = state["coupon"].substr(2, state["coupon"].find(',', 2) - 2);
    {
        std::ofstream out(emulator().statePath(), std::ios::trunc);
        for (const auto& [key, value] : state) out << key << "=" << value << "\n";
    }
    ASSERT_TRUE(emulator().Start(EmulatorSetup())) << emulator().error();
    ASSERT_TRUE(InProcess([&] { return closeAndReduce("03"); }));
    const std::string entry =
        DaysLogEntry(FileContent(PrinterFolder() + "temp_ctp.log"), Serial(), 3);
    char named[64];
    std::snprintf(named, sizeof named, "DOCUMENTOS INCOMPLETOS NA JORNADA: COO %06d",
                  std::atoi(coo.c_str()));
    EXPECT_NE(entry.find(named), std::string::npos) << entry;
}

// A change fund whose receipt opening's answer was spoiled on the line (the printer opened the
// receipt): the program goes on selling, and the day still gets its files, the receipt the
// printer opened followed by the journal instead of costing the day.
TEST_P(PostReductionFiles, AReceiptTheJournalNeverHeardOfCostsNoDayItsFiles) {
    Load({.cat52 = true});
    ASSERT_TRUE(StartDay("01", false));
    ASSERT_TRUE(SellOne());
    emulator().SetControl({{"match", "0E01"}, {"bad_checksum", "always"}});
    EXPECT_NE(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5000", 2), 0);
    emulator().ClearControl();
    ASSERT_TRUE(SellAndReduce("01032026"));
    ExpectTheDaysOwnFile(1, 0, 2);
}

// A withdrawal whose close's answer was spoiled on the line (the printer closed the receipt): the
// next command completes the journal's receipt with the printer's total, so that its E19 carries
// the withdrawal's value as subtotal and total.
TEST_P(PostReductionFiles, AReceiptCloseTheJournalMissedTakesItsTotalFromThePrinter) {
    Load({.cat52 = true});
    ASSERT_TRUE(StartDay("01", false));
    ASSERT_TRUE(SellOne());
    emulator().SetControl({{"match", "0E06"}, {"bad_checksum", "always"}});
    EXPECT_NE(LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("1000", 2), 0);
    emulator().ClearControl();
    ASSERT_TRUE(SellAndReduce("01032026"));
    ExpectTheDaysOwnFile(1, 0, 2);
    const std::string file = data_ + "/TV0" + Serial().substr(Serial().size() - 5) + ".13Q";
    const auto e19 = RecordsOfType(ReadRecords(file), "E19");
    ASSERT_EQ(e19.size(), 1u);
    EXPECT_EQ(Num(e19[0], 67, 80), 1000) << e19[0];
    EXPECT_EQ(Num(e19[0], 109, 122), 1000) << e19[0];
}

// An item sale whose answer was spoiled on the line (the printer registered the item): the next
// command completes the journal's coupon with the printer's item, and the day's files carry the
// coupon as the printer's reduction does.
TEST_P(PostReductionFiles, AnItemTheJournalMissedIsTakenFromThePrinter) {
    Load({.cat52 = true});
    ASSERT_TRUE(StartDay("01", false));
    auto sell = [&](const char* code, const char* description) {
        return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(code, description, "1000", 3, "un", "799", 2,
                                                     "F", 1);
    };
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(sell("7891000053508", "OLEO DE SOJA"), 0);
    emulator().SetControl({{"match", "0A02"}, {"bad_checksum", "always"}});
    EXPECT_NE(sell("7891000053509", "OLEO DE MILHO"), 0);
    emulator().ClearControl();
    ASSERT_EQ(sell("7891000053510", "AZEITE"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "2397", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    ASSERT_EQ(Reduce("01032026"), 0);

    const std::string file = data_ + "/TV0" + Serial().substr(Serial().size() - 5) + ".13Q";
    ASSERT_TRUE(std::filesystem::is_regular_file(file))
        << FileContent(PrinterFolder() + "temp_ctp.log") << FileContent(data_ + "/temp_ctp.log");
    const auto lines = ReadRecords(file);
    const auto e12 = RecordsOfType(lines, "E12");
    ASSERT_EQ(e12.size(), 1u);
    EXPECT_EQ(Num(e12[0], 87, 100), 3 * 799);
    const auto e14 = RecordsOfType(lines, "E14");
    ASSERT_EQ(e14.size(), 1u);
    EXPECT_EQ(Num(e14[0], 109, 122), 3 * 799);
    const auto e15 = RecordsOfType(lines, "E15");
    ASSERT_EQ(e15.size(), 3u);
    EXPECT_NE(e15[1].find("OLEO DE MILHO"), std::string::npos) << e15[1];
    const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
    EXPECT_NE(log.find("00000000002397    00000000002397"), std::string::npos) << log;
}

// A change to the open coupon whose answer was spoiled on the line (the printer made it): an item
// cancelled, a discount or increase on the subtotal or on the last item, a partial cancellation;
// the program sells on or pays and closes. Where the printer's state tells the change whole (its
// items one by one, the subtotal's adjustment by kind and amount), the journal takes it from the
// printer, and the day's E14 and 60A are the printer's own. A partial cancellation is not told
// whole: the coupon is named incomplete in the logs rather than passed off as the printer's.
TEST_P(PostReductionFiles, ACouponChangeTheJournalMissedIsTakenFromThePrinterWhereItTells) {
    WriteConfig({.cat52 = true, .sintegra = true});
    const struct {
        const char* name;
        const char* command;  // the command whose answer is spoiled
        std::function<int()> change;
        bool sellsOn;
        bool told;                    // the printer tells the change whole
        std::function<int()> before;  // a change made whole first (none when empty)
    } cases[] = {
        {"an item cancellation", "0A18",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("002"); }, true, true},
        {"a subtotal discount", "0A04",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("300", 2, 1, 0); },
         false, true},
        {"a subtotal increase in percent", "0A04",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("1000", 2, 0, 1); },
         false, true},
        {"an item discount", "0A04",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", 2, 1, 0); }, true,
         true},
        {"an item discount taken back", "0A18",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item)(1); }, true,
         true,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", 2, 1, 0); }},
        {"a subtotal increase taken back", "0A18",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal)(0); },
         false, true,
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("40", 2, 0, 0); }},
        {"a partial item cancellation", "0A15",
         [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("002", "500", 3); }, false,
         false},
    };
    int day = 1;
    size_t succeededBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string date = Format2(day);
        auto state = emulator().ReadState();
        const int64_t coo = Counter(state, 1) + 1;
        auto sell = [this] {
            return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7891000053508", "OLEO DE SOJA", "1000", 3,
                                                         "un", "799", 2, "F", 1);
        };
        ASSERT_TRUE(InProcess([&] {
            if (!StartDay(date, false) ||
                LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0) != 0 || sell() != 0 ||
                sell() != 0 || (c.before && c.before() != 0))
                return false;
            emulator().SetControl({{"match", c.command}, {"bad_checksum", "always"}});
            const int spoiled = c.change();
            emulator().ClearControl();
            if (spoiled == 0) return false;
            if (c.sellsOn && sell() != 0) return false;
            // More than the coupon comes to: the printer gives change.
            return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", "") == 0 &&
                   LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0) == 0 &&
                   Reduce((date + "032026").c_str()) == 0;
        }));
        char text[16];
        std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(coo));
        const std::string incomplete =
            std::string("DOCUMENTOS INCOMPLETOS NA JORNADA: COO ") + text;
        const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
        const size_t succeeded = Occurrences(log, "ARQUIVO COTEPE GERADO COM SUCESSO");
        if (c.told) {
            EXPECT_EQ(log.find(incomplete), std::string::npos) << log;
            EXPECT_EQ(succeeded, succeededBefore + 1) << log;
        } else {
            EXPECT_NE(log.find(incomplete + "\n"), std::string::npos) << log;
            EXPECT_NE(FileContent(DayLog()).find(incomplete), std::string::npos);
        }
        // A change taken from the printer leaves every totaliser equal to the reduction's; the
        // day of one the files miss does not pass as agreeing with its reduction.
        const std::string named = "TOTALIZADOR DIFERENTE DA REDU\xC7\xC3O Z: ";
        if (c.told) {
            EXPECT_EQ(log.find(named), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n"),
                      std::string::npos)
                << log;
        }
        succeededBefore = succeeded;
        ++day;
    }
    Load({.cat52 = true, .sintegra = true});
    for (int d = 1; d < day; ++d) {
        if (cases[d - 1].told) ExpectTheJournalsCouponsAreThePrinters(d);
    }
}

// A full disk (no file may grow) while one record of a coupon is written, the coupon's opening or
// its item: the printer sells it, the journal cannot record it whole. The day still gets its
// files from every other document (the coupon sold before is in them), its job ends as for any
// day whose files fall short of the reduction (result 2, its log lines), and the logs name the
// coupon the journal missed.
TEST_P(PostReductionFiles, AFullDiskCostsTheDayOnlyTheDocumentItHit) {
    WriteConfig({.cat52 = true});
    enum Step { kOpening, kItem };
    const struct {
        const char* name;
        Step failing;
        bool recorded;  // the coupon's opening reached the journal
    } cases[] = {{"at the opening", kOpening, false}, {"at the item", kItem, true}};
    int day = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string date = Format2(day);
        auto state = emulator().ReadState();
        const int64_t sold = Counter(state, 1) + 1, hit = sold + 1;
        ASSERT_TRUE(InProcess([&] {
            signal(SIGXFSZ, SIG_IGN);
            auto at = [&](Step step, const std::function<int()>& call) {
                const rlimit full{0, RLIM_INFINITY}, room{RLIM_INFINITY, RLIM_INFINITY};
                if (step == c.failing) setrlimit(RLIMIT_FSIZE, &full);
                const int r = call();
                if (step == c.failing) setrlimit(RLIMIT_FSIZE, &room);
                return r;
            };
            if (!StartDay(date, false) || !SellOne()) return false;
            const int results[] = {
                at(kOpening,
                   [&] { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0); }),
                at(kItem,
                   [&] {
                       return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(
                           "7891000053508", "OLEO DE SOJA", "1000", 3, "un", "799", 2, "F", 1);
                   }),
                LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "799", 2, "", ""),
                LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), Reduce((date + "032026").c_str())};
            for (int r : results) {
                if (r != 0) return false;
            }
            return true;
        }));
        std::vector<std::string> lines, e12;
        ReadTheDaysFile(day, &lines, &e12);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Num(e12[0], 87, 100), 2 * 799) << "the reduction, as the printer made it";
        std::map<int64_t, int64_t> coupons;  // COO: net total
        for (const std::string& r : RecordsOfType(lines, "E14"))
            coupons[Num(r, 53, 58)] = Num(r, 109, 122);
        EXPECT_EQ(coupons[sold], 799) << "the coupon sold before the full disk";
        EXPECT_EQ(coupons.size(), c.recorded ? 2u : 1u);
        char coo[16];
        std::snprintf(coo, sizeof coo, "%06lld", static_cast<long long>(hit));
        const std::string log = FileContent(PrinterFolder() + "temp_ctp.log");
        EXPECT_NE(log.find("ARQUIVO COTEPE GERADO COM TOTAIS DIFERENTES DA REDU\xC7\xC3O Z\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(std::string("DOCUMENTOS INCOMPLETOS NA JORNADA: COO ") + coo + "\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(std::filesystem::exists(data_ + "/temp_ctp.log")) << "no day ruled corrupt";
        const std::string dayLog = FileContent(DayLog());
        EXPECT_NE(dayLog.find("Arquivo gerado com totais diferentes da Redu\xE7\xE3o Z: jornada "
                              "799, Redu\xE7\xE3o Z 1598."),
                  std::string::npos);
        EXPECT_NE(dayLog.find(std::string("DOCUMENTOS INCOMPLETOS NA JORNADA: COO ") + coo),
                  std::string::npos);
        EXPECT_NE(dayLog.find("o documento COO " + std::to_string(hit) + " ficou incompleto"),
                  std::string::npos);
        ++day;
    }
}

// The programme comes on in the middle of a day: the journal's day starts with its first coupon.
// The day ends with the programme off again, so its reduction never reaches the journal: the next
// opening finds that day without its reduction, says so in the base folder's log and keeps the
// journal in the day's archive; no file is made from it.
TEST_P(PostReductionFiles, ADayOpeningArchivesADayWhoseReductionTheJournalMissed) {
    Load({});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("090326", "090000", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_CAT52_Auto)(1), 0);
    ASSERT_TRUE(SellOne());
    ASSERT_TRUE(std::filesystem::exists(PrinterFolder() + "Temp/temp_ctp.dat"));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_CAT52_Auto)(0), 0);
    char crz[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("09032026", "180000", 's', crz), 0);

    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_CAT52_Auto)(1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("100326", "090000", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    EXPECT_EQ(FileContent(data_ + "/temp_ctp.log"),
              "Arquivo COTEPE n\xE3o gerado. Arquivo de dados corrompido\n");
    const std::string archive =
        PrinterFolder() + "TVDAT" + Serial().substr(Serial().size() - 5) + "93Q.zip";
    ASSERT_TRUE(std::filesystem::is_regular_file(archive));
    const std::string check =
        "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.exit(z.testzip() is not None)\" '" +
        archive + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_FALSE(std::filesystem::exists(CotepeFile()));
}

// A saved sales journal given to the data-file job as the detail tape: the day's files under the
// output base, from the journal and the fiscal memory the post-reduction job downloaded; the saved
// file stays as it was.
TEST_P(PostReductionFiles, ASavedJournalGivesTheDataFileJobTheDaysFiles) {
    Load({.cat52 = true});
    PlayDay();
    if (HasFatalFailure()) return;
    const std::string zip =
        PrinterFolder() + "TVDAT" + Serial().substr(Serial().size() - 5) + "93Q.zip";
    const std::string saved = tempDir() + "/saved";
    std::filesystem::create_directories(saved);
    const std::string extract =
        "python3 -c \"import sys, zipfile; "
        "zipfile.ZipFile(sys.argv[1]).extract('temp_ctp.dat', sys.argv[2])\" '" +
        zip + "' '" + saved + "'";
    ASSERT_EQ(std::system(extract.c_str()), 0) << extract;
    const std::string journal = saved + "/temp_ctp.dat";
    const std::string memory = PrinterFolder() + "Temp/temp_mf_inc.bin";
    const std::string before = FileContent(journal);
    ASSERT_FALSE(before.empty());

    const std::string base = tempDir() + "/out/dia";
    std::filesystem::create_directories(tempDir() + "/out");
    // Both memories' COTEPE file (3) with PAF-ECF (+8), and SINTEGRA.
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Dados_Arquivos_MF_MFD)(
            "09032026", "09032026", 0, 0, 11, 0x0F, base.c_str(), memory.c_str(), journal.c_str()),
        0)
        << JobLines();
    const auto cotepe = ReadRecords(base + "_CTP.txt");
    EXPECT_EQ(RecordsOfType(cotepe, "E14").size(), 2u);
    EXPECT_EQ(RecordsOfType(cotepe, "E12").size(), 1u);
    EXPECT_EQ(RecordsOfType(ReadRecords(base + "_PAF.txt"), "R04").size(), 2u);
    EXPECT_TRUE(std::filesystem::is_regular_file(base + "_SIN.txt"));
    EXPECT_EQ(FileContent(journal), before);
}

INSTANTIATE_TEST_SUITE_P(Generations, PostReductionFiles,
                         ::testing::Values(Profile{"k21-lmii", "TV041500000000000201"},
                                           Profile{"k28-lmiii@310", "TV081500000000001234"}),
                         [](const auto& info) {
                             return std::string(info.param.name).substr(0, 8) == "k21-lmii"
                                        ? std::string("Generation2")
                                        : std::string("Generation3");
                         });

}  // namespace
}  // namespace e2e
