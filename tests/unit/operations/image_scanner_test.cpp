// The image scanner's operations: single-byte parameters on the wire, the reply bytes in their
// slots, signed values, and the strict outcome that leaves every output untouched on a refusal.

#include "operations/image_scanner.h"

#include <gtest/gtest.h>

#include <functional>

#include "document_fixture.h"

namespace operations {
namespace {

using testing_support::Answer;
using testing_support::DocumentTest;

class ImageScannerTest : public DocumentTest {
protected:
    // Each call builds a fresh ImageScanner over the same Core(), so lastError carries over from
    // one scanner to the next, as the refusal test relies on.
    ImageScanner Scanner() { return ImageScanner(Core()); }
    // Every command the fake printer receives from now on gets this return code and these reply
    // fields. The lambda captures by value, so the fields outlive the call.
    void AnswerWith(uint16_t returnCode, std::vector<std::string> fields) {
        printer->script = [=](const testing_support::ReceivedCommand&) {
            return Answer::Native(returnCode, fields);
        };
    }
};

TEST_F(ImageScannerTest, RequestsCarryOneByteAField) {
    // Output slots shared by reference with the case lambdas. Their values are not checked here,
    // only what goes on the wire.
    int a = 0, b = 0, c = 0, d = 0;
    // data has 2048 bytes and item has 4, the sizes that Continue writes into.
    uint8_t data[2048], item[4];
    struct Case {
        const char* name;
        std::function<int(ImageScanner)> call;
        const char* code;
        std::vector<std::string> params;
    };
    // Each numeric argument goes out as one raw byte. SetArea's 44 becomes 0x2C and 255 becomes
    // 0xFF. SetCrop's 0 is written as std::string(1, '\0') because a "" literal would be an empty
    // field, not a single NUL byte.
    const Case cases[] = {
        {"set area",
         [](ImageScanner s) { return s.SetArea(1, 2, 44, 255); },
         "0741",
         {"\x01", "\x02", std::string(1, '\x2C'), "\xFF"}},
        {"get area ends with an empty field",
         [&](ImageScanner s) { return s.GetArea(&a, &b, &c, &d); },
         "0742",
         {""}},
        {"set crop",
         [](ImageScanner s) { return s.SetCrop(3, 0, 9, 8, 7); },
         "0743",
         {"\x03", std::string(1, '\0'), "\x09", "\x08", "\x07"}},
        {"get crop",
         [&](ImageScanner s) { return s.GetCrop(3, &a, &b, &c, &d); },
         "0744",
         {"\x03"}},
        {"clear crop", [](ImageScanner s) { return s.ClearCrop(2); }, "0745", {"\x02"}},
        {"pre-scan", [&](ImageScanner s) { return s.PreScan(&a, &b); }, "0746", {}},
        {"continue", [&](ImageScanner s) { return s.Continue(data, item); }, "0748", {}},
        {"end", [](ImageScanner s) { return s.End(); }, "0749", {}},
        {"cancel", [](ImageScanner s) { return s.Cancel(); }, "074A", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared per case so that Last() refers to this case's command only.
        printer->received.clear();
        ASSERT_EQ(k.call(Scanner()), 0);
        EXPECT_EQ(Last().code, k.code);
        // Every scanner command carries the extension "0000".
        EXPECT_EQ(Last().extension, "0000");
        EXPECT_EQ(Last().params, k.params);
    }
}

TEST_F(ImageScannerTest, RepliesAreReadAsSignedBytesInTheirSlots) {
    // A reply of 0xFF in the first slot reads back as -1, a signed byte. The second PreScan slot
    // is expected to come back as 0x202020 from the single byte 0x20.
    AnswerWith(0, {"\xFF", "\x20"});
    int a = 0, b = 0;
    ASSERT_EQ(Scanner().PreScan(&a, &b), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0x202020);

    // The first GetCrop slot is the crop number sent, so the four outputs read the fields after
    // it. 0x80 gives -128, an empty field gives 0 and 0x7F gives 127. The 9s show that every
    // output is written.
    AnswerWith(0, {"\x05", "\x80", "", "\x7F"});
    int l = 9, t = 9, r = 9, bt = 9;
    ASSERT_EQ(Scanner().GetCrop(1, &l, &t, &r, &bt), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, bt}), std::vector<int>({5, -128, 0, 127}));

    std::vector<std::string> fields;
    // Eleven fields of "ABCD", one per Start output.
    for (int i = 0; i < 11; ++i) fields.push_back(std::string("ABCDEF").substr(0, 4));
    AnswerWith(0, fields);
    std::array<std::array<uint8_t, 4>, 11> items;
    // 0xEE marks bytes never written, so the zeros expected past each width show that Start clears
    // the rest of the slot.
    for (auto& item : items) item.fill(0xEE);
    std::array<uint8_t*, 11> outs;
    for (size_t i = 0; i < 11; ++i) outs[i] = items[i].data();
    ASSERT_EQ(Scanner().Start(1, outs), 0);
    // The bytes Start takes per output. For example, output 2 has width 2, so it ends up as
    // 'A','B',0,0.
    const size_t widths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4};
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(items[i][k], k < widths[i] ? static_cast<uint8_t>('A' + k) : 0);
    }
    // Start's single argument goes out as one byte, like the request parameters in the earlier
    // test.
    EXPECT_EQ(Last().params, std::vector<std::string>{"\x01"});
}

TEST_F(ImageScannerTest, ContinueCopiesThePieceAndItsItem) {
    uint8_t data[2048], item[4] = {9, 9, 9, 9};
    // 0xEE marks the bytes that Continue does not copy.
    std::fill(std::begin(data), std::end(data), 0xEE);
    AnswerWith(0, {"", "\x01"});
    ASSERT_EQ(Scanner().Continue(data, item), 0);
    EXPECT_EQ(data[0], 0xEE);  // an empty piece copies nothing
    // A one-byte item reply overwrites all four item bytes: 1 followed by three zeros.
    EXPECT_EQ(std::vector<uint8_t>(item, item + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    // A 3000-byte piece overflows the buffer. Only the first 2047 bytes are copied, so data[2047]
    // keeps its 0xEE.
    AnswerWith(0, {std::string(3000, '\x1B'), ""});
    ASSERT_EQ(Scanner().Continue(data, item), 0);
    EXPECT_EQ(data[2046], 0x1B);
    EXPECT_EQ(data[2047], 0xEE);  // at most 2,047 bytes of a piece
    // An empty item field writes zero into item[0].
    EXPECT_EQ(item[0], 0);
}

TEST_F(ImageScannerTest, RefusalLeavesEveryOutputUntouched) {
    // Every command is refused with return code 0x0102, even though its reply fields would
    // otherwise fill the outputs.
    AnswerWith(0x0102, {"\x05", "\x20", "\x01", "\x02"});
    int a = 7, b = 7, c = 7, d = 7;
    // A refusal returns 1.
    EXPECT_EQ(Scanner().PreScan(&a, &b), 1);
    EXPECT_EQ(Scanner().GetArea(&a, &b, &c, &d), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({7, 7, 7, 7}));
    EXPECT_EQ(Scanner().SetArea(1, 2, 3, 4), 1);
    EXPECT_EQ(Scanner().End(), 1);
    // The return code of the last refused call stays in Core().lastError.
    EXPECT_EQ(Core().lastError.returnCode, 0x0102);
    // A null output pointer is refused. The test expects parameterError 0x102 after it.
    EXPECT_EQ(Scanner().GetArea(&a, nullptr, &c, &d), 1);
    EXPECT_EQ(Core().lastError.parameterError, 0x102);
}

}  // namespace
}  // namespace operations
