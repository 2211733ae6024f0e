// The sales journal end to end: with CAT52 on, a day played through the exported names leaves in
// "temp_ctp.dat" the documents, items, payments and events the printer printed, read back here by
// the tests' own reader of the public layout, with a seal that holds the file's SHA-1 under the
// configured mask; with no fiscal-file programme on, no journal is written.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/printer_session.h"
#include "support/journal_file_reader.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using journaltest::JournalFile;
using journaltest::TextAt;
using journaltest::U32At;

const unsigned char kMask[20] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23,
                                 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x0F, 0x1E, 0x2D, 0x3C};
constexpr const char* kMaskText = "1032547698BADCFE0123456789ABCDEF0F1E2D3C";

int64_t I64At(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return static_cast<int64_t>(v);
}
int32_t I32At(const std::string& b, size_t at) { return static_cast<int32_t>(U32At(b, at)); }
std::string Trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The fields of a log or slot record that the day's table names.
struct Event {
    std::string denomination;
    int coo, gnf, grg, cdc, crz;
};
Event EventOf(const std::string& r) {
    return {r.substr(20, 2), I32At(r, 0), I32At(r, 4), I32At(r, 8), I32At(r, 12), I32At(r, 16)};
}

class SalesJournalDay : public PrinterSession {
protected:
    std::string ExtraConfiguration() const override {
        return std::string("<CAT52>1</CAT52><JournalIntegrityMask>") + kMaskText +
               "</JournalIntegrityMask>";
    }

    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        char data[128] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)(data), 0);
        serialField_ = std::string(data).substr(0, 20);
        const std::string serial = serialField_.substr(serialField_.find_first_not_of(' '));
        work_ = data_ + "/" + serial + "/Temp/";
    }

    JournalFile Journal() const { return journaltest::ReadJournalFile(work_ + "temp_ctp.dat"); }

    // The seal holds the journal's digest under the mask.
    void ExpectSealed(const JournalFile& j) const {
        EXPECT_EQ(journaltest::UnmaskedSealHex(work_ + "temp_jornal_info.dat", kMask),
                  journaltest::Sha1Hex(j.bytes));
    }

    // The 'T' events of the log, in order.
    static std::vector<Event> Events(const JournalFile& j) {
        std::vector<Event> out;
        for (const auto& r : j.log)
            if (r.tag == 'T') out.push_back(EventOf(r.record));
        return out;
    }
    static std::string Tags(const JournalFile& j) {
        std::string out;
        for (const auto& r : j.log) out += r.tag;
        return out;
    }

    std::string serialField_;
    std::string work_;
};

TEST_F(SalesJournalDay, CouponDayIsRecordedAndSealedAfterEveryOperation) {
    const int coo0 = Coo();
    const int crz0 = Crz();
    const int ccf0 = Counter(8);

    struct Step {
        const char* what;
        std::function<int()> run;
        std::function<void(const JournalFile&)> check;
    };
    const std::vector<Step> day = {
        {"day opening", [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(); },
         [&](const JournalFile& j) {
             EXPECT_EQ(j.magic, "MFD_IND");
             EXPECT_EQ(j.version, "04.01.00");
             EXPECT_EQ(j.serial, serialField_);
             EXPECT_EQ(j.dayDate.size(), 8u);
             EXPECT_EQ(j.expectedCrz, static_cast<uint32_t>(crz0 + 1));
             EXPECT_EQ(j.cro, "000000");
             EXPECT_EQ(j.registrationDate.size(), 8u);
             ASSERT_EQ(Tags(j), "T");
             const Event lx = EventOf(j.log[0].record);
             EXPECT_EQ(lx.denomination, "LX");
             EXPECT_EQ(lx.coo, coo0 + 1);
         }},
        {"coupon with consumer data",
         [&] {
             return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("12.345.678/0001-90", "Maria Silva",
                                                          "Rua A, 1", "", 2);
         },
         [&](const JournalFile& j) {
             const std::string& d = j.document;
             EXPECT_EQ(I32At(d, 8), coo0 + 2);  // COO
             EXPECT_EQ(I32At(d, 0), ccf0 + 1);  // CCF
             EXPECT_EQ(I32At(d, 4), 0);         // GNF
             EXPECT_EQ(d[54], 'N');
             EXPECT_EQ(TextAt(d, 64, 40), "Maria Silva");
             EXPECT_EQ(TextAt(d, 104, 15), "12345678000190");
             EXPECT_EQ(I32At(d, 119), coo0 + 2);
             EXPECT_EQ(I32At(d, 123), 2);
             EXPECT_TRUE(j.items.empty());
         }},
        {"item at a rate",
         [&] {
             return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789100", "ARROZ 5 KG", "2000", 3, "kg",
                                                          "1255", 2, "1800", 1);
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.items.size(), 1u);
             const std::string& i = j.items[0];
             EXPECT_EQ(I32At(i, 0), 1);
             EXPECT_EQ(TextAt(i, 18, 100), "ARROZ 5 KG");
             EXPECT_EQ(I64At(i, 149), 2510);  // 2 x 12.55
             EXPECT_EQ(TextAt(i, 157, 7).substr(2), "T1800");
             EXPECT_EQ(i[164], 'N');
         }},
        {"item under F with a 10% discount",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789200", "OLEO", "1000", 3, "un",
                                                               "799", 2, "F", 1))
                 return r;
             return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("1000", 2, 1, 1);
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.items.size(), 2u);
             const std::string& i = j.items[1];
             EXPECT_EQ(I32At(i, 0), 2);
             EXPECT_EQ(TextAt(i, 157, 7), "F1 ");
             EXPECT_EQ(I64At(i, 133), 79);   // discount
             EXPECT_EQ(I64At(i, 149), 720);  // total
         }},
        {"item under I, cancelled",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789300", "CAFE", "1000", 3, "un",
                                                               "1590", 2, "I", 1))
                 return r;
             return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("003");
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.items.size(), 3u);
             EXPECT_EQ(TextAt(j.items[2], 157, 7), "I1 ");
             EXPECT_EQ(j.items[2][164], 'S');
         }},
        {"subtotal discount",
         [&] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("200", 2, 1, 0); },
         [&](const JournalFile& j) {
             const std::string& d = j.document;
             // The printer's subtotal before the discount: it rounds the item's discount (7.99 at
             // 10% takes 0.80), while the journal's item keeps the truncated 0.79.
             EXPECT_EQ(I64At(d, 20), 3229);
             EXPECT_EQ(I64At(d, 28), 200);
             EXPECT_EQ(d[36], 'V');
             EXPECT_EQ(d[63], 'D');
         }},
        {"cash, then card",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "2000", 2, "", "")) return r;
             return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("03", "1029", 2, "", "");
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.payments.size(), 2u);
             EXPECT_EQ(Trimmed(TextAt(j.payments[0], 0, 15)), "Dinheiro");
             EXPECT_EQ(I64At(j.payments[0], 15), 2000);
             EXPECT_EQ(j.payments[0][23], 'N');
             EXPECT_EQ(Trimmed(TextAt(j.payments[1], 0, 15)), "Cartao Credito");
             EXPECT_EQ(I64At(j.payments[1], 15), 1029);
             EXPECT_EQ(j.document[54], 'N');
         }},
        {"close", [&] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); },
         [&](const JournalFile& j) {
             EXPECT_EQ(I64At(j.document, 46), 3029);  // final total
             EXPECT_EQ(j.incomplete, 0u);
         }},
        {"reading X commits the coupon",
         [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(); },
         [&](const JournalFile& j) {
             // The coupon stays in its slot until the next document opens; the reading is an
             // event of the log.
             EXPECT_EQ(I32At(j.document, 8), coo0 + 2);
             ASSERT_EQ(Tags(j), "TT");
             const Event lx = EventOf(j.log[1].record);
             EXPECT_EQ(lx.denomination, "LX");
             EXPECT_EQ(lx.coo, coo0 + 3);
         }},
        {"next coupon moves the first into the log",
         [&] { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0); },
         [&](const JournalFile& j) {
             ASSERT_EQ(Tags(j), "TTMAAALL");
             const std::string& d = j.log[2].record;
             EXPECT_EQ(I32At(d, 8), coo0 + 2);
             EXPECT_EQ(TextAt(d, 64, 40), "Maria Silva");
             EXPECT_EQ(I32At(j.document, 8), coo0 + 4);
             EXPECT_TRUE(j.items.empty());
         }},
    };
    for (const Step& step : day) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.run(), 0);
        const JournalFile j = Journal();
        ASSERT_TRUE(j.present);
        EXPECT_FALSE(j.torn);
        step.check(j);
        ExpectSealed(j);
        if (HasFatalFailure()) return;
    }
}

// With no fiscal-file programme on, the same documents leave no journal.
class NoProgramme : public SalesJournalDay {
protected:
    std::string ExtraConfiguration() const override { return ""; }
};

TEST_F(NoProgramme, WritesNoJournal) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    SellCoupon("1000");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    EXPECT_FALSE(fs::exists(work_ + "temp_ctp.dat"));
    EXPECT_FALSE(fs::exists(work_ + "temp_jornal_info.dat"));
}

}  // namespace
}  // namespace e2e
