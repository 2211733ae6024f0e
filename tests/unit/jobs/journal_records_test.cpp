// The sales journal's record writers: items and their totals, adjustments and cancellations, the
// document's consumer data, subtotal and payments, events and reduction totals, the commit into
// the log and the day opening's check; each read back from the file by the tests' own reader.

#include "salesjournal/journal_records.h"

#include <gtest/gtest.h>
#ifndef _WIN32
// The lost-record cases kill a writer, cap its file size and fill a small tmpfs: Linux only.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/journal_file_reader.h"
#include "support/temp_dir.h"

namespace {

using jobs::JournalItem;
using jobs::JournalStatus;
using journaltest::JournalFile;
using journaltest::ReadJournalFile;
using journaltest::TextAt;
using journaltest::U32At;

int64_t I64At(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return static_cast<int64_t>(v);
}
int32_t I32At(const std::string& b, size_t at) { return static_cast<int32_t>(U32At(b, at)); }

// Item record fields.
constexpr size_t kNumber = 0, kQuantity = 118, kDiscount = 133, kIncrease = 141, kTotal = 149,
                 kTaxCode = 157, kStatus = 164, kCancelledQuantity = 165, kCancelledValue = 169,
                 kCancelledIncrease = 177;
// Document record fields.
constexpr size_t kCoo = 8, kSubtotal = 20, kDiscountValue = 28, kDiscountKind = 36,
                 kIncreaseValue = 37, kIncreaseKind = 45, kFinalTotal = 46, kDocStatus = 54,
                 kCancelledSubtotalIncrease = 55, kOrder = 63, kName = 64, kTaxId = 104,
                 kConsumerCoo = 119, kMode = 123;

JournalItem SampleItem(int number, int64_t quantity, char quantityDecimals, int64_t price,
                       char priceDecimals, char rounding = 'A',
                       const std::string& description = "ITEM") {
    JournalItem item;
    item.number = number;
    item.code = "789";
    item.description = description;
    item.quantity = quantity;
    item.unit = "UN";
    item.unitPrice = price;
    item.taxCode = std::string("01T1800", 7);
    item.rounding = rounding;
    item.quantityDecimals = quantityDecimals;
    item.priceDecimals = priceDecimals;
    return item;
}

// The COOs the log's incomplete-document events name, in order; the events leave the log, so
// that what stays is the documents as recorded.
std::vector<int32_t> IncompleteDocuments(JournalFile* j) {
    std::vector<int32_t> coos;
    std::vector<journaltest::LogRecord> rest;
    for (auto& r : j->log) {
        if (r.tag == 'T' && r.record.compare(20, 2, "DI") == 0) {
            coos.push_back(I32At(r.record, 0));
        } else {
            rest.push_back(std::move(r));
        }
    }
    j->log = std::move(rest);
    return coos;
}

struct Day {
    testsupport::TempDir dir{"journal-records"};
    platform::FakeClock clock;
    jobs::SalesJournal journal{clock};
    jobs::JournalRecords records{journal};

    Day() {
        std::filesystem::create_directory(dir.Path() + "/printer");
        std::filesystem::create_directory(dir.Path() + "/work");
        EXPECT_EQ(journal.SetPaths(dir.Path(), dir.Path() + "/printer", dir.Path() + "/work",
                                   "temp_ctp.dat"),
                  JournalStatus::Ok);
    }
    std::string JournalPath() const { return dir.Path() + "/work/temp_ctp.dat"; }
    JournalFile File() const { return ReadJournalFile(JournalPath()); }
    // The item slot of that number, whatever it holds.
    std::string Slot(int number) const {
        return journaltest::RawAt(File().bytes, 834 + static_cast<size_t>(number - 1) * 188, 188);
    }
    void Item(int number, int64_t quantity, char quantityDecimals, int64_t price,
              char priceDecimals, char rounding = 'A', const std::string& description = "ITEM") {
        ASSERT_EQ(records.RecordItem(SampleItem(number, quantity, quantityDecimals, price,
                                                priceDecimals, rounding, description)),
                  JournalStatus::Ok);
    }
    void Coupon(int coo) {
        ASSERT_EQ(records.OpenDocument(coo, coo - 100, 0, "20260309"), JournalStatus::Ok);
    }
};

// ---- item totals ----------------------------------------------------------------------------

struct TotalCase {
    int64_t quantity;
    char quantityDecimals;
    int64_t price;
    char priceDecimals;
    char rounding;
    int64_t total;
};

TEST(JournalItemTotal, RoundsHalfToEvenOrTruncates) {
    const TotalCase cases[] = {
        {2000, '3', 1255, '3', 'A', 251},  // 2 x 1.255 = 2.51
        {2000, '3', 1255, '3', 'T', 251},
        {100, '2', 125, '3', 'A', 12},  // 0.125: half, last kept digit even, stays
        {100, '2', 135, '3', 'A', 14},  // 0.135: half, odd, goes up
        {100, '2', 135, '3', 'T', 13},
        {100, '2', 1251, '3', 'A', 125},  // 1.251: below half
        {100, '2', 126, '3', 'A', 13},    // 0.126: above half
        {1000, '3', 1255, '2', 'A', 1255},
        {1500, '3', 333, '2', 'A', 500},  // 1.5 x 3.33 = 4.995: half, 9 odd, up
        {1500, '3', 333, '2', 'T', 499},
    };
    for (const TotalCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " x " + std::to_string(c.price) + " " +
                     c.rounding);
        Day day;
        day.Coupon(101);
        day.Item(1, c.quantity, c.quantityDecimals, c.price, c.priceDecimals, c.rounding);
        EXPECT_EQ(I64At(day.Slot(1), kTotal), c.total);
    }
}

// The printer's own total of an item (its rounding of a tie, its truncation under a rounding
// setting) is the item's total, whatever the product rounds to here; a product of whole cents is
// told from one the printer has to round or truncate.
TEST(JournalItemTotal, ThePrintersTotalIsTheItems) {
    const struct {
        int64_t quantity, price, printers;
        char rounding;
        bool whole;
    } cases[] = {
        {500, 25, 13, 'A', false},      // 0.125 rounded half up by the printer
        {1333, 777, 1035, 'T', false},  // 10.35741 truncated
        {1333, 777, 1036, 'A', false},
        {2000, 799, 1598, 'T', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " x " + std::to_string(c.price));
        EXPECT_EQ(jobs::JournalItemTotalIsWhole(c.quantity, c.price, '3', '2'), c.whole);
        Day day;
        day.Coupon(101);
        JournalItem item = SampleItem(1, c.quantity, '3', c.price, '2', c.rounding);
        item.total = c.printers;
        ASSERT_EQ(day.records.RecordItem(item), JournalStatus::Ok);
        EXPECT_EQ(I64At(day.Slot(1), kTotal), c.printers);
        EXPECT_EQ(day.Slot(1)[185], c.rounding);
    }
}

TEST(JournalItemTotal, AProductBeyond64BitsMarksTheDayIncomplete) {
    Day day;
    day.Coupon(101);
    day.Item(1, 1000000, '3', INT64_MAX / 100, '2');
    EXPECT_EQ(I64At(day.Slot(1), kTotal), 0);
    JournalFile j = day.File();
    EXPECT_EQ(j.incomplete, 1u);
    EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>{101});
}

// ---- item numbers -----------------------------------------------------------------------------

TEST(JournalItems, ANumberOutOfOrderMarksTheDayIncomplete) {
    struct Case {
        std::vector<int> numbers;
        uint32_t incomplete;
    };
    const Case cases[] = {{{1, 2, 3}, 0}, {{1, 3}, 1}, {{2}, 1}, {{1, 1}, 0}};
    for (const Case& c : cases) {
        Day day;
        day.Coupon(101);
        for (int n : c.numbers) day.Item(n, 1000, '3', 100, '2');
        JournalFile j = day.File();
        EXPECT_EQ(j.incomplete, c.incomplete) << ::testing::PrintToString(c.numbers);
        EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>(c.incomplete, 101));
    }
}

TEST(JournalItems, ANumberBeyondTheSlotsIsNotWritten) {
    Day day;
    day.Coupon(101);
    day.Item(1, 1000, '3', 100, '2');
    const std::string before = day.File().bytes;
    for (int number : {1001, 1200, -1}) {
        JournalItem item;
        item.number = number;
        item.description = "FAR";
        EXPECT_EQ(day.records.RecordItem(item), JournalStatus::Ok);
    }
    // Nothing reached the payment slots (or anywhere else).
    EXPECT_EQ(day.File().bytes, before);
}

TEST(JournalItems, NonFiscalItemsTakeTheNextSlotAndTheirValueAsTotal) {
    Day day;
    ASSERT_EQ(day.records.OpenDocument(200, 0, 7, "20260309"), JournalStatus::Ok);
    for (int64_t value : {1500, 250}) {
        JournalItem item;
        item.description = "Fundo de Troco";
        item.unitPrice = value;
        ASSERT_EQ(day.records.RecordItem(item), JournalStatus::Ok);
    }
    EXPECT_EQ(I32At(day.Slot(1), kNumber), 1);
    EXPECT_EQ(I64At(day.Slot(1), kTotal), 1500);
    EXPECT_EQ(I32At(day.Slot(2), kNumber), 2);
    EXPECT_EQ(I64At(day.Slot(2), kTotal), 250);
    EXPECT_EQ(day.File().incomplete, 0u);
}

TEST(JournalItems, AnEmptyDescriptionDoesNotHideTheItemsAfterIt) {
    Day day;
    day.Coupon(101);
    day.Item(1, 1000, '3', 100, '2', 'A', "");
    day.Item(2, 1000, '3', 200, '2', 'A', "SECOND");
    day.Coupon(102);  // commits 101
    const JournalFile j = day.File();
    std::string tags;
    for (const auto& r : j.log) tags += r.tag;
    ASSERT_EQ(tags, "MAA");
    EXPECT_EQ(I32At(j.log[1].record, kNumber), 1);
    EXPECT_EQ(TextAt(j.log[2].record, 18, 100), "SECOND");
    EXPECT_TRUE(j.items.empty());  // the slots were cleared for the next coupon
}

// ---- item adjustments and cancellations ---------------------------------------------------------

TEST(JournalItemAdjustments, DiscountsIncreasesAndTheirCancellations) {
    struct Step {
        bool discount;
        int64_t value;
        char kind;
        int64_t total, discountField, increaseField, cancelledIncrease;
    };
    // An item of 3,000,000.00.
    const Step steps[] = {
        {true, 1000, '%', 270000000, 30000000, 0, 0},  // 10 %
        {true, -1, 'x', 300000000, 0, 0, 0},
        {false, 500, '$', 300000500, 0, 500, 0},
        {false, -1, 'x', 300000000, 0, 0, 500},
        {false, 250, '%', 307500000, 0, 7500000, 500},  // 2.5 %
    };
    Day day;
    day.Coupon(101);
    day.Item(1, 1000, '3', 300000000, '2');
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.value) + s.kind);
        ASSERT_EQ(s.discount ? day.records.RecordItemDiscount(0, s.value, s.kind)
                             : day.records.RecordItemIncrease(1, s.value, s.kind),
                  JournalStatus::Ok);
        const std::string item = day.Slot(1);
        EXPECT_EQ(I64At(item, kTotal), s.total);
        EXPECT_EQ(I64At(item, kDiscount), s.discountField);
        EXPECT_EQ(I64At(item, kIncrease), s.increaseField);
        EXPECT_EQ(I64At(item, kCancelledIncrease), s.cancelledIncrease);
    }
}

TEST(JournalItemAdjustments, CancellationsWholeAndPartial) {
    struct Case {
        int64_t itemQuantity;
        int64_t quantity;
        int decimals;
        char status;
        int32_t cancelledQuantity;
        int64_t cancelledValue, total;
        uint32_t incomplete;
        std::optional<int64_t> remaining = std::nullopt;  // the printer's total of what remains
    };
    const Case cases[] = {
        {3000, 0, 0, 'S', 0, 0, 3000, 0},        // the whole item
        {3000, 1, 0, 'P', 1000, 1000, 2000, 0},  // 1 of 3, given without decimals
        {3000, 15, 1, 'P', 1500, 1500, 1500, 0},
        {3000, 12345, 4, 'P', 1234, 1234, 1766, 0},  // finer decimals are cut
        {0, 1, 0, 'N', 0, 0, 0, 1},  // no quantity to share the total by: flagged, no division
        // The printer's total of what remains is taken over the share...
        {3000, 12345, 4, 'P', 1234, 1233, 1767, 0, 1767},
        // ...unless it is more than the item's total.
        {3000, 1, 0, 'P', 1000, 1000, 2000, 0, 3001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemQuantity) + " less " + std::to_string(c.quantity));
        Day day;
        day.Coupon(101);
        day.Item(1, c.itemQuantity, '3', 1000, '2');
        ASSERT_EQ(day.records.RecordItemCancel(1, c.quantity, c.decimals, c.remaining),
                  JournalStatus::Ok);
        const std::string item = day.Slot(1);
        EXPECT_EQ(item[kStatus], c.status);
        EXPECT_EQ(I32At(item, kCancelledQuantity), c.cancelledQuantity);
        EXPECT_EQ(I64At(item, kCancelledValue), c.cancelledValue);
        EXPECT_EQ(I64At(item, kTotal), c.total);
        EXPECT_EQ(day.File().incomplete, c.incomplete);
    }
}

// Two cuts of one item: the second shares out what the first left, and the cancelled quantity
// and value add up; a cut past what is left cannot be shared and flags the document.
TEST(JournalItemAdjustments, ASecondPartialCancellationAddsToTheFirst) {
    Day day;
    day.Coupon(101);
    day.Item(1, 3000, '3', 1000, '2');
    ASSERT_EQ(day.records.RecordItemCancel(1, 1, 0), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordItemCancel(1, 1, 0), JournalStatus::Ok);
    std::string item = day.Slot(1);
    EXPECT_EQ(item[kStatus], 'P');
    EXPECT_EQ(I32At(item, kCancelledQuantity), 2000);
    EXPECT_EQ(I64At(item, kCancelledValue), 2000);
    EXPECT_EQ(I64At(item, kTotal), 1000);
    EXPECT_EQ(day.File().incomplete, 0u);
    ASSERT_EQ(day.records.RecordItemCancel(1, 2, 0), JournalStatus::Ok);
    item = day.Slot(1);
    EXPECT_EQ(I32At(item, kCancelledQuantity), 2000);
    EXPECT_EQ(I64At(item, kTotal), 1000);
    EXPECT_EQ(day.File().incomplete, 1u);
}

// An increase that would carry the item's total past 64 bits leaves the item as it was.
TEST(JournalItemAdjustments, AnAmountPastTheTotalsBoundLeavesTheItem) {
    Day day;
    day.Coupon(101);
    day.Item(1, 1000, '3', 300000000, '2');
    const std::string before = day.Slot(1);
    EXPECT_EQ(day.records.RecordItemIncrease(1, INT64_MAX, '$'), JournalStatus::Ok);
    EXPECT_EQ(day.Slot(1), before);
    ASSERT_EQ(day.records.RecordItemIncrease(1, 500, '$'), JournalStatus::Ok);
    EXPECT_EQ(I64At(day.Slot(1), kTotal), 300000500);
}

TEST(JournalItemAdjustments, AnEmptySlotIsLeftAlone) {
    Day day;
    day.Coupon(101);
    const std::string before = day.File().bytes;
    EXPECT_EQ(day.records.RecordItemDiscount(0, 100, '$'), JournalStatus::Ok);
    EXPECT_EQ(day.records.RecordItemIncrease(5, 100, '$'), JournalStatus::Ok);
    EXPECT_EQ(day.records.RecordItemCancel(3, 0, 0), JournalStatus::Ok);
    EXPECT_EQ(day.File().bytes, before);
}

// ---- consumer data ------------------------------------------------------------------------------

TEST(JournalConsumer, TaxIdentificationIsFourteenDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"12.345.678/0001-90", "12345678000190"},
        {"123.456.789-01", "00012345678901"},
        {"", "00000000000000"},
        {"1234567890123456789", "12345678901234"},  // longer than the field: cut, not spilled
        {"99999999999999999999999", "99999999999999"},
    };
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        Day day;
        day.Coupon(101);
        ASSERT_EQ(day.records.SetDocumentConsumer("Ana", given, 101, 2), JournalStatus::Ok);
        const std::string d = day.File().document;
        EXPECT_EQ(TextAt(d, kTaxId, 15), stored);
        EXPECT_EQ(d[kTaxId + 14], '\0');
        EXPECT_EQ(I32At(d, kConsumerCoo), 101);  // the next field is intact
    }
}

TEST(JournalConsumer, DataGivenBeforeTheOpeningGoesWithTheDocumentItNames) {
    struct Case {
        int32_t consumerCoo;
        int32_t mode;
        bool kept;
    };
    // Logged when it names the document's COO in mode 2 or 3; another COO or mode 1 is logged
    // empty.
    const Case cases[] = {{102, 2, true}, {102, 3, true}, {105, 2, false}, {102, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.consumerCoo) + " mode " + std::to_string(c.mode));
        Day day;
        day.Coupon(101);
        ASSERT_EQ(day.records.SetNextDocumentConsumer("Jose Souza", "1", c.consumerCoo, c.mode),
                  JournalStatus::Ok);
        day.Coupon(102);
        EXPECT_EQ(I32At(day.File().document, kConsumerCoo), c.mode == 1 ? 0 : c.consumerCoo);
        day.Coupon(103);
        const JournalFile j = day.File();
        ASSERT_GE(j.log.size(), 2u);
        const std::string& logged = j.log[1].record;  // 101 first, then 102
        ASSERT_EQ(I32At(logged, kCoo), 102);
        EXPECT_EQ(TextAt(logged, kName, 40), c.kept ? "Jose Souza" : "");
        EXPECT_EQ(TextAt(logged, kTaxId, 15), c.kept ? "00000000000001" : "00000000000000");
    }
}

TEST(JournalConsumer, ClosingClearsOnlyDataGivenInMode3) {
    for (int mode : {2, 3}) {
        Day day;
        day.Coupon(101);
        ASSERT_EQ(day.records.SetDocumentConsumer("Ana", "1", 101, mode), JournalStatus::Ok);
        ASSERT_EQ(day.records.SetDocumentConsumer("", "", 0, 4), JournalStatus::Ok);
        const std::string d = day.File().document;
        EXPECT_EQ(TextAt(d, kName, 40), mode == 3 ? "" : "Ana") << mode;
        EXPECT_EQ(I32At(d, kMode), mode == 3 ? 1 : mode);
    }
}

// ---- subtotal and payments
// -----------------------------------------------------------------------

TEST(JournalSubtotal, TheFirstValueStaysAndAdjustmentsKeepTheirOrder) {
    Day day;
    day.Coupon(101);
    ASSERT_EQ(day.records.SetDocumentSubtotal(10000), JournalStatus::Ok);
    ASSERT_EQ(day.records.SetDocumentSubtotal(9000), JournalStatus::Ok);
    ASSERT_EQ(day.records.SetDocumentFinalTotal(9450), JournalStatus::Ok);
    ASSERT_EQ(day.records.SetDocumentFinalTotal(1), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordSubtotalDiscount(1000, 'V'), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordSubtotalIncrease(500, 'P'), JournalStatus::Ok);
    std::string d = day.File().document;
    EXPECT_EQ(I64At(d, kSubtotal), 10000);
    EXPECT_EQ(I64At(d, kFinalTotal), 9450);
    EXPECT_EQ(d[kDiscountKind], 'V');
    EXPECT_EQ(d[kIncreaseKind], 'P');
    EXPECT_EQ(d[kOrder], 'D');  // the second adjustment leaves the first one's letter
    // The increase cancelled: 5 % of the subtotal after the discount that came first.
    ASSERT_EQ(day.records.RecordSubtotalIncrease(-1, 'x'), JournalStatus::Ok);
    d = day.File().document;
    EXPECT_EQ(I64At(d, kCancelledSubtotalIncrease), 450);
    EXPECT_EQ(I64At(d, kIncreaseValue), 0);
    EXPECT_EQ(d[kIncreaseKind], ' ');
    EXPECT_EQ(d[kOrder], 'D');
    ASSERT_EQ(day.records.RecordSubtotalDiscount(-1, 'x'), JournalStatus::Ok);
    d = day.File().document;
    EXPECT_EQ(I64At(d, kDiscountValue), 0);
    EXPECT_EQ(d[kOrder], ' ');
    ASSERT_EQ(day.records.RecordSubtotalIncrease(300, 'V'), JournalStatus::Ok);
    EXPECT_EQ(day.File().document[kOrder], 'A');
}

TEST(JournalPayments, TwentyAtMostAndReversalsOfTheFirstThatCovers) {
    Day day;
    day.Coupon(101);
    for (int i = 0; i < 22; ++i) {
        ASSERT_EQ(
            day.records.RecordPayment(i % 2 == 0 ? "       Dinheiro" : "         Cheque", 1000 + i),
            JournalStatus::Ok);
    }
    JournalFile j = day.File();
    ASSERT_EQ(j.payments.size(), 20u);  // the 21st slot stays empty and ends the walk
    // The first "Cheque" (10.01) is below 10.02 and is passed over for the second (10.03).
    ASSERT_EQ(day.records.RecordPaymentReversal("         Cheque", 1002), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordPaymentReversal("       Dinheiro", 1000), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordPaymentReversal("         Pix   ", 1), JournalStatus::Ok);
    j = day.File();
    EXPECT_EQ(j.payments[1][23], 'N');
    EXPECT_EQ(j.payments[3][23], 'P');
    EXPECT_EQ(I64At(j.payments[3], 24), 1002);
    EXPECT_EQ(j.payments[0][23], 'S');
    EXPECT_EQ(I64At(j.payments[0], 24), 1000);
    day.Coupon(102);
    std::string tags;
    for (const auto& r : day.File().log) tags += r.tag;
    EXPECT_EQ(tags, "M" + std::string(20, 'L'));
}

TEST(JournalDocument, TheIdentityCheckAndTheClosingMark) {
    struct Case {
        int32_t coo, ccf, gnf;
        uint32_t incomplete;
    };
    const Case cases[] = {
        {101, 1, 0, 0}, {102, 1, 0, 1}, {101, 2, 0, 1}, {101, 0, 0, 0}, {101, 0, 3, 1}};
    for (const Case& c : cases) {
        Day day;
        ASSERT_EQ(day.records.OpenDocument(101, 1, 0, "20260309"), JournalStatus::Ok);
        ASSERT_EQ(day.records.CheckCancelledDocument(c.coo, c.ccf, c.gnf), JournalStatus::Ok);
        JournalFile j = day.File();
        EXPECT_EQ(j.incomplete, c.incomplete) << c.coo << "/" << c.ccf << "/" << c.gnf;
        // The document cancelled is the one named, never the one in the slots.
        EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>(c.incomplete, c.coo));
    }
    Day day;
    day.Coupon(101);
    ASSERT_EQ(day.records.MarkDocumentClosed(), JournalStatus::Ok);
    EXPECT_EQ(day.File().document[kDocStatus], 'S');
}

// A close or cancellation names the document it closes: when the slots hold that one, its totals
// and mark go in together; when they hold another, that one stays exactly as it was (no total, no
// cancelled mark that would turn a sale into a cancellation) and the document named is marked
// incomplete.
TEST(JournalDocument, AClosingWritesOnlyIntoTheDocumentItNames) {
    for (const int32_t named : {101, 102}) {
        SCOPED_TRACE(named);
        Day day;
        day.Coupon(101);
        const std::string before = day.File().document;
        jobs::JournalClosing closing;
        closing.subtotal = 850;
        closing.finalTotal = 850;
        closing.checkIdentity = true;
        closing.coo = named;
        closing.ccf = named - 100;
        closing.markClosed = true;
        ASSERT_EQ(day.records.CloseDocument(closing), JournalStatus::Ok);
        JournalFile j = day.File();
        if (named == 101) {
            EXPECT_EQ(I64At(j.document, kSubtotal), 850);
            EXPECT_EQ(I64At(j.document, kFinalTotal), 850);
            EXPECT_EQ(j.document[kDocStatus], 'S');
            EXPECT_EQ(j.incomplete, 0u);
        } else {
            EXPECT_EQ(j.document, before);
            EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>{102});
        }
    }
}

// A receipt's end carries its event: with the receipt in the slots, its totals, its mark and the
// event are one change; the same event is logged once also when the slots hold a coupon (its
// records are not written into the coupon's slots, and the receipt is marked incomplete), and
// HasEvent finds it there.
TEST(JournalDocument, AReceiptsEndWritesItsEventWithItsTotals) {
    for (const bool receiptInTheSlots : {true, false}) {
        SCOPED_TRACE(receiptInTheSlots ? "the receipt in the slots" : "a coupon in the slots");
        Day day;
        if (receiptInTheSlots)
            ASSERT_EQ(day.records.OpenDocument(7, 0, 3, "20260309"), JournalStatus::Ok);
        else
            day.Coupon(107);
        const std::string before = day.File().document;
        jobs::JournalClosing closing;
        closing.subtotal = 1500;
        closing.finalTotal = 1500;
        closing.markClosed = true;
        jobs::JournalEvent event;
        event.coo = 7;
        event.gnf = 3;
        event.denomination = "NC";
        event.date = "20260309";
        event.time = "101500";
        closing.event = event;
        EXPECT_FALSE(day.records.HasEvent(7, "NC"));
        day.records.SetDocumentKind(jobs::DocumentKind::NonFiscal);
        day.records.CloseDocument(closing);
        day.records.SetDocumentKind(jobs::DocumentKind::Any);
        EXPECT_TRUE(day.records.HasEvent(7, "NC"));
        EXPECT_FALSE(day.records.HasEvent(7, "CN"));
        EXPECT_FALSE(day.records.HasEvent(8, "NC"));
        JournalFile j = day.File();
        const std::vector<int32_t> incomplete = IncompleteDocuments(&j);
        ASSERT_EQ(j.log.size(), 1u);
        EXPECT_EQ(j.log[0].tag, 'T');
        EXPECT_EQ(I32At(j.log[0].record, 0), 7);
        EXPECT_EQ(j.log[0].record.substr(20, 2), "NC");
        if (receiptInTheSlots) {
            EXPECT_EQ(I64At(j.document, kSubtotal), 1500);
            EXPECT_EQ(I64At(j.document, kFinalTotal), 1500);
            EXPECT_EQ(j.document[kDocStatus], 'S');
            EXPECT_TRUE(incomplete.empty());
        } else {
            EXPECT_EQ(j.document, before);
            EXPECT_EQ(incomplete.size(), 1u);
        }
    }
}

// ---- a record that is not stored ---------------------------------------------------------

// The records of coupon 50, in order; the one at `failing` meets a file-size limit (a full disk):
// either nothing may be written at all (the change record fails), or the journal may not grow
// (only the opening's commit grows it). The records after it are not written; coupon 49 before
// it stays as it was, the day is marked incomplete, and the next document is recorded whole.
#ifndef _WIN32
TEST(JournalLostRecords, AfterARecordIsNotStoredNothingMoreIsWrittenForItsDocument) {
    enum Step {
        kStepOpen,
        kStepItem1,
        kStepItem2,
        kStepDiscount,
        kStepCancel,
        kStepSubtotal,
        kStepPayment,
        kStepClosed,
        kStepCount
    };
    const struct {
        const char* name;
        Step failing;
        bool journalMayNotGrow;
    } cases[] = {
        {"opening, change record", kStepOpen, false},
        {"opening, the commit's append", kStepOpen, true},
        {"first item", kStepItem1, false},
        {"second item", kStepItem2, false},
        {"item discount", kStepDiscount, false},
        {"item cancel", kStepCancel, false},
        {"subtotal", kStepSubtotal, false},
        {"payment", kStepPayment, false},
        {"closing mark", kStepClosed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        day.Coupon(49);
        day.Item(1, 1000, '3', 500, '2');
        ASSERT_EQ(day.records.RecordPayment("       Dinheiro", 500), JournalStatus::Ok);
        const std::string journalSize = std::to_string(day.File().bytes.size());

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            auto item = [&](int32_t number) {
                return day.records.RecordItem(SampleItem(number, 1000, '3', 300, '2'));
            };
            for (int step = kStepOpen; step < kStepCount; ++step) {
                if (step == c.failing) {
                    const rlim_t limit = c.journalMayNotGrow ? std::stoul(journalSize) : 0;
                    const rlimit low{limit, RLIM_INFINITY};
                    if (setrlimit(RLIMIT_FSIZE, &low) != 0) _exit(20);
                }
                JournalStatus status = JournalStatus::Ok;
                switch (step) {
                    case kStepOpen:
                        status = day.records.OpenDocument(50, 2, 0, "20260309");
                        break;
                    case kStepItem1:
                        status = item(1);
                        break;
                    case kStepItem2:
                        status = item(2);
                        break;
                    case kStepDiscount:
                        status = day.records.RecordItemDiscount(2, 50, '$');
                        break;
                    case kStepCancel:
                        status = day.records.RecordItemCancel(1, 0, 0);
                        break;
                    case kStepSubtotal:
                        status = day.records.SetDocumentSubtotal(550);
                        break;
                    case kStepPayment:
                        status = day.records.RecordPayment("       Dinheiro", 550);
                        break;
                    case kStepClosed:
                        status = day.records.MarkDocumentClosed();
                        break;
                }
                if (step == c.failing) {
                    const rlimit high{RLIM_INFINITY, RLIM_INFINITY};
                    if (setrlimit(RLIMIT_FSIZE, &high) != 0) _exit(21);
                    if (status == JournalStatus::Ok) _exit(22);
                } else if ((status == JournalStatus::Ok) != (step < c.failing)) {
                    _exit(30 + step);
                }
            }
            if (day.records.OpenDocument(51, 3, 0, "20260309") != JournalStatus::Ok) _exit(40);
            if (item(1) != JournalStatus::Ok) _exit(41);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);

        JournalFile j = day.File();
        EXPECT_EQ(j.incomplete, 1u);
        // Coupon 50, and it alone, is named incomplete.
        EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>{50});
        // The log: coupon 49 as recorded, then coupon 50 with what came before the failure.
        std::string tags;
        for (const auto& r : j.log) tags += r.tag;
        const int items = c.failing > kStepItem2 ? 2 : c.failing > kStepItem1 ? 1 : 0;
        const int payments = c.failing > kStepPayment ? 1 : 0;
        const std::string fifty = c.failing == kStepOpen
                                      ? ""
                                      : "M" + std::string(items, 'A') + std::string(payments, 'L');
        EXPECT_EQ(tags, "MAL" + fifty);
        ASSERT_GE(j.log.size(), 3u);
        EXPECT_EQ(I32At(j.log[0].record, kCoo), 49);
        EXPECT_EQ(I64At(j.log[1].record, kTotal), 500);
        EXPECT_EQ(I64At(j.log[2].record, 15), 500);
        if (c.failing != kStepOpen) {
            ASSERT_EQ(j.log.size(), 4u + items + payments);
            const std::string& fiftyDoc = j.log[3].record;
            EXPECT_EQ(I32At(fiftyDoc, kCoo), 50);
            EXPECT_EQ(fiftyDoc[kDocStatus], 'N');
            EXPECT_EQ(I64At(fiftyDoc, kSubtotal), c.failing > kStepSubtotal ? 550 : 0);
            if (items == 2) {
                EXPECT_EQ(I64At(j.log[5].record, kDiscount), c.failing > kStepDiscount ? 50 : 0);
                EXPECT_EQ(j.log[4].record[kStatus], c.failing > kStepCancel ? 'S' : 'N');
            }
        }
        // The next document is whole in the slots.
        EXPECT_EQ(I32At(j.document, kCoo), 51);
        ASSERT_EQ(j.items.size(), 1u);
        EXPECT_EQ(I32At(j.items[0], kNumber), 1);
        EXPECT_TRUE(j.payments.empty());
    }
}

// A full disk (a small tmpfs, filled) at a coupon's opening: the opening's commit of coupon 49
// cannot append, so coupon 50 is lost whole (none of its records lands in coupon 49's slots), the
// day is marked incomplete, and once there is room the next coupon is recorded.
TEST(JournalLostRecords, AFullDiskAtAnOpeningLosesOnlyThatDocument) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs a mount namespace of root";
    testsupport::TempDir dir("journal-full-disk");
    const std::string small = dir.Path() + "/small";
    std::filesystem::create_directory(small);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        std::filesystem::create_directory(small + "/printer");
        std::filesystem::create_directory(small + "/work");
        platform::FakeClock clock;
        jobs::SalesJournal journal(clock);
        jobs::JournalRecords records(journal);
        if (journal.SetPaths(small, small + "/printer", small + "/work", "temp_ctp.dat") !=
            JournalStatus::Ok)
            _exit(10);
        if (records.OpenDocument(49, 1, 0, "20260309") != JournalStatus::Ok ||
            records.RecordItem(SampleItem(1, 1000, '3', 500, '2')) != JournalStatus::Ok ||
            records.RecordPayment("       Dinheiro", 500) != JournalStatus::Ok)
            _exit(11);
        // Events up to where committing coupon 49 (413 bytes) needs a page the disk lacks.
        const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
        const uint32_t pageEnd = (190682 + page - 1) / page * page;
        while (journal.LogEnd() + 413 <= pageEnd) {
            if (records.RecordEvent({1, 0, 0, 0, 0, "CN", "20260309", "100000"}) !=
                JournalStatus::Ok)
                _exit(12);
        }
        // Fill the disk.
        {
            std::ofstream filler(small + "/filler", std::ios::binary);
            const std::string block(page, 'f');
            while (filler.write(block.data(), block.size())) filler.flush();
        }
        for (int n = 0; n < 64; ++n) {
            std::ofstream more(small + "/filler" + std::to_string(n), std::ios::binary);
            more << 'f';
        }
        if (records.OpenDocument(50, 2, 0, "20260309") == JournalStatus::Ok) _exit(13);
        if (records.RecordItem(SampleItem(1, 1000, '3', 300, '2')) != JournalStatus::DocumentLost)
            _exit(14);
        if (records.RecordPayment("       Dinheiro", 300) != JournalStatus::DocumentLost) _exit(15);
        std::filesystem::remove(small + "/filler");
        if (records.OpenDocument(51, 3, 0, "20260309") != JournalStatus::Ok) _exit(16);
        if (records.RecordItem(SampleItem(1, 1000, '3', 700, '2')) != JournalStatus::Ok) _exit(17);
        // The journal as it stands, for the parent to read outside the namespace.
        std::filesystem::copy_file(small + "/work/temp_ctp.dat", dir.Path() + "/after.dat");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    JournalFile j = ReadJournalFile(dir.Path() + "/after.dat");
    EXPECT_EQ(j.incomplete, 1u);
    EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>{50});
    std::string documents;
    for (const auto& r : j.log) {
        if (r.tag == 'M') documents += std::to_string(I32At(r.record, kCoo)) + " ";
    }
    EXPECT_EQ(documents, "49 ");
    for (const auto& r : j.log) {
        if (r.tag == 'A') {
            EXPECT_EQ(I64At(r.record, kTotal), 500);
        }
        if (r.tag == 'L') {
            EXPECT_EQ(I64At(r.record, 15), 500);
        }
    }
    EXPECT_EQ(I32At(j.document, kCoo), 51);
    ASSERT_EQ(j.items.size(), 1u);
    EXPECT_EQ(I64At(j.items[0], kTotal), 700);
}
#endif

// A non-fiscal operation's record finds a coupon in the slots (a coupon opened over a receipt):
// it is not written there, the receipt's later records neither, and the day is incomplete.
TEST(JournalLostRecords, ANonFiscalRecordIsWrittenOnlyIntoANonFiscalDocument) {
    Day day;
    day.Coupon(60);
    day.Item(1, 1000, '3', 500, '2');
    const std::string before = day.File().bytes;
    day.records.SetDocumentKind(jobs::DocumentKind::NonFiscal);
    EXPECT_EQ(day.records.RecordPayment("       Dinheiro", 500), JournalStatus::WrongDocument);
    EXPECT_EQ(day.records.SetDocumentSubtotal(500), JournalStatus::DocumentLost);
    EXPECT_EQ(day.records.RecordEvent({60, 7, 0, 0, 0, "NC", "20260309", "100000"}),
              JournalStatus::Ok);
    JournalFile j = day.File();
    EXPECT_EQ(j.incomplete, 1u);
    // The receipt the record was for cannot be told from the coupon in the slots.
    EXPECT_EQ(IncompleteDocuments(&j), std::vector<int32_t>{0});
    EXPECT_TRUE(j.payments.empty());
    EXPECT_EQ(I64At(j.document, kSubtotal), 0);
    EXPECT_EQ(j.document[kDocStatus], 'N');  // the coupon is not taken as cancelled

    // The next receipt opens and takes its records.
    ASSERT_EQ(day.records.OpenDocument(61, 0, 8, "20260309"), JournalStatus::Ok);
    EXPECT_EQ(day.records.RecordPayment("       Dinheiro", 700), JournalStatus::Ok);
    j = day.File();
    ASSERT_EQ(j.payments.size(), 1u);
    EXPECT_EQ(I64At(j.payments[0], 15), 700);
}

// ---- events and totals
// ---------------------------------------------------------------------------

TEST(JournalEvents, AnRzIsRecordedOnceWithTheLastValues) {
    Day day;
    jobs::JournalEvent lx{10, 0, 0, 0, 0, "LX", "20260309", "080000"};
    jobs::JournalEvent rz{11, 0, 0, 0, 5, "RZ", "20260309", "180000"};
    ASSERT_EQ(day.records.RecordEvent(lx), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordEvent(rz), JournalStatus::Ok);
    rz.coo = 12;
    rz.time = "181500";
    ASSERT_EQ(day.records.RecordEvent(rz), JournalStatus::Ok);
    const JournalFile j = day.File();
    ASSERT_EQ(j.log.size(), 2u);
    EXPECT_EQ(TextAt(j.log[0].record, 20, 2), "LX");
    const std::string& r = j.log[1].record;
    EXPECT_EQ(TextAt(r, 20, 2), "RZ");
    EXPECT_EQ(I32At(r, 0), 12);
    EXPECT_EQ(I32At(r, 16), 5);
    EXPECT_EQ(std::string(r, 22, 14), "20260309181500");
    EXPECT_EQ(j.logEnd, 190682u + 2 * 37);
}

// A reduction the printer refused takes its event back while it is the log's last record: the
// next events follow in order, and an event that is not the last stays.
TEST(JournalEvents, AnEventIsTakenBackOnlyWhileItIsTheLast) {
    Day day;
    const jobs::JournalEvent lx{10, 0, 0, 0, 0, "LX", "20260309", "080000"};
    const jobs::JournalEvent rz{11, 0, 0, 0, 5, "RZ", "20260309", "180000"};
    const jobs::JournalEvent cn{12, 3, 0, 0, 0, "CN", "20260309", "181000"};
    ASSERT_EQ(day.records.RecordEvent(lx), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordEvent(rz), JournalStatus::Ok);
    ASSERT_EQ(day.records.WithdrawEvent(rz), JournalStatus::Ok);
    JournalFile j = day.File();
    ASSERT_EQ(j.log.size(), 1u);
    EXPECT_EQ(j.logEnd, 190682u + 37);
    ASSERT_EQ(day.records.RecordEvent(cn), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordEvent(rz), JournalStatus::Ok);
    ASSERT_EQ(day.records.WithdrawEvent(lx), JournalStatus::Ok);  // not the last: stays
    ASSERT_EQ(day.records.WithdrawEvent(cn), JournalStatus::Ok);  // not the last either
    j = day.File();
    std::string order;
    for (const auto& r : j.log) order += TextAt(r.record, 20, 2);
    EXPECT_EQ(order, "LXCNRZ");
    EXPECT_EQ(j.logEnd, 190682u + 3 * 37);
}

TEST(JournalEvents, ACancelledReceiptMarksTheDocumentClosed) {
    Day day;
    ASSERT_EQ(day.records.OpenDocument(300, 0, 9, "20260309"), JournalStatus::Ok);
    ASSERT_EQ(day.records.RecordEvent({300, 9, 0, 0, 0, "NC", "20260309", "100000"}),
              JournalStatus::Ok);
    const JournalFile j = day.File();
    EXPECT_EQ(j.document[kDocStatus], 'S');
    ASSERT_EQ(j.log.size(), 1u);
    EXPECT_EQ(TextAt(j.log[0].record, 20, 2), "NC");
}

TEST(JournalTotals, SameNameReplacesAndTheRegionHoldsTwentyOne) {
    Day day;
    ASSERT_EQ(day.records.RecordNonFiscalTotal(5, "Sangria        ", 100), JournalStatus::Ok);
    // The first total extends the file past the 'E' region's first entry; the gap reads zero.
    JournalFile j = day.File();
    ASSERT_GE(j.bytes.size(), 189534u);
    EXPECT_EQ(j.bytes.substr(189330, 176), std::string(176, '\0'));
    ASSERT_EQ(day.records.RecordNonFiscalTotal(6, "Sangria        ", 250), JournalStatus::Ok);
    for (int i = 0; i < 25; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%-15s", ("Forma " + std::to_string(i)).c_str());
        ASSERT_EQ(day.records.RecordPaymentTotal(6, name, i), JournalStatus::Ok);
    }
    ASSERT_EQ(day.records.RecordPaymentTotal(6, "Forma 3        ", 333), JournalStatus::Ok);
    j = day.File();
    ASSERT_EQ(j.nonFiscalTotals.size(), 1u);
    EXPECT_EQ(I32At(j.nonFiscalTotals[0], 0), 6);
    EXPECT_EQ(I64At(j.nonFiscalTotals[0], 19), 250);
    ASSERT_EQ(j.paymentTotals.size(), 21u);
    EXPECT_EQ(I64At(j.paymentTotals[3], 19), 333);
    EXPECT_EQ(TextAt(j.paymentTotals[20], 4, 15), "Forma 20       ");
    EXPECT_TRUE(j.log.empty());  // the regions are not the log
}

// ---- the day opening --------------------------------------------------------------------------

TEST(JournalPendingDay, AnEarlierDayIsPendingUnlessForced) {
    struct Case {
        const char* dayDate;
        const char* today;
        bool force;
        bool pending;
    };
    const Case cases[] = {{"20260309", "20260310", false, true},
                          {"20260309", "20260310", true, false},
                          {"20260310", "20260310", false, false},
                          {"", "20260310", false, false}};
    for (const Case& c : cases) {
        Day day;
        if (*c.dayDate) {
            ASSERT_EQ(day.journal.SetDayDate(c.dayDate), JournalStatus::Ok);
        }
        bool pending = !c.pending;
        ASSERT_EQ(day.records.CheckPendingDay(c.today, c.force, &pending), JournalStatus::Ok);
        EXPECT_EQ(pending, c.pending) << c.dayDate << " " << c.force;
        EXPECT_TRUE(std::filesystem::exists(day.JournalPath()));
    }
}

TEST(JournalPendingDay, AnUndatedJournalHoldingADocumentIsArchivedWithItsLine) {
    Day day;
    day.Coupon(101);
    bool pending = true;
    ASSERT_EQ(day.records.CheckPendingDay("20260309", false, &pending), JournalStatus::Ok);
    EXPECT_FALSE(pending);
    EXPECT_FALSE(std::filesystem::exists(day.JournalPath()));
    std::ifstream log(day.dir.Path() + "/printer/temp_ctp.log", std::ios::binary);
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, jobs::kIncompleteDayLogLine);
    // Named by the clock's date, 2026-01-15.
    EXPECT_TRUE(std::filesystem::exists(day.dir.Path() + "/printer/TVDAT_ERRO_20260115.ZIP"));
}

// ---- tax codes
// -----------------------------------------------------------------------------------

TEST(JournalTaxCode, FromTheCodeSentAndTheTaxTable) {
    std::string table;
    for (const char* row : {"Ta1800", "Tb1200", "Sa0500", "Sb0200"})
        table += std::string(row) + std::string(17, '0');
    table += '\0';
    const std::pair<const char*, std::string> cases[] = {
        {"Ta", std::string("01T1800", 7)},    {"Tb", std::string("02T1200", 7)},
        {"TB", std::string("02T1200", 7)},    {"Sb", std::string("22S0200", 7)},
        {"Tc", std::string("03T    ", 7)},  // not in the table: no rate
        {"F", std::string("F1 \0\0\0\0", 7)}, {"I", std::string("I1 \0\0\0\0", 7)},
        {"N", std::string("N1 \0\0\0\0", 7)}, {"FS", std::string("FS1 \0\0\0", 7)},
        {"NS", std::string("NS1 \0\0\0", 7)},
    };
    for (const auto& [sent, code] : cases) {
        EXPECT_EQ(jobs::JournalTaxCode(sent, table), code) << sent;
    }
}

}  // namespace
