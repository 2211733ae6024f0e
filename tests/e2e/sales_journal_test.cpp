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

// The integrity mask as raw bytes, which ExpectSealed uses to unmask the seal. It must hold the
// same 20 bytes that kMaskText spells, or the seal check fails.
const unsigned char kMask[20] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23,
                                 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x0F, 0x1E, 0x2D, 0x3C};
// The same mask as hexadecimal text, which goes into the library's configuration through
// ExtraConfiguration.
constexpr const char* kMaskText = "1032547698BADCFE0123456789ABCDEF0F1E2D3C";

// Reads 8 bytes at offset `at` as a little-endian signed integer. The loop starts at byte 7 and
// shifts each earlier byte in below it, so byte `at` ends up lowest: bytes 0A 00 00 00 00 00 00 00
// give 10. `b` must hold at least at+8 bytes.
int64_t I64At(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return static_cast<int64_t>(v);
}
// Reinterprets U32At's unsigned value as signed, so counters in the records compare directly with
// the int counters from Coo() and Counter().
int32_t I32At(const std::string& b, size_t at) { return static_cast<int32_t>(U32At(b, at)); }
// Strips spaces from both ends and returns empty for an empty or all-blank text. For "  ab  ",
// first is 2 and last is 3, giving "ab".
std::string Trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Strips only leading spaces and keeps trailing ones, matching how the journal stores the brand,
// model and type fields.
std::string WithoutLeadingBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The fields of a log or slot record that the day's table names.
struct Event {
    // Two-character event name, taken from offset 20 of the record.
    std::string denomination;
    // Counters held by an event record, in the order of its first five 32-bit fields.
    int coo, gnf, grg, cdc, crz;
};
// Record layout: five 32-bit counters at offsets 0, 4, 8, 12 and 16, then the two-character name
// at 20. The record must therefore be at least 22 bytes long.
Event EventOf(const std::string& r) {
    return {r.substr(20, 2), I32At(r, 0), I32At(r, 4), I32At(r, 8), I32At(r, 12), I32At(r, 16)};
}

// Fixture that turns CAT52 on with a known mask and finds the printer's working folder, where the
// live journal and seal files are written.
class SalesJournalDay : public PrinterSession {
protected:
    // Configuration text added by this fixture: the CAT52 switch plus the mask text that seals the
    // journal.
    std::string ExtraConfiguration() const override {
        return std::string("<CAT52>1</CAT52><JournalIntegrityMask>") + kMaskText +
               "</JournalIntegrityMask>";
    }

    // The base set-up runs first, and a fatal failure there stops here, so the printer is never
    // queried without a session.
    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        // Zero-filled so the text stays terminated whatever the call writes, within 128 bytes.
        char data[128] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)(data), 0);
        printerData_ = data;
        // The serial is the first 20 characters of the printer data, padding included. It is kept
        // unstripped so it can be compared with the journal's serial field.
        serialField_ = printerData_.substr(0, 20);
        // Only leading blanks come off to form the folder name.
        const std::string serial = serialField_.substr(serialField_.find_first_not_of(' '));
        // The live files sit under data_/<serial>/Temp/.
        work_ = data_ + "/" + serial + "/Temp/";
    }

    // Reads the live journal as it stands after the last operation.
    JournalFile Journal() const { return journaltest::ReadJournalFile(work_ + "temp_ctp.dat"); }

    // After the reduction Z the post-reduction job turns the day into files and archives the
    // journal: the day's last state is the one inside the archive.
    JournalFile ArchivedJournal() const {
        // Drops the trailing "Temp/" to reach the printer's own folder, where the archives lie.
        const std::string printerFolder =
            work_.substr(0, work_.size() - std::string("Temp/").size());
        std::string zip;
        // Keeps the last entry seen whose name starts with "TVDAT" and ends in ".zip".
        for (const auto& e : fs::directory_iterator(printerFolder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("TVDAT", 0) == 0 && e.path().extension() == ".zip") zip = e.path();
        }
        // With no archive found, a default JournalFile is returned.
        if (zip.empty()) return {};
        const std::string out = data_ + "/archived_ctp.dat";
        // Uses python3's zipfile to copy the archive's temp_ctp.dat member into
        // data_/archived_ctp.dat. The single quotes keep the paths as single shell arguments.
        const std::string extract =
            "python3 -c \"import sys, zipfile; open(sys.argv[2], 'wb').write("
            "zipfile.ZipFile(sys.argv[1]).read('temp_ctp.dat'))\" '" +
            zip + "' '" + out + "'";
        // A non-zero exit from the extraction also yields a default JournalFile.
        if (std::system(extract.c_str()) != 0) return {};
        return journaltest::ReadJournalFile(out);
    }

    // The seal holds the journal's digest under the mask.
    void ExpectSealed(const JournalFile& j) const {
        // Both sides are hex text: the seal file unmasked with kMask must equal the SHA-1 of the
        // exact journal bytes just read.
        EXPECT_EQ(journaltest::UnmaskedSealHex(work_ + "temp_jornal_info.dat", kMask),
                  journaltest::Sha1Hex(j.bytes));
    }

    // The 'T' events of the log, in order.
    static std::vector<Event> Events(const JournalFile& j) {
        // Keeps only the records tagged 'T', in log order, and decodes each with EventOf.
        std::vector<Event> out;
        for (const auto& r : j.log)
            if (r.tag == 'T') out.push_back(EventOf(r.record));
        return out;
    }
    // One character per log record, in order, so a whole log can be checked at once, for example
    // "TTMAAALL".
    static std::string Tags(const JournalFile& j) {
        std::string out;
        for (const auto& r : j.log) out += r.tag;
        return out;
    }

    // Raw text from TAVRO_Obter_Dados_Impressora. The day-opening check slices the brand, model,
    // type and version out of it by fixed offsets.
    std::string printerData_;
    // The 20-character serial field with its padding.
    std::string serialField_;
    // The live-file folder, ending in "/".
    std::string work_;
};

// Plays one day step by step. After each step it re-reads the journal and checks it, and it checks
// the seal after every step but the last, whose journal is read from the archive.
TEST_F(SalesJournalDay, CouponDayIsRecordedAndSealedAfterEveryOperation) {
    const int coo0 = Coo();
    const int crz0 = Crz();
    // The counter that the document's CCF field, at offset 0, is checked against.
    const int ccf0 = Counter(8);
    // Set by the loop after each step's run and before its check, so the checks compare against
    // the COO the step left behind.
    int now = 0;  // the COO after the step
    // The last record of the log, which must be an event.
    auto lastEvent = [](const JournalFile& j) {
        EXPECT_FALSE(j.log.empty());
        EXPECT_EQ(j.log.empty() ? 0 : j.log.back().tag, 'T');
        return j.log.empty() ? Event{} : EventOf(j.log.back().record);
    };

    // A step pairs an action, which returns the first non-zero result code, with the journal
    // checks that must hold after it.
    struct Step {
        const char* what;
        std::function<int()> run;
        std::function<void(const JournalFile&)> check;
    };
    // Order matters: each check relies on the documents and events left by the steps before it.
    const std::vector<Step> day = {
        {"day opening", [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(); },
         [&](const JournalFile& j) {
             EXPECT_EQ(j.magic, "MFD_IND");
             EXPECT_EQ(j.version, "04.01.00");
             // The owner data from the printer's own queries.
             EXPECT_EQ(j.serial, serialField_);
             // Three fields lose their leading blanks (the trailing ones stay).
             EXPECT_EQ(j.brand, WithoutLeadingBlanks(printerData_.substr(40, 20)));
             EXPECT_EQ(j.model, WithoutLeadingBlanks(printerData_.substr(60, 20)));
             // The type field is compared on its first 7 characters after its leading blanks come
             // off.
             EXPECT_EQ(j.ecfType, WithoutLeadingBlanks(printerData_.substr(80, 20)).substr(0, 7));
             EXPECT_EQ(j.softwareVersion, printerData_.substr(100, 8));
             char numbers[32] = {}, user[64] = {};
             EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Numero_ECF_Loja)(numbers), 0);
             EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Usuario)(user), 0);
             // The journal keeps the first 3 characters of the number text.
             EXPECT_EQ(j.ecfNumber, std::string(numbers, 3));
             std::string cnpj;
             // The CNPJ is kept as digits only, taken from the first 18 characters of the user
             // data.
             for (char c : std::string(user, 18))
                 if (c >= '0' && c <= '9') cnpj += c;
             EXPECT_EQ(j.cnpj, cnpj);
             EXPECT_FALSE(j.brand.empty());
             EXPECT_EQ(j.dayDate.size(), 8u);
             // The day's record expects the CRZ that the coming reduction will take.
             EXPECT_EQ(j.expectedCrz, static_cast<uint32_t>(crz0 + 1));
             EXPECT_EQ(j.cro, "000000");
             EXPECT_EQ(j.registrationDate.size(), 8u);
             // The opening's reading X is the only log record so far.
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
             // The COO is coo0 + 2 because the opening's reading took coo0 + 1.
             EXPECT_EQ(I32At(d, 8), coo0 + 2);  // COO
             EXPECT_EQ(I32At(d, 0), ccf0 + 1);  // CCF
             EXPECT_EQ(I32At(d, 4), 0);         // GNF
             EXPECT_EQ(d[54], 'N');
             EXPECT_EQ(TextAt(d, 64, 40), "Maria Silva");
             // Punctuation is dropped: "12.345.678/0001-90" becomes these 14 digits.
             EXPECT_EQ(TextAt(d, 104, 15), "12345678000190");
             EXPECT_EQ(I32At(d, 119), coo0 + 2);
             EXPECT_EQ(I32At(d, 123), 2);
             EXPECT_TRUE(j.items.empty());
         }},
        {"item at a rate",
         [&] {
             // Quantity "2000" at 3 decimals is 2.000, and price "1255" at 2 decimals is 12.55.
             return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789100", "ARROZ 5 KG", "2000", 3, "kg",
                                                          "1255", 2, "1800", 1);
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.items.size(), 1u);
             const std::string& i = j.items[0];
             EXPECT_EQ(I32At(i, 0), 1);
             EXPECT_EQ(TextAt(i, 18, 100), "ARROZ 5 KG");
             EXPECT_EQ(I64At(i, 149), 2510);  // 2 x 12.55
             // Skips the first two characters of the 7-character rate field.
             EXPECT_EQ(TextAt(i, 157, 7).substr(2), "T1800");
             EXPECT_EQ(i[164], 'N');
         }},
        {"item under F with a 10% discount",
         [&] {
             // An if with an initialiser returns the first failing code, so step.run reports that
             // failure to the loop's ASSERT.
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
             // The printer's discount: 10 % of 7.99 is 0.799, applied as 0.80.
             EXPECT_EQ(I64At(i, 133), 80);   // discount
             // 799 - 80 = 719.
             EXPECT_EQ(I64At(i, 149), 719);  // total
         }},
        {"item under I, cancelled",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789300", "CAFE", "1000", 3, "un",
                                                               "1590", 2, "I", 1))
                 return r;
             // "003" is the third item, the one just sold.
             return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("003");
         },
         [&](const JournalFile& j) {
             ASSERT_EQ(j.items.size(), 3u);
             EXPECT_EQ(TextAt(j.items[2], 157, 7), "I1 ");
             // The flag at offset 164 turns to 'S' for a cancelled item, against 'N' for a live
             // one.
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
             // 2000 + 1029 = 3029, which settles the discounted subtotal exactly.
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
             // Offset 54 stays 'N' until the coupon is cancelled, as the later cancellation step
             // shows with 'S'.
             EXPECT_EQ(j.document[54], 'N');
         }},
        {"close", [&] { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0); },
         [&](const JournalFile& j) {
             EXPECT_EQ(I64At(j.document, 46), 3029);  // final total
             // No half-written part remains once the coupon is closed.
             EXPECT_EQ(j.incomplete, 0u);
         }},
        {"reading X commits the coupon",
         [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(); },
         [&](const JournalFile& j) {
             // The coupon stays in its slot until the next document opens; the reading is an
             // event of the log.
             EXPECT_EQ(I32At(j.document, 8), coo0 + 2);
             // The reading adds the second 'T' without moving the coupon out.
             ASSERT_EQ(Tags(j), "TT");
             const Event lx = EventOf(j.log[1].record);
             EXPECT_EQ(lx.denomination, "LX");
             EXPECT_EQ(lx.coo, coo0 + 3);
         }},
        {"next coupon moves the first into the log",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0)) return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789200", "OLEO", "1000", 3, "un",
                                                               "799", 2, "F", 1))
                 return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "799", 2, "", "")) return r;
             return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0);
         },
         [&](const JournalFile& j) {
             // Opening the next coupon moved the first one into the log: M is the document, the
             // three A records are its items (the cancelled one third), and the two L records are
             // its payments.
             ASSERT_EQ(Tags(j), "TTMAAALL");
             const std::string& d = j.log[2].record;
             EXPECT_EQ(I32At(d, 8), coo0 + 2);
             EXPECT_EQ(TextAt(d, 64, 40), "Maria Silva");
             EXPECT_EQ(I64At(d, 46), 3029);
             // log[5] is the third A record, the cancelled item.
             EXPECT_EQ(j.log[5].record[164], 'S');  // the cancelled item
             EXPECT_EQ(I32At(j.document, 8), now);
             // The new coupon has no consumer name.
             EXPECT_EQ(TextAt(j.document, 64, 40), "");
             EXPECT_EQ(j.items.size(), 1u);
             EXPECT_EQ(j.itemPosition, 834u + 188u);
         }},
        {"change fund", [&] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5000", 2); },
         [&](const JournalFile& j) {
             // The change fund moved the second coupon (M, A, L) into the log and added its own CN
             // event.
             ASSERT_EQ(Tags(j), "TTMAAALLMALT");
             const std::string& d = j.document;
             EXPECT_EQ(I32At(d, 8), now);
             EXPECT_EQ(I32At(d, 0), 0);  // no CCF: the 'S' kind
             EXPECT_EQ(I32At(d, 4), Counter(4));
             EXPECT_EQ(I64At(d, 46), 5000);
             ASSERT_EQ(j.items.size(), 1u);
             EXPECT_EQ(I64At(j.items[0], 149), 5000);
             // The CN event shares the COO of the change-fund document.
             const Event cn = lastEvent(j);
             EXPECT_EQ(cn.denomination, "CN");
             EXPECT_EQ(cn.coo, now);
             EXPECT_EQ(cn.gnf, Counter(4));
         }},
        {"coupon paid by card, then its voucher",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0)) return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789400", "CAMISA", "1000", 3, "un",
                                                               "2000", 2, "F", 1))
                 return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("03", "2000", 2, "", "")) return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0)) return r;
             if (int r = LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("3", "2000", 2, "1")) return r;
             if (int r = LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("Parcela unica")) return r;
             return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0);
         },
         [&](const JournalFile& j) {
             // The voucher is recorded as a CC event with the current COO.
             const Event cc = lastEvent(j);
             EXPECT_EQ(cc.denomination, "CC");
             EXPECT_EQ(cc.coo, now);
             EXPECT_EQ(cc.cdc, Counter(5));
             // The coupon stays in the slot: a voucher is an event, not a document.
             EXPECT_EQ(I64At(j.document, 46), 2000);
             // Only the card payment of the latest coupon is in the slot.
             EXPECT_EQ(j.payments.size(), 1u);
         }},
        {"management report",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1")) return r;
             if (int r = LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("Conferencia")) return r;
             return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
         },
         [&](const JournalFile& j) {
             // The management report leaves only an RG event.
             const Event rg = lastEvent(j);
             EXPECT_EQ(rg.denomination, "RG");
             EXPECT_EQ(rg.coo, now);
             EXPECT_EQ(rg.grg, Counter(7));
         }},
        {"coupon cancelled after its close",
         [&] {
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0)) return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("789100", "ARROZ", "1000", 3, "un",
                                                               "1000", 2, "1800", 1))
                 return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "1000", 2, "", "")) return r;
             if (int r = LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0)) return r;
             return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
         },
         [&](const JournalFile& j) {
             const std::string& d = j.document;
             // The cancellation printed a document of its own, so the cancelled coupon's COO is
             // one below the current one.
             EXPECT_EQ(I32At(d, 8), now - 1);  // the cancellation printed a document of its own
             EXPECT_EQ(d[54], 'S');
             EXPECT_EQ(I64At(d, 46), 1000);
             EXPECT_EQ(j.incomplete, 0u);
         }},
        {"fiscal-memory reading",
         [&] {
             // Receives a length back from the call; the test never checks it.
             int length = 0;
             // Printed, by dates around any clock these tests meet.
             return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("01012000", "31122099", 0x05,
                                                                  nullptr, "", &length, 0);
         },
         [&](const JournalFile& j) {
             const Event mf = lastEvent(j);
             EXPECT_EQ(mf.denomination, "MF");
             EXPECT_EQ(mf.coo, now);
         }},
        {"reduction Z",
         [&] {
             // The call fills this buffer; only the journal is checked here.
             char crz[16] = {};
             return LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', crz);
         },
         [&](const JournalFile& j) {
             // Recorded before the command with the COO and CRZ the reduction took; the
             // post-reduction job then rewrites it with the reduction's own date and adds the
             // day's totals after it.
             const std::vector<Event> events = Events(j);
             ASSERT_FALSE(events.empty());
             // The reduction is the last 'T' event, even after the post-reduction job adds the
             // day's totals.
             const Event rz = events.back();
             EXPECT_EQ(rz.denomination, "RZ");
             EXPECT_EQ(rz.coo, now);
             EXPECT_EQ(rz.crz, crz0 + 1);
             EXPECT_EQ(Crz(), crz0 + 1);
         }},
    };
    // Runs each step, records the COO, reads the journal and applies the step's checks.
    for (const Step& step : day) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.run(), 0);
        now = Coo();
        // The last step is found by address. After the reduction, the live journal has moved into
        // the archive.
        const bool archived = &step == &day.back();
        const JournalFile j = archived ? ArchivedJournal() : Journal();
        ASSERT_TRUE(j.present);
        EXPECT_FALSE(j.torn);
        step.check(j);
        // The archived journal gets no seal check; the test only confirms that the live file is
        // gone.
        if (archived)
            EXPECT_FALSE(fs::exists(work_ + "temp_ctp.dat")) << "archived, so no longer live";
        else
            ExpectSealed(j);
        // An ASSERT inside a check only leaves the lambda, so this stops the day at the first
        // fatal failure.
        if (HasFatalFailure()) return;
    }
}

// With no fiscal-file programme on, the same documents leave no journal.
class NoProgramme : public SalesJournalDay {
protected:
    // An empty extra configuration leaves CAT52 and the mask unset.
    std::string ExtraConfiguration() const override { return ""; }
};

// Opening the day, selling a coupon and taking a reading all still succeed, yet neither the
// journal nor the seal file appears.
TEST_F(NoProgramme, WritesNoJournal) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Abrir_Jornada)(), 0);
    SellCoupon("1000");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraX)(), 0);
    EXPECT_FALSE(fs::exists(work_ + "temp_ctp.dat"));
    EXPECT_FALSE(fs::exists(work_ + "temp_jornal_info.dat"));
}

}  // namespace
}  // namespace e2e
