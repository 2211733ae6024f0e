#pragma once
// Two business days played on a printer through a till: coupons (one with an item cancelled and a
// subtotal discount), coupons cancelled after they closed (one plain, one with a subtotal discount,
// one with a subtotal increase), a change fund (a non-fiscal receipt), a
// reading X and a reduction Z each day, the days on two dates the till sets on the printer's
// clock. What was printed is written down as the printer's COO said after each document, so
// that the tax files made from its memories can be held against it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// What a point of sale asks of the printer. The end-to-end tests answer through the library's
// exported names, the unit tests through the library's session in their own process. Every call
// gives the library's result (0 done).
class Till {
public:
    virtual ~Till() = default;
    virtual int SetClock(const char* dateDdMmYy, const char* timeHhMmSs) = 0;
    virtual int OpenCoupon() = 0;
    // Quantity with three decimals, price with two, tax as the library takes it ("1800", "F").
    virtual int SellItem(const char* code, const char* description, const char* quantity,
                         const char* price, const char* tax) = 0;
    virtual int CancelItem(const char* number) = 0;
    virtual int DiscountSubtotal(const char* cents) = 0;
    virtual int IncreaseSubtotal(const char* cents) = 0;
    virtual int Pay(const char* method, const char* cents) = 0;
    virtual int CloseCoupon() = 0;
    virtual int CancelCoupon() = 0;
    virtual int ChangeFund(const char* cents) = 0;
    virtual int ReadingX() = 0;
    virtual int ReductionZ(const char* dateDdMmYyyy, const char* timeHhMmSs) = 0;
    // The printer's COO, -1 when it could not be read.
    virtual int Coo() = 0;
};

struct PlayedDocument {
    enum Kind { kCoupon, kCouponCancellation, kNonFiscal, kReadingX, kReductionZ };
    Kind kind;
    int coo = 0;
    int day = 0;             // days since 2000-01-01
    int crz = 0;             // the reduction that closes the document's day
    bool cancelled = false;  // a coupon cancelled after it closed
};

struct PlayedDays {
    static constexpr int kDays = 2;
    std::vector<PlayedDocument> documents;
    int dayNumber[kDays] = {};
    int crz[kDays] = {};
    const char* dateText[kDays] = {};  // DDMMYYYY

    std::vector<PlayedDocument> Of(int day) const {
        std::vector<PlayedDocument> out;
        for (const PlayedDocument& d : documents)
            if (d.day == day) out.push_back(d);
        return out;
    }
};

// 2026-03-09 and 2026-03-10: behind any host clock these tests run under, so that no step of the
// library waits for the printer's clock to catch up with the computer's.
inline constexpr int kFirstPlayedDay = 9564;

// Plays the two days; a step the printer or the library refused fails the calling test. crzBefore
// is the printer's reduction counter before the first day.
inline void PlayTwoBusinessDays(Till& till, int crzBefore, PlayedDays& played) {
    static const char* const kClockDates[] = {"090326", "100326"};
    static const char* const kDates[] = {"09032026", "10032026"};
    for (int d = 0; d < PlayedDays::kDays; ++d) {
        SCOPED_TRACE(kDates[d]);
        const int day = kFirstPlayedDay + d;
        const int crz = crzBefore + 1 + d;
        played.dayNumber[d] = day;
        played.crz[d] = crz;
        played.dateText[d] = kDates[d];
        auto printed = [&](PlayedDocument::Kind kind) {
            const int coo = till.Coo();
            ASSERT_GT(coo, 0);
            played.documents.push_back({kind, coo, day, crz});
        };
        // Each day sells other goods at other prices, so that the days' totals differ.
        const std::string price = d == 0 ? "2350" : "1975";
        ASSERT_EQ(till.SetClock(kClockDates[d], "090000"), 0);

        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7891000100103", "ARROZ 5 KG", "1000", price.c_str(), "1800"), 0);
        ASSERT_EQ(till.SellItem("7891000053508", "OLEO DE SOJA", "2000", "799", "F"), 0);
        ASSERT_EQ(till.Pay("01", "10000"), 0);
        ASSERT_EQ(till.CloseCoupon(), 0);
        printed(PlayedDocument::kCoupon);

        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7891000315507", "FEIJAO 1 KG", "3000", "850", "I"), 0);
        ASSERT_EQ(till.SellItem("7891910000197", "ACUCAR 1 KG", "1000", "449", "1800"), 0);
        ASSERT_EQ(till.SellItem("7896005800010", "CAFE 500 G", "1000", "1590", "1800"), 0);
        ASSERT_EQ(till.CancelItem("002"), 0);
        ASSERT_EQ(till.DiscountSubtotal(d == 0 ? "200" : "150"), 0);
        ASSERT_EQ(till.Pay("01", "5000"), 0);
        ASSERT_EQ(till.CloseCoupon(), 0);
        printed(PlayedDocument::kCoupon);

        ASSERT_EQ(till.ChangeFund(d == 0 ? "5000" : "2500"), 0);
        printed(PlayedDocument::kNonFiscal);

        ASSERT_EQ(till.ReadingX(), 0);
        printed(PlayedDocument::kReadingX);

        auto closeAndCancel = [&] {
            ASSERT_EQ(till.Pay("01", "5000"), 0);
            ASSERT_EQ(till.CloseCoupon(), 0);
            printed(PlayedDocument::kCoupon);
            ASSERT_EQ(till.CancelCoupon(), 0);
            played.documents.back().cancelled = true;
            printed(PlayedDocument::kCouponCancellation);
        };
        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7891000100103", "ARROZ 5 KG", "2000", price.c_str(), "1800"), 0);
        closeAndCancel();
        // A cancelled sale was given no discount and no increase: the reduction counts each of
        // these coupons' items as a cancellation at the value it was registered for.
        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7891910000197", "ACUCAR 1 KG", "2000", "449", "1800"), 0);
        ASSERT_EQ(till.SellItem("7891000315507", "FEIJAO 1 KG", "1000", "850", "I"), 0);
        ASSERT_EQ(till.DiscountSubtotal(d == 0 ? "137" : "95"), 0);
        closeAndCancel();
        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7896005800010", "CAFE 500 G", "1000", "1590", "1800"), 0);
        ASSERT_EQ(till.SellItem("7891000053508", "OLEO DE SOJA", "1000", "799", "F"), 0);
        ASSERT_EQ(till.IncreaseSubtotal("55"), 0);
        closeAndCancel();

        ASSERT_EQ(till.OpenCoupon(), 0);
        ASSERT_EQ(till.SellItem("7891000053508", "OLEO DE SOJA", "1000", "799", "F"), 0);
        ASSERT_EQ(till.Pay("01", "799"), 0);
        ASSERT_EQ(till.CloseCoupon(), 0);
        printed(PlayedDocument::kCoupon);

        ASSERT_EQ(till.ReductionZ(kDates[d], "180000"), 0);
        printed(PlayedDocument::kReductionZ);
    }
}

}  // namespace testsupport
