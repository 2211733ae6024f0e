// The data-file job on a printer of the second command set (the emulator's USB printer): a day
// sold and closed by its reduction Z through the exported names, then the tax files and the
// memory images of that day asked of the library by name. The files must hold the day as the
// reduction closed it and as the same printer gives it over its native link; the images must be
// what the printer sent, byte for byte; a download that breaks leaves nothing under the caller's
// name.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/printer_session.h"
#include "e2e/progress_watcher.h"
#include "fiscalmemory/mf_record_stream.h"
#include "support/tax_file_runs.h"
#include "taxfiles/report_output_mux.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {
namespace {

namespace taxruns = testsupport::taxruns;
using taxfiles::ReportOutputMux;
using taxfiles::testing::Field;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

constexpr int kCotepeTape = 2, kCotepeBothMemories = 3;

int64_t Number(const std::string& record, size_t from, size_t to) {
    return std::atoll(Field(record, from, to).c_str());
}

// The reductions Z a fiscal-memory image holds, as CRZ to COO; an image that does not read whole
// fails the test.
std::map<uint16_t, uint32_t> ReductionsIn(const std::string& image) {
    constexpr uint64_t kStreamHeader = 108;
    const std::string head = ReadFile(image).substr(0, kStreamHeader);
    fiscalmemory::MfRecordStream stream;
    std::map<uint16_t, uint32_t> out;
    const bool headed = head.size() == kStreamHeader && head.back() == '1';
    if (!stream.Open(image, headed ? kStreamHeader : 0,
                     fiscalmemory::MfRecordStream::Form::kImage)) {
        ADD_FAILURE() << image << ": " << stream.Failure();
        return out;
    }
    fiscalmemory::MfRawRecord record;
    fiscalmemory::MfRecordStream::Step step;
    while ((step = stream.Next(record)) == fiscalmemory::MfRecordStream::Step::kRecord) {
        fiscalmemory::MfReductionZ z;
        if (record.type == fiscalmemory::kReductionZ && fiscalmemory::DecodeReductionZ(record, z))
            out[z.crz] = z.coo;
    }
    EXPECT_EQ(step, fiscalmemory::MfRecordStream::Step::kEnd) << image << ": " << stream.Failure();
    return out;
}

// The emulator's USB printer speaking the second set, with its native serial port beside it:
// one printer, one fiscal state, two links.
class DkrEcfJob : public PrinterSession {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 1;
        o.usbProtocol = "dkr";
        o.state = {{"dkr_block_bytes", "300"}, {"user_since", "17022025"}};
        return o;
    }
    int PortNumber() const override { return 0; }

    // Two coupons and the reduction Z that closes their day; the day as DDMMYYYY.
    std::string SellADayAndCloseIt() {
        // At 12 % ICMS (a rate given by its value, found in the printer's table), paid by the
        // method's name.
        SellCoupon("1250", "1200", "Dinheiro");
        SellCoupon("730", "1200", "Dinheiro");
        return CloseTheDay();
    }
    // The reduction Z; the day it closed as DDMMYYYY.
    std::string CloseTheDay() {
        char crz[8] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', crz), 0);
        char clock[32] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Hora_Relogio)(clock), 0);
        return std::string(clock).substr(0, 8);
    }

    // The block commands (67, 68) the printer received since the mark: code, then parameters.
    std::vector<std::string> ImageRequests() {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received("USB")) {
            if (f.kind != "dkr" || f.bytes.size() < 7) continue;
            const uint8_t code = static_cast<uint8_t>(f.bytes[2]);
            if (code != 0x67 && code != 0x68) continue;
            out.push_back((code == 0x67 ? "67 " : "68 ") + f.bytes.substr(6, f.bytes.size() - 7));
        }
        return out;
    }

    // The progress text a job by COO (mirror and XML) leaves; -1 when nothing was written.
    int FinalProgress(const std::string& first, const std::string& last, const std::string& base) {
        char progress[16] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD_Progresso)(
                      first.c_str(), last.c_str(), 2, 0xFFFB, 0, 0, base.c_str(), progress),
                  0);
        return progress[0] == '\0' ? -1 : std::atoi(progress);
    }

    void SwitchToTheNativeLink() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    }
    void SwitchToTheUsbLink() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0);
    }
};

// The files of a run by suffix, the day's COTEPE records alone (E01, E02 and E11 name the run's
// moment), the XML export's model without the native printer data's right padding.
std::map<std::string, std::string> RunFiles(const std::string& base) {
    std::map<std::string, std::string> out;
    for (const char* suffix : {"_CTP.txt", "_ESP.txt", "_.xml", "_SIN.txt", "_SPED.txt"}) {
        if (!std::filesystem::exists(base + suffix)) continue;
        std::string text = ReadFile(base + suffix);
        if (std::string(suffix) == "_CTP.txt") {
            text.clear();
            for (const std::string& r : ReadRecords(base + suffix))
                if (r.compare(0, 3, "E12") >= 0 && r.compare(0, 3, "EAD") != 0) text += r + "\n";
        }
        out[suffix] = std::regex_replace(text, std::regex("(modelo=\"[^\"]*[^ ]) +\""), "$1\"");
    }
    return out;
}

TEST_F(DkrEcfJob, TaxFilesOfTheDayMatchItsReductionAndTheNativeLink) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string usb = Path("usb"), native = Path("native");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, usb.c_str()),
              0)
        << Status();

    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(usb));
    const auto e12 = RecordsOfType(ctp, "E12");
    ASSERT_EQ(e12.size(), 1u) << "the day's one reduction";
    EXPECT_EQ(Number(e12[0], 87, 100), 1250 + 730) << "the reduction's gross sale";
    int64_t coupons = 0, icms = 0;
    for (const std::string& r : RecordsOfType(ctp, "E14")) coupons += Number(r, 109, 122);
    for (const std::string& r : RecordsOfType(ctp, "E13"))
        if (Field(r, 53, 59).rfind("T1200", 2) == 2) icms += Number(r, 60, 72);
    EXPECT_EQ(coupons, 1250 + 730) << "the coupons add up to the reduction";
    EXPECT_EQ(icms, 1250 + 730) << "the 12 % totaliser holds the day";
    const auto e11 = RecordsOfType(ctp, "E11");
    ASSERT_EQ(e11.size(), 1u);
    EXPECT_NE(e11[0].find("000000000000001980"), std::string::npos)
        << "the printer's grand total: " << e11[0];

    // The same printer over its native link gives the same day.
    SwitchToTheNativeLink();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, native.c_str()),
              0)
        << Status();
    EXPECT_EQ(RunFiles(usb), RunFiles(native));
}

// A tape-only run names the printer's current user in E02 from what the printer keeps: the date
// the user was registered on it and the user's number, over either link.
TEST_F(DkrEcfJob, TheCurrentUserCarriesThePrintersRegistrationDate) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "second set" : "native set");
        if (!usb) SwitchToTheNativeLink();
        const std::string base = Path(usb ? "user_usb" : "user_native");
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0, kCotepeTape,
                                                        0, base.c_str()),
                  0)
            << Status();
        const auto e02 = RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(base)), "E02");
        ASSERT_EQ(e02.size(), 1u);
        EXPECT_EQ(Field(e02[0], 233, 240), "20250217") << e02[0];
        EXPECT_EQ(Field(e02[0], 271, 272), "01") << e02[0];
    }
}

// Every output of a tape-only run (the mirror, the XML export, SINTEGRA and SPED, with the printer,
// its owner, CNPJ, IE and ECF number named from the printer's answers) is the same over either
// link of one printer.
TEST_F(DkrEcfJob, TapeOnlyOutputsMatchTheNativeLink) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    constexpr int kEveryMirrorAndXml = 0xFFFB, kEverySintegraAndSped = 0x017F;
    const std::string usb = Path("tape_usb"), native = Path("tape_native");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, kEveryMirrorAndXml,
                                                    0, kEverySintegraAndSped, usb.c_str()),
              0)
        << Status();
    SwitchToTheNativeLink();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, kEveryMirrorAndXml,
                                                    0, kEverySintegraAndSped, native.c_str()),
              0)
        << Status();
    const auto ours = RunFiles(usb);
    EXPECT_EQ(ours.size(), 4u);
    for (const auto& [suffix, text] : ours) EXPECT_GT(text.size(), 100u) << suffix;
    EXPECT_EQ(ours, RunFiles(native));
}

// A coupon cancelled while it is open goes out as 1F (the library's cancellation with a coupon in
// progress); the printer keeps it on its tape as the native cancellation does, so the day's files
// hold it, cancelled, and add up to the reduction Z: SINTEGRA's days and 60A "CANC", SPED against
// its reductions, its E14 flagged, its COO in the mirror; and they are the native link's.
TEST_F(DkrEcfJob, ACouponCancelledWhileOpenIsInTheFilesAsTheReductionCountsIt) {
    SellCoupon("1250", "1200", "Dinheiro");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    const int64_t cancelled = std::atoll(Counters().substr(0, 6).c_str());
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "730", 2, "1200", 1), 0);
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0) << Status();
    bool byItsOwnCommand = false;
    for (const LoggedFrame& f : emulator().Received("USB"))
        byItsOwnCommand = byItsOwnCommand || (f.kind == "dkr" && f.bytes.size() > 2 &&
                                              static_cast<uint8_t>(f.bytes[2]) == 0x1F);
    EXPECT_TRUE(byItsOwnCommand) << "cancelled by 1F";
    const std::string day = CloseTheDay();
    ASSERT_FALSE(HasFailure());

    constexpr int kEveryMirrorAndXml = 0xFFFB, kEverySintegraAndSped = 0x017F;
    const std::string usb = Path("cancelled_usb"), native = Path("cancelled_native");
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, kEveryMirrorAndXml,
                                              kCotepeTape, kEverySintegraAndSped, usb.c_str()),
        0)
        << Status();
    taxruns::CheckSintegraDays(usb, {});
    taxruns::CheckSpedStatesItsReductions(usb, {});
    int64_t voided = 0;
    for (const std::string& a :
         RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(usb)), "60A"))
        if (Field(a, 32, 35) == "CANC") voided += Number(a, 36, 47);
    EXPECT_EQ(voided, 730) << "the coupon under the reduction's cancellations";
    bool flagged = false;
    for (const std::string& r :
         RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(usb)), "E14")) {
        if (Number(r, 53, 58) != cancelled) continue;
        flagged = true;
        EXPECT_EQ(Field(r, 123, 123), "S") << r;
    }
    EXPECT_TRUE(flagged) << "no E14 of the coupon cancelled while open";
    EXPECT_TRUE(taxruns::MirrorCoos(ReportOutputMux::MirrorName(usb)).count(cancelled));

    SwitchToTheNativeLink();
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, kEveryMirrorAndXml,
                                              kCotepeTape, kEverySintegraAndSped, native.c_str()),
        0)
        << Status();
    EXPECT_EQ(RunFiles(usb), RunFiles(native));
}

// Coupons of the second set with an item discount and a subtotal increase (an amount, and a
// percentage the printer applies at its own amount) over a rate and a service (exempt, or at an
// ISS rate), cancelled open and after their close: the day's SPED states the reduction's partial
// totalisers (C420) as its E13 does, and SINTEGRA's cancelled items (60I "CANC") add up to the
// reduction's cancellations, the sugar's to Can-T and the milk's to Can-S: the printer's share of
// each increase over what each item came to is taken back with each item.
TEST_F(DkrEcfJob, CancelledCouponsWithIncreasesAreInTheFilesAsTheReductionCountsThem) {
    for (const char* service : {"IS", "Sa"})
        for (const bool percent : {false, true})
            for (const bool afterClose : {false, true}) {
                SCOPED_TRACE(std::string(service) + (percent ? " percentage" : " amount") +
                             (afterClose ? " after close" : " open"));
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("001", "Acucar", "1000", 3, "un",
                                                                "1000", 2, "Ta", 1),
                          0)
                    << Status();
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("002", "Leite", "1000", 3, "un",
                                                                "1000", 2, service, 1),
                          0)
                    << Status();
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("300", 2, 1, 0), 0);
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("343", 2, 0,
                                                                                percent ? 1 : 0),
                          0)
                    << Status();
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "5000", 2, "", ""), 0);
                if (afterClose) ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
                ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0) << Status();
            }
    const std::string day = CloseTheDay();
    ASSERT_FALSE(HasFailure());
    constexpr int kSintegraAndSped = 0x010F;
    const std::string base = Path("sped");
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0, kCotepeBothMemories,
                                              kSintegraAndSped, base.c_str()),
        0)
        << Status();
    std::map<std::string, int64_t> reduction, sped;
    for (const std::string& r :
         RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(base)), "E13")) {
        std::string code = taxruns::Trimmed(Field(r, 53, 59));
        for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (Number(r, 60, 72) != 0) reduction[code] += Number(r, 60, 72);
    }
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
        const std::vector<std::string> f = taxruns::SpedFields(line);
        if (f.at(0) == "C420" && taxruns::SpedAmount(f.at(2)) != 0)
            sped[f.at(1)] = taxruns::SpedAmount(f.at(2));
    }
    ASSERT_TRUE(reduction.count("CAN-S")) << "the services cancelled";
    EXPECT_EQ(sped, reduction) << "SPED C420 against the reduction's E13";
    std::map<std::string, int64_t> voided;  // item code -> its 60I cancellations
    for (const std::string& i :
         RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60I"))
        if (Field(i, 95, 98) == "CANC")
            voided[taxruns::Trimmed(Field(i, 43, 56))] += Number(i, 70, 82);
    EXPECT_EQ(voided, (std::map<std::string, int64_t>{{"001", reduction["CAN-T"]},
                                                      {"002", reduction["CAN-S"]}}))
        << "SINTEGRA 60I against E13";
}

// Every command a file job sends (the owner, the basic software and the rest a tape-only run names
// the printer with, the images, the counters) is answered, so the job leaves no refusal behind:
// the printer's status query, read after the next opening of the port, reports return code 0000.
TEST_F(DkrEcfJob, AFileJobLeavesNoRefusalForTheNextOpening) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::function<int()> jobs[] = {
        [&] {  // the tape alone, every output
            return LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0xFFFB,
                                                         kCotepeTape, 0x017F, Path("tape").c_str());
        },
        [&] {  // both memories
            return LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(
                day.c_str(), day.c_str(), 0, 0, kCotepeBothMemories, 0, Path("both").c_str());
        },
        [&] {  // the images alone
            return LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(
                day.c_str(), day.c_str(), 0, Path("mf.bin").c_str(), Path("mfd.bin").c_str());
        },
    };
    for (size_t i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE(i);
        emulator().ClearFrames();
        ASSERT_EQ(jobs[i](), 0) << Status();
        for (const LoggedFrame& f : emulator().Sent("USB")) {
            if (f.kind != "dkr" || f.bytes.size() < 5) continue;
            EXPECT_EQ(static_cast<uint8_t>(f.bytes[4]), 0)
                << "command " << std::hex << +static_cast<uint8_t>(f.bytes[2]) << " refused";
        }
        SwitchToTheUsbLink();
        static char status[36863];
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("99", "02", status), 0);
        EXPECT_EQ(std::string(status).substr(std::string(status).size() - 4), "0000") << status;
    }
}

// The job's other ranges over the second set give what the native link gives: by CRZ (both
// memories) and by COO (the mirror and the XML export).
TEST_F(DkrEcfJob, EachRangeKindGivesTheNativeLinksFiles) {
    SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    struct Case {
        int kind;
        const char* first;
        const char* last;
        int mask, cotepe;
        std::vector<std::string> requests;  // the images the second set was asked for
    };
    const Case cases[] = {
        {1, "1", "1", 0, kCotepeBothMemories, {"67 2|1|1|", "68 2|1|1|"}},
        {2, "1", "2", 0xFFFB, 0, {"68 3|1|2|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string usb = Path("kind" + std::to_string(c.kind) + "_usb");
        const std::string native = Path("kind" + std::to_string(c.kind) + "_native");
        emulator().ClearFrames();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(c.first, c.last, c.kind, c.mask, c.cotepe,
                                                        0, usb.c_str()),
                  0)
            << Status();
        EXPECT_EQ(ImageRequests(), c.requests);
        SwitchToTheNativeLink();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(c.first, c.last, c.kind, c.mask, c.cotepe,
                                                        0, native.c_str()),
                  0)
            << Status();
        SwitchToTheUsbLink();
        const auto ours = RunFiles(usb);
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, RunFiles(native));
    }
}

// A printer that keeps its detail memory in parts: the job reads the range from the first part
// file, and its files still hold the day.
class DkrEcfJobOnPartitionedMemory : public DkrEcfJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DkrEcfJob::EmulatorSetup();
        o.state["dkr_mfd_parts"] = "1";
        return o;
    }
};

TEST_F(DkrEcfJobOnPartitionedMemory, TheJobReadsTheFirstPartFile) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string base = Path("parts");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, base.c_str()),
              0)
        << Status();
    int64_t coupons = 0;
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    for (const std::string& r : RecordsOfType(ctp, "E14")) coupons += Number(r, 109, 122);
    EXPECT_EQ(coupons, 1250 + 730);
    bool partFile = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_))
        partFile = partFile || entry.path().filename() == "temp_mfd_0.MFD";
    EXPECT_TRUE(partFile) << "the range went to the first part file";
}

// The images are the bytes the printer sent; a partitioned detail memory lands in its first part.
TEST_F(DkrEcfJob, BinariesAreTheBlocksTheSecondSetSent) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    emulator().ClearFrames();
    const std::string mf = Path("day_mf.bin"), mfd = Path("day_mfd.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(day.c_str(), day.c_str(), 0, mf.c_str(),
                                                         mfd.c_str()),
              0);
    const std::string mfBlocks = DkrBlocksSent(emulator(), 0x67),
                      mfdBlocks = DkrBlocksSent(emulator(), 0x68);
    ASSERT_GT(mfBlocks.size(), 600u) << "several blocks";
    EXPECT_EQ(ReadFile(mf), mfBlocks);
    EXPECT_EQ(ReadFile(mfd), mfdBlocks);
    EXPECT_EQ(mfdBlocks.substr(0, 5), "ZEKTA") << "the detail tape's own image, not bytes";
}

// A detail-memory download that breaks after its second block (the printer falls silent: a real
// 2.5 s wait, so the case is labelled slow) returns 1 and leaves the caller's earlier file as it
// was; no part file appears.
TEST_F(DkrEcfJob, ABrokenDownloadLeavesNoPartialImage) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string mfd = Path("kept.bin");
    WriteFile(mfd, "an earlier image");
    emulator().SetControl({{"match", "68"}, {"skip", "2"}, {"drop", "always"}});
    EXPECT_EQ(
        LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(day.c_str(), day.c_str(), 0, "", mfd.c_str()),
        1);
    emulator().ClearControl();
    EXPECT_EQ(ReadFile(mfd), "an earlier image");
    EXPECT_FALSE(std::filesystem::exists(Path("kept_0.MFD")));
}

// Each range kind asks for its own image types, with the range texts as the caller gave them;
// the fiscal memory by dates goes out as the records (reductions) those days hold.
TEST_F(DkrEcfJob, EachRangeKindAsksForItsImageTypes) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    struct Case {
        int kind;
        std::string first, last;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {0, day, day, {"67 2|1|1|", "68 1|" + day + "|" + day + "|"}},
        {1, "1", "1", {"67 2|1|1|", "68 2|1|1|"}},
        {2, "1", "3", {"67 0|1|3|", "68 3|1|3|"}},
        {3, "", "", {"67 3|||", "68 4|||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        emulator().ClearFrames();
        const std::string mf = Path("k" + std::to_string(c.kind) + "_mf.bin");
        const std::string mfd = Path("k" + std::to_string(c.kind) + "_mfd.bin");
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(c.first.c_str(), c.last.c_str(),
                                                             c.kind, mf.c_str(), mfd.c_str()),
                  0);
        EXPECT_EQ(ImageRequests(), c.requests);
        EXPECT_EQ(ReadFile(mfd).substr(0, 5), "ZEKTA");
    }
}

// Each range kind of the binaries brings the fiscal memory of its range: the day's reduction when
// the range holds it (by its day, its CRZ, its COO, or the whole memory), none when it does not.
TEST_F(DkrEcfJob, EachRangeKindBringsTheReductionsOfItsRange) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string whole = Path("whole_mf.bin");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)("", "", 3, whole.c_str(), ""), 0);
    const std::map<uint16_t, uint32_t> all = ReductionsIn(whole);
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all.begin()->first, 1);
    const uint32_t coo = all.begin()->second;
    ASSERT_GT(coo, 1u);
    struct Case {
        int kind;
        std::string first, last;
        bool holdsTheReduction;
    };
    const Case cases[] = {
        {0, day, day, true},
        {1, "1", "1", true},
        {1, "2", "2", false},
        {2, std::to_string(coo), std::to_string(coo), true},
        {2, "1", std::to_string(coo - 1), false},
        {3, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.first + ".." + c.last);
        const std::string mf = Path("range_mf.bin");
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)(c.first.c_str(), c.last.c_str(),
                                                             c.kind, mf.c_str(), ""),
                  0)
            << Status();
        const std::map<uint16_t, uint32_t> none;
        EXPECT_EQ(ReductionsIn(mf), c.holdsTheReduction ? all : none);
    }
}

// The job's own downloads ask for the image types the binaries ask for, range kind by range kind:
// one table serves both. The whole memory reaches the job as the date range it becomes; no output
// that needs the fiscal memory takes a COO range, so that kind is refused before any download.
TEST_F(DkrEcfJob, TheJobsDownloadsAskForTheBinariesImageTypes) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    struct Case {
        int kind;
        std::string first, last;
        int result;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {0, day, day, 0, {"67 2|1|1|", "68 1|" + day + "|" + day + "|"}},
        {1, "1", "1", 0, {"67 2|1|1|", "68 2|1|1|"}},
        {2, "1", "3", 1, {}},
        {3, "", "", 0, {"67 2|1|1|", "68 1|01012000|01012038|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        emulator().ClearFrames();
        const std::string base = Path("job" + std::to_string(c.kind));
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(c.first.c_str(), c.last.c_str(), c.kind, 0,
                                                        kCotepeBothMemories, 0, base.c_str()),
                  c.result)
            << Status();
        EXPECT_EQ(ImageRequests(), c.requests);
    }
}

// A fiscal memory the printer refuses fails the call, though the detail tape could still be read:
// nothing more is asked and no image is written.
TEST_F(DkrEcfJob, ARefusedFiscalMemoryFailsTheCall) {
    SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    emulator().ClearFrames();
    emulator().SetControl({{"match", "67"}, {"return_code", "0101"}});
    const std::string mf = Path("refused_mf.bin"), mfd = Path("refused_mfd.bin");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Arquivos_Binarios)("1", "1", 1, mf.c_str(), mfd.c_str()), 1);
    emulator().ClearControl();
    EXPECT_EQ(ImageRequests(), std::vector<std::string>{"67 2|1|1|"});
    EXPECT_FALSE(std::filesystem::exists(mf));
    EXPECT_FALSE(std::filesystem::exists(mfd));
}

// A job whose fiscal memory the printer refuses fails (the second attempt reads the tape alone,
// which cannot make a file of both memories) and leaves the files of an earlier run as they were.
TEST_F(DkrEcfJob, AJobWithoutItsFiscalMemoryFailsAndKeepsTheEarlierFiles) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string base = Path("kept");
    WriteFile(ReportOutputMux::CotepeName(base), "an earlier file\n");
    emulator().SetControl({{"match", "67"}, {"return_code", "0101"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, base.c_str()),
              1);
    emulator().ClearControl();
    EXPECT_EQ(ReadFile(ReportOutputMux::CotepeName(base)), "an earlier file\n");
    EXPECT_EQ(Status().substr(0, 4), "0b08") << "the image could not be used";
}

// A change fund on the second set reaches both memories: the files show its document (E19) and
// the reduction's non-fiscal totaliser (E17), as over the native link.
TEST_F(DkrEcfJob, AChangeFundReachesTheFilesAsOverTheNativeLink) {
    SellCoupon("1250", "1200", "Dinheiro");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("500", 2), 0);
    const std::string day = CloseTheDay();
    ASSERT_FALSE(HasFailure());
    const std::string usb = Path("fund_usb"), native = Path("fund_native");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, usb.c_str()),
              0)
        << Status();
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(usb));
    const auto e19 = RecordsOfType(ctp, "E19");
    ASSERT_EQ(e19.size(), 1u) << "the change fund's document";
    EXPECT_EQ(Number(e19[0], 47, 52), 2) << "its COO";
    int64_t nonFiscal = 0;
    for (const std::string& r : RecordsOfType(ctp, "E17")) nonFiscal += Number(r, 68, 80);
    EXPECT_EQ(nonFiscal, 500) << "the reduction's non-fiscal totalisers";
    SwitchToTheNativeLink();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, native.c_str()),
              0)
        << Status();
    EXPECT_EQ(RunFiles(usb), RunFiles(native));
}

// With a fiscal-file programme on, a reduction Z on this set ends with the printer's command: it
// leaves no "LReductionData.dat" and runs no post-reduction job (no day files, no journal
// archive), as the native set's Z does.
class DkrEcfJobWithCat52 : public DkrEcfJob {
protected:
    std::string ExtraConfiguration() const override { return "<CAT52>1</CAT52>"; }
};

TEST_F(DkrEcfJobWithCat52, TheReductionZLeavesNoRecordAndNoDayFiles) {
    SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(State("day_z_done"), "1") << "the printer closed its day";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "LReductionData.dat");
        EXPECT_NE(name.rfind("TV0", 0), 0u) << name;
        EXPECT_NE(name.rfind("TVDAT", 0), 0u) << name;
        EXPECT_NE(name.rfind("Sintegra_", 0), 0u) << name;
    }
}

// A printer that does not keep the day's opening: the journal date and time come from the mirror
// of the day's first document, which the library downloads over the second set by its COO.
class DkrEcfJobWithoutDayOpening : public DkrEcfJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DkrEcfJob::EmulatorSetup();
        o.state["dkr_day_open_kept"] = "0";
        return o;
    }
};

TEST_F(DkrEcfJobWithoutDayOpening, TheJournalDateIsTheFirstDocumentsFromItsMirror) {
    SellCoupon("1250", "1200", "Dinheiro");
    ASSERT_FALSE(HasFailure());
    // What the printer itself noted when the first document opened the day.
    // The document opened the day and was issued at most at the clock read right after it.
    const std::string opened = State("day_open_date") + State("day_open_time");
    ASSERT_EQ(opened.size(), 14u);
    char clock[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Hora_Relogio)(clock), 0);
    const std::string issuedBy(clock);
    ASSERT_EQ(issuedBy.substr(0, 8), opened.substr(0, 8)) << "not across midnight";
    SellCoupon("730", "1200", "Dinheiro");
    CloseTheDay();
    ASSERT_FALSE(HasFailure());
    emulator().ClearFrames();

    char dateTime[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Data_Hora_Jornada)(dateTime), 0) << Status();
    const std::string got(dateTime);
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got.substr(0, 8), opened.substr(0, 8));
    EXPECT_GE(got.substr(8), opened.substr(8));
    EXPECT_LE(got.substr(8), issuedBy.substr(8, 6));
    EXPECT_EQ(ImageRequests(), std::vector<std::string>{"68 3|1|1|"})
        << "the tape of the first document alone";
    bool mirror = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_))
        mirror = mirror || entry.path().filename() == "ESPELHO_ESP.txt";
    EXPECT_TRUE(mirror) << "the mirror is left in the printer's folder";
}

// The job's progress text over the second set: the range of COOs from the stream header (68's
// first block), one step per block, and the range read to its end shows 95.00 % as the native
// range download's does, however many blocks the printer cut the image into.
class DkrEcfJobWithLargeBlocks : public DkrEcfJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DkrEcfJob::EmulatorSetup();
        o.state["dkr_block_bytes"] = "30000";
        return o;
    }
};

TEST_F(DkrEcfJobWithLargeBlocks, OneBlockAfterTheHeaderEndsTheRangeAt9500) {
    for (int i = 0; i < 10; ++i) SellCoupon("100", "1200", "Dinheiro");
    CloseTheDay();
    ASSERT_FALSE(HasFailure());
    emulator().ClearFrames();
    EXPECT_EQ(FinalProgress("1", "10", Path("one")), 9500) << Status();
}

// Ten coupons in many small blocks: read from another thread, the value only rises, shows the
// way, and ends at 9500 (not past the range, not at 9999).
TEST_F(DkrEcfJob, TheProgressRisesBlockByBlockAndEndsAt9500) {
    for (int i = 0; i < 10; ++i) SellCoupon("100", "1200", "Dinheiro");
    const std::string day = CloseTheDay();
    ASSERT_FALSE(HasFailure());
    char progress[16] = "0";
    ProgressWatcher watcher(progress, sizeof progress);
    // Each block waits a little, so that the watcher sees the blocks go by.
    emulator().SetControl({{"match", "68"}, {"stall_ms", "15"}});
    const int result = LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD_Progresso)(
        day.c_str(), day.c_str(), 0, 0xFFFB, 0, 0, Path("steps").c_str(), progress);
    emulator().ClearControl();
    const std::vector<int>& seen = watcher.Stop();
    ASSERT_EQ(result, 0) << Status();
    EXPECT_STREQ(progress, "9500");
    ExpectRisingTo(seen, 9500);
}

// A generation-4 printer of the second set that keeps its detail memory in parts hands it out
// as its journal (header kind '8'): the job converts the journal and the files hold the day as
// the same printer's native link gives it.
class DkrEcfJobOnGen4Parts : public DkrEcfJob {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = DkrEcfJob::EmulatorSetup();
        o.extraArgs = {"--profile", "k600g"};
        o.state["dkr_mfd_parts"] = "1";
        return o;
    }
};

TEST_F(DkrEcfJobOnGen4Parts, TheJournalIsConvertedIntoTheDaysFiles) {
    const std::string day = SellADayAndCloseIt();
    ASSERT_FALSE(HasFailure());
    const std::string usb = Path("gen4_usb"), native = Path("gen4_native");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, usb.c_str()),
              0)
        << Status();
    int64_t coupons = 0;
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(usb));
    for (const std::string& r : RecordsOfType(ctp, "E14")) coupons += Number(r, 109, 122);
    EXPECT_EQ(coupons, 1250 + 730);
    EXPECT_EQ(DkrBlocksSent(emulator(), 0x68).substr(0, 5), "PRD-C");

    SwitchToTheNativeLink();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(day.c_str(), day.c_str(), 0, 0,
                                                    kCotepeBothMemories, 0, native.c_str()),
              0)
        << Status();
    EXPECT_EQ(RunFiles(usb), RunFiles(native));
}

}  // namespace
}  // namespace e2e
