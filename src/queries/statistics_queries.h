#pragma once
// The printer's usage statistics of 090B: printed lines and messages, items sold, readings, the
// state of the fiscal and journal memories and of the micro-switches. Outputs as in
// status_queries.h.
//
// A statistic's number counts the values from 1 in the order the command layer places them in the
// reply's slots (which is not the order of the reply's fields: the printer sends the ninth value
// after the fifteenth).

#include <initializer_list>
#include <string>

#include "session/interface_core.h"

namespace queries {

class StatisticsQueries {
public:
    explicit StatisticsQueries(session::InterfaceCore& session) : session_(session) {}

    // "%09d" of statistic 1, 2, 3, 4, 5, 8 and 9.
    int GetLinesPrinted(std::string* out) { return Values("GetLinesPrinted", out, {1}); }
    int GetSaleMessagesPrinted(std::string* out) {
        return Values("GetSaleMessagesPrinted", out, {2});
    }
    int GetManagerReportLinesPrinted(std::string* out) {
        return Values("GetManagerReportLinesPrinted", out, {3});
    }
    int GetCardVoucherLinesPrinted(std::string* out) {
        return Values("GetCardVoucherLinesPrinted", out, {4});
    }
    int GetPaymentMessagesPrinted(std::string* out) {
        return Values("GetPaymentMessagesPrinted", out, {5});
    }
    int GetTotalItemsSold(std::string* out) { return Values("GetTotalItemsSold", out, {8}); }
    int GetReportXCount(std::string* out) { return Values("GetReportXCount", out, {9}); }
    // "%09d%09d" of statistics 11 and 12, and of 14 and 15.
    int GetFiscalMemoryStats(std::string* out) {
        return Values("GetFiscalMemoryStats", out, {11, 12});
    }
    int GetJournalMemoryStats(std::string* out) {
        return Values("GetJournalMemoryStats", out, {14, 15});
    }
    // InterfaceCore::GetDipSwitchState: the first character of statistic 16.
    int GetDipSwitchState(char* state);

private:
    int Values(const char* operation, std::string* out, std::initializer_list<size_t> numbers);
    int ReadStatistics(printerlink::CommandReply& reply);

    session::InterfaceCore& session_;
};

}  // namespace queries
