#pragma once
// The store of the user's own persistent trading objects: "local.db" in the
// logged-in account's folder. Owners queue changed or removed objects; every
// save period and once at shutdown the queued objects are written, one
// transaction per kind, one row per object, with the id counters. What the
// user is told was taken (a condition order added, paused or fired, a rule
// template saved or deleted) goes through the early write instead, before the
// words appear. Rows are never removed, only marked DELETED. At start-up the
// loaders hand each owner its stored rows back as fresh objects.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/LocalData/PendingSet.h"
#include "Halvane/LocalData/StoredObjects.h"
#include "Include/Thread/Timer.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/Json.h"

struct sqlite3;
class DBSqlite;
class WriteAheadJournal;

// Pending stop watchers are ordered by the position they watch.
struct LessSPLKey {
    bool operator()(const std::shared_ptr<StoredSPL>& a, const std::shared_ptr<StoredSPL>& b) const;
};

// Pending spreads are ordered by their id: a modified spread is a new record
// with its predecessor's id, and only the newest version may reach the row.
struct LessArbId {
    bool operator()(const std::shared_ptr<ArbCodeInfo>& a, const std::shared_ptr<ArbCodeInfo>& b) const;
};

class LocalData {
public:
    // The account manager's and the spread-position manager's side, set by
    // them when they start; a missing function counts as "none".
    struct OwnerHooks {
        // Whether the account manager holds an account of this id.
        std::function<bool(int32_t accId)> isHeldAccount;
        // The default selected account or group: {kind (1 account, 2 group), id}.
        std::function<std::pair<int32_t, int32_t>()> defaultSelection;
        // The group of this id, empty when there is none.
        std::function<std::shared_ptr<StoredGroup>(int32_t groupId)> findGroup;
        // The order loader of the account or account group of this id; empty
        // when neither exists.
        std::function<std::function<void(const JDoc&)>(int32_t accOrGroupId)> findOrderOwner;
        // The spread-position manager's order loader (rows with ACCID 0).
        std::function<void(const JDoc&)> loadArbOrder;
        // Called once every saved order of the day is loaded: the restored
        // orders take what their accounts booked meanwhile, in one pass.
        std::function<void()> ordersLoaded;
    };

    // A stored account row as the account layer builds an account from it.
    struct AccountRow {
        int32_t id = 0;
        std::string userId;
        const char* password = "";  // plain, wiped after the call
        std::string nickname;       // UTF-8
        std::string tradeServer;    // UTF-8
        bool disabled = false;
        double multiple = 1;
        double scale = 1;
        std::shared_ptr<StoredGroup> group;
    };

    static constexpr const char* kFileName = "local.db";

    // The process's store on the account folder, opened on first use.
    static LocalData& getInstance();

    // A store on "<folder>/local.db"; opens it at once.
    explicit LocalData(const std::wstring& accountFolder);
    ~LocalData();
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::wstring& path() const { return path_; }

    // One statement without result rows; failures are logged only.
    void exec(const char* sql);
    // First column of the first row, or def.
    int32_t getMaxID(const char* sql, int32_t def);

    void setOwnerHooks(OwnerHooks hooks);

    // --- queue (any thread; never touches the database) ---
    void addOrderRef(std::shared_ptr<StoredRootOrder> order);
    // Queues the root and writes the queued roots soon, on a timer thread and
    // never the caller's: a sent order's row must outlive a crash shortly after.
    void saveOrderSoon(std::shared_ptr<StoredRootOrder> order);
    void addArbDPosRef(std::shared_ptr<StoredArbDPos> pos);
    void addAccRef(std::shared_ptr<StoredAccount> acc);
    void delAccRef(std::shared_ptr<StoredAccount> acc);
    void addAccGroupRef(std::shared_ptr<StoredGroup> group);
    void delAccGroupRef(std::shared_ptr<StoredGroup> group);
    void addBlockRef(std::shared_ptr<StoredBlock> block);
    void addArbCodeInfo(std::shared_ptr<ArbCodeInfo> arb);
    void addRuleRef(std::shared_ptr<StoredRule> rule);
    void addConditionRef(std::shared_ptr<StoredCondition> cond);
    void addSPLRef(std::shared_ptr<StoredSPL> spl);
    // Queues the watcher and writes the queued ones soon, as saveOrderSoon
    // does: a protection must outlive a crash shortly after it changed.
    void saveSPLSoon(std::shared_ptr<StoredSPL> spl);
    void setDefAccChanged() { defAccChanged_.store(true); }

    // --- write-ahead (the sending thread, before the order reaches the trader
    // library; the caller holds the root's lock exclusively) ---
    // Queues the root (and the watcher, when given) and hands their rows to
    // the journal in one record, so that a kill of the process right after
    // the send still finds them: the next start replays them into the
    // database. True when written, or when the store keeps no journal.
    bool writeAhead(const std::shared_ptr<StoredRootOrder>& root, const std::shared_ptr<StoredSPL>& spl = {});

    // --- early write (the caller's thread; SQL only without a journal) ---
    // Objects the user is about to be told were taken.
    struct Now {
        std::vector<std::shared_ptr<StoredCondition>> conditions;
        std::vector<std::shared_ptr<StoredRule>> rules;
    };
    // Queues them with their rows and id counters in one journal record (the
    // timer folds it in); without a journal, one transaction under the save
    // mutex. True once they outlive a kill. False when the store is closed or
    // any row failed: then none of it was written and nothing is queued, so
    // the caller decides between undoing the change and leaving it to the
    // periodic write, and tells the user the change was not saved.
    bool saveNow(const Now& objects);

    // Writes everything pending, in the fixed order of kinds.
    void saveAll();
    // Arms the one-shot save timer; its run saves and arms it again until shutdown.
    void startSaveTimer();
    // Shutdown: stops the save timer for good, saves once more, closes the file.
    void shutdown();

    // --- loaders (start-up) ---
    // Counters "OrderLID" and "RequestID", then today's orders to their owners.
    void loadOrders();

    template <class F>
    auto loadRules(F&& create) {
        std::vector<decltype(create(std::declval<const JDoc&>()))> out;
        readJsonRows("SELECT ID,JSON FROM RULES WHERE DELETED = FALSE ORDER BY ID;", 1, nullptr,
                     [&](DBSqlite&, const JDoc& doc) { out.push_back(create(doc)); });
        return out;
    }
    template <class F>
    auto getGroups(F&& create) {
        std::vector<decltype(create(int32_t(), "", false))> out;
        readGroups([&](int32_t id, const char* name, bool multiple) {
            out.push_back(create(id, name, multiple));
        });
        return out;
    }
    // The login account's row updates it (not its user id, password or trade
    // server); every other row becomes create(row).
    template <class Acc, class F>
    std::vector<std::shared_ptr<Acc>> getAccounts(const std::shared_ptr<Acc>& login, F&& create) {
        std::vector<std::shared_ptr<Acc>> out;
        readAccounts(login.get(), [&](const AccountRow& row, bool isLogin) {
            out.push_back(isLogin ? login : std::shared_ptr<Acc>(create(row)));
        });
        return out;
    }
    // create(number, type, name, json text, length); empty results are skipped.
    template <class F>
    auto loadBlocks(F&& create) {
        std::vector<decltype(create(int32_t(), uint8_t(), std::wstring(), "", size_t()))> out;
        readBlocks([&](int32_t id, uint8_t type, std::wstring name, const char* json, size_t len) {
            if (auto b = create(id, type, std::move(name), json, len)) out.push_back(std::move(b));
        });
        return out;
    }
    std::vector<std::shared_ptr<ArbCodeInfo>> loadArbCodes();
    template <class F>
    auto loadArbDPosInfos(F&& create) {
        std::vector<decltype(create(std::declval<const JDoc&>()))> out;
        readJsonRows("SELECT JSON FROM POSITIONS WHERE DELETED=FALSE ORDER BY ID DESC;", 0, nullptr,
                     [&](DBSqlite&, const JDoc& doc) { out.push_back(create(doc)); });
        return out;
    }
    // create(trading day, document).
    template <class F>
    auto loadConditions(F&& create) {
        std::vector<decltype(create(int32_t(), std::declval<const JDoc&>()))> out;
        readConditions([&](int32_t day, const JDoc& doc) { out.push_back(create(day, doc)); });
        return out;
    }
    template <class F>
    auto loadSPLs(int32_t accId, F&& create) {
        std::vector<decltype(create(std::declval<const JDoc&>()))> out;
        readSPLs(accId, [&](const JDoc& doc) { out.push_back(create(doc)); });
        return out;
    }

    int32_t loadRuleID();
    std::optional<int32_t> loadAccID();
    std::optional<std::pair<int32_t, int32_t>> loadDefAccID();
    int32_t loadBlockID(int32_t current);
    int32_t loadArbCodeID();
    int32_t loadArbDPosID();
    int32_t loadConditionID();

    // Objects waiting in each kind's set (tests, diagnostics).
    size_t pendingCount() const;

private:
    using RowFn = std::function<void(DBSqlite&, const JDoc&)>;

    void load();
    void close();
    // Start-up: the journal's rows into the database, in one transaction, then
    // its files removed; a cut or damaged file is reported and its valid
    // prefix taken, files a save folded are left out. Returns the newest
    // generation a save folded: the new run's files come after it.
    uint64_t replayJournal();
    // The queued roots and watchers written with the journal folded: the
    // journal's records up to now are removed once both writers committed.
    // Each writer's transaction also records the journal generation its rows
    // cover, so files a kill left after the commit are not replayed over them.
    void saveJournalled_internal();
    // The one-shot early write of the queued roots and watchers.
    void armSoonTimer();

    // Writers, in the order saveAll runs them.
    void saveAccs();
    void saveArbCodes();
    bool saveOrders(uint64_t foldedJournal);
    void saveArbDPosInfos();
    void saveRules(uint64_t foldedJournal = 0);
    void saveBlocks();
    void saveConditions(uint64_t foldedJournal = 0);
    bool saveSPLs(uint64_t foldedJournal);

    // The batch transaction of one writer.
    bool begin();
    bool commit();
    void rollback();
    // Writes one counter row into PARAMS; false when it was not written.
    bool writeCounter(const char* name, int32_t value);
    // Raises the journal generation a writer's rows cover (never lowers it).
    bool writeFolded(const char* name, uint64_t generation);
    // The generation up to which the database holds newer rows than the
    // journal (0: none), per kind.
    uint64_t loadFolded(const char* name);
    // Writes each object's row; failed ones are collected. False when the
    // engine gave up the whole transaction.
    // True when every taken object's row was committed.
    template <class Pending, class Before, class After, class WriteOne>
    bool runBatch(const char* writer, Pending& pending, Before&& before, After&& after,
                  WriteOne&& writeOne);
    template <class Set, class Fn>
    bool writeRows(const char* writer, const Set& taken, std::vector<typename Set::value_type>& failed,
                   Fn&& writeOne);

    // The account's multiple as read or written: a group's volumes are the
    // account's multiple of the group's, and 0, a negative number or no number
    // (a NaN binds as NULL, which the column refuses) would trade nothing or
    // lose the row, so the neutral 1 stands in, with a record naming `use`.
    static double usableMultiple(int32_t accId, double multiple, const char* use);

    int32_t loadCounter(const char* sql, int32_t def);
    std::optional<int32_t> loadOptionalCounter(const char* sql);
    // Runs a query; for each row parses column jsonColumn and hands both over
    // (a row whose JSON does not parse is skipped with a record). bind may
    // bind parameters first.
    void readJsonRows(const char* sql, int jsonColumn, const std::function<bool(DBSqlite&)>& bind,
                      const RowFn& row);
    void readGroups(const std::function<void(int32_t, const char*, bool)>& row);
    void readAccounts(StoredAccount* login, const std::function<void(const AccountRow&, bool)>& row);
    void readBlocks(const std::function<void(int32_t, uint8_t, std::wstring, const char*, size_t)>& row);
    void readConditions(const std::function<void(int32_t, const JDoc&)>& row);
    void readSPLs(int32_t accId, const std::function<void(const JDoc&)>& row);

    sqlite3* db_ = nullptr;
    std::wstring path_;
    Timer saveTimer_;
    Timer soonTimer_;  // the next early write of the queued roots and watchers
    std::mutex saveMutex_;
    std::mutex timerLock_;  // orders re-arming against the shutdown
    bool timerStopped_ = false;

    PendingSet<StoredRootOrder> orders_;
    PendingSet<StoredArbDPos> arbDPos_;
    PendingSet<StoredAccount> accs_;
    PendingSet<StoredAccount> delAccs_;
    PendingSet<StoredGroup> groups_;
    PendingSet<StoredGroup> delGroups_;
    std::atomic<bool> defAccChanged_{false};
    PendingSet<StoredBlock> blocks_;
    PendingSet<ArbCodeInfo, LessArbId> arbCodes_;
    PendingSet<StoredRule> rules_;
    PendingSet<StoredCondition> conditions_;
    PendingSet<StoredSPL, LessSPLKey> spls_;

    std::unique_ptr<WriteAheadJournal> journal_;

    mutable std::mutex hooksLock_;
    std::shared_ptr<const OwnerHooks> hooks_;
    std::shared_ptr<const OwnerHooks> hooks() const;
};
