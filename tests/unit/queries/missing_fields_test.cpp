// A printer that answers a query with its status words alone, or stops before the fields a query
// reads, gives a failure: never zeros or blanks standing in for the fields it did not send.

#include <functional>

#include "queries/identity_queries.h"
#include "queries/journal_queries.h"
#include "queries/owner_queries.h"
#include "queries/statistics_queries.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

using Query = std::function<int(session::InterfaceCore&, std::string*)>;

template <class Queries, int (Queries::*Method)(std::string*)>
Query Op() {
    return [](session::InterfaceCore& s, std::string* out) { return (Queries(s).*Method)(out); };
}

// The queries that read reply fields, each with the command whose fields it reads.
struct Case {
    const char* name;
    const char* code;
    Query op;
};

std::vector<Case> Cases() {
    using T = TotalsQueries;
    using O = OwnerQueries;
    using S = StatusQueries;
    using St = StatisticsQueries;
    return {
        {"grand total", "0906", Op<T, &T::GetGrandTotal>()},
        {"gross amount", "0906", Op<T, &T::GetGrossAmount>()},
        {"voids", "0906", Op<T, &T::GetVoidTotals>()},
        {"ICMS net sale", "0906", Op<T, &T::GetIcmsNetSale>()},
        {"open coupon values", "0906", Op<T, &T::GetTicketValues>()},
        {"change", "0906", Op<T, &T::GetTotalChange>()},
        {"gross sale total", "0906", Op<T, &T::GetGrossSaleTotal>()},
        {"daily gross sale", "090C",
         [](session::InterfaceCore& s, std::string* out) {
             std::string third = "unchanged";
             const int r = T(s).GetDailyGrossSale(out, out, &third);
             if (third != "unchanged") *out = "third written";
             return r;
         }},
        {"grand-total code", "0561", Op<T, &T::GetGrandTotalCode>()},
        {"user data", "0507", Op<O, &O::GetUserData>()},
        {"user number", "0507", Op<O, &O::GetUserNumber>()},
        {"cliche", "0507", Op<O, &O::GetUserCliche>()},
        {"ECF and store numbers", "0507", Op<O, &O::GetEcfStoreNumber>()},
        {"currency", "0581", Op<O, &O::GetCurrencySymbol>()},
        {"ISS discount", "0513", Op<O, &O::GetIssDiscount>()},
        {"chars per line", "0905", Op<O, &O::GetCharsPerLine>()},
        {"operator", "0551", Op<O, &O::GetOperator>()},
        {"operating times", "080C", Op<O, &O::GetOperatingTimes>()},
        {"decimal places", "0585", Op<O, &O::GetDecimalPlaces>()},
        {"command log", "0230",
         [](session::InterfaceCore& s, std::string* out) { return O(s).GetCommandLog(out, out); }},
        {"rounding and manufacture", "0586",
         [](session::InterfaceCore& s, std::string* out) {
             return O(s).GetRoundTruncManufacturing(out, out);
         }},
        {"paper cut", "0755",
         [](session::InterfaceCore& s, std::string* out) {
             int enabled = -7;
             const int r = O(s).GetPaperCutStatus(&enabled);
             if (enabled != -7) *out = std::to_string(enabled);
             return r;
         }},
        {"key block", "0522",
         [](session::InterfaceCore& s, std::string* out) {
             s.hooks.signPrinterBlock = [](const std::string& block, std::string& text) {
                 text = "signed[" + block + "]";
                 return 0;
             };
             return O(s).GetDsKey(out);
         }},
        {"counters", "0907", Op<S, &S::GetCounters>()},
        {"clock", "0502", Op<S, &S::GetRealTimeClock>()},
        {"last document", "0908", Op<S, &S::GetLastDocumentInfo>()},
        {"journal data", "080A", Op<S, &S::GetJournalData>()},
        {"journal date and time", "080A", Op<S, &S::GetJournalDateTime>()},
        {"last item number", "0903", Op<S, &S::GetLastItemNumber>()},
        {"item", "0904",
         [](session::InterfaceCore& s, std::string* out) {
             s.caches.itemQueryOfDocumentDone = 1;
             return S(s).GetItemInformation("1", out);
         }},
        {"lines printed", "090B", Op<St, &St::GetLinesPrinted>()},
        {"micro-switches", "090B",
         [](session::InterfaceCore& s, std::string* out) {
             char state = 'u';
             const int r = St(s).GetDipSwitchState(&state);
             if (state != 'u') *out = std::string(1, state);
             return r;
         }},
        {"printer data", "0402", Op<IdentityQueries, &IdentityQueries::GetPrinterData>()},
        {"journal totals", "090D",
         [](session::InterfaceCore& s, std::string* out) {
             return JournalQueries(s).GetJournalTotals('T', "12", out);
         }},
    };
}

TEST_F(QueryTest, AReplyWithoutItsDataFieldsIsAFailure) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        answers.clear();  // every command answered with its status words alone
        Session().lastError.Clear();
        Session().caches.replies = session::ReplyCache{};
        ClearReceived();
        std::string out = "unchanged";
        EXPECT_EQ(c.op(Session(), &out), 1);
        EXPECT_EQ(out, "unchanged");
        EXPECT_EQ(Session().lastError.libraryResult, 1);
        EXPECT_EQ(Session().lastError.returnCode, 0);
        bool asked = false;
        for (const std::string& code : Codes()) asked = asked || code == c.code;
        EXPECT_TRUE(asked);
    }
}

// The same for the coupon's state: the printer says a coupon is open, then answers its status
// query without the values.
TEST_F(QueryTest, TicketStatusWithoutItsValuesIsAFailure) {
    Session().connection.state.firmwareNumber = 310;
    answers["0001"] = Reply({}, 0, 0x0001);
    std::string out = "unchanged";
    EXPECT_EQ(StatusQueries(Session()).GetTicketStatus(&out), 1);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(Codes().back(), "0A0A");
}

// A reply that stops short serves the fields it carries and fails for those beyond it.
TEST_F(QueryTest, AShortReplyServesOnlyTheFieldsItCarries) {
    answers["0906"] =
        Reply({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
    std::string grandTotal, change = "unchanged";
    EXPECT_EQ(TotalsQueries(Session()).GetGrandTotal(&grandTotal), 0);
    EXPECT_EQ(grandTotal, "000000000000000001");
    EXPECT_EQ(TotalsQueries(Session()).GetTotalChange(&change), 1);  // field 15 is not there
    EXPECT_EQ(change, "unchanged");

    answers["0507"] = Reply({"L1", "L2", "L3", "L4", "", "CNPJ", "IE", "IM", "001", "0001"});
    std::string numbers, user = "unchanged";
    EXPECT_EQ(OwnerQueries(Session()).GetEcfStoreNumber(&numbers), 0);
    EXPECT_EQ(numbers, "0010001");
    EXPECT_EQ(OwnerQueries(Session()).GetUserNumber(&user), 1);  // field 17 is not there
    EXPECT_EQ(user, "unchanged");
}

}  // namespace
}  // namespace queries::test
