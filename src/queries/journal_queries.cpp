#include "queries/journal_queries.h"

#include <cstring>
#include <iterator>

#include "link/command_catalogue.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "queries/identity_queries.h"
#include "queries/last_reduction_file.h"
#include "queries/query_support.h"
#include "queries/reduction_mirror_reader.h"
#include "queries/status_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// A CRZ has at most six digits; a longer text names no reduction.
constexpr size_t kCrzMax = 6;
constexpr size_t kMaxRatePairs = 18;
constexpr size_t kFirstPairSlot = 25;
constexpr size_t kSerialWidth = 20;
constexpr size_t kCounterWidth = 6;
constexpr size_t kCrzCounter = 2;
// Positions in the journal-totals text.
constexpr size_t kJtCoo = 4, kJtCro = 10, kJtTotals = 30, kJtCancellations = 108, kJtDate = 264,
                 kJtTime = 272, kJtGrandTotal = 278, kJtPairs = 295;
constexpr size_t kPairWidth = 17;
// Positions in the last-reduction text.
constexpr size_t kFileCrz = 26;
constexpr size_t kTaxRows = 24;
constexpr size_t kNonFiscalRows = 20;
// The reduction's mirror: its base name in the per-printer folder, and the most it may hold (one
// reduction's text is a few kilobytes).
constexpr const char* kMirrorBase = "RZ";
constexpr size_t kMirrorMaxBytes = 1 << 20;

struct JournalField {
    size_t field;  // counted from 1
    size_t width;
};

// The fixed part of the journal-totals text, field by field.
constexpr JournalField kJournalLayout[] = {
    {1, 4},   {2, 6},   {3, 6},   {4, 14},  {5, 13},  {6, 13},  {7, 13},  {8, 13},  {9, 13},
    {10, 13}, {11, 13}, {12, 13}, {13, 13}, {14, 13}, {15, 13}, {16, 13}, {17, 13}, {18, 13},
    {19, 13}, {20, 13}, {21, 13}, {22, 13}, {23, 8},  {24, 6},  {25, 17}};

}  // namespace

int JournalQueries::GetJournalTotals(char kind, const char* reductionCounter, std::string* totals) {
    if (reductionCounter == nullptr || reductionCounter[0] == '\0') {
        session_.SetLastError(core::kArgumentMissingOrEmpty * 256 + 2, 0, 0, 0, 0);
        return kResultFailed;
    }
    if (totals == nullptr) {
        session_.SetLastError(core::kArgumentMissing * 256 + 3, 0, 0, 0, 0);
        return kResultFailed;
    }
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetJournalTotals");
    const std::string crz(reductionCounter, strnlen(reductionCounter, kCrzMax + 1));
    if (crz.size() > kCrzMax) {
        session_.SetLastError(core::kArgumentMissingOrEmpty * 256 + 2, 0, 0, 0, 0);
        return kResultFailed;
    }
    CommandParams params;
    params.variant = static_cast<unsigned char>(kind);
    params.text = {crz};
    CommandReply reply;
    const int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeJournalTotals,
                                   params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    if (RequireSlots(session_, reply, std::size(kJournalLayout), "GetJournalTotals") != 0)
        return kResultFailed;
    std::string text;
    for (const JournalField& f : kJournalLayout) {
        if (!AppendMoney(text, Slot(reply, f.field - 1), f.width))
            return ReplyOutOfShape(session_, "GetJournalTotals");
    }
    for (size_t pair = 0; pair < kMaxRatePairs; ++pair) {
        const std::string& rate = Slot(reply, kFirstPairSlot + 2 * pair);
        if (rate.empty()) break;
        if (!AppendMoney(text, rate, 4) ||
            !AppendMoney(text, Slot(reply, kFirstPairSlot + 2 * pair + 1), 13))
            return ReplyOutOfShape(session_, "GetJournalTotals");
    }
    *totals = text;
    return 0;
}

std::string JournalQueries::ReadLastReductionFile(const std::string& path, const char* attempt) {
    session_.Log(std::string(attempt) + " " + path);
    // Opened without waiting and only as a plain file: a FIFO at the name must not hang the call.
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return {};
    // One character more than a line may hold tells an over-long line from a full one.
    std::string text(kLastReductionWideWidth + 1, '\0');
    const int64_t got = file.Read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // One line: whatever follows a line end is not part of it.
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    session_.Log("ARQUIVO ABERTO COM SUCESSO. " + text.substr(0, kLastReductionWideWidth));
    // A line shorter than the plain form, longer than the wide one, or whose CRZ is not six
    // digits is not a file this library wrote: the data is read from the printer instead.
    const bool crzDigits =
        text.size() >= kFileCrz + kCounterWidth &&
        text.find_first_not_of("0123456789", kFileCrz) >= kFileCrz + kCounterWidth;
    if (text.size() < kLastReductionPlainWidth || text.size() > kLastReductionWideWidth ||
        !crzDigits) {
        session_.Log(
            Format("ARQUIVO LReductionData.dat FORA DO FORMATO (%zu CARACTERES)", text.size()));
        return {};
    }
    return text;
}

int JournalQueries::GetLastReductionZData(std::string* data, int wide) {
    if (RequireOutputs(session_, {data}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetLastReductionZData");
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("GetLastReductionZData: pasta da impressora indisponivel");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    std::string printerData, counters;
    if (int r = IdentityQueries(session_).GetPrinterData(&printerData); r != 0) return r;
    if (int r = StatusQueries(session_).GetCounters(&counters); r != 0) return r;
    const std::string serial = printerData.substr(0, kSerialWidth);
    const std::string printerCrz =
        counters.substr((kCrzCounter - 1) * kCounterWidth, kCounterWidth);
    const std::string path = session_.printerFolder + kLastReductionFileName;

    const std::string text = ReadLastReductionFile(path, "TENTANDO ABRIR O ARQUIVO");
    bool usable = !text.empty();
    if (usable && text.size() > kLastReductionPlainWidth &&
        text.compare(kLastReductionPlainWidth, kSerialWidth, serial) != 0) {
        session_.Log("NUMERO DE SERIE DO ARQUIVO É DIFERENTE DA IMPRESSORA");
        session_.Log("ARQUIVO " + text.substr(kLastReductionPlainWidth, kSerialWidth));
        session_.Log("IMPRESSORA " + serial);
        usable = false;
    }
    if (usable) {
        const std::string fileCrz = text.substr(kFileCrz, kCounterWidth);
        if (DecimalValue(fileCrz) == DecimalValue(printerCrz)) {
            std::string out = wide ? text : text.substr(0, kLastReductionPlainWidth);
            if (wide && out.size() <= kLastReductionSerialEnd)
                out.resize(out.size() + (kLastReductionWideWidth - kLastReductionSerialEnd), ' ');
            *data = out;
            return 0;
        }
        session_.Log("CRZ DO ARQUIVO É DIFERENTE DA IMPRESSORA");
        session_.Log("ARQUIVO " + fileCrz);
        session_.Log("IMPRESSORA " + printerCrz);
    }

    session_.Log("ERRO AO ABRIR O ARQUIVO LReductionData.dat - LENDO DADOS DA IMPRESSORA");
    const std::string crz = printerCrz.substr(kCounterWidth - 4);
    std::string icms;
    if (int r = GetJournalTotals('T', crz.c_str(), &icms); r != 0) return r;
    if (session_.connection.state.firmwareNumber == -1) {
        if (IdentityQueries(session_).ReadFirmwareNumber() != 0) return kResultFailed;
    }
    if (session_.connection.state.firmwareNumber > kMirrorRebuildFirmware) {
        if (WriteLastReductionDataFromMirror(icms.substr(kJtCoo, kCounterWidth)) != 0)
            return kResultFailed;
        const std::string rebuilt = ReadLastReductionFile(path, "TENTANDO ABRIR O ARQUIVO 2");
        if (rebuilt.empty()) {
            session_.Log("ERRO AO ABRIR O ARQUIVO 2 LReductionData.dat");
            session_.SetLastError(0, kResultFailed, 0, 0, 0);
            return kResultFailed;
        }
        *data = wide ? rebuilt : rebuilt.substr(0, kLastReductionPlainWidth);
        return 0;
    }
    std::string built;
    if (int r = BuildFromJournalTotals(printerCrz, icms, built); r != 0) return r;
    if (wide) built += serial + std::string(kLastReductionWideWidth - kLastReductionSerialEnd, ' ');
    *data = built;
    return 0;
}

int JournalQueries::WriteLastReductionDataFromMirror(const std::string& coo) {
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("ERRO AO CRIAR O ARQUIVO VIA ESPELHO LReductionData.dat");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    session::ReportState& seams = session_.reports;
    if (!seams.writeReductionMirror) {
        // No data-file job to make the mirror with.
        session_.Log("ERRO AO CRIAR O ARQUIVO VIA ESPELHO LReductionData.dat");
        session_.SetLastError(0, kResultFailed, 0, 0, kReturnCodeNotSupported);
        return kResultFailed;
    }
    const std::string base = session_.printerFolder + kMirrorBase;
    const std::string mirrorPath = base + "_ESP.txt";
    std::string mirror;
    // The mirror's size is looked at before it is read: a mirror past the bound is not loaded.
    int64_t mirrorSize = -1;
    if (seams.writeReductionMirror(coo, base) != 0 ||
        (mirrorSize = platform::FileSize(mirrorPath)) < 0 ||
        static_cast<uint64_t>(mirrorSize) > kMirrorMaxBytes ||
        !platform::ReadWholeFile(mirrorPath, mirror) || mirror.size() > kMirrorMaxBytes) {
        session_.Log("ERRO AO ABRIR ESPELHO");
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    // The file is replaced only by a record read from this reduction's own mirror.
    session::LastReductionRecord record;
    if (!ReadReductionMirror(mirror, record) || record.coo != coo) {
        session_.Log("ESPELHO SEM A REDUCAO Z DO COO " + coo);
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    if (LastReductionFile(session_).WriteLastReductionData(record, true) != 0) {
        session_.SetLastError(0, kResultFailed, 0, 0, 0);
        return kResultFailed;
    }
    return 0;
}

int JournalQueries::BuildFromJournalTotals(const std::string& crz, const std::string& icms,
                                           std::string& text) {
    std::string issqn;
    if (int r = GetJournalTotals('S', crz.substr(kCounterWidth - 4).c_str(), &issqn); r != 0)
        return r;
    const std::string unknownCounter(kCounterWidth, '?');
    text = icms.substr(kJtDate, 8) + icms.substr(kJtTime, 6) + unknownCounter +
           icms.substr(kJtCoo, 6) + crz + icms.substr(kJtCro, 6);
    // GNF, CDC, cancelled non-fiscal operations, GRG, CCF, cancelled coupons, CFD, documents not
    // issued: the journal totals do not carry them.
    for (int i = 0; i < 8; ++i) text += unknownCounter;
    text += "0" + icms.substr(kJtGrandTotal, 17);
    for (size_t i = 0; i < 9; ++i) text += "0000" + icms.substr(kJtCancellations + 13 * i, 13);

    std::string codes, totals;
    size_t rateRows = 0;
    const std::pair<char, const std::string*> kinds[] = {{'T', &icms}, {'S', &issqn}};
    for (const auto& [type, source] : kinds) {
        for (size_t at = kJtPairs; at + kPairWidth <= source->size() && rateRows < kMaxRatePairs;
             at += kPairWidth, ++rateRows) {
            codes += type + source->substr(at, 4);
            totals += "0000" + source->substr(at + 4, 13);
        }
    }
    constexpr const char* kFixedCodes[] = {"F    ", "I    ", "N    ", "FS   ", "IS   ", "NS   "};
    for (size_t i = 0; i < std::size(kFixedCodes); ++i) {
        codes += kFixedCodes[i];
        totals += "0000" + icms.substr(kJtTotals + 13 * i, 13);
    }
    for (size_t row = rateRows + std::size(kFixedCodes); row < kTaxRows; ++row) {
        codes += "     ";
        totals += std::string(17, '0');
    }
    text += codes + std::string(6, ' ') + totals + std::string(26, ' ');
    for (size_t row = 0; row < kNonFiscalRows; ++row) text += std::string(17, '?');
    text += Format("%02d", static_cast<int>(rateRows)) + std::string(8, '?');
    return 0;
}

}  // namespace queries
