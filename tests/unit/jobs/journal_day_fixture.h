#pragma once
// One fiscal day written into a sales journal through the journal's own operations, and the
// fiscal memory of its reduction: a reading X (COO 100); coupon 101 of 10.00 and 30.00 at 18 %
// with a subtotal discount (4.00 unless the test says otherwise); coupon 102 of 5.00 under F1 and
// a cancelled 2.00 item; a non-fiscal receipt of 10.00 (COO 103); the reduction Z (COO 104, CRZ
// 13). The reduction's gross sale counts every item as registered: 47.00.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "salesjournal/journal_generator.h"
#include "salesjournal/sales_journal.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace journalday {

using taxfiles::testing::Field;
using testsupport::MfImageBuilder;

constexpr const char* kSerial = "TV0123456789ABC12345";
constexpr uint32_t kCrz = 13;
constexpr const char* kDay = "20150506";  // named .65F

inline int64_t Num(const std::string& r, size_t from, size_t to) {
    return std::atoll(Field(r, from, to).c_str());
}

// ---- journal records, byte by byte after the journal's layout
inline std::string Le(uint64_t v, int n) {
    std::string b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}
inline void Put(std::string& r, size_t at, const std::string& bytes) {
    std::memcpy(r.data() + at, bytes.data(), bytes.size());
}

struct Coupon {
    int32_t ccf = 0, gnf = 0, coo = 0;
    int64_t subtotal = 0, discount = 0, increase = 0, final = 0;
    char discountKind = ' ', increaseKind = ' ', status = 'N', order = ' ';
};
inline std::string DocumentRecord(const Coupon& c) {
    std::string r(190, '\0');
    Put(r, 0, Le(c.ccf, 4));
    Put(r, 4, Le(c.gnf, 4));
    Put(r, 8, Le(c.coo, 4));
    Put(r, 12, kDay);
    Put(r, 20, Le(c.subtotal, 8));
    Put(r, 28, Le(c.discount, 8));
    r[36] = c.discountKind;
    Put(r, 37, Le(c.increase, 8));
    r[45] = c.increaseKind;
    Put(r, 46, Le(c.final, 8));
    r[54] = c.status;
    r[63] = c.order;
    Put(r, 104, "00000000000000");
    return r;
}

struct ItemSpec {
    int32_t number = 1;
    std::string description;
    int32_t quantity = 1000;  // three decimals
    int64_t price = 0;        // two decimals
    std::string taxCode = "01T1800";
    char status = 'N';  // 'S': cancelled whole, which the journal records as the mark alone
};
inline std::string ItemRecord(const ItemSpec& s) {
    std::string r(188, '\0');
    Put(r, 0, Le(s.number, 4));
    Put(r, 4, "78912345678901");
    Put(r, 18, s.description);
    Put(r, 118, Le(s.quantity, 4));
    Put(r, 122, "UN");
    Put(r, 125, Le(s.price, 8));
    const int64_t gross = static_cast<int64_t>(s.quantity) * s.price / 1000;
    Put(r, 149, Le(gross, 8));
    Put(r, 157, s.taxCode);
    r[164] = s.status;
    r[185] = 'T';
    r[186] = '3';
    r[187] = '2';
    return r;
}

inline std::string PaymentRecord(const std::string& name, int64_t amount) {
    std::string r(32, '\0');
    Put(r, 0, name);
    Put(r, 15, Le(amount, 8));
    r[23] = 'N';
    return r;
}

inline std::string EventRecord(int32_t coo, int32_t gnf, int32_t crz, const char* kind) {
    std::string r(36, '\0');
    Put(r, 0, Le(coo, 4));
    Put(r, 4, Le(gnf, 4));
    Put(r, 16, Le(crz, 4));
    Put(r, 20, kind);
    Put(r, 22, kDay);
    Put(r, 30, "180000");
    return r;
}

inline std::string TotalEntry(char tag, uint32_t crz, const std::string& name, int64_t amount) {
    std::string r(28, '\0');
    r[0] = tag;
    Put(r, 1, Le(crz, 4));
    Put(r, 5, name);
    Put(r, 20, Le(amount, 8));
    return r;
}

// The day: a reading X (COO 100); coupon 101 of 10.00 and 30.00 at 18 % with a subtotal discount
// (4.00 unless the test says otherwise); coupon 102 of 5.00 under F1 and a cancelled 2.00 item;
// a non-fiscal receipt of 10.00 (COO 103); the reduction Z (COO 104, CRZ 13).
// The reduction's gross sale counts every item as registered: 47.00.
struct JournalDay {
    testsupport::TempDir dir{"journal-generator"};
    platform::FakeClock clock;
    jobs::SalesJournal journal{clock};
    jobs::JournalFileGenerator generator{journal};
    int64_t discount = 400;
    bool cancelSecond = false;  // coupon 101's second item cancelled
    uint32_t reductionCrz = kCrz;
    bool withDayDate = true;
    // Off: the day ends before its reduction reached the journal (the post-reduction job closes
    // it): no "RZ" event, no reduction data or counters in the header.
    bool closeDay = true;
    // Further partial totalisers the reduction lists (code, amount).
    std::vector<std::pair<std::string, int64_t>> extraPartials;

    std::string Base() const { return dir.Path() + "/"; }
    std::string Printer() const { return dir.Path() + "/" + kSerial + "/"; }
    std::string Work() const { return Printer() + "Temp/"; }
    std::string Image() const { return Work() + "temp_mf_inc.bin"; }

    JournalDay() {
        std::filesystem::create_directory(Printer());
        std::filesystem::create_directory(Work());
    }

    void Write() {
        ASSERT_EQ(journal.SetPaths(Base(), Printer(), Work(), "temp_ctp.dat"),
                  jobs::JournalStatus::Ok);
        jobs::JournalOwnerData owner;
        owner.serial = kSerial;
        owner.ecfType = "ECF-IF";
        owner.brand = "TAVRO";
        owner.model = "QX-K21 LMII";
        owner.softwareVersion = "01.00.04";
        owner.ecfNumber = "001";
        owner.cnpj = "11222333000181";
        owner.ie = "111222333444";
        owner.userName = "LOJA TESTE";
        owner.userAddress = "RUA UM 1";
        owner.registrationDate = "20150101";
        owner.cro = "000001";
        owner.userNumber = "01";
        ASSERT_EQ(journal.SetOwnerData(owner), jobs::JournalStatus::Ok);
        ASSERT_EQ(
            journal.SetPafData({"12345678000195", "ISENTO", "ISENTO", "SOFTWARE HOUSE LTDA",
                                "PAF TESTE", "1.0", "0123456789ABCDEF0123456789ABCDEF", "0104"}),
            jobs::JournalStatus::Ok);
        if (withDayDate) {
            ASSERT_EQ(journal.SetDayDate(kDay), jobs::JournalStatus::Ok);
        }
        ASSERT_EQ(journal.SetDayOpeningCrz(kCrz), jobs::JournalStatus::Ok);
        Log('T', EventRecord(100, 0, 0, "LX"));

        const int64_t subtotal = cancelSecond ? 1000 : 4000;
        Log('M', DocumentRecord({.ccf = 50,
                                 .coo = 101,
                                 .subtotal = subtotal,
                                 .discount = discount,
                                 .final = subtotal - discount,
                                 .discountKind = 'V',
                                 .order = 'D'}));
        Log('A', ItemRecord({.number = 1, .description = "ARROZ", .price = 1000}));
        Log('A', ItemRecord({.number = 2,
                             .description = "FEIJAO",
                             .price = 3000,
                             .status = cancelSecond ? 'S' : 'N'}));
        Log('L', PaymentRecord("DINHEIRO", subtotal - discount));

        Log('M', DocumentRecord({.ccf = 51, .coo = 102, .subtotal = 500, .final = 500}));
        Log('A',
            ItemRecord({.number = 1, .description = "PAO", .price = 500, .taxCode = "F1 0000"}));
        Log('A', ItemRecord({.number = 2, .description = "LEITE", .price = 200, .status = 'S'}));
        Log('L', PaymentRecord("DINHEIRO", 500));

        Log('S', DocumentRecord({.gnf = 7, .coo = 103, .subtotal = 1000, .final = 1000}));
        Log('P', ItemRecord({.number = 1,
                             .description = "SUPRIMENTO",
                             .quantity = 1000,
                             .price = 1000,
                             .taxCode = ""}));
        Log('L', PaymentRecord("DINHEIRO", 1000));
        Log('T', EventRecord(103, 7, 0, "CN"));
        if (closeDay) Log('T', EventRecord(104, 0, static_cast<int32_t>(reductionCrz), "RZ"));

        ASSERT_EQ(journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
            change.Put(189506, TotalEntry('E', kCrz, "SUPRIMENTO", 1000));
            change.Put(190094, TotalEntry('U', kCrz, "DINHEIRO", subtotal + 500 - discount + 1000));
            change.Put(190094 + 28, TotalEntry('U', kCrz, "TROCO          ", 0));
            return true;
        }),
                  jobs::JournalStatus::Ok);
        if (!closeDay) return;
        ASSERT_EQ(journal.SetReductionHeaderData("000000000000012345", "000001", "4700", "000013"),
                  jobs::JournalStatus::Ok);
        ASSERT_EQ(journal.SetDayCounters({"000013", "000001", "000104", "000007", "000051",
                                          "000000", "000000", "000000", "000000", "000000",
                                          "000000000000012345", "20150506", "183000"}),
                  jobs::JournalStatus::Ok);
    }

    void Log(char tag, const std::string& record) {
        ASSERT_EQ(journal.AppendLogRecord(tag, record), jobs::JournalStatus::Ok);
    }

    // The fiscal memory of the reduction, in the image layout of the printer's generation, with its
    // partial totalisers as the day gives them (the cancelled items in Can-T, the discount in DT).
    // The image of generation 2, or of generation 3 behind its stream header or (as the
    // incremental download writes it) its bare record stream.
    void WriteImage(bool generation3 = false, bool streamHeader = true) {
        testsupport::WriteFileBytes(Image(), ImageBytes(generation3, streamHeader));
    }
    std::string ImageBytes(bool generation3 = false, bool streamHeader = true) const {
        MfImageBuilder b;
        const uint16_t day = static_cast<uint16_t>(jobs::DayNumberFromDate("06052015"));
        b.Identification(kSerial, generation3 ? "QX-K21 LMIII" : "QX-K21 LMII")
            .User(1, "11222333000181", 1, 0, day, 36000)
            .Reduction({.crz = kCrz,
                        .coo = 104,
                        .cro = 1,
                        .movementDay = day,
                        .gross = 4700,
                        .grandTotal = 12345,
                        .day = day,
                        .seconds = 66600})
            .Partial(kCrz, "01T1800", (cancelSecond ? 1000 : 4000) - discount)
            .Partial(kCrz, "F1", 500)
            .Partial(kCrz, "Can-T", cancelSecond ? 3200 : 200);
        if (discount > 0) b.Partial(kCrz, "DT", discount);
        for (const auto& [code, amount] : extraPartials) b.Partial(kCrz, code, amount);
        return generation3 && streamHeader ? b.Gen3(kSerial) : b.Gen12();
    }

    int Generate(bool cat52, bool paf, bool sintegra, bool rj, bool archive = true) {
        generator.SetNationalCode("123456");
        generator.SetSoftwareVersionDate("01012015", "120000");
        generator.SetUserRegistration("01012015", "100000", "000001");
        generator.SetGenerationClass(2);
        generator.SetSintegraData({"LOJA TESTE", "RUA UM", "1", "", "CENTRO", "CIDADE", "SP",
                                   "01001000", "", "1133334444", "FULANO"});
        return generator.GenerateFiles(rj ? "" : Image(), cat52, paf, sintegra, rj, archive);
    }
};

}  // namespace journalday
