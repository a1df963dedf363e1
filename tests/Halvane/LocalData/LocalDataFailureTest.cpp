/*
 * Drives the store through failures and checks what survives: a database that cannot open,
 * unreadable rows, a row that cannot be written, a lock held elsewhere, and a kill in mid-save.
 * Objects are queued with the add calls and written by saveAll(), by the timer or by shutdown().
 * The tests then read pendingCount() for what still waits and query the database directly for what
 * was committed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "LocalDataTestSupport.h"
#include "TestOwners.h"

using namespace ldtest;

TEST_F(StoreTest, AStoreThatCannotOpenReportsAndTheProgramGoesOn) {
    vxtest::writeFile(dir / "plain-file", "x");
    std::filesystem::create_directory(dir / "folder-db");
    // SQLite cannot open a directory as a database, so this folder fails at its file, while
    // "plain-file" fails because the store's folder is itself a file.
    std::filesystem::create_directory(dir / "folder-db" / "local.db");
    for (const char* leaf : {"plain-file", "folder-db"}) {
        LocalData store(to_wide((dir / leaf).string()));
        EXPECT_FALSE(store.isOpen()) << leaf;
        auto record = Logs::getInstance().ordinary().at(0);
        ASSERT_TRUE(record) << leaf;
        EXPECT_TRUE(record->isError);
        EXPECT_EQ(record->text, store.path() + L" 打开失败");
        EXPECT_TRUE(store.loadRules([](const JDoc& d) { return std::make_shared<TestRule>(d); }).empty());
        EXPECT_FALSE(store.loadAccID());
        EXPECT_EQ(store.loadBlockID(100), 100);
        store.addRuleRef(std::make_shared<TestRule>(3, 1));
        store.addBlockRef(std::make_shared<TestBlock>(101, L"b", 2, ""));
        store.saveAll();
        EXPECT_EQ(store.pendingCount(), 1u);  // the block waits; the rule is dropped
    }
}

TEST_F(StoreTest, GarbageJsonRowsAreSkipped) {
    // The first open creates the tables, which the raw insert needs.
    open()->shutdown();
    rawExec(R"(INSERT INTO RULES (ID,JSON) VALUES (1,'{"id":1,"v":0.5}'),(2,'{not json'),(3,''),(4,'{"id":4,"v":1.5}'))");
    auto store = open();
    auto rules = store->loadRules([](const JDoc& d) { return std::make_shared<TestRule>(d); });
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]->id, 1);
    EXPECT_EQ(rules[1]->id, 4);
}

TEST_F(StoreTest, AFailedRowIsQueuedAgainAndDoesNotUndoTheOthers) {
    auto store = open();
    auto bad = std::make_shared<TestRule>(1, std::nan(""));  // no JSON form
    auto good = std::make_shared<TestRule>(2, 2.0);
    store->addRuleRef(bad);
    store->addRuleRef(good);
    store->saveAll();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 1);
    EXPECT_EQ(store->pendingCount(), 1u);
    // The queue shares this object, so the retry writes its current value and the row now has a
    // JSON form.
    bad->value = 1.0;
    store->saveAll();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 2);
    EXPECT_EQ(store->pendingCount(), 0u);
}

TEST_F(StoreTest, ABusyDatabaseKeepsTheObjectsForTheNextSave) {
    auto store = open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // A second connection holds the lock, so the save cannot write until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    store->addRuleRef(std::make_shared<TestRule>(1, 1.0));
    store->addOrderRef(std::make_shared<TestOrder>(5, 3, "o"));
    store->saveAll();
    EXPECT_EQ(store->pendingCount(), 2u);
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store->saveAll();
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ORDERS"), 1);
}

TEST_F(StoreTest, TheSaveTimerSavesAndStopsForGoodAtShutdown) {
    // Set before open() so that the store's timer runs with the short period.
    TimingProfile::getInstance().localDataSavePeriod = std::chrono::milliseconds(10);
    auto store = open();
    store->addRuleRef(std::make_shared<TestRule>(1, 1.0));
    // Polls for at most 500 rounds of 5 ms, about 2.5 s plus query time, so a slow machine does
    // not fail the test.
    for (int i = 0; i < 500 && queryInt("SELECT COUNT(*) FROM RULES") != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 1);
    store->addRuleRef(std::make_shared<TestRule>(2, 1.0));  // written by the shutdown save
    store->shutdown();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 2);
    // Five timer periods pass, time enough for a timer that outlived the shutdown to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Timers::getInstance().count(), 0u);
}

TEST_F(StoreTest, KillingAProgramDuringASaveKeepsEveryCommittedRow) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        LocalData store(folder());
        for (int i = 1; i <= 200; ++i) store.addOrderRef(std::make_shared<TestOrder>(i, 5, "committed"));
        store.saveAll();
        char c = 1;
        // The byte goes out after saveAll() returned, so the parent knows the 200 rows are
        // committed. _exit keeps the child from running the test framework's own ending.
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Save batch after batch until the parent kills us.
        for (int round = 0;; ++round) {
            // Each round reuses ids 1000 to 2999, so later rounds replace rows and the count stays
            // the same.
            for (int i = 0; i < 2000; ++i)
                store.addOrderRef(std::make_shared<TestOrder>(1000 + i, 5, std::string(200, 'x')));
            store.saveAll();
        }
    }
    // With the parent's write end closed, a child that dies early makes read() return 0 instead of
    // blocking forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and its file locks with it, before the store is opened
    // again.
    waitpid(child, &status, 0);
    close(ready[0]);

    auto store = open();
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ORDERS WHERE ID <= 200"), 200);
    // A batch is all or nothing: either none or all of a round's rows are there.
    const int64_t later = queryInt("SELECT COUNT(*) FROM ORDERS WHERE ID > 1000");
    // Ids above 1000 run from 1001 to 2999, which makes 1999, since id 1000 is left out by the
    // query.
    EXPECT_TRUE(later == 0 || later == 1999) << later;
}
