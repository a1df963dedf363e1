// The write-ahead journal: a root written ahead is in the database at the next
// start even when no save ran (the process killed right after), the journal's
// valid prefix is replayed when its tail is cut, half written or damaged, a
// file used again replays only its own records, a replay that runs again
// changes nothing, the save folds the journal away, a root and its watcher
// written together come back together, and a kill inside the replay, or while
// sends and folds run side by side, loses nothing; files a save folded but did
// not remove never bring older rows back.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Named: the unity build puts the other store tests' helpers beside these.
namespace journaltest {

constexpr int32_t kDay = 20240102;

WriteAheadJournal::Record rootRecord(int32_t id, const std::string& payload, int32_t orderLid = 0) {
    WriteAheadJournal::Record record;
    WriteAheadJournal::RootRow& row = record.roots.emplace_back();
    row.id = id;
    row.accGroupId = 1;
    row.tradingDay = kDay;
    row.orderLid = orderLid;
    row.requestId = 0;
    row.json = R"({"id":)" + std::to_string(id) + R"(,"acc":1,"p":")" + payload + R"("})";
    return record;
}

std::string fileOf(const std::vector<WriteAheadJournal::Record>& records, uint64_t generation = 1) {
    std::string bytes = WriteAheadJournal::header(generation);
    for (const auto& r : records) WriteAheadJournal::encode(r, bytes, generation);
    return bytes;
}

class JournalTest : public StoreTest {
protected:
    std::string walPath(int generation) const { return (dir / ("local.wal." + std::to_string(generation))).string(); }
    void writeFile(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The journal files in the folder (the spare aside), with the number of
    // records each holds.
    std::vector<std::pair<std::string, size_t>> walFiles() const {
        std::vector<std::pair<std::string, size_t>> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("local.wal.", 0) != 0 || name == "local.wal.spare") continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            files.emplace_back(name, WriteAheadJournal::parse(bytes).records.size());
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string payloadOf(int32_t id) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        std::string json;
        const std::string sql = "SELECT JSON FROM ORDERS WHERE ID = " + std::to_string(id) + " AND DELETED = FALSE;";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            json = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        JDoc doc(json.data(), json.size());
        return doc.isValid() ? str(doc, "p") : std::string("<none>");
    }
    int64_t orders() const { return queryInt("SELECT COUNT(*) FROM ORDERS"); }
};

// A store that ends without any save (its destructor writes nothing) still
// has every root written ahead at its next start, and the journal is gone.
TEST_F(JournalTest, ARootWrittenAheadIsThereAfterAnEndWithoutSave) {
    {
        auto store = open();
        auto a = std::make_shared<TestOrder>(7, 1, "sent");
        auto b = std::make_shared<TestOrder>(8, 1, "first");
        ASSERT_TRUE(store->writeAhead(a));
        ASSERT_TRUE(store->writeAhead(b));
        b->payload = "second";
        ASSERT_TRUE(store->writeAhead(b));
    }
    auto store = open();
    EXPECT_EQ(payloadOf(7), "sent");
    EXPECT_EQ(payloadOf(8), "second") << "the newest record of a root wins";
    EXPECT_EQ(queryInt("SELECT TRADINGDAY FROM ORDERS WHERE ID = 7"), kDay);
    EXPECT_EQ(queryInt("SELECT ACCID FROM ORDERS WHERE ID = 7"), 1);
    const auto files = walFiles();
    ASSERT_EQ(files.size(), 1u) << "only the new run's file";
    EXPECT_EQ(files[0].second, 0u);
}

// Records go into the file's laid-out part, and past it once it is full: the
// one that straddles its end and those after it are there at the next start
// as much as those before, each whole.
TEST_F(JournalTest, RecordsPastTheLaidOutPartOfAFileAreThereAfterAnEndWithoutSave) {
    constexpr size_t kEach = WriteAheadJournal::kLaidOut / 3 - 1000;
    constexpr int32_t kRoots = 5;  // the fourth straddles the end, the fifth is past it
    const auto payload = [](int32_t id) { return std::string(kEach, static_cast<char>('a' + id)); };
    {
        auto store = open();
        for (int32_t id = 1; id <= kRoots; ++id)
            ASSERT_TRUE(store->writeAhead(std::make_shared<TestOrder>(id, 1, payload(id))));
    }
    auto store = open();
    for (int32_t id = 1; id <= kRoots; ++id) EXPECT_TRUE(payloadOf(id) == payload(id)) << "root " << id;
}

// What a file holds after its tail was lost: the records before it are
// replayed, the rest is left, and the start goes on.
TEST_F(JournalTest, TheValidPrefixOfACutOrDamagedFileIsReplayed) {
    const std::string whole = fileOf({rootRecord(1, "a"), rootRecord(2, "b"), rootRecord(3, "c")});
    std::string third = whole;
    const size_t twoEnd = fileOf({rootRecord(1, "a"), rootRecord(2, "b")}).size();
    const size_t oneEnd = fileOf({rootRecord(1, "a")}).size();
    std::string damagedSecond = whole;
    damagedSecond[oneEnd + 20] ^= 0x20;  // a byte of the second record's payload
    std::string badLength = whole;
    badLength[oneEnd + 3] = '\x7f';  // the second record claims far more than is there
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int32_t> present;
    };
    const std::vector<Case> cases = {
        {"whole", whole, {1, 2, 3}},
        {"cut inside the third record (a kill during its write)", whole.substr(0, twoEnd + 13), {1, 2}},
        {"cut inside the third record's frame", whole.substr(0, twoEnd + 5), {1, 2}},
        {"the second record damaged", damagedSecond, {1}},
        {"the second record's length damaged", badLength, {1}},
        {"the header cut", whole.substr(0, 4), {}},
        {"not a journal", std::string(64, 'x'), {}},
        {"empty", std::string(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        writeFile(walPath(1), c.bytes);
        auto store = open();
        ASSERT_TRUE(store->isOpen());
        EXPECT_EQ(std::max<int64_t>(orders(), 0), static_cast<int64_t>(c.present.size()));
        for (const int32_t id : c.present) EXPECT_EQ(payloadOf(id), std::string(1, static_cast<char>('a' + id - 1)));
        // The replayed file is removed; the new run's one holds no record.
        const auto files = walFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].second, 0u);
    }
}

// Several versions of one root over the files a run left: the newest file's
// applies, files ordered by their number (10 after 9). A cut tail is
// reported by the start that replays the prefix before it, and by no later
// one.
TEST_F(JournalTest, TheNewestVersionOverTheFilesAppliesAndACutTailIsReportedOnce) {
    writeFile(walPath(9), fileOf({rootRecord(4, "old"), rootRecord(5, "first")}, 9));
    const std::string tenth = fileOf({rootRecord(4, "new")}, 10);
    writeFile(walPath(10), tenth + fileOf({rootRecord(5, "lost")}, 10).substr(WriteAheadJournal::kHeaderSize, 12));
    {
        vxtest::LogCapture log;
        open().reset();
        EXPECT_EQ(log.count("is cut short"), 1u) << log.text();
    }
    EXPECT_EQ(payloadOf(4), "new");
    EXPECT_EQ(payloadOf(5), "first") << "the cut record is not taken";
    vxtest::LogCapture log;
    open().reset();
    EXPECT_EQ(log.count("cut short"), 0u) << log.text();
    EXPECT_EQ(payloadOf(4), "new");
}

// The parser never reads more records than were whole, at every cut.
TEST(JournalParse, EveryCutKeepsTheWholeRecordsBeforeIt) {
    const std::vector<WriteAheadJournal::Record> records = {rootRecord(1, "a"), rootRecord(2, "bb")};
    const std::string whole = fileOf(records);
    const size_t oneEnd = fileOf({records[0]}).size();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto parsed = WriteAheadJournal::parse(std::string_view(whole).substr(0, cut));
        const size_t expected = cut == whole.size() ? 2 : cut >= oneEnd ? 1 : 0;
        EXPECT_EQ(parsed.records.size(), expected) << cut;
        EXPECT_EQ(parsed.problem.empty(), cut == 0 || cut == oneEnd || cut == whole.size() ||
                                              cut == WriteAheadJournal::kHeaderSize)
            << cut;
    }
}

// A file laid out or used before: after its own records come zeros or the
// records of an earlier generation, which are not its own and end the reading
// without a problem; a record of its own damaged there is still reported.
TEST(JournalParse, AFileUsedAgainReadsOnlyItsOwnRecords) {
    const std::string earlier = fileOf({rootRecord(1, "old"), rootRecord(2, "old"), rootRecord(3, "old")}, 4);
    std::string reused = fileOf({rootRecord(5, "new")}, 6);
    const size_t ownEnd = reused.size();
    reused += earlier.substr(reused.size());
    std::string laidOut = fileOf({rootRecord(5, "new")}, 6) + std::string(4096, '\0');
    std::string ownDamaged = fileOf({rootRecord(5, "new"), rootRecord(6, "new")}, 6) + std::string(64, '\0');
    ownDamaged[ownEnd + 20] ^= 0x01;
    struct Case {
        const char* what;
        std::string bytes;
        size_t records;
        bool problem;
    };
    const std::vector<Case> cases = {
        {"an earlier generation's records after its own", reused, 1, false},
        {"zeros after its own", laidOut, 1, false},
        {"a header cleared (a spare)", std::string(WriteAheadJournal::kHeaderSize, '\0') + earlier.substr(16), 0, false},
        {"its own second record damaged", ownDamaged, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = WriteAheadJournal::parse(c.bytes);
        EXPECT_EQ(parsed.records.size(), c.records);
        EXPECT_EQ(!parsed.problem.empty(), c.problem) << parsed.problem;
        if (c.records == 1) EXPECT_EQ(parsed.records[0].roots[0].id, 5);
    }
}

// Folds take the spare and keep the folded file as the next spare, so a
// file holds records of earlier generations behind its own: none of them is
// replayed over the newer row the save wrote meanwhile.
TEST_F(JournalTest, AFileUsedAgainReplaysOnlyItsOwnRecords) {
    {
        auto store = open();
        auto a = std::make_shared<TestOrder>(31, 1, std::string(3000, 'o'));
        auto b = std::make_shared<TestOrder>(32, 1, "b");
        for (int round = 0; round < 6; ++round) {
            ASSERT_TRUE(store->writeAhead(a));
            ASSERT_TRUE(store->writeAhead(b));
            store->saveAll();
        }
        a->payload = "saved";
        store->addOrderRef(a);
        store->saveAll();
        ASSERT_EQ(payloadOf(31), "saved");
        auto c = std::make_shared<TestOrder>(33, 1, "c");
        ASSERT_TRUE(store->writeAhead(c));
    }  // no save
    auto store = open();
    EXPECT_EQ(payloadOf(31), "saved") << "an earlier record of it is not replayed";
    EXPECT_EQ(payloadOf(33), "c");
    const auto files = walFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].second, 0u);
}

// A replay cut short after its commit (the files not yet removed) runs again
// at the next start: the rows stay as they are and the counters never go back.
TEST_F(JournalTest, ReplayingTwiceChangesNothing) {
    const std::string bytes = fileOf({rootRecord(5, "x", 300), rootRecord(6, "y", 310)});
    writeFile(walPath(3), bytes);
    open().reset();
    EXPECT_EQ(payloadOf(5), "x");
    EXPECT_EQ(queryInt("SELECT INT0 FROM PARAMS WHERE NAME = 'OrderLID'"), 310);
    const int64_t rowsAfterFirst = orders();
    // Ids handed out after the first replay moved the counter on.
    rawExec("UPDATE PARAMS SET INT0 = 400 WHERE NAME = 'OrderLID';");
    writeFile(walPath(3), bytes);
    open().reset();
    EXPECT_EQ(orders(), rowsAfterFirst);
    EXPECT_EQ(payloadOf(6), "y");
    EXPECT_EQ(queryInt("SELECT INT0 FROM PARAMS WHERE NAME = 'OrderLID'"), 400);
}

// The save writes the queued roots and removes the journal it folded; what
// is written ahead after that waits in the new file.
TEST_F(JournalTest, TheSaveFoldsTheJournal) {
    auto store = open();
    auto a = std::make_shared<TestOrder>(11, 1, "a");
    ASSERT_TRUE(store->writeAhead(a));
    store->saveAll();
    EXPECT_EQ(payloadOf(11), "a");
    auto files = walFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].second, 0u) << "the folded file is gone";
    a->payload = "b";
    ASSERT_TRUE(store->writeAhead(a));
    files = walFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].second, 1u);
    store.reset();  // no save
    open().reset();
    EXPECT_EQ(payloadOf(11), "b");
}

// A fill's root and the watcher protecting it are one record: both come back.
TEST_F(JournalTest, ARootAndItsWatcherComeBackTogether) {
    {
        auto store = open();
        auto root = std::make_shared<TestOrder>(21, 1, "filled");
        auto spl = std::make_shared<TestSPL>(1, "rb2405", '2', '1', "guard");
        ASSERT_TRUE(store->writeAhead(root, spl));
    }
    auto store = open();
    EXPECT_EQ(payloadOf(21), "filled");
    std::vector<std::string> tags;
    store->loadSPLs(1, [&](const JDoc& doc) {
        tags.push_back(str(doc, "tag"));
        return 0;
    });
    EXPECT_EQ(tags, std::vector<std::string>{"guard"});
}

// A save killed after its commit, before it removed the files it folded: the
// database holds newer rows than those files (a root filled, a root released,
// a watcher ended), and no later start writes the files' older rows over
// them, however often it runs. What the next run writes ahead still replays.
TEST_F(JournalTest, FilesASaveFoldedButLeftNeverOverwriteItsRows) {
    std::vector<std::pair<std::string, std::string>> left;
    {
        auto store = open();
        auto filled = std::make_shared<TestOrder>(31, 1, "sent");
        auto released = std::make_shared<TestOrder>(32, 1, "sent");
        auto spl = std::make_shared<TestSPL>(1, "rb2405", '2', '1', "armed");
        ASSERT_TRUE(store->writeAhead(filled, spl));
        ASSERT_TRUE(store->writeAhead(released));
        // The files as a kill right after the save's commit leaves them.
        for (const auto& [name, size] : walFiles()) {
            std::ifstream in(dir / name, std::ios::binary);
            left.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        filled->payload = "filled";
        released->released = true;
        spl->deleted = true;
        store->saveAll();
    }
    auto watchers = [&](LocalData& store) {
        std::vector<std::string> tags;
        store.loadSPLs(1, [&](const JDoc& doc) {
            tags.push_back(str(doc, "tag"));
            return 0;
        });
        return tags;
    };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        for (const auto& [name, bytes] : left) writeFile((dir / name).string(), bytes);
        auto store = open();
        EXPECT_EQ(payloadOf(31), "filled");
        EXPECT_EQ(payloadOf(32), "<none>") << "the released root stays released";
        EXPECT_TRUE(watchers(*store).empty()) << "the ended watcher stays ended";
    }
    {
        auto store = open();
        auto later = std::make_shared<TestOrder>(31, 1, "closed");
        ASSERT_TRUE(store->writeAhead(later));
    }
    open().reset();
    EXPECT_EQ(payloadOf(31), "closed");
}

// The child: roots written ahead one after another, each reported once the
// write returned and followed by the early save a send asks for (so the
// store's timer folds, takes the spare and recycles files meanwhile), until
// the parent kills it.
class JournalChild : public StoreTest {};

TEST_F(JournalChild, WritesAheadUntilKilled) {
    CHILD_ONLY();
    LocalData store(to_wide(vxtest::child::arg("VX_DATA")));
    ASSERT_TRUE(store.isOpen());
    for (int32_t i = 1;; ++i) {
        auto root = std::make_shared<TestOrder>(i, 1, std::string(200 + i % 300, 'k'));
        ASSERT_TRUE(store.writeAhead(root));
        vxtest::child::report(std::to_string(i));
        store.saveOrderSoon(root);
    }
}

// Killed while it writes ahead and folds: every root it reported is there at
// the next start, with its newest text, whatever the folds had done.
TEST_F(JournalTest, AKillWhileWritingAheadLosesNothingReported) {
    vxtest::ChildProcess child("JournalChild.WritesAheadUntilKilled", {{"VX_DATA", dir.str()}});
    ASSERT_TRUE(child.started());
    int last = 0;
    while (last < 400) {
        const auto line = child.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(line) << child.output();
        last = std::stoi(*line);
    }
    child.kill9();
    auto store = open();
    ASSERT_TRUE(store->isOpen());
    EXPECT_GE(queryInt("SELECT COUNT(*) FROM ORDERS WHERE ID <= " + std::to_string(last)), last);
}

// The child: opens the store, whose start replays the journal it finds.
TEST_F(JournalChild, OpensTheStore) {
    CHILD_ONLY();
    LocalData store(to_wide(vxtest::child::arg("VX_DATA")));
    vxtest::child::report(store.isOpen() ? "open" : "not open");
}

// Killed during its replay, inside the replay's transaction (the database's
// rollback journal is there): nothing of the replay is in the database, the
// journal files stay, and the next start replays all of it.
TEST_F(JournalTest, AKillDuringTheReplayReplaysAgainAtTheNextStart) {
    open().reset();  // the database exists: only the replay writes below
    constexpr int32_t kRoots = 3000;
    std::vector<WriteAheadJournal::Record> records;
    for (int32_t id = 1; id <= kRoots; ++id) records.push_back(rootRecord(id, std::string(3000, 'r'), id));
    writeFile(walPath(2), fileOf(records));
    const std::string rollback = dbPath() + "-journal";
    const auto left = walFiles();
    {
        vxtest::ChildProcess child("JournalChild.OpensTheStore", {{"VX_DATA", dir.str()}});
        ASSERT_TRUE(child.started());
        // The replay's transaction under way: its first insert made the
        // rollback journal. Polled, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(rollback) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        child.kill9();
        ASSERT_TRUE(std::filesystem::exists(rollback)) << "killed inside the replay\n" << child.output();
    }
    EXPECT_EQ(walFiles(), left) << "the journal stays";
    auto store = open();
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(orders(), kRoots);
    EXPECT_EQ(payloadOf(kRoots), std::string(3000, 'r'));
    EXPECT_EQ(queryInt("SELECT INT0 FROM PARAMS WHERE NAME = 'OrderLID'"), kRoots);
    EXPECT_EQ(walFiles().size(), 1u) << "only the new run's own file";
    EXPECT_FALSE(std::filesystem::exists(rollback));
}

}  // namespace journaltest
