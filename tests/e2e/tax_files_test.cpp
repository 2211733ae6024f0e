// The tax files end to end, generations 3 and 4: two business days played on the strict emulator
// through the library's exported names, the detail tape and the fiscal memory downloaded through
// them, then the detail tape decoded into every output and the mirror, run after run of a table
// of ranges (support/tax_file_runs.h), each file signed and its signature checked by the exported
// check; the fiscal memory's reductions against the detail tape's; a cut copy of the tape.
//
// One play per generation serves every case of the suite. A generation-4 run that downloads its
// range takes it as the printer cut it (the multiplexer applies no filter to it): there a ranged
// run decodes the printer's own range reading, downloaded as the file jobs download it. The
// printer's whole memory holds more than any range, and the range is applied to it: a run on it
// gives the range's documents only, of either generation, through the multiplexer and through
// the job's exported name.

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "downloads/detail_tape_downloads.h"
#include "e2e/emulator_fixture.h"
#include "e2e/exported_till.h"
#include "e2e/library_fixture.h"
#include "images/image_header.h"
#include "support/business_days.h"
#include "support/played_printer_suite.h"
#include "support/rsa_test_key.h"
#include "support/scoped_env.h"
#include "support/session_on_emulator.h"
#include "support/tax_file_runs.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace taxruns = testsupport::taxruns;
using taxfiles::ReportOutputMux;

// The library loaded by name with a configuration of its own in `folder` (its DataFiles folder
// holds the public EAD key), the port open on the emulator's COM1; and the till that sells
// through its exports. Unloaded, with the environment put back, when it goes.
class LoadedLibrary : public ExportedTill<LoadedLibrary> {
public:
    LoadedLibrary(const EmulatorProcess& emulator, const std::string& folder) {
        env_.emplace_back("TAVRO_DEVICE_DIR", emulator.deviceDir());
        env_.emplace_back("TAVRO_USB_DEVICE", emulator.usbPath());
        env_.emplace_back("TAVRO_REGISTRY_FILE", folder + "/InterfaceTavro.reg");
        env_.emplace_back("XDG_CONFIG_HOME", folder + "/config");
        const std::string work = folder + "/work";
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(folder + "/config");
        std::ofstream(work + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << folder
            << "/DataFiles/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
        savedFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(work);
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) opened_ = LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1);
    }
    ~LoadedLibrary() override {
        if (handle_ != nullptr) {
            LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            dlclose(handle_);
        }
        std::filesystem::current_path(savedFolder_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Ready() const { return handle_ != nullptr && opened_ == 0; }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    int Coo() override { return Counter(0); }
    int Crz() { return Counter(1); }

private:
    // CountersText: fourteen "%06d" counters (1 COO, 2 CRZ).
    int Counter(size_t index) {
        char out[128] = {};
        if (LOAD_EXPORT(TAVRO_Obter_Contadores)(out) != 0) return -1;
        return std::atoi(std::string(out).substr(index * 6, 6).c_str());
    }

    std::vector<testsupport::ScopedEnv> env_;
    std::filesystem::path savedFolder_;
    void* handle_ = nullptr;
    int opened_ = -1;
};

// The exported check of a file's EAD line.
std::function<int(const std::string&)> SignatureCheck(LoadedLibrary& library) {
    return [&library](const std::string& path) {
        return library.Export<decltype(TAVRO_Verificar_Assinatura_Digital)>(
            "TAVRO_Verificar_Assinatura_Digital")(1, path.c_str());
    };
}

struct Generation {
    const char* profile;
    int layout;
};
void PrintTo(const Generation& g, std::ostream* os) { *os << g.profile; }

// A generation's printer for the whole suite: the emulator with its two days, and the memories
// downloaded from it.
struct PlayedPrinter {
    testsupport::TempDir folder{"tavro-tax-files"};
    EmulatorProcess emulator{folder.Path()};
    testsupport::PlayedDays played;
    std::string tape;
    std::string fiscalMemory;
    taxfiles::EadKeyFiles keys;
    // What the printer's fiscal memory says of it.
    taxruns::PrinterFacts facts;
    // The printer's range reading of every document, as the file jobs download it.
    std::string rangeOfEverything;
    // Generation 4: the printer's range reading of each ranged run, by run name.
    std::map<std::string, std::string> rangeImages;
};

class TaxFilesFromTheEmulator : public testsupport::PlayedPrinterSuite<PlayedPrinter, Generation> {
protected:
    std::string Profile() const override { return GetParam().profile; }

    void Play(PlayedPrinter& p) override {
        EmulatorOptions options;
        options.usb = false;
        options.state["profile"] = GetParam().profile;
        ASSERT_TRUE(p.emulator.Start(options)) << p.emulator.error();
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        const std::string dataFiles = p.folder.File("DataFiles");
        std::filesystem::create_directories(dataFiles);
        p.keys.privateKey = p.folder.File("ead_privada.pem");
        p.keys.publicKey = dataFiles + "/" + taxfiles::kDefaultEadPublicKeyFile;
        WriteFile(p.keys.privateKey, key.privatePem);
        WriteFile(p.keys.publicKey, key.publicPem);
        p.tape = p.folder.File("mfd.bin");
        p.fiscalMemory = p.folder.File("mf.bin");
        {
            LoadedLibrary library(p.emulator, p.folder.Path());
            ASSERT_TRUE(library.Ready());
            const int crz = library.Crz();
            ASSERT_GE(crz, 0);
            testsupport::PlayTwoBusinessDays(library, crz, p.played);
            if (HasFatalFailure()) return;
            ASSERT_EQ(library.Export<decltype(TAVRO_Obter_Arquivo_Binario_MFD)>(
                          "TAVRO_Obter_Arquivo_Binario_MFD")(p.tape.c_str()),
                      0);
            ASSERT_EQ(library.Export<decltype(TAVRO_Salvar_Binario_MF)>("TAVRO_Salvar_Binario_MF")(
                          p.fiscalMemory.c_str()),
                      0);
        }
        p.facts = taxruns::ReadPrinterFacts(p.fiscalMemory, p.folder.Path());
        testsupport::SessionOnEmulator session(p.emulator.deviceDir(), p.folder.Path());
        ASSERT_EQ(session.Opened(), 0);
        auto download = [&](char letter, const std::string& first, const std::string& last) {
            jobs::DetailTapeDownloads::RangeRequest request;
            request.first = first;
            request.last = last;
            request.letter = letter;
            request.outputPath = p.folder.File("range-" + std::to_string(p.rangeImages.size()) +
                                               std::string(1, letter) + ".bin");
            request.workFolder = p.folder.Path();
            EXPECT_EQ(jobs::DetailTapeDownloads(session.Core()).DownloadMfdRange(request), 0)
                << letter << " " << first << ".." << last;
            return request.outputPath;
        };
        p.rangeOfEverything = download('X', "1", std::to_string(p.played.documents.back().coo));
        for (const taxruns::RangeRun& run : taxruns::RangeRuns(p.played)) {
            if (GetParam().layout == 4 && run.reading != 0)
                p.rangeImages[run.name] = download(run.reading, run.readingFirst, run.readingLast);
        }
        ASSERT_FALSE(HasFailure()) << "a range download failed";
    }

    // The image a run decodes.
    std::string ImageOf(const taxruns::RangeRun& run) const {
        auto it = printer_->rangeImages.find(run.name);
        return it == printer_->rangeImages.end() ? printer_->tape : it->second;
    }

    testsupport::TempDir output_{"tavro-tax-file-runs"};
};

TEST_P(TaxFilesFromTheEmulator, EachRangeGivesTheFilesOfItsDocumentsSignedAndAddingUp) {
    images::ImageHeaderInfo header;
    ASSERT_EQ(images::ReadImageHeader(printer_->tape, header), 0) << header.failure;
    ASSERT_EQ(header.layout, GetParam().layout);
    LoadedLibrary library(printer_->emulator, printer_->folder.Path());
    ASSERT_TRUE(library.Ready());
    const auto verify = SignatureCheck(library);
    taxruns::CheckEveryRangeRun(
        printer_->played, header.layout, [&](const taxruns::RangeRun& run) { return ImageOf(run); },
        output_.Path(), printer_->keys, verify, printer_->facts, {},
        [&](const taxruns::RangeRun& run) { return ImageOf(run) != printer_->tape; });
}

TEST_P(TaxFilesFromTheEmulator, TheWholeMemoryGivesEachRangesDocumentsOnly) {
    LoadedLibrary library(printer_->emulator, printer_->folder.Path());
    ASSERT_TRUE(library.Ready());
    const auto verify = SignatureCheck(library);
    taxruns::CheckEveryRangeRun(
        printer_->played, GetParam().layout,
        [&](const taxruns::RangeRun&) { return printer_->tape; }, output_.Path(), printer_->keys,
        verify, printer_->facts);

    // The job given the whole memory back: the second day by its date, and a COO range of the
    // first day, hold that day's and that range's documents alone.
    const testsupport::PlayedDays& played = printer_->played;
    const auto job = library.Export<decltype(TAVRO_Obter_Dados_Arquivos_MF_MFD)>(
        "TAVRO_Obter_Dados_Arquivos_MF_MFD");
    const std::string byDate = output_.File("whole-by-date");
    ASSERT_EQ(job(played.dateText[1], played.dateText[1], 0, 0xFF, 2, 0x7F, byDate.c_str(), "",
                  printer_->tape.c_str()),
              0);
    std::set<int64_t> coupons, documents;
    for (const testsupport::PlayedDocument& d : played.Of(played.dayNumber[1])) {
        documents.insert(d.coo);
        if (d.kind == testsupport::PlayedDocument::kCoupon) coupons.insert(d.coo);
    }
    const auto ctp = taxfiles::testing::ReadRecords(ReportOutputMux::CotepeName(byDate));
    std::set<int64_t> written =
        taxruns::NumbersAt(taxfiles::testing::RecordsOfType(ctp, "E14"), 53, 58);
    written.erase(0);  // the blank records
    EXPECT_EQ(written, coupons);
    EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(byDate)), documents);
    const auto sin = taxfiles::testing::ReadRecords(ReportOutputMux::SintegraName(byDate));
    EXPECT_EQ(taxfiles::testing::RecordsOfType(sin, "60M").size(), 1u);

    const std::vector<testsupport::PlayedDocument> first = played.Of(played.dayNumber[0]);
    const std::string from = std::to_string(first.at(1).coo), to = std::to_string(first.at(3).coo);
    const std::string byCoo = output_.File("whole-by-coo");
    ASSERT_EQ(
        job(from.c_str(), to.c_str(), 2, 0xFF, 0, 0, byCoo.c_str(), "", printer_->tape.c_str()), 0);
    std::set<int64_t> inRange;
    for (const testsupport::PlayedDocument& d : played.documents)
        if (d.coo >= first.at(1).coo && d.coo <= first.at(3).coo) inRange.insert(d.coo);
    EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(byCoo)), inRange);
}

TEST_P(TaxFilesFromTheEmulator, TheFiscalMemorysReductionsAgreeWithTheDetailTapes) {
    const taxruns::RangeRun everything = taxruns::RangeRuns(printer_->played).front();
    const std::string base = output_.File("tape");
    const taxruns::Decoded decoded = taxruns::DecodeWithEveryOutput(
        printer_->tape, GetParam().layout, everything, base, output_.Path());
    ASSERT_EQ(decoded.decoded, 0) << decoded.why;
    taxruns::CheckFiscalMemoryAgainstTape(printer_->fiscalMemory, output_.Path(), base,
                                          printer_->played);
    taxruns::CheckTapeFilesAgainstTheFiscalMemorysReductions(output_.Path(), base);
}

TEST_P(TaxFilesFromTheEmulator, ACutCopyOfTheTapeFailsSayingWhyAndLeavesNoFile) {
    for (const std::string& image : {printer_->tape, printer_->rangeOfEverything}) {
        SCOPED_TRACE(image);
        const std::string folder = output_.File(std::filesystem::path(image).stem().string());
        std::filesystem::create_directories(folder);
        taxruns::CheckTruncatedImage(image, GetParam().layout, folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, TaxFilesFromTheEmulator,
                         ::testing::Values(Generation{"k28-lmiii@310", 3}, Generation{"k600g", 4}));

}  // namespace
}  // namespace e2e
