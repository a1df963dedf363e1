// The start-up loaders: one SELECT each, rows marked DELETED skipped, each row
// handed to its owner's constructor or loader. They keep and queue nothing;
// what was written ahead and not folded yet is folded before they read.

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

// The document of a JSON column; empty (with a record) when it does not parse.
JDoc parseColumn(DBSqlite& stmt, int column) {
    // A NULL or empty column never reaches the parser. The caller's isValid() check decides what
    // becomes of the row.
    const char* text = stmt.getText(column);
    const int length = stmt.getLength(column);
    if (!text || length <= 0) return JDoc();
    return JDoc(text, static_cast<size_t>(length));
}

// Copies the column, so the text outlives the next step. NULL becomes an empty string, since a
// std::string cannot be built from a null pointer.
std::string textOf(DBSqlite& stmt, int column) {
    const char* t = stmt.getText(column);
    return t ? std::string(t) : std::string();
}

}  // namespace

// Steps through the SELECT and hands over each row whose JSON column parses, with the statement
// still on that row so the callback can read the other columns. A statement that fails to load or
// bind just yields no rows, which a caller cannot tell from an empty table.
void LocalData::readJsonRows(const char* sql, int jsonColumn, const std::function<bool(DBSqlite&)>& bind,
                             const RowFn& row) {
    if (!db_) VX_ASSERT_FAIL();
    {
        // A read sees every early write: what only the journal holds yet is
        // folded in first.
        const std::lock_guard<std::mutex> fold(saveMutex_);
        // saveMutex_ is not recursive, so callers must not hold it. It is released before the
        // SELECT starts, so a row callback may itself load a counter or read other rows without
        // deadlocking.
        saveJournalled_internal();
    }
    DBSqlite stmt(db_);
    if (!stmt.load(sql)) return;
    // An empty bind means the SQL has no parameters, as in loadArbCodes.
    if (bind && !bind(stmt)) return;
    while (stmt.step() == SQLITE_ROW) {
        JDoc doc = parseColumn(stmt, jsonColumn);
        if (!doc.isValid()) {
            VXLOG_ERR("local.db: row skipped, its JSON does not parse: {}", sql);
            continue;
        }
        row(stmt, doc);
    }
}

void LocalData::loadOrders() {
    LocalIds::OrderLID.exchange(getMaxID("SELECT INT0 FROM PARAMS WHERE NAME = 'OrderLID';", 0));
    // Unsigned arithmetic lets the product wrap without undefined behaviour. The cast to int32_t
    // can then turn it negative: 4000000000 becomes -294967296.
    const auto seed = static_cast<uint32_t>(time(nullptr)) * static_cast<uint32_t>(rand());
    LocalIds::RequestID.exchange(
        getMaxID("SELECT INT0 FROM PARAMS WHERE NAME = 'RequestID';", static_cast<int32_t>(seed)));

    const auto h = hooks();
    int32_t lastAcc = 0;
    std::function<void(const JDoc&)> owner;
    const int32_t day = currentTradingDay();
    // Sorting by ACCID keeps an owner's orders together, so the callback looks each found owner up
    // once per run: rows for 5, 5, 7 cost two lookups. Within an owner the highest ID comes first.
    readJsonRows(
        "SELECT ACCID,JSON FROM ORDERS WHERE TRADINGDAY = ? AND DELETED = FALSE ORDER BY ACCID ASC,ID DESC;",
        1, [day](DBSqlite& s) { return s.bind(0, day); },
        [&](DBSqlite& stmt, const JDoc& doc) {
            const int32_t accId = stmt.getInt(0);
            // Rows with ACCID 0 go to their own hook and never touch lastAcc, so its starting
            // value of 0 cannot match a real id.
            if (accId == 0) {
                if (h->loadArbOrder) h->loadArbOrder(doc);
                else VX_ASSERT_FAIL();
                return;
            }
            // The id may name an account or an account group.
            if (accId != lastAcc || !owner) {
                // The id is remembered even when no owner is found, but the empty owner makes the
                // next row with the same id look it up again.
                lastAcc = accId;
                owner = h->findOrderOwner ? h->findOrderOwner(accId) : nullptr;
            }
            if (!owner) {
                VX_ASSERT_FAIL();
                return;
            }
            owner(doc);
        });
    // Runs even when no order was read, be it for lack of rows or because the SELECT failed.
    if (h->ordersLoaded) h->ordersLoaded();
}

// No fold is needed first, as the journal carries no group rows. The name passed on is not copied
// here, so a callback that keeps it should make its own copy.
void LocalData::readGroups(const std::function<void(int32_t, const char*, bool)>& row) {
    if (!db_) VX_ASSERT_FAIL();
    DBSqlite stmt(db_);
    if (!stmt.load("SELECT ID,NAME,MULTIPLE FROM GROUPS WHERE DELETED = FALSE ORDER BY ID;")) return;
    while (stmt.step() == SQLITE_ROW) {
        const char* name = stmt.getText(1);
        row(stmt.getInt(0), name ? name : "", stmt.getInt(2) != 0);
    }
}

// Reads the accounts in group order. The row whose id matches login is applied to that object in
// place and still passed to the callback, flagged true; with a null login every row is flagged
// false.
void LocalData::readAccounts(StoredAccount* login, const std::function<void(const AccountRow&, bool)>& row) {
    if (login && login->getID() != 1) VX_ASSERT_FAIL();
    if (!db_) VX_ASSERT_FAIL();
    DBSqlite stmt(db_);
    // The columns are read by position below, so changing this list means renumbering those reads.
    if (!stmt.load("SELECT ID,USERID,PASSWORD,NICKNAME,TRADESERVER,DISABLE,MULTIPLE,SCALE,GROUPID FROM ACCOUNTS WHERE DELETED = FALSE ORDER BY GROUPID,ID;"))
        return;
    const auto h = hooks();
    while (stmt.step() == SQLITE_ROW) {
        AccountRow r;
        r.id = stmt.getInt(0);
        r.userId = textOf(stmt, 1);
        std::string password = stmt.getSecret();
        r.password = password.c_str();
        r.nickname = textOf(stmt, 3);
        r.tradeServer = textOf(stmt, 4);
        r.disabled = stmt.getInt(5) != 0;
        r.multiple = usableMultiple(r.id, stmt.getDouble(6), "used");
        r.scale = stmt.getDouble(7);
        const int32_t groupId = stmt.getInt(8);
        // The group stays unset when GROUPID is 0 or no findGroup hook is installed.
        if (groupId != 0 && h->findGroup) r.group = h->findGroup(groupId);
        const bool isLogin = login && r.id == login->getID();
        // An account without a user id can neither log in nor be told apart:
        // the row is damage; it stays in the file and is left out here.
        if (r.userId.empty() && !isLogin) {
            VXLOG_ERR("local.db: account row {} without a user id skipped", r.id);
            // The continue skips the wipe at the end of the loop, so this path has to clear the
            // password itself.
            explicit_bzero(password.data(), password.size());
            continue;
        }
        if (isLogin) {
            // The login keeps the user id, password and server the login gave it.
            login->setNickName(r.nickname.c_str());
            login->setMultiple(r.multiple);
            login->setScale(r.scale);
            // This only ever disables: a row with DISABLE 0 does not re-enable a login that is
            // already disabled.
            if (r.disabled) login->disable();
            // saveAccs reads the group under a shared hold of this lock, so setting it takes the
            // exclusive one. It is released before the callback runs.
            std::unique_lock<std::shared_mutex> lock(login->accLock());
            login->setGroup(r.group);
        }
        row(r, isLogin);
        // Cleared only after the callback, because r.password was set from this buffer.
        explicit_bzero(password.data(), password.size());
    }
}

// The JSON is passed on as raw text with its length and is not checked here; a NULL column arrives
// as an empty string.
void LocalData::readBlocks(const std::function<void(int32_t, uint8_t, std::wstring, const char*, size_t)>& row) {
    if (!db_) return;
    DBSqlite stmt(db_);
    if (!stmt.load("SELECT ID,TYPE,NAME,JSON FROM BLOCKS WHERE DELETED = FALSE ORDER BY ID;")) return;
    while (stmt.step() == SQLITE_ROW) {
        const int32_t id = stmt.getInt(0);
        const auto type = static_cast<uint8_t>(stmt.getInt(1));
        std::wstring name = to_wideFromUtf8(stmt.getText(2));
        const char* json = stmt.getText(3);
        const int length = stmt.getLength(3);
        row(id, type, std::move(name), json ? json : "", length > 0 ? static_cast<size_t>(length) : 0);
    }
}

std::vector<std::shared_ptr<ArbCodeInfo>> LocalData::loadArbCodes() {
    std::vector<std::shared_ptr<ArbCodeInfo>> out;
    readJsonRows("SELECT ID,JSON FROM ARBCODES WHERE DELETED = FALSE ORDER BY ID;", 1, nullptr,
                 [&](DBSqlite& stmt, const JDoc& doc) {
                     const JObj obj(doc.root());
                     // saveArbCodes stores the unsigned id cast to int32_t, and this cast restores
                     // it: 4000000000 is stored as -294967296 and reads back as 4000000000.
                     out.push_back(std::make_shared<ArbCodeInfo>(static_cast<uint32_t>(stmt.getInt(0)), obj));
                 });
    return out;
}

// The number given to the callback is the row's trading day, not its ID. With a current day of
// 500, a row of day 499 is read only if ALWAYS is set, while 500 and 501 are read either way.
// Finished orders are not filtered out.
void LocalData::readConditions(const std::function<void(int32_t, const JDoc&)>& row) {
    const int32_t day = currentTradingDay();
    readJsonRows(
        "SELECT TRADINGDAY,JSON FROM CONDITIONS_v1 WHERE DELETED=FALSE AND (ALWAYS=1 OR TRADINGDAY>=?) ORDER BY ID;",
        1, [day](DBSqlite& s) { return s.bind(0, day); },
        [&](DBSqlite& stmt, const JDoc& doc) { row(stmt.getInt(0), doc); });
}

// The query has no ORDER BY, so callers must not rely on the order of the rows.
void LocalData::readSPLs(int32_t accId, const std::function<void(const JDoc&)>& row) {
    readJsonRows("SELECT JSON FROM STOP_PROFIT_LOSS WHERE ACCID=? AND DELETED=FALSE;", 0,
                 [accId](DBSqlite& s) { return s.bind(0, accId); },
                 [&](DBSqlite&, const JDoc& doc) { row(doc); });
}

// ---------------------------------------------------------------------------
// Counters

int32_t LocalData::loadCounter(const char* sql, int32_t def) {
    // The default applies only when no value could be read. A row whose INT0 is NULL still gives
    // 0.
    return loadOptionalCounter(sql).value_or(def);
}

std::optional<int32_t> LocalData::loadOptionalCounter(const char* sql) {
    if (!db_) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    {
        // The counters written ahead with their objects, as readJsonRows.
        const std::lock_guard<std::mutex> fold(saveMutex_);
        saveJournalled_internal();
    }
    DBSqlite stmt(db_);
    // A failed statement and a missing row both give nullopt.
    if (!stmt.load(sql) || stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.getInt(0);  // NULL reads 0
}

int32_t LocalData::loadRuleID() { return loadCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'RuleID';", 0); }

std::optional<int32_t> LocalData::loadAccID() {
    return loadOptionalCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'AccID';");
}

// Returns the pair saveAccs stores, the kind first and the id second. Nothing is folded
// beforehand, so a change still waiting for saveAccs is not seen.
std::optional<std::pair<int32_t, int32_t>> LocalData::loadDefAccID() {
    if (!db_) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    DBSqlite stmt(db_);
    if (!stmt.load("SELECT INT0,INT1 FROM PARAMS WHERE NAME='DefAccID';") || stmt.step() != SQLITE_ROW)
        return std::nullopt;
    return std::make_pair(stmt.getInt(0), stmt.getInt(1));
}

// Without a stored row the caller gets its own current value back, so its counter is not reset.
int32_t LocalData::loadBlockID(int32_t current) {
    return loadCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'BlockID';", current);
}

// The fold does not save spreads, so this is the value the last committed saveArbCodes left.
int32_t LocalData::loadArbCodeID() {
    return loadCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'ArbCodeID';", 0);
}

int32_t LocalData::loadArbDPosID() {
    return loadCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'ArbDPosID';", 0);
}

// Saved in the same transaction as the condition orders, and a journal replay can raise it but not
// lower it.
int32_t LocalData::loadConditionID() {
    return loadCounter("SELECT INT0 FROM PARAMS WHERE NAME = 'ConditionID';", 0);
}
