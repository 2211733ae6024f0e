#pragma once
// Small Ato COTEPE files for the breaker's tests, fuzz seeds and benchmark, made record by record
// at the public layout's widths: days closed by a reduction Z, their coupons, readings X and
// non-fiscal documents, in the writer's order (type by type, each by COO).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct CotepeDay {
    int crz = 0;
    int zCoo = 0;              // the reduction Z's COO
    std::string date;          // YYYYMMDD
    std::vector<int> coupons;  // COOs of the day's coupons (one E14, one E15, one E21 each)
    int readingX = 0;          // COO of a reading X ("LX" E16), 0 for none
    int nonFiscal = 0;         // COO of a non-fiscal document (E19, E20, E21), 0 for none
};

class CotepeFixture {
public:
    std::string serial = "TV001500000000000902";
    std::string model = "QX-K28 LMIII";

    static std::string Pad(std::string text, std::size_t width, char fill = ' ') {
        text.resize(width, fill);
        return text;
    }
    static std::string Num(int64_t value, std::size_t width) {
        std::string digits = std::to_string(value);
        return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
    }
    std::string Key(const char* type) const {
        return type + Pad(serial, 20) + "A" + Pad(model, 20);
    }

    std::string E01(const std::string& kind) const {
        return "E01" + Pad(serial, 20) + "A" + Pad("ECF-IF", 7) + Pad("TAVRO", 20) +
               Pad(model, 20) + Pad("01.00.00", 10) + "20260101" + "120000" + "001" +
               "12345678000190" + Pad(kind, 3) + Num(0, 12) + Num(0, 16) + Pad("01.00.00", 8) +
               Pad("AC1704 01.00.00", 15);
    }
    std::string E02() const {
        return Key("E02") + "12345678000190" + Pad("ISENTO", 14) + Pad("COMERCIO EXEMPLO", 40) +
               Pad("RUA DAS FLORES 100", 120) + "20260101" + "080000" + Num(1, 6) + Num(0, 18) +
               "01";
    }
    std::string E11() const { return Key("E11") + Num(7, 78) + Pad("", 14); }
    std::string E12(int crz, int coo, const std::string& date) const {
        return Key("E12") + "01" + Num(crz, 6) + Num(coo, 6) + Num(1, 6) + date + date + "220000" +
               Num(10000, 14) + "N";
    }
    std::string E13(int crz) const {
        return Key("E13") + "01" + Num(crz, 6) + Pad("F1", 7) + Num(500, 13);
    }
    std::string E14(int coo, const std::string& date) const {
        return Key("E14") + "01" + Num(coo, 6) + Num(coo, 6) + date + Num(1000, 14) + Num(0, 13) +
               "V" + Num(0, 13) + "V" + Num(1000, 14) + "N" + Num(0, 13) + "D" + Pad("", 40) +
               Num(0, 14);
    }
    std::string E15(int coo) const {
        return Key("E15") + "01" + Num(coo, 6) + Num(coo, 6) + Num(1, 3) + Pad("P1", 14) +
               Pad("PAO", 100) + Num(1000, 7) + Pad("UN", 3) + Num(1000, 8) + Num(0, 8) +
               Num(0, 8) + Num(1000, 14) + Pad("F1", 7) + "N" + Num(0, 7) + Num(0, 13) +
               Num(0, 13) + "T" + "3" + "2";
    }
    std::string E16(int coo, int crz, const char* denomination, const std::string& date) const {
        return Key("E16") + "01" + Num(coo, 6) + Num(0, 6) + Num(0, 6) + Num(0, 4) + Num(crz, 6) +
               denomination + date + "220000";
    }
    std::string E17(int crz) const {
        return Key("E17") + "01" + Num(crz, 6) + Pad("SANGRIA", 15) + Num(100, 13);
    }
    std::string E18(int crz) const {
        return Key("E18") + "01" + Num(crz, 6) + Pad("DINHEIRO", 15) + Num(100, 13);
    }
    std::string E19(int coo, const std::string& date) const {
        return Key("E19") + "01" + Num(coo, 6) + Num(1, 6) + date + Num(500, 14) + Num(0, 13) +
               "V" + Num(0, 13) + "V" + Num(500, 14) + "N" + Num(0, 13) + "D" + Pad("", 40) +
               Num(0, 14);
    }
    std::string E20(int coo) const {
        return Key("E20") + "01" + Num(coo, 6) + Num(1, 6) + Num(1, 3) + Pad("SUPRIMENTO", 15) +
               Num(500, 13) + Num(0, 13) + Num(0, 13) + Num(500, 13) + "N" + Num(0, 13);
    }
    std::string E21(int coo) const {
        return Key("E21") + "01" + Num(coo, 6) + Num(coo, 6) + Num(0, 6) + Pad("DINHEIRO", 15) +
               Num(1000, 13) + "N" + Num(0, 13);
    }
    static std::string Ead() { return "EAD" + std::string(256, 'A'); }

    // A file of the given memory kind ("MFD", "TDM", "MF "), CR LF lines, ending with an EAD line.
    // A detail-tape file carries E01, E02 and E14..E21; the others the reductions' E12, E13, E17
    // and E18 too. `after` adds coupons after the last reduction Z.
    std::string File(const std::string& kind, const std::vector<CotepeDay>& days,
                     const std::vector<int>& after = {}) const {
        const bool mfd = kind == "MFD";
        std::vector<std::string> lines = {E01(kind), E02()};
        if (!mfd) lines.push_back(E11());
        auto each = [&](auto&& fn) {
            for (const CotepeDay& day : days) fn(day);
        };
        if (!mfd) {
            each([&](const CotepeDay& d) { lines.push_back(E12(d.crz, d.zCoo, d.date)); });
            each([&](const CotepeDay& d) { lines.push_back(E13(d.crz)); });
        }
        each([&](const CotepeDay& d) {
            for (int coo : d.coupons) lines.push_back(E14(coo, d.date));
        });
        for (int coo : after)
            lines.push_back(E14(coo, days.empty() ? "20261231" : days.back().date));
        each([&](const CotepeDay& d) {
            for (int coo : d.coupons) lines.push_back(E15(coo));
        });
        each([&](const CotepeDay& d) {
            if (d.readingX) lines.push_back(E16(d.readingX, 0, "LX", d.date));
            lines.push_back(E16(d.zCoo, d.crz, "RZ", d.date));
        });
        if (!mfd) {
            each([&](const CotepeDay& d) { lines.push_back(E17(d.crz)); });
            each([&](const CotepeDay& d) { lines.push_back(E18(d.crz)); });
        }
        each([&](const CotepeDay& d) {
            if (d.nonFiscal) lines.push_back(E19(d.nonFiscal, d.date));
        });
        each([&](const CotepeDay& d) {
            if (d.nonFiscal) lines.push_back(E20(d.nonFiscal));
        });
        each([&](const CotepeDay& d) {
            std::vector<int> coos = d.coupons;
            if (d.nonFiscal) coos.push_back(d.nonFiscal);
            std::sort(coos.begin(), coos.end());
            for (int coo : coos) lines.push_back(E21(coo));
        });
        lines.push_back(Ead());
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    }
};

// Days one after another from CRZ `firstCrz`, each with `coupons` coupons, a reading X and a
// non-fiscal document; dates from 2026-01-01 on (a 28-day month keeps them simple).
inline std::vector<CotepeDay> ConsecutiveDays(int count, int coupons, int firstCrz = 1) {
    std::vector<CotepeDay> days;
    int coo = 1;
    for (int i = 0; i < count; ++i) {
        CotepeDay day;
        day.crz = firstCrz + i;
        char date[16];
        snprintf(date, sizeof date, "%04d%02d%02d", 2026 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
        day.date = date;
        day.readingX = coo++;
        for (int c = 0; c < coupons; ++c) day.coupons.push_back(coo++);
        day.nonFiscal = coo++;
        day.zCoo = coo++;
        days.push_back(day);
    }
    return days;
}

}  // namespace testsupport
