// "ptable.bin" with the card-method check injected: the record on disk, the growth by payments,
// the lookups a card voucher makes, and what a missing, short or damaged file gives.

#include "operations/payment_order_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "unit/operations/document_fixture.h"

namespace operations {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Tests the payment order table against real files in a per-test printer folder, with the card
// check replaced by a lambda over a set of method numbers. Reset writes a fresh record, Register
// adds to it for each payment, Load reads it back, and Lookup maps a payment's counter to its card
// order. Some tests write raw bytes first, to see how Load treats short or damaged files.
class PaymentOrderTableTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The trailing slash matters because File() appends the name straight onto this string.
        folder_ = (Dir() / "printer").string() + "/";
        fs::create_directories(folder_);
        Core().printerFolder = folder_;
    }
    PaymentOrderTable Table() {
        // The injected check answers 0 for a card method and 1 otherwise, and counts its calls in
        // checks. With cardMethods {2, 3}, method 1 is cash.
        return PaymentOrderTable(Core(), [this](int method) {
            ++checks;
            return cardMethods.count(method) != 0 ? 0 : 1;
        });
    }
    std::string File() const { return folder_ + "ptable.bin"; }
    std::string Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::string& bytes) const {
        std::ofstream(File(), std::ios::binary) << bytes;
    }

    std::set<int> cardMethods{2, 3};
    int checks = 0;
    std::string folder_;
};

TEST_F(PaymentOrderTableTest, ResetWritesAZeroRecordWithItsNumber) {
    ASSERT_EQ(Table().Reset(123), 0);
    const std::string bytes = Bytes();
    // The record is 266 bytes. The number goes in as the text "123" at offset 0x100, and every
    // other byte stays zero.
    ASSERT_EQ(bytes.size(), 266u);
    std::string expected(266, '\0');
    expected.replace(0x100, 3, "123");
    EXPECT_EQ(bytes, expected);
}

TEST_F(PaymentOrderTableTest, CardPaymentsAreNumberedInTheirOwnOrder) {
    PaymentOrderTable table = Table();
    ASSERT_EQ(table.Reset(1), 0);
    ASSERT_EQ(table.Register(1), 0);  // cash
    ASSERT_EQ(table.Register(2), 0);  // card
    ASSERT_EQ(table.Register(3), 0);  // card
    PaymentOrderTable::Record record;
    ASSERT_EQ(table.Load(record), 0);
    // counter counts every payment (three here), while count counts only the card ones (two).
    EXPECT_EQ(record.counter, 3);
    EXPECT_EQ(record.count, 2);
    struct Case {
        int key;
        int result;
        int value;
    };
    // Key 3, the third payment, was the second card payment, so its value is 2. Key 1 was cash, so
    // Lookup returns 1 and leaves value at -7.
    for (const Case& c : {Case{3, 0, 2}, Case{2, 0, 1}, Case{1, 1, -7}}) {
        int value = -7;
        EXPECT_EQ(table.Lookup(c.key, value), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

TEST_F(PaymentOrderTableTest, MissingFileFailsQuietlyAndIsNotCreated) {
    int value = 9;
    EXPECT_EQ(Table().Lookup(1, value), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(Table().Register(2), 1);
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(PaymentOrderTableTest, ShortFileLeavesTheRestZero) {
    std::string bytes(8, '\0');
    // Entries start at offset 0: a four-byte little-endian key, then its value.
    bytes[0] = 5;  // key 5
    bytes[4] = 1;  // value 1
    WriteBytes(bytes);
    PaymentOrderTable::Record record;
    ASSERT_EQ(Table().Load(record), 0);
    EXPECT_EQ(record.entries[0].key, 5);
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.counter, 0);
    int value = 0;
    EXPECT_EQ(Table().Lookup(5, value), 1);  // no valid entries
}

TEST_F(PaymentOrderTableTest, DamagedCountIsClamped) {
    struct Case {
        uint32_t count;
        int32_t loaded;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, 0}, Case{1000, 31}, Case{7, 7}}) {
        std::string bytes(266, '\0');
        // Writes the count little-endian at offset 0xFC. 0xFFFFFFFF loads as 0, 1000 is cut to 31,
        // and 7 passes unchanged.
        for (int i = 0; i < 4; ++i)
            bytes[0xFC + i] = static_cast<char>((c.count >> (8 * i)) & 0xFF);
        WriteBytes(bytes);
        PaymentOrderTable::Record record;
        ASSERT_EQ(Table().Load(record), 0);
        EXPECT_EQ(record.count, c.loaded) << c.count;
    }
}

TEST_F(PaymentOrderTableTest, ThirtySecondCardPaymentIsNotRegistered) {
    PaymentOrderTable table = Table();
    ASSERT_EQ(table.Reset(1), 0);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(table.Register(2), 0);
    PaymentOrderTable::Record record;
    ASSERT_EQ(table.Load(record), 0);
    // Only 31 card entries fit. The 32nd payment still advances counter but adds no entry, so key
    // 32 is not found.
    EXPECT_EQ(record.count, 31);
    EXPECT_EQ(record.counter, 32);  // the counter is never overwritten
    int value = 0;
    EXPECT_EQ(table.Lookup(31, value), 0);
    EXPECT_EQ(value, 31);
    EXPECT_EQ(table.Lookup(32, value), 1);
}

TEST_F(PaymentOrderTableTest, UnwiredCardCheckCountsNoPaymentAsCard) {
    PaymentOrderTable table(Core(), {});
    ASSERT_EQ(table.Reset(1), 0);
    // An empty check function makes every method count as non-card.
    ASSERT_EQ(table.Register(2), 0);
    PaymentOrderTable::Record record;
    ASSERT_EQ(table.Load(record), 0);
    EXPECT_EQ(record.counter, 1);
    EXPECT_EQ(record.count, 0);
}

}  // namespace
}  // namespace operations
