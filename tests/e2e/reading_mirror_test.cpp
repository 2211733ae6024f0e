// The fiscal-memory reading mirror end to end: two business days played on the emulator through
// the exported names, the fiscal memory downloaded by its exported download, then the mirror asked
// of that image by date and by reduction counter through its exported name. Each mirror must show
// the reductions of its range with what the days sold, end in an EAD line the library's own check
// accepts, and the refused parameters must leave their words in the status.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/exported_till.h"
#include "e2e/printer_session.h"
#include "support/business_days.h"
#include "support/rsa_test_key.h"

namespace e2e {
namespace {

// The reading's texts, in the printer's code page.
const std::string kTotal =
    "TOTAL DE REDU\x80\xE5"
    "ES: ";

class ReadingMirror : public PrinterSession, public ExportedTill<ReadingMirror> {
protected:
    std::string ExtraConfiguration() const override { return "<EAD>1</EAD>"; }

    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        const testsupport::RsaTestKey& key = testsupport::SharedRsaTestKey();
        std::filesystem::create_directories(data_);
        WriteFile(data_ + "/ead_privada.pem", key.privatePem);
        WriteFile(data_ + "/ead_publica.pem", key.publicPem);
    }

    // ---- the till, through the exported names
public:
    // The one way to the exports, for this class and the till alike.
    using PrinterSession::Export;

protected:
    // The day's gross sale, as the printer counts it, is written down before its reduction.
    int ReductionZ(const char* date, const char* time) override {
        char gross[64] = {};
        if (LOAD_EXPORT(TAVRO_Obter_Total_Bruto)(gross) != 0) return -1;
        daysGross_.push_back(std::atoll(gross));
        char crz[16] = {};
        return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)(date, time, 's', crz);
    }
    int Coo() override { return PrinterSession::Coo(); }

    int Mirror(const char* image, const char* base, const char* rangeKind, const char* first,
               const char* last) {
        return LOAD_EXPORT(TAVRO_Obter_Espelho_LMF)(image, base, "0", rangeKind, first, last);
    }

    // The reduction's lines as the mirror shows them: counter and COO, then the gross sale.
    static std::string ReductionLine(int crz, int coo) {
        char line[32];
        std::snprintf(line, sizeof line, "CRZ:%04d COO:%06d", crz, coo);
        return line;
    }
    static std::string GrossLine(long long cents) {
        char amount[32];
        std::snprintf(amount, sizeof amount, "%lld,%02lld", cents / 100, cents % 100);
        const std::string text = amount;
        return "VENDA BRUTA:" + std::string(44 - text.size(), ' ') + text + "\n";
    }

    std::vector<long long> daysGross_;
};

TEST_F(ReadingMirror, TheDownloadedMemoryShowsTheDaysReductionsByDateAndByCounterSigned) {
    testsupport::PlayedDays played;
    const int crzBefore = Crz();
    testsupport::PlayTwoBusinessDays(*this, crzBefore, played);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(daysGross_.size(), 2u);
    int zCoo[2] = {};
    for (const testsupport::PlayedDocument& d : played.documents)
        if (d.kind == testsupport::PlayedDocument::kReductionZ)
            zCoo[d.day - played.dayNumber[0]] = d.coo;

    const std::string image = Path("mf.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(image.c_str()), 0);

    const std::string firstCrz = std::to_string(played.crz[0]);
    const std::string secondCrz = std::to_string(played.crz[1]);
    struct Case {
        const char* name;
        const char* rangeKind;
        std::string first;
        std::string last;
        bool shows[2];
        int reductions;  // every reduction of the range, the played days' and any before them
    } cases[] = {
        {"both dates", "0", played.dateText[0], played.dateText[1], {true, true}, 2},
        {"the second date", "0", played.dateText[1], played.dateText[1], {false, true}, 1},
        {"the first counter", "1", firstCrz, firstCrz, {true, false}, 1},
        // Past the printer's reductions: ends at its limit, shows all it holds.
        {"every counter", "1", "1", "99999", {true, true}, crzBefore + 2},
    };
    // A relative base is completed below the current folder, the test's own.
    const std::string mirror = Path("lmfDOC_ESP.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mirror);
        ASSERT_EQ(Mirror(image.c_str(), "lmf", c.rangeKind, c.first.c_str(), c.last.c_str()), 0);
        const std::string text = ReadFile(mirror);
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(played.dateText[d]);
            const size_t at = text.find(ReductionLine(played.crz[d], zCoo[d]));
            EXPECT_EQ(at != std::string::npos, c.shows[d]) << text;
            if (at == std::string::npos) continue;
            EXPECT_EQ(text.find(GrossLine(daysGross_[d]), at), text.find("VENDA BRUTA:", at))
                << text;
        }
        // The counter range as read: a generation-3 printer's memory ends at 3,500 reductions.
        if (c.rangeKind == std::string("1")) {
            char finalCrz[8];
            std::snprintf(finalCrz, sizeof finalCrz, "%04d", std::min(std::stoi(c.last), 3500));
            EXPECT_NE(text.find(std::string("CRZ FINAL: ") + finalCrz + "\n"), std::string::npos)
                << text;
        }
        const size_t body = text.size() - 259;
        ASSERT_GT(text.size(), 259u);
        EXPECT_EQ(text.substr(body - 1, 4), "\nEAD");
        char total[8];
        std::snprintf(total, sizeof total, "%04d", c.reductions);
        EXPECT_EQ(text.substr(body - 1 - kTotal.size() - 4, kTotal.size() + 4), kTotal + total)
            << text;
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Verificar_Assinatura_Digital)(1, mirror.c_str()), 0);
    }

    // Refused: the word in the status, the result 1, no mirror.
    WriteFile(Path("notes.txt"), "not an image\n");
    const std::string notes = Path("notes.txt");
    struct Refused {
        const char* name;
        const char* image;
        const char* rangeKind;
        const char* first;
        const char* last;
        const char* word;
    } refused[] = {
        {"not an image", notes.c_str(), "1", "1", "2", "0800"},
        {"range kind 2", image.c_str(), "2", "1", "2", "0007"},
        {"counter 0", image.c_str(), "1", "0", "2", "0007"},
        {"a date past the last", image.c_str(), "0", "01012026", "02012038", "0007"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove(mirror);
        EXPECT_EQ(Mirror(r.image, "lmf", r.rangeKind, r.first, r.last), 1);
        EXPECT_EQ(Status().substr(0, 4), r.word);
        EXPECT_FALSE(std::filesystem::exists(mirror));
    }
}

}  // namespace
}  // namespace e2e
