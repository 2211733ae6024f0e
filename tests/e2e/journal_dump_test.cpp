// A saved journal dump of an older printer end to end: two business days played on the emulator
// through the exported names, the whole detail-tape memory saved through the exported download
// (the journal itself, as these printers hand it out: unit after unit up to firmware 279, two
// units a numbered block from 280, laid out linearly again), then that dump converted into a
// detail-tape image by the range download's letter T, and decoded: the same documents, COO by
// COO, with the same totals, cancellations and adjustments, as the printer's own range reading of
// the same days.
//
// No exported name reaches the conversion on its own yet (the data-file job calls it); as the
// range reading, it runs here on a session of the test's own over the same emulator.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
#include "detailtape/document_sink.h"
#include "e2e/exported_till.h"
#include "e2e/printer_session.h"
#include "images/image_header.h"
#include "jobs/decoder_shims.h"
#include "jobs/detail_tape_downloads.h"
#include "jobs/journal_dump_reader.h"
#include "support/business_days.h"
#include "support/session_on_emulator.h"
#include "taxfiles/report_output_mux.h"

namespace e2e {
namespace {

// What a decoded image holds of each document.
struct DocumentFacts {
    uint16_t type = 0;
    uint16_t day = 0;
    int64_t items = 0;
    int64_t total = -1;
    int64_t grossSale = -1;
    // Sums of what the document says was cancelled or adjusted, and the COO it cancels.
    int64_t itemsCancelled = 0, itemAdjustments = 0, subtotalAdjustments = 0;
    uint32_t cancels = 0;
    bool operator==(const DocumentFacts&) const = default;
};

struct Documents : detailtape::DocumentSink {
    std::map<uint32_t, DocumentFacts> byCoo;
    std::vector<std::string> failures;

    void OnDocumentStart(const detailtape::DocumentHead& d) override {
        byCoo[d.coo].type = d.type;
        byCoo[d.coo].day = d.day;
    }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        byCoo[d.coo].items += i.total;
    }
    void OnItemCancellation(const detailtape::DocumentHead& d,
                            const detailtape::ItemCancellation& c) override {
        byCoo[d.coo].itemsCancelled += c.amount;
    }
    void OnItemAdjustment(const detailtape::DocumentHead& d,
                          const detailtape::ItemAdjustment& a) override {
        byCoo[d.coo].itemAdjustments += a.kind == 'A' ? a.amount : -a.amount;
    }
    void OnSubtotalAdjustment(const detailtape::DocumentHead& d,
                              const detailtape::SubtotalAdjustment& a) override {
        byCoo[d.coo].subtotalAdjustments += a.kind == 'A' ? a.amount : -a.amount;
    }
    void OnCancellation(const detailtape::DocumentHead& d,
                        const detailtape::Cancellation& c) override {
        byCoo[d.coo].cancels = c.coo;
    }
    void OnTotal(const detailtape::DocumentHead& d, const detailtape::DocumentTotal& t) override {
        byCoo[d.coo].total = t.total;
    }
    void OnReductionFigures(const detailtape::DocumentHead& d,
                            const detailtape::ReductionFigures& f) override {
        byCoo[d.coo].grossSale = f.grossSale;
    }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

struct Printer {
    const char* profile;
    int layout;
    images::ImageSourceKind source;  // how the saved dump holds the journal
};
// Generations 3 and 4 hand their memory out as a journal when the profile says so.
bool JournalForm(const Printer& p) { return p.layout >= 3; }
void PrintTo(const Printer& p, std::ostream* os) { *os << p.profile; }

class SavedJournalDump : public PrinterSession,
                         public ExportedTill<SavedJournalDump>,
                         public ::testing::WithParamInterface<Printer> {
public:
    using PrinterSession::Export;
    int Coo() override { return PrinterSession::Coo(); }

protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterSession::EmulatorSetup();
        o.state["profile"] = GetParam().profile;
        if (JournalForm(GetParam())) o.state["tape_dump_form"] = "journal";
        return o;
    }

    Documents Decode(const std::string& image) {
        images::ImageHeaderInfo header;
        EXPECT_EQ(images::ReadImageHeader(image, header), 0) << header.failure;
        // Every image of the two older generations is read by one decoder; the others by theirs.
        EXPECT_EQ(header.layout, GetParam().layout >= 3 ? GetParam().layout : 2);
        Documents d;
        std::string why;
        EXPECT_EQ(jobs::DecodeDetailTape(&d, image, 1, header.layout, &why), 0) << why;
        EXPECT_TRUE(d.failures.empty()) << d.failures.front();
        return d;
    }
};

TEST_P(SavedJournalDump, ConvertedGivesTheDocumentsAndTotalsOfThePrintersRangeReading) {
    const int crz = Crz();
    ASSERT_GE(crz, 0);
    testsupport::PlayedDays played;
    testsupport::PlayTwoBusinessDays(*this, crz, played);
    if (HasFatalFailure()) return;
    const std::string dump = Path("saved-journal.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MFD)(dump.c_str()), 0);
    images::ImageHeaderInfo dumpHeader;
    ASSERT_EQ(images::ReadImageHeader(dump, dumpHeader), 0) << dumpHeader.failure;
    ASSERT_EQ(dumpHeader.memoryKind, images::kJournalDumpToConvert);
    ASSERT_EQ(dumpHeader.layout, GetParam().layout);
    ASSERT_EQ(dumpHeader.sourceKind, GetParam().source);
    // The library's own session takes the port over for the reading and the conversion.
    LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();

    const int firstCoo = played.documents.front().coo;
    const int lastCoo = played.documents.back().coo;
    const std::string work = Path("job");
    std::filesystem::create_directories(work);
    testsupport::SessionOnEmulator session(emulator().deviceDir(), workDir());
    ASSERT_EQ(session.Opened(), 0);
    jobs::DetailTapeDownloads::RangeRequest reading;
    reading.first = std::to_string(firstCoo);
    reading.last = std::to_string(lastCoo);
    reading.letter = jobs::kRangeByCoo;
    reading.outputPath = Path("range.bin");
    reading.workFolder = work;
    ASSERT_EQ(session.Call([&] {
        return jobs::DetailTapeDownloads(session.Core()).DownloadMfdRange(reading);
    }),
              0);

    journal::EJInterface_12 gen12;
    journal::EJInterface_III gen3;
    auto gen4 = std::make_unique<journal::EJInterface_IV>();
    journal::EJDocumentDumper_III dumper3(gen3);
    journal::EJDocumentDumper_IV dumper4(*gen4);
    gen3.AttachDumper(&dumper3);
    gen4->AttachDumper(&dumper4);
    jobs::SetProcessJournalInterfaces({&gen12, &gen3, gen4.get()});
    std::string image;
    const int converted = jobs::DetailTapeDownloads(session.Core())
                              .ConvertJournalDumpToImage(dump, reading.first, reading.last,
                                                         jobs::kDumpRangeNumbers, work, image);
    jobs::SetProcessJournalInterfaces({});
    ASSERT_EQ(converted, 0);
    EXPECT_EQ(image, work + "/temp_serial.bin");
    EXPECT_FALSE(std::filesystem::exists(work + "/temp_dmp.dat"));

    const Documents printed = Decode(reading.outputPath);
    const Documents rebuilt = Decode(image);
    // Both read from the day start of the first played day (generations 1 and 2) or from the
    // first number itself; the played documents are all there.
    for (const testsupport::PlayedDocument& d : played.documents)
        EXPECT_EQ(rebuilt.byCoo.count(static_cast<uint32_t>(d.coo)), 1u) << "COO " << d.coo;
    ASSERT_EQ(rebuilt.byCoo.size(), printed.byCoo.size());
    for (const auto& [coo, facts] : printed.byCoo) {
        SCOPED_TRACE("COO " + std::to_string(coo));
        ASSERT_EQ(rebuilt.byCoo.count(coo), 1u);
        const DocumentFacts& r = rebuilt.byCoo.at(coo);
        EXPECT_EQ(r.type, facts.type);
        EXPECT_EQ(r.day, facts.day);
        EXPECT_EQ(r.items, facts.items);
        EXPECT_EQ(r.total, facts.total);
        EXPECT_EQ(r.grossSale, facts.grossSale);
        EXPECT_EQ(r.itemsCancelled, facts.itemsCancelled);
        EXPECT_EQ(r.itemAdjustments, facts.itemAdjustments);
        EXPECT_EQ(r.subtotalAdjustments, facts.subtotalAdjustments);
        EXPECT_EQ(r.cancels, facts.cancels);
    }
    // The days cancel coupons after they close and adjust subtotals: the journal says so.
    int cancellations = 0, adjusted = 0;
    for (const auto& [coo, facts] : rebuilt.byCoo) {
        cancellations += facts.cancels != 0 ? 1 : 0;
        adjusted += facts.subtotalAdjustments != 0 ? 1 : 0;
    }
    EXPECT_GE(cancellations, 3 * testsupport::PlayedDays::kDays);
    EXPECT_GE(adjusted, 3 * testsupport::PlayedDays::kDays);
    int reductions = 0;
    for (const auto& [coo, facts] : rebuilt.byCoo) reductions += facts.type == 3 ? 1 : 0;
    EXPECT_EQ(reductions, testsupport::PlayedDays::kDays);
}

// The data-file job's own path: the saved dump given to the exported file job is converted there
// (into "temp_serial.bin", removed afterwards) and gives the COTEPE file that the ranged download
// of the same days, given to the same job, gives.
TEST_P(SavedJournalDump, TheFileJobGivesFromTheDumpTheCotepeFileOfTheRangedDownload) {
    const int crz = Crz();
    ASSERT_GE(crz, 0);
    testsupport::PlayedDays played;
    testsupport::PlayTwoBusinessDays(*this, crz, played);
    if (HasFatalFailure()) return;
    const std::string dump = Path("saved-journal.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivo_Binario_MFD)(dump.c_str()), 0);
    const std::string mf = Path("mf.bin");
    const std::string mfd = Path("mfd.bin");
    const char* first = played.dateText[0];
    const char* last = played.dateText[1];
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(first, last, 0, mf.c_str(), mfd.c_str()),
              0);
    const std::string dumpBytes = ReadFile(dump);

    const std::string ranged = Path("ranged");
    const std::string fromDumpBase = Path("converted");
    const auto job = [&](const std::string& base, const std::string& tape) {
        return LOAD_EXPORT(TAVRO_Obter_Dados_Arquivos_MF_MFD)(first, last, 0, 0, 3, 0, base.c_str(),
                                                              mf.c_str(), tape.c_str());
    };
    ASSERT_EQ(job(ranged, mfd), 0);
    ASSERT_EQ(job(fromDumpBase, dump), 0);
    const std::string fromRange = ReadFile(ranged + "_CTP.txt");
    const std::string fromDump = ReadFile(fromDumpBase + "_CTP.txt");
    ASSERT_FALSE(fromRange.empty());
    // The days' coupons are in it, not the heading records alone.
    EXPECT_NE(fromDump.find("\nE14"), std::string::npos);
    EXPECT_NE(fromDump.find("\nE15"), std::string::npos);
    // The E11 record ends in the moment its file was made, by the host's clock: two runs a second
    // apart (a slow build) differ there and must agree everywhere else.
    const auto withoutMadeAt = [](std::string text) {
        constexpr size_t kStampChars = 14;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;
            if (text.compare(at, 3, "E11") == 0 && end - at >= kStampChars)
                text.replace(end - kStampChars, kStampChars, kStampChars, '#');
            at = end + 2;
        }
        return text;
    };
    EXPECT_EQ(withoutMadeAt(fromDump), withoutMadeAt(fromRange));
    EXPECT_EQ(ReadFile(dump), dumpBytes);
    // By COO range, the mirror alone (the COTEPE file refuses such ranges): the same documents.
    const std::string cooFirst = std::to_string(played.documents.front().coo);
    const std::string cooLast = std::to_string(played.documents.back().coo);
    const auto cooJob = [&](const std::string& base, const std::string& tape) {
        return LOAD_EXPORT(TAVRO_Obter_Dados_Arquivos_MF_MFD)(cooFirst.c_str(), cooLast.c_str(), 2,
                                                              0xFF, 0, 0, base.c_str(), mf.c_str(),
                                                              tape.c_str());
    };
    ASSERT_EQ(cooJob(ranged + "-coo", mfd), 0);
    ASSERT_EQ(cooJob(fromDumpBase + "-coo", dump), 0);
    const std::string rangedMirror =
        ReadFile(taxfiles::ReportOutputMux::MirrorName(ranged + "-coo"));
    ASSERT_FALSE(rangedMirror.empty());
    EXPECT_EQ(ReadFile(taxfiles::ReportOutputMux::MirrorName(fromDumpBase + "-coo")), rangedMirror);
    if (std::filesystem::exists(ranged + "_ESP.txt"))
        EXPECT_EQ(ReadFile(fromDumpBase + "_ESP.txt"), ReadFile(ranged + "_ESP.txt"));
    // The job converted the dump (its day log says so) and left no work file behind but the
    // image of generations 3 and 4, which stays in the work folder until the next run.
    bool converted = false;
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
        if (entry.path().filename() == "temp_serial.bin" && GetParam().layout >= 3) {
            const std::string image = ReadFile(entry.path());
            EXPECT_EQ(image.substr(0, 5), GetParam().layout == 3 ? "ZEKTA" : "PRD-C");
            EXPECT_EQ(image.substr(107, 1), "2");
            ++images;
            continue;
        }
        EXPECT_NE(entry.path().filename(), "temp_serial.bin") << entry.path();
        EXPECT_NE(entry.path().filename(), "temp_dmp.dat") << entry.path();
        if (entry.path().filename().string().rfind("tvlog_", 0) == 0 &&
            ReadFile(entry.path()).find("PROCESSO DE INICIALIZA\xC7\xC3O TERMINADO") !=
                std::string::npos)
            converted = true;
    }
    EXPECT_TRUE(converted);
    EXPECT_EQ(images, GetParam().layout >= 3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(OlderPrinters, SavedJournalDump,
                         ::testing::Values(Printer{"k28-lm", 1, images::kSourcePlain},
                                           Printer{"k28-lmii@279", 2, images::kSourcePlain},
                                           Printer{"k28-lmii", 2, images::kSourceNumberedBlocks},
                                           Printer{"k28-lmiii", 3, images::kSourceNumberedBlocks},
                                           Printer{"k600g", 4, images::kSourceNumberedBlocks}));

}  // namespace
}  // namespace e2e
