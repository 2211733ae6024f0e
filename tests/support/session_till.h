#pragma once
// A till that sells through the library's session in the test's own process (against the
// emulator): each sale runs the operation an entry point runs, inside the call frame.

#include <cstdlib>
#include <string>

#include "operations/coupon_operations.h"
#include "operations/nonfiscal_operations.h"
#include "operations/reports.h"
#include "queries/configuration_queries.h"
#include "queries/status_queries.h"
#include "support/business_days.h"
#include "support/session_on_emulator.h"

namespace testsupport {

// The till of the session in process: each sale runs the operation an entry point runs, inside
// the call frame, with the decimal places fetched first where the entry point fetches them.
class SessionTill : public testsupport::Till {
public:
    explicit SessionTill(SessionOnEmulator& session) : session_(session) {}

    int SetClock(const char* date, const char* time) override {
        return queries::ConfigurationQueries(session_.Core()).SetClock(date, time, 0);
    }
    int OpenCoupon() override {
        return Coupon(
            [](operations::CouponOperations& c) { return c.OpenFiscalCoupon("", "", "", "", 0); });
    }
    int SellItem(const char* code, const char* description, const char* quantity, const char* price,
                 const char* tax) override {
        return Coupon(
            [&](operations::CouponOperations& c) {
                return c.SellItem(code, description, quantity, 3, "un", price, 2, tax, 1);
            },
            true);
    }
    int CancelItem(const char* number) override {
        return Coupon([&](operations::CouponOperations& c) { return c.CancelItem(number); });
    }
    int DiscountSubtotal(const char* cents) override {
        return Coupon(
            [&](operations::CouponOperations& c) {
                return c.DiscountOrIncreaseSubtotal(cents, 2, 1, 0);
            },
            true);
    }
    int IncreaseSubtotal(const char* cents) override {
        return Coupon(
            [&](operations::CouponOperations& c) {
                return c.DiscountOrIncreaseSubtotal(cents, 2, 0, 0);
            },
            true);
    }
    int Pay(const char* method, const char* cents) override {
        return Coupon([&](operations::CouponOperations& c) {
            return c.AddPayment(method, cents, 2, "", "");
        });
    }
    int CloseCoupon() override {
        return Coupon([](operations::CouponOperations& c) { return c.CloseFiscalCoupon(0, 0); });
    }
    int CancelCoupon() override {
        return Coupon([](operations::CouponOperations& c) { return c.CancelFiscalCoupon(); });
    }
    int ChangeFund(const char* cents) override {
        return session_.Call([&] {
            operations::SessionCouponLookups lookups(session_.Core());
            operations::SessionNonFiscalLookups facts(session_.Core());
            return operations::NonFiscalOperations(session_.Core(), lookups, facts)
                .ChangeFund(cents, 2);
        });
    }
    int ReadingX() override {
        return session_.Call(
            [&] { return operations::ReportOperations(session_.Core()).PrintReadingX(); });
    }
    int ReductionZ(const char* date, const char* time) override {
        return session_.Call([&] {
            std::string crz, log;
            return operations::ReportOperations(session_.Core())
                .PrintReductionZ(date, time, 's', &crz, log);
        });
    }
    int Coo() override { return Counter(0); }
    int Crz() { return Counter(1); }

private:
    template <class Op>
    int Coupon(Op&& op, bool decimalPlacesFirst = false) {
        return session_.Call([&] {
            operations::SessionCouponLookups lookups(session_.Core());
            if (decimalPlacesFirst) {
                std::string places;
                if (int r = lookups.DecimalPlaces(places); r != 0) return r;
            }
            operations::CouponOperations coupon(session_.Core(), lookups);
            return op(coupon);
        });
    }

    // CountersText: fourteen "%06d" counters (1 COO, 2 CRZ).
    int Counter(size_t index) {
        std::string counters;
        const int r = session_.Call(
            [&] { return queries::StatusQueries(session_.Core()).GetCounters(&counters); });
        if (r != 0 || counters.size() < (index + 1) * 6) return -1;
        return std::atoi(counters.substr(index * 6, 6).c_str());
    }

    SessionOnEmulator& session_;
};

}  // namespace testsupport
