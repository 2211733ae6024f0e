#pragma once
// The generation-3 detail-tape image the file benchmarks read: days of 200 coupons of 5 items
// each (with their printed lines and payments) and a reduction, until the image holds `mib` MiB.

#include <cstdint>
#include <string>

#include "unit/detailtape/tape_image_fixture.h"

namespace benchsupport {

inline std::string MakeCouponDaysTape(int mib, const std::string& header, int firstDay) {
    using namespace tapefixture;
    std::string memory = header;
    uint32_t coo = 1;
    uint16_t crz = 1;
    int64_t grandTotal = 0;
    while (memory.size() < static_cast<size_t>(mib) << 20) {
        int64_t gross = 0;
        for (int c = 0; c < 200; ++c) {
            Document d;
            d.coo = coo++;
            d.crz = crz;
            d.day = static_cast<uint16_t>(firstDay + crz);
            d.counter = static_cast<uint32_t>(c + 1);
            d.Line("                      CUPOM FISCAL");
            int64_t total = 0;
            for (uint16_t i = 1; i <= 5; ++i) {
                const int64_t amount = 100 * i + c;
                d.Add(0x0101,
                      ItemBody(i, "PRODUTO " + std::to_string(i), 1000, amount, "01T1800", amount));
                d.Line("00" + std::to_string(i) + " PRODUTO " + std::to_string(i));
                total += amount;
            }
            std::string t;
            I64(t, total), I64(t, total);
            d.Add(0x0130, t);
            std::string p;
            Text(p, "Dinheiro", 15), I64(p, total), Text(p, "N", 1), I64(p, 0);
            d.Add(0x0120, p);
            d.Line("TOTAL R$");
            memory += Encode(d, 3);
            gross += total;
        }
        grandTotal += gross;
        Document z;
        z.type = 3;
        z.coo = coo++;
        z.crz = crz;
        z.day = static_cast<uint16_t>(firstDay + crz);
        std::string f;
        U16(f, crz), I64(f, gross), I64(f, grandTotal);
        z.Add(0x0180, f);
        memory += Encode(z, 3);
        ++crz;
    }
    return Dump(memory, 4224, true);
}

}  // namespace benchsupport
