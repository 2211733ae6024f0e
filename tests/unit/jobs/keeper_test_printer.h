#pragma once
// The keeper's printer as the keeper's tests and its fuzz target play it: a day of the printer's
// own (its counters, the fiscal-day data, the last document, the clock, the firmware band of its
// layout) in plain fields a test sets; how it hands over a reading (ReadPart) is each one's own.

#include <cstdio>
#include <string>

#include "filejobs/spread_backup.h"

namespace jobs::keepertest {

class KeeperTestPrinter : public SpreadBackupPrinter {
public:
    long coo = 0;
    long crz = 7;
    bool dayOpen = true;
    std::string dayDate = "14122026";
    std::string lastType = "01";
    std::string serial = "TV051500000000000202";
    std::string folder;
    bool stream = false;  // firmware 310 (stream layout), else 298 (range layout)
    int readingsX = 0;

    int Counters(std::string& text) override {
        text = Six(coo) + Six(crz);
        for (int i = 2; i < 14; ++i) text += Six(i);
        return 0;
    }
    int FiscalDayData(std::string& text) override {
        text = dayDate + "080000" + "13122026" + "220000" + std::string(36, '0') +
               (dayOpen ? "1" : "0") + "00";
        return 0;
    }
    int LastDocument(std::string& text) override {
        text = lastType + "14122026" + "101010" + std::string(14, '0');
        return 0;
    }
    int GrandTotal(std::string& text) override {
        text = "000000000000123456";
        return 0;
    }
    int Clock(std::string& text) override {
        text = "14122026235959";
        return 0;
    }
    int Firmware(int& number) override {
        number = stream ? 310 : 298;
        return 0;
    }
    bool TaggedReading() override { return false; }
    int Folder(std::string& out) override {
        out = folder;
        return 0;
    }
    int Serial(std::string& out) override {
        out = serial;
        return 0;
    }
    int ReadingX() override {
        ++readingsX;
        return 0;
    }

private:
    static std::string Six(long n) {
        char text[16];
        std::snprintf(text, sizeof text, "%06ld", n);
        return text;
    }
};

}  // namespace jobs::keepertest
