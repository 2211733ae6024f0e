// The configuration commands that change the printer's tables: tax rates, payment methods,
// management reports, non-fiscal totalisers, their deletion, and the operator.

#include <cstdlib>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/configuration_queries.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/query_support.h"
#include "queries/table_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

// Width of a report, payment or totaliser description, applied before the code-page conversion.
constexpr size_t kDescriptionWidth = 40;
// Width of the operator name, applied before both the conversion and the trimming in
// ConfigureOperator.
constexpr size_t kOperatorWidth = 20;
// The keeper's check before a table changes is needed below this firmware only.
constexpr int kStreamLayoutFirmware = 300;
// The printer's own code for a payment table without a free row.
constexpr int kReturnCodePaymentTableFull = 0x050C;
// The layout AddPaymentNextFree reads from the payment table answer: 20 rows of 44 characters,
// each starting with a 2-character number followed by a 15-character description.
constexpr size_t kPaymentRowWidth = 44;
constexpr size_t kPaymentRows = 20;
constexpr size_t kPaymentDescriptionOffset = 2;
constexpr size_t kPaymentDescriptionWidth = 15;
constexpr int32_t kMaxTaxRate = 9999;  // 99.99 %, the widest a rate's four digits hold

// Strips blanks from both ends; a text of blanks only becomes empty, which is how a free payment
// row is recognised.
std::string Trimmed(std::string text) {
    core::TrimLeadingBlanks(text);
    core::TrimTrailingBlanks(text);
    return text;
}

}  // namespace

int ConfigurationQueries::RunTableCommand(int group, int index, const CommandParams& params,
                                          CommandReply& reply) {
    session::InterfaceCore& s = session_;
    // The firmware number drives both the check before the command and the sync after it, so a
    // failed read stops before any table command is sent.
    if (int r = EnsureFirmwareNumber(); r != 0) return r;
    const int firmware = s.connection.state.firmwareNumber;
    if (firmware < kStreamLayoutFirmware) s.detailTapeKeeper.CheckAtDayOpening();
    const int r = NativeOutcome(RunNativeCommand(s, group, index, params, reply), reply, false);
    // The layout is synced only after an accepted command.
    if (r == 0) s.detailTapeKeeper.SyncLayout(firmware);
    return r;
}

namespace {

// The second command set has no "add": the positions first..last are tried in turn until the
// printer takes one (it refuses a position in use). The last attempt's outcome stands; taken
// gets the position that was accepted.
template <class Attempt>
int FirstFreePosition(int first, int last, Attempt attempt, int* taken = nullptr) {
    // If first is greater than last, nothing is tried and kResultFailed is returned.
    int r = kResultFailed;
    for (int position = first; position <= last; ++position) {
        // Every refused position costs one exchange: with positions 1..3 in use, the free fourth
        // one is found on the fourth try.
        r = attempt(position);
        if (r == 0) {
            if (taken != nullptr) *taken = position;
            return 0;
        }
    }
    return r;
}

constexpr int kDkrEcfTablePositions = 30;
constexpr int kDkrEcfPaymentPositions = 20;
// The payment method's place and name follow its flag: the caller's second and third arguments.
constexpr int kNumberArgument = 2;

}  // namespace

int ConfigurationQueries::AddVat(const char* rate, int iss) {
    session::InterfaceCore& s = session_;
    if (!TextsPresent({rate})) return kResultFailed;
    // A rate once registered cannot be taken off the printer: one that is no rate is refused.
    int32_t value = 0;
    // The rate is read as a number capped at kMaxTaxRate, so "10000" is refused before any
    // exchange. The native path then sends the text's leading digits, while the DKR/ECF path sends
    // the parsed value.
    if (int r = ReadCallerNumber(s, 1, rate, kMaxTaxRate, value); r != 0) return r;
    if (!s.connection.UsesNativeProtocol()) {
        DkrEcfConfiguration config(s);
        const int r = FirstFreePosition(1, kDkrEcfTablePositions, [&](int position) {
            // A non-zero iss picks "S" and zero picks "T".
            return config.ConfigureTaxRate(position, iss != 0 ? "S" : "T", value);
        });
        // The cached tax table is marked stale whatever FirstFreePosition returned, as on the
        // native path.
        s.caches.vatTable = "#";
        return r;
    }
    CommandParams params;
    // Kind 2 for ISS and 1 for any other rate.
    params.variant = iss != 0 ? 2 : 1;
    params.text = {std::string(core::LeadingDecimalDigits(rate))};
    CommandReply reply;
    const int r =
        RunTableCommand(cat::kNativeConfigurationGroup, cat::kConfigAddTaxRate, params, reply);
    // Whatever the printer did, the cached table may no longer be its table.
    s.caches.vatTable = "#";
    return r;
}

int ConfigurationQueries::AddManagerReport(const char* description) {
    if (!TextsPresent({description})) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) {
        DkrEcfConfiguration config(session_);
        // On this path the description is passed as given; only the native path runs ForPrinter on
        // it.
        return FirstFreePosition(1, kDkrEcfTablePositions, [&](int position) {
            return config.ConfigureManagerReport(position, description);
        });
    }
    CommandParams params;
    params.text = {ForPrinter(description, kDescriptionWidth)};
    CommandReply reply;
    return RunTableCommand(cat::kNativeConfigurationGroup, cat::kConfigAddReport, params, reply);
}

int ConfigurationQueries::AddPaymentMethod(int linked, const char* number,
                                           const char* description) {
    session::InterfaceCore& s = session_;
    // Only number and description are checked, counted from argument 2; linked is an int and is
    // read as a flag.
    if (!TextsPresent({number, description}, kNumberArgument)) return kResultFailed;
    // The second set's table has positions 0 to 20: one past them is this call's number refused.
    const bool native = s.connection.UsesNativeProtocol();
    int32_t position = 0;
    // A native link accepts any int32 position. A DKR/ECF link caps it at 20, so "21" is refused
    // as argument 2.
    if (int r = ReadCallerNumber(s, kNumberArgument, number,
                                 native ? INT32_MAX : kDkrEcfPaymentPositions, position);
        r != 0)
        return r;
    if (!native)
        return DkrEcfConfiguration(s).ConfigurePaymentMethod(position, description,
                                                             linked != 0 ? 1 : 0);
    CommandParams params;
    params.variant = linked != 0 ? 1 : 0;
    params.text = {std::string(core::LeadingDecimalDigits(number)),
                   ForPrinter(description, kDescriptionWidth)};
    CommandReply reply;
    const int r =
        RunTableCommand(cat::kNativeConfigurationGroup, cat::kConfigAddPayment, params, reply);
    // The payment cache is marked stale only after the printer accepted.
    if (r == 0) s.caches.paymentTable = "#";
    return r;
}

int ConfigurationQueries::AddPaymentNextFree(int linked, const char* description) {
    session::InterfaceCore& s = session_;
    // The flag comes first: the name is the caller's second argument.
    if (!TextsPresent({description}, 2)) return kResultFailed;
    if (!s.connection.UsesNativeProtocol()) {
        DkrEcfConfiguration config(s);
        return FirstFreePosition(1, kDkrEcfPaymentPositions, [&](int position) {
            return config.ConfigurePaymentMethod(position, description, linked != 0 ? 1 : 0);
        });
    }
    std::string table;
    if (int r = TableQueries(s).GetPaymentTable(&table); r != 0) return r;
    // Scans at most 20 rows and stops at the first row the answer is too short to hold, so a short
    // answer counts as a full table.
    for (size_t row = 0; row < kPaymentRows; ++row) {
        const size_t at = row * kPaymentRowWidth;
        if (table.size() < at + kPaymentDescriptionOffset + kPaymentDescriptionWidth) break;
        // A row whose description is blank after trimming is free. Its first two characters are
        // its number, which is passed as AddPaymentMethod's number text.
        if (!Trimmed(table.substr(at + kPaymentDescriptionOffset, kPaymentDescriptionWidth))
                 .empty())
            continue;
        const std::string number = table.substr(at, kPaymentDescriptionOffset);
        // AddPaymentMethod checks that number again and sends the command; its result is returned
        // as is.
        return AddPaymentMethod(linked, number.c_str(), description);
    }
    // No free row: the printer's own word for a full table, and a failure, not a success.
    s.SetCommandError(kReturnCodePaymentTableFull);
    return kResultFailed;
}

int ConfigurationQueries::AddNonFiscalTotalizer(const char* description, int* number) {
    session::InterfaceCore& s = session_;
    if (!TextsPresent({description})) return kResultFailed;
    // A null output pointer is refused as argument 2 before any exchange.
    if (number == nullptr) {
        s.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, 2));
        return kResultFailed;
    }
    if (!s.connection.UsesNativeProtocol()) {
        *number = 0;
        DkrEcfConfiguration config(s);
        return FirstFreePosition(
            1, kDkrEcfTablePositions,
            [&](int position) {
                return config.ConfigureNonFiscalTotalizer(position, description, "E");
            },
            number);
    }
    CommandParams params;
    params.text = {ForPrinter(description, kDescriptionWidth)};
    CommandReply reply;
    const int r =
        RunTableCommand(cat::kNativeConfigurationGroup, cat::kConfigAddTotalizer, params, reply);
    if (r != 0) return r;
    s.caches.nonFiscalTotalizerTable = "#";
    *number = static_cast<int>(DecimalValue(Slot(reply, 0)));
    return 0;
}

int ConfigurationQueries::DeleteVat(const char* position) {
    if (!TextsPresent({position})) return kResultFailed;
    if (int r = NativeLinkOnly("DeleteVat"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({position}, params.text)) return kResultFailed;
    const int r = RunConfiguration(cat::kConfigDeleteTaxRate, params);
    // The cache is marked stale even when the delete failed.
    session_.caches.vatTable = "#";
    return r;
}

int ConfigurationQueries::DeleteManagerReport(const char* position) {
    if (!TextsPresent({position})) return kResultFailed;
    if (int r = NativeLinkOnly("DeleteManagerReport"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({position}, params.text)) return kResultFailed;
    // No cache is reset here, unlike for the other deletions.
    return RunConfiguration(cat::kConfigDeleteReport, params);
}

int ConfigurationQueries::DeletePayment(const char* position) {
    if (!TextsPresent({position})) return kResultFailed;
    if (int r = NativeLinkOnly("DeletePayment"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({position}, params.text)) return kResultFailed;
    const int r = RunConfiguration(cat::kConfigDeletePayment, params);
    session_.caches.paymentTable = "#";
    return r;
}

int ConfigurationQueries::DeleteNonFiscalTotalizer(const char* position) {
    if (!TextsPresent({position})) return kResultFailed;
    if (int r = NativeLinkOnly("DeleteNonFiscalTotalizer"); r != 0) return r;
    CommandParams params;
    if (!NumberTexts({position}, params.text)) return kResultFailed;
    const int r = RunConfiguration(cat::kConfigDeleteTotalizer, params);
    session_.caches.nonFiscalTotalizerTable = "#";
    return r;
}

int ConfigurationQueries::ConfigureOperator(const char* name, int compare) {
    session::InterfaceCore& s = session_;
    if (!TextsPresent({name})) return kResultFailed;
    // A DKR/ECF link takes the name as given and skips the comparison.
    if (!s.connection.UsesNativeProtocol()) return DkrEcfConfiguration(s).ConfigureOperator(name);
    // Cut to 20 characters, converted, then trimmed, so trailing blanks on either side never make
    // the comparison differ.
    std::string wanted = Trimmed(ForPrinter(name, kOperatorWidth));
    if (compare != 0) {
        CommandParams ask;
        CommandReply current;
        const int r = NativeOutcome(
            RunNativeCommand(s, cat::kNativeQueryGroup, cat::kNativeOperator, ask, current),
            current, false);
        if (r != 0) return r;
        // When the names match after trimming, 0 is returned without sending anything and without
        // RunTableCommand's keeper bracket.
        if (Trimmed(Slot(current, 0)) == wanted) return 0;
    }
    CommandParams params;
    params.text = {wanted};
    CommandReply reply;
    // Sent in the query group, the same group as the operator read above, and bracketed by the
    // keeper like the other table commands.
    return RunTableCommand(cat::kNativeQueryGroup, cat::kNativeSetOperator, params, reply);
}

}  // namespace queries
