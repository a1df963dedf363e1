// The early write: what the user is told was taken outlives a kill of the
// process when saveNow returns, with its counters (written ahead to the
// journal, folded in by the store's timer), all or nothing: without a journal
// a full disk writes none of it and queues none of it, with one it waits in
// the journal for room; a kill in the middle of the fold's commit loses no
// write that was reported, and early writes from several threads beside the
// periodic write all land.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/LocalData/WriteAheadJournal.h"
#include "Include/VXFunctions.h"
#include "LocalDataTestSupport.h"
#include "TestOwners.h"
#include "support/ChildProcess.h"

using namespace ldtest;

namespace {

constexpr int32_t kDay = 20240102;

LocalData::Now batch(std::vector<std::shared_ptr<StoredCondition>> conditions,
                     std::vector<std::shared_ptr<StoredRule>> rules) {
    LocalData::Now now;
    now.conditions = std::move(conditions);
    now.rules = std::move(rules);
    return now;
}

class EarlyWriteTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        LocalIds::reset();
    }
    void TearDown() override {
        LocalIds::reset();
        StoreTest::TearDown();
    }
    int64_t count(const char* table) const { return queryInt(std::string("SELECT COUNT(*) FROM ") + table); }
    int64_t counter(const char* name) const {
        return queryInt(std::string("SELECT INT0 FROM PARAMS WHERE NAME = '") + name + "'");
    }
};

// Ended right after the call without any save (the store's end writes
// nothing): the next start has the rows, the deleted template's mark and both
// counters.
TEST_F(EarlyWriteTest, OutlivesTheProcessWhenItReturnsWithTheCounters) {
    auto store = open();
    rawExec("INSERT INTO RULES (ID,JSON) VALUES (3,'{\"id\":3}')");
    LocalIds::ConditionID.store(7);
    LocalIds::RuleID.store(4);
    auto cond = std::make_shared<TestCondition>(7, kDay);
    auto added = std::make_shared<TestRule>(4, 1.5);
    auto removed = std::make_shared<TestRule>(3, 1.0);
    removed->deleted = true;
    ASSERT_TRUE(store->saveNow(batch({cond}, {added, removed})));
    store.reset();
    store = open();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM CONDITIONS_v1 WHERE ID = 7 AND DELETED = 0"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES WHERE ID = 4 AND DELETED = 0"), 1);
    EXPECT_EQ(queryInt("SELECT DELETED FROM RULES WHERE ID = 3"), 1);
    EXPECT_EQ(counter("ConditionID"), 7);
    EXPECT_EQ(counter("RuleID"), 4);
    EXPECT_TRUE(store->saveNow(batch({}, {}))) << "an empty write has nothing to fail";
}

// A store whose journal cannot be laid out (files may not grow to its size)
// writes early into the database at once, as before the journal.
class NoJournal {
public:
    NoJournal() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = WriteAheadJournal::kLaidOut / 2;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~NoJournal() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The disk is full (the store may grow no further) and there is no journal:
// the template that would fit is not written either, no counter moves,
// nothing is queued, and the caller hears false. With room again the same
// write goes through.
TEST_F(EarlyWriteTest, AFullDiskWritesNothingOfIt) {
    const NoJournal noJournal;
    auto store = open();
    LocalIds::ConditionID.store(1);
    LocalIds::RuleID.store(1);
    const int64_t pages = queryInt("PRAGMA page_count");
    ASSERT_GT(pages, 0);
    store->exec(fmt::format("PRAGMA max_page_count = {};", pages).c_str());
    auto rule = std::make_shared<TestRule>(1, 1.0);
    auto cond = std::make_shared<TestCondition>(1, kDay);
    cond->payload.assign(64 * 1024, 'x');  // needs pages the file may not take
    EXPECT_FALSE(store->saveNow(batch({cond}, {rule})));
    EXPECT_EQ(count("RULES"), 0);
    EXPECT_EQ(count("CONDITIONS_v1"), 0);
    EXPECT_EQ(counter("RuleID"), -1);
    EXPECT_EQ(counter("ConditionID"), -1);
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(queryInt("PRAGMA page_count"), pages);

    store->exec("PRAGMA max_page_count = 1073741823;");
    EXPECT_TRUE(store->saveNow(batch({cond}, {rule})));
    EXPECT_EQ(count("RULES"), 1);
    EXPECT_EQ(count("CONDITIONS_v1"), 1);
}

// With the journal a full disk does not refuse the early write: it waits in
// the journal (the fold cannot commit it, so the journal keeps it), and the
// next start, with room, has it.
TEST_F(EarlyWriteTest, AFullDiskKeepsTheEarlyWriteInTheJournal) {
    auto store = open();
    LocalIds::ConditionID.store(1);
    LocalIds::RuleID.store(1);
    const int64_t pages = queryInt("PRAGMA page_count");
    store->exec(fmt::format("PRAGMA max_page_count = {};", pages).c_str());
    auto rule = std::make_shared<TestRule>(1, 1.0);
    auto cond = std::make_shared<TestCondition>(1, kDay);
    cond->payload.assign(64 * 1024, 'x');
    EXPECT_TRUE(store->saveNow(batch({cond}, {rule})));
    store->saveAll();
    EXPECT_EQ(count("CONDITIONS_v1"), 0) << "the fold could not commit it";
    store.reset();  // a new connection has no page limit
    store = open();
    EXPECT_EQ(count("RULES"), 1);
    EXPECT_EQ(count("CONDITIONS_v1"), 1);
    EXPECT_EQ(counter("ConditionID"), 1);
}

// A row that has no JSON form undoes the rows written before it.
TEST_F(EarlyWriteTest, OneBadRowUndoesTheWholeWrite) {
    auto store = open();
    auto good = std::make_shared<TestCondition>(1, kDay);
    auto bad = std::make_shared<TestCondition>(2, kDay);
    bad->unwritable = true;
    EXPECT_FALSE(store->saveNow(batch({good, bad}, {})));
    EXPECT_EQ(count("CONDITIONS_v1"), 0);
    EXPECT_EQ(store->pendingCount(), 0u);
}

// Two threads writing early while a third runs the periodic write with
// objects of its own and the same conditions queued again: every early
// write succeeds and every row is there once.
TEST_F(EarlyWriteTest, EarlyWritesRaceThePeriodicWrite) {
    auto store = open();
    constexpr int kWriters = 2, kEach = 40;
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::thread periodic([&] {
        int32_t id = 0;
        while (!stop.load()) {
            store->addOrderRef(std::make_shared<TestOrder>(++id, 1, "o"));
            store->saveAll();
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 1; i <= kEach; ++i) {
                auto cond = std::make_shared<TestCondition>(w * 1000 + i, kDay);
                auto rule = std::make_shared<TestRule>(w * 1000 + i, i);
                if (!store->saveNow(batch({cond}, {rule}))) ++failed;
                store->addConditionRef(cond);
            }
        });
    }
    for (std::thread& t : writers) t.join();
    stop.store(true);
    periodic.join();
    store->saveAll();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(count("CONDITIONS_v1"), kWriters * kEach);
    EXPECT_EQ(count("RULES"), kWriters * kEach);
    EXPECT_GT(count("ORDERS"), 0);
    EXPECT_EQ(store->pendingCount(), 0u);
}

// ---- a kill in the middle of early writes ----

// The engine's files seen through a shim that dies by SIGKILL at the n-th
// write or flush of any of them: the kill lands inside a commit, at a
// different step of it for each n, never between two writes.
namespace killvfs {

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the engine's allocation
};

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
std::atomic<int> g_ioLeft{0};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
void countDown() {
    if (--g_ioLeft == 0) ::raise(SIGKILL);
}

int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    countDown();
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int sync(sqlite3_file* f, int flags) {
    countDown();
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int checkReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int deviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

// Becomes the engine's default for files opened from now on.
void install() {
    g_ioLeft.store(-1);  // counting down from -1 never reaches 0 in a test's time
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "killvfs";
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = &open;
    // Version 1: no shared memory and no mapped pages, which a rollback
    // journal does without.
    g_methods = sqlite3_io_methods{1,          &close, &read,          &write,
                                   &truncate,  &sync,  &fileSize,      &lock,
                                   &unlock,    &checkReserved, &fileControl, &sectorSize,
                                   &deviceCharacteristics};
    sqlite3_vfs_register(&g_vfs, 1);
}

// Dies at the n-th write or flush from now.
void arm(int n) { g_ioLeft.store(n); }

}  // namespace killvfs

// The child: early writes of condition i with rule i and both counters at i,
// one after another from the stored counter on, each reported once
// saveNow returned, until the shim kills it at its VX_KILL_AT-th write or
// flush: inside a commit of the fold that the early writes ask for.
class EarlyWriteChild : public StoreTest {};

TEST_F(EarlyWriteChild, WritesUntilKilled) {
    CHILD_ONLY();
    killvfs::install();
    LocalData store(to_wide(vxtest::child::arg("VX_DATA")));
    ASSERT_TRUE(store.isOpen());
    killvfs::arm(std::stoi(vxtest::child::arg("VX_KILL_AT")));
    for (int32_t i = store.loadConditionID() + 1;; ++i) {
        LocalIds::ConditionID.store(i);
        LocalIds::RuleID.store(i);
        auto cond = std::make_shared<TestCondition>(i, kDay);
        cond->payload.assign(16 * 1024, static_cast<char>('a' + i % 26));  // a write of several pages
        ASSERT_TRUE(store.saveNow(batch({cond}, {std::make_shared<TestRule>(i, i)})));
        vxtest::child::report(std::to_string(i));
    }
}

// Killed inside the fold's commit, at a different step of it each time: the
// next start has every reported write (at most the one under way beside
// them), rows and counters agree, and the next child goes on where the file
// says.
TEST_F(EarlyWriteTest, AKillWithinAWriteLeavesItWholeOrAbsent) {
    int lastReported = 0;
    for (const int killAt : {23, 40, 57, 71, 94}) {
        SCOPED_TRACE(killAt);
        vxtest::ChildProcess child("EarlyWriteChild.WritesUntilKilled",
                                   {{"VX_DATA", dir.str()}, {"VX_KILL_AT", std::to_string(killAt)}});
        ASSERT_TRUE(child.started());
        while (const auto line = child.nextLine(std::chrono::seconds(60))) lastReported = std::stoi(*line);
        EXPECT_EQ(child.wait(), -SIGKILL) << child.output();

        // Opening for writing rolls the write the kill cut back.
        auto store = open();
        ASSERT_TRUE(store->isOpen());
        EXPECT_EQ(store->loadConditionID(), store->loadRuleID());
        store.reset();
        const int64_t last = std::max<int64_t>(counter("ConditionID"), 0);
        EXPECT_GE(last, lastReported) << "no reported write is lost";
        EXPECT_LE(last, lastReported + 1) << "only the write under way beside them";
        lastReported = static_cast<int>(last);
        EXPECT_EQ(count("CONDITIONS_v1"), last);
        EXPECT_EQ(count("RULES"), last);
        EXPECT_EQ(queryInt("SELECT MAX(ID) FROM CONDITIONS_v1"), last);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM CONDITIONS_v1 WHERE LENGTH(JSON) < 16384"), 0);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    EXPECT_GT(lastReported, 0) << "some writes went through between the kills";
}

}  // namespace
