// The fixed parameter-error words name no argument: each says in the day log what was wrong, and
// the record keeps that account with the word until the next outcome.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/argument_validator.h"
#include "core/call_log.h"
#include "core/last_error.h"
#include "downloads/detail_tape_downloads.h"
#include "downloads/fiscal_memory_mirror.h"
#include "filejobs/data_file_job.h"
#include "operations/check_station.h"
#include "operations/fiscal_memory_readings.h"

namespace {

std::string LineOf(const core::Refusal& r) {
    return core::RefusalLine(r.word, r.kind, r.argument, r.reason);
}

TEST(FixedRefusalWords, EachWordHasItsOwnReason) {
    using jobs::FiscalMemoryMirror;
    namespace dfj = jobs::datafilejob;
    struct Row {
        int word;
        const char* reason;
    };
    const Row rows[] = {
        {dfj::kFirstDateInvalid, dfj::RefusalReason(dfj::kFirstDateInvalid)},
        {dfj::kLastDateInvalid, dfj::RefusalReason(dfj::kLastDateInvalid)},
        {dfj::kFirstTextEmpty, dfj::RefusalReason(dfj::kFirstTextEmpty)},
        {dfj::kLastTextEmpty, dfj::RefusalReason(dfj::kLastTextEmpty)},
        {dfj::kLastBelowFirst, dfj::RefusalReason(dfj::kLastBelowFirst)},
        {dfj::kRangeKindInvalid, dfj::RefusalReason(dfj::kRangeKindInvalid)},
        {dfj::kCotepeKindInvalid, dfj::RefusalReason(dfj::kCotepeKindInvalid)},
        {dfj::kOutputUnusable, dfj::RefusalReason(dfj::kOutputUnusable)},
        {dfj::kOutputNotForRange, dfj::RefusalReason(dfj::kOutputNotForRange)},
        {dfj::kImageNotUsable, dfj::RefusalReason(dfj::kImageNotUsable)},
        {dfj::kDownloadedTapeUnreadable, dfj::RefusalReason(dfj::kDownloadedTapeUnreadable)},
        {dfj::kFirstNumberInvalid, dfj::RefusalReason(dfj::kFirstNumberInvalid)},
        {dfj::kLastNumberInvalid, dfj::RefusalReason(dfj::kLastNumberInvalid)},
        {FiscalMemoryMirror::kImageNotUsableWord,
         FiscalMemoryMirror::RefusalReason(FiscalMemoryMirror::kImageNotUsableWord)},
        {FiscalMemoryMirror::kRangeNotValidWord,
         FiscalMemoryMirror::RefusalReason(FiscalMemoryMirror::kRangeNotValidWord)},
        {FiscalMemoryMirror::kUnusablePathWord,
         FiscalMemoryMirror::RefusalReason(FiscalMemoryMirror::kUnusablePathWord)},
        {operations::kBufferTooSmall, operations::kBufferTooSmallRefusal.reason},
        {operations::CheckStation::kParameterBadStation,
         operations::CheckStation::kBadStationRefusal.reason},
        {jobs::kDumpConversionFailed, jobs::kDumpConversionFailedReason},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        ASSERT_NE(row.reason, nullptr);
        ASSERT_NE(std::string(row.reason), "");
        char head[32];
        std::snprintf(head, sizeof head, "Parameter error %04X: ", row.word);
        EXPECT_EQ(LineOf(core::Refusal::Fixed(row.word, row.reason)),
                  head + std::string(row.reason));
    }
    // A word that is not the layer's has no reason of the layer's to give.
    EXPECT_EQ(dfj::RefusalReason(0x0101), nullptr);
    EXPECT_EQ(FiscalMemoryMirror::RefusalReason(0x0101), nullptr);
    // The words stay what callers read.
    EXPECT_EQ(operations::kBufferTooSmallRefusal.word, 0x0707);
    EXPECT_EQ(operations::CheckStation::kBadStationRefusal.word, 0x0211);
}

TEST(FixedRefusalWords, TheLineNamesTheArgumentWhereThereIsOne) {
    EXPECT_EQ(LineOf(core::Refusal::OfArgument(core::kArgumentMissingOrEmpty, 3)),
              "Parameter error 0603: argument 3: missing or empty");
    // The document path's own word for a number keeps its word and says it was a number.
    EXPECT_EQ(LineOf(core::Refusal::OfArgument(0x0902, core::kArgumentBadNumber, 2)),
              "Parameter error 0902: argument 2: no number its field takes");
    EXPECT_EQ(LineOf(core::Refusal::Explained(0x0602, 2, "longer than a reduction counter")),
              "Parameter error 0602: argument 2: longer than a reduction counter");
    EXPECT_EQ(LineOf(core::Refusal::Fixed(0x0707, "too small")), "Parameter error 0707: too small");
}

TEST(FixedRefusalWords, TheRecordKeepsTheReasonWithItsWord) {
    core::LastErrorRecord e;
    e.Refuse(core::Refusal::Fixed(0x0B08, "unusable"), 1);
    EXPECT_EQ(e.parameterError, 0x0B08);
    EXPECT_EQ(e.libraryResult, 1);
    EXPECT_STREQ(e.refusalReason, "unusable");
    const uint32_t stored = e.refusalsStored;

    // Abandoning a document after the refusal runs the library's own steps; the refusal put
    // back is the same refusal, with its reason, and is not counted again.
    const core::LastErrorRecord refused = e;
    e.SetLastResult(0, 1, 2, 3);
    EXPECT_EQ(e.parameterError, 0);
    EXPECT_EQ(e.refusalReason, nullptr);
    e.KeepRefusalOf(refused);
    EXPECT_EQ(e.parameterError, 0x0B08);
    EXPECT_STREQ(e.refusalReason, "unusable");
    EXPECT_EQ(e.refusalsStored, stored);

    // The next refusal for an argument does not inherit the earlier reason.
    e.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, 2));
    EXPECT_EQ(e.refusalReason, nullptr);
    EXPECT_EQ(e.refusalKind, core::kArgumentMissing);
    EXPECT_EQ(e.refusalArgument, 2);
    EXPECT_EQ(e.refusalsStored, stored + 1);
}

}  // namespace
