/*
 * Checks that EJPageState::WriteRun, given a run of fields laid end to end with their lengths,
 * leaves a page just as calling Write once per field would. Each run is tried from pages already
 * holding 0, 2, 30, 61 or 64 bytes, with each delivered count from zero to one past the run's
 * field count, both resumed flags and both mark-skip settings. The field-by-field page is the
 * reference, and the full answer and every compared member must agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "journal/ej_dump_interface.h"

namespace journal {
namespace {

// A run of fields is written as the field writer writes them one by one: the same bytes, counts,
// mark and page-full answer, from every starting state.
TEST(EJPageState, ARunOfFieldsIsWrittenAsFieldByField) {
    using Page = EJPageState<64, 80>;
    const std::vector<std::vector<uint16_t>> runs = {
        {3},         {64},          {65},         {8, 8, 8, 8, 8, 8, 8, 8},
        {20, 1, 40}, {62, 1, 1, 1}, {5, 59, 2},   {30, 30, 3, 1},
        {1, 1, 1},   {33, 31, 1},   {10, 60, 10}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}};
    int cases = 0;
    for (const auto& lengths : runs) {
        std::vector<uint8_t> bytes;
        // Field i is filled with 0x10 + i, so a field written at the wrong offset or with the
        // wrong length shows up when the buffers are compared.
        for (size_t i = 0; i < lengths.size(); ++i)
            bytes.insert(bytes.end(), lengths[i], static_cast<uint8_t>(0x10 + i));
        for (uint32_t filled : {0u, 2u, 30u, 61u, 64u}) {
            for (uint32_t delivered = 0; delivered <= lengths.size() + 1; ++delivered) {
                for (const bool resumed : {false, true}) {
                    for (const bool markSkips : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "run " << lengths.size() << "/" << lengths[0] << " filled "
                                     << filled << " delivered " << delivered << " resumed "
                                     << resumed << " mark skips " << markSkips);
                        Page start;
                        start.length = filled;
                        // The bytes already on the page are 0xAA, unlike any field byte, so a
                        // write over them is caught.
                        for (uint32_t i = 0; i < filled; ++i) start.buffer[i] = 0xAA;
                        start.fieldsDelivered = delivered;
                        start.resumed = resumed;
                        // Both pages are copies of the same start, so the comparisons below see
                        // only what the two write paths did.
                        Page one = start;
                        bool oneFull = false;
                        const uint8_t* p = bytes.data();
                        for (const uint16_t n : lengths) {
                            oneFull = one.Write(p, n, markSkips);
                            p += n;
                        }
                        Page run = start;
                        const bool runFull =
                            run.WriteRun(bytes.data(), lengths.data(), lengths.size(), markSkips);
                        ASSERT_EQ(runFull, oneFull);
                        ASSERT_EQ(run.length, one.length);
                        ASSERT_TRUE(run.buffer == one.buffer);
                        ASSERT_EQ(run.fieldsDelivered, one.fieldsDelivered);
                        ASSERT_EQ(run.fieldsCounted, one.fieldsCounted);
                        ASSERT_EQ(run.resumed, one.resumed);
                        ASSERT_EQ(run.full, one.full);
                        ++cases;
                    }
                }
            }
        }
    }
    // Twelve runs with 68 delivered values among them, times 5 fills and 4 flag pairs, make 1360
    // cases; the bound only checks that the loops ran.
    EXPECT_GT(cases, 500);
}

}  // namespace
}  // namespace journal
