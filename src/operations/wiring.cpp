#include "operations/wiring.h"

#include "operations/fiscal_memory_readings.h"
#include "operations/nonfiscal_operations.h"
#include "queries/last_reduction_collector.h"
#include "queries/last_reduction_file.h"

namespace operations {

namespace {

template <class Fn>
int WithNonFiscal(session::InterfaceCore& session, Fn fn) {
    SessionCouponLookups lookups(session);
    SessionNonFiscalLookups facts(session);
    NonFiscalOperations nonFiscal(session, lookups, facts);
    return fn(nonFiscal);
}

}  // namespace

void WireOperations(session::InterfaceCore& session) {
    session::PrinterHooks& hooks = session.hooks;
    hooks.cancelNonFiscalReceipt = [&session] {
        return WithNonFiscal(session,
                             [](NonFiscalOperations& n) { return n.CancelNonFiscalReceipt(); });
    };
    hooks.nonFiscalDocumentOpen = [&session](bool& open) {
        return WithNonFiscal(
            session, [&open](NonFiscalOperations& n) { return n.NonFiscalDocumentOpen(open); });
    };
    hooks.printNonFiscalText = [&session](const std::string& text) {
        return WithNonFiscal(session, [&text](NonFiscalOperations& n) {
            return n.PrintNonFiscalText(text.c_str());
        });
    };
    session.coupon.cancelCardVoucher = [&session](const std::string& coo) {
        return WithNonFiscal(session, [&coo](NonFiscalOperations& n) {
            return n.CancelCardVoucher(nullptr, nullptr, 2, nullptr, coo.c_str());
        });
    };
    // The month's fiscal-memory reading the day opening prints: by date, on paper, no file.
    session.reports.printFiscalMemoryReportByDate = [&session](const std::string& from,
                                                               const std::string& to) {
        return FiscalMemoryReadings(session).PrintFiscalMemoryReport(
            from.c_str(), to.c_str(), fmmode::kByDate | fmmode::kPrint, nullptr, "", nullptr, 0);
    };
    // The reading of older firmware's gross sale: by reduction counters, as text into a buffer;
    // the file name is never written in that mode.
    session.reports.readFiscalMemoryReportByCrz = [&session](const std::string& from,
                                                             const std::string& to, int bufferSize,
                                                             std::string& text) {
        int length = 0;
        return FiscalMemoryReadings(session).PrintFiscalMemoryReport(
            from.c_str(), to.c_str(), fmmode::kToBuffer, &text, "x.txt", &length, bufferSize);
    };
    // The last-reduction record: gathered before the reduction Z, completed and written after
    // it, then handed to the post-reduction file job (a copy: the job may outlive the next Z's
    // collection).
    session.reports.collectLastReductionData = [&session] {
        return queries::LastReductionCollector(session).CollectLastReductionData(
            session.reports.lastReduction);
    };
    session.reports.finishLastReduction = [&session] {
        session::LastReductionRecord& record = session.reports.lastReduction;
        if (queries::LastReductionCollector(session).CompleteLastReductionData(record, 0) != 0)
            return;
        queries::LastReductionFile(session).WriteLastReductionData(record);
        if (session.reports.runAutoFileJob) {
            const session::LastReductionRecord copy = record;
            session.reports.runAutoFileJob(copy);
        }
    };
    session.coupon.closeNonFiscalReceipt = [&session](int flag) {
        return WithNonFiscal(
            session, [flag](NonFiscalOperations& n) { return n.CloseNonFiscalReceipt(flag); });
    };
}

}  // namespace operations
