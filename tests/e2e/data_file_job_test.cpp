// The data-file job end to end: two business days played on the strict emulator through the
// exported names, then the tax files of a range asked of the job through its exported names,
// downloaded from the printer and again from the images saved by the binaries' entry point with
// the port closed. Every file is held to what the days played (support/tax_file_runs.h); the
// COTEPE file and the mirror are signed; the parameter errors leave their words; faults on the
// link make the job take its second attempt and its forced dump, and a run that fails leaves no
// file of its set and keeps an earlier one.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/exported_till.h"
#include "e2e/printer_session.h"
#include "e2e/progress_watcher.h"
#include "images/image_header.h"
#include "support/business_days.h"
#include "support/rsa_test_key.h"
#include "support/tax_file_runs.h"

namespace e2e {
namespace {

namespace taxruns = testsupport::taxruns;
using taxfiles::ReportOutputMux;

// Every output: COTEPE of both memories with PAF-ECF (3 + 8); the mirror of every document kind
// but the fiscal-memory reading, and the XML export of every kind (the second byte 0xFF); every
// SINTEGRA record and SPED's profile 1.
constexpr int kBothMemoriesWithPaf = 11;
constexpr int kEveryMirrorAndXml = 0xFFFB;
constexpr int kEverySintegraAndSped = 0x017F;

class DataFileJob : public PrinterSession, public ExportedTill<DataFileJob> {
public:
    using PrinterSession::Export;

protected:
    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        std::filesystem::create_directories(data_);
        WriteFile(data_ + "/ead_privada.pem", key.privatePem);
        WriteFile(data_ + "/ead_publica.pem", key.publicPem);
    }

    int Coo() override { return PrinterSession::Coo(); }

    void PlayDays() {
        testsupport::PlayTwoBusinessDays(*this, Crz(), played_);
        ASSERT_FALSE(HasFatalFailure());
    }

    int Job(const std::string& first, const std::string& last, int rangeKind, int mask, int cotepe,
            int sintegra, const std::string& base) {
        return LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(first.c_str(), last.c_str(), rangeKind, mask,
                                                     cotepe, sintegra, base.c_str());
    }
    int JobOnFiles(const std::string& first, const std::string& last, int rangeKind, int mask,
                   int cotepe, int sintegra, const std::string& base, const std::string& mf,
                   const std::string& mfd) {
        return LOAD_EXPORT(TAVRO_Obter_Dados_Arquivos_MF_MFD)(
            first.c_str(), last.c_str(), rangeKind, mask, cotepe, sintegra, base.c_str(),
            mf.c_str(), mfd.c_str());
    }

    // The job's work folder, where its images stay between runs.
    std::string WorkImage(const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
            if (entry.path().filename() == name) return entry.path().string();
        }
        return "";
    }

    // The native commands the printer received since the mark.
    std::multiset<std::string> CommandsReceived() {
        std::multiset<std::string> out;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native") out.insert(NativeCommandOf(f.bytes));
        return out;
    }

    // The job's own lines of the day log, for a failure's message.
    std::string DebugLines() {
        std::string out, log = DayLog();
        size_t at = 0;
        while ((at = log.find("ProcessMemoryImages", at)) != std::string::npos) {
            out += log.substr(at, log.find('\n', at) - at) + "\n";
            ++at;
        }
        return out;
    }
    std::string DayLog() {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(workDir())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.rfind("tvlog_", 0) == 0 &&
                entry.path().extension() == ".txt")
                all += ReadFile(entry.path().string());
        }
        return all;
    }

    void SetTaxFileTexts() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_Sintegra)(
                      "PADARIA DO TESTE LTDA", "RUA DAS FLORES", "123", "SALA 2", "CENTRO",
                      "CURITIBA", "80000000", "PR", "4133330000", "41999990000", "MARIA"),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_SPED)("7", "01.0-2", "5102", "0", "2C"), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_PAFECF)(
                      "11222333000144", "ISENTO", "ISENTO", "SOFTWARE HOUSE DO TESTE", "PAF TESTE",
                      "1.0.0", "0123456789ABCDEF0123456789ABCDEF", "0001"),
                  0);
    }

    // The EAD line at the file's end, opened with the public key by openssl: the block it
    // recovers holds the MD5 digest of everything before the line.
    void ExpectOpensslRecoversTheDigest(const std::string& file) {
        const std::string content = ReadFile(file);
        ASSERT_GE(content.size(), taxfiles::kEadLineLength);
        const std::string line = content.substr(content.size() - taxfiles::kEadLineLength);
        std::string signature;
        for (size_t i = 3; i + 1 < line.size(); i += 2)
            signature.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        const std::string sig = file + ".sig", block = file + ".rec", part = file + ".part",
                          digest = file + ".md5";
        WriteFile(sig, signature);
        WriteFile(part, content.substr(0, content.size() - line.size()));
        const std::string command = "openssl pkeyutl -verifyrecover -pubin -inkey '" + data_ +
                                    "/ead_publica.pem' -pkeyopt rsa_padding_mode:none -in '" + sig +
                                    "' -out '" + block + "' 2>&1 && openssl dgst -md5 " +
                                    "-binary '" + part + "' > '" + digest + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(ReadFile(block).substr(1, 16), ReadFile(digest)) << file;
        for (const std::string& scratch : {sig, block, part, digest})
            std::filesystem::remove(scratch);
    }

    taxruns::RangeRun BothDays() const {
        return taxruns::FilterRange("both days", taxfiles::RangeFilter::kDays, played_.dayNumber[0],
                                    played_.dayNumber[1], 1);
    }

    testsupport::PlayedDays played_;
};

// Records of every output of a set, by file, EAD lines left out.
std::map<std::string, std::vector<std::string>> SetRecords(const std::string& base) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& name : taxruns::OutputNames(base)) {
        const std::string suffix = name.substr(base.size());
        if (suffix == "_.xml" || suffix == "_ESP.txt") {
            out[suffix] = {taxfiles::testing::FileContent(name)};
            continue;
        }
        for (const std::string& r : taxfiles::testing::ReadRecords(name))
            if (r.compare(0, 3, "EAD") != 0) out[suffix].push_back(r);
    }
    return out;
}

// The fields of SPED's C400 lines of a set.
std::vector<std::vector<std::string>> EquipmentOf(const std::string& base) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line :
         taxfiles::testing::ReadRecords(ReportOutputMux::SpedName(base))) {
        std::vector<std::string> f = taxruns::SpedFields(line);
        if (f.at(0) == "C400") out.push_back(std::move(f));
    }
    return out;
}

// BlockRegister on: the COTEPE file without its blank records, as the content checks read it.
class DataFileJobWithoutFillers : public DataFileJob {
protected:
    std::string LaterConfiguration() const override {
        return "<BlockRegister>1</BlockRegister><SetLocaleParcial>1</SetLocaleParcial>";
    }
};

TEST_F(DataFileJobWithoutFillers,
       TheDaysFilesComeFromThePrinterAndAgainFromItsSavedImagesWithThePortClosed) {
    PlayDays();
    SetTaxFileTexts();
    const taxruns::PrinterFacts printer = [&] {
        const std::string mf = Path("facts-mf.bin");
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(mf.c_str()), 0);
        return taxruns::ReadPrinterFacts(mf, workDir());
    }();
    ASSERT_FALSE(HasFatalFailure());

    emulator().ClearFrames();
    const std::string base = Path("job");
    ASSERT_EQ(Job(played_.dateText[0], played_.dateText[1], 0, kEveryMirrorAndXml,
                  kBothMemoriesWithPaf, kEverySintegraAndSped, base),
              0)
        << Status();
    // The first download of a run reads the range, never the whole memory.
    EXPECT_EQ(CommandsReceived().count("090E"), 0u);
    {
        SCOPED_TRACE("downloaded from the printer");
        taxruns::CheckRunFiles(base, played_, BothDays(), {}, taxruns::Sources::kWithFiscalMemory);
        taxruns::CheckPeriodAndTotalsOrder(base);
        taxruns::CheckPrinterIdentityAndCounters(base, printer,
                                                 taxruns::Sources::kWithFiscalMemory);
        taxruns::CheckDigitsOnlyFields(base);
        taxruns::CheckRequiredFields(base, {});
        taxruns::CheckCouponNets(base, {});
    }
    // The texts the application set appear where they belong.
    const std::string sintegra = ReadFile(ReportOutputMux::SintegraName(base));
    EXPECT_NE(sintegra.find("PADARIA DO TESTE LTDA"), std::string::npos) << "record 10";
    EXPECT_NE(sintegra.find("RUA DAS FLORES"), std::string::npos) << "record 11";
    EXPECT_NE(ReadFile(ReportOutputMux::PafName(base)).find("SOFTWARE HOUSE DO TESTE"),
              std::string::npos)
        << "R01";
    // SPED's C400: the model code and the cash register's number the application gave.
    const auto equipment = EquipmentOf(base);
    EXPECT_FALSE(equipment.empty()) << "no C400";
    for (const std::vector<std::string>& f : equipment) {
        EXPECT_EQ(f.at(1), "2C");
        EXPECT_EQ(f.back(), "7");
    }

    // A COO range: the mirror of those documents alone.
    const std::vector<testsupport::PlayedDocument> firstDay = played_.Of(played_.dayNumber[0]);
    const int64_t cooFrom = firstDay.at(1).coo, cooTo = firstDay.at(3).coo;
    const std::string byCoo = Path("coo");
    ASSERT_EQ(Job(std::to_string(cooFrom), std::to_string(cooTo), 2, 0xFF, 0, 0, byCoo), 0)
        << Status();
    std::set<int64_t> inRange;
    for (const auto& d : played_.documents)
        if (d.coo >= cooFrom && d.coo <= cooTo) inRange.insert(d.coo);
    EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(byCoo)), inRange);

    // The same range from the images the binaries' entry point saves, processed without a port.
    const std::string mf = Path("mf.bin"), mfd = Path("mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(played_.dateText[0], played_.dateText[1],
                                                         0, mf.c_str(), mfd.c_str()),
              0)
        << Status();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
    const std::string given = Path("given");
    ASSERT_EQ(JobOnFiles(played_.dateText[0], played_.dateText[1], 0, kEveryMirrorAndXml,
                         kBothMemoriesWithPaf, kEverySintegraAndSped, given, mf, mfd),
              0)
        << Status();
    auto fromPrinter = SetRecords(base), fromFiles = SetRecords(given);
    // Only the printer's position at the run (E11: its counters and clock, E02's grand total)
    // tells the two apart: the files carry no printer to ask.
    for (auto* set : {&fromPrinter, &fromFiles}) {
        auto& ctp = (*set)["_CTP.txt"];
        std::erase_if(ctp, [](const std::string& r) {
            return r.compare(0, 3, "E11") == 0 || r.compare(0, 3, "E02") == 0;
        });
    }
    EXPECT_EQ(fromFiles, fromPrinter);
}

// Every run names the printer's owner and the printer as the printer knows them, whichever memory
// the run reads: the tape alone by reductions (E01 and E02 from the printer: its type, brand,
// model, basic software with the date it was recorded, the user's registration), SINTEGRA and SPED
// alone (record 10's CNPJ and IE, C400's model), the fiscal memory's extended kind (E01 of both
// sets), and the saved images with the port closed (E02's grand total the fiscal memory's, not
// zeros). The emulator's owner: CNPJ 12.345.678/0001-95, IE 123.456.789.110, registered and its
// basic software recorded on 01/01/2026.
TEST_F(DataFileJobWithoutFillers, EveryRunNamesTheOwnerTheModelAndTheBasicSoftware) {
    PlayDays();
    SetTaxFileTexts();
    const std::string mf = Path("mf.bin"), mfd = Path("mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(played_.dateText[0], played_.dateText[1],
                                                         0, mf.c_str(), mfd.c_str()),
              0)
        << Status();
    const taxruns::PrinterFacts printer = taxruns::ReadPrinterFacts(mf, workDir());
    ASSERT_FALSE(HasFatalFailure());
    char grandTotal[64] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_GT)(grandTotal), 0) << Status();
    const std::string model = taxruns::PaddedTo(printer.model, 20);

    struct Run {
        const char* name;
        std::function<int(const std::string& base)> job;
        std::vector<const char*> cotepeSets;  // suffixes of the COTEPE files the run writes
        bool sintegraAndSped;
    };
    const std::string crz0 = std::to_string(played_.crz[0]), crz1 = std::to_string(played_.crz[1]);
    const Run runs[] = {
        {"the tape alone by its reductions",
         [&](const std::string& base) { return Job(crz0, crz1, 1, 0, 2, 0, base); },
         {""},
         false},
        {"SINTEGRA and SPED alone",
         [&](const std::string& base) {
             return Job(played_.dateText[0], played_.dateText[1], 0, 0, 0, kEverySintegraAndSped,
                        base);
         },
         {},
         true},
        {"the extended fiscal memory",
         [&](const std::string& base) {
             return Job(played_.dateText[0], played_.dateText[1], 0, 0, 5, 0, base);
         },
         {"", "_Ampliado"},
         false},
        {"the saved images, the port closed",
         [&](const std::string& base) {
             EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
             return JobOnFiles(played_.dateText[0], played_.dateText[1], 0, 0, 3,
                               kEverySintegraAndSped, base, mf, mfd);
         },
         {""},
         true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string base = Path(std::string("owner-") + std::to_string(&run - runs));
        ASSERT_EQ(run.job(base), 0) << Status() << DebugLines();
        for (const char* set : run.cotepeSets) {
            SCOPED_TRACE(std::string("COTEPE set '") + set + "'");
            const auto records =
                taxfiles::testing::ReadRecords(ReportOutputMux::CotepeName(base + set));
            const auto e01 = taxruns::RecordsOfType(records, "E01");
            const auto e02 = taxruns::RecordsOfType(records, "E02");
            ASSERT_EQ(e01.size(), 1u);
            ASSERT_EQ(e02.size(), 1u);
            taxfiles::testing::ExpectFields(e01[0], 166,
                                            {{"model", 52, 71, model},
                                             {"software recorded", 82, 89, "20260101"},
                                             {"CNPJ", 99, 112, "12345678000195"}});
            // The printer's own: the emulator's ECF type "ECF-IF" and brand "TAVRO".
            EXPECT_EQ(taxruns::Field(e01[0], 25, 31), "ECF-IF ") << "ECF type";
            EXPECT_EQ(taxruns::Field(e01[0], 32, 51), taxruns::PaddedTo("TAVRO", 20)) << "brand";
            EXPECT_NE(taxruns::Field(e01[0], 72, 81), std::string(10, ' ')) << "SB version";
            EXPECT_NE(taxruns::Field(e01[0], 113, 115), "   ") << "source kind";
            taxfiles::testing::ExpectFields(e02[0], 272,
                                            {{"CNPJ", 45, 58, "12345678000195"},
                                             {"IE", 59, 72, "123456789110  "},
                                             {"registered", 233, 240, "20260101"},
                                             {"grand total", 253, 270, grandTotal}});
        }
        if (!run.sintegraAndSped) continue;
        const auto sintegra = taxfiles::testing::ReadRecords(ReportOutputMux::SintegraName(base));
        ASSERT_FALSE(sintegra.empty());
        taxfiles::testing::ExpectFields(
            sintegra[0], 126,
            {{"CNPJ", 3, 16, "12345678000195"}, {"IE", 17, 30, "123456789110  "}});
        const auto equipment = EquipmentOf(base);
        EXPECT_FALSE(equipment.empty()) << "no C400";
        for (const std::vector<std::string>& f : equipment) EXPECT_EQ(f.at(2), printer.model);
    }
}

// The mirror alone (the one the library makes after each reduction Z) names no owner: the run asks
// the printer for neither its user data nor its tax table, which a SINTEGRA run of the tape does.
TEST_F(DataFileJob, TheMirrorAloneAsksNothingOfTheOwner) {
    PlayDays();
    const struct {
        const char* name;
        int mask, sintegra;
        bool asks;
    } runs[] = {{"the mirror alone", 0xFF, 0, false},
                {"SINTEGRA and SPED", 0, kEverySintegraAndSped, true}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        emulator().ClearFrames();
        ASSERT_EQ(Job(played_.dateText[0], played_.dateText[1], 0, run.mask, 0, run.sintegra,
                      Path(std::string("asks-") + run.name)),
                  0)
            << Status();
        EXPECT_EQ(CommandsReceived().count("0507") > 0, run.asks);
    }
}

TEST_F(DataFileJob, TheCotepeFileAndTheMirrorAreSignedTheExtendedSetIsNot) {
    PlayDays();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_EAD)(1), 0);
    const std::string crz = std::to_string(played_.crz[0]);
    struct Case {
        const char* name;
        int cotepe;
        std::vector<std::string> signedSuffixes, unsigned_;
    } cases[] = {
        {"both memories", 3, {"_CTP.txt", "_ESP.txt"}, {}},
        {"the fiscal memory and its extended set",
         5,
         {"_CTP.txt", "_ESP.txt"},
         {"_Ampliado_CTP.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(std::string("signed-") + std::to_string(c.cotepe));
        ASSERT_EQ(Job(crz, crz, 1, 0xFF, c.cotepe, 0, base), 0) << Status();
        for (const std::string& suffix : c.signedSuffixes) {
            const std::string file = base + suffix;
            const std::string content = ReadFile(file);
            ASSERT_GE(content.size(), taxfiles::kEadLineLength) << file;
            EXPECT_EQ(content.compare(content.size() - taxfiles::kEadLineLength, 3, "EAD"), 0)
                << file;
            EXPECT_EQ(LOAD_EXPORT(TAVRO_Verificar_Assinatura_Digital)(1, file.c_str()), 0) << file;
            ExpectOpensslRecoversTheDigest(file);
        }
        for (const std::string& suffix : c.unsigned_) {
            const std::string content = ReadFile(base + suffix);
            ASSERT_FALSE(content.empty()) << suffix;
            EXPECT_EQ(content.find("EAD"), std::string::npos) << suffix;
        }
        // Nothing of the job's own staging is left beside the set.
        for (const auto& entry : std::filesystem::directory_iterator(workDir()))
            EXPECT_EQ(entry.path().filename().string().find(".part~"), std::string::npos)
                << entry.path();
    }
}

TEST_F(DataFileJob, EitherSetOfTheExtendedRunThatFailsFailsTheJob) {
    PlayDays();
    const std::string crz = std::to_string(played_.crz[0]);
    // The extended set's COTEPE file would go where a folder stands.
    const std::string blocked = Path("blocked");
    std::filesystem::create_directories(blocked + "_Ampliado_CTP.txt");
    EXPECT_EQ(Job(crz, crz, 1, 0, 5, 0, blocked), 1);
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "_Ampliado_CTP.txt"));
    EXPECT_FALSE(std::filesystem::exists(blocked + "_CTP.txt")) << "the first set went with it";

    // A folder at one name of a set: refused before any file of the set takes its name, and the
    // earlier set stays as it was.
    const std::string earlier = Path("earlier");
    for (const char* suffix : {"_CTP.txt", "_ESP.txt", "_SIN.txt"})
        WriteFile(earlier + suffix, "earlier run\n");
    std::filesystem::create_directories(earlier + "_.xml");
    EXPECT_EQ(Job(played_.dateText[0], played_.dateText[0], 0, kEveryMirrorAndXml, 1,
                  kEverySintegraAndSped, earlier),
              1);
    for (const char* suffix : {"_CTP.txt", "_ESP.txt", "_SIN.txt"})
        EXPECT_EQ(ReadFile(earlier + suffix), "earlier run\n") << suffix;
    for (const auto& entry : std::filesystem::directory_iterator(workDir()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();

    // The first set cannot be signed (no private key): the extended set does not stand for it.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_EAD)(1), 0);
    std::filesystem::rename(data_ + "/ead_privada.pem", Path("away.pem"));
    const std::string unsigned_ = Path("unsigned");
    EXPECT_EQ(Job(crz, crz, 1, 0, 5, 0, unsigned_), 1);
    EXPECT_FALSE(std::filesystem::exists(unsigned_ + "_CTP.txt"));
    EXPECT_FALSE(std::filesystem::exists(unsigned_ + "_Ampliado_CTP.txt"));
}

TEST_F(DataFileJob, EveryParameterErrorLeavesItsWord) {
    const std::string notAnImage = Path("notes.txt");
    WriteFile(notAnImage, "not a memory image\n");
    const std::string base = Path("refused");
    struct Case {
        const char* name;
        bool withFiles;  // through the entry point of given files
        std::string first, last;
        int rangeKind, mask, cotepe, sintegra;
        std::string base;
        const char* word;
    } cases[] = {
        {"first date not a date", false, "32132026", "10032026", 0, 0xFF, 0, 0, base, "0201"},
        {"first day not in the calendar", false, "32032026", "10042026", 0, 0xFF, 0, 0, base,
         "0201"},
        {"last day not in the calendar", false, "01022026", "29022026", 0, 0xFF, 0, 0, base,
         "0202"},
        {"first CRZ not a number", false, "abc", "5", 1, 0xFF, 0, 0, base, "0c01"},
        {"last date a day past 2038", false, "01012026", "02012038", 0, 0xFF, 0, 0, base, "0202"},
        {"first text empty", false, "", "10", 1, 0xFF, 0, 0, base, "0601"},
        {"last text empty", false, "1", "", 1, 0xFF, 0, 0, base, "0602"},
        {"last below first", false, "20", "10", 1, 0xFF, 0, 0, base, "0700"},
        {"COTEPE kind 6", false, "1", "2", 1, 0, 6, 0, base, "0805"},
        {"COTEPE kind 7 with PAF", false, "1", "2", 1, 0, 15, 0, base, "0805"},
        {"range kind 4", false, "1", "2", 4, 0xFF, 0, 0, base, "0803"},
        {"COTEPE by COO", false, "1", "2", 2, 0, 1, 0, base, "0903"},
        {"SINTEGRA by CRZ", false, "1", "2", 1, 0, 0, 0x7F, base, "0903"},
        {"CRZ past 9999", false, "0", "10000", 1, 0xFF, 0, 0, base, "0c02"},
        {"COO ending at 0", false, "0", "0", 2, 0xFF, 0, 0, base, "0c02"},
        {"first number negative", false, "-1", "5", 2, 0xFF, 0, 0, base, "0c01"},
        {"output in no folder", false, "1", "2", 1, 0xFF, 0, 0, Path("none/at/all"), "0807"},
        {"a given file not an image", true, "1", "2", 1, 0, 1, 0, base, "0b08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = c.withFiles
                          ? JobOnFiles(c.first, c.last, c.rangeKind, c.mask, c.cotepe, c.sintegra,
                                       c.base, notAnImage, notAnImage)
                          : Job(c.first, c.last, c.rangeKind, c.mask, c.cotepe, c.sintegra, c.base);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(Status().substr(0, 4), c.word);
    }
    // Refused before anything was written.
    for (const std::string& name : taxruns::OutputNames(base))
        EXPECT_FALSE(std::filesystem::exists(name)) << name;

    // The tax-file data: SINTEGRA's check and PAF-ECF's operation show in the log only, the
    // application gets 0; a missing SINTEGRA text gives 1; SPED takes missing texts as empty.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_Sintegra)("NOME", "RUA", "1", "", "BAIRRO", "", "1",
                                                       "PR", "", "", ""),
              0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_Sintegra)("NOME", "RUA", "1", "", "BAIRRO", "CIDADE",
                                                       "1", "PR", "", "", nullptr),
              1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_PAFECF)("1", "2", "3", "4", "5", "6", "7", nullptr),
              0);
    EXPECT_EQ(Status().substr(0, 4), "010a");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_SPED)(nullptr, "12.3-45", nullptr, nullptr, nullptr),
              0);
    // A flag that would break SPED's '|'-separated line.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_SPED)("1", "2", "3", "4", "|X"), 1);
    EXPECT_EQ(Status().substr(0, 4), "0905");
}

// The SPED settings through their exported name: a value its SPED field cannot hold (the cash
// register's three digits, the CST's three, the CFOP's four, the fourth a 32-bit number), a
// negative one, or a text that names no number is refused with its argument's word and changes
// nothing; an accepted one reaches the file exactly, an empty one as "not given". Each setting is
// followed by a run on a journal image, whose SPED file shows what is stored.
TEST_F(DataFileJob, SpedSettingsItsFieldsCannotHoldAreRefusedAndStoreNothing) {
    const std::string tape = Path("sped-tape.bin"), dump = Path("sped-dump.bin");
    ASSERT_EQ(
        std::system((std::string("'") + TAVRO_EMULATOR_PATH + "' journal-dump --generation 3 " +
                     "--days 1 --coupons 4 --out '" + dump + "' --image '" + tape + "' > /dev/null")
                        .c_str()),
        0);
    struct Case {
        const char *t1, *t2, *t3, *t4, *t5;
        const char* word;  // "" when stored
        // What the file shows after it: C400's ECF_CX, the taxed items' CST, the CFOP.
        const char *cashRegister, *cst, *cfop;
    } cases[] = {
        {"7", "020", "5102", "0", "2C", "", "7", "020", "5102"},
        {"-5", "99999", "99999", "99999999999", "2C", "0a01", "7", "020", "5102"},
        {"1000", "1", "1", "1", "2D", "0a01", "7", "020", "5102"},
        {"abc", "1", "1", "1", "2D", "0a01", "7", "020", "5102"},
        {"1|0", "1", "1", "1", "2D", "0a01", "7", "020", "5102"},
        {"8", "1000", "5102", "0", "2D", "0a02", "7", "020", "5102"},
        {"8", "99999", "5102", "0", "2D", "0a02", "7", "020", "5102"},
        {"8", "abc", "5102", "0", "2D", "0a02", "7", "020", "5102"},
        {"8", "-20", "5102", "0", "2D", "0a02", "7", "020", "5102"},
        {"8", "0|20", "5102", "0", "2D", "0a02", "7", "020", "5102"},
        {"8", "020", "99999", "0", "2D", "0a03", "7", "020", "5102"},
        {"8", "020", "-5102", "0", "2D", "0a03", "7", "020", "5102"},
        {"8", "020", "5102", "99999999999", "2D", "0a04", "7", "020", "5102"},
        {"8", "020", "5102", "-1", "2D", "0a04", "7", "020", "5102"},
        // The codes' digits among their first five characters; the leading digits of the others.
        {"12abc", "12.3-45", "5.4056", "3x", "2D", "", "12", "123", "5405"},
        {"999", "999", "9999", "2147483647", "2D", "", "999", "999", "9999"},
        // Nothing given: the printer's own number in the shop (a tape alone names none), codes
        // of zero.
        {"", "", "", "", "", "", "0", "000", "0000"},
    };
    // The first refusal's word is read by the session's first call to the printer: the
    // connection's own exchanges leave it standing.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t1) + " " + c.t2 + " " + c.t3 + " " + c.t4);
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_SPED)(c.t1, c.t2, c.t3, c.t4, c.t5),
                  c.word[0] == '\0' ? 0 : 1);
        if (c.word[0] != '\0') EXPECT_EQ(Status().substr(0, 4), c.word);
        const std::string base = Path("sped" + std::to_string(++run));
        ASSERT_EQ(JobOnFiles("05012026", "05012026", 0, 0, 0, 0x0100, base, "", tape), 0)
            << Status();
        int taxed = 0, analytic = 0;
        for (const std::string& line :
             taxfiles::testing::ReadRecords(ReportOutputMux::SpedName(base))) {
            const std::vector<std::string> f = taxruns::SpedFields(line);
            if (f.at(0) == "C400") EXPECT_EQ(f.at(4), c.cashRegister) << line;
            // The taxed items and their analytic lines: those with a rate.
            if (f.at(0) == "C470" && !f.at(8).empty()) {
                ++taxed;
                EXPECT_EQ(f.at(6), c.cst) << line;
                EXPECT_EQ(f.at(7), c.cfop) << line;
            }
            if (f.at(0) == "C490" && !f.at(3).empty()) {
                ++analytic;
                EXPECT_EQ(f.at(1), c.cst) << line;
                EXPECT_EQ(f.at(2), c.cfop) << line;
            }
        }
        EXPECT_GT(taxed, 0);
        EXPECT_GT(analytic, 0);
    }
}

// The binaries' entry point refuses what the job refuses, with the same word, and downloads
// nothing; the word is still there for the status query after it.
TEST_F(DataFileJob, TheBinariesRefusalKeepsItsWordAndSendsNothing) {
    const std::string mf = Path("mf.bin");
    struct Case {
        const char* first;
        const char* last;
        int rangeKind;
        const char* word;
    } cases[] = {
        {"32032026", "10042026", 0, "0201"},
        {"01022026", "29022026", 0, "0202"},
        {"1", "2", 7, "0803"},
        {"abc", "5", 1, "0c01"},
        {"1", "abc", 1, "0c02"},
    };
    // What a refused call sends: the frame's own steps and the re-arming's queries, never more.
    auto framesOf = [&](const char* first, const char* last, int rangeKind) {
        emulator().ClearFrames();
        EXPECT_EQ(
            LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(first, last, rangeKind, mf.c_str(), ""), 1);
        return emulator().Received().size();
    };
    framesOf("1", "2", 7);
    const size_t refusedAtOnce = framesOf("1", "2", 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_LE(framesOf(c.first, c.last, c.rangeKind), refusedAtOnce);
        EXPECT_EQ(Status().substr(0, 4), c.word);
        EXPECT_FALSE(std::filesystem::exists(mf));
    }
}

TEST_F(DataFileJob, AFailedTapeReadingIsTriedAgainAndAFailedRunKeepsTheEarlierSet) {
    PlayDays();
    const std::string base = Path("faults");
    const std::string day = played_.dateText[1];
    // The first reading of the day fails: the second attempt estimates the cost (the journal
    // memory's statistics at zero over the serial link make the whole memory cheaper) and dumps
    // it; a dump that cannot be converted yet fails the processing, and the forced download
    // reads the range again.
    emulator().ClearFrames();
    emulator().SetControl({{"match", "0942"}, {"return_code", "0101/1"}});
    char progress[16] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD_Progresso)(day.c_str(), day.c_str(), 0, 0xFF, 0,
                                                              0, base.c_str(), progress),
              0)
        << Status();
    // The dump reported its blocks in hundredths of a percent.
    EXPECT_EQ(std::to_string(std::atoi(progress)), progress);
    emulator().ClearControl();
    const std::multiset<std::string> commands = CommandsReceived();
    EXPECT_GT(commands.count("090B"), 0u) << "the statistics of the estimate";
    EXPECT_GT(commands.count("090E"), 0u) << "the whole-memory dump of the second attempt";
    const std::string log = DayLog();
    EXPECT_NE(log.find("SEGUNDA TENTATIVA"), std::string::npos);
    // While the dump cannot be converted, the forced download reads the range again.
    const bool forced = log.find(
                            "FOR\xC7"
                            "ANDO SERIAL") != std::string::npos;
    EXPECT_EQ(commands.count("0942") >= 2, forced) << "the range read again";
    const auto mirrorCoos = taxruns::MirrorCoos(ReportOutputMux::MirrorName(base));
    std::set<int64_t> secondDay;
    for (const auto& d : played_.Of(played_.dayNumber[1])) secondDay.insert(d.coo);
    EXPECT_EQ(mirrorCoos, secondDay);

    // A run that needs the fiscal memory fails when it could not read it now, even with an image
    // of an earlier run in the work folder, and the earlier set stays as it was.
    ASSERT_EQ(Job(day, day, 0, 0, 3, 0, Path("earlier")), 0) << Status();
    ASSERT_FALSE(WorkImage("temp_mf.bin").empty()) << "an earlier run's fiscal memory";
    const std::string earlierMirror = ReadFile(ReportOutputMux::MirrorName(base));
    emulator().SetControl({{"match", "0911"}, {"return_code", "0101/1"}});
    EXPECT_EQ(Job(day, day, 0, 0xFF, 3, 0, base), 1);
    emulator().ClearControl();
    EXPECT_EQ(ReadFile(ReportOutputMux::MirrorName(base)), earlierMirror);
    EXPECT_FALSE(std::filesystem::exists(ReportOutputMux::CotepeName(base)));
}

// Generations 3 and 4 whose whole-memory dump is their journal: the second attempt's dump is
// rebuilt and gives the day's documents with no forced download. (A dump that is the image itself
// is not rebuilt: the forced download reads the range, as the test above shows.)
struct WholeDump {
    const char* profile;
    bool journalForm;
};
void PrintTo(const WholeDump& w, std::ostream* os) {
    *os << w.profile << (w.journalForm ? " journal" : " image");
}

class DataFileJobSecondAttempt : public DataFileJob,
                                 public ::testing::WithParamInterface<WholeDump> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DataFileJob::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        if (GetParam().journalForm) o.state["tape_dump_form"] = "journal";
        return o;
    }
};

TEST_P(DataFileJobSecondAttempt, TheWholeDumpIsDecodedWithNoForcedDownload) {
    PlayDays();
    const std::string base = Path("second");
    const std::string day = played_.dateText[1];
    emulator().ClearFrames();
    emulator().SetControl({{"match", "0942"}, {"return_code", "0101/1"}});
    ASSERT_EQ(Job(day, day, 0, 0xFF, 0, 0, base), 0) << Status();
    emulator().ClearControl();
    EXPECT_GT(CommandsReceived().count("090E"), 0u) << "the whole-memory dump";
    const std::string log = DayLog();
    EXPECT_NE(log.find("SEGUNDA TENTATIVA"), std::string::npos);
    EXPECT_EQ(log.find("FOR\xC7"
                       "ANDO SERIAL"),
              std::string::npos);
    std::set<int64_t> secondDay;
    for (const auto& d : played_.Of(played_.dayNumber[1])) secondDay.insert(d.coo);
    EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(base)), secondDay);
}

INSTANTIATE_TEST_SUITE_P(Generations, DataFileJobSecondAttempt,
                         ::testing::Values(WholeDump{"k28-lmiii", true}, WholeDump{"k600g", true}),
                         [](const auto& info) {
                             std::string name = info.param.profile;
                             std::erase(name, '-');
                             return name + (info.param.journalForm ? "Journal" : "Image");
                         });

// The range download reports its pages in the caller's text while the job runs: read from another
// thread, the value only rises and the range read to its end shows 95.00 %.
TEST_F(DataFileJob, TheProgressRisesWhileTheRangeIsReadAndEndsAt9500) {
    PlayDays();
    char progress[16] = "0";
    ProgressWatcher watcher(progress, sizeof progress);
    const std::string base = Path("progress");
    // Each page of the range waits a little, as a real line does, so that the watcher sees the
    // pages go by however fast the machine is.
    emulator().SetControl({{"match", "0942"}, {"stall_ms", "15"}});
    const int result = LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD_Progresso)(
        played_.dateText[0], played_.dateText[1], 0, 0xFF, 0, 0, base.c_str(), progress);
    emulator().ClearControl();
    const std::vector<int>& seen = watcher.Stop();
    ASSERT_EQ(result, 0) << Status();
    EXPECT_STREQ(progress, "9500");
    ExpectRisingTo(seen, 9500);
}

// A date range without documents, asked while the printer's day is open: the second attempt reads
// the current document; above firmware 500 the mirror is the one line that says the period had no
// movement, up to 500 it is that document's mirror.
struct QuietPeriod {
    const char* profile;
    bool oneLine;
};
void PrintTo(const QuietPeriod& q, std::ostream* os) { *os << q.profile; }

class DataFileJobOnAQuietPeriod : public DataFileJob,
                                  public ::testing::WithParamInterface<QuietPeriod> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DataFileJob::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        // A full journal memory: the second attempt reads its one document rather than dumping
        // the memory.
        o.state["statistics"] = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,524288";
        return o;
    }
};

TEST_P(DataFileJobOnAQuietPeriod, AboveFirmware500TheMirrorSaysThereWasNoMovement) {
    PlayDays();
    // The next day opens with a sale.
    ASSERT_EQ(SetClock("110326", "090000"), 0) << Status();
    ASSERT_EQ(OpenCoupon(), 0) << Status();
    ASSERT_EQ(SellItem("7891000100103", "ARROZ 5 KG", "1000", "2350", "1800"), 0) << Status();
    ASSERT_EQ(Pay("01", "5000"), 0) << Status();
    ASSERT_EQ(CloseCoupon(), 0) << Status();
    const int sale = Coo();
    const std::string base = Path("quiet");
    ASSERT_EQ(Job("02032026", "06032026", 0, 0xFF, 0, 0, base), 0) << Status();
    const std::string mirror = ReportOutputMux::MirrorName(base);
    if (GetParam().oneLine) {
        EXPECT_EQ(ReadFile(mirror),
                  "-----N\xE3o existe movimento para o per\xEDodo solicitado.-----");
    } else {
        EXPECT_EQ(taxruns::MirrorCoos(mirror), std::set<int64_t>{sale});
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, DataFileJobOnAQuietPeriod,
                         ::testing::Values(QuietPeriod{"k600g@500", false},
                                           QuietPeriod{"k600g@501", true}),
                         [](const ::testing::TestParamInfo<QuietPeriod>& info) {
                             return info.param.oneLine ? std::string("build501")
                                                       : std::string("build500");
                         });

// ---- a table of runs on each generation's images --------------------------------------------

struct Generation {
    const char* profile;
    // The detail tape records payments, non-fiscal items and adjustments (generations 3 and 4);
    // the journal of generations 1 and 2 keeps printed lines, items and totals only.
    bool wholeDocuments;
    // The fiscal memory's layout gives the current-position record (E11): 1 to 3 do.
    bool currentPosition;
};
void PrintTo(const Generation& g, std::ostream* os) { *os << g.profile; }

class DataFileJobRuns : public DataFileJobWithoutFillers,
                        public ::testing::WithParamInterface<Generation> {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DataFileJobWithoutFillers::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        // A full journal memory: the binaries' entry point then reads the range rather than
        // dumping the memory, whose journal dump of generations 1 and 2 must be converted first.
        o.state["statistics"] = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,524288";
        return o;
    }
};

std::set<std::string> RecordTypes(const std::string& path) {
    std::set<std::string> types;
    for (const std::string& r : taxfiles::testing::ReadRecords(path)) types.insert(r.substr(0, 3));
    return types;
}

TEST_P(DataFileJobRuns, EachOutputFromTheSavedImagesByItsKindAndMask) {
    PlayDays();
    const std::string mf = Path("mf.bin"), mfd = Path("mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(played_.dateText[0], played_.dateText[1],
                                                         0, mf.c_str(), mfd.c_str()),
              0)
        << Status();
    const bool whole = GetParam().wholeDocuments;
    struct Run {
        const char* name;
        int cotepe, mask, sintegra;
        std::vector<std::string> files;         // the outputs written, by suffix
        std::set<std::string> present, absent;  // record types of the COTEPE or PAF-ECF file
        bool widths = true;
    } runs[] = {
        {"COTEPE of the fiscal memory", 1, 0, 0, {"_CTP.txt"}, {"E01", "E12", "E13"}, {"E14"}},
        {"COTEPE of the detail tape", 2, 0, 0, {"_CTP.txt"}, {"E01", "E14", "E15"}, {"E12"}},
        {"COTEPE of both",
         3,
         0,
         0,
         {"_CTP.txt"},
         GetParam().currentPosition
             ? std::set<std::string>{"E01", "E11", "E12", "E13", "E14", "E15"}
             : std::set<std::string>{"E01", "E12", "E13", "E14", "E15"},
         GetParam().currentPosition ? std::set<std::string>{} : std::set<std::string>{"E11"}},
        {"COTEPE of both, every record of the tape",
         3,
         0,
         0,
         {"_CTP.txt"},
         whole ? std::set<std::string>{"E20", "E21"} : std::set<std::string>{},
         whole ? std::set<std::string>{} : std::set<std::string>{"E20", "E21"}},
        {"COTEPE of both, extended layouts", 23, 0, 0, {"_CTP.txt"}, {"E01", "E14"}, {}, false},
        {"COTEPE of the reduction-Z range", 4, 0, 0, {"_CTP.txt"}, {"E01"}, {}},
        {"PAF-ECF alone",
         8,
         0,
         0,
         {"_PAF.txt"},
         whole ? std::set<std::string>{"R01", "R02", "R04", "R05", "R07"}
               : std::set<std::string>{"R01", "R02", "R04", "R05"},
         whole ? std::set<std::string>{} : std::set<std::string>{"R07"}},
        {"PAF-ECF with the fiscal memory's COTEPE", 9, 0, 0, {"_CTP.txt", "_PAF.txt"}, {}, {}},
        {"SINTEGRA", 0, 0, 0x7F, {"_SIN.txt"}, {}, {}},
        {"SPED", 0, 0, 0x0100, {"_SPED.txt"}, {}, {}},
        {"the mirror and the XML export", 0, kEveryMirrorAndXml, 0, {"_ESP.txt", "_.xml"}, {}, {}},
        {"the mirror alone", 0, 0xFF, 0, {"_ESP.txt"}, {}, {}},
        {"the extended set after the fiscal memory's",
         5,
         0,
         0,
         {"_CTP.txt", "_Ampliado_CTP.txt"},
         {"E01", "E12"},
         {}},
    };
    const std::vector<std::string> suffixes = {
        "_CTP.txt", "_PAF.txt", "_SIN.txt", "_SPED.txt", "_.xml", "_ESP.txt", "_Ampliado_CTP.txt"};
    int number = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string base = Path("run" + std::to_string(++number));
        ASSERT_EQ(JobOnFiles(played_.dateText[0], played_.dateText[1], 0, run.mask, run.cotepe,
                             run.sintegra, base, mf, mfd),
                  0)
            << Status() << DebugLines();
        for (const std::string& suffix : suffixes) {
            const bool asked =
                std::find(run.files.begin(), run.files.end(), suffix) != run.files.end();
            EXPECT_EQ(std::filesystem::exists(base + suffix), asked) << suffix;
        }
        const std::string records = base + run.files.front();
        if (run.files.front() == "_CTP.txt" || run.files.front() == "_PAF.txt") {
            const std::set<std::string> types = RecordTypes(records);
            for (const std::string& t : run.present) EXPECT_TRUE(types.count(t)) << t;
            for (const std::string& t : run.absent) EXPECT_FALSE(types.count(t)) << t;
            if (run.widths)
                taxruns::ExpectLayoutWidths(taxfiles::testing::ReadRecords(records), run.name);
        } else {
            EXPECT_FALSE(taxfiles::testing::FileContent(records).empty()) << records;
        }
    }
}

const Generation kGenerations[] = {{"k28-lm", false, true},
                                   {"k28-lmii", false, true},
                                   {"k28-lmiii", true, true},
                                   {"k600g", true, false}};
std::string ProfileName(const ::testing::TestParamInfo<Generation>& info) {
    std::string name = info.param.profile;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Generations, DataFileJobRuns, ::testing::ValuesIn(kGenerations),
                         ProfileName);

// Generation 2 with the journal memory's statistics at zero: the binaries' entry point dumps the
// whole journal, which the job converts before it decodes.
class DataFileJobOnAJournalDump : public DataFileJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DataFileJob::EmulatorSetup();
        o.state["profile"] = "k28-lmii";
        return o;
    }
};

TEST_F(DataFileJobOnAJournalDump, TheDumpIsConvertedDecodedAndItsConversionRemoved) {
    PlayDays();
    const std::string mf = Path("mf.bin"), mfd = Path("mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(played_.dateText[0], played_.dateText[1],
                                                         0, mf.c_str(), mfd.c_str()),
              0)
        << Status();
    images::ImageHeaderInfo header;
    ASSERT_EQ(images::ReadImageHeader(mfd, header), 0) << header.failure;
    ASSERT_EQ(header.memoryKind, images::kJournalDumpToConvert);
    const std::string base = Path("dump");
    ASSERT_EQ(JobOnFiles(played_.dateText[0], played_.dateText[1], 0, 0xFF, 3, 0, base, mf, mfd), 0)
        << Status() << DebugLines();
    std::set<int64_t> coos;
    for (const auto& d : played_.documents) coos.insert(d.coo);
    EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(base)), coos);
    const std::set<std::string> types = RecordTypes(ReportOutputMux::CotepeName(base));
    for (const char* type : {"E01", "E12", "E14", "E15"}) EXPECT_TRUE(types.count(type)) << type;
    EXPECT_TRUE(WorkImage("temp_serial.bin").empty()) << "the conversion of generation 2 stays";
    EXPECT_EQ(taxfiles::testing::FileContent(mfd).substr(4, 8), "2.13TAVR") << "the input kept";
}

// A day that sells under every kind of totaliser, on each generation: items of the service
// totalisers without a rate (FS, IS, NS) beside a taxed one whose increase is taken back on its
// own, a subtotal increase taken back on its own, and a coupon cancelled while it is open. The
// detail tape downloaded alone gives files whose days add up to the printer's own reduction Z: 60A
// to 60M (the services under "ISS", the increases taken back and the cancelled coupon under
// "CANC"), C420 to C405, each E14 to its items; the cancelled coupon says so (E14, C460).
class DataFileJobOnEveryTotaliser : public DataFileJobRuns {};

TEST_P(DataFileJobOnEveryTotaliser, TheTapesFilesAddUpToTheReduction) {
    ASSERT_EQ(SetClock("110326", "090000"), 0) << Status();
    ASSERT_EQ(OpenCoupon(), 0) << Status();
    ASSERT_EQ(SellItem("1001", "SERVICO SUBSTITUICAO", "1000", "1000", "FS"), 0) << Status();
    ASSERT_EQ(SellItem("1002", "SERVICO ISENTO", "1000", "2000", "IS"), 0) << Status();
    ASSERT_EQ(SellItem("1003", "SERVICO NAO TRIBUTADO", "1000", "3000", "NS"), 0) << Status();
    ASSERT_EQ(SellItem("7891000100103", "ARROZ 5 KG", "1000", "2350", "1800"), 0) << Status();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("004", "25", 2, 0, 0), 0)
        << Status();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX)("004", 0), 0)
        << Status();
    ASSERT_EQ(Pay("01", "10000"), 0) << Status();
    ASSERT_EQ(CloseCoupon(), 0) << Status();
    ASSERT_EQ(OpenCoupon(), 0) << Status();
    ASSERT_EQ(SellItem("7896005800010", "CAFE 500 G", "1000", "1590", "1800"), 0) << Status();
    ASSERT_EQ(IncreaseSubtotal("40"), 0) << Status();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal)(0), 0) << Status();
    ASSERT_EQ(Pay("01", "1590"), 0) << Status();
    ASSERT_EQ(CloseCoupon(), 0) << Status();
    ASSERT_EQ(OpenCoupon(), 0) << Status();
    const int cancelledCoo = Coo();
    ASSERT_EQ(SellItem("7891910000197", "ACUCAR 1 KG", "2000", "449", "1800"), 0) << Status();
    ASSERT_EQ(CancelCoupon(), 0) << Status();
    ASSERT_EQ(ReductionZ("11032026", "180000"), 0) << Status();

    const std::string base = Path("every-totaliser");
    ASSERT_EQ(Job("11032026", "11032026", 0, 0, 2, kEverySintegraAndSped, base), 0)
        << Status() << DebugLines();
    const taxruns::TapeRecords tape =
        GetParam().wholeDocuments ? taxruns::TapeRecords{} : taxruns::kJournalRecords;
    taxruns::CheckSintegraDays(base, tape);
    taxruns::CheckSpedStatesItsReductions(base, tape);
    taxruns::CheckCouponNets(base, tape);
    std::map<std::string, int64_t> analytic;
    for (const std::string& a : taxruns::RecordsOfType(
             taxfiles::testing::ReadRecords(ReportOutputMux::SintegraName(base)), "60A"))
        analytic[taxruns::Field(a, 32, 35)] += taxruns::Number(a, 36, 47);
    EXPECT_EQ(analytic["ISS "], 1000 + 2000 + 3000);
    EXPECT_EQ(analytic["CANC"], 25 + 40 + 898);
    bool flagged = false;
    for (const std::string& r : taxruns::RecordsOfType(
             taxfiles::testing::ReadRecords(ReportOutputMux::CotepeName(base)), "E14")) {
        if (taxruns::Number(r, 53, 58) != cancelledCoo) continue;
        flagged = true;
        EXPECT_EQ(taxruns::Field(r, 123, 123), "S") << r;
    }
    EXPECT_TRUE(flagged) << "no E14 of the coupon cancelled while open";
}

INSTANTIATE_TEST_SUITE_P(Generations, DataFileJobOnEveryTotaliser,
                         ::testing::ValuesIn(kGenerations), ProfileName);

// Generation 2, the detail tape alone with the printer there: its items name their rates by their
// place in the tax table ("T01"), which the printer's own table (0542) turns into the rates the
// files name, so that every 60I has its label, every C420 its rate, and the days' 60A and C420
// add up to the reductions' gross sales.
TEST_F(DataFileJobOnAJournalDump, ATapeAloneTakesItsRatesFromThePrintersTaxTable) {
    PlayDays();
    const std::string base = Path("tape-alone");
    ASSERT_EQ(Job(played_.dateText[0], played_.dateText[1], 0, 0, 0, kEverySintegraAndSped, base),
              0)
        << Status() << DebugLines();
    const auto items = taxruns::RecordsOfType(
        taxfiles::testing::ReadRecords(ReportOutputMux::SintegraName(base)), "60I");
    ASSERT_FALSE(items.empty());
    for (const std::string& i : items)
        EXPECT_NE(taxruns::Field(i, 95, 98), "    ") << "a 60I without its label: " << i;
    bool rated = false;
    for (const std::string& line :
         taxfiles::testing::ReadRecords(ReportOutputMux::SpedName(base))) {
        const std::vector<std::string> f = taxruns::SpedFields(line);
        if (f.at(0) != "C420") continue;
        EXPECT_NE(f.at(1).rfind("T0", 0), 0u) << "a rate named by its place: " << line;
        rated = rated || f.at(1) == "01T1800";
    }
    EXPECT_TRUE(rated) << "no C420 of the rate 18,00";
    taxruns::CheckSintegraDays(base, taxruns::kJournalRecords);
    taxruns::CheckSpedStatesItsReductions(base, taxruns::kJournalRecords);
}

// Generations 1 and 2, the detail tape alone: the journal keeps the grand total only where a day
// opens, so a reduction's grand total (SINTEGRA's 60M, SPED's C405) is the day's opening one plus
// its gross sale; a day the first coupon opened starts from the reduction before it, and the
// printer gives its own last reduction's. Each is the grand total the printer gave right after
// that reduction. A saved tape that starts with a day the first coupon opened, which is not the
// printer's last reduction, has no source: zeros.
class DataFileJobGrandTotalOfAJournal : public DataFileJobRuns {
protected:
    int64_t GrandTotal() {
        char text[32] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_GT)(text), 0) << Status();
        return std::atoll(text);
    }
    void SellAndReduce(const char* reduction) {
        ASSERT_EQ(OpenCoupon(), 0) << Status();
        ASSERT_EQ(SellItem("7891000100103", "ARROZ 5 KG", "2000", "2350", "1800"), 0) << Status();
        ASSERT_EQ(Pay("01", "5000"), 0) << Status();
        ASSERT_EQ(CloseCoupon(), 0) << Status();
        ASSERT_EQ(ReductionZ(reduction, "180000"), 0) << Status();
    }
};

TEST_P(DataFileJobGrandTotalOfAJournal, EachReductionHasThePrintersGrandTotalAtIt) {
    // A day before, so that the days below do not start from a grand total of zero.
    ASSERT_EQ(SetClock("080326", "090000"), 0) << Status();
    SellAndReduce("08032026");
    ASSERT_EQ(SetClock("090326", "090000"), 0) << Status();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0) << Status();
    SellAndReduce("09032026");
    const int64_t opened = GrandTotal();
    ASSERT_EQ(SetClock("100326", "090000"), 0) << Status();
    SellAndReduce("10032026");
    const int64_t byCoupon = GrandTotal();
    ASSERT_LT(opened, byCoupon);

    const std::string tape = Path("tape.bin"), lastDay = Path("last-day.bin");
    for (const auto& [first, path] : {std::pair{"09032026", tape}, {"10032026", lastDay}}) {
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(first, "10032026", 0, "", path.c_str()), 0)
            << Status();
    }
    const struct {
        const char* name;
        const char* first;
        std::string savedTape;                       // empty: downloaded from the printer
        std::map<std::string, int64_t> grandTotals;  // by the day, DDMMYYYY
    } runs[] = {
        {"from the printer", "09032026", "", {{"09032026", opened}, {"10032026", byCoupon}}},
        {"the printer's last reduction alone", "10032026", "", {{"10032026", byCoupon}}},
        {"a saved tape", "09032026", tape, {{"09032026", opened}, {"10032026", byCoupon}}},
        {"a saved tape of the day the coupon opened", "10032026", lastDay, {{"10032026", 0}}},
    };
    int number = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string base = Path("grand-total" + std::to_string(++number));
        const int result = run.savedTape.empty() ? Job(run.first, "10032026", 0, 0, 0, 0x0101, base)
                                                 : JobOnFiles(run.first, "10032026", 0, 0, 0,
                                                              0x0101, base, "", run.savedTape);
        ASSERT_EQ(result, 0) << Status() << DebugLines();
        std::map<std::string, int64_t> sintegra, sped;
        for (const std::string& m : taxruns::RecordsOfType(
                 taxfiles::testing::ReadRecords(ReportOutputMux::SintegraName(base)), "60M")) {
            const std::string ymd = taxruns::Field(m, 4, 11);
            sintegra[ymd.substr(6, 2) + ymd.substr(4, 2) + ymd.substr(0, 4)] =
                taxruns::Number(m, 74, 89);
        }
        for (const std::string& line :
             taxfiles::testing::ReadRecords(ReportOutputMux::SpedName(base))) {
            const std::vector<std::string> f = taxruns::SpedFields(line);
            if (f.at(0) == "C405") sped[f.at(1)] = taxruns::SpedAmount(f.at(5));
        }
        EXPECT_EQ(sintegra, run.grandTotals) << "60M";
        EXPECT_EQ(sped, run.grandTotals) << "C405";
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, DataFileJobGrandTotalOfAJournal,
                         ::testing::Values(Generation{"k28-lm", false, true},
                                           Generation{"k28-lmii", false, true}),
                         ProfileName);

// A printer whose firmware build cannot give its memories.
class DataFileJobOnAnOldBuild : public DataFileJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DataFileJob::EmulatorSetup();
        o.state["profile"] = "k28-lm@114";
        return o;
    }
};

TEST_F(DataFileJobOnAnOldBuild, TheDownloadIsRefusedWithItsWord) {
    EXPECT_EQ(Job("01012026", "02012026", 0, 0xFF, 0, 0, Path("old")), 1);
    EXPECT_EQ(Status().substr(0, 4), "0202");
    EXPECT_EQ(CommandsReceived().count("0942") + CommandsReceived().count("0940"), 0u);
}

// With the PAFECF switch on, the software house goes into the sales journal too.
TEST_F(DataFileJob, WithThePafEcfSwitchTheSoftwareHouseReachesTheSalesJournal) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_PAFECF_Auto)(1), 0);
    SellCoupon();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Dados_PAFECF)(
                  "11222333000144", "ISENTO", "ISENTO", "SOFTWARE HOUSE DO TESTE", "PAF TESTE",
                  "1.0.0", "0123456789ABCDEF0123456789ABCDEF", "0001"),
              0);
    const std::string journal = WorkImage("temp_ctp.dat");
    ASSERT_FALSE(journal.empty());
    const std::string content = ReadFile(journal);
    ASSERT_GT(content.size(), 468u + 176u);
    EXPECT_EQ(content.substr(468, 14), "11222333000144");
    EXPECT_EQ(content.substr(468 + 45, 23), "SOFTWARE HOUSE DO TESTE");
}

}  // namespace
}  // namespace e2e
