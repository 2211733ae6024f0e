// The second set's memory images over the printer's own memories: a day of two coupons closed by
// the second set's reduction Z, then the detail-tape image (68) of each range form and the
// fiscal-memory image (67), as docs/image-formats.md lays them out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "detail_tape_memory.h"
#include "fiscal_memory.h"
#include "memory_format.h"
#include "native_command_test.h"

namespace emulator {
namespace {

class DkrImagesTest : public NativeCommandTest {
protected:
    void SellAndClose(const char* price) {
        ASSERT_EQ(Dkr(0x01, {"", "", ""}).status.errorClass, 0);
        ASSERT_EQ(
            Dkr(0x02, {"1", "Pao", "T1", "UN", "1000", "3", price, "2", "T"}).status.errorClass, 0);
        ASSERT_EQ(Dkr(0x04, {"1", price, "1", "", "1"}).status.errorClass, 0);
        ASSERT_EQ(Dkr(0x05, {"0", "0", ""}).status.errorClass, 0);
    }

    // The whole answer of a block command: its blocks joined, each less its item's '|'.
    static std::string Image(const DkrResult& result) {
        std::string image = result.data.substr(0, result.data.size() - 1);
        for (const std::string& block : result.laterBlocks)
            image += block.substr(0, block.size() - 1);
        return image;
    }
    static uint16_t NativeCode(const DkrResult& result) {
        return static_cast<uint16_t>(result.status.field6 << 8 | result.status.subcode);
    }
};

TEST_F(DkrImagesTest, DetailImageHoldsTheDocumentsOfEachRange) {
    SellAndClose("100");
    SellAndClose("250");
    ASSERT_EQ(Dkr(0x15, {"", "", "0"}).status.errorClass, 0) << "the second set's reduction Z";
    const std::string today = DateText(MomentOf(kHostEpoch).day, false);
    struct Case {
        std::vector<std::string> params;
        const char* firstCoo;
        const char* lastCoo;
    };
    const Case cases[] = {
        {{"3", "1", "1"}, "0000001", "0000001"},  // by COO: the first coupon alone
        {{"3", "2", "3"}, "0000002", "0000003"},  // the second coupon and the reduction
        {{"2", "1", "1"}, "0000001", "0000003"},  // by CRZ: the whole day
        {{"1", today, today}, "0000001", "0000003"},
        {{"4", "", ""}, "0000001", "0000003"},  // the whole memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params[0] + " " + c.params[1]);
        const DkrResult result = Dkr(0x68, c.params);
        ASSERT_EQ(result.status.errorClass, 0);
        EXPECT_EQ(result.data.size(), kStreamHeaderSize + 1) << "the header is the first block";
        const std::string image = Image(result);
        EXPECT_EQ(image.substr(0, 5), "ZEKTA");
        EXPECT_EQ(image[107], '2');
        EXPECT_EQ(image.substr(69, 7), c.firstCoo);
        EXPECT_EQ(image.substr(76, 7), c.lastCoo);
        EXPECT_EQ(image.substr(image.size() - 12),
                  std::string("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12))
            << "generation 3 ends with its end mark";
    }
    EXPECT_EQ(NativeCode(Dkr(0x68, {"3", "50", "60"})), 0x0915) << "no document there";
    EXPECT_EQ(NativeCode(Dkr(0x68, {"3", "3", "1"})), 0x0914) << "no range";

    state.SetInt("dkr_mfd_parts", 1);
    const DkrResult parts = Dkr(0x68, {"3", "1", "3"});
    ASSERT_EQ(parts.status.errorClass, 0);
    EXPECT_EQ(parts.data.substr(kStreamHeaderSize - 1), "8|")
        << "the first block ends with the header kind of a memory in parts";
}

TEST_F(DkrImagesTest, FiscalMemoryImageAndRecordRowsShowTheReductions) {
    SellAndClose("100");
    ASSERT_EQ(Dkr(0x15, {"", "", "0"}).status.errorClass, 0);
    state.SetInt("clock_offset_s", 86400);  // the next day: two coupons, then its reduction
    SellAndClose("100");
    SellAndClose("200");
    ASSERT_EQ(Dkr(0x15, {"", "", "0"}).status.errorClass, 0);
    const std::string image = Image(Dkr(0x67, {"3", "", ""}));
    EXPECT_EQ(image.substr(0, 5), "ZEKTA");
    EXPECT_EQ(image[107], '1');
    EXPECT_NE(image.find("<?xml"), std::string::npos) << "closing data after the records";
    CommandContext context{state, kHostEpoch, 0};
    struct Case {
        const char* record;
        std::string expected;  // CRZ|date|time|COO|first COO|, the time left out
    };
    const Case cases[] = {
        {"1", "1|" + DateText(MomentOf(kHostEpoch).day, false) + "|2|1|"},
        {"2", "2|" + DateText(MomentOf(kHostEpoch + 86400).day, false) + "|5|3|"},
    };
    for (const Case& c : cases) {
        const auto row = table.RunDataQuery(context, 17, c.record);
        ASSERT_TRUE(row.has_value()) << c.record;
        std::vector<std::string> fields = Split(*row, '|');
        ASSERT_GE(fields.size(), 3u);
        fields.erase(fields.begin() + 2);
        std::string joined;
        for (const std::string& f : fields) joined += f.empty() ? "" : f + "|";
        EXPECT_EQ(joined, c.expected);
    }
    EXPECT_FALSE(table.RunDataQuery(context, 17, "3").has_value()) << "two reductions only";

    // A range keeps the records outside the reductions and the reductions it names.
    struct Range {
        std::vector<std::string> params;
        std::vector<uint32_t> crz;  // of the 0x22 records the image holds
    };
    const Range ranges[] = {
        {{"2", "2", "2"}, {2}},  // by CRZ
        {{"0", "1", "2"}, {1}},  // by COO: the first day's reduction has COO 2
        {{"0", "3", "5"}, {2}},
        {{"3", "", ""}, {1, 2}},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.params[0] + " " + r.params[1]);
        const std::string bytes = Image(Dkr(0x67, r.params));
        const size_t end = bytes.find("<?xml");
        ASSERT_NE(end, std::string::npos);
        std::vector<uint32_t> crz;
        size_t identification = 0;
        for (const MfRecord& record : ParseMfRecords(bytes.substr(108, end - 108))) {
            if (record.type == kMfReductionZ) crz.push_back(ByteReader(record.data).U16());
            identification += record.type == kMfIdentification;
        }
        EXPECT_EQ(crz, r.crz);
        EXPECT_EQ(identification, 1u) << "the fiscalisation's records stay";
    }
    EXPECT_EQ(NativeCode(Dkr(0x67, {"2", "3", "1"})), 0x0914);
}

// A reduction Z of the second set is written into the memories once, whether its handler calls the
// native one directly or runs it through the table (which records on its own).
TEST_F(DkrImagesTest, AReductionIsRecordedOnceHoweverItRunsItsNativeTwin) {
    for (const bool throughTheTable : {false, true}) {
        SCOPED_TRACE(throughTheTable);
        state = PrinterState();
        table.AddDkr(0x15, "reduction Z", [throughTheTable](CommandContext& c, const DkrRequest&) {
            NativeRequest native;
            native.hasCode = native.hasExtension = true;
            native.code = 0x0801;
            const NativeResult r = throughTheTable ? c.table->RunNative(c, native)
                                                   : c.table->NativeHandlerOf(0x0801)(c, native);
            return r.returnCode == kRcOk ? DkrResult{} : DkrRefused(r.returnCode);
        });
        SellAndClose("100");
        ASSERT_EQ(Dkr(0x15, {"", "", "0"}).status.errorClass, 0);
        EXPECT_EQ(FiscalMemory(state).Reductions().size(), 1u);
        size_t reductionsOnTape = 0;
        for (const TapeEntry& e : IndexTape(state.Attachment("mfd")))
            reductionsOnTape += e.type == kTapeReductionZ;
        EXPECT_EQ(reductionsOnTape, 1u);
    }
}

}  // namespace
}  // namespace emulator
