#pragma once
// The data-file job on a fiscal-memory image given as a file: no printer is needed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace jobs {

class DataFileJobOnFiles : public ::testing::Test {
protected:
    static constexpr const char* kSerial = "TV0123456789ABCDEF01";
    // An image of the printer whose reductions are numbered first..last (COO 10 a day).
    static std::string ImageBytes(uint16_t first = 1, uint16_t last = 1) {
        testsupport::MfImageBuilder b;
        b.Identification(kSerial, "QX-K21 LMIII").User(1, "11222333000181", 1, 0, 9500, 36000);
        for (uint16_t crz = first; crz <= last; ++crz) {
            b.Reduction({.crz = crz,
                         .coo = 10u * crz,
                         .gross = 100,
                         .grandTotal = 100 * crz,
                         .day = 9500u + crz})
                .Partial(crz, "F1", 100);
        }
        return b.Gen3(kSerial);
    }

    testsupport::TempDir dir;
    platform::FakeClock clock;
    session::InterfaceCore core{session::Environment{
        &clock, dir.File("host/pos.exe"), dir.File("root"), dir.File("reg.txt"), {}}};
    void SetUp() override { core.config.Path = dir.File("data/"); }
};

}  // namespace jobs
