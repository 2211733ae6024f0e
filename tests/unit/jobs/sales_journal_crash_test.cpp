// The journal against a writer killed at random moments and against a write that fails half way:
// a fresh opening finds every operation that returned, whole, and a seal that matches.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jobs/journal_seal.h"
#include "jobs/sales_journal.h"
#include "platform/clock.h"
#include "support/journal_file_reader.h"
#include "support/temp_dir.h"

namespace {

using jobs::JournalStatus;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string U32(uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

struct Folders {
    testsupport::TempDir dir{"journal-crash"};
    Folders() {
        mkdir((dir.Path() + "/printer").c_str(), 0777);
        mkdir((dir.Path() + "/work").c_str(), 0777);
    }
    std::string Work() const { return dir.Path() + "/work"; }
    std::string JournalPath() const { return Work() + "/temp_ctp.dat"; }
    JournalStatus Start(jobs::SalesJournal& j) const {
        return j.SetPaths(dir.Path(), dir.Path() + "/printer", Work(), "temp_ctp.dat");
    }
    bool SealMatches() const {
        return journaltest::UnmaskedSealHex(Work() + "/temp_jornal_info.dat",
                                            jobs::DefaultJournalIntegrityMask().data()) ==
               journaltest::Sha1Hex(ReadAll(JournalPath()));
    }
};

// The writer's operations, numbered from 1: number n sets the expected CRZ to n when n is a
// multiple of 3, appends an event of COO n when n % 3 == 1, and otherwise puts a document of COO
// n with one item into the slots and commits it.
JournalStatus RunOperation(jobs::SalesJournal& journal, uint32_t n) {
    if (n % 3 == 0) return journal.SetDayOpeningCrz(n);
    if (n % 3 == 1) {
        std::string event(36, '\0');
        std::memcpy(event.data(), U32(n).data(), 4);
        std::memcpy(event.data() + 20, "CN20260115100000", 16);
        return journal.AppendLogRecord('T', event);
    }
    const JournalStatus put = journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
        std::string doc(190, '\0');
        std::memcpy(doc.data(), U32(n).data(), 4);      // CCF
        std::memcpy(doc.data() + 8, U32(n).data(), 4);  // COO
        std::string item(188, '\0');
        std::memcpy(item.data(), U32(1).data(), 4);
        std::memcpy(item.data() + 18, "ITEM", 4);
        change.Put(644, doc);
        change.Put(834, item);
        change.PutU32(443, 834 + 188);
        return true;
    });
    if (put != JournalStatus::Ok) return put;
    return journal.CommitDocument();
}

// What the journal holds: the numbers of its log's events and documents, in order.
struct Recorded {
    std::vector<uint32_t> logged;
    uint32_t expectedCrz = 0;
    bool torn = false;
    size_t unknownBytes = 0;
    std::string slotItems;  // description of item slot 1
};

Recorded ReadRecorded(const std::string& path) {
    const auto j = journaltest::ReadJournalFile(path);
    Recorded r;
    for (const auto& record : j.log) {
        if (record.tag == 'T') r.logged.push_back(journaltest::U32At(record.record, 0));
        if (record.tag == 'M') r.logged.push_back(journaltest::U32At(record.record, 8));
    }
    r.expectedCrz = j.expectedCrz;
    // Once the log has begun, the file ends where the header says the log does.
    r.torn = j.torn || (j.bytes.size() > 190682 && j.logEnd != j.bytes.size());
    r.unknownBytes = j.unknownBytes.size();
    return r;
}

uint32_t LastApplied(const Recorded& r) {
    uint32_t last = r.expectedCrz;
    for (uint32_t n : r.logged) last = std::max(last, n);
    return last;
}

TEST(SalesJournalCrash, AWriterKilledAtRandomMomentsLosesNoReturnedOperation) {
    Folders folders;
    {
        platform::FakeClock clock;
        jobs::SalesJournal journal(clock);
        ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
    }
    std::mt19937 random(20261214);
    // The kill comes after a random number of operations returned and a random pause: a change
    // takes a few fsyncs (some milliseconds), so the pause lands anywhere inside the next one or
    // two, whatever the machine's load.
    std::uniform_int_distribution<int> done(0, 3);
    std::uniform_int_distribution<int> pause(0, 15000);  // microseconds
    uint32_t returned = 0;
    uint32_t awaited = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const uint32_t before = LastApplied(ReadRecorded(folders.JournalPath()));
        const uint32_t from = before + 1;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            platform::FakeClock clock;
            jobs::SalesJournal journal(clock);
            if (folders.Start(journal) != JournalStatus::Ok) _exit(2);
            const uint32_t ready = 0;
            if (write(reports[1], &ready, sizeof ready) != sizeof ready) _exit(4);
            for (uint32_t n = from;; ++n) {
                if (RunOperation(journal, n) != JournalStatus::Ok) _exit(3);
                // Reported only once the operation returned.
                if (write(reports[1], &n, sizeof n) != sizeof n) _exit(4);
            }
        }
        close(reports[1]);
        const int wait = done(random);
        for (int k = 0; k <= wait; ++k) {  // the first report says the journal is open
            uint32_t n = 0;
            ASSERT_EQ(read(reports[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            returned = std::max(returned, n);
        }
        awaited += static_cast<uint32_t>(wait);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
        uint32_t n = 0;
        while (read(reports[0], &n, sizeof n) == sizeof n) returned = std::max(returned, n);
        close(reports[0]);

        jobs::SalesJournal fresh;
        ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok) << fresh.LastError();
        EXPECT_TRUE(fresh.SealValid()) << "a crash was taken for tampering";
        EXPECT_TRUE(folders.SealMatches());
        // Nothing is left of the change under way: no change file, no temporary file.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folders.Work())) {
            names.insert(e.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"temp_ctp.dat", "temp_ctp.dat.lck",
                                                "temp_jornal_info.dat"}));
        const Recorded r = ReadRecorded(folders.JournalPath());
        ASSERT_FALSE(r.torn);
        EXPECT_EQ(r.unknownBytes, 0u);
        // The log holds exactly the operations 1, 2, 4, 5, 7... up to the last one applied:
        // every one that returned, and at most the one under way at the kill (or one that
        // returned just before its report could be sent).
        const uint32_t last = LastApplied(r);
        EXPECT_GE(last, returned);
        EXPECT_LE(last, std::max(returned, before) + 1);
        std::vector<uint32_t> expected;
        for (uint32_t k = 1; k <= last; ++k) {
            if (k % 3 != 0) expected.push_back(k);
        }
        EXPECT_EQ(r.logged, expected);
        EXPECT_GE(r.expectedCrz + 3, last);
        EXPECT_EQ(r.expectedCrz % 3, 0u);
    }
    EXPECT_GE(returned, awaited);
}

// Runs `work` in a child that kills itself at the `occurrence`-th time it reaches `point`; true
// when it did.
bool KilledAt(jobs::JournalWritePoint point, int occurrence,
              const std::function<void(jobs::SalesJournal&)>& before,
              const std::function<void(jobs::SalesJournal&)>& work, const Folders& folders) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        platform::FakeClock clock;
        jobs::SalesJournal journal(clock);
        before(journal);
        int seen = 0;
        journal.SetWritePointHook([&](jobs::JournalWritePoint reached) {
            if (reached == point && ++seen == occurrence) raise(SIGKILL);
        });
        work(journal);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SalesJournalCrash, AWriterStoppedAtEachWritePointInTurnLeavesItsChangeWholeAndSealed) {
    using P = jobs::JournalWritePoint;
    const struct {
        P point;
        int occurrence;
    } cases[] = {
        {P::ChangeFileWritten, 1},
        {P::JournalPartlyWritten, 1},
        {P::JournalPartlyWritten, 2},
        {P::JournalPartlyWritten, 4},
        {P::JournalWritten, 1},
        {P::JournalFlushed, 1},
        {P::Sealed, 1},
        {P::ChangeFileRemoved, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.point) * 10 + c.occurrence);
        Folders folders;
        {
            jobs::SalesJournal journal;
            ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
            ASSERT_EQ(RunOperation(journal, 1), JournalStatus::Ok);
            ASSERT_EQ(RunOperation(journal, 2), JournalStatus::Ok);
        }
        // The commit of document 5: a log append, the slots cleared, the header's positions.
        ASSERT_TRUE(KilledAt(
            c.point, c.occurrence,
            [&](jobs::SalesJournal& journal) {
                if (folders.Start(journal) != JournalStatus::Ok) _exit(2);
                if (RunOperation(journal, 4) != JournalStatus::Ok) _exit(3);
                std::string doc(190, '\0');
                std::memcpy(doc.data(), U32(5).data(), 4);
                std::memcpy(doc.data() + 8, U32(5).data(), 4);
                std::string item(188, '\0');
                std::memcpy(item.data() + 18, "ITEM", 4);
                if (journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
                        change.Put(644, doc);
                        change.Put(834, item);
                        return true;
                    }) != JournalStatus::Ok) {
                    _exit(4);
                }
            },
            [](jobs::SalesJournal& journal) { journal.CommitDocument(); }, folders));

        jobs::SalesJournal fresh;
        ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok) << fresh.LastError();
        EXPECT_TRUE(fresh.SealValid());
        EXPECT_TRUE(folders.SealMatches());
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folders.Work())) {
            names.insert(e.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"temp_ctp.dat", "temp_ctp.dat.lck",
                                                "temp_jornal_info.dat"}));
        // The change file was on disk before the journal was touched: the commit is finished.
        const Recorded r = ReadRecorded(folders.JournalPath());
        EXPECT_FALSE(r.torn);
        EXPECT_EQ(r.logged, (std::vector<uint32_t>{1, 2, 4, 5}));
        const auto j = journaltest::ReadJournalFile(folders.JournalPath());
        EXPECT_TRUE(j.items.empty());
        EXPECT_EQ(j.itemPosition, 834u);
        EXPECT_EQ(journaltest::U32At(j.document, 8), 0u);
    }
}

// A change stopped after its journal was sealed, whose journal then went (archived, or removed by
// hand): its record is never applied to the journal that comes next. A record that is not whole
// (the lock file's start written half) is dropped, and the journal it would have changed stays.
TEST(SalesJournalCrash, ARecordIsAppliedOnlyToItsOwnJournalAndOnlyWhole) {
    const struct {
        const char* what;
        bool removeJournal;
        std::string lockFileStart;  // written over the start of the lock file after the kill
    } cases[] = {
        {"journal gone", true, ""},
        {"record cut short", false, U32(4000) + "TVJCHG01"},
        {"record damaged", false, std::string(4, '\0') + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        {
            jobs::SalesJournal journal;
            ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
            ASSERT_EQ(RunOperation(journal, 1), JournalStatus::Ok);
        }
        const std::string sealedBefore = ReadAll(folders.JournalPath());
        ASSERT_TRUE(KilledAt(
            jobs::JournalWritePoint::Sealed, 1,
            [&](jobs::SalesJournal& journal) {
                if (folders.Start(journal) != JournalStatus::Ok) _exit(2);
            },
            [](jobs::SalesJournal& journal) { RunOperation(journal, 4); }, folders));
        const std::string changed = ReadAll(folders.JournalPath());
        if (c.removeJournal) std::filesystem::remove(folders.JournalPath());
        if (!c.lockFileStart.empty()) {
            std::fstream lock(folders.JournalPath() + ".lck",
                              std::ios::binary | std::ios::in | std::ios::out);
            lock.write(c.lockFileStart.data(),
                       static_cast<std::streamsize>(c.lockFileStart.size()));
        }

        jobs::SalesJournal fresh;
        ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok) << fresh.LastError();
        EXPECT_TRUE(fresh.SealValid());
        EXPECT_TRUE(folders.SealMatches());
        const std::string now = ReadAll(folders.JournalPath());
        if (c.removeJournal) {
            // A new journal, untouched by the earlier journal's record.
            EXPECT_EQ(now.size(), 189330u);
            EXPECT_TRUE(ReadRecorded(folders.JournalPath()).logged.empty());
        } else {
            // The change had reached the journal and its seal before the kill: it stays.
            EXPECT_EQ(now, changed);
            EXPECT_NE(now, sealedBefore);
        }
        // Later changes go on as usual.
        ASSERT_EQ(RunOperation(fresh, 7), JournalStatus::Ok);
        EXPECT_TRUE(folders.SealMatches());
    }
}

// The change record at the start of a lock file: its length, the record, the keyed tag and the
// digest of the two. Whoever can write the lock file can rewrite any of it but the tag.
struct LockRecord {
    std::string body;  // magic to the last write
    std::string tag;
};

LockRecord ReadLockRecord(const std::string& lockPath) {
    const std::string lock = ReadAll(lockPath);
    const uint32_t n = journaltest::U32At(lock, 0);
    LockRecord r;
    if (n < 40 || lock.size() < 4 + n) return r;
    r.body = lock.substr(4, n - 40);
    r.tag = lock.substr(4 + n - 40, 20);
    return r;
}

std::string Digest(const std::string& bytes) {
    const jobs::Sha1Digest d = jobs::Sha1Of(bytes);
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// The record's writes applied to the journal (each write: offset, length, bytes, bytes replaced).
std::string Applied(std::string journal, const std::string& body) {
    size_t at = 8 + 16 + 40;
    const uint32_t count = journaltest::U32At(body, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t offset = journaltest::U32At(body, at);
        const uint32_t length = journaltest::U32At(body, at + 8);
        at += 12;
        if (journal.size() < offset + length) journal.resize(offset + length, '\0');
        journal.replace(offset, length, body, at, length);
        at += 2 * length;
    }
    return journal;
}

// A record forged by someone who can write the lock file but does not hold the mask: the event
// of the cut change gets another COO, and the new digest follows, so that the record is whole.
std::string Forged(const LockRecord& r, const std::string& journal) {
    std::string body = r.body;
    const size_t event = 8 + 16 + 40 + 4 + 12 + 1;  // the first write's bytes, after its tag
    body.replace(event, 4, U32(99));
    body.replace(8 + 16 + 20, 20, Digest(Applied(journal, body)));
    const std::string record = body + r.tag;
    return U32(static_cast<uint32_t>(record.size() + 20)) + record + Digest(record);
}

// The same change in the previous format: no tag, only its own digest.
std::string Untagged(const LockRecord& r) {
    std::string body = r.body;
    body.replace(0, 8, "TVJCHG01");
    return body + Digest(body);
}

// A writer cut after its change record reached the lock file: a fresh opening finishes the
// change only from a record this library made for this journal. A record whose tag does not
// verify is someone else's change dressed as a crash: it is not applied, it goes, and the journal
// is not taken as sealed. The record of another journal of the same content, and the records of
// earlier formats (which carry no tag), are not applied either.
// A record of ours for this journal, written back into the lock file after later changes (the
// replay of a genuine record) is not applied: it was made for another state of the journal. A
// spent record leaves nothing of itself behind to be written back; a dropped one is told.
TEST(SalesJournalCrash, AGenuineRecordReplayedAfterLaterChangesIsDropped) {
    Folders folders;
    jobs::SalesJournal journal;
    ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
    std::string captured;
    journal.SetWritePointHook([&](jobs::JournalWritePoint point) {
        if (point == jobs::JournalWritePoint::ChangeFileWritten && captured.empty())
            captured = ReadAll(folders.JournalPath() + ".lck");
    });
    ASSERT_EQ(RunOperation(journal, 2), JournalStatus::Ok);  // a document into the slots
    journal.SetWritePointHook({});
    ASSERT_GT(captured.size(), 4u);
    // Spent: not a byte of it stays.
    const std::string spent = ReadAll(folders.JournalPath() + ".lck");
    EXPECT_EQ(spent.find_first_not_of('\0'), std::string::npos);

    ASSERT_EQ(RunOperation(journal, 5), JournalStatus::Ok);  // commits it, the next one in
    ASSERT_EQ(RunOperation(journal, 6), JournalStatus::Ok);
    const std::string later = ReadAll(folders.JournalPath());
    {
        std::ofstream lock(folders.JournalPath() + ".lck", std::ios::binary | std::ios::trunc);
        lock << captured;
    }
    jobs::SalesJournal fresh;
    std::vector<std::string> notices;
    fresh.SetNoticeHook([&](const std::string& text) { notices.push_back(text); });
    ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok) << fresh.LastError();
    EXPECT_EQ(ReadAll(folders.JournalPath()), later);
    EXPECT_TRUE(fresh.SealValid());
    EXPECT_TRUE(folders.SealMatches());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("dropped unapplied"), std::string::npos) << notices[0];
    EXPECT_EQ(ReadAll(folders.JournalPath() + ".lck").find_first_not_of('\0'), std::string::npos);
}

TEST(SalesJournalCrash, OnlyARecordTaggedForThisJournalIsApplied) {
    enum class Left { Genuine, Forged, OtherJournals, PreviousFormat, OlderChangeFile };
    const struct {
        const char* what;
        Left left;
    } cases[] = {
        {"the writer's own record", Left::Genuine},
        {"a forged record", Left::Forged},
        {"a record made for another journal", Left::OtherJournals},
        {"a record of the previous format", Left::PreviousFormat},
        {"a change file of an older version", Left::OlderChangeFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        Folders other;
        for (const Folders* f : {&folders, &other}) {
            jobs::SalesJournal journal;
            ASSERT_EQ(f->Start(journal), JournalStatus::Ok);
            ASSERT_EQ(RunOperation(journal, 1), JournalStatus::Ok);
        }
        const std::string sealedBefore = ReadAll(folders.JournalPath());
        ASSERT_EQ(ReadAll(other.JournalPath()), sealedBefore);
        const Folders& cut = c.left == Left::OtherJournals ? other : folders;
        ASSERT_TRUE(KilledAt(
            jobs::JournalWritePoint::ChangeFileWritten, 1,
            [&](jobs::SalesJournal& journal) {
                if (cut.Start(journal) != JournalStatus::Ok) _exit(2);
            },
            [](jobs::SalesJournal& journal) { RunOperation(journal, 4); }, cut));
        const std::string lockPath = folders.JournalPath() + ".lck";
        const LockRecord genuine = ReadLockRecord(cut.JournalPath() + ".lck");
        ASSERT_FALSE(genuine.body.empty());
        auto overwriteLock = [&](const std::string& bytes) {
            std::fstream lock(lockPath, std::ios::binary | std::ios::in | std::ios::out);
            lock.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        switch (c.left) {
            case Left::Genuine:
                break;
            case Left::Forged:
                overwriteLock(Forged(genuine, sealedBefore));
                break;
            case Left::OtherJournals:
                std::filesystem::copy_file(other.JournalPath() + ".lck", lockPath,
                                           std::filesystem::copy_options::overwrite_existing);
                break;
            case Left::PreviousFormat: {
                const std::string record = Untagged(genuine);
                overwriteLock(U32(static_cast<uint32_t>(record.size())) + record);
                break;
            }
            case Left::OlderChangeFile: {
                overwriteLock(U32(0));
                std::ofstream(folders.JournalPath() + ".redo", std::ios::binary)
                    << Untagged(genuine);
                break;
            }
        }

        jobs::SalesJournal fresh;
        ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok) << fresh.LastError();
        const std::string now = ReadAll(folders.JournalPath());
        if (c.left == Left::Genuine) {
            EXPECT_EQ(ReadRecorded(folders.JournalPath()).logged, (std::vector<uint32_t>{1, 4}));
            EXPECT_TRUE(fresh.SealValid());
            EXPECT_TRUE(fresh.VerifySeal());
        } else {
            EXPECT_EQ(now, sealedBefore);
            EXPECT_FALSE(fresh.SealValid());
            EXPECT_FALSE(fresh.VerifySeal());
        }
        // The record is spent or dropped either way: the next opening finds none.
        EXPECT_EQ(journaltest::U32At(ReadAll(lockPath), 0), 0u);
        EXPECT_FALSE(std::ifstream(folders.JournalPath() + ".redo").good());
        // Recording goes on; the seal follows it only where it was valid.
        ASSERT_EQ(RunOperation(fresh, 7), JournalStatus::Ok);
        EXPECT_EQ(folders.SealMatches(), c.left == Left::Genuine);
    }
}

TEST(SalesJournalCrash, AWriterStoppedBetweenANewSealAndItsJournalLeavesAMatchingPair) {
    Folders folders;
    ASSERT_TRUE(KilledAt(
        jobs::JournalWritePoint::NewJournalSealed, 1, [](jobs::SalesJournal&) {},
        [&](jobs::SalesJournal& journal) { folders.Start(journal); }, folders));
    EXPECT_FALSE(std::ifstream(folders.JournalPath()).good());
    jobs::SalesJournal fresh;
    ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok);
    EXPECT_TRUE(fresh.SealValid());
    EXPECT_TRUE(folders.SealMatches());
    EXPECT_EQ(ReadAll(folders.JournalPath()).size(), 189330u);
}

TEST(SalesJournalCrash, TwoProcessesWritingAtOnceTakeTurns) {
    Folders folders;
    {
        jobs::SalesJournal journal;
        ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
    }
    // Each appends 15 events: the first COO 1, 3, 5..., the second COO 2, 4, 6...
    pid_t children[2];
    for (uint32_t c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            platform::FakeClock clock;
            jobs::SalesJournal journal(clock);
            if (folders.Start(journal) != JournalStatus::Ok) _exit(2);
            for (uint32_t k = 0; k < 15; ++k) {
                if (RunOperation(journal, 1 + 3 * (2 * k + c)) != JournalStatus::Ok) _exit(3);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const Recorded r = ReadRecorded(folders.JournalPath());
    EXPECT_FALSE(r.torn);
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    for (uint32_t n : r.logged) ((n - 1) / 3 % 2 == 0 ? first : second).push_back(n);
    ASSERT_EQ(first.size(), 15u);
    ASSERT_EQ(second.size(), 15u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    EXPECT_TRUE(folders.SealMatches());
    jobs::SalesJournal fresh;
    ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok);
    EXPECT_TRUE(fresh.SealValid());
}

TEST(SalesJournalCrash, AWriteThatFailsHalfWayKeepsTheOldContent) {
    Folders folders;
    platform::FakeClock clock;
    jobs::SalesJournal journal(clock);
    ASSERT_EQ(folders.Start(journal), JournalStatus::Ok);
    ASSERT_EQ(RunOperation(journal, 1), JournalStatus::Ok);
    const std::string before = ReadAll(folders.JournalPath());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit in the middle of the next append stands for a full disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 20, before.size() + 20};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        platform::FakeClock childClock;
        jobs::SalesJournal writer(childClock);
        if (folders.Start(writer) != JournalStatus::Ok) _exit(3);
        const JournalStatus status = RunOperation(writer, 4);
        if (status != JournalStatus::WriteFailed) _exit(4);
        if (writer.LastError().find("nothing was changed") == std::string::npos) _exit(5);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadAll(folders.JournalPath()), before);
    EXPECT_TRUE(folders.SealMatches());
    EXPECT_FALSE(std::ifstream(folders.JournalPath() + ".redo").good());
    jobs::SalesJournal fresh(clock);
    ASSERT_EQ(folders.Start(fresh), JournalStatus::Ok);
    EXPECT_TRUE(fresh.SealValid());
    // With room again the same operation goes through.
    ASSERT_EQ(RunOperation(fresh, 4), JournalStatus::Ok);
    EXPECT_EQ(ReadRecorded(folders.JournalPath()).logged, (std::vector<uint32_t>{1, 4}));
    EXPECT_TRUE(folders.SealMatches());
}

}  // namespace
