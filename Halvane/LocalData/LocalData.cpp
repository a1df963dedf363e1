/*
 * Opens the SQLite store of an account folder, queues changed objects in memory and writes them
 * from timers. Loading makes the file private, opens it, creates the tables, replays the journal
 * and then arms the periodic save. The add and del methods only put objects into pending sets, one
 * per kind, which saveAll or the early one-shot timer writes later. saveMutex_ serialises those
 * writes, while timerLock_ and timerStopped_ keep both timers from being armed again once stopping
 * has begun. The destructor writes nothing, so shutdown() must run first if pending objects are to
 * be kept.
 */
#include "Halvane/LocalData/LocalData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Halvane/LocalData/WriteAheadJournal.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

// Run on every start, so each statement must be harmless when repeated. IF NOT EXISTS leaves an
// existing table as it is: a column added here does not reach files that already have the table.
// ID is INT, not INTEGER, so SQLite does not number the rows itself and each insert must supply
// the id.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS PARAMS (NAME TEXT PRIMARY KEY NOT NULL,INT0 INT DEFAULT NULL,INT1 INT DEFAULT NULL,INT2 INT DEFAULT NULL,REAL0 REAL DEFAULT NULL,REAL1 REAL DEFAULT NULL,REAL2 REAL DEFAULT NULL,TEXT0 TEXT DEFAULT NULL,TEXT1 TEXT DEFAULT NULL,TEXT2 TEXT DEFAULT NULL);",
    "CREATE TABLE IF NOT EXISTS ORDERS (ID INT PRIMARY KEY NOT NULL,TRADINGDAY INT NOT NULL,ACCID INT NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE INDEX IF NOT EXISTS idx_Orders_1 ON ORDERS(TRADINGDAY DESC, ACCID, ID DESC); ",
    "CREATE TABLE IF NOT EXISTS GROUPS (ID INT PRIMARY KEY NOT NULL,NAME TEXT NOT NULL,MULTIPLE INT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS ACCOUNTS (ID INT PRIMARY KEY NOT NULL,USERID TEXT NOT NULL,PASSWORD BLOB DEFAULT NULL,NICKNAME TEXT DEFAULT NULL,TRADESERVER TEXT,DISABLE INT NOT NULL,MULTIPLE REAL NOT NULL,SCALE REAL NOT NULL,GROUPID INT DEFAULT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE INDEX IF NOT EXISTS idx_Accounts_1 ON ACCOUNTS(GROUPID,ID); ",
    "CREATE TABLE IF NOT EXISTS BLOCKS (ID INT PRIMARY KEY NOT NULL,NAME TEXT NOT NULL,TYPE INT NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS ARBCODES (ID INT PRIMARY KEY NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS RULES (ID INT PRIMARY KEY NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS POSITIONS (ID INT PRIMARY KEY NOT NULL,TRADINGDAY INT NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS CONDITIONS_v1 (ID INT PRIMARY KEY NOT NULL,TRADINGDAY INT NOT NULL,JSON TEXT NOT NULL,ALWAYS INT NOT NULL DEFAULT FALSE,FINISHED INT NOT NULL DEFAULT FALSE,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')));",
    "CREATE TABLE IF NOT EXISTS STOP_PROFIT_LOSS (ACCID INT NOT NULL,TRADECODE TEXT NOT NULL,POSDIRTYPE INT NOT NULL,HEDGETYPE INT NOT NULL,JSON TEXT NOT NULL,DELETED INT NOT NULL DEFAULT FALSE,MODDATE INT DEFAULT (STRFTIME('%Y%m%d')),PRIMARY KEY (ACCID, TRADECODE, POSDIRTYPE, HEDGETYPE));",
};

}  // namespace

bool LessArbId::operator()(const std::shared_ptr<ArbCodeInfo>& a,
                           const std::shared_ptr<ArbCodeInfo>& b) const {
    // An empty reference sorts before a set one and two empty ones are equivalent, which keeps the
    // ordering strict.
    if (!a || !b) return !a && b;
    // Two records with the same id other than 0 compare as equivalent in both directions, so they
    // count as one entry even when they are different objects.
    if (a->getId() != b->getId()) return a->getId() < b->getId();
    // Records without an id yet have no row to share: each stays its own entry.
    return a->getId() == 0 && std::less<const ArbCodeInfo*>()(a.get(), b.get());
}

// Compares account, trade code, direction and hedge type in turn, the same four values that form
// the primary key of STOP_PROFIT_LOSS. Two watchers are therefore equivalent here exactly when
// they would share a row.
bool LessSPLKey::operator()(const std::shared_ptr<StoredSPL>& a,
                            const std::shared_ptr<StoredSPL>& b) const {
    // Empty references are refused when queued; order them first all the same.
    if (!a || !b) return !a && b;
    // Ids compare as unsigned: -1 becomes 4294967295 and sorts behind every positive id.
    const uint32_t accA = static_cast<uint32_t>(a->getAccID());
    const uint32_t accB = static_cast<uint32_t>(b->getAccID());
    if (accA != accB) return accA < accB;
    const std::string codeA = a->getTradeCode();
    const std::string codeB = b->getTradeCode();
    // std::string compares its characters as unsigned bytes.
    if (const int c = codeA.compare(codeB); c != 0) return c < 0;
    const auto dirA = static_cast<uint8_t>(a->getPosDirection());
    const auto dirB = static_cast<uint8_t>(b->getPosDirection());
    if (dirA != dirB) return dirA < dirB;
    return static_cast<uint8_t>(a->getHedgeType()) < static_cast<uint8_t>(b->getHedgeType());
}

LocalData& LocalData::getInstance() {
    // Built once, by the first caller. The folder is read only then, so the account folder must
    // already be set in PathConfig; a later change does not move the store.
    static LocalData store(PathConfig::getInstance().dirAccountW());
    return store;
}

LocalData::LocalData(const std::wstring& accountFolder) {
    if (accountFolder.empty()) VX_ASSERT_FAIL();
    path_ = fmt::format(L"{}/{}", accountFolder, L"local.db");
    load();
}

LocalData::~LocalData() {
    {
        // The flag is set before the timers stop, since a periodic run still in progress ends by
        // arming itself again.
        std::lock_guard<std::mutex> guard(timerLock_);
        timerStopped_ = true;
    }
    saveTimer_.stop();
    soonTimer_.stop();
    close();
}

namespace {

// The store holds scrambled passwords: it is private to the user. The engine
// creates files with its own default mode and gives its journals the mode of
// the database file, so the file is made (or narrowed) first.
void makePrivate(const std::string& path) {
    // O_EXCL makes this succeed only for a file that did not exist, so the mode is right from the
    // first moment. SQLite accepts the empty file as a new database.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    struct stat st {};
    // Only a regular file with some group or other permission needs narrowing: 0644 & 077 leaves
    // 044, whereas 0600 & 077 leaves 0 and the file is not touched.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        // The mask keeps the owner's bits alone, so 0644 becomes 0600. A failure is only logged
        // and the store still opens.
        if (::chmod(path.c_str(), st.st_mode & 0700) == 0) VXLOG_INFO("{} made private to the user", path);
        else VXLOG_WARN("cannot make {} private: {}", path, std::strerror(errno));
    }
}

}  // namespace

void LocalData::load() {
    if (db_) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::string path = to_utf8String(path_);
    makePrivate(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // The engine falls back to reading only when it cannot write; a store that
    // cannot save would lose every change silently, so that counts as a failure.
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
    if (rc != SQLITE_OK) {
        VXLOG_ERR("open orders.db failed: {}", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails, and that handle must be
        // closed too. db_ stays null, so isOpen() is false and neither the journal nor the save
        // timer is started.
        if (db) sqlite3_close_v2(db);
        Logs::getInstance().logError(kLogDatabaseOpen, {}, L"{} 打开失败", path_);
        return;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, static_cast<int>(TimingProfile::getInstance().localDataBusyTimeout.count()));
    for (const char* sql : kSchema) exec(sql);
    const size_t slash = path.find_last_of('/');
    journal_ = std::make_unique<WriteAheadJournal>(slash == std::string::npos ? "." : path.substr(0, slash));
    // Replay needs the tables, so it follows the schema. It also comes before the journal opens,
    // because the new run's files must be numbered after the generation returned here.
    const uint64_t folded = replayJournal();
    // Without a journal the orders still go out; their trees wait for the save.
    if (!journal_->open(folded)) Logs::getInstance().logError(kLogDatabaseOpen, {}, L"{} 的预写日志无法打开", path_);
    // Last, because the timer's run uses both db_ and journal_ from another thread.
    startSaveTimer();
}

void LocalData::close() {
    // Makes a second call harmless: the destructor calls this again after shutdown() has closed
    // the file.
    if (!db_) return;
    const int rc = sqlite3_close_v2(db_);
    if (rc != SQLITE_OK) VXLOG_ERR("close local.db failed: {}", sqlite3_errstr(rc));
    db_ = nullptr;
}

void LocalData::exec(const char* sql) {
    if (!sql || !*sql) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!db_) {
        VX_ASSERT_FAIL();
        return;
    }
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("SQL error: {}", message ? message : "");
        VXLOG_ERR("{}", sql);
    }
    // The engine allocates the message, so it is released here; freeing null does nothing.
    sqlite3_free(message);
}

int32_t LocalData::getMaxID(const char* sql, int32_t def) {
    if (!db_) {
        VX_ASSERT_FAIL();
        return def;
    }
    DBSqlite stmt(db_);
    if (!stmt.load(sql)) {
        VX_ASSERT_FAIL();
        return def;
    }
    return stmt.step() == SQLITE_ROW ? stmt.getInt(0) : def;
}

double LocalData::usableMultiple(int32_t accId, double multiple, const char* use) {
    // Infinity would pass the test for > 0, so isfinite has to catch it. 0.5 is returned
    // unchanged; 0, -2 and NaN become 1.
    if (std::isfinite(multiple) && multiple > 0) return multiple;
    VXLOG_WARN("local.db: account {} has the multiple {}; 1 is {}", accId, multiple, use);
    return 1.0;
}

void LocalData::setOwnerHooks(OwnerHooks hooks) {
    // Replaces the whole set, not single functions. Readers hold their own reference to an
    // unchanging set, so a hook can run without hooksLock_ and its set outlives a replacement made
    // meanwhile.
    auto h = std::make_shared<const OwnerHooks>(std::move(hooks));
    std::lock_guard<std::mutex> guard(hooksLock_);
    hooks_ = std::move(h);
}

std::shared_ptr<const LocalData::OwnerHooks> LocalData::hooks() const {
    std::lock_guard<std::mutex> guard(hooksLock_);
    // Never null: callers need to test only the single function they want.
    return hooks_ ? hooks_ : std::make_shared<const OwnerHooks>();
}

// ---------------------------------------------------------------------------
// Queue

void LocalData::addOrderRef(std::shared_ptr<StoredRootOrder> order) { orders_.add(std::move(order)); }

void LocalData::saveOrderSoon(std::shared_ptr<StoredRootOrder> order) {
    // Queue first, then arm: a timer run that started in between would otherwise miss the object.
    addOrderRef(std::move(order));
    armSoonTimer();
}

void LocalData::saveSPLSoon(std::shared_ptr<StoredSPL> spl) {
    addSPLRef(std::move(spl));
    armSoonTimer();
}

void LocalData::armSoonTimer() {
    std::lock_guard<std::mutex> guard(timerLock_);
    // The object stays queued and is left to the save in shutdown().
    if (timerStopped_) return;
    // A write already pending takes this object too: no second timer.
    soonTimer_.start(
        0, 0,
        [this] {
            // saveJournalled_internal expects saveMutex_ to be held already, because saveAll calls
            // it under the same lock.
            std::lock_guard<std::mutex> save(saveMutex_);
            saveJournalled_internal();
        },
        false);
}

void LocalData::addArbDPosRef(std::shared_ptr<StoredArbDPos> pos) { arbDPos_.add(std::move(pos)); }

void LocalData::addAccRef(std::shared_ptr<StoredAccount> acc) {
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    // Outside the pending lock: the manager's lock is not the innermost one.
    const auto h = hooks();
    // Without the hook every account is accepted. With it, an account the manager does not hold is
    // refused and never queued.
    if (h->isHeldAccount && !h->isHeldAccount(acc->getID())) {
        VX_ASSERT_FAIL();
        return;
    }
    accs_.add(std::move(acc));
}

void LocalData::delAccRef(std::shared_ptr<StoredAccount> acc) {
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    delAccs_.add(std::move(acc));
}

void LocalData::addAccGroupRef(std::shared_ptr<StoredGroup> group) {
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    groups_.add(std::move(group));
}

void LocalData::delAccGroupRef(std::shared_ptr<StoredGroup> group) {
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    delGroups_.add(std::move(group));
}

void LocalData::addBlockRef(std::shared_ptr<StoredBlock> block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    blocks_.add(std::move(block));
}

void LocalData::addArbCodeInfo(std::shared_ptr<ArbCodeInfo> arb) {
    if (!arb) {
        VX_ASSERT_FAIL();
        return;
    }
    // In place of an older version still pending: both would write the same
    // row, in an order the set alone decided.
    arbCodes_.replace(std::move(arb));
}

void LocalData::addRuleRef(std::shared_ptr<StoredRule> rule) {
    // Id 0 is no usable key for a row, so such a rule is dropped silently, without the assertion
    // the other kinds raise.
    if (!rule || rule->getID() == 0) return;
    rules_.add(std::move(rule));
}

void LocalData::addConditionRef(std::shared_ptr<StoredCondition> cond) { conditions_.add(std::move(cond)); }

void LocalData::addSPLRef(std::shared_ptr<StoredSPL> spl) {
    if (!spl) return;
    // The newest watcher of a position takes the place of one still pending, as LessSPLKey treats
    // both as the same entry.
    spls_.replace(std::move(spl));
}

size_t LocalData::pendingCount() const {
    // The sets are read one after another, so the sum may be out of date while other threads
    // queue. A changed default selection is not counted.
    return orders_.size() + arbDPos_.size() + accs_.size() + delAccs_.size() + groups_.size() +
           delGroups_.size() + blocks_.size() + arbCodes_.size() + rules_.size() +
           conditions_.size() + spls_.size();
}

// ---------------------------------------------------------------------------
// Save cycle

void LocalData::saveAll() {
    // Held for the whole cycle, so an early write cannot run between two kinds. The mutex is not
    // recursive: nothing called below may lock it again.
    std::lock_guard<std::mutex> guard(saveMutex_);
    saveAccs();
    saveArbCodes();
    saveJournalled_internal();
    saveArbDPosInfos();
    saveRules();
    saveBlocks();
    saveConditions();
}

void LocalData::startSaveTimer() {
    // The check and the start share one lock. Either the timer is armed before the flag is set and
    // the following stop() catches it, or the flag is seen and nothing is armed.
    std::lock_guard<std::mutex> guard(timerLock_);
    if (timerStopped_) return;
    const auto period = static_cast<uint32_t>(TimingProfile::getInstance().localDataSavePeriod.count());
    saveTimer_.start(period, 0, [this] {
        saveAll();
        // The next save starts a full period after this one ended; after
        // shutdown the timer stays stopped.
        startSaveTimer();
    });
}

void LocalData::shutdown() {
    {
        // The lock is released before stop(), as a callback still running needs it to see the
        // flag.
        std::lock_guard<std::mutex> guard(timerLock_);
        timerStopped_ = true;
    }
    saveTimer_.stop();
    soonTimer_.stop();
    // Must come before the guard below, since saveAll locks saveMutex_ itself and would block on
    // it.
    saveAll();
    std::lock_guard<std::mutex> guard(saveMutex_);
    // Null when the store never opened. The journal closes only after the last save, which still
    // folds it.
    if (journal_) journal_->close();
    close();
}
