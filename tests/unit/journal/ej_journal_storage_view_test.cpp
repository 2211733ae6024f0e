// The generation-III/IV storage hands out a document's bytes where they lie in its chunk cache;
// the stored texts read while the document is written must not load over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "journal/ej_engine.h"
#include "journal/ej_journal_storage.h"
#include "support/temp_dir.h"

namespace journal {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Record(Bytes& b, uint16_t code, const Bytes& body) {
    Put16(b, code);
    Put16(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}
Bytes Head(uint32_t number) {
    Bytes h;
    Put32(h, number);
    Put16(h, 9500);  // day
    Put32(h, 3600);  // seconds
    Put32(h, 0);     // link
    Put16(h, 1);     // CRZ
    Put32(h, 1);     // counter
    return h;
}

// A plain generation-3 dump: the identification, the journal start, a small coupon naming
// stored text 0, a coupon of 6 KB, then `texts` stored texts (the first "HELLO", each other k
// "T" and its number) and, last, the document table.
Bytes SmallThenLarge(uint32_t& textsAt, uint32_t texts = 1) {
    Bytes s(40, 0);
    std::vector<uint32_t> places;
    places.push_back(static_cast<uint32_t>(s.size()));
    Record(s, 12, {});
    Bytes identification(21, 0);
    identification[18] = 1;
    Record(s, kEJIdentificationRecord, identification);
    places.push_back(static_cast<uint32_t>(s.size()));
    Record(s, 13, {});
    Record(s, kEJHeadRecord, Head(0));
    places.push_back(static_cast<uint32_t>(s.size()));
    Record(s, 1, {});
    Record(s, kEJHeadRecord, Head(1));
    Record(s, kEJStoredLineRecord, {0, 0});
    Record(s, kEJEndDataRecord, Bytes(6, 0));
    places.push_back(static_cast<uint32_t>(s.size()));
    Record(s, 1, {});
    Record(s, kEJHeadRecord, Head(2));
    for (int i = 0; i < 30; ++i) Record(s, 0x0700, Bytes(200, 0x33));
    Record(s, kEJEndDataRecord, Bytes(6, 0));
    textsAt = static_cast<uint32_t>(s.size());
    for (uint32_t k = 0; k < texts; ++k) {
        const std::string text = k == 0 ? "HELLO" : "T" + std::to_string(k);
        Bytes slot(64, 0);
        slot[0] = static_cast<uint8_t>(text.size());
        std::copy(text.begin(), text.end(), slot.begin() + 1);
        s.insert(s.end(), slot.begin(), slot.end());
    }
    const uint32_t tableAt = static_cast<uint32_t>(s.size());
    for (uint32_t p : places) Put32(s, p);
    const char tag[] = "EJ34JRNL";
    std::copy_n(tag, 8, s.begin());
    s[8] = 3;
    s[9] = 1;
    Set32(s, 12, static_cast<uint32_t>(places.size()));
    Set32(s, 16, static_cast<uint32_t>(places.size()));
    Set32(s, 20, tableAt);
    Set32(s, 24, texts);
    Set32(s, 28, textsAt);
    Set32(s, 32, 1 << 20);
    Set32(s, 36, static_cast<uint32_t>(s.size()));
    Bytes file(kEJHeaderArea, 0);
    std::copy_n("ZEKTA", 5, file.begin());
    file.insert(file.end(), s.begin(), s.end());
    return file;
}

// SmallThenLarge written as "dump.bin" in the folder; its path.
std::string WrittenDump(const testsupport::TempDir& dir, uint32_t& textsAt, uint32_t texts = 1) {
    const std::string path = dir.File("dump.bin");
    const Bytes file = SmallThenLarge(textsAt, texts);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return path;
}

TEST(EJJournalStorageView, StoredTextsReadWhileADocumentIsWalkedLeaveItsBytes) {
    testsupport::TempDir dir("tavro_storage_view");
    uint32_t textsAt = 0;
    const std::string path = WrittenDump(dir, textsAt);
    EJDumpFile dump;
    ASSERT_TRUE(dump.Open(path));
    EJJournalStorage storage;
    ASSERT_TRUE(storage.Open(dump, 3)) << storage.Failure();
    EJStoredDocument d;
    ASSERT_TRUE(storage.ReadDocument(2, d)) << storage.Failure();
    // The text lies beyond the small chunk the coupon was read in, but near enough that a walk
    // would go on into it.
    ASSERT_GT(textsAt, d.records + 4096);
    const size_t n = static_cast<size_t>(d.end - d.records);
    const uint8_t* view = storage.View(d.records, n);
    ASSERT_NE(view, nullptr);
    const Bytes before(view, view + n);
    const char* text = nullptr;
    size_t length = 0;
    ASSERT_TRUE(storage.StoredText(0, text, length)) << storage.Failure();
    EXPECT_EQ(std::string(text, length), "HELLO");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), view));
    // The next document read ends the view; the storage reads on as before.
    ASSERT_TRUE(storage.ReadDocument(3, d)) << storage.Failure();
    EXPECT_EQ(d.number, 2u);
}

// The texts read once are what every reader of the same storage finds, each in its own opening.
TEST(EJJournalStorageView, TextsReadOnceAreSharedByTheReadersOfTheSameStorage) {
    testsupport::TempDir dir("tavro_storage_texts");
    uint32_t textsAt = 0;
    const std::string path = WrittenDump(dir, textsAt);
    EJDumpFile first, second;
    ASSERT_TRUE(first.Open(path) && second.Open(path));
    EJJournalStorage reader, other;
    ASSERT_TRUE(reader.Open(first, 3)) << reader.Failure();
    ASSERT_TRUE(other.Open(second, 3)) << other.Failure();
    const auto texts = reader.AllTexts();
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->size(), 64u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts->data()) + 1, 5), "HELLO");
    const auto text = [](EJJournalStorage& s) {
        const char* t = nullptr;
        size_t n = 0;
        return s.StoredText(0, t, n) ? std::string(t, n) : "fails: " + s.Failure();
    };
    // Read where they were given, not from the file again.
    auto given = std::make_shared<Bytes>(*texts);
    std::copy_n("WORLD", 5, given->begin() + 1);
    other.ShareTexts(given);
    EXPECT_EQ(text(other), "WORLD");
    // Texts of another storage's size are not taken; a new opening reads its own.
    other.ShareTexts(std::make_shared<Bytes>(128, 1));
    EXPECT_EQ(text(other), "HELLO");
    other.ShareTexts(given);
    ASSERT_TRUE(other.Open(second, 3));
    EXPECT_EQ(text(other), "HELLO");
    // A closed storage shares nothing.
    reader.Close();
    EXPECT_EQ(reader.AllTexts(), nullptr);
}

// A journal of more texts than are kept: those beyond are read each time they are asked for, from
// the file, and the texts are not shared (each reader keeps its own).
TEST(EJJournalStorageView, TextsBeyondTheKeptOnesAreReadWhereTheyLie) {
    testsupport::TempDir dir("tavro_storage_far");
    uint32_t textsAt = 0;
    const std::string path = WrittenDump(dir, textsAt, 4600);
    EJDumpFile file;
    ASSERT_TRUE(file.Open(path));
    EJJournalStorage storage;
    ASSERT_TRUE(storage.Open(file, 3)) << storage.Failure();
    EXPECT_EQ(storage.AllTexts(), nullptr);
    const auto text = [&](uint32_t k) {
        const char* t = nullptr;
        size_t n = 0;
        return storage.StoredText(k, t, n) ? std::string(t, n) : "fails: " + storage.Failure();
    };
    EXPECT_EQ(text(4550), "T4550");
    EXPECT_EQ(text(12), "T12");
    EXPECT_EQ(text(4599), "T4599");
    EXPECT_EQ(text(4550), "T4550");
    EXPECT_EQ(text(0), "HELLO");
    EXPECT_NE(text(4600).find("stored text 4600 is not in the journal"), std::string::npos)
        << text(4600);
}

}  // namespace
}  // namespace journal
