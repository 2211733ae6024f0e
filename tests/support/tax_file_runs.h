#pragma once
// The tax files of two played business days (support/business_days.h), run after run: a detail-tape
// image decoded into the report multiplexer with every output and the document mirror on, under a
// range; then what every file must show of what was played. Each record has its layout's width;
// only the documents of the range appear, in every file; each coupon's items make its total and
// each whole day's items its reduction's gross sale; the XML export is well formed; each file
// signed with the EAD line passes the check. Each range is run twice: the detail tape alone, and
// with the printer's fiscal memory read first in the same run (the TDM file); the files must name
// the printer, its CRO and its reductions as its own fiscal memory does, fill every required field
// and keep digits-only fields digits. Shared by the end-to-end tests (generations 3 and 4) and the
// unit tests (generations 1 and 2), which get their images in their own ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "detailtape/tax_rate_table.h"
#include "downloads/decoder_shims.h"
#include "fiscalmemory/mf_report_sink.h"
#include "images/image_header.h"
#include "support/business_days.h"
#include "support/every_output.h"
#include "taxfiles/detail_tape_mirror.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "taxfiles/ead_signer.h"
#include "taxfiles/fiscal_memory_record_sink.h"
#include "taxfiles/report_output_mux.h"
#include "taxfiles/tax_dates.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace testsupport::taxruns {

using taxfiles::RangeFilter;
using taxfiles::ReportOutputMux;
using taxfiles::testing::Field;
using taxfiles::testing::FileContent;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;

inline int64_t Number(const std::string& record, size_t from, size_t to) {
    return std::atoll(Field(record, from, to).c_str());
}

// ---- the runs ----------------------------------------------------------------------------------

// One range a run asks for, as the multiplexer's filter takes it, and the printer's range reading
// that asks the printer for the same documents (for the generation whose multiplexer does not
// filter).
struct RangeRun {
    std::string name;
    int kind = RangeFilter::kEverything;
    int64_t first = 0;
    int64_t last = 0;
    int keyByCoo = 1;
    char reading = 0;  // 'X' by COO, 'D' by date, 'Z' by CRZ; 0: the whole memory
    std::string readingFirst, readingLast;

    bool Holds(const PlayedDocument& d) const {
        auto in = [&](int64_t v) { return v >= first && v <= last; };
        if (kind == RangeFilter::kDays) return in(d.day);
        if (kind == RangeFilter::kNumbers) return in(keyByCoo ? d.coo : d.crz);
        return true;
    }
};

// A range that only the multiplexer's filter applies.
inline RangeRun FilterRange(std::string name, int kind, int64_t first, int64_t last, int keyByCoo) {
    RangeRun run;
    run.name = std::move(name);
    run.kind = kind;
    run.first = first;
    run.last = last;
    run.keyByCoo = keyByCoo;
    return run;
}

// Everything; the second day by its date; the first day by its reduction counter; a COO range
// that starts after the first day's first coupon and ends before its cancelled coupon.
inline std::vector<RangeRun> RangeRuns(const PlayedDays& played) {
    const std::vector<PlayedDocument> first = played.Of(played.dayNumber[0]);
    const int crz = played.crz[0];
    const int cooFrom = first.at(1).coo, cooTo = first.at(3).coo;
    std::vector<RangeRun> runs;
    runs.push_back({"everything", RangeFilter::kEverything, 0, 0, 1, 0, "", ""});
    runs.push_back({"the second day by its date", RangeFilter::kDays, played.dayNumber[1],
                    played.dayNumber[1], 1, 'D', played.dateText[1], played.dateText[1]});
    runs.push_back({"the first day by its reduction", RangeFilter::kNumbers, crz, crz, 0, 'Z',
                    std::to_string(crz), std::to_string(crz)});
    runs.push_back({"a COO range inside the first day", RangeFilter::kNumbers, cooFrom, cooTo, 1,
                    'X', std::to_string(cooFrom), std::to_string(cooTo)});
    return runs;
}

// ---- the printer, as its own fiscal memory says ----------------------------------------------

// What the fiscal-memory image says of the printer, read by the report builder into a sink of the
// test's own (not through the multiplexer): the truth the files are checked against.
struct PrinterFacts {
    std::string fiscalMemory;  // the image
    std::string serial, model;
    std::map<int64_t, fiscalmemory::MfReductionZ> reductions;  // by CRZ
    // The printer's tax table, as a file job reads it (from the printer or its fiscal memory).
    detailtape::TaxRateTable taxRates;
};

class PrinterFactsSink : public fiscalmemory::MfReportSink {
public:
    explicit PrinterFactsSink(PrinterFacts& facts) : facts_(facts) {}
    void OnIdentification(const fiscalmemory::MfIdentification& id) override {
        facts_.serial = id.serial;
        facts_.model = id.model;
    }
    void OnReductionZ(const fiscalmemory::MfReductionZ& z) override {
        facts_.reductions[z.crz] = z;
    }
    void OnPartialTotal(const fiscalmemory::MfPartialTotal& t) override {
        facts_.taxRates.Learn(t.code);
    }
    void OnFailure(std::string_view why) override { ADD_FAILURE() << why; }

private:
    PrinterFacts& facts_;
};

inline PrinterFacts ReadPrinterFacts(const std::string& fiscalMemory, const std::string& folder) {
    PrinterFacts facts;
    facts.fiscalMemory = fiscalMemory;
    images::ImageHeaderInfo header;
    EXPECT_EQ(images::ReadImageHeader(fiscalMemory, header), 0) << header.failure;
    const std::string work = folder + "/printer-facts";
    std::filesystem::create_directories(work);
    EXPECT_EQ(jobs::SplitMfImage(fiscalMemory, work, header.layout), 0);
    PrinterFactsSink sink(facts);
    EXPECT_EQ(jobs::BuildMfTaxRecords(sink, {}, work, fiscalMemory, header.layout), 0);
    EXPECT_FALSE(facts.serial.empty());
    EXPECT_FALSE(facts.model.empty());
    EXPECT_FALSE(facts.reductions.empty());
    EXPECT_FALSE(facts.taxRates.Empty());
    return facts;
}

// ---- decoding ----------------------------------------------------------------------------------

struct Decoded {
    int decoded = -1;
    int closed = -1;
    std::string why;
};

// The multiplexer's generation code for an image layout.
inline int GenerationCodeOf(int layout) { return layout == 3 || layout == 4 ? layout : 2; }

// The images a run reads: the detail tape alone (the detail-tape file, COTEPE mode 2), or the
// printer's fiscal memory first and then the tape (the TDM file, mode 3).
enum class Sources { kTapeAlone, kWithFiscalMemory };
inline const char* NameOf(Sources s) {
    return s == Sources::kTapeAlone ? "the detail tape alone" : "with the fiscal memory";
}

// Every output on (SetEveryOutput), without the COTEPE fillers, under the run's range. With the
// printer's facts, the run is set up as the data-file job sets it: the identity setters get what
// the images do not carry (the model, the printer's number in the shop), the serial comes from
// the images, the generation-1/2 tape gets the printer's tax table; with the fiscal memory, its
// reductions are read first and written where the tape meets them. An image the printer cut to
// the run's range (its range reading) is fed as the file job feeds its ranged download; any other
// holds more than the range.
inline Decoded DecodeWithEveryOutput(const std::string& image, int layout, const RangeRun& run,
                                     const std::string& base, const std::string& workFolder,
                                     const PrinterFacts* printer = nullptr,
                                     Sources sources = Sources::kTapeAlone,
                                     bool cutByPrinter = false) {
    ReportOutputMux mux(GenerationCodeOf(layout));
    mux.SetRange(run.first, run.last, run.kind);
    mux.SetCtpSkipFillers(true);
    taxfiles::DetailTapeRecordOptions options = SetEveryOutput(mux);
    const detailtape::TaxRateTable* rates = nullptr;
    if (printer != nullptr) {
        mux.SetCtpEcfIdentity("", 0, printer->model);
        mux.SetPafEcfIdentity("", 0, printer->model);
        mux.SetSinEcfIdentity("", "001", "12.345.678/0001-90", "111.222.333.444");
        rates = &printer->taxRates;
    }
    const bool withMemory = printer != nullptr && sources == Sources::kWithFiscalMemory;
    if (withMemory) mux.SetCotepeMode(3);
    Decoded out;
    if (mux.Open(base, workFolder) != 0) return out;
    if (withMemory) {
        const std::string records = workFolder + "/fiscal-memory-records";
        std::filesystem::create_directories(records);
        images::ImageHeaderInfo header;
        if (images::ReadImageHeader(printer->fiscalMemory, header) != 0 ||
            jobs::SplitMfImage(printer->fiscalMemory, records, header.layout) != 0) {
            out.why = "the fiscal memory could not be split";
            return out;
        }
        mux.SetFeedCutToRange(false);
        taxfiles::FiscalMemoryRecordSink memory(mux, "TDM", {false});
        if (jobs::BuildMfTaxRecords(memory, {}, records, printer->fiscalMemory, header.layout) !=
            0) {
            out.why = "the fiscal memory could not be read";
            return out;
        }
        std::filesystem::remove(records);
        options.identification = false;
        rates = &mux.TaxRates();
    }
    mux.SetFeedCutToRange(cutByPrinter);
    taxfiles::DetailTapeRecordSink sink(mux, options);
    out.decoded = jobs::DecodeDetailTape(&sink, image, run.keyByCoo, layout, &out.why, rates);
    out.closed = mux.Close(base, "", "");
    return out;
}

inline std::vector<std::string> OutputNames(const std::string& base) {
    return {ReportOutputMux::CotepeName(base),   ReportOutputMux::PafName(base),
            ReportOutputMux::SintegraName(base), ReportOutputMux::SpedName(base),
            ReportOutputMux::XmlName(base),      ReportOutputMux::MirrorName(base)};
}

// ---- reading the files back ------------------------------------------------------------------

// The widths of the fixed-width records (the public layouts); SINTEGRA's are all 126.
inline size_t WidthOf(const std::string& type) {
    static const std::map<std::string, size_t> kWidths = {
        {"E01", 166}, {"E02", 272}, {"E11", 136}, {"E12", 101}, {"E13", 72},  {"E14", 191},
        {"E15", 267}, {"E16", 90},  {"E17", 80},  {"E18", 80},  {"E19", 191}, {"E20", 142},
        {"E21", 106}, {"R01", 310}, {"R02", 101}, {"R03", 72},  {"R04", 191}, {"R05", 268},
        {"R06", 84},  {"R07", 106}, {"EAD", 259}};
    auto it = kWidths.find(type);
    return it == kWidths.end() ? 0 : it->second;
}

inline void ExpectLayoutWidths(const std::vector<std::string>& records, const char* file) {
    for (const std::string& r : records) {
        const size_t width = WidthOf(r.substr(0, 3));
        EXPECT_NE(width, 0u) << file << ": a record of no known layout: " << r;
        EXPECT_EQ(r.size(), width) << file << ": " << r;
    }
}

inline std::set<int64_t> NumbersAt(const std::vector<std::string>& records, size_t from,
                                   size_t to) {
    std::set<int64_t> out;
    for (const std::string& r : records) out.insert(Number(r, from, to));
    return out;
}

// The fields of a SPED line ("|C460|2D|00|1|...|" gives "C460", "2D", "00", "1", ...).
inline std::vector<std::string> SpedFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 1;
    while (at < line.size()) {
        const size_t bar = line.find('|', at);
        if (bar == std::string::npos) break;
        fields.push_back(line.substr(at, bar - at));
        at = bar + 1;
    }
    return fields;
}

// A SPED amount "1234,56" in hundredths.
inline int64_t SpedAmount(const std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return std::atoll(text.c_str()) * 100;
    return std::atoll(text.substr(0, comma).c_str()) * 100 +
           std::atoll(text.substr(comma + 1).c_str());
}

// The values of one attribute of every element of a name in the XML text.
inline std::vector<std::string> XmlAttributes(const std::string& xml, const std::string& element,
                                              const std::string& attribute) {
    std::vector<std::string> values;
    const std::string open = "<" + element + " ";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t end = xml.find('>', at);
        const size_t name = xml.find(" " + attribute + "=\"", at);
        if (name == std::string::npos || name > end) continue;
        const size_t from = name + attribute.size() + 3;
        values.push_back(xml.substr(from, xml.find('"', from) - from));
    }
    return values;
}

// The COOs of the mirror's document headings in file order; every line at most 56 characters.
inline std::vector<int64_t> MirrorCooList(const std::string& path) {
    const std::string content = FileContent(path);
    std::vector<int64_t> coos;
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a mirror line without its line feed";
            break;
        }
        const std::string line = content.substr(start, end - start);
        EXPECT_LE(line.size(), 56u) << line;
        if (line.size() == 56 && line.compare(46, 4, "COO:") == 0)
            coos.push_back(std::atoll(line.c_str() + 50));
        start = end + 1;
    }
    return coos;
}

inline std::set<int64_t> MirrorCoos(const std::string& path) {
    const std::vector<int64_t> list = MirrorCooList(path);
    return {list.begin(), list.end()};
}

// ---- what a run must show ----------------------------------------------------------------------

// What a generation's detail tape records of a document besides its printed lines, its items and
// its total.
struct TapeRecords {
    bool payments = true;        // E21, R07
    bool adjustments = true;     // item cancellations, subtotal discounts, cancelled coupons
    bool nonFiscalItems = true;  // E20
    // The items' tax codes name the reduction's totalisers, which SINTEGRA's labels follow.
    bool taxLabels = true;
    // A reduction's figures carry the grand total.
    bool reductionGrandTotal = true;
    bool itemCodes = true;  // an item's code and unit
};
// The journal of generations 1 and 2 keeps printed lines, items (without code or unit), what was
// cancelled and adjusted, and totals; its items name their rate by its place in the printer's tax
// table, which the runs translate through the fiscal memory's reductions, and its reduction gives
// the gross sale alone (the grand total stands in the day opening's counter record).
inline constexpr TapeRecords kJournalRecords{false, true, false, true, false, false};

// The played documents of a run, by kind.
struct Expected {
    std::set<int64_t> coupons, cancelledCoupons, nonFiscal, readings, reductions, all;
    std::set<int64_t> reductionCrz;
    std::set<std::string> reductionDates;  // YYYYMMDD
    // The days the run holds whole: day number -> the COOs of its coupons.
    std::map<int, std::set<int64_t>> wholeDays;

    Expected(const PlayedDays& played, const RangeRun& run) {
        for (const PlayedDocument& d : played.documents) {
            if (!run.Holds(d)) continue;
            all.insert(d.coo);
            switch (d.kind) {
                case PlayedDocument::kCoupon:
                    coupons.insert(d.coo);
                    if (d.cancelled) cancelledCoupons.insert(d.coo);
                    break;
                case PlayedDocument::kNonFiscal:
                    nonFiscal.insert(d.coo);
                    break;
                case PlayedDocument::kReadingX:
                    readings.insert(d.coo);
                    break;
                case PlayedDocument::kReductionZ:
                    reductions.insert(d.coo);
                    reductionCrz.insert(d.crz);
                    reductionDates.insert(taxfiles::DateTextFromDayNumber(d.day));
                    break;
                case PlayedDocument::kCouponCancellation:
                    break;
            }
        }
        for (int day : played.dayNumber) {
            const std::vector<PlayedDocument> ofDay = played.Of(day);
            if (!std::all_of(ofDay.begin(), ofDay.end(),
                             [&](const PlayedDocument& d) { return run.Holds(d); }))
                continue;
            std::set<int64_t>& coos = wholeDays[day];
            for (const PlayedDocument& d : ofDay)
                if (d.kind == PlayedDocument::kCoupon) coos.insert(d.coo);
        }
    }
};

// What a run's coupons weigh, by COO: their items before any adjustment or cancellation, every
// increase given on an item or on the subtotal (also one cancelled later, also on a coupon
// cancelled later: the gross sale counts a sale when it is made), and the subtotal discount less
// the increase of those that stand.
struct CouponFigures {
    int64_t items = 0;
    int64_t increases = 0;
    int64_t subtotalAdjustment = 0;
    int64_t cancelledItemIncreases = 0;  // of the items cancelled one by one
    bool cancelled = false;
    int64_t Gross() const { return items + increases; }
    // What its 60I lines hold: a cancelled coupon under "CANC" at what it sold for, increases
    // included; a coupon that stands at its items' nets, a cancelled item with its increase.
    int64_t Listed() const {
        return cancelled ? Gross() : items - subtotalAdjustment + cancelledItemIncreases;
    }
};

// The flag of a coupon that the tape says was cancelled, and of one that stands.
inline std::string CancelledFlag(const Expected& expected, const TapeRecords& tape, int64_t coo,
                                 const char* yes = "S", const char* no = "N") {
    return tape.adjustments && expected.cancelledCoupons.count(coo) ? yes : no;
}

// COTEPE and PAF-ECF: the documents of the range and nothing else; each coupon's items make its
// subtotal, its subtotal and adjustments its net total, and its payments cover that; a coupon
// cancelled after it closed says so.
inline void CheckCotepeAndPaf(const std::string& base, const Expected& expected,
                              const TapeRecords& tape, Sources sources,
                              std::map<int64_t, CouponFigures>& figures) {
    // The relation of reductions comes from the fiscal memory; the detail-tape file has none.
    const std::set<int64_t> noReductions;
    const std::set<int64_t>& listedCrz =
        sources == Sources::kWithFiscalMemory ? expected.reductionCrz : noReductions;
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    ExpectLayoutWidths(ctp, "COTEPE");
    ASSERT_FALSE(ctp.empty());
    EXPECT_EQ(ctp[0].substr(0, 3), "E01");
    const auto e14 = RecordsOfType(ctp, "E14");
    const auto e15 = RecordsOfType(ctp, "E15");
    EXPECT_EQ(NumbersAt(e14, 53, 58), expected.coupons) << "E14";
    EXPECT_EQ(NumbersAt(e15, 47, 52), expected.coupons) << "E15";
    // The day's relation lists the readings, the reductions and the receipts ("CN").
    std::set<int64_t> others = expected.readings;
    others.insert(expected.reductions.begin(), expected.reductions.end());
    others.insert(expected.nonFiscal.begin(), expected.nonFiscal.end());
    EXPECT_EQ(NumbersAt(RecordsOfType(ctp, "E16"), 47, 52), others) << "E16";
    const std::set<int64_t> none;
    const std::set<int64_t>& paid = tape.payments ? expected.coupons : none;
    EXPECT_EQ(NumbersAt(RecordsOfType(ctp, "E19"), 47, 52), expected.nonFiscal) << "E19";
    EXPECT_EQ(NumbersAt(RecordsOfType(ctp, "E20"), 47, 52),
              tape.nonFiscalItems ? expected.nonFiscal : none)
        << "E20";
    EXPECT_EQ(NumbersAt(RecordsOfType(ctp, "E21"), 47, 52), paid) << "E21";
    const auto e12 = RecordsOfType(ctp, "E12");
    EXPECT_EQ(NumbersAt(e12, 47, 52), listedCrz) << "E12";
    std::set<std::string> e12Dates;
    for (const std::string& r : e12) e12Dates.insert(Field(r, 65, 72));
    if (!listedCrz.empty()) {
        EXPECT_EQ(e12Dates, expected.reductionDates) << "E12";
    }
    for (const std::string& e16 : RecordsOfType(ctp, "E16")) {
        const int64_t coo = Number(e16, 47, 52);
        const bool reduction = expected.reductions.count(coo) != 0;
        EXPECT_EQ(Field(e16, 75, 76), reduction                            ? "RZ"
                                      : expected.nonFiscal.count(coo) != 0 ? "CN"
                                                                           : "LX")
            << e16;
        if (reduction) {
            EXPECT_EQ(expected.reductionCrz.count(Number(e16, 69, 74)), 1u) << e16;
            EXPECT_EQ(expected.reductionDates.count(Field(e16, 77, 84)), 1u) << e16;
        }
    }

    std::map<int64_t, int64_t> itemsOf, paidOf;
    for (const std::string& r : e15) {
        const int64_t coo = Number(r, 47, 52);
        // An item cancelled whole puts nothing into its coupon's subtotal.
        if (Field(r, 231, 231) != "S") itemsOf[coo] += Number(r, 210, 223) - Number(r, 239, 251);
        figures[coo].items += Number(r, 210, 223) + Number(r, 194, 201) - Number(r, 202, 209);
        figures[coo].increases += Number(r, 202, 209) + Number(r, 252, 264);
        if (Field(r, 231, 231) == "S") figures[coo].cancelledItemIncreases += Number(r, 202, 209);
    }
    for (const std::string& r : RecordsOfType(ctp, "E21"))
        paidOf[Number(r, 47, 52)] += Number(r, 80, 92);
    std::map<int64_t, int64_t> netOf;
    for (const std::string& r : e14) {
        const int64_t coo = Number(r, 53, 58);
        const int64_t subtotal = Number(r, 67, 80), net = Number(r, 109, 122);
        EXPECT_EQ(itemsOf[coo], subtotal) << "the items make the subtotal of " << r;
        if (tape.adjustments) {
            EXPECT_EQ(subtotal - Number(r, 81, 93) + Number(r, 95, 107), net) << r;
        }
        if (tape.payments) {
            EXPECT_GE(paidOf[coo], net) << "the payments cover " << r;
        }
        EXPECT_EQ(Field(r, 123, 123), CancelledFlag(expected, tape, coo)) << r;
        // The subtotal increase is a value, or a percentage (two decimals) of the subtotal.
        const int64_t increase =
            Field(r, 108, 108) == "P" ? subtotal * Number(r, 95, 107) / 10000 : Number(r, 95, 107);
        figures[coo].increases += increase + Number(r, 124, 136);
        figures[coo].cancelled = Field(r, 123, 123) == "S";
        if (Field(r, 123, 123) == "N")
            figures[coo].subtotalAdjustment = Number(r, 81, 93) - Number(r, 95, 107);
        netOf[coo] = net;
    }

    const auto paf = ReadRecords(ReportOutputMux::PafName(base));
    ExpectLayoutWidths(paf, "PAF-ECF");
    ASSERT_FALSE(paf.empty());
    EXPECT_EQ(paf[0].substr(0, 3), "R01");
    const auto r04 = RecordsOfType(paf, "R04");
    EXPECT_EQ(NumbersAt(r04, 53, 58), expected.coupons) << "R04";
    EXPECT_EQ(NumbersAt(RecordsOfType(paf, "R05"), 47, 52), expected.coupons) << "R05";
    EXPECT_EQ(NumbersAt(RecordsOfType(paf, "R06"), 47, 52), others) << "R06";
    EXPECT_EQ(NumbersAt(RecordsOfType(paf, "R07"), 47, 52), paid) << "R07";
    EXPECT_EQ(NumbersAt(RecordsOfType(paf, "R02"), 47, 52), listedCrz) << "R02";
    EXPECT_EQ(RecordsOfType(paf, "R05").size(), e15.size());
    for (const std::string& r : r04) {
        EXPECT_EQ(Number(r, 109, 122), netOf[Number(r, 53, 58)]) << "R04 against E14: " << r;
        EXPECT_EQ(Field(r, 123, 123), CancelledFlag(expected, tape, Number(r, 53, 58))) << r;
    }
}

inline bool Within(const std::set<int64_t>& part, const std::set<int64_t>& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// SINTEGRA and SPED: the reductions of the range, and coupons of the range only, every coupon of a
// day the range holds whole (a day is reported under its reduction: a day cut by the range may go
// without); each whole day's items make its reduction's gross sale (the gross counts what was
// cancelled too), and its 60I lines that sale less the subtotal adjustments shared out over them; a
// cancelled coupon's items count as cancellations.
inline void CheckSintegraAndSped(const std::string& base, const Expected& expected,
                                 const TapeRecords& tape,
                                 const std::map<int64_t, CouponFigures>& figures) {
    std::set<int64_t> wholeDayCoupons;
    for (const auto& [day, coupons] : expected.wholeDays)
        wholeDayCoupons.insert(coupons.begin(), coupons.end());
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    for (const std::string& r : sin) EXPECT_EQ(r.size(), 126u) << "SINTEGRA: " << r;
    const auto items = RecordsOfType(sin, "60I");
    const auto days = RecordsOfType(sin, "60M");
    const std::set<int64_t> sinCoupons = NumbersAt(items, 34, 39);
    EXPECT_TRUE(Within(sinCoupons, expected.coupons)) << ::testing::PrintToString(sinCoupons);
    EXPECT_TRUE(Within(wholeDayCoupons, sinCoupons)) << ::testing::PrintToString(sinCoupons);
    for (const std::string& r : items) {
        if (CancelledFlag(expected, tape, Number(r, 34, 39)) == "S") {
            EXPECT_EQ(Field(r, 95, 98), "CANC") << r;
        }
    }
    EXPECT_EQ(NumbersAt(days, 49, 54), expected.reductionCrz) << "60M";
    std::set<std::string> dayDates;
    for (const std::string& m : days) dayDates.insert(Field(m, 4, 11));
    EXPECT_EQ(dayDates, expected.reductionDates) << "60M";

    std::vector<std::vector<std::string>> sped;
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
        EXPECT_TRUE(line.size() > 2 && line.front() == '|' && line.back() == '|') << line;
        sped.push_back(SpedFields(line));
    }
    std::set<int64_t> spedCoupons, spedCrz;
    std::map<int64_t, int64_t> spedGrossOfCrz;
    for (const auto& f : sped) {
        if (f.at(0) == "C460") {
            const int64_t coo = std::atoll(f.at(3).c_str());
            spedCoupons.insert(coo);
            EXPECT_EQ(f.at(2), CancelledFlag(expected, tape, coo, "02", "00")) << "C460 " << coo;
        }
        if (f.at(0) == "C405") {
            spedCrz.insert(std::atoll(f.at(3).c_str()));
            spedGrossOfCrz[std::atoll(f.at(3).c_str())] = SpedAmount(f.at(6));
        }
    }
    EXPECT_TRUE(Within(spedCoupons, expected.coupons)) << ::testing::PrintToString(spedCoupons);
    EXPECT_TRUE(Within(wholeDayCoupons, spedCoupons)) << ::testing::PrintToString(spedCoupons);
    EXPECT_EQ(spedCrz, expected.reductionCrz) << "C405";

    for (const auto& [day, coupons] : expected.wholeDays) {
        const std::string date = taxfiles::DateTextFromDayNumber(day);
        SCOPED_TRACE("the whole day " + date);
        int64_t gross = 0, listed = 0, sinItems = 0;
        for (int64_t coo : coupons) {
            auto it = figures.find(coo);
            if (it == figures.end()) continue;
            gross += it->second.Gross();
            listed += it->second.Listed();
        }
        for (const std::string& r : items)
            if (coupons.count(Number(r, 34, 39))) sinItems += Number(r, 70, 82);
        const std::string* m = nullptr;
        for (const std::string& r : days)
            if (Field(r, 4, 11) == date) m = &r;
        ASSERT_NE(m, nullptr) << "no 60M";
        EXPECT_GT(gross, 0);
        // A tape that keeps no adjustments holds no increase: its items give less than the
        // reduction's gross sale, which holds them.
        if (tape.adjustments) {
            EXPECT_EQ(Number(*m, 58, 73), gross) << "the day's items against its 60M: " << *m;
            EXPECT_EQ(spedGrossOfCrz[Number(*m, 49, 54)], gross) << "C405 against the day's items";
        } else {
            EXPECT_LE(gross, Number(*m, 58, 73)) << "the day's items against its 60M: " << *m;
        }
        EXPECT_EQ(sinItems, listed) << "the day's 60I against its items";
    }
}

// The XML export is well formed (xmllint, when the machine has it) and holds the range's coupons.
inline void CheckXml(const std::string& base, const Expected& expected, const TapeRecords& tape) {
    const std::string path = ReportOutputMux::XmlName(base);
    const std::string xml = FileContent(path);
    const std::vector<std::string> coupons = XmlAttributes(xml, "Cupom", "coo");
    const std::vector<std::string> flags = XmlAttributes(xml, "Cupom", "cancelado");
    ASSERT_EQ(coupons.size(), flags.size());
    std::set<int64_t> coos;
    for (size_t i = 0; i < coupons.size(); ++i) {
        const int64_t coo = std::atoll(coupons[i].c_str());
        coos.insert(coo);
        EXPECT_EQ(flags[i], CancelledFlag(expected, tape, coo)) << "XML Cupom " << coo;
    }
    EXPECT_EQ(coos, expected.coupons) << "XML Cupom";
    std::set<int64_t> vouchers;
    for (const std::string& coo : XmlAttributes(xml, "ComprovanteNaoFiscal", "coo"))
        vouchers.insert(std::atoll(coo.c_str()));
    EXPECT_EQ(vouchers, expected.nonFiscal) << "XML ComprovanteNaoFiscal";
    std::set<int64_t> others;
    for (const std::string& coo : XmlAttributes(xml, "Documento", "coo"))
        others.insert(std::atoll(coo.c_str()));
    for (int64_t coo : others) EXPECT_TRUE(expected.all.count(coo)) << "XML Documento " << coo;
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0) {
        std::cout << "[ NOTE     ] xmllint is not installed: the XML export is not validated\n";
        return;
    }
    const std::string command = "xmllint --noout '" + path + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint refused " << path;
}

// ---- the files state the reductions they report ---------------------------------------------

// A trimmed field.
inline std::string Trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// An amount of a reduction's totaliser as it counts toward the day's gross sale: the increases (AT,
// AS) are already in the net of the rates they went to, and the gross sale holds them once, so
// they count for nothing here; every other totaliser is part of it.
inline int64_t TowardGrossSale(const std::string& totaliser, int64_t amount) {
    return totaliser == "AT" || totaliser == "AS" ? 0 : amount;
}

// SPED, where the tape records the coupons' adjustments (else it knows no increase): under each
// reduction (C405) the partial totalisers (C420) add up to its gross sale, and the analytic
// records (C490, ICMS alone) add up to the coupons that stand (C460 situation 00) less what they
// sold of services (the ISS totalisers: a service rate "01S0500", "FS1", "IS1", "NS1").
inline void CheckSpedStatesItsReductions(const std::string& base, const TapeRecords& tape) {
    struct Day {
        int64_t grossSale = 0, totalisers = 0, operations = 0, documents = 0, services = 0;
    };
    auto service = [](const std::string& code) {
        return (code.size() == 7 && code[2] == 'S') ||
               (code.size() == 3 && code[1] == 'S' && code[2] == '1');
    };
    std::map<std::string, Day> days;  // by CRZ
    std::string crz;
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
        const std::vector<std::string> f = SpedFields(line);
        if (f.empty()) continue;
        if (f[0] == "C405") {
            crz = f.at(3);
            days[crz].grossSale = SpedAmount(f.at(6));
        }
        if (crz.empty()) continue;
        Day& day = days[crz];
        if (f[0] == "C420") day.totalisers += TowardGrossSale(f.at(1), SpedAmount(f.at(2)));
        if (f[0] == "C420" && service(f.at(1))) day.services += SpedAmount(f.at(2));
        if (f[0] == "C490") day.operations += SpedAmount(f.at(4));
        if (f[0] == "C460" && f.at(2) == "00") day.documents += SpedAmount(f.at(5));
    }
    for (const auto& [number, day] : days) {
        SCOPED_TRACE("SPED, the reduction of CRZ " + number);
        if (tape.adjustments) {
            EXPECT_EQ(day.totalisers, day.grossSale) << "C420 against C405 VL_BRT";
            EXPECT_EQ(day.operations, day.documents - day.services) << "C490 against C460";
        }
    }
}

// SINTEGRA: records 10 and 11 first and 90 last, counting the file's lines; a day's 60A and 60D
// only with its 60M; each 60M's gross sale the sum of its day's 60A; each 60D the sum of its day's
// 60I of its product and label, each 60R the sum of its month's 60D; the grand total of each 60M
// the one before it plus its own gross sale.
inline void CheckSintegraDays(const std::string& base, const TapeRecords& tape) {
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    ASSERT_GE(sin.size(), 3u);
    EXPECT_EQ(sin.front().substr(0, 2), "10");
    EXPECT_EQ(sin[1].substr(0, 2), "11");
    const std::string& totals = sin.back();
    ASSERT_EQ(totals.substr(0, 2), "90");
    std::map<int64_t, int64_t> counted;  // record type -> count in record 90
    for (size_t at = 31; at + 9 < 126; at += 10) {
        const std::string type = Field(totals, at, at + 1);
        if (type == "  ") break;
        counted[std::atoll(type.c_str())] = Number(totals, at + 2, at + 9);
    }
    EXPECT_EQ(counted[60], static_cast<int64_t>(RecordsOfType(sin, "60").size())) << totals;
    EXPECT_EQ(counted[75], static_cast<int64_t>(RecordsOfType(sin, "75").size())) << totals;
    EXPECT_EQ(counted[99], static_cast<int64_t>(sin.size())) << totals;

    const auto sixtyM = RecordsOfType(sin, "60M");
    std::map<std::string, const std::string*> reductions;  // by date
    for (const std::string& m : sixtyM) reductions[Field(m, 4, 11)] = &m;
    std::map<std::string, int64_t> analyticOf;                               // date
    std::map<std::pair<std::string, std::string>, int64_t> itemsOf, daysOf;  // date|code|label
    std::map<std::pair<std::string, std::string>, int64_t> monthsOf;         // MMYYYY|code|label
    for (const std::string& a : RecordsOfType(sin, "60A")) {
        EXPECT_TRUE(reductions.count(Field(a, 4, 11))) << "a 60A without its 60M: " << a;
        analyticOf[Field(a, 4, 11)] += Number(a, 36, 47);
    }
    for (const std::string& i : RecordsOfType(sin, "60I"))
        itemsOf[{Field(i, 4, 11), Field(i, 43, 56) + Field(i, 95, 98)}] += Number(i, 70, 82);
    for (const std::string& d : RecordsOfType(sin, "60D")) {
        const std::string date = Field(d, 4, 11);
        EXPECT_TRUE(reductions.count(date)) << "a 60D without its 60M: " << d;
        const std::string product = Field(d, 32, 45) + Field(d, 91, 94);
        daysOf[{date, product}] += Number(d, 59, 74);
        monthsOf[{date.substr(4, 2) + date.substr(0, 4), product}] += Number(d, 59, 74);
    }
    for (const auto& [key, value] : daysOf)
        EXPECT_EQ(value, itemsOf[key]) << "60D against its 60I: " << key.first << " " << key.second;
    std::map<std::pair<std::string, std::string>, int64_t> reported;
    for (const std::string& r : RecordsOfType(sin, "60R"))
        reported[{Field(r, 4, 9), Field(r, 10, 23) + Field(r, 69, 72)}] += Number(r, 37, 52);
    EXPECT_EQ(reported, monthsOf) << "60R against the month's 60D";

    const std::string* before = nullptr;
    for (const auto& [date, m] : reductions) {
        SCOPED_TRACE("SINTEGRA, the day " + date);
        // Without the tape's adjustments no increase reaches the 60A, while the 60M holds them.
        if (tape.taxLabels && tape.adjustments) {
            EXPECT_EQ(analyticOf[date], Number(*m, 58, 73)) << "60A against 60M";
        }
        if (tape.reductionGrandTotal && before != nullptr &&
            Number(*before, 49, 54) + 1 == Number(*m, 49, 54)) {
            EXPECT_EQ(Number(*m, 74, 89) - Number(*before, 74, 89), Number(*m, 58, 73))
                << "the grand total grows by the day's gross sale";
        }
        before = m;
    }
}

// The folder's fiscal-memory run of CheckFiscalMemoryAgainstTape: its base name.
inline std::string FiscalMemoryRunBase(const std::string& folder) {
    return folder + "/fiscal-memory/mf";
}

// The detail tape's files of a run of everything (`tapeBase`) against the fiscal memory's own
// reductions (the COTEPE file of CheckFiscalMemoryAgainstTape in `folder`): for each reduction,
// SINTEGRA's 60A of each label is the reduction's totaliser (E13) of that label and its 60M's
// grand total grows by the gross sale; SPED's C405 is the reduction's gross sale (E12) and each
// C420 the reduction's totaliser of its code, every totaliser with an amount among them.
inline void CheckTapeFilesAgainstTheFiscalMemorysReductions(const std::string& folder,
                                                            const std::string& tapeBase) {
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(FiscalMemoryRunBase(folder)));
    std::map<int64_t, std::map<std::string, int64_t>> totalsOf;  // CRZ -> E13 code -> amount
    std::map<int64_t, int64_t> grossOf;                          // CRZ -> E12 gross sale
    for (const std::string& r : RecordsOfType(ctp, "E12"))
        grossOf[Number(r, 47, 52)] = Number(r, 87, 100);
    for (const std::string& r : RecordsOfType(ctp, "E13"))
        totalsOf[Number(r, 47, 52)][Trimmed(Field(r, 53, 59))] += Number(r, 60, 72);
    ASSERT_FALSE(grossOf.empty());

    // SINTEGRA's label of a totaliser ("" for those it has no label for).
    auto labelOf = [](const std::string& code) -> std::string {
        if (code.size() == 7 && code[2] == 'T') return code.substr(3, 4);
        if (code == "F1" || code == "I1" || code == "N1") return code.substr(0, 1);
        if (code == "Can-T") return "CANC";
        if (code == "DT") return "DESC";
        return "";
    };
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(tapeBase));
    std::map<std::string, int64_t> crzOfDate;
    for (const std::string& m : RecordsOfType(sin, "60M")) {
        const int64_t crz = Number(m, 49, 54);
        crzOfDate[Field(m, 4, 11)] = crz;
        EXPECT_EQ(Number(m, 58, 73), grossOf[crz]) << "60M against E12: " << m;
    }
    std::map<int64_t, std::map<std::string, int64_t>> labelsOf;
    for (const std::string& a : RecordsOfType(sin, "60A")) {
        ASSERT_TRUE(crzOfDate.count(Field(a, 4, 11))) << a;
        labelsOf[crzOfDate[Field(a, 4, 11)]][Trimmed(Field(a, 32, 35))] = Number(a, 36, 47);
    }
    std::map<int64_t, std::map<std::string, int64_t>> spedOf;  // CRZ -> C420 code -> amount
    std::map<int64_t, int64_t> spedGrossOf;
    int64_t crz = -1;
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(tapeBase))) {
        const std::vector<std::string> f = SpedFields(line);
        if (f.at(0) == "C405") {
            crz = std::atoll(f.at(3).c_str());
            spedGrossOf[crz] = SpedAmount(f.at(6));
        }
        if (f.at(0) == "C420") {
            std::string code = f.at(1);
            if (code == "CAN-T" || code == "CAN-S") code = code == "CAN-T" ? "Can-T" : "Can-S";
            spedOf[crz][code] = SpedAmount(f.at(2));
        }
    }
    for (const auto& [number, totals] : totalsOf) {
        SCOPED_TRACE("the reduction of CRZ " + std::to_string(number));
        std::map<std::string, int64_t> labels, totalisers;
        for (const auto& [code, amount] : totals) {
            if (amount == 0) continue;
            totalisers[code] = amount;
            if (!labelOf(code).empty()) labels[labelOf(code)] += amount;
        }
        EXPECT_EQ(labelsOf[number], labels) << "SINTEGRA 60A against the reduction's E13";
        std::map<std::string, int64_t> sped;
        for (const auto& [code, amount] : spedOf[number])
            if (amount != 0) sped[code] = amount;
        EXPECT_EQ(sped, totalisers) << "SPED C420 against the reduction's E13";
        EXPECT_EQ(spedGrossOf[number], grossOf[number]) << "SPED C405 against the reduction's E12";
    }
}

// Every check of one run's files.
inline void CheckRunFiles(const std::string& base, const PlayedDays& played, const RangeRun& run,
                          const TapeRecords& tape = {}, Sources sources = Sources::kTapeAlone) {
    for (const std::string& name : OutputNames(base))
        ASSERT_TRUE(std::filesystem::exists(name)) << name;
    const Expected expected(played, run);
    ASSERT_FALSE(expected.all.empty());
    std::map<int64_t, CouponFigures> figures;
    CheckCotepeAndPaf(base, expected, tape, sources, figures);
    CheckSintegraAndSped(base, expected, tape, figures);
    CheckXml(base, expected, tape);
    CheckSpedStatesItsReductions(base, tape);
    // With the fiscal memory, a reduction's grand total comes from it whatever the tape keeps.
    TapeRecords days = tape;
    if (sources == Sources::kWithFiscalMemory) days.reductionGrandTotal = true;
    CheckSintegraDays(base, days);
    EXPECT_EQ(MirrorCoos(ReportOutputMux::MirrorName(base)), expected.all) << "the mirror";
}

// ---- the printer's identity, its counters, and the fields every record must fill ------------

inline std::string PaddedTo(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Serial, model and CRO are the printer's in every output: the key block of every COTEPE and
// PAF-ECF record (E01 and R01 too, so E01 and E02 agree), SINTEGRA's 60 records, SPED's C400 and
// the XML export's root; with the fiscal memory each listed reduction (E12, R02) is the printer's
// own, and the CRO of 60M and C405 its CRO; without it no source has the CRO: zeros.
inline void CheckPrinterIdentityAndCounters(const std::string& base, const PrinterFacts& printer,
                                            Sources sources) {
    const std::string serial = PaddedTo(printer.serial, 20), model = PaddedTo(printer.model, 20);
    for (const char* file : {"COTEPE", "PAF-ECF"}) {
        const bool cotepe = std::string(file) == "COTEPE";
        const auto records = ReadRecords(cotepe ? ReportOutputMux::CotepeName(base)
                                                : ReportOutputMux::PafName(base));
        ASSERT_FALSE(records.empty()) << file;
        for (const std::string& r : records) {
            const bool head = r.compare(1, 2, "01") == 0;
            EXPECT_EQ(Field(r, 4, 23), serial) << file << " serial: " << r;
            EXPECT_EQ(head ? Field(r, 52, 71) : Field(r, 25, 44), model) << file << " model: " << r;
        }
        const bool withMemory = sources == Sources::kWithFiscalMemory;
        for (const std::string& z : RecordsOfType(records, cotepe ? "E12" : "R02")) {
            ASSERT_TRUE(withMemory) << "a reduction listed without the fiscal memory: " << z;
            auto it = printer.reductions.find(Number(z, 47, 52));
            ASSERT_NE(it, printer.reductions.end()) << z;
            const fiscalmemory::MfReductionZ& mz = it->second;
            EXPECT_EQ(Number(z, 45, 46), mz.user) << z;
            EXPECT_EQ(Number(z, 53, 58), mz.coo) << z;
            EXPECT_EQ(Number(z, 59, 64), mz.cro) << z;
            EXPECT_GT(mz.cro, 0);
            EXPECT_EQ(Field(z, 65, 72), taxfiles::DateTextFromDayNumber(mz.movementDay)) << z;
            EXPECT_EQ(Field(z, 73, 80), taxfiles::DateTextFromDayNumber(mz.when.day)) << z;
            EXPECT_EQ(Number(z, 87, 100), mz.grossSale) << z;
        }
    }
    auto croOf = [&](int64_t crz) -> int64_t {
        if (sources == Sources::kTapeAlone) return 0;
        auto it = printer.reductions.find(crz);
        return it == printer.reductions.end() ? -1 : it->second.cro;
    };
    for (const std::string& r : ReadRecords(ReportOutputMux::SintegraName(base))) {
        if (r.compare(0, 2, "60") != 0 || r[2] == 'R') continue;
        EXPECT_EQ(Field(r, 12, 31), serial) << "SINTEGRA serial: " << r;
        if (r[2] == 'M') {
            EXPECT_EQ(Number(r, 55, 57), croOf(Number(r, 49, 54))) << "60M CRO: " << r;
        }
    }
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
        const std::vector<std::string> f = SpedFields(line);
        if (f.at(0) == "C400") {
            EXPECT_EQ(f.at(2), Trimmed(model)) << line;
            EXPECT_EQ(f.at(3), Trimmed(serial)) << line;
        }
        if (f.at(0) == "C405") {
            EXPECT_EQ(f.at(2), std::to_string(croOf(std::atoll(f.at(3).c_str())))) << line;
        }
    }
    const std::string xml = FileContent(ReportOutputMux::XmlName(base));
    EXPECT_EQ(XmlAttributes(xml, "ArquivoECF", "numeroFabricacao"),
              std::vector<std::string>{printer.serial});
    EXPECT_EQ(XmlAttributes(xml, "ArquivoECF", "modelo"), std::vector<std::string>{printer.model});
}

// The numeric (N), date (D) and time (H) fields of each record layout, which hold digits only.
inline const std::map<std::string, std::vector<std::pair<size_t, size_t>>>& DigitFields() {
    using Spans = std::vector<std::pair<size_t, size_t>>;
    static const Spans kCoupon = {{45, 46}, {47, 52},  {53, 58},   {59, 66},   {67, 80},
                                  {81, 93}, {95, 107}, {109, 122}, {124, 136}, {178, 191}};
    static const Spans kPayment = {{45, 46}, {47, 52}, {53, 58}, {59, 64}, {80, 92}, {94, 106}};
    static const Spans kReduction = {{45, 46}, {47, 52}, {53, 58}, {59, 64},
                                     {65, 72}, {73, 80}, {81, 86}, {87, 100}};
    static const Spans kTotal = {{45, 46}, {47, 52}, {60, 72}};
    static const Spans kItem = {{45, 46},   {47, 52},   {53, 58},   {59, 61},
                                {176, 182}, {186, 193}, {194, 201}, {202, 209},
                                {210, 223}, {232, 238}, {239, 251}, {252, 264}};
    Spans e15 = kItem, r05 = kItem;
    e15.insert(e15.end(), {{266, 266}, {267, 267}});
    r05.insert(r05.end(), {{267, 267}, {268, 268}});
    static const std::map<std::string, Spans> kFields = {
        {"E01",
         {{82, 89}, {90, 95}, {96, 98}, {99, 112}, {116, 121}, {122, 127}, {128, 135}, {136, 143}}},
        {"E02", {{45, 58}, {233, 240}, {241, 246}, {247, 252}, {253, 270}, {271, 272}}},
        {"E12", kReduction},
        {"E13", kTotal},
        {"E14", kCoupon},
        {"E15", e15},
        {"E16", {{45, 46}, {47, 52}, {53, 58}, {59, 64}, {65, 68}, {69, 74}, {77, 84}, {85, 90}}},
        {"E17", {{45, 46}, {47, 52}, {68, 80}}},
        {"E18", {{45, 46}, {47, 52}, {68, 80}}},
        {"E19", kCoupon},
        {"E20",
         {{45, 46},
          {47, 52},
          {53, 58},
          {59, 61},
          {77, 89},
          {90, 102},
          {103, 115},
          {116, 128},
          {130, 142}}},
        {"E21", kPayment},
        {"R01", {{90, 95}, {96, 98}, {99, 112}, {127, 140}, {291, 298}, {299, 306}}},
        {"R02", kReduction},
        {"R03", kTotal},
        {"R04", kCoupon},
        {"R05", r05},
        {"R06", {{45, 46}, {47, 52}, {53, 58}, {59, 64}, {65, 68}, {71, 78}, {79, 84}}},
        {"R07", kPayment},
        {"60M", {{4, 11}, {32, 34}, {37, 42}, {43, 48}, {49, 54}, {55, 57}, {58, 73}, {74, 89}}},
        {"60A", {{4, 11}, {36, 47}}},
        {"60D", {{4, 11}, {46, 58}, {59, 74}, {75, 90}, {95, 107}}},
        {"60I", {{4, 11}, {34, 39}, {40, 42}, {57, 69}, {70, 82}, {83, 94}, {99, 110}}},
    };
    return kFields;
}

// Every digits-only field of every COTEPE, PAF-ECF and SINTEGRA 60 record holds digits (a field
// without a value is zeros, as the layouts fill N fields). R01's installation date of the basic
// software is a date or, when the run was given none, blank: zeros are no date.
inline void CheckDigitsOnlyFields(const std::string& base) {
    for (const std::string& path :
         {ReportOutputMux::CotepeName(base), ReportOutputMux::PafName(base),
          ReportOutputMux::SintegraName(base)}) {
        for (const std::string& r : ReadRecords(path)) {
            if (r.rfind("R01", 0) == 0) {
                const std::string date = Field(r, 82, 89);
                EXPECT_TRUE(date == std::string(8, ' ') ||
                            (date.find_first_not_of("0123456789") == std::string::npos &&
                             date != std::string(8, '0')))
                    << "the software date of " << r;
            }
            auto it = DigitFields().find(r.substr(0, 3));
            if (it == DigitFields().end()) continue;
            for (const auto& [from, to] : it->second) {
                const std::string field = Field(r, from, to);
                EXPECT_EQ(field.find_first_not_of("0123456789"), std::string::npos)
                    << "positions " << from << "-" << to << " of " << r;
            }
        }
    }
}

// A partial-totaliser code in the tax files' form: a rate named by itself ("01T1800", "02S0500")
// or a letter code ("F1", "I1", "N1", their ISS forms, "Can-T", "DT", ...), never the journal's
// place in the table ("T01").
inline bool IsTotaliserCode(const std::string& code) {
    auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (code.size() == 7 && (code[2] == 'T' || code[2] == 'S'))
        return digits(code.substr(0, 2)) && digits(code.substr(3));
    static const std::set<std::string> kLetters = {"F1",  "I1",    "N1",    "FS1",   "IS1",
                                                   "NS1", "Can-T", "Can-S", "CAN-T", "CAN-S",
                                                   "DT",  "DS",    "AT",    "AS"};
    return kLetters.count(code) != 0;
}

// No required field blank: every item's totaliser (E15, R05) and SINTEGRA label (60I) name its
// tax; SPED's mandatory fields hold a value (the item's code and unit, which the journal of
// generations 1 and 2 does not keep, excepted there).
inline void CheckRequiredFields(const std::string& base, const TapeRecords& tape) {
    for (const std::string& r :
         RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(base)), "E15"))
        EXPECT_TRUE(IsTotaliserCode(Trimmed(Field(r, 224, 230)))) << "E15 totaliser: " << r;
    for (const std::string& r : RecordsOfType(ReadRecords(ReportOutputMux::PafName(base)), "R05"))
        EXPECT_TRUE(IsTotaliserCode(Trimmed(Field(r, 224, 230)))) << "R05 totaliser: " << r;
    for (const std::string& r :
         RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60I"))
        EXPECT_NE(Field(r, 95, 98), "    ") << "60I tax label: " << r;
    // Per SPED record, the mandatory fields (1-based field numbers after REG).
    const std::map<std::string, std::vector<size_t>> kRequired = {
        {"C400", {2, 3, 4, 5}},    {"C405", {2, 3, 4, 5, 6, 7}}, {"C420", {2, 3}},
        {"C460", {2, 3, 4, 5, 6}}, {"C470", {2, 3, 5, 6, 7, 8}}, {"C490", {2, 3, 5, 6, 7}},
    };
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
        const std::vector<std::string> f = SpedFields(line);
        auto it = kRequired.find(f.at(0));
        if (it == kRequired.end()) continue;
        for (size_t field : it->second) {
            if (f.at(0) == "C460" && field >= 5 && f.at(2) == "02") continue;  // cancelled
            if (f.at(0) == "C470" && (field == 2 || field == 5) && !tape.itemCodes) continue;
            ASSERT_LT(field - 1, f.size()) << line;
            EXPECT_FALSE(f[field - 1].empty()) << "field " << field << " of " << line;
        }
        if (f.at(0) == "C420") {
            EXPECT_TRUE(IsTotaliserCode(f.at(1))) << line;
        }
    }
}

// Each coupon's net total (E14) is its items after their adjustments and the subtotal's, and the
// payments (E21) cover it (where the tape records adjustments and payments: the journal of
// generations 1 and 2 keeps the printed total only).
inline void CheckCouponNets(const std::string& base, const TapeRecords& tape) {
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    std::map<int64_t, int64_t> itemsNet, paid;
    for (const std::string& r : RecordsOfType(ctp, "E15"))
        if (Field(r, 231, 231) != "S")
            itemsNet[Number(r, 47, 52)] += Number(r, 210, 223) - Number(r, 239, 251);
    for (const std::string& r : RecordsOfType(ctp, "E21"))
        paid[Number(r, 47, 52)] += Number(r, 80, 92);
    for (const std::string& r : RecordsOfType(ctp, "E14")) {
        const int64_t coo = Number(r, 53, 58), net = Number(r, 109, 122);
        if (tape.adjustments) {
            EXPECT_EQ(itemsNet[coo] - Number(r, 81, 93) + Number(r, 95, 107), net)
                << "E14 net against its E15 items: " << r;
        }
        if (tape.payments && Field(r, 123, 123) == "N") {
            EXPECT_GE(paid[coo], net) << "E21 against E14 net: " << r;
        }
    }
}

// The period: R01 names the dates E01 names, those of the documents the run holds; each
// reduction's partial totals (E13, R03) come in ascending order of their codes.
inline void CheckPeriodAndTotalsOrder(const std::string& base) {
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    const auto paf = ReadRecords(ReportOutputMux::PafName(base));
    ASSERT_FALSE(ctp.empty());
    ASSERT_FALSE(paf.empty());
    const std::string period = Field(ctp[0], 128, 143);
    EXPECT_EQ(Field(paf[0], 291, 306), period) << "R01 against E01";
    EXPECT_NE(period.substr(0, 8), "00000000") << ctp[0];
    EXPECT_LE(period.substr(0, 8), period.substr(8)) << ctp[0];
    for (const auto& [records, type] : {std::pair{&ctp, "E13"}, std::pair{&paf, "R03"}}) {
        std::vector<std::string> keys;
        for (const std::string& r : RecordsOfType(*records, type)) keys.push_back(Field(r, 45, 59));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << ::testing::PrintToString(keys);
    }
    EXPECT_EQ(RecordsOfType(ctp, "E13").empty(), RecordsOfType(ctp, "E12").empty())
        << "E13 with its E12";
}

// ---- signing -----------------------------------------------------------------------------------

// The signed files of a run (those the data-file job signs: COTEPE and mirror), each checked by
// `verify`, by the public key alone (openssl gives back 0x10, the MD5 of what the line signs and
// blank filler) and with one byte tampered (the check fails); the XML export, never signed, stays
// well formed.
inline void SignAndVerify(const std::string& base, const taxfiles::EadKeyFiles& keys,
                          const std::function<int(const std::string&)>& verify) {
    taxfiles::EadSigner signer(keys);
    for (const std::string& name : ReportOutputMux::SignedNames(base)) {
        SCOPED_TRACE(name);
        const std::string before = FileContent(name);
        ASSERT_EQ(signer.SignFile(1, name), 0);
        const std::string content = FileContent(name);
        ASSERT_GE(content.size(), taxfiles::kEadLineLength + 2);
        const std::string line = content.substr(content.size() - taxfiles::kEadLineLength);
        const std::string signedPart = content.substr(0, content.size() - line.size());
        EXPECT_EQ(signedPart.substr(0, before.size()), before) << "the file before its EAD line";
        EXPECT_EQ(line.substr(0, 3), "EAD");
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF", 3), std::string::npos);
        EXPECT_EQ(verify(name), 0) << "the signature";

        std::string signature;
        for (size_t i = 3; i + 1 < line.size(); i += 2)
            signature.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        const std::string sigFile = name + ".sig", recovered = name + ".rec";
        const std::string partFile = name + ".part", digestFile = name + ".md5";
        std::ofstream(sigFile, std::ios::binary) << signature;
        std::ofstream(partFile, std::ios::binary) << signedPart;
        const std::string command =
            "openssl pkeyutl -verifyrecover -pubin -inkey '" + keys.publicKey +
            "' -pkeyopt rsa_padding_mode:none -in '" + sigFile + "' -out '" + recovered +
            "' 2>&1 && openssl dgst -md5 -binary '" + partFile + "' > '" + digestFile + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string block = FileContent(recovered), digest = FileContent(digestFile);
        ASSERT_EQ(block.size(), taxfiles::kEadBlockSize);
        ASSERT_EQ(digest.size(), 16u);
        EXPECT_EQ(block[0], '\x10');
        EXPECT_EQ(block.substr(1, 16), digest) << "the MD5 the key recovers";
        EXPECT_EQ(block.substr(17), std::string(taxfiles::kEadBlockSize - 17, ' '));
        for (const std::string& scratch : {sigFile, recovered, partFile, digestFile})
            std::filesystem::remove(scratch);

        const std::string tampered = name + ".tampered";
        std::string changed = content;
        changed[changed.size() / 3] ^= 0x01;
        std::ofstream(tampered, std::ios::binary) << changed;
        EXPECT_NE(verify(tampered), 0) << "a tampered byte passes the check";
        std::filesystem::remove(tampered);
    }
    const std::string xml = ReportOutputMux::XmlName(base);
    EXPECT_EQ(FileContent(xml).find("EAD"), std::string::npos) << "the XML export was signed";
    if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
        const std::string command = "xmllint --noout '" + xml + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint refused " << xml;
    }
}

// Every range run of the played days, from the tape alone and with the fiscal memory, each
// decoded from imageOf(run) into a folder of its own under outputFolder: its files checked, then
// signed and checked by `verify`.
inline void CheckEveryRangeRun(const PlayedDays& played, int layout,
                               const std::function<std::string(const RangeRun&)>& imageOf,
                               const std::string& outputFolder, const taxfiles::EadKeyFiles& keys,
                               const std::function<int(const std::string&)>& verify,
                               const PrinterFacts& printer, const TapeRecords& tape = {},
                               const std::function<bool(const RangeRun&)>& cutByPrinter = {}) {
    int number = 0;
    for (const Sources sources : {Sources::kTapeAlone, Sources::kWithFiscalMemory}) {
        for (const RangeRun& run : RangeRuns(played)) {
            SCOPED_TRACE(run.name + ", " + NameOf(sources));
            const std::string work = outputFolder + "/run" + std::to_string(++number);
            std::filesystem::create_directories(work);
            const std::string base = work + "/run";
            const Decoded decoded =
                DecodeWithEveryOutput(imageOf(run), layout, run, base, work, &printer, sources,
                                      cutByPrinter && cutByPrinter(run));
            ASSERT_EQ(decoded.decoded, 0) << decoded.why;
            ASSERT_EQ(decoded.closed, 0);
            CheckRunFiles(base, played, run, tape, sources);
            CheckPeriodAndTotalsOrder(base);
            CheckPrinterIdentityAndCounters(base, printer, sources);
            CheckDigitsOnlyFields(base);
            CheckRequiredFields(base, tape);
            CheckCouponNets(base, tape);
            SignAndVerify(base, keys, verify);
        }
    }
}

// The fiscal memory's reductions through its report builder in COTEPE mode 1 (the fiscal memory
// alone): its E12 and E13 against the 60M and 60A that the detail tape's reductions gave in
// `tapeBase`'s SINTEGRA file (a run of everything). Each played reduction is listed once, with its
// counters, its day and the tape's gross sale; its partial totals (taxes, cancellations and
// discounts; the surcharges are inside the taxes) make up that gross sale, and its cancellations
// are the tape's.
inline void CheckFiscalMemoryAgainstTape(const std::string& fiscalMemory, const std::string& folder,
                                         const std::string& tapeBase, const PlayedDays& played) {
    images::ImageHeaderInfo header;
    ASSERT_EQ(images::ReadImageHeader(fiscalMemory, header), 0) << header.failure;
    ASSERT_EQ(header.memoryKind, images::kFiscalMemoryImage);
    const int layout = header.layout;
    const std::string work = folder + "/fiscal-memory";
    std::filesystem::create_directories(work);
    ASSERT_EQ(jobs::SplitMfImage(fiscalMemory, work, layout), 0);
    const std::string base = work + "/mf";
    {
        ReportOutputMux mux(GenerationCodeOf(layout));
        mux.SetCotepeMode(1);
        mux.SetCtpSkipFillers(true);
        ASSERT_EQ(mux.Open(base, work), 0);
        taxfiles::FiscalMemoryRecordSink sink(mux, "MF");
        ASSERT_EQ(jobs::BuildMfTaxRecords(sink, {}, work, fiscalMemory, layout), 0);
        ASSERT_EQ(mux.Close(base, "", ""), 0);
    }
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    ExpectLayoutWidths(ctp, "COTEPE of the fiscal memory");
    const auto e12 = RecordsOfType(ctp, "E12");
    const auto e13 = RecordsOfType(ctp, "E13");
    const auto tapeSin = ReadRecords(ReportOutputMux::SintegraName(tapeBase));
    const auto tapeDays = RecordsOfType(tapeSin, "60M");
    const auto tapeTotals = RecordsOfType(tapeSin, "60A");
    ASSERT_EQ(tapeDays.size(), static_cast<size_t>(PlayedDays::kDays));

    std::set<int64_t> playedCrz;
    for (const PlayedDocument& d : played.documents) {
        if (d.kind != PlayedDocument::kReductionZ) continue;
        playedCrz.insert(d.crz);
        SCOPED_TRACE("CRZ " + std::to_string(d.crz));
        const std::string* z = nullptr;
        for (const std::string& r : e12)
            if (Number(r, 47, 52) == d.crz) z = &r;
        const std::string* m = nullptr;
        for (const std::string& r : tapeDays)
            if (Number(r, 49, 54) == d.crz) m = &r;
        ASSERT_NE(z, nullptr) << "no E12";
        ASSERT_NE(m, nullptr) << "no 60M from the tape";
        EXPECT_EQ(Number(*z, 53, 58), d.coo) << *z;
        EXPECT_EQ(Number(*m, 43, 48), d.coo) << *m;
        EXPECT_EQ(Field(*z, 65, 72), Field(*m, 4, 11)) << "the day of the reduction";
        EXPECT_EQ(Field(*z, 65, 72), taxfiles::DateTextFromDayNumber(d.day));
        EXPECT_EQ(Number(*z, 87, 100), Number(*m, 58, 73)) << "the gross sale";
        int64_t totals = 0, cancelled = -1;
        for (const std::string& r : e13) {
            if (Number(r, 47, 52) != d.crz) continue;
            const std::string code = Field(r, 53, 59);
            // Surcharges (AT, AS) are in the net of their rates already; every other total is part
            // of the gross sale.
            if (code[0] != 'A') totals += Number(r, 60, 72);
            if (code == "Can-T  ") cancelled = Number(r, 60, 72);
        }
        EXPECT_EQ(totals, Number(*m, 58, 73)) << "the partial totals against the tape's gross sale";
        int64_t tapeCancelled = 0;
        for (const std::string& r : tapeTotals)
            if (Field(r, 4, 11) == Field(*m, 4, 11) && Field(r, 32, 35) == "CANC")
                tapeCancelled = Number(r, 36, 47);
        EXPECT_EQ(cancelled, tapeCancelled) << "the day's cancellations";
    }
    EXPECT_EQ(NumbersAt(e12, 47, 52), playedCrz);
}

// A copy of the image cut short: the decode fails and says why (the reason also stays beside the
// image, in "dump_mfd.txt"); no output is left behind, nor any scratch file in the work folder,
// which is the run's own.
inline void CheckTruncatedImage(const std::string& image, int layout, const std::string& folder) {
    const std::string whole = FileContent(image);
    ASSERT_GT(whole.size(), 1000u);
    const struct {
        const char* name;
        size_t keep;
    } cuts[] = {
        {"cut in its middle", whole.size() / 2},
        {"cut after its first kilobyte", 1024},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const std::string work = folder + "/" + std::to_string(cut.keep);
        std::filesystem::create_directories(work);
        const std::string cutImage = folder + "/cut-" + std::to_string(cut.keep) + ".bin";
        std::ofstream(cutImage, std::ios::binary) << whole.substr(0, cut.keep);
        const std::string base = work + "/cut";
        RangeRun everything;
        const Decoded run = DecodeWithEveryOutput(cutImage, layout, everything, base, work);
        EXPECT_EQ(run.decoded, 1);
        EXPECT_FALSE(run.why.empty());
        EXPECT_EQ(run.closed, 1);
        const std::string diagnostic = FileContent(folder + "/dump_mfd.txt");
        EXPECT_NE(diagnostic.find("failure: " + run.why), std::string::npos) << diagnostic;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left behind: " << ::testing::PrintToString(left);
    }
}

}  // namespace testsupport::taxruns
