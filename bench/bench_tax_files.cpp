// Business days handed to the report multiplexer with every tax file on (COTEPE, PAF-ECF,
// SINTEGRA, SPED, XML), against a plain write of as many bytes as those files hold. Each day is
// 300 coupons of three items and a payment, then the reduction Z. Peak memory growth is reported
// for 5 and 50 days, each case's own (file_bench_support.h; run each alone with
// --benchmark_filter to compare them): the files are assembled from scratch files, not from memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "file_bench_support.h"
#include "paired_rounds.h"
#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/report_output_mux.h"

namespace {

constexpr int kCouponsPerDay = 300;
constexpr int kItemsPerCoupon = 3;
constexpr int kFirstDay = 5604;

// One run of the given number of days; answers the bytes of every file written.
int64_t RunDays(const testsupport::TempDir& dir, int days) {
    using namespace taxfiles;
    const std::string base = dir.File("bench");
    ReportOutputMux mux(2);
    mux.SetCotepeMode(3);
    mux.SetPafEnabled(true);
    mux.SetXmlMask(0x8000);
    mux.SetSintegraSpedMask(0x017F);
    mux.SetCtpEcfIdentity("BE091234567890123456", 0, "MODELO ECF IF 7000");
    mux.SetPafEcfIdentity("BE091234567890123456", 0, "MODELO ECF IF 7000");
    mux.SetSinEcfIdentity("BE091234567890123456", "1", "12345678000190", "111222333444");
    if (mux.Open(base, dir.Path()) != 0) return -1;
    const EcfIdentity id;  // the file's identity
    int64_t coo = 1;
    for (int d = 0; d < days; ++d) {
        const int day = kFirstDay + d;
        const RecordKey key{day, d + 1};
        const int64_t firstCoo = coo;
        int64_t gross = 0;
        for (int c = 0; c < kCouponsPerDay; ++c, ++coo) {
            CouponValues coupon;
            coupon.counter = coo;
            coupon.coo = coo;
            coupon.date = "20150506";
            coupon.subtotal = coupon.netTotal = kItemsPerCoupon * 1599;
            mux.OnCtpCouponStart(key, id, coupon);
            mux.OnPafCouponStart(key, id, coupon);
            mux.FlushCtpCoupon();
            mux.FlushPafCoupon();
            for (int i = 1; i <= kItemsPerCoupon; ++i) {
                CouponItemValues item;
                item.coo = coo;
                item.ccf = coo;
                item.itemNumber = i;
                item.code = "78912345" + std::to_string(i);
                item.description = "PRODUTO DE TESTE " + std::to_string(i);
                item.quantity = 1000;
                item.quantityDecimals = 3;
                item.unit = "UN";
                item.unitPrice = item.total = 1599;
                item.totalizer = "01T1800";
                mux.OnCtpCouponItem(key, id, item);
                mux.OnPafCouponItem(key, id, item);
                SintegraItem sin{day,  coo,  d + 1,  i,   item.code, 1000, item.description,
                                 "UN", 1599, "1800", 287, 0,         0};
                mux.OnSinCouponItem(sin);
            }
            PaymentValues payment;
            payment.coo = coo;
            payment.ccf = coo;
            payment.name = "DINHEIRO";
            payment.amount = coupon.netTotal;
            mux.OnCtpPayment(key, id, payment);
            mux.FlushCtpPayments();
            mux.OnPafPayment(key, id, payment);
            mux.FlushPafPayments();
            mux.FlushCtpCouponItems();
            mux.FlushPafCouponItems();
            gross += coupon.netTotal;
        }
        mux.OnSinReductionZ({day, firstCoo, coo, d + 1, 1, gross, gross * (d + 1)});
        mux.OnCtpReductionSeen(key, std::to_string(d + 1), "20150506");
        mux.OnPafReductionSeen(key, std::to_string(d + 1), "20150506");
        mux.OnSinDaySummary();
        mux.OnSinDayItems();
        ++coo;
    }
    if (mux.Close(base, "", "") != 0) return -1;
    int64_t bytes = 0;
    for (const std::string& name :
         {ReportOutputMux::CotepeName(base), ReportOutputMux::PafName(base),
          ReportOutputMux::SintegraName(base), ReportOutputMux::SpedName(base),
          ReportOutputMux::XmlName(base)}) {
        bytes += platform::FileSize(name);
    }
    return bytes;
}

// Every tax file of the days, against writing as many bytes as they hold in 64 KiB blocks with
// nothing else to do (learnt from one run first, which the memory watch sees), alternating round
// by round.
void BM_AllTaxFiles(benchmark::State& state) {
    testsupport::TempDir dir("tavro-bench-tax");
    testsupport::TempDir plainDir("tavro-bench-tax-plain");
    const int days = static_cast<int>(state.range(0));
    const benchsupport::PeakMemoryWatch memory;
    const int64_t bytes = RunDays(plainDir, days);
    if (bytes < 0) {
        state.SkipWithError("a tax file could not be written");
        return;
    }
    const std::string plain = plainDir.File("plain.txt");
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            if (RunDays(dir, days) >= 0) return true;
            error = "a tax file could not be written";
            return false;
        },
        [&](std::string& error) {
            if (benchsupport::PlainWrite(plain, bytes)) return true;
            error = "the plain file could not be written";
            return false;
        },
        [&](bool) {
            benchsupport::EmptyFolder(dir.Path());
            std::filesystem::remove(plain);
        });
    state.counters["files_KiB"] = static_cast<double>(bytes) / 1024;
    state.counters["peak_rss_growth_KiB"] = memory.GrowthKiB();
}

}  // namespace

BENCHMARK(BM_AllTaxFiles)
    ->Arg(5)
    ->Arg(50)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_MAIN();
