// A batch's field lengths: appended by the thousand across their growth, cut back when a
// document is dropped, and handed over with the batch.

#include "journal/ej_field_lengths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace journal {
namespace {

uint16_t Nth(size_t i) { return static_cast<uint16_t>(i * 7 + 3); }

void ExpectFirst(const EJFieldLengths& lengths, size_t n) {
    ASSERT_EQ(lengths.size(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(lengths.data()[i], Nth(i)) << i;
}

TEST(EJFieldLengths, KeepsEveryLengthAcrossItsGrowth) {
    EJFieldLengths lengths;
    EXPECT_EQ(lengths.size(), 0u);
    constexpr size_t kMany = 20000;  // beyond several growths
    for (size_t i = 0; i < kMany; ++i) lengths.push_back(Nth(i));
    ExpectFirst(lengths, kMany);
    // Cut back to a document's first field; what follows is appended from there.
    lengths.resize(kMany + 5);
    EXPECT_EQ(lengths.size(), kMany);
    lengths.resize(9000);
    for (size_t i = 9000; i < 12000; ++i) lengths.push_back(Nth(i));
    ExpectFirst(lengths, 12000);
    lengths.clear();
    lengths.push_back(Nth(0));
    ExpectFirst(lengths, 1);
}

TEST(EJFieldLengths, HandedOverWithItsLengthsAndLeftEmpty) {
    EJFieldLengths from;
    for (size_t i = 0; i < 5000; ++i) from.push_back(Nth(i));
    EJFieldLengths to(std::move(from));
    ExpectFirst(to, 5000);
    EXPECT_EQ(from.size(), 0u);  // NOLINT(bugprone-use-after-move): left empty and usable
    for (size_t i = 0; i < 3; ++i) from.push_back(Nth(i));
    ExpectFirst(from, 3);
    EJFieldLengths again;
    again.push_back(1);
    again = std::move(to);
    ExpectFirst(again, 5000);
    EXPECT_EQ(to.size(), 0u);  // NOLINT(bugprone-use-after-move)
    to.push_back(Nth(0));
    ExpectFirst(to, 1);
}

}  // namespace
}  // namespace journal
