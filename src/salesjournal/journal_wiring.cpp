#include "salesjournal/journal_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "link/command_catalogue.h"
#include "link/printer_command.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"

namespace jobs {
namespace {

using Kind = session::CouponJournalRecord::Kind;

constexpr size_t kPrinterDataField = 20;
constexpr size_t kBrandAt = 40;
constexpr size_t kModelAt = 60;
constexpr size_t kEcfTypeAt = 80;
constexpr size_t kSoftwareVersionAt = 100;
constexpr size_t kSoftwareVersionChars = 8;
constexpr size_t kCnpjChars = 18;
constexpr size_t kIeChars = 15;
constexpr size_t kUserNameChars = 40;
constexpr size_t kUserAddressAt = 80;
constexpr size_t kUserAddressChars = 80;
constexpr size_t kPaymentNameChars = 15;
// Payment table rows: number 2, name 15, the day's amount 13, the open coupon's 13, a flag.
constexpr size_t kPaymentRowChars = 44;
constexpr size_t kPaymentRowNameAt = 2;
constexpr size_t kPaymentRowAmountAt = 17;
constexpr size_t kAmountChars = 13;
constexpr std::string_view kChangeRowName = "TROCO          ";
// CountersText: fourteen six-digit counters (1 COO, 2 CRZ, 4 GNF, 8 CCF).
constexpr size_t kCounterChars = 6;
constexpr size_t kCountersChars = 14 * kCounterChars;
// StatusText: the low digit of the fiscal status word is the open document's kind.
constexpr size_t kOpenDocumentDigit = 15;
constexpr char kCouponOpen = '1';
constexpr char kNonFiscalOpen = '8';
// The non-fiscal document status: the kind of the open document (1 a receipt).
constexpr size_t kNonFiscalKindSlot = 7;
// The last document: type "%02d", date "%08ld", time "%06ld", value "%014ld".
constexpr size_t kLastDocumentValueAt = 16;
constexpr size_t kLastDocumentChars = kLastDocumentValueAt + 14;
constexpr std::string_view kLastCouponClosed = "01";
constexpr std::string_view kLastCouponCancelled = "02";
constexpr std::string_view kLastReceiptClosed = "24";
constexpr std::string_view kLastReceiptCancelled = "25";
// The last documents whose event the printer's answer tells: a reading X (the day opening's too),
// a card voucher (its copy, reprint or cancellation), a management report.
constexpr std::string_view kLastReadingX = "03";
constexpr std::string_view kLastCardVoucher = "27";
constexpr std::string_view kLastCardVoucherCopy = "28";
constexpr std::string_view kLastManagementReport = "29";
// A receipt's events of its close and of its cancellation.
constexpr const char* kCloseEvent = "CN";
constexpr const char* kCancelEvent = "NC";
// The item query: code, quantity, unit, unit price, tax code, total, discount, surcharge.
constexpr size_t kItemInformationSlots = 8;
constexpr size_t kItemTotalSlot = 5;
constexpr size_t kItemDiscountSlot = 6;
constexpr size_t kItemIncreaseSlot = 7;
// The coupon status: COO, amount due, amount paid, items, cancelled items, payments, the
// subtotal's adjustment (0 none, 1 discount, 2 increase), ...
constexpr size_t kStatusDueSlot = 1;
constexpr size_t kStatusItemsSlot = 3;
constexpr size_t kStatusCancelledItemsSlot = 4;
constexpr size_t kStatusAdjustmentSlot = 6;
// An adjustment taken back, and an item's adjustment as an amount.
constexpr char kAdjustTakenBack = 'x';
constexpr char kItemAdjustAmount = '$';
// The coupon state: four short fields, then the texts of the last five items, latest first.
constexpr size_t kStateFirstText = 4;
constexpr size_t kStateItems = 5;
constexpr size_t kStateFirstNet = kStateFirstText + kStateItems;  // the five items' nets
constexpr size_t kStateDue = 1;                                   // the amount the coupon comes to
constexpr size_t kStatePaid = 2;                                  // and the amount paid
// The non-fiscal document status: COO, amount due, amount paid, items, cancelled items, payments,
// the subtotal's adjustment (0 none, 1 discount, 2 increase), the document (1 a receipt).
constexpr size_t kReceiptDueSlot = 1;
constexpr size_t kReceiptPaidSlot = 2;
constexpr size_t kReceiptItemsSlot = 3;
constexpr size_t kReceiptCancelledSlot = 4;
constexpr size_t kReceiptPaymentsSlot = 5;
constexpr size_t kReceiptAdjustmentSlot = 6;
// The unanswered commands kept until the journal follows the printer.
constexpr size_t kUnansweredKept = 16;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An amount field of a printer's answer: decimal digits alone, blanks around them aside; false for
// any other text, which no amount is taken from.
bool AmountField(const std::string& field, int64_t* amount) {
    const std::string text = Trimmed(field);
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    *amount = std::atoll(text.c_str());
    return true;
}

int32_t CounterOf(const std::string& counters, int n) {
    const size_t at = static_cast<size_t>(n - 1) * kCounterChars;
    if (counters.size() < at + kCounterChars) return 0;
    return static_cast<int32_t>(std::atol(counters.substr(at, kCounterChars).c_str()));
}

std::string Part(const std::string& text, size_t at, size_t n) {
    return at < text.size() ? text.substr(at, n) : std::string();
}

std::string WithoutLeadingBlanks(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string DigitsOf(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// "%15.15s" of a payment method's name.
std::string PaymentName(const std::string& name) {
    const std::string cut = name.substr(0, kPaymentNameChars);
    return std::string(kPaymentNameChars - cut.size(), ' ') + cut;
}

// The leading digits of a fixed-width amount ("%13.13s" of the printer's figure).
int64_t AmountOf(const std::string& text) {
    int64_t value = 0;
    for (char c : text.substr(0, kAmountChars)) {
        if (c == ' ' && value == 0) continue;
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

JournalEvent EventOf(const session::ReportJournalEvent& in) {
    JournalEvent event;
    event.coo = static_cast<int32_t>(in.coo);
    event.crz = static_cast<int32_t>(in.crz);
    event.denomination = in.kind;
    event.date = in.date;
    event.time = in.time;
    return event;
}

JournalEvent EventOf(const session::NonFiscalJournalEvent& in) {
    JournalEvent event;
    event.coo = static_cast<int32_t>(in.coo);
    event.gnf = static_cast<int32_t>(in.first);
    event.grg = static_cast<int32_t>(in.second);
    event.cdc = static_cast<int32_t>(in.third);
    event.crz = static_cast<int32_t>(in.fourth);
    event.denomination = in.code;
    event.date = in.date;
    event.time = in.time;
    return event;
}

char DecimalChar(int decimals) {
    return decimals > 0 && decimals <= 9 ? static_cast<char>('0' + decimals) : '\0';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A receipt's figures as the printer's status gives them: what it comes to and what was paid, its
// items standing and cancelled, its payments, its subtotal's adjustment (0, 1 discount, 2
// increase).
struct ReceiptFigures {
    int64_t due = 0, paid = 0, items = 0, cancelled = 0, payments = 0, adjustment = 0;
    bool operator==(const ReceiptFigures&) const = default;
};

ReceiptFigures FiguresOf(const JournalRecords::SlotDocument& slot) {
    ReceiptFigures f;
    f.due = JournalRecords::DueOf(slot);
    for (const JournalRecords::SlotItem& item : slot.items)
        ++(item.status == 'S' ? f.cancelled : f.items);
    for (const JournalRecords::SlotDocument::Payment& payment : slot.payments) {
        f.paid += payment.amount;
        ++f.payments;
    }
    f.adjustment = slot.discount > 0 ? 1 : slot.increase > 0 ? 2 : 0;
    return f;
}

// A receipt's record applied to its slots as the journal's records apply it (its items numbered in
// order; an adjustment by JournalRecords' own rules); false for a record no receipt command makes,
// an item the slots do not hold standing, or figures that do not fit.
bool ApplyToReceipt(const session::CouponJournalRecord& r, JournalRecords::SlotDocument* slot) {
    using RecordKind = session::CouponJournalRecord::Kind;
    JournalRecords::SlotItem* item = nullptr;
    if (r.kind == RecordKind::kItemDiscount || r.kind == RecordKind::kItemIncrease ||
        r.kind == RecordKind::kItemCancel) {
        for (JournalRecords::SlotItem& each : slot->items)
            if (r.number == 0 || each.number == r.number) item = &each;
        if (item == nullptr || item->status == 'S') return false;
    }
    switch (r.kind) {
        case RecordKind::kItem: {
            JournalRecords::SlotItem added;
            added.number = slot->items.empty() ? 1 : slot->items.back().number + 1;
            added.total = r.value;
            slot->items.push_back(added);
            return true;
        }
        case RecordKind::kItemDiscount:
        case RecordKind::kItemIncrease:
            return JournalRecords::AdjustItemFigures(r.kind == RecordKind::kItemDiscount, r.value,
                                                     r.mark, item);
        case RecordKind::kItemCancel:
            item->status = 'S';
            return true;
        case RecordKind::kSubtotal:
            if (slot->subtotal == 0) slot->subtotal = r.value;
            return true;
        case RecordKind::kSubtotalDiscount:
        case RecordKind::kSubtotalIncrease:
            JournalRecords::AdjustSubtotalFigures(r.kind == RecordKind::kSubtotalDiscount, r.value,
                                                  r.mark, slot);
            return true;
        case RecordKind::kPayment:
            if (r.value <= 0) return false;
            slot->payments.push_back({r.name, r.value});
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ParseJournalIntegrityMask(const std::string& text, JournalIntegrityMask* mask) {
    if (text.size() != 2 * mask->size()) return false;
    JournalIntegrityMask parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        parsed[i] = static_cast<uint8_t>(high * 16 + low);
    }
    *mask = parsed;
    return true;
}

bool SalesJournalWiring::ProgrammeOn() const {
    const core::InterfaceConfig& c = session_.config;
    return c.CAT52 || c.PAFECF || c.SINTEGRA || c.RJ_SSER_16;
}

template <class Fn>
auto SalesJournalWiring::KeepingLastError(Fn fn) -> decltype(fn()) {
    const core::LastErrorRecord saved = session_.lastError;
    auto result = fn();
    session_.lastError = saved;
    return result;
}

void SalesJournalWiring::Note(JournalStatus status) {
    if (status == JournalStatus::Ok) return;
    session_.Log("Jornada de vendas: " + journal_.LastError());
}

void SalesJournalWiring::Wire() {
    journal_.SetNoticeHook(
        [this](const std::string& text) { session_.Log("Jornada de vendas: " + text); });
    session_.coupon.journal = [this](const session::CouponJournalRecord& record) {
        if (ProgrammeOn()) Record(record);
    };
    session_.nonFiscal.journalEvent = [this](const session::NonFiscalJournalEvent& in) {
        if (!ProgrammeOn()) return;
        records_.SetDocumentKind(DocumentKind::NonFiscal);
        Note(records_.RecordEvent(EventOf(in)));
        records_.SetDocumentKind(DocumentKind::Any);
    };
    session_.reports.journalEvent = [this](const session::ReportJournalEvent& in) {
        if (!ProgrammeOn()) return;
        const JournalEvent event = EventOf(in);
        // A reading belongs to the day the printer is in, and so does the event of the Z that
        // will close it: a journal still holding a day the printer closed (a Z whose answer was
        // lost, repeated by a program that cannot know) has that day's files made first.
        if (in.printerCrz >= 0) EnsureDay(in.printerCrz, in.date);
        Note(records_.RecordEvent(event));
    };
    session_.reports.withdrawJournalEvent = [this](const session::ReportJournalEvent& in) {
        if (!ProgrammeOn()) return;
        const JournalEvent event = EventOf(in);
        Note(records_.WithdrawEvent(event));
    };
    session_.reports.journalReduction = [this](const session::LastReductionRecord& record) {
        if (ProgrammeOn()) RecordReductionTotals(record);
    };
    session_.reports.openJournalDay = [this](const std::string& date, const std::string& time) {
        return OpenDay(date, time);
    };
    session_.reports.setDayOpeningCrz = [this](int64_t crz) {
        if (ProgrammeOn()) Note(journal_.SetDayOpeningCrz(static_cast<uint32_t>(crz)));
    };
    session_.coupon.journalFollowPrinter = [this] {
        if (ProgrammeOn()) FollowPrinter();
    };
    // Kept across a connection's close and reopening (a connection made per call reaches the same
    // printer), until the journal follows the printer next; a printer that does not answer for
    // long keeps only the latest.
    session_.coupon.journalUnanswered = [this](const session::UnansweredCommand& command) {
        if (!ProgrammeOn()) return;
        if (unanswered_.size() >= kUnansweredKept) unanswered_.erase(unanswered_.begin());
        unanswered_.push_back(command);
    };
    session_.hooks.prepareSalesJournal = [this](const core::DataFolderPaths& paths,
                                                const std::string& journalPath) {
        Prepare(paths, journalPath);
    };
    // A save of a configuration key after a new connection prepares the journal too (the saves
    // that do not go through the session's own SaveKey, such as the reduction's daylight key).
    core::ConfigStoreHooks& store = session_.configStore.hooks;
    store.connectionChanged = [this] { return session_.connection.state.connectionChanged != 0; };
    store.clearConnectionChanged = [this] { session_.connection.state.connectionChanged = 0; };
    store.buildPathsForConnectedPrinter = [this](core::DataFolderPaths& paths) {
        return session_.BuildPathsForConnectedPrinter(paths);
    };
    store.prepareSalesJournal = [this](const core::DataFolderPaths& paths,
                                       const std::string& journalPath) {
        Prepare(paths, journalPath);
    };
    session_.imageFiles.pointSalesJournalAt = [this](const std::string& path, std::string& serial) {
        const bool pointed = journal_.SetJournalFile(path, &serial) == JournalStatus::Ok;
        // The journal reads the saved file now; the next call points it back at the connected
        // printer's journal, so that no document is ever recorded into the saved one.
        session_.connection.state.connectionChanged = 1;
        return pointed ? 0 : 1;
    };
}

void SalesJournalWiring::Prepare(const core::DataFolderPaths& paths,
                                 const std::string& journalPath) {
    // Another connection, perhaps another printer: the journal follows it afresh.
    followed_ = false;
    journal_.SetNoZip(session_.config.NaoCompactarLog != 0);
    JournalIntegrityMask mask = DefaultJournalIntegrityMask();
    const std::string& setting = session_.config.JournalIntegrityMask;
    if (!setting.empty() && !ParseJournalIntegrityMask(setting, &mask)) {
        session_.Log("JournalIntegrityMask: nao sao 40 digitos hexadecimais; vale o padrao");
    }
    journal_.SetIntegrityMask(mask);
    Note(journal_.SetPaths(paths.szDataFilesPath, paths.szTavroPrinterPath,
                           paths.szTempFilesTavroPrinterPath, journalPath));
}

void SalesJournalWiring::RecordReductionTotals(const session::LastReductionRecord& record) {
    const int32_t crz = static_cast<int32_t>(AmountOf(record.crz));
    for (const auto& row : record.nonFiscalRows) {
        if (row.present) Note(records_.RecordNonFiscalTotal(crz, row.name, AmountOf(row.total)));
    }
    std::string table, change;
    if (KeepingLastError([&] { return queries::TableQueries(session_).GetPaymentTable(&table); }) ==
        0) {
        for (size_t at = 0; at + kPaymentRowChars <= table.size(); at += kPaymentRowChars) {
            const std::string name = table.substr(at + kPaymentRowNameAt, kPaymentNameChars);
            if (name.find_first_not_of(' ') == std::string::npos) continue;
            Note(records_.RecordPaymentTotal(crz, PaymentName(name),
                                             AmountOf(table.substr(at + kPaymentRowAmountAt))));
        }
    } else {
        session_.Log("Jornada de vendas: totais dos meios de pagamento sem a tabela");
    }
    if (KeepingLastError(
            [&] { return queries::TotalsQueries(session_).GetTotalChange(&change); }) == 0) {
        Note(records_.RecordPaymentTotal(crz, kChangeRowName, AmountOf(change)));
    } else {
        session_.Log("Jornada de vendas: total do troco ilegivel");
    }
}

JournalItem SalesJournalWiring::ItemOf(const session::CouponJournalRecord& record) {
    JournalItem item;
    item.number = static_cast<int32_t>(record.number);
    item.code = record.code;
    item.description = record.description;
    item.quantity = record.quantity;
    item.unit = record.unit;
    item.unitPrice = record.value;
    item.quantityDecimals = DecimalChar(record.decimals / 10);
    item.priceDecimals = DecimalChar(record.decimals % 10);
    item.rounding = record.mark;
    return item;
}

void SalesJournalWiring::Record(const session::CouponJournalRecord& r) {
    // A non-fiscal operation's record is written only into a non-fiscal document's slots.
    records_.SetDocumentKind(r.nonFiscal ? DocumentKind::NonFiscal : DocumentKind::Any);
    WriteRecord(r);
    records_.SetDocumentKind(DocumentKind::Any);
}

void SalesJournalWiring::WriteRecord(const session::CouponJournalRecord& r) {
    JournalStatus status = JournalStatus::Ok;
    switch (r.kind) {
        case Kind::kOpenDocument: {
            if (r.crz >= 0) EnsureDay(r.crz, r.date);
            const int32_t ccf = static_cast<int32_t>(r.ccf);
            status = records_.OpenDocument(static_cast<int32_t>(r.coo), ccf,
                                           ccf != 0 ? 0 : static_cast<int32_t>(r.number), r.date);
            break;
        }
        case Kind::kConsumer:
            status =
                r.forNextDocument
                    ? records_.SetNextDocumentConsumer(r.name, r.id, static_cast<int32_t>(r.coo),
                                                       static_cast<int32_t>(r.number))
                    : records_.SetDocumentConsumer(r.name, r.id, static_cast<int32_t>(r.coo),
                                                   static_cast<int32_t>(r.number));
            break;
        case Kind::kItem: {
            JournalItem item = ItemOf(r);
            if (!TaxAndRounding(r.taxCode, &item)) return;
            status = records_.RecordItem(item);
            break;
        }
        case Kind::kItemDiscount:
        case Kind::kItemIncrease:
            if (r.mark == kItemAdjustPercent && !r.nonFiscal) {
                status = RecordPrintersItemAdjustment(r);
                break;
            }
            status =
                r.kind == Kind::kItemDiscount
                    ? records_.RecordItemDiscount(static_cast<int32_t>(r.number), r.value, r.mark)
                    : records_.RecordItemIncrease(static_cast<int32_t>(r.number), r.value, r.mark);
            break;
        case Kind::kItemCancel: {
            const auto number = static_cast<int32_t>(r.number);
            status =
                records_.RecordItemCancel(number, r.quantity, r.decimals,
                                          PrintersRemainingTotal(number, r.quantity, r.decimals));
            break;
        }
        case Kind::kSubtotal:
            status = records_.SetDocumentSubtotal(r.value);
            break;
        case Kind::kSubtotalDiscount:
        case Kind::kSubtotalIncrease:
            if (r.mark == kAdjustPercent && !r.nonFiscal) {
                status = RecordPrintersSubtotalAdjustment(r);
                break;
            }
            status = r.kind == Kind::kSubtotalDiscount
                         ? records_.RecordSubtotalDiscount(r.value, r.mark)
                         : records_.RecordSubtotalIncrease(r.value, r.mark);
            break;
        case Kind::kPayment:
            // A negative amount leaves a method (the reversal of a receipt's payment).
            status = r.value < 0 ? records_.RecordPaymentReversal(
                                       r.name.substr(0, kPaymentNameChars), -r.value)
                                 : records_.RecordPayment(PaymentName(r.name), r.value);
            break;
        case Kind::kClosing: {
            JournalClosing closing;
            closing.subtotal = r.closing.subtotal;
            closing.finalTotal = r.closing.finalTotal;
            closing.checkIdentity = r.closing.checkIdentity;
            closing.coo = static_cast<int32_t>(r.coo);
            closing.ccf = static_cast<int32_t>(r.ccf);
            closing.markClosed = r.closing.markClosed;
            closing.clearConsumerGivenInMode3 = r.resetConsumer;
            if (r.closing.event) closing.event = EventOf(*r.closing.event);
            status = records_.CloseDocument(closing);
            break;
        }
    }
    Note(status);
}

bool SalesJournalWiring::TaxAndRounding(const std::string& taxCodeSent, JournalItem* item,
                                        const printerlink::CommandReply* itemQuery) {
    if (taxCodeSent.empty()) {
        if (item->rounding == 0) item->rounding = 'T';
        return true;
    }
    // The tax code's position and rate come from the printer's tax table, the rounding (unless
    // the sale said) from its rounding setting; an item whose table cannot be read is not
    // recorded.
    std::string table, rounding, manufacturing;
    const bool tableRead = KeepingLastError([&] {
                               return queries::TableQueries(session_).GetVatTableCached(&table);
                           }) == 0;
    if (!tableRead) {
        session_.Log("Jornada de vendas: item sem a tabela de aliquotas");
        return false;
    }
    item->taxCode = JournalTaxCode(taxCodeSent, table);
    if (item->rounding == 0) {
        const int read = KeepingLastError([&] {
            return queries::OwnerQueries(session_).GetRoundTruncManufacturingCached(&rounding,
                                                                                    &manufacturing);
        });
        item->rounding = read == 0 && !rounding.empty() && rounding[0] == 'S' ? 'A' : 'T';
    }
    TakePrintersItemTotal(item, itemQuery);
    return true;
}

// The printer's item query of the open coupon's item `number`: false when it did not answer, or
// answered fewer fields than an item has.
bool SalesJournalWiring::ReadPrinterItem(int32_t number, printerlink::CommandReply* reply) {
    printerlink::CommandParams params{0, {std::to_string(number)}};
    const int run = KeepingLastError([&] {
        return queries::RunNativeCommand(session_, printerlink::catalogue::kNativeQueryGroup,
                                         printerlink::catalogue::kNativeItemInformation, params,
                                         *reply);
    });
    return run == 0 && reply->returnCode == 0 && reply->slots.size() >= kItemInformationSlots;
}

// An item whose quantity x price falls between two cents is the printer's to round or truncate:
// the sale's own command may choose otherwise than the rounding setting says (a printer may not
// even answer that query), and a tie may go either way. Its total and rounding are then the
// printer's own, as its item query answers them; without that answer they stay as the rounding
// setting makes them.
void SalesJournalWiring::TakePrintersItemTotal(JournalItem* item,
                                               const printerlink::CommandReply* itemQuery) {
    int64_t truncated = 0;
    if (item->total || item->number <= 0 ||
        JournalItemTotalIsWhole(item->quantity, item->unitPrice, item->quantityDecimals,
                                item->priceDecimals) ||
        !JournalItemTotal(item->quantity, item->unitPrice, 'T', item->quantityDecimals,
                          item->priceDecimals, &truncated))
        return;
    printerlink::CommandReply asked;
    if (!itemQuery) {
        if (!ReadPrinterItem(item->number, &asked)) return;
        itemQuery = &asked;
    }
    const printerlink::CommandReply& reply = *itemQuery;
    if (reply.slots.size() < kItemInformationSlots) return;
    int64_t total = 0;
    // Only a rounding or a truncation of this item's own value is taken.
    if (!AmountField(reply.slots[kItemTotalSlot], &total) ||
        (total != truncated && total != truncated + 1))
        return;
    item->total = total;
    item->rounding = total > truncated ? 'A' : 'T';
}

// A partial cancellation leaves the printer counting the item as sold at the quantity that
// remains, its total made again from that quantity and the price: not the total as sold less a
// share of it (1.333 x 7.77 rounded is 10.36; with 0.333 cancelled the printer counts 7.77, a
// share would leave 7.78). Where the quantity that remains comes to whole cents no printer can
// differ; otherwise its item query gives its total, taken when it is a rounding or truncation of
// that value, and else the item's own rounding decides.
std::optional<int64_t> SalesJournalWiring::PrintersRemainingTotal(int32_t number, int64_t quantity,
                                                                  int decimals) {
    JournalRecords::SlotDocument slot;
    if (quantity <= 0 || !records_.ReadSlotDocument(&slot)) return std::nullopt;
    const JournalRecords::SlotItem* found = nullptr;
    for (const JournalRecords::SlotItem& item : slot.items)
        if (item.number == number) found = &item;
    if (!found || found->status != 'N' || found->discount || found->increase ||
        quantity > 999999999 || found->quantityDecimals < '0' || found->quantityDecimals > '9')
        return std::nullopt;
    const int itemDecimals = found->quantityDecimals - '0';
    int64_t cancelled = quantity;
    for (int d = decimals; d < itemDecimals; ++d) cancelled *= 10;
    for (int d = itemDecimals; d < decimals; ++d) cancelled /= 10;
    const int64_t remaining = found->quantity - cancelled;
    int64_t truncated = 0, own = 0;
    if (remaining <= 0 ||
        !JournalItemTotal(remaining, found->unitPrice, 'T', found->quantityDecimals,
                          found->priceDecimals, &truncated) ||
        !JournalItemTotal(remaining, found->unitPrice, found->rounding, found->quantityDecimals,
                          found->priceDecimals, &own))
        return std::nullopt;
    if (JournalItemTotalIsWhole(remaining, found->unitPrice, found->quantityDecimals,
                                found->priceDecimals))
        return truncated;
    printerlink::CommandReply reply;
    int64_t total = 0;
    if (ReadPrinterItem(number, &reply) && AmountField(reply.slots[kItemTotalSlot], &total) &&
        (total == truncated || total == truncated + 1))
        return total;
    return own;
}

// A percentage of the caller's is not what the printer applied: the printer rounds its share to
// the cent where a truncation would lose one. The item's discount or increase is recorded at the
// amount the printer's item query answers; when it does not answer, nothing is guessed, and the
// journal follows the printer before the next document command, whose catch-up takes it from
// the same query.
JournalStatus SalesJournalWiring::RecordPrintersItemAdjustment(
    const session::CouponJournalRecord& r) {
    const bool discount = r.kind == Kind::kItemDiscount;
    int32_t number = static_cast<int32_t>(r.number);
    JournalRecords::SlotDocument slot;
    // The last item is the one written last, as the printer's is its last sold.
    if (number == 0 && records_.ReadSlotDocument(&slot) && !slot.items.empty())
        number = slot.items.back().number;
    printerlink::CommandReply reply;
    int64_t amount = 0;
    if (number > 0 && ReadPrinterItem(number, &reply) &&
        AmountField(reply.slots[discount ? kItemDiscountSlot : kItemIncreaseSlot], &amount) &&
        amount > 0) {
        return discount ? records_.RecordItemDiscount(number, amount, kItemAdjustAmount)
                        : records_.RecordItemIncrease(number, amount, kItemAdjustAmount);
    }
    FollowAgain(std::string(discount ? "o desconto" : "o acrescimo") + " do item " +
                std::to_string(number));
    return JournalStatus::Ok;
}

// The same for the subtotal: the amount is what the coupon came to before the command (its
// subtotal, read by the operation) against what the printer says it comes to after it.
JournalStatus SalesJournalWiring::RecordPrintersSubtotalAdjustment(
    const session::CouponJournalRecord& r) {
    const bool discount = r.kind == Kind::kSubtotalDiscount;
    printerlink::CommandParams none;
    printerlink::CommandReply status;
    const int run = KeepingLastError([&] {
        return queries::RunNativeCommand(session_, printerlink::catalogue::kNativeFiscalCouponGroup,
                                         printerlink::catalogue::kNativeCouponStatus, none, status);
    });
    int64_t due = 0;
    if (r.subtotalBefore > 0 && run == 0 && status.returnCode == 0 &&
        status.slots.size() > kStatusDueSlot && AmountField(status.slots[kStatusDueSlot], &due)) {
        const int64_t amount = discount ? r.subtotalBefore - due : due - r.subtotalBefore;
        if (amount > 0) {
            return discount ? records_.RecordSubtotalDiscount(amount, kAdjustAmount)
                            : records_.RecordSubtotalIncrease(amount, kAdjustAmount);
        }
    }
    FollowAgain(std::string(discount ? "o desconto" : "o acrescimo") + " no subtotal");
    return JournalStatus::Ok;
}

void SalesJournalWiring::FollowAgain(const std::string& what) {
    session_.Log("Jornada de vendas: " + what +
                 " sem o valor da impressora; vem dela antes do proximo comando");
    followed_ = false;
}

// Items the printer registered in the open coupon that the slots lack (a sale whose answer was
// lost, or a program killed before recording it) are taken from the printer's item query, each
// with the description the coupon's state shows of its last five items (else its code).
void SalesJournalWiring::CompleteOpenCouponItems(int32_t printerCoo) {
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo != printerCoo ||
        day.slotCcf == 0)
        return;
    std::string last, decimals;
    if (KeepingLastError([&] {
            queries::StatusQueries q(session_);
            const int r = q.GetLastItemNumber(&last);
            return r != 0 ? r : q.GetDecimalPlacesCached(&decimals);
        }) != 0 ||
        decimals.size() < 6)
        return;
    const int32_t registered = std::atoi(last.c_str());
    if (registered <= day.slotItems) return;
    printerlink::CommandParams none;
    printerlink::CommandReply state;
    KeepingLastError([&] {
        return queries::RunNativeCommand(session_, printerlink::catalogue::kNativeFiscalCouponGroup,
                                         printerlink::catalogue::kCouponState, none, state);
    });
    for (int32_t n = day.slotItems + 1; n <= registered; ++n) {
        printerlink::CommandReply reply;
        if (!ReadPrinterItem(n, &reply)) return;
        const auto& f = reply.slots;
        JournalItem item;
        item.number = n;
        item.code = Trimmed(f[0]);
        const size_t latest = static_cast<size_t>(registered - n);
        item.description = latest < kStateItems && state.slots.size() > kStateFirstText + latest
                               ? Trimmed(state.slots[kStateFirstText + latest])
                               : std::string();
        if (item.description.empty()) item.description = item.code;
        item.quantity = std::atoll(f[1].c_str());
        item.unit = Trimmed(f[2]);
        item.unitPrice = std::atoll(f[3].c_str());
        item.quantityDecimals = DecimalChar(std::atoi(decimals.substr(0, 3).c_str()));
        item.priceDecimals = DecimalChar(std::atoi(decimals.substr(3, 3).c_str()));
        if (!TaxAndRounding(Trimmed(f[4]), &item, &reply)) return;
        session_.Log("Jornada de vendas: o item " + std::to_string(n) + " do cupom COO " +
                     std::to_string(printerCoo) + " vem da impressora");
        Note(records_.RecordItem(item));
        const int64_t discount = std::atoll(f[kItemDiscountSlot].c_str());
        const int64_t increase = std::atoll(f[kItemIncreaseSlot].c_str());
        if (discount > 0) Note(records_.RecordItemDiscount(n, discount, kAdjustAmount));
        if (increase > 0) Note(records_.RecordItemIncrease(n, increase, kAdjustAmount));
    }
}

// Changes to the open coupon whose answers were lost (an item's discount or increase given or
// taken back, an item cancelled, a subtotal discount or increase given or taken back) are taken
// from the printer where its state tells them whole, and only while the slots hold every item the
// printer counts. Each recorded item is set against the printer's item query of the same number
// when both price it alike before its adjustments: its discount and increase. An item is
// cancelled when the coupon's state shows it (one of the last five) at nothing while its price
// and adjustments come to something, and only when those found, with the cancellations recorded,
// make the printer's count of cancelled items. The subtotal's adjustment, while the slots record
// none, takes its kind from the coupon's status and its amount from what the coupon comes to
// less what its items come to. Anything else (a partial cancellation, an item priced otherwise,
// an adjustment recorded otherwise) is left to the check of what the coupon comes to, which marks
// the coupon incomplete.
void SalesJournalWiring::CompleteOpenCouponChanges(int32_t printerCoo) {
    JournalRecords::Day day;
    JournalRecords::SlotDocument slot;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo != printerCoo ||
        day.slotCcf == 0 || markedCoo_ == printerCoo || !records_.ReadSlotDocument(&slot))
        return;
    printerlink::CommandParams none;
    printerlink::CommandReply status, state;
    const int run = KeepingLastError([&] {
        const int r =
            queries::RunNativeCommand(session_, printerlink::catalogue::kNativeFiscalCouponGroup,
                                      printerlink::catalogue::kNativeCouponStatus, none, status);
        return r != 0 ? r
                      : queries::RunNativeCommand(
                            session_, printerlink::catalogue::kNativeFiscalCouponGroup,
                            printerlink::catalogue::kCouponState, none, state);
    });
    if (run != 0 || status.returnCode != 0 || state.returnCode != 0 ||
        status.slots.size() <= kStatusAdjustmentSlot ||
        state.slots.size() < kStateFirstNet + kStateItems ||
        DigitsOf(status.slots[kStatusDueSlot]).empty())
        return;
    const int64_t printerCancelled = std::atoll(status.slots[kStatusCancelledItemsSlot].c_str());
    if (std::atoll(status.slots[kStatusItemsSlot].c_str()) + printerCancelled !=
        static_cast<int64_t>(slot.items.size()))
        return;
    struct Compared {
        int32_t number;
        int64_t total, discount, increase;
        bool alike;      // priced alike before its adjustments, recorded whole
        bool cancelled;  // found cancelled on the printer, recorded standing
    };
    std::vector<Compared> items;
    int64_t recordedCancelled = 0, foundCancelled = 0;
    for (size_t k = 0; k < slot.items.size(); ++k) {
        const JournalRecords::SlotItem& recorded = slot.items[k];
        if (recorded.number <= 0) return;
        printerlink::CommandReply reply;
        if (!ReadPrinterItem(recorded.number, &reply)) return;
        Compared c{recorded.number,
                   std::atoll(reply.slots[kItemTotalSlot].c_str()),
                   std::atoll(reply.slots[kItemDiscountSlot].c_str()),
                   std::atoll(reply.slots[kItemIncreaseSlot].c_str()),
                   false,
                   false};
        // An item cut in part stands at what remains of it, as the printer's query gives it.
        c.alike = (recorded.status == 'N' || recorded.status == 'P') &&
                  recorded.total + recorded.discount - recorded.increase == c.total;
        // The coupon's state gives the net of its last five items, the latest first.
        const size_t back = slot.items.size() - 1 - k;
        const std::string net =
            back < kStateItems ? DigitsOf(state.slots[kStateFirstNet + back]) : std::string();
        c.cancelled = c.alike && !net.empty() && std::atoll(net.c_str()) == 0 &&
                      c.total - c.discount + c.increase != 0;
        if (recorded.status == 'S') ++recordedCancelled;
        if (c.cancelled) ++foundCancelled;
        items.push_back(c);
    }
    const bool cancellationsTold = recordedCancelled + foundCancelled == printerCancelled;
    int64_t itemsNet = 0;  // what the printer's items come to
    for (size_t k = 0; k < items.size(); ++k) {
        const Compared& c = items[k];
        const JournalRecords::SlotItem& recorded = slot.items[k];
        const bool standing = c.cancelled ? false : recorded.status != 'S';
        if (standing) itemsNet += c.total - c.discount + c.increase;
        if (!c.alike) continue;
        const std::string which =
            "o item " + std::to_string(c.number) + " do cupom COO " + std::to_string(printerCoo);
        if (c.cancelled) {
            if (!cancellationsTold) continue;
            session_.Log("Jornada de vendas: o " + which + " foi cancelado na impressora");
            Note(records_.RecordItemCancel(c.number, 0, 0));
            continue;
        }
        auto follow = [&](bool isDiscount, int64_t recordedValue, int64_t printerValue) {
            if (recordedValue == printerValue) return;
            session_.Log("Jornada de vendas: " + which + " tem " +
                         (isDiscount ? "desconto " : "acrescimo ") + std::to_string(printerValue) +
                         " na impressora");
            auto adjust = [&](int64_t value, char kind) {
                return isDiscount ? records_.RecordItemDiscount(c.number, value, kind)
                                  : records_.RecordItemIncrease(c.number, value, kind);
            };
            if (recordedValue != 0) Note(adjust(-1, kAdjustTakenBack));
            if (printerValue > 0) Note(adjust(printerValue, kItemAdjustAmount));
        };
        follow(true, recorded.discount, c.discount);
        follow(false, recorded.increase, c.increase);
    }
    if (!cancellationsTold) return;
    // The subtotal's adjustment: the coupon's status says which (0 none, 1 discount, 2 increase).
    const int adjustment = std::atoi(status.slots[kStatusAdjustmentSlot].c_str());
    const int64_t due = std::atoll(DigitsOf(status.slots[kStatusDueSlot]).c_str());
    const bool discountRecorded = slot.discount > 0, increaseRecorded = slot.increase > 0;
    const std::string coupon = "o cupom COO " + std::to_string(printerCoo);
    if (adjustment == 0 && discountRecorded != increaseRecorded) {
        session_.Log("Jornada de vendas: " + coupon + " nao tem " +
                     (discountRecorded ? "desconto" : "acrescimo") + " no subtotal na impressora");
        Note(discountRecorded ? records_.RecordSubtotalDiscount(-1, kAdjustTakenBack)
                              : records_.RecordSubtotalIncrease(-1, kAdjustTakenBack));
    } else if ((adjustment == 1 || adjustment == 2) && !discountRecorded && !increaseRecorded) {
        const int64_t amount = adjustment == 1 ? itemsNet - due : due - itemsNet;
        if (amount <= 0) return;
        session_.Log("Jornada de vendas: " + coupon + " tem " +
                     (adjustment == 1 ? "desconto " : "acrescimo ") + std::to_string(amount) +
                     " no subtotal na impressora");
        JournalClosing subtotal;
        subtotal.subtotal = itemsNet;
        Note(records_.CloseDocument(subtotal));
        Note(adjustment == 1 ? records_.RecordSubtotalDiscount(amount, kAdjustAmount)
                             : records_.RecordSubtotalIncrease(amount, kAdjustAmount));
    }
}

// Payments the printer took in the open coupon that the slots lack (a payment whose answer was
// lost, or a program killed before recording it), told by the coupon's state (what it comes to,
// what was paid): each method's amount in the coupon, from the printer's payment table, less what
// the slots record of it, recorded as the payment records it, with the coupon's subtotal before it
// (what the coupon comes to) when the slots have none. The table's amount is read as this
// coupon's: only payments that, with those recorded, make what the coupon's state says was paid
// (change included) are taken; any other sum marks the coupon incomplete and records none.
void SalesJournalWiring::CompleteOpenCouponPayments(int32_t printerCoo,
                                                    const printerlink::CommandReply& state) {
    JournalRecords::SlotDocument slot;
    if (state.slots.size() <= kStatePaid || DigitsOf(state.slots[kStatePaid]).empty() ||
        !records_.ReadSlotDocument(&slot))
        return;
    int64_t recorded = 0;
    for (const auto& payment : slot.payments) recorded += payment.amount;
    const int64_t paid = std::atoll(DigitsOf(state.slots[kStatePaid]).c_str());
    if (paid == recorded) return;
    std::string table;
    std::vector<std::pair<std::string, int64_t>> missing;
    int64_t caughtUp = 0;
    if (paid > recorded) {
        // A table that cannot be read now is read by the catch-up after the exchange that failed.
        if (KeepingLastError(
                [&] { return queries::TableQueries(session_).GetPaymentTable(&table); }) != 0)
            return;
        for (size_t at = 0; at + kPaymentRowChars <= table.size(); at += kPaymentRowChars) {
            const std::string name = table.substr(at + kPaymentRowNameAt, kPaymentNameChars);
            int64_t inCoupon = AmountOf(table.substr(at + kPaymentRowAmountAt + kAmountChars));
            for (const auto& payment : slot.payments)
                if (payment.name == PaymentName(name)) inCoupon -= payment.amount;
            if (inCoupon > 0) {
                missing.emplace_back(name, inCoupon);
                caughtUp += inCoupon;
            }
        }
    }
    if (recorded + caughtUp != paid) {
        session_.Log("Jornada de vendas: o cupom COO " + std::to_string(printerCoo) +
                     " tem pagamentos de " + std::to_string(paid) + " na impressora e " +
                     std::to_string(recorded) + " na jornada; a tabela nao os completa");
        markedCoo_ = printerCoo;
        records_.MarkSlotDocumentIncomplete();
        return;
    }
    session::CouponJournalRecord record;
    if (slot.subtotal == 0) {
        record.kind = Kind::kSubtotal;
        record.value = std::atoll(DigitsOf(state.slots[kStateDue]).c_str());
        Record(record);
    }
    for (const auto& [name, amount] : missing) {
        session_.Log("Jornada de vendas: o cupom COO " + std::to_string(printerCoo) +
                     " tem pagamento de " + std::to_string(amount) + " em " + Trimmed(name) +
                     " na impressora");
        record.kind = Kind::kPayment;
        record.name = name;
        record.value = amount;
        Record(record);
    }
}

// A receipt's change whose answer was lost leaves the printer's status of it (what it comes to,
// what was paid, how many items, cancellations and payments, whether a subtotal adjustment stands)
// apart from what the slots come to. The printer does not tell a receipt's items one by one: the
// command left unanswered tells what it asked (an item's totaliser, the item an adjustment fell
// on, a payment's method), and its records are taken only when with them the slots make every
// figure of the printer's. A subtotal adjustment the printer tells whole (its kind from the status,
// its amount from what the receipt comes to against what its items come to); whatever else
// differs (a command of a program killed before recording it) marks the receipt incomplete.
void SalesJournalWiring::CompleteOpenReceipt(
    int32_t printerCoo, const std::vector<session::UnansweredCommand>& unanswered) {
    JournalRecords::Day day;
    JournalRecords::SlotDocument slot;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo != printerCoo ||
        day.slotCcf != 0 || day.slotStatus != 'N' || markedCoo_ == printerCoo ||
        !records_.ReadSlotDocument(&slot))
        return;
    printerlink::CommandParams none;
    printerlink::CommandReply status;
    const int run = KeepingLastError([&] {
        return queries::RunNativeCommand(session_, printerlink::catalogue::kNativeNonFiscalGroup,
                                         printerlink::catalogue::kNativeNonFiscalStatus, none,
                                         status);
    });
    ReceiptFigures printer;
    int64_t kind = 0;
    if (run != 0 || status.returnCode != 0 || status.slots.size() <= kNonFiscalKindSlot ||
        !AmountField(status.slots[kReceiptDueSlot], &printer.due) ||
        !AmountField(status.slots[kReceiptPaidSlot], &printer.paid) ||
        !AmountField(status.slots[kReceiptItemsSlot], &printer.items) ||
        !AmountField(status.slots[kReceiptCancelledSlot], &printer.cancelled) ||
        !AmountField(status.slots[kReceiptPaymentsSlot], &printer.payments) ||
        !AmountField(status.slots[kReceiptAdjustmentSlot], &printer.adjustment) ||
        !AmountField(status.slots[kNonFiscalKindSlot], &kind) || kind != 1)
        return;
    const ReceiptFigures recorded = FiguresOf(slot);
    if (printer == recorded) return;
    auto explains = [&](const std::vector<session::CouponJournalRecord>& records) {
        JournalRecords::SlotDocument after = slot;
        for (const session::CouponJournalRecord& record : records)
            if (!ApplyToReceipt(record, &after)) return false;
        return !records.empty() && FiguresOf(after) == printer;
    };
    std::vector<session::CouponJournalRecord> taken;
    for (const session::UnansweredCommand& command : unanswered)
        taken.insert(taken.end(), command.records.begin(), command.records.end());
    if (!explains(taken)) {
        taken.clear();
        session::CouponJournalRecord adjustment;
        adjustment.kind = (printer.adjustment == 1 || recorded.adjustment == 1)
                              ? Kind::kSubtotalDiscount
                              : Kind::kSubtotalIncrease;
        if (printer.adjustment == 0 && recorded.adjustment != 0) {
            adjustment.value = -1;
            adjustment.mark = kAdjustTakenBack;
            taken.push_back(adjustment);
        } else if (printer.adjustment != 0 && recorded.adjustment == 0) {
            session::CouponJournalRecord subtotal;
            subtotal.kind = Kind::kSubtotal;
            subtotal.value = recorded.due;
            adjustment.value =
                printer.adjustment == 1 ? recorded.due - printer.due : printer.due - recorded.due;
            adjustment.mark = kAdjustAmount;
            if (adjustment.value > 0) taken = {subtotal, adjustment};
        }
    }
    const std::string which = "o comprovante COO " + std::to_string(printerCoo);
    if (!explains(taken)) {
        session_.Log("Jornada de vendas: " + which + " soma " + std::to_string(printer.due) +
                     " na impressora e " + std::to_string(recorded.due) +
                     " na jornada; a impressora nao informa o que falta");
        markedCoo_ = printerCoo;
        records_.MarkSlotDocumentIncomplete();
        return;
    }
    session_.Log("Jornada de vendas: " + which + " segue o que a impressora registrou");
    for (session::CouponJournalRecord record : taken) {
        record.nonFiscal = true;
        Record(record);
    }
}

// The printer ended its last document with nothing open, and the journal holds no record of its
// COO: the record of a document whose answer was lost, or whose program was killed before it
// recorded it. A reading X (the day opening's too), a card voucher or a management report is
// recorded as its own command records it, from the printer's last-document answer and counters.
// A command left unanswered that prints another document (a fiscal-memory reading, a payment
// moved between methods), which that answer does not tell, marks the document incomplete rather
// than have it written as another one.
void SalesJournalWiring::CompleteUntoldDocument(
    const std::string& counters, const std::vector<session::UnansweredCommand>& unanswered) {
    const int32_t printerCoo = CounterOf(counters, 1);
    if (printerCoo <= 0 || records_.HoldsCoo(printerCoo)) return;
    const session::UnansweredCommand* printing = nullptr;
    for (const session::UnansweredCommand& command : unanswered)
        if (command.printsDocument) printing = &command;
    std::string last, date, time;  // last: "%02d%08ld%06ld%014ld": type, date, time, value
    if (KeepingLastError([&] {
            queries::StatusQueries q(session_);
            const int r = q.GetLastDocumentInfo(&last);
            return r != 0 ? r : q.GetLastDocumentDateTime(&date, &time);
        }) != 0 ||
        last.size() < kLastDocumentChars) {
        // Asked again before the next command.
        if (printing) unanswered_.push_back(*printing);
        FollowAgain("o documento COO " + std::to_string(printerCoo));
        return;
    }
    const std::string type = last.substr(0, 2);
    // A coupon cancelled after its close prints its cancellation under the next COO, which the
    // coupon's own cancelled mark records.
    JournalRecords::Day day;
    if (type == kLastCouponCancelled && records_.ReadDay(&day) == JournalStatus::Ok &&
        day.slotCcf != 0 && day.slotStatus == 'S' && day.slotCoo + 1 == printerCoo)
        return;
    JournalEvent event;
    event.coo = printerCoo;
    event.date = date;
    event.time = time;
    if (type == kLastReadingX) {
        event.denomination = "LX";
    } else if (type == kLastCardVoucher || type == kLastCardVoucherCopy) {
        event.denomination = "CC";
        event.gnf = CounterOf(counters, 4);
        event.cdc = CounterOf(counters, 5);
    } else if (type == kLastManagementReport) {
        event.denomination = "RG";
        event.gnf = CounterOf(counters, 4);
        event.grg = CounterOf(counters, 7);
    }
    const bool told = !event.denomination.empty() && (!printing || printing->event.empty() ||
                                                      printing->event == event.denomination);
    if (told) {
        session_.Log("Jornada de vendas: o documento COO " + std::to_string(printerCoo) + " (" +
                     event.denomination + ") vem da impressora");
        Note(records_.RecordEvent(event));
        return;
    }
    if (!printing) return;
    session_.Log("Jornada de vendas: a impressora nao informa o documento COO " +
                 std::to_string(printerCoo));
    records_.MarkDocumentIncomplete(printerCoo);
}

// A change to the open coupon whose answer was lost (an item cancellation, a subtotal discount
// or increase) leaves no trace the journal can take whole: the printer tells only what the coupon
// comes to. Where that differs from what the slots come to, the coupon is marked incomplete
// rather than given a value the printer did not state.
void SalesJournalWiring::CheckOpenCouponDue(int32_t printerCoo) {
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo != printerCoo ||
        day.slotCcf == 0 || markedCoo_ == printerCoo)
        return;
    printerlink::CommandParams none;
    printerlink::CommandReply state;
    const int run = KeepingLastError([&] {
        return queries::RunNativeCommand(session_, printerlink::catalogue::kNativeFiscalCouponGroup,
                                         printerlink::catalogue::kCouponState, none, state);
    });
    int64_t recorded = 0;
    if (run != 0 || state.returnCode != 0 || state.slots.size() <= kStateDue ||
        DigitsOf(state.slots[kStateDue]).empty())
        return;
    CompleteOpenCouponPayments(printerCoo, state);
    if (markedCoo_ == printerCoo || !records_.RecordedDue(&recorded)) return;
    const int64_t due = std::atoll(DigitsOf(state.slots[kStateDue]).c_str());
    if (due == recorded) return;
    session_.Log("Jornada de vendas: o cupom COO " + std::to_string(printerCoo) + " soma " +
                 std::to_string(due) + " na impressora e " + std::to_string(recorded) +
                 " na jornada");
    markedCoo_ = printerCoo;
    records_.MarkSlotDocumentIncomplete();
}

JournalOwnerData SalesJournalWiring::OwnerData() { return ReadPrinterOwnerData(session_); }

JournalOwnerData ReadPrinterOwnerData(session::InterfaceCore& session) {
    JournalOwnerData owner;
    const core::LastErrorRecord saved = session.lastError;
    {
        std::string printerData, numbers, userData, cliche;
        if (queries::IdentityQueries(session).GetPrinterData(&printerData) == 0) {
            owner.serial = Part(printerData, 0, kPrinterDataField);
            owner.brand = WithoutLeadingBlanks(Part(printerData, kBrandAt, kPrinterDataField));
            owner.model = WithoutLeadingBlanks(Part(printerData, kModelAt, kPrinterDataField));
            owner.ecfType = WithoutLeadingBlanks(Part(printerData, kEcfTypeAt, kPrinterDataField));
            owner.softwareVersion = Part(printerData, kSoftwareVersionAt, kSoftwareVersionChars);
        }
        queries::OwnerQueries ownerQueries(session);
        if (ownerQueries.GetEcfStoreNumber(&numbers) == 0) owner.ecfNumber = Part(numbers, 0, 3);
        if (ownerQueries.GetUserData(&userData) == 0) {
            owner.cnpj = DigitsOf(Part(userData, 0, kCnpjChars));
            owner.ie = DigitsOf(Part(userData, kCnpjChars, kIeChars));
        }
        if (ownerQueries.GetUserCliche(&cliche) == 0) {
            owner.userName = Part(cliche, 0, kUserNameChars);
            owner.userAddress = Part(cliche, kUserAddressAt, kUserAddressChars);
        }
        owner.registrationDate = "00000000";
        owner.userNumber = "01";
        std::string date, user;  // DDMMYYYY
        if (ownerQueries.GetUserRegistration(&date, &user) == 0) {
            if (date.size() >= 8) {
                owner.registrationDate = date.substr(4, 4) + date.substr(2, 2) + date.substr(0, 2);
            }
            char number[16];
            std::snprintf(number, sizeof number, "%2.2d", std::atoi(user.c_str()));
            owner.userNumber = number;
        }
        owner.cro = "000000";
    }
    session.lastError = saved;
    return owner;
}

namespace {
// A document in the slots or a record in the log.
bool HoldsRecords(const JournalRecords::Day& day) {
    return day.slotCoo != 0 || day.logEnd > journal::kLogOffset;
}
}  // namespace

bool SalesJournalWiring::HoldsAnotherDay(int64_t printerCrz) {
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok) return false;
    return HoldsRecords(day) && day.expectedCrz != static_cast<uint32_t>(printerCrz + 1);
}

void SalesJournalWiring::EnsureDay(int64_t printerCrz, const std::string& date) {
    const uint32_t expected = static_cast<uint32_t>(printerCrz + 1);
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok) return;
    if (day.expectedCrz == expected && !day.date.empty()) {
        // A day that holds no record yet (the event of a Z the printer refused was taken back)
        // begins on the date of its first record.
        if (!HoldsRecords(day) && day.date != date) Note(journal_.SetDayDate(date));
        return;
    }
    if (HoldsAnotherDay(printerCrz)) {
        session_.Log("Jornada de vendas: a jornada guarda outro dia (CRZ " +
                     std::to_string(day.expectedCrz) +
                     "); seus arquivos sao gerados antes do dia " + std::to_string(expected));
        // The document's own outcome stays in the last-error record, not the generation's.
        const int generated =
            generatePendingDay ? KeepingLastError([&] { return generatePendingDay(); }) : 1;
        if (generated != 0 || HoldsAnotherDay(printerCrz)) {
            // Its files could not be made now: the earlier day is kept in its archive, never
            // carried on into this one.
            session_.Log("Jornada de vendas: o dia anterior nao gerou arquivos; jornada arquivada");
            Note(journal_.ArchiveJournal());
        }
    }
    Note(journal_.SetDayDate(date));
    Note(journal_.SetOwnerData(OwnerData()));
    Note(journal_.SetDayOpeningCrz(expected));
}

void SalesJournalWiring::FollowPrinter() {
    if (followed_ && followedAt_ == session_.unsettledExchanges) return;
    std::string counters, status, date, time;
    const bool read = KeepingLastError([&] {
                          queries::StatusQueries q(session_);
                          return q.GetCounters(&counters) == 0 &&
                                 q.GetPrinterStatus(&status) == 0 &&
                                 q.GetPrinterDateTime(&date, &time) == 0;
                      }) &&
                      counters.size() >= kCountersChars && status.size() > kOpenDocumentDigit;
    // What these queries left unanswered is looked at again before the next command.
    followedAt_ = session_.unsettledExchanges;
    followed_ = read;
    if (!read) return;
    // The commands that went unanswered since are settled here, against what the printer says.
    std::vector<session::UnansweredCommand> unanswered;
    unanswered.swap(unanswered_);
    EnsureDay(CounterOf(counters, 2), date);
    const char openKind = status[kOpenDocumentDigit];
    if (openKind == kCouponOpen || openKind == kNonFiscalOpen) {
        AdoptOpenDocument(counters, openKind, date);
        if (openKind == kCouponOpen) {
            CompleteOpenCouponItems(CounterOf(counters, 1));
            CompleteOpenCouponChanges(CounterOf(counters, 1));
            CheckOpenCouponDue(CounterOf(counters, 1));
        } else {
            CompleteOpenReceipt(CounterOf(counters, 1), unanswered);
        }
    } else {
        CompleteClosedDocument(counters);
        CompleteUntoldDocument(counters, unanswered);
    }
}

// The printer ended the document the slots hold (it is its last document, nothing open since)
// but the journal missed that end (an answer lost, or a program killed before recording it): the
// document is completed as its own close or cancellation would have recorded it, every figure,
// mark and event in one step, from the printer's last document. A coupon or receipt the printer
// cancelled is told by its last document: the slots' own COO when cancelled open, the next COO
// with no coupon (or receipt) since when cancelled after its close. What the printer no longer
// tells (the close of a receipt cancelled since) marks the document incomplete.
void SalesJournalWiring::CompleteClosedDocument(const std::string& counters) {
    const int32_t printerCoo = CounterOf(counters, 1);
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo == 0 || day.slotStatus != 'N')
        return;
    const bool coupon = day.slotCcf != 0;
    const bool itsLast = day.slotCoo == printerCoo;
    const bool cancelledAfter =
        day.slotCoo + 1 == printerCoo &&
        (coupon ? day.slotCcf == CounterOf(counters, 8) : day.slotGnf == CounterOf(counters, 4));
    if (!itsLast && !cancelledAfter) {
        MarkEndUntold(day, printerCoo);
        return;
    }
    const bool totalsMissing = day.slotFinalTotal == 0 || day.slotSubtotal == 0;
    // A receipt closed whole has its totals and its event; a coupon may yet be cancelled.
    if (!coupon && itsLast && !totalsMissing && records_.HasEvent(day.slotCoo, kCloseEvent)) return;
    std::string last, date, time;  // last: "%02d%08ld%06ld%014ld": type, date, time, value
    if (KeepingLastError([&] {
            queries::StatusQueries q(session_);
            const int r = q.GetLastDocumentInfo(&last);
            // A receipt's event is dated as its own close dates it.
            return r != 0 || coupon ? r : q.GetLastDocumentDateTime(&date, &time);
        }) != 0 ||
        last.size() < kLastDocumentChars)
        return;
    const std::string type = last.substr(0, 2);
    const int64_t value = std::atoll(last.substr(kLastDocumentValueAt).c_str());
    const bool cancelled = type == (coupon ? kLastCouponCancelled : kLastReceiptCancelled);
    // A coupon closed whole has its totals (a receipt's event was looked for above).
    const bool closed = itsLast && type == (coupon ? kLastCouponClosed : kLastReceiptClosed) &&
                        (totalsMissing || !coupon);
    // The next COO may be another document (a reading), which tells nothing of this one's end.
    if (!cancelled && !closed) {
        MarkEndUntold(day, printerCoo);
        return;
    }
    const std::string which =
        (coupon ? "cupom COO " : "comprovante COO ") + std::to_string(day.slotCoo);
    session::CouponJournalRecord end;
    end.kind = Kind::kClosing;
    end.nonFiscal = !coupon;
    session::CouponJournalRecord::Closing& closing = end.closing;
    bool incomplete = false;
    int64_t due = 0;
    if (cancelled) {
        session_.Log("Jornada de vendas: o " + which + " foi cancelado na impressora");
        closing.markClosed = true;
        end.resetConsumer = coupon;
        // Cancelled open, the document is gone from the printer with its figures: its total is
        // what its record comes to (a part the record missed has marked it incomplete already).
        if (totalsMissing && records_.RecordedDue(&due)) {
            closing.subtotal = due;
            closing.finalTotal = due;
        }
        // Cancelled after its close, a receipt whose close the journal missed lost its event with
        // the figures the printer no longer tells.
        incomplete = !coupon && cancelledAfter &&
                     (totalsMissing || !records_.HasEvent(day.slotCoo, kCloseEvent));
    } else {
        session_.Log(std::string("Jornada de vendas: ") +
                     (coupon ? "o total do " : "os totais do ") + which + " vem da impressora");
        closing.finalTotal = value;
        if (coupon) {
            end.coo = day.slotCoo;
            end.ccf = day.slotCcf;
            closing.checkIdentity = true;
        }
        // The subtotal a coupon's payment records is what the coupon came to, its total when no
        // subtotal adjustment was given (one given records the subtotal with it); a receipt's
        // close records its total as its subtotal.
        JournalRecords::SlotDocument slot;
        if (day.slotSubtotal == 0) {
            const bool adjusted =
                !records_.ReadSlotDocument(&slot) || slot.discount != 0 || slot.increase != 0;
            if (coupon && adjusted)
                incomplete = true;
            else
                closing.subtotal = value;
        }
        // A closed coupon was paid: a coupon the slots record no payment of missed it, and the
        // printer no longer tells it.
        if (coupon && (!records_.ReadSlotDocument(&slot) || slot.payments.empty()))
            incomplete = true;
    }
    // A receipt's end is an event as well, unless the log has it already.
    const char* event = cancelled ? kCancelEvent : kCloseEvent;
    if (!coupon && !records_.HasEvent(printerCoo, event)) {
        session::NonFiscalJournalEvent told;
        told.code = event;
        told.coo = printerCoo;
        told.first = CounterOf(counters, 4);
        told.date = date;
        told.time = time;
        closing.event = told;
    }
    Record(end);
    if (incomplete) {
        session_.Log("Jornada de vendas: a impressora nao informa todo o fim do " + which);
        records_.MarkSlotDocumentIncomplete();
    }
}

// The printer ended the document the slots hold and printed another since, so that its last
// document no longer tells that end: a document whose end the journal lacks (a coupon without its
// total, a receipt without its totals or its close's event) is marked incomplete, never left to
// be written as a document of nothing.
void SalesJournalWiring::MarkEndUntold(const JournalRecords::Day& day, int32_t printerCoo) {
    if (day.slotCoo <= 0 || day.slotCoo >= printerCoo || day.slotStatus != 'N' ||
        markedCoo_ == day.slotCoo)
        return;
    const bool coupon = day.slotCcf != 0;
    const bool ended =
        day.slotFinalTotal != 0 &&
        (coupon || (day.slotSubtotal != 0 && records_.HasEvent(day.slotCoo, kCloseEvent)));
    if (ended || records_.HasEvent(day.slotCoo, journal::kIncompleteDocumentEvent)) return;
    session_.Log("Jornada de vendas: a impressora nao informa mais o fim do documento COO " +
                 std::to_string(day.slotCoo));
    markedCoo_ = day.slotCoo;
    records_.MarkSlotDocumentIncomplete();
}

// The printer has a document open that the slots do not hold (its opening's answer was lost, or
// the program that opened it was killed before recording it): it is opened in the journal as the
// printer holds it, so that its later records are written, and checked, against it.
void SalesJournalWiring::AdoptOpenDocument(const std::string& counters, char openKind,
                                           const std::string& date) {
    if (openKind != kCouponOpen && openKind != kNonFiscalOpen) return;
    const int32_t coo = CounterOf(counters, 1);
    JournalRecords::Day day;
    if (records_.ReadDay(&day) != JournalStatus::Ok || day.slotCoo >= coo) return;
    int32_t ccf = 0, gnf = 0;
    if (openKind == kCouponOpen) {
        ccf = CounterOf(counters, 8);
    } else {
        // Only a receipt lives in the slots: a management report or a card voucher is an event
        // of its close.
        printerlink::CommandParams params;
        printerlink::CommandReply reply;
        const int run = KeepingLastError([&] {
            return queries::RunNativeCommand(
                session_, printerlink::catalogue::kNativeNonFiscalGroup,
                printerlink::catalogue::kNativeNonFiscalStatus, params, reply);
        });
        if (run != 0 || reply.returnCode != 0 || reply.slots.size() <= kNonFiscalKindSlot ||
            std::atoi(reply.slots[kNonFiscalKindSlot].c_str()) != 1)
            return;
        gnf = CounterOf(counters, 4);
    }
    // The document the slots hold goes into the log now: an end the journal lacks is no longer
    // the printer's last document to tell.
    MarkEndUntold(day, coo);
    session_.Log("Jornada de vendas: o documento COO " + std::to_string(coo) +
                 " aberto na impressora entra na jornada");
    Note(records_.OpenDocument(coo, ccf, gnf, date));
}

int SalesJournalWiring::OpenDay(const std::string& lastDocumentDate, const std::string&) {
    if (!ProgrammeOn()) return 0;
    bool pending = false;
    Note(records_.CheckPendingDay(lastDocumentDate, false, &pending));
    // A journal that knows its day's reduction is told apart by the printer's reduction counter,
    // not by the date: one date may close a day and open the next (two reductions in a day), and
    // a day begun by a reading printed after the last reduction is the one opening now.
    JournalRecords::Day day;
    std::string counters;
    if (records_.ReadDay(&day) == JournalStatus::Ok && day.expectedCrz != 0 &&
        KeepingLastError([&] { return queries::StatusQueries(session_).GetCounters(&counters); }) ==
            0 &&
        counters.size() >= 12) {
        pending = HoldsAnotherDay(std::atoll(counters.substr(6, 6).c_str()));
    }
    if (pending && generatePendingDay) {
        if (int r = generatePendingDay(); r != 0) return r;
    }
    Note(journal_.SetDayDate(lastDocumentDate));
    Note(journal_.SetOwnerData(OwnerData()));
    return 0;
}

}  // namespace jobs
