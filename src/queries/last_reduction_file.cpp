#include "queries/last_reduction_file.h"

#include <algorithm>

#include "platform/staged_file.h"
#include "queries/identity_queries.h"
#include "queries/journal_queries.h"
#include "queries/query_support.h"

namespace queries {

namespace {

using Record = session::LastReductionRecord;

// Blanks between the tax codes and their totals, and after the totals.
constexpr size_t kGapAfterCodes = 6;
constexpr size_t kGapAfterTotals = 26;
constexpr int kMaxRateRows = 18;

void Put(std::string& line, const std::string& text, size_t width) {
    line += LeftAligned(text, width);
}

}  // namespace

std::string LastReductionFile::Line(const Record& r) {
    std::string line;
    line.reserve(lrfile::kLength);
    Put(line, r.date, Record::kDateWidth);
    Put(line, r.time, Record::kTimeWidth);
    for (const std::string* counter :
         {&r.firstCounter, &r.coo, &r.crz, &r.cro, &r.gnf, &r.cdc, &r.cancelledNonFiscal, &r.grg,
          &r.ccf, &r.cancelledCoupons, &r.cfd, &r.notIssued})
        Put(line, *counter, Record::kCounterWidth);
    Put(line, r.grandTotal, Record::kGrandTotalWidth);
    for (const auto* group : {&r.cancellations, &r.discounts, &r.increases})
        for (const std::string& total : *group) Put(line, total, Record::kTotalWidth);
    for (const Record::TaxRow& row : r.taxRows) Put(line, row.code, Record::kTaxCodeWidth);
    line.append(kGapAfterCodes, ' ');
    for (const Record::TaxRow& row : r.taxRows)
        Put(line, row.code.empty() ? std::string(Record::kTotalWidth, '0') : row.total,
            Record::kTotalWidth);
    line.append(kGapAfterTotals, ' ');
    for (const Record::NonFiscalRow& row : r.nonFiscalRows) {
        Put(line, row.present ? row.total : std::string(Record::kAmountWidth, '0'),
            Record::kAmountWidth);
        Put(line, row.present ? row.count : std::string(Record::kCountWidth, '0'),
            Record::kCountWidth);
    }
    line += Format("%02d", std::clamp(r.rateRows, 0, kMaxRateRows));
    Put(line, r.movementDate, Record::kDateWidth);
    Put(line, r.serial, Record::kSerialWidth);
    for (const Record::NonFiscalRow& row : r.nonFiscalRows)
        Put(line, row.present ? row.name : std::string(), Record::kNameWidth);
    return line;
}

std::string LastReductionFile::Path() const {
    return session_.printerFolder + kLastReductionFileName;
}

int LastReductionFile::WriteLastReductionData(Record record, bool fromMirror) {
    const std::string path = Path();
    session_.Log("Gerando o arquivo de dados da Última Redução no caminho " + path);
    if (record.serial.empty()) {
        std::string printerData;
        if (IdentityQueries(session_).GetPrinterData(&printerData) == 0)
            record.serial = printerData.substr(0, Record::kSerialWidth);
    }
    platform::StagedFile file(path);
    if (!file.Begin() || !file.Write(Line(record)) || !file.Commit()) {
        session_.Log(fromMirror ? "ERRO AO CRIAR O ARQUIVO VIA ESPELHO LReductionData.dat"
                                : "ERRO AO CRIAR O ARQUIVO LReductionData.dat");
        return kResultFailed;
    }
    session_.Log(fromMirror ? "ARQUIVO LReductionData.dat CRIADO COM SUCESSO VIA ESPELHO"
                            : "ARQUIVO LReductionData.dat CRIADO COM SUCESSO");
    return 0;
}

}  // namespace queries
