#pragma once
// A fiscal day's files held against the printer's own reduction Z, on both of the library's
// paths: the journal's (the post-reduction job's COTEPE, PAF-ECF and SINTEGRA files and its line
// in "temp_ctp.log") and the printer's memories' (the data-file job's COTEPE, PAF-ECF, SINTEGRA
// and SPED files). The Z is read from the emulator's state, not through the library, so that a
// reading of the fiscal memory that went wrong cannot agree with itself.
//
// A test plays its day, makes its Z, reads both paths with ReadDayFiles, and then:
//   ExpectTheJournalLogSaysSuccess   the journal's log line: success, no totaliser line;
//   ExpectThePathGivesTheZ           each path's totalisers, labels, nets, gross and CRO, figure
//                                    by figure against the Z;
//   ExpectThePathsWriteTheSameLines  the document lines both paths carry, less what a
//                                    generation's memory does not hold (HeldLines), and what a
//                                    test's day shows apart (ShrunkItems, documents left out).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "e2e/tax_file_fields.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {

// A day on the emulator (COM1, no USB; the derived test chooses the profile) with the library
// loaded by name, its port open and the journal's programmes on (COTEPE of all memories, PAF-ECF,
// SINTEGRA) writing into data_.
class JournalDayTest : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        data_ = workDir() + "/DataFiles";
        std::filesystem::create_directories(data_);
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><CAT52>1</CAT52><Log>1</Log>"
            << "<PAFECF>1</PAFECF><Path>" << data_ << "/</Path><RJ_SSER_16>0</RJ_SSER_16>"
            << "<SINTEGRA>1</SINTEGRA><PortAuto>0</PortAuto></FISCAL></TAVRO>";
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    }

    void TearDown() override {
        if (handle_) {
            LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
            dlclose(handle_);
        }
        EmulatorTest::TearDown();
    }

public:
    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

protected:
    void* handle_ = nullptr;
    std::string data_;
};

// A figure table: a totaliser code or a label, and its amount in cents.
using Figures = std::map<std::string, int64_t>;

// The printer's Z as it closed the day: its CRZ, gross sale and every partial totaliser that
// moved, named as the tax files name them without a rate's position in the table ("T1800",
// "S0500", "F1", "FS1", "CAN-T", "CAN-S", "DT", "DS", "AT", "AS"); and the number the shop gave
// the printer, which the day's 60M names it by.
struct PrinterZ {
    int64_t gross = 0;
    int64_t crz = 0;
    Figures totalisers;
    std::string ecfNumber;
};

// A totaliser code of the files ("03T0700", "Can-T", "f1") as PrinterZ names it.
inline std::string ZCode(std::string code) {
    while (!code.empty() && code.back() == ' ') code.pop_back();
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code.size() == 7 && std::isdigit(static_cast<unsigned char>(code[0])) &&
        (code[2] == 'T' || code[2] == 'S'))
        return code.substr(2);
    return code;
}

// The emulator keeps, for the day its last Z closed, the journal totals that its query of a
// reduction answers (ICMS and ISSQN halves, ';'-separated): CRZ, COO, CRO, gross, F, I, N, FS,
// IS, NS, voids, discounts and increases (ICMS, ISSQN, non-fiscal each), the nets, date, time,
// grand total, then each rate of the half and its total.
inline PrinterZ ZFromEmulatorState(const std::map<std::string, std::string>& state) {
    PrinterZ z;
    if (const auto number = state.find("ecf_number"); number != state.end())
        z.ecfNumber = number->second;
    auto split = [](const std::string& text) {
        std::vector<std::string> out(1);
        for (char c : text) {
            if (c == ';') {
                out.emplace_back();
            } else {
                out.back() += c;
            }
        }
        return out;
    };
    auto add = [&](const std::string& code, const std::string& amount) {
        const int64_t cents = std::atoll(amount.c_str());
        if (cents != 0) z.totalisers[code] += cents;
    };
    for (const char kind : {'T', 'S'}) {
        const auto at = state.find(std::string("closed_day_totals_") + kind);
        if (at == state.end()) continue;
        const std::vector<std::string> f = split(at->second);
        if (f.size() < 25) continue;
        z.crz = std::atoll(f[0].c_str());
        z.gross = std::atoll(f[3].c_str());
        if (kind == 'T') {
            const char* const others[] = {"F1", "I1", "N1", "FS1", "IS1", "NS1"};
            for (size_t i = 0; i < 6; ++i) add(others[i], f[4 + i]);
            add("CAN-T", f[10]);
            add("CAN-S", f[11]);
            add("DT", f[13]);
            add("DS", f[14]);
            add("AT", f[16]);
            add("AS", f[17]);
        }
        for (size_t i = 25; i + 1 < f.size(); i += 2) add(std::string(1, kind) + f[i], f[i + 1]);
    }
    return z;
}

// The SINTEGRA label (60A) a totaliser of the Z is summed under: a rate by its four digits,
// every ISSQN totaliser under "ISS", "CANC" and "DESC"; empty for the increases, which stand
// inside the items' totals.
inline std::string SintegraLabelOf(const std::string& zCode) {
    if (zCode.size() == 5 && zCode[0] == 'T') return zCode.substr(1);
    if (zCode.size() == 5 && zCode[0] == 'S') return "ISS";
    if (zCode == "F1" || zCode == "I1" || zCode == "N1") return zCode.substr(0, 1);
    if (zCode == "FS1" || zCode == "IS1" || zCode == "NS1") return "ISS";
    if (zCode == "CAN-T" || zCode == "CAN-S") return "CANC";
    if (zCode == "DT" || zCode == "DS") return "DESC";
    return "";
}

// A totaliser of what was sold and stands (a rate, substitution, exempt, not taxed).
inline bool SoldAndStanding(const std::string& zCode) {
    const std::string label = SintegraLabelOf(zCode);
    return !label.empty() && label != "CANC" && label != "DESC";
}

inline Figures SintegraLabelsOf(const PrinterZ& z) {
    Figures out;
    for (const auto& [code, amount] : z.totalisers)
        if (!SintegraLabelOf(code).empty()) out[SintegraLabelOf(code)] += amount;
    return out;
}

inline int64_t SoldAndStandingOf(const PrinterZ& z) {
    int64_t sum = 0;
    for (const auto& [code, amount] : z.totalisers)
        if (SoldAndStanding(code)) sum += amount;
    return sum;
}

// What two figure tables hold apart, one line a key: "  DT: journal 289, Z 290".
inline std::string FiguresApart(const Figures& files, const char* filesName, const Figures& z) {
    std::set<std::string> keys;
    for (const auto& [k, v] : files) keys.insert(k);
    for (const auto& [k, v] : z) keys.insert(k);
    std::string out;
    for (const std::string& k : keys) {
        const auto a = files.find(k), b = z.find(k);
        const int64_t fa = a == files.end() ? 0 : a->second, fb = b == z.end() ? 0 : b->second;
        if (fa != fb)
            out += "\n  " + k + ": " + filesName + " " + std::to_string(fa) + ", Z " +
                   std::to_string(fb);
    }
    return out;
}

// One day's files, as each path wrote them.
struct PathFiles {
    const char* name;  // "journal" or "memory"
    // The memories' path: it writes SPED, and names the printer without the number the shop gave
    // it, which is a setting of the printer and not in its memories.
    bool memories;
    std::vector<std::string> cotepe, paf, sintegra, sped;
};

struct DayFiles {
    std::string journalLog;  // the per-printer "temp_ctp.log"
    PathFiles journal{"journal", false, {}, {}, {}, {}};
    PathFiles memory{"memory", true, {}, {}, {}, {}};
};

// The journal's files of the day `ddmmyyyy` in the data folder (COTEPE "TV0nnnnn.DMY", the
// PAF-ECF file, "Sintegra_DDMMYYYY.txt"), its log in the printer's folder, and the data-file job's
// files under `memoryBase` (_CTP, _PAF, _SIN, _SPED). A journal file that is missing fails the
// calling test.
inline DayFiles ReadDayFiles(const std::string& data, const std::string& serial,
                             const std::string& ddmmyyyy, const std::string& memoryBase) {
    using taxfiles::testing::FileContent;
    using taxfiles::testing::ReadRecords;
    DayFiles f;
    f.journalLog = FileContent(data + "/" + serial + "/temp_ctp.log");
    auto letter = [](int n) { return static_cast<char>(n < 10 ? '0' + n : 'A' + n - 10); };
    const int day = std::atoi(ddmmyyyy.substr(0, 2).c_str());
    const int month = std::atoi(ddmmyyyy.substr(2, 2).c_str());
    const int year = std::atoi(ddmmyyyy.substr(6, 2).c_str());
    const std::string cotepe = data + "/TV0" + serial.substr(serial.size() - 5) + "." +
                               letter(day) + letter(month) + letter(year);
    EXPECT_TRUE(std::filesystem::is_regular_file(cotepe))
        << "the journal's COTEPE file " << cotepe << "\n"
        << f.journalLog;
    if (std::filesystem::is_regular_file(cotepe)) f.journal.cotepe = ReadRecords(cotepe);
    const std::string sintegra = data + "/Sintegra_" + ddmmyyyy + ".txt";
    EXPECT_TRUE(std::filesystem::is_regular_file(sintegra)) << sintegra;
    if (std::filesystem::is_regular_file(sintegra)) f.journal.sintegra = ReadRecords(sintegra);
    for (const auto& e : std::filesystem::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 12 && name.compare(name.size() - 12, 12, ddmmyyyy + ".txt") == 0 &&
            name.rfind("Sintegra_", 0) != 0)
            f.journal.paf = ReadRecords(e.path().string());
    }
    EXPECT_FALSE(f.journal.paf.empty()) << "the journal's PAF-ECF file of " << ddmmyyyy;
    f.memory.cotepe = ReadRecords(memoryBase + "_CTP.txt");
    f.memory.paf = ReadRecords(memoryBase + "_PAF.txt");
    f.memory.sintegra = ReadRecords(memoryBase + "_SIN.txt");
    f.memory.sped = ReadRecords(memoryBase + "_SPED.txt");
    return f;
}

// A log as text a terminal shows: its bytes beyond ASCII (the host code page's accents) as '?'.
inline std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) > 0x7E) c = '?';
    return text;
}

// The journal's log says the day's files agree with the Z: one success line with the Z's gross
// sale twice (the reduction's and the one rebuilt from the journal), no totaliser named apart and
// no document incomplete.
inline void ExpectTheJournalLogSaysSuccess(const std::string& log, const PrinterZ& z) {
    char totals[64];
    std::snprintf(totals, sizeof totals, "%014lld    %014lld", static_cast<long long>(z.gross),
                  static_cast<long long>(z.gross));
    std::string wrong;
    if (Occurrences(log, "ARQUIVO COTEPE GERADO COM SUCESSO\n") != 1) wrong += " no success line;";
    if (log.find("TOTALIZADOR DIFERENTE") != std::string::npos) wrong += " a totaliser apart;";
    if (log.find("DOCUMENTOS INCOMPLETOS") != std::string::npos) wrong += " a document incomplete;";
    if (log.find(totals) == std::string::npos)
        wrong += " the gross sales are not the Z's " + std::to_string(z.gross) + " twice;";
    if (!wrong.empty()) ADD_FAILURE() << "the journal's log:" << wrong << "\n" << Printable(log);
}

// One path's figures against the Z: its reduction's totalisers (E13, R03, SPED C420), gross sale
// (E12, R02, 60M, C405), SINTEGRA labels (60A, a line of no amount among them), the coupons' nets
// (E14, R04: those not cancelled add up to what the Z holds as sold and standing), and on the
// journal's path the printer's number (60M). The emulator keeps no CRO with its Z: the path's
// E12, R02 and 60M give the same one.
inline void ExpectThePathGivesTheZ(const PathFiles& p, const PrinterZ& z) {
    using taxfiles::testing::Field;
    using taxfiles::testing::RecordsOfType;
    SCOPED_TRACE(std::string("the ") + p.name + " path");
    auto totalisers = [](const std::vector<std::string>& lines, const char* type) {
        Figures out;
        for (const std::string& r : RecordsOfType(lines, type))
            if (Num(r, 60, 72) != 0) out[ZCode(Field(r, 53, 59))] += Num(r, 60, 72);
        return out;
    };
    auto expectTheZs = [&p](const char* what, const Figures& files, const Figures& expected) {
        if (files != expected)
            ADD_FAILURE() << what << " against the Z:" << FiguresApart(files, p.name, expected);
    };
    expectTheZs("E13", totalisers(p.cotepe, "E13"), z.totalisers);
    expectTheZs("R03", totalisers(p.paf, "R03"), z.totalisers);
    const struct {
        const std::vector<std::string>* lines;
        const char* type;
        size_t grossFrom, grossTo, croFrom, croTo;
    } reductions[] = {{&p.cotepe, "E12", 87, 100, 59, 64},
                      {&p.paf, "R02", 87, 100, 59, 64},
                      {&p.sintegra, "60M", 58, 73, 55, 57}};
    std::set<int64_t> cros;
    std::string crosText;
    for (const auto& d : reductions) {
        const auto records = RecordsOfType(*d.lines, d.type);
        EXPECT_EQ(records.size(), 1u) << d.type;
        for (const std::string& r : records) {
            EXPECT_EQ(Num(r, d.grossFrom, d.grossTo), z.gross)
                << d.type << " gross sale against the Z's\n"
                << r;
            cros.insert(Num(r, d.croFrom, d.croTo));
            crosText += std::string("\n  ") + d.type + ": " + r;
        }
    }
    EXPECT_EQ(cros.size(), 1u) << "the CROs of the Z's records apart:" << crosText;
    if (!p.memories)
        for (const std::string& r : RecordsOfType(p.sintegra, "60M"))
            EXPECT_EQ(Field(r, 32, 34), z.ecfNumber) << "60M's printer number\n" << r;
    Figures labels;
    for (const std::string& r : RecordsOfType(p.sintegra, "60A")) {
        std::string label = Field(r, 32, 35);
        while (!label.empty() && label.back() == ' ') label.pop_back();
        labels[label] += Num(r, 36, 47);
    }
    expectTheZs("60A labels", labels, SintegraLabelsOf(z));
    for (const auto& [lines, type] :
         {std::make_pair(&p.cotepe, "E14"), std::make_pair(&p.paf, "R04")}) {
        int64_t net = 0;
        for (const std::string& r : RecordsOfType(*lines, type))
            if (Field(r, 123, 123) != "S") net += Num(r, 109, 122);
        EXPECT_EQ(net, SoldAndStandingOf(z))
            << type << ": the nets of the coupons not cancelled against the Z's sold totalisers";
    }
    if (!p.memories) return;
    // SPED: '|'-separated, amounts with a decimal comma.
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        size_t at = 1;
        while (at < line.size()) {
            const size_t end = line.find('|', at);
            if (end == std::string::npos) break;
            out.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    auto cents = [](std::string amount) {
        const size_t comma = amount.find(',');
        if (comma != std::string::npos) amount.erase(comma, 1);
        return std::atoll(amount.c_str());
    };
    Figures c420;
    size_t c405 = 0;
    for (const std::string& line : p.sped) {
        const auto f = fields(line);
        if (f.size() >= 3 && f[0] == "C420" && cents(f[2]) != 0) c420[ZCode(f[1])] += cents(f[2]);
        if (f.size() >= 7 && f[0] == "C405") {
            ++c405;
            EXPECT_EQ(cents(f[6]), z.gross) << "C405 gross sale against the Z's\n" << line;
            EXPECT_EQ(std::atoll(f[3].c_str()), z.crz) << "C405's CRZ\n" << line;
        }
    }
    EXPECT_EQ(c405, 1u) << "C405 records";
    expectTheZs("SPED C420", c420, z.totalisers);
}

// Generations 1 and 2 keep one kind of detail tape, 3 and 4 another: what a memory holds is
// told by 2 (the older tape) or 3 (the newer one).
inline int TapeOf(int generation) { return generation <= 2 ? 2 : 3; }

// A field the printer's memory of a generation does not hold, masked in both paths' lines before
// they are compared (positions 1-based, both ends included, as the layouts give them).
struct UnheldField {
    int generation;  // 0: every generation; 2: generations 1 and 2; 3: generations 3 and 4
    const char* type;
    size_t from, to;
    const char* what;
};

// A line one path writes and the other cannot: left out of the comparison.
struct UnheldLine {
    int generation;  // as UnheldField's
    const char* type;
    std::function<bool(const std::string&)> applies;
    const char* what;
};

struct HeldLines {
    std::vector<UnheldField> fields;
    std::vector<UnheldLine> lines;
    // Lines of documents left out of the comparison altogether (by COO, at the type's COO field),
    // and the day's sums over every document (60A, 60D) when one is left out.
    std::set<int64_t> leftOutCoo;
    std::set<std::string> leftOutTypes;
    // Items the printer's tape shows shrunk by a cancellation of part of them, by COO and item
    // number (ShrunkItems): the quantity sold and the quantity and value cut of their E15 and R05
    // lines are the journal's alone, and so is the partial mark of one that still stands (true).
    std::map<std::pair<int64_t, int64_t>, bool> shrunkItems;

    // The lines of one record type, as a multiset, each without what the memory does not hold.
    std::multiset<std::string> Of(const std::vector<std::string>& all, const std::string& type,
                                  int generation) const {
        std::multiset<std::string> out;
        for (std::string r : taxfiles::testing::RecordsOfType(all, type)) {
            bool left = false;
            for (const UnheldLine& l : lines)
                if ((l.generation == 0 || l.generation == TapeOf(generation)) && type == l.type &&
                    l.applies(r))
                    left = true;
            if (!leftOutCoo.empty() && leftOutCoo.count(CooOf(r, type))) left = true;
            if (left) continue;
            auto mask = [&r](size_t from, size_t to) {
                if (r.size() >= to)
                    r.replace(from - 1, to - from + 1, std::string(to - from + 1, '.'));
            };
            for (const UnheldField& f : fields)
                if ((f.generation == 0 || f.generation == TapeOf(generation)) && type == f.type)
                    mask(f.from, f.to);
            const auto shrunk = shrunkItems.find({Num(r, 47, 52), Num(r, 59, 61)});
            if ((type == "E15" || type == "R05") && shrunk != shrunkItems.end()) {
                mask(176, 182);
                mask(shrunk->second ? 231 : 232, 251);
            }
            out.insert(r);
        }
        return out;
    }

    // The COO a document line carries (0 for the types that carry none).
    static int64_t CooOf(const std::string& r, const std::string& type) {
        if (type == "E14" || type == "R04") return Num(r, 53, 58);
        if (type == "E15" || type == "R05" || type == "E16" || type == "R06" || type == "E19" ||
            type == "E20" || type == "E21" || type == "R07")
            return Num(r, 47, 52);
        if (type == "60I") return Num(r, 34, 39);
        return 0;
    }
};

// What the data-file job can give as the journal does of the day `f`, generation by generation:
// the fields and lines the printer's memory does not hold (the emulator's, as a printer's).
// Everything else must be the same line on both paths.
inline HeldLines WhatTheMemoryHolds(const DayFiles& f) {
    HeldLines held;
    held.fields = {
        // The ECF number is the printer's setting, not its fiscal memory's: the data-file job
        // does not ask the printer for it.
        {0, "60M", 32, 34, "the ECF number"},
        // The tape keeps no item's rounding mark.
        {0, "E15", 265, 265, "an item's rounding mark"},
        // The older tape keeps no CCF, no item's code or unit, and no receipt's GNF.
        {2, "E14", 47, 52, "a coupon's CCF"},
        {2, "R04", 47, 52, "a coupon's CCF"},
        {2, "E15", 53, 58, "the CCF"},
        {2, "R05", 53, 58, "the CCF"},
        {2, "E15", 62, 75, "the item's code"},
        {2, "R05", 62, 75, "the item's code"},
        {2, "E15", 183, 185, "the item's unit"},
        {2, "R05", 183, 185, "the item's unit"},
        {2, "60I", 43, 56, "the item's code"},
        {2, "60D", 32, 45, "the item's code"},
        {2, "E16", 53, 58, "the GNF"},
        {2, "R06", 53, 58, "the GNF"},
    };
    auto any = [](const std::string&) { return true; };
    held.lines = {
        // The older tape keeps no payment and, of a receipt, neither its GNF nor its items.
        {2, "E19", any, "a receipt"},
        {2, "E20", any, "a receipt's item"},
        {2, "E21", any, "a payment"},
        {2, "R07", any, "a payment"},
    };
    // Without the items' codes the older tape sums a day's items (60D) by their label alone: the
    // journal's sums, but for the code, while no label has items of two codes.
    std::set<std::string> labels;
    for (const std::string& r : taxfiles::testing::RecordsOfType(f.journal.sintegra, "60D"))
        if (!labels.insert(taxfiles::testing::Field(r, 91, 94)).second) {
            held.lines.push_back({2, "60D", any, "the day's items by their code"});
            break;
        }
    return held;
}

// The items a day's journal COTEPE file gives as cut by a partial cancellation, by COO and item
// number: marked partly cancelled ('P', true), or cancelled whole after part of them with that
// part as their cancelled quantity ('S', less than the quantity sold: false).
inline std::map<std::pair<int64_t, int64_t>, bool> ShrunkItems(
    const std::vector<std::string>& cotepe) {
    std::map<std::pair<int64_t, int64_t>, bool> out;
    for (const std::string& r : taxfiles::testing::RecordsOfType(cotepe, "E15")) {
        const std::string mark = taxfiles::testing::Field(r, 231, 231);
        const int64_t cut = Num(r, 232, 238);
        if (mark == "P" || (mark == "S" && cut > 0 && cut < Num(r, 176, 182)))
            out[{Num(r, 47, 52), Num(r, 59, 61)}] = mark == "P";
    }
    return out;
}

// The lines each path alone has, one a line, for a readable failure.
inline std::string LinesApart(const std::multiset<std::string>& journal,
                              const std::multiset<std::string>& memory) {
    std::string out;
    for (const std::string& l : journal)
        if (memory.count(l) != journal.count(l)) out += "\n  journal: " + l;
    for (const std::string& l : memory)
        if (memory.count(l) != journal.count(l)) out += "\n  memory:  " + l;
    return out;
}

// The document lines of both paths are the same, type by type, where the memory holds them.
inline void ExpectThePathsWriteTheSameLines(const DayFiles& f, const HeldLines& held,
                                            int generation) {
    const struct {
        const std::vector<std::string> PathFiles::*file;
        std::vector<const char*> types;
    } groups[] = {
        {&PathFiles::cotepe, {"E12", "E13", "E14", "E15", "E16", "E19", "E20", "E21"}},
        {&PathFiles::paf, {"R02", "R03", "R04", "R05", "R06", "R07"}},
        {&PathFiles::sintegra, {"60M", "60A", "60I", "60D"}},
    };
    for (const auto& g : groups)
        for (const char* type : g.types) {
            if (held.leftOutTypes.count(type)) continue;
            const auto journal = held.Of(f.journal.*g.file, type, generation);
            const auto memory = held.Of(f.memory.*g.file, type, generation);
            if (journal != memory)
                ADD_FAILURE() << type << " lines apart:" << LinesApart(journal, memory);
        }
}

}  // namespace e2e
